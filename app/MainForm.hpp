#pragma once
// The main window of the programs that show a model: a viewport with a light and a sky box, built
// from the form description Form1.json. FormCreate turns the model definition of its TModelView
// into a live model in the viewport and starts the model's first animation in a loop; a framed view
// points the camera at the model and lets the light ride with the camera (or, when the model brings
// lights, lets those light it instead). Keys drive the animation, the camera and the viewport (see
// KeyHelp).
#include "FileCameras.hpp"
#include "ModelFraming.hpp"
#include "ModelView.hpp"

#include "platform/math/Points.hpp"
#include "platform/ui/Form.hpp"

#include <string>

namespace velodra {

class TLight;
class TVelodraLight;
class TVelodraModel;
class TVelodraSkyBox;
class TVelodraViewport;

class TForm1 : public TForm {
    VELODRA_CLASS(TForm1, TForm)
public:
    // The keys, as the title and the README list them.
    static constexpr const char* KeyHelp =
        "Space pause/resume, Right step, +/- speed, R reset camera, C file's cameras, D diagnostics, P screenshot, Esc quit";

    explicit TForm1(TComponent* AOwner, bool AHeadless = false, TModelView AView = TModelView::Demonstration());

    // Builds the form from the description text (Form1.json); FormCreate runs at its end.
    void LoadDescription(const std::string& AText);

    TVelodraViewport* VelodraViewport1 = nullptr;
    TVelodraLight* VelodraLight1 = nullptr;
    TVelodraSkyBox* VelodraSkyBox1 = nullptr;
    // nullptr when the view's definition could not be built or loaded (FormCreate raised).
    TVelodraModel* FModel = nullptr;

    void FormCreate(TObject* ASender);

    // A framed view points the camera at the model again for the viewport's current shape (after a
    // resize) and makes that the camera's home; nothing for the demonstration's view.
    void FrameModel();

    // The cameras the model brought; looking through camera AIndex of them (-1: the framed view
    // again), false for an index out of range. The light that rides with the camera moves along.
    const TFileCameras& FileCameras() const { return FFileCameras; }
    bool LookThroughCamera(int AIndex);
    // The C key: the next camera of the model's, after the last the framed view.
    void NextCamera();
    // The light at the camera; nullptr when the model's own lights light the scene.
    TLight* RidingLight() const;

    // Key actions, also reachable from code (the capture tool, tests).
    void TogglePause();
    void StepFrame();
    void ChangeSpeed(double AFactor);
    void ResetCamera();
    void ToggleDiagnostics();
    // Writes the viewport's frame as "velodra-<date>-<time>.png" in the current folder (with "-2",
    // "-3", ... when that file exists); its name.
    std::string SaveScreenshot();

    void Loaded() override;
    void KeyDown(int& AKey, char32_t& AKeyChar, TShiftState AShift) override;

private:
    void RememberHomeCamera();
    void ApplyBackground(const TViewBackground& ABackground);

    TModelView FView;
    TFileCameras FFileCameras;
    bool FOwnLights = false;
    TSceneUnits FDescribed;
    TPoint3D FHomeRotation;
    TPoint3D FHomePosition;
    TPoint3D FHomeCamera;
};

} // namespace velodra
