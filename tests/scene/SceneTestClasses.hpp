#pragma once
// Concrete scene classes for the tests (the engine's base classes are abstract) and the least scene
// duplicator that drives DoDuplicate.
#include "scene/Control.hpp"
#include "scene/Transform.hpp"

#include <string>
#include <vector>

namespace velodra::test {

// An engine control that loads and stores nothing; it notes the parents it was told of and counts
// its drawing.
class TTestControl : public TVelodraControl {
    VELODRA_CLASS(TTestControl, TVelodraControl)
public:
    using TVelodraControl::TVelodraControl;
    void LoadFromDefinition(TCustomDef*) override {}
    void StoreToDefinition(TCustomDef*) override {}
    std::string ReferencedName() const override { return Referenced; }
    void DoParentChanged(TSceneObject* ANewParent) override { ParentsSeen.push_back(ANewParent); }

    std::string Referenced;
    std::vector<TSceneObject*> ParentsSeen;
    int Renders = 0;

protected:
    void Render() override { ++Renders; }
};

class TTestTransform : public TVelodraTransform {
    VELODRA_CLASS(TTestTransform, TVelodraTransform)
public:
    using TVelodraTransform::TVelodraTransform;
    void LoadChildrenFromDefinition(TCustomDef*) override {}
};

// Copies ASource and every engine control owned below it: a new instance of each class, owned like
// its source (the copy of ASource by AOwner), parented to the copy of its source's parent, with the
// source's name and qualified name. Then each copy rebuilds its registry from its source.
TVelodraControl* DuplicateScene(TVelodraControl& ASource, TComponent* AOwner);

} // namespace velodra::test
