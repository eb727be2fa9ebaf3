/*
 * Implements the OpenGL texture on top of the base texture's size, kind, format and style
 * accessors. Each operation takes its transfer formats and bytes per pixel from TransferOf and
 * binds the texture on its unit through a TBoundTexture scope for its GL calls. It then drains
 * OpenGL errors. The upload methods create the texture on first use and leave unit 0 active when
 * they return, and InstallGLTextureClass makes this the class the texture factory creates.
 */
#include "context/GLTextures.hpp"

#include "context/Context.hpp"
#include "context/GLCommon.hpp"
#include "platform/comp/ClassRegistration.hpp"
#include "platform/core/Exceptions.hpp"
#include "platform/core/Format.hpp"

#include <algorithm>

namespace velodra {

VELODRA_IMPLEMENT_CLASS(TOpenGLVelodraTexture, "Velodra.Context.GLES")

namespace {

struct TTransfer {
    GLenum Internal, Format, Type;
    int PixelBytes; // bytes one pixel takes in client memory
};

// Bytes per pixel are those of the upload format times the size of one element, so a 4-byte format
// with 2-byte elements gives 8. Depth-stencil transfers are packed and take 8 bytes for
// Depth32Stencil8 and 4 otherwise.
TTransfer TransferOf(const TVelodraTexture& T) {
    std::uint32_t internal = 0, format = 0, type = 0;
    T.GetFormatAndType(internal, format, type);
    const TPixelFormatEx upload = TPixelFormatExHelper::CompatibleFormat(T.Components(), T.Format());
    int bytes = TPixelFormatExHelper::BytesPerPixel(upload) * TextureDataTypeSize(T.DataType());
    if (format == GL_DEPTH_STENCIL) bytes = T.Components() == TPixelFormatEx::Depth32Stencil8 ? 8 : 4;
    return {internal, format, type, bytes};
}

// Extent of a mip level, never below 1: a width of 100 is 12 at level 3 and 1 at level 7.
int LevelSize(int ASize, int ALevel) { return std::max(ASize >> ALevel, 1); }

// Binds the texture on its unit for the lifetime of the scope and restores what was bound.
class TBoundTexture {
public:
    // Members initialise in declaration order, so FUnit is set first and the comma expression
    // activates that unit before TScopedTexture binds the handle. A negative unit falls back to
    // unit 0.
    explicit TBoundTexture(const TVelodraTexture& T)
        : FUnit(GL_TEXTURE0 + static_cast<GLenum>(std::max(T.TextureUnit(), 0))),
          FTexture(gl::TextureTarget(T.Kind()), gl::TextureBindingQuery(T.Kind()), (glActiveTexture(FUnit), T.Handle())) {}
    ~TBoundTexture() = default;

private:
    GLenum FUnit;
    gl::TScopedTexture FTexture;
};

void RaiseUploadError(const TVelodraTexture& T) {
    TVelodraContext::RaiseContextException(nullptr, velodra::Format("Cannot upload texture for %s", T.ClassName()));
}

} // namespace

void TOpenGLVelodraTexture::GetBindingAndKind(std::uint32_t& ABindingQuery, std::uint32_t& ATarget) const {
    ABindingQuery = gl::TextureBindingQuery(Kind());
    ATarget = gl::TextureTarget(Kind());
}

void TOpenGLVelodraTexture::Clear() {
    if (Handle() == 0) return;
    const TTransfer t = TransferOf(*this);
    const int levels = std::max(MipMapLevels(), 1);
    // epoxy reports version 4.4 as 44. glClearTexImage with null data sets each level to zero
    // without binding the texture.
    if (epoxy_gl_version() >= 44 || epoxy_has_gl_extension("GL_ARB_clear_texture")) {
        for (int level = 0; level < levels; ++level) glClearTexImage(Handle(), level, t.Format, t.Type, nullptr);
        return;
    }
    const int depth = IsVolumeKind(Kind()) ? std::max(Depth(), 1) : 1;
    // Fallback path: a zero buffer the size of the whole image, with unpack alignment 1 so OpenGL
    // reads rows without padding. Alignment 4, the OpenGL default, is put back afterwards.
    const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(Width()) * Height() * depth * t.PixelBytes, 0);
    TBoundTexture bound(*this);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Cube maps clear each of the six faces at level 0, and the other kinds clear only the current
    // mip level.
    if (Kind() == TVelodraTextureKind::CubeMap) {
        for (int face = 0; face < 6; ++face)
            glTexSubImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, 0, 0, Width(), Height(), t.Format, t.Type, zeros.data());
    } else if (IsVolumeKind(Kind())) {
        glTexSubImage3D(gl::TextureTarget(Kind()), CurrentMipMapLevel(), 0, 0, 0, Width(), Height(), depth, t.Format, t.Type,
                        zeros.data());
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, CurrentMipMapLevel(), 0, 0, Width(), Height(), t.Format, t.Type, zeros.data());
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

