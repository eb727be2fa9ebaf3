#pragma once
// A skinned primitive's weights into the lists of its skin's joints, by two threads at once.
#include "formats/gltf/GltfInfluences.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace velodra {

class TJointRefDef;

// The weights of a primitive's vertices appended to the lists of the skin's joints (vertex numbers
// from AFirstVertex on), in two parts of the vertices that may run on two threads: each part counts
// the slots that name each joint (Count), the lists then grow once by both parts' counts
// (Allocate), each part writes its weights into ranges of its own (Write), and Finish closes the
// gaps that slots without a weight of their own leave (a zero weight, a joint named twice). Each
// list keeps the order of the vertices. Count and Write of the two parts may run at the same time;
// Allocate follows both counts, Finish both writes.
class TGltfSkinWeights {
public:
    static constexpr int Parts = 2;

    // Part 0 holds vertices [0, ASplit), part 1 the rest. AReferences[j] is the skin's joint j.
    TGltfSkinWeights(const TGltfInfluenceReader& AReader, std::vector<TJointRefDef*> AReferences, std::int32_t AFirstVertex,
                     std::size_t ASplit);

    void Count(int APart);
    void Allocate();
    // Raises naming the file's first bad influence (TGltfInfluenceReader::Read).
    void Write(int APart);
    void Finish();

private:
    struct TPart {
        std::size_t First = 0;
        std::size_t Vertices = 0;
        std::vector<std::size_t> Slots;   // per joint: the most weights the part can give it
        std::vector<std::size_t> Start;   // per joint: where in its lists the part's weights begin
        std::vector<std::size_t> Written; // per joint: how many the part gave it
    };

    template <std::size_t ASlots>
    void WriteOf(TPart& APart);

    const TGltfInfluenceReader& FReader;
    std::vector<TJointRefDef*> FReferences;
    std::int32_t FFirstVertex;
    std::array<TPart, Parts> FParts;
};

} // namespace velodra
