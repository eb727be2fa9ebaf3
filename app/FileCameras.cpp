#include "FileCameras.hpp"

#include "defs/ModelDef.hpp"
#include "defs/SceneObjectDefs.hpp"
#include "environment/Camera.hpp"
#include "platform/scene/Light.hpp"
#include "scene/Model.hpp"
#include "viewport/Viewport.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace velodra {

namespace {

// The narrow angle an orthographic camera is imitated with, seen from far enough back that the
// depth of a scene hardly changes sizes: what lies 8 units in front of the camera shows 1% smaller
// than what lies at the camera (ymag 1.5).
constexpr float DistantAngle = 0.2f;

float DefNumber(const TCameraDef& ADef, const char* AKey, float AFallback) {
    TValue value;
    if (!ADef.Properties.TryGetValue(AKey, value)) return AFallback;
    const float number = static_cast<float>(value.AsType<double>());
    return std::isfinite(number) && number > 0.0f ? number : AFallback;
}

} // namespace

void TFileCameras::Collect(TVelodraModel& AModel) {
    FCameras.clear();
    FCurrent = -1;
    const TModelDef* def = AModel.ModelDef();
    if (!def || !def->Cameras()) return;
    std::vector<TVelodraCamera*> made;
    const std::function<void(const TComponent&)> gather = [&](const TComponent& AOwner) {
        for (TComponent* component : AOwner.ComponentList()) {
            if (auto* camera = dynamic_cast<TVelodraCamera*>(component)) made.push_back(camera);
            gather(*component);
        }
    };
    gather(AModel);
    for (TCameraDef* cameraDef : *def->Cameras()) {
        const auto found = std::find_if(made.begin(), made.end(), [cameraDef](TVelodraCamera* c) { return c->Def() == cameraDef; });
        if (found != made.end()) FCameras.push_back(*found);
    }
}

bool TFileCameras::Select(TVelodraViewport& AViewport, int AIndex, TLight* ARidingLight) {
    if (AIndex < -1 || AIndex >= Count()) return false;
    if (FCurrent < 0) {
        FDesignNear = AViewport.NearPlane();
        FDesignFar = AViewport.FarPlane();
    }
    FCurrent = AIndex;
    Apply(AViewport, ARidingLight);
    return true;
}

void TFileCameras::Next(TVelodraViewport& AViewport, TLight* ARidingLight) {
    Select(AViewport, FCurrent + 1 < Count() ? FCurrent + 1 : -1, ARidingLight);
}

void TFileCameras::Reframed(TVelodraViewport& AViewport) {
    FDesignNear = AViewport.NearPlane();
    FDesignFar = AViewport.FarPlane();
    if (FCurrent >= 0) Apply(AViewport, nullptr);
}

void TFileCameras::Apply(TVelodraViewport& AViewport, TLight* ARidingLight) {
    delete FDistantEye;
    FDistantEye = nullptr;
    if (FCurrent < 0) {
        AViewport.SetUsingDesignCamera(true);
        AViewport.SetCamera(nullptr);
        AViewport.SetNearPlane(FDesignNear);
        AViewport.SetFarPlane(FDesignFar);
        if (ARidingLight && AViewport.GetDesignCamera()) ARidingLight->SetParent(AViewport.GetDesignCamera());
        return;
    }
    TVelodraCamera* camera = FCameras[static_cast<std::size_t>(FCurrent)];
    const TCameraDef* def = camera->Def();
    TCamera* eye = camera;
    float nearPlane = def && def->NearPlane > 0.0f ? def->NearPlane : FDesignNear;
    // No far plane of its own (glTF's infinite projection): the framed view's.
    float farPlane = def && def->FarPlane > nearPlane ? def->FarPlane : std::max(FDesignFar, nearPlane * 2.0f);
    if (def && def->Type == TCameraDefType::OrthographicCamera) {
        // Far enough behind the camera that a narrow view is ymag high where the camera is. In the
        // camera's own units, which its node's scale turns into the world's like ymag.
        const float ymag = DefNumber(*def, "YMag", 1.0f);
        const float back = ymag / std::tan(DistantAngle * std::numbers::pi_v<float> / 360.0f);
        const float scale = camera->AbsoluteMatrix().Row(2).Length();
        FDistantEye = new TCamera(camera);
        FDistantEye->SetParent(camera);
        FDistantEye->Position().SetPoint({0.0f, 0.0f, -back});
        FDistantEye->SetAngleOfView(DistantAngle);
        eye = FDistantEye;
        nearPlane = (back + std::max(def->NearPlane, 0.0f)) * scale;
        farPlane = (back + std::max(def->FarPlane, def->NearPlane + 1.0f)) * scale;
    }
    AViewport.SetNearPlane(nearPlane);
    AViewport.SetFarPlane(farPlane);
    AViewport.SetCamera(eye);
    AViewport.SetUsingDesignCamera(false);
    if (ARidingLight) {
        ARidingLight->SetParent(eye);
        ARidingLight->Position().SetPoint({0.0f, 0.0f, 0.0f});
    }
}

} // namespace velodra
