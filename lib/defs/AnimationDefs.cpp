/*
 * Keeps an animation's stage list, works out its duration and frame count, and keeps a per-mesh
 * cache of frames for playback. Durations come from the longest interpolator of each stage, and
 * then the longest stage; PrepareAnimationData turns that into Duration and FrameCount and resizes
 * any existing buffers. Caching moves an atomic state through these steps: InitializeCaching makes
 * the buffers (Started), CacheFrame fills them one frame at a time (Caching, then Cached),
 * FinalizeCaching marks the cache Ready, and ClearCaching returns it to None. GetNextCacheFrame
 * serves frames only in Ready. The definition's re-entrant FLock guards the buffer map, and each
 * buffer's own lock is taken after it. Uncompressed frames reach the GPU only on the main thread.
 */
#include "defs/AnimationDefs.hpp"

#include "defs/AnimationCaching.hpp"
#include "defs/AnimationFrameCompression.hpp"
#include "defs/MeshDef.hpp"
#include "defs/ModelDef.hpp"
#include "platform/core/Format.hpp"
#include "platform/core/Log.hpp"
#include "platform/gfx/IndexBuffer.hpp"
#include "platform/gfx/VertexBuffer.hpp"
#include "platform/sys/MainThread.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velodra {

namespace {

// Uploads AData into component AIndex of AFrame: at once on the main thread, else queued to it (GPU
// buffers are made and filled on the main thread only); a frame freed before the queue runs is
// skipped.
void PushFrameData(const std::shared_ptr<TAnimationFrameBuffer>& AFrame, TMeshBufferComponent AIndex,
                   std::vector<std::uint8_t> AData) {
    // On the main thread the bytes go straight to the frame's buffer, and the vector is released
    // when this returns.
    if (TMainThread::IsCurrent()) {
        AFrame->PushData(AIndex, AData.data(), AData.size());
        return;
    }
    // The queued task holds only a weak reference, so it neither keeps a freed frame alive nor
    // writes into one.
    std::weak_ptr<TAnimationFrameBuffer> frame = AFrame;
    // The bytes are moved, not copied, into a shared holder that the closure captures, so copies
    // of the closure share one payload.
    auto data = std::make_shared<std::vector<std::uint8_t>>(std::move(AData));
    TMainThread::Queue([frame, AIndex, data]() {
        if (const auto alive = frame.lock()) alive->PushData(AIndex, data->data(), data->size());
    });
}

// Ceiling that ignores the representation error of 32-bit durations: 0.1 s is stored as
// 0.100000001490116 s, and 60 frames per second must still give 6 frames, not 7.
double TolerantCeil(double AValue) {
    // Infinity and NaN come back unchanged, so callers can still detect and refuse them.
    if (!std::isfinite(AValue)) return AValue;
    // The tolerance is relative and never below 1e-6. For 0.1 s at 60 frames per second,
    // 6.0000000894 minus 6e-6 rounds up to 6. For milliseconds, 100.0000015 minus 1e-4 rounds up
    // to 100.
    const double tolerance = 1e-6 * std::max(1.0, std::fabs(AValue));
    return std::ceil(AValue - tolerance);
}

} // namespace

// --- TAnimationStageDef ------------------------------------------------------------------------------

void TAnimationStageDef::AddInterpolator(TCustomInterpolatorDef* AInter) {
    if (AInter) Interpolators.Add(AInter);
}

TCustomInterpolatorDef* TAnimationStageDef::FindInterpolatorById(const std::string& AName) const {
    for (TCustomInterpolatorDef* inter : Interpolators) {
        if (inter->Id == AName) return inter;
    }
    return nullptr;
}

double TAnimationStageDef::GetDurationInSeconds() const {
    double duration = 0.0;
    bool first = true;
    for (const TCustomInterpolatorDef* inter : Interpolators) {
        const double d = inter->Duration;
        // The first duration that is not NaN is taken as it is. Each later one replaces it only
        // when it is larger.
        if (std::isnan(d)) continue; // a corrupt duration does not count
        if (first || d > duration) duration = d;
        first = false;
    }
    return duration;
}

