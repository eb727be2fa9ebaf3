/*
 * Holds one process-wide flag saying whether the shared context is current, and drains the GL
 * error queue only while that flag is set. It also maps engine shader, texture, wrap and cube-face
 * enumerations to GL enum values.
 */
#include "context/GLCommon.hpp"

#include <atomic>

namespace velodra::gl {

namespace {
// The flag is atomic so reads from any thread are defined. It starts false, so every call guarded
// by ContextAlive is skipped until the shared context sets it.
std::atomic<bool> Alive{false};
}

bool ContextAlive() { return Alive.load(); }
void SetContextAlive(bool AAlive) { Alive = AAlive; }

std::uint32_t DrainErrors() {
    // With no current context there is no queue to read, so the result is 0.
    if (!ContextAlive()) return 0;
    std::uint32_t result = 0;
    // The bound of 16 keeps the loop finite. The codes are ORed, so GL_INVALID_ENUM (0x0500) and
    // GL_INVALID_VALUE (0x0501) together give 0x0501, and single codes cannot be told apart.
    for (int i = 0; i < 16; ++i) {
        const GLenum e = glGetError();
        if (e == GL_NO_ERROR) break;
        result |= e;
    }
    return result;
}

GLenum ShaderType(TContextShaderKindEx AKind) {
    switch (AKind) {
    case TContextShaderKindEx::VertexShader: return GL_VERTEX_SHADER;
    case TContextShaderKindEx::PixelShader: return GL_FRAGMENT_SHADER;
    case TContextShaderKindEx::GeometryShader: return GL_GEOMETRY_SHADER;
    case TContextShaderKindEx::TessEvalShader: return GL_TESS_EVALUATION_SHADER;
    case TContextShaderKindEx::TessCtrlShader: return GL_TESS_CONTROL_SHADER;
    }
    return GL_FRAGMENT_SHADER;
}

GLenum TextureTarget(TVelodraTextureKind AKind) {
    switch (AKind) {
    case TVelodraTextureKind::Texture2D: return GL_TEXTURE_2D;
    case TVelodraTextureKind::Texture3D:
    case TVelodraTextureKind::ImageTexture3D: return GL_TEXTURE_3D;
    case TVelodraTextureKind::CubeMap: return GL_TEXTURE_CUBE_MAP;
    case TVelodraTextureKind::Array2D: return GL_TEXTURE_2D_ARRAY;
    }
    return GL_TEXTURE_2D;
}

GLenum TextureBindingQuery(TVelodraTextureKind AKind) {
    switch (AKind) {
    case TVelodraTextureKind::Texture2D: return GL_TEXTURE_BINDING_2D;
    case TVelodraTextureKind::Texture3D:
    case TVelodraTextureKind::ImageTexture3D: return GL_TEXTURE_BINDING_3D;
    case TVelodraTextureKind::CubeMap: return GL_TEXTURE_BINDING_CUBE_MAP;
    case TVelodraTextureKind::Array2D: return GL_TEXTURE_BINDING_2D_ARRAY;
    }
    return GL_TEXTURE_BINDING_2D;
}

GLenum WrapValue(TTextureWrap AWrap) {
    switch (AWrap) {
    case TTextureWrap::Clamp: return GL_CLAMP;
    case TTextureWrap::ClampToEdge: return GL_CLAMP_TO_EDGE;
    case TTextureWrap::ClampToBorder: return GL_CLAMP_TO_BORDER;
    case TTextureWrap::Repeated: return GL_REPEAT;
    case TTextureWrap::MirroredRepeat: return GL_MIRRORED_REPEAT;
    }
    return GL_REPEAT;
}

GLenum CubeFaceTarget(TVelodraCubeMapFace AFace) {
    // GL's six face targets are consecutive (+X, -X, +Y, -Y, +Z, -Z), so the face enumeration must
    // follow that order. For example, face value 3 gives NEGATIVE_Y.
    return GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(AFace);
}

} // namespace velodra::gl
