// Text on the headless canvas: where the fixed font's pixels land, how lines stack and clip, what stands
// in for characters the font lacks, and how the colour blends.
#include "platform/core/Exceptions.hpp"
#include "platform/ui/BitmapCanvas.hpp"
#include "platform/ui/FixedFont.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

using namespace velodra;

namespace {

constexpr TAlphaColor Background = TAlphaColors::Black;
// Every glyph occupies one Cell by Line block.
constexpr int Cell = FixedFont::CellWidth;
constexpr int Line = FixedFont::CellHeight;

// A canvas cleared to the background with AText drawn by FillText.
struct TTextCanvas {
    TBitmapCanvas Canvas;

    // Clears in its own scene so every later Text call starts from the known background.
    TTextCanvas(int AWidth, int AHeight) : Canvas(AWidth, AHeight) {
        EXPECT_TRUE(Canvas.BeginScene());
        Canvas.Clear(Background);
        Canvas.EndScene();
    }
    // Each call opens and closes its own scene, and returning *this lets draws chain.
    TTextCanvas& Text(const TRectF& ARect, std::string_view AText, TAlphaColor AColor = TAlphaColors::White,
                      float AOpacity = 1.0f) {
        EXPECT_TRUE(Canvas.BeginScene());
        Canvas.FillText(ARect, AText, AColor, AOpacity);
        Canvas.EndScene();
        return *this;
    }
    TAlphaColor Pixel(int AX, int AY) const { return Canvas.Bitmap().GetPixel(AX, AY); }
    bool Lit(int AX, int AY) const { return Pixel(AX, AY) != Background; }
    // The smallest rectangle holding every pixel that is not the background (empty when there is none).
    TRectF LitBounds() const {
        TRectF bounds;
        for (int y = 0; y < Canvas.Height(); ++y)
            for (int x = 0; x < Canvas.Width(); ++x)
                if (Lit(x, y)) bounds = bounds.Union(TRectF(float(x), float(y), float(x + 1), float(y + 1)));
        return bounds;
    }
    std::vector<TAlphaColor> Pixels() const {
        std::vector<TAlphaColor> all;
        for (int y = 0; y < Canvas.Height(); ++y)
            for (int x = 0; x < Canvas.Width(); ++x) all.push_back(Pixel(x, y));
        return all;
    }
};

// The glyph's lit pixels as text rows, for messages and comparisons.
std::string GlyphPicture(char ACharacter) {
    std::string picture;
    for (int row = 0; row < Line; ++row) {
        // Bit x of a glyph row is column x, with the lowest bit leftmost.
        for (int x = 0; x < Cell; ++x) picture += (FixedFont::GlyphRow(ACharacter, row) >> x & 1u) ? '#' : '.';
        picture += '\n';
    }
    return picture;
}

TEST(CanvasText, EveryPrintableCharacterHasItsOwnGlyphInsideTheSpacedCell) {
    std::set<std::string> seen;
    for (char c = FixedFont::FirstCharacter; c <= FixedFont::LastCharacter; ++c) {
        const std::string picture = GlyphPicture(c);
        // No two printable characters share a picture, and only the space has no lit pixel.
        EXPECT_TRUE(seen.insert(picture).second) << "'" << c << "' looks like another character:\n" << picture;
        EXPECT_EQ(picture.find('#') == std::string::npos, c == ' ') << "'" << c << "'";
        for (int row = 0; row < Line; ++row) {
            // The top bit is the cell's last column, kept clear as spacing between characters.
            EXPECT_EQ(FixedFont::GlyphRow(c, row) >> (Cell - 1), 0) << "'" << c << "' touches its right neighbour";
        }
        // The last row is kept clear as spacing between lines.
        EXPECT_EQ(FixedFont::GlyphRow(c, Line - 1), 0) << "'" << c << "' touches the next line";
    }
    // Only printable characters and rows 0 to Line - 1 are accepted.
    EXPECT_THROW(FixedFont::GlyphRow('\n', 0), EArgumentOutOfRangeException);
    EXPECT_THROW(FixedFont::GlyphRow('A', Line), EArgumentOutOfRangeException);
}

TEST(CanvasText, DrawsItsColourOnlyInsideTheExtentAtTheRectanglesTopLeft) {
    TTextCanvas canvas(40, 24);
    const TAlphaColor orange = 0xFFFF8000u;
    // 'W' reaches the top and the last glyph column, 'g' the lowest glyph row.
    canvas.Text({3, 2, 40, 24}, "Wg", orange);
    const TTextExtent extent = canvas.Canvas.TextExtent("Wg");
    EXPECT_EQ(extent, (TTextExtent{2 * Cell, Line}));
    // The extent's last column and row are the cell's blank spacing.
    EXPECT_EQ(canvas.LitBounds(), TRectF(3, 2, 3 + extent.Width - 1, 2 + extent.Height - 1));
    int lit = 0;
    for (const TAlphaColor pixel : canvas.Pixels()) {
        // Text has no anti-aliasing: each pixel is either the background or exactly orange.
        EXPECT_TRUE(pixel == Background || pixel == orange) << std::hex << pixel;
        lit += pixel == orange;
    }
    EXPECT_GT(lit, 20);
    // This is column 1, row 3 from the text origin (3, 2).
    EXPECT_EQ(canvas.Pixel(3 + 1, 2 + 3), Background) << "the hollow of the W";
}

TEST(CanvasText, ExtentCountsTheLongestLineAndEveryLine) {
    const struct {
        const char* Text;
        TTextExtent Extent;
    } cases[] = {
        {"", {0, 0}},
        {"A", {Cell, Line}},
        {"FramesPerSecond: 60.00", {22 * Cell, Line}},
        {"ab\nabcd\nc", {4 * Cell, 3 * Line}},
        {"ab\n", {2 * Cell, 2 * Line}},
        {"\n\n", {0, 3 * Line}},
        {"\xC3\xA4\xE2\x82\xAC!", {3 * Cell, Line}}, // two multi-byte characters and '!'
    };
    // A trailing newline still adds an empty line, empty lines have width 0, and each multi-byte
    // UTF-8 character takes one cell.
    for (const auto& c : cases) EXPECT_EQ(TextExtent(c.Text), c.Extent) << c.Text;
}

TEST(CanvasText, LinesStackOneCellBelowEachOther) {
    TTextCanvas lines(40, 40);
    lines.Text({2, 1, 40, 40}, "TotalFrames\n1%\n\n(-3.5)");
    TTextCanvas separate(40, 40);
    // Drawing each line separately at multiples of Line must match the newline version pixel for
    // pixel. The empty third line puts the fourth at 3 * Line.
    separate.Text({2, 1, 40, 40}, "TotalFrames").Text({2, 1 + Line, 40, 40}, "1%").Text({2, 1 + 3 * Line, 40, 40}, "(-3.5)");
    EXPECT_EQ(lines.Pixels(), separate.Pixels());
    EXPECT_TRUE(lines.Lit(2 + 1, 1 + 3 * Line + 3)) << "'(' on the fourth line";
}

TEST(CanvasText, IsClippedToTheWholePixelsOfItsRectangleAndTheCanvas) {
    const std::string text = "Mg0\nW%";
    // The text drawn unclipped at (20, 20) of a larger canvas.
    TTextCanvas reference(80, 60);
    // The larger reference canvas keeps every shifted lookup in range: x = 29 with origin -7 reads
    // column 29 + 7 + 20 = 56.
    reference.Text({20, 20, 80, 60}, text);
    const struct {
        TRectF Rect;
        int OriginX, OriginY;   // where the text starts
        TRectF Visible;         // the pixels it may light
    } cases[] = {
        {{2, 3, 9, 8}, 2, 3, {2, 3, 9, 8}},               // narrower and shorter than the text
        {{1.5f, 0.2f, 12.7f, 9.9f}, 2, 1, {2, 1, 12, 9}}, // fractional: whole pixels inside only
        {{-7, -4, 30, 20}, -7, -4, {0, 0, 30, 20}},       // starts above and left of the canvas
        {{25, 15, 60, 60}, 25, 15, {25, 15, 30, 20}},     // runs over the right and bottom edges
    };
    // A fractional rectangle starts the text at the first whole pixel inside it, so 1.5 and 0.2
    // become 2 and 1. Clipping keeps only whole pixels, so 12.7 and 9.9 become 12 and 9.
    for (const auto& c : cases) {
        TTextCanvas canvas(30, 20);
        canvas.Text(c.Rect, text);
        int lit = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x) {
                const bool visible = c.Visible.Contains({float(x), float(y)});
                // Inside the visible area a pixel must match the reference at the same offset from
                // the text origin; outside it, the background.
                const TAlphaColor expected = visible ? reference.Pixel(x - c.OriginX + 20, y - c.OriginY + 20) : Background;
                ASSERT_EQ(canvas.Pixel(x, y), expected) << "at " << x << "," << y << " for rect starting " << c.Rect.Left;
                lit += canvas.Lit(x, y);
            }
        // Guards against a case passing by drawing nothing.
        EXPECT_GT(lit, 0) << "rect starting " << c.Rect.Left;
    }
}

