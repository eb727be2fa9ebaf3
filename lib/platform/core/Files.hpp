#pragma once
// Opening files with the framework's error messages.
#include <fstream>
#include <functional>
#include <ostream>
#include <string>

namespace velodra {

// The system's text for an errno value ("No such file or directory").
std::string ErrnoText(int AError);

// Opens a file for binary reading; raises EFOpenError "Cannot open file "<path>". <reason>" (for a
// folder too, whose reason is "Is a directory").
std::ifstream OpenFileForReading(const std::string& APath);

// Writes a file through a temporary file beside it that replaces APath only once AWrite has
// finished and the data is on disk: when anything fails, an existing file stays as it was and the
// temporary file is removed. Raises EFCreateError when the file cannot be created, written (with the
// system's reason, such as "No space left on device") or replaced.
void WriteFileReplacing(const std::string& APath, const std::function<void(std::ostream&)>& AWrite);

} // namespace velodra
