/*
 * OpenGL backend of the engine context, with class-level capability queries, shader compilation,
 * translation of engine states into GL calls, clearing, blending, stencil and point-sprite setup,
 * and a few fixed-function helpers. The extension set and the direct-state-access level are read
 * from the driver once and kept in a process-wide cache behind a mutex, until ResetCapabilityCache
 * empties it. Shaders are compiled through the base class's shared compiled-shader cache, and an
 * API shader is deleted only when its last user finalises it, after its programs have left the
 * program cache. State setters check for a live context first and mostly raise context exceptions
 * when GL reports an error afterwards.
 */
#include "context/ContextGLES.hpp"

#include "context/GLCommon.hpp"
#include "context/GLStateCache.hpp"
#include "context/GLShaderProgram.hpp"
#include "platform/comp/ClassRegistration.hpp"
#include "platform/core/Format.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Text.hpp"

#include <algorithm>
#include <mutex>
#include <set>
#include <sstream>

namespace velodra {

VELODRA_IMPLEMENT_CLASS(TVelodraContextOpenGLES, "Velodra.Context.GLES")

namespace {

// Process-wide state shared by every context of this class; Lock guards all three fields.
struct TCapabilityCache {
    std::mutex Lock;
    // 0 means not yet determined; PlatformDirectStateAccess stores 1, 1000 or 2000, so a stored
    // level is never 0.
    int DirectStateAccess = 0;
    // Set only after a live context has supplied the extension string, so a query made without a
    // context is retried later.
    bool ExtensionsRead = false;
    std::set<std::string> Extensions; // lower-case names
};

// Function-local static: built on first use and shared by the whole process.
TCapabilityCache& Capabilities() {
    static TCapabilityCache c;
    return c;
}

// value starts at 0, so a query the driver rejects (GL then leaves the output unwritten) yields 0.
GLint GetInt(GLenum AName) {
    GLint value = 0;
    glGetIntegerv(AName, &value);
    return value;
}

// Empty without a live context; a null pointer from the driver also gives an empty string.
std::string GetString(GLenum AName) {
    if (!gl::ContextAlive()) return {};
    const GLubyte* s = glGetString(AName);
    return s ? reinterpret_cast<const char*>(s) : "";
}

// Maps by ordinal: TBlendFactor ordinal i takes values[i], so ordinal 4 gives GL_SRC_ALPHA, and
// any ordinal at or past the 11 entries gives GL_ONE.
GLenum BlendFactorValue(TBlendFactor A) {
    static constexpr GLenum values[] = {GL_ZERO,          GL_ONE,           GL_SRC_COLOR,
                                        GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
                                        GL_DST_ALPHA,     GL_ONE_MINUS_DST_ALPHA, GL_DST_COLOR,
                                        GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA_SATURATE};
    const auto i = static_cast<std::size_t>(A);
    return i < std::size(values) ? values[i] : GL_ONE;
}

// A value outside the five cases falls through to GL_FUNC_ADD.
GLenum BlendEquationValue(TBlendEquationFunc A) {
    switch (A) {
    case TBlendEquationFunc::befAdd: return GL_FUNC_ADD;
    case TBlendEquationFunc::befSubtract: return GL_FUNC_SUBTRACT;
    case TBlendEquationFunc::befReverseSubtract: return GL_FUNC_REVERSE_SUBTRACT;
    case TBlendEquationFunc::befMin: return GL_MIN;
    case TBlendEquationFunc::befMax: return GL_MAX;
    }
    return GL_FUNC_ADD;
}

// Like StencilOpValue plus the two wrapping operations; every enumerator not listed, Keep among
// them, gives GL_KEEP.
GLenum StencilOpExValue(TStencilOpEx A) {
    switch (A) {
    case TStencilOpEx::Zero: return GL_ZERO;
    case TStencilOpEx::Replace: return GL_REPLACE;
    case TStencilOpEx::Increase: return GL_INCR;
    case TStencilOpEx::Decrease: return GL_DECR;
    case TStencilOpEx::Invert: return GL_INVERT;
    case TStencilOpEx::IncreaseWrap: return GL_INCR_WRAP;
    case TStencilOpEx::DecreaseWrap: return GL_DECR_WRAP;
    default: return GL_KEEP;
    }
}

// Non-wrapping increment and decrement only; anything else is GL_KEEP.
GLenum StencilOpValue(TStencilOp A) {
    switch (A) {
    case TStencilOp::Zero: return GL_ZERO;
    case TStencilOp::Replace: return GL_REPLACE;
    case TStencilOp::Increase: return GL_INCR;
    case TStencilOp::Decrease: return GL_DECR;
    case TStencilOp::Invert: return GL_INVERT;
    default: return GL_KEEP;
    }
}

// Every enumerator not listed, including Always, gives GL_ALWAYS.
GLenum StencilFuncValue(TStencilFunc A) {
    switch (A) {
    case TStencilFunc::Never: return GL_NEVER;
    case TStencilFunc::Less: return GL_LESS;
    case TStencilFunc::LEqual: return GL_LEQUAL;
    case TStencilFunc::Greater: return GL_GREATER;
    case TStencilFunc::GEqual: return GL_GEQUAL;
    case TStencilFunc::Equal: return GL_EQUAL;
    case TStencilFunc::NotEqual: return GL_NOTEQUAL;
    default: return GL_ALWAYS;
    }
}

// Clockwise winding is taken as the front face before AFace is culled, so csFrontFace (culling
// GL_BACK) keeps the clockwise faces.
void CullFaces(GLenum AFace) {
    glFrontFace(GL_CW);
    glCullFace(AFace);
    glEnable(GL_CULL_FACE);
}

} // namespace

TVelodraContextOpenGLES::TVelodraContextOpenGLES(TWindowHandle AParent, int AWidth, int AHeight,
                                                 TMultisample AMultisample, bool ADepthStencil)
    : TVelodraContext(AParent, AWidth, AHeight, AMultisample, ADepthStencil) {}

TVelodraContextOpenGLES::TVelodraContextOpenGLES(TTexture* ATexture, TMultisample AMultisample, bool ADepthStencil)
    : TVelodraContext(ATexture, AMultisample, ADepthStencil) {}

// Runs before the base destructor, so the read-back buffers go while the base part of the context
// still exists.
TVelodraContextOpenGLES::~TVelodraContextOpenGLES() { FreeReadBackBuffers(); }

// FPointOrigin is what DoSetPointSprites later hands to GL_POINT_SPRITE_COORD_ORIGIN.
void TVelodraContextOpenGLES::AfterConstruction() {
    FPointOrigin = GL_UPPER_LEFT;
    if (Texture() && Valid()) {
        glEnable(GL_TEXTURE_3D);
        glEnable(GL_TEXTURE_CUBE_MAP);
        // Errors the enables may have raised are read off here, so the next error check does not
        // report them for an unrelated call.
        gl::DrainErrors();
    }
    TVelodraContext::AfterConstruction();
}

// ---- class level ----

bool TVelodraContextOpenGLES::PlatformHasAnyErrors(std::uint32_t* ACode) {
    // The code is 0 when no error is pending; ACode may be null when only the yes/no answer is
    // wanted.
    const std::uint32_t code = gl::DrainErrors();
    if (ACode) *ACode = code;
    return code != 0;
}

std::string TVelodraContextOpenGLES::PlatformGetVendorName() { return GetString(GL_VENDOR); }
std::string TVelodraContextOpenGLES::PlatformGetRendererName() { return GetString(GL_RENDERER); }
std::string TVelodraContextOpenGLES::PlatformGetVersion() { return GetString(GL_VERSION); }

std::string TVelodraContextOpenGLES::PlatformGetExtensionString() {
    if (!gl::ContextAlive()) return {};
    // Compatibility contexts still answer the single string; build it from the indexed list otherwise.
    std::string all = GetString(GL_EXTENSIONS);
    // A core-profile context rejects the GL_EXTENSIONS string query with an error; it is read off
    // so it is not reported later.
    gl::DrainErrors();
    if (!all.empty()) return all;
    // Indexed fallback: with two extensions the result is "A B", one space between names and none
    // at either end.
    const GLint n = GetInt(GL_NUM_EXTENSIONS);
    for (GLint i = 0; i < n; ++i) {
        if (!all.empty()) all += ' ';
        all += reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
    }
    return all;
}

// The set is built once under the lock, in lower case, so lookups ignore case. Without a live
// context it returns false and leaves ExtensionsRead unset, so the next call reads the list again.
bool TVelodraContextOpenGLES::HasExtension(const std::string& AName) {
    auto& c = Capabilities();
    std::lock_guard lock(c.Lock);
    if (!c.ExtensionsRead) {
        if (!gl::ContextAlive()) return false;
        std::istringstream words(PlatformGetExtensionString());
        std::string word;
        while (words >> word) c.Extensions.insert(AsciiLowerCase(word));
        c.ExtensionsRead = true;
    }
    return c.Extensions.count(AsciiLowerCase(AName)) > 0;
}

// The lock is released before HasExtension runs because HasExtension takes the same non-recursive
// mutex. The EXT extension is checked first and wins over the ARB one; with neither the level is
// 1, and since 1 > 0 the value stays cached until ResetCapabilityCache.
int TVelodraContextOpenGLES::PlatformDirectStateAccess() {
    {
        auto& c = Capabilities();
        std::lock_guard lock(c.Lock);
        if (c.DirectStateAccess > 0) return c.DirectStateAccess;
    }
    int level = 1;
    if (HasExtension("GL_EXT_direct_state_access"))
        level = 2000;
    else if (HasExtension("GL_ARB_direct_state_access"))
        level = 1000;
    auto& c = Capabilities();
    std::lock_guard lock(c.Lock);
    c.DirectStateAccess = level;
    return level;
}

// After this the next HasExtension and PlatformDirectStateAccess calls read the driver again.
void TVelodraContextOpenGLES::ResetCapabilityCache() {
    auto& c = Capabilities();
    std::lock_guard lock(c.Lock);
    c.DirectStateAccess = 0;
    c.ExtensionsRead = false;
    c.Extensions.clear();
}

// Acts on the texture currently bound to the chosen target, so the caller binds it first.
// Non-engine textures are treated as 2D. Integer textures always get nearest filtering, since GL
// cannot filter integer formats linearly. With mipmaps a linear texture uses
// GL_LINEAR_MIPMAP_LINEAR and a nearest one GL_NEAREST_MIPMAP_NEAREST.
void TVelodraContextOpenGLES::PlatformSetTextureFiltering(TTexture& ATexture, TTextureStyles AStyles) {
    GLenum target = GL_TEXTURE_2D;
    bool integer = false;
    if (auto* engine = dynamic_cast<TVelodraTexture*>(&ATexture)) {
        target = gl::TextureTarget(engine->Kind());
        integer = TPixelFormatExHelper::IsIntegerTexture(TPixelFormatExHelper::ToValue(engine->Components()));
    }
    const bool mipmaps = AStyles.Contains(TTextureStyle::MipMaps);
    if (integer) {
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    } else {
        const bool linearMag = ATexture.MagFilter() == TTextureFilter::Linear;
        const bool linearMin = ATexture.MinFilter() == TTextureFilter::Linear;
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, linearMag ? GL_LINEAR : GL_NEAREST);
        if (mipmaps)
            glTexParameteri(target, GL_TEXTURE_MIN_FILTER, linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
        else
            glTexParameteri(target, GL_TEXTURE_MIN_FILTER, linearMin ? GL_LINEAR : GL_NEAREST);
    }
    if (mipmaps) {
        // Levels 0 to 16 cover a base level of up to 65536 texels along an edge.
        glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
        glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, 16);
    }
}

