#pragma once
// TCamera: a view point. It sits at (0, 0, -5) by default (relative to its parent) and looks at its
// Target when it has one, else along its own Z axis. CameraMatrix is the right-handed view matrix
// whose up vector is the camera's absolute -Y, so that world -Y is up on the screen. It draws
// nothing.
#include "platform/scene/Control3D.hpp"

namespace velodra {

class TCamera : public TControl3D {
    VELODRA_CLASS(TCamera, TControl3D)
public:
    explicit TCamera(TComponent* AOwner);
    ~TCamera() override;

    // Not owned; cleared when the target is deleted.
    TControl3D* Target() const { return FTarget; }
    void SetTarget(TControl3D* AValue);
    // Vertical field of view in degrees; 45 by default.
    float AngleOfView() const { return FAngleOfView; }
    void SetAngleOfView(float AValue);

    TMatrix3D CameraMatrix() const;

    void Notification(TComponent* AComponent, TOperation AOperation) override;

private:
    TControl3D* FTarget = nullptr;
    float FAngleOfView = 45.0f;
};

} // namespace velodra
