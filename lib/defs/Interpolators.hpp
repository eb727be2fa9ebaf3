#pragma once
// Interpolator definitions: one animated property of the object a stage references, as a track of
// keys (time, value, interpolation kind). Key times are fractions of the interpolator's Duration
// (0 = start, 1 = end); keys are kept in the order they were added.
//
// TCustomInterpolatorDef holds what does not depend on the value type, so that a stage can list
// tracks of every type; TInterpolatorDef<T> adds the keys of one value type; the five concrete
// classes fix the type and the way two key values are blended (six with the morph weights).
#include "defs/AnimationTypes.hpp"
#include "defs/CustomDef.hpp"
#include "defs/DefContainers.hpp"
#include "platform/math/Math3D.hpp"

#include <functional>
#include <string>
#include <vector>

namespace velodra {

class TAnimationStageDef;

class TCustomInterpolatorDef : public TCustomDef {
    VELODRA_DEF_CLASS(TCustomInterpolatorDef)
public:
    explicit TCustomInterpolatorDef(TAnimationStageDef* AStage) : FStage(AStage) {}

    TAnimationStageDef* Stage() const { return FStage; }
    // Seconds of one pass over the keys.
    float Duration = 1.0f;
    bool Loop = true;
    // Dotted property path on the runtime object, e.g. "Position.Point".
    std::string Path;

    virtual std::int32_t KeyCount() const = 0;
    // Time and kind of key AIndex; EArgumentOutOfRangeException outside the list.
    virtual float KeyTime(std::int32_t AIndex) const = 0;
    virtual TInterpolationType KeyInterpolation(std::int32_t AIndex) const = 0;
    // Appends a key at time 0, Linear, with a zero value (readers fill it afterwards).
    virtual void AddEmptyKey() = 0;
    virtual void ClearKeys() = 0;
    // Appends a key whose value is given as a TValue: EInvalidCast when the value is not of the
    // track's type (quaternions come as TVector3D x, y, z, w; vertex arrays cannot come this way).
    virtual void AddKeyValue(float AKey, const TValue& AValue, TInterpolationType AInterpolation) = 0;

    // The first consecutive pair (k, k + 1) in list order with Key(k) <= ADelta <= Key(k + 1);
    // false with fewer than two keys or when no pair brackets ADelta (also for a NaN ADelta).
    bool FindKeys(float ADelta, std::int32_t& AKeyStart, std::int32_t& AKeyStop) const;
    // Turns absolute key times (seconds) into fractions of the Duration they define.
    virtual void NormalizeKeyTimeValues() = 0;

    // Text forms of key values, as documents store them.
    virtual std::string KeyValueToText(std::int32_t AIndex) const = 0;
    virtual void SetKeyValueFromText(std::int32_t AIndex, const std::string& AText) = 0;

