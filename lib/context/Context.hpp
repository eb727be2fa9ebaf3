#pragma once
// TVelodraContext: the engine's abstract GPU context on top of the framework's 3D context. It adds
// what every draw of the engine needs: a stack of render targets (frame buffers) with a default, a
// multisampled default and a translucent buffer; a stack of render passes and the intermediate
// passes; a process-wide cache of linked shader programs; typed shader-variable setters (arrays of
// records field by field); the light list in shader form; instancing; clip planes; per-draw-buffer
// blending; near and far planes; scene and frustum bounds; fog; and errors that are logged before
// they are raised. The graphics backend derives from it; this class never names a backend class and
// reaches buffers, frame buffers and programs through their class slots.
//
// All GPU work happens on the main thread.
#include "context/ContextTypes.hpp"
#include "context/DrawCommand.hpp"
#include "context/FrameBufferObject.hpp"
#include "context/Frustum.hpp"
#include "context/RenderPass.hpp"
#include "context/CompiledShaderCache.hpp"
#include "context/ShaderProgram.hpp"
#include "platform/context/Context3D.hpp"
#include "platform/context/ContextManager.hpp"
#include "platform/context/Texture.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velodra {

class TBitmap;
class TMeshBufferObject;

// Draw statistics of the current frame, process-wide.
struct TDrawCallDiagnostics {
    std::int64_t DrawCalls = 0;
    std::int64_t Instances = 0;
    std::int64_t Vertices = 0;
    std::int64_t Indices = 0;
};

// What kind of error the exception callback is told about (the ordinals are fixed: 0, 1, 2).
enum class TContextExceptionKind : std::uint8_t { Context, ShaderCompile, Initialization };

// Called with every context error before it is raised (a shader compile error also when it is only
// logged).
using TContextExceptionCallback =
    std::function<void(TObject* ASender, TContextExceptionKind AKind, const std::string& AMessage)>;

// The class-level operations of an engine context class; capability queries of the engine go to the
// default context class through these.
class TVelodraContextClass : public TContextClass {
public:
    virtual bool PlatformHasAnyErrors(std::uint32_t* ACode) const = 0;
    virtual std::string PlatformGetVendorName() const = 0;
    virtual std::string PlatformGetRendererName() const = 0;
    virtual std::string PlatformGetVersion() const = 0;
    virtual std::string PlatformGetExtensionString() const = 0;
    virtual int PlatformDirectStateAccess() const = 0;
    virtual void PlatformSetTextureFiltering(TTexture& ATexture, TTextureStyles AStyles) const = 0;
    virtual void PlatformSetPixelState(int AWidth, int AHeight, int ADepth, int APitch, int ABytesPerPixel) const = 0;
    virtual void PlatformUnsetPixelState() const = 0;
    virtual int PlatformMaxTexture3DSize() const = 0;
    virtual int PlatformMaxTextureImageUnits() const = 0;
    virtual int PlatformMaxVertexShaderUniformBlocks() const = 0;
    virtual int PlatformMaxFragmentShaderUniformBlocks() const = 0;
    virtual int PlatformMaxUniformBlockSize() const = 0;
    virtual int PlatformMaxDrawBuffers() const = 0;
    virtual bool PlatformTextureCompressionAllowed() const = 0;
    // Engine contexts draw with TVelodraTextureBitmap.
    std::unique_ptr<TTextureBitmap> CreateTextureBitmap() const override;
};

class TVelodraContext : public TContext3D {
    VELODRA_CLASS(TVelodraContext, TContext3D)
public:
    TVelodraContext(TWindowHandle AParent, int AWidth, int AHeight, TMultisample AMultisample, bool ADepthStencil);
    TVelodraContext(TTexture* ATexture, TMultisample AMultisample, bool ADepthStencil);
    ~TVelodraContext() override;
    void AfterConstruction() override;

    // ---- process-wide settings and state ----
    static float DefaultNearPlane();
    static float DefaultFarPlane();
    static void SetDefaultPlanes(float ANear, float AFar);
    static bool RaiseOnCompileError();
    static void SetRaiseOnCompileError(bool AValue);
    static bool DesignTime();
    static void SetDesignTime(bool AValue);
    // Whether the backend reads the GL error queue after each draw, program switch and shader
    // variable (raising what it finds), and routes the driver's own reports to the debug log from
    // the shared context's creation on. On in debug builds; off in release builds, where reading the
    // queue stalls the driver. Tests turn it on in every build, before the shared context is made.
    static bool ErrorChecks();
    static void SetErrorChecks(bool AValue);
    static int BlendingBufferCount();
    static void SetBlendingBufferCount(int ACount);
    static TDrawCallDiagnostics DrawCallDiagnostics();
    static void ResetDrawCallDiagnostics();
    static int ShaderSwitches();
    static TVelodraContext* CurrentRenderingContext();
    static int SceneNesting();
    static void SetExceptionCallback(TContextExceptionCallback ACallback);

