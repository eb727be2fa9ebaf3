#pragma once
// TVelodraModel: the runtime root of one model. It turns a model definition into live scene objects
// (sub-meshes, armatures with their joints, lights, cameras, animations) and draws nothing itself:
// its meshes, armatures and joints do. It owns its animation manager, which survives Clear.
#include "defs/AnimationTypes.hpp"
#include "scene/Mesh.hpp"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace velodra {

class TMeshBufferObject;
class TModelDef;
class TModelMetaDef;
class TPropertyKeyAnimation;
class TVelodraAnimationManager;
class TVelodraArmature;

class TVelodraModel : public TVelodraMesh {
    VELODRA_CLASS(TVelodraModel, TVelodraMesh)
public:
    using TInterpolatorMap = std::map<std::string, TPropertyKeyAnimation*>;

    // A mesh without hit testing, with an animation manager and a yellow colour material for
    // wireframes.
    explicit TVelodraModel(TComponent* AOwner);
    ~TVelodraModel() override;

    // Registered: Wireframe, ShowJoints, PackageName, Source.
    static void RegisterProperties(TPropertyRegistrar<TVelodraModel>& R);

    // A new model owned by AOwner (not parented: the caller parents it) loaded from ADef, or nullptr
    // for a nullptr ADef. With caching flags the definition caches its animations for the model. The
    // model frees ADef when it goes, unless ADef is marked standalone.
    static TVelodraModel* LoadNewModelFromDef(TComponent* AOwner, TModelDef* ADef,
                                              TAnimationCachingFlags ACaching = {});

    // See ModelLoading.cpp.
    void LoadFromDefinition(TCustomDef* ADef) override;
    void ApplyDefProperties(TCustomDef* ADef) override;
    void StoreToDefinition(TCustomDef* ADef) override;
    // Frees what the last load made (the definition too, unless something else holds it) so that
    // the model can load again. The animation manager stays, emptied.
    void Clear();

    // ---- animations ----
    // The model's animations (owned; nullptr only after it was freed elsewhere or freed here).
    TVelodraAnimationManager* AnimationManager() const { return FAnimationManager; }
    // The id of the manager's current animation (empty without). Setting it plays that animation
    // when the manager holds any.
    std::string CurrentAnimationName() const;
    void SetCurrentAnimationName(const std::string& AValue);
    // Named key animations that deep searches find before any control (not owned; one that goes
    // leaves the map).
    const TInterpolatorMap& Interpolators() const { return FInterpolators; }
    // Raises "interpolator %s already exists in %s" (name, qualified name) for a name that is taken.
    void AddInterpolator(const std::string& AName, TPropertyKeyAnimation* AInterpolator);
    TPropertyKeyAnimation* FindInterpolator(const std::string& AName) const;
    TPropertyKeyAnimation* FindInterpolatorByDef(const TCustomDef* ADef) const;
    // Interpolators first, then the registries.
    TComponent* FindControlByDeepSearch(const std::string& AName) override;
    TComponent* FindControlByDefDeepSearch(const TCustomDef* ADef) override;
    void FindControlsByDeepSearch(const std::string& AName, TControlSearchResult* AResult) override;

    // The parts the model makes for itself: each is created, or cleared when it exists (the
    // wireframe material is only created when missing); InitSubComponents runs the three in order.
    void InitInterpolators() { FInterpolators.clear(); }
    void InitAnimationManager();
    void InitWireframeMaterial();
    void InitSubComponents();
    void FreeAnimationManager();

    TModelDef* ModelDef() const;
    TModelMetaDef* MetaData() const;

    bool Wireframe() const { return FWireframe; }
    void SetWireframe(bool AValue);
    // Owned; nullptr when the definition named no usable material.
    TMaterialSource* WireframeMaterial() const { return FWireframeMaterial; }
    // Frees the wireframe material, and makes a colour material of AColor when asked.
    void ResetWireframeMaterial(bool ACreate);

    // Passed to and read from the owned armatures.
    bool ShowJoints() const;
    void SetShowJoints(bool AValue);
    TAlphaColor JointsColor() const;
    void SetJointsColor(TAlphaColor AValue);
    TVelodraArmature* GetFirstArmature() const;

    std::string PackageName;
    std::string Source;

    // The frame of the current animation cached for ADef, when animations are played from caches.
    TMeshBufferObject* CurrentAnimationFrame(const TMeshDef& ADef) const;

    // A model file may hang objects below a placeholder named "<joint id>_Seg" for a joint that exists
    // only once the armature is built: the placeholder's contents move to AObject, and it goes.
    void ResolvingSegment(const std::string& AId, TVelodraControl* AObject);

    // The tree to the debug log, one line per node, children four spaces further in: the owned
    // components ("%s[%d]%s (%s)") or the parent/child tree (3D controls with their absolute matrix).
    void DebugOut(bool ACompHierarchy);

    void Notification(TComponent* AComponent, TOperation AOperation) override;

protected:
    bool DrawsItself() const override { return false; }

private:
    // A scene object higher up (a light or camera) made by class name and loaded from ADef.
    TControl3D* LoadSceneObject(const char* AClassName, TCustomDef* ADef);
    void ReparentToOwnerDef(TControl3D* AObject, TCustomDef* ADef);
    void LoadAnimations(TModelDef& ADef);
    void ForgetDefinitions();

    bool FWireframe = false;
    TMaterialSource* FWireframeMaterial = nullptr;
    TVelodraAnimationManager* FAnimationManager = nullptr;
    TInterpolatorMap FInterpolators;
};

// A matrix as the debug listings print it: 16 elements row by row, "0.0000000" each.
std::string MatrixDebugText(const TMatrix3D& AMatrix);

} // namespace velodra
