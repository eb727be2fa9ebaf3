#pragma once
// The FXAA pass: filters the image the deferred composite pass left in the main renderer's composite
// texture into the composite texture of a renderer of its own, which then becomes the image the
// viewport shows. Each iteration after the first reads the previous iteration's result: iterations
// alternate between the renderer's composite texture and a spare texture of the same size, so no
// iteration samples the texture it draws into and the last one always ends in the composite texture.
#include "viewport/RenderPassController.hpp"

#include "platform/context/ContextShader.hpp"

#include <memory>

namespace velodra {

class TFXAAMaterial;

class TFXAAMaterialSource : public TVelodraRenderPassMaterialSource {
public:
    using TVelodraRenderPassMaterialSource::TVelodraRenderPassMaterialSource;
    TFXAAMaterial* Material();

protected:
    std::unique_ptr<TVelodraRenderPassMaterial> CreateMaterial() override;
    // The material reads the input pass's output.
    void DoChange() override;
};

class TFXAAMaterial : public TVelodraRenderPassMaterial {
    VELODRA_CLASS(TFXAAMaterial, TVelodraRenderPassMaterial)
public:
    explicit TFXAAMaterial(TVelodraRenderPassMaterialSource* ASource);

    TTexture* GetInputTexture() const { return FInputTexture; }
    void SetInputTexture(TTexture* ATexture) { FInputTexture = ATexture; }
    TContextShader& VertexShader() { return *FVertexShader; }
    TContextShader& PixelShader() { return *FPixelShader; }

protected:
    void DoApply(TContext3D& AContext) override;

private:
    TTexture* FInputTexture = nullptr;
    std::unique_ptr<TContextShader> FVertexShader;
    std::unique_ptr<TContextShader> FPixelShader;
};

class TVelodraRenderPassFXAA : public TVelodraRenderPassController {
    VELODRA_CLASS(TVelodraRenderPassFXAA, TVelodraRenderPassController)
public:
    using TVelodraRenderPassController::TVelodraRenderPassController;
    ~TVelodraRenderPassFXAA() override;

    bool IsInternalRenderPass() const override { return true; }
    // Forces the flags of a renderer without G-buffer or internal passes.
    void CreateRenderer() override;
    void BeginSetup(int ACount, TRenderPass* APass) override;
    void EndSetup(int ACount, TRenderPass* APass) override;
    // The renderer's composite texture, or GetOutputTexture without renderer.
    TTexture* GetFinalOutputTexture() const;
    // The first iteration's input from now on.
    void SetCompositeInputTexture(TTexture* ATexture);
    TTexture* GetBaseTexture() const { return FBaseTexture; }
    TFXAAMaterial* Material();

protected:
    void InitDefaults() override;
    std::unique_ptr<TVelodraRenderPassMaterialSource> CreateShader() override;

private:
    // The texture iteration AIteration draws into.
    TTexture* IterationTarget(int AIteration);

    TTexture* FBaseTexture = nullptr;
    // The other half of the ping-pong pair, made when two iterations or more run.
    std::unique_ptr<TVelodraTextureBitmap> FSpareTexture;
};

} // namespace velodra
