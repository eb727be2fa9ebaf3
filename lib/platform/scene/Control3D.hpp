#pragma once
// TControl3D: the framework's 3D control. It keeps a local transform built from its Position, Scale
// and rotation, an absolute matrix (local x the 3D parent's absolute) cached until marked stale, the
// look flags the renderer reads, a link to the viewport that shows it, and the render sequence the
// viewport runs for it.
//
// World orientation: +X right, +Y down on the screen, +Z away from the default camera. Matrices are
// row-vector matrices (p x M; translation in the fourth row; A x B applies A first).
//
// Rotation: RotationAngle (Euler degrees) is applied incrementally. On each change the difference to
// the saved angles turns the rotation quaternion about the control's own X, then Y, then Z axis
// (for row vectors: R := Rz(dz) x Ry(dy) x Rx(dx) x R), and the saved angles become the new ones.
// When all three angles are within 0.0001 of 0 the quaternion is reset to the identity.
//
// Local matrix (MatrixChanged): identity; x Scaling(Scale) when a component differs from 1 by more
// than 0.0001; x the rotation (about RotationCenter when that is not zero: T(-C) x R x T(C), C a
// point of the scaled local space); x Translation(Position) when a component differs from 0 by more
// than 0.001. Then the absolute matrices below are marked stale, the rendering list rebuilt and the
// viewport asked to repaint.
#include "platform/comp/SceneObject.hpp"
#include "platform/math/Math3D.hpp"
#include "platform/scene/Position3D.hpp"

#include <cstdint>
#include <functional>
#include <vector>

namespace velodra {

class TContext3D;
class IViewport3D;

enum class TProjection : std::uint8_t { pjCamera, pjScreen };
enum class TDragMode : std::uint8_t { dmManual, dmAutomatic };
using TCursor = std::int16_t;
constexpr TCursor crDefault = 0;

// The local matrix rule above, for anything placed like a control (mesh instances are).
TMatrix3D ComposeLocalMatrix(const TPoint3D& AScale, const TQuaternion3D& ARotation, const TPoint3D& ARotationCenter,
                             const TPoint3D& APosition, bool AAboutRotationCenter = true);
// The incremental rotation rule above: turns ARotation by the change from ASavedAngles to AAngles
// (or resets it when AAngles are all zero) and saves AAngles.
void TurnByAngleChange(TQuaternion3D& ARotation, TPoint3D& ASavedAngles, const TPoint3D& AAngles);

// Raised after a control has drawn itself; AContext may be nullptr.
using TRenderEvent = std::function<void(TObject* ASender, TContext3D* AContext)>;

class TControl3D : public TSceneObject {
    VELODRA_CLASS(TControl3D, TSceneObject)
public:
    explicit TControl3D(TComponent* AOwner);
    ~TControl3D() override;

    // Registered: Position, Scale, RotationAngle, RotationCenter (point objects); Width, Height,
    // Depth, Opacity (floats); Visible, HitTest, Locked, Opaque, ZWrite, TwoSide, VisibleContextMenu
    // (booleans); Projection, DragMode (ordinals); Cursor (integer).
    static void RegisterProperties(TPropertyRegistrar<TControl3D>& R);

    // Transform. Changing Position, Scale or RotationCenter runs MatrixChanged, RotationAngle runs
    // RotationChanged.
    TPosition3D& Position() { return FPosition; }
    const TPosition3D& Position() const { return FPosition; }
    TPosition3D& Scale() { return FScale; }
    const TPosition3D& Scale() const { return FScale; }
    TPosition3D& RotationAngle() { return FRotationAngle; }
    const TPosition3D& RotationAngle() const { return FRotationAngle; }
    TPosition3D& RotationCenter() { return FRotationCenter; }
    const TPosition3D& RotationCenter() const { return FRotationCenter; }

    // The rotation and the angles it was last brought up to; set as they are (no rebuild).
    const TQuaternion3D& Quaternion() const { return FQuaternion; }
    void SetQuaternion(const TQuaternion3D& AValue) { FQuaternion = AValue; }
    const TPoint3D& SavedRotationAngle() const { return FSavedRotationAngle; }
    void SetSavedRotationAngle(const TPoint3D& AValue) { FSavedRotationAngle = AValue; }

    const TMatrix3D& LocalMatrix() const { return FLocalMatrix; }
    // Sets the local matrix as it is and marks the absolute matrices stale; no repaint.
    void SetLocalMatrix(const TMatrix3D& AValue);
    // The local matrix Position, Scale and the quaternion describe (see the top of this file); without
    // AAboutRotationCenter the rotation is taken about the origin whatever RotationCenter holds.
    TMatrix3D BuildLocalMatrix(bool AAboutRotationCenter = true) const;
    // Rebuilds the local matrix (see the top of this file).
    virtual void MatrixChanged();
    // Applies the RotationAngle change to the quaternion, then MatrixChanged.
    virtual void RotationChanged();

