#pragma once
// The shader node graph. A builder owns a tree of nodes; printing the tree yields the source text of one
// shader stage. Every node can depend on named defines of its builder (Defines must all be set,
// NotDefines must all be absent), so one fixed tree prints a different program whenever the material
// changes its defines. Line ends are CR LF throughout.
//
// Printing appends into one string (Print); ToString wraps it. The material reprints on every property
// change, so nodes never build temporaries they could append directly.
#include "platform/core/Value.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velodra {

class TVelodraDefaultMaterial;
class TVelodraNodeBuilder;

enum class TVelodraShaderNodeVariableType : std::uint8_t {
    stCustom, stInt, stFloat, stBool, stBVec2, stBVec3, stBVec4, stIVec2, stIVec3, stIVec4, stUVec2, stUVec3,
    stUVec4, stVec2, stVec3, stVec4, stMat33, stMat44, stSampler2D, stSamplerCube, stSampler3D, stStruct
};

enum class TVelodraShaderNodeOperator : std::uint8_t {
    snopUndefined, snopGrouping, snopArraySubscript, snopFuncCall, snopFieldSel, snopPostInc, snopPostDec,
    snopPreInc, snopPreDec, snopADD, snopSUB, snopMUL, snopDIV, snopSignPos, snopSignNeg, snopNOT, snopEQ,
    snopUNEQ, snopGT, snopGEQ, snopLT, snopLEQ, snopLogAND, snopLogOR, snopLogXOR, snopSelection, snopAssign,
    snopAddAssign, snopSubAssign, snopMulAssign, snopDivAssign
};

// Valued define tests read "supplied value <op> stored value".
enum class TVelodraDefOp : std::uint8_t { doEqual, doUnequal, doGreater, doGreaterEqual, doLess, doLessEqual };

// The definition of one declared variable. An empty Value means no initial value.
struct TVelodraShaderNodeVariable {
    std::string Name;
    TVelodraShaderNodeVariableType _Type = TVelodraShaderNodeVariableType::stCustom;
    std::string TypeName; // the type word when _Type is stCustom (a struct name such as Light)
    TValue Value;
    bool IsArray = false;
    std::int32_t ArrayCount = 0;
};

// Define name (case-sensitive) -> value; a plain define holds true.
using TVelodraDefineTable = std::map<std::string, TValue, std::less<>>;

class TVelodraNodeEntity {
public:
    explicit TVelodraNodeEntity(TVelodraNodeBuilder* ABuilder) : Builder(ABuilder) {}
    virtual ~TVelodraNodeEntity() = default;
    TVelodraNodeEntity(const TVelodraNodeEntity&) = delete;
    TVelodraNodeEntity& operator=(const TVelodraNodeEntity&) = delete;

    TVelodraNodeBuilder* Builder; // not owned
    std::string Id;
    std::vector<std::string> Defines;    // every one must be defined for the node to print
    std::vector<std::string> NotDefines; // none may be defined
    const void* ReferenceID = nullptr;   // opaque identity to find the node again

    void SetReferenceIDByObject(const void* AObj) { ReferenceID = AObj; }
    void AddDefine(std::string ADefine) { Defines.push_back(std::move(ADefine)); }
    void AddNotDefine(std::string ADefine) { NotDefines.push_back(std::move(ADefine)); }

    bool Defined() const;    // every name of Defines is defined in the builder
    bool NotDefined() const; // no name of NotDefines is defined in the builder
    bool IsActive() const { return Defined() && NotDefined(); }

    // Appends the node's text.
    virtual void Print(std::string& AOut) const;
    std::string ToString() const;
};

using TVelodraNodePtr = std::unique_ptr<TVelodraNodeEntity>;

// Owns its children and prints the text of every active child in order.
class TVelodraCompositeNode : public TVelodraNodeEntity {
public:
    using TVelodraNodeEntity::TVelodraNodeEntity;

    std::vector<TVelodraNodePtr> Nodes;

