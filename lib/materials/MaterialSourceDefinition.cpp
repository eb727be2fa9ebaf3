// A default material source from a material definition and back: the settings, the user shader
// code, one bitmap slot per texture with the map feature its channel implies, behaviours and the
// extensions that override settings.
#include "materials/DefaultMaterialSource.hpp"

#include "defs/AssetsManager.hpp"
#include "platform/core/Format.hpp"
#include "platform/core/Log.hpp"

#include <algorithm>
#include <cmath>

namespace velodra {

namespace {

// Returns the extension's property AName as a boolean, or ACurrent when the property is absent or
// empty, so an extension changes only the settings it actually carries and leaves the rest as they
// are.
bool ExtensionBool(const TExtensionDef& AExtension, const char* AName, bool ACurrent) {
    TValue value;
    return AExtension.Properties.TryGetValue(AName, value) && !value.IsEmpty() ? value.AsBoolean() : ACurrent;
}

// Follows the same rule for a float: the stored value is read with AsFloat and narrowed to float,
// or ACurrent is kept when the property is absent or empty.
float ExtensionFloat(const TExtensionDef& AExtension, const char* AName, float ACurrent) {
    TValue value;
    return AExtension.Properties.TryGetValue(AName, value) && !value.IsEmpty() ? static_cast<float>(value.AsFloat())
                                                                              : ACurrent;
}

// The map feature a texture channel switches on.
void SwitchChannelFeature(TVelodraDefaultMaterial& AMaterial, TColorChannelDef AChannel) {
    // Albedo, emissive and specular textures switch different flags depending on the shading
    // model, so the model must already be set before this runs. Example: a Specular texture on a
    // non-PBR material turns on both UseSpecular and UseSpecularMapping, while a Diffuse texture
    // on that material switches nothing.
    const bool pbr = AMaterial.GetShadingModel() == TVelodraShadingModel::smPBR;
    switch (AChannel) {
    case TColorChannelDef::Diffuse:
        if (pbr) AMaterial.SetUsePBRAlbedoTexture(true);
        break;
    case TColorChannelDef::Emissive:
        if (pbr)
            AMaterial.SetUsePBREmissiveTexture(true);
        else
            AMaterial.SetUseEmissiveTexture(true);
        break;
    case TColorChannelDef::Specular:
        if (pbr) {
            AMaterial.SetUsePBRSpecularTexture(true);
        } else {
            AMaterial.SetUseSpecular(true);
            AMaterial.SetUseSpecularMapping(true);
        }
        break;
    // From here down, each channel switches the same flag under either shading model.
    case TColorChannelDef::Normal: AMaterial.SetUseNormalMapping(true); break;
    case TColorChannelDef::Environment: AMaterial.SetEnvironment(true); break;
    case TColorChannelDef::Displacement: AMaterial.SetUseDisplacementMapping(true); break;
    case TColorChannelDef::Metalness: AMaterial.SetUsePBRMetallicTexture(true); break;
    case TColorChannelDef::Roughness: AMaterial.SetUsePBRRoughnessTexture(true); break;
    case TColorChannelDef::AO: AMaterial.SetUsePBRAOTexture(true); break;
    case TColorChannelDef::POM: AMaterial.SetUseParallaxOcclusion(true); break;
    case TColorChannelDef::Depth: AMaterial.SetUseDepthMap(true); break;
    // A channel not listed still gets a bitmap slot from the caller, but it switches no feature.
    default: break;
    }
}

// Every map flag off, before the textures of a definition switch theirs on.
void ClearMapFeatures(TVelodraDefaultMaterial& AMaterial) {
    // Environment and UseSpecular are not reset here, so a value from an earlier setting stays
    // until a texture or an extension changes it.
    AMaterial.SetUseNormalMapping(false);
    AMaterial.SetUseSpecularMapping(false);
    AMaterial.SetUseEmissiveTexture(false);
    AMaterial.SetUseDepthMap(false);
    AMaterial.SetUseDisplacementMapping(false);
    AMaterial.SetUseParallaxOcclusion(false);
    AMaterial.SetUsePBRAlbedoTexture(false);
    AMaterial.SetUsePBRMetallicTexture(false);
    AMaterial.SetUsePBRRoughnessTexture(false);
    AMaterial.SetUsePBRAOTexture(false);
    AMaterial.SetUsePBREmissiveTexture(false);
    AMaterial.SetUsePBRSpecularTexture(false);
}

} // namespace

// Adds one bitmap slot named from the channel and the total texture count. Formats, texture kind
// and data type come from the sampler. Any destination other than the vertex shader gives a
// pixel-shader slot. Tiling, wrap modes, filters and border colour are then copied onto the entry.
TVelodraBitmapPoolEntry& TVelodraDefaultMaterialSource::LoadTextureSlot(const TTextureDef& ATexture, int ATextureCount) {
    // The sampler is dereferenced without a check, so every texture passed in must have one.
    const TSamplerDef& sampler = *ATexture.Sampler();
    TVelodraBitmapPoolEntry& entry = AddBitmapSlot(
        ChannelSlotName(ATexture.Channel, ATextureCount), static_cast<TPixelFormatEx>(sampler.InternalFormat),
        static_cast<TVelodraTextureKind>(sampler.TextureKind),
        ATexture.Destination == TShaderStageDef::VertexShader ? TContextShaderKind::VertexShader
                                                              : TContextShaderKind::PixelShader,
        false, ATexture.IgnoreInArray, ATexture.IsDynamic, static_cast<TVelodraTextureDataType>(sampler.DataType),
        static_cast<TPixelFormatEx>(sampler.Format));
    entry.Tiling = ATexture.Tiling;
    entry.WrapS = sampler.WrapS;
    entry.WrapT = sampler.WrapT;
    entry.WrapR = sampler.WrapR;
    entry.MinFilter = static_cast<TTextureFilter>(sampler.MinFilter);
    entry.MagFilter = static_cast<TTextureFilter>(sampler.MagFilter);
    entry.BorderColor = sampler.BorderColor;
    std::unique_ptr<TBitmap> owned;
    // When no image is returned, the slot keeps the bitmap it was created with. Otherwise the
    // image is assigned into the entry's own bitmap, and owned holds whatever the call handed over
    // until this function returns.
    if (TBitmap* image = const_cast<TTextureDef&>(ATexture).GetAssetBitmapInstance(false, owned)) {
        // The wrap modes are put on the bitmap before Assign, not after it.
        entry.Bitmap().WrapS = sampler.WrapS;
        entry.Bitmap().WrapT = sampler.WrapT;
        entry.Bitmap().Assign(*image);
    }
    return entry;
}

void TVelodraDefaultMaterialSource::LoadColors(const TMaterialDef& ADef) {
    TVelodraDefaultMaterial& m = Material();
    // Copies the four material colours as they are; Clipping is set separately by
    // LoadFromDefinition.
    m.SetDiffuse(ADef.Diffuse);
    m.SetAmbient(ADef.Ambient);
    m.SetEmissive(ADef.Emissive);
    m.SetSpecular(ADef.Specular);
}

void TVelodraDefaultMaterialSource::LoadColorSpace(const TMaterialDef& ADef) {
    // Only the Linear property of a "Color" extension changes the colour space; without it, the
    // material keeps its current setting.
    if (const TExtensionDef* color = ADef.GetExtension("Color"))
        Material().SetLinearColor(ExtensionBool(*color, "Linear", Material().GetLinearColor()));
}

// Steps run in a fixed order. First the plain settings, then the shader code, then the textures,
// which reset the map flags and let each channel switch its own. Behaviours follow. The extensions
// come last, so their values win over what the textures switched on.
void TVelodraDefaultMaterialSource::LoadFromDefinition(TMaterialDef& ADef) {
    // ADef is recorded as the source's definition before any of its values are read.
    SetDefinition(&ADef);
    TVelodraDefaultMaterial& m = Material();
    // The shading model is set first because SwitchChannelFeature reads it when the textures are
    // loaded.
    m.SetShadingModel(ADef.ShadingModel);
    m.SetUseTexturing(ADef.UseTexturing);
    m.SetUseTexture0(ADef.UseTexture0);
    m.SetUseLighting(ADef.UseLighting);
    m.SetUseVertexColor(ADef.UseVertexColor);
    m.SetUseSpecular(ADef.UseSpecular);
    m.SetUseColorClipping(ADef.UseClipping);
    m.SetClippingColor(ADef.Clipping);
    m.SetUseAlphaCutoff(ADef.UseAlphaCutoff);
    m.SetAlphaCutoff(ADef.AlphaCutoff);
    m.SetParallaxLevels(ADef.ParallaxLevels);
    m.SetNormalIntensity(ADef.NormalIntensity);
    m.SetTonemapping(ADef.Tonemapping);
    m.SetTonemappingExposure(ADef.TonemappingExposure);
    LoadColors(ADef);
    // A spec power of 1 or more is rounded up and clamped to 1..100, and anything below 1 passes
    // unchanged. Examples: 12.3 becomes 13, 250 becomes 100, 0.5 stays 0.5.
    m.SetShininess(ADef.SpecPow >= 1 ? std::clamp(std::ceil(ADef.SpecPow), 1.0f, 100.0f) : ADef.SpecPow);
    m.SetBrightness(ADef.Brightness);
    m.SetReflectionPower(ADef.ReflectionPower);
    m.SetReflections(ADef.UseReflection);
    m.SetRefractionPower(ADef.RefractionPower);
    m.SetRefractions(ADef.UseRefraction);
    m.SetMetallicBias(ADef.Metallic);
    m.SetRoughnessBias(ADef.Roughness);
    m.SetAOBias(ADef.AO);

    // Only vertex and pixel shaders are taken; other kinds are skipped. A later shader of the same
    // kind replaces the code of an earlier one.
    if (const auto* shaders = ADef.Shaders()) {
        for (std::int32_t i = 0; i < shaders->Count(); ++i) {
            const TShaderDef* shader = shaders->Item(i);
            if (shader->Kind == TShaderKindDef::VertexShader)
                SetVertexShader(shader->SourceCode);
            else if (shader->Kind == TShaderKindDef::PixelShader)
                SetSurfaceShader(shader->SourceCode);
        }
    }

    const auto* textures = ADef.Textures();
    // With no textures, UseTexturing keeps the definition's value and the map flags are left
    // untouched. With any texture, texturing is forced on and the map flags are rebuilt from the
    // channels alone.
    if (textures && textures->Count() > 0) {
        m.SetUseTexturing(true);
        ClearMapFeatures(m);
        const int count = textures->Count();
        for (std::int32_t i = 0; i < count; ++i) {
            const TTextureDef* texture = textures->Item(i);
            // Example: a PBR definition with a Diffuse and a Normal texture ends with the albedo
            // texture and normal mapping on, and every other map flag cleared.
            SwitchChannelFeature(m, texture->Channel);
            LoadTextureSlot(*texture, count);
        }
        // Runs once, after all slots have been added, rather than once per texture.
        UpdateDefaultBitmaps();
    }

    if (const auto* refs = ADef.BehaviourRefs()) {
        for (std::int32_t i = 0; i < refs->Count(); ++i) {
            const TBehaviourRefDef* ref = refs->Item(i);
            // A reference with no target, or with an empty id, does no lookup and is logged as not
            // found.
            const std::string id = ref->Reference ? ref->Reference->Id : std::string();
            // Without an owner, nothing is found and every reference is logged.
            TComponent* found = Owner() && !id.empty() ? Owner()->FindComponent(id) : nullptr;
            // Only a component of the material-behaviour type is attached. Any other component
            // with that id is logged like a missing one, and loading goes on in both cases.
            if (auto* behaviour = dynamic_cast<TVelodraMaterialBehaviour*>(found))
                AttachMaterialBehaviour(behaviour);
            else
                DebugLog(Format("failed to find material behaviour reference \"%s\" (\"%s\") on loading material from definition",
                                id, ref->DisplayName));
        }
    }

    if (const TExtensionDef* shading = ADef.GetExtension("Shading")) {
        m.SetShadingIntensity(ExtensionFloat(*shading, "ShadingIntensity", m.GetShadingIntensity()));
        m.SetShadows(ExtensionBool(*shading, "Shadows", m.GetShadows()));
        TValue method;
        // An integer 1 selects variance shadow mapping and any other present value selects plain
        // shadow mapping. A missing or empty property leaves the method unchanged.
        if (shading->Properties.TryGetValue("ShadowMethod", method) && !method.IsEmpty())
            m.SetShadowMethod(method.AsInteger() == 1 ? TVelodraShadowMethod::VarianceShadowMapping
                                                      : TVelodraShadowMethod::ShadowMapping);
    }
    if (const TExtensionDef* maps = ADef.GetExtension("Maps")) {
        // Each flag overrides the one derived from the textures only when the property is present.
        // Parallax occlusion is not among them, so it always keeps its texture-derived value.
        m.SetUseNormalMapping(ExtensionBool(*maps, "UseNormalMapping", m.GetUseNormalMapping()));
        m.SetUseSpecularMapping(ExtensionBool(*maps, "UseSpecularMapping", m.GetUseSpecularMapping()));
        m.SetUseEmissiveTexture(ExtensionBool(*maps, "UseEmissiveTexture", m.GetUseEmissiveTexture()));
        m.SetUseDepthMap(ExtensionBool(*maps, "UseDepthMap", m.GetUseDepthMap()));
        m.SetUseDisplacementMapping(ExtensionBool(*maps, "UseDisplacementMapping", m.GetUseDisplacementMapping()));
        m.SetUsePBRAlbedoTexture(ExtensionBool(*maps, "UsePBRAlbedoTexture", m.GetUsePBRAlbedoTexture()));
        m.SetUsePBRMetallicTexture(ExtensionBool(*maps, "UsePBRMetallicTexture", m.GetUsePBRMetallicTexture()));
        m.SetUsePBRRoughnessTexture(ExtensionBool(*maps, "UsePBRRoughnessTexture", m.GetUsePBRRoughnessTexture()));
        m.SetUsePBRAOTexture(ExtensionBool(*maps, "UsePBRAOTexture", m.GetUsePBRAOTexture()));
        m.SetUsePBREmissiveTexture(ExtensionBool(*maps, "UsePBREmissiveTexture", m.GetUsePBREmissiveTexture()));
        m.SetUsePBRSpecularTexture(ExtensionBool(*maps, "UsePBRSpecularTexture", m.GetUsePBRSpecularTexture()));
    }
    // Runs after the Maps extension; the two touch different settings.
    LoadColorSpace(ADef);
    if (const TExtensionDef* displacement = ADef.GetExtension("Displacement")) {
        // This runs after the Maps extension, so when both carry UseDisplacementMapping, this
        // value is the one kept.
        m.SetUseDisplacementMapping(ExtensionBool(*displacement, "UseDisplacementMapping", m.GetUseDisplacementMapping()));
        TValue value;
        if (displacement->Properties.TryGetValue("Displacement", value) && !value.IsEmpty())
            m.ShaderData().Material[0].Displacement = value.AsType<TVector3D>();
    }
}

// Writes back only the plain settings that LoadFromDefinition reads directly. Shaders, textures,
// behaviours and extension values are not stored. Shininess is written as the material holds it,
// so a definition loaded with 12.3 stores 13.
void TVelodraDefaultMaterialSource::StoreToDefinition(TMaterialDef& ADef) const {
    const TVelodraDefaultMaterial& m = Material();
    ADef.ShadingModel = m.GetShadingModel();
    ADef.UseTexturing = m.GetUseTexturing();
    ADef.UseTexture0 = m.GetUseTexture0();
    ADef.UseLighting = m.GetUseLighting();
    ADef.UseVertexColor = m.GetUseVertexColor();
    ADef.UseSpecular = m.GetUseSpecular();
    ADef.UseClipping = m.GetUseColorClipping();
    ADef.Clipping = m.GetClippingColor();
    ADef.UseAlphaCutoff = m.GetUseAlphaCutoff();
    ADef.AlphaCutoff = m.GetAlphaCutoff();
    ADef.ParallaxLevels = m.GetParallaxLevels();
    ADef.NormalIntensity = m.GetNormalIntensity();
    ADef.Tonemapping = m.GetTonemapping();
    ADef.TonemappingExposure = m.GetTonemappingExposure();
    ADef.Diffuse = m.GetDiffuse();
    ADef.Ambient = m.GetAmbient();
    ADef.Emissive = m.GetEmissive();
    ADef.Specular = m.GetSpecular();
    ADef.SpecPow = m.GetShininess();
    ADef.Brightness = m.GetBrightness();
    ADef.ReflectionPower = m.GetReflectionPower();
    ADef.UseReflection = m.GetReflections();
    ADef.RefractionPower = m.GetRefractionPower();
    ADef.UseRefraction = m.GetRefractions();
    ADef.Metallic = m.GetMetallicBias();
    ADef.Roughness = m.GetRoughnessBias();
    ADef.AO = m.GetAOBias();
}

} // namespace velodra
