// Document form of materials and what they hold: textures with samplers and assets, shader
// sources, behaviours and references to them, extensions and layer materials.
#include "defs/AssetsManager.hpp"
#include "defs/DefJson.hpp"
#include "defs/KeyValueText.hpp"
#include "defs/MaterialDefs.hpp"
#include "defs/ModelDef.hpp"
#include "platform/core/Format.hpp"
#include "platform/core/Text.hpp"

#include <memory>
#include <sstream>

namespace velodra {

namespace {

// Reads every element of the array AName into a new definition made by AMake and appends it to
// AList (created when missing); AAfterRead sees each definition once it was read.
template <typename T, typename TMake, typename TAfterRead = void (*)(T&, const TJSONValue&)>
void ReadDefListFromJSON(TModelDef* AModel, const TJSONValue& AValue, const char* AName,
                         std::unique_ptr<TObjectList<T>>& AList, TMake AMake,
                         TAfterRead AAfterRead = [](T&, const TJSONValue&) {}) {
    // Without an array named AName, AList is left as it was, so a missing list stays null instead
    // of becoming empty.
    const TJSONValue* array = FindJSONArray(AValue, AName);
    if (!array) return;
    if (!AList) AList = std::make_unique<TObjectList<T>>(true);
    for (const TJSONValue& item : array->Items()) {
        // The definition stays in a unique_ptr until Add, so one whose FromJSON or AAfterRead
        // throws is freed and never reaches the list; items added earlier stay.
        std::unique_ptr<T> definition = AMake();
        definition->FromJSON(AModel, ExpectJSONObject(item, AName));
        // AAfterRead runs before the definition joins the list and gets the raw item, so it can
        // keep that item for a later pass.
        AAfterRead(*definition, item);
        AList->Add(definition.release());
    }
}

// Each table is indexed by its enumeration's ordinal, both for writing names and for casting found
// indexes back, so its order must match the enumeration.
constexpr const char* TextureKindNames[] = {"Texture2D", "Texture3D", "CubeMap", "ImageTexture3D", "Array2D"};
constexpr const char* WrapNames[] = {"Clamp", "ClampToEdge", "ClampToBorder", "Repeated", "MirroredRepeat"};
constexpr const char* ShaderKindNames[] = {"VertexShader", "PixelShader", "GeometryShader", "TessEvalShader",
                                           "TessCtrlShader"};
constexpr const char* ShaderLanguageNames[] = {"GLSL", "HLSL", "MSL"};

template <std::size_t N> const char* NameOf(const char* const (&ANames)[N], std::uint8_t AOrdinal) {
    // An ordinal past the table writes the first name: ordinal 7 in WrapNames gives "Clamp".
    return AOrdinal < N ? ANames[AOrdinal] : ANames[0];
}

// The index of AText (compared as given) in ANames, or -1.
template <std::size_t N> int IndexOf(const char* const (&ANames)[N], const std::string& AText, bool AUpperCase) {
    for (std::size_t i = 0; i < N; ++i) {
        // Only the table name is case-folded here, so callers fold AText the same way first:
        // "cubemap" compared with AUpperCase false matches index 2.
        if (AText == (AUpperCase ? AsciiUpperCase(ANames[i]) : AsciiLowerCase(ANames[i]))) return static_cast<int>(i);
    }
    return -1;
}

// Wrap modes as samplers write them ("ClampToBorder", lower-cased to compare).
TTextureWrap SamplerWrap(const std::string& AText) {
    // No trimming; any unmatched text, including "clamptoedge" and "", gives ClampToEdge.
    const std::string text = AsciiLowerCase(AText);
    if (text == "clamp") return TTextureWrap::Clamp;
    if (text == "clamptoborder") return TTextureWrap::ClampToBorder;
    if (text == "repeated") return TTextureWrap::Repeated;
    if (text == "mirroredrepeat") return TTextureWrap::MirroredRepeat;
    return TTextureWrap::ClampToEdge;
}

// Wrap modes as older texture objects wrote them ("clamp_to_border").
TTextureWrap LegacyWrap(const std::string& AText) {
    // Trimmed first; these names use underscores and "repeat", unlike SamplerWrap's "repeated".
    const std::string text = AsciiLowerCase(Trim(AText));
    if (text == "clamp") return TTextureWrap::Clamp;
    if (text == "clamp_to_border") return TTextureWrap::ClampToBorder;
    if (text == "repeat") return TTextureWrap::Repeated;
    if (text == "mirrored_repeat") return TTextureWrap::MirroredRepeat;
    return TTextureWrap::ClampToEdge;
}

bool IsPixelFormat(std::int64_t AOrdinal) {
    auto ordinal = [](TPixelFormat AFormat) { return static_cast<std::int64_t>(AFormat); };
    // Valid ordinals form two ranges, 0 to RGBA32F and BC1 to BC3; any value between or outside
    // them is rejected.
    return (AOrdinal >= 0 && AOrdinal <= ordinal(TPixelFormat::RGBA32F)) ||
           (AOrdinal >= ordinal(TPixelFormat::BC1) && AOrdinal <= ordinal(TPixelFormat::BC3));
}

TPixelFormat ReadPixelFormat(const TJSONValue& AObject, const char* AName, TPixelFormat ADefault) {
    const std::int64_t ordinal = ReadJSONInteger(AObject, AName, static_cast<std::int64_t>(ADefault));
    // An absent member yields ADefault, which passes the check; only a present number outside the
    // ranges throws.
    if (!IsPixelFormat(ordinal)) throw Exception(Format("invalid value %d for \"%s\" - no pixel format", ordinal, AName));
    return static_cast<TPixelFormat>(ordinal);
}

void ReadColor(const TJSONValue& AObject, const char* AName, TAlphaColorF& AValue) {
    // When ReadJSONText finds nothing, AValue keeps its value; a found text is parsed with missing
    // components read as 0.
    if (std::string text; ReadJSONText(AObject, AName, text)) AValue = TextToAlphaColorF(text);
}

std::string FlipsToText(TTextureFlips AFlips) {
    std::string text;
    if (AFlips & static_cast<TTextureFlips>(TTextureFlip::Vertical)) text = "Vertical";
    // Both flags give "Vertical,Horizontal"; no flag gives "".
    if (AFlips & static_cast<TTextureFlips>(TTextureFlip::Horizontal)) text += text.empty() ? "Horizontal" : ",Horizontal";
    return text;
}

TTextureFlips TextToFlips(const std::string& AText) {
    TTextureFlips flips = 0;
    std::stringstream parts(AText);
    // Parts are not trimmed and case matters: "Vertical, Horizontal" sets only Vertical, and
    // unknown parts are ignored.
    for (std::string part; std::getline(parts, part, ',');) {
        if (part == "Vertical") flips |= static_cast<TTextureFlips>(TTextureFlip::Vertical);
        if (part == "Horizontal") flips |= static_cast<TTextureFlips>(TTextureFlip::Horizontal);
    }
    return flips;
}

TJSONValue ExtensionsToJSON(TJSONDocument& ADocument, const TExtensionDefList& AList) {
    TJSONValue array = ADocument.NewArray(static_cast<std::uint32_t>(AList.Count()));
    for (const TExtensionDef* extension : AList) ADocument.Append(array, extension->ToJSON(ADocument));
    return array;
}

void ExtensionsFromJSON(TModelDef* AModel, const TJSONValue& AValue, TExtensionHolder& AHolder) {
    const TJSONValue* extensions = FindJSONArray(AValue, "Extensions");
    if (!extensions) return;
    for (const TJSONValue& item : extensions->Items()) {
        // Each element first adds an extension with an empty name to the holder, which is then
        // filled from that element.
        AHolder.AddExtension(std::string())->FromJSON(AModel, ExpectJSONObject(item, "Extensions"));
    }
}

std::string WithoutUnitPrefix(const std::string& AType, const std::string& APrefix) {
    // "Velodra.AssetsManager.TVelodraTextureAsset" gives "TVelodraTextureAsset"; a name without
    // the prefix is returned whole.
    return AType.compare(0, APrefix.size(), APrefix) == 0 ? AType.substr(APrefix.size()) : AType;
}

// The folder part of APath with its separator ("C:\models\" for "C:\models\a.vdm").
std::string ExtractFilePath(const std::string& APath) {
    // The cut also happens at ':', so "C:a.png" gives "C:"; a name with no separator gives "".
    const auto cut = APath.find_last_of("\\/:");
    return cut == std::string::npos ? std::string() : APath.substr(0, cut + 1);
}

bool IsAbsolutePath(const std::string& APath) {
    // A leading slash or backslash, or a colon as the second character ("C:..."), counts as
    // absolute; "tex/a.png" is relative and gets joined to the model's folder.
    return (!APath.empty() && (APath[0] == '/' || APath[0] == '\\')) || (APath.size() > 1 && APath[1] == ':');
}

bool RegisteredIn(const TModelDef* AModel, const TMaterialDef* AMaterial) {
    // True only when Id maps to this very object; another material under the same Id, an empty Id
    // or a null model all give false.
    return AModel && !AMaterial->Id.empty() && AModel->Materials.TryGetValue(AMaterial->Id) == AMaterial;
}

} // namespace

// --- texture assets ------------------------------------------------------------------------------------

TJSONValue TVelodraAsset::ToJSON(TJSONDocument& ADocument) const {
    TJSONValue object = ADocument.NewObject();
    ADocument.AddString(object, "Type", QualifiedClassName());
    ADocument.AddString(object, "Id", Id.ToString());
    ADocument.AddString(object, "Version", "1.3");
    // Percent-encoding keeps any bytes of the name as plain JSON text.
    ADocument.AddString(object, "Filename", UrlEncode(Filename));
    ADocument.AddString(object, "Extension", Extension);
    return object;
}

void TVelodraAsset::FromJSON(const TJSONValue& AValue) {
    const TJSONValue* id = AValue.Find("Id");
    // The asset must carry its Id as a string; otherwise reading stops with an exception.
    if (!id || !id->IsString()) throw Exception("failed to load asset - id not set");
    Id = TGUID::FromString(id->Text());
    // The fallback is the current Filename encoded, so an absent member decodes back to that same
    // value: every escaped byte, '+' included, is written as %XX and decodes exactly.
    Filename = UrlDecode(ReadJSONString(AValue, "Filename", UrlEncode(Filename)));
    Extension = ReadJSONString(AValue, "Extension", Extension);
}

TJSONValue TVelodraTextureAsset::ToJSON(TJSONDocument& ADocument) const {
    TJSONValue object = TVelodraAsset::ToJSON(ADocument);
    // Deliberately the name part: the path of the machine that wrote the file means nothing here.
    ADocument.AddString(object, "OriginalFilename", UrlEncode(Filename));
    return object;
}

void TVelodraTextureAsset::FromJSON(const TJSONValue& AValue) {
    TVelodraAsset::FromJSON(AValue);
    // The same round trip keeps OriginalFilename when the member is absent.
    OriginalFilename = UrlDecode(ReadJSONString(AValue, "OriginalFilename", UrlEncode(OriginalFilename)));
}

// --- sampler, shader, extension, behaviours ------------------------------------------------------------

TJSONValue TSamplerDef::ToJSON(TJSONDocument& ADocument) const {
    TJSONValue object = TCustomDef::ToJSON(ADocument);
    // Kinds, filters and wraps are written as names; pixel formats and the data type as numbers.
    ADocument.AddString(object, "Kind", NameOf(TextureKindNames, static_cast<std::uint8_t>(TextureKind)));
    ADocument.AddNumber(object, "InternalFormat", static_cast<std::int64_t>(InternalFormat));
    ADocument.AddNumber(object, "Format", static_cast<std::int64_t>(Format));
    ADocument.AddNumber(object, "DataType", static_cast<std::int64_t>(DataType));
    ADocument.AddString(object, "BorderColor", AlphaColorFToText(BorderColor));
    // Only Nearest has its own name; every other filter writes "Linear".
    ADocument.AddString(object, "MinFilter", MinFilter == TTextureFilterDef::Nearest ? "Nearest" : "Linear");
    ADocument.AddString(object, "MagFilter", MagFilter == TTextureFilterDef::Nearest ? "Nearest" : "Linear");
    ADocument.AddString(object, "WrapS", NameOf(WrapNames, static_cast<std::uint8_t>(WrapS)));
    ADocument.AddString(object, "WrapT", NameOf(WrapNames, static_cast<std::uint8_t>(WrapT)));
    ADocument.AddString(object, "WrapR", NameOf(WrapNames, static_cast<std::uint8_t>(WrapR)));
    return object;
}

void TSamplerDef::FromJSON(TModelDef* AModel, const TJSONValue& AValue) {
    TCustomDef::FromJSON(AModel, AValue);
    // Lower-cased text is matched against lower-cased names; an absent Kind reads as "Texture2D",
    // and an unknown one also falls back to Texture2D.
    const int kind = IndexOf(TextureKindNames, AsciiLowerCase(ReadJSONString(AValue, "Kind", "Texture2D")), false);
    TextureKind = kind < 0 ? TTextureKindDef::Texture2D : static_cast<TTextureKindDef>(kind);
    // Pixel formats are this engine's own ordinals; an absent one keeps the sampler's default.
    InternalFormat = ReadPixelFormat(AValue, "InternalFormat", InternalFormat);
    // Unlike InternalFormat, an absent Format becomes BGRA instead of keeping the current value.
    Format = ReadPixelFormat(AValue, "Format", TPixelFormat::BGRA);
    DataType = ReadJSONEnum(AValue, "DataType", TTextureDataType::dtUnsignedByte, 12);
    ReadColor(AValue, "BorderColor", BorderColor);
    auto filter = [&](const char* AName, TTextureFilterDef& AFilter) {
        if (std::string text; ReadJSONText(AValue, AName, text)) {
            // Any text other than "nearest", in any case, gives Linear; an absent member leaves
            // the filter alone.
            AFilter = AsciiLowerCase(text) == "nearest" ? TTextureFilterDef::Nearest : TTextureFilterDef::Linear;
        }
    };
    filter("MinFilter", MinFilter);
    filter("MagFilter", MagFilter);
    auto wrap = [&](const char* AName, TTextureWrap& AWrap) {
        // An absent wrap member keeps the current mode; a present one goes through SamplerWrap's
        // names.
        if (std::string text; ReadJSONText(AValue, AName, text)) AWrap = SamplerWrap(text);
    };
    wrap("WrapS", WrapS);
    wrap("WrapT", WrapT);
    wrap("WrapR", WrapR);
}

TJSONValue TShaderDef::ToJSON(TJSONDocument& ADocument) const {
    TJSONValue object = TCustomDef::ToJSON(ADocument);
    // The tessellation kinds are written too: readers that do not know them leave the kind alone.
    ADocument.AddString(object, "Kind", NameOf(ShaderKindNames, static_cast<std::uint8_t>(Kind)));
    ADocument.AddString(object, "Language", NameOf(ShaderLanguageNames, static_cast<std::uint8_t>(Language)));
    ADocument.AddString(object, "SourceCode", SourceText());
    return object;
}

void TShaderDef::FromJSON(TModelDef* AModel, const TJSONValue& AValue) {
    TCustomDef::FromJSON(AModel, AValue);
    // An absent Kind reads as "", which matches no name, so Kind keeps its value; an unknown name
    // does the same.
    const int kind = IndexOf(ShaderKindNames, AsciiUpperCase(ReadJSONString(AValue, "Kind", std::string())), true);
    if (kind >= 0) Kind = static_cast<TShaderKindDef>(kind);
    // An absent Language reads as GLSL; an unknown one leaves Language unchanged.
    const int language = IndexOf(ShaderLanguageNames, AsciiUpperCase(ReadJSONString(AValue, "Language", "GLSL")), true);
    if (language >= 0) Language = static_cast<TShaderLanguageDef>(language);
    // A SourceCode that is missing or not a string leaves the current source in place.
    if (const TJSONValue* source = AValue.Find("SourceCode"); source && source->IsString()) {
        SetSourceText(std::string(source->Text()));
    }
}

TJSONValue TExtensionDef::ToJSON(TJSONDocument& ADocument) const {
    TJSONValue object = TCustomDef::ToJSON(ADocument);
    ADocument.Add(object, "Properties", PropertiesToJSON(ADocument, Properties));
    return object;
}

void TExtensionDef::FromJSON(TModelDef* AModel, const TJSONValue& AValue) {
    TCustomDef::FromJSON(AModel, AValue);
    // Without a Properties array the current properties stay.
    if (const TJSONValue* properties = FindJSONArray(AValue, "Properties")) PropertiesFromJSON(*properties, Properties);
}

TJSONValue TBehaviourDef::ToJSON(TJSONDocument& ADocument) const {
    TJSONValue object = TCustomDef::ToJSON(ADocument);
    ADocument.AddString(object, "Type", ClassName());
    ADocument.AddString(object, "PrefabClass", PrefabClass);
    ADocument.Add(object, "Properties", PropertiesToJSON(ADocument, Properties));
    return object;
}

void TBehaviourDef::FromJSON(TModelDef* AModel, const TJSONValue& AValue) {
    TCustomDef::FromJSON(AModel, AValue);
    PrefabClass = ReadJSONString(AValue, "PrefabClass", PrefabClass);
    if (const TJSONValue* properties = FindJSONArray(AValue, "Properties")) PropertiesFromJSON(*properties, Properties);
}

TJSONValue TBehaviourRefDef::ToJSON(TJSONDocument& ADocument) const {
    TJSONValue object = TCustomDef::ToJSON(ADocument);
    ADocument.AddString(object, "Name", DisplayName);
    // With no reference, no "Reference" member is written.
    if (Reference) ADocument.AddString(object, "Reference", Reference->Id);
    return object;
}

void TBehaviourRefDef::FromJSON(TModelDef* AModel, const TJSONValue& AValue) {
    TCustomDef::FromJSON(AModel, AValue);
    DisplayName = ReadJSONString(AValue, "Name", DisplayName);
    // Resolved by the ref's own Id rather than the "Reference" member ToJSON writes; a behaviour
    // appearing later in the document is not found yet, and without a model Reference becomes
    // null.
    Reference = AModel ? AModel->FindBehaviourById(Id) : nullptr;
}

bool TBehaviourRefDef::LateResolveFromJSON(TModelDef* AModel, const TJSONValue& /*AValue*/) {
    // A second lookup once the whole document is read; it reports success even when the behaviour
    // is still not found.
    if (!Reference && AModel) Reference = AModel->FindBehaviourById(Id);
    return true;
}

TJSONValue TMaterialRefDef::ToJSON(TJSONDocument& ADocument) const {
    TJSONValue object = TCustomDef::ToJSON(ADocument);
    if (Reference) ADocument.AddString(object, "Reference", Reference->Id);
    return object;
}

void TMaterialRefDef::FromJSON(TModelDef* AModel, const TJSONValue& AValue) {
    TCustomDef::FromJSON(AModel, AValue);
    // Without a model Reference keeps its value, unlike TBehaviourRefDef::FromJSON, which sets it
    // to null.
    if (AModel) Reference = AModel->FindMaterialById(Id);
}

bool TMaterialRefDef::LateResolveFromJSON(TModelDef* AModel, const TJSONValue& /*AValue*/) {
    // Same late lookup as for behaviour refs; always reports success.
    if (!Reference && AModel) Reference = AModel->FindMaterialById(Id);
    return true;
}

// --- texture -------------------------------------------------------------------------------------------

TJSONValue TTextureDef::ToJSON(TJSONDocument& ADocument) const {
    TJSONValue object = TCustomDef::ToJSON(ADocument);
    ADocument.AddNumber(object, "Channel", static_cast<std::int64_t>(Channel));
    ADocument.AddString(object, "Flipping", FlipsToText(Flipping));
    ADocument.AddString(object, "Tiling", PointFToText(Tiling));
    ADocument.AddBool(object, "IsDynamic", IsDynamic);
    ADocument.AddBool(object, "IgnoreInArray", IgnoreInArray);
    ADocument.AddString(object, "Destination",
                        Destination == TShaderStageDef::VertexShader ? "VertexShader" : "PixelShader");
    // FSampler is dereferenced unconditionally, so a texture definition must always have a
    // sampler.
    ADocument.Add(object, "Sampler", FSampler->ToJSON(ADocument));
    // A texture without an asset writes an explicit null.
    ADocument.Add(object, "Asset", FAssetRef ? FAssetRef->ToJSON(ADocument) : ADocument.NewNull());
    if (const TExtensionDefList* extensions = Extensions()) {
        ADocument.Add(object, "Extensions", ExtensionsToJSON(ADocument, *extensions));
    }
    return object;
}

void TTextureDef::FromJSON(TModelDef* AModel, const TJSONValue& AValue) {
    TCustomDef::FromJSON(AModel, AValue);
    Channel = ReadJSONEnum(AValue, "Channel", TColorChannelDef::Diffuse, 18);
    std::string text;
    // An absent Flipping clears both flips instead of keeping them.
    Flipping = ReadJSONText(AValue, "Flipping", text) ? TextToFlips(text) : 0;
    // Top-level WrapS and WrapT use the legacy names and are read first; a "Sampler" object read
    // below sets them again, so its values win.
    if (ReadJSONText(AValue, "WrapS", text)) FSampler->WrapS = LegacyWrap(text);
    if (ReadJSONText(AValue, "WrapT", text)) FSampler->WrapT = LegacyWrap(text);
    if (ReadJSONText(AValue, "Tiling", text)) Tiling = TextToPointF(text);
    IsDynamic = ReadJSONBool(AValue, "IsDynamic", false);
    IgnoreInArray = ReadJSONBool(AValue, "IgnoreInArray", false);
    // Anything other than "vertexshader" in any case, an absent member included, gives
    // PixelShader.
    Destination = AsciiLowerCase(ReadJSONString(AValue, "Destination", "PixelShader")) == "vertexshader"
                      ? TShaderStageDef::VertexShader
                      : TShaderStageDef::PixelShader;
    if (const TJSONValue* sampler = FindJSONObject(AValue, "Sampler")) FSampler->FromJSON(AModel, *sampler);
    if (const TJSONValue* asset = FindJSONObject(AValue, "Asset")) {
        const TJSONValue* type = asset->Find("Type");
        if (!type || !type->IsString()) throw Exception("failed to load asset - type not set");
        const std::string typeName(type->Text());
        // The type name is accepted with or without the "Velodra.AssetsManager." prefix; any other
        // asset type throws.
        if (WithoutUnitPrefix(typeName, "Velodra.AssetsManager.") != "TVelodraTextureAsset") {
            throw Exception(Format("TextureDef contains a not compatible asset: %s", typeName));
        }
        auto loaded = std::make_unique<TVelodraTextureAsset>(nullptr);
        loaded->FromJSON(*asset);
        // The model comes from the owning material, not from AModel, so a texture without a
        // material never shares assets or resolves relative paths.
        TModelDef* model = Material ? Material->Model() : nullptr;
        // When the model already holds a matching texture asset, the texture shares it without
        // owning it and the freshly read copy is freed at the end of this scope.
        if (TVelodraTextureAsset* known = model ? model->TryGetTextureAsset(loaded.get()) : nullptr) {
            IsAssetOwner = false;
            FAssetRef = known;
        } else {
            IsAssetOwner = true;
            // Otherwise ownership moves to this texture through SetAssetRef, with IsAssetOwner set
            // just before.
            TVelodraTextureAsset* asset = loaded.release();
            SetAssetRef(asset);
            std::string path = asset->Filename;
            // A relative name is joined to the model file's folder: model "C:\models\car.vdm" with
            // "tex\wheel.png" gives "C:\models\tex\wheel.png"; without a model the stored name is
            // used as is.
            if (model && !IsAbsolutePath(path)) path = ExtractFilePath(model->Filename) + path;
            std::istringstream noStream;
            // The image is imported by path; the stream passed is empty.
            asset->ImportFromStream(path, noStream, 0);
        }
    }
    ExtensionsFromJSON(AModel, AValue, *this);
}

// --- material ------------------------------------------------------------------------------------------

namespace {

// Pairs a member name with a pointer to member, so FromJSON reads every colour in one loop.
struct TMaterialColor {
    const char* Name;
    TAlphaColorF TMaterialDef::*Field;
};

} // namespace

TJSONValue TMaterialDef::ToJSON(TJSONDocument& ADocument) const {
    TJSONDocument& D = ADocument;
    TJSONValue object = TCustomDef::ToJSON(D);
    // FromJSON takes the second "Type" member as the type name and falls back to the first when
    // there is only one.
    D.AddString(object, "Type", TypeName);
    AddJSONIdOrEmpty(D, object, "Model", FModel);
    D.AddNumber(object, "Kind", static_cast<std::int64_t>(Kind));
    // These five members are written only for mkCustom, and FromJSON reads them only then.
    if (Kind == TMaterialDefKind::mkCustom) {
        D.AddNumber(object, "ShadingModel", static_cast<std::int64_t>(ShadingModel));
        D.AddBool(object, "UseTexturing", UseTexturing);
        D.AddBool(object, "UseTexture0", UseTexture0);
        D.AddBool(object, "UseLighting", UseLighting);
        D.AddBool(object, "UseVertexColor", UseVertexColor);
        D.AddBool(object, "UseSpecular", UseSpecular);
    }
    D.AddBool(object, "UseOpacity", UseOpacity);
    D.AddNumber(object, "Opacity", Opacity);
    D.AddBool(object, "DoubleSided", DoubleSided);
    D.AddString(object, "Diffuse", AlphaColorFToText(Diffuse));
    D.AddString(object, "Ambient", AlphaColorFToText(Ambient));
    D.AddString(object, "Emissive", AlphaColorFToText(Emissive));
    D.AddString(object, "Specular", AlphaColorFToText(Specular));
    D.AddNumber(object, "SpecPow", SpecPow);
    D.AddNumber(object, "Brightness", Brightness);
    D.AddString(object, "ReflectionColor", AlphaColorFToText(ReflectionColor));
    D.AddNumber(object, "ReflectionPower", ReflectionPower);
    D.AddBool(object, "UseReflection", UseReflection);
    D.AddString(object, "RefractionColor", AlphaColorFToText(RefractionColor));
    D.AddNumber(object, "RefractionPower", RefractionPower);
    D.AddBool(object, "UseRefraction", UseRefraction);
    D.AddNumber(object, "Metallic", Metallic);
    D.AddNumber(object, "Roughness", Roughness);
    D.AddNumber(object, "AO", AO);
    D.AddBool(object, "UseClipping", UseClipping);
    D.AddString(object, "Clipping", AlphaColorFToText(Clipping));
    D.AddBool(object, "UseAlphaCutoff", UseAlphaCutoff);
    D.AddNumber(object, "AlphaCutoff", AlphaCutoff);
    D.AddBool(object, "ParallaxOcclusionMapping", ParallaxOcclusionMapping);
    D.AddNumber(object, "ParallaxLevels", ParallaxLevels);
    D.AddNumber(object, "NormalIntensity", NormalIntensity);
    D.AddNumber(object, "Tonemapping", static_cast<std::int64_t>(Tonemapping));
    D.AddNumber(object, "TonemappingExposure", TonemappingExposure);
    // A null list writes no member at all, so reading the document leaves that list null.
    auto addList = [&](const char* AName, const auto* AList) {
        if (!AList) return;
        TJSONValue array = D.NewArray(static_cast<std::uint32_t>(AList->Count()));
        for (const auto* item : *AList) D.Append(array, item->ToJSON(D));
        D.Add(object, AName, array);
    };
    addList("Textures", FTextures.get());
    addList("Shaders", FShaders.get());
    addList("BehaviourRefs", FBehaviourRefs.get());
    addList("Extensions", Extensions());
    addList("Materials", FMaterials.get());
    return object;
}

void TMaterialDef::FromJSON(TModelDef* AModel, const TJSONValue& AValue) {
    TCustomDef::FromJSON(AModel, AValue);
    // The first "Type" is the class name; the type name is the second.
    const TJSONValue* typeName = FindJSONMember(AValue, "Type", 1);
    if (!typeName) typeName = AValue.Find("Type");
    // A numeric Type is accepted too and kept as its text.
    if (typeName && (typeName->IsString() || typeName->IsNumber())) TypeName = std::string(typeName->Text());
    // Registration goes to this material's own FModel, not AModel, and is skipped when Id is empty
    // or already maps to this object.
    if (FModel && !Id.empty() && !RegisteredIn(FModel, this)) FModel->AddMaterial(Id, this);

    Kind = ReadJSONEnum(AValue, "Kind", TMaterialDefKind::mkDefault, 11);
    // For any other kind these five flags keep their current values.
    if (Kind == TMaterialDefKind::mkCustom) {
        ShadingModel = ReadJSONEnum(AValue, "ShadingModel", TVelodraShadingModel::smLambert, 4);
        UseTexturing = ReadJSONBool(AValue, "UseTexturing", false);
        UseTexture0 = ReadJSONBool(AValue, "UseTexture0", false);
        UseLighting = ReadJSONBool(AValue, "UseLighting", false);
        UseVertexColor = ReadJSONBool(AValue, "UseVertexColor", false);
        UseSpecular = ReadJSONBool(AValue, "UseSpecular", false);
    }
    // Absent booleans, Opacity, AlphaCutoff, NormalIntensity and TonemappingExposure reset to
    // fixed defaults, while absent colours and SpecPow through AO keep their current values.
    UseOpacity = ReadJSONBool(AValue, "UseOpacity", false);
    Opacity = ReadJSONFloat(AValue, "Opacity", 1.0f);
    DoubleSided = ReadJSONBool(AValue, "DoubleSided", false);
    static constexpr TMaterialColor Colors[] = {{"Diffuse", &TMaterialDef::Diffuse},
                                                {"Ambient", &TMaterialDef::Ambient},
                                                {"Emissive", &TMaterialDef::Emissive},
                                                {"Specular", &TMaterialDef::Specular},
                                                {"ReflectionColor", &TMaterialDef::ReflectionColor},
                                                {"RefractionColor", &TMaterialDef::RefractionColor},
                                                {"Clipping", &TMaterialDef::Clipping}};
    for (const TMaterialColor& color : Colors) ReadColor(AValue, color.Name, this->*color.Field);
    SpecPow = ReadJSONFloat(AValue, "SpecPow", SpecPow);
    Brightness = ReadJSONFloat(AValue, "Brightness", Brightness);
    ReflectionPower = ReadJSONFloat(AValue, "ReflectionPower", ReflectionPower);
    RefractionPower = ReadJSONFloat(AValue, "RefractionPower", RefractionPower);
    Metallic = ReadJSONFloat(AValue, "Metallic", Metallic);
    Roughness = ReadJSONFloat(AValue, "Roughness", Roughness);
    AO = ReadJSONFloat(AValue, "AO", AO);
    UseReflection = ReadJSONBool(AValue, "UseReflection", false);
    UseRefraction = ReadJSONBool(AValue, "UseRefraction", false);
    // Depends on Clipping being read in the colour loop above: with Clipping alpha 0.5 and no
    // UseClipping member this gives true, with alpha 0 false.
    UseClipping = ReadJSONBool(AValue, "UseClipping", Clipping.A > 0.0f);
    AlphaCutoff = ReadJSONFloat(AValue, "AlphaCutoff", 0.0f);
    UseAlphaCutoff = ReadJSONBool(AValue, "UseAlphaCutoff", false);
    ParallaxOcclusionMapping = ReadJSONBool(AValue, "ParallaxOcclusionMapping", false);
    const std::int64_t levels = ReadJSONInteger(AValue, "ParallaxLevels", 16);
    // Checked before narrowing, so 5000000000 throws instead of wrapping into a wrong level count.
    if (levels < INT32_MIN || levels > INT32_MAX) throw Exception(Format("invalid value %d for \"ParallaxLevels\"", levels));
    ParallaxLevels = static_cast<std::int32_t>(levels);
    NormalIntensity = ReadJSONFloat(AValue, "NormalIntensity", 0.0f);
    Tonemapping = ReadJSONEnum(AValue, "Tonemapping", TTonemapping::tmNone, 11);
    TonemappingExposure = ReadJSONFloat(AValue, "TonemappingExposure", 0.0f);

    ReadDefListFromJSON(AModel, AValue, "Textures", FTextures,
                        [this] { return std::make_unique<TTextureDef>(this, TColorChannelDef::Diffuse, nullptr, false); });
    ReadDefListFromJSON(AModel, AValue, "Shaders", FShaders, [] { return std::make_unique<TShaderDef>(); });
    ReadDefListFromJSON(AModel, AValue, "BehaviourRefs", FBehaviourRefs, [] { return std::make_unique<TBehaviourRefDef>(); },
                        [AModel](TBehaviourRefDef& ARef, const TJSONValue& AItem) {
                            // Behaviours read later in the document are looked up again at the end.
                            if (!ARef.Reference && AModel) AModel->AddPendingJSON(&ARef, AItem);
                        });
    // Read after the lists, before the layer materials.
    ExtensionsFromJSON(AModel, AValue, *this);
    if (const TJSONValue* layers = FindJSONArray(AValue, "Materials")) {
        for (const TJSONValue& item : layers->Items()) {
            const TJSONValue& object = ExpectJSONObject(item, "Materials");
            // A layer registers itself with the model while it is read; once added, its parent owns it.
            auto* layer = new TMaterialDef(FModel, std::string());
            // Until AddLayeredMaterial succeeds, this function is the layer's only holder unless
            // the model registered it.
            try {
                layer->FromJSON(AModel, object);
                AddLayeredMaterial(layer);
            } catch (...) {
                // Freed only when neither the model's registry nor FMaterials holds it, so no
                // owner is left pointing at a deleted object; the error then propagates.
                if (!RegisteredIn(FModel, layer) && !(FMaterials && FMaterials->Contains(layer))) delete layer;
                throw;
            }
        }
    }
}

} // namespace velodra
