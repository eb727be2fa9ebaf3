/*
 * Appends GLSL text to a borrowed output string, starting statements and block lines with the
 * current indent and ending them with CR LF. OpenBlock raises that indent by two and CloseBlock
 * lowers it, so calls must come in pairs for later lines to line up. Define queries go through the
 * stored test.
 */
#include "materials/GLSLTextWriter.hpp"

#include <algorithm>
#include <utility>

namespace velodra {

TGLSLTextWriter::TGLSLTextWriter(std::string& AOut, TGLSLDefinedTest ADefined, int AIndent)
    : FOut(AOut), FDefined(std::move(ADefined)), FIndent(AIndent) {}

bool TGLSLTextWriter::AllDefined(std::initializer_list<const char*> ANames) const {
    return std::all_of(ANames.begin(), ANames.end(), [this](const char* AName) { return FDefined(AName); });
}

bool TGLSLTextWriter::AnyDefined(std::initializer_list<const char*> ANames) const {
    return std::any_of(ANames.begin(), ANames.end(), [this](const char* AName) { return FDefined(AName); });
}

void TGLSLTextWriter::Statement(std::string_view AText) {
    FOut.append(static_cast<std::size_t>(FIndent), ' ');
    FOut.append(AText);
    FOut.append(";\r\n");
}

void TGLSLTextWriter::Line(std::string_view AText) {
    FOut.append(static_cast<std::size_t>(FIndent), ' ');
    FOut.append(AText);
    FOut.append("\r\n");
}

void TGLSLTextWriter::OpenBlock(std::string_view AHeader) {
    FOut.append(static_cast<std::size_t>(FIndent), ' ');
    FOut.append(AHeader);
    FOut.append("{\r\n");
    FIndent += 2;
}

void TGLSLTextWriter::CloseBlock() {
    // Clamped at zero, so a CloseBlock without a matching OpenBlock never asks for a negative
    // count of blanks.
    FIndent = std::max(FIndent - 2, 0);
    Line("}");
}

void TGLSLTextWriter::Text(std::string_view AText) {
    for (const char c : AText) {
        // Each LF gains a CR before it; no indent is added, so the text carries its own blanks.
        if (c == '\n') FOut.push_back('\r');
        FOut.push_back(c);
    }
}

} // namespace velodra
