// The context's wire drawing: a line and the twelve edges of a box in the colour material, in the
// current world matrix, with the draw's opacity in the colour's alpha.
#include "GLTestSupport.hpp"

#include "platform/context/ColorMaterial.hpp"

namespace velodra::test {
namespace {

constexpr int Size = 16;
constexpr TAlphaColor Background = 0xFF000000u;
constexpr TAlphaColor Red = 0xFFFF0000u;

class GLWireDrawing : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        MakeContext(Size, Size);
        Context->SetCameraMatrix(TMatrix3D::Identity());
        Context->SetProjectionMatrix(TMatrix3D::Identity());
    }
    template <class TDraw> std::vector<TAlphaColor> Frame(TDraw&& ADraw) {
        EXPECT_TRUE(Context->BeginSceneRendering());
        Context->Clear(TClearTargets{TClearTarget::Color, TClearTarget::Depth}, Background, 1, 0);
        Context->SetContextState(TContextState::csAlphaBlendOff);
        ADraw();
        Context->EndSceneRendering();
        return ReadFrame();
    }
    // The pixels of row AY (or column AX with AColumn) that are not background.
    int Lit(const std::vector<TAlphaColor>& AFrame, int AIndex, bool AColumn) const {
        int count = 0;
        for (int i = 0; i < Size; ++i)
            count += Pixel(AFrame, AColumn ? AIndex : i, AColumn ? i : AIndex) != Background ? 1 : 0;
        return count;
    }
};

TEST_F(GLWireDrawing, ABoxDrawsItsEdgesAndLeavesItsInsideAlone) {
    const auto frame = Frame([&] { Context->DrawCube(TPoint3D(0, 0, 0.5f), TPoint3D(1, 1, 0.2f), 1, Red); });
    // The box spans -0.5..0.5: pixels 4..11 of a 16-pixel view.
    int edge = 0;
    for (int y = 4; y <= 11; ++y) edge += Pixel(frame, 4, y) == Red || Pixel(frame, 3, y) == Red ? 1 : 0;
    EXPECT_GE(edge, 7) << "the left edge";
    EXPECT_EQ(Pixel(frame, 8, 8), Background) << "a wire box has no faces";
    EXPECT_EQ(Pixel(frame, 1, 1), Background);
}

TEST_F(GLWireDrawing, ALineFollowsTheWorldMatrixAndCarriesTheOpacity) {
    const auto across = Frame([&] { Context->DrawLine(TPoint3D(-1, 0, 0.5f), TPoint3D(1, 0, 0.5f), 1, Red); });
    EXPECT_EQ(Lit(across, 7, false) + Lit(across, 8, false), Size) << "one full row";
    EXPECT_EQ(Lit(across, 2, false), 0);

    Context->SetMatrix(TMatrix3D::CreateTranslation(TPoint3D(0, 0.5f, 0)));
    const auto moved = Frame([&] { Context->DrawLine(TPoint3D(-1, 0, 0.5f), TPoint3D(1, 0, 0.5f), 0.5f, Red); });
    Context->SetMatrix(TMatrix3D::Identity());
    EXPECT_EQ(Lit(moved, 7, false) + Lit(moved, 8, false), 0) << "moved by the world matrix";
    int row = -1;
    for (int y = 0; y < Size; ++y)
        if (Lit(moved, y, false) == Size) row = y;
    ASSERT_NE(row, -1);
    EXPECT_NEAR(static_cast<int>(Pixel(moved, 8, row) >> 24), 128, 1) << "alpha times the opacity";
}

} // namespace
} // namespace velodra::test