    // Context errors: logged with their prefix, handed to the callback, then raised as
    // EContext3DException (initialisation errors as Exception). Callers let them pass unchanged.
    [[noreturn]] static void RaiseContextException(TObject* ASender, const std::string& AMessage);
    [[noreturn]] static void RaiseInitializationException(TObject* ASender, const std::string& AMessage);
    // Logs the compile log annotated with the offending source lines; raises EContext3DException only
    // when ARaise and the process-wide raise flag are both set.
    static void ReportShaderCompileError(TObject* ASender, const std::string& AFormat, const std::string& AName,
                                         const std::string& ALog, const std::string& ASource, bool ARaise);
    // The annotated compile log: each log line, followed by the source line it names.
    static std::string AnnotateCompileLog(const std::string& ALog, const std::string& ASource);

    // ---- capability queries, through the default context class ----
    static const TVelodraContextClass* DefaultClass();
    static bool IsContextAvailable();
    static bool HasAnyErrors();
    static bool HasAnyErrors(std::uint32_t& ACode);
    static std::string GetVendorName();
    static std::string GetRendererName();
    static std::string GetVersion();
    static std::string GetExtensionString();
    static TContextShaderArch GetShaderArch();
    static int DirectStateAccess();
    static void DoSetTextureFiltering(TTexture& ATexture, TTextureStyles AStyles);
    static void SetPixelState(int AWidth, int AHeight, int ADepth, int APitch, int ABytesPerPixel);
    static void UnsetPixelState();
    static int ClassMaxTextureSize();
    static int MaxTexture3DSize();
    static int MaxTextureImageUnits();
    static int MaxVertexShaderUniformBlocks();
    static int MaxFragmentShaderUniformBlocks();
    static int MaxUniformBlockSize();
    static int MaxDrawBuffers();
    static int ClassMaxLightCount();
    static TContextStyles ClassStyle();
    static bool TextureCompressionAllowed();

    // Texture unit of a variable named "texture" followed by digits ("texture3" -> 3), else 0.
    static int TextureIndexFromName(const std::string& AName);

    TPixelFormat PixelFormat() const override { return TPixelFormat::BGRA; }
    int TextureUnitCount() const override { return 8; }
    int MaxTextureSize() const override { return ClassMaxTextureSize(); }
    int MaxLightCount() const override { return ClassMaxLightCount(); }
    TContextStyles Style() const override { return ClassStyle(); }
    bool GetIndexBufferSupport32() const override { return true; }

    // ---- shader programs ----
    void SetShaders(TContextShader* AVertexShader, TContextShader* APixelShader) override;
    void SetShaders(TContextShader* AVertex, TContextShader* AGeometry, TContextShader* APixel,
                    TContextShader* ATessControl, TContextShader* ATessEvaluation);
    static TShaderProgram* GetCurrentProgram();
    // The cached program of exactly this vertex/pixel pair (no other stage), or nullptr.
    TShaderProgram* GetProgram(TContextShader* AVertex, TContextShader* APixel);
    // The cached program linked from exactly these shader handles, or nullptr.
    static TShaderProgram* FindProgram(const TShaderProgramKey& AKey);
    // Frees the program (it leaves the cache).
    static void RemoveProgram(TShaderProgram* AProgram);
    void RemoveProgram(TContextShader* AVertex, TContextShader* APixel);
    // Frees every cached program linked with AShader's API shader (shared with every shader object
    // of the same source) and forgets AShader as the last shader set.
    static void ReleaseProgramsOf(const TContextShader& AShader);
    static void ReleaseProgramsOf(std::uint32_t AShaderHandle);
    // Forgets AShader as the last shader set; its programs stay.
    static void ForgetShader(const TContextShader& AShader);

