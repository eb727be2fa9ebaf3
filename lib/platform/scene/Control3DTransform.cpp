// The transform side of TControl3D: local matrix, incremental rotation, cached absolute matrices.
#include "platform/scene/Control3D.hpp"

#include <cmath>

namespace velodra {

namespace {

constexpr float ScaleThreshold = 0.0001f;
constexpr float PositionThreshold = 0.001f;
constexpr float ZeroAngleThreshold = 0.0001f;

bool AnyDiffers(const TPoint3D& P, float AReference, float AThreshold) {
    return std::fabs(P.X - AReference) > AThreshold || std::fabs(P.Y - AReference) > AThreshold ||
           std::fabs(P.Z - AReference) > AThreshold;
}

} // namespace

void TControl3D::SetLocalMatrix(const TMatrix3D& AValue) {
    FLocalMatrix = AValue;
    RecalcAbsolute();
}

TMatrix3D TControl3D::BuildLocalMatrix(bool AAboutRotationCenter) const {
    TMatrix3D m;
    const TPoint3D scale = FScale.Point();
    if (AnyDiffers(scale, 1.0f, ScaleThreshold)) m = m * TMatrix3D::CreateScaling(scale);
    const TMatrix3D rotation = FQuaternion.ToMatrix();
    const TPoint3D center = FRotationCenter.Point();
    if (!AAboutRotationCenter || center.IsZero()) {
        m = m * rotation;
    } else {
        m = m * TMatrix3D::CreateTranslation(-center) * rotation * TMatrix3D::CreateTranslation(center);
    }
    const TPoint3D position = FPosition.Point();
    if (AnyDiffers(position, 0.0f, PositionThreshold)) m = m * TMatrix3D::CreateTranslation(position);
    return m;
}

void TControl3D::MatrixChanged() {
    FLocalMatrix = BuildLocalMatrix();
    RecalcAbsolute();
    RebuildRenderingList();
    Repaint();
}

void TControl3D::RotationChanged() {
    const TPoint3D angles = FRotationAngle.Point();
    if (!AnyDiffers(angles, 0.0f, ZeroAngleThreshold)) {
        FQuaternion = TQuaternion3D::Identity();
    } else {
        // q * qAxis turns about the control's own axis: (q * qx).ToMatrix() == Rx x q.ToMatrix().
        const TPoint3D delta = angles - FSavedRotationAngle;
        if (delta.X != 0.0f) FQuaternion = FQuaternion * TQuaternion3D::FromAxisAngle({1, 0, 0}, DegToRad(delta.X));
        if (delta.Y != 0.0f) FQuaternion = FQuaternion * TQuaternion3D::FromAxisAngle({0, 1, 0}, DegToRad(delta.Y));
        if (delta.Z != 0.0f) FQuaternion = FQuaternion * TQuaternion3D::FromAxisAngle({0, 0, 1}, DegToRad(delta.Z));
        FQuaternion = FQuaternion.Normalize();
    }
    FSavedRotationAngle = angles;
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
        FAbsoluteMatrix = parent ? FLocalMatrix * parent->AbsoluteMatrix() : FLocalMatrix;
        FAbsoluteStale = false;
    }
    return FAbsoluteMatrix;
}

const TMatrix3D& TControl3D::InvAbsoluteMatrix() const {
    if (FInvAbsoluteStale || FAbsoluteStale) {
        FInvAbsoluteMatrix = AbsoluteMatrix().Inverse();
        FInvAbsoluteStale = false;
    }
    return FInvAbsoluteMatrix;
}

} // namespace velodra
