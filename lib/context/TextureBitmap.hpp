#pragma once
// TVelodraTextureBitmap: a bitmap that owns an engine texture and is used wherever the engine needs a
// render target or a texture it fills itself (composite textures, frame bitmaps, cube maps). It keeps
// the texture's kind, formats, filters, wraps and mip levels, and an upload buffer for images the
// plain bitmap pixels cannot hold (other formats, other data types). Setters take the bitmap's own
// lock, because loaders prepare bitmaps on worker threads.
#include "context/Texture.hpp"
#include "platform/context/TextureBitmap.hpp"

#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

namespace velodra {

enum class TBitmapState : std::uint8_t { bsCreating, bsDestroying, bsUpdating };
using TBitmapStates = TEnumSet<TBitmapState>;

class TVelodraTextureBitmap : public TTextureBitmap {
public:
    TVelodraTextureBitmap();
    TVelodraTextureBitmap(int AWidth, int AHeight);
    ~TVelodraTextureBitmap() override;

    // Batches settings: the upload buffer is validated when the outermost EndSetup runs.
    void BeginSetup();
    void EndSetup();
    // Makes the upload buffer fit the size, format and data type (see the source for when one is held).
    void ValidateBuffer();

    TVelodraTextureKind Kind() const;
    void SetKind(TVelodraTextureKind AKind);
    TPixelFormatEx Format() const;
    // Accepts only base formats (RGB, RGBA, BGR, BGRA, L, LA, Alpha, R, RedInteger, RG, RGInteger,
    // RGBInteger, RGBAInteger, StencilIndex, Depth, DepthStencil); "invalid texture format" otherwise.
    void SetFormat(TPixelFormatEx AFormat);
    TPixelFormatEx Components() const;
    void SetComponents(TPixelFormatEx AComponents);
    TVelodraTextureDataType DataType() const;
    void SetDataType(TVelodraTextureDataType ADataType);
    int Depth3D() const;
    void Set3DSize(int AWidth, int AHeight, int ADepth);
    TVelodraCubeMapFace AttachedCubeMapFace() const;
    void SetAttachedCubeMapFace(TVelodraCubeMapFace AFace);
    TTextureFilter MinFilter = TTextureFilter::Linear;
    TTextureFilter MagFilter = TTextureFilter::Linear;
    TTextureStyles Style;
    TAlphaColorF BorderColor{0, 0, 0, 0};
    int MipMapLevels = 0;
    // While set, Assign keeps this bitmap's components, format and data type.
    bool ProtectFormatSettings = false;
    TBitmapStates BitmapStates() const { return FBitmapStates; }

    // The texture as engine texture, its settings brought up to date.
    TVelodraTexture& GetVelodraTexture();
    // The upload buffer (empty when the bitmap's own pixels are what is uploaded).
    std::span<std::uint8_t> Buffer() { return FBuffer; }

    // Releases the texture and the upload buffer.
    void DestroyResources();
    void Assign(const TBitmap& ASource) override;
    std::unique_ptr<TBitmap> Clone() const override;

    // Uploads ABuffer (at least the texture's upload size) as the whole image.
    void UpdateBuffer(std::span<const std::uint8_t> ABuffer);
    // Uploads layer ASlice of a 3D kind from ABuffer (one layer's bytes).
    void Update3DSlice(int ASlice, std::span<const std::uint8_t> ABuffer);
    // Replaces a face of a cube map with a square, power-of-two bitmap of the same size for every face.
    void UpdateCubeMapFace(TVelodraCubeMapFace ASide, TBitmap& ABitmap);

    // Compression of the upload data is not supported; these only take the lock.
    void Recompress();
    void Decompress();

protected:
    std::unique_ptr<TTexture> CreateTexture() override;
    void PrepareTexture(TTexture& ATexture) override;

private:
    void ApplySettings(TVelodraTexture& ATexture) const;

    mutable std::recursive_mutex FLock;
    TBitmapStates FBitmapStates;
    TVelodraTextureKind FKind = TVelodraTextureKind::Texture2D;
    TPixelFormatEx FComponents = TPixelFormatEx::RGBA8;
    TPixelFormatEx FFormat = TPixelFormatEx::BGRA;
    TVelodraTextureDataType FDataType = TVelodraTextureDataType::dtUnsignedByte;
    int FDepth = 0;
    TVelodraCubeMapFace FAttachedCubeMapFace = TVelodraCubeMapFace::PositiveX;
    int FSettingUp = 0;
    std::vector<std::uint8_t> FBuffer;
};

} // namespace velodra
