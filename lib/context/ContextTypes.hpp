#pragma once
// Value types of the engine's render context: blending per draw buffer, smoothing, stencil
// operations, clip planes, memory barriers, shader kinds, fog settings and the light record handed
// to shaders.
#include "platform/gfx/MeshBufferObject.hpp"
#include "platform/context/ContextTypes.hpp"
#include "platform/context/RecordType.hpp"
#include "platform/math/Math3D.hpp"

#include <array>
#include <cstdint>

namespace velodra {

enum class TBlendFactor : std::uint8_t {
    bfZero, bfOne, bfSrcColor, bfOneMinusSrcColor, bfSrcAlpha, bfOneMinusSrcAlpha, bfDstAlpha,
    bfOneMinusDstAlpha, bfDstColor, bfOneMinusDstColor, bfSrcAlphaSaturate
};

enum class TBlendEquationFunc : std::uint8_t { befAdd, befSubtract, befReverseSubtract, befMin, befMax };

#pragma pack(push, 1)
struct TBlendSetting {
    bool Enabled = false;
    TBlendEquationFunc Func = TBlendEquationFunc::befAdd;
    TBlendEquationFunc AlphaFunc = TBlendEquationFunc::befAdd;
    TBlendFactor ColorSource = TBlendFactor::bfZero;
    TBlendFactor ColorDest = TBlendFactor::bfZero;
    TBlendFactor AlphaSource = TBlendFactor::bfZero;
    TBlendFactor AlphaDest = TBlendFactor::bfZero;

    // Enabled, add, One / OneMinusSrcColor / One / OneMinusSrcAlpha.
    static TBlendSetting Create(bool AEnabled = true);
    // Enabled, add, One / OneMinusSrcAlpha for colour and alpha.
    static TBlendSetting CreateForFMX();
    static TBlendSetting Create(bool AEnabled, TBlendEquationFunc AFunc, TBlendFactor AColorSource,
                                TBlendFactor AColorDest, TBlendFactor AAlphaSource, TBlendFactor AAlphaDest);
    // The alpha factors equal the colour factors.
    static TBlendSetting Create(bool AEnabled, TBlendEquationFunc AFunc, TBlendFactor AColorSource,
                                TBlendFactor AColorDest);

    bool operator==(const TBlendSetting&) const = default;
};
#pragma pack(pop)
static_assert(sizeof(TBlendSetting) == 7);

constexpr int MaxBlendingBuffers = 32;
using TBlendSettings = std::array<TBlendSetting, MaxBlendingBuffers>;
static_assert(sizeof(TBlendSettings) == 224);

enum class TSmoothTarget : std::uint8_t { stPoints, stLines, stPolygons };
using TSmoothTargets = TEnumSet<TSmoothTarget>;

enum class TStencilOpEx : std::uint8_t { Keep, Zero, Replace, Increase, Decrease, Invert, IncreaseWrap, DecreaseWrap };

enum class TPolygonOffsetFill : std::uint8_t { pofOffsetFillOn, pofOffsetFillOff };

struct TOrthographicData {
    float Left = 0, Top = 0, Right = 0, Bottom = 0, Near = 0, Far = 0;
};

struct TPlaneF {
    float NX = 0, NY = 0, NZ = 0, D = 0;
    TPoint3D Normal() const { return {NX, NY, NZ}; }
    float Distance() const { return D; }
    TVector3D AsVector() const { return {NX, NY, NZ, D}; }
    bool operator==(const TPlaneF&) const = default;
};

struct TClipPlaneF {
    bool Enabled = false;
    TPlaneF Plane;
};

enum class TMemoryBarrierFlag : std::uint8_t {
    VertexAttribArrayBarrierBit, ElementArrayBarrierBit, UniformBarrierBit, TextureFetchBarrierBit,
    ShaderImageAccessBarrierBit, CommandBarrierBit, PixelBufferBarrierBit, TextureUpdateBarrierBit,
    BufferUpdateBarrierBit, FrameBufferBarrierBit, TransformFeedbackBarrierBit, AtomicCounterBarrierBit,
    ShaderStorageBarrierBit
};
constexpr int MemoryBarrierFlagCount = 13;
using TMemoryBarrierFlags = TEnumSet<TMemoryBarrierFlag>;

enum class TContextShaderKindEx : std::uint8_t { VertexShader, PixelShader, GeometryShader, TessEvalShader, TessCtrlShader };

// Fog-mode bits read by the material shaders.
namespace TFogMode {
constexpr std::uint8_t Linear = 2;
constexpr std::uint8_t Exponential = 4;
constexpr std::uint8_t SquaredExponential = 8;
} // namespace TFogMode

struct TVelodraFogSettings {
    bool Enabled = false;
    std::uint8_t Mode = 0;
    float Density = 0, FogStart = 0, FogEnd = 0;
    TAlphaColorF Color;
};

// The light record of the shaders (std140-friendly: every vector on a 16-byte boundary).
struct TVelodraShaderLight {
    std::int32_t LightType = 0;
    std::uint8_t Reserved1[12] = {};
    TVector3D Position;
    TVector3D Direction;
    TAlphaColorF Ambient;
    TAlphaColorF Diffuse;
    TAlphaColorF Specular;
    TVector3D Scattering;
    float SpotCutoff = 0;
    float SpotCosCutoff = 0;
    float SpotExponent = 0;
    float ConstantAttenuation = 0;
    float LinearAttenuation = 0;
    float QuadraticAttenuation = 0;
    float Intensity = 0;
    std::int32_t Enabled = 0;

    TVelodraShaderLight() = default;
    static TVelodraShaderLight Create(const TLightDescription& ALight);
    bool IsEnabled() const { return Enabled > 0; }
    TLightDescription ToLightDescription() const;

    // Fields in declaration order, for setting arrays of lights field by field.
    static const TTypeInfo& TypeInfo();
};
static_assert(sizeof(TVelodraShaderLight) == 144);

// The viewport rectangle (x, y, width, height) of the graphics API.
struct TVelodraContextSize {
    std::int32_t X = 0, Y = 0, Width = 0, Height = 0;
    bool operator==(const TVelodraContextSize&) const = default;
};

// The stage a render-pass processing step runs in.
enum class TRenderPassStage : std::uint8_t { Pre = 0, Main = 1, Post = 2 };

} // namespace velodra
