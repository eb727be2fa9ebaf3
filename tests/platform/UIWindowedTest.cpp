// A form on a real GLFW window (run under Xvfb by the test list; skipped without a display): the
// window is there from construction, sizes reach the form and its canvas, and what the canvas
// draws reaches the window's pixels and is presented.
#include "UiTestSupport.hpp"

#include "platform/context/Texture.hpp"
#include "platform/image/Bitmap.hpp"
#include "platform/ui/Application.hpp"
#include "platform/ui/Form.hpp"
#include "platform/ui/WindowCanvas.hpp"

#include "SyntheticKeyboard.hpp"
#include "WindowPixels.hpp"

#include <epoxy/gl.h>

#include <chrono>
#include <cstdlib>
#include <tuple>
#include <vector>

using namespace velodra;
using namespace velodra::test;

namespace {

TAlphaColor WindowPixel(int AX, int AYFromBottom, GLenum ABuffer) {
    std::uint8_t bgra[4] = {};
    glReadBuffer(ABuffer);
    glReadPixels(AX, AYFromBottom, 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, bgra);
    return (TAlphaColor{bgra[3]} << 24) | (TAlphaColor{bgra[2]} << 16) | (TAlphaColor{bgra[1]} << 8) | bgra[0];
}

using UIWindowed = UiTest;

TEST_F(UIWindowed, AFormOwnsAWindowWhoseCanvasDrawsTexturesAndBitmapsAndPresents) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display; the windowed test runs under xvfb-run";
    TApplication app;
    TForm* form = app.CreateForm<TForm>([](TComponent* owner) { return new TForm(owner); });
    ASSERT_FALSE(form->IsHeadless());
    auto* window = static_cast<GLFWwindow*>(form->Handle());
    ASSERT_NE(window, nullptr);
    ASSERT_NE(dynamic_cast<TWindowCanvas*>(&form->Canvas()), nullptr);
    form->Show();

    // A size set on the form reaches the window, and the window's answer reaches the canvas.
    form->SetClientSize(64, 32);
    for (int i = 0; i < 50 && form->Canvas().Width() != 64; ++i) app.HandleMessage(0.02);
    int width = 0;
    int height = 0;
    glfwGetWindowSize(window, &width, &height);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 32);
    EXPECT_EQ(form->Canvas().Width(), 64);
    EXPECT_EQ(form->Canvas().Height(), 32);

    glfwMakeContextCurrent(window);
    // A rendered texture: first GL row (the picture's bottom) red, second row blue.
    const std::uint32_t rows[] = {TAlphaColors::Red, TAlphaColors::Red, TAlphaColors::Blue, TAlphaColors::Blue};
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_BGRA, GL_UNSIGNED_BYTE, rows);
    glBindTexture(GL_TEXTURE_2D, 0);
    TTexture texture;
    texture.SetSize(2, 2);
    texture.SetHandle(name);
    // A bitmap, top row first: the top is lime.
    TBitmap bitmap(1, 2);
    bitmap.SetPixel(0, 0, TAlphaColors::Lime);
    bitmap.SetPixel(0, 1, TAlphaColors::Yellow);

    TCanvas& canvas = form->Canvas();
    const int presents = canvas.PresentCount();
    ASSERT_TRUE(canvas.BeginScene());
    canvas.Clear(TAlphaColors::Black);
    canvas.DrawTexture(texture, {0, 0, 2, 2}, {0, 0, 32, 32}, 1.0f);
    canvas.DrawBitmap(bitmap, {0, 0, 1, 2}, {32, 0, 64, 32}, 1.0f);
    EXPECT_EQ(WindowPixel(16, 28, GL_BACK), TAlphaColors::Blue) << "top of the texture at the top";
    EXPECT_EQ(WindowPixel(16, 3, GL_BACK), TAlphaColors::Red);
    EXPECT_EQ(WindowPixel(48, 28, GL_BACK), TAlphaColors::Lime) << "top of the bitmap at the top";
    EXPECT_EQ(WindowPixel(48, 3, GL_BACK), TAlphaColors::Yellow);
    // Text over the texture's top: the bar of '|' is its glyph's middle column, the rest shows through.
    canvas.FillText({2, 2, 32, 32}, "|", TAlphaColors::White, 1.0f);
    EXPECT_EQ(WindowPixel(2 + 2, 31 - (2 + 3), GL_BACK), TAlphaColors::White) << "the text's bar";
    EXPECT_EQ(WindowPixel(2 + 1, 31 - (2 + 3), GL_BACK), TAlphaColors::Blue) << "beside the bar";
    canvas.EndScene();
    EXPECT_EQ(canvas.PresentCount(), presents + 1);
    EXPECT_EQ(ShownPixel(window, 16, 3), TAlphaColors::Blue) << "presented to the window";
    EXPECT_EQ(ShownPixel(window, 48, 28), TAlphaColors::Yellow);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    texture.SetHandle(0);
    glDeleteTextures(1, &name);

    // Closing the main form ends the loop.
    form->Close();
    app.Run();
    EXPECT_TRUE(form->Closed());
}

