// Built against the installed engine: a model definition made in code (one glowing red square) loaded
// into a viewport on a headless form with a point light at the camera; one frame is drawn. The exit
// status is 0 when the square shows red in the middle of the frame and the background around it.
#include "context/ContextGLESWindows.hpp"
#include "environment/Light.hpp"
#include "platform/image/Bitmap.hpp"
#include "platform/sys/MainThread.hpp"
#include "platform/ui/BitmapCanvas.hpp"
#include "platform/ui/Form.hpp"
#include "platform/ui/WindowSystem.hpp"
#include "velodra.hpp"
#include "viewport/Renderer.hpp"
#include "viewport/Viewport.hpp"

#include <cstdio>
#include <memory>

using namespace velodra;

namespace {

int Channel(TAlphaColor AColour, int AShift) { return static_cast<int>((AColour >> AShift) & 0xFF); }

TModelDef* RedSquare() {
    auto model = std::make_unique<TModelDef>(nullptr, nullptr);
    auto* mesh = new TMeshDef(model.get());
    model->AddMesh(mesh);
    // Wound so that the side towards the camera (at -Z) is the one drawn.
    mesh->AddPolygon(std::vector<TPoint3D>{{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}});
    auto* material = new TMaterialDef(model.get(), "Red");
    material->Kind = TMaterialDefKind::mkLambert;
    material->Diffuse = TAlphaColorF(1, 0, 0, 1);
    material->Emissive = TAlphaColorF(1, 0, 0, 1);
    mesh->SetMaterialReference(material);
    return model.release();
}

int DrawAndCheck() {
    TForm form(nullptr, true);
    form.SetClientSize(64, 64);
    auto* viewport = new TVelodraViewport(&form);
    auto* light = new TVelodraLight(viewport);
    light->SetLightType(TLightType::Point);
    light->Position().SetPoint({0, 0, -5});
    light->SetParent(viewport);
    TVelodraModel* model = TVelodraModel::LoadNewModelFromDef(viewport, RedSquare());
    model->SetParent(viewport);
    TMainThread::CheckSynchronize();
    viewport->TimerTick();
    const TBitmap& frame = static_cast<const TBitmapCanvas&>(form.Canvas()).Bitmap();
    const TAlphaColor middle = frame.GetPixel(32, 32), corner = frame.GetPixel(1, 1);
    const bool red = Channel(middle, 16) > 100 && Channel(middle, 8) < 40 && Channel(middle, 0) < 40;
    if (!red || corner == middle) {
        std::fprintf(stderr, "velodra-consumer: middle %08X, corner %08X: no red square on the background\n", middle, corner);
        return 1;
    }
    return 0;
}

} // namespace

int main() {
    TWindowSystem::SetHeadless(true);
    RegisterRenderers();
    RegisterEngineClasses();
    int status = 1;
    try {
        status = DrawAndCheck();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velodra-consumer: %s\n", e.what());
    }
    UnregisterContextOpenGLWindows();
    return status;
}
