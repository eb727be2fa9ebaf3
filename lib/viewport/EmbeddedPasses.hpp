#pragma once
// The internal passes of a composite renderer beside the deferred composite and FXAA: emissive blur,
// voxelization, global illumination and its blur. The renderer drives them only through their
// settings (enabled, blur amount, input textures, voxel size, voxel geometry, shadow and reflection
// strength, input pass) and their output texture. They hold those settings and make no material yet,
// so their pass instances draw nothing; the program's own settings never switch them on.
#include "viewport/RenderPassController.hpp"

#include <memory>

namespace velodra {

// A controller that lends itself no renderer and whose source makes no material.
class TVelodraRenderPassEmbedded : public TVelodraRenderPassController {
    VELODRA_CLASS(TVelodraRenderPassEmbedded, TVelodraRenderPassController)
public:
    using TVelodraRenderPassController::TVelodraRenderPassController;
    bool IsInternalRenderPass() const override { return true; }
    void CreateRenderer() override { FOwnsRenderer = false; }

protected:
    std::unique_ptr<TVelodraRenderPassMaterialSource> CreateShader() override;
};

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

class TVelodraRenderPassEmbeddedVoxelize : public TVelodraRenderPassEmbedded {
    VELODRA_CLASS(TVelodraRenderPassEmbeddedVoxelize, TVelodraRenderPassEmbedded)
public:
    using TVelodraRenderPassEmbedded::TVelodraRenderPassEmbedded;
    int GetVoxelSize() const { return FVoxelSize; }
    // Detail 1 .. 7 gives 16 .. 1024 voxels per axis.
    void SetVoxelSizeFromDetail(int ADetail) { FVoxelSize = 8 << ADetail; }

private:
    int FVoxelSize = 0;
};

class TVelodraRenderPassEmbeddedGlobalIllum : public TVelodraRenderPassEmbedded {
    VELODRA_CLASS(TVelodraRenderPassEmbeddedGlobalIllum, TVelodraRenderPassEmbedded)
public:
    using TVelodraRenderPassEmbedded::TVelodraRenderPassEmbedded;
    TTexture* GetPositionTexture() const { return FPositionTexture; }
    void SetPositionTexture(TTexture* AValue) { FPositionTexture = AValue; }
    TTexture* GetNormalsTexture() const { return FNormalsTexture; }
    void SetNormalsTexture(TTexture* AValue) { FNormalsTexture = AValue; }
    TVelodraRenderPassEmbeddedVoxelize* GetVoxelGeometry() const { return FVoxelGeometry; }
    void SetVoxelGeometry(TVelodraRenderPassEmbeddedVoxelize* AValue);
    float GetShadowStrength() const { return FShadowStrength; }
    void SetShadowStrength(float AValue) { FShadowStrength = AValue; }
    float GetReflectionStrength() const { return FReflectionStrength; }
    void SetReflectionStrength(float AValue) { FReflectionStrength = AValue; }
    void Notification(TComponent* AComponent, TOperation AOperation) override;

private:
    TTexture* FPositionTexture = nullptr;
    TTexture* FNormalsTexture = nullptr;
    TVelodraRenderPassEmbeddedVoxelize* FVoxelGeometry = nullptr;
    float FShadowStrength = 0.4f;
    float FReflectionStrength = 0.0f;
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
