/*
 * Declares the types that describe a material, along with enums for material kinds, shading,
 * tonemapping, colour channels, texture formats, shader stages and flips. TMaterialDef owns lists
 * of textures, shaders, behaviour refs and layer materials that are created on first add, and it
 * takes its extension list from TExtensionHolder, as TTextureDef also does. Each TTextureDef owns
 * a TSamplerDef, and its wrap accessors forward to that sampler; it also points at a texture asset
 * that it may own. The defs read and write JSON through ToJSON and FromJSON overrides.
 */
#pragma once
// Material definitions: how a surface is shaded (kind, colours, factors), its textures per channel
// with their samplers, custom shader sources, behaviour references, extensions and layer materials.
#include "platform/context/TextureBitmap.hpp"
#include "defs/CustomDef.hpp"
#include "defs/DefContainers.hpp"
#include "platform/math/Colors.hpp"
#include "platform/math/Points.hpp"

#include <memory>
#include <vector>

namespace velodra {

// Declared here so the classes below can hold pointers to the model, material and asset.
class TModelDef;
class TMaterialDef;
class TVelodraTextureAsset;

// mkLayered enables the layer-material methods of TMaterialDef, and every other kind makes them
// throw.
enum class TMaterialDefKind : std::uint8_t {
    mkDefault = 0, mkColor = 1, mkLambert = 2, mkPhong = 3, mkBlinnPhong = 4, mkNormalMap = 5, mkBumpMap = 6,
    mkLayered = 7, mkVertexColor = 8, mkCustom = 9, mkPBR = 10
};

enum class TVelodraShadingModel : std::uint8_t { smLambert = 0, smPhong = 1, smBlinnPhong = 2, smPBR = 3 };

enum class TTonemapping : std::uint8_t {
    tmNone = 0, tmExposure, tmNarkowicz, tmHill, tmHillBoost, tmReinhard, tmLumaBasedReinhard,
    tmWhitePreservingLumaBasedReinhard, tmRomBinDaHouse, tmFilmic, tmUncharted2 = 10
};

enum class TColorChannelDef : std::uint8_t {
    Diffuse = 0, Ambient, Emissive, Specular, Normal, Opacity, Reflection, Refraction, Environment, Lightmap,
    Displacement, Metalness, Roughness, AO, HeightMap, POM, Depth, UserSpecific = 17
};

enum class TTextureKindDef : std::uint8_t { Texture2D = 0, Texture3D, CubeMap, ImageTexture3D, Array2D };
enum class TTextureFilterDef : std::uint8_t { Nearest = 0, Linear = 1 };
enum class TTextureDataType : std::uint8_t {
    dtByte = 0, dtUnsignedByte, dtShort, dtUnsignedShort, dtInt, dtUnsignedInt, dtFloat, dtHalfFloat, dt2Bytes,
    dt3Bytes, dt4Bytes, dtDouble
};
// TShaderStageDef is the type of TTextureDef::Destination, while TShaderKindDef, which has more
// stages, is the type of TShaderDef::Kind.
enum class TShaderStageDef : std::uint8_t { VertexShader = 0, PixelShader = 1 };
enum class TShaderKindDef : std::uint8_t { VertexShader = 0, PixelShader, GeometryShader, TessEvalShader, TessCtrlShader };
enum class TShaderLanguageDef : std::uint8_t { GLSL = 0, HLSL = 1, MSL = 2 };

// Flip set: bit 0 vertical, bit 1 horizontal.
enum class TTextureFlip : std::uint8_t { Vertical = 1, Horizontal = 2 };
using TTextureFlips = std::uint8_t;

using TExtensionDefList = TObjectList<TExtensionDef>;

// Holds the sampling setup of a texture; GetAssetBitmapInstance copies only its three wrap modes
// onto the shared bitmap.
class TSamplerDef : public TCustomDef {
    VELODRA_DEF_CLASS(TSamplerDef)
public:
    TTextureKindDef TextureKind = TTextureKindDef::Texture2D;
    TPixelFormat InternalFormat = TPixelFormat::RGBA;
    TPixelFormat Format = TPixelFormat::BGRA;
    TTextureDataType DataType = TTextureDataType::dtUnsignedByte;
    TAlphaColorF BorderColor{0, 0, 0, 0};
    TTextureFilterDef MinFilter = TTextureFilterDef::Linear;
    TTextureFilterDef MagFilter = TTextureFilterDef::Linear;
    TTextureWrap WrapS = TTextureWrap::ClampToEdge;
    TTextureWrap WrapT = TTextureWrap::ClampToEdge;
    TTextureWrap WrapR = TTextureWrap::ClampToEdge;
    TJSONValue ToJSON(TJSONDocument& ADocument) const override;
    void FromJSON(TModelDef* AModel, const TJSONValue& AValue) override;
};

class TShaderDef : public TCustomDef {
    VELODRA_DEF_CLASS(TShaderDef)
public:
    TShaderKindDef Kind = TShaderKindDef::VertexShader;
    TShaderLanguageDef Language = TShaderLanguageDef::GLSL;
    // One entry per line, without its break; SetSourceText fills it and SourceText joins it.
    std::vector<std::string> SourceCode;
    // Splits the text into lines (CR LF, LF or CR).
    void SetSourceText(const std::string& AText);
    // The lines joined with CR LF.
    std::string SourceText() const;
    std::int64_t GetSize() const override;
    TJSONValue ToJSON(TJSONDocument& ADocument) const override;
    void FromJSON(TModelDef* AModel, const TJSONValue& AValue) override;
};

// Finds, removes and clears extensions by id; shared by materials and textures.
class TExtensionHolder {
public:
    // Returns nullptr until the first AddExtension.
    TExtensionDefList* Extensions() const { return FExtensions.get(); }
    TExtensionDef* AddExtension(const std::string& AId);
    // Searched from the end.
    TExtensionDef* GetExtension(const std::string& AId) const;
    void RemoveExtension(const std::string& AId);
    // Frees the list and its extensions; the next AddExtension creates a new list.
    void ClearExtensions() { FExtensions.reset(); }

protected:
    // Gives the sum of the extensions' sizes, which each owning def adds to its GetSize.
    std::int64_t ExtensionsSize() const;

private:
    // An owning list, created on first add.
    std::unique_ptr<TExtensionDefList> FExtensions;
};

class TTextureDef : public TCustomDef, public TExtensionHolder {
    VELODRA_DEF_CLASS(TTextureDef)
public:
    // AMaterial may be null, and the texture is then not tied to any model's asset list.
    TTextureDef(TMaterialDef* AMaterial, TColorChannelDef AChannel, TVelodraTextureAsset* AAsset, bool AIsAssetOwner);
    // Depending on IsAssetOwner and the asset's IsStandalone flag, it deletes the asset, takes it
    // out of the model's list, or leaves it alone.
    ~TTextureDef() override;

