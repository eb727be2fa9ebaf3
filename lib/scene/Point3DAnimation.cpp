/*
 * Animates a TPoint3D property of the parent along a straight line from StartValue to StopValue
 * over the normalized time. FirstFrame can replace StartValue with the property's current value,
 * and ProcessAnimation writes the interpolated point on each frame, doing nothing when the target
 * is not a suitable point property.
 */
#include "scene/Point3DAnimation.hpp"

#include "platform/comp/ClassRegistration.hpp"

namespace velodra {

VELODRA_IMPLEMENT_CLASS(TPoint3DAnimation, "Velodra.Animation")

namespace {

bool IsPointProperty(const TPropertyTarget& ATarget) {
    // A property qualifies only when the target is valid and the property is a record holding a
    // Point3D value.
    return ATarget && ATarget.Property->Kind() == TPropertyKind::Record &&
           ATarget.Property->ValueKind() == TValueKind::Point3D;
}

} // namespace

void TPoint3DAnimation::RegisterProperties(TPropertyRegistrar<TPoint3DAnimation>& R) {
    R.Add("StartValue", &TPoint3DAnimation::StartValue, &TPoint3DAnimation::SetStartValue);
    R.Add("StopValue", &TPoint3DAnimation::StopValue, &TPoint3DAnimation::SetStopValue);
    R.Add("StartFromCurrent", &TPoint3DAnimation::StartFromCurrent, &TPoint3DAnimation::SetStartFromCurrent);
}

TPoint3DAnimation::TPoint3DAnimation(TComponent* AOwner) : TCustomPropertyAnimation(AOwner) { SetDuration(0.2); }

void TPoint3DAnimation::FirstFrame() {
    TCustomPropertyAnimation::FirstFrame();
    const TPropertyTarget& target = PropertyTarget();
    // The value is read once per run; a property that cannot be read leaves the StartValue that
    // was set.
    if (FStartFromCurrent && IsPointProperty(target) && target.Property->IsReadable())
        FStartValue = target.GetValue().AsType<TPoint3D>();
}

void TPoint3DAnimation::ProcessAnimation() {
    const TPropertyTarget& target = ResolveProperty();
    if (!IsPointProperty(target) || !target.Property->IsWritable()) return;
    // For example, start (0, 0, 0), stop (2, 4, 0) and normalized time 0.25 give (0.5, 1, 0).
    target.SetValue(TValue(FStartValue + (FStopValue - FStartValue) * NormalizedTime()));
}

} // namespace velodra
