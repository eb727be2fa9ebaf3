/*
 * Implements the OpenGL backend of buffer objects, frame-buffer texture maps and frame buffers,
 * and installs all three as the engine's classes through InstallGLBufferClasses. Enums are
 * translated to GL values by lookup tables and AttachmentOf. Each frame-buffer step that changes
 * attachments runs inside WithFramebuffer, which binds the handle for that step and restores the
 * old binding afterwards. Buffer objects track their own bound state and refuse to bind or unbind
 * twice. Frame buffers record their textures in the texture map, own the render and depth buffers
 * they create, and report or raise incompleteness through CheckStatus.
 */
#include "context/GLBufferObjects.hpp"

#include "context/ContextGLES.hpp"
#include "context/GLCommon.hpp"
#include "context/GLStateCache.hpp"
#include "context/ShaderProgram.hpp"
#include "platform/core/Exceptions.hpp"
#include "platform/core/Format.hpp"

namespace velodra {

namespace {

GLenum TargetValue(TBufferBindingTarget ATarget) {
    static constexpr GLenum values[] = {GL_ARRAY_BUFFER,      GL_COPY_READ_BUFFER,        GL_COPY_WRITE_BUFFER,
                                        GL_DRAW_INDIRECT_BUFFER, GL_ELEMENT_ARRAY_BUFFER, GL_PIXEL_PACK_BUFFER,
                                        GL_PIXEL_UNPACK_BUFFER, GL_TEXTURE_BUFFER,        GL_TRANSFORM_FEEDBACK_BUFFER,
                                        GL_UNIFORM_BUFFER};
    // Indexes the table by the enum's ordinal, so the entries must stay in the order
    // TBufferBindingTarget declares its values.
    return values[static_cast<int>(ATarget)];
}

GLenum UsageValue(TBufferUsage AUsage) {
    static constexpr GLenum values[] = {GL_STREAM_DRAW, GL_STREAM_READ, GL_STREAM_COPY, GL_STATIC_DRAW, GL_STATIC_READ,
                                        GL_STATIC_COPY, GL_DYNAMIC_DRAW, GL_DYNAMIC_READ, GL_DYNAMIC_COPY};
    // Same ordinal lookup as TargetValue; the table order is tied to the declaration order of
    // TBufferUsage.
    return values[static_cast<int>(AUsage)];
}

GLenum AttachmentOf(TRenderTarget ATarget) {
    if (ATarget == TRenderTarget::Depth) return GL_DEPTH_ATTACHMENT;
    if (ATarget == TRenderTarget::Stencil) return GL_STENCIL_ATTACHMENT;
    // Colour targets map by attachment index: Color_3 has index 3 and yields GL_COLOR_ATTACHMENT0
    // + 3.
    return GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(ColorAttachmentIndex(ATarget));
}

// Text for the status codes CheckStatus can report; any other code reads as unexpected.
std::string FramebufferStatusText(GLenum AStatus) {
    switch (AStatus) {
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT:
        return "Not all framebuffer attachment points are framebuffer attachment complete. This means that at least "
               "one attachment point with a renderbuffer or texture attached has its attached object no longer in "
               "existence or has an attached image with a width or height of zero, or the color attachment point "
               "has a non-color-renderable image attached, or the depth attachment point has a non-depth-renderable "
               "image attached, or the stencil attachment point has a non-stencil-renderable image attached.";
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT: return "Not all attached images have the same width and height.";
    case GL_FRAMEBUFFER_UNSUPPORTED:
        return "The combination of internal formats of the attached images violates an implementation-dependent set "
               "of restrictions.";
    default: return "unexpected error";
    }
}

// Runs AStep with the frame buffer bound, restoring the previous binding also on error.
template <class F> void WithFramebuffer(GLuint AHandle, F&& AStep) {
    gl::TScopedFramebuffer bound(AHandle);
    AStep();
}

} // namespace

// ---- buffer objects ----

TOpenGLBufferObject::TOpenGLBufferObject(TBufferUsage AUsage, TBufferBindingTarget ATarget, void* AContext)
    : TBufferObject(AUsage, ATarget, AContext) {
    // The name is generated at once, but the buffer has no data store until Push.
    glGenBuffers(1, &FHandle);
}

TOpenGLBufferObject::~TOpenGLBufferObject() {
    // All GL calls are skipped when the handle is 0 or the context is gone.
    if (FHandle == 0 || !gl::ContextAlive()) return;
    if (FBinded) gl::ReleaseBuffer(TargetValue(FTarget), FHandle);
    // Vertex arrays that stay enabled between draws may point into this buffer.
    if (FTarget == TBufferBindingTarget::Array) gl::DisableAllAttributes();
    glInvalidateBufferData(FHandle);
    glDeleteBuffers(1, &FHandle);
    gl::BufferDeleted(FHandle);
}

std::size_t TOpenGLBufferObject::Bind() {
    // Bind and Unbind must alternate, and a second Bind raises instead of binding again. Returns
    // the size last pushed, which is 0 for a new or cleared buffer.
    if (FBinded) throw Exception("failed to bind - buffer object already bound");
    gl::BindBuffer(TargetValue(FTarget), FHandle);
    FBinded = true;
    return FSize;
}

void TOpenGLBufferObject::Unbind() {
    if (!FBinded) throw Exception("failed to unbind - buffer object not bound");
    gl::ReleaseBuffer(TargetValue(FTarget), FHandle);
    FBinded = false;
}

void TOpenGLBufferObject::Push(const void* AData, std::size_t ASize) {
    // Replaces the whole store of the buffer currently bound to the target, so this buffer must be
    // bound first; FSize records ASize for Bind to return.
    glBufferData(TargetValue(FTarget), static_cast<GLsizeiptr>(ASize), AData, UsageValue(FUsage));
    FSize = ASize;
}

void TOpenGLBufferObject::Clear() {
    // Size and link are reset before the handle check, so even a buffer without a handle ends up
    // empty and unlinked.
    FSize = 0;
    Unlink();
    if (FHandle == 0) return;
    // Zero-fills the store; the call needs a valid format, which the zero arguments would not be.
    const GLenum target = TargetValue(FTarget);
    GLint previous = 0;
    // When not bound, the previous binding is read first, the buffer is bound just for the fill,
    // and the previous binding is restored afterwards.
    if (!FBinded) {
        glGetIntegerv(target == GL_ELEMENT_ARRAY_BUFFER ? GL_ELEMENT_ARRAY_BUFFER_BINDING : GL_ARRAY_BUFFER_BINDING,
                      &previous);
        glBindBuffer(target, FHandle);
    }
    GLint storeSize = 0;
    glGetBufferParameteriv(target, GL_BUFFER_SIZE, &storeSize);
    // A store never filled by Push has size 0 and is left alone; otherwise null data fills it with
    // zeros.
    if (storeSize > 0) glClearBufferData(target, GL_R8, GL_RED, GL_UNSIGNED_BYTE, nullptr);
    if (!FBinded) glBindBuffer(target, static_cast<GLuint>(previous));
}

void* TOpenGLBufferObject::SynchronizedMap(TBufferAccessMode AMode) {
    static constexpr GLenum access[] = {GL_READ_ONLY, GL_WRITE_ONLY, GL_READ_WRITE};
    // Maps the buffer bound to this target; glMapBuffer returns null on failure, and that null is
    // passed on to the caller. Each map must be paired with SynchronizedUnmap.
    return glMapBuffer(TargetValue(FTarget), access[static_cast<int>(AMode)]);
}

void TOpenGLBufferObject::SynchronizedUnmap() { glUnmapBuffer(TargetValue(FTarget)); }

void TOpenGLBufferObject::LinkWithBindingPoint(std::uint32_t ABindingPoint, bool AErrorCheck) {
    FBindingPoint = ABindingPoint;
    // Binds the whole buffer to the uniform binding point whatever FTarget is; the FBindingPoint
    // stored above is the point LinkWithShaderProgram later routes the block to.
    glBindBufferBase(GL_UNIFORM_BUFFER, ABindingPoint, FHandle);
    if (AErrorCheck) {
        // A nonzero code means GL errors were pending; with AErrorCheck false they are not read
        // here.
        if (const std::uint32_t e = gl::DrainErrors())
            throw Exception(Format("TBufferObject.LinkWithBindingPoint failed: %s",
                                   Format("%s (Error = %d)", "TOpenGLBufferObject", e)));
    }
}

void TOpenGLBufferObject::LinkWithShaderProgram(std::uint32_t AProgram, const std::string& ABlockName,
                                                const void* AData, std::size_t ASize, bool AErrorCheck) {
    const auto check = [&] {
        if (!AErrorCheck) return;
        if (const std::uint32_t e = gl::DrainErrors())
            throw Exception(Format("TBufferObject.LinkWithShaderProgram failed: %s",
                                   Format("%s (Error = %d)", "TOpenGLBufferObject", e)));
    };
    // The block index is looked up once and cached; later calls reuse it even when AProgram
    // differs.
    if (!FLinked) {
        const GLuint index = glGetUniformBlockIndex(AProgram, ABlockName.c_str());
        if (index == GL_INVALID_INDEX)
            throw Exception(Format("TBufferObject.LinkWithShaderProgram failed: invalid uniform block index "
                                   "(program=%d, index=%d, name=%s)",
                                   AProgram, static_cast<std::int32_t>(index), ABlockName));
        FBlockIndex = index;
        check();
        FLinked = true;
    }
    // Runs on every call, so the program's block is pointed at FBindingPoint again each time.
    glUniformBlockBinding(AProgram, FBlockIndex, FBindingPoint);
    check();
    // Data is uploaded only while the buffer is bound, into GL_UNIFORM_BUFFER with dynamic usage
    // regardless of FUsage; an unbound buffer or null AData only updates the block binding.
    if (FBinded && AData) {
        glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(ASize), AData, GL_DYNAMIC_DRAW);
        FSize = ASize;
        check();
    }
}

