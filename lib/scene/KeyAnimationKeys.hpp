#pragma once
// The keys of the key animations: a normalized time (TKey::Key) and one value per target component.
// The entry under nullptr is the key's default; a target without an entry of its own reads the
// default, and without that the kind's missing value.
#include "platform/anim/Keys.hpp"
#include "platform/math/Math3D.hpp"

#include <map>
#include <vector>

namespace velodra {

class TComponent;

// The value a key gives when it has neither the target's entry nor a default.
template <class T> const T& MissingKeyValue();
template <> inline const TPoint3D& MissingKeyValue<TPoint3D>() {
    static const TPoint3D value(0, 0, 0);
    return value;
}
template <> inline const TVector3D& MissingKeyValue<TVector3D>() {
    static const TVector3D value(0, 0, 0, 0);
    return value;
}
template <> inline const TQuaternion3D& MissingKeyValue<TQuaternion3D>() {
    static const TQuaternion3D value{0, 0, 0, 0};
    return value;
}
template <> inline const TMatrix3D& MissingKeyValue<TMatrix3D>() {
    static const TMatrix3D value = TMatrix3D::Identity();
    return value;
}
template <> inline const std::vector<TPoint3D>& MissingKeyValue<std::vector<TPoint3D>>() {
    static const std::vector<TPoint3D> value;
    return value;
}

template <> inline const std::vector<float>& MissingKeyValue<std::vector<float>>() {
    static const std::vector<float> value;
    return value;
}

template <class T> class TMappedKey : public TKey {
public:
    using TValueType = T;

    std::map<const TComponent*, T> Value;

    const T& ValueFor(const TComponent* AComponent) const {
        auto it = Value.find(AComponent);
        if (it == Value.end()) it = Value.find(nullptr);
        return it == Value.end() ? MissingKeyValue<T>() : it->second;
    }
};

class TPoint3DKey : public TMappedKey<TPoint3D> {
    VELODRA_CLASS(TPoint3DKey, TKey)
};

class TVector3DKey : public TMappedKey<TVector3D> {
    VELODRA_CLASS(TVector3DKey, TKey)
};

class TQuaternion3DKey : public TMappedKey<TQuaternion3D> {
    VELODRA_CLASS(TQuaternion3DKey, TKey)
};

class TTransformationKey : public TMappedKey<TMatrix3D> {
    VELODRA_CLASS(TTransformationKey, TKey)
};

// Its values are whole vertex arrays.
class TCoordinateKey : public TMappedKey<std::vector<TPoint3D>> {
    VELODRA_CLASS(TCoordinateKey, TKey)
public:
    std::map<const TComponent*, std::vector<TPoint3D>>& Vertices() { return Value; }
};

// Its values are the weights of a mesh's morph targets.
class TMorphWeightsKey : public TMappedKey<std::vector<float>> {
    VELODRA_CLASS(TMorphWeightsKey, TKey)
};

} // namespace velodra
