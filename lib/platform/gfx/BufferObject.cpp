/*
 * Keeps one process-wide factory for buffer objects behind a mutex. A backend installs it with
 * SetBufferObjectClass; CreateBufferObject copies it out under the lock and calls it, raising when
 * none is installed. The base TBufferObject methods here only record link state or raise.
 */
#include "platform/gfx/BufferObject.hpp"

#include "platform/core/Exceptions.hpp"

#include <mutex>

namespace velodra {

namespace {

// Function-local statics are built on first use, so the slot and its mutex exist even when reached
// during another translation unit's static initialisation.
std::mutex& SlotMutex() {
    static std::mutex m;
    return m;
}

TBufferObjectClass& Slot() {
    static TBufferObjectClass slot;
    return slot;
}

} // namespace

// Buffers kept outside a graphics API (such as in-memory test buffers) have no data store to map
// and no shader program to link with.
void* TBufferObject::SynchronizedMap(TBufferAccessMode) {
    throw Exception("failed to map buffer object - not supported by this buffer class");
}

void TBufferObject::SynchronizedUnmap() {
    throw Exception("failed to unmap buffer object - not supported by this buffer class");
}

void TBufferObject::LinkWithBindingPoint(std::uint32_t ABindingPoint, bool) { FBindingPoint = ABindingPoint; }

void TBufferObject::LinkWithShaderProgram(std::uint32_t, const std::string&, const void*, std::size_t, bool) {
    FLinked = true;
}

void SetBufferObjectClass(TBufferObjectClass AClass) {
    std::lock_guard lock(SlotMutex());
    Slot() = std::move(AClass);
}

bool BufferObjectClassAssigned() {
    std::lock_guard lock(SlotMutex());
    return static_cast<bool>(Slot());
}

std::unique_ptr<TBufferObject> CreateBufferObject(TBufferUsage AUsage, TBufferBindingTarget ATarget, void* AContext) {
    TBufferObjectClass factory;
    {
        std::lock_guard lock(SlotMutex());
        // The factory is copied under the lock and called after the lock is released. A factory
        // that itself touches the slot therefore cannot deadlock, and a concurrent replacement
        // does not affect this call.
        factory = Slot();
    }
    if (!factory) throw Exception("no buffer object class installed - no graphics backend is registered");
    return factory(AUsage, ATarget, AContext);
}

} // namespace velodra
