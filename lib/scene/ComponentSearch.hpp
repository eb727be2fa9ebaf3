#pragma once
// Searches over the component tree that the animation runtime needs: deep searches down the owned
// components, walks up the owner or parent chain, the hierarchy listing, and the free component name
// that animations and key animations take from their definitions' ids.
#include "platform/comp/Component.hpp"

#include <functional>
#include <string>
#include <vector>

namespace velodra {

class TMetaClass;
class TSceneObject;

// Depth first over the owned components, AComponent itself first; nullptr when nothing matches.
// Names compare without regard to case, as component names do.
TComponent* FindComponentDeepSearch(TComponent* AComponent, const std::string& AName);
TComponent* FindComponentDeepSearchByClass(TComponent* AComponent, const TMetaClass& AClass);
TComponent* FindComponentDeepSearchByFilter(TComponent* AComponent, const std::function<bool(TComponent*)>& AFilter);
// Appends every component of AClass (or derived), depth first, AComponent itself first.
void FindAllComponentsByClass(TComponent* AComponent, const TMetaClass& AClass, std::vector<TComponent*>& AResult);
// Lines "%s (%s)" (name, class name) of the owned tree, each level indented by AIndent once more,
// separated by line breaks.
std::string ComponentHierarchyText(const TComponent* AComponent, const std::string& AIndent = "  ");

// The next object up: the parent for a scene object that has one, else the owner.
TComponent* UpwardOf(const TComponent* AComponent);
// Walks UpwardOf from AComponent's own next object; nullptr when nothing matches.
TComponent* FindComponentUpwards(const TComponent* AComponent, const TMetaClass& AClass);
TComponent* FindComponentUpwards(const TComponent* AComponent, const std::string& AName);
// The last owner of the owner chain (AComponent itself when it has no owner).
TComponent* FindTopOwner(TComponent* AComponent);

// AId made into a valid component name (see SanitizeComponentName), with "_1" appended until no
// global component has it and no component owned by AComponent or by one of its owners up the chain
// (parents where an owner is missing) other than AComponent has it.
std::string FreeComponentName(const TComponent& AComponent, const std::string& AId);

} // namespace velodra