    // Add and Insert take ownership of ANode; a null node is refused.
    virtual int Add(TVelodraNodePtr ANode);
    virtual void Remove(const TVelodraNodeEntity* ANode); // frees it; a node that is no child is ignored
    virtual void Delete(int AIndex);
    virtual void Insert(int AIndex, TVelodraNodePtr ANode);
    virtual int Count() const { return static_cast<int>(Nodes.size()); }
    virtual void Clear() { Nodes.clear(); }
    TVelodraNodeEntity* Node(int AIndex) const { return Nodes.at(static_cast<std::size_t>(AIndex)).get(); }

    // Creates a child of class T (constructed with the builder and AArgs) and appends it.
    template <class T, class... TArgs> T* AddNew(TArgs&&... AArgs) {
        auto node = std::make_unique<T>(Builder, std::forward<TArgs>(AArgs)...);
        T* result = node.get();
        Add(std::move(node));
        return result;
    }

    // The first child whose class is T or derives from it and whose Id is AId (any Id when empty). With
    // ARecursive a non-matching composite child is searched depth first before the next sibling.
    template <class T> T* FindNode(std::string_view AId = {}, bool ARecursive = false) const {
        return static_cast<T*>(FindNodeOfClass(&IsOfClass<T>, AId, ARecursive));
    }
    // Index of the first direct child matching as FindNode does, else -1.
    template <class T> int IndexOf(std::string_view AId = {}) const { return IndexOfClass(&IsOfClass<T>, AId); }
    // Index of the first direct child of class T whose ReferenceID is AReferenceId (null: any), else -1.
    template <class T> int IndexOfReference(const void* AReferenceId) const {
        return IndexOfReferenceOfClass(&IsOfClass<T>, AReferenceId);
    }

    void Print(std::string& AOut) const override;

protected:
    using TClassTest = bool (*)(const TVelodraNodeEntity*);
    template <class T> static bool IsOfClass(const TVelodraNodeEntity* ANode) {
        return dynamic_cast<const T*>(ANode) != nullptr;
    }
    virtual TVelodraNodeEntity* FindNodeOfClass(TClassTest AIsClass, std::string_view AId, bool ARecursive) const;
    virtual int IndexOfClass(TClassTest AIsClass, std::string_view AId) const;
    virtual int IndexOfReferenceOfClass(TClassTest AIsClass, const void* AReferenceId) const;
};

class TVelodraEntryPointNode : public TVelodraCompositeNode {
public:
    explicit TVelodraEntryPointNode(TVelodraNodeBuilder* ABuilder);
};

class TVelodraVariableNode;

// A composite of variable nodes.
class TVelodraDeclarationNode : public TVelodraCompositeNode {
public:
    using TVelodraCompositeNode::TVelodraCompositeNode;

    // Values that replace the initial value of the variable while their define is set.
    std::map<std::string, TValue> ConditionalValues;

    TVelodraVariableNode* AddDeclaration(const std::string& AName, TVelodraShaderNodeVariableType AType);
    TVelodraVariableNode* AddDeclaration(const std::string& AName, TVelodraShaderNodeVariableType AType,
                                         const std::string& ACustomTypeName);
    // Raises "attribute %s already exists" for a name declared here already.
    virtual TVelodraVariableNode* AddDeclaration(const std::string& AName, TVelodraShaderNodeVariableType AType,
                                                 const std::string& ACustomTypeName, bool AIsArray,
                                                 std::int32_t AArrayCount, const TValue& AValue);
    virtual void RemoveDeclaration(const std::string& AName);
    virtual int IndexOfDeclaration(const std::string& AName) const;
    virtual void SetConditionalValue(const std::string& ADefine, const TValue& AValue);
    // The value of the first entry whose define is set, else the empty value.
    virtual TValue GetConditionalValue() const;
};

class TVelodraTypeNode : public TVelodraDeclarationNode {
public:
    using TVelodraDeclarationNode::TVelodraDeclarationNode;
};

// The node's Id is the struct name.
class TVelodraStructTypeNode : public TVelodraTypeNode {
public:
    using TVelodraTypeNode::TVelodraTypeNode;
};

class TVelodraSurfaceInputNode : public TVelodraStructTypeNode {
public:
    using TVelodraStructTypeNode::TVelodraStructTypeNode;
};

