// glTF morph targets as the mesh definitions' morph targets: per primitive, the displacements of
// POSITION, NORMAL and TANGENT in the engine's axes; per mesh (or node) the default weights.
//
// A target that moves at most a quarter of the primitive's vertices (what sparse accessors are
// for, and what many dense files hold too) is kept sparse: its blend then costs those vertices
// alone. Others stay dense, one displacement per vertex, the fastest to blend.
#include "formats/gltf/GltfMeshes.hpp"

#include "defs/MeshDef.hpp"
#include "formats/gltf/GltfAxes.hpp"
#include "platform/core/Format.hpp"

#include <cmath>

namespace velodra {

namespace {

struct TTargetAttribute {
    const char* Name;
    std::vector<float> TMorphTargetDef::*Values;
};
constexpr TTargetAttribute TargetAttributes[] = {{"POSITION", &TMorphTargetDef::Positions},
                                                 {"NORMAL", &TMorphTargetDef::Normals},
                                                 {"TANGENT", &TMorphTargetDef::Tangents}};

// The names glTF writers put into the mesh's extras ("targetNames"), where they are given.
std::string TargetName(const tinygltf::Mesh& AMesh, std::size_t ATarget) {
    if (!AMesh.extras.IsObject() || !AMesh.extras.Has("targetNames")) return {};
    const tinygltf::Value& names = AMesh.extras.Get("targetNames");
    if (!names.IsArray() || ATarget >= names.ArrayLen()) return {};
    const tinygltf::Value& name = names.Get(static_cast<int>(ATarget));
    return name.IsString() ? name.Get<std::string>() : std::string();
}

// Keeps only the vertices some attribute moves, when they are few.
void MakeSparseWhenFew(TMorphTargetDef& ATarget, std::size_t AVertexCount) {
    std::vector<std::uint32_t> moved;
    for (std::size_t v = 0; v < AVertexCount; ++v) {
        bool any = false;
        for (const TTargetAttribute& attribute : TargetAttributes) {
            const std::vector<float>& values = ATarget.*attribute.Values;
            any = any || (!values.empty() && (values[3 * v] != 0.0f || values[3 * v + 1] != 0.0f || values[3 * v + 2] != 0.0f));
        }
        if (any) moved.push_back(static_cast<std::uint32_t>(v));
    }
    if (4 * moved.size() > AVertexCount) return;
    for (const TTargetAttribute& attribute : TargetAttributes) {
        std::vector<float>& values = ATarget.*attribute.Values;
        if (values.empty()) continue;
        std::vector<float> kept;
        kept.reserve(3 * moved.size());
        for (const std::uint32_t v : moved) kept.insert(kept.end(), &values[3 * v], &values[3 * v] + 3);
        values = std::move(kept);
    }
    ATarget.Sparse = true;
    ATarget.Vertices = std::move(moved);
}

} // namespace

std::vector<float> GltfMorphWeights(TGltfContext& AContext, const std::vector<double>& AWeights, std::size_t ATargets,
                                    const std::string& AWhere) {
    if (AWeights.empty()) return std::vector<float>(ATargets, 0.0f);
    if (AWeights.size() != ATargets)
        AContext.Fail(Format("%s: %d morph weights for %d morph targets", AWhere, AWeights.size(), ATargets));
    std::vector<float> weights;
    for (std::size_t w = 0; w < AWeights.size(); ++w)
        weights.push_back(GltfFloat(AContext, AWeights[w], Format("%s morph weight %d", AWhere, w)));
    return weights;
}

std::size_t GltfMorphTargetCount(const TGltfContext& AContext, int AMesh) {
    const tinygltf::Mesh& mesh = AContext.Doc.meshes[static_cast<std::size_t>(AMesh)];
    return mesh.primitives.empty() ? 0 : mesh.primitives.front().targets.size();
}

void ReadMorphTargets(TGltfContext& AContext, int AMesh, int APrimitive, TMeshDef& ADef) {
    const tinygltf::Mesh& mesh = AContext.Doc.meshes[static_cast<std::size_t>(AMesh)];
    const tinygltf::Primitive& primitive = mesh.primitives[static_cast<std::size_t>(APrimitive)];
    const std::string meshPart = GltfPart("mesh", static_cast<std::size_t>(AMesh), mesh.name);
    const std::string where = meshPart + Format(" primitive %d", APrimitive);
    ADef.MorphTargets.Clear();
    const std::size_t count = GltfMorphTargetCount(AContext, AMesh);
    // glTF asks every primitive of a mesh for the same targets: the mesh's weights apply to all.
    if (primitive.targets.size() != count)
        AContext.Fail(Format("%s: %d morph targets, but primitive 0 has %d", where, primitive.targets.size(), count));
    if (count == 0) {
        if (!mesh.weights.empty())
            AContext.Fail(Format("%s: %d morph weights for 0 morph targets", meshPart, mesh.weights.size()));
        return;
    }
    const TVertexBuffer* vertices = ADef.GetVertexSource();
    const auto vertexCount = static_cast<std::size_t>(vertices ? vertices->Length() : 0);
    for (std::size_t t = 0; t < count; ++t) {
        const std::string targetPart = Format("%s morph target %d", where, t);
        TMorphTargetDef target;
        target.Name = TargetName(mesh, t);
        for (const auto& [name, index] : primitive.targets[t]) {
            const TTargetAttribute* attribute = nullptr;
            for (const TTargetAttribute& known : TargetAttributes)
                if (name == known.Name) attribute = &known;
            // Other attributes (texture coordinates, colours) are not displaced by the engine.
            if (!attribute) continue;
            const TGltfAccessor accessor(AContext.Data, index, targetPart + " " + name);
            accessor.Expect({3}, {TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_COMPONENT_TYPE_BYTE, TINYGLTF_COMPONENT_TYPE_SHORT});
            accessor.ExpectCount(vertexCount, "the POSITION count");
            AContext.SpendGeometry(vertexCount * 12, targetPart);
            std::vector<float>& values = target.*attribute->Values;
            values.resize(3 * vertexCount);
            accessor.ReadFloats(reinterpret_cast<std::uint8_t*>(values.data()), 12, GltfAxisSigns);
            for (std::size_t i = 0; i < values.size(); ++i)
                if (!std::isfinite(values[i])) accessor.Fail(Format("gives vertex %d a value that is not finite", i / 3));
        }
        MakeSparseWhenFew(target, vertexCount);
        ADef.MorphTargets.Targets.push_back(std::move(target));
    }
    ADef.MorphTargets.DefaultWeights = GltfMorphWeights(AContext, mesh.weights, count, meshPart);
}

void PlaceNodeMorphWeights(TGltfContext& AContext, int ANode, const std::vector<TMeshDef*>& ADefs) {
    const tinygltf::Node& node = AContext.Doc.nodes[static_cast<std::size_t>(ANode)];
    const std::size_t count = GltfMorphTargetCount(AContext, node.mesh);
    const std::string where = GltfPart("node", static_cast<std::size_t>(ANode), node.name);
    if (count == 0) {
        if (!node.weights.empty()) AContext.Fail(Format("%s: %d morph weights for 0 morph targets", where, node.weights.size()));
        return;
    }
    std::vector<TMeshDef*>& driven = AContext.Nodes[static_cast<std::size_t>(ANode)].MorphMeshes;
    for (TMeshDef* def : ADefs) {
        if (!node.weights.empty()) def->MorphTargets.DefaultWeights = GltfMorphWeights(AContext, node.weights, count, where);
        driven.push_back(def);
    }
}

} // namespace velodra
