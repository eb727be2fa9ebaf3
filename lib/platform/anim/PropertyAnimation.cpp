/*
 * Drives one property of the parent. The custom class keeps the resolved target of PropertyName
 * fresh, and the float animation reads its start value through that target on the first frame and
 * writes the interpolated value through it on each process step.
 */
#include "platform/anim/PropertyAnimation.hpp"

#include "platform/comp/ClassRegistration.hpp"

namespace velodra {

VELODRA_IMPLEMENT_CLASS(TCustomPropertyAnimation, "Platform.Animation")
VELODRA_IMPLEMENT_CLASS(TFloatAnimation, "Platform.Animation")

void TCustomPropertyAnimation::RegisterProperties(TPropertyRegistrar<TCustomPropertyAnimation>& R) {
    R.Add("PropertyName", &TCustomPropertyAnimation::PropertyName, &TCustomPropertyAnimation::SetPropertyName);
}

TCustomPropertyAnimation::TCustomPropertyAnimation(TComponent* AOwner) : TAnimation(AOwner) {}

void TCustomPropertyAnimation::SetPropertyName(const std::string& AValue) {
    FPropertyName = AValue;
    ResolveProperty();
}

const TPropertyTarget& TCustomPropertyAnimation::ResolveProperty() {
    // Without a parent the target is cleared, so later writes find nothing to set.
    FTarget = Parent() ? ResolvePropertyPath(*Parent(), FPropertyName) : TPropertyTarget{};
    return FTarget;
}

void TCustomPropertyAnimation::FirstFrame() {
    TAnimation::FirstFrame();
    ResolveProperty();
}

void TCustomPropertyAnimation::ParentChanged() {
    TAnimation::ParentChanged();
    ResolveProperty();
}

namespace {

// An empty target fails the first test, so the property's kinds are only read once a property was
// resolved.
bool IsFloatProperty(const TPropertyTarget& ATarget) {
    return ATarget && ATarget.Property->Kind() == TPropertyKind::Scalar &&
           ATarget.Property->ValueKind() == TValueKind::Float;
}

} // namespace

void TFloatAnimation::RegisterProperties(TPropertyRegistrar<TFloatAnimation>& R) {
    R.Add("StartValue", &TFloatAnimation::StartValue, &TFloatAnimation::SetStartValue);
    R.Add("StopValue", &TFloatAnimation::StopValue, &TFloatAnimation::SetStopValue);
    R.Add("StartFromCurrent", &TFloatAnimation::StartFromCurrent, &TFloatAnimation::SetStartFromCurrent);
}

void TFloatAnimation::FirstFrame() {
    // The base call resolves the path first, so the start value is read from the property as it is
    // now.
    TCustomPropertyAnimation::FirstFrame();
    const TPropertyTarget& target = PropertyTarget();
    if (FStartFromCurrent && IsFloatProperty(target) && target.Property->IsReadable()) {
        FStartValue = target.GetValue().AsFloat();
    }
}

void TFloatAnimation::ProcessAnimation() {
    const TPropertyTarget& target = ResolveProperty();
    if (!IsFloatProperty(target) || !target.Property->IsWritable()) return;
    // Example: StartValue 10, StopValue 20 and NormalizedTime 0.25 write 12.5. Curves that
    // overshoot, such as Back, carry the value past the two ends.
    target.SetValue(TValue(FStartValue + (FStopValue - FStartValue) * NormalizedTime()));
}

} // namespace velodra
