/*
 * Registers TPosition3D's coordinate properties and implements SetPoint. The X, Y, Z, Vector and
 * Assign writes all go through SetPoint.
 */
#include "platform/scene/Position3D.hpp"

#include "platform/comp/ClassRegistration.hpp"

namespace velodra {

VELODRA_IMPLEMENT_CLASS(TPosition3D, "Platform.Control3D")

void TPosition3D::RegisterProperties(TPropertyRegistrar<TPosition3D>& R) {
    // X, Y and Z each rebuild the whole point, so each write fires OnChange once.
    R.Add("X", &TPosition3D::X, &TPosition3D::SetX);
    R.Add("Y", &TPosition3D::Y, &TPosition3D::SetY);
    R.Add("Z", &TPosition3D::Z, &TPosition3D::SetZ);
    R.Add("Point", &TPosition3D::Point, &TPosition3D::SetPoint);
    R.Add("Vector", &TPosition3D::Vector, &TPosition3D::SetVector);
}

void TPosition3D::SetPoint(const TPoint3D& AValue) {
    FPoint = AValue;
    if (OnChange) OnChange(this);
}

} // namespace velodra
