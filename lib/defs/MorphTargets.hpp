#pragma once
// Morph targets of a mesh definition: per target, displacements of the vertices' positions,
// normals and tangents, and the mesh's default weights. The drawn vertex is the base vertex plus
// the sum over targets of weight x displacement.
//
// A target is dense (one displacement per vertex of the mesh) or sparse (displacements of the
// listed vertices only, the others stay): a target that moves few vertices costs memory and
// blending time for those alone.
#include "platform/json/JsonValue.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace velodra {

struct TMorphTargetDef {
    std::string Name;
    bool Sparse = false;
    // Sparse targets: the vertices displaced, ascending, one entry each.
    std::vector<std::uint32_t> Vertices;
    // Three floats per entry (per vertex when dense, per listed vertex when sparse); empty where
    // the target does not displace that attribute.
    std::vector<float> Positions, Normals, Tangents;

    // Entries of the displacement arrays: AVertexCount when dense, the listed vertices when sparse.
    std::size_t Entries(std::size_t AVertexCount) const { return Sparse ? Vertices.size() : AVertexCount; }
    bool operator==(const TMorphTargetDef&) const = default;
};

struct TMorphTargets {
    std::vector<TMorphTargetDef> Targets;
    // One weight per target; missing weights are 0.
    std::vector<float> DefaultWeights;

    bool Empty() const { return Targets.empty(); }
    std::size_t Count() const { return Targets.size(); }
    void Clear() {
        Targets.clear();
        DefaultWeights.clear();
    }
    // Raises, naming AMesh and the target, unless every array fits AVertexCount vertices: dense
    // arrays 3 x AVertexCount floats, sparse ones 3 x their listed vertices, listed vertices
    // ascending and below AVertexCount, at most one weight per target, every number finite.
    void Check(std::int64_t AVertexCount, const std::string& AMesh) const;
    // Bytes held outside the structure itself.
    std::int64_t GetSize() const;
    bool operator==(const TMorphTargets&) const = default;

    // Document form: {"Weights": [...], "Targets": [{"Name", "Vertices" (sparse only), "Positions",
    // "Normals", "Tangents"}]}. Reading checks the shapes against AVertexCount (see Check).
    TJSONValue ToJSON(TJSONDocument& ADocument) const;
    void FromJSON(const TJSONValue& AValue, std::int64_t AVertexCount, const std::string& AMesh);
};

} // namespace velodra
