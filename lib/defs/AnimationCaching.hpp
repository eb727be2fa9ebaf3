#pragma once
// The cache job: bakes every frame of an animation into the animation's buffers, one buffer per
// mesh of its model. Frame f shows the animation at f x Duration / FrameCount seconds, the time
// playback looks frame f up for.
#include "defs/AnimationTypes.hpp"

namespace velodra {

class TAnimationDef;
class TObject;

class TAnimationCaching {
public:
    // AModel: the runtime model the frames are meant for; the definitions alone are enough to bake
    // them, so it may be nullptr.
    explicit TAnimationCaching(TAnimationCachingFlags AFlags, TObject* AModel = nullptr)
        : FFlags(AFlags), FModel(AModel) {}
    virtual ~TAnimationCaching() = default;

    TAnimationCachingFlags Flags() const { return FFlags; }
    TObject* Model() const { return FModel; }

    // Runs under the animation's lock (TAnimationDef::Cache): prepares the frame data, creates the
    // buffers, poses the model frame by frame and stores each mesh's vertices, then marks the cache
    // Ready. Raises "failed to cache animation %s - model definition not assigned" without a model.
    virtual void Execute(TAnimationDef& AAnimation);

private:
    TAnimationCachingFlags FFlags;
    TObject* FModel;
};

} // namespace velodra
