// Value types, tables and helpers of the render context that need no GPU.
#include "../platform/TestSupport.hpp"
#include "context/Context.hpp"
#include "context/PixelFormatEx.hpp"
#include "context/TextureBitmap.hpp"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cmath>

namespace velodra::test {

using BF = TBlendFactor;
using BE = TBlendEquationFunc;

TEST(BlendSetting, ConstructorsFillTheFactorsTheirWay) {
    struct TCase {
        TBlendSetting Setting;
        bool Enabled;
        BE Func;
        BF ColorSource, ColorDest, AlphaSource, AlphaDest;
    };
    // Create() with no arguments is enabled and additive, with colour one / one minus source
    // colour and alpha one / one minus source alpha; Create(false) keeps those factors and only
    // turns blending off. The four-argument form uses its one source/destination pair for both
    // colour and alpha.
    const TCase cases[] = {
        {TBlendSetting::Create(), true, BE::befAdd, BF::bfOne, BF::bfOneMinusSrcColor, BF::bfOne, BF::bfOneMinusSrcAlpha},
        {TBlendSetting::CreateForFMX(), true, BE::befAdd, BF::bfOne, BF::bfOneMinusSrcAlpha, BF::bfOne, BF::bfOneMinusSrcAlpha},
        {TBlendSetting::Create(false), false, BE::befAdd, BF::bfOne, BF::bfOneMinusSrcColor, BF::bfOne, BF::bfOneMinusSrcAlpha},
        {TBlendSetting::Create(true, BE::befMax, BF::bfSrcAlpha, BF::bfZero, BF::bfDstColor, BF::bfOne), true, BE::befMax,
         BF::bfSrcAlpha, BF::bfZero, BF::bfDstColor, BF::bfOne},
        {TBlendSetting::Create(true, BE::befSubtract, BF::bfDstAlpha, BF::bfSrcColor), true, BE::befSubtract,
         BF::bfDstAlpha, BF::bfSrcColor, BF::bfDstAlpha, BF::bfSrcColor},
    };
    // Each case checks all seven fields, so a factory that fills one factor from the wrong
    // argument fails here.
    for (const TCase& c : cases) {
        EXPECT_EQ(c.Setting.Enabled, c.Enabled);
        EXPECT_EQ(c.Setting.Func, c.Func);
        EXPECT_EQ(c.Setting.AlphaFunc, c.Func) << "the alpha equation follows the colour equation";
        EXPECT_EQ(c.Setting.ColorSource, c.ColorSource);
        EXPECT_EQ(c.Setting.ColorDest, c.ColorDest);
        EXPECT_EQ(c.Setting.AlphaSource, c.AlphaSource);
        EXPECT_EQ(c.Setting.AlphaDest, c.AlphaDest);
    }
    // The context's default equals the CreateForFMX form, which differs from Create() only in the
    // colour destination factor: one minus source alpha rather than one minus source colour.
    EXPECT_EQ(TVelodraContext::GetDefaultBlending(), TBlendSetting::CreateForFMX());
}

TEST(ShaderLight, IsMadeFromALightDescription) {
    TLightDescription spot;
    spot.LightType = TLightType::Spot;
    spot.Color = TAlphaColors::Red;
    spot.SpotCutOff = 60;
    spot.SpotExponent = 2;
    spot.Position = {1, 2, 3};
    spot.Direction = {0, 0, 1};
    const TVelodraShaderLight l = TVelodraShaderLight::Create(spot);
    // A spot light is the integer 2 in the shader-side record.
    EXPECT_EQ(l.LightType, 2);
    EXPECT_TRUE(l.IsEnabled());
    // Position and direction both gain a fourth component of 1.
    EXPECT_EQ(l.Position, TVector3D(1, 2, 3, 1));
    EXPECT_EQ(l.Direction, TVector3D(0, 0, 1, 1));
    // The light's colour becomes the diffuse term in floats (red gives 1, 0, 0, 1); ambient comes
    // out black and specular white.
    EXPECT_EQ(l.Diffuse, TAlphaColorF(1, 0, 0, 1));
    EXPECT_EQ(l.Ambient, TAlphaColorF(0, 0, 0, 1));
    EXPECT_EQ(l.Specular, TAlphaColorF(1, 1, 1, 1));
    EXPECT_EQ(l.Scattering, TVector3D(0.1f, 0.0034f, 1.0f, 0.84f));
    // A cutoff of 60 degrees gives cos 60° = 0.5; computed in float, so it is compared with a
    // tolerance.
    EXPECT_NEAR(l.SpotCosCutoff, 0.5f, 1e-6f);
    EXPECT_EQ(l.ConstantAttenuation, 1);
    EXPECT_EQ(l.Intensity, 1);
    // Converting back keeps the type, the colour and the position given at the start.
    const TLightDescription back = l.ToLightDescription();
    EXPECT_EQ(back.LightType, TLightType::Spot);
    EXPECT_EQ(back.Color, TAlphaColors::Red);
    EXPECT_EQ(back.Position, spot.Position);
}

TEST(PixelFormatEx, TablesAndConversions) {
    using F = TPixelFormatEx;
    EXPECT_EQ(TPixelFormatExHelper::CompatibleFormat(F::RGBA8, F::BGRA), F::BGRA);
    EXPECT_EQ(TPixelFormatExHelper::CompatibleFormat(F::R8, F::BGRA), F::R);
    EXPECT_EQ(TPixelFormatExHelper::CompatibleFormat(F::R8, F::RG), F::RG);
    // RGBA8 exists only in the extended enum, so converting it throws with a message naming it,
    // while RGBA32F has a counterpart in TPixelFormat.
    EXPECT_EQ(MessageOf([] { TPixelFormatExHelper::ToPixelFormat(F::RGBA8); }),
              "failed to convert to TPixelFormat: RGBA8 is only valid in TPixelFormatEx");
    EXPECT_EQ(TPixelFormatExHelper::ToPixelFormat(F::RGBA32F), TPixelFormat::RGBA32F);
    // Depth-stencil pixels take what OpenGL transfers for them.
    EXPECT_EQ(TPixelFormatExHelper::BytesPerPixel(F::Depth24Stencil8), 4);
    // 32-bit float depth plus 8-bit stencil is moved by OpenGL in two 32-bit words, hence 8 bytes
    // rather than 5.
    EXPECT_EQ(TPixelFormatExHelper::BytesPerPixel(F::Depth32Stencil8), 8);
    EXPECT_EQ(TPixelFormatExHelper::BytesPerPixel(F::DepthStencil), 4);
    // Four unsigned 32-bit channels: 4 × 4 = 16 bytes.
    EXPECT_EQ(TPixelFormatExHelper::BytesPerPixel(F::RGBA32UI), 16);
    // RGBA16 maps to the half-float internal format, not to a normalised 16-bit one.
    EXPECT_EQ(TPixelFormatExHelper::ToValue(F::RGBA16), static_cast<std::uint32_t>(GL_RGBA16F));
    EXPECT_EQ(TPixelFormatExHelper::ToValue(F::Depth32Stencil8), static_cast<std::uint32_t>(GL_DEPTH32F_STENCIL8));
    // An unsigned integer internal format pairs with the integer transfer format, which OpenGL
    // requires for integer textures.
    EXPECT_EQ(TPixelFormatExHelper::GetCorrespondingFormat(F::RGB10_A2UI), F::RGBAInteger);
    EXPECT_EQ(TPixelFormatExHelper::GetCorrespondingDataType(F::RGBA16F), TVelodraTextureDataType::dtHalfFloat);
    // IsIntegerTexture takes a raw OpenGL enum rather than the extended format.
    EXPECT_TRUE(TPixelFormatExHelper::IsIntegerTexture(GL_R32UI));
    EXPECT_FALSE(TPixelFormatExHelper::IsIntegerTexture(GL_R32F));
    EXPECT_EQ(TPixelFormatExHelper::ToString(F::DepthStencil), "DepthStencil");
}

TEST(TextureBitmap, DefaultsFormatsAndUploadBuffer) {
    // A 4 × 2 bitmap, whose sizes give the buffer lengths worked out below.
    TVelodraTextureBitmap bitmap(4, 2);
    EXPECT_EQ(bitmap.Components(), TPixelFormatEx::RGBA8);
    EXPECT_EQ(bitmap.Format(), TPixelFormatEx::BGRA);
    EXPECT_EQ(bitmap.DataType(), TVelodraTextureDataType::dtUnsignedByte);
    EXPECT_EQ(bitmap.MinFilter, TTextureFilter::Linear);
    EXPECT_EQ(bitmap.WrapS, TTextureWrap::ClampToEdge);
    // RGBA8 is an internal format, not a transfer format, so SetFormat refuses it, while BGRA
    // passes.
    EXPECT_EQ(MessageOf([&] { bitmap.SetFormat(TPixelFormatEx::RGBA8); }), "invalid texture format");
    EXPECT_NO_THROW(bitmap.SetFormat(TPixelFormatEx::BGRA));
    EXPECT_TRUE(bitmap.Buffer().empty()) << "plain BGRA bytes are uploaded from the pixels";
    // One float channel takes as many bytes as a BGRA pixel: the buffer must still be made.
    bitmap.SetComponents(TPixelFormatEx::R32F);
    bitmap.SetFormat(TPixelFormatEx::R);
    bitmap.SetDataType(TVelodraTextureDataType::dtFloat);
    // 4 wide × 2 high × 4 bytes per float = 32 bytes.
    EXPECT_EQ(bitmap.Buffer().size(), 4u * 2u * 4u);
    bitmap.SetDataType(TVelodraTextureDataType::dtHalfFloat);
    // Half floats take 2 bytes each, so the buffer is rebuilt at 4 × 2 × 2 = 16 bytes.
    EXPECT_EQ(bitmap.Buffer().size(), 4u * 2u * 2u) << "a buffer of the wrong size is made again";
}

TEST(ContextHelpers, TextureIndexFromName) {
    // The index is the number after the exact lowercase prefix texture: texture12 gives 12, while
    // a missing prefix, no digits, trailing letters or a capital T all give 0.
    const std::pair<const char*, int> cases[] = {{"texture12", 12}, {"texture3", 3}, {"tex", 0}, {"texture", 0},
                                                 {"texture1a", 0},  {"Texture2", 0}};
    for (const auto& [name, index] : cases) EXPECT_EQ(TVelodraContext::TextureIndexFromName(name), index) << name;
}

TEST(ContextHelpers, CompileLogIsAnnotatedWithTheLinesItNames) {
    const std::string source = "line one\nline two\nline three\n";
    EXPECT_EQ(TVelodraContext::AnnotateCompileLog("ERROR: 0:2: 'x' : undeclared\n\nplain note", source),
              "\r\nERROR: 0:2: 'x' : undeclared\r\n\tline two\r\n\r\nplain note\r\n");
    EXPECT_EQ(TVelodraContext::AnnotateCompileLog("ERROR: 0:9: beyond", source), "\r\nERROR: 0:9: beyond\r\n");
}

} // namespace velodra::test
