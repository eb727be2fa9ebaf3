/*
 * Keeps one process-wide OpenGL context object, the shared context, in a file-local state record,
 * and makes every engine context of this backend draw through it. CreateSharedContext builds that
 * object on first demand, on the window given to SetWindowHandle or on none, creates its native
 * context and reads limits from the driver. DestroySharedContext and the destructor tear it down
 * again. Window contexts of TContextOpenGLWindows record their parent window and trigger creation
 * in AfterConstruction, while texture contexts only build frame buffers over their texture. A
 * class object forwards the framework's capability queries and texture and shader hooks to the
 * GLES base, and the register and unregister functions install it and, at the end, free programs
 * and shaders before the shared context goes.
 */
#include "context/ContextGLESWindows.hpp"

#include "context/GLBufferObjects.hpp"
#include "context/GLCommon.hpp"
#include "context/GLDebugOutput.hpp"
#include "context/GLStateCache.hpp"
#include "context/GLShaderProgram.hpp"
#include "context/GLTextures.hpp"
#include "context/ShaderManager.hpp"
#include "platform/comp/ClassRegistration.hpp"
#include "platform/core/Format.hpp"
#include "platform/core/Log.hpp"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace velodra {

VELODRA_IMPLEMENT_CLASS(TCustomContextWindows, "Velodra.Context.GLES.Windows")
VELODRA_IMPLEMENT_CLASS(TContextOpenGLWindows, "Velodra.Context.GLES.Windows")

namespace {

// State behind the static members: the shared context object, the window it is to be created on,
// the flag that stops creation, and the varying limits read once at creation. List owns the
// object; Shared only points into it.
struct TSharedState {
    TCustomContextWindows* Shared = nullptr;
    TWindowHandle Window = nullptr;
    // Set by the destructor of any context object and cleared only by
    // RegisterContextOpenGLWindows; while it is set, CreateSharedContext does nothing.
    bool Shutdown = false;
    int MaxVaryingComponents = 0;
    int MaxVaryingVectors = 0;
    // The objects created as shared contexts; guarded by ListLock.
    std::mutex ListLock;
    std::vector<std::unique_ptr<TCustomContextWindows>> List;
};

// A function-local static, built on the first call from whichever member or free function here
// reaches it first, and the same object for all of them.
TSharedState& Shared() {
    static TSharedState s;
    return s;
}

// Reads one integer limit from the current context; v starts at 0, which is what comes back if the
// query writes nothing.
GLint GetInt(GLenum AName) {
    GLint v = 0;
    glGetIntegerv(AName, &v);
    return v;
}

} // namespace

// ---- TCustomContextWindows ----

TCustomContextWindows::TCustomContextWindows()
    : TVelodraContextOpenGLES(static_cast<TWindowHandle>(nullptr), 0, 0, TMultisample::None, false) {}

TCustomContextWindows::TCustomContextWindows(TWindowHandle AParent, int AWidth, int AHeight, TMultisample AMultisample,
                                             bool ADepthStencil)
    : TVelodraContextOpenGLES(AParent, AWidth, AHeight, AMultisample, ADepthStencil) {}

TCustomContextWindows::TCustomContextWindows(TTexture* ATexture, TMultisample AMultisample, bool ADepthStencil)
    : TVelodraContextOpenGLES(ATexture, AMultisample, ADepthStencil) {}

// Every context object sets the shutdown flag when destroyed, not only the shared one, so once any
// engine context is gone no new shared context is created until the next registration. Only the
// object that Shared points at goes on to release the API context and mark the GL layer dead.
TCustomContextWindows::~TCustomContextWindows() {
    auto& s = Shared();
    s.Shutdown = true;
    if (s.Shared != this) return;
    s.Shared = nullptr;
    FContext.reset(); // makes no context current and releases the API context
    gl::SetContextAlive(false);
    // The state cache is reset so that no entry taken from the released context carries over to a
    // later one.
    gl::ResetStateCache();
}

