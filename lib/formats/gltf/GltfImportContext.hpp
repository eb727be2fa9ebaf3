#pragma once
// What the parts of one glTF import share: the reader's document, the model being built, the
// definition made for each node, material and image, unique ids, and the geometry budget.
#include "formats/gltf/GltfAccessors.hpp"
#include "formats/gltf/GltfImporter.hpp"
#include "platform/math/Matrix3D.hpp"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace velodra {

class TArmatureDef;
class TJointDef;
class TMeshDef;
class TMaterialDef;
class TModelDef;
class TTransformDef;
class TVelodraTextureAsset;

// Ids unique within the model, also once turned into component names (other characters become
// "_") and compared without case, as the runtime objects made from them are named.
class TGltfIds {
public:
    // AName, or AFallback when it is empty, with "_<n>" appended until it is free; the result is
    // taken.
    std::string Make(const std::string& AName, const std::string& AFallback);
    // As Make, and "<id>_Seg" is kept free for the joint's segment.
    std::string MakeJoint(const std::string& AName, const std::string& AFallback);

private:
    std::string Next(const std::string& ABase, bool AWithSegment);
    bool Taken(const std::string& AId) const;
    void Take(const std::string& AId);
    std::unordered_set<std::string> FTaken;
    std::unordered_map<std::string, int> FNextNumber;
};

// Which set of texture coordinates a material's textures read and the KHR_texture_transform they
// apply: u' = M[0] u + M[1] v + M[2], v' = M[3] u + M[4] v + M[5]. The engine maps every texture of
// a material with its first set, so the primitives write this mapping there.
struct TGltfTexCoordMapping {
    int Set = 0;
    float M[6] = {1, 0, 0, 0, 1, 0};
    bool IsIdentity() const { return M[0] == 1 && M[1] == 0 && M[2] == 0 && M[3] == 0 && M[4] == 1 && M[5] == 0; }
    bool operator==(const TGltfTexCoordMapping&) const = default;
};

// How a node of the scene is represented: as a joint of an armature (joints of skins and their
// ancestors), or as a node of the model's transform tree.
struct TGltfNodeInfo {
    int Parent = -1;
    int Depth = 0;
    bool InScene = false;
    bool IsJoint = false;
    int Armature = -1;
    TJointDef* Joint = nullptr;
    TTransformDef* Def = nullptr;
    // The definitions whose meshes take the node's morph weights: the node's mesh (whose
    // primitives below it follow), or each of its primitives in a skin's mesh.
    std::vector<TMeshDef*> MorphMeshes;
};

struct TGltfArmature {
    TArmatureDef* Def = nullptr;
    TJointDef* Root = nullptr;
    std::vector<int> Skins;
};

struct TGltfContext {
    TGltfContext(const tinygltf::Model& ADoc, const TGltfBuffers& ABuffers, const TGltfSource& ASource,
                 const TGltfImportOptions& AOptions, std::uint64_t AInputBytes);

    const tinygltf::Model& Doc;
    const TGltfSource& Source;
    const TGltfImportOptions& Options;
    TGltfData Data;
    TModelDef* Model = nullptr;
    TGltfIds Ids;
    std::vector<TGltfNodeInfo> Nodes;
    // The scene's root nodes, in the scene's order.
    std::vector<int> Roots;
    std::vector<TGltfArmature> Armatures;
    // The armature of each skin a scene node uses (-1 for skins nobody uses).
    std::vector<int> SkinArmature;
    std::vector<TMaterialDef*> Materials;
    // Per material: its twin that multiplies the vertex colours in, made for the first primitive
    // with COLOR_0 that uses it (the last entry is the default material's).
    std::vector<TMaterialDef*> VertexColorMaterials;
    // Per material: the texture coordinates its textures read, which the primitives bake into
    // their first set.
    std::vector<TGltfTexCoordMapping> MaterialTexCoords;
    TMaterialDef* DefaultMaterial = nullptr;
    // Per mesh: the definitions its primitives were first decoded into, which later placements copy.
    std::vector<std::vector<TMeshDef*>> PlacedPrimitives;
    std::vector<TVelodraTextureAsset*> ImageAssets;
    std::vector<TGltfImageFile>* ImageFiles = nullptr;

    [[noreturn]] void Fail(const std::string& AWhat) const { FailGltf(Source, AWhat); }
    // Counts ABytes of vertex and index arrays against the budget; raises naming AWhere beyond it.
    void SpendGeometry(std::uint64_t ABytes, const std::string& AWhere);

private:
    std::uint64_t FGeometryBudget = 0;
    std::uint64_t FGeometrySpent = 0;
};

// The material of a primitive: material AIndex, or for -1 glTF's default material (made on first
// use); with AVertexColors, its twin that multiplies the primitive's COLOR_0 in. Raises naming
// AWhere for an index outside the file's materials. (GltfMaterials.cpp)
TMaterialDef* GltfMaterialFor(TGltfContext& AContext, int AIndex, const std::string& AWhere, bool AVertexColors = false);

// The texture coordinates a primitive with material AIndex (-1: the default) writes in its first
// set. (GltfMaterials.cpp)
const TGltfTexCoordMapping& GltfTexCoordsFor(const TGltfContext& AContext, int AIndex);

// The mapping of a texture that reads TEXCOORD_<ATexCoord>, with the KHR_texture_transform among
// AExtensions; raises naming AWhere for a malformed transform (a set other than 0 and 1 is read
// as 0, with a warning).
// (GltfTextureTransform.cpp)
TGltfTexCoordMapping GltfTextureTransform(const TGltfContext& AContext, int ATexCoord, const tinygltf::ExtensionMap& AExtensions,
                                          const std::string& AWhere);

// The engine's local matrix of node ANode (its matrix, or its translation, rotation and scale).
TMatrix3D GltfNodeMatrix(const TGltfContext& AContext, int ANode);

// Appends AChild, which is new to AParent, without the linear duplicate search of AddChild (a node
// with many children would cost quadratic time). Takes ownership.
void AppendChild(TTransformDef& AParent, TTransformDef* AChild);

// "mesh 2 (\"Body\")", or "mesh 2" without a name: how messages name a part of the file.
std::string GltfPart(const char* AKind, std::size_t AIndex, const std::string& AName);

// A number from the JSON as a float, raising naming AWhat when it is not finite as one.
float GltfFloat(const TGltfContext& AContext, double AValue, const std::string& AWhat);

// The steps of an import, in their order (each in its own unit).
void BuildNodeGraph(TGltfContext& AContext);   // GltfNodes.cpp
void BuildMaterials(TGltfContext& AContext);   // GltfMaterials.cpp
void BuildArmatures(TGltfContext& AContext);   // GltfSkins.cpp
void BuildNodeTree(TGltfContext& AContext);    // GltfNodes.cpp
void BuildSkinnedMeshes(TGltfContext& AContext); // GltfSkins.cpp
void BuildCamerasAndLights(TGltfContext& AContext); // GltfCamerasLights.cpp
void BuildAnimations(TGltfContext& AContext);  // GltfAnimations.cpp

} // namespace velodra
