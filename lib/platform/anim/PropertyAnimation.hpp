#pragma once
// Property animations: animations that write one property of their parent, named by a path such
// as "Position.X" or "Bone1.RotationAngle.Point" and resolved through the property registry
// (ResolvePropertyPath), so that values go through the real setters and change events fire.
//
// The path is resolved again when the parent or the name changes, when the animation starts moving
// and before every write: objects along a path may change or go between steps, and resolving costs
// a few name comparisons and allocates nothing.
#include "platform/anim/Animation.hpp"
#include "platform/comp/PropertyPath.hpp"

#include <string>

namespace velodra {

class TCustomPropertyAnimation : public TAnimation {
    VELODRA_CLASS(TCustomPropertyAnimation, TAnimation)
public:
    explicit TCustomPropertyAnimation(TComponent* AOwner);

    // Registered: PropertyName (string).
    static void RegisterProperties(TPropertyRegistrar<TCustomPropertyAnimation>& R);

    const std::string& PropertyName() const { return FPropertyName; }
    void SetPropertyName(const std::string& AValue);

    // Resolves PropertyName on the parent now and keeps the result: empty without parent, for an
    // empty name or for a path that does not resolve.
    const TPropertyTarget& ResolveProperty();
    // The last result of ResolveProperty; valid while the objects on the path live.
    const TPropertyTarget& PropertyTarget() const { return FTarget; }

    void FirstFrame() override;

protected:
    void ParentChanged() override;

private:
    std::string FPropertyName;
    TPropertyTarget FTarget;
};

// Moves a float property from StartValue to StopValue.
class TFloatAnimation : public TCustomPropertyAnimation {
    VELODRA_CLASS(TFloatAnimation, TCustomPropertyAnimation)
public:
    explicit TFloatAnimation(TComponent* AOwner) : TCustomPropertyAnimation(AOwner) {}

    // Registered: StartValue, StopValue (floats), StartFromCurrent (boolean).
    static void RegisterProperties(TPropertyRegistrar<TFloatAnimation>& R);

    double StartValue() const { return FStartValue; }
    void SetStartValue(double AValue) { FStartValue = AValue; }
    double StopValue() const { return FStopValue; }
    void SetStopValue(double AValue) { FStopValue = AValue; }
    // The first frame takes the property's current value as StartValue.
    bool StartFromCurrent() const { return FStartFromCurrent; }
    void SetStartFromCurrent(bool AValue) { FStartFromCurrent = AValue; }

    void FirstFrame() override;
    // Writes StartValue + (StopValue - StartValue) x NormalizedTime into a float property; nothing
    // when the path names no writable float.
    void ProcessAnimation() override;

private:
    double FStartValue = 0.0;
    double FStopValue = 0.0;
    bool FStartFromCurrent = false;
};

} // namespace velodra
