#pragma once
// Engine textures: kinds beyond 2D (3D, cube map, image 3D, 2D array), explicit component, upload
// format and data type, wrap modes per axis, border colour and mip levels. The graphics backend
// installs its texture class in the texture class slot; the GL work lives in that class.
#include "context/PixelFormatEx.hpp"
#include "platform/context/Texture.hpp"
#include "platform/math/Colors.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace velodra {

enum class TVelodraTextureKind : std::uint8_t { Texture2D, Texture3D, CubeMap, ImageTexture3D, Array2D };
using TVelodraTextureWrap = TTextureWrap;
enum class TVelodraCubeMapFace : std::uint8_t { PositiveX, NegativeX, PositiveY, NegativeY, PositiveZ, NegativeZ };

// Whether a kind has a depth (3D image, image 3D, 2D array).
constexpr bool IsVolumeKind(TVelodraTextureKind K) {
    return K == TVelodraTextureKind::Texture3D || K == TVelodraTextureKind::ImageTexture3D ||
           K == TVelodraTextureKind::Array2D;
}

class TVelodraTexture : public TTexture {
    VELODRA_CLASS(TVelodraTexture, TTexture)
public:
    TVelodraTexture() = default;

    TVelodraTextureKind Kind() const { return FKind; }
    void SetKind(TVelodraTextureKind AKind) { FKind = AKind; }
    // The texture unit a program bound it to (-1: none yet).
    std::int32_t TextureUnit() const { return FTextureUnit; }
    void SetTextureUnit(std::int32_t AUnit) { FTextureUnit = AUnit; }
    TPixelFormatEx Components() const { return FComponents; }
    TPixelFormatEx Format() const { return FFormat; }
    TVelodraTextureDataType DataType() const { return FDataType; }
    TTextureWrap WrapS() const { return FWrapS; }
    TTextureWrap WrapT() const { return FWrapT; }
    TTextureWrap WrapR() const { return FWrapR; }
    void SetWraps(TTextureWrap AWrapS, TTextureWrap AWrapT, TTextureWrap AWrapR);
    const TAlphaColorF& BorderColor() const { return FBorderColor; }
    void SetBorderColor(const TAlphaColorF& AColor) { FBorderColor = AColor; }
    // Layers of the volume kinds.
    std::int32_t Depth() const { return FDepth; }
    void SetDepth(std::int32_t ADepth) { FDepth = ADepth; }
    // Styles beyond the framework's texture styles.
    TTextureStyles StyleEx() const { return FStyleEx; }
    void SetStyleEx(TTextureStyles AStyles) { FStyleEx = AStyles; }
    bool ImageAccessable() const { return FImageAccessable; }
    std::int32_t MipMapLevels() const { return FMipMapLevels; }
    void SetMipMapLevels(std::int32_t ALevels) { FMipMapLevels = ALevels; }
    std::int32_t CurrentMipMapLevel() const { return FCurrentMipMapLevel; }
    TVelodraCubeMapFace AttachedCubeMapFace() const { return FAttachedCubeMapFace; }
    void SetAttachedCubeMapFace(TVelodraCubeMapFace AFace) { FAttachedCubeMapFace = AFace; }
    bool IsCompressed() const { return FIsCompressed; }

    // Components, upload format and data type at once.
    void SetFormat(TPixelFormatEx AComponents, TPixelFormatEx AFormat, TVelodraTextureDataType ADataType);
    // API internal format, upload format (made compatible with the components) and data type.
    void GetFormatAndType(std::uint32_t& AInternalFormat, std::uint32_t& AFormat, std::uint32_t& AType) const;
    void Assign(const TTexture& ASource) override;

    // The API texture target and the query that reads its current binding.
    virtual void GetBindingAndKind(std::uint32_t& ABindingQuery, std::uint32_t& ATarget) const;
    // Zeroes every mip level.
    virtual void Clear();
    virtual void GenerateMipMap();
    // The pixels of a mip level in the texture's format and type (empty without an API texture).
    virtual std::vector<std::uint8_t> RequestTextureData(int ALevel = 0);
    // Uploads a whole image (3D kinds: the full volume) / one cube face / one layer of a 3D kind.
    virtual void UploadBuffer(const void* ABuffer);
    virtual void UploadCubeMapFace(TVelodraCubeMapFace ASide, const void* AData, int APitch);
    virtual void Upload3DSlice(int ASlice, const void* ABuffer);

    // Bytes of one full image (x depth for the volume kinds) in the upload format and data type.
    std::size_t UploadSize() const;

private:
    TVelodraTextureKind FKind = TVelodraTextureKind::Texture2D;
    std::int32_t FTextureUnit = -1;
    TPixelFormatEx FComponents = TPixelFormatEx::RGBA8;
    TPixelFormatEx FFormat = TPixelFormatEx::BGRA;
    TVelodraTextureDataType FDataType = TVelodraTextureDataType::dtUnsignedByte;
    TTextureWrap FWrapS = TTextureWrap::Repeated;
    TTextureWrap FWrapT = TTextureWrap::Repeated;
    TTextureWrap FWrapR = TTextureWrap::Repeated;
    TAlphaColorF FBorderColor{0, 0, 0, 0};
    std::int32_t FDepth = 0;
    TTextureStyles FStyleEx;
    bool FImageAccessable = false;
    std::int32_t FMipMapLevels = 0;
    std::int32_t FCurrentMipMapLevel = 0;
    TVelodraCubeMapFace FAttachedCubeMapFace = TVelodraCubeMapFace::PositiveX;
    bool FIsCompressed = false;
};

// The texture class slot: the backend's texture class, or plain engine textures while none is installed.
using TVelodraTextureClass = std::function<std::unique_ptr<TVelodraTexture>()>;
void SetVelodraTextureClass(TVelodraTextureClass AClass);
std::unique_ptr<TVelodraTexture> CreateVelodraTexture();

} // namespace velodra
