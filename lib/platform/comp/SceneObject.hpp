#pragma once
// Scene objects: components that also hang in a parent/child tree (3D controls, 2D controls,
// animations). The tree is separate from ownership: a parent does not own its children. Deleting a
// parent lets go of its children, which stay alive with their owners (a parent that also owns a
// child deletes it as its owner). A deleted child leaves its parent.
#include "platform/comp/Component.hpp"

#include <string_view>
#include <vector>

namespace velodra {

class TSceneObject : public TComponent {
    VELODRA_CLASS(TSceneObject, TComponent)
public:
    explicit TSceneObject(TComponent* AOwner);
    ~TSceneObject() override;

    TSceneObject* Parent() const { return FParent; }
    // AParent->AddObject(this), or leaving the current parent for nullptr.
    virtual void SetParent(TSceneObject* AParent);

    int ChildrenCount() const { return static_cast<int>(FChildren.size()); }
    // EArgumentOutOfRangeException for an index outside 0..ChildrenCount-1.
    TSceneObject* Children(int AIndex) const;
    const std::vector<TSceneObject*>& ChildList() const { return FChildren; }
    // Position among the parent's children; -1 without parent.
    int Index() const;
    // True when AObject is this object's parent, grandparent, ...
    bool HasAncestor(const TSceneObject* AObject) const;

    // Appends AObject (taking it from its current parent). Nothing happens when it is a child here
    // already; EComponentError when it is this object or one of its ancestors.
    void AddObject(TSceneObject* AObject);
    // Inserts AObject before position AIndex (clamped to 0..ChildrenCount); a child here moves.
    void InsertObject(int AIndex, TSceneObject* AObject);
    // Harmless for an object that is not a child here, or an index out of range.
    void RemoveObject(TSceneObject* AObject);
    void RemoveObject(int AIndex);
    // Deletes every child, whoever owns it.
    void DeleteChildren();

    // A root is the top of a visible tree (a form); the root of an object is the nearest ancestor
    // (or the object itself) that is one, nullptr when there is none.
    virtual bool IsRoot() const { return false; }
    TSceneObject* Root() const;

protected:
    // The tree edits themselves; overrides call the inherited one first, then add their own work.
    virtual void DoAddObject(TSceneObject* AObject);
    virtual void DoInsertObject(int AIndex, TSceneObject* AObject);
    virtual void DoRemoveObject(TSceneObject* AObject);
    // Called on an object after its parent changed, whichever way it changed.
    virtual void ParentChanged() {}

private:
    void CheckNewChild(const TSceneObject* AObject) const;
    static void DetachFromParent(TSceneObject* AObject);

    TSceneObject* FParent = nullptr;
    std::vector<TSceneObject*> FChildren;
};

} // namespace velodra