// Pops the client attribute stack, so each call must follow a matching push or GL reports a stack
// underflow.
void TVelodraContextOpenGLES::PlatformUnsetPixelState() {
    if (!gl::ContextAlive()) return;
    glPopClientAttrib();
}

// Each limit below is 0 when no context is available, so callers must treat 0 as "unknown" and not
// as a real limit.
int TVelodraContextOpenGLES::PlatformMaxTextureSize() { return IsContextAvailable() ? GetInt(GL_MAX_TEXTURE_SIZE) : 0; }
int TVelodraContextOpenGLES::PlatformMaxTexture3DSize() { return IsContextAvailable() ? GetInt(GL_MAX_3D_TEXTURE_SIZE) : 0; }
int TVelodraContextOpenGLES::PlatformTextureUnitCount() {
    return IsContextAvailable() ? GetInt(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS) : 0;
}
int TVelodraContextOpenGLES::PlatformMaxTextureImageUnits() { return gl::ContextAlive() ? GetInt(GL_MAX_TEXTURE_IMAGE_UNITS) : 0; }
int TVelodraContextOpenGLES::PlatformMaxVertexShaderUniformBlocks() {
    return gl::ContextAlive() ? GetInt(GL_MAX_VERTEX_UNIFORM_BLOCKS) : 0;
}
int TVelodraContextOpenGLES::PlatformMaxFragmentShaderUniformBlocks() {
    return gl::ContextAlive() ? GetInt(GL_MAX_FRAGMENT_UNIFORM_BLOCKS) : 0;
}
int TVelodraContextOpenGLES::PlatformMaxUniformBlockSize() { return gl::ContextAlive() ? GetInt(GL_MAX_UNIFORM_BLOCK_SIZE) : 0; }
int TVelodraContextOpenGLES::PlatformMaxDrawBuffers() { return gl::ContextAlive() ? GetInt(GL_MAX_DRAW_BUFFERS) : 0; }

