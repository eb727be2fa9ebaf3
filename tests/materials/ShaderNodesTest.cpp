/*
 * Exercises the shader node tree and its builder through a builder with no language, whose root
 * takes whatever nodes a test hangs below it, and leaf words that print their Id. A node prints
 * only while its defines hold, but operands and statements print their children regardless.
 * Operations check their operand counts when printing, lookups walk the tree by class and Id, and
 * globals come with fixed sections. The tests also cover declaration lists, valued define
 * comparisons and the factories that only a language-specific builder provides.
 */
#include "materials/ShaderNodes.hpp"

#include "platform/core/Exceptions.hpp"

#include "MaterialsTestSupport.hpp"

#include <gtest/gtest.h>


using namespace velodra;
using velodra::test::MessageOf;

namespace {

using Op = TVelodraShaderNodeOperator;
using VT = TVelodraShaderNodeVariableType;

// A builder without a language: the tree is whatever the test hangs below the root.
class TPlainBuilder : public TVelodraNodeBuilder {
public:
    // BuildTree is called from the derived constructor, so the virtual calls reach the overrides
    // below. It runs InitDefines before CreateNodes.
    TPlainBuilder() : TVelodraNodeBuilder(nullptr) { BuildTree(); }
    void InitDefines() override { AddDefine("OWN"); }
    // The entry point hangs below the root SourceCode, and the surface shader hangs below the
    // entry point.
    void CreateNodes() override {
        EntryPoint = SourceCode->AddNew<TVelodraEntryPointNode>();
        SurfaceShader = EntryPoint->AddNew<TVelodraSurfaceShaderNode>();
    }
};

// Prints its Id: a leaf operand.
class TWord : public TVelodraNodeEntity {
public:
    // The text is kept in Id, and Print appends it unchanged, so expected output is just the words
    // joined in order.
    TWord(TVelodraNodeBuilder* ABuilder, std::string AText) : TVelodraNodeEntity(ABuilder) { Id = std::move(AText); }
    void Print(std::string& AOut) const override { AOut += Id; }
};

// Each word becomes one operand child in the order given, so the operand count equals the list's
// length.
std::unique_ptr<TVelodraOperationNode> Operation(TPlainBuilder& B, Op AOp, std::initializer_list<const char*> AWords) {
    auto node = TVelodraOperationNode::Build(&B, AOp);
    for (const char* w : AWords) node->AddNew<TWord>(w);
    return node;
}

// After construction OWN is defined and the entry point is named main. Even so, the whole tree
// prints as empty text.
TEST(ShaderNodes, BuilderConstructionRunsDefinesThenNodes) {
    TPlainBuilder b;
    EXPECT_TRUE(b.Defined("OWN"));
    ASSERT_NE(b.EntryPoint, nullptr);
    EXPECT_EQ(b.EntryPoint->Id, "main");
    EXPECT_EQ(b.ToString(), "");
}

// A child prints only when all of its required defines are set and none of its excluded ones is.
// With both A and B set, A-not-B drops out while A stays.
TEST(ShaderNodes, ChildrenPrintOnlyWhileTheirDefinesHold) {
    const struct {
        std::vector<std::string> Set;
        const char* Expected;
    } cases[] = {
        {{}, "always;"},
        {{"A"}, "always;A;A-not-B;"},
        {{"B"}, "always;"},
        {{"A", "B"}, "always;A;"},
    };
    for (const auto& c : cases) {
        TPlainBuilder b;
        auto& root = *b.SourceCode;
        root.AddNew<TWord>("always;");
        root.AddNew<TWord>("A;")->AddDefine("A");
        auto* both = root.AddNew<TWord>("A-not-B;");
        both->AddDefine("A");
        both->AddNotDefine("B");
        // Defines are added after the nodes, so the gates are evaluated at print time, not when
        // the nodes are attached.
        for (const auto& d : c.Set) b.AddDefine(d);
        EXPECT_EQ(b.ToString(), c.Expected) << testing::PrintToString(c.Set);
    }
}

// The same tree is printed again after each change, and the output follows the current defines.
// Removing a define that was never set does nothing.
TEST(ShaderNodes, TheSameTreeReprintsAfterDefinesChange) {
    TPlainBuilder b;
    b.SourceCode->AddNew<TWord>("x")->AddDefine("X");
    EXPECT_EQ(b.ToString(), "");
    b.AddDefine("X", false); // presence counts, not the value
    EXPECT_EQ(b.ToString(), "x");
    b.RemoveDefine("X");
    b.RemoveDefine("NEVER-SET");
    EXPECT_EQ(b.ToString(), "");
}

TEST(ShaderNodes, ValuedDefineTestsCompareSuppliedAgainstStored) {
    TPlainBuilder b;
    b.AddDefine("I", 2);
    b.AddDefine("L", std::int64_t{5});
    b.AddDefine("F", 0.5);
    b.AddDefine("B", true);
    using D = TVelodraDefOp;
    const struct {
        const char* Name;
        TValue Supplied;
        D Op;
        bool Expected;
    } cases[] = {
        {"I", 3, D::doGreater, true},         {"I", 2, D::doGreater, false},
        {"I", 2, D::doGreaterEqual, true},    {"I", 1, D::doLess, true},
        {"I", 2, D::doLessEqual, true},       {"I", 2, D::doEqual, true},
        {"I", 2, D::doUnequal, false},        {"L", std::int64_t{6}, D::doGreater, true},
        {"F", 0.25, D::doLess, true},         {"F", 0.5, D::doEqual, true},
        {"B", false, D::doLess, true},        {"B", true, D::doEqual, true},
        {"ABSENT", 3, D::doGreater, false},   {"ABSENT", 3, D::doEqual, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(b.Defined(c.Name, c.Supplied, c.Op), c.Expected) << c.Name << " " << c.Supplied.ToString();
    }
    EXPECT_FALSE(b.Defined("ABSENT"));
}

// The supplied value must have the stored value's kind, so 2.0 against an integer fails. Strings
// are refused as define values, and an unhandled operator value raises. Every message starts with
// the define's name.
TEST(ShaderNodes, ValuedDefineTestsRefuseMismatchedOrUnsupportedKinds) {
    TPlainBuilder b;
    b.AddDefine("I", 2);
    b.AddDefine("S", "text");
    const struct {
        const char* Name;
        TValue Supplied;
        TVelodraDefOp Op;
        const char* Message;
    } cases[] = {
        {"I", 2.0, TVelodraDefOp::doEqual,
         "failed to check define I: unsupported definition value: definition value type and supplied value type not "
         "equal"},
        {"S", "text", TVelodraDefOp::doEqual,
         "failed to check define S: unsupported definition value: only Integer, Int64, Boolean and Float supported"},
        {"I", 2, static_cast<TVelodraDefOp>(6), "failed to check define I: invalid integer operator"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MessageOf([&] { b.Defined(c.Name, c.Supplied, c.Op); }), c.Message);
    }
}

// Binary operators print with a space on each side, and unary ones attach directly. A grouping
// joins its operands with ", ", while a call or subscript puts the first operand before the
// bracketed rest. The undefined operator simply concatenates its operands.
TEST(ShaderNodes, OperationsPrintTheirOperands) {
    const struct {
        Op Operator;
        std::initializer_list<const char*> Words;
        const char* Expected;
    } cases[] = {
        {Op::snopUndefined, {"a", "b"}, "ab"},
        {Op::snopGrouping, {"a", "b"}, "(a, b)"},
        {Op::snopArraySubscript, {"a", "i"}, "a[i]"},
        {Op::snopArraySubscript, {"a", "i", "j"}, "a[i, j]"},
        {Op::snopFuncCall, {"f", "x", "y"}, "f(x, y)"},
        {Op::snopFuncCall, {"f"}, "f()"},
        {Op::snopFieldSel, {"a", "b"}, "a.b"},
        {Op::snopPostInc, {"a"}, "a++"},
        {Op::snopPostDec, {"a"}, "a--"},
        {Op::snopPreInc, {"a"}, "++a"},
        {Op::snopPreDec, {"a"}, "--a"},
        {Op::snopSignPos, {"a"}, "+a"},
        {Op::snopSignNeg, {"a"}, "-a"},
        {Op::snopNOT, {"a"}, "!a"},
        {Op::snopADD, {"a", "b"}, "a + b"},
        {Op::snopSUB, {"a", "b"}, "a - b"},
        {Op::snopMUL, {"a", "b"}, "a * b"},
        {Op::snopDIV, {"a", "b"}, "a / b"},
        {Op::snopEQ, {"a", "b"}, "a == b"},
        {Op::snopUNEQ, {"a", "b"}, "a != b"},
        {Op::snopGT, {"a", "b"}, "a > b"},
        {Op::snopGEQ, {"a", "b"}, "a >= b"},
        {Op::snopLT, {"a", "b"}, "a < b"},
        {Op::snopLEQ, {"a", "b"}, "a <= b"},
        {Op::snopLogAND, {"a", "b"}, "a && b"},
        {Op::snopLogOR, {"a", "b"}, "a || b"},
        {Op::snopLogXOR, {"a", "b"}, "a ^^ b"},
        {Op::snopSelection, {"a", "b", "c"}, "a ? b : c"},
        {Op::snopAssign, {"a", "b"}, "a = b"},
        {Op::snopAddAssign, {"a", "b"}, "a += b"},
        {Op::snopSubAssign, {"a", "b"}, "a -= b"},
        {Op::snopMulAssign, {"a", "b"}, "a *= b"},
        {Op::snopDivAssign, {"a", "b"}, "a /= b"},
    };
    // One builder serves every case. Each operation node lives outside the builder's tree and is
    // freed at the end of its expression.
    TPlainBuilder b;
    for (const auto& c : cases) {
        EXPECT_EQ(Operation(b, c.Operator, c.Words)->ToString(), c.Expected) << static_cast<int>(c.Operator);
    }
}

// Each operator has a minimum operand count, enforced with one shared message. A call needs its
// name, a subscript or field selection needs two operands, a binary operator two, and selection
// three.
TEST(ShaderNodes, OperationsRefuseTooFewOperandsOrAnUnknownOperator) {
    const struct {
        Op Operator;
        std::initializer_list<const char*> Words;
    } tooFew[] = {
        {Op::snopUndefined, {}}, {Op::snopGrouping, {}},      {Op::snopArraySubscript, {"a"}},
        {Op::snopFuncCall, {}},  {Op::snopFieldSel, {"a"}},   {Op::snopPostInc, {}},
        {Op::snopADD, {"a"}},    {Op::snopSelection, {"a", "b"}},
    };
    TPlainBuilder b;
    for (const auto& c : tooFew) {
        EXPECT_EQ(MessageOf([&] { Operation(b, c.Operator, c.Words)->ToString(); }),
                  "failed to build source code for operator - invalid nodes list size")
            << static_cast<int>(c.Operator);
    }
    // An unhandled operator value fails with its own message even when enough operands are
    // present.
    EXPECT_EQ(MessageOf([&] { Operation(b, static_cast<Op>(31), {"a", "b", "c"})->ToString(); }),
              "failed to build source code for operator - invalid operator found");
}

// An operand gated by an unset define still prints inside an operation, and a statement appends
// ";" and CRLF after its child. Calling the two-operand Build with only one leaves the missing
// operand out instead of adding a null child.
TEST(ShaderNodes, OperationOperandsAndStatementsPrintEvenWhenInactive) {
    TPlainBuilder b;
    auto left = std::make_unique<TWord>(&b, "a");
    left->AddDefine("UNSET");
    auto add = TVelodraOperationNode::Build(&b, Op::snopADD, std::move(left), std::make_unique<TWord>(&b, "b"));
    EXPECT_EQ(add->Count(), 2);
    TVelodraStatementNode statement(&b);
    statement.Add(std::move(add));
    EXPECT_EQ(statement.ToString(), "a + b;\r\n");
    // A missing operand is not added.
    EXPECT_EQ(TVelodraOperationNode::Build(&b, Op::snopSignNeg, std::make_unique<TWord>(&b, "x"))->Count(), 1);
}

// A reference prints its owner's Id, or "<undefined>" when it has none. A null owner is refused
// with the same message by both Build and SetOwner.
TEST(ShaderNodes, ReferencesPrintTheirOwnersIdAndNeedAnOwner) {
    TPlainBuilder b;
    TWord owner(&b, "_LightsCount");
    EXPECT_EQ(TVelodraReferenceNode::Build(&b, &owner)->ToString(), "_LightsCount");
    EXPECT_EQ(TVelodraReferenceNode(&b).ToString(), "<undefined>");
    const char* message = "failed to create reference to different node - owner node not assigned";
    EXPECT_EQ(MessageOf([&] { TVelodraReferenceNode::Build(&b, nullptr); }), message);
    EXPECT_EQ(MessageOf([&] { TVelodraReferenceNode(&b).SetOwner(nullptr); }), message);
}

// The base constant and variable factories raise until a language-specific builder overrides them.
// BuildConstant on a plain builder reaches that same base factory.
TEST(ShaderNodes, BaseFactoriesNeedALanguage) {
    TPlainBuilder b;
    EXPECT_EQ(MessageOf([&] { TVelodraConstantNode::Build(&b, "c", 1); }),
              "TVelodraConstantNode.Build needs to be overwritten");
    EXPECT_EQ(MessageOf([&] { b.BuildConstant("c", 1); }), "TVelodraConstantNode.Build needs to be overwritten");
    EXPECT_EQ(MessageOf([&] { TVelodraVariableNode::Build(&b, "v", VT::stInt); }),
              "TVelodraVariableNode.Build needs to be overwritten");
}

// Globals with a uniform block holding _LightsCount, two levels below the globals node.
struct TGraph {
    // Members are initialised in declaration order, so Globals exists before Block is added to it,
    // and Block before LightsCount is declared in it.
    TPlainBuilder B;
    TVelodraGlobalsNode* Globals = B.SourceCode->AddNew<TVelodraGlobalsNode>();
    TVelodraDeclarationNode* Block = Globals->Uniforms->AddNew<TVelodraDeclarationNode>();
    TVelodraVariableNode* LightsCount = Block->AddDeclaration("_LightsCount", VT::stInt);
};

// FindNode matches by class, subclasses included, and by Id when one is given. With the flag false
// the search stays among direct children, where the variable two levels down is not found.
TEST(ShaderNodes, FindNodeMatchesClassOrSubclassAndIdDepthFirst) {
    TGraph g;
    EXPECT_EQ(g.Globals->FindNode<TVelodraVariableNode>("_LightsCount", true), g.LightsCount);
    EXPECT_EQ(g.Globals->FindNode<TVelodraVariableNode>("_LightsCount", false), nullptr);
    EXPECT_EQ(g.Globals->FindNode<TVelodraVariableNode>("_Other", true), nullptr);
    // A subclass matches a base-class search; an empty Id matches any node.
    EXPECT_EQ(g.Globals->FindNode<TVelodraCompositeNode>(), g.Globals->Constants);
    EXPECT_EQ(g.Globals->FindNode<TVelodraDeclarationNode>("", true), g.Block);
    EXPECT_EQ(g.Globals->FindNode<TVelodraUniformsNode>(), g.Globals->Uniforms);
    // Depth first: the block below Uniforms comes before Varying, a later sibling of the same class.
    g.Globals->Varying->AddNew<TVelodraDeclarationNode>()->AddDeclaration("_LightsCount", VT::stInt);
    EXPECT_EQ(g.Globals->FindNode<TVelodraVariableNode>("_LightsCount", true), g.LightsCount);
}

// IndexOf looks only at direct children: Uniforms is the fourth section of the globals, and the
// variable inside the block is no direct child of the globals.
TEST(ShaderNodes, IndexOfAndIndexOfReferenceLookAtDirectChildren) {
    TGraph g;
    EXPECT_EQ(g.Globals->IndexOf<TVelodraUniformsNode>(), 3);
    EXPECT_EQ(g.Globals->IndexOf<TVelodraVariableNode>("_LightsCount"), -1);
    EXPECT_EQ(g.Block->IndexOf<TVelodraVariableNode>("_LightsCount"), 0);
    int key1 = 0, key2 = 0;
    g.Block->AddDeclaration("a", VT::stInt)->SetReferenceIDByObject(&key1);
    g.Block->AddDeclaration("b", VT::stInt)->SetReferenceIDByObject(&key2);
    // IndexOfReference matches the address set as a node's reference id. Null matches _LightsCount
    // at index 0, which has none set, and a class that no child has gives -1.
    EXPECT_EQ(g.Block->IndexOfReference<TVelodraVariableNode>(&key2), 2);
    EXPECT_EQ(g.Block->IndexOfReference<TVelodraVariableNode>(nullptr), 0);
    EXPECT_EQ(g.Block->IndexOfReference<TVelodraUniformsNode>(&key1), -1);
}

// AddDeclaration stores the name as both Id and definition name, along with type, array flag,
// count 4 and value 1.5. A second declaration of the same name raises and leaves the count at 1.
TEST(ShaderNodes, DeclarationsRefuseDuplicateNames) {
    TPlainBuilder b;
    TVelodraDeclarationNode attributes(&b);
    TVelodraVariableNode* position = attributes.AddDeclaration("a_Position", VT::stVec3, "", true, 4, 1.5);
    EXPECT_EQ(position->Id, "a_Position");
    EXPECT_EQ(position->Definition.Name, "a_Position");
    EXPECT_EQ(position->Definition._Type, VT::stVec3);
    EXPECT_TRUE(position->Definition.IsArray);
    EXPECT_EQ(position->Definition.ArrayCount, 4);
    EXPECT_EQ(position->Definition.Value, TValue(1.5));
    EXPECT_EQ(MessageOf([&] { attributes.AddDeclaration("a_Position", VT::stVec4); }),
              "attribute a_Position already exists");
    EXPECT_EQ(attributes.Count(), 1);
    attributes.AddDeclaration("a_Normal", VT::stCustom, "Light");
    EXPECT_EQ(attributes.IndexOfDeclaration("a_Normal"), 1);
    // Removal shifts later declarations down, so a_Normal moves to index 0, and removing a name
    // that is absent is ignored.
    attributes.RemoveDeclaration("a_Position");
    attributes.RemoveDeclaration("absent");
    EXPECT_EQ(attributes.IndexOfDeclaration("a_Position"), -1);
    EXPECT_EQ(attributes.IndexOfDeclaration("a_Normal"), 0);
}

// The conditional value is checked against the defines when it is read. It stays empty until
// DEFERRED is defined, then yields the stored value.
TEST(ShaderNodes, ConditionalValueFollowsTheDefines) {
    TPlainBuilder b;
    TVelodraDeclarationNode node(&b);
    node.SetConditionalValue("DEFERRED", 1.0);
    EXPECT_TRUE(node.GetConditionalValue().IsEmpty());
    b.AddDefine("DEFERRED");
    EXPECT_EQ(node.GetConditionalValue(), TValue(1.0));
}

// Add returns the new index, and Insert places a node before the given index. Remove takes a node
// pointer, while Delete takes an index.
TEST(ShaderNodes, CompositeListOperations) {
    TPlainBuilder b;
    TVelodraCompositeNode list(&b);
    EXPECT_EQ(list.Add(std::make_unique<TWord>(&b, "a")), 0);
    EXPECT_EQ(list.Add(std::make_unique<TWord>(&b, "c")), 1);
    list.Insert(1, std::make_unique<TWord>(&b, "b"));
    EXPECT_EQ(list.ToString(), "abc");
    list.Remove(list.Node(0));
    list.Delete(1);
    EXPECT_EQ(list.ToString(), "b");
    EXPECT_THROW(list.Delete(5), EArgumentOutOfRangeException);
    // Insert with index -1 and a null node raises the range error, so the index is checked before
    // the node. A null node at a valid index raises its own message.
    EXPECT_THROW(list.Insert(-1, nullptr), EArgumentOutOfRangeException);
    EXPECT_EQ(MessageOf([&] { list.Add(nullptr); }), "failed to add node - node not assigned");
    EXPECT_EQ(MessageOf([&] { list.Insert(0, nullptr); }), "failed to add node - node not assigned");
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

// A globals node is created with seven sections, and its Uniforms section with a Textures child.
// Only content prints, in section order, so textures print before functions, and ClearFunctions
// and ClearTextures drop their sections' content.
TEST(ShaderNodes, GlobalsHoldSevenSectionsInOrder) {
    TPlainBuilder b;
    TVelodraGlobalsNode globals(&b);
    ASSERT_EQ(globals.Count(), 7);
    const TVelodraNodeEntity* expected[] = {globals.Constants, globals.Types,     globals.Attributes,
                                            globals.Uniforms,  globals.Varying,   globals.Functions,
                                            globals.Variables};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(globals.Node(i), expected[i]) << i;
    ASSERT_EQ(globals.Uniforms->Count(), 1);
    EXPECT_EQ(globals.Uniforms->Node(0), globals.Uniforms->Textures);
    globals.Functions->AddNew<TWord>("f;");
    globals.Variables->AddNew<TWord>("v;");
    globals.Uniforms->Textures->AddNew<TWord>("t;");
    EXPECT_EQ(globals.ToString(), "t;f;v;");
    globals.ClearFunctions();
    globals.Uniforms->ClearTextures();
    EXPECT_EQ(globals.ToString(), "v;");
}

// The user function nodes print an empty body with CRLF endings. The calls pass LOCALS with an
// indent of two spaces.
TEST(ShaderNodes, UserFunctionsAndTheirCalls) {
    TPlainBuilder b;
    EXPECT_EQ(TVelodraVertexShaderFuncNode(&b).ToString(), "void VertexShader(inout TLocals DATA){\r\n\r\n}\r\n");
    EXPECT_EQ(TVelodraSurfaceShaderFuncNode(&b).ToString(), "void SurfaceShader(inout TLocals DATA){\r\n\r\n}\r\n");
    EXPECT_EQ(TVelodraGLSLVertexShaderExec(&b).ToString(), "  VertexShader(LOCALS);\r\n");
    EXPECT_EQ(TVelodraGLSLSurfaceShaderExec(&b).ToString(), "  SurfaceShader(LOCALS);\r\n");
}

// SetSurfaceShader(nullptr) detaches the old node. The replacement is appended after the entry
// point's other children, so "after;" now prints before "new;".
TEST(ShaderNodes, SetSurfaceShaderReplacesTheEntryPointsNode) {
    TPlainBuilder b;
    b.EntryPoint->AddNew<TWord>("after;");
    b.SurfaceShader->AddNew<TWord>("old;");
    EXPECT_EQ(b.ToString(), "old;after;");
    b.SetSurfaceShader(nullptr);
    auto replacement = std::make_unique<TVelodraSurfaceShaderNode>(&b);
    replacement->AddNew<TWord>("new;");
    TVelodraSurfaceShaderNode* raw = replacement.get();
    b.SetSurfaceShader(std::move(replacement));
    EXPECT_EQ(b.SurfaceShader, raw);
    EXPECT_EQ(b.EntryPoint->Count(), 2);
    EXPECT_EQ(b.ToString(), "after;new;");
}

// IncNumberOfUBOs returns the count from before it increments, so blocks are numbered 0, 1, 2.
TEST(ShaderNodes, UniformBlocksAreNumberedFromZero) {
    TPlainBuilder b;
    EXPECT_EQ(b.IncNumberOfUBOs(), 0);
    EXPECT_EQ(b.IncNumberOfUBOs(), 1);
    EXPECT_EQ(b.IncNumberOfUBOs(), 2);
}

} // namespace
