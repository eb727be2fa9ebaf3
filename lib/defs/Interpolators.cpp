/*
 * Implements the interpolator tracks: the type-independent key search and size accounting, the
 * generic key-list operations of TInterpolatorDef<T>, and each concrete track's blend, TValue
 * conversion and text hooks, ending with explicit instantiation of the six key and track
 * templates. AddKey, AddKeys and AddKeyValue check times against the last stored key before
 * appending, so keys added through them come in non-decreasing time order. NormalizeKeyTimeValues
 * rescales absolute times to fractions of Duration. ComputeInterpolatedKey then finds the
 * bracketing pair with FindKeys and passes the local factor to the class's BlendKeyValues.
 */
#include "defs/Interpolators.hpp"

#include "defs/KeyValueText.hpp"
#include "defs/TrackPlayback.hpp"
#include "platform/core/Format.hpp"
#include "platform/core/Text.hpp"

#include <cmath>
#include <limits>

namespace velodra {

namespace {

// The value a default-constructed key starts with: all four quaternion components zero, the zero
// matrix, and T{} for every other type (empty arrays for the vector tracks).
template <class T> T ZeroKeyValue() {
    if constexpr (std::is_same_v<T, TQuaternion3D>) {
        return TQuaternion3D(0.0f, 0.0f, 0.0f, 0.0f);
    } else if constexpr (std::is_same_v<T, TMatrix3D>) {
        return TMatrix3D::Zero();
    } else {
        return T{};
    }
}

// The stored type is checked before AsType runs, so a mismatch raises EInvalidCast naming the
// track class and the expected type.
template <class T> T ValueOfKind(const TValue& AValue, const char* AClassName, const char* ATypeName) {
    if (!AValue.IsType<T>()) {
        throw EInvalidCast(Format("%s: a key value of type %s was expected", AClassName, ATypeName));
    }
    return AValue.AsType<T>();
}

// A key time that can follow APrevious (NaN for an empty track).
void CheckKeyTime(float AKey, float APrevious) {
    if (!std::isfinite(AKey)) throw Exception("failed to add interpolator key - key time is not a finite number");
    if (AKey < APrevious) {
        throw Exception(Format("failed to add interpolator key - key time %s lies before the previous key time %s",
                               FloatToStrF(AKey), FloatToStrF(APrevious)));
    }
}

// Scale, rotation and translation of a matrix built as Scaling x Rotation x Translation.
struct TTransformParts {
    TPoint3D Translation;
    TPoint3D Scale;
    TQuaternion3D Rotation;
};

// Translation comes from row 3, and each axis scale is the length of rows 0 to 2. Each row divided
// by its length gives the rotation: row 0 = (2, 0, 0) yields Scale.X = 2 and rotation row (1, 0,
// 0).
TTransformParts SplitTransform(const TMatrix3D& M) {
    TTransformParts parts;
    parts.Translation = M.Row(3);
    TMatrix3D rotation;
    float* scale[3] = {&parts.Scale.X, &parts.Scale.Y, &parts.Scale.Z};
    for (int row = 0; row < 3; ++row) {
        const TPoint3D axis = M.Row(row);
        const float length = axis.Length();
        *scale[row] = length;
        // A collapsed axis has no direction to take the rotation from; the identity's axis stands in.
        if (length > 1e-12f) {
            for (int col = 0; col < 3; ++col) rotation(row, col) = M(row, col) / length;
        }
    }
    parts.Rotation = TQuaternion3D::FromMatrix(rotation);
    return parts;
}

// Carry the four components unchanged in X, Y, Z, W order, so quaternions can pass through
// SphericalKeyInterpolation.
TVector3D AsVector(const TQuaternion3D& Q) { return {Q.X, Q.Y, Q.Z, Q.W}; }
TQuaternion3D AsQuaternion(const TVector3D& V) { return {V.X, V.Y, V.Z, V.W}; }

// Through the rotation matrix and back: a unit quaternion (a zero one becomes the identity).
TQuaternion3D NormalizedRotation(const TQuaternion3D& Q) { return TQuaternion3D::FromMatrix(Q.ToMatrix()); }

} // namespace

// Ordinals at or above InterpolationTypeCount give an empty string; the unsigned cast sends
// negative ordinals there too.
const char* InterpolationTypeName(TInterpolationType AType) {
    static constexpr const char* Names[InterpolationTypeCount] = {"Linear",  "Quadratic",  "Cubic",       "Quartic",
                                                                  "Quintic", "Sinusoidal", "Exponential", "Circular",
                                                                  "Elastic", "Back",       "Bounce"};
    const auto ordinal = static_cast<unsigned>(AType);
    return ordinal < static_cast<unsigned>(InterpolationTypeCount) ? Names[ordinal] : "";
}

// Example: A = (0, 0, 0, 1), B = (0, 0, 0.7071, 0.7071), factor 0.5: c ≈ 0.7071, angle ≈ 0.7854,
// sine ≈ 0.7071, both weights ≈ 0.5412, result ≈ (0, 0, 0.3827, 0.9239).
TVector3D SphericalKeyInterpolation(const TVector3D& A, const TVector3D& B, float AFactor) {
    float c = A.X * B.X + A.Y * B.Y + A.Z * B.Z + A.W * B.W;
    float sign = 1.0f;
    // q and -q are the same rotation, so negating b's weight makes the blend take the shorter arc.
    if (c < 0.0f) {
        c = -c;
        sign = -1.0f;
    }
    // min(1, c) keeps acos defined when rounding pushes the dot product just above 1.
    const float angle = std::acos(std::min(1.0f, c));
    const float sine = std::sin(angle);
    float wa = 1.0f - AFactor;
    float wb = AFactor;
    // For nearly equal keys the plain linear weights stand in, avoiding a division by a tiny sine.
    if (sine > 0.001f) {
        wa = std::sin((1.0f - AFactor) * angle) / sine;
        wb = std::sin(AFactor * angle) / sine;
    }
    wb *= sign;
    return {wa * A.X + wb * B.X, wa * A.Y + wb * B.Y, wa * A.Z + wb * B.Z, wa * A.W + wb * B.W};
}

// --- TCustomInterpolatorDef --------------------------------------------------------------------

bool TCustomInterpolatorDef::FindKeys(float ADelta, std::int32_t& AKeyStart, std::int32_t& AKeyStop) const {
    const std::int32_t count = KeyCount();
    // The scan runs from the first key, so the earlier pair wins at a repeated time: keys at 0,
    // 0.5, 0.5, 1 with ADelta 0.5 give (0, 1).
    for (std::int32_t k = 0; k + 1 < count; ++k) {
        if (KeyTime(k) <= ADelta && ADelta <= KeyTime(k + 1)) {
            AKeyStart = k;
            AKeyStop = k + 1;
            return true;
        }
    }
    return false;
}

void TCustomInterpolatorDef::CheckNewKeyTime(float AKey) const {
    const std::int32_t count = KeyCount();
    CheckKeyTime(AKey, count > 0 ? KeyTime(count - 1) : -std::numeric_limits<float>::infinity());
}

// Path counts two bytes per UTF-16 code unit on top of the base size.
std::int64_t TCustomInterpolatorDef::GetSize() const {
    return TCustomDef::GetSize() + 2 * static_cast<std::int64_t>(Utf16Length(Path));
}

// --- keys and typed tracks ----------------------------------------------------------------------

template <class T> TInterpolatorKeyDef<T>::TInterpolatorKeyDef() : Value(ZeroKeyValue<T>()) {}

// For the two array types the vector's reserved capacity is added, not its length; other values
// are counted only through sizeof.
template <class T> std::int64_t TInterpolatorKeyDef<T>::GetSize() const {
    std::int64_t size = static_cast<std::int64_t>(sizeof(TInterpolatorKeyDef<T>));
    if constexpr (std::is_same_v<T, std::vector<TPoint3D>> || std::is_same_v<T, std::vector<float>>) {
        size += static_cast<std::int64_t>(Value.capacity() * sizeof(typename T::value_type));
    }
    return size;
}

// The time is checked before the key is allocated, so a rejected time adds nothing to Keys.
template <class T> typename TInterpolatorDef<T>::TKeyDef*
TInterpolatorDef<T>::AddKey(float AKey, const T& AValue, TInterpolationType AInterpolation) {
    CheckNewKeyTime(AKey);
    auto* key = new TKeyDef(AKey, AValue, AInterpolation);
    Keys.Add(key);
    return key;
}

template <class T> void TInterpolatorDef<T>::AddKeys(const std::vector<float>& AKeyTimes,
                                                     const std::vector<T>& AKeyValues,
                                                     const std::vector<TInterpolationType>& AIntVals) {
    // Only an empty value list with times present raises. A shorter list repeats its last value,
    // so times 0, 1, 2 with the single value a give three keys of value a. Values or kinds beyond
    // the last time are ignored.
    if (!AKeyTimes.empty() && AKeyValues.empty()) {
        throw Exception("failed to add multiple interpolator keys - array length differs");
    }
    // Every time is checked first, so that a bad one leaves the track as it was.
    float previous = KeyCount() > 0 ? KeyTime(KeyCount() - 1) : -std::numeric_limits<float>::infinity();
    for (float time : AKeyTimes) {
        CheckKeyTime(time, previous);
        previous = time;
    }
    for (std::size_t i = 0; i < AKeyTimes.size(); ++i) {
        const T& value = i < AKeyValues.size() ? AKeyValues[i] : AKeyValues.back();
        const TInterpolationType kind = i < AIntVals.size() ? AIntVals[i] : TInterpolationType::Linear;
        Keys.Add(new TKeyDef(AKeyTimes[i], value, kind));
    }
}

template <class T>
void TInterpolatorDef<T>::AddKeyValue(float AKey, const TValue& AValue, TInterpolationType AInterpolation) {
    // ValueFromTValue raises before AddKey runs, so a value of the wrong type leaves the track
    // unchanged.
    AddKey(AKey, ValueFromTValue(AValue), AInterpolation);
}

template <class T> void TInterpolatorDef<T>::NormalizeKeyTimeValues() {
    const std::int32_t count = Keys.Count();
    if (count == 0) return;
    if (count == 1) {
        TKeyDef* only = Keys[0];
        // The copy goes to time 1.0; a single key outside [0, 1) would end up after it and the track
        // would never apply, so it moves to the start and holds its value over the whole pass.
        if (!(only->Key >= 0.0f && only->Key < 1.0f)) only->Key = 0.0f;
        Keys.Add(new TKeyDef(1.0f, only->Value, only->Interpolation));
        // Only a Duration that is not positive, NaN included, is replaced, so a single key keeps
        // any positive Duration already set.
        if (!(Duration > 0.0f)) Duration = 1.0f;
        return;
    }
    // The last key's time becomes Duration: keys at 0, 0.5 and 2 give Duration 2 and times 0, 0.25
    // and 1.
    Duration = Keys[count - 1]->Key;
    // A Duration that is not positive would flip or blow up the times, and one within 1e-6 of 1
    // already leaves them as fractions, so neither divides.
    if (Duration > 0.0f && std::fabs(Duration - 1.0f) > 1e-6f) {
        for (TKeyDef* key : Keys) key->Key /= Duration;
    }
}

template <class T> bool TInterpolatorDef<T>::ComputeInterpolatedKey(float ADelta, float& AKey,
                                                                    TInterpolationType& AInterpolation,
                                                                    T& AValue) const {
    std::int32_t start = 0;
    std::int32_t stop = 0;
    if (!FindKeys(ADelta, start, stop)) return false;
    const TKeyDef* a = Keys[start];
    const TKeyDef* b = Keys[stop];
    AKey = ADelta;
    AInterpolation = TInterpolationType::Linear;
    const float span = b->Key - a->Key;
    // A zero span (two keys at one time) gives factor 0, returning the earlier key's value.
    // Example: keys at 0.2 and 0.6 with ADelta 0.5 give factor 0.3 / 0.4 = 0.75.
    const float factor = span == 0.0f ? 0.0f : (ADelta - a->Key) / span;
    AValue = BlendKeyValues(a->Value, b->Value, factor);
    return true;
}

template <class T> std::string TInterpolatorDef<T>::KeyValueToText(std::int32_t AIndex) const {
    const TKeyDef* key = Keys.Item(AIndex);
    // Raises when the concrete class left SerializeFunc unset; every constructor in this file sets
    // both text functions.
    if (!SerializeFunc) throw Exception(Format("%s: no text form for key values", ClassName()));
    return SerializeFunc(key->Value);
}

template <class T> void TInterpolatorDef<T>::SetKeyValueFromText(std::int32_t AIndex, const std::string& AText) {
    TKeyDef* key = Keys.Item(AIndex);
    if (!UnserializeFunc) throw Exception(Format("%s: no text form for key values", ClassName()));
    // The value is replaced only after UnserializeFunc returns, so a parse that raises leaves the
    // key as it was.
    key->Value = UnserializeFunc(AText);
}

template <class T> std::int64_t TInterpolatorDef<T>::GetSize() const {
    std::int64_t size = TCustomInterpolatorDef::GetSize();
    // Each key adds its own GetSize, which covers vector capacity on the array tracks.
    for (const TKeyDef* key : Keys) size += key->GetSize();
    return size;
}

// --- the five value types -------------------------------------------------------------------------

TPoint3DInterpolatorDef::TPoint3DInterpolatorDef(TAnimationStageDef* AStage) : TInterpolatorDef(AStage) {
    SerializeFunc = [](const TPoint3D& AValue) { return Point3DToText(AValue); };
    UnserializeFunc = [](const std::string& AText) { return TextToPoint3D(AText); };
}

TPoint3D TPoint3DInterpolatorDef::BlendKeyValues(const TPoint3D& AStart, const TPoint3D& AStop, float AFactor) const {
    // Component by component: factor 0.25 from (0, 0, 0) to (4, 8, 0) gives (1, 2, 0).
    return AStart + (AStop - AStart) * AFactor;
}

TPoint3D TPoint3DInterpolatorDef::ValueFromTValue(const TValue& AValue) const {
    return ValueOfKind<TPoint3D>(AValue, ClassName(), "TPoint3D");
}

TVector3DInterpolatorDef::TVector3DInterpolatorDef(TAnimationStageDef* AStage) : TInterpolatorDef(AStage) {
    SerializeFunc = [](const TVector3D& AValue) { return Vector3DToText(AValue); };
    UnserializeFunc = [](const std::string& AText) { return TextToVector3D(AText); };
}

TVector3D TVector3DInterpolatorDef::BlendKeyValues(const TVector3D& AStart, const TVector3D& AStop,
                                                   float AFactor) const {
    // The four components are blended as a quaternion in X, Y, Z, W order, and the result is not
    // renormalised.
    return SphericalKeyInterpolation(AStart, AStop, AFactor);
}

TVector3D TVector3DInterpolatorDef::ValueFromTValue(const TValue& AValue) const {
    return ValueOfKind<TVector3D>(AValue, ClassName(), "TVector3D");
}

TQuaternion3DInterpolatorDef::TQuaternion3DInterpolatorDef(TAnimationStageDef* AStage) : TInterpolatorDef(AStage) {
    SerializeFunc = [](const TQuaternion3D& AValue) { return Quaternion3DToText(AValue); };
    UnserializeFunc = [](const std::string& AText) { return TextToQuaternion3D(AText); };
}

TQuaternion3D TQuaternion3DInterpolatorDef::BlendKeyValues(const TQuaternion3D& AStart, const TQuaternion3D& AStop,
                                                           float AFactor) const {
    // Both keys are normalised first, since the spherical weights assume unit length; the blended
    // result itself is not renormalised.
    return AsQuaternion(
        SphericalKeyInterpolation(AsVector(NormalizedRotation(AStart)), AsVector(NormalizedRotation(AStop)), AFactor));
}

TQuaternion3D TQuaternion3DInterpolatorDef::ValueFromTValue(const TValue& AValue) const {
    // The TVector3D's X, Y, Z, W become the quaternion's components in that order.
    return AsQuaternion(ValueOfKind<TVector3D>(AValue, ClassName(), "TVector3D (x, y, z, w)"));
}

TTransformationInterpolatorDef::TTransformationInterpolatorDef(TAnimationStageDef* AStage) : TInterpolatorDef(AStage) {
    SerializeFunc = [](const TMatrix3D& AValue) { return Matrix3DToText(AValue); };
    UnserializeFunc = [](const std::string& AText) { return TextToMatrix3D(AText); };
}

TMatrix3D TTransformationInterpolatorDef::BlendKeyValues(const TMatrix3D& AStart, const TMatrix3D& AStop,
                                                         float AFactor) const {
    // Each part is blended on its own: translation and scale linearly, rotation spherically. For
    // example, a scale of 1 going to 3 gives 2 at factor 0.5.
    const TTransformParts a = SplitTransform(AStart);
    const TTransformParts b = SplitTransform(AStop);
    const TPoint3D translation = a.Translation + (b.Translation - a.Translation) * AFactor;
    const TPoint3D scale = a.Scale + (b.Scale - a.Scale) * AFactor;
    const TQuaternion3D rotation =
        AsQuaternion(SphericalKeyInterpolation(AsVector(a.Rotation), AsVector(b.Rotation), AFactor));
    // The rotation matrix is the one the quaternion was taken from, so that a key matrix comes back
    // unchanged at its own time.
    return TMatrix3D::CreateScaling(scale) * rotation.ToMatrix() * TMatrix3D::CreateTranslation(translation);
}

TMatrix3D TTransformationInterpolatorDef::ValueFromTValue(const TValue& AValue) const {
    return ValueOfKind<TMatrix3D>(AValue, ClassName(), "TMatrix3D");
}

TMeshInterpolatorDef::TMeshInterpolatorDef(TAnimationStageDef* AStage) : TInterpolatorDef(AStage) {
    SerializeFunc = [](const std::vector<TPoint3D>& AValue) { return Point3DArrayToText(AValue); };
    UnserializeFunc = [](const std::string& AText) { return TextToPoint3DArray(AText); };
}

bool TMeshInterpolatorDef::ComputeInterpolatedKey(float /*ADelta*/, float& /*AKey*/,
                                                  TInterpolationType& /*AInterpolation*/,
                                                  std::vector<TPoint3D>& /*AValue*/) const {
    throw Exception("TMeshInterpolatorDef.ComputeInterpolatedKey not implemented yet");
}

std::vector<TPoint3D> TMeshInterpolatorDef::BlendKeyValues(const std::vector<TPoint3D>& AStart,
                                                           const std::vector<TPoint3D>& AStop, float AFactor) const {
    return PlaybackBlend(AStart, AStop, AFactor);
}

std::vector<TPoint3D> TMeshInterpolatorDef::ValueFromTValue(const TValue& /*AValue*/) const {
    // This override raises for every value, so AddKeyValue cannot add keys to mesh tracks; their
    // keys come through AddKey, AddKeys or the text form.
    throw EInvalidCast(Format("%s: vertex positions cannot be given as a single value", ClassName()));
}

TMorphWeightsInterpolatorDef::TMorphWeightsInterpolatorDef(TAnimationStageDef* AStage) : TInterpolatorDef(AStage) {
    SerializeFunc = [](const std::vector<float>& AValue) { return FloatArrayToText(AValue); };
    UnserializeFunc = [](const std::string& AText) { return TextToFloatArray(AText); };
}

std::vector<float> TMorphWeightsInterpolatorDef::BlendKeyValues(const std::vector<float>& AStart,
                                                                const std::vector<float>& AStop, float AFactor) const {
    return PlaybackBlend(AStart, AStop, AFactor);
}

std::vector<float> TMorphWeightsInterpolatorDef::ValueFromTValue(const TValue& /*AValue*/) const {
    // This override raises for every value, so morph-weight keys come only through AddKey, AddKeys
    // or the text form.
    throw EInvalidCast(Format("%s: morph weights cannot be given as a single value", ClassName()));
}

// These match the header's extern declarations, so the template bodies in this file are compiled
// once here for the six value types.
template class TInterpolatorKeyDef<TPoint3D>;
template class TInterpolatorKeyDef<TVector3D>;
template class TInterpolatorKeyDef<TQuaternion3D>;
template class TInterpolatorKeyDef<TMatrix3D>;
template class TInterpolatorKeyDef<std::vector<TPoint3D>>;
template class TInterpolatorKeyDef<std::vector<float>>;
template class TInterpolatorDef<TPoint3D>;
template class TInterpolatorDef<TVector3D>;
template class TInterpolatorDef<TQuaternion3D>;
template class TInterpolatorDef<TMatrix3D>;
template class TInterpolatorDef<std::vector<TPoint3D>>;
template class TInterpolatorDef<std::vector<float>>;

} // namespace velodra
