/*
 * Builds blend settings from presets or explicit factors, converts a framework light description
 * into the shader light record and back, and describes that record's fields for shaders. Both
 * presets and the four-argument blend Create all end in the six-argument Create, which gives the
 * alpha equation the same function as the colour one. The light record's type description is built
 * once and shared by every later caller.
 */
#include "context/ContextTypes.hpp"

#include <cmath>
#include <cstddef>

namespace velodra {

TBlendSetting TBlendSetting::Create(bool AEnabled) {
    return Create(AEnabled, TBlendEquationFunc::befAdd, TBlendFactor::bfOne, TBlendFactor::bfOneMinusSrcColor,
                  TBlendFactor::bfOne, TBlendFactor::bfOneMinusSrcAlpha);
}

TBlendSetting TBlendSetting::CreateForFMX() {
    return Create(true, TBlendEquationFunc::befAdd, TBlendFactor::bfOne, TBlendFactor::bfOneMinusSrcAlpha,
                  TBlendFactor::bfOne, TBlendFactor::bfOneMinusSrcAlpha);
}

TBlendSetting TBlendSetting::Create(bool AEnabled, TBlendEquationFunc AFunc, TBlendFactor AColorSource,
                                    TBlendFactor AColorDest, TBlendFactor AAlphaSource, TBlendFactor AAlphaDest) {
    TBlendSetting s;
    s.Enabled = AEnabled;
    s.Func = AFunc;
    // No overload takes a separate alpha equation, so AlphaFunc always mirrors Func.
    s.AlphaFunc = AFunc;
    s.ColorSource = AColorSource;
    s.ColorDest = AColorDest;
    s.AlphaSource = AAlphaSource;
    s.AlphaDest = AAlphaDest;
    return s;
}

TBlendSetting TBlendSetting::Create(bool AEnabled, TBlendEquationFunc AFunc, TBlendFactor AColorSource,
                                    TBlendFactor AColorDest) {
    return Create(AEnabled, AFunc, AColorSource, AColorDest, AColorSource, AColorDest);
}

TVelodraShaderLight TVelodraShaderLight::Create(const TLightDescription& ALight) {
    TVelodraShaderLight l;
    // The enum is stored as its integer value so the record holds plain numbers;
    // ToLightDescription casts it back.
    l.LightType = static_cast<std::int32_t>(ALight.LightType);
    l.Enabled = ALight.Enabled ? 1 : 0;
    l.Position = TVector3D(ALight.Position);
    l.Direction = TVector3D(ALight.Direction);
    l.Diffuse = TAlphaColorF::FromAlphaColor(ALight.Color);
    // Ambient, specular, scattering, attenuation and intensity are fixed here and not taken from
    // ALight, so a round trip through ToLightDescription drops any change made to them.
    l.Ambient = TAlphaColorF(0, 0, 0, 1);
    l.Specular = TAlphaColorF(1, 1, 1, 1);
    l.Scattering = TVector3D(0.1f, 0.0034f, 1.0f, 0.84f);
    l.SpotCutoff = ALight.SpotCutOff;
    l.SpotExponent = ALight.SpotExponent;
    // The cut-off is given in degrees: a cut-off of 60 gives a cosine of 0.5, and 180 gives -1.
    l.SpotCosCutoff = std::cos(DegToRad(ALight.SpotCutOff));
    l.ConstantAttenuation = 1;
    l.LinearAttenuation = 0;
    l.QuadraticAttenuation = 0;
    l.Intensity = 1;
    return l;
}

TLightDescription TVelodraShaderLight::ToLightDescription() const {
    TLightDescription d;
    // Only the fields a TLightDescription holds are copied back; SpotCosCutoff is not read, so the
    // cut-off comes from SpotCutoff alone.
    d.Enabled = IsEnabled();
    d.LightType = static_cast<TLightType>(LightType);
    d.Color = Diffuse.ToAlphaColor();
    d.SpotCutOff = SpotCutoff;
    d.SpotExponent = SpotExponent;
    d.Position = Position.ToPoint3D();
    d.Direction = Direction.ToPoint3D();
    return d;
}

const TTypeInfo& TVelodraShaderLight::TypeInfo() {
    // The function-local static is initialised once, on the first call, even with concurrent
    // callers, and every call returns that same object.
    static const TTypeInfo info = [] {
        using L = TVelodraShaderLight;
        TTypeInfo t;
        t.Kind = TTypeKind::Record;
        t.Name = "TVelodraShaderLight";
        // Size includes the reserved bytes (144 in all), so stepping by Size over an array of
        // lights lands on the start of each element.
        t.Size = sizeof(L);
        // The padding is not a field a shader sees.
        t.Fields = {
            {"LightType", offsetof(L, LightType), &TTypeInfos::Int32()},
            {"Position", offsetof(L, Position), &TTypeInfos::Vector3D()},
            {"Direction", offsetof(L, Direction), &TTypeInfos::Vector3D()},
            {"Ambient", offsetof(L, Ambient), &TTypeInfos::AlphaColorF()},
            {"Diffuse", offsetof(L, Diffuse), &TTypeInfos::AlphaColorF()},
            {"Specular", offsetof(L, Specular), &TTypeInfos::AlphaColorF()},
            {"Scattering", offsetof(L, Scattering), &TTypeInfos::Vector3D()},
            {"SpotCutoff", offsetof(L, SpotCutoff), &TTypeInfos::Float()},
            {"SpotCosCutoff", offsetof(L, SpotCosCutoff), &TTypeInfos::Float()},
            {"SpotExponent", offsetof(L, SpotExponent), &TTypeInfos::Float()},
            {"ConstantAttenuation", offsetof(L, ConstantAttenuation), &TTypeInfos::Float()},
            {"LinearAttenuation", offsetof(L, LinearAttenuation), &TTypeInfos::Float()},
            {"QuadraticAttenuation", offsetof(L, QuadraticAttenuation), &TTypeInfos::Float()},
            {"Intensity", offsetof(L, Intensity), &TTypeInfos::Float()},
            {"Enabled", offsetof(L, Enabled), &TTypeInfos::Int32()},
        };
        return t;
    }();
    return info;
}

} // namespace velodra