    // Marks the absolute matrices of this control and of all its 3D descendants stale.
    void RecalcAbsolute();
    // Local x the parent's absolute matrix when the parent is a 3D control, else the local matrix.
    const TMatrix3D& AbsoluteMatrix() const;
    const TMatrix3D& InvAbsoluteMatrix() const;
    TPoint3D AbsolutePosition() const { return AbsoluteMatrix().Row(3); }
    // The control's own axes in world space, unit length: X (left), Y (up; screen-down in this
    // world) and Z (the direction it faces).
    TPoint3D AbsoluteLeft() const { return AbsoluteMatrix().Row(0).Normalize(); }
    TPoint3D AbsoluteUp() const { return AbsoluteMatrix().Row(1).Normalize(); }
    TPoint3D AbsoluteDirection() const { return AbsoluteMatrix().Row(2).Normalize(); }
    TPoint3D LocalToAbsolute(const TPoint3D& APoint) const { return APoint * AbsoluteMatrix(); }
    TPoint3D AbsoluteToLocal(const TPoint3D& APoint) const { return APoint * InvAbsoluteMatrix(); }

    // Size: 1 x 1 x 1 by default.
    float Width() const { return FWidth; }
    float Height() const { return FHeight; }
    float Depth() const { return FDepth; }
    virtual void SetWidth(float AValue);
    virtual void SetHeight(float AValue);
    virtual void SetDepth(float AValue);

    // Look. Opacity is clamped to [0, 1]; AbsoluteOpacity multiplies the 3D parents' opacities in.
    float Opacity() const { return FOpacity; }
    void SetOpacity(float AValue);
    float AbsoluteOpacity() const;
    bool Visible() const { return FVisible; }
    virtual void SetVisible(bool AValue);
    bool Opaque() const { return FOpaque; }
    void SetOpaque(bool AValue);
    bool ZWrite() const { return FZWrite; }
    void SetZWrite(bool AValue);
    bool TwoSide() const { return FTwoSide; }
    virtual void SetTwoSide(bool AValue);
    TProjection Projection() const { return FProjection; }
    void SetProjection(TProjection AValue);

    // Interaction settings, kept for the input layer.
    bool HitTest() const { return FHitTest; }
    virtual void SetHitTest(bool AValue) { FHitTest = AValue; }
    bool Locked() const { return FLocked; }
    void SetLocked(bool AValue) { FLocked = AValue; }
    bool VisibleContextMenu() const { return FVisibleContextMenu; }
    void SetVisibleContextMenu(bool AValue) { FVisibleContextMenu = AValue; }
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor AValue) { FCursor = AValue; }
    TDragMode DragMode() const { return FDragMode; }
    void SetDragMode(TDragMode AValue) { FDragMode = AValue; }

    // Bounds: the local box (Width x Height x Depth around the origin) and that box transformed by
    // the absolute matrix.
    virtual TBoundingBox GetLocalBounds() const;
    TBoundingBox GetGlobalBounds() const { return GetLocalBounds().Transform(AbsoluteMatrix()); }

    // The viewport showing the control: taken from the parent (a viewport or a 3D control) whenever
    // the parent changes, and passed down to the 3D children.
    IViewport3D* Viewport() const { return FViewport; }
    virtual void SetViewport(IViewport3D* AValue);
    TContext3D* GetContext() const;

    // Asks the viewport for a new frame; inside an update bracket (here or on a 3D ancestor) the
    // request waits until the outermost bracket closes.
    virtual void Repaint();
    void BeginUpdate() { ++FUpdating; }
    void EndUpdate();
    bool IsUpdating() const;

    // The render sequence the viewport runs for each control it draws: the context states and world
    // matrix (PrepareContext), Render, OnRender, RenderChildren.
    void RenderInternal();
    // The visible 3D children in child order, as RenderChildren draws them.
    const std::vector<TControl3D*>& RenderingList() const { return FRenderingList; }
    virtual void RebuildRenderingList();
    void ClearRenderingList() { FRenderingList.clear(); }

    TRenderEvent OnRender;

protected:
    // Sets the depth, face and blend states and the world matrix for this control.
    virtual void PrepareContext(TContext3D& AContext);
    // Draws the control itself; nothing here.
    virtual void Render() {}
    // Draws the rendering list.
    virtual void RenderChildren();

    void DoAddObject(TSceneObject* AObject) override;
    void DoInsertObject(int AIndex, TSceneObject* AObject) override;
    void DoRemoveObject(TSceneObject* AObject) override;
    void ParentChanged() override;

private:
    TControl3D* ParentControl() const;

    TPosition3D FPosition;
    TPosition3D FScale;
    TPosition3D FRotationAngle;
    TPosition3D FRotationCenter;
    TQuaternion3D FQuaternion;
    TPoint3D FSavedRotationAngle;
    TMatrix3D FLocalMatrix;
    mutable TMatrix3D FAbsoluteMatrix;
    mutable TMatrix3D FInvAbsoluteMatrix;
    mutable bool FAbsoluteStale = true;
    mutable bool FInvAbsoluteStale = true;

    float FWidth = 1.0f;
    float FHeight = 1.0f;
    float FDepth = 1.0f;
    float FOpacity = 1.0f;
    bool FVisible = true;
    bool FOpaque = false;
    bool FZWrite = true;
    bool FTwoSide = false;
    bool FHitTest = true;
    bool FLocked = false;
    bool FVisibleContextMenu = true;
    TProjection FProjection = TProjection::pjCamera;
    TCursor FCursor = crDefault;
    TDragMode FDragMode = TDragMode::dmManual;

    IViewport3D* FViewport = nullptr;
    int FUpdating = 0;
    bool FRepaintPending = false;
    std::vector<TControl3D*> FRenderingList;
};

} // namespace velodra