// ---- shaders ----

std::uint32_t TVelodraContextOpenGLES::CompileShader(TObject* ASender, TContextShaderKindEx AType,
                                                     const std::vector<std::uint8_t>& ASource) {
    // Without a context nothing is compiled and 0 is returned. Any pending GL error after the
    // build is reported under the sender's class name (this class's name when there is no sender)
    // with an empty log. The handle is returned even when the report does not raise.
    if (!IsContextAvailable()) return 0;
    const std::uint32_t handle = TOpenGLShaderProgram::BuildShader(gl::ShaderType(AType), ASource, DesignTime());
    if (HasAnyErrors())
        ReportShaderCompileError(ASender, "Schattierer für '%s' kann nicht erstellt werden.",
                                 ASender ? ASender->ClassName() : std::string("TVelodraContextOpenGLES"), "",
                                 std::string(ASource.begin(), ASource.end()), true);
    return handle;
}

// Compiles directly with this context as sender, without going through the shared compiled-shader
// cache that DoInitializeShader uses.
std::uint32_t TVelodraContextOpenGLES::DoCompileShader(TContextShaderKindEx AType, const std::vector<std::uint8_t>& ASource) {
    if (!Valid()) RaiseContextException(this, "TVelodraContext.CreateFromTexture failed - invalid context");
    return CompileShader(this, AType, ASource);
}

