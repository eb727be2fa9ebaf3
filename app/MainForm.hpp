#pragma once
// The demonstration's main window: a viewport with a light and a sky box, built from the form
// description Form1.json; FormCreate turns the demonstration's model definition into a live model
// in the viewport, shows its joints and starts its animation. Keys drive the animation, the camera
// and the viewport (see KeyHelp).
#include "platform/ui/Form.hpp"
#include "platform/math/Points.hpp"

#include <string>

namespace velodra {

class TVelodraLight;
class TVelodraModel;
class TVelodraSkyBox;
class TVelodraViewport;

class TForm1 : public TForm {
    VELODRA_CLASS(TForm1, TForm)
public:
    // The keys, as the title and the README list them.
    static constexpr const char* KeyHelp =
        "Space pause/resume, Right step, +/- speed, R reset camera, D diagnostics, P screenshot, Esc quit";

    explicit TForm1(TComponent* AOwner, bool AHeadless = false);

    // Builds the form from the description text (Form1.json); FormCreate runs at its end.
    void LoadDescription(const std::string& AText);

    TVelodraViewport* VelodraViewport1 = nullptr;
    TVelodraLight* VelodraLight1 = nullptr;
    TVelodraSkyBox* VelodraSkyBox1 = nullptr;
    TVelodraModel* FModel = nullptr;

    void FormCreate(TObject* ASender);

    // Key actions, also reachable from code (the capture tool, tests).
    void TogglePause();
    void StepFrame();
    void ChangeSpeed(double AFactor);
    void ResetCamera();
    void ToggleDiagnostics();
    // Writes the viewport's frame as "velodra-<date>-<time>.png" in the current folder; its name.
    std::string SaveScreenshot();

    void Loaded() override;
    void KeyDown(int& AKey, char32_t& AKeyChar, TShiftState AShift) override;

private:
    TPoint3D FHomeRotation;
    TPoint3D FHomePosition;
    TPoint3D FHomeCamera;
};

} // namespace velodra
