/*
 * Declares the three pieces of the deferred composite pass. The controller's CreateShader makes a
 * TDeferredCompositeMaterialSource, and that source makes the TDeferredCompositeMaterial. The
 * controller's getters and setters all go through Material(), so they may only be used once the
 * controller's shader source exists. The material holds the G-buffer texture pointers and the
 * uniform record that its apply step uploads.
 */
#pragma once
// The deferred composite pass: one full-screen rectangle that merges what the opaque and translucent
// stages of a composite renderer drew (albedo, weighted translucency, coverage, emissive, global
// illumination) into the renderer's composite texture.
#include "viewport/CompositeShaderData.hpp"
#include "viewport/RenderPassController.hpp"

#include "platform/context/ContextShader.hpp"

#include <memory>

namespace velodra {

class TDeferredCompositeMaterial;

// Gives typed access to the material that CreateMaterial builds.
class TDeferredCompositeMaterialSource : public TVelodraRenderPassMaterialSource {
public:
    using TVelodraRenderPassMaterialSource::TVelodraRenderPassMaterialSource;
    TDeferredCompositeMaterial* Material();

protected:
    std::unique_ptr<TVelodraRenderPassMaterial> CreateMaterial() override;
};

// The texture fields are not owned. They are set through the controller's setters and read by name
// when the material is applied.
class TDeferredCompositeMaterial : public TVelodraRenderPassMaterial {
    VELODRA_CLASS(TDeferredCompositeMaterial, TVelodraRenderPassMaterial)
public:
    explicit TDeferredCompositeMaterial(TVelodraRenderPassMaterialSource* ASource);
    ~TDeferredCompositeMaterial() override;

    TTexture* FAlbedoTexture = nullptr;
    TTexture* FTranslucentAlbedoTexture = nullptr;
    TTexture* FAlphaTexture = nullptr;
    TTexture* FPositionTexture = nullptr;
    TTexture* FNormalsTexture = nullptr;
    TTexture* FEmissiveTexture = nullptr;
    // The current program is handed this record's address each time the material is applied and
    // uploads it from there.
    TCompositeShaderData FShaderData;

    // Becomes true the first time the material is applied with a current program, and is never
    // reset.
    bool ShaderDataRegistered() const { return FShaderDataRegistered; }
    TContextShader& VertexShader() { return *FVertexShader; }
    TContextShader& PixelShader() { return *FPixelShader; }

protected:
    void DoApply(TContext3D& AContext) override;

private:
    bool FShaderDataRegistered = false;
    std::unique_ptr<TContextShader> FVertexShader;
    std::unique_ptr<TContextShader> FPixelShader;
};

class TVelodraRenderPassDeferredComposite : public TVelodraRenderPassController {
    VELODRA_CLASS(TVelodraRenderPassDeferredComposite, TVelodraRenderPassController)
public:
    using TVelodraRenderPassController::TVelodraRenderPassController;
    ~TVelodraRenderPassDeferredComposite() override;

    // Every accessor below reaches the material through the shader source, so each call goes
    // through GetValidMaterial.
    TTexture* GetAlbedo() { return Material().FAlbedoTexture; }
    void SetAlbedo(TTexture* AValue) { Material().FAlbedoTexture = AValue; }
    TTexture* GetTranslucentAlbedo() { return Material().FTranslucentAlbedoTexture; }
    void SetTranslucentAlbedo(TTexture* AValue) { Material().FTranslucentAlbedoTexture = AValue; }
    TTexture* GetAlpha() { return Material().FAlphaTexture; }
    void SetAlpha(TTexture* AValue) { Material().FAlphaTexture = AValue; }
    TTexture* GetPosition() { return Material().FPositionTexture; }
    void SetPosition(TTexture* AValue) { Material().FPositionTexture = AValue; }
    TTexture* GetNormals() { return Material().FNormalsTexture; }
    void SetNormals(TTexture* AValue) { Material().FNormalsTexture = AValue; }
    TTexture* GetEmissive() { return Material().FEmissiveTexture; }
    void SetEmissive(TTexture* AValue) { Material().FEmissiveTexture = AValue; }
    // Saturation and emissive blur live in the uniform record, so a change takes effect at the
    // next apply.
    TPoint3D GetSaturation() { return Material().FShaderData.Saturation; }
    void SetSaturation(const TPoint3D& AValue) { Material().FShaderData.Saturation = AValue; }
    int GetEmissiveBlur() { return Material().FShaderData.EmissiveBlur; }
    // Clamped to 0 .. 15.
    void SetEmissiveBlur(int AValue);
    TVelodraRenderPassController* GetGlobalIllumPass() const { return FGlobalIllumPass; }
    void SetGlobalIllumPass(TVelodraRenderPassController* AValue);

    // Marks the controller as one of the composite renderer's own passes.
    bool IsInternalRenderPass() const override { return true; }
    // The composite renderer lends itself to the controller: nothing is created here.
    void CreateRenderer() override { FOwnsRenderer = false; }
    void BeginSetup(int ACount, TRenderPass* APass) override;
    void Notification(TComponent* AComponent, TOperation AOperation) override;

    TDeferredCompositeMaterial& Material();

protected:
    void InitDefaults() override;
    std::unique_ptr<TVelodraRenderPassMaterialSource> CreateShader() override;

private:
    // Not owned. It is set to null by Notification when that pass is removed.
    TVelodraRenderPassController* FGlobalIllumPass = nullptr;
};

} // namespace velodra