    // ---- compiled shaders ----
    // Shader objects of the same kind, code and declared variables share one API shader (and so
    // its programs): the backend compiles through the cache and deletes only on the last release.
    static std::uint32_t AcquireCompiledShader(const TContextShader& AShader, const TContextShaderSource& ASource,
                                               const std::function<std::uint32_t()>& ACompile);
    static TCompiledShaderCache::TRelease ReleaseCompiledShader(std::uint32_t AHandle);
    // Forgets every cached API shader and returns their names; the backend deletes them.
    static std::vector<std::uint32_t> ClearCompiledShaders();
    // API shaders compiled since the process started (shared ones count once).
    static int CompiledShaderCount();
    // Shader objects that use the API shader AHandle (0: not a cached shader).
    static int CompiledShaderUsers(std::uint32_t AHandle);
    static void ClearPrograms();
    static int ProgramCount();
    virtual std::uint32_t DoCompileShader(TContextShaderKindEx AType, const std::vector<std::uint8_t>& ASource) = 0;

    // ---- shader variables ----
    // By name: the current program looks the name up on every call.
    void SetShaderVariable(const std::string& AName, const TMatrix3D& AMatrix, bool AAsMat4);
    void SetShaderVariableInt(const std::string& AName, const std::int32_t* AValues, int ACount);
    // Sets AName[i].field for each of ACount records in AData, field by field.
    void SetShaderVariableArrayOfStruct(const std::string& AName, const TTypeInfo* AType, int ACount, const void* AData);
    using TContext3D::SetShaderVariable;
    // Through a name kept between draws: looked up once per program, so a draw with the program of
    // the last draw sets its uniforms without any lookup by name.
    void SetShaderVariable(TShaderVariableRef& AVariable, const TVector3D* AValues, int ACount);
    void SetShaderVariable(TShaderVariableRef& AVariable, TTexture* ATexture);
    void SetShaderVariable(TShaderVariableRef& AVariable, const TMatrix3D& AMatrix, bool AAsMat4);
    void SetShaderVariableInt(TShaderVariableRef& AVariable, const std::int32_t* AValues, int ACount);
    void SetShaderVariableArrayOfStruct(TShaderVariableRef& AVariable, const TTypeInfo* AType, int ACount,
                                        const void* AData);

    // ---- lights ----
    // The one light list is the shader records: a record holds all a description does and what
    // engine lights add (ambient, specular, attenuation, intensity). The framework's descriptions
    // are read from it.
    void AddLight(const TLightDescription& ALight);
    void AddLight(const TVelodraShaderLight& ALight);
    // An index outside the list changes nothing.
    void RemoveLight(int AIndex);
    void ClearLights();
    const std::vector<TVelodraShaderLight>& ShaderLights() const { return FShaderLights; }
    int LightCount() const override { return static_cast<int>(FShaderLights.size()); }
    TLightDescription GetLightDescription(int AIndex) const override;

    // ---- drawing with a command: the mesh cache, instances and layers of this one draw ----
    // The framework's drawing chain runs as for any draw (material, render passes); the batch draw
    // takes what ACommand names. Raises when instances are asked for without their matrices.
    void DrawPrimitives(TPrimitivesKind AKind, const void* AVertices, const void* AIndices,
                        const TVertexDeclaration& ADeclaration, std::size_t AVertexSize, int AVertexCount,
                        int AIndexSize, int AIndexCount, TMaterial* AMaterial, float AOpacity,
                        const TVelodraDrawCommand& ACommand);
    void DrawTriangles(const TVertexBuffer& AVertices, const TIndexBuffer& AIndices, TMaterial* AMaterial,
                       float AOpacity, const TVelodraDrawCommand& ACommand);
    using TContext3D::DrawPrimitives;
    using TContext3D::DrawTriangles;

    // ---- scenes ----
    bool BeginSceneRendering();
    void EndSceneRendering();
    virtual bool CanBeginScene() { return true; }

    // ---- render targets ----
    void BindDefaultBuffer();
    void UnbindDefaultBuffer();
    TFrameBufferObject* GetCurrentlyBoundBuffer() const;
    void PushFBO(TFrameBufferObject* ABuffer) { FFBOStack.push_back(ABuffer); }
    // nullptr when the stack is empty.
    TFrameBufferObject* PopFBO();
    int FBOStackDepth() const { return static_cast<int>(FFBOStack.size()); }
    TTexture* GetCurrentTexture() const;
    TTexture* GetDefaultTexture() const;
    void AttachTextureToDefaultBuffer(TTexture* ATexture, TRenderTarget ATarget);
    void AttachTextureToTranslucentBuffer(TTexture* ATexture, TRenderTarget ATarget);
    void LinkDepthBufferToTranslucentBuffer();
    TFrameBufferObject* DefaultFrameBuffer() const { return FDefaultFrameBuf.get(); }
    TFrameBufferObject* DefaultMSFrameBuffer() const { return FDefaultMSFrameBuf.get(); }
    TFrameBufferObject* TranslucentBuffer() const { return FTranslucentBuf.get(); }
    bool IsTranslucentRendering() const { return FTranslucentRendering; }
    // Distance the material shaders fade translucency over (the composite renderer's setting).
    float TranslucentDistance() const { return FTranslucentDistance; }
    void SetTranslucentDistance(float AValue) { FTranslucentDistance = AValue; }
    void SetTranslucentRendering(bool AValue) { FTranslucentRendering = AValue; }

