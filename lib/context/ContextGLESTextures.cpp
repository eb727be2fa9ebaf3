// Texture creation, upload and release on the context side, and the pixel-store state around uploads.
#include "context/ContextGLES.hpp"

#include "context/GLCommon.hpp"
#include "platform/core/Format.hpp"
#include "platform/core/Log.hpp"
#include "platform/sys/Folders.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace velodra {

namespace {

// Holds the client attribute stack depth read right after each push in PlatformSetPixelState. It
// is one value for the whole process, not one per context.
int ClientAttribDepth = 0;

// GL parameters for one texture. The defaults describe a plain 2D BGRA texture of unsigned bytes,
// 4 bytes per pixel, on unit 0. Engine stays null for textures that are not TVelodraTexture.
struct TTextureSetup {
    GLenum Target = GL_TEXTURE_2D;
    GLenum Query = GL_TEXTURE_BINDING_2D;
    TVelodraTextureKind Kind = TVelodraTextureKind::Texture2D;
    int Unit = 0;
    int Depth = 0;
    GLenum Internal = GL_RGBA8, Format = GL_BGRA, Type = GL_UNSIGNED_BYTE;
    int PixelBytes = 4;
    TVelodraTexture* Engine = nullptr;
};

// Fills the setup from a TVelodraTexture's kind, unit, depth and formats; any other TTexture keeps
// the defaults. A negative unit is clamped to 0, so GL_TEXTURE0 + Unit never falls below the first
// unit.
TTextureSetup SetupOf(TTexture& ATexture) {
    TTextureSetup s;
    if (auto* engine = dynamic_cast<TVelodraTexture*>(&ATexture)) {
        s.Engine = engine;
        s.Kind = engine->Kind();
        s.Target = gl::TextureTarget(s.Kind);
        s.Query = gl::TextureBindingQuery(s.Kind);
        s.Unit = std::max(engine->TextureUnit(), 0);
        s.Depth = engine->Depth();
        std::uint32_t i = 0, f = 0, t = 0;
        engine->GetFormatAndType(i, f, t);
        s.Internal = i;
        s.Format = f;
        s.Type = t;
        s.PixelBytes = TPixelFormatExHelper::BytesPerPixel(engine->Components());
    }
    return s;
}

// Looks up the name by the enum's position, so index 7 gives "dtHalfFloat". Values past the end of
// the table fall back to "dtUnsignedByte".
std::string DataTypeName(TVelodraTextureDataType A) {
    static const char* names[] = {"dtByte",  "dtUnsignedByte", "dtShort",  "dtUnsignedShort", "dtInt",    "dtUnsignedInt",
                                  "dtFloat", "dtHalfFloat",    "dt2Bytes", "dt3Bytes",        "dt4Bytes", "dtDouble"};
    const auto i = static_cast<std::size_t>(A);
    return i < std::size(names) ? names[i] : "dtUnsignedByte";
}

// Gives symbolic formats when the texture is a TVelodraTexture, and raw numeric enums otherwise.
// It always throws through RaiseContextException, which is why callers never continue after it.
[[noreturn]] void RaiseTextureError(TTexture& ATexture, const TTextureSetup& S, std::uint32_t AError) {
    std::string detail;
    if (S.Engine)
        detail = Format("%s (Error = %d) internal-format=%s, format=%s, type=%s", ATexture.ClassName(), AError,
                        TPixelFormatExHelper::ToString(S.Engine->Components()),
                        TPixelFormatExHelper::ToString(
                            TPixelFormatExHelper::CompatibleFormat(S.Engine->Components(), S.Engine->Format())),
                        DataTypeName(S.Engine->DataType()));
    else
        detail = Format("%s (Error = %d) internal-format=%d, format=%d", ATexture.ClassName(), AError, S.Internal, S.Format);
    TVelodraContext::RaiseContextException(&ATexture, Format("Textur für '%s' kann nicht erstellt werden.", detail));
}

// Writes the error together with the driver strings and limits to a file in the common application
// data folder. A failed write is only logged, so the exception that led here still propagates.
void WriteTextureReport(const std::string& AMessage) {
    const std::string text = Format(
        "Error: %s\r\nVendor-Name: %s\r\nRenderer-Name: %s\r\nVersion: %s\r\nExtensions: %s\r\nMaxTextureSize: "
        "%d\r\nMaxTexture3DSize: %d\r\nTextureUnitCount: %d\r\nMaxTextureImageUnits: %d\r\n"
        "MaxVertexShaderUniformBlocks: %d\r\nMaxFragmentShaderUniformBlocks: %d\r\nMaxUniformBlockSize: "
        "%d\r\nMaxDrawBuffers: %d\r\n",
        AMessage, TVelodraContextOpenGLES::PlatformGetVendorName(), TVelodraContextOpenGLES::PlatformGetRendererName(),
        TVelodraContextOpenGLES::PlatformGetVersion(), TVelodraContextOpenGLES::PlatformGetExtensionString(),
        TVelodraContextOpenGLES::PlatformMaxTextureSize(), TVelodraContextOpenGLES::PlatformMaxTexture3DSize(),
        TVelodraContextOpenGLES::PlatformTextureUnitCount(), TVelodraContextOpenGLES::PlatformMaxTextureImageUnits(),
        TVelodraContextOpenGLES::PlatformMaxVertexShaderUniformBlocks(),
        TVelodraContextOpenGLES::PlatformMaxFragmentShaderUniformBlocks(),
        TVelodraContextOpenGLES::PlatformMaxUniformBlockSize(), TVelodraContextOpenGLES::PlatformMaxDrawBuffers());
    const std::filesystem::path file = std::filesystem::path(CommonAppDataFolder()) / "velodra3d.context.log";
    // Truncating keeps only the latest failure. Binary mode writes the \r\n line ends unchanged.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (out) out << text;
    // The stream is checked again after writing, so both a failed open and a failed write are
    // logged.
    if (!out) DebugLog(TLogLevel::Error, "<ERROR> cannot write the context report " + file.string());
}

} // namespace

