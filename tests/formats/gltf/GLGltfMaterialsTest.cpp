// glTF materials drawn as their files describe them: the emissive image scaling the emissive
// colour, vertex colours multiplying the base colour, a texture reading the set it names through
// its KHR_texture_transform, and sRGB images decoded into linear colour. Each case draws one quad
// facing the camera and reads its quarters back.
#include "formats/gltf/GLGltfScene.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>

namespace velodra {
namespace {

// A PNG of rows of colours (0xAARRGGBB), the first row at the top, each colour a block of 4x4
// pixels (so that filtering blends nothing at the blocks' middles).
std::string Png(const std::vector<std::vector<TAlphaColor>>& ARows) {
    constexpr int Block = 4;
    TBitmap bitmap(static_cast<int>(ARows[0].size()) * Block, static_cast<int>(ARows.size()) * Block);
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            bitmap.SetPixel(x, y, ARows[static_cast<std::size_t>(y / Block)][static_cast<std::size_t>(x / Block)]);
    std::ostringstream png;
    bitmap.SaveToStream(png, ".png", TBitmapSaveParams{90});
    return png.str();
}

constexpr TAlphaColor Red = 0xFFFF0000u, Green = 0xFF00FF00u, Blue = 0xFF0000FFu, White = 0xFFFFFFFFu, Black = 0xFF000000u;

// A quad of glTF x, y -1..1 facing +Z (the camera), u = (x + 1) / 2 and v = (1 - y) / 2, with
// material 0 as AMaterial writes it, its images, and optionally COLOR_0 and TEXCOORD_1.
struct TQuad {
    std::string Material{};
    std::vector<std::string> Images{}; // PNGs; texture i shows image i
    std::vector<float> Colors{};       // RGB per vertex, or none
    std::vector<float> TexCoords0 = {0, 1, 1, 1, 0, 0, 1, 0};
    std::vector<float> TexCoords1{};

