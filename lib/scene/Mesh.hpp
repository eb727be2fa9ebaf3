#pragma once
// TVelodraMesh: the drawable scene node. It is built from a mesh definition, holds the vertices and
// indices it draws in its own mesh data, draws them with its material source, may carry extra
// placements (instances) and forms a tree of sub-meshes. A skinned mesh keeps its per-vertex joints;
// the armature writes the skinned positions into the mesh data.
#include "platform/context/MaterialSource.hpp"
#include "platform/core/EnumerationNames.hpp"
#include "platform/gfx/MeshData.hpp"
#include "platform/math/Colors.hpp"
#include "scene/MeshInstances.hpp"
#include "scene/MeshListings.hpp"
#include "scene/Transform.hpp"

#include <map>
#include <memory>
#include <vector>

namespace velodra {

class TColorMaterial;
class TControllerDef;
class TVelodraArmature;
class TVelodraContext;
struct TVelodraDrawCommand;
class TMeshDef;
class TMorphBlender;
class IVelodraMaterialPassInput;
class TVelodraMaterialBehaviour;
struct TVertexData;
class TVertexJointsList;

enum class TMeshWrapMode : std::uint8_t { Original = 0, Fit = 1, Stretch = 2, Resize = 3 };
template <> struct TEnumerationNames<TMeshWrapMode> {
    static constexpr const char* TypeName = "TMeshWrapMode";
    static constexpr std::array<std::string_view, 4> Names{"Original", "Fit", "Stretch", "Resize"};
};

class TVelodraMesh : public TVelodraTransform, public IMaterialSourceUser {
    VELODRA_CLASS(TVelodraMesh, TVelodraTransform)
public:
    // An empty vertex buffer of the mesh format (position, normal, float colour 0, texture
    // coordinates 0, binormal, tangent), WrapMode Original, normals hidden in opaque red.
    explicit TVelodraMesh(TComponent* AOwner);
    ~TVelodraMesh() override;

    // Registered: WrapMode, Coordinates (TPoint3D[]), ShowNormals, FlatShading, MorphWeights (float[]).
    static void RegisterProperties(TPropertyRegistrar<TVelodraMesh>& R);

    // ---- what the mesh is ----
    TMeshDef* MeshDef() const;
    TMeshData& MeshData() { return *FData; }
    const TMeshData& MeshData() const { return *FData; }
    // The model this mesh belongs to: the parent when it is a model, else the parent mesh's model;
    // remembered once found and forgotten when that model goes.
    TVelodraControl* GetModel();
    std::string ReferencedName() const override { return FReferencedName; }
    void SetReferencedName(const std::string& AValue) { FReferencedName = AValue; }

    // The definition's static flag (false without definition). Setting it on a mesh with definition
    // switches between drawing the definition's GPU buffer (the mesh data is emptied) and drawing
    // the mesh data (the definition's arrays copied back); sub-meshes follow.
    bool IsStatic() const;
    virtual void SetIsStatic(bool AValue);

    TMeshWrapMode WrapMode() const { return FWrapMode; }
    virtual void SetWrapMode(TMeshWrapMode AValue);
    bool ShowNormals() const { return FShowNormals; }
    void SetShowNormals(bool AValue) { FShowNormals = AValue; }
    TAlphaColor NormalsColor() const { return FNormalsColor; }
    void SetNormalsColor(TAlphaColor AValue) { FNormalsColor = AValue; }
    bool FlatShading() const { return FFlatShading; }
    // Faceted or smooth normals for the definition and the mesh data, then tangents; sub-meshes follow.
    virtual void SetFlatShading(bool AValue);
    void ComputeTangentsAndBinormals();
    void ComputeAllNormalsAndTangents();

    // ---- values that reach the whole sub-mesh tree ----
    void SetTwoSide(bool AValue) override;
    void SetVisible(bool AValue) override;
    void SetHitTest(bool AValue) override;
    void SetFrustumCullingCheck(bool AValue) override;
    void SetWidth(float AValue) override;
    void SetHeight(float AValue) override;
    void SetDepth(float AValue) override;
    // Above 1: opaque with opacity 1; otherwise translucent with opacity AValue (so exactly 1 stays
    // translucent). Sub-meshes receive AValue unchanged.
    virtual void SetOpacityValue(float AValue);

