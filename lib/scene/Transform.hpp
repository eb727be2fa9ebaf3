#pragma once
// TVelodraTransform: a scene control that loads from and stores to a transform definition (its local
// matrix plus a map of named property values), and reads and writes its rotation as a quaternion,
// as Euler angles and as the local matrix.
#include "scene/Control.hpp"

namespace velodra {

class TVelodraTransform : public TVelodraControl {
    VELODRA_CLASS(TVelodraTransform, TVelodraControl)
public:
    // HitTest false.
    explicit TVelodraTransform(TComponent* AOwner);

    // Registered: Rotation (TVector3D x, y, z, w), Angles (TPoint3D), TransformMatrix (TMatrix3D),
    // Quaternion (the orientation as it is, x, y, z, w; writing it is writing Rotation).
    static void RegisterProperties(TPropertyRegistrar<TVelodraTransform>& R);

    // Reading converts RotationAngle with the engine's angles-to-rotation conversion, so it need not
    // return what was written. Writing takes the quaternion as it is, sets RotationAngle to its
    // angles without event, zeroes the saved angles and runs RebuildLocalMatrix.
    TVector3D Rotation() const;
    void SetRotation(const TVector3D& AValue);
    // RotationAngle; writing raises its change event, so the control turns by the difference.
    TPoint3D Angles() const { return RotationAngle().Point(); }
    void SetAngles(const TPoint3D& AValue) { RotationAngle().SetPoint(AValue); }
    // The local matrix; writing goes through SetLocalTransformMatrix.
    const TMatrix3D& TransformMatrix() const { return LocalMatrix(); }

    // Loads a TTransformDef: Def := ADef, the local matrix from its Transform, then its Properties.
    // Anything else raises Exception "unexpected definition - no transformdef submitted".
    void LoadFromDefinition(TCustomDef* ADef) override;
    // Into a TTransformDef (anything else is ignored): Transform := the local matrix; Properties
    // receive "ExtendedClassName" (e.g. "Velodra.Transform.TVelodraTransform") and every key
    // ApplyDefProperties reads.
    void StoreToDefinition(TCustomDef* ADef) override;

    // Creates the child controls of ADef's children (meshes do; armatures and joints have none).
    virtual void LoadChildrenFromDefinition(TCustomDef* ADef) = 0;
    // Applies the keys of ADef's Properties that are present, in this order: FrustumCullingCheck,
    // HitTest, Locked, Opaque, Opacity, VisibleContextMenu, TwoSide, Visible, ZWrite, Projection,
    // Cursor, DragMode, Position, Scale, RotationAngle, Width, Height, Depth. Values go through the
    // registered setters; one of the wrong kind raises EInvalidCast and leaves what was applied.
    // Position, Scale and RotationAngle change with their events, so RotationAngle turns the
    // orientation taken from the matrix further - except in a definition this class stored itself
    // (it carries "ExtendedClassName"): its matrix holds that rotation already, and RotationAngle
    // is only restored.
    virtual void ApplyDefProperties(TCustomDef* ADef);
    // See ApplyLocalTransformMatrix (LocalMatrix.hpp).
    virtual void SetLocalTransformMatrix(const TMatrix3D& AMatrix);

    // See ApplyLocalMatrixFromDef and RebuildLocalMatrix (LocalMatrix.hpp).
    void SetLocalMatrixFromDef(const TMatrix3D& AMatrix, bool ATakePosition, bool ATakeScale, bool ATakeRotation,
                               bool ARepaint);
    void RebuildLocalMatrix();
};

} // namespace velodra
