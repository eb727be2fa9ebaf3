/*
 * Compiles GLSL text, then links a program from the engine's shader objects with fixed attribute
 * locations. Each shader's declared variables become table entries holding the uniform location,
 * texture unit and array size, and the setters find them by slot. The setters call glUniform
 * without binding the program, so it has to be current through Use. InstallGLShaderProgramClass
 * registers a factory that constructs a program and links it at once. The destructor and
 * uniform-buffer release skip GL calls once the shared context is gone.
 */
#include "context/GLShaderProgram.hpp"

#include "context/Context.hpp"
#include "context/GLCommon.hpp"
#include "context/GLStateCache.hpp"
#include "context/Texture.hpp"
#include "platform/core/Exceptions.hpp"
#include "platform/core/Format.hpp"
#include "platform/core/Log.hpp"

#include <algorithm>
#include <cstring>

namespace velodra {

namespace {

// The index in this array is the attribute location LinkProgram binds: a_Position is 0,
// a_TexCoord0 is 6 and a_ModelMatrix is 12. The 13 entries match the loop bound in LinkProgram.
constexpr const char* AttributeNames[] = {"a_Position",  "a_Normal",    "a_Color",     "a_Color1",   "a_Color2",
                                          "a_Color3",    "a_TexCoord0", "a_TexCoord1", "a_TexCoord2", "a_TexCoord3",
                                          "a_Binormal",  "a_Tangent",   "a_ModelMatrix"};

const char* ClassNameText = "TOpenGLShaderProgram";

// The info log of a shader or program, as long as the object reports it.
template <class TGetLength, class TGetLog> std::string InfoLog(GLuint AObject, TGetLength AGetLength, TGetLog AGetLog) {
    GLint length = 0;
    AGetLength(AObject, GL_INFO_LOG_LENGTH, &length);
    // A length of zero or less means there is no log; a reported length counts the terminating
    // NUL.
    if (length <= 0) return {};
    std::string log(static_cast<std::size_t>(length), '\0');
    AGetLog(AObject, length, nullptr, log.data());
    // Cuts the string at the first NUL, dropping the terminator that the length counted.
    log.resize(std::strlen(log.c_str()));
    return log;
}

const char* CompileMessage(GLenum AType) {
    switch (AType) {
    case GL_VERTEX_SHADER: return "Cannot create Vertex-Shader for '%s':\r\n%s";
    case GL_GEOMETRY_SHADER: return "Cannot create Geometry-Shader for '%s':\r\n%s";
    case GL_TESS_EVALUATION_SHADER: return "Cannot create Tessellation-Evaluation-Shader for '%s':\r\n%s";
    case GL_TESS_CONTROL_SHADER: return "Cannot create Tessellation-Control-Shader for '%s':\r\n%s";
    default: return "Cannot create Fragment-Shader for '%s':\r\n%s";
    }
}

} // namespace

TOpenGLShaderProgram::~TOpenGLShaderProgram() {
    // Without a current context the program object is only forgotten, because GL calls would have
    // no context to act on.
    if (!gl::ContextAlive()) return;
    ClearUniformBuffers();
    if (FProg != 0) {
        gl::ProgramDeleted(FProg);
        glDeleteProgram(FProg);
    }
}

// For example, "Light.Color" becomes "_Light._Color", and an empty name gives "_".
std::string TOpenGLShaderProgram::GLSLName(const std::string& AName) {
    std::string result = "_";
    for (char c : AName) {
        result += c;
        if (c == '.') result += '_';
    }
    return result;
}

TOpenGLShaderProgram::TCompilation TOpenGLShaderProgram::Compile(std::uint32_t AType, const std::string& AText) {
    TCompilation result;
    result.Shader = glCreateShader(AType);
    const GLchar* source = AText.c_str();
    const GLint length = static_cast<GLint>(AText.size());
    glShaderSource(result.Shader, 1, &source, &length);
    glCompileShader(result.Shader);
    GLint status = 0;
    glGetShaderiv(result.Shader, GL_COMPILE_STATUS, &status);
    result.Compiled = status == GL_TRUE;
    // The log is read whether or not compiling succeeded, so warnings come back as well.
    result.Log = InfoLog(result.Shader, glGetShaderiv, glGetShaderInfoLog);
    return result;
}

std::uint32_t TOpenGLShaderProgram::BuildShader(std::uint32_t AType, const std::vector<std::uint8_t>& ACode,
                                                bool AIsInDesignTime) {
    const std::string text(ACode.begin(), ACode.end());
    const TCompilation compilation = Compile(AType, text);
    // A failure with an empty log is not reported here; the handle is still returned, and the
    // failure shows only at link time.
    if (!compilation.Compiled && !compilation.Log.empty()) {
        DebugLog(compilation.Log);
        TVelodraContext::ReportShaderCompileError(nullptr, CompileMessage(AType), ClassNameText, compilation.Log, text,
                                                  AIsInDesignTime);
    }
    return compilation.Shader;
}

// The default program is bound before the next draw that uses no program of its own, not at once:
// a draw of the same program that follows is then no change for the driver.
void TOpenGLShaderProgram::ActivateDefault() { gl::RequestDefaultProgram(); }

void TOpenGLShaderProgram::LinkProgram(TContextShader* AVertex, TContextShader* AGeometry, TContextShader* APixel,
                                       TContextShader* ATessControl, TContextShader* ATessEvaluation) {
    // The vertex and pixel shaders are required. Geometry and tessellation shaders are optional
    // and are skipped when they are null or have handle 0.
    if (!AVertex || !APixel) throw Exception("cannot create shader program: a vertex and a pixel shader are needed");
    FProg = glCreateProgram();
    const TContextShader* const attached[] = {AVertex, APixel, AGeometry, ATessEvaluation, ATessControl};
    for (const TContextShader* s : attached)
        if (s && s->Handle() != 0) glAttachShader(FProg, s->Handle());
    // Locations take effect only at the next link, so they must be bound before glLinkProgram.
    for (GLuint location = 0; location < 13; ++location) glBindAttribLocation(FProg, location, AttributeNames[location]);
    glLinkProgram(FProg);
    GLint status = 0;
    glGetProgramiv(FProg, GL_LINK_STATUS, &status);
    // A linked program no longer needs its shaders: detached, a released shader goes at once (its
    // name with it) instead of living on in every program it was linked into.
    for (const TContextShader* s : attached)
        if (s && s->Handle() != 0) glDetachShader(FProg, s->Handle());
    // On link failure the program is deleted and FProg is reset to 0, so Available stays false and
    // the destructor does not delete it again. Pending errors are drained so that later checks do
    // not blame another call.
    if (!status) {
        const std::string log = InfoLog(FProg, glGetProgramiv, glGetProgramInfoLog);
        DebugLog(log);
        glDeleteProgram(FProg);
        FProg = 0;
        gl::DrainErrors();
        TVelodraContext::RaiseContextException(nullptr,
                                               Format("cannot create shader program: %s - %s", ClassNameText, log));
    }
    // If the table build throws, the program and any variables already added are discarded before
    // the exception is rethrown, so no half-filled table remains.
    try {
        // Order: vertex, geometry, tessellation evaluation, tessellation control, pixel.
        TContextShader* const shaders[5] = {AVertex, AGeometry, ATessEvaluation, ATessControl, APixel};
        BuildVariableTable(shaders);
    } catch (...) {
        glDeleteProgram(FProg);
        FProg = 0;
        ClearVariables();
        throw;
    }
    // The handles are stored only after a successful table build, and Available requires FVS and
    // FPS to be non-zero.
    FVS = AVertex->Handle();
    FGS = AGeometry ? AGeometry->Handle() : 0;
    FTSE = ATessEvaluation ? ATessEvaluation->Handle() : 0;
    FTSC = ATessControl ? ATessControl->Handle() : 0;
    FPS = APixel->Handle();
    if (gl::DrainErrors() != 0)
        TVelodraContext::RaiseContextException(nullptr, "cannot activated created shader program");
}

void TOpenGLShaderProgram::BuildVariableTable(TContextShader* const (&AShaders)[5]) {
    // Unit 0 is never handed out here. For example, with only a vertex and a pixel shader, each
    // declaring two samplers, the vertex samplers get units 1 and 2, and the pixel shader
    // continues with 3 and 4.
    int unit = 1;
    for (int i = 0; i < 5; ++i) {
        TContextShader* shader = AShaders[i];
        if (!shader) continue;
        // The vertex shader starts the texture units at 1, so does each geometry and tessellation
        // shader; the pixel shader numbers on from the shader before it.
        if (i < 4) unit = 1;
        const TContextShaderSource& source = shader->GetSourceByArch(TContextShaderArch::GLSL);
        // A shader without GLSL source adds no variables, but the counter reset above has already
        // happened for it.
        if (!source.IsDefined()) continue;
        for (TContextShaderVariable variable : source.Variables) {
            const std::string glslName = GLSLName(variable.Name);
            // A name the linker dropped gives -1; the variable is still added, and the setters
            // below skip it.
            variable.Index = glGetUniformLocation(FProg, glslName.c_str());
            variable.ShaderKind = static_cast<std::uint8_t>(shader->Kind());
            // Only samplers that have a location use a unit, so an optimised-out sampler leaves no
            // gap.
            if (variable.Kind == static_cast<std::uint8_t>(TContextShaderVariableKind::Texture) && variable.Index >= 0)
                variable.TextureUnit = unit++;
            // For matrices the array length reported by the linker replaces the declared size. The
            // active uniforms are searched first for the plain name, then for the "[0]" form that
            // GL reports for arrays.
            if (variable.Kind == static_cast<std::uint8_t>(TContextShaderVariableKind::Matrix)) {
                GLint count = 0;
                glGetProgramiv(FProg, GL_ACTIVE_UNIFORMS, &count);
                for (const std::string& wanted : {glslName, glslName + "[0]"}) {
                    bool found = false;
                    for (GLint u = 0; u < count; ++u) {
                        char name[100] = {};
                        GLsizei length = 0;
                        GLint size = 0;
                        GLenum type = 0;
                        glGetActiveUniform(FProg, static_cast<GLuint>(u), sizeof(name), &length, &size, &type, name);
                        if (wanted == name) {
                            if (size > 0) variable.Size = size;
                            found = true;
                            break;
                        }
                    }
                    if (found) break;
                }
            }
            AddVariable(variable);
        }
    }
}

bool TOpenGLShaderProgram::Available() const {
    return FProg != 0 && FVS != 0 && FPS != 0 && glIsProgram(FProg) == GL_TRUE;
}

void TOpenGLShaderProgram::Use() {
    if (!Available()) return;
    gl::UseProgram(FProg);
    if (TVelodraContext::ErrorChecks() && gl::DrainErrors() != 0)
        TVelodraContext::RaiseContextException(nullptr, "cannot use shader program");
}

void TOpenGLShaderProgram::SetVectors(TShaderVariableSlot ASlot, const TVector3D* AValues, int ACount) {
    const TContextShaderVariable* v = Variable(ASlot);
    if (!v || v->Index < 0 || !AValues || ACount <= 0) return;
    // Kinds 0 to 2 send only X, XY or XYZ of the first vector. Any other kind sends min(ACount,
    // max(Size, 1)) vec4 elements starting at X: Size 4 with ACount 10 sends 4, and Size 0 sends
    // 1.
    switch (v->Kind) {
    case 0: glUniform1f(v->Index, AValues[0].X); break;
    case 1: glUniform2f(v->Index, AValues[0].X, AValues[0].Y); break;
    case 2: glUniform3f(v->Index, AValues[0].X, AValues[0].Y, AValues[0].Z); break;
    default: glUniform4fv(v->Index, std::min(ACount, std::max(v->Size, 1)), &AValues[0].X); break;
    }
}

void TOpenGLShaderProgram::SetTexture(TShaderVariableSlot ASlot, TTexture* ATexture) {
    const TContextShaderVariable* v = Variable(ASlot);
    if (!v || v->Index < 0) return;
    try {
        // A texture that has content but no GL object yet is initialized on its first bind.
        if (ATexture && ATexture->Handle() == 0 && !ATexture->IsEmpty()) ATexture->Initialize();
        GLenum target = GL_TEXTURE_2D;
        // Only engine textures carry a kind and a unit; any other texture binds as GL_TEXTURE_2D.
        auto* engine = dynamic_cast<TVelodraTexture*>(ATexture);
        if (engine) {
            engine->SetTextureUnit(v->TextureUnit);
            target = gl::TextureTarget(engine->Kind());
        }
        // The unit is selected, the texture is bound and the sampler uniform is set to that unit.
        // Then GL_TEXTURE0 is made active again so that later binds elsewhere land on unit 0.
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(v->TextureUnit));
        glBindTexture(target, ATexture ? ATexture->Handle() : 0);
        if (engine && engine->Kind() == TVelodraTextureKind::ImageTexture3D && !engine->ImageAccessable())
            glBindImageTexture(0, engine->Handle(), engine->CurrentMipMapLevel(), GL_TRUE, 0, GL_WRITE_ONLY, GL_RGBA8);
        glUniform1i(v->Index, v->TextureUnit);
        glActiveTexture(GL_TEXTURE0);
        // A GL error from these steps and an exception from Initialize both end as one context
        // exception that carries the message.
        if (const std::uint32_t e = gl::DrainErrors()) throw Exception(Format("GL error %d", e));
    } catch (const std::exception& error) {
        TVelodraContext::RaiseContextException(nullptr, Format("Failed to initialize texture: %s", error.what()));
    }
}

