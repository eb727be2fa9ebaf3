#pragma once
// TVelodraModel: the runtime root of one model. It turns a model definition into live scene objects
// (sub-meshes, armatures with their joints, lights, cameras) and draws nothing itself: its meshes,
// armatures and joints do.
#include "defs/AnimationTypes.hpp"
#include "scene/Mesh.hpp"

#include <memory>
#include <string>
#include <vector>

namespace velodra {

class TMeshBufferObject;
class TModelDef;
class TModelMetaDef;
class TVelodraArmature;

class TVelodraModel : public TVelodraMesh {
    VELODRA_CLASS(TVelodraModel, TVelodraMesh)
public:
    // A mesh without hit testing, with a yellow colour material for wireframes.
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
    // the model can load again.
    void Clear();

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
    TVelodraControl* LoadSceneObject(const char* AClassName, TCustomDef* ADef);
    void ReparentToOwnerDef(TControl3D* AObject, TCustomDef* ADef);
    void ForgetDefinitions();

    bool FWireframe = false;
    TMaterialSource* FWireframeMaterial = nullptr;
};

// A matrix as the debug listings print it: 16 elements row by row, "0.0000000" each.
std::string MatrixDebugText(const TMatrix3D& AMatrix);

} // namespace velodra