    // Holds the flips this texture has already applied to the asset's shared bitmap; each
    // GetAssetBitmapInstance call compares it with Flipping.
    TTextureFlips FlipState = 0;
    // Not owned; it is the path to the model for registering and releasing the asset.
    TMaterialDef* Material = nullptr;
    TColorChannelDef Channel = TColorChannelDef::Diffuse;
    // When true, the destructor may delete the asset.
    bool IsAssetOwner = false;
    // Holds the wanted flips, vertical by default.
    TTextureFlips Flipping = static_cast<TTextureFlips>(TTextureFlip::Vertical);
    TPointF Tiling{1.0f, 1.0f};
    bool IsDynamic = false;
    bool IgnoreInArray = false;
    TShaderStageDef Destination = TShaderStageDef::PixelShader;

    TSamplerDef* Sampler() const { return FSampler.get(); }
    TVelodraTextureAsset* AssetRef() const { return FAssetRef; }
    // With a model behind the material, the asset is registered with it (and marked standalone
    // when this texture already owns it).
    void SetAssetRef(TVelodraTextureAsset* AValue);

    // The wrap accessors forward to the sampler created in the constructor.
    TTextureWrap WrapS() const { return FSampler->WrapS; }
    void SetWrapS(TTextureWrap AValue) { FSampler->WrapS = AValue; }
    TTextureWrap WrapT() const { return FSampler->WrapT; }
    void SetWrapT(TTextureWrap AValue) { FSampler->WrapT = AValue; }
    TTextureWrap WrapR() const { return FSampler->WrapR; }
    void SetWrapR(TTextureWrap AValue) { FSampler->WrapR = AValue; }

