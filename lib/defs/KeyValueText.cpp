/*
 * Converts points, vectors, quaternions, colours, matrices, number lists and vertex-format flag
 * sets to and from the blank-separated text stored in model documents, and percent-encodes
 * strings. Float writers format each number with FormatFloat and a fixed-decimal pattern, joined
 * by single blanks through AppendNumber. Number readers split text with ForEachPart, which trims
 * and skips empty parts, then turn each part into a number that falls back to 0. Readers of
 * fixed-size values fill missing components with 0 through At, so only the matrix reader throws on
 * short input.
 */
#include "defs/KeyValueText.hpp"

#include "platform/core/Exceptions.hpp"
#include "platform/core/Format.hpp"

#include <charconv>
#include <cmath>

namespace velodra {

namespace {

// FormatFloat patterns: seven decimals for geometry and float arrays, four for colours.
constexpr const char* FixedSeven = "0.0000000";
constexpr const char* FixedFour = "0.0000";

// Any byte up to the space character counts as blank, so tabs, newlines and other control bytes
// are trimmed too; the unsigned cast keeps bytes from 0x80 up from counting as blank.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view TrimView(std::string_view AText) {
    while (!AText.empty() && IsBlank(AText.front())) AText.remove_prefix(1);
    while (!AText.empty() && IsBlank(AText.back())) AText.remove_suffix(1);
    return AText;
}

// A part that is not a finite number reads as 0.
float PartToFloat(std::string_view APart) {
    // std::from_chars does not accept a leading '+', so it is stripped first and "+2.5" reads as
    // 2.5.
    if (!APart.empty() && APart.front() == '+') APart.remove_prefix(1);
    float value = 0.0f;
    const auto [end, error] = std::from_chars(APart.data(), APart.data() + APart.size(), value);
    // The whole part must be consumed: "1.5x" stops early and reads 0, text out of float range
    // sets an error and reads 0, and "inf" or "nan" parse but fail isfinite and read 0.
    if (error != std::errc() || end != APart.data() + APart.size() || !std::isfinite(value)) return 0.0f;
    return value;
}

std::int32_t PartToInt(std::string_view APart) {
    if (!APart.empty() && APart.front() == '+') APart.remove_prefix(1);
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(APart.data(), APart.data() + APart.size(), value);
    // "3000000000" overflows int32_t and reports an error, so it reads 0; "2.5" stops at the dot
    // and also reads 0.
    if (error != std::errc() || end != APart.data() + APart.size()) return 0;
    return value;
}

// Calls AProc for every non-empty (trimmed) part of AText split at ASeparator.
template <typename F> void ForEachPart(std::string_view AText, char ASeparator, F&& AProc) {
    std::size_t start = 0;
    // The loop runs while start <= size so the part after the last separator is visited; for "1 2
    // " that final part is empty and skipped, and an empty text makes no calls.
    while (start <= AText.size()) {
        std::size_t stop = AText.find(ASeparator, start);
        if (stop == std::string_view::npos) stop = AText.size();
        // Parts are trimmed after splitting, so "1,  2" split at ',' gives "1" and "2"; split at '
        // ', a tab does not separate, so "1<tab>2" is one part that reads as 0.
        const std::string_view part = TrimView(AText.substr(start, stop - start));
        if (!part.empty()) AProc(part);
        start = stop + 1;
    }
}

std::vector<float> SplitNumbers(std::string_view AText, char ASeparator) {
    std::vector<float> numbers;
    ForEachPart(AText, ASeparator, [&](std::string_view part) { numbers.push_back(PartToFloat(part)); });
    return numbers;
}

std::vector<float> ComponentNumbers(std::string_view AText) {
    // One comma anywhere selects commas: "1, 2, 3" gives 1, 2, 3, but "1 2,3" gives the parts "1
    // 2" and "3", read as 0 and 3.
    return SplitNumbers(AText, AText.find(',') != std::string_view::npos ? ',' : ' ');
}

float At(const std::vector<float>& ANumbers, std::size_t AIndex) {
    // A short text leaves trailing components 0: "1 2" read as a point gives (1, 2, 0).
    return AIndex < ANumbers.size() ? ANumbers[AIndex] : 0.0f;
}

void AppendNumber(std::string& AText, float AValue, const char* APattern) {
    // Blanks go only between numbers, never before the first.
    if (!AText.empty()) AText += ' ';
    AText += FormatFloat(APattern, AValue);
}

std::string Join(std::initializer_list<float> AValues, const char* APattern = FixedSeven) {
    std::string text;
    for (float v : AValues) AppendNumber(text, v, APattern);
    return text;
}

// Indexed by TVertexFormat ordinal; this order sets both the written order and which name matches
// which flag.
constexpr const char* VertexFormatNames[VertexFormatCount] = {
    "Vertex",  "Normal",  "Color0",    "Color1",    "Color2",    "Color3",    "ColorF0",  "ColorF1",
    "ColorF2", "ColorF3", "TexCoord0", "TexCoord1", "TexCoord2", "TexCoord3", "BiNormal", "Tangent"};

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    // -1 marks a byte that is not a hexadecimal digit; both letter cases are accepted.
    return -1;
}

} // namespace

