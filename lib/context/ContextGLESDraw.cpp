// The batch draw of the OpenGL context: the only place that draws. One batch goes through four
// steps, each undone by its own scope however the batch ends: choose where the vertices come from,
// bind them (and the instances), issue the draw once per layer, restore line width and blending.
#include "context/ContextGLES.hpp"

#include "context/GLCommon.hpp"
#include "context/GLStateCache.hpp"
#include "platform/core/Format.hpp"
#include "platform/core/Log.hpp"
#include "platform/gfx/MeshBufferObject.hpp"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace velodra {

namespace {

struct TAttributeFormat {
    GLuint Location;
    GLint Size; // GL_BGRA for packed colours
    GLenum Type;
    GLboolean Normalized;
};

TAttributeFormat AttributeOf(TVertexFormat AElement) {
    const auto e = static_cast<GLuint>(AElement);
    switch (AElement) {
    case TVertexFormat::Vertex: return {0, 3, GL_FLOAT, GL_FALSE};
    case TVertexFormat::Normal: return {1, 3, GL_FLOAT, GL_FALSE};
    case TVertexFormat::BiNormal: return {10, 3, GL_FLOAT, GL_FALSE};
    case TVertexFormat::Tangent: return {11, 3, GL_FLOAT, GL_FALSE};
    default: break;
    }
    // Packed colours are TAlphaColor values (bytes B, G, R, A): GL_BGRA swizzles them to RGBA.
    if (e >= 2 && e <= 5) return {2 + (e - 2), GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE};
    if (e >= 6 && e <= 9) return {2 + (e - 6), 4, GL_FLOAT, GL_FALSE};
    return {6 + (e - 10), 2, GL_FLOAT, GL_FALSE};
}

GLenum ModeOf(TVelodraPrimitivesKind AKind) {
    switch (AKind) {
    case TVelodraPrimitivesKind::Points: return GL_POINTS;
    case TVelodraPrimitivesKind::Lines: return GL_LINES;
    case TVelodraPrimitivesKind::LineLoop: return GL_LINE_LOOP;
    case TVelodraPrimitivesKind::LineStrip: return GL_LINE_STRIP;
    case TVelodraPrimitivesKind::TriangleStrip: return GL_TRIANGLE_STRIP;
    case TVelodraPrimitivesKind::TriangleFan: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
    }
}

TVelodraPrimitivesKind KindOf(TPrimitivesKind AKind) {
    switch (AKind) {
    case TPrimitivesKind::Points: return TVelodraPrimitivesKind::Points;
    case TPrimitivesKind::Lines: return TVelodraPrimitivesKind::Lines;
    default: return TVelodraPrimitivesKind::Triangles;
    }
}

bool IsLineKind(TVelodraPrimitivesKind K) {
    return K == TVelodraPrimitivesKind::Lines || K == TVelodraPrimitivesKind::LineLoop ||
           K == TVelodraPrimitivesKind::LineStrip;
}

// Where the positions of a batch come from; the other attributes follow (see BindVertices).
enum class TPositionSource : std::uint8_t {
    Caller,              // the caller's vertex records
    CompressedPositions, // the cache's LZ4 positions, decoded into memory
    CompressedRecords,   // the cache's LZ4 vertex records, decoded into memory
    PositionBuffer,      // the cache's GPU position buffer
    StaticRecords        // the cache's static buffer of vertex records
};

struct TBatchSource {
    TVelodraPrimitivesKind Kind;
    float LineWidth;
    TPositionSource Positions;
};

// Cleanup after a batch cannot fail the batch a second time: an unbind that raises (the buffer's
// own record says it is not bound) is written to the log and the cleanup goes on.
template <class TUnbind> bool UnbindLogged(const char* AWhat, TUnbind&& AUnbind) {
    try {
        AUnbind();
        return true;
    } catch (const std::exception& e) {
        DebugLog(TLogLevel::Warning, Format("<WARNING> TVelodraContextOpenGLES.DoDrawPrimitivesBatch: %s: %s", AWhat, e.what()));
        return false;
    }
}

bool HasStaticRecords(const TMeshBufferObject& ACache) {
    return ACache.IsStaticBufferAvailable() && ACache.StaticBuffer()->ComponentAvailable(TMeshBufferComponent::All);
}

// Step 1: the source of the vertices. A cache decides (its own data first, then its static buffer);
// without one, the caller's vertices are the source.
TBatchSource ChooseSource(const TMeshBufferObject* ACache, TPrimitivesKind AKind) {
    if (!ACache) return {KindOf(AKind), 1.0f, TPositionSource::Caller};
    TBatchSource source{ACache->Kind(), ACache->LineWidth(), TPositionSource::Caller};
    if (ACache->GetIsCompressed(TMeshBufferComponent::Vertex))
        source.Positions = TPositionSource::CompressedPositions;
    else if (ACache->GetIsCompressed(TMeshBufferComponent::All))
        source.Positions = TPositionSource::CompressedRecords;
    else if (ACache->ComponentAvailable(TMeshBufferComponent::Vertex))
        source.Positions = TPositionSource::PositionBuffer;
    else if (HasStaticRecords(*ACache))
        source.Positions = TPositionSource::StaticRecords;
    else
        throw Exception("cache used, but no meshbuffer object found ...");
    return source;
}

// Step 2: the vertex attributes of a batch, bound for its lifetime. It points the attributes the
// batch needs, tells the state cache which arrays to enable, and afterwards disables every array
// that points into memory it does not own (arrays in buffer objects may stay enabled for the next
// draw of the same layout). It unbinds what it bound, also when the batch fails halfway.
class TBoundVertices {
public:
    TBoundVertices(const TBatchSource& ASource, TMeshBufferObject* ACache, const TVertexDeclaration& ADeclaration,
                   std::size_t AVertexSize, int AVertexCount, const std::uint8_t* ACallerVertices)
        : FCache(ACache) {
        switch (ASource.Positions) {
        case TPositionSource::Caller:
            BindClientMemory();
            Point(ADeclaration, AVertexSize, ACallerVertices, false);
            break;
        case TPositionSource::CompressedPositions:
            FDecoded = ACache->Decompress(TMeshBufferComponent::Vertex);
            BindClientMemory();
            PointPositions(FDecoded.data());
            PointRemaining(ADeclaration, AVertexSize, ACallerVertices);
            break;
        case TPositionSource::CompressedRecords:
            FDecoded = ACache->Decompress(TMeshBufferComponent::All);
            if (FDecoded.size() < AVertexSize * static_cast<std::size_t>(std::max(AVertexCount, 0)))
                throw Exception("failed to draw buffer - decompressed vertices are shorter than the vertex count");
            BindClientMemory();
            Point(ADeclaration, AVertexSize, FDecoded.data(), false);
            break;
        case TPositionSource::PositionBuffer:
            FPositions = ACache->GetComponent(TMeshBufferComponent::Vertex);
            if (!FPositions) throw Exception("uncompressed vertex position framebuffer not available");
            FArrayBufferBound = true;
            if (FPositions->Bind() == 0) throw Exception("failed to draw buffer - buffer object empty");
            PointPositions(nullptr);
            PointRemaining(ADeclaration, AVertexSize, ACallerVertices);
            break;
        case TPositionSource::StaticRecords:
            BindStatic();
            Point(ADeclaration, AVertexSize, nullptr, false);
            break;
        }
    }