    // The bitmap a runtime material uploads. With cloning (forced for cached standalone assets) the
    // caller owns a copy in AOwned and the result points to it; otherwise the asset's own bitmap is
    // returned with the sampler's wrap modes and the wanted flips applied.
    TBitmap* GetAssetBitmapInstance(bool ADoClone, std::unique_ptr<TBitmap>& AOwned);

    std::int64_t GetSize() const override;
    TJSONValue ToJSON(TJSONDocument& ADocument) const override;
    void FromJSON(TModelDef* AModel, const TJSONValue& AValue) override;

private:
    // Created in the constructor and owned for the life of the texture.
    std::unique_ptr<TSamplerDef> FSampler;
    // Not necessarily owned; IsAssetOwner decides.
    TVelodraTextureAsset* FAssetRef = nullptr;
};

class TBehaviourDef : public TCustomDef {
    VELODRA_DEF_CLASS(TBehaviourDef)
public:
    std::string PrefabClass;
    TProperties Properties;
    // Adds the size of the properties to the base size.
    std::int64_t GetSize() const override { return TCustomDef::GetSize() + Properties.GetSize(); }
    TJSONValue ToJSON(TJSONDocument& ADocument) const override;
    void FromJSON(TModelDef* AModel, const TJSONValue& AValue) override;
};

// Adds no members; it is a distinct type for behaviours used by materials.
class TMaterialBehaviourDef : public TBehaviourDef {
    VELODRA_DEF_CLASS(TMaterialBehaviourDef)
};

class TBehaviourRefDef : public TCustomDef {
    VELODRA_DEF_CLASS(TBehaviourRefDef)
public:
    // Not owned; GetMaterialBehaviourRef and RemoveMaterialBehaviourRef can match refs on this
    // pointer.
    TBehaviourDef* Reference = nullptr;
    // Must be non-empty when added through AddMaterialBehaviourRef, and
    // GetMaterialBehaviourRefByDisplayName matches on it.
    std::string DisplayName;
    TJSONValue ToJSON(TJSONDocument& ADocument) const override;
    void FromJSON(TModelDef* AModel, const TJSONValue& AValue) override;
    bool LateResolveFromJSON(TModelDef* AModel, const TJSONValue& AValue) override;
};

// A reference to a material by id (the material is not owned).
class TMaterialRefDef : public TCustomDef {
    VELODRA_DEF_CLASS(TMaterialRefDef)
public:
    TMaterialDef* Reference = nullptr;
    TJSONValue ToJSON(TJSONDocument& ADocument) const override;
    void FromJSON(TModelDef* AModel, const TJSONValue& AValue) override;
    bool LateResolveFromJSON(TModelDef* AModel, const TJSONValue& AValue) override;
};

class TMaterialDef : public TCustomDef, public TExtensionHolder {
    VELODRA_DEF_CLASS(TMaterialDef)
public:
    // With a model and a non-empty id the material registers itself in the model's Materials.
    TMaterialDef(TModelDef* AModel, const std::string& AId);
    ~TMaterialDef() override;

    // Counted in GetSize at two bytes per UTF-16 unit.
    std::string TypeName;
    TModelDef* Model() const { return FModel; }
    // Only mkLayered allows the layer-material calls; other kinds make them throw.
    TMaterialDefKind Kind = TMaterialDefKind::mkDefault;
    TVelodraShadingModel ShadingModel = TVelodraShadingModel::smLambert;
    bool UseTexturing = true;
    bool UseTexture0 = true;
    bool UseLighting = true;
    bool UseVertexColor = false;
    bool UseSpecular = false;
    TAlphaColorF Diffuse{0.75f, 0.75f, 0.75f, 1.0f};
    TAlphaColorF Ambient{0.35f, 0.35f, 0.35f, 1.0f};
    TAlphaColorF Emissive{0.0f, 0.0f, 0.0f, 1.0f};
    TAlphaColorF Specular{0.15f, 0.15f, 0.15f, 1.0f};
    float SpecPow = 0.5f;
    float Brightness = 1.0f;
    TAlphaColorF ReflectionColor{1.0f, 1.0f, 1.0f, 1.0f};
    float ReflectionPower = 0.0f;
    bool UseReflection = false;
    TAlphaColorF RefractionColor{1.0f, 1.0f, 1.0f, 1.0f};
    float RefractionPower = 0.0f;
    bool UseRefraction = false;
    float Metallic = 1.0f;
    float Roughness = 1.0f;
    float AO = 1.0f;
    bool UseClipping = false;
    TAlphaColorF Clipping{0.0f, 0.0f, 0.0f, 0.0f};
    bool UseAlphaCutoff = false;
    float AlphaCutoff = 0.0f;
    bool ParallaxOcclusionMapping = false;
    std::int32_t ParallaxLevels = 0;
    float NormalIntensity = 0.0f;
    TTonemapping Tonemapping = TTonemapping::tmNone;
    float TonemappingExposure = 0.0f;
    bool UseOpacity = false;
    float Opacity = 1.0f;
    bool DoubleSided = false;

