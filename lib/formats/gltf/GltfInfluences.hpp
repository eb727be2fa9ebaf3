#pragma once
// A skinned primitive's JOINTS_n and WEIGHTS_n, read a block of vertices at a time: the accessors
// are opened and checked for their shape up front, their values as each block is read.
#include "formats/gltf/GltfImportContext.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velodra {

class TGltfInfluenceReader {
public:
    // Up to four sets of four influences: the sixteen the engine's skinning takes.
    static constexpr int MaxSets = 4;

    // Opens the sets of the primitive's AVertices vertices, whose joint numbers must lie below
    // ASkinJoints; AWhere names the primitive. Raises for missing or misshapen accessors.
    TGltfInfluenceReader(const TGltfContext& AContext, const tinygltf::Primitive& APrimitive, std::string AWhere,
                         std::size_t AVertices, std::size_t ASkinJoints);
    ~TGltfInfluenceReader();

    // Four per set: 4, 8, 12 or 16.
    int Slots() const { return 4 * static_cast<int>(FSets.size()); }
    std::size_t Vertices() const { return FVertices; }

    // Vertices [AFirst, AFirst + ACount): Slots joint numbers and weights each into AJoints and
    // AWeights, the weights scaled to sum to one. Raises naming the file's first joint beyond the
    // skin or weight that is negative or not finite (first in the order of sets, then vertices).
    void Read(std::size_t AFirst, std::size_t ACount, std::uint16_t* AJoints, float* AWeights) const;
    // Adds to ACounts[j] the slots of vertices [AFirst, AFirst + ACount) naming joint j, whatever
    // their weights (joint numbers beyond ACounts are skipped here; Read refuses them): at least as
    // many as j's weights.
    void CountJointSlots(std::size_t AFirst, std::size_t ACount, std::vector<std::size_t>& ACounts) const;

private:
    struct TSet;
    [[noreturn]] void FailFirstBadInfluence() const;

    const TGltfContext& FContext;
    std::string FWhere;
    std::size_t FVertices;
    std::size_t FSkinJoints;
    std::vector<std::unique_ptr<TSet>> FSets;
};

} // namespace velodra
