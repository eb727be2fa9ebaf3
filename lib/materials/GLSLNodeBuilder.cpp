#include "materials/GLSLNodeBuilder.hpp"

#include "context/Context.hpp"
#include "materials/GLSLPrinting.hpp"
#include "materials/GLSLStructTypes.hpp"
#include "platform/core/Text.hpp"

namespace velodra {

namespace {

// Splits on single spaces and drops empty words: "a  b " yields "a" and "b", and an empty string
// yields nothing. When no space remains, find's npos is clamped to the size, so the last word is
// taken and start moves past the end, which ends the loop.
std::vector<std::string> SplitAtBlanks(const std::string& AText) {
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start <= AText.size()) {
        const std::size_t blank = std::min(AText.find(' ', start), AText.size());
        if (blank > start) words.push_back(AText.substr(start, blank - start));
        start = blank + 1;
    }
    return words;
}

} // namespace

void TVelodraGLSLNodeBuilder::InitDefines() {
    Vendor = TVelodraContext::GetVendorName();
    Renderer = TVelodraContext::GetRendererName();
    Version = TVelodraContext::GetVersion();
    Extensions = SplitAtBlanks(TVelodraContext::GetExtensionString());
    // Defined unconditionally, whatever the context reports.
    AddDefine("MSWINDOWS");
    if (!Vendor.empty()) AddDefine(AsciiUpperCase(Vendor));
    if (!Renderer.empty()) AddDefine(AsciiUpperCase(Renderer));
    // Only the first blank-separated word of the version string becomes a define.
    if (const std::vector<std::string> words = SplitAtBlanks(Version); !words.empty()) {
        AddDefine(AsciiUpperCase(words.front()));
    }
    for (const std::string& extension : Extensions) AddDefine(AsciiUpperCase(extension));
}

std::unique_ptr<TVelodraVariableNode> TVelodraGLSLNodeBuilder::BuildVariable(const std::string& AName,
                                                                             TVelodraShaderNodeVariableType AType) {
    return TVelodraGLSLVariable::Build(this, AName, AType);
}

std::unique_ptr<TVelodraConstantNode> TVelodraGLSLNodeBuilder::BuildConstant(const std::string& AName,
                                                                             const TValue& AValue) {
    return TVelodraGLSLConstantValue::Build(this, AName, AValue);
}

void TVelodraGLSLNodeBuilder::AddPragmaAndGlobals() {
    SourceCode->AddNew<TVelodraGLSLPragma>();
    Globals = SourceCode->AddNew<TVelodraGlobalsNode>();
}

void TVelodraGLSLNodeBuilder::AddSharedTypes() {
    Globals->Types->AddNew<TVelodraGLSLLightType>();
    Globals->Types->AddNew<TVelodraGLSLTextureType>();
    Globals->Types->AddNew<TVelodraGLSLMaterialType>();
    Globals->Types->AddNew<TVelodraGLSLPassDataType>();
}

TVelodraGLSLUBOShaderData* TVelodraGLSLNodeBuilder::AddShaderDataBlock() {
    return Globals->Uniforms->AddNew<TVelodraGLSLUBOShaderData>();
}

void TVelodraGLSLNodeBuilder::AddVaryings(TVelodraGLSLInOutMode AMode) {
    Globals->Varying->AddNew<TVelodraGLSLInOutNode>(AMode);
}

TVelodraGLSLMainNode* TVelodraGLSLNodeBuilder::AddMain() {
    auto* main = SourceCode->AddNew<TVelodraGLSLMainNode>();
    EntryPoint = main;
    return main;
}

} // namespace velodra
