// TVelodraMesh from and to its definition: geometry, children, material, stored settings and
// instances.
#include "scene/Mesh.hpp"

#include "defs/MaterialDefs.hpp"
#include "defs/MeshDef.hpp"
#include "materials/DefaultMaterialSource.hpp"
#include "materials/MaterialFactory.hpp"
#include "platform/core/Format.hpp"
#include "platform/core/Log.hpp"
#include "platform/sys/MainThread.hpp"
#include "scene/ChildDefinitions.hpp"
#include "scene/Segment.hpp"

namespace velodra {

void TVelodraMesh::LoadFromDefinition(TCustomDef* ADef) {
    // A null definition is ignored rather than reported.
    if (!ADef) return;
    try {
        auto* def = dynamic_cast<TMeshDef*>(ADef);
        // Raised inside the try, so it also gets the method prefix below.
        if (!def) throw Exception(Format("a mesh loads from a mesh definition, not from %s", ADef->ClassName()));
        TVelodraTransform::LoadFromDefinition(def);
        // Def is set before the parts below read or refer to the definition.
        Def = def;
        TakeDefinitionNames(*this, *def);
        // A static mesh keeps no geometry of its own; its draw uses the definition's buffer
        // object.
        if (!def->IsStatic()) def->ApplyToMeshData(FData.get());
        // Runs after the geometry is applied, because the morph base is chosen by comparing the
        // record count with the definition's vertex count.
        LoadMorphFromDefinition(*def);
        SetLocalMatrixFromDef(def->Transform, true, true, true, false);
        LoadChildrenFromDefinition(def);
        LoadMaterialFromDefinition(*def);
        // Last, so the listings include the children and the material made above.
        RebuildListings();
    } catch (const std::exception& e) {
        throw Exception(Format("TVelodraMesh.LoadFromDefinition(): %s", e.what()));
    }
}

void TVelodraMesh::LoadChildrenFromDefinition(TCustomDef* ADef) {
    // Only transform definitions carry children; any other definition loads none.
    if (auto* def = dynamic_cast<TTransformDef*>(ADef)) LoadChildDefinitions(*this, *def, this);
}

void TVelodraMesh::LoadMaterialFromDefinition(TMeshDef& ADef) {
    TMaterialRefDef* reference = ADef.Material();
    if (!reference) return;
    // Material sources make GPU objects: they are built on the main thread.
    TVelodraDefaultMaterialSource* source = nullptr;
    TMainThread::Synchronize([&] { source = TVelodraMaterial::CreateMaterial(this, ADef.GetModel(), reference); });
    if (source) {
        SetMaterialSource(source);
    } else {
        // Names the resolved material's id when there is one, otherwise the reference's own id.
        DebugLog(TLogLevel::Warning, Format("<WARNING> material `%s` of mesh `%s` not found - the mesh is drawn without material",
                        reference->Reference ? reference->Reference->Id : reference->Id, ADef.Id));
    }
    // Opacity and sidedness still come from the material definition when no source could be made.
    const TMaterialDef* material = reference->Reference;
    if (!material) return;
    // UseOpacity turns the mesh non-opaque with the material's opacity; without it, a mesh left
    // non-opaque is made opaque again.
    if (material->UseOpacity) {
        SetOpaque(false);
        SetOpacity(material->Opacity);
    } else if (!Opaque()) {
        SetOpaque(true);
    }
    if (material->DoubleSided) {
        // Written into the definition too, so Render sets csAllFace for this mesh.
        ADef.FaceOrientation = TFaceOrientation::TwoFace;
        SetTwoSide(true);
    }
}

void TVelodraMesh::ApplyDefProperties(TCustomDef* ADef) {
    // Base properties are applied first; only custom mesh definitions go on to mesh settings.
    TVelodraTransform::ApplyDefProperties(ADef);
    auto* def = dynamic_cast<TCustomMeshDef*>(ADef);
    if (!def) return;
    const TProperties& properties = def->Properties;
    TValue value;
    if (properties.TryGetValue("WrapMode", value)) {
        const std::int32_t mode = value.AsInteger();
        // Accepts 0 up to Resize; for example 4 throws with the definition's id.
        if (mode < 0 || mode > static_cast<std::int32_t>(TMeshWrapMode::Resize))
            throw Exception(Format("invalid WrapMode %d in definition `%s` (0 ... 3)", mode, def->Id));
        SetWrapMode(static_cast<TMeshWrapMode>(mode));
    }
    if (properties.TryGetValue("FlatShading", value)) SetFlatShading(value.AsBoolean());
    if (properties.TryGetValue("ShowNormals", value)) SetShowNormals(value.AsBoolean());
    if (properties.TryGetValue("NormalsColor", value)) SetNormalsColor(value.AsType<TAlphaColorF>().ToAlphaColor());
    // An empty instance list keeps the placements already present.
    if (def->Instances.Count() == 0) return;
    ClearInstances();
    for (const TMeshInstanceDef* instance : def->Instances) {
        // Named after the referenced mesh, or left empty without one.
        TVelodraMeshInstance& item = AddInstanceItem(instance->MeshRef ? instance->MeshRef->Id : std::string());
        item.Position().SetPoint(instance->Position);
        item.Scale().SetPoint(instance->Scale);
        item.RotationCenter().SetPoint(instance->RotationCenter);
        // Each SetPoint fires the item's handler, so the transform is recomposed per setter; the
        // angle comes last and also updates the quaternion.
        item.RotationAngle().SetPoint(instance->RotationAngle);
    }
}

void TVelodraMesh::StoreToDefinition(TCustomDef* ADef) {
    TVelodraTransform::StoreToDefinition(ADef);
    auto* def = dynamic_cast<TCustomMeshDef*>(ADef);
    if (!def) return;
    // The list is rebuilt from scratch on each store.
    def->Instances.Clear();
    // Only items are stored, as their property values; matrices put straight into the cache are
    // not written.
    for (int i = 0; i < FInstances.Count(); ++i) {
        TVelodraMeshInstance& item = FInstances.Items(i);
        auto* instance = new TMeshInstanceDef(def);
        // The display name goes into Id, which ApplyDefProperties reads back through MeshRef.
        instance->Id = item.DisplayName;
        instance->Position = item.Position().Point();
        instance->Scale = item.Scale().Point();
        instance->RotationAngle = item.RotationAngle().Point();
        instance->RotationCenter = item.RotationCenter().Point();
        def->Instances.Add(instance);
    }
    def->Properties.Set("WrapMode", static_cast<std::int32_t>(FWrapMode));
    def->Properties.Set("FlatShading", FFlatShading);
    def->Properties.Set("ShowNormals", FShowNormals);
    // Stored as a float colour, matching the TAlphaColorF read in ApplyDefProperties.
    def->Properties.Set("NormalsColor", TAlphaColorF::FromAlphaColor(FNormalsColor));
}

} // namespace velodra
