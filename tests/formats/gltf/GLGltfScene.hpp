#pragma once
// A headless viewport lit by a point light at the camera, with an imported glTF model in it and
// the animation timer on a clock stepped by hand (animations run only inside a form).
#include "formats/gltf/GltfWriter.hpp"

#include "context/GLTestSupport.hpp"
#include "defs/ModelDef.hpp"
#include "formats/gltf/GltfImporter.hpp"
#include "platform/UiTestSupport.hpp"
#include "platform/anim/AnimationTimer.hpp"
#include "scene/Model.hpp"
#include "viewport/HeadlessViewport.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace velodra::test {

class GLGltfScene : public GLTest {
protected:
    static constexpr int Width = 320;
    static constexpr int Height = 240;

    void SetUp() override {
        GLTest::SetUp();
        TAnimationTimer::Release();
        Owner = std::make_unique<TComponent>(nullptr);
        Scene = std::make_unique<THeadlessViewport>(Width, Height);
        Scene->AddPointLight({0, 0, -5});
    }
    void TearDown() override {
        if (Model) Model->SetParent(nullptr);
        Scene.reset();
        Owner.reset();
        TAnimationTimer::Release();
        GLTest::TearDown();
    }

    // Replaces the model by the one AFile describes (as a ".glb" named AName), placed in the view.
    void LoadModel(const TGltfWriter& AFile, const std::string& AName) {
        if (Model) {
            Model->SetParent(nullptr);
            delete Model;
        }
        const std::string file = AFile.Glb();
        TGltfImport import = ImportGltfMemory({reinterpret_cast<const std::uint8_t*>(file.data()), file.size()}, AName, "");
        Model = TVelodraModel::LoadNewModelFromDef(Owner.get(), import.Model.release()); // the model frees it
        ASSERT_NE(Model, nullptr);
        Model->SetParent(Scene->Viewport);
    }

    // The timer's step at ASeconds after the start (the clock only moves forward).
    void StepTo(double ASeconds) {
        Clock.AdvanceMs((ASeconds - FElapsed) * 1000.0);
        FElapsed = ASeconds;
        TAnimationTimer::Global().Step();
    }

    TManualClock Clock;
    std::unique_ptr<TComponent> Owner;
    std::unique_ptr<THeadlessViewport> Scene;
    TVelodraModel* Model = nullptr;

private:
    double FElapsed = 0.0;
};

} // namespace velodra::test