    // Lists created on first add; nullptr before.
    TObjectList<TTextureDef>* Textures() const { return FTextures.get(); }
    TObjectList<TShaderDef>* Shaders() const { return FShaders.get(); }
    TObjectList<TBehaviourRefDef>* BehaviourRefs() const { return FBehaviourRefs.get(); }
    // Layer materials, filled only while Kind is mkLayered.
    TObjectList<TMaterialDef>* Materials() const { return FMaterials.get(); }

    // Takes ownership.
    TTextureDef* AddTexture(TTextureDef* ATexDef);
    // Creates a texture bound to this material and adds it.
    TTextureDef* AddTexture(TColorChannelDef AChannel, TVelodraTextureAsset* AAsset, bool AIsAssetOwner);
    TTextureDef* GetTexture(TColorChannelDef AChannel) const;
    // True if any texture uses this channel.
    bool TextureChannelExists(TColorChannelDef AChannel) const { return GetTexture(AChannel) != nullptr; }
    // Frees every texture, so owned assets are released through each texture's destructor.
    void ClearTextures() { FTextures.reset(); }

    TShaderDef* AddShader(const std::string& AId, TShaderKindDef AKind, const std::string& ASourceCode,
                          TShaderLanguageDef ALanguage);
    TShaderDef* GetShader(const std::string& AId) const;
    // Returns the first shader of this kind, since several shaders of one kind may exist.
    TShaderDef* GetShader(TShaderKindDef AKind) const;
    void RemoveShader(const std::string& AId);
    void RemoveShaders(TShaderKindDef AKind);
    // Frees every shader; the next AddShader creates a new list.
    void ClearShaders() { FShaders.reset(); }

    TBehaviourRefDef* AddMaterialBehaviourRef(const std::string& ADisplayName, TBehaviourDef* ABehaviour);
    TBehaviourRefDef* GetMaterialBehaviourRef(const std::string& AId) const;
    TBehaviourRefDef* GetMaterialBehaviourRef(const TBehaviourDef* ABehaviour) const;
    TBehaviourRefDef* GetMaterialBehaviourRefByDisplayName(const std::string& ADisplayName) const;
    void RemoveMaterialBehaviourRef(const std::string& AId);
    void RemoveMaterialBehaviourRef(const TBehaviourDef* ABehaviour);
    // Frees every behaviour ref but not the behaviours they point to.
    void ClearMaterialBehaviourRefs() { FBehaviourRefs.reset(); }

    // Layer materials, only for mkLayered. Takes ownership; a layer the model's map lists leaves the map.
    virtual void AddLayeredMaterial(TMaterialDef* AMaterial);
    virtual TMaterialDef* GetLayeredMaterial(const std::string& AId) const;
    virtual TMaterialDef* GetLayeredMaterialByIndex(std::int32_t AIdx) const;
    // Frees every layer material.
    virtual void ClearLayeredMaterials() { FMaterials.reset(); }

    std::int64_t GetSize() const override;
    TJSONValue ToJSON(TJSONDocument& ADocument) const override;
    void FromJSON(TModelDef* AModel, const TJSONValue& AValue) override;

private:
    // Throws Exception with AMessage unless Kind is mkLayered.
    void CheckLayered(const char* AMessage) const;

    // May be null; textures and the layer methods reach the model through it.
    TModelDef* FModel;
    std::unique_ptr<TObjectList<TTextureDef>> FTextures;
    std::unique_ptr<TObjectList<TShaderDef>> FShaders;
    std::unique_ptr<TObjectList<TBehaviourRefDef>> FBehaviourRefs;
    // Owns the layer materials; AddLayeredMaterial takes them out of the model's map so that each
    // is freed only once.
    std::unique_ptr<TObjectList<TMaterialDef>> FMaterials;
};

} // namespace velodra
