#pragma once
// The fragment stage's GLSL is printed from text pieces that decide for themselves, through the
// builder's define table, what they contribute. A writer appends them with CR LF line ends and the
// statement indentation of the current block.
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

namespace velodra {

// Whether a define is set in the printing builder.
using TGLSLDefinedTest = std::function<bool(const std::string&)>;

class TGLSLTextWriter {
public:
    // Statements start at AIndent blanks (two in main, four inside the lights loop).
    TGLSLTextWriter(std::string& AOut, TGLSLDefinedTest ADefined, int AIndent = 2);

    bool Defined(const std::string& AName) const { return FDefined(AName); }
    bool AllDefined(std::initializer_list<const char*> ANames) const;
    bool AnyDefined(std::initializer_list<const char*> ANames) const;

    // Indent + AText + ";\r\n".
    void Statement(std::string_view AText);
    // Indent + AText + "\r\n": the opening and closing lines of blocks.
    void Line(std::string_view AText);
    // Opens a block with AHeader + "{" and indents what follows; CloseBlock ends it with "}".
    void OpenBlock(std::string_view AHeader);
    void CloseBlock();
    // Text written with LF line ends (whole functions, defines), appended with CR LF.
    void Text(std::string_view AText);

private:
    std::string& FOut;
    TGLSLDefinedTest FDefined;
    int FIndent;
};

// A piece of fragment-stage text: appends what the writer's defines call for (possibly nothing).
using TGLSLTextPrinter = void (*)(TGLSLTextWriter&);

} // namespace velodra