    test::TGltfWriter File() const {
        test::TGltfWriter w;
        auto number = [](int AValue) { return std::to_string(AValue); };
        const std::vector<float> positions = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
        const std::vector<float> normals = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
        const std::vector<std::uint16_t> indices = {0, 1, 3, 0, 3, 2};
        std::string attributes = "\"POSITION\":" + number(w.AddFloats(positions, "VEC3")) +
                                 ",\"NORMAL\":" + number(w.AddFloats(normals, "VEC3")) +
                                 ",\"TEXCOORD_0\":" + number(w.AddFloats(TexCoords0, "VEC2"));
        if (!TexCoords1.empty()) attributes += ",\"TEXCOORD_1\":" + number(w.AddFloats(TexCoords1, "VEC2"));
        if (!Colors.empty()) attributes += ",\"COLOR_0\":" + number(w.AddFloats(Colors, "VEC3"));
        const int index = w.AddIntegers(indices, test::TGltfWriter::UnsignedShort, "SCALAR");
        std::string textures;
        for (std::size_t i = 0; i < Images.size(); ++i) {
            w.AddImageView(Images[i], "image/png");
            textures += std::string(i ? "," : "") + "{\"source\":" + number(static_cast<int>(i)) + ",\"sampler\":0}";
        }
        w.Members["scene"] = "0";
        w.Members["scenes"] = "[{\"nodes\":[0]}]";
        w.Members["nodes"] = "[{\"name\":\"Quad\",\"mesh\":0}]";
        w.Members["meshes"] = "[{\"primitives\":[{\"attributes\":{" + attributes + "},\"indices\":" + number(index) +
                              ",\"material\":0}]}]";
        w.Members["materials"] = "[" + Material + "]";
        if (!Images.empty()) {
            w.Members["textures"] = "[" + textures + "]";
            w.Members["samplers"] = "[{\"wrapS\":33071,\"wrapT\":33071}]";
        }
        return w;
    }
};

struct TQuarters {
    TAlphaColor TopLeft, TopRight, BottomLeft, BottomRight;
};

class GLGltfMaterials : public test::GLGltfScene {
protected:
    // The quad drawn, read at the middles of its quarters (glTF x, y = +-0.5).
    TQuarters Draw(const TQuad& AQuad, const std::string& AName) {
        LoadModel(AQuad.File(), "quad");
        if (!Model) return {};
        const TBitmap& frame = Scene->Frame("-" + AName);
        // The design camera at (0, 0, -5) looks along +Z; glTF's +Y shows as up.
        const float pixelsPerUnit = (Height / 2.0f) / std::tan(DegToRad(45.0f) / 2.0f) / 5.0f;
        auto at = [&](float AX, float AY) {
            return frame.GetPixel(static_cast<int>(std::lround(Width / 2.0f + AX * pixelsPerUnit)),
                                  static_cast<int>(std::lround(Height / 2.0f - AY * pixelsPerUnit)));
        };
        return {at(-0.5f, 0.5f), at(0.5f, 0.5f), at(-0.5f, -0.5f), at(0.5f, -0.5f)};
    }
};

int R(TAlphaColor C) { return static_cast<int>((C >> 16) & 0xFF); }
int G(TAlphaColor C) { return static_cast<int>((C >> 8) & 0xFF); }
int B(TAlphaColor C) { return static_cast<int>(C & 0xFF); }
// Mostly one primary: that channel bright, the others dark.
bool Mostly(TAlphaColor C, int AChannel) {
    const int c[3] = {R(C), G(C), B(C)};
    for (int i = 0; i < 3; ++i)
        if (i == AChannel ? c[i] < 120 : c[i] > 60) return false;
    return true;
}
bool IsRed(TAlphaColor C) { return Mostly(C, 0); }
bool IsGreen(TAlphaColor C) { return Mostly(C, 1); }
bool IsBlue(TAlphaColor C) { return Mostly(C, 2); }
bool IsWhite(TAlphaColor C) { return R(C) > 200 && G(C) > 200 && B(C) > 200; }

TEST_F(GLGltfMaterials, DrawTheirFilesColours) {
    const std::string redAndBlue = Png({{Red, Blue}});
    const std::string fourColours = Png({{Red, Blue}, {Green, White}});
    const struct {
        const char* Name;
        TQuad Quad;
        std::function<void(const TQuarters&)> Check;
    } cases[] = {
        // A helmet's lamps: emissive factor one, its image black but for the right half; the
        // rest shows the base colour.
        {"EmissiveImage",
         {.Material = "{\"pbrMetallicRoughness\":{\"baseColorFactor\":[0.8,0,0,1]},\"emissiveFactor\":[1,1,1],"
                      "\"emissiveTexture\":{\"index\":0}}",
          .Images = {Png({{Black, White}})}},
         [](const TQuarters& AQ) {
             EXPECT_TRUE(IsRed(AQ.TopLeft)) << std::hex << AQ.TopLeft;
             EXPECT_TRUE(IsRed(AQ.BottomLeft)) << std::hex << AQ.BottomLeft;
             EXPECT_TRUE(IsWhite(AQ.TopRight)) << std::hex << AQ.TopRight;
             EXPECT_TRUE(IsWhite(AQ.BottomRight)) << std::hex << AQ.BottomRight;
         }},
        {"VertexColours",
         {.Material = "{\"pbrMetallicRoughness\":{\"baseColorFactor\":[1,1,1,1]}}", .Colors = {0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0}},
         [](const TQuarters& AQ) {
             EXPECT_TRUE(IsGreen(AQ.TopLeft)) << std::hex << AQ.TopLeft;
             EXPECT_TRUE(IsGreen(AQ.BottomRight)) << std::hex << AQ.BottomRight;
         }},
        // The first set reads the red texel everywhere; the texture names the second, which
        // spans the image.
        {"SecondSet",
         {.Material = "{\"pbrMetallicRoughness\":{\"baseColorTexture\":{\"index\":0,\"texCoord\":1}}}",
          .Images = {redAndBlue},
          .TexCoords0 = {0.25f, 0.5f, 0.25f, 0.5f, 0.25f, 0.5f, 0.25f, 0.5f},
          .TexCoords1 = {0, 1, 1, 1, 0, 0, 1, 0}},
         [](const TQuarters& AQ) {
             EXPECT_TRUE(IsRed(AQ.TopLeft)) << std::hex << AQ.TopLeft;
             EXPECT_TRUE(IsBlue(AQ.TopRight)) << std::hex << AQ.TopRight;
         }},
        // Half the width, moved by a half: only the image's right (blue) half shows.
        {"TextureTransform",
         {.Material = "{\"pbrMetallicRoughness\":{\"baseColorTexture\":{\"index\":0,\"extensions\":{\"KHR_texture_transform\":"
                      "{\"offset\":[0.5,0],\"scale\":[0.5,1]}}}}}",
          .Images = {redAndBlue}},
         [](const TQuarters& AQ) {
             EXPECT_TRUE(IsBlue(AQ.TopLeft)) << std::hex << AQ.TopLeft;
             EXPECT_TRUE(IsBlue(AQ.TopRight)) << std::hex << AQ.TopRight;
         }},
        // A quarter turn and an offset of (0, 1): u' = v, v' = 1 - u. The quad's top left
        // (0, 0) reads the image's bottom left, its top right (1, 0) the top left.
        {"TextureTransformRotated",
         {.Material = "{\"pbrMetallicRoughness\":{\"baseColorTexture\":{\"index\":0,\"extensions\":{\"KHR_texture_transform\":"
                      "{\"offset\":[0,1],\"rotation\":1.5707963}}}}}",
          .Images = {fourColours}},
         [](const TQuarters& AQ) {
             EXPECT_TRUE(IsGreen(AQ.TopLeft)) << std::hex << AQ.TopLeft;
             EXPECT_TRUE(IsRed(AQ.TopRight)) << std::hex << AQ.TopRight;
             EXPECT_TRUE(IsWhite(AQ.BottomLeft)) << std::hex << AQ.BottomLeft;
             EXPECT_TRUE(IsBlue(AQ.BottomRight)) << std::hex << AQ.BottomRight;
         }},
        // An sRGB grey of 128 is 0.22 in linear values; half of it, written as sRGB, is 93 (64
        // were the image's values taken as they are).
        {"SrgbImage",
         {.Material = "{\"pbrMetallicRoughness\":{\"baseColorFactor\":[0,0,0,1]},\"emissiveFactor\":[0.5,0.5,0.5],"
                      "\"emissiveTexture\":{\"index\":0}}",
          .Images = {Png({{0xFF808080u}})}},
         [](const TQuarters& AQ) {
             for (const TAlphaColor c : {AQ.TopLeft, AQ.BottomRight}) {
                 EXPECT_NEAR(R(c), 93, 5) << std::hex << c;
                 EXPECT_EQ(R(c), G(c)) << std::hex << c;
                 EXPECT_EQ(R(c), B(c)) << std::hex << c;
             }
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Check(Draw(c.Quad, c.Name));
    }
}

} // namespace
} // namespace velodra
