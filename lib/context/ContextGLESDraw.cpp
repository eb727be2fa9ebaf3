// The batch draw of the OpenGL context: the only place that draws.
#include "context/ContextGLES.hpp"

#include "context/GLCommon.hpp"
#include "context/MeshBufferObject.hpp"
#include "platform/core/Format.hpp"

#include <algorithm>

namespace velodra {

namespace {

struct TAttributeFormat {
    GLint Location;
    GLint Size; // GL_BGRA for packed colours
    GLenum Type;
    GLboolean Normalized;
};

TAttributeFormat AttributeOf(TVertexFormat AElement) {
    const int e = static_cast<int>(AElement);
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

// Points the declared attributes at ABase (client memory, or an offset into the bound array buffer).
void BindAttributes(const TVertexDeclaration& ADeclaration, std::size_t AStride, const std::uint8_t* ABase,
                    bool ASkipPosition) {
    for (const TVertexElementDeclaration& d : ADeclaration) {
        if (ASkipPosition && d.Element == TVertexFormat::Vertex) continue;
        const TAttributeFormat f = AttributeOf(d.Element);
        glEnableVertexAttribArray(static_cast<GLuint>(f.Location));
        glVertexAttribPointer(static_cast<GLuint>(f.Location), f.Size, f.Type, f.Normalized,
                              static_cast<GLsizei>(AStride), ABase + d.Offset);
    }
}

} // namespace

void TVelodraContextOpenGLES::DoDrawPrimitivesBatch(TPrimitivesKind AKind, const void* AVertices, const void* AIndices,
                                                    const TVertexDeclaration& ADeclaration, std::size_t AVertexSize,
                                                    int AVertexCount, int AIndexSize, int AIndexCount) {
    // The cache, the instance count and the layered material are this draw's, also when it leaves early.
    struct TOneShot {
        TVelodraContextOpenGLES& C;
        ~TOneShot() {
            C.FCurrentCache = nullptr;
            C.FInstanceCount = 0;
            C.FCurrentLayeredMaterial = nullptr;
        }
    } oneShot{*this};
    const TBlendSettings savedBlending = FBlendingBuffers;
    if (!Valid()) return;
    TMeshBufferObject* cache = FCurrentCache;
    if (!cache && !AVertices) return;

    try {
        TVelodraPrimitivesKind kind = KindOf(AKind);
        float lineWidth = 1.0f;
        std::vector<std::uint8_t> decompressed;
        TBufferObject* positions = nullptr;
        bool staticVerticesBound = false;
        const auto* callerVertices = static_cast<const std::uint8_t*>(AVertices);

        // Whatever happens below, the attribute arrays and the buffers bound here are released.
        struct TCleanup {
            TMeshBufferObject* Cache;
            TBufferObject*& Positions;
            bool& StaticBound;
            ~TCleanup() {
                for (GLuint i = 0; i < 16; ++i) glDisableVertexAttribArray(i);
                for (GLuint i = 12; i < 16; ++i) glVertexAttribDivisor(i, 0);
                if (StaticBound) {
                    StaticBound = false;
                    try { Cache->UnbindStaticVertices(); } catch (...) {}
                }
                if (Positions && Positions->Binded()) {
                    try { Positions->Unbind(); } catch (...) {}
                }
                glBindBuffer(GL_ARRAY_BUFFER, 0);
            }
        } cleanup{cache, positions, staticVerticesBound};

        // The attributes other than the position: the static vertex buffer when the cache has one,
        // else the caller's vertices.
        const auto bindRemaining = [&] {
            if (cache->IsStaticBufferAvailable() && cache->StaticBuffer()->ComponentAvailable(TMeshBufferComponent::All)) {
                cache->BindStaticVertices();
                staticVerticesBound = true;
                BindAttributes(ADeclaration, AVertexSize, nullptr, true);
            } else if (callerVertices) {
                glBindBuffer(GL_ARRAY_BUFFER, 0);
                BindAttributes(ADeclaration, AVertexSize, callerVertices, true);
            }
        };

        if (cache) {
            kind = cache->Kind();
            lineWidth = cache->LineWidth();
            if (cache->GetIsCompressed(TMeshBufferComponent::Vertex)) {
                decompressed = cache->Decompress(TMeshBufferComponent::Vertex);
                glBindBuffer(GL_ARRAY_BUFFER, 0);
                glEnableVertexAttribArray(0);
                glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, decompressed.data());
                bindRemaining();
            } else if (cache->GetIsCompressed(TMeshBufferComponent::All)) {
                decompressed = cache->Decompress(TMeshBufferComponent::All);
                if (decompressed.size() < AVertexSize * static_cast<std::size_t>(std::max(AVertexCount, 0)))
                    throw Exception("failed to draw buffer - decompressed vertices are shorter than the vertex count");
                glBindBuffer(GL_ARRAY_BUFFER, 0);
                BindAttributes(ADeclaration, AVertexSize, decompressed.data(), false);
            } else if (cache->ComponentAvailable(TMeshBufferComponent::Vertex)) {
                positions = cache->GetComponent(TMeshBufferComponent::Vertex);
                if (!positions) throw Exception("uncompressed vertex position framebuffer not available");
                if (positions->Bind() == 0) throw Exception("failed to draw buffer - buffer object empty");
                glEnableVertexAttribArray(0);
                glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
                bindRemaining();
            } else if (cache->IsStaticBufferAvailable() &&
                       cache->StaticBuffer()->ComponentAvailable(TMeshBufferComponent::All)) {
                cache->BindStaticVertices();
                staticVerticesBound = true;
                BindAttributes(ADeclaration, AVertexSize, nullptr, false);
            } else {
                throw Exception("cache used, but no meshbuffer object found ...");
            }
        } else {
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            BindAttributes(ADeclaration, AVertexSize, callerVertices, false);
        }

        if (IsLineKind(kind)) glLineWidth(lineWidth);
        const GLenum mode = ModeOf(kind);

        const auto drawCall = [&](const void* AIndexData, int AIndexCountToDraw) {
            const std::int64_t instances = std::max(FInstanceCount, 1);
            CountDraw(FInstanceCount, static_cast<std::int64_t>(AVertexCount) * instances,
                      static_cast<std::int64_t>(AIndexCountToDraw) * instances);
            if (FInstanceCount < 1) {
                if (AIndexSize == 2) {
                    if (AIndexCountToDraw < 1)
                        glDrawArrays(mode, 0, AVertexCount);
                    else
                        glDrawElements(mode, AIndexCountToDraw, GL_UNSIGNED_SHORT, AIndexData);
                } else if (AIndexSize == 4) {
                    glDrawElements(mode, AIndexCountToDraw, GL_UNSIGNED_INT, AIndexData);
                } else {
                    throw Exception("DrawElements(2): invalid index size");
                }
                return;
            }
            struct TInstanceEnd {
                TVelodraContextOpenGLES& C;
                ~TInstanceEnd() {
                    if (C.FInstanceVAO && C.FInstanceVAO->Binded()) {
                        try { C.FInstanceVAO->Unbind(); } catch (...) {}
                    }
                    C.FInstanceCount = 0;
                }
            } instanceEnd{*this};
            if (AIndexSize != 2 && AIndexSize != 4) throw Exception("DrawElements(1): invalid index size");
            CreateInstanceBuffer();
            FInstanceVAO->Bind();
            for (GLuint row = 0; row < 4; ++row) {
                glEnableVertexAttribArray(12 + row);
                glVertexAttribPointer(12 + row, 4, GL_FLOAT, GL_FALSE, 64,
                                      reinterpret_cast<const void*>(static_cast<std::uintptr_t>(row * 16)));
                glVertexAttribDivisor(12 + row, 1);
            }
            glDrawElementsInstanced(mode, AIndexCountToDraw, AIndexSize == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                                    AIndexData, FInstanceCount);
        };

        const auto drawOnce = [&] {
            if (!cache) {
                drawCall(AIndices, AIndexCount);
                return;
            }
            const std::int64_t bytes = cache->BindStaticIndices();
            struct TUnbindIndices {
                TMeshBufferObject* C;
                bool Bound;
                ~TUnbindIndices() {
                    if (Bound) {
                        try { C->UnbindStaticIndices(); } catch (...) {}
                    }
                }
            } unbindIndices{cache, bytes >= 0};
            if (bytes > 0 && (AIndexSize == 2 || AIndexSize == 4))
                drawCall(nullptr, static_cast<int>(bytes / AIndexSize));
            else if (bytes > 0)
                drawCall(nullptr, 0); // raises the index-size message
            else {
                glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
                drawCall(AIndices, AIndexCount);
            }
        };

        if (ILayeredMaterial* layered = FCurrentLayeredMaterial) {
            const bool blendWasOn = glIsEnabled(GL_BLEND) == GL_TRUE;
            const bool depthWasOn = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
            if (!blendWasOn) glDisable(GL_BLEND);
            drawOnce();
            for (int layer = 1; layer <= layered->LayerCount(); ++layer) {
                if (layer == 1) {
                    glDisable(GL_DEPTH_TEST);
                    TBlendSettings all;
                    all.fill(TBlendSetting::Create(true));
                    SetBlendings(all);
                }
                if (TMaterial* material = layered->LayerMaterial(layer)) {
                    DoApplyMaterial(material);
                    drawOnce();
                    DoResetMaterial(material);
                }
            }
            if (!blendWasOn) glDisable(GL_BLEND);
            if (depthWasOn) glEnable(GL_DEPTH_TEST);
            SetBlendings(savedBlending);
        } else {
            drawOnce();
        }

        if (kind == TVelodraPrimitivesKind::Lines) glLineWidth(1.0f);
        std::uint32_t error = 0;
        if (HasAnyErrors(error))
            RaiseContextException(this, Format("Fehler im Kontext: Methode='%s'.",
                                               Format("DoDrawPrimitivesBatch: Error = %d", error)));
    } catch (const std::exception& e) {
        throw Exception(std::string("Exception in TVelodraContextOpenGLES.DoDrawPrimitivesBatch(): ") + e.what());
    }
}

} // namespace velodra
