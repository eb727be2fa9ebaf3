#pragma once
// A node of the definition transform tree: local matrix, free-form properties and owned children.
#include "defs/CustomDef.hpp"
#include "defs/DefContainers.hpp"
#include "platform/math/Matrix3D.hpp"

#include <functional>
#include <memory>

namespace velodra {

class TMeshDef;

class TTransformDef : public TCustomDef {
    VELODRA_DEF_CLASS(TTransformDef)
public:
    using TChildList = TObjectList<TTransformDef>;
    // Called per child during Traverse: (parent, index in the parent's list, child). Returning false
    // stops the walk of that child list.
    using TTraverseProc = std::function<bool(TTransformDef* AParent, std::int32_t AIndex, TTransformDef* AChild)>;

    explicit TTransformDef(TCustomDef* AOwner = nullptr);
    ~TTransformDef() override;

    std::string OwnerId;
    TMatrix3D Transform;
    TProperties Properties;
    std::int32_t CopyCount = 0;

    TCustomDef* Owner() const { return FOwner; }
    // The owner as a transform node (nullptr when it is none).
    virtual TTransformDef* GetOwnerTransform() const;
    virtual void SetOwner(TCustomDef* AOwner) { SetOwnerInternal(AOwner); }
    TCustomDef* GetOwnerRef() const { return FOwner; }
    void SetOwnerRef(TCustomDef* AOwner) { SetOwnerInternal(AOwner); }

    // Sub-nodes; nullptr until the first AddChild.
    TChildList* Children() const { return FChildren.get(); }
    std::int32_t ChildCount() const { return FChildren ? FChildren->Count() : 0; }

    // Takes ownership and returns the new index; -1 (and nothing added) when already a child.
    virtual std::int32_t AddChild(TTransformDef* ATransform);
    // Removes and frees the child.
    virtual void RemoveChild(TTransformDef* ATransform);
    // Removes without freeing; the caller owns the result.
    virtual TTransformDef* ExtractChild(TTransformDef* ATransform);
    virtual void ClearChildren();
    virtual std::int32_t AddMesh(TMeshDef* AMesh);

    // Component name for a runtime control built from this node.
    virtual std::string GetQualifiedComponentName() const;
    virtual TModelDef* GetModel() const;
    // Own transform times the owner's absolute transformation (row-vector order, as everywhere).
    virtual TMatrix3D GetAbsoluteTransformation() const;
    virtual TMatrix3D EvaluateGlobalTransformation() const { return Transform; }
    void IncCopyCount() { ++CopyCount; }

    // Walks the children in list order; with ADeepTraverse descends pre-order into each child for
    // which AProc returned true.
    void Traverse(bool ADeepTraverse, const TTraverseProc& AProc);
    // Deep search below this node: a child matches when its Id, or "#" + Id, equals AId ignoring ASCII
    // case; the last match seen wins. Nothing found: nullptr or, with AThrowException, an exception.
    virtual TTransformDef* FindChildById(const std::string& AId, bool AThrowException);

    std::int64_t GetSize() const override;
    TJSONValue ToJSON(TJSONDocument& ADocument) const override;
    void FromJSON(TModelDef* AModel, const TJSONValue& AValue) override;

    // Decides whether a runtime component of a name already exists; by default the application's
    // global component names are asked.
    using TComponentNameExists = std::function<bool(const std::string& AName)>;
    static void SetComponentNameLookup(TComponentNameExists ALookup);
    static bool ComponentNameExists(const std::string& AName);

protected:
    // Creates a child per object of AArray through the class table of child definitions ("Type"),
    // reads it and adds it.
    void ReadChildrenFromJSON(TModelDef* AModel, const TJSONValue& AArray);
    // Owner := the model's definition with id OwnerId, unless there is none or it is this node or one
    // of the nodes it owns (an owner chain must not turn into a loop). True when an owner was set.
    bool ResolveOwnerFromJSON(TModelDef* AModel);
    // Sets Owner and copies its Id into OwnerId (cleared for nullptr).
    virtual void SetOwnerInternal(TCustomDef* AOwner);

private:
    bool TraverseLevel(bool ADeepTraverse, const TTraverseProc& AProc);

    TCustomDef* FOwner = nullptr;
    std::unique_ptr<TChildList> FChildren;
};

// Component-name rules shared by nodes that build runtime controls: characters outside
// [A-Za-z0-9_] become "_", a leading digit gets "_" in front.
std::string SanitizeComponentName(const std::string& AId);

} // namespace velodra