// Only the GLSL source is used, and a shader without one keeps its handle unchanged.
void TVelodraContextOpenGLES::DoInitializeShader(TContextShader& AShader) {
    if (!IsContextAvailable()) return;
    const TContextShaderSource& source = AShader.GetSourceByArch(TContextShaderArch::GLSL);
    if (!source.IsDefined()) return;
    // Initialised again: the API shader it has is released like any other user's.
    if (AShader.Handle() != 0) DoFinalizeShader(AShader);
    // The lambda runs inside AcquireCompiledShader, and only when no cached API shader matches, so
    // it may capture by reference. It compiles with no sender, so errors name this class.
    AShader.SetHandle(AcquireCompiledShader(AShader, source, [&] {
        return CompileShader(nullptr, static_cast<TContextShaderKindEx>(AShader.Kind()), source.Code);
    }));
}

void TVelodraContextOpenGLES::DoFinalizeShader(TContextShader& AShader) {
    // The shader is forgotten as the last one set before its handle changes, so nothing can reuse
    // the old pairing.
    ForgetShader(AShader);
    const std::uint32_t handle = AShader.Handle();
    if (handle == 0) return;
    // The handle is cleared before the release, so the object never holds a name that may already
    // have been deleted.
    AShader.SetHandle(0);
    // Another shader object of the same source still draws with the API shader and its programs.
    // A handle the cache does not know was compiled for a context that is gone.
    if (ReleaseCompiledShader(handle) != TCompiledShaderCache::TRelease::Last) return;
    // OpenGL hands a deleted shader's name to the next shader it creates: a cached program keyed on
    // this handle would be taken for the program of that new shader.
    ReleaseProgramsOf(handle);
    if (gl::ContextAlive()) {
        glDeleteShader(handle);
        if (gl::DrainErrors() != 0)
            RaiseContextException(nullptr, Format("Fehler im Kontext: Methode='%s'.", "DoFinalizeShader"));
    }
}

// ---- states ----

void TVelodraContextOpenGLES::ActivateDefaultProgram() { TOpenGLShaderProgram::ActivateDefault(); }

// While FMultipleSetContextState is above zero, single-state calls change nothing. Depth testing
// uses GL_LEQUAL, so a fragment at exactly the stored depth passes. The two scene states have no
// GL counterpart.
void TVelodraContextOpenGLES::DoSetContextState(TContextState AState) {
    if (FMultipleSetContextState > 0 || !IsContextAvailable()) return;
    using C = TContextState;
    switch (AState) {
    case C::csZTestOn:
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        break;
    case C::csZTestOff: glDisable(GL_DEPTH_TEST); break;
    case C::csZWriteOn: glDepthMask(GL_TRUE); break;
    case C::csZWriteOff: glDepthMask(GL_FALSE); break;
    case C::csAlphaBlendOn: glEnable(GL_BLEND); break;
    case C::csAlphaBlendOff: glDisable(GL_BLEND); break;
    case C::csStencilOn: glEnable(GL_STENCIL_TEST); break;
    case C::csStencilOff: glDisable(GL_STENCIL_TEST); break;
    case C::csColorWriteOn: glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE); break;
    case C::csColorWriteOff: glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE); break;
    case C::csScissorOn: glEnable(GL_SCISSOR_TEST); break;
    case C::csScissorOff: glDisable(GL_SCISSOR_TEST); break;
    case C::csFrontFace: CullFaces(GL_BACK); break;
    case C::csBackFace: CullFaces(GL_FRONT); break;
    case C::csAllFace: glDisable(GL_CULL_FACE); break;
    case C::cs2DScene:
    case C::cs3DScene: break;
    }
}