    ~TBoundVertices() {
        gl::DisableAttributes(FClientMemory);
        bool unbound = false; // an unbind leaves no array buffer bound
        if (FStaticBound)
            unbound = UnbindLogged("static vertices", [this] { FCache->UnbindStaticVertices(); }) || unbound;
        if (FPositions && FPositions->Binded())
            unbound = UnbindLogged("positions", [this] { FPositions->Unbind(); }) || unbound;
        if (FArrayBufferBound && !unbound) gl::BindBuffer(GL_ARRAY_BUFFER, 0);
    }

    // The arrays the batch reads (bit n = attribute n).
    std::uint32_t Attributes() const { return FAttributes; }

    TBoundVertices(const TBoundVertices&) = delete;
    TBoundVertices& operator=(const TBoundVertices&) = delete;

private:
    void Use(GLuint ALocation) {
        FAttributes |= 1u << ALocation;
        if (!FArrayBufferBound) FClientMemory |= 1u << ALocation;
    }
    void BindClientMemory() {
        gl::BindBuffer(GL_ARRAY_BUFFER, 0);
        FArrayBufferBound = false;
    }
    void PointPositions(const void* ABase) {
        Use(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, ABase);
    }
    // With an array buffer bound, ABase is null and GL reads the address as a byte offset into the
    // buffer. The sum is made on integers: an offset added to a null pointer is undefined.
    static const void* AttributeAddress(const std::uint8_t* ABase, std::size_t AOffset) {
        return reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(ABase) + AOffset);
    }
    // Points the declared attributes at ABase (client memory, or an offset into the bound array buffer).
    void Point(const TVertexDeclaration& ADeclaration, std::size_t AStride, const std::uint8_t* ABase,
               bool ASkipPosition) {
        for (const TVertexElementDeclaration& d : ADeclaration) {
            if (ASkipPosition && d.Element == TVertexFormat::Vertex) continue;
            const TAttributeFormat f = AttributeOf(d.Element);
            Use(f.Location);
            glVertexAttribPointer(f.Location, f.Size, f.Type, f.Normalized, static_cast<GLsizei>(AStride),
                                  AttributeAddress(ABase, d.Offset));
        }
    }
    // The attributes besides separately sourced positions: the static buffer's records when the cache
    // has them, else the caller's.
    void PointRemaining(const TVertexDeclaration& ADeclaration, std::size_t AStride, const std::uint8_t* ACaller) {
        if (HasStaticRecords(*FCache)) {
            BindStatic();
            Point(ADeclaration, AStride, nullptr, true);
        } else if (ACaller) {
            BindClientMemory();
            Point(ADeclaration, AStride, ACaller, true);
        }
    }
    void BindStatic() {
        FCache->BindStaticVertices();
        FStaticBound = true;
        FArrayBufferBound = true;
    }

