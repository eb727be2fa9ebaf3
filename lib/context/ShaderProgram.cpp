#include "context/ShaderProgram.hpp"

#include "platform/core/Exceptions.hpp"
#include "platform/core/Text.hpp"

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

} // namespace

TShaderProgram::~TShaderProgram() = default;

const TContextShaderVariable* TShaderProgram::FindVariable(const std::string& AName) const {
    const auto it = FVariables.find(AName);
    return it == FVariables.end() ? nullptr : &it->second;
}

TUniformBufferStruct* TShaderProgram::RegisterUniformBuffer(const std::string& AName, const void* AData,
                                                            std::int64_t ASize) {
    std::lock_guard lock(FUniformBuffersLock);
    if (TUniformBufferStruct* existing = GetUniformBufferByName(AName)) return existing;
    const int maxVertex = MaxVertexUniformBlocks();
    const int maxFragment = MaxFragmentUniformBlocks();
    if (maxVertex <= 1 || maxFragment <= 1) return nullptr;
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
    record->Buffer = CreateBufferObject(TBufferUsage::DynamicDraw, TBufferBindingTarget::Uniform, nullptr);
    record->Binding = count;
    TBufferObject& buffer = *record->Buffer;
    buffer.Bind();
    try {
        buffer.Push(AData, static_cast<std::size_t>(ASize));
    } catch (...) {
        buffer.Unbind();
        throw;
    }
    buffer.Unbind();
    FUniformBuffers.push_back(std::move(record));
    FUniformBuffersModified = true;
    return FUniformBuffers.back().get();
}

void TShaderProgram::ReleaseUniformBuffer(TUniformBufferStruct& ARecord) {
    ARecord.Buffer.reset();
    ARecord = TUniformBufferStruct();
}

void TShaderProgram::UnregisterUniformBufferByName(const std::string& AName) {
    std::lock_guard lock(FUniformBuffersLock);
    UnregisterUniformBufferByIdx(IndexOfUniformBuffer(AName));
}

void TShaderProgram::UnregisterUniformBufferByIdx(int AIdx) {
    std::lock_guard lock(FUniformBuffersLock);
    if (AIdx < 0 || AIdx >= static_cast<int>(FUniformBuffers.size())) return;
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
        if (FUniformBuffersModified) buffer.Unlink();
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
    FUniformBuffersModified = false;
}

void SetShaderProgramClass(TShaderProgramClass AClass) {
    std::lock_guard lock(SlotLock());
    Slot() = std::move(AClass);
}

bool ShaderProgramClassAssigned() {
    std::lock_guard lock(SlotLock());
    return static_cast<bool>(Slot());
}

std::unique_ptr<TShaderProgram> CreateShaderProgram(TVelodraContext* AContext, TContextShader* AVertex,
                                                    TContextShader* AGeometry, TContextShader* ATessEvaluation,
                                                    TContextShader* ATessControl, TContextShader* APixel) {
    TShaderProgramClass factory;
    {
        std::lock_guard lock(SlotLock());
        factory = Slot();
    }
    if (!factory) throw Exception("no shader program class installed - no graphics backend is registered");
    return factory(AContext, AVertex, AGeometry, ATessEvaluation, ATessControl, APixel);
}

} // namespace velodra