    // ---- render passes ----
    void BeginRenderPass(TRenderPass* APass);
    void EndRenderPass();
    void ResetRenderPasses() { FCurrentPass = nullptr; }
    TRenderPass* GetCurrentRenderPass() const { return FCurrentPass; }
    // Lists a pass (not owned: it is registered in Passes()) once; removing it there takes it off the list.
    void AddIntermediatePass(TRenderPass* APass);
    TRenderPasses& Passes() { return FPasses; }
    bool PreProcessing(TRenderContext* ARenderContext) { return DoProcessing(TRenderPassStage::Pre, ARenderContext); }
    bool PostProcessing(TRenderContext* ARenderContext) { return DoProcessing(TRenderPassStage::Post, ARenderContext); }
    void ExecuteRenderPass(TRenderPass* APass, TRenderContext* ARenderContext);

    // ---- states, blending, shading ----
    void SetContextStates(TContextStates AStates);
    void ClearEx(TClearTargets ATargets, TAlphaColor AColor, float ADepth, int AStencil) { DoClearEx(ATargets, AColor, ADepth, AStencil); }
    void ClearBufferFloat(int ADrawBuffer, const TAlphaColorF& AColor) { DoClearBufferFloat(ADrawBuffer, AColor); }
    static TBlendSetting GetDefaultBlending();
    TBlendSetting GetGlobalBlending() const { return FBlendingBuffers[0]; }
    virtual void SetGlobalBlending(const TBlendSetting& ASetting) = 0;
    TBlendSettings GetBlendings() const { return FBlendingBuffers; }
    void SetBlendings(const TBlendSettings& ASettings);
    TBlendSetting GetBlendingByIndex(int AIndex) const;
    void SetBlendingByIndex(int AIndex, const TBlendSetting& ASetting) { DoSetBlendingByIndex(AIndex, ASetting); }
    virtual void EnableBlendingBuffers() = 0;
    virtual void DisableBlendingBuffers() = 0;
    void SetTwoSidedRendering(TStencilOpEx AFrontFail, TStencilOpEx AFrontZFail, TStencilOpEx AFrontZPass,
                              TStencilOpEx ABackFail, TStencilOpEx ABackZFail, TStencilOpEx ABackZPass,
                              std::uint32_t AFrontMask, std::uint32_t ABackMask) {
        DoSetTwoSidedRendering(AFrontFail, AFrontZFail, AFrontZPass, ABackFail, ABackZFail, ABackZPass, AFrontMask,
                               ABackMask);
    }
    void SetPolygonOffsetFill(TPolygonOffsetFill AMode, float AFactor, float AUnits) { DoSetPolygonOffsetFill(AMode, AFactor, AUnits); }
    void SetSmoothMode(TSmoothTargets ATargets) { DoSetSmoothMode(ATargets); }
    TSmoothTargets SmoothTargets() const { return FSmoothTargets; }
    void SetPointSprites(bool AEnabled) { DoSetPointSprites(AEnabled); }
    void SetPointSpriteTextureMode() { DoSetPointSpriteTextureMode(); }
    virtual std::uint32_t MemoryBarrierFlagToValue(TMemoryBarrierFlag AFlag) const = 0;
    std::uint32_t MemoryBarrierFlagsToValue(TMemoryBarrierFlags AFlags) const;
    virtual void SetMemoryBarrierBits(TMemoryBarrierFlags AFlags) = 0;
    virtual void SetMemoryBarrierBit(TMemoryBarrierFlag AFlag) = 0;
    virtual void FetchMemoryBarrierBit() = 0;
    virtual void SetFlatShading() = 0;
    virtual void SetSmoothShading() = 0;
    virtual void StorePreviousContextSize() = 0;
    virtual void SetContextSize(int AX, int AY, int AWidth, int AHeight) = 0;
    void SetContextSize(const TVelodraContextSize& ASize) { SetContextSize(ASize.X, ASize.Y, ASize.Width, ASize.Height); }
    virtual TVelodraContextSize GetContextSize() const = 0;
    const TVelodraContextSize& PreviousContextSize() const { return FOldViewport; }
    virtual void DrawScreenRectangle(const TAlphaColorF& AColor) = 0;
    void DrawScreenRectangle(TAlphaColor AColor) { DrawScreenRectangle(TAlphaColorF::FromAlphaColor(AColor)); }
    virtual void BeginOrtho(float ALeft, float ARight, float ABottom, float ATop, float ANear, float AFar) = 0;
    void BeginOrtho(const TOrthographicData& AData) { BeginOrtho(AData.Left, AData.Right, AData.Bottom, AData.Top, AData.Near, AData.Far); }
    virtual void EndOrtho() {}
    // The API texture unit for a texture index (1..31), else unit 0.
    virtual std::uint32_t GetTextureByTextureIndex(int AIndex) const = 0;

