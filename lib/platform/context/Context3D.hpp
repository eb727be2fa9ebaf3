#pragma once
// TContext3D: the framework's 3D context. It renders either into a window or into a texture, keeps
// the recorded render states with their stack, the model, camera and projection matrices, shows the
// light descriptions of the scene, and runs the drawing chain:
//   DrawPrimitives -> material Apply -> DoDrawPrimitives -> DoDrawPrimitivesBatch -> material Reset.
// A graphics backend derives from it and fills in the Do... hooks.
//
// Construction has two phases: the C++ constructor stores the settings, AfterConstruction (run by
// the context class that makes the context) calls the virtual InitContext and, for a valid context,
// CreateBuffer. A subclass's destructor frees what its CreateBuffer made.
//
// Matrices are row-vector matrices. The projection is OpenGL style (depth in [-1, 1]) with the
// render-to matrix left at the identity, so a frame rendered into a texture comes out upright once it
// is read back top row first. The screen matrix maps pixel (0, 0)-(Width, Height) onto the target
// with pixel row 0 at the top.
#include "platform/comp/Object.hpp"
#include "platform/context/ContextTypes.hpp"
#include "platform/core/Exceptions.hpp"
#include "platform/gfx/VertexFormat.hpp"
#include "platform/image/PixelFormat.hpp"
#include "platform/math/Math3D.hpp"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace velodra {

class TColorMaterial;

class TBitmap;
class TContextShader;
class TIndexBuffer;
class TMaterial;
class TTexture;
class TVertexBuffer;

using TVertexDeclaration = std::vector<TVertexElementDeclaration>;

// A failure of a 3D context.
class EContext3DException : public Exception {
public:
    explicit EContext3DException(const std::string& AMessage) : Exception(AMessage) {}
};

class TContext3D : public TObject {
    VELODRA_CLASS(TContext3D, TObject)
public:
    // A context for a window (ATexture = nullptr) ...
    TContext3D(TWindowHandle AParent, int AWidth, int AHeight, TMultisample AMultisample, bool ADepthStencil);
    // ... or for a texture, which gives the size.
    TContext3D(TTexture* ATexture, TMultisample AMultisample, bool ADepthStencil);
    ~TContext3D() override;

    // Second construction phase: InitContext, then CreateBuffer when the context is valid.
    virtual void AfterConstruction();

    // Whether the context can draw.
    virtual bool Valid() = 0;