// Example: a set holding both csZTestOn and csZTestOff disables depth testing. For culling,
// csFrontFace beats csBackFace, which beats csAllFace, and a set with none of the three leaves
// culling as it was. Unlike DoSetContextState, this is not held back by FMultipleSetContextState.
void TVelodraContextOpenGLES::DoSetContextStates(TContextStates S) {
    if (!IsContextAvailable()) return;
    using C = TContextState;
    // Within each pair the "off" state wins. A pair the set does not mention is left as it is:
    // turning it on would switch scissoring, stencil tests and blending on for every caller that
    // only meant to set its depth and face states.
    auto apply = [&S](C AOn, C AOff, const auto& ASet) {
        if (S.Contains(AOff)) {
            ASet(false);
        } else if (S.Contains(AOn)) {
            ASet(true);
        }
    };
    auto toggle = [](GLenum ACapability) {
        return [ACapability](bool AOn) { AOn ? glEnable(ACapability) : glDisable(ACapability); };
    };
    apply(C::csZWriteOn, C::csZWriteOff, [](bool AOn) { glDepthMask(AOn ? GL_TRUE : GL_FALSE); });
    apply(C::csZTestOn, C::csZTestOff, [](bool AOn) {
        if (!AOn) {
            glDisable(GL_DEPTH_TEST);
            return;
        }
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
    });
    apply(C::csAlphaBlendOn, C::csAlphaBlendOff, toggle(GL_BLEND));
    apply(C::csStencilOn, C::csStencilOff, toggle(GL_STENCIL_TEST));
    apply(C::csColorWriteOn, C::csColorWriteOff, [](bool AOn) {
        const GLboolean color = AOn ? GL_TRUE : GL_FALSE;
        glColorMask(color, color, color, color);
    });
    apply(C::csScissorOn, C::csScissorOff, toggle(GL_SCISSOR_TEST));
    if (S.Contains(C::csFrontFace))
        CullFaces(GL_BACK);
    else if (S.Contains(C::csBackFace))
        CullFaces(GL_FRONT);
    else if (S.Contains(C::csAllFace))
        glDisable(GL_CULL_FACE);
}

// Raises with the method name when GL reports an error; nothing happens without a context.
void TVelodraContextOpenGLES::DoSetStencilOp(TStencilOp AFail, TStencilOp AZFail, TStencilOp AZPass) {
    if (!IsContextAvailable()) return;
    glStencilOp(StencilOpValue(AFail), StencilOpValue(AZFail), StencilOpValue(AZPass));
    if (HasAnyErrors()) RaiseContextException(this, Format("Fehler im Kontext: Methode='%s'.", "DoSetStencilOp"));
}

// ARef and AMask go to GL unchanged; GL clamps the reference to the stencil buffer's range.
void TVelodraContextOpenGLES::DoSetStencilFunc(TStencilFunc AFunc, int ARef, unsigned AMask) {
    if (!IsContextAvailable()) return;
    glStencilFunc(StencilFuncValue(AFunc), ARef, AMask);
    if (HasAnyErrors()) RaiseContextException(this, Format("Fehler im Kontext: Methode='%s'.", "DoSetStencilFunc"));
}

// ---- clearing ----

