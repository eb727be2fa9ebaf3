/*
 * Builds GLSL source text from a tree of nodes. Composite nodes hold their children in order and
 * print them one after another, skipping inactive ones. Operation nodes print operator text around
 * their operands, and statements end with a semicolon and CRLF. The builder owns the root and the
 * define table that nodes test through Defined and NotDefined. BuildTree sets up the defines
 * before it creates the nodes, so every node is made against the final define set.
 */
#include "materials/ShaderNodes.hpp"

#include "platform/core/Format.hpp"

#include <algorithm>

namespace velodra {

namespace {

using Op = TVelodraShaderNodeOperator;

// A tree never holds an empty place: every print would have to step over it.
void RequireNode(const TVelodraNodePtr& ANode) {
    if (!ANode) throw Exception("failed to add node - node not assigned");
}

// Marked noreturn so the print code can use it as a guard with nothing after it.
[[noreturn]] void RaiseListSize() {
    throw Exception("failed to build source code for operator - invalid nodes list size");
}

// Operator text of the two-operand operators; nullptr for the others.
const char* BinaryOperatorText(Op AOp) {
    // Returns nullptr for every operator that is not binary, which tells Print to try the unary
    // table and then its own switch.
    switch (AOp) {
    case Op::snopADD: return " + ";
    case Op::snopSUB: return " - ";
    case Op::snopMUL: return " * ";
    case Op::snopDIV: return " / ";
    case Op::snopEQ: return " == ";
    case Op::snopUNEQ: return " != ";
    case Op::snopGT: return " > ";
    case Op::snopGEQ: return " >= ";
    case Op::snopLT: return " < ";
    case Op::snopLEQ: return " <= ";
    case Op::snopLogAND: return " && ";
    case Op::snopLogOR: return " || ";
    case Op::snopLogXOR: return " ^^ ";
    case Op::snopAssign: return " = ";
    case Op::snopAddAssign: return " += ";
    case Op::snopSubAssign: return " -= ";
    case Op::snopMulAssign: return " *= ";
    case Op::snopDivAssign: return " /= ";
    default: return nullptr;
    }
}

// Prefix or suffix of the one-operand operators.
struct TUnaryText {
    const char* Prefix;
    const char* Suffix;
};

// Returns false for operators that are not unary, and leaves AText untouched in that case.
bool UnaryOperatorText(Op AOp, TUnaryText& AText) {
    switch (AOp) {
    case Op::snopPostInc: AText = {"", "++"}; return true;
    case Op::snopPostDec: AText = {"", "--"}; return true;
    case Op::snopPreInc: AText = {"++", ""}; return true;
    case Op::snopPreDec: AText = {"--", ""}; return true;
    case Op::snopSignPos: AText = {"+", ""}; return true;
    case Op::snopSignNeg: AText = {"-", ""}; return true;
    case Op::snopNOT: AText = {"!", ""}; return true;
    default: return false;
    }
}

// Prints the nodes from AFirst to the end, separated by ", ". If AFirst is at or past the end, it
// prints nothing. Example: nodes f, a, b with AFirst 1 print "a, b".
void PrintJoined(const std::vector<TVelodraNodePtr>& ANodes, std::size_t AFirst, std::string& AOut) {
    for (std::size_t i = AFirst; i < ANodes.size(); ++i) {
        if (i > AFirst) AOut += ", ";
        ANodes[i]->Print(AOut);
    }
}

// The supplied value is the left operand. Example: stored 3, supplied 5 with doGreater gives true.
// An operator value outside the six listed falls through to the exception that names the kind.
template <typename T> bool Compare(TVelodraDefOp AOp, T ASupplied, T AStored, const char* AKindName) {
    switch (AOp) {
    case TVelodraDefOp::doEqual: return ASupplied == AStored;
    case TVelodraDefOp::doUnequal: return ASupplied != AStored;
    case TVelodraDefOp::doGreater: return ASupplied > AStored;
    case TVelodraDefOp::doGreaterEqual: return ASupplied >= AStored;
    case TVelodraDefOp::doLess: return ASupplied < AStored;
    case TVelodraDefOp::doLessEqual: return ASupplied <= AStored;
    }
    throw Exception(Format("invalid %s operator", AKindName));
}

bool CompareDefineValues(const TValue& AStored, const TValue& ASupplied, TVelodraDefOp AOp) {
    // The two kinds must match exactly, so an Int32 define compared with an Int64 value throws
    // even when the numbers are equal.
    if (AStored.Kind() != ASupplied.Kind()) {
        throw Exception("unsupported definition value: definition value type and supplied value type not equal");
    }
    switch (AStored.Kind()) {
    case TValueKind::Int32: return Compare(AOp, ASupplied.AsInteger(), AStored.AsInteger(), "integer");
    case TValueKind::Int64: return Compare(AOp, ASupplied.AsInt64(), AStored.AsInt64(), "int64");
    case TValueKind::Float: return Compare(AOp, ASupplied.AsFloat(), AStored.AsFloat(), "float");
    case TValueKind::Boolean:
        // Booleans are compared as 0 and 1, so false counts as less than true.
        return Compare(AOp, static_cast<int>(ASupplied.AsBoolean()), static_cast<int>(AStored.AsBoolean()), "boolean");
    default: throw Exception("unsupported definition value: only Integer, Int64, Boolean and Float supported");
    }
}

} // namespace

// ---- entity

bool TVelodraNodeEntity::Defined() const {
    // True when every name in Defines is defined in the builder; an empty list gives true.
    return std::all_of(Defines.begin(), Defines.end(), [this](const std::string& d) { return Builder->Defined(d); });
}

bool TVelodraNodeEntity::NotDefined() const {
    // True when no name in NotDefines is defined; an empty list gives true.
    return std::none_of(NotDefines.begin(), NotDefines.end(),
                        [this](const std::string& d) { return Builder->Defined(d); });
}

// The base entity prints nothing; subclasses supply the text.
void TVelodraNodeEntity::Print(std::string&) const {}

std::string TVelodraNodeEntity::ToString() const {
    std::string text;
    Print(text);
    return text;
}

// ---- composite

int TVelodraCompositeNode::Add(TVelodraNodePtr ANode) {
    RequireNode(ANode);
    Nodes.push_back(std::move(ANode));
    // Returns the index of the node just appended.
    return Count() - 1;
}

void TVelodraCompositeNode::Remove(const TVelodraNodeEntity* ANode) {
    // Only the first node with that address is removed; a node that is not in the list leaves the
    // list unchanged.
    const auto it =
        std::find_if(Nodes.begin(), Nodes.end(), [ANode](const TVelodraNodePtr& n) { return n.get() == ANode; });
    if (it != Nodes.end()) Nodes.erase(it);
}

void TVelodraCompositeNode::Delete(int AIndex) {
    if (AIndex < 0 || AIndex >= Count()) {
        throw EArgumentOutOfRangeException(Format("Node index out of bounds (%d)", AIndex));
    }
    Nodes.erase(Nodes.begin() + AIndex);
}

void TVelodraCompositeNode::Insert(int AIndex, TVelodraNodePtr ANode) {
    // Count itself is accepted, which makes Insert at Count an append; Delete accepts only
    // 0..Count-1.
    if (AIndex < 0 || AIndex > Count()) {
        throw EArgumentOutOfRangeException(Format("Node index out of bounds (%d)", AIndex));
    }
    RequireNode(ANode);
    Nodes.insert(Nodes.begin() + AIndex, std::move(ANode));
}

void TVelodraCompositeNode::Print(std::string& AOut) const {
    for (const TVelodraNodePtr& node : Nodes) {
        // An inactive child is skipped together with its whole subtree.
        if (node->IsActive()) node->Print(AOut);
    }
}

TVelodraNodeEntity* TVelodraCompositeNode::FindNodeOfClass(TClassTest AIsClass, std::string_view AId,
                                                           bool ARecursive) const {
    // Searches depth-first, testing a node before descending into it. An empty AId matches any id.
    // Only composite children are descended into, and only when ARecursive is set.
    for (const TVelodraNodePtr& node : Nodes) {
        if (AIsClass(node.get()) && (AId.empty() || node->Id == AId)) return node.get();
        if (!ARecursive) continue;
        if (const auto* composite = dynamic_cast<const TVelodraCompositeNode*>(node.get())) {
            if (TVelodraNodeEntity* found = composite->FindNodeOfClass(AIsClass, AId, true)) return found;
        }
    }
    return nullptr;
}

int TVelodraCompositeNode::IndexOfClass(TClassTest AIsClass, std::string_view AId) const {
    for (int i = 0; i < Count(); ++i) {
        const TVelodraNodeEntity* node = Nodes[static_cast<std::size_t>(i)].get();
        if (AIsClass(node) && (AId.empty() || node->Id == AId)) return i;
    }
    return -1;
}

int TVelodraCompositeNode::IndexOfReferenceOfClass(TClassTest AIsClass, const void* AReferenceId) const {
    for (int i = 0; i < Count(); ++i) {
        const TVelodraNodeEntity* node = Nodes[static_cast<std::size_t>(i)].get();
        // A null AReferenceId matches any reference, giving the first node of the class.
        if (AIsClass(node) && (!AReferenceId || node->ReferenceID == AReferenceId)) return i;
    }
    return -1;
}

TVelodraEntryPointNode::TVelodraEntryPointNode(TVelodraNodeBuilder* ABuilder) : TVelodraCompositeNode(ABuilder) {
    // The entry point carries the id "main", so a reference node to it prints main.
    Id = "main";
}

// ---- declarations

TVelodraVariableNode* TVelodraDeclarationNode::AddDeclaration(const std::string& AName,
                                                              TVelodraShaderNodeVariableType AType) {
    return AddDeclaration(AName, AType, std::string());
}

TVelodraVariableNode* TVelodraDeclarationNode::AddDeclaration(const std::string& AName,
                                                              TVelodraShaderNodeVariableType AType,
                                                              const std::string& ACustomTypeName) {
    return AddDeclaration(AName, AType, ACustomTypeName, false, 0, TValue());
}

TVelodraVariableNode* TVelodraDeclarationNode::AddDeclaration(const std::string& AName,
                                                              TVelodraShaderNodeVariableType AType,
                                                              const std::string& ACustomTypeName, bool AIsArray,
                                                              std::int32_t AArrayCount, const TValue& AValue) {
    // A duplicate name throws before any variable is built, so the list is left unchanged.
    if (IndexOfDeclaration(AName) >= 0) throw Exception(Format("attribute %s already exists", AName));
    std::unique_ptr<TVelodraVariableNode> variable = Builder->BuildVariable(AName, AType);
    // Name and type are set again on whatever BuildVariable returns, so an override that builds a
    // different node still carries them.
    variable->SetNameAndType(AName, AType);
    TVelodraShaderNodeVariable& d = variable->Definition;
    d.TypeName = ACustomTypeName;
    d.IsArray = AIsArray;
    d.ArrayCount = AArrayCount;
    d.Value = AValue;
    TVelodraVariableNode* result = variable.get();
    Add(std::move(variable));
    return result;
}

void TVelodraDeclarationNode::RemoveDeclaration(const std::string& AName) {
    const int index = IndexOfDeclaration(AName);
    if (index >= 0) Delete(index);
}

int TVelodraDeclarationNode::IndexOfDeclaration(const std::string& AName) const {
    for (int i = 0; i < Count(); ++i) {
        const auto* variable = dynamic_cast<const TVelodraVariableNode*>(Nodes[static_cast<std::size_t>(i)].get());
        if (variable && variable->Definition.Name == AName) return i;
    }
    return -1;
}

void TVelodraDeclarationNode::SetConditionalValue(const std::string& ADefine, const TValue& AValue) {
    // A second value for the same define replaces the first.
    ConditionalValues[ADefine] = AValue;
}

TValue TVelodraDeclarationNode::GetConditionalValue() const {
    // Returns the value of the first entry, in map order, whose define is set; if none is set, an
    // empty TValue is returned.
    for (const auto& [define, value] : ConditionalValues) {
        if (Builder->Defined(define)) return value;
    }
    return TValue();
}

void TVelodraVariableNode::SetNameAndType(const std::string& AName, TVelodraShaderNodeVariableType AType) {
    Id = AName;
    Definition.Name = AName;
    Definition._Type = AType;
}

std::unique_ptr<TVelodraVariableNode> TVelodraVariableNode::Build(TVelodraNodeBuilder*, const std::string&,
                                                                  TVelodraShaderNodeVariableType) {
    // The base Build only throws; a subclass must supply its own.
    throw Exception("TVelodraVariableNode.Build needs to be overwritten");
}

// ---- operations, constants, statements, references

std::unique_ptr<TVelodraOperationNode> TVelodraOperationNode::Build(TVelodraNodeBuilder* ABuilder,
                                                                    TVelodraShaderNodeOperator AOp,
                                                                    TVelodraNodePtr ALeft, TVelodraNodePtr ARight) {
    auto node = std::make_unique<TVelodraOperationNode>(ABuilder);
    node->_Operator = AOp;
    // Null operands are skipped, so a node built with only ALeft has one child, which is all a
    // unary operator needs.
    if (ALeft) node->Add(std::move(ALeft));
    if (ARight) node->Add(std::move(ARight));
    return node;
}

void TVelodraOperationNode::Print(std::string& AOut) const {
    const std::size_t count = Nodes.size();
    const auto child = [this](std::size_t i) -> const TVelodraNodeEntity& { return *Nodes[i]; };
    // Binary operators need at least two children and print only the first two. Example: ADD over
    // a and b prints "a + b".
    if (const char* text = BinaryOperatorText(_Operator)) {
        if (count < 2) RaiseListSize();
        child(0).Print(AOut);
        AOut += text;
        child(1).Print(AOut);
        return;
    }
    // Example: snopPostInc over i prints "i++", and snopSignNeg over x prints "-x".
    if (TUnaryText unary{}; UnaryOperatorText(_Operator, unary)) {
        if (count < 1) RaiseListSize();
        AOut += unary.Prefix;
        child(0).Print(AOut);
        AOut += unary.Suffix;
        return;
    }
    switch (_Operator) {
    case Op::snopUndefined:
        if (count < 1) RaiseListSize();
        // An undefined operator prints its children back to back, with no separator.
        for (const TVelodraNodePtr& node : Nodes) node->Print(AOut);
        return;
    case Op::snopGrouping:
        if (count < 1) RaiseListSize();
        AOut += '(';
        PrintJoined(Nodes, 0, AOut);
        AOut += ')';
        return;
    case Op::snopArraySubscript:
    case Op::snopFuncCall: {
        const bool subscript = _Operator == Op::snopArraySubscript;
        // A subscript needs an array and an index, but a call needs only the function. Examples: a
        // call over f, x, y prints "f(x, y)", and a call over f alone prints "f()".
        if (count < (subscript ? 2u : 1u)) RaiseListSize();
        child(0).Print(AOut);
        AOut += subscript ? '[' : '(';
        PrintJoined(Nodes, 1, AOut);
        AOut += subscript ? ']' : ')';
        return;
    }
    case Op::snopFieldSel:
        if (count < 2) RaiseListSize();
        child(0).Print(AOut);
        AOut += '.';
        child(1).Print(AOut);
        return;
    case Op::snopSelection:
        if (count < 3) RaiseListSize();
        // Prints the first three children as "c ? a : b"; any further children are not printed.
        child(0).Print(AOut);
        AOut += " ? ";
        child(1).Print(AOut);
        AOut += " : ";
        child(2).Print(AOut);
        return;
    default: throw Exception("failed to build source code for operator - invalid operator found");
    }
}

std::unique_ptr<TVelodraConstantNode> TVelodraConstantNode::Build(TVelodraNodeBuilder*, const std::string&,
                                                                  const TValue&) {
    throw Exception("TVelodraConstantNode.Build needs to be overwritten");
}

void TVelodraStatementNode::Print(std::string& AOut) const {
    for (const TVelodraNodePtr& node : Nodes) node->Print(AOut);
    // Every statement ends with a semicolon and a CRLF line break.
    AOut += ";\r\n";
}

std::unique_ptr<TVelodraReferenceNode> TVelodraReferenceNode::Build(TVelodraNodeBuilder* ABuilder,
                                                                    TVelodraNodeEntity* AOwner) {
    auto node = std::make_unique<TVelodraReferenceNode>(ABuilder);
    node->SetOwner(AOwner);
    return node;
}

void TVelodraReferenceNode::SetOwner(TVelodraNodeEntity* AOwner) {
    // A null owner throws. The owner is not held by this node, and Print reads its Id at print
    // time, so renaming the owner changes the output.
    if (!AOwner) throw Exception("failed to create reference to different node - owner node not assigned");
    FOwner = AOwner;
}

// "<undefined>" appears only when no owner was ever set, because SetOwner never stores null.
void TVelodraReferenceNode::Print(std::string& AOut) const { AOut += FOwner ? FOwner->Id : "<undefined>"; }

// ---- program sections

TVelodraUniformsNode::TVelodraUniformsNode(TVelodraNodeBuilder* ABuilder) : TVelodraCompositeNode(ABuilder) {
    // The textures section is the first child, so it prints before any other uniform added later.
    Textures = AddNew<TVelodraCompositeNode>();
}

void TVelodraUniformsNode::ClearTextures() {
    if (Textures) Textures->Clear();
}

TVelodraGlobalsNode::TVelodraGlobalsNode(TVelodraNodeBuilder* ABuilder) : TVelodraCompositeNode(ABuilder) {
    // The creation order fixes the print order: constants, types, attributes, uniforms, varying,
    // functions, then variables.
    Constants = AddNew<TVelodraCompositeNode>();
    Types = AddNew<TVelodraCompositeNode>();
    Attributes = AddNew<TVelodraCompositeNode>();
    Uniforms = AddNew<TVelodraUniformsNode>();
    Varying = AddNew<TVelodraCompositeNode>();
    Functions = AddNew<TVelodraCompositeNode>();
    Variables = AddNew<TVelodraCompositeNode>();
}

// Each Clear empties its section but keeps the section node in place, so later additions print in
// the same position.
void TVelodraGlobalsNode::ClearConstants() { if (Constants) Constants->Clear(); }
void TVelodraGlobalsNode::ClearTypes() { if (Types) Types->Clear(); }
void TVelodraGlobalsNode::ClearAttributes() { if (Attributes) Attributes->Clear(); }
void TVelodraGlobalsNode::ClearUniforms() { if (Uniforms) Uniforms->Clear(); }
void TVelodraGlobalsNode::ClearVarying() { if (Varying) Varying->Clear(); }
void TVelodraGlobalsNode::ClearFunctions() { if (Functions) Functions->Clear(); }
void TVelodraGlobalsNode::ClearVariables() { if (Variables) Variables->Clear(); }

void TVelodraShaderFuncNode::Print(std::string& AOut) const {
    // Each stored line is printed followed by CRLF.
    for (const std::string& line : SourceCode) {
        AOut += line;
        AOut += "\r\n";
    }
}

TVelodraVertexShaderFuncNode::TVelodraVertexShaderFuncNode(TVelodraNodeBuilder* ABuilder)
    : TVelodraShaderFuncNode(ABuilder, {"void VertexShader(inout TLocals DATA){", "", "}"}) {}

TVelodraSurfaceShaderFuncNode::TVelodraSurfaceShaderFuncNode(TVelodraNodeBuilder* ABuilder)
    : TVelodraShaderFuncNode(ABuilder, {"void SurfaceShader(inout TLocals DATA){", "", "}"}) {}

// Each exec node prints an indented call that passes LOCALS to the matching shader function.
void TVelodraGLSLVertexShaderExec::Print(std::string& AOut) const { AOut += "  VertexShader(LOCALS);\r\n"; }
void TVelodraGLSLSurfaceShaderExec::Print(std::string& AOut) const { AOut += "  SurfaceShader(LOCALS);\r\n"; }

// ---- builder

TVelodraNodeBuilder::TVelodraNodeBuilder(TVelodraDefaultMaterial* AMaterial)
    : Material(AMaterial), SourceCode(std::make_unique<TVelodraCompositeNode>(this)) {}

TVelodraNodeBuilder::~TVelodraNodeBuilder() = default;

void TVelodraNodeBuilder::BuildTree() {
    // Defines come first because creating nodes may consult them through Defined.
    InitDefines();
    CreateNodes();
}

void TVelodraNodeBuilder::SetSurfaceShader(std::unique_ptr<TVelodraSurfaceShaderNode> AValue) {
    // Does nothing when the value is null or there is no entry point yet. Otherwise the previous
    // surface shader is removed from the entry point and the new one is appended at the end.
    if (!AValue || !EntryPoint) return;
    if (SurfaceShader) EntryPoint->Remove(SurfaceShader);
    SurfaceShader = AValue.get();
    EntryPoint->Add(std::move(AValue));
}

// A define given without a value stores true.
void TVelodraNodeBuilder::AddDefine(const std::string& AName) { AddDefine(AName, TValue(true)); }

// Setting an existing name again replaces its value.
void TVelodraNodeBuilder::AddDefine(const std::string& AName, const TValue& AValue) { Defines[AName] = AValue; }

void TVelodraNodeBuilder::RemoveDefine(std::string_view AName) {
    if (const auto it = Defines.find(AName); it != Defines.end()) Defines.erase(it);
}

// Tests presence only and ignores the stored value.
bool TVelodraNodeBuilder::Defined(std::string_view AName) const { return Defines.find(AName) != Defines.end(); }

bool TVelodraNodeBuilder::Defined(std::string_view AName, const TValue& AValue, TVelodraDefOp AOp) const {
    const auto it = Defines.find(AName);
    // A missing define gives false rather than an exception. A failed comparison is re-raised with
    // the define's name added.
    if (it == Defines.end()) return false;
    try {
        return CompareDefineValues(it->second, AValue, AOp);
    } catch (const std::exception& e) {
        throw Exception(Format("failed to check define %s: %s", std::string(AName), std::string(e.what())));
    }
}

std::unique_ptr<TVelodraVariableNode> TVelodraNodeBuilder::BuildVariable(const std::string& AName,
                                                                         TVelodraShaderNodeVariableType AType) {
    auto variable = std::make_unique<TVelodraVariableNode>(this);
    // Name and type are set here and again by AddDeclaration, so both paths end with the same
    // values.
    variable->SetNameAndType(AName, AType);
    return variable;
}

std::unique_ptr<TVelodraConstantNode> TVelodraNodeBuilder::BuildConstant(const std::string& AName,
                                                                         const TValue& AValue) {
    return TVelodraConstantNode::Build(this, AName, AValue);
}

void TVelodraNodeBuilder::Print(std::string& AOut) const {
    // Prints nothing when there is no root.
    if (SourceCode) SourceCode->Print(AOut);
}

std::string TVelodraNodeBuilder::ToString() const {
    std::string text;
    text.reserve(16384); // a whole program grows without reallocating
    Print(text);
    return text;
}

} // namespace velodra
