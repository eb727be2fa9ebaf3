/*
 * Shares compiled shader handles among identical sources by counting users. Acquire hashes the
 * kind and code, then looks among the handles with that hash for an entry whose kind, code and
 * variable list all match; on a match it counts one more user, otherwise it compiles through the
 * caller's callback and stores the new handle. Release counts a user down and erases the entry on
 * the last one, while Clear drops every entry at once. FEntries maps each handle to its entry and
 * FByHash maps a hash to a handle, with exactly one FByHash pair per entry.
 */
#include "context/CompiledShaderCache.hpp"

#include <algorithm>
#include <string_view>

namespace velodra {

namespace {

bool SameVariable(const TContextShaderVariable& A, const TContextShaderVariable& B) {
    return A.Name == B.Name && A.Kind == B.Kind && A.Index == B.Index && A.Size == B.Size &&
           A.ShaderKind == B.ShaderKind && A.TextureUnit == B.TextureUnit;
}

} // namespace

std::size_t TCompiledShaderCache::HashOf(TContextShaderKind AKind, const std::vector<std::uint8_t>& ACode) {
    const std::string_view text(reinterpret_cast<const char*>(ACode.data()), ACode.size());
    // The hash of the code bytes is multiplied by 31 and the kind is added, so the same code
    // compiled as two kinds usually hashes apart. SameSource still compares everything, so a
    // collision only costs a comparison.
    return std::hash<std::string_view>{}(text) * 31u + static_cast<std::size_t>(AKind);
}

bool TCompiledShaderCache::SameSource(const TEntry& AEntry, TContextShaderKind AKind, const TContextShaderSource& ASource) {
    // Variables are compared in order, element by element, so two lists of different length or
    // order count as different sources.
    return AEntry.Kind == AKind && AEntry.Code == ASource.Code &&
           std::equal(AEntry.Variables.begin(), AEntry.Variables.end(), ASource.Variables.begin(),
                      ASource.Variables.end(), SameVariable);
}

std::uint32_t TCompiledShaderCache::Acquire(TContextShaderKind AKind, const TContextShaderSource& ASource,
                                            const std::function<std::uint32_t()>& ACompile) {
    const std::size_t hash = HashOf(AKind, ASource.Code);
    // Different sources can share a hash, so every handle under it is checked.
    const auto [first, last] = FByHash.equal_range(hash);
    for (auto it = first; it != last; ++it) {
        TEntry& entry = FEntries.at(it->second);
        if (SameSource(entry, AKind, ASource)) {
            ++entry.Users;
            return it->second;
        }
    }
    const std::uint32_t handle = ACompile();
    // A failed compile (handle 0) caches nothing and returns 0; FCompilations counts only
    // successful compiles.
    if (handle == 0) return 0;
    ++FCompilations;
    // OpenGL never hands out a live name twice; a handle still cached belongs to a context that
    // went without this cache being cleared, and its entry is stale.
    if (const auto stale = FEntries.find(handle); stale != FEntries.end()) Erase(stale);
    // A fresh entry starts with one user, the caller of this Acquire.
    FEntries.emplace(handle, TEntry{AKind, ASource.Code, ASource.Variables, hash, 1});
    FByHash.emplace(hash, handle);
    return handle;
}

TCompiledShaderCache::TRelease TCompiledShaderCache::Release(std::uint32_t AHandle) {
    const auto it = FEntries.find(AHandle);
    if (it == FEntries.end()) return TRelease::Unknown;
    // While other users remain the entry stays cached and Shared is returned; only the last user's
    // Release erases it and returns Last.
    if (--it->second.Users > 0) return TRelease::Shared;
    Erase(it);
    return TRelease::Last;
}

void TCompiledShaderCache::Erase(std::unordered_map<std::uint32_t, TEntry>::iterator AEntry) {
    // Several handles can sit under one hash, so only the pair naming this handle is removed.
    const auto [first, last] = FByHash.equal_range(AEntry->second.Hash);
    for (auto h = first; h != last; ++h)
        if (h->second == AEntry->first) {
            FByHash.erase(h);
            break;
        }
    FEntries.erase(AEntry);
}

std::vector<std::uint32_t> TCompiledShaderCache::Clear() {
    std::vector<std::uint32_t> handles;
    // Every handle is returned whatever its user count, since the entries are dropped at once.
    for (const auto& [handle, entry] : FEntries) handles.push_back(handle);
    FEntries.clear();
    FByHash.clear();
    return handles;
}

int TCompiledShaderCache::Users(std::uint32_t AHandle) const {
    const auto it = FEntries.find(AHandle);
    return it == FEntries.end() ? 0 : it->second.Users;
}

} // namespace velodra