// The shared context cannot move to a window once it exists: its textures, buffers and programs
// belong to it. A window that arrives too late is refused, so that the program sets its main form's
// window before anything asks for a context, instead of drawing into a context the window never shows.
void TCustomContextWindows::SetWindowHandle(TWindowHandle AHandle) {
    auto& s = Shared();
    // Raises only when a shared context exists, the handle is non-null and it differs from the
    // window the context was created on. Example: with the shared context made on window A,
    // SetWindowHandle(B) raises, while SetWindowHandle(A) and SetWindowHandle(nullptr) pass.
    if (s.Shared && AHandle && AHandle != s.Shared->FHWND) {
        RaiseContextException(nullptr, s.Shared->FHWND
                                           ? "TCustomContextWindows.SetWindowHandle - the shared OpenGL context "
                                             "exists already on another window"
                                           : "TCustomContextWindows.SetWindowHandle - the shared OpenGL context "
                                             "exists already without a window; set the window before the first "
                                             "context is created");
    }
    // Only the window for a future creation is stored; an existing shared context stays where it
    // is.
    s.Window = AHandle;
}
TWindowHandle TCustomContextWindows::WindowHandle() { return Shared().Window; }
TCustomContextWindows* TCustomContextWindows::SharedContext() { return Shared().Shared; }
bool TCustomContextWindows::ShutdownFlag() { return Shared().Shutdown; }
int TCustomContextWindows::MaxVaryingComponents() { return Shared().MaxVaryingComponents; }
int TCustomContextWindows::MaxVaryingVectors() { return Shared().MaxVaryingVectors; }

int TCustomContextWindows::ContextListCount() {
    auto& s = Shared();
    // List is read under ListLock, the same lock that creation and teardown take to change it.
    std::lock_guard lock(s.ListLock);
    return static_cast<int>(s.List.size());
}

void TCustomContextWindows::CreateSharedContext() {
    auto& s = Shared();
    // Returns at once after shutdown or when the object already exists, so callers may call this
    // before every use and only the first call does the work.
    if (s.Shutdown || s.Shared) return;
    try {
        TCustomContextWindows* object = nullptr;
        {
            std::lock_guard lock(s.ListLock);
            // The new object goes into List under ListLock; List owns it, and Shared gets only the
            // raw pointer.
            s.List.push_back(std::make_unique<TCustomContextWindows>());
            object = s.List.back().get();
        }
        // Shared is set before the native context is created, so it can be non-null even when
        // creation throws; that is why PlatformIsContextAvailable checks HasApiContext as well.
        s.Shared = object;
        object->FHWND = s.Window;
        // FHWND is nullptr when no window was set before the first creation; Create receives it
        // either way.
        object->FContext = TNativeGLContext::Create(object->FHWND);
        gl::SetContextAlive(true);
        gl::ResetStateCache();
        // Debug output is installed only with error checks on.
        if (ErrorChecks()) gl::InstallDebugOutput();
        ResetCapabilityCache();
        DebugLog(PlatformGetVendorName());
        DebugLog(PlatformGetRendererName());
        DebugLog(PlatformGetVersion());
        DebugLog(PlatformGetExtensionString());
        // Entry points are resolved by libepoxy on first use.
        SetBlendingBufferCount(GetInt(GL_MAX_DRAW_BUFFERS));
        s.MaxVaryingComponents = GetInt(GL_MAX_VARYING_COMPONENTS);
        s.MaxVaryingVectors = GetInt(GL_MAX_VARYING_VECTORS);
        // Clears any error that the queries above left queued, so the next HasAnyErrors check does
        // not report it.
        gl::DrainErrors();
    } catch (const std::exception& e) {
        // Any std::exception from creation or from the queries is raised again as an
        // initialization exception that carries its text.
        RaiseInitializationException(nullptr, Format("Failed to initialize context: %s", e.what()));
    }
}

void TCustomContextWindows::DestroySharedContext() {
    auto& s = Shared();
    TCustomContextWindows* shared = s.Shared;
    if (!shared) return;
    std::unique_ptr<TCustomContextWindows> doomed;
    {
        std::lock_guard lock(s.ListLock);
        // The shared object is found by pointer identity and moved out of List under the lock. It
        // is destroyed when doomed leaves scope on return, after ListLock is released and after
        // Shared has been cleared.
        const auto it = std::find_if(s.List.begin(), s.List.end(), [&](const auto& p) { return p.get() == shared; });
        if (it != s.List.end()) {
            doomed = std::move(*it);
            s.List.erase(it);
        }
    }
    if (!doomed) delete shared; // not in the list (cannot happen): still released
    s.Shared = nullptr;
}

