#pragma once
// TSkeletonKeyAnimation: the master key animation of one TVelodraAnimation, and the only one the
// animation timer advances. It has no keys of its own; each of its steps copies its clock (tick
// counter, pending delay, current time) into every key animation in Interpolators and runs their
// process steps, inside the update bracket of its parent model, which repaints once afterwards.
// Each key animation computes its own normalized time from that shared clock and its own Duration.
//
// Starting it while its parent (the model) is hidden logs "animation not started, because parent
// control not visible" and leaves the targets as they are; so does a length that is not a
// positive number, with a warning. A key animation that raises while it plays is logged once and
// left out until the animation starts again, so a bad track costs one line, not one per frame.
#include "scene/PropertyKeyAnimation.hpp"

#include <vector>

namespace velodra {

class TSkeletonKeyAnimation : public TPropertyKeyAnimation {
    VELODRA_CLASS(TSkeletonKeyAnimation, TPropertyKeyAnimation)
public:
    // Loop on, Duration 2.0 (the animation sets its own), PropertyName "Vertices" (not used).
    explicit TSkeletonKeyAnimation(TComponent* AOwner);

    // Registered: AutoRepaint (boolean).
    static void RegisterProperties(TPropertyRegistrar<TSkeletonKeyAnimation>& R);

    // Repaint the model after each step; on by default.
    bool AutoRepaint() const { return FAutoRepaint; }
    void SetAutoRepaint(bool AValue) { FAutoRepaint = AValue; }

    // The key animations it drives, in order (not owned; one that goes leaves the list).
    const std::vector<TPropertyKeyAnimation*>& Interpolators() const { return FInterpolators; }
    void AddInterpolator(TPropertyKeyAnimation* AInterpolator);

    // Whether a step has applied the keys since the animation was created or reset: a stopped
    // animation keeps showing that pose.
    bool Posed() const { return FPosed; }

    void Start() override;
    // Each key animation's first frame (StartFromCurrent takes the targets' values now).
    void FirstFrame() override;
    void ProcessAnimation() override;

    // Each key animation gets a timer tick of no length, then the caching state is reset (time 0).
    void Reset();
    // Frame baking: the own clock advances by ADeltaTime and every key animation by its caching
    // tick, inside the model's update bracket.
    void ProcessAnimationRemote(double ADeltaTime, double ATime);

    // Has no keys.
    void LoadFromInterpolatorDef(TCustomInterpolatorDef*) override {}
    // Transform of every key animation.
    void Transform(const TMatrix3D& AMatrix) override;

    void Notification(TComponent* AComponent, TOperation AOperation) override;

protected:
    bool Accepts(const TPropertyInfo&) const override { return false; }
    void WriteBlend(const TPropertyTarget&, const TComponent*, const TKey&, const TKey&, float) override {}
    void ReadIntoKey(const TPropertyTarget&, const TComponent*, TKey&) override {}
    void ForgetTarget(const TComponent*) override {}

private:
    // Runs AStep for every key animation that has not failed, inside the model's update bracket.
    template <class F> void ForEachInterpolator(F&& AStep);

    bool FAutoRepaint = true;
    bool FPosed = false;
    std::vector<TPropertyKeyAnimation*> FInterpolators;
    // Parallel to FInterpolators: left out after raising.
    std::vector<bool> FFailed;
};

} // namespace velodra
