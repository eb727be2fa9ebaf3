#pragma once
// What each fuzz target does with its bytes. libFuzzer's entry (libfuzzer/FuzzEntry.cpp) and the
// regression tests call the same functions, so a fixture replays exactly what the fuzzer ran.
// Untrusted bytes go through the entry points users reach; the engine's Exception is the expected
// answer to bad input and is caught here. Anything else that escapes, and every crash, is a fault;
// std::bad_alloc too: images are checked against a memory budget before they are allocated, and a
// model of a few kilobytes has no business asking for more than the fuzzer's allocation limit.
#include <cstdint>
#include <span>
#include <string_view>

namespace velodra::fuzz {

using TFuzzInput = std::span<const std::uint8_t>;

struct TFuzzTarget {
    // Also the name of the target's regression folder and corpus.
    std::string_view Name;
    void (*Run)(TFuzzInput AData);
};

// A whole ".vdm" file (header and payload) through the loader registry.
void LoadPackageFile(TFuzzInput AData);
// A JSON or BSON payload through the package loader's payload reader into definitions.
void LoadJsonModel(TFuzzInput AData);
void LoadBsonModel(TFuzzInput AData);
// A ".gltf" or ".glb" through the glTF importer, from memory (nothing is read from disk).
void ImportGltf(TFuzzInput AData);
// Image file bytes through the bitmap's codec entry, as a file of the given extension.
void DecodeImage(TFuzzInput AData, std::string_view AExtension);

// Every target: "vdm", "json", "bson", "gltf", and one per image format the engine reads.
std::span<const TFuzzTarget> FuzzTargets();
// nullptr for an unknown name.
const TFuzzTarget* FindFuzzTarget(std::string_view AName);

} // namespace velodra::fuzz
