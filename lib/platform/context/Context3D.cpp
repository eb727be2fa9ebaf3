/*
 * The platform-independent part of a 3D context: scene nesting, render-state bookkeeping, camera
 * and projection matrices, picking rays and the draw path, with the back-end work done by
 * Do-prefixed methods. Drawing goes from DrawTriangles, DrawLines or DrawPoints to DrawPrimitives,
 * which applies the material and resets it afterwards. It then reaches DoDrawPrimitives, which
 * checks validity and 32-bit index support before DoDrawPrimitivesBatch. The projection and screen
 * matrices are cached behind validity flags and rebuilt when next asked for.
 */
#include "platform/context/Context3D.hpp"

#include "platform/comp/ClassRegistration.hpp"
#include "platform/context/ColorMaterial.hpp"
#include "platform/context/ContextManager.hpp"
#include "platform/context/ContextShader.hpp"
#include "platform/context/Material.hpp"
#include "platform/context/Texture.hpp"
#include "platform/core/Exceptions.hpp"
#include "platform/core/Format.hpp"
#include "platform/gfx/IndexBuffer.hpp"
#include "platform/gfx/VertexBuffer.hpp"
#include "platform/image/Bitmap.hpp"

#include <algorithm>
#include <cmath>

namespace velodra {

VELODRA_IMPLEMENT_CLASS(TContext3D, "Platform.Context")

namespace {

// The states a state replaces when it is recorded.
TContextStates Partners(TContextState S) {
    using C = TContextState;
    // Each on/off pair excludes its partner, and the three face modes form one group of three.
    switch (S) {
    case C::cs2DScene: return {C::cs3DScene};
    case C::cs3DScene: return {C::cs2DScene};
    case C::csZTestOn: return {C::csZTestOff};
    case C::csZTestOff: return {C::csZTestOn};
    case C::csZWriteOn: return {C::csZWriteOff};
    case C::csZWriteOff: return {C::csZWriteOn};
    case C::csAlphaBlendOn: return {C::csAlphaBlendOff};
    case C::csAlphaBlendOff: return {C::csAlphaBlendOn};
    case C::csStencilOn: return {C::csStencilOff};
    case C::csStencilOff: return {C::csStencilOn};
    case C::csColorWriteOn: return {C::csColorWriteOff};
    case C::csColorWriteOff: return {C::csColorWriteOn};
    case C::csScissorOn: return {C::csScissorOff};
    case C::csScissorOff: return {C::csScissorOn};
    case C::csFrontFace: return {C::csBackFace, C::csAllFace};
    case C::csBackFace: return {C::csFrontFace, C::csAllFace};
    case C::csAllFace: return {C::csFrontFace, C::csBackFace};
    }
    // A state outside the switch replaces nothing.
    return {};
}

} // namespace

TContext3D::TContext3D(TWindowHandle AParent, int AWidth, int AHeight, TMultisample AMultisample, bool ADepthStencil)
    : FParent(AParent), FMultisample(AMultisample), FDepthStencil(ADepthStencil), FWidth(std::max(AWidth, 0)),
      FHeight(std::max(AHeight, 0)) {}

TContext3D::TContext3D(TTexture* ATexture, TMultisample AMultisample, bool ADepthStencil)
    : FTexture(ATexture), FMultisample(AMultisample), FDepthStencil(ADepthStencil) {
    // Without a texture, the size keeps the members' defaults.
    if (ATexture) {
        FWidth = ATexture->Width();
        FHeight = ATexture->Height();
    }
}

TContext3D::~TContext3D() = default;

void TContext3D::AfterConstruction() {
    // The buffer is created only when InitContext left the context valid.
    InitContext();
    if (Valid()) CreateBuffer();
}

void TContext3D::SetScale(float AScale) {
    // Rejects zero, negative and NaN scales, since the negated comparison is true for NaN.
    if (!(AScale > 0.0f) || AScale == FScale) return;
    FScale = AScale;
    InvalidateProjection();
    Resize();
}

void TContext3D::SetSize(int AWidth, int AHeight) {
    AWidth = std::max(AWidth, 0);
    AHeight = std::max(AHeight, 0);
    if (AWidth == FWidth && AHeight == FHeight) return;
    FWidth = AWidth;
    FHeight = AHeight;
    InvalidateProjection();
    Resize();
}

TSize TContext3D::TargetSize() const {
    if (FTexture) return FTexture->Size();
    // A texture target uses the texture's size; otherwise the logical size is multiplied by the
    // scale and rounded, so 800 x 600 at scale 1.5 gives 1200 x 900.
    return {static_cast<int>(Round(FWidth * FScale)), static_cast<int>(Round(FHeight * FScale))};
}

bool TContext3D::BeginScene() {
    // Only the outermost BeginScene reaches the back end. If it fails, the count stays at 0, where
    // EndScene does nothing.
    if (FBeginSceneCount == 0 && !DoBeginScene()) return false;
    ++FBeginSceneCount;
    return true;
}

void TContext3D::EndScene() {
    // Only the call that closes the outermost scene ends it, and surplus calls leave the count at
    // 0.
    if (FBeginSceneCount == 1) DoEndScene();
    if (FBeginSceneCount > 0) --FBeginSceneCount;
}

void TContext3D::SetContextState(TContextState AState) {
    const TContextStates partners = Partners(AState);
    // Clearing the partners first keeps one state per group: setting csBackFace drops csFrontFace
    // and csAllFace.
    FCurrentStates = TContextStates::FromBits(FCurrentStates.Bits() & ~partners.Bits());
    FCurrentStates.Include(AState);
    DoSetContextState(AState);
}

void TContext3D::PushContextStates() { FStateStack.push_back(FCurrentStates); }

void TContext3D::PopContextStates() {
    if (FStateStack.empty()) return;
    const TContextStates saved = FStateStack.back();
    FStateStack.pop_back();
    // Replays the saved states in enumeration order so the back end receives each one.
    for (int i = 0; i < ContextStateCount; ++i) {
        const auto s = static_cast<TContextState>(i);
        if (saved.Contains(s)) SetContextState(s);
    }
    // Assigned after the replay, so the recorded set equals the saved one whatever the replay did
    // to it.
    FCurrentStates = saved;
}

void TContext3D::SetCameraMatrix(const TMatrix3D& AMatrix) {
    FCurrentCameraMatrix = AMatrix;
    // The inverse is kept alongside, and Pick reads the eye position from it.
    FCurrentCameraInvMatrix = AMatrix.Inverse();
}

void TContext3D::SetCameraAngleOfView(float ADegrees) {
    if (ADegrees == FCurrentAngleOfView) return;
    FCurrentAngleOfView = ADegrees;
    InvalidateProjection();
}

TMatrix3D TContext3D::ComputePerspective(float ANear, float AFar) const {
    // A zero height would divide by zero, so the aspect falls back to 1.
    const float aspect = FHeight == 0 ? 1.0f : static_cast<float>(FWidth) / static_cast<float>(FHeight);
    return TMatrix3D::CreatePerspectiveFovRH(DegToRad(FCurrentAngleOfView), aspect, ANear, AFar);
}

TMatrix3D TContext3D::CurrentProjectionMatrix() {
    // The default projection uses a near plane of 1 and a far plane of 1000.
    if (!FProjectionValid) StoreProjectionMatrix(ComputePerspective(1.0f, 1000.0f));
    return FProjectionMatrix;
}

TMatrix3D TContext3D::CurrentScreenMatrix() {
    if (!FScreenMatrixValid) {
        const float w = static_cast<float>(std::max(FWidth, 1));
        const float h = static_cast<float>(std::max(FHeight, 1));
        // x: 0..w -> -1..1; y: 0..h -> 1..-1 (row 0 on top); z kept.
        FScreenMatrix = TMatrix3D(2.0f / w, 0, 0, 0, 0, -2.0f / h, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1);
        FScreenMatrixValid = true;
    }
    return FScreenMatrix;
}

TMatrix3D TContext3D::CurrentModelViewProjectionMatrix() {
    // A 2D scene bypasses the camera and projection for the screen mapping; the product is taken
    // left to right, model matrix first.
    if (FCurrentStates.Contains(TContextState::cs2DScene)) return FCurrentMatrix * CurrentScreenMatrix();
    return FCurrentMatrix * FCurrentCameraMatrix * CurrentProjectionMatrix();
}

void TContext3D::Pick(float AX, float AY, TProjectionKind AProjection, TVector3D& ARayPos, TVector3D& ARayDir) {
    if (AProjection == TProjectionKind::Screen) {
        // With screen projection, the ray starts at the point at z = -1 and runs along +Z.
        ARayPos = TVector3D(AX, AY, -1.0f, 1.0f);
        ARayDir = TVector3D(0.0f, 0.0f, 1.0f, 0.0f);
        return;
    }
    const float w = static_cast<float>(std::max(FWidth, 1));
    const float h = static_cast<float>(std::max(FHeight, 1));
    // The same mapping as the screen matrix: AX = 0 gives -1, AX = w gives 1, and AY = 0 gives 1.
    const float nx = 2.0f * AX / w - 1.0f;
    const float ny = 1.0f - 2.0f * AY / h;
    const TMatrix3D unproject = (FCurrentCameraMatrix * CurrentProjectionMatrix()).Inverse();
    const TPoint3D nearPoint = (TVector3D(nx, ny, -1.0f, 1.0f) * unproject).ToPoint3D();
    const TPoint3D farPoint = (TVector3D(nx, ny, 1.0f, 1.0f) * unproject).ToPoint3D();
    // The ray starts at the eye, the translation row of the inverse camera matrix, while the
    // direction comes from the unprojected near and far points.
    const TPoint3D eye = FCurrentCameraInvMatrix.Row(3);
    const TPoint3D dir = (farPoint - nearPoint).Normalize();
    ARayPos = TVector3D(eye.X, eye.Y, eye.Z, 1.0f);
    ARayDir = TVector3D(dir.X, dir.Y, dir.Z, 0.0f);
}

void TContext3D::DrawPrimitives(TPrimitivesKind AKind, const void* AVertices, const void* AIndices,
                                const TVertexDeclaration& ADeclaration, std::size_t AVertexSize, int AVertexCount,
                                int AIndexSize, int AIndexCount, TMaterial* AMaterial, float AOpacity) {
    // Stored before Apply so that the material's DoApply can read CurrentOpacity, as the colour
    // material does.
    FCurrentOpacity = AOpacity;
    FCurrentMaterial = AMaterial;
    struct TResetGuard {
        TContext3D& Context;
        TMaterial* Material;
        ~TResetGuard() {
            if (Material) Material->Reset(Context);
            Context.FCurrentMaterial = nullptr;
        }
    };
    if (AMaterial) AMaterial->Apply(*this);
    // Created after Apply, so the guard's reset covers a throwing draw and the early return below,
    // but not a throwing Apply.
    TResetGuard guard{*this, AMaterial};
    // A material that is not drawable is still applied and reset, but nothing is drawn.
    if (AMaterial && !AMaterial->IsDrawable()) return;
    DoDrawPrimitives(AKind, AVertices, AIndices, ADeclaration, AVertexSize, AVertexCount, AIndexSize, AIndexCount);
}

void TContext3D::DoDrawPrimitives(TPrimitivesKind AKind, const void* AVertices, const void* AIndices,
                                  const TVertexDeclaration& ADeclaration, std::size_t AVertexSize, int AVertexCount,
                                  int AIndexSize, int AIndexCount) {
    if (!Valid()) return;
    // Only 4-byte indices need back-end support; other index sizes are passed straight on.
    if (AIndexSize == 4 && !GetIndexBufferSupport32())
        throw Exception(Format("%s cannot draw 32-bit indices", ClassName()));
    DoDrawPrimitivesBatch(AKind, AVertices, AIndices, ADeclaration, AVertexSize, AVertexCount, AIndexSize, AIndexCount);
}

namespace {
void DrawBuffers(TContext3D& C, TPrimitivesKind K, const TVertexBuffer& V, const TIndexBuffer& I, TMaterial* M, float O) {
    // The buffers' lengths and index size are narrowed to int.
    C.DrawPrimitives(K, V.Buffer(), I.Buffer(), V.GetVertexDeclarations(), V.VertexSize(),
                     static_cast<int>(V.Length()), static_cast<int>(I.IndexSize()), static_cast<int>(I.Length()), M, O);
}
} // namespace

void TContext3D::DrawTriangles(const TVertexBuffer& AVertices, const TIndexBuffer& AIndices, TMaterial* AMaterial,
                               float AOpacity) {
    DrawBuffers(*this, TPrimitivesKind::Triangles, AVertices, AIndices, AMaterial, AOpacity);
}

void TContext3D::DrawLines(const TVertexBuffer& AVertices, const TIndexBuffer& AIndices, TMaterial* AMaterial,
                           float AOpacity) {
    DrawBuffers(*this, TPrimitivesKind::Lines, AVertices, AIndices, AMaterial, AOpacity);
}

void TContext3D::DrawPoints(const TVertexBuffer& AVertices, const TIndexBuffer& AIndices, TMaterial* AMaterial,
                            float AOpacity) {
    DrawBuffers(*this, TPrimitivesKind::Points, AVertices, AIndices, AMaterial, AOpacity);
}

void TContext3D::Clear(TClearTargets ATargets, TAlphaColor AColor, float ADepth, int AStencil) {
    DoClear(ATargets, AColor, ADepth, AStencil);
}

bool TContext3D::CopyToBitmap(TBitmap& ABitmap, const TRect& ARect) {
    // An empty rectangle copies nothing and returns false before the bitmap is checked.
    if (ARect.Width() <= 0 || ARect.Height() <= 0) return false;
    if (ABitmap.PixelFormat() != TPixelFormat::BGRA || ABitmap.Width() < ARect.Width() ||
        ABitmap.Height() < ARect.Height())
        throw Exception(Format("%s.CopyToBitmap: the bitmap must be BGRA and at least %d x %d pixels", ClassName(),
                               ARect.Width(), ARect.Height()));
    return DoCopyToBitmap(ABitmap, ARect);
}

bool TContext3D::DoCopyToBitmap(TBitmap& ABitmap, const TRect& ARect) {
    // The bitmap is mapped for writing, and the back end fills it row by row using its pitch.
    TBitmapData data = ABitmap.Map(TMapAccess::Write);
    return DoCopyToBits(data.Data(), data.Pitch(), ARect);
}

TLightDescription TContext3D::GetLightDescription(int AIndex) const {
    // The base context holds no lights, so every index is refused.
    throw EArgumentOutOfRangeException(
        Format("%s.GetLightDescription: light %d does not exist (the context holds %d lights)", ClassName(), AIndex,
               LightCount()));
}

void TContext3D::SetShaders(TContextShader* AVertexShader, TContextShader* APixelShader) {
    // Shaders with no handle yet are initialised through the context manager; null shaders are
    // skipped and shaders that already have a handle are left as they are.
    for (TContextShader* s : {AVertexShader, APixelShader})
        if (s && s->Handle() == 0) TContextManager::InitializeShader(*s);
}

} // namespace velodra
