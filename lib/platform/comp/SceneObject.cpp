/*
 * Keeps the parent/child tree. Public edits check for cycles, detach the object from its old
 * parent, apply the edit through the virtual DoAddObject, DoInsertObject or DoRemoveObject hooks,
 * and then notify the moved object through ParentChanged. Apart from the destructor, which lets go
 * of its own children directly, FChildren and FParent change only inside those hooks. The
 * destructor and DeleteChildren take children from the back of the list.
 */
#include "platform/comp/SceneObject.hpp"

#include "platform/comp/ClassRegistration.hpp"
#include "platform/core/Format.hpp"

#include <algorithm>

namespace velodra {

VELODRA_IMPLEMENT_CLASS(TSceneObject, "Platform.Component")

TSceneObject::TSceneObject(TComponent* AOwner) : TComponent(AOwner) {}

TSceneObject::~TSceneObject() {
    // Called before this object leaves its parent and lets go of its children.
    Destroying();
    if (FParent) FParent->RemoveObject(this);
    // The children stay alive with their owners; the ones owned here follow in ~TComponent.
    while (!FChildren.empty()) {
        TSceneObject* child = FChildren.back();
        FChildren.pop_back();
        child->FParent = nullptr;
        child->ParentChanged();
    }
}

void TSceneObject::SetParent(TSceneObject* AParent) {
    // Passing the current parent does nothing; for nullptr, FParent is non-null here because it
    // differs from AParent.
    if (AParent == FParent) return;
    if (AParent) AParent->AddObject(this);
    else FParent->RemoveObject(this);
}

TSceneObject* TSceneObject::Children(int AIndex) const {
    if (AIndex < 0 || AIndex >= ChildrenCount()) {
        throw EArgumentOutOfRangeException(Format("child index %d out of range (%d children)", AIndex,
                                                  ChildrenCount()));
    }
    return FChildren[static_cast<std::size_t>(AIndex)];
}

// A linear search of the parent's list.
int TSceneObject::Index() const {
    if (!FParent) return -1;
    const auto& list = FParent->FChildren;
    const auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

bool TSceneObject::HasAncestor(const TSceneObject* AObject) const {
    for (const TSceneObject* p = FParent; p; p = p->FParent) {
        if (p == AObject) return true;
    }
    return false;
}

void TSceneObject::CheckNewChild(const TSceneObject* AObject) const {
    // Refuses the object itself and any of its ancestors: putting A's grandparent under A would
    // make that grandparent its own descendant.
    if (AObject == this || HasAncestor(AObject)) {
        throw EComponentError(Format("%s \"%s\" cannot be a child of itself or of its descendants",
                                     AObject->ClassName(), AObject->Name()));
    }
}

void TSceneObject::DetachFromParent(TSceneObject* AObject) {
    // A move: the old parent's hook runs, but the object hears of its new parent only once.
    if (AObject->FParent) AObject->FParent->DoRemoveObject(AObject);
}

void TSceneObject::AddObject(TSceneObject* AObject) {
    if (!AObject || AObject->FParent == this) return;
    CheckNewChild(AObject);
    DetachFromParent(AObject);
    DoAddObject(AObject);
    AObject->ParentChanged();
}

void TSceneObject::InsertObject(int AIndex, TSceneObject* AObject) {
    if (!AObject) return;
    if (AObject->FParent == this) {
        // A move among the children: the hooks see a removal and an insertion, the parent stays.
        const int count = ChildrenCount() - 1;
        const int target = std::clamp(AIndex, 0, count);
        if (AObject->Index() == target) return;
        // No ParentChanged follows, since the parent stays the same.
        DoRemoveObject(AObject);
        DoInsertObject(target, AObject);
        return;
    }
    CheckNewChild(AObject);
    DetachFromParent(AObject);
    // Clamped against the count before the object is added; DoInsertObject clamps again.
    DoInsertObject(std::clamp(AIndex, 0, ChildrenCount()), AObject);
    AObject->ParentChanged();
}

void TSceneObject::RemoveObject(TSceneObject* AObject) {
    if (!AObject || AObject->FParent != this) return;
    DoRemoveObject(AObject);
    AObject->ParentChanged();
}

void TSceneObject::RemoveObject(int AIndex) {
    if (AIndex < 0 || AIndex >= ChildrenCount()) return;
    RemoveObject(FChildren[static_cast<std::size_t>(AIndex)]);
}

void TSceneObject::DeleteChildren() {
    while (!FChildren.empty()) {
        TSceneObject* child = FChildren.back();
        // A child whose destructor is already running is only unlinked, so it is never deleted a
        // second time.
        if (child->IsDestroying()) {
            // Already on its way out (its destructor is running further up the stack): let it go.
            RemoveObject(child);
        } else {
            // The loop ends because each deletion or removal takes the last child out of
            // FChildren.
            delete child; // leaves this list in its destructor
        }
    }
}

TSceneObject* TSceneObject::Root() const {
    // The walk starts at the object itself, so a root returns itself.
    for (const TSceneObject* o = this; o; o = o->FParent) {
        if (o->IsRoot()) return const_cast<TSceneObject*>(o);
    }
    return nullptr;
}

void TSceneObject::DoAddObject(TSceneObject* AObject) {
    FChildren.push_back(AObject);
    AObject->FParent = this;
}

void TSceneObject::DoInsertObject(int AIndex, TSceneObject* AObject) {
    const int index = std::clamp(AIndex, 0, ChildrenCount());
    FChildren.insert(FChildren.begin() + index, AObject);
    AObject->FParent = this;
}

void TSceneObject::DoRemoveObject(TSceneObject* AObject) {
    // Erases every occurrence of the pointer.
    std::erase(FChildren, AObject);
    AObject->FParent = nullptr;
}

} // namespace velodra
