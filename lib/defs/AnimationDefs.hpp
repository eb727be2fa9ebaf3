#pragma once
// Animation definitions: an animation is a named list of stages; a stage animates one referenced
// definition (a joint, a mesh, any transform node) through interpolator tracks. The definition
// computes its duration and frame count and can cache its frames as compressed or GPU buffers
// per mesh, for playback without skinning.
//
// Creation follows the definition tree: a stage is created for its animation and then added with
// AddStage, an interpolator for its stage and added with AddInterpolator; the lists own what was
// added. An Add... that raises has taken nothing: the caller still owns the item.
//
// Locking: caching may run on a worker thread while the runtime reads frames. Cache,
// InitializeCaching, StartCaching, CacheFrame, StopCaching, GetNextCacheFrame and
// PrepareAnimationData hold the definition's re-entrant lock; a buffer's frames are guarded by the
// buffer's own lock, always taken after the definition's.
#include "defs/AnimationBuffer.hpp"
#include "defs/AnimationTypes.hpp"
#include "defs/CustomDef.hpp"
#include "defs/DefContainers.hpp"
#include "defs/Interpolators.hpp"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace velodra {

class TAnimationCaching;
class TAnimationDef;
class TIndexBuffer;
class TMeshDef;
class TVertexBuffer;

class TAnimationStageDef : public TCustomDef {
    VELODRA_DEF_CLASS(TAnimationStageDef)
public:
    explicit TAnimationStageDef(TAnimationDef* AAnimation) : FAnimation(AAnimation) {}

    TAnimationDef* Animation() const { return FAnimation; }
    // The animated definition (not owned, not checked).
    TCustomDef* Reference() const { return FReference; }
    virtual void SetReference(TCustomDef* AReference) { FReference = AReference; }
    TObjectList<TCustomInterpolatorDef> Interpolators{true};
    // Used only by TAnimationDef::UnifyInterpolators.
    TKeyUnifyFlags KeyUnifyFlags;

    // Appends and takes ownership (no duplicate check; nullptr is ignored).
    virtual void AddInterpolator(TCustomInterpolatorDef* AInter);
    // First interpolator with exactly that id, else nullptr.
    virtual TCustomInterpolatorDef* FindInterpolatorById(const std::string& AName) const;
    // The longest interpolator Duration (0 without interpolators).
    double GetDurationInSeconds() const;

    std::int64_t GetSize() const override;
    TJSONValue ToJSON(TJSONDocument& ADocument) const override;
    void FromJSON(TModelDef* AModel, const TJSONValue& AValue) override;

private:
    TAnimationDef* FAnimation;
    TCustomDef* FReference = nullptr;
};

class TAnimationDef : public TCustomDef {
    VELODRA_DEF_CLASS(TAnimationDef)
public:
    // Cached frames per mesh, in the order they were created; each buffer is freed with its entry.
    using TBufferMap = std::vector<std::pair<TMeshDef*, std::unique_ptr<TAnimationBuffer>>>;
    // Receives every merged key matrix of UnifyInterpolators (and may change it).
    using TUnifyCallback = std::function<void(TAnimationStageDef* AStage, float AKeyTime, TMatrix3D& AMatrix)>;

    // Buffers never hold more frames than this (about 4.8 hours at 60 frames per second).
    static constexpr std::int32_t MaxCachedFrames = 1 << 20;

    explicit TAnimationDef(TModelDef* AModel);
    ~TAnimationDef() override;

    TModelDef* Model() const { return FModel; }
    // Never nullptr for a constructed animation.
    TObjectList<TAnimationStageDef>* Stages() const { return FStages.get(); }
    TAnimationCachingFlags CachingFlags;
    TAnimationBufferingState BufferingState() const { return FBufferingState.load(); }
    void SetBufferingState(TAnimationBufferingState AState) { FBufferingState.store(AState); }
    // nullptr until caching is initialised. Read it under Lock() while caching may run elsewhere.
    const TBufferMap* Buffers() const { return FBuffers.get(); }
    // Frames per second for frame counts; changing it recomputes the frame data.
    std::int32_t FrameRate() const { return FFrameRate; }
    void SetFrameRate(std::int32_t AValue);
    // Set by PrepareAnimationData.
    std::int32_t FrameCount = 0;
    double Duration = 0.0;

