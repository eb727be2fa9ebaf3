// The GLSL forms of variables, constants and the shared declaration nodes.
#include "materials/GLSLDeclarations.hpp"
#include "materials/GLSLFunctions.hpp"
#include "materials/GLSLNodeBuilder.hpp"
#include "materials/GLSLPrinting.hpp"
#include "materials/GLSLStructTypes.hpp"

#include "MaterialsTestSupport.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace velodra;
using velodra::test::MessageOf;

namespace {

using VT = TVelodraShaderNodeVariableType;
using Op = TVelodraShaderNodeOperator;

// A GLSL builder with an empty tree and no defines of its own.
class TEmptyGLSLBuilder : public TVelodraGLSLNodeBuilder {
public:
    // Checks the GLSL text that the node classes print: constant literals, variable declarations,
    // structs and std140 uniform blocks, attribute and varying storage words, local initialisers,
    // texture uniforms, for loops, main and the texture helper functions. Each test starts from a
    // TEmptyGLSLBuilder, whose InitDefines and CreateNodes overrides have empty bodies and whose
    // constructor runs BuildTree, so nodes are added by hand and switched on or off with AddDefine
    // and RemoveDefine. Output is compared as exact strings, including the CRLF line ends, and
    // refusals are checked through the message MessageOf reports for the failing call.
    TEmptyGLSLBuilder() : TVelodraGLSLNodeBuilder(nullptr) { BuildTree(); }
    // Left empty so the builder brings no defines of its own, which the define-driven expectations
    // below depend on.
    void InitDefines() override {}
    void CreateNodes() override {}
};

// Each call prints into a fresh string, so the returned text holds only this value's literal.
std::string Constant(const TValue& AValue) {
    std::string text;
    PrintGLSLConstant(AValue, text);
    return text;
}

TEST(GlslPrinting, ConstantsPrintAsGLSLLiterals) {
    // Element (3, 0) is the thirteenth value in the expected mat4 text, index 3 * 4 + 0, so the
    // printer walks the first index outermost.
    TMatrix3D translation = TMatrix3D::Identity();
    translation(3, 0) = 2.5f;
    // The expected mat3 text has ones on the diagonal, so a default TMatrix is expected to be the
    // identity; element (0, 1) then prints second.
    TMatrix rotation;
    rotation(0, 1) = -1.0f;
    // Whole numbers print without a point, even at 1 << 40. Floating values print their shortest
    // text with at least one digit after the point. The double 1.0 / 3.0 is expected as
    // 0.33333334, the float's digits, not the double's.
    const struct {
        TValue Value;
        const char* Text;
    } cases[] = {
        {7, "7"},
        {std::int64_t{1} << 40, "1099511627776"},
        {true, "true"},
        {false, "false"},
        {1.0, "1.0"},
        {0.5, "0.5"},
        {-3.0f, "-3.0"},
        {0.1f, "0.1"},               // the float's shortest text, not the double's digits
        {1.0 / 3.0, "0.33333334"},
        {0.001f, "0.001"},
        {0.00001f, "1.0e-05"},      // exponent forms keep a decimal point
        {1e20f, "1.0e+20"},
        {1000.0f, "1000.0"},
        {TPoint{3, -4}, "ivec2(3, -4)"},
        {TPointF(0.25f, 1), "vec2(0.25, 1.0)"},
        {TPoint3D(0, 0, 0), "vec3(0.0, 0.0, 0.0)"},
        {TPoint3D(0.123456f, 2, 0), "vec3(0.123456, 2.0, 0.0)"},
        {TVector3D(1, 2, 3, 0.5f), "vec4(1.0, 2.0, 3.0, 0.5)"},
        {TAlphaColorF(1, 0.75f, 0, 1), "vec4(1.0, 0.75, 0.0, 1.0)"},
        {rotation, "mat3(1.0, -1.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0)"},
        {translation,
         "mat4(1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 2.5, 0.0, 0.0, 1.0)"},
    };
    // Streaming the value's own text makes a failing row name its input.
    for (const auto& c : cases) EXPECT_EQ(Constant(c.Value), c.Text) << c.Value.ToString();
}

TEST(GlslPrinting, ValuesWithoutAGLSLFormAreRefused) {
    // A string, an empty value and a colour value have no GLSL literal. The first two messages end
    // with the type name and a bracketed number; the colour row expects the message to stop right
    // after the words.
    const struct {
        TValue Value;
        const char* Message;
    } cases[] = {
        {TValue("text"), "failed to serialize constant value: invalid constant value type \"String\" [5]"},
        {TValue(), "failed to serialize constant value: invalid constant value type \"Empty\" [0]"},
        {TValue::FromAlphaColor(0xFF000000u), "failed to serialize constant value: invalid constant value type"},
    };
    for (const auto& c : cases) EXPECT_EQ(MessageOf([&] { Constant(c.Value); }), c.Message);
}

TEST(GlslPrinting, VariablesPrintTypeNameArrayAndValue) {
    // Entry i is the text for variable type i, from 0 to 21. Type 0 prints the definition's type
    // name (Light). Type 21 prints struct and adds an empty {} initialiser even though no value is
    // given.
    const char* words[] = {"Light", "int",   "float", "bool",      "bvec2",       "bvec3",     "bvec4",  "ivec2",
                           "ivec3", "ivec4", "uvec2", "uvec3",     "uvec4",       "vec2",      "vec3",   "vec4",
                           "mat3",  "mat4",  "sampler2D", "samplerCube", "sampler3D", "struct"};
    // 22 is the number of types in words; the refusal below uses the first value past them.
    for (int type = 0; type < 22; ++type) {
        TVelodraShaderNodeVariable d{"v", static_cast<VT>(type), "Light", TValue(), false, 0};
        std::string text;
        PrintGLSLVariable(d, TValue(), true, true, text);
        EXPECT_EQ(text, std::string(words[type]) + " v" + (type == 21 ? "{}" : "")) << type;
    }
    // Definition fields run: name, type, type name, default value, array flag, array length. A
    // non-empty Given overrides the default (0.5 over 1.0), and an empty one falls back to it.
    // WithValue false drops the initialiser, and WithType false drops the type word.
    const struct {
        TVelodraShaderNodeVariable Definition;
        TValue Given;
        bool WithType, WithValue;
        const char* Text;
    } cases[] = {
        {{"_Lights", VT::stCustom, "Light", TValue(), true, 32}, TValue(), true, true, "Light _Lights[32]"},
        {{"f", VT::stFloat, "", 1.0, false, 0}, TValue(), true, true, "float f = 1.0"},
        {{"f", VT::stFloat, "", 1.0, false, 0}, 0.5, true, true, "float f = 0.5"},
        {{"f", VT::stFloat, "", 1.0, false, 0}, 0.5, true, false, "float f"},
        {{"f", VT::stFloat, "", 1.0, false, 0}, TValue(), false, true, "f = 1.0"},
    };
    for (const auto& c : cases) {
        std::string text;
        PrintGLSLVariable(c.Definition, c.Given, c.WithType, c.WithValue, text);
        EXPECT_EQ(text, c.Text);
    }
    std::string text;
    // 22 is one past the last type in words, and the printer refuses it with its own message.
    TVelodraShaderNodeVariable bad{"v", static_cast<VT>(22), "", TValue(), false, 0};
    EXPECT_EQ(MessageOf([&] { PrintGLSLVariable(bad, TValue(), true, true, text); }),
              "failed to serialize variable type - invalid variable type");
}

TEST(GlslPrinting, GLSLBuilderMakesGLSLVariablesAndConstants) {
    TEmptyGLSLBuilder b;
    TVelodraDeclarationNode node(&b);
    // After the type, AddDeclaration takes the definition's fields in order: type name, array
    // flag, array length, default value. On a GLSL builder it yields a TVelodraGLSLVariable.
    TVelodraVariableNode* v = node.AddDeclaration("Alpha", VT::stFloat, "", false, 0, 1.0);
    ASSERT_NE(dynamic_cast<TVelodraGLSLVariable*>(v), nullptr);
    EXPECT_EQ(v->ToString(), "float Alpha = 1.0");
    // The conditional value is set before DEFERRED exists and shows only once the define is added,
    // so ToString consults the builder's defines at each print.
    v->SetConditionalValue("DEFERRED", 0.0);
    b.AddDefine("DEFERRED");
    EXPECT_EQ(v->ToString(), "float Alpha = 0.0");
    // A variable built from just a builder has the int type.
    EXPECT_EQ(TVelodraGLSLVariable(&b).Definition._Type, VT::stInt);
    // BuildConstant keeps the id as given, and its text is the bare literal of the value.
    const auto constant = b.BuildConstant("zero", 0);
    EXPECT_EQ(constant->Id, "zero");
    EXPECT_EQ(constant->ToString(), "0");
}

TEST(GlslDeclarations, StructsAndUniformBlocksPrintTheirActiveMembers) {
    TEmptyGLSLBuilder b;
    TVelodraGLSLStructType s(&b, "Pair");
    s.AddDeclaration("A", VT::stVec2);
    // The member's define makes B depend on WITH_B, so the struct leaves it out until the builder
    // defines it.
    s.AddDeclaration("B", VT::stFloat, "", false, 0, 2.0)->AddDefine("WITH_B");
    EXPECT_EQ(s.ToString(), "struct Pair{\r\n  vec2 A;\r\n};\r\n\r\n");
    b.AddDefine("WITH_B");
    EXPECT_EQ(s.ToString(), "struct Pair{\r\n  vec2 A;\r\n  float B;\r\n};\r\n\r\n"); // members have no values

    // Bindings follow construction order on the same builder, so First gets 0 and Second 1. Unlike
    // struct members, block members print their default value (Scale = 2.0).
    TVelodraGLSLUBO first(&b, "First");
    TVelodraGLSLUBO second(&b, "Second");
    second.AddDeclaration("Scale", VT::stFloat, "", false, 0, 2.0);
    EXPECT_EQ(first.ToString(), "layout (binding=0, std140) uniform First{\r\n};\r\n\r\n");
    EXPECT_EQ(second.ToString(), "layout (binding=1, std140) uniform Second{\r\n  float Scale = 2.0;\r\n};\r\n\r\n");
}

TEST(GlslDeclarations, AttributesAndVaryingsUseTheStorageWordOfTheirDefines) {
    TEmptyGLSLBuilder b;
    TVelodraGLSLAttributesNode attributes(&b);
    // Thirteen attributes, from a_Position through a_ModelMatrix.
    EXPECT_EQ(attributes.Count(), 13);
    // Without INOUTVARS the attribute storage word is used; the cut ends mid-name.
    EXPECT_EQ(attributes.ToString().substr(0, 22), "attribute vec3 a_Posit");
    b.AddDefine("INOUTVARS");
    // INOUTVARS switches the storage word to in, checked here at the first attribute and below at
    // the last.
    EXPECT_EQ(attributes.ToString().substr(0, 20), "in vec3 a_Position;\r");
    const std::string all = attributes.ToString();
    // a_ModelMatrix is last, and the list ends with an empty line.
    EXPECT_EQ(all.substr(all.size() - 26), "in mat4 a_ModelMatrix;\r\n\r\n");

    // With VARYING_STRUCTS, VaryingIn wraps the varyings in TVaryingStruct and declares one
    // instance, vars, with the in word.
    TVelodraGLSLInOutNode in(&b, TVelodraGLSLInOutMode::VaryingIn);
    b.AddDefine("VARYING_STRUCTS");
    const std::string text = in.ToString();
    EXPECT_EQ(text.substr(0, 25), "struct TVaryingStruct{\r\n ");
    EXPECT_EQ(text.substr(text.size() - 29), "};\r\nin TVaryingStruct vars;\r\n");
    EXPECT_EQ(text.find("v_ViewDir"), std::string::npos); // only without the struct form
    // Without the struct form each varying is declared on its own with in; dropping INOUTVARS as
    // well falls back to the varying word.
    b.RemoveDefine("VARYING_STRUCTS");
    EXPECT_NE(in.ToString().find("in vec3 v_ViewDir;\r\n"), std::string::npos);
    b.RemoveDefine("INOUTVARS");
    EXPECT_NE(in.ToString().find("varying vec4 v_VertPos;\r\n"), std::string::npos);
    b.AddDefine("INOUTVARS");
    // With INOUTVARS restored, Mode 2 is the only change, and printing refuses it with the message
    // below.
    in.Mode = static_cast<TVelodraGLSLInOutMode>(2);
    EXPECT_EQ(MessageOf([&] { in.ToString(); }), "invalid output/input indicator");
}

TEST(GlslDeclarations, LocalsAreInitialisedFromTheirValues) {
    TEmptyGLSLBuilder b;
    TVelodraGLSLStructType locals(&b, "TLocals");
    locals.AddDeclaration("Plain", VT::stVec3);
    locals.AddDeclaration("Alpha", VT::stFloat, "", false, 0, 1.0);
    TVelodraVariableNode* diffuse = locals.AddDeclaration("Diffuse", VT::stVec3, "", false, 0, TPoint3D(0, 0, 0));
    diffuse->SetConditionalValue("DEFERRED", TPoint3D(1, 1, 1));
    locals.AddDeclaration("Lit", VT::stFloat, "", false, 0, 0.0)->AddDefine("LIGHTING");
    // One LOCALS assignment is printed per member that has a value and whose defines hold. Plain
    // has no value, so it is skipped, and Lit waits for LIGHTING.
    TVelodraGLSLLocalsNode init(&b, &locals);
    EXPECT_EQ(init.ToString(), "  LOCALS.Alpha = 1.0;\r\n  LOCALS.Diffuse = vec3(0.0, 0.0, 0.0);\r\n");
    // DEFERRED swaps Diffuse's value for its conditional one.
    b.AddDefine("DEFERRED");
    b.AddDefine("LIGHTING");
    EXPECT_EQ(init.ToString(),
              "  LOCALS.Alpha = 1.0;\r\n  LOCALS.Diffuse = vec3(1.0, 1.0, 1.0);\r\n  LOCALS.Lit = 0.0;\r\n");
    // Without a struct the node prints nothing.
    EXPECT_EQ(TVelodraGLSLLocalsNode(&b, nullptr).ToString(), "");
}

TEST(GlslDeclarations, TextureUniformsByKind) {
    TEmptyGLSLBuilder b;
    // Kinds 0 to 4 give 2D, 3D, cube, image and 2D array. Unsigned adds a u prefix, shown for 3D
    // and image. Kind 9 falls back to sampler2D and ignores Unsigned. The image form alone ends
    // without a line break.
    const struct {
        int Kind;
        bool Unsigned;
        const char* Text;
    } cases[] = {
        {0, false, "uniform sampler2D _Texture0;\r\n"},
        {1, false, "uniform sampler3D _Texture0;\r\n"},
        {1, true, "uniform usampler3D _Texture0;\r\n"},
        {2, false, "uniform samplerCube _Texture0;\r\n"},
        {3, false, "layout(rgba8) uniform image3D _Texture0;"},
        {3, true, "layout(rgba8) uniform uimage3D _Texture0;"},
        {4, false, "uniform sampler2DArray _Texture0;\r\n"},
        {9, true, "uniform sampler2D _Texture0;\r\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TVelodraGLSLTextureUniformNode(&b, "Texture0", c.Kind, c.Unsigned).ToString(), c.Text);
    }
    // The default id is Texture0, which prints with an underscore prefix.
    EXPECT_EQ(TVelodraGLSLTextureUniformNode(&b).Id, "Texture0");
}

TEST(GlslDeclarations, ForLoopsAndMain) {
    TEmptyGLSLBuilder b;
    TVelodraGlobalsNode globals(&b);
    // The ShaderData block goes under the globals' uniforms, and the search below finds
    // _LightsCount there as the block's tenth declaration.
    auto* block = globals.Uniforms->AddNew<TVelodraGLSLUBOShaderData>();
    TVelodraGLSLForLoopNode loop(&b);
    TVelodraDeclarationNode loopLocals(&b);
    TVelodraVariableNode* counter = loopLocals.AddDeclaration("i", VT::stInt);
    // The init part assigns to a freshly built int variable, so it prints with its type as int i =
    // 0.
    loop.LoopVariable = TVelodraOperationNode::Build(&b, Op::snopAssign,
                                                     TVelodraGLSLVariable::Build(&b, "i", VT::stInt),
                                                     b.BuildConstant("", 0));
    auto* lightsCount = globals.FindNode<TVelodraVariableNode>("_LightsCount", true);
    ASSERT_NE(lightsCount, nullptr);
    EXPECT_EQ(block->IndexOfDeclaration("_LightsCount"), 9);
    // References print only the referenced variable's name, giving i < _LightsCount and i++.
    loop.Condition = TVelodraOperationNode::Build(&b, Op::snopLT, TVelodraReferenceNode::Build(&b, counter),
                                                  TVelodraReferenceNode::Build(&b, lightsCount));
    loop.LoopOp = TVelodraOperationNode::Build(&b, Op::snopPostInc, TVelodraReferenceNode::Build(&b, counter));
    loop.AddNew<TVelodraGLSLSurfaceShaderExec>();
    // NEVER is never defined, so only the surface call appears in the body.
    loop.AddNew<TVelodraGLSLVertexShaderExec>()->AddDefine("NEVER");
    EXPECT_EQ(loop.ToString(), "  for(int i = 0; i < _LightsCount; i++){\r\n  SurfaceShader(LOCALS);\r\n  }\r\n");
    // With no parts set, the header keeps its semicolons with empty parts between them.
    EXPECT_EQ(TVelodraGLSLForLoopNode(&b).ToString(), "  for(; ; ){\r\n  }\r\n");

    TVelodraGLSLMainNode main(&b);
    main.AddNew<TVelodraGLSLVertexShaderExec>();
    EXPECT_EQ(main.Id, "main");
    // main declares TLocals LOCALS before its children, and each exec node prints a call that
    // passes LOCALS.
    EXPECT_EQ(main.ToString(), "void main(){\r\n  TLocals LOCALS;\r\n  VertexShader(LOCALS);\r\n}\r\n");
}

TEST(GlslFunctions, TextureFunctionsFollowTheirDefines) {
    // INV_GAMMA is expected in every case. tex2DProj appears with USE_TEXTURE, ENVIRONMENT or
    // DISPLACEMENT.
    const struct {
        std::vector<const char*> Defines;
        bool Sampling, PackedNormal;
    } cases[] = {
        {{}, false, false},
        {{"USE_TEXTURE"}, true, false},
        {{"ENVIRONMENT"}, true, false},
        {{"DISPLACEMENT"}, true, false},
        {{"PACKED_NORMAL"}, false, false},
        // Common_UnpackNormal is there only in a lit fragment stage.
        {{"USE_TEXTURE", "PACKED_NORMAL", "LIGHTING", "VERTEXSHADER"}, true, false},
        {{"USE_TEXTURE", "PACKED_NORMAL", "FRAGMENTSHADER"}, true, false},
        {{"USE_TEXTURE", "PACKED_NORMAL", "LIGHTING", "FRAGMENTSHADER"}, true, true},
    };
    for (const auto& c : cases) {
        // A fresh builder per case keeps defines from carrying over between rows.
        TEmptyGLSLBuilder b;
        for (const char* d : c.Defines) b.AddDefine(d);
        const std::string text = TVelodraGLSLGetTextureFuncsNode(&b).ToString();
        // The printed define list labels the failing row.
        const std::string defines = testing::PrintToString(c.Defines);
        EXPECT_NE(text.find("const float INV_GAMMA = 1.0 / GAMMA;"), std::string::npos) << defines;
        EXPECT_EQ(text.find("vec4 tex2DProj(sampler2D tex, vec4 coord)") != std::string::npos, c.Sampling) << defines;
        EXPECT_EQ(text.find("Common_UnpackNormal(") != std::string::npos, c.PackedNormal) << defines;
    }
}

} // namespace