// Creates the shared context on demand, then returns true only when the object exists and holds an
// API context.
bool TCustomContextWindows::PlatformIsContextAvailable() {
    CreateSharedContext();
    const TCustomContextWindows* shared = SharedContext();
    return shared && shared->HasApiContext();
}

bool TCustomContextWindows::PlatformTextureCompressionAllowed() { return HasExtension("GL_ARB_texture_compression"); }

bool TCustomContextWindows::Valid() { throw Exception("Missing method: TCustomContextWindows.Valid()"); }

std::string TCustomContextWindows::CompileShader(TContextShaderKindEx AType, const std::string& ACode) {
    CreateSharedContext();
    if (!PlatformIsContextAvailable()) return {};
    std::string code = ACode;
    // Only pixel shaders get the precision line. It goes after the first line when the source,
    // past leading blanks, starts with "#version", and at the very start otherwise. Example: in
    // "#version 300 es\nvoid main(){}" the newline is found at 15, so the line is inserted at 16,
    // right after the version line.
    if (AType == TContextShaderKindEx::PixelShader) {
        // The precision line must follow "#version", which has to stay the first line.
        static const std::string precision = std::string("precision highp   float;") + "\r";
        std::size_t at = 0;
        const std::size_t first = code.find_first_not_of(" \t\r\n");
        if (first != std::string::npos && code.compare(first, 8, "#version") == 0) {
            const std::size_t end = code.find('\n', first);
            at = end == std::string::npos ? code.size() : end + 1;
            // A source that is only a version line with no newline gets one appended, and the
            // precision line goes after it at the new end.
            if (end == std::string::npos) code += '\n', at = code.size();
        }
        code.insert(at, precision + "\n");
    }
    const TOpenGLShaderProgram::TCompilation compilation = TOpenGLShaderProgram::Compile(gl::ShaderType(AType), code);
    // Only the log is wanted: the shader object is not kept.
    glDeleteShader(compilation.Shader);
    const std::string& log = compilation.Log;
    const std::string className = "TCustomContextWindows";
    // A failed compile with a log is logged and raised with a message for its shader kind; a
    // failed compile with an empty log falls through to the error-queue check below.
    if (!compilation.Compiled && !log.empty()) {
        DebugLog(log);
        RaiseContextException(nullptr, Format(AType == TContextShaderKindEx::VertexShader
                                                  ? "Vertex-Schattierer für '%s' kann nicht erstellt werden."
                                                  : "Pixel-Schattierer für '%s' kann nicht erstellt werden.",
                                              className));
    }
    if (HasAnyErrors()) RaiseContextException(nullptr, Format("Schattierer für '%s' kann nicht erstellt werden.", className));
    return log.substr(0, 4096);
}

// ---- TContextOpenGLWindows ----

TContextOpenGLWindows::TContextOpenGLWindows(TWindowHandle AParent, int AWidth, int AHeight, TMultisample AMultisample,
                                             bool ADepthStencil)
    : TCustomContextWindows(AParent, AWidth, AHeight, AMultisample, ADepthStencil) {
    // Multisampling is switched off for both window and texture contexts of this class, whatever
    // AMultisample asked for.
    FSupportMS = false;
    // A parent window is recorded for the shared context; this raises when a shared context
    // already exists on a different window.
    if (AParent) SetWindowHandle(AParent);
}

TContextOpenGLWindows::TContextOpenGLWindows(TTexture* ATexture, TMultisample AMultisample, bool ADepthStencil)
    : TCustomContextWindows(ATexture, AMultisample, ADepthStencil) {
    FSupportMS = false;
}

void TContextOpenGLWindows::AfterConstruction() {
    TCustomContextWindows::AfterConstruction();
    // Only window contexts create the shared context at once; a texture context relies on one
    // being there already, and its CreateBuffer does nothing without it.
    if (!Texture()) CreateSharedContext();
}

// Creates the shared context on demand and counts as valid only when it holds an API context.
bool TContextOpenGLWindows::Valid() {
    CreateSharedContext();
    return SharedContext() != nullptr && SharedContext()->HasApiContext();
}