    TMeshBufferObject* FCache;
    std::vector<std::uint8_t> FDecoded;
    TBufferObject* FPositions = nullptr;
    bool FStaticBound = false;
    bool FArrayBufferBound = false;
    std::uint32_t FAttributes = 0;
    std::uint32_t FClientMemory = 0;
};

// The per-instance model matrices (attributes 12-15, one row each, divisor 1), uploaded for the batch.
constexpr std::uint32_t InstanceAttributes = 0xF000u;

class TBoundInstances {
public:
    TBoundInstances(TBufferObject& ABuffer, const TVelodraDrawCommand& ACommand) : FBuffer(ABuffer) {
        FBuffer.Bind();
        FBuffer.Push(ACommand.InstanceMatrices, static_cast<std::size_t>(ACommand.InstanceCount) * sizeof(TMatrix3D));
        for (GLuint row = 0; row < 4; ++row) {
            glVertexAttribPointer(12 + row, 4, GL_FLOAT, GL_FALSE, sizeof(TMatrix3D),
                                  reinterpret_cast<const void*>(static_cast<std::uintptr_t>(row * 16)));
            glVertexAttribDivisor(12 + row, 1);
        }
        FBuffer.Unbind(); // the attributes keep the buffer
    }
    // Plain draws read no instance rows: the arrays go, and their divisors back to per vertex.
    ~TBoundInstances() {
        gl::DisableAttributes(InstanceAttributes);
        for (GLuint row = 0; row < 4; ++row) glVertexAttribDivisor(12 + row, 0);
    }
    TBoundInstances(const TBoundInstances&) = delete;
    TBoundInstances& operator=(const TBoundInstances&) = delete;

private:
    TBufferObject& FBuffer;
};