// Pushes the pixel-store state before changing it; each caller in this file follows it with
// PlatformUnsetPixelState. A row length is set only for non-volume 4-byte data whose pitch is not
// tight. For example, width 100 with pitch 512 gives a row length of 128 pixels. Otherwise,
// alignment 1 and row length 0 read tightly packed rows of any pixel size.
void TVelodraContextOpenGLES::PlatformSetPixelState(int AWidth, int, int ADepth, int APitch, int ABytesPerPixel) {
    if (!gl::ContextAlive()) return;
    // The default-push variant exists only with the EXT extension's entry points.
    if (PlatformDirectStateAccess() == 2000 && epoxy_has_gl_extension("GL_EXT_direct_state_access"))
        glPushClientAttribDefaultEXT(GL_CLIENT_PIXEL_STORE_BIT);
    else
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glGetIntegerv(GL_CLIENT_ATTRIB_STACK_DEPTH, &ClientAttribDepth);
    if (ADepth <= 0 && ABytesPerPixel == 4 && APitch != AWidth * 4) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        // GL_UNPACK_ROW_LENGTH counts pixels, so the byte pitch is divided by the pixel size.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, APitch / ABytesPerPixel);
    } else {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }
}

// Allocates GL storage for the texture without uploading any pixels, and stores the name in the
// texture only if every step succeeds. It returns silently when there is no context, when earlier
// errors exist, or when there is no pixel format. On failure it deletes a name it generated,
// writes the report and rethrows.
void TVelodraContextOpenGLES::DoInitializeTexture(TTexture& ATexture) {
    if (!IsContextAvailable()) return;
    if (HasAnyErrors()) return;
    if (ATexture.PixelFormat() == TPixelFormat::None) return;
    const TTextureSetup s = SetupOf(ATexture);
    GLuint name = ATexture.Handle();
    // Only a name generated here is deleted on failure; a handle the texture already had stays
    // with it.
    const bool generated = name == 0;
    try {
        if (ATexture.IsEmpty() || ATexture.Width() > PlatformMaxTextureSize() || ATexture.Height() > PlatformMaxTextureSize())
            RaiseTextureError(ATexture, s, GL_INVALID_VALUE);
        GLint previous = 0;
        glGetIntegerv(s.Query, &previous);
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(s.Unit));
        if (generated) glGenTextures(1, &name);
        glBindTexture(s.Target, name);
        // Runs on success and on every throw from the inner block, and always leaves unit 0
        // active.
        const auto restore = [&] {
            glBindTexture(s.Target, static_cast<GLuint>(previous));
            glActiveTexture(GL_TEXTURE0);
        };
        try {
            glTexParameteri(s.Target, GL_TEXTURE_WRAP_S, s.Engine ? gl::WrapValue(s.Engine->WrapS()) : GL_REPEAT);
            glTexParameteri(s.Target, GL_TEXTURE_WRAP_T, s.Engine ? gl::WrapValue(s.Engine->WrapT()) : GL_REPEAT);
            if (IsVolumeKind(s.Kind)) glTexParameteri(s.Target, GL_TEXTURE_WRAP_R, gl::WrapValue(s.Engine->WrapR()));

            TTextureStyles styles = ATexture.Style();
            if (s.Engine) styles = styles | s.Engine->StyleEx();
            // Render targets that are not cube maps lose the MipMaps style, so glGenerateMipmap
            // below is skipped for them.
            if (s.Kind != TVelodraTextureKind::CubeMap && styles.Contains(TTextureStyle::RenderTarget))
                styles.Exclude(TTextureStyle::MipMaps);
            if (s.Engine) {
                const TAlphaColorF& b = s.Engine->BorderColor();
                const GLfloat border[4] = {b.R, b.G, b.B, b.A};
                glTexParameterfv(s.Target, GL_TEXTURE_BORDER_COLOR, border);
            }
            PlatformSetTextureFiltering(ATexture, styles);
            // Cube maps get a fixed level range. Errors at this step are raised with their own
            // message, before any storage is allocated.
            if (s.Kind == TVelodraTextureKind::CubeMap) {
                glTexParameteri(s.Target, GL_TEXTURE_BASE_LEVEL, 0);
                glTexParameteri(s.Target, GL_TEXTURE_MAX_LEVEL, 9);
                if (const std::uint32_t e = gl::DrainErrors())
                    throw Exception(Format("failed to create texture storage for cubemap @%d (error = %d)", name, e));
            }

            const int w = ATexture.Width(), h = ATexture.Height();
            // The pitch passed here is the tight row size, so 4-byte pixels never take the
            // row-length branch. The null data pointers below allocate storage only.
            PlatformSetPixelState(w, h, s.Depth, w * s.PixelBytes, s.PixelBytes);
            if (s.Kind == TVelodraTextureKind::CubeMap) {
                // Allocates the six faces in GL's enum order, starting at positive X, each at w x
                // h.
                for (int face = 0; face < 6; ++face)
                    glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, static_cast<GLint>(s.Internal), w, h, 0, s.Format,
                                 s.Type, nullptr);
            } else if (s.Kind == TVelodraTextureKind::Texture2D) {
                glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(s.Internal), w, h, 0, s.Format, s.Type, nullptr);
            } else {
                // Kinds other than cube map and 2D take this branch and get 3D storage.
                glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
                const int levels = s.Engine ? s.Engine->MipMapLevels() : 0;
                if (s.Kind == TVelodraTextureKind::ImageTexture3D && levels > 1) {
                    // Each level at its own size (half the one above, at least 1): levels of the full
                    // size would leave the texture incomplete and cost the base level's memory each.
                    glTexParameteri(s.Target, GL_TEXTURE_BASE_LEVEL, 0);
                    glTexParameteri(s.Target, GL_TEXTURE_MAX_LEVEL, levels - 1);
                    // For example, 256x256x64 with 4 levels gives 256x256x64, 128x128x32, 64x64x16
                    // and 32x32x8.
                    for (int level = 0; level < levels; ++level)
                        glTexImage3D(s.Target, level, static_cast<GLint>(s.Internal), std::max(1, w >> level),
                                     std::max(1, h >> level), std::max(1, s.Depth >> level), 0, s.Format, s.Type,
                                     nullptr);
                } else {
                    glTexImage3D(s.Target, 0, static_cast<GLint>(s.Internal), w, h, s.Depth, 0, s.Format, s.Type, nullptr);
                }
            }
            PlatformUnsetPixelState();
            // Storage errors are raised before mipmaps are generated; the catch below still
            // restores the bindings.
            if (const std::uint32_t e = gl::DrainErrors()) RaiseTextureError(ATexture, s, e);
            if (styles.Contains(TTextureStyle::MipMaps)) glGenerateMipmap(s.Target);
            restore();
            // Errors from mipmap generation or from restoring the bindings are reported here with
            // a shorter message.
            if (const std::uint32_t e = gl::DrainErrors())
                TVelodraContext::RaiseContextException(
                    &ATexture, Format("Textur für '%s' kann nicht erstellt werden.",
                                      Format("%s (Error = %d)", ATexture.ClassName(), e)));
        } catch (...) {
            restore();
            throw;
        }
        ATexture.SetHandle(name);
    } catch (const std::exception& error) {
        // A texture that could not be made keeps no API name, and the report says why.
        if (generated && name != 0) glDeleteTextures(1, &name);
        // Clears the errors the failure left behind, so later GL error checks start clean.
        gl::DrainErrors();
        WriteTextureReport(error.what());
        throw;
    }
}

