// The fragment program as text: what each group of defines brings in and leaves out, the order of
// its sections, the lights loop, the outputs and their failures.
#include "FragmentShaderFixtures.hpp"
#include "MaterialsTestSupport.hpp"

#include "materials/GLSLColorFunctions.hpp"
#include "materials/GLSLFragmentNodes.hpp"
#include "materials/GLSLPrinting.hpp"
#include "platform/math/Points.hpp"
#include "platform/math/Vector3D.hpp"

#include <regex>

namespace velodra::test {

// Checks that the sections of a lit program appear in program order, from the version line through
// the declarations, the helper functions and the outputs to the body of main.
TEST(GLSLFragmentShader, PrintsItsSectionsInProgramOrder) {
    const std::string text = FragmentText({"LIGHTING"});
    const char* const parts[] = {"#version 430\r\n\r\n\r\n", "struct Light{", "struct Texture{", "struct Material{",
                                 "struct PassData{", "struct TLocals{", "uniform sampler2D _Texture0;",
                                 "uniform ShaderData{", "in TVaryingStruct vars;",
                                 "float GetDirLightDir(", "float GetPointLightDir(", "float GetSpotLightDir(",
                                 "float GetLightDir(", "float computeSpotFalloff(", "float getAttenuation(",
                                 "float lightComputeDiffuse(", "linearTosRGB", "float computeFog(",
                                 "void SurfaceShader(inout TLocals DATA)",
                                 "layout (location = 0) out vec4 o_Albedo;\r\n\r\n", "layout (location = 4) out vec3 o_Emissive;",
                                 "void main(){\r\n  TLocals LOCALS;\r\n", "  for(int i = 0; i < _LightsCount; i++){\r\n",
                                 "  SurfaceShader(LOCALS);\r\n", "o_Alpha = 1.0;\r\n  }\r\n}\r\n"};
    // Each part is searched for from where the previous one was found, so the list fixes the
    // order. Starting from found rather than past it lets two parts begin at the same place.
    std::size_t at = 0;
    for (const char* part : parts) {
        const auto found = text.find(part, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << part;
        at = found;
    }
    // Equal first and last positions mean the varying block is declared exactly once.
    EXPECT_EQ(text.find("in TVaryingStruct vars;"), text.rfind("in TVaryingStruct vars;"));
    // Matches any LF that follows a character other than CR. An LF as the very first character has
    // nothing before it and would not match.
    EXPECT_TRUE(std::regex_search(text, std::regex("[^\r]\n")) == false) << "every line ends with CR LF";
}

TEST(GLSLFragmentShader, WithoutLightingHasNoLightFunctionsLoopOrLightingLocals) {
    // These defines would bring in specular, Phong and shadow code if lighting were on. Without
    // LIGHTING, none of the light functions, the loop or the lighting locals may appear.
    const std::string text = FragmentText({"USE_SPECULAR", "PHONG", "SHADOW", "SHADOWMAPPING"});
    for (const char* absent : {"GetLightDir", "computeSpotFalloff", "getAttenuation", "lightComputeDiffuse",
                               "lightComputeSpecular", "for(", "LightDir;", "LOCALS.LightDir", "SceneAttenuation",
                               "LOCALS.Ambient", "SpecularColor", "ShadowSum", "Shading;", "LOCALS.Shading"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;
    // The unlit colour adds the emissive colour scaled by its alpha to the ambient, diffuse and
    // specular colours, and multiplies the sum by the base colour.
    EXPECT_NE(text.find("  LOCALS.SumColor = (_Material[0]._Emissive.rgb * _Material[0]._Emissive.a + _Material[0]._Ambient.rgb + "
                        "_Material[0]._Diffuse.rgb + _Material[0]._Specular.rgb) * LOCALS.BaseColor.rgb;\r\n"),
              std::string::npos);
}

TEST(GLSLFragmentShader, ShadingModelsPrintTheirSpecularFunctionOnly) {
    // Each model names one call that must be present and the other models' calls that must be
    // absent.
    const struct {
        const char* Model;
        const char* Present;
        std::vector<const char*> Absent;
    } cases[] = {
        {"LAMBERT", "lightComputeDiffuse(LOCALS.Normal, LOCALS.LightDir.xyz)", {"lightComputeSpecularPhong", "lightComputeSpecular(", "_Material[0]._Shininess > 0.001"}},
        {"PHONG", "lightComputeSpecularPhong(LOCALS.Normal, LOCALS.FragViewDir, LOCALS.LightDir.xyz, _Material[0]._Shininess)",
         {"lightComputeSpecular("}},
        {"BLINNPHONG", "lightComputeSpecular(LOCALS.Normal, LOCALS.FragViewDir, LOCALS.LightDir.xyz, _Material[0]._Shininess)",
         {"lightComputeSpecularPhong"}},
        {"PBR", "BRDF_specularGGX(pbr_F0", {"lightComputeDiffuse(LOCALS", "lightComputeSpecular", "LOCALS.Ambient += _Lights"}},
    };
    for (const auto& c : cases) {
        const std::string text = FragmentText({"LIGHTING", c.Model});
        EXPECT_NE(text.find(c.Present), std::string::npos) << c.Model;
        for (const char* absent : c.Absent) EXPECT_EQ(text.find(absent), std::string::npos) << c.Model << ": " << absent;
    }
    // LIGHTING with no model define is checked as Lambert: the specular term is assigned exactly
    // once, to 0.0.
    const std::string lambert = FragmentText({"LIGHTING"});
    EXPECT_EQ(CountOf(lambert, "LOCALS.Shading.y = "), 1u) << "Lambert leaves the specular term at 0.0";
    EXPECT_NE(lambert.find("    LOCALS.Shading.y = 0.0;\r\n"), std::string::npos);
}

TEST(GLSLFragmentShader, PrintsExactlyOneToneMapChosenByPrecedence) {
    // Indexed in step with ToneMappingDefines, so both lists must keep the same order; each entry
    // is a line found only in that define's toneMap body.
    const char* const signatures[] = {"  color *= exposure;\r\n  return color;",
                                      "toneMapACES_Narkowicz(color * exposure)",
                                      "  color = toneMapACES_Hill(color * exposure);",
                                      "  color /= 0.6;",
                                      "exposure * 1.5",
                                      "  float toneMappedLuma = luma / (1.0 + luma);",
                                      "const float white = 2.0;",
                                      "exp(-1.0 / (2.72 * color + 0.15))",
                                      "6.2 * color + 1.7",
                                      "const float W = 11.2;"};
    // Each define alone must print exactly one toneMap function with its own body, and exactly one
    // call to it on the summed colour.
    for (std::size_t i = 0; i < ToneMappingDefines.size(); ++i) {
        const std::string text = FragmentText({ToneMappingDefines[i]});
        EXPECT_EQ(CountOf(text, "vec3 toneMap("), 1u) << ToneMappingDefines[i];
        EXPECT_NE(text.find(signatures[i]), std::string::npos) << ToneMappingDefines[i];
        EXPECT_EQ(CountOf(text, "toneMap(LOCALS.SumColor, _Material[0]._ToneMapExp)"), 1u) << ToneMappingDefines[i];
        // With every later define set as well, the earlier one still decides.
        std::vector<std::string> all(ToneMappingDefines.begin() + static_cast<std::ptrdiff_t>(i), ToneMappingDefines.end());
        const std::string mixed = FragmentText(all);
        EXPECT_EQ(CountOf(mixed, "vec3 toneMap("), 1u) << ToneMappingDefines[i];
        EXPECT_NE(mixed.find(signatures[i]), std::string::npos) << ToneMappingDefines[i];
    }
    // A program with no tone-map define must contain no toneMap text at all.
    const std::string none = FragmentText({"LIGHTING"});
    EXPECT_EQ(none.find("toneMap"), std::string::npos);
    EXPECT_NE(FragmentText({"LIGHTING", "PBR"}).find("LOCALS.SumColor = linearTosRGB(LOCALS.SumColor);"), std::string::npos)
        << "without tone mapping the physically based colour still ends in sRGB";
}

TEST(GLSLFragmentShader, DeferredAddsOutputsFiveToSevenAndDropsTheLightsLoop) {
    const std::string forward = FragmentText({"LIGHTING"});
    const std::string deferred = FragmentText({"LIGHTING", "DEFERRED"});
    // Each output declaration ends in two CR LF pairs, as the layout node prints it.
    const char* const extra[] = {"layout (location = 5) out vec4 o_Components;\r\n\r\n",
                                 "layout (location = 6) out vec3 o_Ambient;\r\n\r\n",
                                 "layout (location = 7) out vec3 o_Specular;\r\n\r\n"};
    for (const char* output : extra) {
        EXPECT_EQ(forward.find(output), std::string::npos) << output;
        EXPECT_NE(deferred.find(output), std::string::npos) << output;
    }
    // The forward program keeps the lights loop and the deferred one drops it; the deferred
    // program instead writes raw ambient and specular colours and the texture coordinate.
    EXPECT_NE(forward.find("for(int i"), std::string::npos);
    EXPECT_EQ(deferred.find("for(int i"), std::string::npos);
    for (const char* write : {"  o_Ambient = _Material[0]._Ambient.rgb;\r\n", "  o_Specular = LOCALS.Specular.rgb;\r\n",
                              "  o_Components = vec4(vars.v_TexCoord0.x, vars.v_TexCoord0.y, 1.0, 1.0);\r\n"})
        EXPECT_NE(deferred.find(write), std::string::npos) << write;
}

TEST(GLSLFragmentShader, InitialisesTheActiveLocalsThatHaveValues) {
    // Expected texts are built with the same constant printer the shader uses, so they follow its
    // number format instead of hard-coding one.
    const auto constant = [](const TValue& AValue) {
        std::string text;
        PrintGLSLConstant(AValue, text);
        return text;
    };
    const std::string black = constant(TPoint3D(0, 0, 0)), white = constant(TPoint3D(1, 1, 1));
    const auto initialisation = [](const std::vector<std::string>& ADefines) {
        auto builder = MakeFragmentShader(ADefines);
        // Looks only at the printed text of the lighting-locals node, not at the whole program.
        return builder->EntryPoint->FindNode<TVelodraGLSLLightingLocalsNode>()->ToString();
    };
    // With no defines, exactly these five locals are initialised, in this order.
    EXPECT_EQ(initialisation({}), "  LOCALS.Emissive = " + black + ";\r\n  LOCALS.BaseColor = " +
                                      constant(TVector3D(1, 1, 1, 1)) + ";\r\n  LOCALS.SumColor = " + white +
                                      ";\r\n  LOCALS.Alpha = " + constant(1.0) + ";\r\n  LOCALS.BumpSum = " +
                                      constant(TPointF(1, 1)) + ";\r\n");
    const std::string lit = initialisation({"LIGHTING", "SHADOW"});
    // Position 0 means these three lines open the node's text when lighting and shadows are on.
    EXPECT_EQ(lit.find("  LOCALS.Attenuation = " + constant(1.0) + ";\r\n  LOCALS.SceneAttenuation = " + constant(0.0) +
                       ";\r\n  LOCALS.Ambient = " + black + ";\r\n"),
              0u)
        << lit;
    EXPECT_NE(lit.find("  LOCALS.SpecularColor = " + black + ";\r\n"), std::string::npos);
    EXPECT_NE(lit.find("  LOCALS.ShadowSum = " + constant(0.0) + ";\r\n"), std::string::npos);
    const std::string deferred = initialisation({"LIGHTING", "DEFERRED"});
    // In the deferred program, ambient, diffuse and specular start at white and emissive starts at
    // black.
    EXPECT_NE(deferred.find("  LOCALS.Ambient = " + white + ";\r\n  LOCALS.Diffuse = " + white + ";\r\n  LOCALS.Specular = " +
                            white + ";\r\n  LOCALS.Emissive = " + black + ";\r\n"),
              std::string::npos)
        << deferred;
}

// For each case, the function must be missing from the plain program and present once its defines
// are set.
TEST(GLSLFragmentShader, FunctionsFollowTheirDefines) {
    const struct {
        std::vector<std::string> Defines;
        const char* Function;
    } cases[] = {
        {{"LIGHTING", "PACKED_NORMAL"}, "vec3 Common_UnpackNormalLA(vec4 n)"},
        {{"USE_TEXTURE_ATLAS"}, "bool GetTextureAtlasColor("},
        {{"SHADOW", "SHADOWMAPPING"}, "mat4 p_ModelMatrix, vec4 p_LightDir)"},
        {{"SHADOW", "VARIANCESHADOWMAPPING"}, "float variance = max(moments.y - moments.x * moments.x, 0.00002);"},
        {{"BUMP"}, "vec3 ConvertDirectXNormalToOpenGL(vec3 n)"},
        {{"POM"}, "vec2 ParallaxOcclusionMapping("},
        {{"PBR"}, "const float PBR_PI = 3.141592653589793;"},
    };
    const std::string plain = FragmentText({});
    for (const auto& c : cases) {
        EXPECT_EQ(plain.find(c.Function), std::string::npos) << c.Function;
        EXPECT_NE(FragmentText(c.Defines).find(c.Function), std::string::npos) << c.Function;
    }
    // With POM set alongside BUMP, the DirectX normal conversion is left out.
    EXPECT_EQ(FragmentText({"BUMP", "POM"}).find("ConvertDirectXNormalToOpenGL"), std::string::npos);
    // SHADOW without a shadow-mapping method brings in no ShadowCalculation.
    EXPECT_EQ(FragmentText({"SHADOW"}).find("ShadowCalculation"), std::string::npos);
    // The fog constants are single bits and are printed even in the plain program. The render test
    // writes 3, which is enabled plus linear, and 2, which is linear without the enabled bit.
    EXPECT_NE(plain.find("#define GLI_FOG_ENABLED        1\r\n#define GLI_FOG_MODE_LINEAR    2\r\n"
                         "#define GLI_FOG_MODE_EXP       4\r\n#define GLI_FOG_MODE_EXP2      8\r\n"),
              std::string::npos);
}

TEST(GLSLFragmentShader, NormalFacesTheEyeAfterEveryNormalStep) {
    // Four define sets, from a plain program up to normal mapping with bump and parallax.
    for (const auto& defines : std::vector<std::vector<std::string>>{
             {}, {"LIGHTING"}, {"LIGHTING", "NORMALMAP", "BUMP", "USE_TEXTURE"}, {"LIGHTING", "POM", "USE_TEXTURE"}}) {
        const std::string text = FragmentText(defines);
        const std::string turn = "  if (!gl_FrontFacing){\r\n    LOCALS.Normal = -LOCALS.Normal;\r\n  }\r\n";
        const auto flip = text.find(turn);
        ASSERT_NE(flip, std::string::npos);
        // Searching backwards from the flip finds an assignment, so the normal is set before it is
        // turned.
        EXPECT_NE(text.rfind("  LOCALS.Normal = ", flip), std::string::npos) << "set before it is turned";
        // The search starts past the whole turn block, because the block itself contains
        // "LOCALS.Normal = -".
        EXPECT_EQ(text.find("LOCALS.Normal = ", flip + turn.size()), std::string::npos) << "never replaced afterwards";
    }
}

TEST(GLSLFragmentShader, LightsLoopIsANodeReferringToTheLightsCountOfTheBlock) {
    auto builder = MakeFragmentShader({"LIGHTING"});
    auto* loop = builder->EntryPoint->FindNode<TVelodraGLSLLightsLoopNode>();
    ASSERT_NE(loop, nullptr);
    // The loop has three child nodes. The condition is read from its Condition member, and the
    // condition's second node (index 1) must be a reference.
    ASSERT_EQ(loop->Count(), 3);
    auto* condition = static_cast<TVelodraCompositeNode*>(loop->Condition.get());
    auto* count = dynamic_cast<TVelodraReferenceNode*>(condition->Node(1));
    ASSERT_NE(count, nullptr);
    // The loop bound refers to the _LightsCount variable held in Globals, not to a copy of it.
    EXPECT_EQ(count->GetOwner(), builder->Globals->FindNode<TVelodraVariableNode>("_LightsCount", true));
    // Removing LIGHTING after the program is built still drops the loop from the printed text.
    builder->RemoveDefine("LIGHTING");
    EXPECT_EQ(builder->ToString().find("for("), std::string::npos);
    // A loop built without an owner fails in its constructor with this message.
    EXPECT_EQ(MessageOf([&] { TVelodraGLSLLightsLoopNode orphan(builder.get(), nullptr); }),
              "failed to create reference to different node - owner node not assigned");
}

TEST(GLSLFragmentShader, LayoutLocationPrintsItsFormsAndRefusesBadNodes) {
    auto builder = MakeFragmentShader({}, false);
    // Each layout node gets a variable node built for it by this call.
    const auto variable = [&] { return builder->BuildVariable("o_Test", TVelodraShaderNodeVariableType::stVec2); };
    TVelodraGLSLLayoutLocation output(builder.get(), 3, TVelodraGLSLLayoutKind::LayoutOutput, variable());
    EXPECT_EQ(output.ToString(), "layout (location = 3) out vec2 o_Test;\r\n\r\n");
    TVelodraGLSLLayoutLocation input(builder.get(), 2, TVelodraGLSLLayoutKind::LayoutInput, variable());
    EXPECT_EQ(input.ToString(), "layout (location = 2) in vec2 o_Test;\r\n\r\n");
    // Setting UseLayout to false drops only the "layout (location = n)" prefix; the direction, the
    // declaration and the blank line stay.
    input.UseLayout = false;
    output.UseLayout = false;
    EXPECT_EQ(input.ToString(), "in vec2 o_Test;\r\n\r\n");
    EXPECT_EQ(output.ToString(), "out vec2 o_Test;\r\n\r\n");

    // Neither bad node fails when it is constructed; both fail only when printed.
    TVelodraGLSLLayoutLocation empty(builder.get(), 0, TVelodraGLSLLayoutKind::LayoutOutput, nullptr);
    EXPECT_EQ(MessageOf([&] { (void)empty.ToString(); }), "layout location, missing variable declaration");
    // 7 is cast into the kind enum as a value outside the ones used above, so printing reports an
    // invalid kind.
    TVelodraGLSLLayoutLocation strange(builder.get(), 0, static_cast<TVelodraGLSLLayoutKind>(7), variable());
    EXPECT_EQ(MessageOf([&] { (void)strange.ToString(); }), "invalid kind of layout location");
}

TEST(GLSLFragmentShader, GuardsItsDivisionsByZero) {
    const std::string text = FragmentText({"LIGHTING"});
    // A fog range of zero is replaced by a tiny value with the same sign. In the render test,
    // start and end both at 300 give a step instead of a division by zero.
    EXPECT_NE(text.find("range = (range < 0.0) ? -0.00001 : 0.00001;"), std::string::npos) << "fog end equal to start";
    // The eye's z is clamped away from zero before it is used as a divisor.
    EXPECT_NE(text.find("float oit_EyeZ = max(abs(_EyePos.z), 0.00001);"), std::string::npos) << "eye at z = 0";
}

TEST(GLSLFragmentShader, SurfaceShaderCanBeReplaced) {
    auto builder = MakeFragmentShader({"LIGHTING"});
    // The replacement surface shader holds only the exec node. The program then ends right after
    // calling SurfaceShader, and the usual o_Albedo write disappears.
    auto replacement = std::make_unique<TVelodraSurfaceShaderNode>(builder.get());
    replacement->AddNew<TVelodraGLSLSurfaceShaderExec>();
    builder->SetSurfaceShader(std::move(replacement));
    const std::string text = builder->ToString();
    EXPECT_NE(text.find("  SurfaceShader(LOCALS);\r\n}\r\n"), std::string::npos);
    EXPECT_EQ(text.find("o_Albedo = vec4(LOCALS.SumColor"), std::string::npos);
}

} // namespace velodra::test