// ---- texture map ----

void TOpenGLFBOTextureMap::RemoveTexture(TRenderTarget ATarget) {
    // Only colour targets are detached in GL; depth and stencil slots are just cleared, because
    // their renderbuffers are detached separately. The slot is cleared even when the context is
    // gone.
    if (ColorAttachmentIndex(ATarget) >= 0 && GetTextureByTarget(ATarget) && gl::ContextAlive())
        glFramebufferTexture(GL_FRAMEBUFFER, AttachmentOf(ATarget), 0, 0);
    ClearSlot(ATarget);
}

// ---- frame buffers ----

TOpenGLFrameBufferObject::TOpenGLFrameBufferObject(TContext3D* AContext, bool AIsMultisampleBuffer,
                                                   TMultisample AMultisample, void* AOwnerContext)
    : TFrameBufferObject(AContext, AIsMultisampleBuffer, AMultisample, AOwnerContext) {
    // The frame-buffer name exists from construction on; attachments come later.
    CreateFrameBuffer();
}

TOpenGLFrameBufferObject::~TOpenGLFrameBufferObject() {
    // Deletes in order: render buffer, depth buffer, then frame buffer. Each destroy call skips
    // buffers this object does not own.
    if (!gl::ContextAlive()) return;
    DestroyRenderBuffer();
    DestroyDepthBuffer();
    DeleteFrameBuffer();
}

