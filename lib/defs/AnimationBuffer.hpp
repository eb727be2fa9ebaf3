#pragma once
// The cached frames of one mesh for one animation: one GPU mesh buffer per frame, filled frame by
// frame while an animation is cached and read while it plays.
#include "platform/gfx/MeshBufferObject.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace velodra {

class TAnimationDef;
class TMeshDef;

// A frame: a mesh buffer that may also hold LZ4-compressed copies of its components (the cached
// positions in Vertex, or the whole vertex records in All). The compressed copies live in memory;
// the draw decompresses the one it needs.
class TAnimationFrameBuffer : public TMeshBufferObject {
public:
    using TCompressedStream = std::vector<std::uint8_t>;

    explicit TAnimationFrameBuffer(TMeshBufferObject* AStaticBuffer = nullptr) : TMeshBufferObject(AStaticBuffer) {}

    bool GetIsCompressed(TMeshBufferComponent AIndex) const override;
    // A copy of the compressed stream (empty when there is none).
    TCompressedStream GetCompressed(TMeshBufferComponent AIndex) const;
    // Replaces the stream of the component (an empty stream removes it).
    void SetCompressed(TMeshBufferComponent AIndex, TCompressedStream AStream);
    // The decoded bytes; "failed to decompress LZ4 data" when there is no stream or it decodes to
    // nothing.
    std::vector<std::uint8_t> Decompress(TMeshBufferComponent AIndex) const override;
    // Bytes of all compressed streams.
    std::int64_t CompressedSize() const;

private:
    mutable std::mutex FCompressedLock;
    std::array<TCompressedStream, MeshBufferComponentCount> FCompressed;
};

class TAnimationBuffer {
public:
    // Switches AMesh to static GPU data. Frames hold only what was cached (positions or whole
    // records); they neither share nor point to the mesh's own buffer, so that an uncached push can
    // never land in it, and the draw takes every attribute a frame lacks from the mesh itself.
    TAnimationBuffer(TMeshDef* AMesh, TAnimationDef* AAnim);
    ~TAnimationBuffer();
    TAnimationBuffer(const TAnimationBuffer&) = delete;
    TAnimationBuffer& operator=(const TAnimationBuffer&) = delete;

    TMeshDef* Mesh() const { return FMesh; }
    TAnimationDef* Animation() const { return FAnimation; }

    // Guarded by Lock(); the animation definition takes its own lock first when it needs both.
    bool IsBuffered = false;
    std::int32_t BufferedFrames = 0;

    std::int32_t FrameCount() const;
    // Frame AIndex, or nullptr outside the list.
    TAnimationFrameBuffer* Frame(std::int32_t AIndex) const;
    // The frame itself, shared: queued GPU uploads keep only a weak link to it.
    std::shared_ptr<TAnimationFrameBuffer> SharedFrame(std::int32_t AIndex) const;

    // When N differs from the number of frames: clears IsBuffered and BufferedFrames and makes N
    // empty frames (a negative N counts as 0). Returns whether the frames were replaced.
    bool SetFrameCount(std::int32_t N);

    std::recursive_mutex& Lock() const { return FLock; }

    // Bytes the cached frames hold in memory.
    std::int64_t GetSize() const;

private:
    TMeshDef* FMesh;
    TAnimationDef* FAnimation;
    std::vector<std::shared_ptr<TAnimationFrameBuffer>> FFrames;
    mutable std::recursive_mutex FLock;
};

} // namespace velodra
