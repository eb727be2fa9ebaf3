/*
 * Implements the backend-independent half of a shader program. This half holds the variable table
 * and its name-to-slot map, cached record-uniform lists, and uniform buffers guarded by a
 * recursive mutex. It also holds a process-wide factory slot. A backend subclass links the
 * program, fills the table through AddVariable after linking, and supplies the slot setters and
 * driver limits. Program ids come from an atomic counter that starts at 1, so 0 is never an id.
 */
#include "context/ShaderProgram.hpp"

#include "platform/core/Exceptions.hpp"
#include "platform/core/Format.hpp"
#include "platform/core/Text.hpp"

#include <atomic>
#include <cstring>

namespace velodra {

namespace {

std::mutex& SlotLock() {
    static std::mutex m;
    return m;
}

TShaderProgramClass& Slot() {
    static TShaderProgramClass slot;
    return slot;
}

// Pre-increment makes the first id 1. A TShaderVariableRef starting at id 0 therefore always
// resolves on its first SlotIn.
std::uint64_t NextProgramId() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

// memcpy reads a value at any byte offset of the caller's data without alignment or aliasing
// concerns.
template <class T> T Read(const std::uint8_t* AData) {
    T value;
    std::memcpy(&value, AData, sizeof(T));
    return value;
}

} // namespace

TShaderProgram::TShaderProgram(TVelodraContext* AContext) : FContext(AContext), FId(NextProgramId()) {}

TShaderProgram::~TShaderProgram() = default;

TShaderVariableSlot TShaderProgram::FindSlot(const std::string& AName) const {
    const auto it = FSlotByName.find(AName);
    return it == FSlotByName.end() ? TShaderVariableSlot{} : TShaderVariableSlot{it->second};
}

const TContextShaderVariable* TShaderProgram::Variable(TShaderVariableSlot ASlot) const {
    // An invalid slot, or an index past the table (for example after ClearVariables), yields
    // nullptr.
    if (!ASlot.Valid() || ASlot.Index >= static_cast<int>(FVariables.size())) return nullptr;
    return &FVariables[static_cast<std::size_t>(ASlot.Index)];
}

void TShaderProgram::AddVariable(const TContextShaderVariable& AVariable) {
    // The map entry is tried before the push, so a duplicate leaves both containers unchanged.
    // Otherwise slot and vector index stay equal: the third variable added gets slot 2.
    if (!FSlotByName.emplace(AVariable.Name, static_cast<int>(FVariables.size())).second)
        throw EListError(Format("shader variable \"%s\" is declared twice", AVariable.Name));
    FVariables.push_back(AVariable);
}

void TShaderProgram::ClearVariables() {
    FVariables.clear();
    FSlotByName.clear();
    // Record lists hold slots into the old table, so they are dropped with it.
    FRecordUniforms.clear();
}

const TShaderRecordUniforms& TShaderProgram::RecordUniforms(const std::string& AName, const TTypeInfo* AType,
                                                            int ACount) {
    // Type, count and name all key the cache: "lights" as 2 records and as 4 records are separate
    // lists.
    auto key = std::make_tuple(AType, ACount, AName);
    if (const auto it = FRecordUniforms.find(key); it != FRecordUniforms.end()) return it->second;
    // Resolved before it is stored: a type that raises leaves nothing behind and raises again.
    TShaderRecordUniforms uniforms = ResolveRecordArray(*this, AName, AType, ACount);
    // std::map keeps element references valid across later inserts, so the returned list can be
    // held for the program's life.
    return FRecordUniforms.emplace(std::move(key), std::move(uniforms)).first->second;
}

void TShaderProgram::SetRecords(const TShaderRecordUniforms& AUniforms, const std::uint8_t* AData) {
    for (const TShaderRecordUniform& u : AUniforms) {
        // A field the program does not declare resolves to an invalid slot and is skipped, not
        // raised.
        if (!u.Slot.Valid()) continue;
        const std::uint8_t* p = AData + u.Offset;
        switch (u.Kind) {
        case TTypeKind::Integer:
        case TTypeKind::Enumeration: {
            const auto v = Read<std::int32_t>(p);
            SetIntegers(u.Slot, &v, 1);
            break;
        }
        case TTypeKind::Boolean: {
            // Reads 1 or 4 bytes as the field's size says and sends the value as 0 or 1.
            const std::int32_t v = (u.Size == 1 ? Read<std::uint8_t>(p) != 0 : Read<std::int32_t>(p) != 0) ? 1 : 0;
            SetIntegers(u.Slot, &v, 1);
            break;
        }
        case TTypeKind::Float: {
            // Smaller values are widened to a four-component vector: a PointF (2, 3) is sent as
            // (2, 3, 0, 0).
            const TVector3D v(Read<float>(p), 0, 0, 0);
            SetVectors(u.Slot, &v, 1);
            break;
        }
        case TTypeKind::PointF: {
            const auto pt = Read<TPointF>(p);
            const TVector3D v(pt.X, pt.Y, 0, 0);
            SetVectors(u.Slot, &v, 1);
            break;
        }
        case TTypeKind::Point3D: {
            const auto pt = Read<TPoint3D>(p);
            const TVector3D v(pt.X, pt.Y, pt.Z, 0);
            SetVectors(u.Slot, &v, 1);
            break;
        }
        case TTypeKind::Vector3D: {
            const auto v = Read<TVector3D>(p);
            SetVectors(u.Slot, &v, 1);
            break;
        }
        case TTypeKind::AlphaColorF: {
            const auto c = Read<TAlphaColorF>(p);
            const TVector3D v(c.R, c.G, c.B, c.A);
            SetVectors(u.Slot, &v, 1);
            break;
        }
        case TTypeKind::Matrix3D: SetMatrixMat4(u.Slot, Read<TMatrix3D>(p)); break;
        default: break; // ResolveRecordArray admits no other kind
        }
    }
}

TUniformBufferStruct* TShaderProgram::RegisterUniformBuffer(const std::string& AName, const void* AData,
                                                            std::int64_t ASize) {
    std::lock_guard lock(FUniformBuffersLock);
    // A known name (matched by SameText) never re-checks limits. GetUniformBufferByName relocks
    // the recursive mutex already held here.
    if (TUniformBufferStruct* existing = GetUniformBufferByName(AName)) {
        // Materials whose shaders have the same source share this program: a registration by another
        // material points the record at that material's data, which the next push uploads.
        if (AData && AData != existing->Data) {
            if (ASize != existing->Size)
                throw Exception("failed to register uniform buffer - the block \"" + AName +
                                "\" is registered with another size");
            existing->Data = AData;
        }
        return existing;
    }
    const int maxVertex = MaxVertexUniformBlocks();
    const int maxFragment = MaxFragmentUniformBlocks();
    // When either limit is 1 or less, no buffer is registered and nullptr is returned rather than
    // raising.
    if (maxVertex <= 1 || maxFragment <= 1) return nullptr;
    // The current count becomes the new record's binding. With limits 12 and 14, a 13th
    // registration (count 12) raises the vertex error.
    const auto count = static_cast<int>(FUniformBuffers.size());
    if (count >= maxVertex)
        throw Exception("failed to register uniform buffer - maximum number of vertex uniform blocks exceeded");
    if (count >= maxFragment)
        throw Exception("failed to register uniform buffer - maximum number of fragment uniform blocks exceeded");
    if (ASize > MaxUniformBlockSize())
        throw Exception("failed to register uniform buffer - maximum uniform block size exceeded");
    if (ASize < 0 || (ASize > 0 && !AData))
        throw Exception("failed to register uniform buffer - no data for the block \"" + AName + "\"");

    auto record = std::make_unique<TUniformBufferStruct>();
    record->Name = AName;
    record->Data = AData;
    record->Size = ASize;
    // The buffer is made empty; the Push below gives it its first contents.
    record->Buffer = CreateBufferObject(TBufferUsage::DynamicDraw, TBufferBindingTarget::Uniform, nullptr);
    record->Binding = count;
    TBufferObject& buffer = *record->Buffer;
    buffer.Bind();
    // On a failed upload the buffer is unbound before rethrowing. The record is then freed with
    // its unique_ptr and never enters the list.
    try {
        buffer.Push(AData, static_cast<std::size_t>(ASize));
    } catch (...) {
        buffer.Unbind();
        throw;
    }
    buffer.Unbind();
    FUniformBuffers.push_back(std::move(record));
    // Makes the next PushUniformBuffers unlink and relink every buffer.
    FUniformBuffersModified = true;
    return FUniformBuffers.back().get();
}

void TShaderProgram::ReleaseUniformBuffer(TUniformBufferStruct& ARecord) {
    ARecord.Buffer.reset();
    // Frees the buffer first, then resets the record to Binding -1, no data and size 0.
    ARecord = TUniformBufferStruct();
}

void TShaderProgram::UnregisterUniformBufferByName(const std::string& AName) {
    std::lock_guard lock(FUniformBuffersLock);
    UnregisterUniformBufferByIdx(IndexOfUniformBuffer(AName));
}

void TShaderProgram::UnregisterUniformBufferByIdx(int AIdx) {
    std::lock_guard lock(FUniformBuffersLock);
    if (AIdx < 0 || AIdx >= static_cast<int>(FUniformBuffers.size())) return;
    // Moved out before erasing, so the record stays alive for ReleaseUniformBuffer. Later records
    // shift down one index and are relinked at their new binding points on the next push.
    std::unique_ptr<TUniformBufferStruct> record = std::move(FUniformBuffers[AIdx]);
    FUniformBuffers.erase(FUniformBuffers.begin() + AIdx);
    ReleaseUniformBuffer(*record);
    FUniformBuffersModified = true;
}

void TShaderProgram::ClearUniformBuffers() {
    std::lock_guard lock(FUniformBuffersLock);
    for (auto& record : FUniformBuffers) ReleaseUniformBuffer(*record);
    FUniformBuffers.clear();
    FUniformBuffersModified = true;
}

int TShaderProgram::IndexOfUniformBuffer(const std::string& AName) const {
    std::lock_guard lock(FUniformBuffersLock);
    for (std::size_t i = 0; i < FUniformBuffers.size(); ++i)
        if (SameText(FUniformBuffers[i]->Name, AName)) return static_cast<int>(i);
    return -1;
}

TUniformBufferStruct* TShaderProgram::GetUniformBufferByName(const std::string& AName) {
    std::lock_guard lock(FUniformBuffersLock);
    const int i = IndexOfUniformBuffer(AName);
    return i < 0 ? nullptr : FUniformBuffers[i].get();
}

int TShaderProgram::UniformBufferCount() const {
    std::lock_guard lock(FUniformBuffersLock);
    return static_cast<int>(FUniformBuffers.size());
}

void TShaderProgram::PushUniformBuffers() {
    std::lock_guard lock(FUniformBuffersLock);
    for (std::size_t i = 0; i < FUniformBuffers.size(); ++i) {
        TUniformBufferStruct& record = *FUniformBuffers[i];
        if (!record.Buffer) continue;
        TBufferObject& buffer = *record.Buffer;
        // After any registration or removal, positions may have changed, so each buffer drops its
        // old link before being linked again.
        if (FUniformBuffersModified) buffer.Unlink();
        // The binding point is the record's current index in the list, not the Binding stored at
        // registration.
        buffer.LinkWithBindingPoint(static_cast<std::uint32_t>(i), false);
        buffer.LinkWithShaderProgram(Prog(), record.Name, nullptr, 0, false);
        buffer.Bind();
        try {
            buffer.Push(record.Data, static_cast<std::size_t>(record.Size));
        } catch (...) {
            buffer.Unbind();
            throw;
        }
        buffer.Unbind();
    }
    // Cleared only when every push succeeded. An exception leaves the flag set, so the next push
    // relinks everything again.
    FUniformBuffersModified = false;
}

void SetShaderProgramClass(TShaderProgramClass AClass) {
    std::lock_guard lock(SlotLock());
    // Replacing the class affects only programs created afterwards.
    Slot() = std::move(AClass);
}

bool ShaderProgramClassAssigned() {
    std::lock_guard lock(SlotLock());
    return static_cast<bool>(Slot());
}

std::unique_ptr<TShaderProgram> CreateShaderProgram(TVelodraContext* AContext, TContextShader* AVertex,
                                                    TContextShader* AGeometry, TContextShader* ATessEvaluation,
                                                    TContextShader* ATessControl, TContextShader* APixel) {
    // The factory is copied under the lock and called outside it. Creation then never holds the
    // lock, and a concurrent SetShaderProgramClass cannot replace the function while it runs.
    TShaderProgramClass factory;
    {
        std::lock_guard lock(SlotLock());
        factory = Slot();
    }
    if (!factory) throw Exception("no shader program class installed - no graphics backend is registered");
    return factory(AContext, AVertex, AGeometry, ATessEvaluation, ATessControl, APixel);
}

} // namespace velodra