void TVelodraContextOpenGLES::ClearCommon(TClearTargets ATargets, TAlphaColor AColor, float ADepth, int AStencil,
                                          bool AExtended) {
    // Depth and stencil are cleared only when the context has a depth-stencil buffer, and with no
    // target left glClear is skipped. GL clears depth only while depth writes are on, so the write
    // mask is saved, forced on, and restored even when the clear reports an error.
    if (!Valid()) return;
    GLbitfield bits = 0;
    GLboolean savedDepthMask = GL_TRUE;
    const bool depth = DepthStencil() && ATargets.Contains(TClearTarget::Depth);
    if (depth) {
        glGetBooleanv(GL_DEPTH_WRITEMASK, &savedDepthMask);
        glDepthMask(GL_TRUE);
        glClearDepth(ADepth);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (DepthStencil() && ATargets.Contains(TClearTarget::Stencil)) {
        glClearStencil(AStencil);
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    if (ATargets.Contains(TClearTarget::Color)) {
        const TAlphaColorF c = TAlphaColorF::FromAlphaColor(AColor);
        glClearColor(c.R, c.G, c.B, c.A);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (bits) glClear(bits);
    // RaiseContextException never returns, so the second call is reached only for the non-extended
    // message.
    const auto raise = [&](std::uint32_t AError) {
        if (AExtended)
            RaiseContextException(this, Format("error in context method \"%s\" (error = %d)", "DoClearEx", AError));
        RaiseContextException(this, Format("Fehler im Kontext: Methode='%s'.", Format("DoClear (Error = %d)", AError)));
    };
    std::uint32_t error = 0;
    if (HasAnyErrors(error)) {
        if (depth) glDepthMask(savedDepthMask);
        raise(error);
    }
    // Checked again after the restore, so an error from the restore itself is raised too.
    if (depth) glDepthMask(savedDepthMask);
    if (HasAnyErrors(error)) raise(error);
}

// DoClear and DoClearEx differ only in the message they raise on a GL error.
void TVelodraContextOpenGLES::DoClear(TClearTargets ATargets, TAlphaColor AColor, float ADepth, int AStencil) {
    ClearCommon(ATargets, AColor, ADepth, AStencil, false);
}

void TVelodraContextOpenGLES::DoClearEx(TClearTargets ATargets, TAlphaColor AColor, float ADepth, int AStencil) {
    ClearCommon(ATargets, AColor, ADepth, AStencil, true);
}

// Clears draw buffer ADrawBuffer of the bound frame buffer with float values, without touching the
// stored clear colour.
void TVelodraContextOpenGLES::DoClearBufferFloat(int ADrawBuffer, const TAlphaColorF& AColor) {
    if (!Valid()) return;
    const GLfloat c[4] = {AColor.R, AColor.G, AColor.B, AColor.A};
    glClearBufferfv(GL_COLOR, ADrawBuffer, c);
}

// ---- blending ----

void TVelodraContextOpenGLES::SetGlobalBlending(const TBlendSetting& S) {
    // Disabling the per-buffer blends first also resets FBlendingBuffers, so entry 0, which
    // GetGlobalBlending reads, holds only this setting. The enable switch and entry 0 are set even
    // without a context; GL errors are only logged, not raised.
    DisableBlendingBuffers();
    if (S.Enabled) glEnable(GL_BLEND); else glDisable(GL_BLEND);
    FBlendingBuffers[0] = S;
    if (!IsContextAvailable()) return;
    glBlendEquationSeparate(BlendEquationValue(S.Func), BlendEquationValue(S.AlphaFunc));
    glBlendFuncSeparate(BlendFactorValue(S.ColorSource), BlendFactorValue(S.ColorDest), BlendFactorValue(S.AlphaSource),
                        BlendFactorValue(S.AlphaDest));
    std::uint32_t error = 0;
    if (HasAnyErrors(error))
        DebugLog(Format("(TVelodraContextOpenGLES.SetGlobalBlending failed: %d, %d: %d > %d, %d > %d (Error = %d)",
                        static_cast<int>(S.Func), static_cast<int>(S.AlphaFunc), static_cast<int>(S.ColorSource),
                        static_cast<int>(S.ColorDest), static_cast<int>(S.AlphaSource), static_cast<int>(S.AlphaDest),
                        error));
}

void TVelodraContextOpenGLES::DoSetBlendingByIndex(int AIndex, const TBlendSetting& S) {
    // Indices outside 0 to MaxBlendingBuffers-1 are ignored. An index inside the table but at or
    // past BlendingBufferCount is stored as disabled without any GL call; for example, with a
    // count of 4, index 5 is stored disabled.
    if (AIndex < 0 || AIndex >= MaxBlendingBuffers) return;
    if (AIndex >= BlendingBufferCount()) {
        FBlendingBuffers[AIndex] = TBlendSetting::Create(false);
        return;
    }
    FBlendingBuffers[AIndex] = S;
    const auto buffer = static_cast<GLuint>(AIndex);
    if (S.Enabled) glEnablei(GL_BLEND, buffer); else glDisablei(GL_BLEND, buffer);
    // Equation and factors are sent only for an enabled buffer; a disabled one only has its blend
    // switch turned off.
    if (S.Enabled && IsContextAvailable()) {
        glBlendEquationSeparatei(buffer, BlendEquationValue(S.Func), BlendEquationValue(S.AlphaFunc));
        glBlendFuncSeparatei(buffer, BlendFactorValue(S.ColorSource), BlendFactorValue(S.ColorDest),
                             BlendFactorValue(S.AlphaSource), BlendFactorValue(S.AlphaDest));
    }
}

// Entries at or past min(count, MaxBlendingBuffers) keep their reset value. The non-indexed GL
// calls set the same equation and factors for every draw buffer at once.
void TVelodraContextOpenGLES::EnableBlendingBuffers() {
    FBlendingBuffers = {};
    const TBlendSetting s = TBlendSetting::Create(true);
    for (int i = 0; i < std::min(BlendingBufferCount(), MaxBlendingBuffers); ++i) FBlendingBuffers[i] = s;
    glEnable(GL_BLEND);
    glBlendEquationSeparate(BlendEquationValue(s.Func), BlendEquationValue(s.AlphaFunc));
    glBlendFuncSeparate(BlendFactorValue(s.ColorSource), BlendFactorValue(s.ColorDest), BlendFactorValue(s.AlphaSource),
                        BlendFactorValue(s.AlphaDest));
}

// The reset comes first, so entries past the configured count stay value-initialised while each
// counted buffer is written back as disabled by DoSetBlendingByIndex.
void TVelodraContextOpenGLES::DisableBlendingBuffers() {
    FBlendingBuffers = {};
    for (int i = 0; i < std::min(BlendingBufferCount(), MaxBlendingBuffers); ++i)
        DoSetBlendingByIndex(i, TBlendSetting::Create(false));
    glDisable(GL_BLEND);
}

// ---- stencil, offset, smoothing, point sprites ----

void TVelodraContextOpenGLES::DoSetTwoSidedRendering(TStencilOpEx AFrontFail, TStencilOpEx AFrontZFail,
                                                     TStencilOpEx AFrontZPass, TStencilOpEx ABackFail,
                                                     TStencilOpEx ABackZFail, TStencilOpEx ABackZPass,
                                                     std::uint32_t AFrontMask, std::uint32_t ABackMask) {
    // Only the operations and write masks change, each face getting its own; the stencil function
    // stays as set before.
    glEnable(GL_STENCIL_TEST);
    glStencilOpSeparate(GL_BACK, StencilOpExValue(ABackFail), StencilOpExValue(ABackZFail), StencilOpExValue(ABackZPass));
    glStencilMaskSeparate(GL_BACK, ABackMask);
    glStencilOpSeparate(GL_FRONT, StencilOpExValue(AFrontFail), StencilOpExValue(AFrontZFail),
                        StencilOpExValue(AFrontZPass));
    glStencilMaskSeparate(GL_FRONT, AFrontMask);
}

// Any mode other than pofOffsetFillOn turns the offset off and leaves the factor and units as they
// were.
void TVelodraContextOpenGLES::DoSetPolygonOffsetFill(TPolygonOffsetFill AMode, float AFactor, float AUnits) {
    if (AMode == TPolygonOffsetFill::pofOffsetFillOn) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(AFactor, AUnits);
    } else {
        glDisable(GL_POLYGON_OFFSET_FILL);
    }
}

// Stored for SmoothTargets(). Every one of the three targets is written each time, so a target
// missing from ATargets is switched off.
void TVelodraContextOpenGLES::DoSetSmoothMode(TSmoothTargets ATargets) {
    FSmoothTargets = ATargets;
    const auto set = [](GLenum ACap, bool AOn) { AOn ? glEnable(ACap) : glDisable(ACap); };
    set(GL_POINT_SMOOTH, ATargets.Contains(TSmoothTarget::stPoints));
    set(GL_LINE_SMOOTH, ATargets.Contains(TSmoothTarget::stLines));
    set(GL_POLYGON_SMOOTH, ATargets.Contains(TSmoothTarget::stPolygons));
}

// Disabling only turns sprites off; program point size and the point parameters stay as set.
// Enabling lets the shader set the point size, clamped to FPointSizeMin..FPointSizeMax.
void TVelodraContextOpenGLES::DoSetPointSprites(bool AEnabled) {
    if (!AEnabled) {
        glDisable(GL_POINT_SPRITE);
        return;
    }
    glEnable(GL_PROGRAM_POINT_SIZE);
    glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, GL_TRUE);
    glPointParameterf(GL_POINT_SIZE_MIN, FPointSizeMin);
    glPointParameterf(GL_POINT_SIZE_MAX, FPointSizeMax);
    glPointParameterf(GL_POINT_FADE_THRESHOLD_SIZE, FPointThreshold);
    glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, FPointOrigin);
    glEnable(GL_POINT_SPRITE);
}

