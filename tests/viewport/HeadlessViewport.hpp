#pragma once
// A headless form filled by an engine viewport, for GL tests that draw whole frames the way the
// frame timer makes them. Used by the viewport, environment, app and scene-object tests.
#include "environment/Light.hpp"
#include "platform/image/Bitmap.hpp"
#include "platform/sys/MainThread.hpp"
#include "platform/ui/BitmapCanvas.hpp"
#include "platform/ui/Form.hpp"
#include "platform/ui/WindowSystem.hpp"
#include "viewport/Renderer.hpp"
#include "viewport/Viewport.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace velodra::test {

struct THeadlessViewport {
    THeadlessViewport(int AWidth, int AHeight) {
        TWindowSystem::SetHeadless(true);
        RegisterRenderers();
        Form = std::make_unique<TForm>(nullptr, true);
        Form->SetClientSize(AWidth, AHeight);
        Viewport = new TVelodraViewport(Form.get());
    }

    // A white point light at APosition (lit materials show nothing without one).
    TVelodraLight* AddPointLight(const TPoint3D& APosition) {
        auto* light = new TVelodraLight(Viewport);
        light->SetLightType(TLightType::Point);
        light->Position().SetPoint(APosition);
        light->SetParent(Viewport);
        return light;
    }

    // One frame: the main-thread queue first (static meshes get their GPU buffers there), then the
    // frame timer's tick. With VELODRA_TEST_FRAMES set, the frame is written there as
    // "<test name><suffix>.png".
    const TBitmap& Frame(const std::string& ASuffix = "") {
        TMainThread::CheckSynchronize();
        Viewport->TimerTick();
        const TBitmap& frame = static_cast<const TBitmapCanvas&>(Form->Canvas()).Bitmap();
        if (const char* folder = std::getenv("VELODRA_TEST_FRAMES")) {
            std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
            for (char& c : name) c = c == '/' ? '-' : c;
            frame.SaveToFile(std::string(folder) + "/" + name + ASuffix + ".png");
        }
        return frame;
    }

    std::unique_ptr<TForm> Form;
    TVelodraViewport* Viewport = nullptr;
};

} // namespace velodra::test
