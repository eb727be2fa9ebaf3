#pragma once
// TVelodraContextOpenGLES: the engine context on OpenGL (a compatibility-profile context of the
// shared API context). It sets states, clears, blends per draw buffer, draws batches with the fixed
// attribute locations, reads frames back, and implements the class-level capability queries and the
// texture and shader creation the context manager dispatches.
#include "context/Context.hpp"
#include "context/Texture.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace velodra {

class TVelodraContextOpenGLES : public TVelodraContext {
    VELODRA_CLASS(TVelodraContextOpenGLES, TVelodraContext)
public:
    TVelodraContextOpenGLES(TWindowHandle AParent, int AWidth, int AHeight, TMultisample AMultisample, bool ADepthStencil);
    TVelodraContextOpenGLES(TTexture* ATexture, TMultisample AMultisample, bool ADepthStencil);
    ~TVelodraContextOpenGLES() override;
    void AfterConstruction() override;

    bool Valid() override { return IsContextAvailable(); }

    // ---- class level ----
    static bool PlatformHasAnyErrors(std::uint32_t* ACode);
    static std::string PlatformGetVendorName();
    static std::string PlatformGetRendererName();
    static std::string PlatformGetVersion();
    static std::string PlatformGetExtensionString();
    static int PlatformDirectStateAccess();
    static bool HasExtension(const std::string& AName);
    static void PlatformSetTextureFiltering(TTexture& ATexture, TTextureStyles AStyles);
    static void PlatformSetPixelState(int AWidth, int AHeight, int ADepth, int APitch, int ABytesPerPixel);
    static void PlatformUnsetPixelState();
    static int PlatformMaxTextureSize();
    static int PlatformMaxTexture3DSize();
    static int PlatformTextureUnitCount();
    static int PlatformMaxTextureImageUnits();
    static int PlatformMaxVertexShaderUniformBlocks();
    static int PlatformMaxFragmentShaderUniformBlocks();
    static int PlatformMaxUniformBlockSize();
    static int PlatformMaxDrawBuffers();
    // Forgets the cached extension list and access level (a new API context was made current).
    static void ResetCapabilityCache();

    static void DoInitializeTexture(TTexture& ATexture);
    static void DoUpdateTexture(TTexture& ATexture, const void* ABits, int APitch);
    static void DoFinalizeTexture(TTexture& ATexture);
    static void DoInitializeShader(TContextShader& AShader);
    // Compiles a shader source; a failed compile is reported, and its handle returned for the link.
    static std::uint32_t CompileShader(TObject* ASender, TContextShaderKindEx AType, const std::vector<std::uint8_t>& ASource);
    static void DoFinalizeShader(TContextShader& AShader);

    // ---- instance ----
    std::uint32_t DoCompileShader(TContextShaderKindEx AType, const std::vector<std::uint8_t>& ASource) override;
    void SetGlobalBlending(const TBlendSetting& ASetting) override;
    void EnableBlendingBuffers() override;
    void DisableBlendingBuffers() override;
    std::uint32_t MemoryBarrierFlagToValue(TMemoryBarrierFlag AFlag) const override;
    void SetMemoryBarrierBits(TMemoryBarrierFlags AFlags) override;
    void SetMemoryBarrierBit(TMemoryBarrierFlag AFlag) override;
    void FetchMemoryBarrierBit() override;
    void SetFlatShading() override;
    void SetSmoothShading() override;
    void StorePreviousContextSize() override;
    void SetContextSize(int AX, int AY, int AWidth, int AHeight) override;
    using TVelodraContext::SetContextSize;
    TVelodraContextSize GetContextSize() const override;
    void DrawScreenRectangle(const TAlphaColorF& AColor) override;
    using TVelodraContext::DrawScreenRectangle;
    void BeginOrtho(float ALeft, float ARight, float ABottom, float ATop, float ANear, float AFar) override;
    using TVelodraContext::BeginOrtho;
    std::uint32_t GetTextureByTextureIndex(int AIndex) const override;

    // Whether the last read-back failed (its message was logged once).
    bool LastReadBackFailed() const { return !FLastReadBackError.empty(); }

protected:
    void ActivateDefaultProgram() override;
    void DoEndScene() override;
    void DoSetContextState(TContextState AState) override;
    void DoSetContextStates(TContextStates AStates) override;
    void DoSetStencilOp(TStencilOp AFail, TStencilOp AZFail, TStencilOp AZPass) override;
    void DoSetStencilFunc(TStencilFunc AFunc, int ARef, unsigned AMask) override;
    void DoClear(TClearTargets ATargets, TAlphaColor AColor, float ADepth, int AStencil) override;
    void DoClearEx(TClearTargets ATargets, TAlphaColor AColor, float ADepth, int AStencil) override;
    void DoClearBufferFloat(int ADrawBuffer, const TAlphaColorF& AColor) override;
    void DoSetBlendingByIndex(int AIndex, const TBlendSetting& ASetting) override;
    void DoSetTwoSidedRendering(TStencilOpEx AFrontFail, TStencilOpEx AFrontZFail, TStencilOpEx AFrontZPass,
                                TStencilOpEx ABackFail, TStencilOpEx ABackZFail, TStencilOpEx ABackZPass,
                                std::uint32_t AFrontMask, std::uint32_t ABackMask) override;
    void DoSetPolygonOffsetFill(TPolygonOffsetFill AMode, float AFactor, float AUnits) override;
    void DoSetSmoothMode(TSmoothTargets ATargets) override;
    void DoSetPointSprites(bool AEnabled) override;
    void DoSetPointSpriteTextureMode() override;
    bool DoCopyToBits(void* ABits, int APitch, const TRect& ARect) override;
    void DoDrawPrimitivesBatch(TPrimitivesKind AKind, const void* AVertices, const void* AIndices,
                               const TVertexDeclaration& ADeclaration, std::size_t AVertexSize, int AVertexCount,
                               int AIndexSize, int AIndexCount) override;

private:
    // One draw call of a batch, as the batch resolved it.
    struct TBatchCall {
        TMeshBufferObject* Cache;
        std::uint32_t Mode; // the GL primitive mode
        int VertexCount;
        int IndexSize;
        const void* Indices;
        int IndexCount;
        int InstanceCount;
    };
    void IssueBatch(const TBatchCall& ACall);
    void IssueDrawCall(const TBatchCall& ACall, const void* AIndexData, int AIndexCount);
    void IssueCallerIndexed(const TBatchCall& ACall);
    void IssueLayers(const TBatchCall& ACall, ILayeredMaterial& ALayers);

    // Errors of clear and read-back go through these so they are raised with the method's text.
    void ClearCommon(TClearTargets ATargets, TAlphaColor AColor, float ADepth, int AStencil, bool AExtended);
    void ReadBack(void* ABits, int APitch, int AWidth, int AHeight);
    void ReportReadBackError(const std::string& AMessage);
    void FreeReadBackBuffers();

    // Read-back goes through a pixel-pack buffer that survives between frames (re-made only when the
    // size changes); a fence tells when the frame has landed in it.
    std::uint32_t FPackBuffer = 0;
    std::size_t FPackSize = 0;
    std::string FLastReadBackError;
};

} // namespace velodra
