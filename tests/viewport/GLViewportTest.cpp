// The viewport on a headless form: its settings, renderer and resize, the rendering list and culling,
// whole frames through the forward renderer painted into the form's canvas, and frames that fail.
#include "ViewportFixtures.hpp"

#include "viewport/LegacyRenderer.hpp"
#include "viewport/Viewport.hpp"

#include "utils/Timer.hpp"
#include "platform/comp/ClassRegistration.hpp"
#include "platform/core/Log.hpp"
#include "platform/scene/Camera.hpp"
#include "environment/Light.hpp"
#include "environment/SmoothCameraController.hpp"
#include "platform/scene/Light.hpp"
#include "platform/ui/BitmapCanvas.hpp"
#include "platform/ui/Form.hpp"
#include "platform/ui/WindowSystem.hpp"

#include <cstring>

namespace velodra::test {

namespace {

// Stands for the engine's sky box, which the viewport recognises by its class.
class TVelodraSkyBox : public TControl3D {
    VELODRA_CLASS(TVelodraSkyBox, TControl3D)
public:
    explicit TVelodraSkyBox(TComponent* AOwner) : TControl3D(AOwner) {}
};

} // namespace

// Registered outside the anonymous namespace, under the name given here, so the viewport can tell
// this class apart from the plain controls the tests add.
VELODRA_IMPLEMENT_CLASS(TVelodraSkyBox, "Test.SkyBox")

namespace {

// Each test gets a 64 by 48 headless form with one viewport on it. The viewport is made with the
// form as its owner and the fixture never deletes it; TearDown only resets the form.
class GLViewport : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // Switched on before the form is made, so that no form in these tests needs a real window.
        TWindowSystem::SetHeadless(true);
        // Must come before the viewport is constructed: the viewport already has a forward
        // renderer when the first test looks at it.
        RegisterRenderers();
        Form = std::make_unique<TForm>(nullptr, true);
        // The 64 by 48 here is the size the tests expect back from the viewport and its renderer.
        Form->SetClientSize(64, 48);
        Viewport = new TVelodraViewport(Form.get());
    }
    void TearDown() override {
        Form.reset();
        GLTest::TearDown();
    }

    // One frame the way the frame timer makes it: rendered, then painted into the form's canvas.
    const TBitmap& Frame() {
        // TimerTick both renders the scene and paints it into the form, as the frame timer would.
        Viewport->TimerTick();
        // The headless form's canvas is taken to be a bitmap canvas. The returned reference points
        // into that canvas, so it shows whatever the latest tick painted.
        return static_cast<const TBitmapCanvas&>(Form->Canvas()).Bitmap();
    }

    // The position is set before the square is parented to the viewport, so the square joins the
    // scene already in place.
    TTestSquare* AddSquare(TAlphaColor AColor, const TPoint3D& APosition = {}) {
        auto* square = new TTestSquare(Viewport, AColor);
        square->Position().SetPoint(APosition);
        square->SetParent(Viewport);
        return square;
    }

    std::unique_ptr<TForm> Form;
    TVelodraViewport* Viewport = nullptr;
};

} // namespace

TEST_F(GLViewport, FillsTheFormAndStartsWithTheDefaults) {
    EXPECT_EQ(Viewport->Width(), 64.0f);
    EXPECT_EQ(Viewport->Height(), 48.0f);
    EXPECT_EQ(Viewport->RendererType(), TRendererType::ForwardRenderer);
    ASSERT_NE(Viewport->Renderer(), nullptr);
    // Only the prefix is checked; whatever follows the '@' is not fixed by this test.
    EXPECT_EQ(Viewport->Renderer()->GetId().rfind("Viewport@", 0), 0u);
    EXPECT_EQ(Viewport->Renderer()->GetSize(), (TPoint{64, 48}));
    // 60 frames per second gives 1000 / 60 = 16.67 ms, kept as a whole 16, which the frame timer
    // uses as its interval.
    EXPECT_EQ(Viewport->FrameRateStep(), 16);
    EXPECT_EQ(Viewport->FrameTimer().Interval(), 16);
    EXPECT_TRUE(Viewport->UseFixedFrameRate());
    EXPECT_EQ(Viewport->Context()->NearPlane(), 0.1f);
    EXPECT_EQ(Viewport->Context()->FarPlane(), 10000.0f);
    EXPECT_EQ(Viewport->Context()->Fog.Mode, 2);
    EXPECT_EQ(Viewport->Saturation(), (TPoint3D{0.0f, 1.5f, 0.0f}));
    EXPECT_EQ(Viewport->CurrentCamera(), Viewport->GetDesignCamera());
    EXPECT_EQ(Viewport->GetDesignCamera()->Name(), "DesignCamera");
    EXPECT_EQ(Viewport->GetDesignCamera()->Position().Point(), (TPoint3D{0, 0, -5}));
    // The design camera aims at its controller, so moving the controller's pivot moves what the
    // camera looks at.
    EXPECT_EQ(Viewport->GetDesignCamera()->Target(), static_cast<TControl3D*>(Viewport->GetDesignCameraController()));
}

