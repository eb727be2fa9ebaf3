/*
 * Holds the extra shader values of a light (ambient, specular, intensity, attenuations,
 * scattering), with clamped setters that repaint only on a real change. Loading from a light
 * definition pushes every value through these setters, and GetLightDescriptionEx merges them into
 * the framework's description. Scattering is one four-component vector addressed by index, with a
 * range table for clamping.
 */
#include "environment/Light.hpp"

#include "defs/SceneObjectDefs.hpp"
#include "environment/OwnerMeshDef.hpp"
#include "platform/comp/ClassRegistration.hpp"
#include "platform/core/Format.hpp"

#include <algorithm>
#include <array>

namespace velodra {

VELODRA_IMPLEMENT_CLASS(TVelodraLight, "Velodra.Light")

namespace {

struct TRange {
    float Min, Max;
};

// Intensity, exposure, decay and density, in the order of the scattering vector.
constexpr std::array<TRange, 4> ScatteringRanges{{{0.0f, 10.0f}, {0.0f, 1.0f}, {0.0f, 2.0f}, {0.0f, 10.0f}}};

// The component AIndex of a scattering vector (const or not); nullptr for any other index.
template <class V> auto ScatteringComponent(V& AScattering, int AIndex) -> decltype(&AScattering.X) {
    // Indices map to X, Y, Z, W in the order of ScatteringRanges.
    switch (AIndex) {
        case 0: return &AScattering.X;
        case 1: return &AScattering.Y;
        case 2: return &AScattering.Z;
        case 3: return &AScattering.W;
        default: return nullptr;
    }
}

// Every value of the light is read by the shaders: a change asks for a new frame.
template <class T> void Change(TVelodraLight& ALight, T& AField, const T& AValue) {
    // Equal values skip both the store and the repaint, so reloading identical data triggers no
    // frame.
    if (AField == AValue) return;
    AField = AValue;
    ALight.Repaint();
}

// Registers scattering component AIndex as a float property.
void AddScattering(TPropertyRegistrar<TVelodraLight>& R, const char* AName, int AIndex) {
    // Each lambda captures its own index, so the four properties share one getter and setter pair.
    R.Add(AName, [AIndex](TVelodraLight& l) { return l.GetScattering(AIndex); },
          [AIndex](TVelodraLight& l, float v) { l.SetScattering(AIndex, v); });
}

} // namespace

void TVelodraLight::RegisterProperties(TPropertyRegistrar<TVelodraLight>& R) {
    R.Add("Ambient", &TVelodraLight::Ambient, &TVelodraLight::SetAmbient);
    R.Add("Specular", &TVelodraLight::Specular, &TVelodraLight::SetSpecular);
    R.Add("Intensity", &TVelodraLight::Intensity, &TVelodraLight::SetIntensity);
    R.Add("ConstantAttenuation", &TVelodraLight::ConstantAttenuation, &TVelodraLight::SetConstantAttenuation);
    R.Add("LinearAttenuation", &TVelodraLight::LinearAttenuation, &TVelodraLight::SetLinearAttenuation);
    R.Add("QuadraticAttenuation", &TVelodraLight::QuadraticAttenuation, &TVelodraLight::SetQuadraticAttenuation);
    AddScattering(R, "ScatteringIntensity", 0);
    AddScattering(R, "ScatteringExposure", 1);
    AddScattering(R, "ScatteringDecay", 2);
    AddScattering(R, "ScatteringDensity", 3);
}

TVelodraLight::TVelodraLight(TComponent* AOwner) : TLight(AOwner) {
    FSelfDef = NewOwnDef(AOwner, FOwnedSelfDef);
    FDef = FSelfDef;
}

TVelodraLight::~TVelodraLight() { FDef = nullptr; }

// The framework fields come first, then the engine's own values overwrite those of the created
// record.
TVelodraShaderLight TVelodraLight::GetLightDescriptionEx() const {
    TVelodraShaderLight result = TVelodraShaderLight::Create(LightDescription());
    result.Ambient = FAmbient;
    result.Specular = FSpecular;
    result.Scattering = FScattering;
    result.ConstantAttenuation = FConstantAttenuation;
    result.LinearAttenuation = FLinearAttenuation;
    result.QuadraticAttenuation = FQuadraticAttenuation;
    result.Intensity = FIntensity;
    return result;
}

void TVelodraLight::SetAmbient(const TAlphaColorF& AValue) { Change(*this, FAmbient, AValue); }
void TVelodraLight::SetSpecular(const TAlphaColorF& AValue) { Change(*this, FSpecular, AValue); }
// Example: 12 is stored as 10 and -1 as 0.
void TVelodraLight::SetIntensity(float AValue) { Change(*this, FIntensity, std::clamp(AValue, 0.0f, MaxIntensity)); }
void TVelodraLight::SetConstantAttenuation(float AValue) { Change(*this, FConstantAttenuation, AValue); }
void TVelodraLight::SetLinearAttenuation(float AValue) { Change(*this, FLinearAttenuation, AValue); }
void TVelodraLight::SetQuadraticAttenuation(float AValue) { Change(*this, FQuadraticAttenuation, AValue); }

float TVelodraLight::GetScattering(int AIndex) const {
    const float* component = ScatteringComponent(FScattering, AIndex);
    return component ? *component : 0.0f;
}

void TVelodraLight::SetScattering(int AIndex, float AValue) {
    float* component = ScatteringComponent(FScattering, AIndex);
    if (!component) return;
    // A non-null component means AIndex is 0..3, so the table lookup is in range; SetScattering(1,
    // 1.5) stores exposure 1.
    const TRange range = ScatteringRanges[static_cast<std::size_t>(AIndex)];
    Change(*this, *component, std::clamp(AValue, range.Min, range.Max));
}

void TVelodraLight::LoadObjectFromDefinition(TCustomDef* ADef) {
    auto* def = dynamic_cast<TLightDef*>(ADef);
    if (!def) throw Exception(Format("a light loads from a light definition, not from %s", ADef ? ADef->ClassName() : "nothing"));
    LoadFromDefinition(def);
}

void TVelodraLight::LoadFromDefinition(TLightDef* ADef) {
    if (!ADef) throw Exception("light definition not assigned");
    FDef = ADef;
    // The definition's id may hold characters a component name cannot have.
    if (Name().empty()) SetName(SanitizeComponentName(ADef->GetQualifiedComponentName()));
    // The definition's numeric LightType is cast straight to the framework's light type.
    SetLightType(static_cast<TLightType>(ADef->LightType));
    SetColor(ADef->Diffuse.ToAlphaColor());
    SetSpotCutOff(ADef->SpotCutOff);
    SetSpotExponent(ADef->SpotExponent);
    SetAmbient(ADef->Ambient);
    SetSpecular(ADef->Specular);
    SetIntensity(ADef->Intensity);
    SetConstantAttenuation(ADef->ConstantAttenuation);
    SetLinearAttenuation(ADef->LinearAttenuation);
    SetQuadraticAttenuation(ADef->QuadraticAttenuation);
    SetScattering(0, ADef->ScatteringIntensity);
    SetScattering(1, ADef->ScatteringExposure);
    SetScattering(2, ADef->ScatteringDecay);
    SetScattering(3, ADef->ScatteringDensity);
    // Row 3 of the transform holds its translation, which becomes the position.
    Position().SetPoint(ADef->Transform.Row(3));
    RotationAngle().SetPoint(ADef->Direction);
}

} // namespace velodra
