#include "ModelFraming.hpp"

#include "defs/MeshDef.hpp"
#include "environment/SkyBox.hpp"
#include "environment/SmoothCameraController.hpp"
#include "platform/gfx/MeshGeometry.hpp"
#include "platform/scene/Camera.hpp"
#include "scene/Animation.hpp"
#include "scene/AnimationManager.hpp"
#include "scene/Armature.hpp"
#include "scene/Model.hpp"
#include "scene/SkeletonKeyAnimation.hpp"
#include "viewport/Viewport.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace velodra {

namespace {

// The vertices AMesh draws: its own (a skin moves those), or for a static mesh its definition's.
// Not the definition's box, which already holds the definition's transform: the absolute matrix
// applies that transform, and the box would take it twice.
const TVertexBuffer* DrawnVertices(const TVelodraMesh& AMesh) {
    if (AMesh.MeshData().VertexBuffer().Length() > 0) return &AMesh.MeshData().VertexBuffer();
    const TMeshDef* def = AMesh.MeshDef();
    const TVertexBuffer* vertices = def ? def->GetVertexSource() : nullptr;
    return vertices && vertices->Length() > 0 ? vertices : nullptr;
}

void Merge(std::optional<TBoundingBox>& ABox, const TBoundingBox& AOther) {
    if (!ABox) {
        ABox = AOther;
        return;
    }
    ABox->Left = std::min(ABox->Left, AOther.Left);
    ABox->Top = std::min(ABox->Top, AOther.Top);
    ABox->Near = std::min(ABox->Near, AOther.Near);
    ABox->Right = std::max(ABox->Right, AOther.Right);
    ABox->Bottom = std::max(ABox->Bottom, AOther.Bottom);
    ABox->Far = std::max(ABox->Far, AOther.Far);
}

void AddMeshes(const TSceneObject& AObject, std::optional<TBoundingBox>& ABox) {
    for (const TSceneObject* child : AObject.ChildList()) {
        const auto* mesh = dynamic_cast<const TVelodraMesh*>(child);
        if (mesh && !mesh->Visible()) continue;
        if (const TVertexBuffer* vertices = mesh ? DrawnVertices(*mesh) : nullptr)
            Merge(ABox, ComputeVertexBounds(*vertices, mesh->GetMeshMatrix() * mesh->AbsoluteMatrix()));
        AddMeshes(*child, ABox);
    }
}

void FindArmatures(TSceneObject& AObject, std::vector<TVelodraArmature*>& AArmatures) {
    for (TSceneObject* child : AObject.ChildList()) {
        if (auto* armature = dynamic_cast<TVelodraArmature*>(child)) AArmatures.push_back(armature);
        FindArmatures(*child, AArmatures);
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

std::optional<TBoundingBox> ModelDrawnBounds(TVelodraModel& AModel, int ASamples) {
    std::vector<TVelodraArmature*> armatures;
    FindArmatures(AModel, armatures);
    const auto skin = [&armatures] {
        for (TVelodraArmature* armature : armatures) armature->AnimateSkin();
    };
    TVelodraAnimationManager* manager = AModel.AnimationManager();
    TVelodraAnimation* animation = manager ? manager->Current() : nullptr;
    TSkeletonKeyAnimation* skeleton = animation ? animation->Skeleton() : nullptr;
    const double length = skeleton ? skeleton->Duration() : 0.0;
    if (!skeleton || !(length > 0.0) || !std::isfinite(length) || ASamples < 1) {
        skin();
        return ModelWorldBounds(AModel);
    }
    // Skins follow a running animation only: a stopped one is started for the sampling, and stopped
    // again at its start afterwards; a running one goes on from where it was. One that cannot run
    // (a model outside a form, which starting shows at the animation's end) is boxed as it is left.
    const bool wasRunning = animation->IsRunning();
    const double wasAt = wasRunning ? skeleton->CurrentTime() : 0.0;
    if (!wasRunning) animation->Start();
    if (!animation->IsRunning()) {
        skin();
        return ModelWorldBounds(AModel);
    }
    // The animation's own clock is set and its keys applied, as a driver of its own may.
    std::optional<TBoundingBox> box;
    const auto pose = [&](double ATime) {
        skeleton->SetCurrentTime(ATime);
        skeleton->ProcessAnimation();
        skin();
    };
    for (int i = 0; i <= ASamples; ++i) {
        pose(length * i / ASamples);
        if (const std::optional<TBoundingBox> now = ModelWorldBounds(AModel)) Merge(box, *now);
    }
    pose(wasAt);
    if (!wasRunning) animation->Stop();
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
                TVelodraModel& AModel) {
    TVelodraSmoothCameraController* controller = AViewport.GetDesignCameraController();
    const std::optional<TBoundingBox> box = ModelDrawnBounds(AModel);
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
