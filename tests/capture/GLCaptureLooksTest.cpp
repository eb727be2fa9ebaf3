// glTF models shaped like exported ones, captured headless as velodra-capture renders them: framed
// whole and centred whatever their node transforms and animation, seen through their own cameras,
// lit by their own lights, against the background asked for. Each frame is also written to
// <temp>/velodra-looks/<test>.png for a person to look at.
#include "FramePixels.hpp"
#include "MainForm.hpp"
#include "ModelCapture.hpp"
#include "formats/gltf/GltfScenes.hpp"
#include "view/ModelFiles.hpp"

#include "platform/image/Bitmap.hpp"
#include "scene/Model.hpp"
#include "viewport/Viewport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

namespace velodra::test {
namespace {

constexpr int Width = 160, Height = 120;

// A background no part of the models has: what differs from it is the model.
const char* const Blue = "#0000FF";

std::string WriteGlb(const TScratchFolder& AFolder, const TGltfWriter& AModel, const std::string& AName) {
    const std::string file = (AFolder.Path / AName).string();
    std::ofstream(file, std::ios::binary) << AModel.Glb();
    return file;
}

TModelView ViewOf(const std::string& AFile, const char* ABackground = Blue) {
    TModelView view = TModelView::OfFile(AFile);
    if (ABackground) view.Background = TViewBackground::Parse(ABackground);
    return view;
}

void Keep(const TBitmap& AFrame, const std::string& AName) {
    const auto folder = std::filesystem::temp_directory_path() / "velodra-looks";
    std::filesystem::create_directories(folder);
    AFrame.SaveToFile((folder / (AName + ".png")).string());
}

bool IsBlue(TAlphaColor C) { return Channel(C, 0) > 200 && Channel(C, 8) < 50 && Channel(C, 16) < 50; }

// Where the model shows in a frame against the blue background.
struct TModelPixels {
    int Count = 0;
    int OnEdge = 0;
    int Left = 1 << 30, Top = 1 << 30, Right = -1, Bottom = -1;
    double X = 0, Y = 0; // centroid