class TVelodraSurfaceOutputNode : public TVelodraStructTypeNode {
public:
    using TVelodraStructTypeNode::TVelodraStructTypeNode;
};

class TVelodraVariableNode : public TVelodraDeclarationNode {
public:
    using TVelodraDeclarationNode::TVelodraDeclarationNode;

    TVelodraShaderNodeVariable Definition;

    // Id and definition name AName, type AType.
    void SetNameAndType(const std::string& AName, TVelodraShaderNodeVariableType AType);

    // Factory of a language's variable class; this base class has none and raises.
    static std::unique_ptr<TVelodraVariableNode> Build(TVelodraNodeBuilder* ABuilder, const std::string& AName,
                                                       TVelodraShaderNodeVariableType AType);
};

class TVelodraOperationNode : public TVelodraCompositeNode {
public:
    using TVelodraCompositeNode::TVelodraCompositeNode;

    TVelodraShaderNodeOperator _Operator = TVelodraShaderNodeOperator::snopADD;

    // The operation with ALeft and ARight as its operands, each added only if given.
    static std::unique_ptr<TVelodraOperationNode> Build(TVelodraNodeBuilder* ABuilder, TVelodraShaderNodeOperator AOp,
                                                        TVelodraNodePtr ALeft = nullptr,
                                                        TVelodraNodePtr ARight = nullptr);

    // Children print whether active or not.
    void Print(std::string& AOut) const override;
};

class TVelodraConstantNode : public TVelodraNodeEntity {
public:
    using TVelodraNodeEntity::TVelodraNodeEntity;

    TValue Value;

    // Factory of a language's constant class; this base class has none and raises.
    static std::unique_ptr<TVelodraConstantNode> Build(TVelodraNodeBuilder* ABuilder, const std::string& AName,
                                                       const TValue& AValue);
};

// Prints every child, active or not, then ";\r\n".
class TVelodraStatementNode : public TVelodraCompositeNode {
public:
    using TVelodraCompositeNode::TVelodraCompositeNode;
    void Print(std::string& AOut) const override;
};

// A loop whose three expressions are owned apart from the body (the children). Each may be absent.
class TVelodraForLoopNode : public TVelodraStatementNode {
public:
    using TVelodraStatementNode::TVelodraStatementNode;

    TVelodraNodePtr LoopVariable;
    TVelodraNodePtr Condition;
    TVelodraNodePtr LoopOp;
};

// Prints the referenced node's Id.
class TVelodraReferenceNode : public TVelodraNodeEntity {
public:
    using TVelodraNodeEntity::TVelodraNodeEntity;

    static std::unique_ptr<TVelodraReferenceNode> Build(TVelodraNodeBuilder* ABuilder, TVelodraNodeEntity* AOwner);

    TVelodraNodeEntity* GetOwner() const { return FOwner; }
    // Raises for a null owner.
    void SetOwner(TVelodraNodeEntity* AOwner);

    void Print(std::string& AOut) const override;

private:
    TVelodraNodeEntity* FOwner = nullptr; // not owned
};

// Texture uniform declarations go into Textures, its first child.
class TVelodraUniformsNode : public TVelodraCompositeNode {
public:
    explicit TVelodraUniformsNode(TVelodraNodeBuilder* ABuilder);

    TVelodraCompositeNode* Textures = nullptr;

    void ClearTextures();
};

// The seven global sections of a program, printed in this order.
class TVelodraGlobalsNode : public TVelodraCompositeNode {
public:
    explicit TVelodraGlobalsNode(TVelodraNodeBuilder* ABuilder);

    TVelodraCompositeNode* Constants = nullptr;
    TVelodraCompositeNode* Types = nullptr;
    TVelodraCompositeNode* Attributes = nullptr;
    TVelodraUniformsNode* Uniforms = nullptr;
    TVelodraCompositeNode* Varying = nullptr;
    TVelodraCompositeNode* Functions = nullptr;
    TVelodraCompositeNode* Variables = nullptr;

    void ClearConstants();
    void ClearTypes();
    void ClearAttributes();
    void ClearUniforms();
    void ClearVarying();
    void ClearFunctions();
    void ClearVariables();
};