void TOpenGLVelodraTexture::GenerateMipMap() {
    if (Handle() == 0) return;
    TBoundTexture bound(*this);
    glGenerateMipmap(gl::TextureTarget(Kind()));
    if (const std::uint32_t e = gl::DrainErrors()) throw Exception(velodra::Format("failed to request texture data [error = %d]", e));
}

std::vector<std::uint8_t> TOpenGLVelodraTexture::RequestTextureData(int ALevel) {
    if (Handle() == 0) return {};
    // Kinds whose ordinal exceeds 4 are rejected before anything is bound.
    if (static_cast<int>(Kind()) > 4) throw Exception("failed to request texture data - unsupported texture kind");
    if (ALevel < 0) throw EArgumentOutOfRangeException(velodra::Format("invalid mip level %d", ALevel));
    const TTransfer t = TransferOf(*this);
    // Sized by what the transfer writes, so the read can never overrun the result.
    std::size_t size = static_cast<std::size_t>(LevelSize(Width(), ALevel)) * LevelSize(Height(), ALevel) * t.PixelBytes;
    // Layers of a 2D array keep their count at every level, while a 3D depth halves with the level
    // like width and height. For a 256x64x8 3D texture at level 2 the buffer holds 64x16x2 pixels.
    if (IsVolumeKind(Kind())) size *= static_cast<std::size_t>(std::max(Kind() == TVelodraTextureKind::Array2D ? Depth() : LevelSize(Depth(), ALevel), 1));
    std::vector<std::uint8_t> data(size);
    TBoundTexture bound(*this);
    // With no pixel pack buffer bound, the last argument of glGetTexImage is a client address
    // rather than a buffer offset. Pack alignment 1 keeps rows unpadded so the data matches the
    // computed size.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // A cube map is read face by face: the attached face.
    const GLenum target = Kind() == TVelodraTextureKind::CubeMap ? gl::CubeFaceTarget(AttachedCubeMapFace())
                                                                : gl::TextureTarget(Kind());
    glGetTexImage(target, ALevel, t.Format, t.Type, data.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    if (const std::uint32_t e = gl::DrainErrors()) throw Exception(velodra::Format("failed to request texture data [error = %d]", e));
    return data;
}

void TOpenGLVelodraTexture::UploadBuffer(const void* ABuffer) {
    // The texture is created on its first upload, and a handle that is still 0 afterwards is
    // reported as an upload error.
    if (Handle() == 0) Initialize();
    if (Handle() == 0) RaiseUploadError(*this);
    const TTransfer t = TransferOf(*this);
    {
        TBoundTexture bound(*this);
        // The pixel state describes tightly packed rows of Width() * PixelBytes bytes, and depth
        // is 0 for non-volume kinds.
        TVelodraContext::SetPixelState(Width(), Height(), IsVolumeKind(Kind()) ? Depth() : 0, Width() * t.PixelBytes, t.PixelBytes);
        const GLenum target = gl::TextureTarget(Kind());
        // Volume kinds specify the whole image with glTexImage3D, while the others replace level 0
        // of storage that must already exist.
        if (IsVolumeKind(Kind()))
            glTexImage3D(target, 0, static_cast<GLint>(t.Internal), Width(), Height(), Depth(), 0, t.Format, t.Type, ABuffer);
        else
            glTexSubImage2D(target, 0, 0, 0, Width(), Height(), t.Format, t.Type, ABuffer);
        TVelodraContext::UnsetPixelState();
        // Upload errors are drained before filtering and mipmaps, so they are reported as upload
        // failures and not under a later step.
        if (gl::DrainErrors() != 0) RaiseUploadError(*this);
        const TTextureStyles styles = Style() | StyleEx();
        TVelodraContext::DoSetTextureFiltering(*this, styles);
        if (styles.Contains(TTextureStyle::MipMaps)) {
            glGenerateMipmap(target);
            if (const std::uint32_t e = gl::DrainErrors())
                throw Exception(velodra::Format("failed to generate mipmaps by UpdateBuffer (Error = %d)", e));
        }
    }
    // Runs after the scope has ended, leaving unit 0 active for the code that follows.
    glActiveTexture(GL_TEXTURE0);
}

void TOpenGLVelodraTexture::UploadCubeMapFace(TVelodraCubeMapFace ASide, const void* AData, int APitch) {
    if (Kind() != TVelodraTextureKind::CubeMap) throw Exception("invalid texture type - cube map expected");
    if (Handle() == 0) Initialize();
    if (Handle() == 0) RaiseUploadError(*this);
    {
        TBoundTexture bound(*this);
        // The face data is always BGRA bytes, 4 per pixel, with APitch as the caller's row stride.
        TVelodraContext::SetPixelState(Width(), Height(), 0, APitch, 4);
        glTexSubImage2D(gl::CubeFaceTarget(ASide), 0, 0, 0, Width(), Height(), GL_BGRA, GL_UNSIGNED_BYTE, AData);
        TVelodraContext::UnsetPixelState();
        if (gl::DrainErrors() != 0) RaiseUploadError(*this);
    }
    glActiveTexture(GL_TEXTURE0);
}

void TOpenGLVelodraTexture::Upload3DSlice(int ASlice, const void* ABuffer) {
    if (!IsVolumeKind(Kind())) throw Exception("invalid texture type - 3D texture expected");
    if (Handle() == 0) Initialize();
    if (Handle() == 0) RaiseUploadError(*this);
    const TTransfer t = TransferOf(*this);
    {
        TBoundTexture bound(*this);
        // Depth 1 in the pixel state matches the single layer sent below.
        TVelodraContext::SetPixelState(Width(), Height(), 1, Width() * t.PixelBytes, t.PixelBytes);
        // Exactly one layer: the one at depth ASlice.
        glTexSubImage3D(gl::TextureTarget(Kind()), 0, 0, 0, ASlice, Width(), Height(), 1, t.Format, t.Type, ABuffer);
        TVelodraContext::UnsetPixelState();
        if (gl::DrainErrors() != 0) RaiseUploadError(*this);
        // When the styles ask for mipmaps, they are rebuilt from level 0 after every slice.
        if ((Style() | StyleEx()).Contains(TTextureStyle::MipMaps)) {
            glGenerateMipmap(gl::TextureTarget(Kind()));
            if (const std::uint32_t e = gl::DrainErrors())
                throw Exception(velodra::Format("failed to generate mipmaps by Update3DSlice (Error = %d)", e));
        }
    }
    glActiveTexture(GL_TEXTURE0);
}

void InstallGLTextureClass() {
    // The registered factory returns a new TOpenGLVelodraTexture on each call.
    SetVelodraTextureClass([] { return std::make_unique<TOpenGLVelodraTexture>(); });
}

} // namespace velodra
