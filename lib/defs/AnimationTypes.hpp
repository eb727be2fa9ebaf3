#pragma once
// Enumerations and flag sets shared by the animation definitions, their frame cache and the model
// that asks for caching. A key's interpolation kind is the framework's TInterpolationType: the
// definitions and the runtime key animations blend linearly whatever a key carries; the kind is
// kept for documents and importers.
#include "platform/anim/Interpolation.hpp"

#include <cstdint>
#include <initializer_list>

namespace velodra {

// A set of enumeration members in the bits of a byte (bit n = member with ordinal n).
template <class E> class TDefFlags {
public:
    constexpr TDefFlags() = default;
    constexpr TDefFlags(std::initializer_list<E> AMembers) {
        for (E m : AMembers) FBits = static_cast<std::uint8_t>(FBits | Bit(m));
    }
    static constexpr TDefFlags FromBits(std::uint8_t ABits) {
        TDefFlags f;
        f.FBits = ABits;
        return f;
    }

    constexpr bool Contains(E AMember) const { return (FBits & Bit(AMember)) != 0; }
    constexpr TDefFlags& Include(E AMember) {
        FBits = static_cast<std::uint8_t>(FBits | Bit(AMember));
        return *this;
    }
    constexpr TDefFlags& Exclude(E AMember) {
        FBits = static_cast<std::uint8_t>(FBits & ~Bit(AMember));
        return *this;
    }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr std::uint8_t Bits() const { return FBits; }
    constexpr bool operator==(const TDefFlags&) const = default;

private:
    static constexpr std::uint8_t Bit(E AMember) {
        return static_cast<std::uint8_t>(1u << static_cast<unsigned>(AMember));
    }
    std::uint8_t FBits = 0;
};

// How cached frames are stored: the whole vertex records or the positions only, LZ4-compressed or
// pushed to the GPU as they are.
enum class TAnimationCachingFlag : std::uint8_t { AllAttributes = 0, Compressed = 1, VertexPosition = 2 };
using TAnimationCachingFlags = TDefFlags<TAnimationCachingFlag>;

// Progress of frame caching: None -> Started -> Caching -> Cached -> Ready.
enum class TAnimationBufferingState : std::uint8_t { None = 0, Started, Caching, Cached, Ready = 4 };

// How UnifyInterpolators combines a stage's tracks with the referenced node's transform.
enum class TKeyUnifyFlag : std::uint8_t {
    AbsoluteKeyTransform = 0,
    EqualBaseTransformCheck = 1,
    InverseTransform = 2,
    InverseBaseTransform = 3,
    EvaluateGlobalTransform = 4
};
using TKeyUnifyFlags = TDefFlags<TKeyUnifyFlag>;

// Euler order in which UnifyInterpolators reads rotation angles (the engine's rotation orders 0..5).
enum class TUnifyOption : std::uint8_t { EulerXYZ = 0, EulerYXZ, EulerZXY, EulerZYX, EulerYZX, EulerXZY };
using TUnifyOptions = TDefFlags<TUnifyOption>;

// The kind with ordinal AOrdinal (as documents store it); false, and AType untouched, outside 0..10.
constexpr bool TryInterpolationTypeFromOrdinal(std::int64_t AOrdinal, TInterpolationType& AType) {
    if (AOrdinal < 0 || AOrdinal >= InterpolationTypeCount) return false;
    AType = static_cast<TInterpolationType>(AOrdinal);
    return true;
}

// "Linear", "Quadratic", ... ("" for a value outside the enumeration).
const char* InterpolationTypeName(TInterpolationType AType);

} // namespace velodra
