#pragma once
// The window context classes. TCustomContextWindows owns the one real OpenGL context of the process,
// the shared context: created the first time any context is needed (on the main form's window when
// one was given, else through EGL surfaceless), made current once and never swapped. Every engine
// context (TContextOpenGLWindows) draws into frame buffers of it.
//
// RegisterContextOpenGLWindows (at program start, before the first form) makes TContextOpenGLWindows
// the default context class and fills the backend class slots; UnregisterContextOpenGLWindows (at
// program end) releases the programs, destroys the shared context and undoes the registration.
#include "context/ContextGLES.hpp"
#include "context/NativeGLContext.hpp"

#include <memory>
#include <string>

namespace velodra {

class TCustomContextWindows : public TVelodraContextOpenGLES {
    VELODRA_CLASS(TCustomContextWindows, TVelodraContextOpenGLES)
public:
    // Plain construction, for the shared context object.
    TCustomContextWindows();
    TCustomContextWindows(TWindowHandle AParent, int AWidth, int AHeight, TMultisample AMultisample, bool ADepthStencil);
    TCustomContextWindows(TTexture* ATexture, TMultisample AMultisample, bool ADepthStencil);
    // Sets the shutdown flag; the shared context object also releases the API context.
    ~TCustomContextWindows() override;

    // The window to create the shared context on (a GLFWwindow); nullptr for none.
    static void SetWindowHandle(TWindowHandle AHandle);
    static TWindowHandle WindowHandle();
    static void CreateSharedContext();
    static void DestroySharedContext();
    static TCustomContextWindows* SharedContext();
    static bool ShutdownFlag();
    static int ContextListCount();
    static int MaxVaryingComponents();
    static int MaxVaryingVectors();

    static bool PlatformIsContextAvailable();
    static bool PlatformTextureCompressionAllowed();
    static TContextStyles PlatformStyle() { return {TContextStyle::RenderTargetFlipped}; }
    static int PlatformMaxLightCount() { return 32; }
    // Compiles a shader outside the rendering path and returns its compile log (the first 4096 bytes);
    // the shader object is not kept.
    static std::string CompileShader(TContextShaderKindEx AType, const std::string& ACode);

    bool Valid() override;
    bool HasApiContext() const { return FContext != nullptr; }
    bool OnWindow() const { return FContext && FContext->OnWindow(); }

protected:
    TWindowHandle FHWND = nullptr;
    std::unique_ptr<TNativeGLContext> FContext;
};

class TContextOpenGLWindows : public TCustomContextWindows {
    VELODRA_CLASS(TContextOpenGLWindows, TCustomContextWindows)
public:
    TContextOpenGLWindows(TWindowHandle AParent, int AWidth, int AHeight, TMultisample AMultisample, bool ADepthStencil);
    TContextOpenGLWindows(TTexture* ATexture, TMultisample AMultisample, bool ADepthStencil);
    void AfterConstruction() override;
    bool Valid() override;

protected:
    // For a texture context: the default frame buffer with the texture as render target 0 (and a
    // depth buffer with depth-stencil), and the translucent frame buffer.
    void CreateBuffer() override;
};

// The context class object of TContextOpenGLWindows.
const TVelodraContextClass& ContextOpenGLWindowsClass();

void RegisterContextOpenGLWindows();
void UnregisterContextOpenGLWindows();

} // namespace velodra
