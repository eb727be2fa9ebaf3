/*
 * Turns shader-node data into GLSL source text: type words, float literals, TValue constants, and
 * variable declarations with an optional array size and initializer. PrintGLSLVariable composes
 * the other printers, and the GLSL variable and constant nodes built here back the builder's
 * BuildVariable and BuildConstant. Unsupported types or value kinds throw Exception, and constant
 * printing wraps its errors with a "failed to serialize" prefix.
 */
#include "materials/GLSLPrinting.hpp"

#include "platform/core/Format.hpp"

#include <charconv>
#include <cstring>
#include <initializer_list>

namespace velodra {

namespace {

using VT = TVelodraShaderNodeVariableType;

// Indexed directly by the numeric value of TVelodraShaderNodeVariableType, so the entries must
// follow that enum's order; the first entry is empty.
constexpr const char* TypeWords[] = {"",      "int",   "float", "bool",  "bvec2", "bvec3",     "bvec4",
                                     "ivec2", "ivec3", "ivec4", "uvec2", "uvec3", "uvec4",     "vec2",
                                     "vec3",  "vec4",  "mat3",  "mat4",  "sampler2D", "samplerCube",
                                     "sampler3D", "struct"};

void PrintFloats(const char* AConstructor, std::initializer_list<float> AValues, std::string& AOut) {
    AOut += AConstructor;
    AOut += '(';
    bool first = true;
    for (float v : AValues) {
        if (!first) AOut += ", ";
        PrintGLSLFloat(v, AOut);
        first = false;
    }
    AOut += ')';
}

const char* KindName(TValueKind AKind) {
    switch (AKind) {
    case TValueKind::Empty: return "Empty";
    case TValueKind::String: return "String";
    case TValueKind::AlphaColor: return "TAlphaColor";
    default: return "Unknown";
    }
}

// Each value kind maps to one GLSL constructor. Float is stored as double and narrowed to float
// before printing, and Point prints its integers through ivec2.
void PrintConstant(const TValue& AValue, std::string& AOut) {
    const TValue::Storage& v = AValue.Data();
    switch (AValue.Kind()) {
    case TValueKind::Int32: AOut += std::to_string(std::get<std::int32_t>(v)); return;
    case TValueKind::Int64: AOut += std::to_string(std::get<std::int64_t>(v)); return;
    case TValueKind::Boolean: AOut += std::get<bool>(v) ? "true" : "false"; return;
    case TValueKind::Float: PrintGLSLFloat(static_cast<float>(std::get<double>(v)), AOut); return;
    case TValueKind::Point: {
        const TPoint& p = std::get<TPoint>(v);
        AOut += Format("ivec2(%d, %d)", p.X, p.Y);
        return;
    }
    case TValueKind::PointF: {
        const TPointF& p = std::get<TPointF>(v);
        PrintFloats("vec2", {p.X, p.Y}, AOut);
        return;
    }
    case TValueKind::Point3D: {
        const TPoint3D& p = std::get<TPoint3D>(v);
        PrintFloats("vec3", {p.X, p.Y, p.Z}, AOut);
        return;
    }
    case TValueKind::Vector3D: {
        const TVector3D& p = std::get<TVector3D>(v);
        PrintFloats("vec4", {p.X, p.Y, p.Z, p.W}, AOut);
        return;
    }
    case TValueKind::AlphaColorF: {
        const TAlphaColorF& c = std::get<TAlphaColorF>(v);
        PrintFloats("vec4", {c.R, c.G, c.B, c.A}, AOut);
        return;
    }
    case TValueKind::Matrix: {
        const TMatrix& m = std::get<TMatrix>(v);
        // GLSL matrix constructors fill column by column, so the entries m(0, 0..2) become the
        // first column of the printed mat3; the mat4 below works the same way.
        PrintFloats("mat3", {m(0, 0), m(0, 1), m(0, 2), m(1, 0), m(1, 1), m(1, 2), m(2, 0), m(2, 1), m(2, 2)}, AOut);
        return;
    }
    case TValueKind::Matrix3D: {
        const TMatrix3D& m = std::get<TMatrix3D>(v);
        PrintFloats("mat4", {m(0, 0), m(0, 1), m(0, 2), m(0, 3), m(1, 0), m(1, 1), m(1, 2), m(1, 3), m(2, 0),
                             m(2, 1), m(2, 2), m(2, 3), m(3, 0), m(3, 1), m(3, 2), m(3, 3)},
                    AOut);
        return;
    }
    case TValueKind::AlphaColor: throw Exception("invalid constant value type"); // a record without a GLSL form
    default:
        throw Exception(Format("invalid constant value type \"%s\" [%d]", KindName(AValue.Kind()),
                               static_cast<int>(AValue.Kind())));
    }
}

} // namespace

void PrintGLSLType(TVelodraShaderNodeVariableType AType, const std::string& ATypeName, std::string& AOut) {
    const auto index = static_cast<std::size_t>(AType);
    // A value past the table's end throws instead of reading out of bounds. stCustom prints the
    // caller's type name instead of its table word.
    if (index >= std::size(TypeWords)) throw Exception("failed to serialize variable type - invalid variable type");
    if (AType == VT::stCustom) {
        AOut += ATypeName;
    } else {
        AOut += TypeWords[index];
    }
}

void PrintGLSLFloat(float AValue, std::string& AOut) {
    char text[32];
    // to_chars gives the shortest text that reads back as the same float, so 0.5 prints as "0.5",
    // 1 as "1" and 1e-05 as "1e-05" before the repair below.
    const auto result = std::to_chars(text, text + sizeof(text), AValue);
    const std::string_view written(text, static_cast<std::size_t>(result.ptr - text));
    const std::size_t exponent = written.find('e');
    const std::string_view mantissa = written.substr(0, exponent);
    AOut += mantissa;
    // A GLSL float literal needs a decimal point (or an exponent); keep one always, as "1.0e-05".
    if (mantissa.find('.') == std::string_view::npos) AOut += ".0";
    // The exponent, if any, is copied unchanged after the repaired mantissa; -2 becomes "-2.0".
    if (exponent != std::string_view::npos) AOut += written.substr(exponent);
}

void PrintGLSLConstant(const TValue& AValue, std::string& AOut) {
    try {
        PrintConstant(AValue, AOut);
    } catch (const std::exception& e) {
        // Errors deriving from std::exception are rethrown with a common prefix that names the
        // failing step.
        throw Exception(Format("failed to serialize constant value: %s", std::string(e.what())));
    }
}

void PrintGLSLVariable(const TVelodraShaderNodeVariable& ADefinition, const TValue& AValue, bool AWithType,
                       bool AWithValue, std::string& AOut) {
    if (AWithType) {
        PrintGLSLType(ADefinition._Type, ADefinition.TypeName, AOut);
        AOut += ' ';
    }
    AOut += ADefinition.Name;
    // An array declaration gets its element count, as in "x[4]", while a non-array struct variable
    // gets an empty brace pair.
    if (ADefinition.IsArray) {
        AOut += '[';
        AOut += std::to_string(ADefinition.ArrayCount);
        AOut += ']';
    } else if (ADefinition._Type == VT::stStruct) {
        AOut += "{}";
    }
    if (!AWithValue) return;
    // A non-empty value from the caller overrides the definition's default; when both are empty,
    // no initializer prints.
    const TValue& value = !AValue.IsEmpty() ? AValue : ADefinition.Value;
    if (value.IsEmpty()) return;
    AOut += " = ";
    PrintGLSLConstant(value, AOut);
}

TVelodraGLSLVariable::TVelodraGLSLVariable(TVelodraNodeBuilder* ABuilder) : TVelodraVariableNode(ABuilder) {
    // New variables default to int until Build's SetNameAndType call replaces the name and type.
    Definition._Type = VT::stInt;
}

std::unique_ptr<TVelodraVariableNode> TVelodraGLSLVariable::Build(TVelodraNodeBuilder* ABuilder,
                                                                  const std::string& AName,
                                                                  TVelodraShaderNodeVariableType AType) {
    auto variable = std::make_unique<TVelodraGLSLVariable>(ABuilder);
    variable->SetNameAndType(AName, AType);
    return variable;
}

void TVelodraGLSLVariable::Print(std::string& AOut) const {
    // Always prints with type and initializer, using the value GetConditionalValue returns.
    PrintGLSLVariable(Definition, GetConditionalValue(), true, true, AOut);
}

std::unique_ptr<TVelodraConstantNode> TVelodraGLSLConstantValue::Build(TVelodraNodeBuilder* ABuilder,
                                                                       const std::string& AName, const TValue& AValue) {
    auto constant = std::make_unique<TVelodraGLSLConstantValue>(ABuilder);
    constant->Id = AName;
    constant->Value = AValue;
    return constant;
}

} // namespace velodra
