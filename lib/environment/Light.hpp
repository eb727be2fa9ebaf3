#pragma once
// TVelodraLight: the engine's light. The framework light plus what the engine's shaders read beyond
// it: ambient and specular colours, an intensity, three attenuation factors and four scattering
// values. The viewport hands it to the context as its whole shader record (ShaderLight).
//
// A new light makes a definition of its own (SelfDef). When its owner is an engine control built
// from a mesh definition, that mesh definition owns the new one, which joins its model's lights;
// otherwise the light owns it (DefIsStandalone).
//
// The class is registered as "TVelodraLight", so that a model can create its lights by class name
// without naming this layer.
#include "context/ShaderLightSource.hpp"
#include "platform/scene/Light.hpp"
#include "scene/DefinitionLoadable.hpp"

#include <memory>

namespace velodra {

class TLightDef;

class TVelodraLight : public TLight, public IShaderLightSource, public IDefinitionLoadable {
    VELODRA_CLASS(TVelodraLight, TLight)
public:
    static constexpr float MaxIntensity = 10.0f;

    explicit TVelodraLight(TComponent* AOwner);
    // Forgets Def; frees SelfDef only when the light owns it.
    ~TVelodraLight() override;

    // Registered: Ambient, Specular (colours); Intensity, ConstantAttenuation, LinearAttenuation,
    // QuadraticAttenuation, ScatteringIntensity, ScatteringExposure, ScatteringDecay,
    // ScatteringDensity (floats).
    static void RegisterProperties(TPropertyRegistrar<TVelodraLight>& R);

    // The definition in use (not owned).
    TLightDef* Def() const { return FDef; }
    // The definition the light made for itself; it stays when another one is loaded.
    TLightDef* SelfDef() const { return FSelfDef; }
    bool DefIsStandalone() const { return FOwnedSelfDef != nullptr; }

    // The framework's description as a shader record (see TVelodraShaderLight::Create), with this
    // light's ambient, specular, scattering, attenuations and intensity in place of the defaults.
    virtual TVelodraShaderLight GetLightDescriptionEx() const;
    TVelodraShaderLight LightDescriptionEx() const { return GetLightDescriptionEx(); }
    TVelodraShaderLight ShaderLight() const override { return GetLightDescriptionEx(); }

    // (0, 0, 0, 1) by default.
    const TAlphaColorF& Ambient() const { return FAmbient; }
    virtual void SetAmbient(const TAlphaColorF& AValue);
    // (1, 1, 1, 1) by default.
    const TAlphaColorF& Specular() const { return FSpecular; }
    virtual void SetSpecular(const TAlphaColorF& AValue);
    // 1 by default; kept within 0 .. MaxIntensity.
    float Intensity() const { return FIntensity; }
    virtual void SetIntensity(float AValue);
    // Not clamped: 1, 0 and 0 by default.
    float ConstantAttenuation() const { return FConstantAttenuation; }
    virtual void SetConstantAttenuation(float AValue);
    float LinearAttenuation() const { return FLinearAttenuation; }
    virtual void SetLinearAttenuation(float AValue);
    float QuadraticAttenuation() const { return FQuadraticAttenuation; }
    virtual void SetQuadraticAttenuation(float AValue);

    // (intensity, exposure, decay, density); (0.1, 0.0034, 1, 0.84) by default.
    const TVector3D& Scattering() const { return FScattering; }
    // Component 0 .. 3; 0 for any other index.
    virtual float GetScattering(int AIndex) const;
    // Clamped by component: intensity 0 .. 10, exposure 0 .. 1, decay 0 .. 2, density 0 .. 10.
    // Any other index changes nothing.
    virtual void SetScattering(int AIndex, float AValue);

    // Def := ADef (not owned); the component name from ADef's qualified component name when the
    // light has none yet; then type, colour (ADef's Diffuse), spot cut-off and exponent, ambient,
    // specular, intensity, attenuations and scattering through their setters (so clamped), Position
    // := the translation of ADef's Transform and RotationAngle := ADef's Direction.
    // A nullptr ADef raises Exception.
    virtual void LoadFromDefinition(TLightDef* ADef);
    // For the model, which makes it by class name: a definition of another kind raises.
    void LoadObjectFromDefinition(TCustomDef* ADef) override;

protected:
    // A light is never drawn. A designer would show its outline; the framework has none to draw.
    void Render() override {}

private:
    TLightDef* FDef = nullptr;
    TLightDef* FSelfDef = nullptr;
    std::unique_ptr<TLightDef> FOwnedSelfDef;
    TAlphaColorF FAmbient{0.0f, 0.0f, 0.0f, 1.0f};
    TAlphaColorF FSpecular{1.0f, 1.0f, 1.0f, 1.0f};
    float FIntensity = 1.0f;
    float FConstantAttenuation = 1.0f;
    float FLinearAttenuation = 0.0f;
    float FQuadraticAttenuation = 0.0f;
    TVector3D FScattering{0.1f, 0.0034f, 1.0f, 0.84f};
};

} // namespace velodra