// Acts on the 2D texture bound at the time: nearest filtering and edge clamping, so a sprite
// samples no texels wrapped in from the opposite border.
void TVelodraContextOpenGLES::DoSetPointSpriteTextureMode() {
    glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, GL_TRUE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// ---- barriers, shading, viewport, fixed-function helpers ----

std::uint32_t TVelodraContextOpenGLES::MemoryBarrierFlagToValue(TMemoryBarrierFlag AFlag) const {
    // Each flag maps by its ordinal to one entry of the table.
    static constexpr std::uint32_t values[] = {0x1, 0x2, 0x4, 0x8, 0x20, 0x40, 0x80, 0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000};
    return values[static_cast<int>(AFlag)];
}

void TVelodraContextOpenGLES::SetMemoryBarrierBits(TMemoryBarrierFlags AFlags) { glMemoryBarrier(MemoryBarrierFlagsToValue(AFlags)); }
void TVelodraContextOpenGLES::SetMemoryBarrierBit(TMemoryBarrierFlag AFlag) { glMemoryBarrier(MemoryBarrierFlagToValue(AFlag)); }
void TVelodraContextOpenGLES::FetchMemoryBarrierBit() { glMemoryBarrier(GL_TEXTURE_FETCH_BARRIER_BIT); }
void TVelodraContextOpenGLES::SetFlatShading() { glShadeModel(GL_FLAT); }
void TVelodraContextOpenGLES::SetSmoothShading() { glShadeModel(GL_SMOOTH); }

// Records the viewport GL reports now, for PreviousContextSize(), so it must run before
// SetContextSize changes it.
void TVelodraContextOpenGLES::StorePreviousContextSize() { FOldViewport = GetContextSize(); }

void TVelodraContextOpenGLES::SetContextSize(int AX, int AY, int AWidth, int AHeight) {
    // GL rejects negative sizes, so they are clamped: a width of -5 becomes 0, which draws
    // nothing.
    glViewport(AX, AY, std::max(AWidth, 0), std::max(AHeight, 0));
}

// Read back from GL rather than remembered, as x, y, width, height.
TVelodraContextSize TVelodraContextOpenGLES::GetContextSize() const {
    GLint v[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, v);
    return {v[0], v[1], v[2], v[3]};
}

// The previous projection matrix is not saved, and the model-view matrix mode is current
// afterwards.
void TVelodraContextOpenGLES::BeginOrtho(float ALeft, float ARight, float ABottom, float ATop, float ANear, float AFar) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(ALeft, ARight, ABottom, ATop, ANear, AFar);
    glMatrixMode(GL_MODELVIEW);
}

