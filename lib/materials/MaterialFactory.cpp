/*
 * Turns material definitions into material sources. The reference form of CreateMaterial resolves
 * a definition and reuses an existing source when the definition belongs to another model. The
 * definition form hands over to MakeSourceOfKind, which dispatches on the kind. Lit kinds go
 * through ApplyLitSettings and then ApplyColorSources, while the other kinds set their own
 * switches. Layered kinds create their layer sources inside the base source.
 */
#include "materials/MaterialFactory.hpp"

#include "materials/MaterialPresets.hpp"

#include "defs/AssetsManager.hpp"
#include "defs/MaterialDefs.hpp"
#include "defs/ModelDef.hpp"

#include <cmath>
#include <memory>

namespace velodra {

namespace {

// Depth first: each child is tested before its own children and the first match is returned, so
// with duplicates the earliest in component order wins.
TVelodraDefaultMaterialSource* FindSourceBelow(TComponent& AComponent, const TMaterialDef* ADef) {
    for (int i = 0; i < AComponent.ComponentCount(); ++i) {
        TComponent* child = AComponent.Components(i);
        if (auto* source = dynamic_cast<TVelodraDefaultMaterialSource*>(child); source && source->Definition() == ADef)
            return source;
        if (TVelodraDefaultMaterialSource* found = FindSourceBelow(*child, ADef)) return found;
    }
    return nullptr;
}

// The image of the definition's texture in AChannel into the slot the channel names.
void LoadChannel(TVelodraDefaultMaterialSource& ASource, const TMaterialDef& ADef, TColorChannelDef AChannel) {
    if (const TTextureDef* texture = ADef.GetTexture(AChannel)) {
        // A definition without a texture list passes 0 as the count.
        const int count = ADef.Textures() ? ADef.Textures()->Count() : 0;
        ASource.LoadTextureSlot(*texture, count);
    }
}

// What every lit kind takes beside its own maps: vertex colours multiplied in, the colour space,
// and the emissive image scaling the emissive colour. Called once the kind's slots are made, so
// that the emissive slot is kept.
void ApplyColorSources(TVelodraDefaultMaterialSource& ASource, const TMaterialDef& ADef) {
    TVelodraDefaultMaterial& m = ASource.Material();
    m.SetUseVertexColor(ADef.UseVertexColor);
    ASource.LoadColorSpace(ADef);
    // Without an emissive texture, the emissive switch stays as it was.
    if (!ADef.GetTexture(TColorChannelDef::Emissive)) return;
    m.SetUseEmissiveTexture(true);
    ASource.UpdateDefaultBitmaps();
    LoadChannel(ASource, ADef, TColorChannelDef::Emissive);
}

// What the Lambert, Phong and Blinn-Phong kinds take from their definition.
void ApplyLitSettings(TVelodraDefaultMaterialSource& ASource, TMaterialDef& ADef) {
    TVelodraDefaultMaterial& m = ASource.Material();
    ASource.SetDefinition(&ADef);
    m.SetUseLighting(true);
    m.SetUseColorClipping(ADef.UseClipping);
    m.SetClippingColor(ADef.Clipping);
    m.SetUseAlphaCutoff(ADef.UseAlphaCutoff);
    m.SetAlphaCutoff(ADef.AlphaCutoff);
    m.SetTonemapping(ADef.Tonemapping);
    ASource.LoadColors(ADef);
    // Powers of 1 or more are rounded up, and smaller ones are scaled by 100 first. Example: 0.25
    // gives ceil(25) = 25, and 12.3 gives 13.
    m.SetShininess(ADef.SpecPow >= 1 ? std::ceil(ADef.SpecPow) : std::ceil(ADef.SpecPow * 100));
    m.SetBrightness(ADef.Brightness);
    m.SetReflectionPower(ADef.ReflectionPower);
    m.SetReflections(ADef.UseReflection);
    m.SetRefractionPower(ADef.RefractionPower);
    m.SetRefractions(ADef.UseRefraction);
    TTextureDef* diffuse = ADef.GetTexture(TColorChannelDef::Diffuse);
    // Texturing and texture 0 both follow whether a diffuse texture exists.
    m.SetUseTexturing(diffuse != nullptr);
    m.SetUseTexture0(diffuse != nullptr);
    // The source's texture-0 switch keeps its slots to the material's defines.
    ASource.UpdateDefaultBitmaps();
    if (diffuse) {
        // The unique_ptr ends at the end of this block, so any bitmap it holds is freed after
        // SetTexture returns.
        std::unique_ptr<TBitmap> owned;
        ASource.SetTexture(diffuse->GetAssetBitmapInstance(false, owned));
    }
}

template <class TSource> std::unique_ptr<TSource> MakeSource(TComponent* AOwner) {
    return std::unique_ptr<TSource>(new TSource(AOwner));
}

std::unique_ptr<TVelodraDefaultMaterialSource> MakeLitSource(TComponent* AOwner, TMaterialDef& ADef) {
    std::unique_ptr<TVelodraDefaultMaterialSource> source;
    // Phong and Blinn-Phong get their own sources; every other kind, Lambert included, gets a
    // Lambert source.
    switch (ADef.Kind) {
    case TMaterialDefKind::mkPhong: source = MakeSource<TVelodraPhongMaterialSource>(AOwner); break;
    case TMaterialDefKind::mkBlinnPhong: source = MakeSource<TVelodraBlinnMaterialSource>(AOwner); break;
    default: source = MakeSource<TVelodraLambertMaterialSource>(AOwner); break;
    }
    ApplyLitSettings(*source, ADef);
    ApplyColorSources(*source, ADef);
    return source;
}

std::unique_ptr<TVelodraDefaultMaterialSource> MakeSourceOfKind(TComponent* AOwner, TMaterialDef& ADef) {
    switch (ADef.Kind) {
    case TMaterialDefKind::mkColor: {
        // Made as a lit source, then texturing and vertex colours are switched off and the slots
        // are refreshed to match.
        auto source = MakeLitSource(AOwner, ADef);
        TVelodraDefaultMaterial& m = source->Material();
        m.SetUseTexturing(false);
        m.SetUseTexture0(false);
        m.SetUseVertexColor(false);
        m.SetUseLighting(true);
        source->UpdateDefaultBitmaps();
        return source;
    }
    case TMaterialDefKind::mkNormalMap:
    case TMaterialDefKind::mkBumpMap: {
        std::unique_ptr<TVelodraDefaultMaterialSource> source;
        if (ADef.Kind == TMaterialDefKind::mkNormalMap)
            source = MakeSource<TVelodraNormalMapMaterialSource>(AOwner);
        else
            source = MakeSource<TVelodraBumpMapMaterialSource>(AOwner);
        ApplyLitSettings(*source, ADef);
        TVelodraDefaultMaterial& m = source->Material();
        m.SetUseTexturing(true);
        m.SetUseLighting(true);
        m.SetUseNormalMapping(true);
        // Only the bump kind adds specular mapping and loads a specular image beside the normal
        // image.
        if (ADef.Kind == TMaterialDefKind::mkBumpMap) m.SetUseSpecularMapping(true);
        source->UpdateDefaultBitmaps();
        LoadChannel(*source, ADef, TColorChannelDef::Normal);
        if (ADef.Kind == TMaterialDefKind::mkBumpMap) LoadChannel(*source, ADef, TColorChannelDef::Specular);
        // Colour sources come last, after the slots for normal and specular were made and filled.
        ApplyColorSources(*source, ADef);
        return source;
    }
    case TMaterialDefKind::mkLayered: {
        // The layers live with the source that draws the base.
        auto source = MakeLitSource(AOwner, ADef);
        // Each layer becomes its own source owned by this source. A definition without a layer
        // list gets none.
        if (const auto* layers = ADef.Materials())
            for (std::int32_t i = 0; i < layers->Count(); ++i) TVelodraMaterial::CreateMaterial(source.get(), layers->Item(i));
        return source;
    }
    case TMaterialDefKind::mkVertexColor: {
        // Only the definition is attached; the settings made by the preset's constructor are left
        // unchanged.
        auto source = MakeSource<TVelodraVertexColorMaterialSource>(AOwner);
        source->SetDefinition(&ADef);
        return source;
    }
    case TMaterialDefKind::mkCustom: {
        auto source = MakeSource<TVelodraDefaultMaterialSource>(AOwner);
        source->SetDefinition(&ADef);
        TVelodraDefaultMaterial& m = source->Material();
        m.SetShadingModel(ADef.ShadingModel);
        // Every switch is copied straight from the definition, with no lit defaults applied.
        m.SetUseTexturing(ADef.UseTexturing);
        m.SetUseTexture0(ADef.UseTexture0);
        m.SetUseLighting(ADef.UseLighting);
        m.SetUseVertexColor(ADef.UseVertexColor);
        m.SetUseSpecular(ADef.UseSpecular);
        source->UpdateDefaultBitmaps();
        return source;
    }
    case TMaterialDefKind::mkPBR: {
        auto source = MakeSource<TVelodraPBRMaterialSource>(AOwner);
        source->SetDefinition(&ADef);
        TVelodraDefaultMaterial& m = source->Material();
        source->LoadColors(ADef);
        m.SetMetallicBias(ADef.Metallic);
        m.SetRoughnessBias(ADef.Roughness);
        m.SetAOBias(ADef.AO);
        const TColorChannelDef channels[] = {TColorChannelDef::Diffuse,   TColorChannelDef::Normal,
                                             TColorChannelDef::Metalness, TColorChannelDef::Roughness,
                                             TColorChannelDef::AO,        TColorChannelDef::Emissive,
                                             TColorChannelDef::Specular,  TColorChannelDef::Displacement};
        // All eight channels are loaded before the refresh, which is the reverse of the order the
        // other kinds use. Channels without a texture are skipped inside LoadChannel.
        for (const TColorChannelDef channel : channels) LoadChannel(*source, ADef, channel);
        source->UpdateDefaultBitmaps();
        return source;
    }
    case TMaterialDefKind::mkLambert:
    case TMaterialDefKind::mkPhong:
    case TMaterialDefKind::mkBlinnPhong:
    // Lambert, Phong, Blinn-Phong and any unlisted kind end as plain lit sources.
    default: return MakeLitSource(AOwner, ADef);
    }
}

} // namespace

TVelodraDefaultMaterialSource* TVelodraMaterial::FindSourceOf(TComponent* AOwner, const TMaterialDef* ADef) {
    if (!AOwner || !ADef) return nullptr;
    TComponent* top = AOwner;
    while (top->Owner()) top = top->Owner();
    return FindSourceBelow(*top, ADef);
}

TVelodraDefaultMaterialSource* TVelodraMaterial::CreateMaterial(TComponent* AOwner, TModelDef* AModel,
                                                                TMaterialRefDef* ARefDef) {
    if (!AModel || !ARefDef) return nullptr;
    TMaterialDef* def = ARefDef->Reference;
    // A definition of another model is shared when a source for it exists. If none is found, a new
    // source is made from that same definition.
    if (def && def->Model() != AModel) {
        if (TVelodraDefaultMaterialSource* shared = FindSourceOf(AOwner, def)) return shared;
    } else {
        // Same model or no definition: the definition used is the one AModel holds under that id.
        // An unknown id yields nullptr.
        def = AModel->FindMaterialById(def ? def->Id : ARefDef->Id);
    }
    return def ? CreateMaterial(AOwner, def) : nullptr;
}

TVelodraDefaultMaterialSource* TVelodraMaterial::CreateMaterial(TComponent* AOwner, TMaterialDef* ADef) {
    if (!ADef) return nullptr;
    // Built unowned, so that a failing image import leaves nothing behind in AOwner.
    std::unique_ptr<TVelodraDefaultMaterialSource> source = MakeSourceOfKind(nullptr, *ADef);
    // AOwner takes the source only after its setup is done. Without an owner, the caller holds the
    // only pointer.
    if (AOwner) AOwner->InsertComponent(source.get());
    return source.release();
}

} // namespace velodra
