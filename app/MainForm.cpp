/*
 * Builds the model window. The constructor takes the view to show, and LoadDescription builds the
 * components from the form description and ends in FormCreate. Loaded binds the viewport, light
 * and sky box fields by name and routes the viewport's key presses to KeyDown. FormCreate loads
 * the model, collects its cameras, frames it and starts its animation. The later calls (framing
 * after a resize, looking through cameras and the key actions) work on that model through the same
 * fields, and each returns quietly when the viewport, model or animation it needs is missing.
 */
#include "MainForm.hpp"

#include "defs/ModelDef.hpp"
#include "environment/Light.hpp"
#include "environment/SkyBox.hpp"
#include "environment/SmoothCameraController.hpp"
#include "platform/comp/ClassRegistration.hpp"
#include "platform/core/Exceptions.hpp"
#include "platform/core/Format.hpp"
#include "platform/core/Log.hpp"
#include "platform/image/Bitmap.hpp"
#include "platform/ui/FormDescription.hpp"
#include "scene/Animation.hpp"
#include "scene/AnimationManager.hpp"
#include "scene/Model.hpp"
#include "scene/SkeletonKeyAnimation.hpp"
#include "viewport/Viewport.hpp"

#include <algorithm>
#include <ctime>
#include <filesystem>

namespace velodra {

VELODRA_IMPLEMENT_CLASS(TForm1, "Unit1")

namespace {

// The model's current animation, or nullptr when there is no model, no animation manager or no
// current animation; every animation key action starts here.
TVelodraAnimation* CurrentAnimation(TVelodraModel* AModel) {
    TVelodraAnimationManager* manager = AModel ? AModel->AnimationManager() : nullptr;
    return manager ? manager->Current() : nullptr;
}

} // namespace

TForm1::TForm1(TComponent* AOwner, bool AHeadless, TModelView AView)
    : TForm(AOwner, AHeadless), FView(std::move(AView)) {}

void TForm1::LoadDescription(const std::string& AText) {
    // Only the handler name "FormCreate" is resolved; any other name gets an empty event.
    LoadFormDescription(*this, AText, [this](const std::string& AHandler) -> TNotifyEvent {
        if (AHandler == "FormCreate") return [this](TObject* ASender) { FormCreate(ASender); };
        return {};
    });
}

void TForm1::Loaded() {
    TForm::Loaded();
    // The fields are bound by name, as a form description binds them.
    VelodraViewport1 = dynamic_cast<TVelodraViewport*>(FindComponent("VelodraViewport1"));
    VelodraLight1 = dynamic_cast<TVelodraLight*>(FindComponent("VelodraLight1"));
    VelodraSkyBox1 = dynamic_cast<TVelodraSkyBox*>(FindComponent("VelodraSkyBox1"));
    if (VelodraViewport1) {
        // Key presses on the viewport reach this form's KeyDown, which maps them to the actions
        // below.
        VelodraViewport1->OnKeyDown = [this](TObject*, int& AKey, char32_t& AKeyChar, TShiftState AShift) {
            KeyDown(AKey, AKeyChar, AShift);
        };
    }
}

void TForm1::FormCreate(TObject*) {
    // The caption lists the keys after the view's title, or after the caption the description set
    // when the view has no title.
    SetCaption((FView.Title.empty() ? Caption() : FView.Title) + " - " + KeyHelp);
    // This runs before the viewport check because RememberHomeCamera returns on its own without a
    // controller; for a view that is not framed, this is the home that ResetCamera goes back to.
    RememberHomeCamera();
    if (!VelodraViewport1) return;
    // The described units are read once, before any framing changes them, so every later
    // FrameModel scales from the description's values and not from an earlier framing's.
    FDescribed = TSceneUnits::Read(*VelodraViewport1, VelodraSkyBox1);
    // A window that shows nothing new is not drawn again: a paused model costs no frames. A headless
    // form renders exactly the frames it is asked for.
    if (!IsHeadless()) VelodraViewport1->SetIdleWhenUnchanged(true);
    // A definition that cannot be made (a missing texture, a file that does not load) raises to the
    // application and leaves the form without a model.
    std::unique_ptr<TModelDef> definition = FView.Build();
    try {
        // Ownership of the definition passes to the load. A failure prefixes the message with the
        // model's source file, when there is one, and rethrows, which leaves FModel nullptr.
        FModel = TVelodraModel::LoadNewModelFromDef(VelodraViewport1, definition.release(), {});
    } catch (Exception& e) {
        if (!FView.Source.empty()) e.PrefixMessage(ModelFileErrorPrefix(FView.Source));
        throw;
    }
    FModel->SetParent(VelodraViewport1);
    FModel->SetShowJoints(FView.ShowJoints);
    if (FView.Background) ApplyBackground(*FView.Background);
    // The cameras are collected only once the model exists, since they are the live cameras it
    // made.
    FFileCameras.Collect(*FModel);
    if (FView.Framed) {
        // A model that brings lights is lit by them as its author lit it. Otherwise the light at the
        // camera lights whatever side the camera is turned to.
        const TModelDef* def = FModel->ModelDef();
        FOwnLights = def && def->Lights() && def->Lights()->Count() > 0;
        if (VelodraLight1 && FOwnLights) {
            // The light is switched off, not removed; RidingLight then gives nullptr, so no camera
            // selection moves it.
            VelodraLight1->SetEnabled(false);
        } else if (VelodraLight1 && VelodraViewport1->GetDesignCamera()) {
            // At the design camera's origin, the light turns with the camera and lights whatever
            // it faces.
            VelodraLight1->SetParent(VelodraViewport1->GetDesignCamera());
            VelodraLight1->Position().SetPoint({0.0f, 0.0f, 0.0f});
        }
        // Framing samples the animation's poses for its box, starting a stopped animation and
        // stopping it again at its start. For that reason the animation is started only
        // afterwards.
        FrameModel();
    }
    if (TVelodraAnimation* animation = CurrentAnimation(FModel)) {
        // Only a skeleton animation is set to loop; the animation starts either way.
        if (animation->Skeleton()) animation->Skeleton()->SetLoop(true);
        animation->Start();
    }
}

void TForm1::FrameModel() {
    if (!FView.Framed || !FModel || !VelodraViewport1) return;
    velodra::FrameModel(*VelodraViewport1, VelodraSkyBox1, FDescribed, *FModel);
    // The file cameras take the new clipping planes as the ones to return to, and a file camera
    // being looked through is applied again.
    FFileCameras.Reframed(*VelodraViewport1);
    // From now on, ResetCamera returns to this framed position.
    RememberHomeCamera();
}

// With the model's own lights the riding light is disabled, so camera selections leave it where it
// is.
TLight* TForm1::RidingLight() const { return FOwnLights ? nullptr : VelodraLight1; }

bool TForm1::LookThroughCamera(int AIndex) {
    if (!VelodraViewport1 || !FFileCameras.Select(*VelodraViewport1, AIndex, RidingLight())) return false;
    // A window that is idle while nothing changes draws the new view.
    VelodraViewport1->Invalidate();
    return true;
}

void TForm1::NextCamera() {
    // With no file cameras, Next could only select the design camera again, so the key does
    // nothing.
    if (!VelodraViewport1 || FFileCameras.Count() == 0) return;
    FFileCameras.Next(*VelodraViewport1, RidingLight());
    VelodraViewport1->Invalidate();
    // Current() is -1 after the last camera, when the framed view is back.
    DebugLog(FFileCameras.Current() < 0 ? std::string("the framed view")
                                        : Format("the model's camera %d", FFileCameras.Current()));
}

void TForm1::ApplyBackground(const TViewBackground& ABackground) {
    if (!VelodraSkyBox1) return;
    // A sky background leaves the viewport's colour as the description set it.
    if (ABackground.Sky) {
        VelodraSkyBox1->SetMode(TVelodraSkyBoxMode::ProceduralSkyBox);
        return;
    }
    VelodraSkyBox1->SetMode(TVelodraSkyBoxMode::Blank);
    VelodraSkyBox1->SetDiffuse(ABackground.Colour);
    // Where the sky box is clipped away the viewport's own colour shows: the same.
    if (VelodraViewport1) VelodraViewport1->SetColor(ABackground.Colour.ToAlphaColor());
}

void TForm1::RememberHomeCamera() {
    auto* controller = VelodraViewport1 ? VelodraViewport1->GetDesignCameraController() : nullptr;
    if (!controller) return;
    // The home view has three parts: the controller's rotation, its position (the pivot) and the
    // camera's offset from that pivot. ResetCamera restores the same three.
    FHomeRotation = controller->RotationAngle().Point();
    FHomePosition = controller->Position().Point();
    if (controller->Camera()) FHomeCamera = controller->Camera()->Position().Point();
}

void TForm1::TogglePause() {
    TVelodraAnimation* animation = CurrentAnimation(FModel);
    if (!animation || !animation->Skeleton()) return;
    TSkeletonKeyAnimation& skeleton = *animation->Skeleton();
    skeleton.SetPause(!skeleton.Pause());
    DebugLog(Format(skeleton.Pause() ? "animation paused at %n s" : "animation resumed at %n s", skeleton.CurrentTime()));
}

void TForm1::StepFrame() {
    TVelodraAnimation* animation = CurrentAnimation(FModel);
    // Only a paused skeleton animation steps; while it runs, the key does nothing.
    if (!animation || !animation->Skeleton() || !animation->Skeleton()->Pause()) return;
    // One frame of the fixed frame rate, while the animation stays paused.
    TSkeletonKeyAnimation& skeleton = *animation->Skeleton();
    // The tick runs with the pause lifted, and the pause is set again after it. From CurrentTime
    // t, the skeleton goes to t + 1/60 s.
    skeleton.SetPause(false);
    const double frame = 1.0 / 60.0;
    skeleton.ProcessTick(skeleton.CurrentTime() + frame, frame);
    skeleton.SetPause(true);
    // The window of a paused model is idle, so it is invalidated to draw the stepped pose.
    if (VelodraViewport1) VelodraViewport1->Invalidate();
}

void TForm1::ChangeSpeed(double AFactor) {
    TVelodraAnimation* animation = CurrentAnimation(FModel);
    if (!animation) return;
    // Each press doubles or halves the speed within 1/16 to 16. At 16, doubling stays 16; at 1/16,
    // halving stays 1/16.
    animation->SetSpeed(std::clamp(animation->Speed() * AFactor, 1.0 / 16.0, 16.0));
    DebugLog(Format("animation speed %n", animation->Speed()));
}

void TForm1::ResetCamera() {
    auto* controller = VelodraViewport1 ? VelodraViewport1->GetDesignCameraController() : nullptr;
    if (!controller) return;
    controller->RotationAngle().SetPoint(FHomeRotation);
    controller->Position().SetPoint(FHomePosition);
    if (controller->Camera()) controller->Camera()->Position().SetPoint(FHomeCamera);
}

void TForm1::ToggleDiagnostics() {
    if (!VelodraViewport1) return;
    VelodraViewport1->SetDiagnosticsActive(!VelodraViewport1->DiagnosticsActive());
    DebugLog(VelodraViewport1->DiagnosticsActive() ? "diagnostics on" : "diagnostics off");
}

std::string TForm1::SaveScreenshot() {
    if (!VelodraViewport1) return {};
    std::unique_ptr<TBitmap> shot = VelodraViewport1->MakeScreenshot();
    if (!shot) return {};
    // The stamp is local time to the second.
    const std::time_t now = std::time(nullptr);
    char stamp[32];
    std::strftime(stamp, sizeof(stamp), "%Y%m%d-%H%M%S", std::localtime(&now));
    // Two screenshots within a second are two files.
    std::string name = std::string("velodra-") + stamp + ".png";
    for (int i = 2; std::filesystem::exists(name); ++i) name = std::string("velodra-") + stamp + "-" + std::to_string(i) + ".png";
    shot->SaveToFile(name);
    // The log gives the absolute path, while the returned name stays relative to the current
    // folder.
    DebugLog("screenshot written to " + std::filesystem::absolute(name).string());
    return name;
}

void TForm1::KeyDown(int& AKey, char32_t& AKeyChar, TShiftState AShift) {
    // The base form handles the key first. Then at most one action runs, the first branch that
    // matches by virtual key or by character.
    TForm::KeyDown(AKey, AKeyChar, AShift);
    const char32_t c = AKeyChar;
    if (AKey == vk::Space || c == U' ') TogglePause();
    else if (AKey == vk::Right) StepFrame();
    else if (c == U'+' || c == U'=' || AKey == vk::KeypadAdd) ChangeSpeed(2.0);
    else if (c == U'-' || AKey == vk::KeypadSubtract) ChangeSpeed(0.5);
    else if (c == U'r' || c == U'R' || AKey == 'R') ResetCamera();
    else if (c == U'c' || c == U'C' || AKey == 'C') NextCamera();
    else if (c == U'd' || c == U'D' || AKey == 'D') ToggleDiagnostics();
    else if (c == U'p' || c == U'P' || AKey == 'P') SaveScreenshot();
    else if (AKey == vk::Escape) Close();
}

} // namespace velodra
