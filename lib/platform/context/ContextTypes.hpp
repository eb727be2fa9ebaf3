#pragma once
// Value types of the framework's 3D context: states, clear targets, multisampling, primitive kinds,
// stencil settings, context styles, light descriptions, and the integer rectangle and size that
// render targets are measured in.
#include "platform/core/EnumerationNames.hpp"
#include "platform/math/Colors.hpp"
#include "platform/math/Points.hpp"

#include <cstdint>
#include <initializer_list>

namespace velodra {

// A small set of enumeration values (bit n = ordinal n), for enumerations of up to 32 values.
template <class E> class TEnumSet {
public:
    constexpr TEnumSet() = default;
    constexpr TEnumSet(std::initializer_list<E> AValues) {
        for (E v : AValues) FBits |= Bit(v);
    }
    static constexpr TEnumSet FromBits(std::uint32_t ABits) {
        TEnumSet s;
        s.FBits = ABits;
        return s;
    }
    constexpr bool Contains(E AValue) const { return (FBits & Bit(AValue)) != 0; }
    constexpr TEnumSet& Include(E AValue) { FBits |= Bit(AValue); return *this; }
    constexpr TEnumSet& Exclude(E AValue) { FBits &= ~Bit(AValue); return *this; }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr std::uint32_t Bits() const { return FBits; }
    constexpr TEnumSet operator|(TEnumSet B) const { return FromBits(FBits | B.FBits); }
    constexpr TEnumSet operator&(TEnumSet B) const { return FromBits(FBits & B.FBits); }
    constexpr bool operator==(const TEnumSet&) const = default;

private:
    static constexpr std::uint32_t Bit(E AValue) { return 1u << static_cast<unsigned>(AValue); }
    std::uint32_t FBits = 0;
};

// Each "off" state follows its "on" state, so a recorded set and the backend agree that off wins.
enum class TContextState : std::uint8_t {
    cs2DScene, cs3DScene,
    csZTestOn, csZTestOff,
    csZWriteOn, csZWriteOff,
    csAlphaBlendOn, csAlphaBlendOff,
    csStencilOn, csStencilOff,
    csColorWriteOn, csColorWriteOff,
    csScissorOn, csScissorOff,
    csFrontFace, csBackFace, csAllFace
};
constexpr int ContextStateCount = 17;
using TContextStates = TEnumSet<TContextState>;

enum class TClearTarget : std::uint8_t { Color, Depth, Stencil };
using TClearTargets = TEnumSet<TClearTarget>;

enum class TMultisample : std::uint8_t { None, TwoSamples, FourSamples };
template <> struct TEnumerationNames<TMultisample> {
    static constexpr const char* TypeName = "TMultisample";
    static constexpr std::array<std::string_view, 3> Names{"None", "TwoSamples", "FourSamples"};
};
// Samples of a multisample setting: 0, 2 or 4.
constexpr int MultisampleSamples(TMultisample A) {
    return A == TMultisample::FourSamples ? 4 : A == TMultisample::TwoSamples ? 2 : 0;
}

enum class TPrimitivesKind : std::uint8_t { Points, Lines, Triangles };

enum class TStencilFunc : std::uint8_t { Never, Less, LEqual, Greater, GEqual, Equal, NotEqual, Always };
enum class TStencilOp : std::uint8_t { Keep, Zero, Replace, Increase, Decrease, Invert };

enum class TContextStyle : std::uint8_t { RenderTargetFlipped, Fragile };
using TContextStyles = TEnumSet<TContextStyle>;

enum class TContextShaderArch : std::uint8_t { Undefined, GLSL };

enum class TProjectionKind : std::uint8_t { Camera, Screen };

enum class TLightType : std::uint8_t { Directional, Point, Spot };
template <> struct TEnumerationNames<TLightType> {
    static constexpr const char* TypeName = "TLightType";
    static constexpr std::array<std::string_view, 3> Names{"Directional", "Point", "Spot"};
};

// What a light hands to the context for shading.
struct TLightDescription {
    bool Enabled = true;
    TAlphaColor Color = TAlphaColors::White;
    TLightType LightType = TLightType::Directional;
    float SpotCutOff = 180.0f;
    float SpotExponent = 0.0f;
    TPoint3D Position;
    TPoint3D Direction;
};

// The native window a context draws on; for GLFW forms this is the GLFWwindow.
using TWindowHandle = void*;

struct TSize {
    int Width = 0;
    int Height = 0;
    constexpr bool operator==(const TSize&) const = default;
};

// Pixel rectangle, right and bottom exclusive.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    constexpr int Width() const { return Right - Left; }
    constexpr int Height() const { return Bottom - Top; }
    constexpr bool operator==(const TRect&) const = default;
};

} // namespace velodra
