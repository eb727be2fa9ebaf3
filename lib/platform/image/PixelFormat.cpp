/*
 * Answers format questions from a table indexed by enum ordinal for the 24 uncompressed formats
 * and from switches for the BC formats, and derives storage sizes from both. Ordinals 24 and
 * above, BC1 at 64 among them, miss the table and so report no bytes per pixel and no pixel
 * access.
 */
#include "platform/image/PixelFormat.hpp"

#include <array>

namespace velodra {
namespace {

// One table row holds the name PixelFormatToString returns, the size of one pixel (0 for None) and
// what HasPixelAccess answers.
struct TFormatInfo {
    const char* Name;
    int BytesPerPixel;
    bool PixelAccess;
};

// Indexed by the ordinals 0..23.
constexpr std::array<TFormatInfo, 24> kUncompressed = {{
    {"None", 0, false},     {"RGB", 3, true},      {"RGBA", 4, true},     {"BGR", 3, true},
    {"BGRA", 4, true},      {"RGBA16", 8, true},   {"BGR_565", 2, false}, {"BGRA4", 2, false},
    {"BGR4", 2, false},     {"BGR5_A1", 2, false}, {"BGR5", 2, false},    {"BGR10_A2", 4, false},
    {"RGB10_A2", 4, false}, {"L", 1, true},        {"LA", 2, true},       {"LA4", 1, false},
    {"L16", 2, true},       {"Alpha", 1, true},    {"R16F", 2, true},     {"RG16F", 4, true},
    {"RGBA16F", 8, true},   {"R32F", 4, true},     {"RG32F", 8, true},    {"RGBA32F", 16, true},
}};

const TFormatInfo* Uncompressed(TPixelFormat AFormat) {
    auto ordinal = static_cast<std::size_t>(AFormat);
    // This bound keeps the BC formats and unknown ordinals from indexing past the table.
    return ordinal < kUncompressed.size() ? &kUncompressed[ordinal] : nullptr;
}

} // namespace

std::string PixelFormatToString(TPixelFormat AFormat) {
    if (auto info = Uncompressed(AFormat)) return info->Name;
    switch (AFormat) {
    case TPixelFormat::BC1: return "BC1";
    case TPixelFormat::BC2: return "BC2";
    case TPixelFormat::BC3: return "BC3";
    // An unnamed value prints its number, for example TPixelFormat(30).
    default: return "TPixelFormat(" + std::to_string(static_cast<int>(AFormat)) + ")";
    }
}

int BytesPerPixel(TPixelFormat AFormat) {
    auto info = Uncompressed(AFormat);
    return info ? info->BytesPerPixel : 0;
}

bool IsCompressed(TPixelFormat AFormat) { return BlockBytes(AFormat) != 0; }

int BlockBytes(TPixelFormat AFormat) {
    switch (AFormat) {
    case TPixelFormat::BC1: return 8;
    case TPixelFormat::BC2:
    case TPixelFormat::BC3: return 16;
    default: return 0;
    }
}

bool HasPixelAccess(TPixelFormat AFormat) {
    auto info = Uncompressed(AFormat);
    return info && info->PixelAccess;
}

std::uint64_t StoragePitch(TPixelFormat AFormat, int AWidth) {
    if (AWidth <= 0) return 0;
    auto width = static_cast<std::uint64_t>(AWidth);
    // Compressed rows count whole 4-pixel-wide blocks, so BC1 at width 5 needs (5 + 3) / 4 = 2
    // blocks of 8 bytes, 16 in all. The 64-bit math keeps a large width times 16 bytes from
    // overflowing.
    if (IsCompressed(AFormat)) return (width + 3) / 4 * static_cast<std::uint64_t>(BlockBytes(AFormat));
    return width * static_cast<std::uint64_t>(BytesPerPixel(AFormat));
}

int StorageRows(TPixelFormat AFormat, int AHeight) {
    if (AHeight <= 0) return 0;
    // Height 5 compressed gives 2 block rows; a zero or negative size gives 0 and so StorageSize
    // 0.
    return IsCompressed(AFormat) ? (AHeight + 3) / 4 : AHeight;
}

std::uint64_t StorageSize(TPixelFormat AFormat, int AWidth, int AHeight) {
    return StoragePitch(AFormat, AWidth) * static_cast<std::uint64_t>(StorageRows(AFormat, AHeight));
}

} // namespace velodra
