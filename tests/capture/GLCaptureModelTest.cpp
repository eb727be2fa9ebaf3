// The model of a file captured headless: framed by the camera whatever the frame's shape (the model
// in the middle, the grey background all around it), its frames moving with its animation and repeating with
// the animation's length, and a file that cannot be loaded named in the error.
#include "FramePixels.hpp"
#include "MainForm.hpp"
#include "ModelCapture.hpp"
#include "formats/gltf/GltfWriter.hpp"
#include "view/ModelFiles.hpp"

#include "environment/Light.hpp"
#include "environment/SmoothCameraController.hpp"
#include "platform/image/Bitmap.hpp"
#include "scene/Model.hpp"
#include "viewport/Viewport.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace velodra::test {
namespace {

// Renders the rectangle model at a landscape size and a portrait size. Each time the centre pixel
// must be green, every border pixel must be the mid-grey background so no part of the model is cut
// off, and green must cover more than an eighth of the frame (over 2400 of 19200 pixels at 160 x
// 120).
TEST(GLCaptureModel, AFarLargeModelIsFramedWholeInLandscapeAndPortrait) {
    TScratchFolder folder("velodra-capture-framed");
    const std::string file = TRectangleModel().Write(folder.Path, "rectangle.vdm");
    for (const auto& [width, height] : {std::pair{160, 120}, {90, 160}}) {
        TModelCapture capture(width, height, TModelView::OfFile(file));
        ASSERT_NE(capture.Form().FModel, nullptr);
        // A rectangle whose slide is left unset reports a length of zero.
        EXPECT_EQ(capture.AnimationLength(), 0.0);
        const TBitmap& frame = capture.RenderAt(0.0);
        EXPECT_TRUE(IsGreen(frame.GetPixel(width / 2, height / 2))) << width << " x " << height;
        int green = 0, edgeNotSky = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const TAlphaColor c = frame.GetPixel(x, y);
                green += IsGreen(c);
                const bool edge = x == 0 || y == 0 || x == width - 1 || y == height - 1;
                // One non-grey border pixel is enough to fail the test for that size.
                edgeNotSky += edge && !IsGrey(c);
            }
        EXPECT_EQ(edgeNotSky, 0) << width << " x " << height << ": the background all around, so all of the model is in";
        EXPECT_GT(green, width * height / 8) << width << " x " << height << ": the model fills a good part";
    }
}

// The light starts at the design camera's position. Setting the controller's rotation to (0, 90,
// 0) moves the camera more than 10 units, and the light must follow it to within 1e-3.
TEST(GLCaptureModel, TheLightRidesWithTheCameraAsItOrbits) {
    TScratchFolder folder("velodra-capture-light");
    TModelCapture capture(64, 48, TModelView::OfFile(TRectangleModel().Write(folder.Path, "rectangle.vdm")));
    TVelodraViewport& viewport = *capture.Form().VelodraViewport1;
    const TLight& light = *capture.Form().VelodraLight1;
    const TPoint3D framed = viewport.GetDesignCamera()->AbsolutePosition();
    EXPECT_LT(light.AbsolutePosition().Distance(framed), 1e-3f);
    viewport.GetDesignCameraController()->RotationAngle().SetPoint({0, 90, 0});
    const TPoint3D orbited = viewport.GetDesignCamera()->AbsolutePosition();
    EXPECT_GT(orbited.Distance(framed), 10.0f);
    EXPECT_LT(light.AbsolutePosition().Distance(orbited), 1e-3f);
    // Moving along with the camera must not take the light out of the viewport's list of lights.
    EXPECT_EQ(viewport.Lights().size(), 1u) << "the light still lights the scene";
}

TEST(GLCaptureModel, ItsAnimationMovesTheFramesAndRepeatsWithItsLength) {
    TScratchFolder folder("velodra-capture-sliding");
    TRectangleModel rectangle;
    // Two seconds of sliding gives the capture an animation length of 2.0.
    rectangle.SlideSeconds = 2.0f;
    TModelCapture capture(160, 120, TModelView::OfFile(rectangle.Write(folder.Path, "sliding.vdm")));
    EXPECT_DOUBLE_EQ(capture.AnimationLength(), 2.0);
    const std::vector<TAlphaColor> start = Pixels(capture.RenderAt(0.0));
    // Half the length (1 s) must differ from the start, and a full length (2 s) must match it
    // pixel for pixel, because time wraps by the animation's length.
    const std::vector<TAlphaColor> half = Pixels(capture.RenderAt(1.0));
    const std::vector<TAlphaColor> again = Pixels(capture.RenderAt(2.0));
    EXPECT_NE(start, half) << "slid sideways";
    EXPECT_EQ(start, again) << "back where it started, one length later";
}

// Opening a missing file must throw. A second capture in the same process must then still render
// the model green at its centre.
TEST(GLCaptureModel, AFileThatCannotBeLoadedIsNamedAndTheNextCaptureWorks) {
    TScratchFolder folder("velodra-capture-badmodel");
    const std::string missing = (folder.Path / "missing.vdm").string();
    try {
        TModelCapture capture(64, 48, TModelView::OfFile(missing));
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        // rfind with position 0 is a prefix test: the message must begin with cannot load, the
        // quoted path and a colon.
        EXPECT_EQ(std::string(e.what()).rfind("cannot load \"" + missing + "\": ", 0), 0u) << e.what();
    }
    TModelCapture capture(64, 48, TModelView::OfFile(TRectangleModel().Write(folder.Path, "rectangle.vdm")));
    EXPECT_TRUE(IsGreen(capture.RenderAt(0.0).GetPixel(32, 24)));
}

// A glTF file goes the same way as a package: the registry imports it, and the capture shows it
// framed, textured and playing its first animation.
TEST(GLCaptureModel, AGlbModelIsFramedTexturedAndAnimated) {
    TScratchFolder folder("velodra-capture-glb");
    const std::string file = (folder.Path / "strip.glb").string();
    // The GLB bytes go to disk so the capture loads the file by path, as it would any other model
    // file.
    std::ofstream(file, std::ios::binary) << SkinnedStrip().Glb();
    TModelCapture capture(160, 120, TModelView::OfFile(file));
    ASSERT_NE(capture.Form().FModel, nullptr);
    EXPECT_DOUBLE_EQ(capture.AnimationLength(), 2.0) << "the strip's \"Bend\"";
    const TBitmap& first = capture.RenderAt(0.0);
    int red = 0, edgeNotSky = 0;
    for (int y = 0; y < first.Height(); ++y)
        for (int x = 0; x < first.Width(); ++x) {
            const TAlphaColor c = first.GetPixel(x, y);
            // Strongly red with little green or blue counts as a pixel of the texture's red
            // quarter.
            red += Channel(c, 16) > 150 && Channel(c, 8) < 90 && Channel(c, 0) < 90;
            edgeNotSky += (x == 0 || y == 0 || x == first.Width() - 1 || y == first.Height() - 1) && !IsGrey(c);
        }
    EXPECT_GT(red, 100) << "the texture's red quarter shows";
    EXPECT_EQ(edgeNotSky, 0) << "framed whole";
    const std::vector<TAlphaColor> start = Pixels(first);
    // The frame at 1 s must differ from the one at 0 s, so the animation is playing.
    EXPECT_NE(start, Pixels(capture.RenderAt(1.0))) << "bent and moved";
}

} // namespace
} // namespace velodra::test
