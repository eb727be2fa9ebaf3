#pragma once
// TVelodraControl: the base of every object of the engine's scene graph (meshes, models, armatures,
// joints, groups). On top of the framework's 3D control it keeps
//  - a registry of controls by qualified name (`Controls`), filled as children set their
//    QualifiedName; the entries are plain references that clear themselves when a registered control
//    is deleted, whatever the order of deletion;
//  - the definition the control was built from (`Def`, not owned);
//  - whether the viewport may leave the control out when its box lies outside the view
//    (`FrustumCullingCheck`);
//  - component names that never clash: a name taken in the application or by the owner is replaced
//    by "<class name without T>_<32 hex digits of a new GUID>".
// The viewport draws every control from its own list, so a control never draws its children.
#include "platform/scene/Control3D.hpp"
#include "scene/ControlRegistry.hpp"

#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace velodra {

class TCustomDef;
class TVelodraControl;

// The scene duplicator's map from each source component to its copy.
using TDuplicateMap = std::unordered_map<const TComponent*, TComponent*>;
// The controls a deep search found by name: false for a registry key, true for a mesh's referenced name.
using TControlSearchResult = std::map<TComponent*, bool>;
// Copies ASource and everything below it for AOwner (see TVelodraControl::Duplicate).
using TSceneDuplicator = std::function<TComponent*(TVelodraControl& ASource, TComponent* AOwner)>;

class TVelodraControl : public TControl3D {
    VELODRA_CLASS(TVelodraControl, TControl3D)
public:
    // FrustumCullingCheck true, Opaque true.
    explicit TVelodraControl(TComponent* AOwner);
    // Leaves the parent's registry, then the framework's destruction runs.
    ~TVelodraControl() override;

    // Registered: QualifiedName (string), FrustumCullingCheck (boolean).
    static void RegisterProperties(TPropertyRegistrar<TVelodraControl>& R);

    // The definition the control was built from; nullptr for a control made in code.
    TCustomDef* Def = nullptr;

    // The name under which the control is registered in its parent's Controls. Setting it registers
    // the control there (when the parent is an engine control) before the value is taken, so a name
    // the parent holds for another control raises and changes nothing. The previous name, if it was
    // this control's entry, is released.
    const std::string& QualifiedName() const { return FQualifiedName; }
    void SetQualifiedName(const std::string& AValue);

    bool FrustumCullingCheck() const { return FFrustumCullingCheck; }
    virtual void SetFrustumCullingCheck(bool AValue) { FFrustumCullingCheck = AValue; }

    // Rebuilds Controls while a scene is copied: every entry of ASource's registry is added under the
    // same key for the copy of its control found in AMap; an entry without copy is skipped with a
    // warning in the debug log.
    virtual void DoDuplicate(const TVelodraControl& ASource, const TDuplicateMap& AMap);

    // From and to definitions; subclasses say which definitions they take.
    virtual void LoadFromDefinition(TCustomDef* ADef) = 0;
    virtual void StoreToDefinition(TCustomDef* ADef) = 0;

    // The registry. AddControl raises Exception "control "%s" already exists in %s" for a key that is
    // present, and refuses a missing control or one that would register this control below itself.
    const TControlRegistry& Controls() const { return FControls; }
    // The first key of AControl; empty when it has none.
    virtual std::string GetControlName(const TVelodraControl* AControl) const;
    virtual void AddControl(const std::string& AName, TVelodraControl* AControl);
    // Harmless for a key that is not there.
    virtual void RemoveControl(const std::string& AName);
    // Removes every key of AControl.
    virtual void RemoveControl(const TVelodraControl* AControl);
    void ClearControls() { FControls.Clear(); }
    // Gives AControl to ANewOwner as owner and parent, and moves its registry entry (if it has one
    // here) to ANewOwner under the same key. Checked first: a failure changes nothing.
    virtual void MoveControlTo(TVelodraControl* AControl, TVelodraControl* ANewOwner);

    // Searches down the registries. A direct hit in Controls wins; otherwise each registered control
    // searches its own registries, in registry order. An empty name or a nullptr definition finds
    // nothing; the definition search finds this control first when Def is the definition.
    virtual TComponent* FindControlByDeepSearch(const std::string& AName);
    virtual TComponent* FindControlByDefDeepSearch(const TCustomDef* ADef);
    // Collects every control registered under AName (value false) or whose referenced name is AName
    // (value true) anywhere below. A nullptr result raises Exception "result list not assigned".
    virtual void FindControlsByDeepSearch(const std::string& AName, TControlSearchResult* AResult);
    // A second name under which deep searches find the control (meshes have one); empty here.
    virtual std::string ReferencedName() const { return {}; }

    // The control's box in its own space (the framework's sized box here; meshes measure their data),
    // and that box transformed by the absolute matrix.
    virtual TBoundingBox GetBoundingBox() const;
    virtual TBoundingBox GetAbsoluteBoundingBox() const;

    // A copy of this control and everything below it, made by the installed scene duplicator, for
    // AOwner. Proxy objects are not available: AAsProxy raises Exception, and so does a missing
    // duplicator.
    TComponent* Duplicate(TComponent* AOwner, bool AAsProxy);
    // Installs the process-wide scene duplicator and returns the previous one.
    static TSceneDuplicator SetSceneDuplicator(TSceneDuplicator ADuplicator);

    // Deletes every owned component whose class is neither one of AKeep nor derived from one of them;
    // the others stay, in order.
    void DestroyComponentsButIgnoreClass(const std::vector<const TMetaClass*>& AKeep);

    // Accepts AName when neither the application's global components nor the owner's components
    // hold it; otherwise up to 11 names from MakeUniqueComponentName are tried and the first free
    // one is taken. When none is free the name stays as it was.
    void SetName(const std::string& AName) override;
    // "<class name without its leading T>_<32 lower-case hex digits of a new GUID>".
    std::string MakeUniqueComponentName() const;

protected:
    // Called after the parent changed (and by meshes after size and static changes); nothing here.
    virtual void DoParentChanged(TSceneObject* /*ANewParent*/) {}
    // A translucent control that still writes depth is drawn with depth tests on, depth writes off
    // and both faces, so that what lies behind its far side is not hidden by its near side.
    void Render() override;
    // The viewport draws every control itself.
    void RenderChildren() override {}
    void ParentChanged() override;
    // Drops the registry entries of a registered control that is being deleted.
    void Notification(TComponent* AComponent, TOperation AOperation) override;

private:
    bool IsNameFree(const std::string& AName) const;
    // True when ATarget is AFrom or registered somewhere below AFrom.
    static bool RegistryReaches(const TVelodraControl* AFrom, const TVelodraControl* ATarget);

    std::string FQualifiedName;
    TControlRegistry FControls;
    bool FFrustumCullingCheck = true;
};

} // namespace velodra
