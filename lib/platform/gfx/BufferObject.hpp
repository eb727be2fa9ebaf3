#pragma once
// GPU buffer objects behind a process-wide class slot: the graphics backend installs its buffer
// class at start-up and every other part (definitions included) creates buffers only through the slot.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace velodra {

enum class TBufferUsage : std::uint8_t {
    StreamDraw, StreamRead, StreamCopy, StaticDraw, StaticRead, StaticCopy, DynamicDraw, DynamicRead, DynamicCopy
};

enum class TBufferBindingTarget : std::uint8_t {
    Array, CopyRead, CopyWrite, DrawIndirect, ElementArray, PixelPack, PixelUnpack, Texture, TransformFeedback,
    Uniform
};

enum class TBufferAccessMode : std::uint8_t { ReadOnly, WriteOnly, ReadWrite };

class TBufferObject {
public:
    TBufferObject(TBufferUsage AUsage, TBufferBindingTarget ATarget, void* AContext)
        : FContext(AContext), FUsage(AUsage), FTarget(ATarget) {}
    virtual ~TBufferObject() = default;
    TBufferObject(const TBufferObject&) = delete;
    TBufferObject& operator=(const TBufferObject&) = delete;

    // Binds and returns the size of the last upload; raises when already bound.
    virtual std::size_t Bind() = 0;
    // Raises when not bound.
    virtual void Unbind() = 0;
    // Uploads ASize bytes (the buffer must be bound).
    virtual void Push(const void* AData, std::size_t ASize) = 0;
    virtual void Clear() = 0;

    // Maps the data store of the bound target / ends the mapping.
    virtual void* SynchronizedMap(TBufferAccessMode AMode);
    virtual void SynchronizedUnmap();
    // Binds the buffer to an indexed uniform-buffer binding point.
    virtual void LinkWithBindingPoint(std::uint32_t ABindingPoint, bool AErrorCheck);
    // Assigns the uniform block ABlockName of the linked program AProgram (its API name) to the
    // binding point and, when the buffer is bound, uploads ASize bytes of AData as its contents.
    virtual void LinkWithShaderProgram(std::uint32_t AProgram, const std::string& ABlockName, const void* AData,
                                       std::size_t ASize, bool AErrorCheck);
    virtual void Unlink() { FLinked = false; }

    std::uint32_t Handle() const { return FHandle; }
    std::size_t Size() const { return FSize; }
    TBufferUsage Usage() const { return FUsage; }
    TBufferBindingTarget Target() const { return FTarget; }
    bool Binded() const { return FBinded; }
    bool Linked() const { return FLinked; }
    std::uint32_t BindingPoint() const { return FBindingPoint; }
    std::uint32_t BlockIndex() const { return FBlockIndex; }

protected:
    void* FContext;
    std::uint32_t FHandle = 0;
    std::size_t FSize = 0;
    TBufferUsage FUsage;
    TBufferBindingTarget FTarget;
    bool FBinded = false;
    std::uint32_t FBindingPoint = 0;
    std::uint32_t FBlockIndex = 0;
    bool FLinked = false;
};

using TBufferObjectClass =
    std::function<std::unique_ptr<TBufferObject>(TBufferUsage AUsage, TBufferBindingTarget ATarget, void* AContext)>;

// The buffer-object class slot; empty until a backend installs its class.
void SetBufferObjectClass(TBufferObjectClass AClass);
bool BufferObjectClassAssigned();
// Creates a buffer through the slot; raises when no backend installed a class.
std::unique_ptr<TBufferObject> CreateBufferObject(TBufferUsage AUsage, TBufferBindingTarget ATarget, void* AContext);

} // namespace velodra
