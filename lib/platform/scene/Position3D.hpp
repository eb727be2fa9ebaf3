#pragma once
// A point object: the Position, Scale, RotationAngle and RotationCenter of a 3D control. Every
// setter raises OnChange (also when the value stays the same: the control decides what a write
// means, e.g. an incremental rotation); SetPointNoChange sets the value silently.
#include "platform/comp/Events.hpp"
#include "platform/comp/Object.hpp"
#include "platform/math/Math3D.hpp"

namespace velodra {

template <class C> class TPropertyRegistrar;

class TPosition3D : public TObject {
    VELODRA_CLASS(TPosition3D, TObject)
public:
    explicit TPosition3D(const TPoint3D& ADefaultValue = TPoint3D::Zero())
        : FPoint(ADefaultValue), FDefaultValue(ADefaultValue) {}

    // Registered: X, Y, Z (floats), Point (TPoint3D), Vector (TVector3D).
    static void RegisterProperties(TPropertyRegistrar<TPosition3D>& R);

    float X() const { return FPoint.X; }
    float Y() const { return FPoint.Y; }
    float Z() const { return FPoint.Z; }
    void SetX(float AValue) { SetPoint({AValue, FPoint.Y, FPoint.Z}); }
    void SetY(float AValue) { SetPoint({FPoint.X, AValue, FPoint.Z}); }
    void SetZ(float AValue) { SetPoint({FPoint.X, FPoint.Y, AValue}); }

    const TPoint3D& Point() const { return FPoint; }
    void SetPoint(const TPoint3D& AValue);
    void SetPointNoChange(const TPoint3D& AValue) { FPoint = AValue; }

    // The point as a vector with W = 1; a vector is written back divided by its W (unless W is
    // within 0.0001 of 0).
    TVector3D Vector() const { return TVector3D(FPoint); }
    void SetVector(const TVector3D& AValue) { SetPoint(AValue.ToPoint3D()); }

    // The value the object was created with (what a description writer leaves out).
    const TPoint3D& DefaultValue() const { return FDefaultValue; }
    // Takes ASource's point, with change event.
    void Assign(const TPosition3D& ASource) { SetPoint(ASource.FPoint); }

    TNotifyEvent OnChange;

private:
    TPoint3D FPoint;
    TPoint3D FDefaultValue;
};

} // namespace velodra
