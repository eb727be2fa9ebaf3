#pragma once
// The key animations, one per value type of the interpolator definitions:
//
//   kind                         default PropertyName    blend of key values a, b by f
//   TPoint3DKeyAnimation         "Position.Point"        a + (b - a) f per component
//   TVector3DKeyAnimation        "RotationAngle.Vector"  spherical blend of the four components
//   TQuaternion3DKeyAnimation    "Quaternion"            both normalised through their rotation
//                                                        matrices, then the spherical blend
//   TTransformationKeyAnimation  "TransformMatrix"       a + (b - a) f per matrix element
//   TCoordinateKeyAnimation      "Coordinates"           a + (b - a) f per vertex, a's length
//   TMorphWeightsKeyAnimation    "MorphWeights"          a + (b - a) f per weight, a's length
//
// The blends are the ones frame caching plays tracks with (defs/TrackPlayback.hpp), so cached
// frames show what live playback shows. Record kinds write a property of their record type; the
// coordinate kind writes a dynamic array of points, the morph weights kind one of floats.
#include "defs/Interpolators.hpp"
#include "defs/TrackPlayback.hpp"
#include "scene/KeyAnimationKeys.hpp"
#include "scene/PropertyKeyAnimation.hpp"

#include <vector>

namespace velodra {

// How values of type T travel through properties.
template <class T> struct TKeyValueAccess {
    static bool Accepts(const TPropertyInfo& AProperty, TValueKind AKind) {
        return AProperty.Kind() == TPropertyKind::Record && AProperty.ValueKind() == AKind && AProperty.IsWritable();
    }
    static void Write(const TPropertyTarget& AProperty, const T& AValue) { AProperty.SetValue(TValue(AValue)); }
    static T Read(const TPropertyTarget& AProperty) { return AProperty.GetValue().template AsType<T>(); }
    static void Blend(const T& A, const T& B, float AFactor, T& AResult) { AResult = PlaybackBlend(A, B, AFactor); }
};

// Quaternions travel as four-component vectors (x, y, z, w).
template <> struct TKeyValueAccess<TQuaternion3D> {
    static bool Accepts(const TPropertyInfo& AProperty, TValueKind) {
        return TKeyValueAccess<TVector3D>::Accepts(AProperty, TValueKind::Vector3D);
    }
    static void Write(const TPropertyTarget& AProperty, const TQuaternion3D& AValue) {
        AProperty.SetValue(TValue(TVector3D(AValue.X, AValue.Y, AValue.Z, AValue.W)));
    }
    static TQuaternion3D Read(const TPropertyTarget& AProperty) {
        const TVector3D v = AProperty.GetValue().AsType<TVector3D>();
        return {v.X, v.Y, v.Z, v.W};
    }
    static void Blend(const TQuaternion3D& A, const TQuaternion3D& B, float AFactor, TQuaternion3D& AResult) {
        AResult = PlaybackBlend(A, B, AFactor);
    }
};

// Arrays (vertex positions, morph weights) travel as dynamic arrays of their element's kind.
template <class E> struct TKeyValueAccess<std::vector<E>> {
    static bool Accepts(const TPropertyInfo& AProperty, TValueKind AKind) {
        return AProperty.Kind() == TPropertyKind::DynArray && AProperty.ValueKind() == AKind && AProperty.IsWritable();
    }
    static void Write(const TPropertyTarget& AProperty, const std::vector<E>& AValue) {
        AProperty.Property->template SetArray<E>(*AProperty.Instance, AValue);
    }
    static std::vector<E> Read(const TPropertyTarget& AProperty) {
        return AProperty.Property->template GetArray<E>(*AProperty.Instance);
    }
    // Into the kept array: its storage is reused from step to step.
    static void Blend(const std::vector<E>& A, const std::vector<E>& B, float AFactor, std::vector<E>& AResult) {
        PlaybackBlendInto(A, B, AFactor, AResult);
    }
};

// A key animation of the key class K (a TMappedKey), loaded from interpolator definitions of
// DefClass.
template <class K, class DefClass> class TTypedKeyAnimation : public TPropertyKeyAnimation {
public:
    using T = typename K::TValueType;
    using TAccess = TKeyValueAccess<T>;

    TTypedKeyAnimation(TComponent* AOwner, const char* ADefaultPath, TValueKind AValueKind)
        : TPropertyKeyAnimation(AOwner, &TKeys::ItemClassOf<K>), FValueKind(AValueKind) {
        SetPropertyName(ADefaultPath);
    }

    // Raises Exception for a definition of another class.
    void LoadFromInterpolatorDef(TCustomInterpolatorDef* ADef) override {
        if (!ADef) return;
        auto* def = dynamic_cast<DefClass*>(ADef);
        if (!def) throw Exception(ClassName() + " cannot load " + ADef->ClassName());
        if (!BeginLoading(*def)) return;
        for (std::int32_t i = 0; i < def->KeyCount(); ++i) {
            auto& key = static_cast<K&>(Keys().Add());
            key.Key = def->Key(i)->Key;
            for (const TElement& element : Elements()) key.Value[element.Target] = def->Key(i)->Value;
        }
    }

    // Raises "<class name>.Transform not supported yet".
    void Transform(const TMatrix3D&) override { throw Exception(ClassName() + ".Transform not supported yet"); }

protected:
    bool Accepts(const TPropertyInfo& AProperty) const override { return TAccess::Accepts(AProperty, FValueKind); }

    void WriteBlend(const TPropertyTarget& AProperty, const TComponent* ATarget, const TKey& A, const TKey& B,
                    float AFactor) override {
        TAccess::Blend(static_cast<const K&>(A).ValueFor(ATarget), static_cast<const K&>(B).ValueFor(ATarget),
                       AFactor, FBlended);
        TAccess::Write(AProperty, FBlended);
    }

    void ReadIntoKey(const TPropertyTarget& AProperty, const TComponent* ATarget, TKey& AKey) override {
        static_cast<K&>(AKey).Value[ATarget] = TAccess::Read(AProperty);
    }

    void ForgetTarget(const TComponent* ATarget) override {
        for (int i = 0; i < Keys().Count(); ++i) static_cast<K&>(Keys().Items(i)).Value.erase(ATarget);
    }

private:
    TValueKind FValueKind;
    T FBlended{};
};

class TPoint3DKeyAnimation : public TTypedKeyAnimation<TPoint3DKey, TPoint3DInterpolatorDef> {
    VELODRA_CLASS(TPoint3DKeyAnimation, TPropertyKeyAnimation)
public:
    explicit TPoint3DKeyAnimation(TComponent* AOwner)
        : TTypedKeyAnimation(AOwner, "Position.Point", TValueKind::Point3D) {}
};

class TVector3DKeyAnimation : public TTypedKeyAnimation<TVector3DKey, TVector3DInterpolatorDef> {
    VELODRA_CLASS(TVector3DKeyAnimation, TPropertyKeyAnimation)
public:
    explicit TVector3DKeyAnimation(TComponent* AOwner)
        : TTypedKeyAnimation(AOwner, "RotationAngle.Vector", TValueKind::Vector3D) {}

protected:
    // A skinned joint starts from its rotation.
    const char* StartValueProperty(const TComponent& ATarget) const override;
};

class TQuaternion3DKeyAnimation : public TTypedKeyAnimation<TQuaternion3DKey, TQuaternion3DInterpolatorDef> {
    VELODRA_CLASS(TQuaternion3DKeyAnimation, TPropertyKeyAnimation)
public:
    explicit TQuaternion3DKeyAnimation(TComponent* AOwner)
        : TTypedKeyAnimation(AOwner, "Quaternion", TValueKind::Vector3D) {}

protected:
    const char* StartValueProperty(const TComponent& ATarget) const override;
};

class TTransformationKeyAnimation : public TTypedKeyAnimation<TTransformationKey, TTransformationInterpolatorDef> {
    VELODRA_CLASS(TTransformationKeyAnimation, TPropertyKeyAnimation)
public:
    explicit TTransformationKeyAnimation(TComponent* AOwner)
        : TTypedKeyAnimation(AOwner, "TransformMatrix", TValueKind::Matrix3D) {}

    // Every stored key value V (of every target) becomes V x AMatrix.
    void Transform(const TMatrix3D& AMatrix) override;
};

class TCoordinateKeyAnimation : public TTypedKeyAnimation<TCoordinateKey, TMeshInterpolatorDef> {
    VELODRA_CLASS(TCoordinateKeyAnimation, TPropertyKeyAnimation)
public:
    explicit TCoordinateKeyAnimation(TComponent* AOwner)
        : TTypedKeyAnimation(AOwner, "Coordinates", TValueKind::Point3D) {}
};

// Writes the weights of a mesh's morph targets; the mesh blends them before it is next drawn.
class TMorphWeightsKeyAnimation : public TTypedKeyAnimation<TMorphWeightsKey, TMorphWeightsInterpolatorDef> {
    VELODRA_CLASS(TMorphWeightsKeyAnimation, TPropertyKeyAnimation)
public:
    explicit TMorphWeightsKeyAnimation(TComponent* AOwner)
        : TTypedKeyAnimation(AOwner, "MorphWeights", TValueKind::Float) {}
};

} // namespace velodra
