// Texture creation, upload and read-back on the GPU, per pixel format, plus the bad-input paths.
#include "GLTestSupport.hpp"

#include "../platform/TestSupport.hpp"
#include "platform/sys/Folders.hpp"

#include <fstream>
#include <numeric>
#include <sstream>

namespace velodra::test {

namespace {

// One row of the format table. Components, Format and DataType go into the bitmap's setup block.
// BytesPerPixel must agree with them, because the test multiplies it by the 5 x 3 pixels to size
// the upload. Name becomes the suffix of the instantiated test's name.
struct TFormatCase {
    const char* Name;
    TPixelFormatEx Components;
    TPixelFormatEx Format;
    TVelodraTextureDataType DataType;
    int BytesPerPixel;
};

// Fills ASize bytes with (i * 7 + ASeed) & 0x7F, so neighbouring bytes differ and a shifted row or
// a dropped byte shows up as a mismatch. With seed 3 the bytes run 3, 10, 17, 24 and so on,
// wrapping at 128, so every byte stays in 0..127.
std::vector<std::uint8_t> Pattern(std::size_t ASize, int ASeed) {
    std::vector<std::uint8_t> bytes(ASize);
    for (std::size_t i = 0; i < ASize; ++i) bytes[i] = static_cast<std::uint8_t>((i * 7 + static_cast<std::size_t>(ASeed)) & 0x7F);
    return bytes;
}

} // namespace

class GLTextureFormatTest : public GLTest, public ::testing::WithParamInterface<TFormatCase> {};

// The UploadSize assertion stops the case before the upload if the texture's own size for the
// format disagrees with BytesPerPixel. For RGB8 that size is 5 * 3 * 3 = 45 bytes, 15 per row,
// which is not a multiple of 4. The read-back of level 0 must then equal the uploaded bytes
// exactly.
TEST_P(GLTextureFormatTest, UploadsAndReadsBackEveryByte) {
    const TFormatCase& c = GetParam();
    TVelodraTextureBitmap bitmap(5, 3); // odd width: rows are not 4-byte aligned for small pixels
    bitmap.BeginSetup();
    bitmap.SetComponents(c.Components);
    bitmap.SetFormat(c.Format);
    bitmap.SetDataType(c.DataType);
    bitmap.EndSetup();
    const std::vector<std::uint8_t> data = Pattern(static_cast<std::size_t>(5 * 3 * c.BytesPerPixel), 3);
    ASSERT_EQ(bitmap.GetVelodraTexture().UploadSize(), data.size());
    bitmap.UpdateBuffer(data);
    EXPECT_EQ(bitmap.GetVelodraTexture().RequestTextureData(0), data);
}

// BytesPerPixel is the channel count times the channel size: RGBA16F with half floats gives 4 * 2
// = 8, RGBA32F gives 4 * 4 = 16, and R32UI gives 4. The last lambda names each instance after its
// Name.
INSTANTIATE_TEST_SUITE_P(
    Formats, GLTextureFormatTest,
    ::testing::Values(TFormatCase{"RGBA8", TPixelFormatEx::RGBA8, TPixelFormatEx::BGRA, TVelodraTextureDataType::dtUnsignedByte, 4},
                      TFormatCase{"R8", TPixelFormatEx::R8, TPixelFormatEx::R, TVelodraTextureDataType::dtUnsignedByte, 1},
                      TFormatCase{"RG8", TPixelFormatEx::RG8, TPixelFormatEx::RG, TVelodraTextureDataType::dtUnsignedByte, 2},
                      TFormatCase{"RGB8", TPixelFormatEx::RGB8, TPixelFormatEx::BGR, TVelodraTextureDataType::dtUnsignedByte, 3},
                      TFormatCase{"R32F", TPixelFormatEx::R32F, TPixelFormatEx::R, TVelodraTextureDataType::dtFloat, 4},
                      TFormatCase{"RGBA16F", TPixelFormatEx::RGBA16F, TPixelFormatEx::RGBA, TVelodraTextureDataType::dtHalfFloat, 8},
                      TFormatCase{"RGBA32F", TPixelFormatEx::RGBA32F, TPixelFormatEx::RGBA, TVelodraTextureDataType::dtFloat, 16},
                      TFormatCase{"R32UI", TPixelFormatEx::R32UI, TPixelFormatEx::RedInteger, TVelodraTextureDataType::dtUnsignedInt, 4},
                      TFormatCase{"RGBA8UI", TPixelFormatEx::RGBA8UI, TPixelFormatEx::RGBAInteger, TVelodraTextureDataType::dtUnsignedByte, 4}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// The 2 x 2 x 3 texture is first zeroed as a whole, and then slice 1 alone is overwritten, so any
// non-zero byte outside that slice shows a write past its bounds. Slice index 3 is one past the
// last slice of a depth of 3, and a buffer one byte short of a layer must be refused as well.
TEST_F(GLTest, A3DSliceUploadWritesOnlyThatSlice) {
    TVelodraTextureBitmap bitmap;
    bitmap.BeginSetup();
    bitmap.SetKind(TVelodraTextureKind::Texture3D);
    bitmap.Set3DSize(2, 2, 3);
    bitmap.EndSetup();
    // One slice holds 2 x 2 pixels at 4 bytes each, which is 16 bytes, so the whole texture is 48
    // bytes.
    const std::size_t layer = 2 * 2 * 4;
    bitmap.UpdateBuffer(std::vector<std::uint8_t>(layer * 3, 0));
    bitmap.Update3DSlice(1, std::vector<std::uint8_t>(layer, 0xAB));
    const auto data = bitmap.GetVelodraTexture().RequestTextureData(0);
    ASSERT_EQ(data.size(), layer * 3);
    // Byte i belongs to slice i / 16, so bytes 16..31 are slice 1 and must read 0xAB, and all
    // other bytes must read 0.
    for (std::size_t i = 0; i < data.size(); ++i)
        ASSERT_EQ(data[i], i / layer == 1 ? 0xAB : 0) << "byte " << i;
    EXPECT_THROW(bitmap.Update3DSlice(3, std::vector<std::uint8_t>(layer, 0)), EArgumentOutOfRangeException);
    EXPECT_THROW(bitmap.Update3DSlice(0, std::vector<std::uint8_t>(layer - 1, 0)), EArgumentOutOfRangeException);
}

// Every mip level of an image texture has its own size, so the texture is complete.
TEST_F(GLTest, AnImageTextureWithMipLevelsHalvesEachLevel) {
    TVelodraTexture texture;
    texture.SetKind(TVelodraTextureKind::ImageTexture3D);
    texture.SetSize(8, 4);
    texture.SetDepth(2);
    texture.SetMipMapLevels(3);
    texture.Initialize();
    ASSERT_NE(texture.Handle(), 0u);
    glBindTexture(GL_TEXTURE_3D, texture.Handle());
    // Each level halves every dimension, rounding down and never going below 1: 8 x 4 x 2, then 4
    // x 2 x 1, then 2 x 1 x 1, where the depth stays at 1 instead of dropping to 0.
    const int expected[3][3] = {{8, 4, 2}, {4, 2, 1}, {2, 1, 1}};
    for (int level = 0; level < 3; ++level) {
        GLint w = 0, h = 0, d = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_3D, level, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_3D, level, GL_TEXTURE_HEIGHT, &h);
        glGetTexLevelParameteriv(GL_TEXTURE_3D, level, GL_TEXTURE_DEPTH, &d);
        EXPECT_EQ(w, expected[level][0]) << "level " << level;
        EXPECT_EQ(h, expected[level][1]) << "level " << level;
        EXPECT_EQ(d, expected[level][2]) << "level " << level;
    }
    GLint maxLevel = 0;
    // The maximum level is the mip count minus one: 3 - 1 = 2.
    glGetTexParameteriv(GL_TEXTURE_3D, GL_TEXTURE_MAX_LEVEL, &maxLevel);
    EXPECT_EQ(maxLevel, 2);
    glBindTexture(GL_TEXTURE_3D, 0);
}

// The shader multiplies the sampled colour by the vertex colour, which is white. Pixel (3, 3) lies
// inside the quad that covers the whole view, so it must come out as the bitmap's clear colour.
TEST_F(GLTest, ABitmapTextureIsSampledAsDrawn) {
    TVelodraContext& context = MakeContext(8, 8);
    TTextureBitmap image(2, 2);
    image.Clear(0xFF20C040u);
    image.UpdateTexture();
    ASSERT_NE(image.Texture().Handle(), 0u);
    TContextShader vs(TContextShaderKind::VertexShader, "tex.vs", {GLSL(PassThroughVertexShader())});
    TContextShader ps(TContextShaderKind::PixelShader, "tex.ps",
                      {GLSL("#version 430\nuniform sampler2D _image;\nin vec4 v_Color;\nout vec4 o;\n"
                            "void main() { o = texture(_image, vec2(0.5)) * v_Color; }\n",
                            {{"image", TContextShaderVariableKind::Texture}})});
    struct TImageMaterial : TCustomMaterial {
        using TCustomMaterial::TCustomMaterial;
        TTexture* Image = nullptr;
        void DoApply(TContext3D& AContext) override {
            TCustomMaterial::DoApply(AContext);
            AContext.SetShaderVariable("image", Image);
        }
    } material(&vs, &ps);
    material.Image = &image.Texture();
    TVertexBuffer vertices(PositionColor());
    TIndexBuffer quad(0, TIndexFormat::UInt16);
    AddQuad(vertices, quad, -1, -1, 1, 1, TAlphaColors::White);
    ASSERT_TRUE(context.BeginSceneRendering());
    context.DrawTriangles(vertices, quad, &material, 1);
    context.EndSceneRendering();
    EXPECT_EQ(Pixel(ReadFrame(), 3, 3), 0xFF20C040u);
}

// Both sizes, a zero width and a width of 1 << 20, must fail Initialize with the same message and
// leave the handle at 0. The report goes into the temporary app-data folder, and TRestore resets
// that folder on scope exit, also when an assertion returns early.
TEST_F(GLTest, ATextureThatCannotBeMadeRaisesWritesTheReportAndKeepsNoName) {
    TTempFolder folder;
    SetCommonAppDataFolder(folder.File(""));
    struct TRestore {
        ~TRestore() { SetCommonAppDataFolder(""); }
    } restore;
    for (const TSize size : {TSize{0, 4}, TSize{1 << 20, 1}}) {
        auto texture = CreateVelodraTexture();
        texture->SetSize(size.Width, size.Height);
        EXPECT_EQ(MessageOf([&] { texture->Initialize(); }),
                  "Textur für 'TOpenGLVelodraTexture (Error = 1281) internal-format=RGBA8, format=BGRA, "
                  "type=dtUnsignedByte' kann nicht erstellt werden.");
        EXPECT_EQ(texture->Handle(), 0u);
    }
    // The file is opened in binary mode so that the "\r\n" searched for below reads back
    // unchanged.
    std::ifstream report(folder.File("velodra3d.context.log"), std::ios::binary);
    std::stringstream text;
    text << report.rdbuf();
    // rfind with position 0 can only match at the start, so the report must begin with the error
    // line.
    EXPECT_EQ(text.str().rfind("Error: Textur für 'TOpenGLVelodraTexture (Error = 1281)", 0), 0u);
    EXPECT_NE(text.str().find("\r\nMaxDrawBuffers: "), std::string::npos);
}

TEST_F(GLTest, PixelStateSetsTheRowLengthForPaddedRows) {
    TVelodraContext::SetPixelState(10, 4, 0, 64, 4);
    GLint rowLength = 0, alignment = 0;
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(rowLength, 16);
    EXPECT_EQ(alignment, 4);
    // Unsetting must bring GL_UNPACK_ROW_LENGTH back to 0, which GL reads as rows packed at the
    // upload's own width.
    TVelodraContext::UnsetPixelState();
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
    EXPECT_EQ(rowLength, 0);
}

// Only the square face is stored. SetAttachedCubeMapFace selects NegativeY, so the read-back
// returns that face: 16 * 16 * 4 = 1024 bytes. Its first byte is the clear colour's lowest byte,
// 0x33, and its third byte is 0x11.
TEST_F(GLTest, CubeMapFacesMustBeSquarePowersOfTwo) {
    TVelodraTextureBitmap cube;
    cube.SetKind(TVelodraTextureKind::CubeMap);
    TBitmap wide(32, 16);
    EXPECT_EQ(MessageOf([&] { cube.UpdateCubeMapFace(TVelodraCubeMapFace::PositiveX, wide); }),
              "Invalid cube map face texture size! Cubemap texture needs to be even and dimension must be a power of 2 (2^x).");
    TBitmap face(16, 16);
    face.Clear(0xFF112233u);
    cube.UpdateCubeMapFace(TVelodraCubeMapFace::NegativeY, face);
    cube.SetAttachedCubeMapFace(TVelodraCubeMapFace::NegativeY);
    const auto data = cube.GetVelodraTexture().RequestTextureData(0);
    ASSERT_EQ(data.size(), 16u * 16u * 4u);
    EXPECT_EQ(data[0], 0x33);
    EXPECT_EQ(data[2], 0x11);
}

} // namespace velodra::test
