#include "ModelFraming.hpp"

#include "defs/MeshDef.hpp"
#include "environment/SkyBox.hpp"
#include "environment/SmoothCameraController.hpp"
#include "platform/scene/Camera.hpp"
#include "scene/Model.hpp"
#include "viewport/Viewport.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velodra {

namespace {

bool HasVertices(const TVelodraMesh& AMesh) {
    if (AMesh.MeshData().VertexBuffer().Length() > 0) return true;
    // Static meshes draw their definition's buffer and keep no vertices of their own.
    const TMeshDef* def = AMesh.MeshDef();
    return def && def->VertexCount() > 0;
}

void AddMeshes(const TSceneObject& AObject, std::optional<TBoundingBox>& ABox) {
    for (const TSceneObject* child : AObject.ChildList()) {
        const auto* mesh = dynamic_cast<const TVelodraMesh*>(child);
        if (mesh && !mesh->Visible()) continue;
        if (mesh && HasVertices(*mesh)) {
            const TBoundingBox own = mesh->GetOwnBoundingBox().Normalize().Transform(mesh->AbsoluteMatrix());
            if (!ABox) ABox = own;
            else {
                ABox->Left = std::min(ABox->Left, own.Left);
                ABox->Top = std::min(ABox->Top, own.Top);
                ABox->Near = std::min(ABox->Near, own.Near);
                ABox->Right = std::max(ABox->Right, own.Right);
                ABox->Bottom = std::max(ABox->Bottom, own.Bottom);
                ABox->Far = std::max(ABox->Far, own.Far);
            }
        }
        AddMeshes(*child, ABox);
    }
}

bool IsFinite(const TBoundingBox& ABox) {
    for (float v : {ABox.Left, ABox.Top, ABox.Near, ABox.Right, ABox.Bottom, ABox.Far})
        if (!std::isfinite(v)) return false;
    return true;
}

} // namespace

std::optional<TBoundingBox> ModelWorldBounds(const TVelodraModel& AModel) {
    std::optional<TBoundingBox> box;
    AddMeshes(AModel, box);
    return box;
}

TViewFraming FrameBox(const TBoundingBox& ABox, float AAngleOfView, float AAspect) {
    if (!IsFinite(ABox)) return {};
    const TBoundingBox box = ABox.Normalize();
    const float degrees = std::isfinite(AAngleOfView) && AAngleOfView > 1.0f && AAngleOfView < 179.0f ? AAngleOfView : 45.0f;
    const float aspect = std::isfinite(AAspect) && AAspect > 0.0f ? AAspect : 1.0f;
    const float halfHigh = degrees * std::numbers::pi_v<float> / 360.0f;
    const float halfWide = std::atan(std::tan(halfHigh) * aspect);
    const float half = std::min(halfHigh, halfWide);
    // The sphere around the box fits when its tangents from the camera lie inside the narrower half
    // angle; a model of one point still gets a distance.
    const float radius = std::max(0.5f * std::hypot(box.Width(), box.Height(), box.Depth()), 1e-4f);
    const float margin = 1.05f;
    TViewFraming framing;
    framing.Target = box.CenterPoint();
    framing.Distance = margin * radius / std::sin(half);
    return framing;
}

TSceneUnits TSceneUnits::Read(const TVelodraViewport& AViewport, const TVelodraSkyBox* ASkyBox) {
    TSceneUnits units;
    units.NearPlane = AViewport.NearPlane();
    units.FarPlane = AViewport.FarPlane();
    if (ASkyBox) units.SkySize = ASkyBox->Size();
    if (const TVelodraSmoothCameraController* controller = AViewport.GetDesignCameraController()) {
        if (controller->Camera()) units.Camera = controller->Camera()->Position().Point();
        units.LimitUpAndDown = controller->LimitY;
        units.LimitZoom = controller->LimitZ;
        units.IntensityUpAndDown = controller->Intensity.Y;
        units.IntensityZoom = controller->Intensity.Z;
        units.ShiftIntensity = controller->ShiftIntensity;
    }
    return units;
}

void FrameModel(TVelodraViewport& AViewport, TVelodraSkyBox* ASkyBox, const TSceneUnits& ADescribed,
                const TVelodraModel& AModel) {
    TVelodraSmoothCameraController* controller = AViewport.GetDesignCameraController();
    const std::optional<TBoundingBox> box = ModelWorldBounds(AModel);
    if (!controller || !controller->Camera() || !box) return;
    TCamera& camera = *controller->Camera();
    const float aspect = AViewport.Height() > 0.0f ? AViewport.Width() / AViewport.Height() : 1.0f;
    const TViewFraming framing = FrameBox(*box, camera.AngleOfView(), aspect);
    // The described camera's direction from its pivot stays; its distance becomes the framed one.
    const float described = ADescribed.Camera.Length();
    const TPoint3D direction = described > 1e-6f ? ADescribed.Camera * (1.0f / described) : TPoint3D(0.0f, 0.0f, -1.0f);
    const float scale = framing.Distance / (described > 1e-6f ? described : 5.0f);

    controller->Position().SetPoint(framing.Target);
    camera.Position().SetPoint(direction * framing.Distance);
    controller->LimitY = ADescribed.LimitUpAndDown * scale;
    controller->LimitZ = ADescribed.LimitZoom * scale;
    controller->Intensity.Y = ADescribed.IntensityUpAndDown * scale;
    controller->Intensity.Z = ADescribed.IntensityZoom * scale;
    controller->ShiftIntensity = ADescribed.ShiftIntensity * scale;
    AViewport.SetNearPlane(ADescribed.NearPlane * scale);
    AViewport.SetFarPlane(ADescribed.FarPlane * scale);
    if (ASkyBox) {
        ASkyBox->Position().SetPoint(framing.Target);
        ASkyBox->SetSize(ADescribed.SkySize * scale);
    }
}

} // namespace velodra
