/*
 * Keeps eighteen lazily created GPU buffers per mesh in shared_ptr slots, one per component, and
 * uploads by binding, pushing and unbinding. The accessors take a recursive mutex, so methods that
 * call each other, such as PushData through GetComponent, relock it on the same thread without
 * blocking. A static buffer supplies the vertices and indices the BindStatic methods use.
 * AssignBufferObject makes two objects hold the same component buffers.
 */
#include "platform/gfx/MeshBufferObject.hpp"

#include "platform/core/Exceptions.hpp"
#include "platform/gfx/IndexBuffer.hpp"
#include "platform/gfx/VertexBuffer.hpp"

namespace velodra {

TMeshBufferObject::TMeshBufferObject(TMeshBufferObject* AStaticBuffer) : FStaticBuffer(AStaticBuffer) {}

TMeshBufferObject::~TMeshBufferObject() = default;

TVelodraPrimitivesKind TMeshBufferObject::Kind() const {
    std::lock_guard lock(FLock);
    return FKind;
}

void TMeshBufferObject::SetKind(TVelodraPrimitivesKind AKind) {
    std::lock_guard lock(FLock);
    FKind = AKind;
}

float TMeshBufferObject::LineWidth() const {
    std::lock_guard lock(FLock);
    return FLineWidth;
}

void TMeshBufferObject::SetLineWidth(float AWidth) {
    std::lock_guard lock(FLock);
    FLineWidth = AWidth;
}

TBufferObject* TMeshBufferObject::GetComponent(TMeshBufferComponent AIndex) {
    std::lock_guard lock(FLock);
    auto& slot = FComponents[static_cast<std::size_t>(AIndex)];
    // An empty slot is filled on first access. CreateBufferObject raises when no backend has
    // installed a buffer class, so this call can raise too.
    if (!slot) {
        const auto target = AIndex == TMeshBufferComponent::Indices ? TBufferBindingTarget::ElementArray
                                                                    : TBufferBindingTarget::Array;
        slot = CreateBufferObject(TBufferUsage::StaticDraw, target, nullptr);
    }
    return slot.get();
}

bool TMeshBufferObject::ComponentAvailable(TMeshBufferComponent AIndex) const {
    std::lock_guard lock(FLock);
    return static_cast<bool>(FComponents[static_cast<std::size_t>(AIndex)]);
}

void TMeshBufferObject::PushData(TMeshBufferComponent AIndex, const void* AData, std::size_t ASize) {
    std::lock_guard lock(FLock);
    TBufferObject* buffer = GetComponent(AIndex);
    // A factory may return no buffer, in which case the upload is skipped.
    if (!buffer) return;
    buffer->Bind();
    // Bind raises when the buffer is already bound. A failed Push is therefore followed by Unbind
    // before rethrowing, which leaves the buffer unbound for the next upload.
    try {
        buffer->Push(AData, ASize);
    } catch (...) {
        buffer->Unbind();
        throw;
    }
    buffer->Unbind();
}

void TMeshBufferObject::PushData(TMeshBufferComponent AIndex, const TVertexBuffer& AVertices) {
    switch (AIndex) {
    case TMeshBufferComponent::Vertex:
    case TMeshBufferComponent::All:
        PushData(AIndex, AVertices.Buffer(), AVertices.Size());
        return;
    case TMeshBufferComponent::Indices:
        throw Exception("failed to push index data to mesh buffer object");
    default: {
        // The sixteen per-element components share their values with TVertexFormat, so the cast
        // picks the same element.
        const auto element = static_cast<TVertexFormat>(AIndex);
        const std::vector<std::uint8_t> packed = AVertices.ExtractElement(element);
        PushData(AIndex, packed.data(), packed.size());
        return;
    }
    }
}

// The base object has no compressed data, so it always raises.
std::vector<std::uint8_t> TMeshBufferObject::Decompress(TMeshBufferComponent) const {
    throw Exception("failed to decompress LZ4 data");
}

namespace {

TBufferObject* StaticComponent(TMeshBufferObject* AStatic, TMeshBufferComponent AIndex, const char* AMissing) {
    if (!AStatic) throw Exception(AMissing);
    // ComponentAvailable is checked first so that binding a static component never creates an
    // empty buffer through GetComponent.
    return AStatic->ComponentAvailable(AIndex) ? AStatic->GetComponent(AIndex) : nullptr;
}

} // namespace

std::int64_t TMeshBufferObject::BindStaticVertices() {
    TBufferObject* b = StaticComponent(StaticBuffer(), TMeshBufferComponent::All,
                                       "failed to bind vertices - static buffer not assigned");
    // Returns Bind's result, the size of the last upload, or -1 when the static buffer has no
    // interleaved vertices.
    return b ? static_cast<std::int64_t>(b->Bind()) : -1;
}

void TMeshBufferObject::UnbindStaticVertices() {
    TBufferObject* b = StaticComponent(StaticBuffer(), TMeshBufferComponent::All,
                                       "failed to unbind vertices - static buffer not assigned");
    if (b) b->Unbind();
}

std::int64_t TMeshBufferObject::BindStaticIndices() {
    TBufferObject* b = StaticComponent(StaticBuffer(), TMeshBufferComponent::Indices,
                                       "failed to bind indices - static buffer not assigned");
    return b ? static_cast<std::int64_t>(b->Bind()) : -1;
}

void TMeshBufferObject::UnbindStaticIndices() {
    TBufferObject* b = StaticComponent(StaticBuffer(), TMeshBufferComponent::Indices,
                                       "failed to unbind indices - static buffer not assigned");
    if (b) b->Unbind();
}

void TMeshBufferObject::PushIndices(const TIndexBuffer& AIndices) {
    PushData(TMeshBufferComponent::Indices, AIndices.Buffer(), AIndices.Size());
}

TMeshBufferObject* TMeshBufferObject::StaticBuffer() const {
    std::lock_guard lock(FLock);
    return FStaticBuffer;
}

void TMeshBufferObject::SetStaticBuffer(TMeshBufferObject* ABuffer) {
    std::lock_guard lock(FLock);
    FStaticBuffer = ABuffer;
}

bool TMeshBufferObject::IsStaticBufferAvailable() const {
    std::lock_guard lock(FLock);
    return FStaticBuffer != nullptr;
}

void TMeshBufferObject::AssignBufferObject(TMeshBufferObject& AOther) {
    if (&AOther == this) return;
    // scoped_lock takes both locks together, so two threads assigning a pair of objects to each
    // other in opposite order do not deadlock.
    std::scoped_lock lock(FLock, AOther.FLock);
    FKind = AOther.FKind;
    FLineWidth = AOther.FLineWidth;
    // Copies the shared_ptrs, so both objects then hold the same buffer objects, and a buffer
    // stays alive while either holds it.
    FComponents = AOther.FComponents;
    FStaticBuffer = AOther.FStaticBuffer;
    FShared = true;
}

void TMeshBufferObject::ClearAssignedBufferObject() {
    std::lock_guard lock(FLock);
    // Resetting drops this object's references only; a buffer still held by an object that shares
    // it stays alive.
    for (auto& c : FComponents) c.reset();
    FStaticBuffer = nullptr;
    FShared = false;
}

void TMeshBufferObject::ClearAll() {
    std::lock_guard lock(FLock);
    // Unlike ClearAssignedBufferObject, this keeps the static buffer pointer.
    for (auto& c : FComponents) c.reset();
    FShared = false;
}

bool TMeshBufferObject::SharesComponents() const {
    std::lock_guard lock(FLock);
    return FShared;
}

} // namespace velodra