    explicit TModelPixels(const TBitmap& AFrame) {
        for (int y = 0; y < AFrame.Height(); ++y)
            for (int x = 0; x < AFrame.Width(); ++x) {
                if (IsBlue(AFrame.GetPixel(x, y))) continue;
                ++Count;
                OnEdge += x == 0 || y == 0 || x == AFrame.Width() - 1 || y == AFrame.Height() - 1;
                Left = std::min(Left, x), Right = std::max(Right, x), Top = std::min(Top, y), Bottom = std::max(Bottom, y);
                X += x, Y += y;
            }
        if (Count) X /= Count, Y /= Count;
    }
    // The larger of the model's width and height over the frame's.
    double Reach(const TBitmap& AFrame) const {
        return std::max(double(Right - Left + 1) / AFrame.Width(), double(Bottom - Top + 1) / AFrame.Height());
    }
};

void ExpectFramed(const TBitmap& AFrame, const std::string& AWhat) {
    const TModelPixels model(AFrame);
    EXPECT_EQ(model.OnEdge, 0) << AWhat << ": all of it in view";
    EXPECT_GT(model.Reach(AFrame), 0.4) << AWhat << ": it fills a good part of the view";
    EXPECT_NEAR(model.X, AFrame.Width() / 2.0, AFrame.Width() * 0.1) << AWhat << ": centred across";
    EXPECT_NEAR(model.Y, AFrame.Height() / 2.0, AFrame.Height() * 0.1) << AWhat << ": centred up and down";
}

// A part scaled by 100 below a Z-up root, and twelve parts far from the origin, fill the view
// centred (the box of each part counts its node transforms once, not twice).
TEST(GLCaptureLooks, ScaledAndFarOffPartsAreFramedCentred) {
    TScratchFolder folder("velodra-looks-framing");
    const struct {
        const char* Name;
        TGltfWriter Model;
    } cases[] = {{"scaled-square", ScaledSquare()}, {"many-parts", ManyParts(12)}};
    for (const auto& c : cases) {
        TModelCapture capture(Width, Height, ViewOf(WriteGlb(folder, c.Model, std::string(c.Name) + ".glb")));
        const TBitmap& frame = capture.RenderAt(0.0);
        Keep(frame, c.Name);
        ExpectFramed(frame, c.Name);
    }
}

// A model that walks 6 units away from where it starts stays in view in every frame of its walk, and
// the box it is framed by holds the whole walk.
TEST(GLCaptureLooks, AWalkingModelStaysInViewInEveryFrame) {
    TScratchFolder folder("velodra-looks-walking");
    TModelCapture capture(Width, Height, ViewOf(WriteGlb(folder, WalkingStrip(), "walking.glb")));
    const std::optional<TBoundingBox> walk = ModelDrawnBounds(*capture.Form().FModel);
    ASSERT_TRUE(walk);
    EXPECT_NEAR(walk->Left, -0.5f, 1e-3f);
    EXPECT_NEAR(walk->Right, 6.5f, 1e-3f) << "the end of the walk (glTF's node (5, 5, 5) does not move a skin)";
    // The upper half's corners (0.5, 1) from its joint reach 1.118 up while it turns.
    EXPECT_NEAR(walk->Top, -(1.0f + std::sqrt(1.25f)), 1e-3f);
    EXPECT_NEAR(walk->Bottom, 0.0f, 1e-3f);
    int seen = 0;
    for (int i = 0; i <= 8; ++i) {
        const TBitmap& frame = capture.RenderAt(0.25 * i);
        if (i == 0 || i == 7) Keep(frame, "walking-" + std::to_string(i));
        const TModelPixels model(frame);
        EXPECT_EQ(model.OnEdge, 0) << "frame at " << 0.25 * i << " s";
        seen += model.Count > 50;
    }
    EXPECT_EQ(seen, 9) << "the model shows in every frame";
}

// Camera 0 (perspective) looks at the green square, camera 1 (orthographic, ymag 1.5) at the red
// one from the other side: what each looks at is in the middle of the frame; C steps through them
// and back to the framed view, which shows both.
TEST(GLCaptureLooks, TheFilesCamerasAreLookedThrough) {
    TScratchFolder folder("velodra-looks-cameras");
    TModelCapture capture(Width, Height, ViewOf(WriteGlb(folder, SquaresWithCameras(), "cameras.glb")));
    TForm1& form = capture.Form();
    ASSERT_EQ(form.FileCameras().Count(), 2);
    EXPECT_FALSE(form.LookThroughCamera(2));
    const auto green = [](TAlphaColor C) { return IsGreen(C); };
    const auto red = [](TAlphaColor C) { return Channel(C, 16) > 80 && Channel(C, 8) < 40 && Channel(C, 0) < 40; };
    const auto count = [](const TBitmap& AFrame, const auto& AIs) {
        int n = 0;
        for (TAlphaColor c : Pixels(AFrame)) n += AIs(c);
        return n;
    };

    ASSERT_TRUE(form.LookThroughCamera(0));
    const TBitmap& lens = capture.RenderAt(0.0);
    Keep(lens, "camera-0");
    EXPECT_TRUE(IsGreen(lens.GetPixel(Width / 2, Height / 2)));
    EXPECT_EQ(count(lens, red), 0) << "the red square is out of its view";
    const TModelPixels seenByLens(lens);
    EXPECT_NEAR(seenByLens.X, Width / 2.0, 2.0);
    EXPECT_NEAR(seenByLens.Y, Height / 2.0, 2.0);
    // 2 high, 8 away, 0.6 rad high view: 2 / (2 x 8 x tan 0.3) of the height.
    EXPECT_NEAR(seenByLens.Bottom - seenByLens.Top + 1, Height * 2 / (16 * std::tan(0.3)), 3.0);

    form.NextCamera();
    ASSERT_EQ(form.FileCameras().Current(), 1);
    const TBitmap& plan = capture.RenderAt(0.0);
    Keep(plan, "camera-1");
    EXPECT_TRUE(red(plan.GetPixel(Width / 2, Height / 2)));
    EXPECT_EQ(count(plan, green), 0);
    const TModelPixels seenByPlan(plan);
    EXPECT_NEAR(seenByPlan.Bottom - seenByPlan.Top + 1, Height * 2 / 3.0, 3.0) << "2 of ymag 1.5 x 2";

    form.NextCamera();
    EXPECT_EQ(form.FileCameras().Current(), -1);
    const TBitmap& framed = capture.RenderAt(0.0);
    Keep(framed, "camera-framed");
    EXPECT_GT(count(framed, green), 100);
    EXPECT_GT(count(framed, red), 100);
}

// A white sphere lit by the file's light only: the side towards the light is the bright one. The
// light on glTF's +x (directional, pointing along -x) or -x (point and spot) shows as right or left.
TEST(GLCaptureLooks, TheFilesLightLightsTheSideFacingIt) {
    TScratchFolder folder("velodra-looks-lights");
    const float half = 0.70710678f;
    const struct {
        const char* Type;
        std::vector<float> Position, Rotation;
        float Intensity;
        bool LitOnTheRight;
    } cases[] = {
        {"directional", {0, 0, 0}, {0, half, 0, half}, 1.0f, true}, // -Z turned to -x: light from +x
        {"point", {-3, 0, 0}, {0, 0, 0, 1}, 9.0f, false},
        {"spot", {-3, 0, 0}, {0, -half, 0, half}, 9.0f, false}, // -Z turned to +x: towards the sphere
    };
    for (const auto& c : cases) {
        const std::string file = WriteGlb(folder, LitSphere(c.Type, c.Position, c.Rotation, c.Intensity), std::string(c.Type) + ".glb");
        TModelCapture capture(Width, Height, ViewOf(file));
        EXPECT_FALSE(capture.Form().RidingLight()) << c.Type << ": the camera's light is off";
        const TBitmap& frame = capture.RenderAt(0.0);
        Keep(frame, std::string("light-") + c.Type);
        double left = 0, right = 0;
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x) {
                const TAlphaColor p = frame.GetPixel(x, y);
                if (IsBlue(p)) continue;
                (x < Width / 2 ? left : right) += Channel(p, 8);
            }
        const double lit = c.LitOnTheRight ? right : left, dark = c.LitOnTheRight ? left : right;
        EXPECT_GT(lit, 3 * dark + 1000) << c.Type << ": left " << left << ", right " << right;
    }
}

// A model file is seen against mid-grey unless another background is asked for; the demonstration
// keeps its white sky.
TEST(GLCaptureLooks, TheBackgroundIsGreyUnlessAskedOtherwise) {
    TScratchFolder folder("velodra-looks-background");
    const std::string file = TRectangleModel().Write(folder.Path, "rectangle.vdm");
    const struct {
        const char* Asked;
        int R, G, B;
    } cases[] = {{nullptr, 128, 128, 128}, {"white", 255, 255, 255}, {"#3366cc", 0x33, 0x66, 0xCC}};
    for (const auto& c : cases) {
        TModelCapture capture(64, 48, ViewOf(file, c.Asked));
        const TBitmap& frame = capture.RenderAt(0.0);
        Keep(frame, std::string("background-") + (c.Asked ? c.Asked + (c.Asked[0] == '#') : "default"));
        const TAlphaColor corner = frame.GetPixel(0, 0);
        EXPECT_NEAR(Channel(corner, 16), c.R, 2) << (c.Asked ? c.Asked : "default");
        EXPECT_NEAR(Channel(corner, 8), c.G, 2) << (c.Asked ? c.Asked : "default");
        EXPECT_NEAR(Channel(corner, 0), c.B, 2) << (c.Asked ? c.Asked : "default");
        EXPECT_TRUE(IsGreen(frame.GetPixel(32, 24))) << "the model in front of it";
    }
    TModelCapture sky(64, 48, ViewOf(file, "sky"));
    const TBitmap& frame = sky.RenderAt(0.0);
    Keep(frame, "background-sky");
    EXPECT_FALSE(IsWhite(frame.GetPixel(0, 0))) << "the procedural sky, not the blank one";
    EXPECT_TRUE(IsGreen(frame.GetPixel(32, 24)));
}

} // namespace
} // namespace velodra::test