    // ---- matrices and picking ----
    TMatrix3D CurrentProjectionMatrix() override;
    TMatrix3D CurrentScreenMatrix() override;
    void SetProjectionMatrix(const TMatrix3D& AMatrix) { StoreProjectionMatrix(AMatrix); }
    float NearPlane() const { return FNearPlane; }
    float FarPlane() const { return FFarPlane; }
    void SetPlanes(float ANear, float AFar);
    TPoint3D ScreenToWorld(const TPointF& APoint, TProjectionKind AProjection);

    // ---- clip planes (index clamped to 0..7), frustum, bounds, fog, mesh cache ----
    void ActivateClipPlane(int AIndex, const TPlaneF& APlane);
    void DeactivateClipPlane(int AIndex);
    TPlaneF GetClippingPlane(int AIndex) const;
    bool IsClippingPlaneActive(int AIndex) const;
    const TVelodraFrustum& GetFrustum() const { return FFrustum; }
    void SetFrustum(const TVelodraFrustum& AFrustum);
    const TBoundingBox& GetFrustumBoundary() const { return FFrustumBox; }
    const TBoundingBox& GetSceneBoundary() const { return FBoundary; }
    void SetSceneBoundary(const TBoundingBox& ABox) { FBoundary = ABox; }
    TVelodraFogSettings Fog;
    // The camera of the frame as the viewport began it (passes may draw from other view points).
    const TMatrix3D& OriginalCameraMatrix() const { return FOriginalCameraMatrix; }
    void SetOriginalCameraMatrix(const TMatrix3D& AMatrix) { FOriginalCameraMatrix = AMatrix; }

    // Saves ABitmap as APrefix + time stamp + ".bmp"; returns the file name.
    static std::string SaveBitmapForDebug(const TBitmap& ABitmap, const std::string& APrefix);
    void LogProgramBinding(const std::string& AText, TShaderProgram* AProgram, TTexture* ATexture, int AIndex) const;

protected:
    void InitContext() override;
    void FreeBuffer() override;
    void Resize() override;
    bool DoBeginScene() override;
    void DoEndScene() override;
    void DoDrawPrimitives(TPrimitivesKind AKind, const void* AVertices, const void* AIndices,
                          const TVertexDeclaration& ADeclaration, std::size_t AVertexSize, int AVertexCount,
                          int AIndexSize, int AIndexCount) override;
    void DoSetShaderVariable(const std::string& AName, const TVector3D* AValues, int ACount) override;
    void DoSetShaderVariable(const std::string& AName, TTexture* ATexture) override;
    void DoSetShaderVariable(const std::string& AName, const TMatrix3D& AMatrix) override;