std::string Point3DToText(const TPoint3D& AValue) { return Join({AValue.X, AValue.Y, AValue.Z}); }

TPoint3D TextToPoint3D(std::string_view AText) {
    const auto n = ComponentNumbers(AText);
    return {At(n, 0), At(n, 1), At(n, 2)};
}

std::string PointFToText(const TPointF& AValue) { return Join({AValue.X, AValue.Y}); }

TPointF TextToPointF(std::string_view AText) {
    const auto n = ComponentNumbers(AText);
    return {At(n, 0), At(n, 1)};
}

std::string Vector3DToText(const TVector3D& AValue) { return Join({AValue.X, AValue.Y, AValue.Z, AValue.W}); }

TVector3D TextToVector3D(std::string_view AText) {
    const auto n = ComponentNumbers(AText);
    return {At(n, 0), At(n, 1), At(n, 2), At(n, 3)};
}

std::string Quaternion3DToText(const TQuaternion3D& AValue) { return Join({AValue.X, AValue.Y, AValue.Z, AValue.W}); }

TQuaternion3D TextToQuaternion3D(std::string_view AText) {
    const auto n = ComponentNumbers(AText);
    return {At(n, 0), At(n, 1), At(n, 2), At(n, 3)};
}

std::string AlphaColorFToText(const TAlphaColorF& AValue) {
    return Join({AValue.R, AValue.G, AValue.B, AValue.A}, FixedFour);
}

TAlphaColorF TextToAlphaColorF(std::string_view AText) {
    const auto n = ComponentNumbers(AText);
    return {At(n, 0), At(n, 1), At(n, 2), At(n, 3)};
}

std::string Matrix3DToText(const TMatrix3D& AValue) {
    std::string text;
    for (int row = 0; row < 4; ++row) {
        // Rows form the outer loop, so row 0's four entries come first; TextToMatrix3D refills in
        // the same order with i / 4 and i % 4.
        for (int col = 0; col < 4; ++col) AppendNumber(text, AValue(row, col), FixedSeven);
    }
    return text;
}

TMatrix3D TextToMatrix3D(std::string_view AText) {
    const auto n = SplitNumbers(AText, ' ');
    TMatrix3D m;
    // A text with no numbers returns the default-constructed matrix.
    if (n.empty()) return m;
    // More than 16 numbers is accepted: with 20, the first 16 are used and the rest ignored.
    if (n.size() < 16) {
        throw Exception(Format("invalid matrix text - 16 numbers expected, but %d found",
                               static_cast<std::int64_t>(n.size())));
    }
    // Number i goes to row i / 4, column i % 4: i = 6 lands at row 1, column 2.
    for (std::size_t i = 0; i < 16; ++i) m(static_cast<int>(i / 4), static_cast<int>(i % 4)) = n[i];
    return m;
}