TEST_F(GLViewport, TheDesignCameraControllerTakesTheDragsOfTheViewportWhileItShowsThroughIt) {
    TVelodraSmoothCameraController* controller = Viewport->GetDesignCameraController();
    EXPECT_EQ(controller->Name(), "DesignCameraTarget");
    EXPECT_EQ(controller->Camera(), Viewport->GetDesignCamera());
    EXPECT_EQ(controller->HookedViewport(), Viewport);
    EXPECT_TRUE(controller->Enabled());
    // Called directly on the viewport, a 100 pixel drag to the right (x from 10 to 110) becomes an
    // impulse of 100 on X.
    Viewport->MouseDown(TMouseButton::mbLeft, {TShiftStateFlag::ssLeft}, 10, 10);
    Viewport->MouseMove({TShiftStateFlag::ssLeft}, 110, 10);
    Viewport->MouseUp(TMouseButton::mbLeft, {}, 110, 10);
    EXPECT_EQ(controller->Impulse.X, 100.0f);
    // Through the form, as the window system delivers it: the viewport under the cursor gets the drag.
    Form->HandleMouseDown(TMouseButton::mbLeft, {}, 10, 10);
    // The impulse accumulates: this 50 pixel drag through the form adds to the earlier 100, giving
    // 150.
    Form->HandleMouseMove({}, 60, 10);
    Form->HandleMouseUp(TMouseButton::mbLeft, {}, 60, 10);
    EXPECT_EQ(controller->Impulse.X, 150.0f);
    // One wheel step of 120 gives 18 on Z, that is 0.15 per unit of wheel delta.
    Form->HandleMouseWheel({}, 120);
    EXPECT_NEAR(controller->Impulse.Z, 18.0f, 1e-4f);
    // Leaving the design camera unhooks the controller from the viewport but does not disable it.
    Viewport->SetUsingDesignCamera(false);
    EXPECT_EQ(controller->HookedViewport(), nullptr);
    EXPECT_TRUE(controller->Enabled());
}

// Clamped ranges traced from the values set: FXAA 12 becomes 8, EmissiveBlur -3 becomes 0,
// ShadowStrength 25 becomes 10, ReflectionStrength -1 becomes 0, and GlobalIllumSoftness 9 becomes
// 5.
TEST_F(GLViewport, PostEffectSettingsAreClampedAndReachTheRendererClamped) {
    auto& renderer = static_cast<TCompositeRenderer&>(*Viewport->Renderer());
    Viewport->SetFXAA(12);
    Viewport->SetEmissiveBlur(-3);
    Viewport->SetShadowStrength(25.0f);
    Viewport->SetReflectionStrength(-1.0f);
    Viewport->SetGlobalIllumSoftness(9.0f);
    EXPECT_EQ(Viewport->FXAA(), 8);
    EXPECT_EQ(Viewport->EmissiveBlur(), 0);
    EXPECT_EQ(Viewport->ShadowStrength(), 10.0f);
    EXPECT_EQ(Viewport->ReflectionStrength(), 0.0f);
    EXPECT_EQ(Viewport->GlobalIllumSoftness(), 5.0f);
    EXPECT_EQ(renderer.GetFXAA(), 8);
    EXPECT_EQ(renderer.GetShadowStrength(), 10.0f);
    EXPECT_EQ(renderer.GetReflectionStrength(), 0.0f);
    // Only the third component of the saturation changes. The other two keep the defaults the
    // first test checks.
    Viewport->SetCompositeSaturation(0.5f);
    EXPECT_EQ(renderer.GetSaturation(), (TPoint3D{0.0f, 1.5f, 0.5f}));
    // A fog end beyond the far plane is kept as set, and neither setting adjusts the other.
    Viewport->SetFogEnd(250.0f);
    Viewport->SetFarPlane(90.0f);
    EXPECT_EQ(Viewport->Context()->Fog.FogEnd, 250.0f);
    EXPECT_EQ(Viewport->Context()->FarPlane(), 90.0f);
}

