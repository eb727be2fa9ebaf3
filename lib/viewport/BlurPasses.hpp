#pragma once
// Blurs of the composite renderer: the emissive image and the global illumination.
#include "viewport/EmbeddedPasses.hpp"

namespace velodra {

class TVelodraRenderPassEmissiveBlur : public TVelodraRenderPassEmbedded {
    VELODRA_CLASS(TVelodraRenderPassEmissiveBlur, TVelodraRenderPassEmbedded)
public:
    using TVelodraRenderPassEmbedded::TVelodraRenderPassEmbedded;
    int GetBlurAmount() const { return FBlurAmount; }
    void SetBlurAmount(int AValue) { FBlurAmount = AValue; }
    TTexture* GetEmissiveTexture() const { return FEmissiveTexture; }
    void SetEmissiveTexture(TTexture* AValue) { FEmissiveTexture = AValue; }
    // The blurred emissive image: the emissive texture itself while no blur is drawn.
    TTexture* GetFinalOutputTexture() const { return FEmissiveTexture; }

private:
    int FBlurAmount = 0;
    TTexture* FEmissiveTexture = nullptr;
};

class TVelodraRenderPassGlobalIllumBlur : public TVelodraRenderPassEmbedded {
    VELODRA_CLASS(TVelodraRenderPassGlobalIllumBlur, TVelodraRenderPassEmbedded)
public:
    using TVelodraRenderPassEmbedded::TVelodraRenderPassEmbedded;
    float GetBlurAmount() const { return FBlurAmount; }
    void SetBlurAmount(float AValue) { FBlurAmount = AValue; }

private:
    float FBlurAmount = 1.0f;
};

} // namespace velodra