int TOpenGLFrameBufferObject::MaxColorAttachments() const {
    GLint n = 0;
    // Queried from the driver on each call, not cached.
    glGetIntegerv(GL_MAX_COLOR_ATTACHMENTS, &n);
    return n;
}

void TOpenGLFrameBufferObject::CheckStep(const char* AStep) {
    // Raises a context exception naming AStep when any GL error is pending; pending errors are
    // consumed either way.
    if (gl::DrainErrors() != 0)
        TVelodraContext::RaiseContextException(nullptr, Format("Error in context method \"%s\".", AStep));
}

bool TOpenGLFrameBufferObject::CheckStatus() {
    if (FHandle == 0) return false;
    GLenum status = 0;
    // Queried with this handle bound, so the status belongs to this frame buffer and not to the
    // current one.
    WithFramebuffer(FHandle, [&] { status = glCheckFramebufferStatus(GL_FRAMEBUFFER); });
    if (status == GL_FRAMEBUFFER_COMPLETE) return true;
    const std::string message = Format("error #%d: failed to use framebuffer-object #%d\r\n", status, FHandle) +
                                FramebufferStatusText(status);
    // A frame buffer without textures is incomplete until its buffers are made, for example right
    // after construction, so those two statuses report false; every other failure raises with the
    // status text.
    if (FTextures->Count() == 0 && (status == GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT ||
                                    status == GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT))
        return false;
    throw Exception(message);
}

