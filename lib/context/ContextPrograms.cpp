// The engine context's shader side: the program cache, shader variables and error reports.
#include "context/Context.hpp"

#include "context/ContextGlobals.hpp"
#include "platform/context/Texture.hpp"
#include "platform/core/Format.hpp"
#include "platform/core/Log.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace velodra {

using detail::Globals;

namespace {

std::vector<std::string> SplitLines(const std::string& AText) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : AText) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

std::vector<std::string> Split(const std::string& AText, char ASeparator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = AText.find(ASeparator, start);
        parts.push_back(AText.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

bool ParseInteger(std::string AText, int& AValue) {
    const auto first = AText.find_first_not_of(" \t");
    const auto last = AText.find_last_not_of(" \t");
    if (first == std::string::npos) return false;
    AText = AText.substr(first, last - first + 1);
    const auto [end, error] = std::from_chars(AText.data(), AText.data() + AText.size(), AValue);
    return error == std::errc() && end == AText.data() + AText.size();
}

template <class T> T Read(const std::uint8_t* AData) {
    T value;
    std::memcpy(&value, AData, sizeof(T));
    return value;
}

} // namespace

// ---- errors ----

void TVelodraContext::RaiseContextException(TObject* ASender, const std::string& AMessage) {
    DebugLog("[Context Exception]: " + AMessage);
    if (const auto& callback = Globals().ExceptionCallback) callback(ASender, 0, AMessage);
    throw EContext3DException(AMessage);
}

void TVelodraContext::RaiseInitializationException(TObject* ASender, const std::string& AMessage) {
    DebugLog("[Initialization Exception]: " + AMessage);
    if (const auto& callback = Globals().ExceptionCallback) callback(ASender, 2, AMessage);
    throw Exception(AMessage);
}

std::string TVelodraContext::AnnotateCompileLog(const std::string& ALog, const std::string& ASource) {
    const std::vector<std::string> source = SplitLines(ASource);
    std::string result;
    for (const std::string& line : SplitLines(ALog)) {
        if (line.empty()) continue;
        result += "\r\n" + line + "\r\n";
        const std::vector<std::string> parts = Split(line, ':');
        int n = 0;
        if (parts.size() >= 3 && ParseInteger(parts[2], n) && n < static_cast<int>(source.size()))
            result += "\t" + source[static_cast<std::size_t>(std::max(n - 1, 0))] + "\r\n";
    }
    return result;
}

void TVelodraContext::ReportShaderCompileError(TObject* ASender, const std::string& AFormat, const std::string& AName,
                                               const std::string& ALog, const std::string& ASource, bool ARaise) {
    // Messages with one placeholder name the class only; the annotated log follows them.
    const bool twoPlaceholders = AFormat.find("%s") != AFormat.rfind("%s");
    const std::string annotated = AnnotateCompileLog(ALog, ASource);
    const std::string message =
        twoPlaceholders ? Format(AFormat, AName, annotated) : Format(AFormat, AName) + annotated;
    DebugLog("[Shader Compile Exception]: " + message);
    if (const auto& callback = Globals().ExceptionCallback) callback(ASender, 1, message);
    if (ARaise && RaiseOnCompileError()) throw EContext3DException(message);
}

// ---- program cache ----

TShaderProgram* TVelodraContext::GetCurrentProgram() { return Globals().CurrentProgram; }

int TVelodraContext::ProgramCount() { return static_cast<int>(Globals().Programs.size()); }

TShaderProgram* TVelodraContext::GetProgram(TContextShader* AVertex, TContextShader* APixel) {
    if (!AVertex || !APixel || AVertex->Handle() == 0 || APixel->Handle() == 0 || !IsContextAvailable()) return nullptr;
    for (const auto& p : Globals().Programs)
        if (p->VS() == AVertex->Handle() && p->PS() == APixel->Handle()) return p.get();
    return nullptr;
}

void TVelodraContext::RemoveProgram(TShaderProgram* AProgram) {
    auto& g = Globals();
    const auto it = std::find_if(g.Programs.begin(), g.Programs.end(), [&](const auto& p) { return p.get() == AProgram; });
    if (it == g.Programs.end()) return;
    std::unique_ptr<TShaderProgram> doomed = std::move(*it);
    g.Programs.erase(it);
    if (g.CurrentProgram == AProgram) g.CurrentProgram = nullptr;
}

void TVelodraContext::RemoveProgram(TContextShader* AVertex, TContextShader* APixel) {
    RemoveProgram(GetProgram(AVertex, APixel));
}

void TVelodraContext::ClearPrograms() {
    auto& g = Globals();
    g.CurrentProgram = nullptr;
    g.LastVertexShader = nullptr;
    g.LastPixelShader = nullptr;
    std::vector<std::unique_ptr<TShaderProgram>> doomed;
    doomed.swap(g.Programs);
}

TShaderProgram* TVelodraContext::DoFindOrCreateProgram(TContextShader* AVertex, TContextShader* AGeometry,
                                                       TContextShader* ATessEvaluation, TContextShader* ATessControl,
                                                       TContextShader* APixel) {
    if (TShaderProgram* cached = GetProgram(AVertex, APixel)) return cached;
    std::unique_ptr<TShaderProgram> program =
        CreateShaderProgram(this, AVertex, AGeometry, ATessEvaluation, ATessControl, APixel);
    auto& g = Globals();
    g.Programs.push_back(std::move(program));
    TShaderProgram* added = g.Programs.back().get();
    if (HasAnyErrors())
        RaiseContextException(this, Format("Schattiererprogramm für '%s' kann nicht aktiviert werden.", ClassName()));
    return added;
}

void TVelodraContext::DoUseProgram(TContextShader* AVertex, TContextShader* AGeometry, TContextShader* ATessEvaluation,
                                   TContextShader* ATessControl, TContextShader* APixel) {
    auto& g = Globals();
    TShaderProgram* program = DoFindOrCreateProgram(AVertex, AGeometry, ATessEvaluation, ATessControl, APixel);
    if (program) {
        g.CurrentProgram = program;
        program->Use();
    } else {
        g.CurrentProgram = nullptr;
        ActivateDefaultProgram();
    }
}

void TVelodraContext::SetShaders(TContextShader* AVertexShader, TContextShader* APixelShader) {
    SetShaders(AVertexShader, nullptr, APixelShader, nullptr, nullptr);
}

void TVelodraContext::SetShaders(TContextShader* AVertex, TContextShader* AGeometry, TContextShader* APixel,
                                 TContextShader* ATessControl, TContextShader* ATessEvaluation) {
    if (!AVertex || !APixel) return;
    for (TContextShader* s : {AVertex, AGeometry, APixel, ATessControl, ATessEvaluation})
        if (s && s->Handle() == 0) TContextManager::InitializeShader(*s);
    if (IsContextAvailable()) DoUseProgram(AVertex, AGeometry, ATessEvaluation, ATessControl, APixel);
    auto& g = Globals();
    g.LastVertexShader = AVertex;
    g.LastPixelShader = APixel;
    ++g.ShaderSwitches;
}

// ---- shader variables ----

void TVelodraContext::CheckShaderVariableError(const std::string& AName) {
    if (HasAnyErrors()) RaiseContextException(this, Format("Schattierervariable \"%s\" nicht gefunden.", AName));
}

void TVelodraContext::DoSetShaderVariable(const std::string& AName, const TVector3D* AValues, int ACount) {
    TShaderProgram* program = GetCurrentProgram();
    if (!program || !IsContextAvailable()) return;
    try {
        program->SetVectors(AName, AValues, ACount);
        CheckShaderVariableError(AName);
    } catch (...) {
        if (!DesignTime()) throw;
    }
}

void TVelodraContext::DoSetShaderVariable(const std::string& AName, TTexture* ATexture) {
    TShaderProgram* program = GetCurrentProgram();
    if (!program || !IsContextAvailable()) return;
    try {
        program->SetTexture(AName, ATexture);
        CheckShaderVariableError(AName);
    } catch (...) {
        if (!DesignTime()) throw;
    }
}

void TVelodraContext::DoSetShaderVariable(const std::string& AName, const TMatrix3D& AMatrix) {
    // The framework's matrix path: the rows of the transposed matrix as four vectors.
    const TMatrix3D t = AMatrix.Transpose();
    const TVector3D rows[4] = {{t.M[0][0], t.M[0][1], t.M[0][2], t.M[0][3]},
                               {t.M[1][0], t.M[1][1], t.M[1][2], t.M[1][3]},
                               {t.M[2][0], t.M[2][1], t.M[2][2], t.M[2][3]},
                               {t.M[3][0], t.M[3][1], t.M[3][2], t.M[3][3]}};
    DoSetShaderVariable(AName, rows, 4);
}

void TVelodraContext::SetShaderVariable(const std::string& AName, const TMatrix3D& AMatrix, bool AAsMat4) {
    if (AAsMat4)
        DoSetShaderVariableMat4(AName, AMatrix);
    else
        DoSetShaderVariable(AName, AMatrix);
}

void TVelodraContext::DoSetShaderVariableMat4(const std::string& AName, const TMatrix3D& AMatrix) {
    TShaderProgram* program = GetCurrentProgram();
    if (!program || !IsContextAvailable()) return;
    try {
        program->SetMatrixMat4(AName, AMatrix);
        CheckShaderVariableError(AName);
    } catch (...) {
        if (!DesignTime()) throw;
    }
}

void TVelodraContext::SetShaderVariableInt(const std::string& AName, const std::int32_t* AValues, int ACount) {
    DoSetShaderVariableInt(AName, AValues, ACount);
}

void TVelodraContext::DoSetShaderVariableInt(const std::string& AName, const std::int32_t* AValues, int ACount) {
    TShaderProgram* program = GetCurrentProgram();
    if (!program || !IsContextAvailable() || !AValues || ACount <= 0) return;
    try {
        program->SetIntegers(AName, AValues, ACount);
        CheckShaderVariableError(AName);
    } catch (...) {
        if (!DesignTime()) throw;
    }
}

void TVelodraContext::SetShaderVariableArrayOfStruct(const std::string& AName, const TTypeInfo* AType, int ACount,
                                                     const void* AData) {
    try {
        DoSetShaderVariableArrayOfStruct(AName, AType, static_cast<const std::uint8_t*>(AData), ACount);
    } catch (...) {
        if (!DesignTime()) throw;
    }
}

void TVelodraContext::DoSetShaderVariableArrayOfStruct(const std::string& AName, const TTypeInfo* AType,
                                                       const std::uint8_t* AData, int ACount) {
    TShaderProgram* program = GetCurrentProgram();
    if (!program || !IsContextAvailable() || ACount <= 0) return;
    if (!AType || AType->Kind != TTypeKind::Record)
        throw Exception("TVelodraContext.DoSetShaderVariableArrayOfStruct - structure type not found by RTTI!");
    if (AType->Fields.empty())
        throw Exception("TVelodraContext.DoSetShaderVariableArrayOfStruct - structure fields missing");
    if (!AData) throw Exception("TVelodraContext.DoSetShaderVariableArrayOfStruct - no data");

    const std::uint8_t* element = AData;
    for (int i = 0; i < ACount; ++i, element += AType->Size) {
        for (const TRecordField& field : AType->Fields) {
            const std::string name = Format("%s[%d].%s", AName, i, field.Name);
            const std::uint8_t* p = element + field.Offset;
            switch (field.Type->Kind) {
            case TTypeKind::Integer:
            case TTypeKind::Enumeration: {
                const std::int32_t v = Read<std::int32_t>(p);
                program->SetIntegers(name, &v, 1);
                break;
            }
            case TTypeKind::Boolean: {
                const std::int32_t v = field.Type->Size == 1 ? (Read<std::uint8_t>(p) ? 1 : 0) : (Read<std::int32_t>(p) ? 1 : 0);
                program->SetIntegers(name, &v, 1);
                break;
            }
            case TTypeKind::Float: {
                const TVector3D v(Read<float>(p), 0, 0, 0);
                program->SetVectors(name, &v, 1);
                break;
            }
            case TTypeKind::PointF: {
                const auto pt = Read<TPointF>(p);
                const TVector3D v(pt.X, pt.Y, 0, 0);
                program->SetVectors(name, &v, 1);
                break;
            }
            case TTypeKind::Point3D: {
                const auto pt = Read<TPoint3D>(p);
                const TVector3D v(pt.X, pt.Y, pt.Z, 0);
                program->SetVectors(name, &v, 1);
                break;
            }
            case TTypeKind::Vector3D: {
                const auto v = Read<TVector3D>(p);
                program->SetVectors(name, &v, 1);
                break;
            }
            case TTypeKind::AlphaColorF: {
                const auto c = Read<TAlphaColorF>(p);
                const TVector3D v(c.R, c.G, c.B, c.A);
                program->SetVectors(name, &v, 1);
                break;
            }
            case TTypeKind::Matrix3D:
                program->SetMatrixMat4(name, Read<TMatrix3D>(p));
                break;
            case TTypeKind::StaticArray:
                DoSetShaderVariableArrayOfStruct(name, field.Type->ElementType, p, field.Type->ElementCount);
                break;
            default:
                throw Exception(Format("structure field \"%s\" - type not supported in shader language!", name));
            }
        }
    }
    CheckShaderVariableError(AName);
}

} // namespace velodra
