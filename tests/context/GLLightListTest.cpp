// The context's one light list: shader records, read by the framework as light descriptions.
#include "GLTestSupport.hpp"

#include "../platform/TestSupport.hpp"

namespace velodra::test {

namespace {

// Builds a description whose spot exponent is a tenth of the cut-off (180 gives 18, 30 gives 3, 90
// gives 9), so every light differs from the others in each checked field except the shared
// direction, and a field read from the wrong record or slot shows up.
TLightDescription Description(TLightType AType, TAlphaColor AColor, bool AEnabled, float ACutOff, TPoint3D APosition) {
    TLightDescription d;
    d.LightType = AType;
    d.Color = AColor;
    d.Enabled = AEnabled;
    d.SpotCutOff = ACutOff;
    d.SpotExponent = ACutOff / 10;
    d.Position = APosition;
    d.Direction = {0, 0, 1};
    return d;
}

// Each field is compared on its own; the spot values use EXPECT_FLOAT_EQ because they come back
// from the shader records as floats, while colour, position and direction must compare exactly.
void ExpectSameDescription(const TLightDescription& AActual, const TLightDescription& AExpected) {
    EXPECT_EQ(AActual.LightType, AExpected.LightType);
    EXPECT_EQ(AActual.Color, AExpected.Color);
    EXPECT_EQ(AActual.Enabled, AExpected.Enabled);
    EXPECT_FLOAT_EQ(AActual.SpotCutOff, AExpected.SpotCutOff);
    EXPECT_FLOAT_EQ(AActual.SpotExponent, AExpected.SpotExponent);
    EXPECT_EQ(AActual.Position, AExpected.Position);
    EXPECT_EQ(AActual.Direction, AExpected.Direction);
}

} // namespace

TEST_F(GLTest, TheLightListHoldsShaderRecordsAndShowsThemAsDescriptions) {
    TVelodraContext& context = MakeContext(4, 4);
    const TContext3D& framework = context;
    // Colours whose channels must survive the trip through floats.
    const TLightDescription descriptions[] = {
        Description(TLightType::Point, 0xFF102030u, true, 180, {0, 0, -5}),
        Description(TLightType::Spot, 0x80FF7F01u, false, 30, {1, -2, 3}),
        Description(TLightType::Directional, 0x00000000u, true, 90, {-1, 0, 0}),
    };
    // Three framework descriptions go in first and an engine light built from the first
    // description goes in fourth, so one list holds both kinds and the count must come to 4.
    for (const auto& d : descriptions) context.AddLight(d);
    TVelodraShaderLight engineLight = TVelodraShaderLight::Create(descriptions[0]);
    engineLight.Intensity = 3;
    engineLight.Ambient = TAlphaColorF(0.25f, 0.5f, 0.75f, 1);
    context.AddLight(engineLight);

    ASSERT_EQ(framework.LightCount(), 4);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ExpectSameDescription(framework.GetLightDescription(i), descriptions[i]);
    }
    // What only an engine light has stays in the list.
    EXPECT_FLOAT_EQ(context.ShaderLights()[3].Intensity, 3.0f);
    EXPECT_FLOAT_EQ(context.ShaderLights()[3].Ambient.G, 0.5f);

    // Removing index 1 shifts the later records down: the directional light moves from 2 to 1 and
    // the engine light from 3 to 2, and the count drops to 3 before the out-of-range removals run.
    context.RemoveLight(1);
    context.RemoveLight(4); // outside: nothing happens
    context.RemoveLight(-1);
    ASSERT_EQ(framework.LightCount(), 3);
    ExpectSameDescription(framework.GetLightDescription(1), descriptions[2]);
    EXPECT_FLOAT_EQ(context.ShaderLights()[2].Intensity, 3.0f);
    // Index 3 equals the new count, so it is one past the end; the message names both the index
    // asked for and the count held.
    EXPECT_EQ(MessageOf([&] { (void)framework.GetLightDescription(3); }),
              "TContextOpenGLWindows.GetLightDescription: light 3 does not exist (the context holds 3 lights)");
    EXPECT_THROW((void)framework.GetLightDescription(-1), EArgumentOutOfRangeException);

    // Clearing empties the framework's count and the engine's records together, because they are
    // the same list.
    context.ClearLights();
    EXPECT_EQ(framework.LightCount(), 0);
    EXPECT_TRUE(context.ShaderLights().empty());
}

} // namespace velodra::test
