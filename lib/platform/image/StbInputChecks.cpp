// Checks of image files before stb_image sees them. stb 2.27 reads missing bytes as zeros; these
// checks turn files that promise more than they hold into errors.
#include "platform/image/StbInputChecks.hpp"

#include "platform/core/Format.hpp"
#include "platform/image/BitmapCodec.hpp"
#include "platform/image/CodecPixels.hpp"

namespace velodra {
namespace {

std::uint32_t LoadLE(std::span<const std::uint8_t> AData, std::size_t AOffset, int ABytes) {
    std::uint32_t value = 0;
    for (int i = ABytes - 1; i >= 0; --i) value = value << 8 | AData[AOffset + static_cast<std::size_t>(i)];
    return value;
}

void RequireBytes(std::uint64_t ANeeded, std::size_t APresent, const char* AKind) {
    if (ANeeded > APresent)
        throw EBitmapCodecError(Format("the %s file is truncated: its header describes %d bytes, %d are present", AKind,
                                       ANeeded, APresent));
}

} // namespace

// stb reads missing bytes as zeros, so a header that promises more rows than the file holds would
// give a silently padded image. For the layouts whose size follows from the header, check first.
void CheckBmpFile(std::span<const std::uint8_t> AData) {
    RequireBytes(18, AData.size(), "BMP");
    const std::uint32_t infoSize = LoadLE(AData, 14, 4);
    RequireBytes(14 + std::uint64_t{infoSize}, AData.size(), "BMP");
    std::int64_t width = 0, height = 0;
    std::uint32_t bitCount = 0, compression = 0;
    if (infoSize == 12) { // OS/2 core header
        width = LoadLE(AData, 18, 2), height = LoadLE(AData, 20, 2), bitCount = LoadLE(AData, 24, 2);
    } else if (infoSize >= 40) {
        width = static_cast<std::int32_t>(LoadLE(AData, 18, 4)), height = static_cast<std::int32_t>(LoadLE(AData, 22, 4));
        bitCount = LoadLE(AData, 28, 2), compression = LoadLE(AData, 30, 4);
    } else {
        return; // stb rejects it
    }
    constexpr std::uint32_t kRgb = 0, kBitFields = 3, kAlphaBitFields = 6;
    if (compression != kRgb && compression != kBitFields && compression != kAlphaBitFields) return;
    width = width < 0 ? -width : width, height = height < 0 ? -height : height;
    CheckImageSize(width, height);
    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) * bitCount + 31) / 32 * 4;
    RequireBytes(LoadLE(AData, 10, 4) + rowBytes * static_cast<std::uint64_t>(height), AData.size(), "BMP");
}

void CheckTgaFile(std::span<const std::uint8_t> AData) {
    RequireBytes(18, AData.size(), "TGA");
    const std::uint32_t type = AData[2], pixelBytes = (AData[16] + 7u) / 8u;
    const std::uint64_t colorMapBytes = AData[1] == 1 ? std::uint64_t{LoadLE(AData, 5, 2)} * ((AData[7] + 7u) / 8u) : 0;
    const std::uint64_t offset = 18 + std::uint64_t{AData[0]} + colorMapBytes;
    const std::uint64_t pixels = std::uint64_t{LoadLE(AData, 12, 2)} * LoadLE(AData, 14, 2);
    if (type >= 1 && type <= 3)
        RequireBytes(offset + pixels * pixelBytes, AData.size(), "TGA");
    else if (type >= 9 && type <= 11) // run-length packets: one byte and a pixel for up to 128 pixels
        RequireBytes(offset + (pixels + 127) / 128 * (1 + pixelBytes), AData.size(), "TGA");
}

// The blocks of a GIF up to the end of its first image must all be there; stb would fill a cut-off
// image with its background colour without a word.
void CheckGifFile(std::span<const std::uint8_t> AData) {
    std::size_t at = 13;
    RequireBytes(at, AData.size(), "GIF");
    auto colorTable = [&AData](std::size_t AFlagsAt) {
        return AData[AFlagsAt] & 0x80 ? std::size_t{3} << ((AData[AFlagsAt] & 7) + 1) : std::size_t{0};
    };
    at += colorTable(10);
    auto skipSubBlocks = [&] {
        for (;;) {
            RequireBytes(at + 1, AData.size(), "GIF");
            const std::size_t length = AData[at++];
            if (length == 0) return;
            at += length;
        }
    };
    for (;;) {
        RequireBytes(at + 1, AData.size(), "GIF");
        switch (AData[at]) {
        case 0x21: // extension: label, then sub-blocks
            at += 2;
            skipSubBlocks();
            break;
        case 0x2C: // image descriptor, optional local colour table, LZW code size, data sub-blocks
            RequireBytes(at + 10, AData.size(), "GIF");
            at += 10 + colorTable(at + 9) + 1;
            skipSubBlocks();
            return;
        default: throw EBitmapCodecError("the GIF file has no image");
        }
    }
}

} // namespace velodra