void TVelodraContextOpenGLES::DoEndScene() {
    // Between scenes OpenGL is left as anything else that draws with it expects: the default program,
    // no vertex arrays, no vertex or index buffer bound (draws inside a scene keep what the next draw
    // can use again).
    if (Valid()) {
        // Runs only on a valid context; the base DoEndScene below always runs.
        gl::BindRequestedDefaultProgram();
        gl::DisableAllAttributes();
        gl::FlushBufferReleases();
    }
    TVelodraContext::DoEndScene();
}

void TVelodraContextOpenGLES::DrawScreenRectangle(const TAlphaColorF& AColor) {
    gl::BindRequestedDefaultProgram(); // fixed-function drawing
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, 1, 1, 0, 0, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glColor4f(AColor.R, AColor.G, AColor.B, AColor.A);
    glBegin(GL_QUADS);
    glVertex2f(0, 0);
    glVertex2f(0, 1);
    glVertex2f(1, 1);
    glVertex2f(1, 0);
    glEnd();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

std::uint32_t TVelodraContextOpenGLES::GetTextureByTextureIndex(int AIndex) const {
    // Index 3 gives GL_TEXTURE0 + 3; indices 0, 32 or below 0 all give GL_TEXTURE0.
    return AIndex >= 1 && AIndex <= 31 ? GL_TEXTURE0 + static_cast<GLenum>(AIndex) : GL_TEXTURE0;
}

} // namespace velodra
