// The stored properties of a default material source: each material setting under its own name,
// read and written through the material's accessors, so that a stored description or an animation
// sets them by name with the same clamps and define changes as code does.
#include "materials/DefaultMaterialSource.hpp"

#include "platform/comp/PropertyRegistrar.hpp"
#include "platform/core/Value.hpp"

namespace velodra {

namespace {

using S = TVelodraDefaultMaterialSource;
using M = TVelodraDefaultMaterial;

// Registers AName with a getter and a setter that call the material's accessor pair through member
// pointers. V is deduced from both accessors, so the getter's return type must match the setter's
// parameter type exactly, for example float for Brightness.
template <class V> void Forward(TPropertyRegistrar<S>& R, const char* AName, V (M::*AGet)() const, void (M::*ASet)(V)) {
    R.Add(AName, [AGet](S& s) { return (s.Material().*AGet)(); }, [ASet](S& s, V v) { (s.Material().*ASet)(v); });
}

// A colour under its name as a packed colour and, with "F", as a float colour.
void ForwardColor(TPropertyRegistrar<S>& R, const std::string& AName, TAlphaColorF (M::*AGet)() const,
                  void (M::*ASet)(const TAlphaColorF&)) {
    // The plain name goes through ToAlphaColor and FromAlphaColor in both directions, so it reads
    // and writes at packed-colour precision. The name with "F" passes the float colour unchanged.
    // Both names address the same material colour, so "Diffuse" and "DiffuseF" always agree after
    // a write.
    R.Add(AName.c_str(), [AGet](S& s) { return TAlphaColorValue{(s.Material().*AGet)().ToAlphaColor()}; },
          [ASet](S& s, TAlphaColorValue v) { (s.Material().*ASet)(TAlphaColorF::FromAlphaColor(v.Value)); });
    R.Add((AName + "F").c_str(), [AGet](S& s) { return (s.Material().*AGet)(); },
          [ASet](S& s, TAlphaColorF v) { (s.Material().*ASet)(v); });
}

} // namespace

void TVelodraDefaultMaterialSource::RegisterProperties(TPropertyRegistrar<TVelodraDefaultMaterialSource>& R) {
    // Enum settings are exposed as a byte holding the enum's underlying value and cast back on
    // write; the same pattern is used for ShadowMethod and Tonemapping.
    R.Add("ShadingModel", [](S& s) { return static_cast<std::uint8_t>(s.Material().GetShadingModel()); },
          [](S& s, std::uint8_t v) { s.Material().SetShadingModel(static_cast<TVelodraShadingModel>(v)); });
    // Each forwarded property goes through the material's own setter, so any clamping or define
    // change in that setter applies to stored and animated values too.
    Forward(R, "ShadingIntensity", &M::GetShadingIntensity, &M::SetShadingIntensity);
    Forward(R, "Brightness", &M::GetBrightness, &M::SetBrightness);
    Forward(R, "MeasureTime", &M::GetMeasureTime, &M::SetMeasureTime);
    ForwardColor(R, "Diffuse", &M::GetDiffuse, &M::SetDiffuse);
    ForwardColor(R, "Emissive", &M::GetEmissive, &M::SetEmissive);
    ForwardColor(R, "Ambient", &M::GetAmbient, &M::SetAmbient);
    ForwardColor(R, "Specular", &M::GetSpecular, &M::SetSpecular);
    ForwardColor(R, "ClippingColor", &M::GetClippingColor, &M::SetClippingColor);
    // Another packed-colour name for the diffuse colour, so writing "Color", "Diffuse" or
    // "DiffuseF" changes the same value.
    R.Add("Color", [](S& s) { return TAlphaColorValue{s.Material().GetDiffuse().ToAlphaColor()}; },
          [](S& s, TAlphaColorValue v) { s.Material().SetDiffuse(TAlphaColorF::FromAlphaColor(v.Value)); });
    Forward(R, "Shininess", &M::GetShininess, &M::SetShininess);
    Forward(R, "NormalIntensity", &M::GetNormalIntensity, &M::SetNormalIntensity);
    Forward(R, "InverseNormalMapping", &M::GetInverseNormalMapping, &M::SetInverseNormalMapping);
    Forward(R, "ParallaxLevels", &M::GetParallaxLevels, &M::SetParallaxLevels);
    Forward(R, "MetallicBias", &M::GetMetallicBias, &M::SetMetallicBias);
    Forward(R, "RoughnessBias", &M::GetRoughnessBias, &M::SetRoughnessBias);
    Forward(R, "AOBias", &M::GetAOBias, &M::SetAOBias);
    Forward(R, "NearLimit", &M::GetNearLimit, &M::SetNearLimit);
    Forward(R, "FarLimit", &M::GetFarLimit, &M::SetFarLimit);
    Forward(R, "Shadows", &M::GetShadows, &M::SetShadows);
    // Stored as the byte value of the enum; this is not the same number the Shading extension uses
    // in LoadFromDefinition, where only 1 has a meaning.
    R.Add("ShadowMethod", [](S& s) { return static_cast<std::uint8_t>(s.Material().GetShadowMethod()); },
          [](S& s, std::uint8_t v) { s.Material().SetShadowMethod(static_cast<TVelodraShadowMethod>(v)); });
    Forward(R, "Reflections", &M::GetReflections, &M::SetReflections);
    Forward(R, "ReflectionPower", &M::GetReflectionPower, &M::SetReflectionPower);
    Forward(R, "Refractions", &M::GetRefractions, &M::SetRefractions);
    Forward(R, "RefractionPower", &M::GetRefractionPower, &M::SetRefractionPower);
    Forward(R, "Environment", &M::GetEnvironment, &M::SetEnvironment);
    Forward(R, "UseLighting", &M::GetUseLighting, &M::SetUseLighting);
    Forward(R, "UseSpecular", &M::GetUseSpecular, &M::SetUseSpecular);
    Forward(R, "UseTexturing", &M::GetUseTexturing, &M::SetUseTexturing);
    // The texture-0 switch also brings the bitmap slots in step.
    R.Add("UseTexture0", [](S& s) { return s.Material().GetUseTexture0(); },
          [](S& s, bool v) {
              // The switch is set before the bitmaps are updated, so the update sees the new
              // value.
              s.Material().SetUseTexture0(v);
              s.UpdateDefaultBitmaps();
          });
    Forward(R, "UseVertexColor", &M::GetUseVertexColor, &M::SetUseVertexColor);
    Forward(R, "LinearColor", &M::GetLinearColor, &M::SetLinearColor);
    Forward(R, "UseDisplacementMapping", &M::GetUseDisplacementMapping, &M::SetUseDisplacementMapping);
    Forward(R, "UseNormalMapping", &M::GetUseNormalMapping, &M::SetUseNormalMapping);
    Forward(R, "UseSpecularMapping", &M::GetUseSpecularMapping, &M::SetUseSpecularMapping);
    Forward(R, "UseEmissiveTexture", &M::GetUseEmissiveTexture, &M::SetUseEmissiveTexture);
    Forward(R, "UseDepthMap", &M::GetUseDepthMap, &M::SetUseDepthMap);
    Forward(R, "UseParallaxOcclusion", &M::GetUseParallaxOcclusion, &M::SetUseParallaxOcclusion);
    Forward(R, "UsePBRAlbedoTexture", &M::GetUsePBRAlbedoTexture, &M::SetUsePBRAlbedoTexture);
    Forward(R, "UsePBRMetallicTexture", &M::GetUsePBRMetallicTexture, &M::SetUsePBRMetallicTexture);
    Forward(R, "UsePBRRoughnessTexture", &M::GetUsePBRRoughnessTexture, &M::SetUsePBRRoughnessTexture);
    Forward(R, "UsePBRAOTexture", &M::GetUsePBRAOTexture, &M::SetUsePBRAOTexture);
    Forward(R, "UsePBREmissiveTexture", &M::GetUsePBREmissiveTexture, &M::SetUsePBREmissiveTexture);
    Forward(R, "UsePBRSpecularTexture", &M::GetUsePBRSpecularTexture, &M::SetUsePBRSpecularTexture);
    Forward(R, "UseColorClipping", &M::GetUseColorClipping, &M::SetUseColorClipping);
    Forward(R, "AlphaCutoff", &M::GetAlphaCutoff, &M::SetAlphaCutoff);
    Forward(R, "UseAlphaCutoff", &M::GetUseAlphaCutoff, &M::SetUseAlphaCutoff);
    R.Add("Tonemapping", [](S& s) { return static_cast<std::uint8_t>(s.Material().GetTonemapping()); },
          [](S& s, std::uint8_t v) { s.Material().SetTonemapping(static_cast<TVelodraTonemapping>(v)); });
    Forward(R, "TonemappingExposure", &M::GetTonemappingExposure, &M::SetTonemappingExposure);
    // The displacement has no material accessor, so this reads and writes the first material
    // record of the shader data directly, and no setter runs when it changes.
    R.Add("Displacement", [](S& s) { return s.Material().ShaderData().Material[0].Displacement; },
          [](S& s, TVector3D v) { s.Material().ShaderData().Material[0].Displacement = v; });
    // The shader code properties use the source's own accessors, not the material's.
    R.Add("VertexShader", &S::VertexShader, &S::SetVertexShader);
    R.Add("SurfaceShader", &S::SurfaceShader, &S::SetSurfaceShader);
}

} // namespace velodra
