/*
 * Turns a TValue into text by visiting its variant with one overload per kind. Scalars print
 * directly. Vectors, colours and matrices print their components in parentheses, through Join or a
 * matching loop. A packed colour prints as eight hex digits after '#'.
 */
#include "platform/core/Value.hpp"

#include "platform/core/Format.hpp"

namespace velodra {

namespace {

// Builds "(a, b, ...)" from the floats in order, each through FloatToStrF. The separator goes
// before every value but the first, so one value gives "(a)" and none gives "()".
std::string Join(std::initializer_list<float> AValues) {
    std::string r = "(";
    bool first = true;
    for (float v : AValues) {
        if (!first) r += ", ";
        r += FloatToStrF(v);
        first = false;
    }
    return r + ")";
}

} // namespace

std::string TValue::ToString() const {
    struct Printer {
        std::string operator()(std::monostate) const { return "(empty)"; }
        std::string operator()(bool v) const { return v ? "True" : "False"; }
        std::string operator()(std::int32_t v) const { return std::to_string(v); }
        std::string operator()(std::int64_t v) const { return std::to_string(v); }
        std::string operator()(double v) const { return FloatToStr(v); }
        std::string operator()(const std::string& v) const { return v; }
        std::string operator()(const TPointF& v) const { return Join({v.X, v.Y}); }
        std::string operator()(const TPoint3D& v) const { return Join({v.X, v.Y, v.Z}); }
        std::string operator()(const TVector3D& v) const { return Join({v.X, v.Y, v.Z, v.W}); }
        std::string operator()(const TAlphaColorValue& v) const {
            // Pads the hex text on the left to eight digits: a packed value of 0xFF gives hex "ff"
            // and so "#000000ff".
            const std::string hex = Format("%x", v.Value);
            return "#" + std::string(8 - hex.size(), '0') + hex; // all four channels, alpha first
        }
        std::string operator()(const TAlphaColorF& v) const { return Join({v.R, v.G, v.B, v.A}); }
        std::string operator()(const TMatrix3D& m) const {
            std::string r = "(";
            for (int i = 0; i < 16; ++i) {
                if (i) r += ", ";
                // Prints all sixteen entries with i / 4 as the first index and i % 4 as the
                // second, so i = 6 reads m(1, 2).
                r += FloatToStrF(m(i / 4, i % 4));
            }
            return r + ")";
        }
        std::string operator()(const TPoint& v) const {
            return "(" + std::to_string(v.X) + ", " + std::to_string(v.Y) + ")";
        }
        std::string operator()(const TMatrix& m) const {
            std::string r = "(";
            for (int i = 0; i < 9; ++i) {
                if (i) r += ", ";
                r += FloatToStrF(m(i / 3, i % 3));
            }
            return r + ")";
        }
    };
    // std::visit needs an overload for every alternative of Storage, so a kind added to the
    // variant needs one here as well.
    return std::visit(Printer{}, FValue);
}

} // namespace velodra