void TContextOpenGLWindows::CreateBuffer() {
    // Window contexts, and texture contexts made while no shared context exists, get no frame
    // buffers here.
    if (!Texture() || !SharedContext()) return;
    FDefaultFrameBuf = CreateFrameBufferObject(this, false, TMultisample::None, this);
    // The texture becomes color target 0 of the default frame buffer, and a depth buffer of the
    // context's size is added only when depth-stencil was requested. The translucent frame buffer
    // gets no attachment here.
    FDefaultFrameBuf->AttachTexture(this, Texture(), TRenderTarget::Color_0);
    if (DepthStencil()) FDefaultFrameBuf->CreateDepthBuffer(Width(), Height());
    FTranslucentBuf = CreateFrameBufferObject(this, false, TMultisample::None, this);
    // Any GL error queued while building both frame buffers is raised with the class name.
    if (HasAnyErrors()) RaiseContextException(this, Format("error: cannot create render buffers %s", ClassName()));
}

// ---- class object and registration ----

namespace {

// Creates TContextOpenGLWindows for a window or a texture and answers the framework's capability
// queries, mostly by forwarding to the GLES base and to the statics of TCustomContextWindows.
class TContextOpenGLWindowsClass : public TVelodraContextClass {
public:
    std::string ClassName() const override { return "TContextOpenGLWindows"; }
    std::unique_ptr<TContext3D> CreateFromWindow(TWindowHandle AParent, int AWidth, int AHeight, TMultisample AMultisample,
                                                 bool ADepthStencil) const override {
        auto c = std::make_unique<TContextOpenGLWindows>(AParent, AWidth, AHeight, AMultisample, ADepthStencil);
        // The constructors do not call AfterConstruction, so it runs here once the object is fully
        // built; this is where a window context creates the shared context.
        c->AfterConstruction();
        return c;
    }
    std::unique_ptr<TContext3D> CreateFromTexture(TTexture* ATexture, TMultisample AMultisample,
                                                  bool ADepthStencil) const override {
        auto c = std::make_unique<TContextOpenGLWindows>(ATexture, AMultisample, ADepthStencil);
        c->AfterConstruction();
        return c;
    }
    void DoInitializeShader(TContextShader& S) const override { TVelodraContextOpenGLES::DoInitializeShader(S); }
    void DoFinalizeShader(TContextShader& S) const override { TVelodraContextOpenGLES::DoFinalizeShader(S); }
    void DoInitializeTexture(TTexture& T) const override { TVelodraContextOpenGLES::DoInitializeTexture(T); }
    void DoFinalizeTexture(TTexture& T) const override { TVelodraContextOpenGLES::DoFinalizeTexture(T); }
    void DoUpdateTexture(TTexture& T, const void* B, int P) const override { TVelodraContextOpenGLES::DoUpdateTexture(T, B, P); }

    bool IsContextAvailable() const override { return TCustomContextWindows::PlatformIsContextAvailable(); }
    // Fixed answers for this backend: GLSL shaders, BGRA pixels and 8 texture units.
    TContextShaderArch ShaderArch() const override { return TContextShaderArch::GLSL; }
    TPixelFormat PixelFormat() const override { return TPixelFormat::BGRA; }
    int TextureUnitCount() const override { return 8; }
    int MaxTextureSize() const override { return TVelodraContextOpenGLES::PlatformMaxTextureSize(); }
    int MaxLightCount() const override { return TCustomContextWindows::PlatformMaxLightCount(); }
    TContextStyles Style() const override { return TCustomContextWindows::PlatformStyle(); }

