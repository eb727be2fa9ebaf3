/*
 * Creates the child controls of a definition under a parent. Mesh definitions become meshes, or
 * vertex groups when they are vertex-group definitions, and segment and group definitions become
 * segments and groups. Each control is loaded from its definition as soon as it is made.
 */
#include "scene/ChildDefinitions.hpp"

#include "defs/MeshDef.hpp"
#include "defs/SceneObjectDefs.hpp"
#include "platform/core/Format.hpp"
#include "scene/Segment.hpp"
#include "scene/VertexGroup.hpp"

#include <memory>

namespace velodra {

namespace {

// Owned and parented by AParent, not stored.
template <class T> T* NewChild(TVelodraControl& AParent) {
    // The parent is both the owner and the scene parent; not being stored keeps the child out of
    // the parent's saved form.
    auto* child = new T(&AParent);
    child->SetStored(false);
    child->SetParent(&AParent);
    return child;
}

} // namespace

TVelodraControl* LoadChildDefinition(TVelodraControl& AParent, TTransformDef* AChild, TVelodraMesh* ARegisterIn) {
    if (!AChild) return nullptr;
    if (auto* meshDef = dynamic_cast<TMeshDef*>(AChild)) {
        // The vertex-group test sits inside the mesh branch, so vertex-group definitions count as
        // mesh definitions here.
        TVelodraMesh* mesh = dynamic_cast<TVertexGroupDef*>(AChild) ? NewChild<TVelodraVertexGroup>(AParent)
                                                                    : NewChild<TVelodraMesh>(AParent);
        // Registration comes before loading, so the mesh is already among ARegisterIn's sub-meshes
        // while its definition loads.
        if (ARegisterIn) ARegisterIn->RegisterMesh(mesh);
        mesh->LoadFromDefinition(meshDef);
        return mesh;
    }
    if (dynamic_cast<TSegmentDef*>(AChild)) {
        auto* segment = NewChild<TVelodraSegment>(AParent);
        segment->LoadFromDefinition(AChild);
        return segment;
    }
    if (dynamic_cast<TGroupDef*>(AChild)) {
        auto* group = NewChild<TVelodraGroup>(AParent);
        group->LoadFromDefinition(AChild);
        return group;
    }
    throw Exception(Format("todo: %s type not supported yet in hierarchy", AChild->ClassName()));
}

void LoadChildDefinitions(TVelodraControl& AParent, TTransformDef& ADef, TVelodraMesh* ARegisterIn) {
    // A definition without a children list creates nothing. The returned controls are dropped
    // here; they live on as AParent's components.
    if (!ADef.Children()) return;
    for (TTransformDef* child : *ADef.Children()) LoadChildDefinition(AParent, child, ARegisterIn);
}

} // namespace velodra