// The step is 1000 divided by the rate the display allows. With vsync on and a known refresh, 60
// fps on a 50 Hz display gives 1000 / 50 = 20. A refresh of 0 is ignored, and a rate below the
// refresh rate stays, so 30 fps gives 33. A rate of 0 or below gives 1000 whatever the other
// settings are.
TEST(ViewportFrameRate, TheStepIsTheIntervalOfTheRateTheDisplayAllows) {
    const struct {
        int Rate;
        bool VSync;
        int Refresh;
        int Step;
    } cases[] = {
        {60, false, 50, 16}, {60, true, 50, 20}, {60, true, 0, 16}, {30, true, 144, 33}, {0, false, 0, 1000}, {-5, true, 60, 1000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FrameRateStepFor(c.Rate, c.VSync, c.Refresh), c.Step) << c.Rate << " fps, vsync " << c.VSync << ", " << c.Refresh << " Hz";
}

TEST_F(GLViewport, WithHighResItRendersAtTheFormsScaleWhenTheScaleChanges) {
    // The client stays 64 by 48 while its pixel size doubles. With HighRes off, the renderer keeps
    // the client size.
    Form->HandleResize(64, 48, 128, 96);
    EXPECT_EQ(Viewport->ViewportScale(), 1.0f) << "HighRes is off";
    EXPECT_EQ(Viewport->Renderer()->GetSize(), (TPoint{64, 48}));
    Viewport->SetHighRes(true);
    EXPECT_EQ(Viewport->Renderer()->GetSize(), (TPoint{128, 96}));
    // Pixels 96 by 72 over a client of 64 by 48 give a scale of 1.5, and the renderer takes the
    // pixel size.
    Form->HandleResize(64, 48, 96, 72);
    EXPECT_EQ(Viewport->ViewportScale(), 1.5f);
    EXPECT_EQ(Viewport->Renderer()->GetSize(), (TPoint{96, 72}));
}

TEST_F(GLViewport, AnIllegalResizeIsLoggedAndKeepsTheRenderer) {
    TRenderer* renderer = Viewport->Renderer();
    TLogCapture log;
    // With alignment removed, the size set next is not overridden by the viewport filling the
    // form.
    Viewport->SetAlign(TAlignLayout::None);
    // A zero width is refused: the error is logged and the renderer stays as it was, size
    // included.
    Viewport->SetSize(0, 30);
    EXPECT_TRUE(log.Contains("ERROR: Illegal viewport resize(0, 30)"));
    EXPECT_EQ(Viewport->Renderer(), renderer);
    EXPECT_EQ(Viewport->Renderer()->GetSize(), (TPoint{64, 48}));
}

TEST_F(GLViewport, WithoutAContextAFrameIsAbortedAndSaysSo) {
    TTestSquare* square = AddSquare(0xFFFF0000);
    // With no renderer current the viewport has no context. The tick must then return without
    // drawing or throwing, and leave the frame rate at 0.
    Viewport->SetCurrentRenderer(nullptr);
    ASSERT_EQ(Viewport->Context(), nullptr);
    TLogCapture log;
    EXPECT_NO_THROW(Viewport->TimerTick());
    EXPECT_TRUE(log.Contains("rendering aborted - context not assigned"));
    EXPECT_EQ(square->Draws, 0);
    EXPECT_EQ(Viewport->GetFPS(), 0.0f);
}

TEST_F(GLViewport, ARendererOfAnotherTypeReplacesTheOldOneAndAnUnknownTypeIsRefused) {
    Viewport->SetRendererType(TRendererType::LegacyRenderer);
    ASSERT_NE(dynamic_cast<TLegacyRenderer*>(Viewport->Renderer()), nullptr);
    EXPECT_EQ(Viewport->Renderer()->GetSize(), (TPoint{64, 48}));
    TRenderer* kept = Viewport->Renderer();
    // The inner catch checks the message and rethrows, so the outer check still sees the exception
    // type. The refused type changes neither the renderer nor the stored type.
    EXPECT_THROW(
        {
            try {
                Viewport->SetRendererType(static_cast<TRendererType>(7));
            } catch (const Exception& e) {
                EXPECT_STREQ(e.what(), "unsupported renderer type set");
                throw;
            }
        },
        Exception);
    EXPECT_EQ(Viewport->Renderer(), kept);
    EXPECT_EQ(Viewport->RendererType(), TRendererType::LegacyRenderer);
}

TEST(Viewport, WantsAnOwner) {
    try {
        // The constructor throws before the object is usable, so reaching the next line is a
        // failure.
        TVelodraViewport viewport(nullptr);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "owner component not set");
    }
}

