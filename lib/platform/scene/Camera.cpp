/*
 * Implements the camera: its default position, a target link that is cleared through free
 * notification, and the view matrix built from its absolute transform.
 */
#include "platform/scene/Camera.hpp"

#include "platform/comp/ClassRegistration.hpp"

namespace velodra {

VELODRA_IMPLEMENT_CLASS(TCamera, "Platform.Objects3D")

TCamera::TCamera(TComponent* AOwner) : TControl3D(AOwner) { Position().SetPoint({0.0f, 0.0f, -5.0f}); }

// Clearing the target here also removes the free-notification link to it.
TCamera::~TCamera() { SetTarget(nullptr); }

void TCamera::SetTarget(TControl3D* AValue) {
    if (AValue == FTarget) return;
    // The old link is dropped before the pointer switches. Registering the new target means
    // Notification clears FTarget when that target is removed.
    if (FTarget) RemoveFreeNotification(FTarget);
    FTarget = AValue;
    if (FTarget) FreeNotification(FTarget);
    Repaint();
}

void TCamera::SetAngleOfView(float AValue) {
    if (AValue == FAngleOfView) return;
    FAngleOfView = AValue;
    Repaint();
}

TMatrix3D TCamera::CameraMatrix() const {
    const TPoint3D eye = AbsolutePosition();
    // The up vector is negated because world +Y points down on the screen.
    const TPoint3D up = AbsoluteUp() * -1.0f;
    if (FTarget) return TMatrix3D::CreateLookAtRH(eye, FTarget->AbsolutePosition(), up);
    return TMatrix3D::CreateLookAtDirRH(eye, AbsoluteDirection(), up);
}

void TCamera::Notification(TComponent* AComponent, TOperation AOperation) {
    TControl3D::Notification(AComponent, AOperation);
    // The pointer is only cleared here; no repaint is requested.
    if (AOperation == TOperation::opRemove && AComponent == FTarget) FTarget = nullptr;
}

} // namespace velodra