std::int64_t TAnimationStageDef::GetSize() const {
    std::int64_t size = TCustomDef::GetSize();
    for (const TCustomInterpolatorDef* inter : Interpolators) size += inter->GetSize();
    return size;
}

// --- TAnimationDef -----------------------------------------------------------------------------------

TAnimationDef::TAnimationDef(TModelDef* AModel)
    : FModel(AModel), FStages(std::make_unique<TObjectList<TAnimationStageDef>>(true)) {}

TAnimationDef::~TAnimationDef() {
    // Buffers are freed before the stages, while the definition's lock is held.
    std::lock_guard lock(FLock);
    FBuffers.reset();
    FStages.reset();
}

void TAnimationDef::SetFrameRate(std::int32_t AValue) {
    std::lock_guard lock(FLock);
    // An unchanged rate recomputes nothing.
    if (AValue == FFrameRate) return;
    const std::int32_t previous = FFrameRate;
    FFrameRate = AValue;
    // If PrepareAnimationData raises, it has not yet assigned Duration or FrameCount, so restoring
    // the rate undoes the whole change. For example, 30 s at 100000000 frames per second needs 3e9
    // frames, which does not fit an int32.
    try {
        PrepareAnimationData();
    } catch (...) {
        // A rate whose frame count does not fit is refused as a whole.
        FFrameRate = previous;
        throw;
    }
}

void TAnimationDef::AddStage(TAnimationStageDef* AStage) {
    if (!AStage) return;
    // FStages is reset only by the destructor.
    if (!FStages) throw Exception("TAnimationDef: Stages-List not assigned");
    // The identity check runs before the id check, so adding the same object again is not mistaken
    // for an id clash.
    if (FStages->Contains(AStage)) return;
    // A different stage with the same id raises before anything is added, so ownership stays with
    // the caller.
    if (FindStageById(AStage->Id))
        throw Exception(Format("TAnimationDef: Stage with id %s already exists", AStage->Id));
    FStages->Add(AStage);
}

TAnimationStageDef* TAnimationDef::FindStageById(const std::string& AId) const {
    if (!FStages) return nullptr;
    for (TAnimationStageDef* stage : *FStages) {
        if (stage->Id == AId) return stage;
    }
    return nullptr;
}

double TAnimationDef::GetDurationInSeconds() const {
    double duration = 0.0;
    bool first = true;
    if (FStages) {
        for (const TAnimationStageDef* stage : *FStages) {
            const double d = stage->GetDurationInSeconds();
            if (first || d > duration) duration = d;
            first = false;
        }
    }
    return duration;
}

std::int64_t TAnimationDef::GetDurationInMilliseconds() const {
    // For example, 1.5 s gives 1500. A 32-bit 0.1 s gives 100, not 101.
    const double milliseconds = TolerantCeil(GetDurationInSeconds() * 1000.0);
    // The range test is written in negated form so that NaN also fails it. The upper bound, 2^63,
    // is excluded because it does not fit an int64.
    if (!(milliseconds >= -9.2233720368547758e18 && milliseconds < 9.2233720368547758e18)) {
        throw EArgumentOutOfRangeException(
            Format("TAnimationDef: duration of animation %s is not a valid number of milliseconds", Id));
    }
    return static_cast<std::int64_t>(milliseconds);
}

std::int32_t TAnimationDef::ComputeFrameCount(double ADurationInSeconds) const {
    // For example, 60 frames per second times 2.5 s gives 150 frames.
    const double frames = TolerantCeil(static_cast<double>(FFrameRate) * ADurationInSeconds);
    // A NaN, zero or negative frame product, or a rate of zero or below, gives 0 frames. Infinity
    // is not caught here and raises below.
    if (std::isnan(frames) || frames <= 0.0 || FFrameRate <= 0) return 0;
    if (frames > static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        throw EArgumentOutOfRangeException(
            Format("TAnimationDef: frame count of animation %s out of range (%s s at %d frames per second)", Id,
                   FloatToStr(ADurationInSeconds), FFrameRate));
    }
    return static_cast<std::int32_t>(frames);
}