TEST_F(GLViewport, SkyBoxesLeadTheRenderingListAndTheFrameListHoldsTheWholeTree) {
    TTestSquare* first = AddSquare(0xFFFF0000);
    TTestSquare* child = AddSquare(0xFF00FF00);
    child->SetParent(first);
    // The sky box is added last, yet it heads the list both before and after a frame is rendered.
    auto* sky = new TVelodraSkyBox(Viewport);
    sky->SetParent(Viewport);
    const auto& list = Viewport->RenderingList();
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.front(), sky);
    Frame();
    ASSERT_EQ(list.front(), sky);
    EXPECT_NE(std::find(list.begin(), list.end(), child), list.end()) << "children follow their parent";
    // The child sits in the viewport's list and is drawn from there, not a second time through its
    // parent.
    EXPECT_EQ(child->Draws, 1) << "drawn once, from the viewport's list";
}

TEST_F(GLViewport, DrawsWhatTheCameraSeesAndCullsTheRest) {
    // The design camera sits at (0, 0, -5) looking at the origin.
    TTestSquare* seen = AddSquare(0xFFFF0000);
    // At z -20 the square is behind the camera at z -5, which looks towards +Z.
    TTestSquare* behind = AddSquare(0xFF00FF00, {0, 0, -20});
    TTestSquare* hidden = AddSquare(0xFF0000FF);
    hidden->SetVisible(false);
    Frame();
    EXPECT_EQ(seen->Draws, 1);
    EXPECT_EQ(behind->Draws, 0) << "behind the camera";
    EXPECT_EQ(hidden->Draws, 0) << "invisible";
    // With culling off, the square behind the camera is drawn even though nothing of it shows.
    Viewport->SetFrustumCulling(false);
    Frame();
    EXPECT_EQ(behind->Draws, 1) << "culling off";
}

// The frame shows the scene upright: a square above the centre (world -Y is up) lands in the
// top half; the background is the viewport's colour.
TEST_F(GLViewport, AFramePaintsTheSceneUprightOverTheBackground) {
    // Colours are ARGB, so this is an opaque blue background under a red square.
    Viewport->SetColor(0xFF0000FF);
    AddSquare(0xFFFF0000, {0, -1, 0});
    const TBitmap& frame = Frame();
    ASSERT_EQ(frame.Width(), 64);
    EXPECT_EQ(frame.GetPixel(2, 2), 0xFF0000FFu);
    int topRed = 0, bottomRed = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            if ((frame.GetPixel(x, y) & 0x00FFFFFF) == 0xFF0000) (y < 24 ? topRed : bottomRed)++;
    EXPECT_GT(topRed, 20);
    EXPECT_EQ(bottomRed, 0);
    EXPECT_NE(Viewport->FrameTexture(), nullptr);
    auto shot = Viewport->MakeScreenshot();
    ASSERT_EQ(shot->Width(), 64);
    // The screenshot is checked against the painted frame on a 7 pixel grid.
    for (int y = 0; y < 48; y += 7)
        for (int x = 0; x < 64; x += 7) EXPECT_EQ(shot->GetPixel(x, y), frame.GetPixel(x, y)) << x << ", " << y;
}

