// The transform side of TControl3D: local matrix, incremental rotation, cached absolute matrices.
#include "platform/scene/Control3D.hpp"

#include <cmath>

namespace velodra {

namespace {

constexpr float ScaleThreshold = 0.0001f;
constexpr float PositionThreshold = 0.001f;
constexpr float ZeroAngleThreshold = 0.0001f;

// True when any component is further than AThreshold from AReference. For example, (1, 1.00005, 1)
// against 1 with a threshold of 0.0001 gives false.
bool AnyDiffers(const TPoint3D& P, float AReference, float AThreshold) {
    return std::fabs(P.X - AReference) > AThreshold || std::fabs(P.Y - AReference) > AThreshold ||
           std::fabs(P.Z - AReference) > AThreshold;
}

} // namespace

// Position, Scale and the quaternion are left as they are, so the next MatrixChanged replaces this
// matrix.
void TControl3D::SetLocalMatrix(const TMatrix3D& AValue) {
    FLocalMatrix = AValue;
    RecalcAbsolute();
}

TMatrix3D ComposeLocalMatrix(const TPoint3D& AScale, const TQuaternion3D& ARotation, const TPoint3D& ARotationCenter,
                             const TPoint3D& APosition, bool AAboutRotationCenter) {
    TMatrix3D m;
    // With row vectors the leftmost factor applies first, so the order is scale, then rotate, then
    // translate.
    if (AnyDiffers(AScale, 1.0f, ScaleThreshold)) m = m * TMatrix3D::CreateScaling(AScale);
    const TMatrix3D rotation = ARotation.ToMatrix();
    if (!AAboutRotationCenter || ARotationCenter.IsZero()) {
        m = m * rotation;
    } else {
        // The centre is moved to the origin, the rotation applied, and the centre moved back, so
        // the centre stays fixed. With centre (1, 0, 0) and any rotation, the point (1, 0, 0) maps
        // to itself.
        m = m * TMatrix3D::CreateTranslation(-ARotationCenter) * rotation * TMatrix3D::CreateTranslation(ARotationCenter);
    }
    if (AnyDiffers(APosition, 0.0f, PositionThreshold)) m = m * TMatrix3D::CreateTranslation(APosition);
    return m;
}

void TurnByAngleChange(TQuaternion3D& ARotation, TPoint3D& ASavedAngles, const TPoint3D& AAngles) {
    // All-zero angles reset the rotation, which discards any drift built up by incremental turns.
    if (!AnyDiffers(AAngles, 0.0f, ZeroAngleThreshold)) {
        ARotation = TQuaternion3D::Identity();
    } else {
        // q * qAxis turns about the own axis: (q * qx).ToMatrix() == Rx x q.ToMatrix().
        const TPoint3D delta = AAngles - ASavedAngles;
        // The change is taken per axis against the saved angles. Going from (0, 0, 0) to (90, 0,
        // 0) gives a single 90-degree turn about the own X axis.
        if (delta.X != 0.0f) ARotation = ARotation * TQuaternion3D::FromAxisAngle({1, 0, 0}, DegToRad(delta.X));
        if (delta.Y != 0.0f) ARotation = ARotation * TQuaternion3D::FromAxisAngle({0, 1, 0}, DegToRad(delta.Y));
        if (delta.Z != 0.0f) ARotation = ARotation * TQuaternion3D::FromAxisAngle({0, 0, 1}, DegToRad(delta.Z));
        ARotation = ARotation.Normalize();
    }
    // The angles are saved in both branches, so the next change is measured from these.
    ASavedAngles = AAngles;
}

TMatrix3D TControl3D::BuildLocalMatrix(bool AAboutRotationCenter) const {
    return ComposeLocalMatrix(FScale.Point(), FQuaternion, FRotationCenter.Point(), FPosition.Point(),
                              AAboutRotationCenter);
}

void TControl3D::MatrixChanged() {
    FLocalMatrix = BuildLocalMatrix();
    RecalcAbsolute();
    RebuildRenderingList();
    Repaint();
}

void TControl3D::RotationChanged() {
    TurnByAngleChange(FQuaternion, FSavedRotationAngle, FRotationAngle.Point());
    MatrixChanged();
}

void TControl3D::RecalcAbsolute() {
    FAbsoluteStale = true;
    FInvAbsoluteStale = true;
    for (TSceneObject* child : ChildList()) {
        if (auto* control = dynamic_cast<TControl3D*>(child)) control->RecalcAbsolute();
    }
}

const TMatrix3D& TControl3D::AbsoluteMatrix() const {
    if (FAbsoluteStale) {
        const TControl3D* parent = ParentControl();
        // The recursion refreshes any stale ancestors' caches on the way up.
        FAbsoluteMatrix = parent ? FLocalMatrix * parent->AbsoluteMatrix() : FLocalMatrix;
        FAbsoluteStale = false;
    }
    return FAbsoluteMatrix;
}

const TMatrix3D& TControl3D::InvAbsoluteMatrix() const {
    // The inverse is derived from the absolute matrix, so a stale absolute matrix also makes the
    // inverse stale.
    if (FInvAbsoluteStale || FAbsoluteStale) {
        FInvAbsoluteMatrix = AbsoluteMatrix().Inverse();
        FInvAbsoluteStale = false;
    }
    return FInvAbsoluteMatrix;
}

} // namespace velodra
