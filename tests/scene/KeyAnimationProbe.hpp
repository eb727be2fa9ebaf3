#pragma once
// A 3D control whose properties keep what is written, one of each value type the key animations
// write, and count the writes; "Fragile" raises while Fragile is set.
#include "platform/scene/Control3D.hpp"

#include <stdexcept>
#include <vector>

namespace velodra::test {

class TProbe : public TControl3D {
    VELODRA_CLASS(TProbe, TControl3D)
public:
    using TControl3D::TControl3D;

    // Registered: Point, Vector, Quat, Matrix, Points, Fragile.
    static void RegisterProperties(TPropertyRegistrar<TProbe>& R);

    TPoint3D Point() const { return FPoint; }
    void SetPoint(const TPoint3D& AValue) {
        FPoint = AValue;
        ++Writes;
    }
    TVector3D Vector() const { return FVector; }
    void SetVector(const TVector3D& AValue) {
        FVector = AValue;
        ++Writes;
    }
    TQuaternion3D Quat() const { return FQuat; }
    void SetQuat(const TQuaternion3D& AValue) {
        FQuat = AValue;
        ++Writes;
    }
    TMatrix3D Matrix() const { return FMatrix; }
    void SetMatrix(const TMatrix3D& AValue) {
        FMatrix = AValue;
        ++Writes;
    }
    std::vector<TPoint3D> Points() const { return FPoints; }
    // Into the kept storage, so that a write of the same length allocates nothing.
    void SetPoints(const std::vector<TPoint3D>& AValue) {
        FPoints.assign(AValue.begin(), AValue.end());
        ++Writes;
    }
    TPoint3D FragilePoint() const { return FPoint; }
    void SetFragilePoint(const TPoint3D& AValue) {
        if (Fragile) throw std::runtime_error("the probe breaks");
        SetPoint(AValue);
    }

    int Writes = 0;
    bool Fragile = false;

private:
    TPoint3D FPoint;
    TVector3D FVector;
    TQuaternion3D FQuat;
    TMatrix3D FMatrix;
    std::vector<TPoint3D> FPoints;
};

} // namespace velodra::test