std::int32_t TAnimationDef::ComputeFrameCountFromMilliseconds(std::int64_t ADurationInMilliseconds) const {
    return ComputeFrameCount(static_cast<double>(ADurationInMilliseconds) / 1000.0);
}

void TAnimationDef::PrepareAnimationData() {
    std::lock_guard lock(FLock);
    // Both values are computed before either is assigned, so a raise leaves the old Duration and
    // FrameCount in place.
    const double duration = GetDurationInSeconds();
    const std::int32_t frameCount = ComputeFrameCount(duration);
    Duration = duration;
    FrameCount = frameCount;
    if (!FBuffers) return;
    bool recreated = false;
    for (auto& entry : *FBuffers)
        recreated = entry.second->SetFrameCount(std::min(FrameCount, MaxCachedFrames)) || recreated;
    // Frames that were cached are gone: the cache is back to its initialised state.
    if (recreated && BufferingState() > TAnimationBufferingState::Started) {
        SetBufferingState(TAnimationBufferingState::Started);
    }
}

// --- frame caching -----------------------------------------------------------------------------------

void TAnimationDef::Cache(TAnimationCaching& ACache) {
    std::lock_guard lock(FLock);
    // The flags are set before the job runs, so the job can read them.
    CachingFlags = ACache.Flags();
    try {
        ACache.Execute(*this);
    } catch (...) {
        // A failed job leaves no buffers behind and returns the state to None.
        ClearCaching();
        throw;
    }
}

TAnimationBuffer* TAnimationDef::FindBuffer(const TMeshDef* AMesh) const {
    // Buffers are searched linearly by mesh pointer.
    if (!FBuffers || !AMesh) return nullptr;
    for (const auto& [mesh, buffer] : *FBuffers) {
        if (mesh == AMesh) return buffer.get();
    }
    return nullptr;
}

void TAnimationDef::InitializeCaching(TMeshDef* AMesh) {
    std::lock_guard lock(FLock);
    // The check comes before the map or any buffer is created.
    if (FrameCount > MaxCachedFrames) {
        throw EArgumentOutOfRangeException(
            Format("TAnimationDef: animation %s has too many frames to cache (%d, at most %d)", Id, FrameCount,
                   MaxCachedFrames));
    }
    // The map is created once, so calling this again reuses the existing buffers.
    if (!FBuffers) FBuffers = std::make_unique<TBufferMap>();
    InitializeMeshCaching(AMesh);
    SetBufferingState(TAnimationBufferingState::Started);
}

void TAnimationDef::InitializeMeshCaching(TMeshDef* AMesh) {
    // Re-entered for every sub-mesh; the lock is re-entrant.
    std::lock_guard lock(FLock);
    if (!AMesh) return;
    // A model definition gets no buffer of its own, but its sub-meshes are still walked.
    if (!dynamic_cast<TModelDef*>(AMesh)) {
        TAnimationBuffer* buffer = FindBuffer(AMesh);
        if (!buffer) {
            FBuffers->emplace_back(AMesh, std::make_unique<TAnimationBuffer>(AMesh, this));
            buffer = FBuffers->back().second.get();
        }
        // A buffer that already existed is resized to the current FrameCount too.
        buffer->SetFrameCount(FrameCount);
    }
    if (const auto* children = AMesh->Meshes()) {
        for (TTransformDef* child : *children) {
            if (auto* mesh = dynamic_cast<TMeshDef*>(child)) InitializeMeshCaching(mesh);
        }
    }
}

TAnimationBuffer* TAnimationDef::StartCaching(const TMeshDef* AMesh) {
    std::lock_guard lock(FLock);
    // A cache marked Ready is not given out for refilling.
    if (BufferingState() == TAnimationBufferingState::Ready) return nullptr;
    return FindBuffer(AMesh);
}