    // ---- material ----
    TMaterialSource* MaterialSource() const { return FMaterialSource; }
    virtual void SetMaterialSource(TMaterialSource* AValue);
    void ApplyMaterialSource(TMaterialSource* AValue) { SetMaterialSource(AValue); }
    void ApplyMaterialToAll(TMaterialSource* AValue) { SetMaterialSource(AValue); }
    // These reach the default material sources of the tree; other sources are left alone.
    void SetEnvironmentMapping(IVelodraMaterialPassInput* APass, bool ARefractions, bool AReflections);
    void UnsetEnvironmentMapping(IVelodraMaterialPassInput* APass);
    void UnsetAllEnvironmentMappings();
    void SetPBRProperties(float AMetalness, float ARoughness, float AAOBias, bool ARefractions, bool AReflections);
    void AttachMaterialBehaviour(TVelodraMaterialBehaviour* ABehaviour);
    bool MaterialBehaviourAttached(const TVelodraMaterialBehaviour* ABehaviour) const;
    void DetachMaterialBehaviour(TVelodraMaterialBehaviour* ABehaviour);
    void MaterialChanged(TMaterialSource& ASource) override;
    void MaterialSourceDestroyed(TMaterialSource* ASource) override;

    // ---- vertices ----
    // One position per vertex of the mesh data, in buffer order.
    std::vector<TPoint3D> Coordinates() const;
    // Position k goes to every vertex the definition's index map lists for source index k (or to
    // vertex k when the map has no entry). Nothing for an empty array or without definition.
    void SetCoordinates(const std::vector<TPoint3D>& AValue);
    // Moves the listed vertices; an index outside the buffer raises "failed to set vertices in mesh -
    // invalid index".
    void SetVertices(const std::map<std::uint32_t, TVertexData>& AValue);
    // Called after something wrote positions into the mesh data (skinning): the box is measured anew when next asked.
    void VertexPositionsChanged();

    // ---- morph targets (MeshMorph.cpp) ----
    // The weights of the definition's morph targets, its default weights once loaded. A mesh without
    // targets of its own hands the weights to its sub-meshes (a glTF mesh of several primitives)
    // and reports the first sub-mesh's.
    std::vector<float> MorphWeights() const;
    void SetMorphWeights(const std::vector<float>& AValue);
    // nullptr without morph targets.
    TMorphBlender* Morph() const { return FMorph.get(); }
    // Blends the targets when the weights changed since the last blend; an unskinned mesh then
    // draws the blended vertices, a skinned one is skinned from them. True when it blended.
    bool UpdateMorph();

    // ---- skin ----
    TVertexJointsList* VertexJoints() const { return FVertexJoints.get(); }
    // Nothing when the mesh has them already; otherwise the controller's skin builds them for this
    // mesh's definition.
    virtual void GenerateVertexJoints(TControllerDef* AController, const TMatrix3D& ABindShapeMatrix);
    bool VertexJointsExist() const { return FVertexJoints != nullptr; }
    void ClearVertexJoints();
    // The armature that deforms this mesh (not owned): it skins the mesh just before it is drawn.
    TVelodraArmature* Deformer() const { return FDeformer; }
    void SetDeformer(TVelodraArmature* AArmature) { FDeformer = AArmature; }

    // ---- sub-meshes and listings ----
    const std::vector<TVelodraMesh*>& Meshes() const { return FMeshes; }
    void RegisterMesh(TVelodraMesh* AMesh);
    void UnregisterMesh(TVelodraMesh* AMesh);
    void ClearMeshes() { FMeshes.clear(); }
    TVelodraMeshMaterialCollection& Materials() { return FMaterials; }
    TVelodraMeshBehaviourCollection& Behaviours() { return FBehaviours; }
    TVelodraMeshCollection& MeshCollection() { return FMeshCollection; }
    void RebuildListings();

    // ---- instances ----
    TVelodraMeshInstances& Instances() { return FInstances; }
    int AddInstance(const TMatrix3D& AMatrix) { return FInstances.AddInstance(AMatrix); }
    int AddInstanceItem(const std::string& AName, const TMatrix3D& AMatrix) {
        return FInstances.AddInstanceItem(AName, AMatrix);
    }
    TVelodraMeshInstance& AddInstanceItem(const std::string& AName) { return FInstances.AddInstanceItem(AName); }
    bool DeleteInstance(int AIndex) { return FInstances.DeleteInstance(AIndex); }
    void ClearInstances() { FInstances.ClearInstances(); }
    TMatrix3D GetInstance(int AIndex) const { return FInstances.GetInstance(AIndex); }
    void SetInstance(int AIndex, const TMatrix3D& AMatrix) { FInstances.SetInstance(AIndex, AMatrix); }
    // Hands ACache down to every sub-mesh.
    void PropagateInstances(const std::vector<TMatrix3D>& ACache);

