#pragma once
// Global illumination of the composite renderer: the scene in voxels, and the light it bounces.
//
// The voxelize pass splats the opaque stage's G-buffer into a cube of voxels, one compute dispatch
// per frame: every texel whose position target holds something (world position xyz, w = 1; the
// stage clears it to 0) writes its albedo into the voxel around that position. The cube is the
// renderer context's scene boundary (the frustum's box when the scene has none), made cubic around
// its centre so that voxels are cubes; its mips are rebuilt after every splat. Without either box
// (nothing drawn yet) the voxels stay empty.
//
// The global-illumination pass draws one full-screen rectangle into a half-float RGBA texture of its
// own (its output texture, which the blur and the composite read): per pixel six cones over the
// normal (the normals target holds world-space unit normals) gather rgb = the albedo seen around,
// times the reflection strength, and a = how enclosed the pixel is (0 open .. 1 enclosed), times the
// shadow strength. The strengths apply here only; the composite adds rgb and darkens by a as it is.
#include "viewport/EmbeddedPasses.hpp"

#include "context/ComputeProgram.hpp"
#include "platform/context/ContextShader.hpp"
#include "platform/math/Points.hpp"

#include <memory>

namespace velodra {

class TVelodraTexture;

class TVelodraRenderPassEmbeddedVoxelize : public TVelodraRenderPassEmbedded {
    VELODRA_CLASS(TVelodraRenderPassEmbeddedVoxelize, TVelodraRenderPassEmbedded)
public:
    // Voxels per axis at most: 128^3 RGBA8 voxels take 8 MiB (9.1 with mips), while the 1024 of the
    // highest detail would take 4 GiB and rebuilding their mips every frame would cost seconds.
    static constexpr int MaxVoxelResolution = 128;

    using TVelodraRenderPassEmbedded::TVelodraRenderPassEmbedded;
    ~TVelodraRenderPassEmbeddedVoxelize() override;

    int GetVoxelSize() const { return FVoxelSize; }
    // Detail 1 .. 7 gives 16 .. 1024 voxels per axis.
    void SetVoxelSizeFromDetail(int ADetail) { FVoxelSize = 8 << ADetail; }
    // Voxels per axis of the voxel texture: the voxel size, capped at MaxVoxelResolution.
    int GetVoxelResolution() const;

    // The G-buffer targets it reads (not owned); without albedo every voxel is white.
    TTexture* GetPositionTexture() const { return FPositionTexture; }
    void SetPositionTexture(TTexture* AValue) { FPositionTexture = AValue; }
    TTexture* GetAlbedoTexture() const { return FAlbedoTexture; }
    void SetAlbedoTexture(TTexture* AValue) { FAlbedoTexture = AValue; }

    // The cube the voxels covered at the last run: lowest corner and side, in world units.
    const TPoint3D& GetVolumeOrigin() const { return FVolumeOrigin; }
    float GetVolumeSide() const { return FVolumeSide; }
    // The 3D texture of the voxels, with mips; nullptr before the first run.
    TVelodraTexture* GetVoxelTexture() const { return FVoxelTexture.get(); }

    // A pass whose one step is Voxelize.
    std::unique_ptr<TRenderPass> CreateRenderPassInstance(TVelodraContext* AContext) override;
    // Clears the voxels, splats the G-buffer into them and rebuilds their mips.
    void Voxelize();

protected:
    void InitDefaults() override;

private:
    // False when the context knows no extent of the scene.
    bool TakeVolumeFrom(const TVelodraContext& AContext);
    void EnsureVoxelTexture();

    int FVoxelSize = 0;
    TTexture* FPositionTexture = nullptr;
    TTexture* FAlbedoTexture = nullptr;
    TPoint3D FVolumeOrigin{-0.5f, -0.5f, -0.5f};
    float FVolumeSide = 1.0f;
    std::unique_ptr<TVelodraTexture> FVoxelTexture;
    std::unique_ptr<TComputeProgram> FProgram;
};

class TGlobalIllumMaterial;

class TGlobalIllumMaterialSource : public TVelodraRenderPassMaterialSource {
public:
    using TVelodraRenderPassMaterialSource::TVelodraRenderPassMaterialSource;

protected:
    std::unique_ptr<TVelodraRenderPassMaterial> CreateMaterial() override;
};

class TGlobalIllumMaterial : public TVelodraRenderPassMaterial {
    VELODRA_CLASS(TGlobalIllumMaterial, TVelodraRenderPassMaterial)
public:
    explicit TGlobalIllumMaterial(TVelodraRenderPassMaterialSource* ASource);
    TContextShader& PixelShader() { return *FPixelShader; }

protected:
    void DoApply(TContext3D& AContext) override;

private:
    std::unique_ptr<TContextShader> FVertexShader;
    std::unique_ptr<TContextShader> FPixelShader;
};

class TVelodraRenderPassEmbeddedGlobalIllum : public TVelodraRenderPassEmbedded {
    VELODRA_CLASS(TVelodraRenderPassEmbeddedGlobalIllum, TVelodraRenderPassEmbedded)
public:
    using TVelodraRenderPassEmbedded::TVelodraRenderPassEmbedded;
    ~TVelodraRenderPassEmbeddedGlobalIllum() override;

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

    // The half-float RGBA texture the pass draws into, the size of the position texture; nullptr
    // before the first run.
    TTexture* GetOutputTexture() const override;
    // Draws into the output texture (at Color_0 of the renderer's frame buffer until EndSetup).
    void BeginSetup(int ACount, TRenderPass* APass) override;
    void EndSetup(int ACount, TRenderPass* APass) override;

protected:
    void InitDefaults() override;
    std::unique_ptr<TVelodraRenderPassMaterialSource> CreateShader() override;

private:
    void EnsureOutputTexture();

    TTexture* FPositionTexture = nullptr;
    TTexture* FNormalsTexture = nullptr;
    TVelodraRenderPassEmbeddedVoxelize* FVoxelGeometry = nullptr;
    float FShadowStrength = 0.4f;
    float FReflectionStrength = 0.0f;
    std::unique_ptr<TVelodraTexture> FOutputTexture;
    // What Color_0 held before BeginSetup, given back in EndSetup.
    TTexture* FReplacedTarget = nullptr;
};

} // namespace velodra
