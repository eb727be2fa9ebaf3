#pragma once
// TPropertyKeyAnimation: the common base of the key animations. A key animation writes values
// interpolated from its keys into one property (PropertyName, a path such as "Position.Point") of
// each of its target components (Elements). It never runs on the animation timer by itself: the
// animation's master key animation (TSkeletonKeyAnimation) copies its clock into it and runs its
// process step, so every track of an animation follows one clock.
//
// Process step: t := the normalized time (current time / Duration; a track shorter than its
// animation loops, or stays at its end without Loop; 0 while a delay is pending or for a Duration
// that is not above 0). The first key pair with key i <= t <= key i + 1 gives the fraction
// f = (t - key i) / (key i + 1 - key i); before the first key, after the last, with fewer than two
// keys or for a pair of equal times nothing is written. Each target then receives the blend of its
// two key values, written through the property's setter (change events fire). A target whose path
// does not resolve, or names a property of another type, is skipped (said once in the debug log).
// Without targets but with a parent, the path resolved on the parent receives the keys' defaults.
//
// The resolved properties are cached per target until Stop or ResetCaching, and dropped when the
// target (or the child the path went through) goes. A step allocates nothing.
#include "platform/anim/Keys.hpp"
#include "platform/anim/PropertyAnimation.hpp"
#include "platform/math/Math3D.hpp"

#include <string>
#include <utility>
#include <vector>

namespace velodra {

class TCustomInterpolatorDef;

class TPropertyKeyAnimation : public TCustomPropertyAnimation {
    VELODRA_CLASS(TPropertyKeyAnimation, TCustomPropertyAnimation)
public:
    // One target component and its resolved property (the property cache).
    struct TElement {
        TComponent* Target = nullptr;
        // Kept for the caller; playback does not read it.
        bool Value = false;
        TPropertyTarget Property;
        bool Resolved = false;
        // The failure to resolve was logged.
        bool Reported = false;
    };

    // Keys are made of AKeyClass.
    TPropertyKeyAnimation(TComponent* AOwner, TKeys::TItemClass AKeyClass);

    // Registered: StartFromCurrent (boolean).
    static void RegisterProperties(TPropertyRegistrar<TPropertyKeyAnimation>& R);

    // The interpolator definition's id (set by loading when empty).
    std::string QualifiedName;
    // The interpolator definition it was loaded from (not owned).
    const TCustomInterpolatorDef* Def() const { return FDef; }
    TKeys& Keys() { return FKeys; }
    const TKeys& Keys() const { return FKeys; }
    // On the first frame, each target's current value becomes its value of the first key.
    bool StartFromCurrent() const { return FStartFromCurrent; }
    void SetStartFromCurrent(bool AValue) { FStartFromCurrent = AValue; }
    // The normalized time of the last step that wrote values.
    float TransitionTime() const { return FTransitionTime; }

    // The targets, in the order they were added. Each is watched: a target that goes leaves the
    // list and every key.
    const std::vector<TElement>& Elements() const { return FElements; }
    // Adds AElement, or replaces its value when it is there already; nothing for nullptr.
    void AddElement(TComponent* AElement, bool AValue);
    void AddElements(const std::vector<std::pair<TComponent*, bool>>& AElements);

    // Loads Duration, Loop and the keys (one value per current target) from an interpolator
    // definition of the kind's class; nothing for nullptr. Keys that are not finite or not in
    // ascending order are refused with a log line: the track then writes nothing.
    virtual void LoadFromInterpolatorDef(TCustomInterpolatorDef* ADef) = 0;
    // Transforms the stored key values by AMatrix where the kind supports it.
    virtual void Transform(const TMatrix3D& AMatrix) = 0;

    // The framework's stop (the values stay where they are), then the property cache is cleared.
    void Stop() override;
    // Clears the property cache, the time, the delay and the tick counter, then the first frame.
    void ResetCaching();
    // Advances the animation by ADeltaTime seconds on its own, for frame baking: like a timer step,
    // except that it never ends the animation (see KeyAnimationCachingTick.cpp).
    void ProcessCachingTick(double ADeltaTime, double ATime);
    // Forgets every resolved property.
    void ClearPropertyCache();

    // The normalized time the process step uses.
    float KeyTime() const;

    void FirstFrame() override;
    void ProcessAnimation() override;
    void Notification(TComponent* AComponent, TOperation AOperation) override;

protected:
    // Whether a resolved property can take the kind's values.
    virtual bool Accepts(const TPropertyInfo& AProperty) const = 0;
    // Writes the blend of A's and B's values for ATarget (nullptr: the keys' defaults) by AFactor.
    virtual void WriteBlend(const TPropertyTarget& AProperty, const TComponent* ATarget, const TKey& A, const TKey& B,
                            float AFactor) = 0;
    // Stores the current value of AProperty as AKey's value for ATarget (StartFromCurrent).
    virtual void ReadIntoKey(const TPropertyTarget& AProperty, const TComponent* ATarget, TKey& AKey) = 0;
    // The property StartFromCurrent reads on ATarget instead of PropertyName; nullptr for none.
    virtual const char* StartValueProperty(const TComponent& /*ATarget*/) const { return nullptr; }
    // ATarget went: its values leave every key.
    virtual void ForgetTarget(const TComponent* ATarget) = 0;

    void SetTransitionTime(float AValue) { FTransitionTime = AValue; }

    // Loading steps shared by every kind: Def, the names, Duration, Loop, disabled; existing keys
    // are cleared with a warning. False, with a log line, when ADef's key times cannot be played.
    bool BeginLoading(TCustomInterpolatorDef& ADef);

    // The resolved property of AElement's target, resolved now unless cached; nullptr when the path
    // does not resolve.
    const TPropertyTarget* ResolveElement(TElement& AElement);

private:
    void WriteElement(TElement& AElement, const TKey& A, const TKey& B, float AFactor);
    void RemoveElement(const TComponent* AComponent);
    void DropCachedVia(const TComponent* AComponent);

    const TCustomInterpolatorDef* FDef = nullptr;
    TKeys FKeys;
    bool FStartFromCurrent = false;
    float FTransitionTime = 0.0f;
    std::vector<TElement> FElements;
    // The caching tick's own direction (the framework's is its own business).
    bool FCachingBackwards = false;
    bool FCachingTurned = false;
};

} // namespace velodra