void TAnimationDef::CacheFrame(TAnimationBuffer* ABuffer, const TVertexBuffer* AVertices, TAnimationCachingFlags AFlags,
                               const TIndexBuffer* AIndices) {
    std::lock_guard lock(FLock);
    if (!ABuffer || !AVertices || !AIndices || AVertices->Length() == 0) return;
    // The buffer's lock is taken after the definition's lock, in the order the header requires.
    std::lock_guard bufferLock(ABuffer->Lock());
    // Frames are limited by both counts. For example, a FrameCount of 120 with a buffer of 100
    // frames stops after 100.
    const std::int32_t frames = std::min(FrameCount, ABuffer->FrameCount());
    // A buffer that is already full stores nothing more and only reports Cached.
    if (ABuffer->BufferedFrames >= frames) {
        SetBufferingState(TAnimationBufferingState::Cached);
        return;
    }
    SetBufferingState(TAnimationBufferingState::Caching);
    // BufferedFrames is the index of the next frame to fill.
    const std::shared_ptr<TAnimationFrameBuffer> frame = ABuffer->SharedFrame(ABuffer->BufferedFrames);
    const bool positionsOnly = AFlags.Contains(TAnimationCachingFlag::VertexPosition);
    // With VertexPosition, only the packed positions go into the Vertex component; otherwise the
    // whole vertex records go into All.
    const TMeshBufferComponent slot = positionsOnly ? TMeshBufferComponent::Vertex : TMeshBufferComponent::All;
    std::vector<std::uint8_t> data =
        positionsOnly ? TAnimationFrameCompression::ExtractPositions(*AVertices)
                      : std::vector<std::uint8_t>(AVertices->Buffer(), AVertices->Buffer() + AVertices->Size());
    // Compressed frames stay in memory inside the frame; uncompressed frames are pushed to the
    // frame's GPU buffer.
    if (AFlags.Contains(TAnimationCachingFlag::Compressed)) {
        frame->SetCompressed(slot, TAnimationFrameCompression::Compress(data));
    } else {
        PushFrameData(frame, slot, std::move(data));
    }
    ++ABuffer->BufferedFrames;
    // Storing the last frame marks the cache Cached without waiting for another call.
    if (ABuffer->BufferedFrames >= frames) SetBufferingState(TAnimationBufferingState::Cached);
}

void TAnimationDef::StopCaching(TAnimationBuffer* ABuffer) {
    std::lock_guard lock(FLock);
    if (!ABuffer) return;
    std::lock_guard bufferLock(ABuffer->Lock());
    ABuffer->IsBuffered = true;
}

// No lock is taken here; the state is atomic.
void TAnimationDef::FinalizeCaching() { SetBufferingState(TAnimationBufferingState::Ready); }

TMeshBufferObject* TAnimationDef::GetNextCacheFrame(const TMeshDef* AMesh, std::int32_t AFrame) {
    // Frames are read every draw: nothing to wait for unless the cache is complete.
    if (BufferingState() != TAnimationBufferingState::Ready) return nullptr;
    try {
        std::lock_guard lock(FLock);
        // The state is checked again under the lock, because ClearCaching may have run between the
        // two checks.
        if (BufferingState() != TAnimationBufferingState::Ready) return nullptr;
        const TAnimationBuffer* buffer = FindBuffer(AMesh);
        if (!buffer) return nullptr;
        if (TAnimationFrameBuffer* frame = buffer->Frame(AFrame)) return frame;
        // A frame number outside the buffer falls back to the first frame.
        return buffer->Frame(0);
    } catch (const std::exception& e) {
        // The error is logged and then raised again unchanged.
        DebugLog(std::string("GetNextCacheFrame failed - ") + e.what());
        throw;
    }
}

void TAnimationDef::ClearCaching() {
    std::lock_guard lock(FLock);
    // Buffers are freed under the lock before the state becomes None.
    FBuffers.reset();
    SetBufferingState(TAnimationBufferingState::None);
}

std::int64_t TAnimationDef::GetSize() const {
    // The lock is held because FBuffers can be replaced or freed by caching on another thread.
    std::lock_guard lock(FLock);
    std::int64_t size = TCustomDef::GetSize();
    if (FStages) {
        for (const TAnimationStageDef* stage : *FStages) size += stage->GetSize();
    }
    if (FBuffers) {
        for (const auto& entry : *FBuffers) size += entry.second->GetSize();
    }
    return size;
}

} // namespace velodra