void TOpenGLFrameBufferObject::CreateFrameBuffer() {
    // A second call keeps the existing name.
    if (!HasHandle()) glGenFramebuffers(1, &FHandle);
}

void TOpenGLFrameBufferObject::DeleteFrameBuffer() {
    if (FHandle == 0) return;
    glDeleteFramebuffers(1, &FHandle);
    FHandle = 0;
}

void TOpenGLFrameBufferObject::Reset() {
    // There is nothing to detach without a handle; with no textures, the depth and stencil
    // renderbuffers also stay attached.
    if (!HasHandle() || FTextures->Count() == 0) return;
    WithFramebuffer(FHandle, [&] {
        FTextures->RemoveAll();
        // Renderbuffers are only detached here; owned ones stay allocated until
        // DestroyRenderBuffer or DestroyDepthBuffer runs.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    });
}

void TOpenGLFrameBufferObject::AttachTexture(TContext3D* AContext, TTexture* ATexture, TRenderTarget ATarget) {
    if (!ATexture) return;
    // Checked first, so an attach beyond the driver's limit raises before the texture is created.
    CheckMaxAttachments(ATarget);
    // A texture without a GL name is created on demand; if that still yields no name, the attach
    // raises.
    if (ATexture->Handle() == 0) ATexture->Initialize();
    if (ATexture->Handle() == 0) throw Exception("TFrameBufferObject.AttachTexture() - texture could not be created");
    // Re-attaching the same texture to the same target does nothing, not even a status check.
    if (FTextures->TextureExists(ATarget, ATexture)) return;
    if (!FContext) FContext = AContext;

    GLenum target = GL_TEXTURE_2D, query = GL_TEXTURE_BINDING_2D, attachTarget = GL_TEXTURE_2D;
    bool layered = false;
    // Plain textures attach as 2D. Engine textures pick their GL target by kind, a cube map
    // attaches its selected face, and volume kinds attach layer 0.
    if (auto* engine = dynamic_cast<TVelodraTexture*>(ATexture)) {
        target = gl::TextureTarget(engine->Kind());
        query = gl::TextureBindingQuery(engine->Kind());
        attachTarget = target;
        if (engine->Kind() == TVelodraTextureKind::CubeMap) attachTarget = gl::CubeFaceTarget(engine->AttachedCubeMapFace());
        layered = IsVolumeKind(engine->Kind());
    }
    // Keeps the texture bound during the attach and restores the previous texture binding at scope
    // exit.
    gl::TScopedTexture texture(target, query, ATexture->Handle());
    WithFramebuffer(FHandle, [&] {
        const GLenum attachment = AttachmentOf(ATarget);
        if (layered)
            glFramebufferTextureLayer(GL_FRAMEBUFFER, attachment, ATexture->Handle(), 0, 0);
        else
            glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, attachTarget, ATexture->Handle(), 0);
        // Recorded before CheckStatus, so the map is non-empty and an incomplete result raises
        // instead of returning false; the frame buffer takes the texture's size.
        FTextures->AddTexture(ATexture, ATarget);
        FSize = ATexture->Size();
        CheckStatus();
    });
}

void TOpenGLFrameBufferObject::DetachTexture(TTexture* ATexture) {
    // The map removes the first target holding ATexture, with this frame buffer bound for the GL
    // detach.
    WithFramebuffer(FHandle, [&] { FTextures->RemoveTexture(ATexture); });
}

void TOpenGLFrameBufferObject::CreateRenderBuffer(int AWidth, int AHeight) {
    WithFramebuffer(FHandle, [&] {
        glGenRenderbuffers(1, &FRenderBuf);
        FOwnsRenderBuf = true;
        glBindRenderbuffer(GL_RENDERBUFFER, FRenderBuf);
        // Storage uses FMSValue samples, and 0 samples gives a single-sample buffer; the colour
        // buffer always goes to attachment 0.
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, FMSValue, GL_RGBA8, AWidth, AHeight);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, FRenderBuf);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        FSize = {AWidth, AHeight};
        CheckStatus();
    });
}

