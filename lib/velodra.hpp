#pragma once
// Velodra: the engine's whole public API.
#include "context/BufferObject.hpp"
#include "context/MeshBufferObject.hpp"
#include "defs/DefTypes.hpp"

namespace velodra {
// "Velodra <major>.<minor>".
const char* VersionText();
} // namespace velodra
