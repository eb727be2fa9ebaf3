#pragma once
// TLight: a light of the scene. It joins the light list of the viewport it is shown in (and leaves
// it when it leaves that viewport), and describes itself to the context as its colour, kind, spot
// settings, world position and world direction (its absolute Z axis). It draws nothing.
#include "platform/context/ContextTypes.hpp"
#include "platform/scene/Control3D.hpp"

namespace velodra {

class TLight : public TControl3D {
    VELODRA_CLASS(TLight, TControl3D)
public:
    explicit TLight(TComponent* AOwner);
    ~TLight() override;

    // Registered: LightType, Color (colour), SpotCutOff, SpotExponent, Enabled.
    static void RegisterProperties(TPropertyRegistrar<TLight>& R);

    TAlphaColor Color() const { return FColor; }
    void SetColor(TAlphaColor AValue);
    TLightType LightType() const { return FLightType; }
    void SetLightType(TLightType AValue);
    // Degrees; 180 by default.
    float SpotCutOff() const { return FSpotCutOff; }
    void SetSpotCutOff(float AValue);
    float SpotExponent() const { return FSpotExponent; }
    void SetSpotExponent(float AValue);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool AValue);

    TLightDescription LightDescription() const;

    void SetViewport(IViewport3D* AValue) override;

private:
    TAlphaColor FColor = TAlphaColors::White;
    TLightType FLightType = TLightType::Directional;
    float FSpotCutOff = 180.0f;
    float FSpotExponent = 0.0f;
    bool FEnabled = true;
};

} // namespace velodra
