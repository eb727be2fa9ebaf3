#pragma once
// The OpenGL engine texture: clearing, mipmaps, read-back and the uploads of texture bitmaps.
#include "context/Texture.hpp"

namespace velodra {

class TOpenGLVelodraTexture : public TVelodraTexture {
    VELODRA_CLASS(TOpenGLVelodraTexture, TVelodraTexture)
public:
    TOpenGLVelodraTexture() = default;
    void GetBindingAndKind(std::uint32_t& ABindingQuery, std::uint32_t& ATarget) const override;
    void Clear() override;
    void GenerateMipMap() override;
    std::vector<std::uint8_t> RequestTextureData(int ALevel = 0) override;
    void UploadBuffer(const void* ABuffer) override;
    void UploadCubeMapFace(TVelodraCubeMapFace ASide, const void* AData, int APitch) override;
    void Upload3DSlice(int ASlice, const void* ABuffer) override;
};

// Fills the texture class slot with the OpenGL texture.
void InstallGLTextureClass();

} // namespace velodra