// A plain draw is one instance whose model matrix is the context's current matrix: the instance
// attributes are disabled, so the shaders read their constant values.
void SetPlainModelMatrix(const TMatrix3D& AMatrix) {
    for (GLuint row = 0; row < 4; ++row) glVertexAttrib4fv(12 + row, &AMatrix.M[row][0]);
}

// The line width of a line batch, back to 1 afterwards.
class TScopedLineWidth {
public:
    TScopedLineWidth(TVelodraPrimitivesKind AKind, float AWidth) : FActive(IsLineKind(AKind)) {
        if (FActive) glLineWidth(AWidth);
    }
    ~TScopedLineWidth() {
        if (FActive) glLineWidth(1.0f);
    }
    TScopedLineWidth(const TScopedLineWidth&) = delete;
    TScopedLineWidth& operator=(const TScopedLineWidth&) = delete;

private:
    bool FActive;
};

} // namespace

// Step 3: one draw call, from the cache's static indices when it has them, else from the caller's.
void TVelodraContextOpenGLES::IssueBatch(const TBatchCall& ACall) {
    if (!ACall.Cache) {
        IssueCallerIndexed(ACall);
        return;
    }
    const std::int64_t bytes = ACall.Cache->BindStaticIndices();
    struct TUnbindIndices {
        TMeshBufferObject* Cache;
        bool Bound;
        ~TUnbindIndices() {
            if (Bound) UnbindLogged("static indices", [this] { Cache->UnbindStaticIndices(); });
        }
    } unbind{ACall.Cache, bytes >= 0};
    if (bytes > 0) {
        const int indexCount = ACall.IndexSize == 2 || ACall.IndexSize == 4 ? static_cast<int>(bytes / ACall.IndexSize) : 0;
        IssueDrawCall(ACall, nullptr, indexCount);
    } else {
        IssueCallerIndexed(ACall);
    }
}

// The caller's indices are in memory. An element buffer an earlier draw left bound (buffers are
// released lazily within a scene) would make GL read the index pointer as an offset into that
// buffer: the draw would take a cached mesh's indices, or none at all.
void TVelodraContextOpenGLES::IssueCallerIndexed(const TBatchCall& ACall) {
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    IssueDrawCall(ACall, ACall.Indices, ACall.IndexCount);
}

void TVelodraContextOpenGLES::IssueDrawCall(const TBatchCall& ACall, const void* AIndexData, int AIndexCount) {
    const int instances = ACall.InstanceCount;
    const std::int64_t factor = std::max(instances, 1);
    CountDraw(instances, static_cast<std::int64_t>(ACall.VertexCount) * factor,
              static_cast<std::int64_t>(AIndexCount) * factor);
    if (instances < 1) {
        if (ACall.IndexSize == 2) {
            if (AIndexCount < 1)
                glDrawArrays(ACall.Mode, 0, ACall.VertexCount);
            else
                glDrawElements(ACall.Mode, AIndexCount, GL_UNSIGNED_SHORT, AIndexData);
        } else if (ACall.IndexSize == 4) {
            glDrawElements(ACall.Mode, AIndexCount, GL_UNSIGNED_INT, AIndexData);
        } else {
            throw Exception("DrawElements(2): invalid index size");
        }
        return;
    }
    if (ACall.IndexSize != 2 && ACall.IndexSize != 4) throw Exception("DrawElements(1): invalid index size");
    glDrawElementsInstanced(ACall.Mode, AIndexCount, ACall.IndexSize == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                            AIndexData, instances);
}

