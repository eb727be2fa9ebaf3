#pragma once
// TVelodraAnimation: one playable animation of a model, built from an animation definition. It
// holds one key animation per interpolator of the definition (each parented to the control it
// moves) and the master key animation (Skeleton) whose clock drives them all. It hangs below the
// model; its manager (the model's TVelodraAnimationManager) plays it by id.
//
// Playing: Start enables the skeleton, which the animation timer then steps; Stop freezes every
// target where it is. SetSpeed plays the whole animation faster (above 1) or slower (below 1): the
// skeleton's length and its key animations' durations are divided alike, so they stay in step.
//
// Cached playback: when the definition's frames were baked (TAnimationDef caching), the model's
// meshes draw the frame of the skeleton's normalized time (or FixedCacheFrame) instead of being
// skinned.
#include "platform/comp/SceneObject.hpp"
#include "platform/math/Math3D.hpp"
#include "scene/Control.hpp"

#include <functional>
#include <memory>
#include <string>

namespace velodra {

class TAnimationDef;
class TMeshBufferObject;
class TMeshDef;
class TModelDef;
class TSkeletonKeyAnimation;
class TVelodraAnimationManager;

class TVelodraAnimation : public TSceneObject {
    VELODRA_CLASS(TVelodraAnimation, TSceneObject)
public:
    // No manager.
    explicit TVelodraAnimation(TComponent* AOwner);
    // Owned by AManager, which becomes its Manager (it is not registered in the manager's map:
    // the caller adds it under its id).
    static TVelodraAnimation* CreateEx(TVelodraAnimationManager* AManager);
    ~TVelodraAnimation() override;

    // Registered: UseTransform (boolean), TransformMatrix (matrix), Source (string).
    static void RegisterProperties(TPropertyRegistrar<TVelodraAnimation>& R);

    // The definition it was loaded from (not owned); its Id, empty without definition.
    TAnimationDef* Def() const { return FDef; }
    std::string Id() const;

    TVelodraAnimationManager* Manager() const { return FManager; }
    // Takes the animation (under its id) out of the old manager's map, without freeing it, and adds
    // it to the new one's, replacing (and freeing) what that held under the id.
    void SetManager(TVelodraAnimationManager* AManager);

    // The master key animation (owned).
    TSkeletonKeyAnimation* Skeleton() const { return FSkeleton; }

    // Seconds, the definition's length; FrameRate frames per second; FrameCount = ceil(Duration x
    // FrameRate). The definition's frame rate (60 by default) is taken, so frame numbers match the
    // frames it caches.
    double Duration = 0.0;
    std::int32_t FrameCount = 0;
    std::int32_t FrameRate = 60;

    // Apply TransformMatrix to skinned positions.
    bool UseTransform = false;
    TMatrix3D TransformMatrix = TMatrix3D::Identity();

    bool IsRunning() const;
    bool IsPaused() const;

    // See AnimationLoading.cpp. Nothing for nullptr.
    virtual void LoadFromAnimationDef(TAnimationDef* ADef);
    // Plays from the beginning (unless it is running) and becomes its manager's current animation.
    virtual void Start();
    // Freezes the targets where they are.
    virtual void Stop();
    // Back to time 0 (the targets change with the next step).
    virtual void Reset();

    // The playing speed: 1 as loaded; 2 plays twice as fast. A running animation goes on from the
    // same point of its timeline. A speed that is not a positive number raises
    // EArgumentOutOfRangeException.
    double Speed() const { return FSpeed; }
    void SetSpeed(double ASpeed);

    // A frame shown instead of the running one (cached playback only); -1 for none. A number at or
    // beyond FrameCount becomes 0, a negative one -1.
    std::int32_t FixedCacheFrame() const { return FFixedCacheFrame; }
    void SetFixedCacheFrame(std::int32_t AFrameNr);
    void UnsetFixedCacheFrame() { FFixedCacheFrame = -1; }
    // The definition's cached frame of AMeshDef for the current point of the animation: nullptr for
    // nullptr, while being destroyed, before the animation was first played, without definition or
    // key animations, and unless the definition's frames are Ready. A stopped animation keeps its
    // frame.
    TMeshBufferObject* GetCurrentCachedFrame(const TMeshDef* AMeshDef) const;

    // The definition's Id. Setting it loads the animation from the file of that name next to the
    // model definition's file (see AnimationSource.cpp).
    std::string Source() const { return Id(); }
    void SetSource(const std::string& AValue);
    // Reads an animation definition for AModel from the file AFileName; the caller owns the result.
    using TAnimationFileReader = std::function<TAnimationDef*(TModelDef& AModel, const std::string& AFileName)>;
    // Installs the process-wide reader that SetSource uses and returns the previous one; without
    // one, loading by file name fails (and is logged).
    static TAnimationFileReader SetAnimationFileReader(TAnimationFileReader AReader);

    // Walks up the parent (or owner) chain; nullptr when nothing matches.
    TComponent* FindViewport() const;
    TComponent* FindTopOwner();
    TComponent* FindComponentUpwards(const TMetaClass& AClass) const;
    TComponent* FindComponentUpwards(const std::string& AName) const;

    // After a model was copied: a copied animation whose skeleton has no parent gives it the copy of
    // ASource's skeleton parent and registers itself with its manager under the definition's id.
    // Raises "failed to duplicate animation - missing animation manager reference" without manager.
    void DoDuplicate(const TVelodraAnimation& ASource, const TDuplicateMap& AMap);

    void Notification(TComponent* AComponent, TOperation AOperation) override;

private:
    TAnimationDef* FDef = nullptr;
    TVelodraAnimationManager* FManager = nullptr;
    TSkeletonKeyAnimation* FSkeleton = nullptr;
    std::int32_t FFixedCacheFrame = -1;
    double FSpeed = 1.0;
};

} // namespace velodra
