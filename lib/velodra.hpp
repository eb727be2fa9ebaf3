#pragma once
// Velodra: the engine's whole public API.
namespace velodra {
const char* VersionText();
} // namespace velodra