void TOpenGLShaderProgram::SetMatrixMat4(TShaderVariableSlot ASlot, const TMatrix3D& AMatrix) {
    const TContextShaderVariable* v = Variable(ASlot);
    if (!v || v->Index < 0) return;
    // One matrix is given, so one is sent, whatever the declared array length.
    glUniformMatrix4fv(v->Index, 1, GL_FALSE, &AMatrix.M[0][0]);
}

void TOpenGLShaderProgram::SetIntegers(TShaderVariableSlot ASlot, const std::int32_t* AValues, int ACount) {
    const TContextShaderVariable* v = Variable(ASlot);
    if (!v || v->Index < 0 || !AValues || ACount <= 0) return;
    // Kinds other than Integer and IntegerArray are ignored. For an array, Size 3 with ACount 5
    // sends 3 values, and Size 0 sends 1.
    if (v->Kind == TShaderVariableKindEx::Integer)
        glUniform1i(v->Index, AValues[0]);
    else if (v->Kind == TShaderVariableKindEx::IntegerArray)
        // Never more values than were supplied, nor more than the array holds.
        glUniform1iv(v->Index, std::min(ACount, std::max(v->Size, 1)), AValues);
}

// The binding point is cleared only when one was assigned and a context is current; the base
// release runs in every case.
void TOpenGLShaderProgram::ReleaseUniformBuffer(TUniformBufferStruct& ARecord) {
    if (ARecord.Binding >= 0 && gl::ContextAlive())
        glBindBufferBase(GL_UNIFORM_BUFFER, static_cast<GLuint>(ARecord.Binding), 0);
    TShaderProgram::ReleaseUniformBuffer(ARecord);
}

int TOpenGLShaderProgram::MaxVertexUniformBlocks() const { return TVelodraContext::MaxVertexShaderUniformBlocks(); }
int TOpenGLShaderProgram::MaxFragmentUniformBlocks() const { return TVelodraContext::MaxFragmentShaderUniformBlocks(); }
std::int64_t TOpenGLShaderProgram::MaxUniformBlockSize() const { return TVelodraContext::MaxUniformBlockSize(); }

void InstallGLShaderProgramClass() {
    SetShaderProgramClass([](TVelodraContext* context, TContextShader* vs, TContextShader* gs, TContextShader* tse,
                             TContextShader* tsc, TContextShader* ps) -> std::unique_ptr<TShaderProgram> {
        auto program = std::make_unique<TOpenGLShaderProgram>(context);
        // The factory receives the shaders in the order vs, gs, tse, tsc, ps, while LinkProgram
        // takes vertex, geometry, pixel, tess control, tess evaluation. This call reorders them to
        // match.
        program->LinkProgram(vs, gs, ps, tsc, tse);
        return program;
    });
}

} // namespace velodra