    bool PlatformHasAnyErrors(std::uint32_t* ACode) const override { return TVelodraContextOpenGLES::PlatformHasAnyErrors(ACode); }
    std::string PlatformGetVendorName() const override { return TVelodraContextOpenGLES::PlatformGetVendorName(); }
    std::string PlatformGetRendererName() const override { return TVelodraContextOpenGLES::PlatformGetRendererName(); }
    std::string PlatformGetVersion() const override { return TVelodraContextOpenGLES::PlatformGetVersion(); }
    std::string PlatformGetExtensionString() const override { return TVelodraContextOpenGLES::PlatformGetExtensionString(); }
    int PlatformDirectStateAccess() const override { return TVelodraContextOpenGLES::PlatformDirectStateAccess(); }
    void PlatformSetTextureFiltering(TTexture& T, TTextureStyles S) const override {
        TVelodraContextOpenGLES::PlatformSetTextureFiltering(T, S);
    }
    void PlatformSetPixelState(int W, int H, int D, int P, int B) const override {
        TVelodraContextOpenGLES::PlatformSetPixelState(W, H, D, P, B);
    }
    void PlatformUnsetPixelState() const override { TVelodraContextOpenGLES::PlatformUnsetPixelState(); }
    int PlatformMaxTexture3DSize() const override { return TVelodraContextOpenGLES::PlatformMaxTexture3DSize(); }
    int PlatformMaxTextureImageUnits() const override { return TVelodraContextOpenGLES::PlatformMaxTextureImageUnits(); }
    int PlatformMaxVertexShaderUniformBlocks() const override {
        return TVelodraContextOpenGLES::PlatformMaxVertexShaderUniformBlocks();
    }
    int PlatformMaxFragmentShaderUniformBlocks() const override {
        return TVelodraContextOpenGLES::PlatformMaxFragmentShaderUniformBlocks();
    }
    int PlatformMaxUniformBlockSize() const override { return TVelodraContextOpenGLES::PlatformMaxUniformBlockSize(); }
    int PlatformMaxDrawBuffers() const override { return TVelodraContextOpenGLES::PlatformMaxDrawBuffers(); }
    bool PlatformTextureCompressionAllowed() const override {
        return TCustomContextWindows::PlatformTextureCompressionAllowed();
    }
};

} // namespace

const TVelodraContextClass& ContextOpenGLWindowsClass() {
    // A function-local static built on the first call; register and unregister both hand this same
    // object to TContextManager.
    static const TContextOpenGLWindowsClass cls;
    return cls;
}

void RegisterContextOpenGLWindows() {
    DebugLog("Registering Velodra3D TContextOpenGLWindows context [at runtime]...");
    // A registration starts the context's life anew, also after an earlier shutdown in this process.
    Shared().Shutdown = false;
    try {
        // Installs the GL buffer, shader program and texture classes, then registers the class as
        // the default. A failure in any step is logged as an error and not raised again, and the
        // steps after it are skipped.
        InstallGLBufferClasses();
        InstallGLShaderProgramClass();
        InstallGLTextureClass();
        TContextManager::RegisterContext(ContextOpenGLWindowsClass(), true);
        DebugLog("Velodra3D TContextOpenGLWindows context registered [at runtime]");
    } catch (const std::exception& e) {
        DebugLog(TLogLevel::Error, e.what());
    }
}

void UnregisterContextOpenGLWindows() {
    DebugLog("Unregistering Velodra3D TContextOpenGLWindows context...");
    // Shaders and programs hold API objects: they go while the API context is still there. Shader
    // objects that outlive this keep names the cache no longer knows, and never delete them.
    TShaderManager::FreeAll();
    TVelodraContext::ClearPrograms();
    // ClearCompiledShaders empties the cache and hands back its handles; each is deleted only
    // while the GL layer reports a live context, and otherwise just dropped.
    for (const std::uint32_t shader : TVelodraContext::ClearCompiledShaders())
        if (gl::ContextAlive()) glDeleteShader(shader);
    // The shared context goes only after programs and shaders, whose API objects depend on it.
    TCustomContextWindows::DestroySharedContext();
    DebugLog("Velodra3D TContextOpenGLWindows context unregistered");
    auto& s = Shared();
    // The remaining objects are swapped out of List under the lock and destroyed after the lock is
    // released.
    std::vector<std::unique_ptr<TCustomContextWindows>> rest;
    {
        std::lock_guard lock(s.ListLock);
        rest.swap(s.List);
    }
    rest.clear();
    // The window belonged to this run; a later start-up sets its own.
    s.Window = nullptr;
    // The class is unregistered last, with the same object that registered it.
    TContextManager::UnregisterContext(ContextOpenGLWindowsClass());
}

} // namespace velodra
