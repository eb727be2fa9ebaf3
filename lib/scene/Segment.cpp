/*
 * Loads and stores the two placeholder node kinds from their definitions. A segment loads only
 * from a segment definition: it loads the transform, takes its names and then builds its children.
 * A group always loads or stores the transform. Only a group definition also exchanges the
 * descriptive fields, and then fires the matching event.
 */
#include "scene/Segment.hpp"

#include "defs/SceneObjectDefs.hpp"
#include "platform/comp/ClassRegistration.hpp"
#include "scene/ChildDefinitions.hpp"

namespace velodra {

VELODRA_IMPLEMENT_CLASS(TVelodraSegment, "Velodra.Model")
VELODRA_IMPLEMENT_CLASS(TVelodraGroup, "Velodra.Model")

void TakeDefinitionNames(TVelodraControl& AControl, TTransformDef& ADef) {
    // An existing qualified name is kept; only an empty one takes the definition's Id. The
    // component name is replaced every time, and each call counts one more copy of the definition.
    if (AControl.QualifiedName().empty()) AControl.SetQualifiedName(ADef.Id);
    AControl.SetName(ADef.GetQualifiedComponentName());
    ADef.IncCopyCount();
}

void TVelodraSegment::LoadFromDefinition(TCustomDef* ADef) {
    auto* def = dynamic_cast<TSegmentDef*>(ADef);
    // A definition of another class loads nothing at all, not even the transform.
    if (!def) return;
    TVelodraTransform::LoadFromDefinition(def);
    TakeDefinitionNames(*this, *def);
    LoadChildrenFromDefinition(def);
}

void TVelodraSegment::LoadChildrenFromDefinition(TCustomDef* ADef) {
    if (auto* def = dynamic_cast<TTransformDef*>(ADef)) LoadChildDefinitions(*this, *def, nullptr);
}

void TVelodraGroup::LoadFromDefinition(TCustomDef* ADef) {
    TVelodraTransform::LoadFromDefinition(ADef);
    if (const auto* def = dynamic_cast<const TGroupDef*>(ADef)) {
        Author = def->Author;
        Timestamp = def->Timestamp;
        Version = def->Version;
        License = def->License;
        Link = def->Link;
        Descr = def->Descr;
        // Fires after every descriptive field is copied, so a handler sees the loaded values; a
        // definition of another class fires nothing.
        if (OnPrefabLoaded) OnPrefabLoaded(this);
    }
}

void TVelodraGroup::StoreToDefinition(TCustomDef* ADef) {
    TVelodraTransform::StoreToDefinition(ADef);
    if (auto* def = dynamic_cast<TGroupDef*>(ADef)) {
        def->Author = Author;
        def->Timestamp = Timestamp;
        def->Version = Version;
        def->License = License;
        def->Link = Link;
        def->Descr = Descr;
        if (OnPrefabStored) OnPrefabStored(this);
    }
}

} // namespace velodra
