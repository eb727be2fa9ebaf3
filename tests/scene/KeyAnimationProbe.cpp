/*
 * Registers TProbe under the class name "Test.Probe" and exposes its value properties by name, so
 * key animations can reach them through property paths.
 */
#include "KeyAnimationProbe.hpp"

#include "platform/comp/ClassRegistration.hpp"

namespace velodra::test {

VELODRA_IMPLEMENT_CLASS(TProbe, "Test.Probe")

void TProbe::RegisterProperties(TPropertyRegistrar<TProbe>& R) {
    R.Add("Point", &TProbe::Point, &TProbe::SetPoint);
    R.Add("Vector", &TProbe::Vector, &TProbe::SetVector);
    R.Add("Quat", &TProbe::Quat, &TProbe::SetQuat);
    R.Add("Matrix", &TProbe::Matrix, &TProbe::SetMatrix);
    R.Add("Points", &TProbe::Points, &TProbe::SetPoints);
    // "Fragile" reads the same storage as Point, but its setter throws while Fragile is set.
    R.Add("Fragile", &TProbe::FragilePoint, &TProbe::SetFragilePoint);
}

} // namespace velodra::test
