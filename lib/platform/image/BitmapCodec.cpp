/*
 * Keeps one process-wide map from normalized extension to codec, filled with the built-in codecs
 * the first time any manager call reaches it. Register, unregister and find put the extension
 * through NormalizeExtension before touching the map, and every manager call holds the registry
 * mutex for the whole map access. FindCodec returns a shared_ptr copy, so a codec that is later
 * replaced or unregistered stays alive for whoever already holds it.
 */
#include "platform/image/BitmapCodec.hpp"

#include "platform/core/Text.hpp"
#include "platform/image/BuiltinCodecs.hpp"

#include <filesystem>
#include <map>
#include <mutex>

namespace velodra {
namespace {

struct TCodecRegistry {
    std::mutex Lock;
    std::map<std::string, std::shared_ptr<const TBitmapCodec>> Codecs;

    TCodecRegistry() {
        // The JPEG and TIFF codecs are built once and shared by two keys each, so both spellings
        // map to the same codec object.
        auto jpeg = MakeStbCodec(TStbImageKind::Jpeg);
        auto tiff = MakeTiffCodec();
        Codecs = {{".bmp", MakeStbCodec(TStbImageKind::Bmp)},
                  {".gif", MakeStbCodec(TStbImageKind::Gif)},
                  {".jpg", jpeg},
                  {".jpeg", jpeg},
                  {".png", MakeStbCodec(TStbImageKind::Png)},
                  {".tga", MakeStbCodec(TStbImageKind::Tga)},
                  {".tif", tiff},
                  {".tiff", tiff},
                  {".dds", MakeDdsCodec()}};
    }
};

// Built on first use, not by a static initialiser, so the order of static initialisation across the
// library never matters.
TCodecRegistry& Registry() {
    static TCodecRegistry registry;
    return registry;
}

} // namespace

// This default raises, so a read-only codec that leaves CanEncode false need not override it;
// EncodeBitmap checks CanEncode before ever getting here.
std::vector<std::uint8_t> TBitmapCodec::Encode(const TBitmap&, const TBitmapSaveParams&) const {
    throw EBitmapCodecError("this image format can be read but not written");
}

// Lower-cases, then adds a missing dot: "PNG" gives "png", then ".png". An empty string stays
// empty and "." stays ".", and RegisterCodec refuses both through its size check.
std::string NormalizeExtension(const std::string& AExtension) {
    std::string extension = AsciiLowerCase(AExtension);
    if (!extension.empty() && extension.front() != '.') extension.insert(extension.begin(), '.');
    return extension;
}

std::string FileExtension(const std::string& AFileName) {
    // path::extension keeps the dot and takes only the last one: "a/b.JPG" gives ".jpg",
    // "x.tar.gz" gives ".gz", and a name without a dot gives "".
    return AsciiLowerCase(std::filesystem::path(AFileName).extension().string());
}

void TBitmapCodecManager::RegisterCodec(const std::string& AExtension, std::shared_ptr<const TBitmapCodec> ACodec) {
    const std::string extension = NormalizeExtension(AExtension);
    if (extension.size() < 2) throw EArgumentOutOfRangeException("TBitmapCodecManager: an extension is required");
    if (!ACodec) throw EArgumentOutOfRangeException("TBitmapCodecManager: a codec is required for " + extension);
    auto& registry = Registry();
    std::lock_guard lock(registry.Lock);
    // operator[] overwrites any codec already under this key, which is how a built-in codec gets
    // replaced.
    registry.Codecs[extension] = std::move(ACodec);
}

void TBitmapCodecManager::UnregisterCodec(const std::string& AExtension) {
    auto& registry = Registry();
    std::lock_guard lock(registry.Lock);
    registry.Codecs.erase(NormalizeExtension(AExtension));
}

std::shared_ptr<const TBitmapCodec> TBitmapCodecManager::FindCodec(const std::string& AExtension) {
    auto& registry = Registry();
    std::lock_guard lock(registry.Lock);
    auto found = registry.Codecs.find(NormalizeExtension(AExtension));
    // The shared_ptr is copied while the lock is held, so the entry cannot be erased mid-copy.
    return found == registry.Codecs.end() ? nullptr : found->second;
}

std::vector<std::string> TBitmapCodecManager::Extensions() {
    auto& registry = Registry();
    std::lock_guard lock(registry.Lock);
    std::vector<std::string> result;
    // std::map iterates keys in sorted order, so the result is already ascending.
    for (const auto& entry : registry.Codecs) result.push_back(entry.first);
    return result;
}

} // namespace velodra
