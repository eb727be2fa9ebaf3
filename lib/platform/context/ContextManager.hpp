#pragma once
// The context manager: the registry of 3D context classes and the class-level operations that go
// to the default class. The default class is the first one registered with the default flag (or,
// when no class carries the flag, the first one registered); registering a class again changes
// nothing. Textures and shaders are created, filled and released through the default class, so
// that they need no context object of their own.
#include "platform/context/ContextTypes.hpp"
#include "platform/image/PixelFormat.hpp"

#include <memory>
#include <string>
#include <vector>

namespace velodra {

class TContext3D;
class TContextShader;
class TTexture;
class TTextureBitmap;

// A context class: the constructors of its contexts and its class-level operations.
class TContextClass {
public:
    virtual ~TContextClass() = default;

    virtual std::string ClassName() const = 0;
    // New contexts, fully constructed (TContext3D::AfterConstruction has run).
    virtual std::unique_ptr<TContext3D> CreateFromWindow(TWindowHandle AParent, int AWidth, int AHeight,
                                                         TMultisample AMultisample, bool ADepthStencil) const = 0;
    virtual std::unique_ptr<TContext3D> CreateFromTexture(TTexture* ATexture, TMultisample AMultisample,
                                                          bool ADepthStencil) const = 0;

    virtual void DoInitializeShader(TContextShader&) const {}
    virtual void DoFinalizeShader(TContextShader&) const {}
    virtual void DoInitializeTexture(TTexture&) const {}
    virtual void DoFinalizeTexture(TTexture&) const {}
    virtual void DoUpdateTexture(TTexture&, const void* /*ABits*/, int /*APitch*/) const {}
    // A new, empty bitmap of the texture-bitmap class the contexts of this class draw with.
    virtual std::unique_ptr<TTextureBitmap> CreateTextureBitmap() const;

    virtual bool IsContextAvailable() const { return false; }
    virtual TContextShaderArch ShaderArch() const { return TContextShaderArch::Undefined; }
    virtual TPixelFormat PixelFormat() const { return TPixelFormat::BGRA; }
    virtual int TextureUnitCount() const { return 8; }
    virtual int MaxTextureSize() const { return 0; }
    virtual int MaxLightCount() const { return 8; }
    virtual TContextStyles Style() const { return {}; }
};

class TContextManager {
public:
    // The class object must outlive its registration.
    static void RegisterContext(const TContextClass& AClass, bool ADefault);
    static void UnregisterContext(const TContextClass& AClass);
    static bool IsRegistered(const TContextClass& AClass);
    // nullptr while no class is registered.
    static const TContextClass* DefaultContextClass();

    // Through the default class; raise Exception when no class is registered.
    static std::unique_ptr<TContext3D> CreateContextFromWindow(TWindowHandle AParent, int AWidth, int AHeight,
                                                               TMultisample AMultisample, bool ADepthStencil);
    static std::unique_ptr<TContext3D> CreateContextFromTexture(TTexture* ATexture, TMultisample AMultisample,
                                                                bool ADepthStencil = true);

    // Through the default class; nothing happens while no class is registered (a texture or shader
    // that outlives the registrations has nothing left to release).
    static void InitializeShader(TContextShader& AShader);
    static void FinalizeShader(TContextShader& AShader);
    static void InitializeTexture(TTexture& ATexture);
    static void FinalizeTexture(TTexture& ATexture);
    static void UpdateTexture(TTexture& ATexture, const void* ABits, int APitch);
    // A new texture bitmap of the default class's kind; a plain TTextureBitmap while no class is
    // registered (decoded images stay CPU data until a context needs them).
    static std::unique_ptr<TTextureBitmap> CreateTextureBitmap();
};

} // namespace velodra
