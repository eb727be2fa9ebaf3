/*
 * Copies a scene in three passes so that no copy is wired up before all of them exist. A
 * depth-first walk over ownership creates each engine control's copy and records it in the
 * duplicate map and, in walk order, in a list. Each copy is then parented and named from its
 * source. Last, DoDuplicate runs on each copy against the finished map.
 */
#include "SceneTestClasses.hpp"

#include "platform/comp/ClassRegistration.hpp"

#include <utility>

namespace velodra::test {

VELODRA_IMPLEMENT_CLASS(TTestControl, "SceneTests")
VELODRA_IMPLEMENT_CLASS(TTestTransform, "SceneTests")

namespace {

using TCopies = std::vector<std::pair<const TVelodraControl*, TVelodraControl*>>;

TVelodraControl* CopyOwnedTree(const TVelodraControl& ASource, TComponent* AOwner, TDuplicateMap& AMap,
                               TCopies& ACopies) {
    auto* copy = dynamic_cast<TVelodraControl*>(ASource.ClassType().CreateInstance(AOwner));
    copy->SetName(ASource.Name());
    AMap[&ASource] = copy;
    ACopies.emplace_back(&ASource, copy);
    for (TComponent* owned : ASource.ComponentList()) {
        const auto* control = dynamic_cast<const TVelodraControl*>(owned);
        if (control) CopyOwnedTree(*control, copy, AMap, ACopies);
    }
    return copy;
}

} // namespace

TVelodraControl* DuplicateScene(TVelodraControl& ASource, TComponent* AOwner) {
    TDuplicateMap map;
    TCopies copies;
    TVelodraControl* root = CopyOwnedTree(ASource, AOwner, map, copies);
    for (const auto& [source, copy] : copies) {
        // A parent outside the copied tree, such as the root source's own, has no entry in the
        // map, so that copy is not reparented here.
        const auto parent = map.find(source->Parent());
        if (parent != map.end()) copy->SetParent(dynamic_cast<TSceneObject*>(parent->second));
        copy->SetQualifiedName(source->QualifiedName());
    }
    for (const auto& [source, copy] : copies) copy->DoDuplicate(*source, map);
    return root;
}

} // namespace velodra::test
