// TVelodraAnimation: life cycle, playing, speed, cached frames, lookups and duplication.
#include "scene/Animation.hpp"

#include "defs/AnimationDefs.hpp"
#include "platform/comp/ClassRegistration.hpp"
#include "platform/core/Format.hpp"
#include "platform/scene/Viewport3D.hpp"
#include "scene/AnimationManager.hpp"
#include "scene/ComponentSearch.hpp"
#include "scene/SkeletonKeyAnimation.hpp"

#include <algorithm>
#include <cmath>

namespace velodra {

VELODRA_IMPLEMENT_CLASS(TVelodraAnimation, "Velodra.Animation")

void TVelodraAnimation::RegisterProperties(TPropertyRegistrar<TVelodraAnimation>& R) {
    R.Add("UseTransform", [](const TVelodraAnimation& a) { return a.UseTransform; },
          [](TVelodraAnimation& a, bool v) { a.UseTransform = v; });
    R.Add("TransformMatrix", [](const TVelodraAnimation& a) { return a.TransformMatrix; },
          [](TVelodraAnimation& a, const TMatrix3D& v) { a.TransformMatrix = v; });
    R.Add("Source", &TVelodraAnimation::Source, &TVelodraAnimation::SetSource);
}

// The animation is not streamed, and neither is the skeleton key animation it owns. The free
// notification lets Notification clear FSkeleton if the skeleton goes first, which is why the
// methods below check it for null.
TVelodraAnimation::TVelodraAnimation(TComponent* AOwner) : TSceneObject(AOwner) {
    SetStored(false);
    FSkeleton = new TSkeletonKeyAnimation(this);
    FSkeleton->SetStored(false);
    FSkeleton->FreeNotification(this);
}

// The manager is both owner and FManager. Its free notification lets Notification clear FManager
// when the manager goes.
TVelodraAnimation* TVelodraAnimation::CreateEx(TVelodraAnimationManager* AManager) {
    auto* animation = new TVelodraAnimation(AManager);
    animation->FManager = AManager;
    if (AManager) AManager->FreeNotification(animation);
    return animation;
}

TVelodraAnimation::~TVelodraAnimation() {
    // Destroying is marked first, so GetCurrentCachedFrame returns nothing while the children are
    // torn down.
    Destroying();
    // The key animations go before the skeleton that drives them.
    DestroyComponents();
}

std::string TVelodraAnimation::Id() const { return FDef ? FDef->Id : std::string(); }

// The old manager gives the animation up through ExtractAnimation before the new one is given it
// under Id() through ReplaceAnimation.
void TVelodraAnimation::SetManager(TVelodraAnimationManager* AManager) {
    if (AManager == FManager) return;
    if (FManager) FManager->ExtractAnimation(this);
    FManager = AManager;
    if (AManager) {
        AManager->FreeNotification(this);
        AManager->ReplaceAnimation(Id(), this);
    }
}

void TVelodraAnimation::Notification(TComponent* AComponent, TOperation AOperation) {
    // Both pointers are cleared on removal, so no method reaches a destroyed manager or skeleton.
    if (AOperation == TOperation::opRemove) {
        if (AComponent == FManager) FManager = nullptr;
        if (AComponent == FSkeleton) FSkeleton = nullptr;
    }
    TSceneObject::Notification(AComponent, AOperation);
}

// ---- playing ----

bool TVelodraAnimation::IsRunning() const { return FSkeleton && FSkeleton->Running(); }

bool TVelodraAnimation::IsPaused() const { return FSkeleton && FSkeleton->Pause(); }

void TVelodraAnimation::Start() {
    if (FSkeleton) {
        // Enabled may still be on from a run that ended by itself or was refused: a new start
        // needs it off first.
        if (!FSkeleton->Running()) FSkeleton->SetEnabled(false);
        FSkeleton->SetEnabled(true);
    }
    if (FManager) FManager->SetCurrent(this);
}

void TVelodraAnimation::Stop() {
    if (FSkeleton) FSkeleton->SetEnabled(false);
}

void TVelodraAnimation::Reset() {
    if (FSkeleton) FSkeleton->Reset();
}

void TVelodraAnimation::SetSpeed(double ASpeed) {
    if (!(ASpeed > 0.0) || !std::isfinite(ASpeed))
        throw EArgumentOutOfRangeException(Format("animation speed %n is not a positive number", ASpeed));
    // Without a skeleton, the speed is not recorded.
    if (!FSkeleton || ASpeed == FSpeed) return;
    // Durations and the current time scale by the old speed over the new one. Going from 1 to 2
    // turns a 4 s duration into 2 s and a current time of 1 s into 0.5 s, so playback keeps its
    // place.
    const double factor = FSpeed / ASpeed;
    FSkeleton->SetDuration(FSkeleton->Duration() * factor);
    FSkeleton->SetCurrentTime(FSkeleton->CurrentTime() * factor);
    for (TPropertyKeyAnimation* interpolator : FSkeleton->Interpolators())
        interpolator->SetDuration(interpolator->Duration() * factor);
    FSpeed = ASpeed;
}

// ---- cached frames ----

void TVelodraAnimation::SetFixedCacheFrame(std::int32_t AFrameNr) {
    // Values at or past FrameCount wrap to 0, and anything below -1 becomes -1, which makes
    // GetCurrentCachedFrame follow playback.
    FFixedCacheFrame = AFrameNr >= FrameCount ? 0 : std::max(AFrameNr, -1);
}

TMeshBufferObject* TVelodraAnimation::GetCurrentCachedFrame(const TMeshDef* AMeshDef) const {
    if (IsDestroying() || !AMeshDef || !FDef || !FSkeleton || FSkeleton->Interpolators().empty()) return nullptr;
    // Asked for every mesh drawn: an animation without ready frames answers without the lock.
    if (FDef->BufferingState() != TAnimationBufferingState::Ready) return nullptr;
    // A stopped animation keeps showing where it stopped; one never played shows nothing cached.
    if (!FSkeleton->Running() && !FSkeleton->Posed()) return nullptr;
    // While following playback, the frame is the transition time scaled by FrameCount and rounded:
    // with 30 frames and 0.5, this gives frame 15.
    const std::int32_t frame =
        FFixedCacheFrame >= 0 ? FFixedCacheFrame
                              : static_cast<std::int32_t>(Round(FrameCount * static_cast<double>(FSkeleton->TransitionTime())));
    return FDef->GetNextCacheFrame(AMeshDef, frame);
}

// ---- lookups ----

TComponent* TVelodraAnimation::FindViewport() const {
    // The search starts above the animation itself and returns the first component that implements
    // IViewport3D.
    for (TComponent* c = UpwardOf(this); c; c = UpwardOf(c))
        if (dynamic_cast<IViewport3D*>(c)) return c;
    return nullptr;
}

TComponent* TVelodraAnimation::FindTopOwner() { return velodra::FindTopOwner(this); }

TComponent* TVelodraAnimation::FindComponentUpwards(const TMetaClass& AClass) const {
    return velodra::FindComponentUpwards(this, AClass);
}

TComponent* TVelodraAnimation::FindComponentUpwards(const std::string& AName) const {
    return velodra::FindComponentUpwards(this, AName);
}

// ---- copies ----

void TVelodraAnimation::DoDuplicate(const TVelodraAnimation& ASource, const TDuplicateMap& AMap) {
    // An existing definition is kept. A skeleton that already has a parent means nothing is left
    // to do.
    if (!FDef) FDef = ASource.FDef;
    if (!FSkeleton || FSkeleton->Parent()) return;
    if (ASource.FSkeleton && ASource.FSkeleton->Parent()) {
        // The source skeleton's parent is looked up in AMap, so the copy's skeleton hangs under
        // the copy of that parent. An unmapped parent, or one that is not a scene object, leaves
        // the skeleton unparented.
        const auto it = AMap.find(ASource.FSkeleton->Parent());
        if (it != AMap.end())
            if (auto* parent = dynamic_cast<TSceneObject*>(it->second)) FSkeleton->SetParent(parent);
    }
    // Registering under Id() needs a manager, so a copy without one throws here, after its
    // skeleton's parent is set.
    if (!FManager) throw Exception("failed to duplicate animation - missing animation manager reference");
    FManager->AddAnimation(Id(), this);
}

} // namespace velodra
