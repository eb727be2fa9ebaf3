#pragma once
// Opening files with the framework's error messages.
#include <fstream>
#include <string>

namespace velodra {

// The system's text for an errno value ("No such file or directory").
std::string ErrnoText(int AError);

// Opens a file for binary reading; raises EFOpenError "Cannot open file "<path>". <reason>".
std::ifstream OpenFileForReading(const std::string& APath);

} // namespace velodra