    TWindowHandle Parent() const { return FParent; }
    TTexture* Texture() const { return FTexture; }
    TMultisample Multisample() const { return FMultisample; }
    bool DepthStencil() const { return FDepthStencil; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    float Scale() const { return FScale; }
    void SetScale(float AScale);
    // Resizes the context (and through Resize its buffers).
    void SetSize(int AWidth, int AHeight);

    // Scenes nest: only the outermost BeginScene and EndScene reach DoBeginScene and DoEndScene.
    bool BeginScene();
    void EndScene();
    int BeginSceneCount() const { return FBeginSceneCount; }

    // Render states: recorded (an "on" state replaces its "off" partner and the reverse) and handed
    // to DoSetContextState.
    void SetContextState(TContextState AState);
    TContextStates CurrentStates() const { return FCurrentStates; }
    void PushContextStates();
    // Restores the states last pushed (nothing when the stack is empty).
    void PopContextStates();
    int ContextStateStackDepth() const { return static_cast<int>(FStateStack.size()); }

    void SetStencilOp(TStencilOp AFail, TStencilOp AZFail, TStencilOp AZPass) { DoSetStencilOp(AFail, AZFail, AZPass); }
    void SetStencilFunc(TStencilFunc AFunc, int ARef, unsigned AMask) { DoSetStencilFunc(AFunc, ARef, AMask); }

    // Matrices.
    void SetMatrix(const TMatrix3D& AMatrix) { FCurrentMatrix = AMatrix; }
    const TMatrix3D& CurrentMatrix() const { return FCurrentMatrix; }
    void SetCameraMatrix(const TMatrix3D& AMatrix);
    const TMatrix3D& CurrentCameraMatrix() const { return FCurrentCameraMatrix; }
    const TMatrix3D& CurrentCameraInvMatrix() const { return FCurrentCameraInvMatrix; }
    void SetCameraAngleOfView(float ADegrees);
    float CurrentAngleOfView() const { return FCurrentAngleOfView; }
    // Perspective with the angle of view, near 1 and far 1000 (subclasses choose their planes).
    virtual TMatrix3D CurrentProjectionMatrix();
    virtual TMatrix3D CurrentScreenMatrix();
    // Model x camera x projection in a 3D scene, model x screen matrix in a 2D scene.
    TMatrix3D CurrentModelViewProjectionMatrix();
    TMatrix3D CurrentModelView() const { return FCurrentMatrix * FCurrentCameraMatrix; }
    // The ray through a pixel of the context: its origin (the camera) and unit direction.
    void Pick(float AX, float AY, TProjectionKind AProjection, TVector3D& ARayPos, TVector3D& ARayDir);

    float CurrentOpacity() const { return FCurrentOpacity; }
    TMaterial* CurrentMaterial() const { return FCurrentMaterial; }

    // Drawing. The material (optional, not owned) is applied before and reset after the draw, also
    // when the draw fails.
    void DrawPrimitives(TPrimitivesKind AKind, const void* AVertices, const void* AIndices,
                        const TVertexDeclaration& ADeclaration, std::size_t AVertexSize, int AVertexCount,
                        int AIndexSize, int AIndexCount, TMaterial* AMaterial, float AOpacity);
    void DrawTriangles(const TVertexBuffer& AVertices, const TIndexBuffer& AIndices, TMaterial* AMaterial, float AOpacity);
    void DrawLines(const TVertexBuffer& AVertices, const TIndexBuffer& AIndices, TMaterial* AMaterial, float AOpacity);
    void DrawPoints(const TVertexBuffer& AVertices, const TIndexBuffer& AIndices, TMaterial* AMaterial, float AOpacity);

    // Wire drawing in the colour AColor (its alpha times AOpacity) with the context's own colour
    // material, in the current world matrix: a line, and the twelve edges of an axis-aligned box
    // around ACenter with edge lengths ASize (ContextWireDrawing.cpp).
    void DrawLine(const TPoint3D& AStart, const TPoint3D& AEnd, float AOpacity, TAlphaColor AColor);
    void DrawCube(const TPoint3D& ACenter, const TPoint3D& ASize, float AOpacity, TAlphaColor AColor);

    void Clear(TClearTargets ATargets, TAlphaColor AColor, float ADepth, int AStencil);
    // Reads the rendered image back into ABitmap (BGRA, at least ARect's size). Returns false when
    // nothing was read.
    bool CopyToBitmap(TBitmap& ABitmap, const TRect& ARect);

    // Shaders: binds a vertex and pixel shader pair; shaders without handle are initialised first.
    virtual void SetShaders(TContextShader* AVertexShader, TContextShader* APixelShader);
    void SetShaderVariable(const std::string& AName, const TVector3D* AValues, int ACount) {
        DoSetShaderVariable(AName, AValues, ACount);
    }
    void SetShaderVariable(const std::string& AName, TTexture* ATexture) { DoSetShaderVariable(AName, ATexture); }
    void SetShaderVariable(const std::string& AName, const TMatrix3D& AMatrix) { DoSetShaderVariable(AName, AMatrix); }

    // The light descriptions of the scene being drawn. The framework keeps no list of its own: the
    // context that holds the lights (an engine context) shows them here, so there is one list.
    virtual int LightCount() const { return 0; }
    // Raises EArgumentOutOfRangeException for an index outside 0 .. LightCount() - 1.
    virtual TLightDescription GetLightDescription(int AIndex) const;

    // Capabilities.
    virtual TPixelFormat PixelFormat() const { return TPixelFormat::BGRA; }
    virtual int TextureUnitCount() const { return 8; }
    virtual int MaxTextureSize() const { return 0; }
    virtual int MaxLightCount() const { return 8; }
    virtual TContextStyles Style() const { return {}; }
    // Whether 32-bit indices can be drawn in one batch.
    virtual bool GetIndexBufferSupport32() const { return true; }

protected:
    virtual void InitContext() {}
    virtual void CreateBuffer() {}
    virtual void FreeBuffer() {}
    // The size or scale changed.
    virtual void Resize() {}

    virtual bool DoBeginScene() { return Valid(); }
    virtual void DoEndScene() {}
    virtual void DoSetContextState(TContextState) {}
    virtual void DoSetStencilOp(TStencilOp, TStencilOp, TStencilOp) {}
    virtual void DoSetStencilFunc(TStencilFunc, int, unsigned) {}
    virtual void DoClear(TClearTargets, TAlphaColor, float, int) {}
    // Maps ABitmap for writing and reads the pixels into it through DoCopyToBits.
    virtual bool DoCopyToBitmap(TBitmap& ABitmap, const TRect& ARect);
    // Writes ARect's pixels top row first to ABits, APitch bytes apart. False when nothing was written.
    virtual bool DoCopyToBits(void* /*ABits*/, int /*APitch*/, const TRect& /*ARect*/) { return false; }
    // The framework's part: one batch when the context is valid.
    virtual void DoDrawPrimitives(TPrimitivesKind AKind, const void* AVertices, const void* AIndices,
                                  const TVertexDeclaration& ADeclaration, std::size_t AVertexSize, int AVertexCount,
                                  int AIndexSize, int AIndexCount);
    virtual void DoDrawPrimitivesBatch(TPrimitivesKind, const void*, const void*, const TVertexDeclaration&,
                                       std::size_t, int, int, int) {}
    virtual void DoSetShaderVariable(const std::string&, const TVector3D*, int) {}
    virtual void DoSetShaderVariable(const std::string&, TTexture*) {}
    virtual void DoSetShaderVariable(const std::string&, const TMatrix3D&) {}

    void InvalidateProjection() {
        FProjectionValid = false;
        FScreenMatrixValid = false;
    }
    // Stores AMatrix as the current projection until the next invalidation.
    void StoreProjectionMatrix(const TMatrix3D& AMatrix) {
        FProjectionMatrix = AMatrix;
        FProjectionValid = true;
    }
    bool ProjectionValid() const { return FProjectionValid; }
    // A perspective for the current angle of view and aspect with the given planes.
    TMatrix3D ComputePerspective(float ANear, float AFar) const;
    // Pixel size of the target: the texture's size, else the scaled context size.
    TSize TargetSize() const;

private:
    TWindowHandle FParent = nullptr;
    TTexture* FTexture = nullptr;
    TMultisample FMultisample;
    bool FDepthStencil;
    int FWidth = 0;
    int FHeight = 0;
    float FScale = 1.0f;
    int FBeginSceneCount = 0;

    TContextStates FCurrentStates;
    std::vector<TContextStates> FStateStack;

    TMatrix3D FCurrentMatrix;
    TMatrix3D FCurrentCameraMatrix;
    TMatrix3D FCurrentCameraInvMatrix;
    float FCurrentAngleOfView = 45.0f;
    TMatrix3D FProjectionMatrix;
    bool FProjectionValid = false;
    TMatrix3D FScreenMatrix;
    bool FScreenMatrixValid = false;

    float FCurrentOpacity = 1.0f;
    TMaterial* FCurrentMaterial = nullptr;
    std::unique_ptr<TColorMaterial> FWireMaterial; // made on the first wire drawing
    TColorMaterial& WireMaterial();
};

} // namespace velodra
