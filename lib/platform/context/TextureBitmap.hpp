#pragma once
// TTextureBitmap: a bitmap that owns a GPU texture of its size. The texture is made on first use;
// UpdateTexture brings it up to date with the pixels (a render-target texture only gets storage,
// since the GPU fills it).
#include "platform/context/Texture.hpp"
#include "platform/image/Bitmap.hpp"

#include <memory>

namespace velodra {

class TTextureBitmap : public TBitmap {
public:
    TTextureBitmap() = default;
    TTextureBitmap(int AWidth, int AHeight, TPixelFormat AFormat = TPixelFormat::BGRA);
    ~TTextureBitmap() override;

    // The texture, created on first use and kept at the bitmap's size.
    TTexture& Texture();
    bool HasTexture() const { return FTexture != nullptr; }
    // Initialises the texture when it has no API name and uploads the pixels when they changed
    // since the last upload.
    void UpdateTexture();
    bool TextureOutdated() const { return FTextureOutdated; }

    // How the texture is sampled outside [0, 1]: set by the sampler of a material's texture,
    // applied by the texture classes that know wrap modes.
    TTextureWrap WrapS = TTextureWrap::ClampToEdge;
    TTextureWrap WrapT = TTextureWrap::ClampToEdge;
    TTextureWrap WrapR = TTextureWrap::ClampToEdge;

    // Pixels, and the wrap modes of another texture bitmap.
    void Assign(const TBitmap& ASource) override;
    std::unique_ptr<TBitmap> Clone() const override;

protected:
    // The texture class of this bitmap.
    virtual std::unique_ptr<TTexture> CreateTexture();
    // Gives the texture the bitmap's settings each time it is handed out.
    virtual void PrepareTexture(TTexture&) {}
    void DoChange() override;
    // Drops the texture (its API name is released).
    void FreeTexture();

private:
    void SyncTextureSize();

    std::unique_ptr<TTexture> FTexture;
    bool FTextureOutdated = true;
};

} // namespace velodra
