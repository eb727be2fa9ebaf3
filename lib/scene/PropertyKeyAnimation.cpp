/*
 * Plays a keyed track on one property, either of its parent or of a list of target components,
 * blending between the two keys around the current time. Each target is kept as an element that
 * caches its resolved property path and remembers whether a missing property was already reported.
 * Removal notifications drop the element and any cache that passed through the departing
 * component. BeginLoading takes over a track definition and checks it; ProcessAnimation then maps
 * time to key time and writes the blend into every element, and FirstFrame can fill the first key
 * from current values.
 */
#include "scene/PropertyKeyAnimation.hpp"

#include "defs/Interpolators.hpp"
#include "platform/comp/ClassRegistration.hpp"
#include "platform/comp/SceneObject.hpp"
#include "platform/core/Format.hpp"
#include "platform/core/Log.hpp"
#include "scene/ComponentSearch.hpp"

#include <algorithm>
#include <cmath>

namespace velodra {

VELODRA_IMPLEMENT_CLASS(TPropertyKeyAnimation, "Velodra.Animation")

void TPropertyKeyAnimation::RegisterProperties(TPropertyRegistrar<TPropertyKeyAnimation>& R) {
    R.Add("StartFromCurrent", &TPropertyKeyAnimation::StartFromCurrent, &TPropertyKeyAnimation::SetStartFromCurrent);
}

TPropertyKeyAnimation::TPropertyKeyAnimation(TComponent* AOwner, TKeys::TItemClass AKeyClass)
    : TCustomPropertyAnimation(AOwner), FKeys(AKeyClass) {}

// ---- targets ----

void TPropertyKeyAnimation::AddElement(TComponent* AElement, bool AValue) {
    if (!AElement) return;
    for (TElement& element : FElements) {
        // A target that is already listed only has its flag updated, so each component appears
        // once and asks for notification once.
        if (element.Target == AElement) {
            element.Value = AValue;
            return;
        }
    }
    FElements.push_back({AElement, AValue, {}, false, false});
    AElement->FreeNotification(this);
}

void TPropertyKeyAnimation::AddElements(const std::vector<std::pair<TComponent*, bool>>& AElements) {
    for (const auto& [element, value] : AElements) AddElement(element, value);
}

void TPropertyKeyAnimation::RemoveElement(const TComponent* AComponent) {
    const auto gone = std::remove_if(FElements.begin(), FElements.end(),
                                     [&](const TElement& e) { return e.Target == AComponent; });
    // Only a component that was actually listed is forgotten.
    if (gone == FElements.end()) return;
    FElements.erase(gone, FElements.end());
    ForgetTarget(AComponent);
}

void TPropertyKeyAnimation::DropCachedVia(const TComponent* AComponent) {
    for (TElement& element : FElements) {
        if (element.Resolved && element.Property.Via == AComponent) {
            element.Resolved = false;
            element.Property = {};
        }
    }
}

void TPropertyKeyAnimation::Notification(TComponent* AComponent, TOperation AOperation) {
    if (AOperation == TOperation::opRemove && AComponent) {
        // Caches that run through the component are dropped first; elements for other targets stay
        // and resolve again later.
        DropCachedVia(AComponent);
        RemoveElement(AComponent);
    }
    TCustomPropertyAnimation::Notification(AComponent, AOperation);
}

// ---- the property cache ----

const TPropertyTarget* TPropertyKeyAnimation::ResolveElement(TElement& AElement) {
    if (!AElement.Resolved) {
        AElement.Property = ResolvePropertyPath(*AElement.Target, PropertyName());
        if (!AElement.Property) {
            // A missing property is warned about once per element until ClearPropertyCache resets
            // the flag, but resolution is still retried on every frame.
            if (!AElement.Reported) {
                AElement.Reported = true;
                DebugLog(TLogLevel::Warning, Format("<WARNING> %s: property \"%s\" not found on %s", Name(), PropertyName(),
                                AElement.Target->Name()));
            }
            return nullptr;
        }
        AElement.Resolved = true;
        // A path through a child belongs to the child, which may go while the result is cached.
        if (AElement.Property.Via) AElement.Property.Via->FreeNotification(this);
    }
    return &AElement.Property;
}

void TPropertyKeyAnimation::ClearPropertyCache() {
    for (TElement& element : FElements) {
        element.Resolved = false;
        element.Reported = false;
        element.Property = {};
    }
}

void TPropertyKeyAnimation::Stop() {
    TCustomPropertyAnimation::Stop();
    ClearPropertyCache();
}

void TPropertyKeyAnimation::ResetCaching() {
    ClearPropertyCache();
    SetCurrentTime(0.0);
    SetDelayTime(0.0);
    SetTickCount(0);
    // Caching starts again in the direction Inverse gives, and FirstFrame refills the first key
    // when StartFromCurrent is set.
    FCachingBackwards = Inverse();
    FCachingTurned = false;
    FirstFrame();
}

// ---- loading ----

namespace {

// Whether the key times can be played: finite and ascending.
bool KeyTimesPlayable(const TCustomInterpolatorDef& ADef) {
    for (std::int32_t i = 0; i < ADef.KeyCount(); ++i) {
        const float time = ADef.KeyTime(i);
        // Equal neighbours are allowed: times 0, 1, 1, 2 play, while 0, 2, 1 or any time that is
        // not finite do not.
        if (!std::isfinite(time) || (i > 0 && time < ADef.KeyTime(i - 1))) return false;
    }
    return true;
}

} // namespace

bool TPropertyKeyAnimation::BeginLoading(TCustomInterpolatorDef& ADef) {
    FDef = &ADef;
    if (QualifiedName.empty()) QualifiedName = ADef.Id;
    SetName(FreeComponentName(*this, ADef.Id));
    SetDuration(ADef.Duration);
    SetLoop(ADef.Loop);
    SetEnabled(false);
    // A negative duration plays the track backwards, yet it still draws the warning below.
    if (ADef.Duration < 0.0f) SetInverse(true);
    if (!(ADef.Duration > 0.0f) || !std::isfinite(ADef.Duration))
        DebugLog(TLogLevel::Warning, Format("<WARNING> %s: duration %n is not a positive number - the track stays at its first key",
                        QualifiedName, static_cast<double>(ADef.Duration)));
    // A reused animation drops its old keys before new ones are added.
    if (FKeys.Count() > 0) {
        DebugLog(TLogLevel::Warning, Format("<WARNING> Keys already filled in %s - clearing now", QualifiedName));
        FKeys.Clear();
    }
    if (!KeyTimesPlayable(ADef)) {
        DebugLog(TLogLevel::Error, Format("<ERROR> %s: key times not finite or not in ascending order - the track writes nothing",
                        QualifiedName));
        // The definition, name, duration and loop flag are already applied when this fails.
        return false;
    }
    return true;
}

// ---- playing ----

float TPropertyKeyAnimation::KeyTime() const {
    const double duration = Duration();
    // During a delay or without a usable duration the key time is 0, the start of the track.
    if (DelayTime() > 0.0 || !(duration > 0.0) || !std::isfinite(duration)) return 0.0f;
    double time = CurrentTime();
    // A track shorter than its animation repeats, or waits at its end.
    if (time > duration) time = Loop() ? std::fmod(time, duration) : duration;
    // Dividing by the duration turns the time into a fraction of it, which the interpolation curve
    // then shapes before it is compared with the key times.
    return static_cast<float>(InterpolateValue(time / duration, Interpolation(), AnimationType()));
}

void TPropertyKeyAnimation::WriteElement(TElement& AElement, const TKey& A, const TKey& B, float AFactor) {
    const TPropertyTarget* property = ResolveElement(AElement);
    if (!property || !Accepts(*property->Property)) return;
    WriteBlend(*property, AElement.Target, A, B, AFactor);
}

void TPropertyKeyAnimation::ProcessAnimation() {
    const float t = KeyTime();
    TKey* a = nullptr;
    TKey* b = nullptr;
    // Without a surrounding pair of keys, or with both keys at the same time, nothing is written,
    // which also avoids dividing by zero.
    if (!FKeys.FindKeys(t, a, b) || a->Key == b->Key) return;
    FTransitionTime = t;
    // For example, keys at 0.2 and 0.6 with t = 0.3 give f = 0.25.
    const float f = (t - a->Key) / (b->Key - a->Key);
    // The listed elements are written when there are any, or when there is no parent; the parent's
    // own property is used only when the list is empty.
    if (!FElements.empty() || !Parent()) {
        // By index: a setter may make a target go.
        for (std::size_t i = 0; i < FElements.size(); ++i) WriteElement(FElements[i], *a, *b, f);
        return;
    }
    const TPropertyTarget& property = ResolveProperty();
    if (property && Accepts(*property.Property)) WriteBlend(property, nullptr, *a, *b, f);
}

void TPropertyKeyAnimation::FirstFrame() {
    TCustomPropertyAnimation::FirstFrame();
    if (!FStartFromCurrent || FKeys.Count() == 0) return;
    TKey& first = FKeys.Items(0);
    for (std::size_t i = 0; i < FElements.size(); ++i) {
        TElement& element = FElements[i];
        // A target that names a separate start-value property is read from that property instead
        // of the animated one.
        if (const char* own = StartValueProperty(*element.Target)) {
            const TPropertyTarget property = ResolvePropertyPath(*element.Target, own);
            if (property && property.Property->IsReadable() && Accepts(*property.Property))
                ReadIntoKey(property, element.Target, first);
            continue;
        }
        // Otherwise the first key is read from the cached animated property.
        const TPropertyTarget* property = ResolveElement(element);
        if (property && property->Property->IsReadable() && Accepts(*property->Property))
            ReadIntoKey(*property, element.Target, first);
    }
}

} // namespace velodra