// Step 4: the base draw, then each layer over it with depth testing off and every draw buffer
// blending; the blend and depth states of before come back however the layers end.
void TVelodraContextOpenGLES::IssueLayers(const TBatchCall& ACall, ILayeredMaterial& ALayers) {
    struct TRestore {
        TVelodraContextOpenGLES& C;
        TBlendSettings Blending;
        bool BlendWasOn;
        bool DepthWasOn;
        bool Changed = false;
        ~TRestore() {
            if (!Changed) return;
            if (!BlendWasOn) glDisable(GL_BLEND);
            if (DepthWasOn) glEnable(GL_DEPTH_TEST);
            C.SetBlendings(Blending);
        }
    } restore{*this, FBlendingBuffers, glIsEnabled(GL_BLEND) == GL_TRUE, glIsEnabled(GL_DEPTH_TEST) == GL_TRUE};
    if (!restore.BlendWasOn) glDisable(GL_BLEND);
    IssueBatch(ACall);
    for (int layer = 1; layer <= ALayers.LayerCount(); ++layer) {
        if (layer == 1) {
            restore.Changed = true;
            glDisable(GL_DEPTH_TEST);
            TBlendSettings all;
            all.fill(TBlendSetting::Create(true));
            SetBlendings(all);
        }
        if (TMaterial* material = ALayers.LayerMaterial(layer)) {
            DoApplyMaterial(material);
            IssueBatch(ACall);
            DoResetMaterial(material);
        }
    }
}

void TVelodraContextOpenGLES::DoDrawPrimitivesBatch(TPrimitivesKind AKind, const void* AVertices, const void* AIndices,
                                                    const TVertexDeclaration& ADeclaration, std::size_t AVertexSize,
                                                    int AVertexCount, int AIndexSize, int AIndexCount) {
    if (!Valid()) return;
    const TVelodraDrawCommand& command = CurrentDrawCommand();
    TMeshBufferObject* cache = command.Cache;
    if (!cache && !AVertices) return;
    std::unique_lock<std::recursive_mutex> cacheLock, staticLock;
    if (cache) {
        cacheLock = std::unique_lock(cache->DrawLock(), std::defer_lock);
        TMeshBufferObject* shared = cache->StaticBuffer();
        if (shared && shared != cache) {
            staticLock = std::unique_lock(shared->DrawLock(), std::defer_lock);
            std::lock(cacheLock, staticLock); // in whatever order others take them
        } else {
            cacheLock.lock();
        }
    }
    try {
        const TBatchSource source = ChooseSource(cache, AKind);
        const TBoundVertices vertices(source, cache, ADeclaration, AVertexSize, AVertexCount,
                                      static_cast<const std::uint8_t*>(AVertices));
        std::optional<TBoundInstances> instances;
        if (command.InstanceCount > 0) {
            CreateInstanceBuffer();
            instances.emplace(*FInstanceBuffer, command);
        } else {
            SetPlainModelMatrix(CurrentMatrix());
        }
        gl::SetEnabledAttributes(vertices.Attributes() | (instances ? InstanceAttributes : 0u));
        gl::BindRequestedDefaultProgram();
        const TScopedLineWidth lineWidth(source.Kind, source.LineWidth);
        const TBatchCall call{cache, ModeOf(source.Kind), AVertexCount, AIndexSize, AIndices, AIndexCount,
                              std::max(command.InstanceCount, 0)};
        if (command.LayeredMaterial)
            IssueLayers(call, *command.LayeredMaterial);
        else
            IssueBatch(call);
        std::uint32_t error = 0;
        if (ErrorChecks() && PlatformHasAnyErrors(&error))
            RaiseContextException(this, Format("Fehler im Kontext: Methode='%s'.",
                                               Format("DoDrawPrimitivesBatch: Error = %d", error)));
    } catch (Exception& e) {
        gl::FlushBufferReleases(); // a failed draw leaves nothing bound
        e.PrefixMessage("Exception in TVelodraContextOpenGLES.DoDrawPrimitivesBatch(): ");
        throw;
    } catch (const std::exception& e) {
        gl::FlushBufferReleases();
        throw Exception(std::string("Exception in TVelodraContextOpenGLES.DoDrawPrimitivesBatch(): ") + e.what());
    }
}

} // namespace velodra
