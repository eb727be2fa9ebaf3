#pragma once
// Blurs of the composite renderer: the emissive image and the global illumination, both drawn by
// the shared Gaussian blur (GaussianBlur.hpp).
#include "viewport/GaussianBlur.hpp"

namespace velodra {

// Blurs the emissive texture; amount 1 .. 15 (see GaussianBlurKernel), 0 draws nothing.
class TVelodraRenderPassEmissiveBlur : public TVelodraRenderPassGaussianBlur {
    VELODRA_CLASS(TVelodraRenderPassEmissiveBlur, TVelodraRenderPassGaussianBlur)
public:
    using TVelodraRenderPassGaussianBlur::TVelodraRenderPassGaussianBlur;
    int GetBlurAmount() const { return FBlurAmount; }
    void SetBlurAmount(int AValue) { FBlurAmount = AValue; }
    TTexture* GetEmissiveTexture() const { return FEmissiveTexture; }
    void SetEmissiveTexture(TTexture* AValue) { FEmissiveTexture = AValue; }
    // The blurred emissive image: the emissive texture itself while no blur is drawn.
    TTexture* GetFinalOutputTexture() const { return GetBlurredTexture(); }

    TTexture* GetBlurInput() const override { return FEmissiveTexture; }
    float GetBlurStrength() const override { return static_cast<float>(FBlurAmount); }

private:
    int FBlurAmount = 0;
    TTexture* FEmissiveTexture = nullptr;
};

// Blurs the output of its input pass (the global-illumination controller); amount = softness.
class TVelodraRenderPassGlobalIllumBlur : public TVelodraRenderPassGaussianBlur {
    VELODRA_CLASS(TVelodraRenderPassGlobalIllumBlur, TVelodraRenderPassGaussianBlur)
public:
    using TVelodraRenderPassGaussianBlur::TVelodraRenderPassGaussianBlur;
    float GetBlurAmount() const { return FBlurAmount; }
    void SetBlurAmount(float AValue) { FBlurAmount = AValue; }
    // The blurred illumination; the input pass's output while no blur is drawn, nullptr when that
    // pass has no output.
    TTexture* GetFinalOutputTexture() const { return GetBlurredTexture(); }
    TTexture* GetOutputTexture() const override { return GetBlurredTexture(); }

    TTexture* GetBlurInput() const override;
    float GetBlurStrength() const override { return FBlurAmount; }

private:
    float FBlurAmount = 1.0f;
};

} // namespace velodra
