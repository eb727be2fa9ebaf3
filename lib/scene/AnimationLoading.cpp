// TVelodraAnimation from its definition: one key animation per interpolator, each parented to the
// control it moves, all driven by the skeleton.
#include "scene/Animation.hpp"

#include "defs/AnimationDefs.hpp"
#include "platform/core/Format.hpp"
#include "platform/core/Log.hpp"
#include "scene/ComponentSearch.hpp"
#include "scene/KeyAnimations.hpp"
#include "scene/Model.hpp"
#include "scene/SkeletonKeyAnimation.hpp"

namespace velodra {

namespace {

// What an interpolator class becomes, and how its failures read.
struct TInterpolatorKind {
    TPropertyKeyAnimation* (*Create)(TComponent* AOwner);
    const char* NoReference; // the stage's id
    const char* NoTarget;    // the reference's id; nullptr: logged and skipped
    bool ByDefinition;       // the target is found by the reference itself, not its id
};

template <class K> TPropertyKeyAnimation* CreateKeyAnimation(TComponent* AOwner) { return new K(AOwner); }

const TInterpolatorKind* KindOf(const TCustomInterpolatorDef& ADef) {
    static const TInterpolatorKind transformation{&CreateKeyAnimation<TTransformationKeyAnimation>,
                                                  "transformation interpolator definition %s reference not set",
                                                  nullptr, true};
    static const TInterpolatorKind point{&CreateKeyAnimation<TPoint3DKeyAnimation>,
                                         "point3d interpolator definition %s reference not set",
                                         "position interpolator - target %s not found", false};
    static const TInterpolatorKind vector{&CreateKeyAnimation<TVector3DKeyAnimation>,
                                          "vector3D interpolator definition %s reference not set",
                                          "orientation interpolator - target %s not found", false};
    static const TInterpolatorKind quaternion{&CreateKeyAnimation<TQuaternion3DKeyAnimation>,
                                              "Quaternion3D interpolator definition %s reference not set",
                                              "orientation interpolator - target %s not found", false};
    static const TInterpolatorKind mesh{&CreateKeyAnimation<TCoordinateKeyAnimation>,
                                        "mesh interpolator definition %s reference not set",
                                        "vertex interpolator - target %s not found", false};
    static const TInterpolatorKind weights{&CreateKeyAnimation<TMorphWeightsKeyAnimation>,
                                           "morph weights interpolator definition %s reference not set",
                                           "morph weights interpolator - target %s not found", false};
    if (dynamic_cast<const TTransformationInterpolatorDef*>(&ADef)) return &transformation;
    if (dynamic_cast<const TPoint3DInterpolatorDef*>(&ADef)) return &point;
    if (dynamic_cast<const TVector3DInterpolatorDef*>(&ADef)) return &vector;
    if (dynamic_cast<const TQuaternion3DInterpolatorDef*>(&ADef)) return &quaternion;
    if (dynamic_cast<const TMeshInterpolatorDef*>(&ADef)) return &mesh;
    if (dynamic_cast<const TMorphWeightsInterpolatorDef*>(&ADef)) return &weights;
    return nullptr;
}

} // namespace

// Loading (nothing for nullptr):
//  1. Def := ADef; the component name is ADef's id made valid and free.
//  2. Without a model as parent nothing more happens (no key animations, length 0).
//  3. For each interpolator of each stage, in order: a stage without reference raises the kind's
//     "... reference not set" (stage id); the target is the model's deep search for the reference
//     (by definition for transformations, by id otherwise); a missing target raises the kind's
//     "... target %s not found", except for transformations, which log "%s interpolator - target
//     %s not found" (this animation's name, the reference's id) and are skipped. The key animation
//     is owned by this animation, takes the interpolator's Path as PropertyName when it has one,
//     hangs below its target, joins the skeleton, takes the target as its element and loads its
//     keys. A raise leaves the key animations made so far in place.
//  4. Duration := the definition's length; FrameCount from the definition's frame rate.
//  5. The skeleton hangs below the model and takes the length (divided by the speed).
void TVelodraAnimation::LoadFromAnimationDef(TAnimationDef* ADef) {
    if (!ADef) return;
    FDef = ADef;
    SetName(FreeComponentName(*this, ADef->Id));
    auto* model = dynamic_cast<TVelodraModel*>(Parent());
    if (!model || !FSkeleton) return;

    for (TAnimationStageDef* stage : *ADef->Stages()) {
        TCustomDef* reference = stage->Reference();
        for (TCustomInterpolatorDef* interpolator : stage->Interpolators) {
            const TInterpolatorKind* kind = KindOf(*interpolator);
            if (!kind) continue;
            if (!reference) throw Exception(Format(kind->NoReference, stage->Id));
            TComponent* found = kind->ByDefinition ? model->FindControlByDefDeepSearch(reference)
                                                   : model->FindControlByDeepSearch(reference->Id);
            auto* target = dynamic_cast<TControl3D*>(found);
            if (!target) {
                if (!kind->NoTarget) {
                    DebugLog(Format("%s interpolator - target %s not found", Name(), reference->Id));
                    continue;
                }
                throw Exception(Format(kind->NoTarget, reference->Id));
            }
            TPropertyKeyAnimation* key = kind->Create(this);
            key->SetStored(false);
            if (!interpolator->Path.empty()) key->SetPropertyName(interpolator->Path);
            key->SetParent(target);
            FSkeleton->AddInterpolator(key);
            key->AddElement(target, false);
            key->LoadFromInterpolatorDef(interpolator);
            if (FSpeed != 1.0) key->SetDuration(key->Duration() / FSpeed);
        }
    }

    Duration = ADef->GetDurationInSeconds();
    FrameRate = ADef->FrameRate();
    FrameCount = ADef->ComputeFrameCount(Duration);
    FSkeleton->SetParent(model);
    FSkeleton->SetDuration(Duration / FSpeed);
}

} // namespace velodra