    std::int64_t GetSize() const override;
    TJSONValue ToJSON(TJSONDocument& ADocument) const override;
    void FromJSON(TModelDef* AModel, const TJSONValue& AValue) override;

protected:
    // Sets time and kind of key AIndex as they are (readers check the time first).
    virtual void SetKeyTiming(std::int32_t AIndex, float AKey, TInterpolationType AInterpolation) = 0;
    // Raises when a key time cannot be stored: not finite, or below the time of the last key.
    void CheckNewKeyTime(float AKey) const;

private:
    TAnimationStageDef* FStage;
};

template <class T> class TInterpolatorKeyDef {
public:
    // An empty key: time 0, Linear, a zero value.
    TInterpolatorKeyDef();
    TInterpolatorKeyDef(float AKey, const T& AValue, TInterpolationType AInterpolation)
        : Key(AKey), Interpolation(AInterpolation), Value(AValue) {}
    virtual ~TInterpolatorKeyDef() = default;
    TInterpolatorKeyDef(const TInterpolatorKeyDef&) = delete;
    TInterpolatorKeyDef& operator=(const TInterpolatorKeyDef&) = delete;

    float Key = 0.0f;
    TInterpolationType Interpolation = TInterpolationType::Linear;
    T Value;

    virtual std::int64_t GetSize() const;
};

template <class T> class TInterpolatorDef : public TCustomInterpolatorDef {
public:
    using TValueType = T;
    using TKeyDef = TInterpolatorKeyDef<T>;
    // Text forms of a value (set by each concrete class).
    using TSerializeFunc = std::function<std::string(const T& AValue)>;
    using TUnserializeFunc = std::function<T(const std::string& AText)>;

    explicit TInterpolatorDef(TAnimationStageDef* AStage) : TCustomInterpolatorDef(AStage) {}

    TObjectList<TKeyDef> Keys{true};
    TSerializeFunc SerializeFunc;
    TUnserializeFunc UnserializeFunc;

    // Appends a key. Keys are not sorted: add them in ascending time. A time that is not finite or
    // lies below the last key's time raises and adds nothing.
    TKeyDef* AddKey(float AKey, const T& AValue, TInterpolationType AInterpolation = TInterpolationType::Linear);
    // One key per time: value i (the last value when AKeyValues is shorter), interpolation i (Linear
    // when AIntVals is shorter). All times are checked before anything is added.
    virtual void AddKeys(const std::vector<float>& AKeyTimes, const std::vector<T>& AKeyValues,
                         const std::vector<TInterpolationType>& AIntVals);
    TKeyDef* Key(std::int32_t AIndex) const { return Keys.Item(AIndex); }

    std::int32_t KeyCount() const override { return Keys.Count(); }
    float KeyTime(std::int32_t AIndex) const override { return Keys.Item(AIndex)->Key; }
    TInterpolationType KeyInterpolation(std::int32_t AIndex) const override { return Keys.Item(AIndex)->Interpolation; }
    void AddEmptyKey() override { Keys.Add(new TKeyDef()); }
    void ClearKeys() override { Keys.Clear(); }
    void AddKeyValue(float AKey, const TValue& AValue, TInterpolationType AInterpolation) override;
    void NormalizeKeyTimeValues() override;

    // The value at ADelta (a fraction of Duration) blended from the bracketing keys (see FindKeys):
    // AKey := ADelta, AInterpolation := Linear. False, and nothing written, when no pair brackets it.
    virtual bool ComputeInterpolatedKey(float ADelta, float& AKey, TInterpolationType& AInterpolation, T& AValue) const;

    std::string KeyValueToText(std::int32_t AIndex) const override;
    void SetKeyValueFromText(std::int32_t AIndex, const std::string& AText) override;

    std::int64_t GetSize() const override;

protected:
    void SetKeyTiming(std::int32_t AIndex, float AKey, TInterpolationType AInterpolation) override {
        TKeyDef* key = Keys.Item(AIndex);
        key->Key = AKey;
        key->Interpolation = AInterpolation;
    }
    // The value a fraction AFactor of the way from AStart to AStop.
    virtual T BlendKeyValues(const T& AStart, const T& AStop, float AFactor) const = 0;
    // The value inside a TValue, or EInvalidCast.
    virtual T ValueFromTValue(const TValue& AValue) const = 0;
};

// Position, scale or Euler angles (degrees): blended component by component.
class TPoint3DInterpolatorDef : public TInterpolatorDef<TPoint3D> {
    VELODRA_DEF_CLASS(TPoint3DInterpolatorDef)
public:
    explicit TPoint3DInterpolatorDef(TAnimationStageDef* AStage);

protected:
    TPoint3D BlendKeyValues(const TPoint3D& AStart, const TPoint3D& AStop, float AFactor) const override;
    TPoint3D ValueFromTValue(const TValue& AValue) const override;
};

// Four-component rotation vectors, blended as quaternions along the sphere.
class TVector3DInterpolatorDef : public TInterpolatorDef<TVector3D> {
    VELODRA_DEF_CLASS(TVector3DInterpolatorDef)
public:
    explicit TVector3DInterpolatorDef(TAnimationStageDef* AStage);

protected:
    TVector3D BlendKeyValues(const TVector3D& AStart, const TVector3D& AStop, float AFactor) const override;
    TVector3D ValueFromTValue(const TValue& AValue) const override;
};

// Rotations; each key is normalised (through its rotation matrix) before the spherical blend.
class TQuaternion3DInterpolatorDef : public TInterpolatorDef<TQuaternion3D> {
    VELODRA_DEF_CLASS(TQuaternion3DInterpolatorDef)
public:
    explicit TQuaternion3DInterpolatorDef(TAnimationStageDef* AStage);

protected:
    TQuaternion3D BlendKeyValues(const TQuaternion3D& AStart, const TQuaternion3D& AStop, float AFactor) const override;
    TQuaternion3D ValueFromTValue(const TValue& AValue) const override;
};

// Whole local transformations, split into scale, rotation and translation for blending.
class TTransformationInterpolatorDef : public TInterpolatorDef<TMatrix3D> {
    VELODRA_DEF_CLASS(TTransformationInterpolatorDef)
public:
    explicit TTransformationInterpolatorDef(TAnimationStageDef* AStage);

protected:
    TMatrix3D BlendKeyValues(const TMatrix3D& AStart, const TMatrix3D& AStop, float AFactor) const override;
    TMatrix3D ValueFromTValue(const TValue& AValue) const override;
};

// Vertex positions of a mesh. Baking does not blend them (ComputeInterpolatedKey raises); the
// runtime and the frame cache blend them element by element.
class TMeshInterpolatorDef : public TInterpolatorDef<std::vector<TPoint3D>> {
    VELODRA_DEF_CLASS(TMeshInterpolatorDef)
public:
    explicit TMeshInterpolatorDef(TAnimationStageDef* AStage);