    virtual bool DoProcessing(TRenderPassStage AStage, TRenderContext* ARenderContext);
    virtual void DoApplyMaterial(TMaterial* AMaterial);
    virtual void DoResetMaterial(TMaterial* AMaterial);
    virtual TShaderProgram* DoFindOrCreateProgram(TContextShader* AVertex, TContextShader* AGeometry,
                                                  TContextShader* ATessEvaluation, TContextShader* ATessControl,
                                                  TContextShader* APixel);
    virtual void DoUseProgram(TContextShader* AVertex, TContextShader* AGeometry, TContextShader* ATessEvaluation,
                              TContextShader* ATessControl, TContextShader* APixel);
    // Activates the API's default program (none).
    virtual void ActivateDefaultProgram() = 0;
    virtual void DoSetContextStates(TContextStates AStates) = 0;
    virtual void DoClearEx(TClearTargets ATargets, TAlphaColor AColor, float ADepth, int AStencil) = 0;
    virtual void DoClearBufferFloat(int ADrawBuffer, const TAlphaColorF& AColor) = 0;
    virtual void DoSetBlendingByIndex(int AIndex, const TBlendSetting& ASetting) = 0;
    virtual void DoSetTwoSidedRendering(TStencilOpEx, TStencilOpEx, TStencilOpEx, TStencilOpEx, TStencilOpEx,
                                        TStencilOpEx, std::uint32_t, std::uint32_t) = 0;
    virtual void DoSetPolygonOffsetFill(TPolygonOffsetFill AMode, float AFactor, float AUnits) = 0;
    virtual void DoSetSmoothMode(TSmoothTargets ATargets) = 0;
    virtual void DoSetPointSprites(bool AEnabled) = 0;
    virtual void DoSetPointSpriteTextureMode() = 0;
    virtual void DoSetShaderVariableMat4(const std::string& AName, const TMatrix3D& AMatrix);
    virtual void DoSetShaderVariableInt(const std::string& AName, const std::int32_t* AValues, int ACount);
    virtual void DoSetShaderVariableArrayOfStruct(const std::string& AName, const TTypeInfo* AType,
                                                  const std::uint8_t* AData, int ACount);
    // Raises "Schattierervariable ... nicht gefunden." when the API reports an error.
    void CheckShaderVariableError(const std::string& AName);
    // The command of the draw in progress; an empty one outside DrawPrimitives with a command.
    const TVelodraDrawCommand& CurrentDrawCommand() const;
    // Runs AWork. At design time an exception is logged with AOperation and dropped, so that the
    // designer keeps drawing; at run time it reaches the caller unchanged.
    template <class TWork> static void DropInDesignTime(const char* AOperation, TWork&& AWork) {
        try {
            AWork();
        } catch (...) {
            if (!DesignTime()) throw;
            LogDroppedInDesignTime(AOperation);
        }
    }
    // Logs the exception being handled as dropped at design time.
    static void LogDroppedInDesignTime(const char* AOperation);
    // Runs ASet on the current program (nothing without one or without a context), then checks for
    // an API error under AName; at design time errors are logged and dropped.
    template <class TSet> void SetOnCurrentProgram(const std::string& AName, TSet&& ASet);
    void CreateInstanceBuffer();
    void FreeInstanceBuffer();

    static void CountDraw(std::int64_t AInstances, std::int64_t AVertices, std::int64_t AIndices);

    std::unique_ptr<TFrameBufferObject> FDefaultFrameBuf;
    std::unique_ptr<TFrameBufferObject> FDefaultMSFrameBuf;
    bool FSupportMS = false;
    std::unique_ptr<TFrameBufferObject> FTranslucentBuf;
    bool FTranslucentRendering = false;
    float FTranslucentDistance = 0;
    float FNearPlane = 0.1f;
    float FFarPlane = 10000.0f;
    TBlendSettings FBlendingBuffers{};
    TSmoothTargets FSmoothTargets;
    TVelodraContextSize FOldViewport;
    TMatrix3D FOriginalCameraMatrix;
    TBoundingBox FBoundary;
    TBoundingBox FFrustumBox;
    TVelodraFrustum FFrustum;
    std::vector<TVelodraShaderLight> FShaderLights;
    bool FActivity = false;
    // Owns the passes; a pass it frees must not be drawn again as an intermediate pass.
    TRenderPasses FPasses{[this](TRenderPass* APass) { std::erase(FIntermediatePasses, APass); }};
    TRenderPass* FCurrentPass = nullptr;
    std::vector<TRenderPass*> FIntermediatePasses;
    std::vector<TRenderPass*> FRenderPassStack;
    std::vector<TFrameBufferObject*> FFBOStack;
    bool FDefaultBufferFallbackBind = false;
    // Set only while DrawPrimitives with a command runs.
    const TVelodraDrawCommand* FDrawCommand = nullptr;
    // The per-instance model matrices of instanced draws (attributes 12-15).
    std::unique_ptr<TBufferObject> FInstanceBuffer;
    std::array<TClipPlaneF, 8> FClippingPlanes{};
    std::int32_t FPointOrigin = 0;
    float FPointThreshold = 5.0f;
    float FPointSizeMin = 1.0f;
    float FPointSizeMax = 512.0f;
    std::atomic<std::int32_t> FMultipleSetContextState{0};
    int FSceneBeginCount = 0;
    bool FStatesPushedByScene = false;
};

} // namespace velodra
