#pragma once
// Image codecs and their registry. A codec decodes a whole file held in memory into a bitmap and,
// when it can, encodes a bitmap into file bytes. The registry maps lower-case file extensions (with
// the leading dot) to codecs; the built-in ones are there from the first use: ".bmp", ".gif", ".jpg",
// ".jpeg", ".png", ".tga" (stb_image), ".tif", ".tiff" (libtiff) and ".dds" (our own reader).
#include "platform/core/Exceptions.hpp"
#include "platform/image/Bitmap.hpp"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace velodra {

// An image that cannot be decoded or encoded: unknown format, corrupt or hostile data.
class EBitmapCodecError : public Exception {
public:
    explicit EBitmapCodecError(const std::string& message) : Exception(message) {}
};

class TBitmapCodec {
public:
    virtual ~TBitmapCodec() = default;
    // Decodes AData into ABitmap (a fresh, empty bitmap), checking the options' memory budget before
    // the pixels are allocated. Raises EBitmapCodecError with the cause; the caller adds the file name.
    virtual void Decode(std::span<const std::uint8_t> AData, TBitmap& ABitmap, const TBitmapLoadOptions& AOptions) const = 0;
    virtual bool CanEncode() const { return false; }
    // Encodes ABitmap (not empty) into file bytes.
    virtual std::vector<std::uint8_t> Encode(const TBitmap& ABitmap, const TBitmapSaveParams& AParams) const;
};

class TBitmapCodecManager {
public:
    // Registers ACodec under AExtension (".png"; case does not matter), replacing any codec there.
    static void RegisterCodec(const std::string& AExtension, std::shared_ptr<const TBitmapCodec> ACodec);
    static void UnregisterCodec(const std::string& AExtension);
    // The codec for AExtension, or nullptr.
    static std::shared_ptr<const TBitmapCodec> FindCodec(const std::string& AExtension);
    static bool IsSupportedExtension(const std::string& AExtension) { return FindCodec(AExtension) != nullptr; }
    // Registered extensions in ascending order.
    static std::vector<std::string> Extensions();
};

// ".PNG", "png" -> ".png"; the extension of a file name ("a/b.JPG" -> ".jpg", "" when none).
std::string NormalizeExtension(const std::string& AExtension);
std::string FileExtension(const std::string& AFileName);

} // namespace velodra