TEST(CanvasText, CharactersOutsidePrintableAsciiDrawAsOneQuestionMarkEach) {
    TTextCanvas question(60, 12);
    // Seven cells: each non-printable character in the other string stands where a question mark
    // stands here.
    question.Text({0, 0, 60, 12}, "a?b??c?");
    // The literal below is split before c because a hex escape takes every following hex digit,
    // and c is one.
    TTextCanvas others(60, 12);
    // A tab, a two-byte and a three-byte UTF-8 character, a control character, DEL.
    others.Text({0, 0, 60, 12}, "a\tb\xC3\xA4\xE2\x82\xAC" "c\x7F");
    EXPECT_EQ(others.Pixels(), question.Pixels());
    EXPECT_EQ(TextExtent("\x01\x7F\xFF"), TextExtent("???")) << "bytes that start no UTF-8 character";
}

TEST(CanvasText, BlendsWithTheColoursAlphaAndTheOpacity) {
    const TAlphaColor background = TAlphaColors::Blue;
    // Extracts one 8-bit channel: shift 16 gives red, shift 0 gives blue.
    const auto channel = [](TAlphaColor c, int shift) { return static_cast<int>(c >> shift & 0xFFu); };
    // Coverage is the colour's alpha / 255 times the opacity, capped at 1. Alpha 0x80 is about
    // 0.502, giving red 128 and blue 127; halved to about 0.251, it gives red 64 and blue 191.
    const struct {
        TAlphaColor Color;
        float Opacity;
        int Red, Blue; // of a lit pixel over blue
    } cases[] = {
        {TAlphaColors::Red, 1.0f, 255, 0},
        {TAlphaColors::Red, 0.5f, 128, 128},
        {0x80FF0000u, 1.0f, 128, 127},
        {0x80FF0000u, 0.5f, 64, 191},
        {TAlphaColors::Red, 7.0f, 255, 0}, // more than opaque is opaque
    };
    for (const auto& c : cases) {
        TBitmapCanvas canvas(8, 10);
        ASSERT_TRUE(canvas.BeginScene());
        canvas.Clear(background);
        canvas.FillText({0, 0, 8, 10}, "|", c.Color, c.Opacity);
        canvas.EndScene();
        // (2, 3) lies on the bar glyph.
        const TAlphaColor lit = canvas.Bitmap().GetPixel(2, 3);
        EXPECT_NEAR(channel(lit, 16), c.Red, 1) << std::hex << c.Color << " at " << c.Opacity;
        EXPECT_NEAR(channel(lit, 0), c.Blue, 1) << std::hex << c.Color << " at " << c.Opacity;
        EXPECT_EQ(canvas.Bitmap().GetPixel(1, 3), background) << "beside the bar";
    }
    // Zero opacity or a colour with zero alpha must leave every pixel at the black background.
    for (const auto& [color, opacity] : {std::pair{TAlphaColors::Red, 0.0f}, std::pair{0x00FF0000u, 1.0f}}) {
        TTextCanvas canvas(8, 10);
        canvas.Text({0, 0, 8, 10}, "|", color, opacity);
        EXPECT_TRUE(canvas.LitBounds().IsEmpty()) << "nothing to see: " << std::hex << color << " at " << opacity;
    }
}

TEST(CanvasText, MisuseGetsErrorsThatSayWhatToFix) {
    TBitmapCanvas canvas(8, 8);
    try {
        canvas.FillText({0, 0, 8, 8}, "a", TAlphaColors::White, 1.0f);
        FAIL() << "text outside a scene";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "TCanvas.FillText: drawing outside a scene (call BeginScene first)");
    }
    ASSERT_TRUE(canvas.BeginScene());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Rectangles with NaN or infinite coordinates are refused.
    for (const TRectF rect : {TRectF(nan, 0, 8, 8), TRectF(0, 0, inf, 8), TRectF(-inf, -inf, inf, inf)}) {
        EXPECT_THROW(canvas.FillText(rect, "a", TAlphaColors::White, 1.0f), Exception);
    }
    // Empty text and a zero-width rectangle are accepted without raising.
    canvas.FillText({0, 0, 8, 8}, "", TAlphaColors::White, 1.0f);
    canvas.FillText({5, 5, 5, 8}, "a", TAlphaColors::White, 1.0f);
    canvas.EndScene();
}

} // namespace
