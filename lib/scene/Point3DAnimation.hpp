#pragma once
// TPoint3DAnimation: a small property animation of its own (it runs on the animation timer like any
// framework animation) that moves a TPoint3D property of its parent from StartValue to StopValue.
#include "platform/anim/PropertyAnimation.hpp"
#include "platform/math/Math3D.hpp"

namespace velodra {

class TPoint3DAnimation : public TCustomPropertyAnimation {
    VELODRA_CLASS(TPoint3DAnimation, TCustomPropertyAnimation)
public:
    // Duration 0.2 s; both values (0, 0, 0).
    explicit TPoint3DAnimation(TComponent* AOwner);

    // Registered: StartValue, StopValue (points), StartFromCurrent (boolean).
    static void RegisterProperties(TPropertyRegistrar<TPoint3DAnimation>& R);

    TPoint3D StartValue() const { return FStartValue; }
    void SetStartValue(const TPoint3D& AValue) { FStartValue = AValue; }
    TPoint3D StopValue() const { return FStopValue; }
    void SetStopValue(const TPoint3D& AValue) { FStopValue = AValue; }
    // The first frame takes the property's current value as StartValue.
    bool StartFromCurrent() const { return FStartFromCurrent; }
    void SetStartFromCurrent(bool AValue) { FStartFromCurrent = AValue; }

    void FirstFrame() override;
    // Writes StartValue + (StopValue - StartValue) x the normalized time into the parent's
    // property when it is a writable TPoint3D; nothing otherwise.
    void ProcessAnimation() override;

private:
    TPoint3D FStartValue;
    TPoint3D FStopValue;
    bool FStartFromCurrent = false;
};

} // namespace velodra