    // Appends and takes ownership (nullptr is ignored, the same object again changes nothing); a
    // stage whose id is taken raises "TAnimationDef: Stage with id %s already exists".
    void AddStage(TAnimationStageDef* AStage);
    // First stage with exactly that id, else nullptr.
    TAnimationStageDef* FindStageById(const std::string& AId) const;

    // The longest stage (0 without stages).
    double GetDurationInSeconds() const;
    // Ceiling of the seconds x 1000; raises when the duration is not a number or does not fit.
    // Ceilings here ignore a relative excess of up to 1e-6, the representation error of durations
    // kept as 32-bit floats (0.1 s at 60 frames per second is 6 frames, not 7).
    std::int64_t GetDurationInMilliseconds() const;
    // Ceiling of FrameRate x the seconds: 0 for a duration or rate that is not positive; raises when
    // the count does not fit a 32-bit integer.
    std::int32_t ComputeFrameCount(double ADurationInSeconds) const;
    std::int32_t ComputeFrameCountFromMilliseconds(std::int64_t ADurationInMilliseconds) const;
    std::int32_t ComputeFrameCount() const { return ComputeFrameCount(GetDurationInSeconds()); }
    // Duration and FrameCount from the stages; every buffer is resized to FrameCount frames. A cache
    // whose frames had to be recreated goes back to Started.
    void PrepareAnimationData();

    bool IsCached() const { return BufferingState() != TAnimationBufferingState::None; }
    bool IsCacheable() const { return !CachingFlags.Empty(); }

    // Merges each stage's position, rotation and scale tracks into one transformation track (an
    // import aid; the rules are described in AnimationUnify.cpp).
    void UnifyInterpolators(TUnifyOptions AOptions, const TUnifyCallback& ACallback);

    // --- frame caching ---
    // Takes the job's flags and runs it on this definition. A job that fails leaves no cache
    // behind (buffers freed, state None) and the error is raised again.
    void Cache(TAnimationCaching& ACache);
    // Buffers for AMesh (unless it is a model definition) and, recursively, its sub-meshes, each
    // sized to FrameCount frames; state Started. Too many frames raise before anything is made.
    void InitializeCaching(TMeshDef* AMesh);
    // The mesh's buffer; nullptr when the state is Ready or the mesh has none.
    TAnimationBuffer* StartCaching(const TMeshDef* AMesh);
    // Stores the next frame of ABuffer: AVertices' positions (VertexPosition) or whole records,
    // LZ4-compressed (Compressed) or pushed to the frame's GPU buffer. Nothing when an argument is
    // missing or the vertex array is empty.
    void CacheFrame(TAnimationBuffer* ABuffer, const TVertexBuffer* AVertices, TAnimationCachingFlags AFlags,
                    const TIndexBuffer* AIndices);
    void StopCaching(TAnimationBuffer* ABuffer);
    void FinalizeCaching();
    // In state Ready: frame AFrame of the mesh's buffer, its first frame for a number outside the
    // list, nullptr without buffer or frames. Any other state: nullptr.
    TMeshBufferObject* GetNextCacheFrame(const TMeshDef* AMesh, std::int32_t AFrame);
    // Frees every buffer and returns to state None.
    void ClearCaching();

    std::recursive_mutex& Lock() const { return FLock; }

    std::int64_t GetSize() const override;
    // Frame rate and caching state are not part of the document.
    TJSONValue ToJSON(TJSONDocument& ADocument) const override;
    void FromJSON(TModelDef* AModel, const TJSONValue& AValue) override;

private:
    TAnimationBuffer* FindBuffer(const TMeshDef* AMesh) const;
    void InitializeMeshCaching(TMeshDef* AMesh);

    TModelDef* FModel;
    std::unique_ptr<TObjectList<TAnimationStageDef>> FStages;
    std::atomic<TAnimationBufferingState> FBufferingState{TAnimationBufferingState::None};
    std::unique_ptr<TBufferMap> FBuffers;
    std::int32_t FFrameRate = 60;
    mutable std::recursive_mutex FLock;
};

} // namespace velodra