TEST_F(GLViewport, AControlThatFailsToDrawIsReportedOnceAndLeftOutWhileTheOthersDraw) {
    TTestSquare* broken = AddSquare(0xFFFF0000);
    TTestSquare* fine = AddSquare(0xFF00FF00);
    broken->Fail = true;
    TLogCapture log;
    // The first frame tries the broken square and it fails; the second frame leaves it out. That
    // is why its count is 1 while the fine square's count is 2.
    Frame();
    Frame();
    EXPECT_EQ(broken->Draws, 1);
    EXPECT_EQ(fine->Draws, 2);
    EXPECT_TRUE(Viewport->IsControlFailed(broken));
    int reports = 0;
    for (const std::string& line : log.Lines()) reports += line.find("square broke") != std::string::npos;
    EXPECT_EQ(reports, 1);
    // A change of the scene gives it another chance.
    broken->Fail = false;
    // Adding a control clears the failed mark, so the next frame tries the broken square again.
    AddSquare(0xFF0000FF);
    Frame();
    EXPECT_EQ(broken->Draws, 2);
}

TEST_F(GLViewport, DiagnosticsCountTheFramesAndPrintThemOverTheFrame) {
    // The larger client leaves the text in the top left 120 by 20 pixels, well clear of the corner
    // sampled below.
    Form->SetClientSize(240, 200);
    Viewport->SetColor(0xFF0000FF);
    Viewport->SetDiagnosticsActive(true);
    for (int i = 0; i < 3; ++i) Frame();
    const TBitmap& frame = Frame();
    // Four frames: the three in the loop plus the one kept here.
    EXPECT_EQ(Viewport->Diagnostics().TotalFrames, 4);
    EXPECT_EQ(Viewport->Diagnostics().Text().rfind("TotalFrames: 4\n", 0), 0u);
    int white = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 120; ++x) white += frame.GetPixel(x, y) == TAlphaColors::White;
    EXPECT_GT(white, 30) << "the text";
    EXPECT_EQ(frame.GetPixel(230, 190), 0xFF0000FFu) << "the frame beside it";
    Viewport->SetDiagnosticsActive(false);
    const TBitmap& plain = Frame();
    EXPECT_NE(plain.GetPixel(5, 5), TAlphaColors::White);
}

TEST_F(GLViewport, WithManualRenderingAPaintShowsTheLastFrameAndOnlyRenderManualRenders) {
    // Fixed frame rate is turned off first: without it a paint renders, and manual rendering is
    // what stops that.
    Viewport->SetUseFixedFrameRate(false);
    Viewport->SetManualRendering(true);
    TTestSquare* square = AddSquare(0xFFFF0000);
    Viewport->Repaint();
    Form->PaintRects();
    EXPECT_EQ(square->Draws, 0);
    // RenderManual draws once, and later repaints show that retained frame without drawing again.
    Viewport->RenderManual();
    EXPECT_EQ(square->Draws, 1);
    Viewport->Repaint();
    Form->PaintRects();
    EXPECT_EQ(square->Draws, 1) << "a repaint shows the retained frame";
    Viewport->SetManualRendering(false);
    Viewport->Repaint();
    Form->PaintRects();
    EXPECT_EQ(square->Draws, 2) << "without a fixed rate or manual rendering a paint renders";
}

// A scene camera without a target looks along its own Z axis, from where it stands.
TEST_F(GLViewport, ASceneCameraWithoutATargetShowsWhatLiesAlongItsAxis) {
    auto* camera = new TCamera(Viewport);
    camera->SetParent(Viewport);
    ASSERT_EQ(camera->Target(), nullptr);
    // The square at the origin is drawn and the one at z -10 is not. The frame's centre pixel,
    // (32, 24), shows the red square.
    TTestSquare* ahead = AddSquare(0xFFFF0000, {0, 0, 0});
    TTestSquare* behind = AddSquare(0xFF00FF00, {0, 0, -10});
    Viewport->SetCamera(camera);
    Viewport->SetUsingDesignCamera(false);
    EXPECT_EQ(Viewport->CurrentCamera(), camera);
    const TBitmap& frame = Frame();
    EXPECT_EQ(ahead->Draws, 1);
    EXPECT_EQ(behind->Draws, 0);
    EXPECT_EQ(frame.GetPixel(32, 24), 0xFFFF0000u);
    // Deleting the scene camera clears the viewport's camera and falls back to the design camera.
    delete camera;
    EXPECT_EQ(Viewport->Camera(), nullptr) << "a deleted camera is forgotten";
    EXPECT_EQ(Viewport->CurrentCamera(), Viewport->GetDesignCamera());
}

