/*
 * A base texture registered as a named class. It stores kind, pixel format, data type, wraps,
 * border, mip levels and depth, and derives GL format values and upload sizes from them. Each
 * method that must touch the GPU raises unless a backend subclass overrides it. The factory builds
 * the installed backend class, or this base class when none is installed.
 */
#include "context/Texture.hpp"

#include "platform/comp/ClassRegistration.hpp"
#include "platform/core/Exceptions.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <mutex>

namespace velodra {

VELODRA_IMPLEMENT_CLASS(TVelodraTexture, "Velodra.Texture")

namespace {
[[noreturn]] void NoBackend() { throw Exception("no texture backend is registered"); }

std::mutex& SlotLock() {
    static std::mutex m;
    return m;
}
TVelodraTextureClass& Slot() {
    static TVelodraTextureClass slot;
    return slot;
}
} // namespace

void TVelodraTexture::SetWraps(TTextureWrap AWrapS, TTextureWrap AWrapT, TTextureWrap AWrapR) {
    FWrapS = AWrapS;
    FWrapT = AWrapT;
    FWrapR = AWrapR;
}

void TVelodraTexture::SetFormat(TPixelFormatEx AComponents, TPixelFormatEx AFormat, TVelodraTextureDataType ADataType) {
    FComponents = AComponents;
    FFormat = AFormat;
    FDataType = ADataType;
}

void TVelodraTexture::GetFormatAndType(std::uint32_t& AInternalFormat, std::uint32_t& AFormat,
                                       std::uint32_t& AType) const {
    // The internal format comes from the components alone. The transfer format is the one
    // CompatibleFormat pairs with the requested format.
    AInternalFormat = TPixelFormatExHelper::ToValue(FComponents);
    AFormat = TPixelFormatExHelper::ToValue(TPixelFormatExHelper::CompatibleFormat(FComponents, FFormat));
    AType = TextureDataTypeToValue(FDataType);
    // Depth-stencil images travel packed; the plain integer and float types are refused for them.
    if (AFormat == GL_DEPTH_STENCIL)
        AType = FComponents == TPixelFormatEx::Depth32Stencil8 ? GL_FLOAT_32_UNSIGNED_INT_24_8_REV : GL_UNSIGNED_INT_24_8;
}

void TVelodraTexture::Assign(const TTexture& ASource) {
    // The base part is copied first. The engine fields follow only when the source is also a
    // TVelodraTexture, and self-assignment stops after the base copy.
    TTexture::Assign(ASource);
    if (const auto* src = dynamic_cast<const TVelodraTexture*>(&ASource)) {
        if (src == this) return;
        FKind = src->FKind;
        FComponents = src->FComponents;
        FFormat = src->FFormat;
        FDataType = src->FDataType;
        FWrapS = src->FWrapS;
        FWrapT = src->FWrapT;
        FWrapR = src->FWrapR;
        FBorderColor = src->FBorderColor;
        FAttachedCubeMapFace = src->FAttachedCubeMapFace;
        FStyleEx = src->FStyleEx;
        FMipMapLevels = src->FMipMapLevels;
        FDepth = src->FDepth;
    }
}

// Each of these GPU operations raises through NoBackend on the base class.
void TVelodraTexture::GetBindingAndKind(std::uint32_t&, std::uint32_t&) const { NoBackend(); }
void TVelodraTexture::Clear() { NoBackend(); }
void TVelodraTexture::GenerateMipMap() { NoBackend(); }
std::vector<std::uint8_t> TVelodraTexture::RequestTextureData(int) { NoBackend(); }
void TVelodraTexture::UploadBuffer(const void*) { NoBackend(); }
void TVelodraTexture::UploadCubeMapFace(TVelodraCubeMapFace, const void*, int) { NoBackend(); }
void TVelodraTexture::Upload3DSlice(int, const void*) { NoBackend(); }

std::size_t TVelodraTexture::UploadSize() const {
    // Negative dimensions clamp to 0. For example, 256 × 128 with BytesPerPixel 4 and a data type
    // size of 1 gives 131072.
    std::size_t size = static_cast<std::size_t>(std::max(Width(), 0)) * static_cast<std::size_t>(std::max(Height(), 0)) *
                       static_cast<std::size_t>(TPixelFormatExHelper::BytesPerPixel(
                           TPixelFormatExHelper::CompatibleFormat(FComponents, FFormat))) *
                       static_cast<std::size_t>(TextureDataTypeSize(FDataType));
    // Volume kinds multiply by depth: the size above with depth 8 becomes 1048576.
    if (IsVolumeKind(FKind)) size *= static_cast<std::size_t>(std::max(FDepth, 0));
    return size;
}

void SetVelodraTextureClass(TVelodraTextureClass AClass) {
    std::lock_guard lock(SlotLock());
    Slot() = std::move(AClass);
}

std::unique_ptr<TVelodraTexture> CreateVelodraTexture() {
    TVelodraTextureClass factory;
    {
        std::lock_guard lock(SlotLock());
        factory = Slot();
    }
    // With no class installed, a plain base texture is returned, and its GPU operations raise.
    return factory ? factory() : std::make_unique<TVelodraTexture>();
}

} // namespace velodra
