#pragma once
// Global illumination of the composite renderer: the scene in voxels, and the light it bounces.
#include "viewport/EmbeddedPasses.hpp"

namespace velodra {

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

} // namespace velodra