// Keys typed on the X server reach the form once each, the key with the character it types: a
// toggle bound to a printable key must not see the key and its character as two presses.
TEST_F(UIWindowed, AKeyPressReachesTheFormOnceWithItsCharacter) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display; the windowed test runs under xvfb-run";
    TApplication app;
    TForm* form = app.CreateForm<TForm>([](TComponent* owner) { return new TForm(owner); });
    using TPress = std::tuple<int, char32_t, bool, bool>; // key, character, Shift, Ctrl
    std::vector<TPress> presses;
    int releases = 0;
    form->OnKeyDown = [&](TObject*, int& key, char32_t& character, TShiftState shift) {
        presses.emplace_back(key, character, shift.Contains(TShiftStateFlag::ssShift), shift.Contains(TShiftStateFlag::ssCtrl));
    };
    form->OnKeyUp = [&](TObject*, int&, char32_t&, TShiftState) { ++releases; };
    form->Show();
    Display* display = glfwGetX11Display();
    const Window window = glfwGetX11Window(static_cast<GLFWwindow*>(form->Handle()));
    TSyntheticKeyboard keyboard(display);
    if (!keyboard.Available()) GTEST_SKIP() << "the X server has no XTest extension";
    XWindowAttributes attributes{};
    for (int i = 0; i < 100 && (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable); ++i)
        app.HandleMessage(0.02);
    keyboard.Focus(window);

    const struct {
        KeySym Key;
        std::initializer_list<KeySym> Held;
        TPress Expected;
    } cases[] = {
        {XK_space, {}, {32, U' ', false, false}},
        {XK_d, {}, {'D', U'd', false, false}},
        {XK_d, {XK_Shift_L}, {'D', U'D', true, false}},
        {XK_d, {XK_Control_L}, {'D', 0, false, true}},
        {XK_KP_Add, {}, {vk::KeypadAdd, U'+', false, false}},
        {XK_equal, {XK_Shift_L}, {'=', U'+', true, false}},
        {XK_Escape, {}, {vk::Escape, 0, false, false}},
        {XK_Right, {}, {vk::Right, 0, false, false}},
    };
    for (const auto& c : cases) {
        presses.clear();
        releases = 0;
        keyboard.Type(c.Key, c.Held);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (releases < 1 + static_cast<int>(c.Held.size()) && std::chrono::steady_clock::now() < until)
            app.HandleMessage(0.02);
        // The modifiers are keys of their own: their presses come first.
        ASSERT_EQ(presses.size(), 1 + c.Held.size()) << "keysym " << c.Key;
        EXPECT_EQ(presses.back(), c.Expected) << "keysym " << c.Key;
    }
    form->Close();
    app.Run();
}

} // namespace
