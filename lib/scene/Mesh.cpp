// TVelodraMesh: construction, the values it passes down its sub-mesh tree, material links, vertex
// access, skin data and the sub-mesh registry.
#include "scene/Mesh.hpp"

#include "defs/MeshDef.hpp"
#include "defs/ModelDef.hpp"
#include "defs/SkeletonDefs.hpp"
#include "materials/DefaultMaterial.hpp"
#include "materials/DefaultMaterialSource.hpp"
#include "platform/comp/ClassRegistration.hpp"
#include "platform/core/Exceptions.hpp"
#include "platform/context/ColorMaterial.hpp"
#include "scene/Armature.hpp"
#include "scene/Model.hpp"
#include "scene/MorphBlend.hpp"

namespace velodra {

// Registers TVelodraMesh under "Velodra.Mesh".
VELODRA_IMPLEMENT_CLASS(TVelodraMesh, "Velodra.Mesh")

namespace {

// Installs the empty vertex buffer of the mesh format.
void InstallMeshBuffers(TMeshData* AData) {
    if (!AData) throw Exception("DirtyHackApplyMeshDataBuffers() : internal TMeshData not set");
    try {
        // Installs a zero-length buffer in the default vertex format. Any exception from it comes
        // back as EAbort carrying the original message.
        AData->SwapVertexBuffer(std::make_unique<TVertexBuffer>(TCustomMeshDef::DefaultVertexFormat, 0));
    } catch (const std::exception& e) {
        throw EAbort(std::string("DirtyHackApplyMeshDataBuffers() : failed to copy vertex data to buffer: ") + e.what());
    }
}

} // namespace

// "Coordinates" and "MorphWeights" are the default PropertyNames of the coordinate and morph
// weights key animations. Those animations read and write vertices and weights through these
// accessors.
void TVelodraMesh::RegisterProperties(TPropertyRegistrar<TVelodraMesh>& R) {
    R.Add("WrapMode", &TVelodraMesh::WrapMode, &TVelodraMesh::SetWrapMode);
    R.Add("Coordinates", &TVelodraMesh::Coordinates, &TVelodraMesh::SetCoordinates);
    R.Add("ShowNormals", &TVelodraMesh::ShowNormals, &TVelodraMesh::SetShowNormals);
    R.Add("FlatShading", &TVelodraMesh::FlatShading, &TVelodraMesh::SetFlatShading);
    R.Add("MorphWeights", &TVelodraMesh::MorphWeights, &TVelodraMesh::SetMorphWeights);
}

// FData exists before InstallMeshBuffers, which raises on a null TMeshData. A failure there is
// raised again with the constructor's prefix.
TVelodraMesh::TVelodraMesh(TComponent* AOwner) : TVelodraTransform(AOwner), FData(std::make_unique<TMeshData>()) {
    try {
        InstallMeshBuffers(FData.get());
    } catch (const std::exception& e) {
        throw Exception(std::string("TVelodraMesh.Create(): ") + e.what());
    }
    // RenderOverlay runs as this mesh's own OnRender handler.
    OnRender = [this](TObject*, TContext3D* AContext) { RenderOverlay(AContext); };
}

TVelodraMesh::~TVelodraMesh() {
    // Cleared first, so the lambda capturing this is not called while the mesh is torn down.
    OnRender = nullptr;
    if (FMaterialSource) FMaterialSource->RemoveUser(this);
    UnregisterFromParent();
    // Only pointers are dropped here; the sub-meshes are not deleted.
    FMeshes.clear();
    // A mesh definition that nothing else holds (no owner, no model) belongs to the mesh made from it.
    auto* def = dynamic_cast<TMeshDef*>(Def);
    // A model definition is never deleted here, nor a mesh definition with an owner or a model.
    if (def && !dynamic_cast<TModelDef*>(def) && !def->Owner() && !def->GetModel()) {
        // The children's Def is cleared before the delete, so no child keeps a pointer to the
        // freed definition.
        for (TSceneObject* child : ChildList())
            if (auto* control = dynamic_cast<TVelodraControl*>(child)) control->Def = nullptr;
        Def = nullptr;
        delete def;
    }
}

TMeshDef* TVelodraMesh::MeshDef() const { return dynamic_cast<TMeshDef*>(Def); }

// The result is cached in FModel. The lookup walks up through parent meshes to the first model and
// returns nullptr when the chain reaches neither. FreeNotification lets Notification clear the
// cache when the model goes.
TVelodraControl* TVelodraMesh::GetModel() {
    if (FModel) return FModel;
    if (auto* model = dynamic_cast<TVelodraModel*>(Parent())) FModel = model;
    else if (auto* mesh = dynamic_cast<TVelodraMesh*>(Parent())) FModel = mesh->GetModel();
    if (FModel) FModel->FreeNotification(this);
    return FModel;
}

// ---- values of the whole tree ----

bool TVelodraMesh::IsStatic() const {
    const TMeshDef* def = MeshDef();
    return def && def->IsStatic();
}

void TVelodraMesh::SetIsStatic(bool AValue) {
    TMeshDef* def = MeshDef();
    // Without a definition nothing changes, and sub-meshes are not visited either.
    if (!def) return;
    const bool wasStatic = def->IsStatic();
    def->SetIsStatic(AValue);
    if (AValue) {
        // The definition's GPU buffer is drawn from now on (and gives the box).
        DoParentChanged(Parent());
        // The mesh's own buffers are emptied after DoParentChanged.
        FData->VertexBuffer().SetLength(0);
        FData->IndexBuffer().SetLength(0);
    } else if (wasStatic) {
        // Only a real change from static back to dynamic reloads the records; false on an already
        // dynamic mesh just propagates.
        def->ApplyToMeshData(FData.get());
        // The records came back as the definition has them: the blended vertices go in again.
        if (FMorph && FMorph->Displaced() && !FVertexJoints) {
            FMorph->WriteTo(FData->VertexBuffer());
            VertexPositionsChanged();
        }
    }
    for (TVelodraMesh* mesh : FMeshes) mesh->SetIsStatic(AValue);
}

void TVelodraMesh::SetWrapMode(TMeshWrapMode AValue) {
    // Sets the field on every mesh in the tree, but only this mesh asks for a repaint.
    ForEachInTree([&](TVelodraMesh& m) { m.FWrapMode = AValue; });
    Repaint();
}

void TVelodraMesh::SetTwoSide(bool AValue) {
    TVelodraTransform::SetTwoSide(AValue);
    // Each registered sub-mesh applies the same value to its own sub-meshes, so the whole
    // registered tree follows.
    for (TVelodraMesh* mesh : FMeshes) mesh->SetTwoSide(AValue);
}

void TVelodraMesh::SetVisible(bool AValue) {
    TVelodraTransform::SetVisible(AValue);
    for (TVelodraMesh* mesh : FMeshes) mesh->SetVisible(AValue);
}

void TVelodraMesh::SetHitTest(bool AValue) {
    TVelodraTransform::SetHitTest(AValue);
    for (TVelodraMesh* mesh : FMeshes) mesh->SetHitTest(AValue);
}

void TVelodraMesh::SetFrustumCullingCheck(bool AValue) {
    TVelodraTransform::SetFrustumCullingCheck(AValue);
    for (TVelodraMesh* mesh : FMeshes) mesh->SetFrustumCullingCheck(AValue);
}

void TVelodraMesh::SetWidth(float AValue) {
    TVelodraTransform::SetWidth(AValue);
    // A size change rebuilds whatever depends on the parent, as IsStatic does.
    DoParentChanged(Parent());
}

void TVelodraMesh::SetHeight(float AValue) {
    TVelodraTransform::SetHeight(AValue);
    DoParentChanged(Parent());
}

void TVelodraMesh::SetDepth(float AValue) {
    TVelodraTransform::SetDepth(AValue);
    DoParentChanged(Parent());
}

void TVelodraMesh::SetOpacityValue(float AValue) {
    // Values above 1 make the mesh opaque with opacity 1. For example, 1.5 gives opaque at 1.0,
    // while exactly 1.0 stays non-opaque at 1.0.
    if (AValue > 1.0f) {
        SetOpaque(true);
        SetOpacity(1.0f);
    } else {
        SetOpaque(false);
        SetOpacity(AValue);
    }
    // Sub-meshes get the original AValue, so they make the same choice.
    for (TVelodraMesh* mesh : FMeshes) mesh->SetOpacityValue(AValue);
}

void TVelodraMesh::SetFlatShading(bool AValue) {
    // Normals are computed on the definition and on the live mesh data alike; smooth normals use
    // the slowest method with a 0.001 tolerance.
    FFlatShading = AValue;
    if (TMeshDef* def = MeshDef()) {
        if (AValue) def->CalcFaceNormals(true, false);
        else def->CalcSmoothNormals(TCalculateNormalMethod::cnmSlowest, false, 0.001f);
    }
    if (AValue) FData->CalcFaceNormals(true);
    else FData->CalcSmoothNormals(TCalculateNormalMethod::cnmSlowest, 0.001f);
    for (TVelodraMesh* mesh : FMeshes) mesh->SetFlatShading(AValue);
    // Sub-meshes were just done: tangents here only.
    if (TMeshDef* def = MeshDef()) def->CalcTangentBinormals(false);
    FData->CalcTangentBinormals();
}

void TVelodraMesh::ComputeTangentsAndBinormals() {
    // Visits every mesh in the tree; the definition is skipped when absent, the mesh data never.
    ForEachInTree([](TVelodraMesh& m) {
        if (TMeshDef* def = m.MeshDef()) def->CalcTangentBinormals(false);
        m.FData->CalcTangentBinormals();
    });
}

void TVelodraMesh::ComputeAllNormalsAndTangents() {
    // Always flat normals, then tangents from them, whatever FlatShading holds.
    ForEachInTree([](TVelodraMesh& m) {
        if (TMeshDef* def = m.MeshDef()) {
            def->CalcFaceNormals(true, false);
            def->CalcTangentBinormals(false);
        }
        m.FData->CalcFaceNormals(true);
        m.FData->CalcTangentBinormals();
    });
}

// ---- material ----

void TVelodraMesh::SetMaterialSource(TMaterialSource* AValue) {
    // User registration and the repaint happen only on a real change. Propagation to sub-meshes
    // still runs, so a tree with mixed sources is made uniform.
    if (FMaterialSource != AValue) {
        if (FMaterialSource) FMaterialSource->RemoveUser(this);
        FMaterialSource = AValue;
        if (FMaterialSource) FMaterialSource->AddUser(this, this);
        Repaint();
    }
    for (TVelodraMesh* mesh : FMeshes) mesh->SetMaterialSource(AValue);
}

void TVelodraMesh::MaterialChanged(TMaterialSource&) { Repaint(); }

void TVelodraMesh::MaterialSourceDestroyed(TMaterialSource* ASource) {
    // The source is also purged from the materials listing, even when it was not this mesh's
    // source.
    if (FMaterialSource == ASource) FMaterialSource = nullptr;
    FMaterials.Remove(ASource);
}

namespace {

// Depth first, this mesh first. Meshes whose source is not a default material source are skipped,
// but their sub-meshes are still visited.
template <typename F> void ForEachDefaultSource(TVelodraMesh& AMesh, F&& AProc) {
    if (auto* source = dynamic_cast<TVelodraDefaultMaterialSource*>(AMesh.MaterialSource())) AProc(*source);
    for (TVelodraMesh* mesh : AMesh.Meshes()) ForEachDefaultSource(*mesh, AProc);
}

} // namespace

void TVelodraMesh::SetEnvironmentMapping(IVelodraMaterialPassInput* APass, bool ARefractions, bool AReflections) {
    ForEachDefaultSource(*this, [&](TVelodraDefaultMaterialSource& s) {
        s.SetEnvironmentPass(APass);
        s.Material().SetRefractions(ARefractions);
        s.Material().SetReflections(AReflections);
    });
}

void TVelodraMesh::UnsetEnvironmentMapping(IVelodraMaterialPassInput* APass) {
    ForEachDefaultSource(*this, [&](TVelodraDefaultMaterialSource& s) {
        // Only sources bound to APass are reset; sources using another pass keep it.
        if (s.EnvironmentPass() != APass) return;
        s.SetEnvironmentPass(nullptr);
        s.Material().SetRefractions(false);
        s.Material().SetReflections(false);
    });
}

void TVelodraMesh::UnsetAllEnvironmentMappings() {
    ForEachDefaultSource(*this, [&](TVelodraDefaultMaterialSource& s) {
        s.SetEnvironmentPass(nullptr);
        s.Material().SetRefractions(false);
        s.Material().SetReflections(false);
    });
}

void TVelodraMesh::SetPBRProperties(float AMetalness, float ARoughness, float AAOBias, bool ARefractions,
                                    bool AReflections) {
    ForEachDefaultSource(*this, [&](TVelodraDefaultMaterialSource& s) {
        TVelodraDefaultMaterial& m = s.Material();
        m.SetMetallicBias(AMetalness);
        m.SetRoughnessBias(ARoughness);
        m.SetAOBias(AAOBias);
        m.SetRefractions(ARefractions);
        m.SetReflections(AReflections);
    });
}

// The listings are rebuilt afterwards, so FBehaviours reflects the new links.
void TVelodraMesh::AttachMaterialBehaviour(TVelodraMaterialBehaviour* ABehaviour) {
    ForEachDefaultSource(*this, [&](TVelodraDefaultMaterialSource& s) { s.AttachMaterialBehaviour(ABehaviour); });
    RebuildListings();
}

bool TVelodraMesh::MaterialBehaviourAttached(const TVelodraMaterialBehaviour* ABehaviour) const {
    bool attached = false;
    // The const_cast only reuses the walker; the lambda just queries. Once attached is true, the
    // short-circuit stops further queries.
    ForEachDefaultSource(const_cast<TVelodraMesh&>(*this), [&](TVelodraDefaultMaterialSource& s) {
        attached = attached || s.MaterialBehaviourAttached(ABehaviour);
    });
    return attached;
}

void TVelodraMesh::DetachMaterialBehaviour(TVelodraMaterialBehaviour* ABehaviour) {
    ForEachDefaultSource(*this, [&](TVelodraDefaultMaterialSource& s) { s.DetachMaterialBehaviour(ABehaviour); });
    RebuildListings();
}

// ---- vertices ----

std::vector<TPoint3D> TVelodraMesh::Coordinates() const {
    // A copy of the buffer's current positions, one per buffer vertex.
    const TVertexBuffer& vertices = FData->VertexBuffer();
    std::vector<TPoint3D> result(static_cast<std::size_t>(vertices.Length()));
    for (std::int64_t i = 0; i < vertices.Length(); ++i) result[static_cast<std::size_t>(i)] = vertices.Vertex(i);
    return result;
}

void TVelodraMesh::SetCoordinates(const std::vector<TPoint3D>& AValue) {
    const TMeshDef* def = MeshDef();
    // An empty array or a missing definition leaves the buffer unchanged.
    if (AValue.empty() || !def) return;
    TVertexBuffer& vertices = FData->VertexBuffer();
    const auto put = [&](std::int64_t AVertex, const TPoint3D& P) {
        // The map may name vertices the buffer no longer has (a damaged definition): those are skipped.
        if (AVertex >= 0 && AVertex < vertices.Length()) vertices.SetVertex(AVertex, P);
    };
    for (std::size_t k = 0; k < AValue.size(); ++k) {
        // VertexIndexMap maps an input index to the buffer vertices made from it. For example, if
        // k = 2 is listed as {2, 7}, both vertices get AValue[2]; an unlisted k writes vertex k
        // itself.
        if (const auto* listed = def->VertexIndexMap.Find(static_cast<std::uint32_t>(k))) {
            for (std::uint32_t v : *listed) put(v, AValue[k]);
        } else {
            put(static_cast<std::int64_t>(k), AValue[k]);
        }
    }
    VertexPositionsChanged();
    Repaint();
}

void TVelodraMesh::SetVertices(const std::map<std::uint32_t, TVertexData>& AValue) {
    TVertexBuffer& vertices = FData->VertexBuffer();
    // Every index is checked before any is written, so a bad index raises with the buffer
    // untouched.
    for (const auto& [index, data] : AValue)
        if (static_cast<std::int64_t>(index) >= vertices.Length())
            throw Exception("failed to set vertices in mesh - invalid index");
    for (const auto& [index, data] : AValue) vertices.SetVertex(index, data.Position);
    VertexPositionsChanged();
    Repaint();
}

void TVelodraMesh::VertexPositionsChanged() {
    // Only marks the skinned bounding box stale; nothing is recomputed here.
    FSkinnedBoxStale = true;
}

// ---- skin ----

void TVelodraMesh::GenerateVertexJoints(TControllerDef* AController, const TMatrix3D& ABindShapeMatrix) {
    // Vertex joints are generated once. Later calls keep the existing ones until
    // ClearVertexJoints, and a missing controller or skin does nothing.
    if (FVertexJoints || !AController || !AController->Skin()) return;
    FVertexJoints = AController->Skin()->GenerateVertexJoints(ABindShapeMatrix, MeshDef());
}

void TVelodraMesh::ClearVertexJoints() {
    FVertexJoints.reset();
    FSkinnedBoxStale = true;
}

// ---- sub-meshes ----

void TVelodraMesh::RegisterMesh(TVelodraMesh* AMesh) {
    // Null, self and duplicates are ignored, so each sub-mesh appears once.
    if (!AMesh || AMesh == this || std::find(FMeshes.begin(), FMeshes.end(), AMesh) != FMeshes.end()) return;
    FMeshes.push_back(AMesh);
    // A registered mesh that is deleted leaves the list, whoever deletes it.
    AMesh->FreeNotification(this);
}

void TVelodraMesh::UnregisterMesh(TVelodraMesh* AMesh) { std::erase(FMeshes, AMesh); }

void TVelodraMesh::RegisterInParent() {
    if (auto* parent = dynamic_cast<TVelodraMesh*>(Parent())) parent->RegisterMesh(this);
}

void TVelodraMesh::UnregisterFromParent() {
    if (auto* parent = dynamic_cast<TVelodraMesh*>(Parent())) parent->UnregisterMesh(this);
}

void TVelodraMesh::PropagateInstances(const std::vector<TMatrix3D>& ACache) {
    // Only the directly registered sub-meshes receive the cache.
    for (TVelodraMesh* mesh : FMeshes) mesh->FInstances.AssignCache(ACache);
}

void TVelodraMesh::RebuildListings() {
    // Each listing is rebuilt only when it allows it. Materials come from the whole tree keyed by
    // source name, behaviours from the default sources, and the mesh collection from direct
    // sub-meshes only.
    if (FMaterials.CanRebuild()) {
        FMaterials.Clear();
        ForEachInTree([&](TVelodraMesh& m) {
            if (m.FMaterialSource) FMaterials.Add(m.FMaterialSource->Name(), m.FMaterialSource);
        });
    }
    if (FBehaviours.CanRebuild()) {
        FBehaviours.Clear();
        ForEachDefaultSource(*this, [&](TVelodraDefaultMaterialSource& s) {
            for (const TVelodraMaterialBehaviourLink& link : s.Material().Behaviours())
                FBehaviours.Add(link.Name, link.Behaviour);
        });
    }
    if (FMeshCollection.CanRebuild()) {
        FMeshCollection.Clear();
        for (TVelodraMesh* mesh : FMeshes) FMeshCollection.Add(mesh->Name(), mesh);
    }
}

void TVelodraMesh::Loaded() {
    TVelodraTransform::Loaded();
    // Registers with a parent mesh only after the base load has finished.
    RegisterInParent();
    FInstances.Changed();
    RebuildListings();
}

void TVelodraMesh::Notification(TComponent* AComponent, TOperation AOperation) {
    TVelodraTransform::Notification(AComponent, AOperation);
    // Only removals matter, and a null component is ignored.
    if (AOperation != TOperation::opRemove || !AComponent) return;
    if (AComponent == FModel) FModel = nullptr;
    if (AComponent == FMaterialSource) FMaterialSource = nullptr;
    if (FDeformer && AComponent == static_cast<TComponent*>(FDeformer)) FDeformer = nullptr;
    // A registered sub-mesh leaves FMeshes only when it is actually being destroyed;
    // DoRemoveObject covers the case of leaving the tree.
    if (AComponent->IsDestroying()) {
        std::erase_if(FMeshes, [&](TVelodraMesh* m) { return static_cast<TComponent*>(m) == AComponent; });
    }
    FMaterials.Remove(AComponent);
    FMeshCollection.Remove(AComponent);
    FBehaviours.Remove(AComponent);
    // Listings are not rebuilt while this mesh is itself being destroyed.
    if (!IsDestroying()) RebuildListings();
}

// ---- children ----

void TVelodraMesh::DoAddObject(TSceneObject* AObject) {
    try {
        TVelodraTransform::DoAddObject(AObject);
        // Absolute matrices are recalculated and a repaint requested only once the mesh is in a
        // viewport.
        if (Viewport()) {
            RecalcAbsolute();
            Repaint();
        }
    } catch (const std::exception& e) {
        // Any failure is raised again with the method's name prefixed.
        throw Exception(std::string("TVelodraMesh.DoAddObject(): ") + e.what());
    }
}

void TVelodraMesh::DoInsertObject(int AIndex, TSceneObject* AObject) {
    try {
        TVelodraTransform::DoInsertObject(AIndex, AObject);
        if (Viewport()) {
            RecalcAbsolute();
            Repaint();
        }
    } catch (const std::exception& e) {
        throw Exception(std::string("TVelodraMesh.DoInsertObject(): ") + e.what());
    }
}

void TVelodraMesh::DoRemoveObject(TSceneObject* AObject) {
    try {
        TVelodraTransform::DoRemoveObject(AObject);
        // A sub-mesh taken out of the tree is no longer drawn or deformed as part of it.
        if (auto* mesh = dynamic_cast<TVelodraMesh*>(AObject)) UnregisterMesh(mesh);
        if (Viewport()) {
            RecalcAbsolute();
            Repaint();
        }
    } catch (const std::exception& e) {
        throw Exception(std::string("TVelodraMesh.DoRemoveObject(): ") + e.what());
    }
}

} // namespace velodra
