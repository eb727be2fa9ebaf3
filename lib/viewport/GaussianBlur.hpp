#pragma once
// The separable Gaussian blur the composite renderer's blurs share: a horizontal pass from the input
// into the first of two textures the controller owns, then a vertical pass from that one into the
// second, which is the blurred image. Both textures take the input's size and format, so the blur
// keeps every channel, alpha too. Samples beyond the image repeat its edge texels, and the weights
// add up to one: a uniform image stays as it is and the image's energy is kept.
#include "viewport/EmbeddedPasses.hpp"

#include "platform/context/ContextShader.hpp"

#include <array>
#include <memory>

namespace velodra {

class TVelodraTexture;

// The kernel of one blur pass, in texels.
struct TGaussianBlurKernel {
    int Radius = 0;
    float Sigma = 0.0f;
};

// The kernel for a blur amount: sigma is half the amount and the radius reaches 3 sigma (rounded
// up), where a weight falls below 1.2 % of the centre's. Amount 1 gives sigma 0.5 and radius 2,
// the largest emissive amount 15 gives sigma 7.5 and radius 23. An amount of 0 or less, or one that
// is not a number, blurs nothing (radius 0).
TGaussianBlurKernel GaussianBlurKernel(float AAmount);

class TGaussianBlurMaterial;

class TGaussianBlurMaterialSource : public TVelodraRenderPassMaterialSource {
public:
    using TVelodraRenderPassMaterialSource::TVelodraRenderPassMaterialSource;
    TGaussianBlurMaterial* Material();

protected:
    std::unique_ptr<TVelodraRenderPassMaterial> CreateMaterial() override;
};

class TGaussianBlurMaterial : public TVelodraRenderPassMaterial {
    VELODRA_CLASS(TGaussianBlurMaterial, TVelodraRenderPassMaterial)
public:
    explicit TGaussianBlurMaterial(TVelodraRenderPassMaterialSource* ASource);

    // What the next pass reads, along which axis (0: x, 1: y) and with which kernel.
    void SetPass(TTexture* AInput, int AAxis, const TGaussianBlurKernel& AKernel);
    TTexture* GetInputTexture() const { return FInputTexture; }

protected:
    void DoApply(TContext3D& AContext) override;

private:
    TTexture* FInputTexture = nullptr;
    int FAxis = 0;
    TGaussianBlurKernel FKernel;
    std::unique_ptr<TContextShader> FVertexShader;
    std::unique_ptr<TContextShader> FPixelShader;
};

// The base of the two blur controllers. It draws with a borrowed renderer (the composite renderer
// lends its own); its pass draws nothing while there is no input or the amount blurs nothing.
class TVelodraRenderPassGaussianBlur : public TVelodraRenderPassEmbedded {
    VELODRA_CLASS(TVelodraRenderPassGaussianBlur, TVelodraRenderPassEmbedded)
public:
    using TVelodraRenderPassEmbedded::TVelodraRenderPassEmbedded;
    ~TVelodraRenderPassGaussianBlur() override;

    // The image to blur; nullptr when there is none.
    virtual TTexture* GetBlurInput() const = 0;
    // The blur amount as GaussianBlurKernel takes it.
    virtual float GetBlurStrength() const = 0;
    TGaussianBlurKernel GetKernel() const { return GaussianBlurKernel(GetBlurStrength()); }
    // True when a pass would draw: an input and a kernel that blurs.
    bool HasBlurWork() const;
    // The blurred image once the current input was blurred with a kernel that blurs, else the input
    // itself (nullptr without input).
    TTexture* GetBlurredTexture() const;
    // The pair of textures the passes draw into (nullptr until the first pass ran).
    TVelodraTexture* GetPassTexture(int AIndex) const;

    std::unique_ptr<TRenderPass> CreateRenderPassInstance(TVelodraContext* AContext) override;
    void BeginSetup(int ACount, TRenderPass* APass) override;
    void EndSetup(int ACount, TRenderPass* APass) override;

protected:
    void InitDefaults() override;
    std::unique_ptr<TVelodraRenderPassMaterialSource> CreateShader() override;

private:
    // Makes the pass textures match AInput's size and format.
    void FitPassTextures(const TTexture& AInput);
    TGaussianBlurMaterial* Material();

    std::array<std::unique_ptr<TVelodraTexture>, 2> FPassTextures;
    // The input the second texture holds the blur of.
    const TTexture* FBlurredInput = nullptr;
};

} // namespace velodra
