// The engine library's version text.
#include "velodra.hpp"

namespace velodra {
const char* VersionText() { return "Velodra 0.1"; }
} // namespace velodra