void TOpenGLFrameBufferObject::DestroyRenderBuffer() {
    // Only an owned buffer is deleted, but the id is cleared either way.
    if (FRenderBuf != 0 && FOwnsRenderBuf) glDeleteRenderbuffers(1, &FRenderBuf);
    FRenderBuf = 0;
    FOwnsRenderBuf = false;
}

void TOpenGLFrameBufferObject::AllocateDepthStorage(int AWidth, int AHeight) {
    // One combined depth/stencil storage, multisampled with FMSValue samples only for a
    // multisample buffer.
    if (FIsMultisampleBuffer)
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, FMSValue, GL_DEPTH24_STENCIL8, AWidth, AHeight);
    else
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, AWidth, AHeight);
}

void TOpenGLFrameBufferObject::CreateDepthBuffer(int AWidth, int AHeight) {
    WithFramebuffer(FHandle, [&] {
        glGenRenderbuffers(1, &FDepthBuf);
        FOwnsDepthBuf = true;
        glBindRenderbuffer(GL_RENDERBUFFER, FDepthBuf);
        AllocateDepthStorage(AWidth, AHeight);
        // The same renderbuffer serves as both the depth and the stencil attachment.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, FDepthBuf);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, FDepthBuf);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        CheckStatus();
        FSize = {AWidth, AHeight};
    });
}

void TOpenGLFrameBufferObject::DestroyDepthBuffer() {
    if (FDepthBuf != 0 && FOwnsDepthBuf) glDeleteRenderbuffers(1, &FDepthBuf);
    FDepthBuf = 0;
    FOwnsDepthBuf = false;
}

void TOpenGLFrameBufferObject::AttachDepthBuffer(std::uint32_t ABufId, TSize ASize) {
    // An id of 0 is ignored and ASize goes unused. The buffer is not recorded in FDepthBuf, so
    // DestroyDepthBuffer leaves it alone.
    if (ABufId == 0) return;
    WithFramebuffer(FHandle, [&] {
        // The shared buffer keeps its storage: it belongs to the frame buffer that made it, and
        // re-allocating it here would wipe that buffer's depth.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, ABufId);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, ABufId);
        CheckStatus();
    });
    (void)ASize;
}

