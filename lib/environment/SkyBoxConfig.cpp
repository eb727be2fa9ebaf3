// The sky box configuration's JSON form. Members that a reader cannot use are refused with their
// name rather than skipped, so that a typing mistake in a hand-edited file is found; numbers are
// kept within the ranges the setters allow.
#include "environment/SkyBoxConfig.hpp"

#include "platform/core/Exceptions.hpp"
#include "platform/core/Format.hpp"
#include "platform/json/JsonText.hpp"
#include "platform/json/JsonValue.hpp"

#include <algorithm>
#include <cmath>
#include <istream>
#include <iterator>
#include <limits>
#include <ostream>
#include <span>

namespace velodra {

namespace {

// How a member is stored: a four-channel colour array, one setting, a run of consecutive settings,
// or the integer CloudIterations.
enum class TKeyKind : std::uint8_t { Color, Number, Numbers, Integer };

struct TConfigKey {
    const char* Name;
    TKeyKind Kind;
    // Color keys only: the record member to read and write. It is null for every other kind.
    TAlphaColorF TSkyBoxShaderData::*Color;
    TSkyBoxSetting First; // Number and Numbers: the first setting, followed by Count - 1 more
    int Count;
};

// Colour keys carry TSkyBoxSetting::Count as First, which no setting path reads for them. Their
// Count of 4 stands for R, G, B and A.
constexpr TConfigKey ColorKey(const char* AName, TAlphaColorF TSkyBoxShaderData::*AColor) {
    return {AName, TKeyKind::Color, AColor, TSkyBoxSetting::Count, 4};
}
// No name of its own: KeyName takes it from SkyBoxSettingInfo, so the JSON member matches the
// property name that TVelodraSkyBox registers.
constexpr TConfigKey NumberKey(TSkyBoxSetting ASetting) {
    return {nullptr, TKeyKind::Number, nullptr, ASetting, 1};
}
// Relies on the run's settings being consecutive in TSkyBoxSetting. For example, CrescentOfs
// covers CrescentOfsX and the setting after it.
constexpr TConfigKey NumbersKey(const char* AName, TSkyBoxSetting AFirst, int ACount) {
    return {AName, TKeyKind::Numbers, nullptr, AFirst, ACount};
}

using S = TSkyBoxSetting;
using D = TSkyBoxShaderData;

// The members in the order they are written.
constexpr TConfigKey Keys[] = {
    ColorKey("Diffuse", &D::Diffuse),
    ColorKey("Emissive", &D::Emissive),
    NumberKey(S::CrescentMoon),
    NumberKey(S::MoonSurface),
    NumbersKey("CrescentOfs", S::CrescentOfsX, 2),
    NumberKey(S::DepolarizationFactor),
    NumberKey(S::Luminance),
    NumberKey(S::MieCoefficient),
    NumberKey(S::MieDirectionalG),
    NumberKey(S::MieV),
    NumberKey(S::MieZenithLength),
    NumbersKey("MieKCoefficient", S::MieKCoefficientX, 4),
    NumbersKey("Primaries", S::PrimariesA, 3),
    NumberKey(S::NumMolecules),
    NumberKey(S::Rayleigh),
    NumberKey(S::RayleighZenithLength),
    NumberKey(S::RefractiveIndex),
    NumberKey(S::SunAngularDiameterDegrees),
    NumberKey(S::SunIntensityFactor),
    NumberKey(S::SunIntensityFalloffSteepness),
    NumberKey(S::TonemapWeighting),
    NumberKey(S::Turbidity),
    NumberKey(S::Inclination),
    NumberKey(S::Azimuth),
    NumberKey(S::StarDensity),
    NumberKey(S::StarProbe),
    NumberKey(S::StarSize),
    NumberKey(S::StarSpark),
    NumberKey(S::StarBrightness),
    ColorKey("StarColor", &D::StarColor),
    ColorKey("CloudColor", &D::CloudColor),
    {"CloudIterations", TKeyKind::Integer, nullptr, TSkyBoxSetting::Count, 1},
    NumberKey(S::CloudFrequency),
    NumberKey(S::CloudAmplitude),
};

const char* KeyName(const TConfigKey& AKey) {
    return AKey.Name ? AKey.Name : SkyBoxSettingInfo(AKey.First).Name;
}

// Nth(CrescentOfsX, 1) is the setting right after CrescentOfsX. There is no range check, so First
// + Count must stay inside the enum.
TSkyBoxSetting Nth(TSkyBoxSetting AFirst, int AIndex) {
    return static_cast<TSkyBoxSetting>(static_cast<int>(AFirst) + AIndex);
}

// Treats R as the first of four adjacent floats, and FromJSON writes channels[0..3] through it.
// TAlphaColorF must therefore keep R, G, B and A adjacent and in that order, the same order ToJSON
// writes.
float* ColorChannels(TAlphaColorF& AColor) { return &AColor.R; }

double FiniteNumber(const TJSONValue& AValue, const char* AName) {
    const std::optional<double> value = AValue.NumberAsDouble();
    // Refuses non-numbers, NaN, infinities and magnitudes beyond float range, so the later float
    // casts cannot overflow: 1e39 raises, 3e38 passes.
    if (!value || !std::isfinite(*value) || std::abs(*value) > std::numeric_limits<float>::max())
        throw Exception(Format("sky box configuration: \"%s\" must hold finite numbers", AName));
    return *value;
}

// The CPU keeps whatever sign Crescent gave the moon: only its size is limited.
float ClampSetting(TSkyBoxSetting ASetting, double AValue) {
    const TSkyBoxSettingInfo& info = SkyBoxSettingInfo(ASetting);
    // Only CrescentMoon's lower bound is -Max. With a range of 0 .. 1, a stored -0.4 stays -0.4,
    // while any other setting is raised to its own Min.
    const double low = ASetting == TSkyBoxSetting::CrescentMoon ? -info.Max : info.Min;
    return static_cast<float>(std::clamp(AValue, static_cast<double>(low), static_cast<double>(info.Max)));
}

// The items of AValue when it is an array of exactly ACount items.
std::span<const TJSONValue> ExpectItems(const TJSONValue& AValue, const char* AName, int ACount,
                                        std::vector<TJSONValue>& AStore) {
    // The count must match exactly: a Primaries array of three items passes, and two or four
    // raise. The returned span points into AStore, so it stays valid only until the next call
    // reuses that vector.
    if (!AValue.IsArray() || AValue.Count() != static_cast<std::uint32_t>(ACount))
        throw Exception(Format("sky box configuration: \"%s\" must be an array of %d numbers", AName, ACount));
    AStore.assign(AValue.Items().begin(), AValue.Items().end());
    return AStore;
}

} // namespace

TJSONValue TSkyBoxShaderData::ToJSON(TJSONDocument& ADocument) const {
    // Reserves one member per key.
    TJSONValue root = ADocument.NewObject(static_cast<std::uint32_t>(std::size(Keys)));
    for (const TConfigKey& key : Keys) {
        switch (key.Kind) {
        case TKeyKind::Color: {
            TJSONValue items = ADocument.NewArray(4);
            const TAlphaColorF& color = this->*key.Color;
            for (float channel : {color.R, color.G, color.B, color.A}) ADocument.Append(items, ADocument.NewNumber(channel));
            ADocument.Add(root, key.Name, items);
            break;
        }
        // Single settings are written under their info names, through KeyName.
        case TKeyKind::Number: ADocument.AddNumber(root, KeyName(key), SkyBoxSettingValue(*this, key.First)); break;
        case TKeyKind::Numbers: {
            TJSONValue items = ADocument.NewArray(static_cast<std::uint32_t>(key.Count));
            for (int i = 0; i < key.Count; ++i)
                ADocument.Append(items, ADocument.NewNumber(SkyBoxSettingValue(*this, Nth(key.First, i))));
            ADocument.Add(root, key.Name, items);
            break;
        }
        // CloudIterations is written as a plain number; reading rounds and clamps it.
        case TKeyKind::Integer: ADocument.AddNumber(root, key.Name, CloudIterations); break;
        }
    }
    return root;
}

void TSkyBoxShaderData::FromJSON(const TJSONValue& AObject) {
    if (!AObject.IsObject()) throw EInvalidCast("sky box configuration: a JSON object is expected");
    // Reads into a fresh style-0 record rather than into this. Absent members keep the defaults,
    // and any raise leaves this untouched, because *this is replaced only after every key has been
    // read.
    TSkyBoxShaderData read = Create(0);
    std::vector<TJSONValue> items;
    for (const TConfigKey& key : Keys) {
        const char* name = KeyName(key);
        const TJSONValue* value = AObject.Find(name);
        // A member missing from the object keeps its style-0 default.
        if (!value) continue;
        switch (key.Kind) {
        case TKeyKind::Color: {
            float* channels = ColorChannels(read.*key.Color);
            int i = 0;
            for (const TJSONValue& item : ExpectItems(*value, name, 4, items))
                channels[i++] = static_cast<float>(FiniteNumber(item, name));
            break;
        }
        case TKeyKind::Number:
            // Out-of-range numbers are clamped rather than refused: a value above a setting's Max
            // is stored as Max.
            SkyBoxSettingField(read, key.First) = ClampSetting(key.First, FiniteNumber(*value, name));
            break;
        case TKeyKind::Numbers: {
            int i = 0;
            for (const TJSONValue& item : ExpectItems(*value, name, key.Count, items)) {
                SkyBoxSettingField(read, Nth(key.First, i)) = ClampSetting(Nth(key.First, i), FiniteNumber(item, name));
                ++i;
            }
            break;
        }
        case TKeyKind::Integer:
            read.CloudIterations =
                static_cast<std::int32_t>(std::clamp(std::round(FiniteNumber(*value, name)), 0.0, double{MaxCloudIterations}));
            break;
        }
    }
    *this = read;
}

std::string SkyBoxConfigurationToText(const TSkyBoxShaderData& AData) {
    TJSONDocument document;
    return ToJSONText(AData.ToJSON(document), TJSONTextStyle::Indented);
}

TSkyBoxShaderData SkyBoxConfigurationFromText(std::string_view AText) {
    const TJSONDocument document = TJSONDocument::Parse(AText);
    // A fresh style-0 record, so members the text leaves out keep their defaults.
    TSkyBoxShaderData data = TSkyBoxShaderData::Create(0);
    data.FromJSON(document.Root());
    return data;
}

void SaveSkyBoxConfiguration(const TSkyBoxShaderData& AData, std::ostream& AStream) {
    AStream << SkyBoxConfigurationToText(AData);
}

TSkyBoxShaderData LoadSkyBoxConfiguration(std::istream& AStream) {
    // Reads everything left in the stream into one string before parsing.
    const std::string text{std::istreambuf_iterator<char>(AStream), std::istreambuf_iterator<char>()};
    return SkyBoxConfigurationFromText(text);
}

} // namespace velodra