std::string Point3DArrayToText(const std::vector<TPoint3D>& AValue) {
    std::string text;
    // Only a size estimate; the string grows past it when needed.
    text.reserve(AValue.size() * 36);
    for (const TPoint3D& p : AValue) {
        AppendNumber(text, p.X, FixedSeven);
        AppendNumber(text, p.Y, FixedSeven);
        AppendNumber(text, p.Z, FixedSeven);
    }
    return text;
}

std::vector<TPoint3D> TextToPoint3DArray(std::string_view AText) {
    const auto n = SplitNumbers(AText, ' ');
    std::vector<TPoint3D> points;
    points.reserve(n.size() / 3);
    // The i + 2 < size test keeps only complete triples: 7 numbers give 2 points and the seventh
    // is dropped.
    for (std::size_t i = 0; i + 2 < n.size(); i += 3) points.push_back({n[i], n[i + 1], n[i + 2]});
    return points;
}

std::string FloatArrayToText(std::span<const float> AValue) {
    std::string text;
    text.reserve(AValue.size() * 11);
    for (float v : AValue) AppendNumber(text, v, FixedSeven);
    return text;
}

std::vector<float> TextToFloatArray(std::string_view AText) { return SplitNumbers(AText, ' '); }

std::string IntArrayToText(std::span<const std::int32_t> AValue) {
    std::string text;
    text.reserve(AValue.size() * 6);
    for (std::int32_t v : AValue) {
        if (!text.empty()) text += ' ';
        // std::to_string writes plain decimal with a sign only when negative, which PartToInt
        // reads back to the same value.
        text += std::to_string(v);
    }
    return text;
}

std::vector<std::int32_t> TextToIntArray(std::string_view AText) {
    std::vector<std::int32_t> values;
    ForEachPart(AText, ' ', [&](std::string_view part) { values.push_back(PartToInt(part)); });
    return values;
}

std::string VertexFormatToText(TVertexFormats AValue) {
    std::string text;
    for (int e = 0; e < VertexFormatCount; ++e) {
        // Walking e in enumeration order gives a stable text for a given set.
        if (!AValue.Contains(static_cast<TVertexFormat>(e))) continue;
        // Names are joined by a bare comma; the reader trims parts, so blanks after commas would
        // also be accepted.
        if (!text.empty()) text += ',';
        text += VertexFormatNames[e];
    }
    return text;
}

TVertexFormats TextToVertexFormat(std::string_view AText) {
    TVertexFormats format;
    ForEachPart(AText, ',', [&](std::string_view part) {
        for (int e = 0; e < VertexFormatCount; ++e) {
            // Names match exactly and case matters, so "vertex" is ignored; a name listed twice
            // just includes the same flag again.
            if (part == VertexFormatNames[e]) format.Include(static_cast<TVertexFormat>(e));
        }
    });
    return format;
}

std::string UrlEncode(std::string_view AText) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(AText.size());
    for (const char c : AText) {
        const auto byte = static_cast<unsigned char>(c);
        // Only letters, digits and "-_.~" pass through; '+' and blanks are escaped, so a '+' in
        // encoded text never comes from this function.
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.' || c == '~';
        if (plain) {
            text += c;
        } else {
            text += '%';
            // High nibble first, then low: a blank (0x20) becomes "%20".
            text += Hex[byte >> 4];
            text += Hex[byte & 15];
        }
    }
    return text;
}

std::string UrlDecode(std::string_view AText) {
    std::string text;
    text.reserve(AText.size());
    for (std::size_t i = 0; i < AText.size(); ++i) {
        const char c = AText[i];
        // '+' decodes as a blank; an encoded '+' arrives as "%2B" and decodes back to '+'.
        if (c == '+') {
            text += ' ';
        } else if (c == '%' && i + 2 < AText.size() && HexValue(AText[i + 1]) >= 0 && HexValue(AText[i + 2]) >= 0) {
            // The high digit is shifted by four and combined with the low: "%2F" gives 2 << 4 | 15
            // = 47.
            text += static_cast<char>(HexValue(AText[i + 1]) << 4 | HexValue(AText[i + 2]));
            // Skips both digits; the loop's ++i then moves past them.
            i += 2;
        } else {
            text += c;
        }
    }
    return text;
}

} // namespace velodra