void TOpenGLFrameBufferObject::DetachDepthBuffer() {
    WithFramebuffer(FHandle, [&] {
        // Only detaches; an owned depth buffer keeps its storage and its id.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    });
}

void TOpenGLFrameBufferObject::Bind(TContext3D* AContext) {
    // A frame buffer without a handle binds nothing and is not pushed.
    if (FHandle == 0) return;
    glBindFramebuffer(GL_FRAMEBUFFER, FHandle);
    if (auto* gles = dynamic_cast<TVelodraContextOpenGLES*>(AContext)) gles->PushFBO(this);
}

void TOpenGLFrameBufferObject::Unbind(TContext3D* AContext) {
    // The buffer below on the stack (or the window's) becomes current again, not the one just popped.
    GLuint next = 0;
    if (auto* gles = dynamic_cast<TVelodraContextOpenGLES*>(AContext)) {
        gles->PopFBO();
        if (TFrameBufferObject* below = gles->GetCurrentlyBoundBuffer()) next = below->Handle();
    }
    // With no engine context or an empty stack, next stays 0 and the window's buffer is bound.
    glBindFramebuffer(GL_FRAMEBUFFER, next);
}

std::uint32_t TOpenGLFrameBufferObject::RenderTargetToValue(TRenderTarget ATarget) const { return AttachmentOf(ATarget); }

void TOpenGLFrameBufferObject::Resize(int AWidth, int AHeight) {
    // The size is stored even when it is non-positive, but then no storage is reallocated or
    // created.
    FSize = {AWidth, AHeight};
    if (AWidth <= 0 || AHeight <= 0) return;
    WithFramebuffer(FHandle, [&] {
        // Only owned buffers are reallocated; shared or absent ones keep their storage.
        if (FRenderBuf != 0 && FOwnsRenderBuf) {
            glBindRenderbuffer(GL_RENDERBUFFER, FRenderBuf);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, FIsMultisampleBuffer ? FMSValue : 0, GL_RGBA8, AWidth,
                                             AHeight);
        }
        if (FDepthBuf != 0 && FOwnsDepthBuf) {
            glBindRenderbuffer(GL_RENDERBUFFER, FDepthBuf);
            AllocateDepthStorage(AWidth, AHeight);
        }
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
    });
    // A frame buffer drawing into textures keeps them (their owner sizes them); one without any
    // attachment of its own gets a colour and a depth buffer.
    if (FTextures->Count() == 0 && FRenderBuf == 0) CreateRenderBuffer(AWidth, AHeight);
    // A new frame buffer without textures, resized to 800 x 600, gets an 800 x 600 colour buffer
    // and depth buffer here, and CheckStatus then checks the result.
    if (FTextures->Count() == 0 && FDepthBuf == 0) CreateDepthBuffer(AWidth, AHeight);
    CheckStatus();
}

void TOpenGLFrameBufferObject::Prepare(TRenderTargets ATargets) {
    // An incomplete buffer without textures leaves the draw-buffer list unchanged; other failures
    // raise from CheckStatus.
    if (!CheckStatus()) return;
    std::vector<GLenum> buffers;
    // Walks targets in enum order and skips depth and stencil: {Color_2, Depth, Color_0} gives
    // [GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT2].
    for (int i = 0; i < RenderTargetCount; ++i) {
        const auto t = static_cast<TRenderTarget>(i);
        if (ATargets.Contains(t) && t != TRenderTarget::Depth && t != TRenderTarget::Stencil)
            buffers.push_back(AttachmentOf(t));
    }
    // A set holding only depth or stencil changes nothing.
    if (buffers.empty()) return;
    WithFramebuffer(FHandle, [&] {
        glDrawBuffers(static_cast<GLsizei>(buffers.size()), buffers.data());
        CheckStep("TFrameBufferObject.Prepare()");
    });
}

void TOpenGLFrameBufferObject::Clear(TRenderTargets ATargets, const TAlphaColorF& AColor, float ADepth, int AStencil,
                                     bool AForceDraw) {
    if (!CheckStatus()) return;
    WithFramebuffer(FHandle, [&] {
        const GLfloat color[4] = {AColor.R, AColor.G, AColor.B, AColor.A};
        for (int i = 0; i < RenderTargetCount; ++i) {
            const auto t = static_cast<TRenderTarget>(i);
            if (!ATargets.Contains(t)) continue;
            if (t == TRenderTarget::Depth) {
                // Depth and stencil are cleared with draw buffer 0, the only index GL accepts for
                // them.
                glClearBufferfv(GL_DEPTH, 0, &ADepth);
                CheckStep("TFrameBufferObject.Clear() - clearing depth");
            } else if (t == TRenderTarget::Stencil) {
                const GLint stencil = AStencil;
                glClearBufferiv(GL_STENCIL, 0, &stencil);
                CheckStep("TFrameBufferObject.Clear() - clearing stencil");
            } else {
                // Without AForceDraw, the index selects a position in the current draw-buffer
                // list: Color_2 clears whichever attachment Prepare put at position 2.
                GLint drawBuffer = ColorAttachmentIndex(t);
                if (AForceDraw) {
                    // The draw-buffer list now holds this one attachment, as draw buffer 0.
                    glDrawBuffer(AttachmentOf(t));
                    // The list is not restored afterwards, so later draws write only this
                    // attachment until Prepare runs again.
                    drawBuffer = 0;
                }
                glClearBufferfv(GL_COLOR, drawBuffer, color);
                CheckStep("TFrameBufferObject.Clear() - activating render target");
            }
        }
    });
}

void InstallGLBufferClasses() {
    // Must run before any buffer object, frame buffer or texture map is created, since the Create
    // functions raise on an empty slot; a frame buffer's constructor also needs the texture-map
    // class.
    SetBufferObjectClass([](TBufferUsage usage, TBufferBindingTarget target, void* context) {
        return std::make_unique<TOpenGLBufferObject>(usage, target, context);
    });
    SetFBOTextureMapClass([](TFrameBufferObject* fbo) { return std::make_unique<TOpenGLFBOTextureMap>(fbo); });
    SetFrameBufferObjectClass([](TContext3D* context, bool ms, TMultisample samples, void* owner) {
        return std::make_unique<TOpenGLFrameBufferObject>(context, ms, samples, owner);
    });
}

} // namespace velodra
