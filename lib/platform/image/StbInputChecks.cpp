// Checks of image files before stb_image sees them. stb 2.27 reads missing bytes as zeros, reserves
// whatever a chunk claims, and trusts Huffman table sizes; these checks turn such files into errors.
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

std::uint32_t LoadBE32(std::span<const std::uint8_t> AData, std::size_t AOffset) {
    return std::uint32_t{AData[AOffset]} << 24 | std::uint32_t{AData[AOffset + 1]} << 16 |
           std::uint32_t{AData[AOffset + 2]} << 8 | AData[AOffset + 3];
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

// Every chunk up to IEND must be in the file. Deflate expands at most 1032 to 1, so compressed data
// too short for the pixels the header promises means a lying header; refusing it early spares
// allocating the whole image first.
void CheckPngFile(std::span<const std::uint8_t> AData) {
    RequireBytes(8 + 8 + 13, AData.size(), "PNG");
    if (LoadBE32(AData, 12) != 0x49484452u) return; // no IHDR first: stb rejects it
    const std::uint64_t width = LoadBE32(AData, 16), height = LoadBE32(AData, 20);
    const unsigned depth = AData[24], colorType = AData[25];
    const unsigned channels = colorType == 2 ? 3 : colorType == 4 ? 2 : colorType == 6 ? 4 : 1;
    CheckImageSize(static_cast<std::int64_t>(width), static_cast<std::int64_t>(height));
    std::uint64_t compressed = 0;
    for (std::size_t at = 8;;) {
        // stb reserves a chunk's whole length before reading it, so a lying length would cost memory.
        RequireBytes(at + 8, AData.size(), "PNG");
        const std::uint64_t length = LoadBE32(AData, at), type = LoadBE32(AData, at + 4);
        RequireBytes(at + 12 + length, AData.size(), "PNG");
        if (type == 0x49444154u) compressed += length; // IDAT
        if (type == 0x49454E44u) break;                // IEND
        at += 12 + static_cast<std::size_t>(length);
    }
    const std::uint64_t pixelBytes = (width * channels * depth + 7) / 8 * height;
    if (compressed * 1032 < pixelBytes)
        throw EBitmapCodecError(Format("the PNG file holds %d bytes of compressed data, too few for a %d x %d image",
                                       compressed, width, height));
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

// Walks the JPEG's segments up to the end-of-image marker, the way stb finds them, and checks what
// stb 2.27 does not: Huffman tables with more than 256 codes (which overrun its tables) and a file
// cut off before its end marker (which stb decodes into a partly grey image without complaint).
void CheckJpegFile(std::span<const std::uint8_t> AData) {
    const std::size_t size = AData.size();
    auto truncated = [] { return EBitmapCodecError("the JPEG file is truncated (no end-of-image marker)"); };
    auto isRestart = [](std::uint8_t AMarker) { return AMarker >= 0xD0 && AMarker <= 0xD7; };
    std::size_t at = 2; // after the start-of-image marker
    for (;;) {
        while (at < size && AData[at] != 0xFF) ++at; // stb skips stray bytes between segments
        while (at < size && AData[at] == 0xFF) ++at; // and fill bytes
        if (at >= size) throw truncated();
        const std::uint8_t marker = AData[at++];
        if (marker == 0xD9) return;
        if (marker == 0x00 || marker == 0x01 || isRestart(marker)) continue; // no segment follows
        if (at + 2 > size) throw truncated();
        const std::size_t length = std::size_t{AData[at]} << 8 | AData[at + 1];
        if (length < 2) throw EBitmapCodecError("a JPEG segment has an invalid length");
        if (at + length > size) throw truncated();
        if (marker == 0xC4) {
            for (std::size_t table = at + 2, end = at + length; table < end;) {
                if (table + 17 > end || (AData[table] >> 4) > 1 || (AData[table] & 15) > 3)
                    throw EBitmapCodecError("invalid JPEG Huffman table header");
                std::size_t codes = 0;
                for (std::size_t i = 1; i <= 16; ++i) codes += AData[table + i];
                if (codes > 256 || table + 17 + codes > end) throw EBitmapCodecError("invalid JPEG Huffman table");
                table += 17 + codes;
            }
        }
        at += length;
        if (marker == 0xDA) { // entropy-coded data runs to the next marker that is not a restart
            while (at + 1 < size && !(AData[at] == 0xFF && AData[at + 1] != 0x00 && AData[at + 1] != 0xFF &&
                                      !isRestart(AData[at + 1])))
                ++at;
            if (at + 1 >= size) throw truncated();
        }
    }
}

} // namespace velodra
