/*
 * Implements TLight. Each setter stores a changed value and repaints; equal writes are skipped.
 * SetViewport moves the light from the old viewport's light list to the new one, around the base
 * class's link change. LightDescription takes a snapshot of the settings together with the world
 * position and direction for the context.
 */
#include "platform/scene/Light.hpp"

#include "platform/comp/ClassRegistration.hpp"
#include "platform/scene/Viewport3D.hpp"

namespace velodra {

VELODRA_IMPLEMENT_CLASS(TLight, "Platform.Objects3D")

void TLight::RegisterProperties(TPropertyRegistrar<TLight>& R) {
    R.Add("LightType", &TLight::LightType, &TLight::SetLightType);
    // Color is exposed through TAlphaColorValue, so the property system sees that wrapper type;
    // the setter unwraps its Value.
    R.Add("Color", [](const TLight& l) { return TAlphaColorValue{l.Color()}; },
          [](TLight& l, TAlphaColorValue v) { l.SetColor(v.Value); });
    R.Add("SpotCutOff", &TLight::SpotCutOff, &TLight::SetSpotCutOff);
    R.Add("SpotExponent", &TLight::SpotExponent, &TLight::SetSpotExponent);
    R.Add("Enabled", &TLight::Enabled, &TLight::SetEnabled);
}

TLight::TLight(TComponent* AOwner) : TControl3D(AOwner) {}

TLight::~TLight() {
    // Leave the viewport's list while this is still a light.
    SetViewport(nullptr);
}

void TLight::SetColor(TAlphaColor AValue) {
    // An equal value returns early, so writing the same setting again causes no repaint.
    if (AValue == FColor) return;
    FColor = AValue;
    Repaint();
}

void TLight::SetLightType(TLightType AValue) {
    if (AValue == FLightType) return;
    FLightType = AValue;
    Repaint();
}

void TLight::SetSpotCutOff(float AValue) {
    if (AValue == FSpotCutOff) return;
    FSpotCutOff = AValue;
    Repaint();
}

void TLight::SetSpotExponent(float AValue) {
    if (AValue == FSpotExponent) return;
    FSpotExponent = AValue;
    Repaint();
}

void TLight::SetEnabled(bool AValue) {
    if (AValue == FEnabled) return;
    FEnabled = AValue;
    Repaint();
}

TLightDescription TLight::LightDescription() const {
    TLightDescription result;
    result.Enabled = FEnabled;
    result.Color = FColor;
    result.LightType = FLightType;
    result.SpotCutOff = FSpotCutOff;
    result.SpotExponent = FSpotExponent;
    // Position and direction are computed when this is called, so a description taken before a
    // parent moves goes stale.
    result.Position = AbsolutePosition();
    result.Direction = AbsoluteDirection();
    return result;
}

void TLight::SetViewport(IViewport3D* AValue) {
    IViewport3D* previous = Viewport();
    // Returning here avoids a RemoveLight/AddLight pair, which would move the light to the end of
    // the viewport's join-ordered list.
    if (AValue == previous) return;
    if (previous) previous->RemoveLight(this);
    // The old viewport is left before the base link changes, and AddLight runs after it, so during
    // AddLight Viewport() already returns AValue.
    TControl3D::SetViewport(AValue);
    if (AValue) AValue->AddLight(this);
}

} // namespace velodra