    // ---- definitions ----
    // See MeshLoading.cpp. Failures come out as "TVelodraMesh.LoadFromDefinition(): <reason>".
    void LoadFromDefinition(TCustomDef* ADef) override;
    void StoreToDefinition(TCustomDef* ADef) override;
    void LoadChildrenFromDefinition(TCustomDef* ADef) override;
    void ApplyDefProperties(TCustomDef* ADef) override;

    // ---- geometry ----
    // Maps the mesh data into Width x Height x Depth as WrapMode says; the identity on any failure.
    TMatrix3D GetMeshMatrix() const;
    // The definition's box (or the mesh data's) through the mesh matrix, merged with the sub-meshes'.
    // A skinned mesh measures its skinned positions, so that it is culled where it is drawn.
    TBoundingBox GetBoundingBox() const override;
    // The mesh's own data alone (no sub-meshes), through the mesh matrix, in its local space.
    TBoundingBox GetOwnBoundingBox() const;
    TBoundingBox GetUnwrappedBoundingBox() const;
    // The ray in local coordinates; the nearest hit of the sub-meshes and the mesh itself.
    virtual bool RayCastIntersect(const TPoint3D& ARayPos, const TPoint3D& ARayDir, TPoint3D& AIntersection,
                                  TPoint3D& ANormal);

    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation AOperation) override;

protected:
    void Render() override;
    // Wireframe and normal lines over the drawn mesh (the mesh's own OnRender handler).
    void RenderOverlay(TContext3D* AContext);
    void DoAddObject(TSceneObject* AObject) override;
    void DoInsertObject(int AIndex, TSceneObject* AObject) override;
    void DoRemoveObject(TSceneObject* AObject) override;
    // The definition's morph targets over the vertices just loaded (none: no blender).
    void LoadMorphFromDefinition(const TMeshDef& ADef);
    // The definition's material reference becomes the material source (opacity and sides follow a
    // material definition).
    void LoadMaterialFromDefinition(TMeshDef& ADef);
    // The data box used by the mesh matrix; empty (minimum above maximum) when there is none.
    TBoundingBox DataBox() const;
    // Whether this node draws its own data (a model does not).
    virtual bool DrawsItself() const { return true; }
    // Runs AProc on this mesh and every registered sub-mesh below it, depth first.
    template <typename F> void ForEachInTree(F&& AProc) {
        AProc(*this);
        for (TVelodraMesh* mesh : std::vector(FMeshes)) mesh->ForEachInTree(AProc);
    }

    std::unique_ptr<TMeshData> FData;

private:
    void DrawMesh(TVelodraContext& AContext, TVelodraDrawCommand& ACommand);
    void RegisterInParent();
    void UnregisterFromParent();
    void OwnerLostChild(TSceneObject* AObject);

    TVelodraControl* FModel = nullptr;
    TVelodraMeshInstances FInstances{this};
    TMeshWrapMode FWrapMode = TMeshWrapMode::Original;
    bool FShowNormals = false;
    TAlphaColor FNormalsColor = 0xFFFF0000u;
    TMaterialSource* FMaterialSource = nullptr;
    std::string FReferencedName;
    std::unique_ptr<TVertexJointsList> FVertexJoints;
    std::unique_ptr<TMorphBlender> FMorph;
    TVelodraArmature* FDeformer = nullptr;
    std::unique_ptr<TColorMaterial> FOverlayMaterial; // normal lines, made when first shown
    std::vector<TVelodraMesh*> FMeshes;
    bool FFlatShading = false;
    TVelodraMeshMaterialCollection FMaterials;
    TVelodraMeshBehaviourCollection FBehaviours;
    TVelodraMeshCollection FMeshCollection;
    // A skinned or morphed mesh's box is its mesh data's (the positions the skin wrote), measured when asked
    // after they changed, so that skinning itself pays nothing for it.
    mutable TBoundingBox FSkinnedBox;
    mutable bool FSkinnedBoxStale = true;
    // The definition's vertices in the mesh's own space when its box is not (the definition's box
    // holds its transform, which the mesh's local matrix is already), measured again when the
    // definition's box changes.
    TBoundingBox DefinitionLocalBox(TMeshDef& ADef) const;
    mutable TBoundingBox FDefinitionLocalBox;
    mutable TBoundingBox FDefinitionBoxSeen;
    mutable TMatrix3D FDefinitionTransformSeen;
    mutable const TMeshDef* FDefinitionSeen = nullptr;
};

} // namespace velodra
