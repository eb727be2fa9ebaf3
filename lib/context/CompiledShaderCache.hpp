#pragma once
// Compiled shaders shared between shader objects: every shader object whose kind, code and declared
// variables are the same as another's gets that one's API shader instead of compiling its own, and
// with it the cached programs linked from it (the program cache is keyed on shader handles). The
// declared variables are part of the key because a program builds its variable table from the
// shader objects it was first linked with. Counted per user: the last user's release deletes.
#include "platform/context/ContextShader.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace velodra {

class TCompiledShaderCache {
public:
    // What a release leaves behind.
    enum class TRelease : std::uint8_t {
        Shared,  // other shader objects still use the handle
        Last,    // that was the last user: the caller deletes the API shader
        Unknown, // not a handle of this cache (compiled for a context that is gone)
    };

    // The handle of a shader compiled from AKind and ASource: the cached one (one user more), or
    // ACompile's, cached with one user. A zero handle (nothing compiled) is not cached.
    std::uint32_t Acquire(TContextShaderKind AKind, const TContextShaderSource& ASource,
                          const std::function<std::uint32_t()>& ACompile);
    TRelease Release(std::uint32_t AHandle);
    // Forgets every entry and returns their handles (for deleting them while the API context lives).
    std::vector<std::uint32_t> Clear();

    int Count() const { return static_cast<int>(FEntries.size()); }
    // Users of AHandle; 0 for a handle the cache does not know.
    int Users(std::uint32_t AHandle) const;
    // API shaders compiled through the cache since the process started.
    int Compilations() const { return FCompilations; }

private:
    struct TEntry {
        TContextShaderKind Kind;
        std::vector<std::uint8_t> Code;
        std::vector<TContextShaderVariable> Variables;
        std::size_t Hash;
        int Users;
    };
    static std::size_t HashOf(TContextShaderKind AKind, const std::vector<std::uint8_t>& ACode);
    void Erase(std::unordered_map<std::uint32_t, TEntry>::iterator AEntry);
    static bool SameSource(const TEntry& AEntry, TContextShaderKind AKind, const TContextShaderSource& ASource);

    std::unordered_map<std::uint32_t, TEntry> FEntries;          // by handle
    std::unordered_multimap<std::size_t, std::uint32_t> FByHash; // handles by the hash of kind and code
    int FCompilations = 0;
};

} // namespace velodra
