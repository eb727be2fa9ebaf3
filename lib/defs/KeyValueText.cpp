#include "defs/KeyValueText.hpp"

#include "platform/core/Format.hpp"
#include "platform/core/Text.hpp"

#include <charconv>
#include <cmath>

namespace velodra {

namespace {

std::string Number(float AValue) { return FormatFloat("0.0000000", AValue); }

// A part that is not a finite number reads as 0.
float PartToFloat(std::string_view APart) {
    if (!APart.empty() && APart.front() == '+') APart.remove_prefix(1);
    float value = 0.0f;
    const auto [end, error] = std::from_chars(APart.data(), APart.data() + APart.size(), value);
    if (error != std::errc() || end != APart.data() + APart.size() || !std::isfinite(value)) return 0.0f;
    return value;
}

// The numbers of a text split at ASeparator; empty parts are skipped.
std::vector<float> SplitNumbers(std::string_view AText, char ASeparator) {
    std::vector<float> numbers;
    std::size_t start = 0;
    while (start <= AText.size()) {
        std::size_t stop = AText.find(ASeparator, start);
        if (stop == std::string_view::npos) stop = AText.size();
        const std::string part = Trim(AText.substr(start, stop - start));
        if (!part.empty()) numbers.push_back(PartToFloat(part));
        start = stop + 1;
    }
    return numbers;
}

std::vector<float> ComponentNumbers(std::string_view AText) {
    return SplitNumbers(AText, AText.find(',') != std::string_view::npos ? ',' : ' ');
}

float At(const std::vector<float>& ANumbers, std::size_t AIndex) {
    return AIndex < ANumbers.size() ? ANumbers[AIndex] : 0.0f;
}

std::string Join(std::initializer_list<float> AValues) {
    std::string text;
    for (float v : AValues) {
        if (!text.empty()) text += ' ';
        text += Number(v);
    }
    return text;
}

} // namespace

std::string Point3DToText(const TPoint3D& AValue) { return Join({AValue.X, AValue.Y, AValue.Z}); }

TPoint3D TextToPoint3D(std::string_view AText) {
    const auto n = ComponentNumbers(AText);
    return {At(n, 0), At(n, 1), At(n, 2)};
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

std::string Matrix3DToText(const TMatrix3D& AValue) {
    std::string text;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            if (!text.empty()) text += ' ';
            text += Number(AValue(row, col));
        }
    }
    return text;
}

TMatrix3D TextToMatrix3D(std::string_view AText) {
    const auto n = SplitNumbers(AText, ' ');
    TMatrix3D m;
    for (std::size_t i = 0; i < n.size() && i < 16; ++i) m(static_cast<int>(i / 4), static_cast<int>(i % 4)) = n[i];
    return m;
}

std::string Point3DArrayToText(const std::vector<TPoint3D>& AValue) {
    std::string text;
    for (const TPoint3D& p : AValue) {
        if (!text.empty()) text += ' ';
        text += Point3DToText(p);
    }
    return text;
}

std::vector<TPoint3D> TextToPoint3DArray(std::string_view AText) {
    const auto n = SplitNumbers(AText, ' ');
    std::vector<TPoint3D> points;
    points.reserve(n.size() / 3);
    for (std::size_t i = 0; i + 2 < n.size(); i += 3) points.push_back({n[i], n[i + 1], n[i + 2]});
    return points;
}

} // namespace velodra