TEST_F(GLViewport, LightsReachTheContextInTheOrderTheyJoined) {
    auto* first = new TLight(Viewport);
    // The first light is made a point light; the second keeps the default, which the context
    // reports as directional.
    first->SetLightType(TLightType::Point);
    first->SetParent(Viewport);
    auto* second = new TLight(Viewport);
    second->SetParent(Viewport);
    Frame();
    ASSERT_EQ(Viewport->Context()->LightCount(), 2);
    EXPECT_EQ(Viewport->Context()->GetLightDescription(0).LightType, TLightType::Point);
    EXPECT_EQ(Viewport->Context()->GetLightDescription(1).LightType, TLightType::Directional);
    // The context's list is rebuilt on the next frame and no longer holds the deleted light.
    delete first;
    Frame();
    EXPECT_EQ(Viewport->Context()->LightCount(), 1);
}

TEST_F(GLViewport, AnEngineLightReachesTheContextAsItsWholeRecord) {
    auto* engine = new TVelodraLight(Viewport);
    engine->SetLightType(TLightType::Point);
    engine->Position().SetPoint({0, 0, -5});
    engine->SetAmbient({0.1f, 0.2f, 0.3f, 1});
    engine->SetIntensity(3);
    engine->SetLinearAttenuation(0.5f);
    engine->SetParent(Viewport);
    auto* plain = new TLight(Viewport);
    plain->SetParent(Viewport);
    Frame();
    const std::vector<TVelodraShaderLight>& lights = Viewport->Context()->ShaderLights();
    ASSERT_EQ(lights.size(), 2u);
    const TVelodraShaderLight expected = engine->LightDescriptionEx();
    // The engine light's record must match its own extended description byte for byte, in the slot
    // matching the order it joined.
    EXPECT_EQ(std::memcmp(&lights[0], &expected, sizeof expected), 0);
    EXPECT_EQ(lights[0].Intensity, 3.0f);
    EXPECT_EQ(lights[0].Position, TVector3D(0, 0, -5, 1));
    // A framework light has no such settings: it gets the plain conversion.
    EXPECT_EQ(lights[1].Intensity, 1.0f);
    EXPECT_EQ(lights[1].Ambient, TAlphaColorF(0, 0, 0, 1));
}

} // namespace velodra::test

namespace velodra::test {
namespace {

TEST_F(GLViewport, TheCameraControllerShowsItsPivotWhenAskedTo) {
    // The background is black and no squares are added, so nothing but the controller can count as
    // reddish.
    Viewport->SetColor(0xFF000000);
    auto reddish = [](const TBitmap& AFrame) {
        int count = 0;
        for (int y = 0; y < AFrame.Height(); ++y)
            for (int x = 0; x < AFrame.Width(); ++x) {
                const TAlphaColor c = AFrame.GetPixel(x, y);
                // A pixel counts as reddish when red is above 100 and green is below 60; blue is
                // not checked.
                count += ((c >> 16) & 0xFF) > 100 && ((c >> 8) & 0xFF) < 60 ? 1 : 0;
            }
        return count;
    };
    EXPECT_EQ(reddish(Frame()), 0) << "hidden by default";
    TVelodraSmoothCameraController* controller = Viewport->GetDesignCameraController();
    // ShowController alone draws the pivot, at the width, height and depth set next.
    controller->ShowController = true;
    controller->SetWidth(8);
    controller->SetHeight(8);
    controller->SetDepth(8);
    Viewport->Repaint();
    EXPECT_GT(reddish(Frame()), 8) << "the red quarter-size cube around the pivot";
}

} // namespace
} // namespace velodra::test
