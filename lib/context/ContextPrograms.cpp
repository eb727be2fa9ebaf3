// The engine context's shader side: the program cache, shader variables and error reports.
#include "context/Context.hpp"

#include "context/ContextGlobals.hpp"
#include "platform/context/Texture.hpp"
#include "platform/core/Format.hpp"
#include "platform/core/Log.hpp"

#include <algorithm>
#include <array>
#include <charconv>

namespace velodra {

using detail::Globals;

namespace {

// Splits text into lines at '\n' and drops every '\r'. Empty lines in the middle are kept, but a
// trailing one is not. Example: "a\r\n\nb\n" gives {"a", "", "b"}.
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

// Splits at every separator and keeps empty fields, so the result always has one more part than
// there are separators. Example: "ERROR: 0:5: x" split at ':' gives {"ERROR", " 0", "5", " x"}.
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

// Trims spaces and tabs, then accepts the text only if all of it is one decimal integer that fits
// in int. Example: " 12 " yields 12 and true, while "12a", a blank string, "+5" and a value past
// the int range yield false.
bool ParseInteger(std::string AText, int& AValue) {
    const auto first = AText.find_first_not_of(" \t");
    const auto last = AText.find_last_not_of(" \t");
    if (first == std::string::npos) return false;
    AText = AText.substr(first, last - first + 1);
    const auto [end, error] = std::from_chars(AText.data(), AText.data() + AText.size(), AValue);
    return error == std::errc() && end == AText.data() + AText.size();
}

TShaderProgramKey KeyOf(TContextShader* AVertex, TContextShader* AGeometry, TContextShader* ATessEvaluation,
                        TContextShader* ATessControl, TContextShader* APixel) {
    // A missing shader counts as handle 0 in its slot of the key.
    const auto handle = [](TContextShader* AShader) { return AShader ? AShader->Handle() : 0u; };
    return {handle(AVertex), handle(AGeometry), handle(ATessEvaluation), handle(ATessControl), handle(APixel)};
}

// The four rows of the transposed matrix: how the framework sends a matrix as a vector array.
std::array<TVector3D, 4> TransposedRows(const TMatrix3D& AMatrix) {
    // Row r of the transpose is column r of AMatrix, so the four vectors carry the matrix column
    // by column.
    const TMatrix3D t = AMatrix.Transpose();
    std::array<TVector3D, 4> rows;
    for (int r = 0; r < 4; ++r) rows[r] = TVector3D(t.M[r][0], t.M[r][1], t.M[r][2], t.M[r][3]);
    return rows;
}

} // namespace

// ---- errors ----

void TVelodraContext::RaiseContextException(TObject* ASender, const std::string& AMessage) {
    // Logs the message, lets the exception callback see it, then throws, so this never returns
    // normally.
    DebugLog(TLogLevel::Error, "[Context Exception]: " + AMessage);
    if (const auto& callback = Globals().ExceptionCallback) callback(ASender, TContextExceptionKind::Context, AMessage);
    throw EContext3DException(AMessage);
}

void TVelodraContext::RaiseInitializationException(TObject* ASender, const std::string& AMessage) {
    DebugLog(TLogLevel::Error, "[Initialization Exception]: " + AMessage);
    if (const auto& callback = Globals().ExceptionCallback)
        callback(ASender, TContextExceptionKind::Initialization, AMessage);
    // Same order as above, but the callback is told the initialization kind and a plain Exception
    // is thrown.
    throw Exception(AMessage);
}

// Must be called inside a catch handler, because the bare throw rethrows the exception being
// handled and terminates the program when none is active. Only the message is logged; the
// exception itself is swallowed.
void TVelodraContext::LogDroppedInDesignTime(const char* AOperation) {
    std::string message = "an exception that is not a std::exception";
    try {
        throw;
    } catch (const std::exception& error) {
        message = error.what();
    } catch (...) {
        // The text above already says what kind of exception it was.
    }
    DebugLog(TLogLevel::Warning, Format("<WARNING> %s: error dropped at design time: %s", AOperation, message));
}

std::string TVelodraContext::AnnotateCompileLog(const std::string& ALog, const std::string& ASource) {
    const std::vector<std::string> source = SplitLines(ASource);
    std::string result;
    // Each non-empty log line is framed by CR LF. When its third colon field is a line number n
    // below the source's line count, source line n (index n - 1, clamped at 0) follows with a tab.
    // Example: "ERROR: 0:5: 'x' : undeclared" gives n = 5 and appends source[4]. Lines of other
    // shapes pass through without a source line.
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
    DebugLog(TLogLevel::Error, "[Shader Compile Exception]: " + message);
    if (const auto& callback = Globals().ExceptionCallback)
        callback(ASender, TContextExceptionKind::ShaderCompile, message);
    // The callback sees every report; throwing needs both ARaise and the global
    // RaiseOnCompileError switch.
    if (ARaise && RaiseOnCompileError()) throw EContext3DException(message);
}

// ---- program cache ----

TShaderProgram* TVelodraContext::GetCurrentProgram() { return Globals().CurrentProgram; }

int TVelodraContext::ProgramCount() { return static_cast<int>(Globals().Programs.size()); }

TShaderProgram* TVelodraContext::FindProgram(const TShaderProgramKey& AKey) {
    // A linear search of the cache by key that returns the first match.
    for (const auto& p : Globals().Programs)
        if (p->Key() == AKey) return p.get();
    return nullptr;
}

TShaderProgram* TVelodraContext::GetProgram(TContextShader* AVertex, TContextShader* APixel) {
    // Looks up the program for a vertex and pixel pair with no other stages but never creates one;
    // it gives null when either shader is missing or has no API object, or when no context is
    // available.
    if (!AVertex || !APixel || AVertex->Handle() == 0 || APixel->Handle() == 0 || !IsContextAvailable()) return nullptr;
    return FindProgram(KeyOf(AVertex, nullptr, nullptr, nullptr, APixel));
}

void TVelodraContext::RemoveProgram(TShaderProgram* AProgram) {
    auto& g = Globals();
    // A null or unknown program leaves the cache unchanged. Otherwise the program is moved out and
    // erased, CurrentProgram is cleared if it pointed there, and the program is freed when doomed
    // leaves scope.
    const auto it = std::find_if(g.Programs.begin(), g.Programs.end(), [&](const auto& p) { return p.get() == AProgram; });
    if (it == g.Programs.end()) return;
    std::unique_ptr<TShaderProgram> doomed = std::move(*it);
    g.Programs.erase(it);
    if (g.CurrentProgram == AProgram) g.CurrentProgram = nullptr;
}

void TVelodraContext::RemoveProgram(TContextShader* AVertex, TContextShader* APixel) {
    // Removes nothing when no such program is cached, since GetProgram then gives null.
    RemoveProgram(GetProgram(AVertex, APixel));
}

void TVelodraContext::ForgetShader(const TContextShader& AShader) {
    auto& g = Globals();
    // Clears whichever last-shader record points at AShader, so that neither outlives it.
    if (g.LastVertexShader == &AShader) g.LastVertexShader = nullptr;
    if (g.LastPixelShader == &AShader) g.LastPixelShader = nullptr;
}

void TVelodraContext::ReleaseProgramsOf(const TContextShader& AShader) {
    // Drops both the last-shader records and every cached program whose key uses the shader's
    // handle.
    ForgetShader(AShader);
    ReleaseProgramsOf(AShader.Handle());
}

void TVelodraContext::ReleaseProgramsOf(std::uint32_t AShaderHandle) {
    // Handle 0 releases nothing.
    if (AShaderHandle == 0) return;
    auto& g = Globals();
    std::vector<std::unique_ptr<TShaderProgram>> doomed;
    // Matching programs move into doomed and are erased through the iterator that erase returns,
    // so the loop neither skips nor revisits entries. They are all freed together on return, after
    // CurrentProgram no longer points at any of them.
    for (auto it = g.Programs.begin(); it != g.Programs.end();) {
        if ((*it)->Key().Uses(AShaderHandle)) {
            if (g.CurrentProgram == it->get()) g.CurrentProgram = nullptr;
            doomed.push_back(std::move(*it));
            it = g.Programs.erase(it);
        } else {
            ++it;
        }
    }
}

void TVelodraContext::ClearPrograms() {
    auto& g = Globals();
    g.CurrentProgram = nullptr;
    g.LastVertexShader = nullptr;
    g.LastPixelShader = nullptr;
    std::vector<std::unique_ptr<TShaderProgram>> doomed;
    // The swap empties the cache before any program is destroyed; the programs are freed when
    // doomed leaves scope.
    doomed.swap(g.Programs);
}

// ---- compiled shaders ----

std::uint32_t TVelodraContext::AcquireCompiledShader(const TContextShader& AShader, const TContextShaderSource& ASource,
                                                     const std::function<std::uint32_t()>& ACompile) {
    return Globals().CompiledShaders.Acquire(AShader.Kind(), ASource, ACompile);
}

TCompiledShaderCache::TRelease TVelodraContext::ReleaseCompiledShader(std::uint32_t AHandle) {
    return Globals().CompiledShaders.Release(AHandle);
}

// Empties the cache and hands back its handles; deleting their API objects is left to the caller.
std::vector<std::uint32_t> TVelodraContext::ClearCompiledShaders() { return Globals().CompiledShaders.Clear(); }

int TVelodraContext::CompiledShaderCount() { return Globals().CompiledShaders.Compilations(); }

int TVelodraContext::CompiledShaderUsers(std::uint32_t AHandle) { return Globals().CompiledShaders.Users(AHandle); }

TShaderProgram* TVelodraContext::DoFindOrCreateProgram(TContextShader* AVertex, TContextShader* AGeometry,
                                                       TContextShader* ATessEvaluation, TContextShader* ATessControl,
                                                       TContextShader* APixel) {
    const TShaderProgramKey key = KeyOf(AVertex, AGeometry, ATessEvaluation, ATessControl, APixel);
    // A shader without an API object (no source for this API) makes no program; linking one would
    // add a program that can never be found again, once per call.
    if (key.Vertex == 0 || key.Pixel == 0) return nullptr;
    // A cached program with the same five handles is reused; otherwise a new one is created and
    // cached.
    if (TShaderProgram* cached = FindProgram(key)) return cached;
    std::unique_ptr<TShaderProgram> program =
        CreateShaderProgram(this, AVertex, AGeometry, ATessEvaluation, ATessControl, APixel);
    auto& g = Globals();
    // The new program is cached before the error check, so it stays in the cache even when the
    // check raises.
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
    // With no program, CurrentProgram is cleared and the default program is activated instead.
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
    // Both a vertex and a pixel shader are required; without them nothing changes, not even the
    // switch count.
    if (!AVertex || !APixel) return;
    // Any shader given without an API object is initialized first, so that its handle can go into
    // the program key.
    for (TContextShader* s : {AVertex, AGeometry, APixel, ATessControl, ATessEvaluation})
        if (s && s->Handle() == 0) TContextManager::InitializeShader(*s);
    // DoUseProgram takes its arguments in a different order from this method: tessellation
    // evaluation comes before tessellation control, and the pixel shader comes last.
    if (IsContextAvailable()) DoUseProgram(AVertex, AGeometry, ATessEvaluation, ATessControl, APixel);
    auto& g = Globals();
    // The last shaders and the switch count are recorded even when no context is available and no
    // program was used.
    g.LastVertexShader = AVertex;
    g.LastPixelShader = APixel;
    ++g.ShaderSwitches;
}

// ---- shader variables ----

// Materials set their variables on every draw; the error queue is read there only with error checks
// on (reading it stalls the driver).
void TVelodraContext::CheckShaderVariableError(const std::string& AName) {
    if (ErrorChecks() && HasAnyErrors()) RaiseContextException(this, Format("Schattierervariable \"%s\" nicht gefunden.", AName));
}

template <class TSet> void TVelodraContext::SetOnCurrentProgram(const std::string& AName, TSet&& ASet) {
    // Does nothing without a current program or context. The setter and the error check run
    // through DropInDesignTime under this method's operation name.
    TShaderProgram* program = GetCurrentProgram();
    if (!program || !IsContextAvailable()) return;
    DropInDesignTime("TVelodraContext.SetShaderVariable", [&] {
        ASet(*program);
        CheckShaderVariableError(AName);
    });
}

void TVelodraContext::DoSetShaderVariable(const std::string& AName, const TVector3D* AValues, int ACount) {
    SetOnCurrentProgram(AName, [&](TShaderProgram& P) { P.SetVectors(AName, AValues, ACount); });
}

void TVelodraContext::DoSetShaderVariable(const std::string& AName, TTexture* ATexture) {
    SetOnCurrentProgram(AName, [&](TShaderProgram& P) { P.SetTexture(AName, ATexture); });
}

void TVelodraContext::DoSetShaderVariable(const std::string& AName, const TMatrix3D& AMatrix) {
    const std::array<TVector3D, 4> rows = TransposedRows(AMatrix);
    // A matrix is sent as four vectors, the transposed rows, through the same vector setter.
    DoSetShaderVariable(AName, rows.data(), 4);
}

void TVelodraContext::SetShaderVariable(const std::string& AName, const TMatrix3D& AMatrix, bool AAsMat4) {
    // AAsMat4 selects a mat4 uniform instead of the four-vector form.
    if (AAsMat4)
        DoSetShaderVariableMat4(AName, AMatrix);
    else
        DoSetShaderVariable(AName, AMatrix);
}

void TVelodraContext::DoSetShaderVariableMat4(const std::string& AName, const TMatrix3D& AMatrix) {
    SetOnCurrentProgram(AName, [&](TShaderProgram& P) { P.SetMatrixMat4(AName, AMatrix); });
}

void TVelodraContext::SetShaderVariableInt(const std::string& AName, const std::int32_t* AValues, int ACount) {
    DoSetShaderVariableInt(AName, AValues, ACount);
}

void TVelodraContext::DoSetShaderVariableInt(const std::string& AName, const std::int32_t* AValues, int ACount) {
    // Null values or a count of zero or less set nothing.
    if (!AValues || ACount <= 0) return;
    SetOnCurrentProgram(AName, [&](TShaderProgram& P) { P.SetIntegers(AName, AValues, ACount); });
}

void TVelodraContext::SetShaderVariableArrayOfStruct(const std::string& AName, const TTypeInfo* AType, int ACount,
                                                     const void* AData) {
    DropInDesignTime("TVelodraContext.SetShaderVariableArrayOfStruct", [&] {
        DoSetShaderVariableArrayOfStruct(AName, AType, static_cast<const std::uint8_t*>(AData), ACount);
    });
}

void TVelodraContext::DoSetShaderVariableArrayOfStruct(const std::string& AName, const TTypeInfo* AType,
                                                       const std::uint8_t* AData, int ACount) {
    TShaderProgram* program = GetCurrentProgram();
    // Nothing is set without a current program or context, or with a count of zero or less. Null
    // data throws after the program's record uniforms for AName have been looked up.
    if (!program || !IsContextAvailable() || ACount <= 0) return;
    const TShaderRecordUniforms& uniforms = program->RecordUniforms(AName, AType, ACount);
    if (!AData) throw Exception("TVelodraContext.DoSetShaderVariableArrayOfStruct - no data");
    program->SetRecords(uniforms, AData);
    CheckShaderVariableError(AName);
}

// ---- shader variables kept by the caller ----

void TVelodraContext::SetShaderVariable(TShaderVariableRef& AVariable, const TVector3D* AValues, int ACount) {
    // The reference supplies the slot in P through SlotIn; its name is used only for the error
    // report.
    SetOnCurrentProgram(AVariable.Name(), [&](TShaderProgram& P) { P.SetVectors(AVariable.SlotIn(P), AValues, ACount); });
}

void TVelodraContext::SetShaderVariable(TShaderVariableRef& AVariable, TTexture* ATexture) {
    SetOnCurrentProgram(AVariable.Name(), [&](TShaderProgram& P) { P.SetTexture(AVariable.SlotIn(P), ATexture); });
}

void TVelodraContext::SetShaderVariable(TShaderVariableRef& AVariable, const TMatrix3D& AMatrix, bool AAsMat4) {
    if (AAsMat4) {
        SetOnCurrentProgram(AVariable.Name(), [&](TShaderProgram& P) { P.SetMatrixMat4(AVariable.SlotIn(P), AMatrix); });
        return;
    }
    const std::array<TVector3D, 4> rows = TransposedRows(AMatrix);
    // Without AAsMat4, the matrix goes through the vector overload as its four transposed rows.
    SetShaderVariable(AVariable, rows.data(), 4);
}

void TVelodraContext::SetShaderVariableInt(TShaderVariableRef& AVariable, const std::int32_t* AValues, int ACount) {
    if (!AValues || ACount <= 0) return;
    SetOnCurrentProgram(AVariable.Name(), [&](TShaderProgram& P) { P.SetIntegers(AVariable.SlotIn(P), AValues, ACount); });
}

void TVelodraContext::SetShaderVariableArrayOfStruct(TShaderVariableRef& AVariable, const TTypeInfo* AType, int ACount,
                                                     const void* AData) {
    // A count of zero or less sets nothing. Null data throws inside the design-time wrapper after
    // the record uniforms have been resolved for P.
    if (ACount <= 0) return;
    SetOnCurrentProgram(AVariable.Name(), [&](TShaderProgram& P) {
        const TShaderRecordUniforms& uniforms = AVariable.RecordUniformsIn(P, AType, ACount);
        if (!AData) throw Exception("TVelodraContext.DoSetShaderVariableArrayOfStruct - no data");
        P.SetRecords(uniforms, static_cast<const std::uint8_t*>(AData));
    });
}

} // namespace velodra