    bool ComputeInterpolatedKey(float ADelta, float& AKey, TInterpolationType& AInterpolation,
                                std::vector<TPoint3D>& AValue) const override;

protected:
    std::vector<TPoint3D> BlendKeyValues(const std::vector<TPoint3D>& AStart, const std::vector<TPoint3D>& AStop,
                                         float AFactor) const override;
    std::vector<TPoint3D> ValueFromTValue(const TValue& AValue) const override;
};

// Morph target weights of a mesh, one per target ("MorphWeights"), blended weight by weight. glTF's
// step and cubic-spline weights come as linear keys (a step is two keys at one time; a spline is
// sampled).
class TMorphWeightsInterpolatorDef : public TInterpolatorDef<std::vector<float>> {
    VELODRA_DEF_CLASS(TMorphWeightsInterpolatorDef)
public:
    explicit TMorphWeightsInterpolatorDef(TAnimationStageDef* AStage);

protected:
    std::vector<float> BlendKeyValues(const std::vector<float>& AStart, const std::vector<float>& AStop,
                                      float AFactor) const override;
    std::vector<float> ValueFromTValue(const TValue& AValue) const override;
};

// Spherical interpolation of two quaternions given as four-component vectors: c = dot(a, b) over
// all four components; for c < 0 c := -c and b's weight is negated; angle = arccos(min(1, c));
// weights sin((1 - f) angle) / sin(angle) and sin(f angle) / sin(angle) when sin(angle) > 0.001,
// else 1 - f and f. The weighted sum is returned as it is (not normalised).
TVector3D SphericalKeyInterpolation(const TVector3D& A, const TVector3D& B, float AFactor);

extern template class TInterpolatorKeyDef<TPoint3D>;
extern template class TInterpolatorKeyDef<TVector3D>;
extern template class TInterpolatorKeyDef<TQuaternion3D>;
extern template class TInterpolatorKeyDef<TMatrix3D>;
extern template class TInterpolatorKeyDef<std::vector<TPoint3D>>;
extern template class TInterpolatorKeyDef<std::vector<float>>;
extern template class TInterpolatorDef<TPoint3D>;
extern template class TInterpolatorDef<TVector3D>;
extern template class TInterpolatorDef<TQuaternion3D>;
extern template class TInterpolatorDef<TMatrix3D>;
extern template class TInterpolatorDef<std::vector<TPoint3D>>;
extern template class TInterpolatorDef<std::vector<float>>;

} // namespace velodra