// Overwrites level 0 of an existing texture with a full-size image taken from ABits at the given
// pitch, then regenerates mipmaps if the style asks for them. It does nothing without a context, a
// handle or data. Bindings are restored before errors are checked, so a failed upload does not
// leave the texture bound.
void TVelodraContextOpenGLES::DoUpdateTexture(TTexture& ATexture, const void* ABits, int APitch) {
    if (!IsContextAvailable() || ATexture.Handle() == 0 || !ABits) return;
    if (HasAnyErrors()) return;
    const TTextureSetup s = SetupOf(ATexture);
    GLint previous = 0;
    glGetIntegerv(s.Query, &previous);
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(s.Unit));
    glBindTexture(s.Target, ATexture.Handle());
    const int w = ATexture.Width(), h = ATexture.Height();
    PlatformSetPixelState(w, h, s.Depth, APitch, s.PixelBytes);
    // The depth is at least 1, so a volume texture with zero depth still uploads one slice. For a
    // cube map, only the face named by AttachedCubeMapFace is written.
    if (IsVolumeKind(s.Kind))
        glTexSubImage3D(s.Target, 0, 0, 0, 0, w, h, std::max(s.Depth, 1), s.Format, s.Type, ABits);
    else if (s.Kind == TVelodraTextureKind::CubeMap)
        glTexSubImage2D(gl::CubeFaceTarget(s.Engine->AttachedCubeMapFace()), 0, 0, 0, w, h, s.Format, s.Type, ABits);
    else
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, s.Format, s.Type, ABits);
    PlatformUnsetPixelState();
    TTextureStyles styles = ATexture.Style();
    if (s.Engine) styles = styles | s.Engine->StyleEx();
    if (styles.Contains(TTextureStyle::MipMaps)) glGenerateMipmap(s.Target);
    glBindTexture(s.Target, static_cast<GLuint>(previous));
    glActiveTexture(GL_TEXTURE0);
    if (const std::uint32_t e = gl::DrainErrors()) RaiseTextureError(ATexture, s, e);
}

// Deletes the GL texture only when it has a name and the context is alive. The handle is reset to
// 0 in every case, so a texture whose context is gone does not keep a dead name.
void TVelodraContextOpenGLES::DoFinalizeTexture(TTexture& ATexture) {
    const GLuint name = ATexture.Handle();
    if (name != 0 && gl::ContextAlive()) {
        glDeleteTextures(1, &name);
        ATexture.SetHandle(0);
        // The handle is already zero before the error check, so a throw here cannot leave it
        // naming a deleted texture.
        if (gl::DrainErrors() != 0)
            RaiseContextException(&ATexture, Format("Fehler im Kontext: Methode='%s'.", "DoFinalizeTexture"));
    }
    ATexture.SetHandle(0);
}

} // namespace velodra