// The user function of a stage as text lines, each printed with CR LF; a material may replace them.
class TVelodraShaderFuncNode : public TVelodraNodeEntity {
public:
    TVelodraShaderFuncNode(TVelodraNodeBuilder* ABuilder, std::vector<std::string> ALines)
        : TVelodraNodeEntity(ABuilder), SourceCode(std::move(ALines)) {}

    std::vector<std::string> SourceCode;

    void Print(std::string& AOut) const override;
};

class TVelodraVertexShaderFuncNode : public TVelodraShaderFuncNode {
public:
    explicit TVelodraVertexShaderFuncNode(TVelodraNodeBuilder* ABuilder);
};

class TVelodraSurfaceShaderFuncNode : public TVelodraShaderFuncNode {
public:
    explicit TVelodraSurfaceShaderFuncNode(TVelodraNodeBuilder* ABuilder);
};

// The call of the user vertex function.
class TVelodraGLSLVertexShaderExec : public TVelodraNodeEntity {
public:
    using TVelodraNodeEntity::TVelodraNodeEntity;
    void Print(std::string& AOut) const override;
};

// The call of the user surface function.
class TVelodraGLSLSurfaceShaderExec : public TVelodraNodeEntity {
public:
    using TVelodraNodeEntity::TVelodraNodeEntity;
    void Print(std::string& AOut) const override;
};

class TVelodraSurfaceShaderNode : public TVelodraCompositeNode {
public:
    using TVelodraCompositeNode::TVelodraCompositeNode;

    TVelodraSurfaceInputNode* Input = nullptr;   // not owned; the default graphs leave it empty
    TVelodraSurfaceOutputNode* Output = nullptr; // not owned
};

// Owns the define table and the node tree of one shader stage. A concrete builder fills the defines in
// InitDefines and builds the whole tree in CreateNodes; its constructor calls BuildTree once (virtual
// calls reach the concrete class only from there). Afterwards the owner only edits defines and prints.
class TVelodraNodeBuilder {
public:
    explicit TVelodraNodeBuilder(TVelodraDefaultMaterial* AMaterial);
    virtual ~TVelodraNodeBuilder();
    TVelodraNodeBuilder(const TVelodraNodeBuilder&) = delete;
    TVelodraNodeBuilder& operator=(const TVelodraNodeBuilder&) = delete;

    TVelodraDefaultMaterial* Material; // not owned; may be null
    TVelodraDefineTable Defines;
    std::unique_ptr<TVelodraCompositeNode> SourceCode; // the root: every other node hangs below it
    TVelodraGlobalsNode* Globals = nullptr;
    TVelodraEntryPointNode* EntryPoint = nullptr;
    TVelodraSurfaceShaderNode* SurfaceShader = nullptr;
    std::int32_t NumberOfUBOs = 0;

    virtual void InitDefines() = 0;
    virtual void CreateNodes() = 0;
    // Replaces the surface-shader node of the entry point (the old one is freed); null is ignored.
    virtual void SetSurfaceShader(std::unique_ptr<TVelodraSurfaceShaderNode> AValue);

    virtual void AddDefine(const std::string& AName);
    virtual void AddDefine(const std::string& AName, const TValue& AValue);
    virtual void RemoveDefine(std::string_view AName);
    // Presence only: a define whose value is false still counts.
    virtual bool Defined(std::string_view AName) const;
    // AValue <AOp> the stored value; false for an absent name. Raises "failed to check define %s: %s".
    virtual bool Defined(std::string_view AName, const TValue& AValue, TVelodraDefOp AOp) const;
    // The current counter, then incremented: the first uniform block gets 0.
    virtual std::int32_t IncNumberOfUBOs() { return NumberOfUBOs++; }

    // The variable and constant classes of the builder's language (declaration nodes create their
    // variables through it).
    virtual std::unique_ptr<TVelodraVariableNode> BuildVariable(const std::string& AName,
                                                                TVelodraShaderNodeVariableType AType);
    virtual std::unique_ptr<TVelodraConstantNode> BuildConstant(const std::string& AName, const TValue& AValue);

    void Print(std::string& AOut) const;
    std::string ToString() const;

protected:
    void BuildTree();
};

} // namespace velodra
