/*
 * Implements bitmap storage, per-pixel access, mapping, conversions, flips, resizing and change
 * notification. Pixels live in FData with rows Pitch bytes apart; block-compressed formats store
 * rows of 4x4 blocks instead, which is why row loops run to StorageRows. Map hands out a
 * TBitmapData holding a raw pointer into FData and raises FMapCount, and operations that replace
 * or reorder FData first call CheckNotMapped. Ending a mapping lowers the count and, for writable
 * access, calls Changed. Changed runs the handlers at once, or between BeginUpdate and EndUpdate
 * defers one notification to the final EndUpdate.
 */
#include "platform/image/Bitmap.hpp"

#include "platform/core/Exceptions.hpp"
#include "platform/core/Format.hpp"
#include "platform/core/Log.hpp"
#include "platform/image/BlockCompression.hpp"
#include "platform/image/PixelConvert.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace velodra {
namespace {

// Accepts a named format that either has a per-pixel byte size or is block-compressed.
bool IsValidFormat(TPixelFormat AFormat) {
    return AFormat != TPixelFormat::None && (BytesPerPixel(AFormat) > 0 || IsCompressed(AFormat));
}

} // namespace

// ---- TBitmapData ----------------------------------------------------------------------------------

TBitmapData::TBitmapData(TBitmapData&& AOther) noexcept { *this = std::move(AOther); }

TBitmapData& TBitmapData::operator=(TBitmapData&& AOther) noexcept {
    if (this != &AOther) {
        // This object's own mapping ends first, which may run change handlers; the other side's
        // pointer is then set to null so only one object later unmaps and lowers FMapCount.
        Unmap();
        FBitmap = std::exchange(AOther.FBitmap, nullptr);
        FData = std::exchange(AOther.FData, nullptr);
        FPitch = AOther.FPitch, FWidth = AOther.FWidth, FHeight = AOther.FHeight;
        FPixelFormat = AOther.FPixelFormat, FAccess = AOther.FAccess;
    }
    return *this;
}

TBitmapData::~TBitmapData() {
    // A change handler that throws must not escape a destructor; the mapping still ends, and the
    // handler's error is logged.
    try {
        Unmap();
    } catch (const std::exception& error) {
        DebugLog(TLogLevel::Error, std::string("<ERROR> bitmap change handler failed while a mapping ended: ") + error.what());
    } catch (...) {
        DebugLog(TLogLevel::Error, "<ERROR> bitmap change handler failed while a mapping ended");
    }
}

std::uint8_t* TBitmapData::Scanline(int ARow) const {
    // The limit is StorageRows, so for compressed formats ARow counts rows of blocks and FPitch
    // spans a whole block row.
    if (ARow < 0 || ARow >= StorageRows(FPixelFormat, FHeight))
        throw EArgumentOutOfRangeException(Format("scanline %d outside the mapped bitmap", ARow));
    return FData + static_cast<std::ptrdiff_t>(ARow) * FPitch;
}

TAlphaColor TBitmapData::GetPixel(int AX, int AY) const {
    if (!FBitmap) throw Exception("TBitmapData: the bitmap is not mapped");
    return FBitmap->GetPixel(AX, AY);
}

void TBitmapData::SetPixel(int AX, int AY, TAlphaColor AColor) {
    if (!FBitmap) throw Exception("TBitmapData: the bitmap is not mapped");
    if (FAccess == TMapAccess::Read) throw Exception("TBitmapData: the mapping is read-only");
    FBitmap->CheckPixel(AX, AY);
    FBitmap->CheckWritable("SetPixel");
    // The write goes straight into the pixels without Changed; the notification comes when a
    // non-read mapping ends.
    WritePixel(FPixelFormat, FBitmap->PixelPtr(AX, AY), AColor);
}

void TBitmapData::Unmap() {
    // The exchange makes a second Unmap do nothing, for instance the destructor after an explicit
    // Unmap, so FMapCount drops once per mapping.
    if (TBitmap* bitmap = std::exchange(FBitmap, nullptr)) {
        FData = nullptr;
        bitmap->Unmapped(FAccess);
    }
}

// ---- TBitmap: storage -----------------------------------------------------------------------------

TBitmap::TBitmap(int AWidth, int AHeight, TPixelFormat AFormat) { Allocate(AWidth, AHeight, AFormat); }

TBitmap::~TBitmap() = default;

void TBitmap::Allocate(int AWidth, int AHeight, TPixelFormat AFormat) {
    CheckSize(AWidth, AHeight, AFormat);
    // Zero in either dimension collapses to 0 x 0. The new storage is built before the swap, so a
    // failed allocation leaves the old pixels and size in place.
    if (AWidth == 0 || AHeight == 0) AWidth = AHeight = 0;
    TPixelStorage storage(static_cast<std::size_t>(StorageSize(AFormat, AWidth, AHeight)));
    FData.swap(storage);
    FWidth = AWidth, FHeight = AHeight, FPixelFormat = AFormat;
    FMipMapCount = 1, FIsCubeMap = false;
}

void TBitmap::CheckSize(int AWidth, int AHeight, TPixelFormat AFormat) {
    if (!IsValidFormat(AFormat))
        throw EArgumentOutOfRangeException("TBitmap: " + PixelFormatToString(AFormat) + " is not a pixel format");
    if (AWidth < 0 || AHeight < 0)
        throw EArgumentOutOfRangeException(Format("TBitmap: size %d x %d is negative", AWidth, AHeight));
    // The product is taken in 64 bits so that two sides each within MaxSize cannot overflow int
    // before the total is compared.
    if (AWidth > MaxSize || AHeight > MaxSize || std::int64_t{AWidth} * AHeight > MaxPixelCount)
        throw EArgumentOutOfRangeException(
            Format("TBitmap: size %d x %d exceeds the limit of %d pixels a side and %d pixels in all", AWidth,
                   AHeight, MaxSize, MaxPixelCount));
}

void TBitmap::CheckNotMapped(const char* AOperation) const {
    if (FMapCount > 0) throw Exception(Format("TBitmap.%s: the bitmap is mapped", AOperation));
}

void TBitmap::CheckPixel(int AX, int AY) const {
    if (AX < 0 || AY < 0 || AX >= FWidth || AY >= FHeight)
        throw EArgumentOutOfRangeException(
            Format("TBitmap: pixel (%d, %d) is outside the bitmap of %d x %d", AX, AY, FWidth, FHeight));
}

void TBitmap::CheckReadable(const char* AOperation) const {
    // Compressed formats pass this check because GetCompressedPixel decodes them, but
    // CheckWritable rejects them.
    if (!HasPixelAccess(FPixelFormat) && !IsCompressed(FPixelFormat))
        throw Exception(Format("TBitmap.%s: pixels of format %s cannot be read one by one", AOperation,
                               PixelFormatToString(FPixelFormat)));
}

void TBitmap::CheckWritable(const char* AOperation) const {
    if (!HasPixelAccess(FPixelFormat))
        throw Exception(Format("TBitmap.%s: pixels of format %s cannot be written one by one", AOperation,
                               PixelFormatToString(FPixelFormat)));
}

const std::uint8_t* TBitmap::PixelPtr(int AX, int AY) const {
    // Does no bounds check; callers run CheckPixel first. The address assumes an uncompressed
    // layout.
    return FData.data() + static_cast<std::size_t>(AY) * static_cast<std::size_t>(Pitch()) +
           static_cast<std::size_t>(AX) * static_cast<std::size_t>(BytesPerPixel());
}

std::uint8_t* TBitmap::PixelPtr(int AX, int AY) {
    return const_cast<std::uint8_t*>(std::as_const(*this).PixelPtr(AX, AY));
}

void TBitmap::SetBitmapScale(float AScale) {
    // Written as !(AScale > 0) so that NaN is rejected too.
    if (!(AScale > 0.0f) || !std::isfinite(AScale))
        throw EArgumentOutOfRangeException("TBitmap: the bitmap scale must be a positive number");
    FBitmapScale = AScale;
}

void TBitmap::SetSourceLayout(int AMipMapCount, bool AIsCubeMap) {
    if (AMipMapCount < 1) throw EArgumentOutOfRangeException(Format("TBitmap: mipmap count %d below 1", AMipMapCount));
    FMipMapCount = AMipMapCount, FIsCubeMap = AIsCubeMap;
}

void TBitmap::SetSize(int AWidth, int AHeight) {
    CheckNotMapped("SetSize");
    Allocate(AWidth, AHeight, FPixelFormat);
    Changed();
}

void TBitmap::SetPixelFormat(TPixelFormat AFormat) {
    CheckNotMapped("SetPixelFormat");
    Allocate(FWidth, FHeight, AFormat);
    Changed();
}

void TBitmap::AdoptPixels(int AWidth, int AHeight, TPixelFormat AFormat, TPixelStorage&& APixels) {
    CheckNotMapped("AdoptPixels");
    CheckSize(AWidth, AHeight, AFormat);
    if (AWidth == 0 || AHeight == 0) AWidth = AHeight = 0;
    const auto expected = static_cast<std::size_t>(StorageSize(AFormat, AWidth, AHeight));
    // The size is compared after the 0 x 0 collapse, so a 0 x N bitmap must come with the storage
    // of a 0 x 0 one.
    if (APixels.size() != expected)
        throw EArgumentOutOfRangeException(Format("TBitmap.AdoptPixels: %d x %d %s pixels take %d bytes, %d given",
                                                  AWidth, AHeight, PixelFormatToString(AFormat),
                                                  static_cast<std::int64_t>(expected),
                                                  static_cast<std::int64_t>(APixels.size())));
    FData = std::move(APixels);
    FWidth = AWidth, FHeight = AHeight, FPixelFormat = AFormat;
    FMipMapCount = 1, FIsCubeMap = false;
    Changed();
}

void TBitmap::ConvertTo(TPixelFormat AFormat) {
    CheckNotMapped("ConvertTo");
    if (AFormat == FPixelFormat) return;
    if (!HasPixelAccess(AFormat))
        throw Exception("TBitmap.ConvertTo: cannot convert pixels into format " + PixelFormatToString(AFormat));
    CheckReadable("ConvertTo");
    // A compressed source is decoded to BGRA first, so ConvertPixels always reads an uncompressed
    // row. Only FData is taken from the temporary; the width and height stay the same.
    if (IsCompressed(FPixelFormat)) Decompress();
    TBitmap converted(FWidth, FHeight, AFormat);
    for (int y = 0; y < FHeight; ++y)
        ConvertPixels(FPixelFormat, PixelPtr(0, y), AFormat, converted.PixelPtr(0, y), FWidth);
    FData.swap(converted.FData);
    FPixelFormat = AFormat;
    Changed();
}

void TBitmap::Clear(TAlphaColor AColor) {
    // The check comes before the empty return, so a format without per-pixel writes raises even on
    // an empty bitmap.
    CheckWritable("Clear");
    if (IsEmpty()) return;
    const auto bpp = static_cast<std::size_t>(BytesPerPixel());
    // The colour is encoded once into the first pixel, and those bytes are copied over every
    // following pixel.
    WritePixel(FPixelFormat, FData.data(), AColor);
    for (std::size_t offset = bpp; offset < FData.size(); offset += bpp) std::memcpy(&FData[offset], FData.data(), bpp);
    Changed();
}

// ---- TBitmap: pixels ------------------------------------------------------------------------------

TAlphaColor TBitmap::GetPixel(int AX, int AY) const {
    CheckPixel(AX, AY);
    CheckReadable("GetPixel");
    if (IsCompressed(FPixelFormat)) return GetCompressedPixel(AX, AY);
    return ReadPixel(FPixelFormat, PixelPtr(AX, AY));
}

void TBitmap::SetPixel(int AX, int AY, TAlphaColor AColor) {
    CheckPixel(AX, AY);
    CheckWritable("SetPixel");
    WritePixel(FPixelFormat, PixelPtr(AX, AY), AColor);
    Changed();
}

TAlphaColorF TBitmap::GetPixelF(int AX, int AY) const {
    CheckPixel(AX, AY);
    CheckReadable("GetPixelF");
    if (IsCompressed(FPixelFormat)) return TAlphaColorF::FromAlphaColor(GetCompressedPixel(AX, AY));
    return ReadPixelF(FPixelFormat, PixelPtr(AX, AY));
}

void TBitmap::SetPixelF(int AX, int AY, const TAlphaColorF& AColor) {
    CheckPixel(AX, AY);
    CheckWritable("SetPixelF");
    WritePixelF(FPixelFormat, PixelPtr(AX, AY), AColor);
    Changed();
}

TAlphaColor TBitmap::GetCompressedPixel(int AX, int AY) const {
    const std::size_t offset = static_cast<std::size_t>(AY / 4) * static_cast<std::size_t>(Pitch()) +
                               static_cast<std::size_t>(AX / 4) * static_cast<std::size_t>(BlockBytes(FPixelFormat));
    // For pixel (5, 9): block row 2, block column 1, and texel 9 % 4 * 4 + 5 % 4 = 5 within the
    // block.
    return DecodeBlock(FPixelFormat, &FData[offset])[static_cast<std::size_t>(AY % 4 * 4 + AX % 4)];
}

// Neither checks for mappings nor calls Changed; the public callers do both.
void TBitmap::Decompress() {
    TBitmap decoded(FWidth, FHeight, TPixelFormat::BGRA);
    const auto blockBytes = static_cast<std::size_t>(BlockBytes(FPixelFormat));
    for (int by = 0; by < StorageRows(FPixelFormat, FHeight); ++by) {
        const std::uint8_t* block = &FData[static_cast<std::size_t>(by) * static_cast<std::size_t>(Pitch())];
        // A width of 10 gives (10 + 3) / 4 = 3 blocks per row, and in the last one only x = 8 and
        // 9 are kept.
        for (int bx = 0; bx < (FWidth + 3) / 4; ++bx, block += blockBytes) {
            const TBlockTexels texels = DecodeBlock(FPixelFormat, block);
            // Texels past the right or bottom edge pad the last blocks; they are dropped.
            for (int y = by * 4; y < std::min(by * 4 + 4, FHeight); ++y)
                for (int x = bx * 4; x < std::min(bx * 4 + 4, FWidth); ++x)
                    WritePixel(TPixelFormat::BGRA, decoded.PixelPtr(x, y), texels[static_cast<std::size_t>((y % 4) * 4 + x % 4)]);
        }
    }
    FData.swap(decoded.FData);
    FPixelFormat = TPixelFormat::BGRA;
}

// ---- TBitmap: mapping -----------------------------------------------------------------------------

TBitmapData TBitmap::Map(TMapAccess AAccess) {
    TBitmapData data;
    data.FBitmap = this;
    // Every Map raises FMapCount, and only the returned object's Unmap or destructor lowers it
    // again.
    data.FData = FData.empty() ? nullptr : FData.data();
    data.FPitch = Pitch(), data.FWidth = FWidth, data.FHeight = FHeight;
    data.FPixelFormat = FPixelFormat, data.FAccess = AAccess;
    ++FMapCount;
    return data;
}

void TBitmap::Unmapped(TMapAccess AAccess) {
    --FMapCount;
    // Read-only mappings cannot have changed the pixels, so they end without a notification.
    if (AAccess != TMapAccess::Read) Changed();
}

// ---- TBitmap: copies and transforms ---------------------------------------------------------------

void TBitmap::Assign(const TBitmap& ASource) {
    if (&ASource == this) return;
    CheckNotMapped("Assign");
    FData = ASource.FData;
    FWidth = ASource.FWidth, FHeight = ASource.FHeight, FPixelFormat = ASource.FPixelFormat;
    // Scale and source layout are copied along with the pixels, but the change handlers are not.
    FBitmapScale = ASource.FBitmapScale, FMipMapCount = ASource.FMipMapCount, FIsCubeMap = ASource.FIsCubeMap;
    Changed();
}

std::unique_ptr<TBitmap> TBitmap::Clone() const {
    // The copy is built through Assign, so it gets the pixels, scale and layout but none of this
    // bitmap's handlers.
    auto copy = std::make_unique<TBitmap>();
    copy->Assign(*this);
    return copy;
}

void TBitmap::FlipVertical() {
    CheckNotMapped("FlipVertical");
    if (IsEmpty()) return;
    // A block row holds four pixel rows. With a height of 6, the last block row carries two
    // padding rows, and flipping blocks would move them to the top, so such bitmaps are decoded to
    // BGRA first.
    if (IsCompressed(FPixelFormat) && FHeight % 4 != 0) Decompress();
    // Rows (or rows of blocks) swap places; blocks then mirror their own four rows.
    const auto pitch = static_cast<std::size_t>(Pitch());
    const int rows = StorageRows(FPixelFormat, FHeight);
    // Only the rows are swapped here; the blocks themselves still have their texel rows in the old
    // order until the loop below mirrors them.
    for (int top = 0, bottom = rows - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(&FData[static_cast<std::size_t>(top) * pitch], &FData[static_cast<std::size_t>(top) * pitch] + pitch,
                         &FData[static_cast<std::size_t>(bottom) * pitch]);
    if (IsCompressed(FPixelFormat)) {
        const auto blockBytes = static_cast<std::size_t>(BlockBytes(FPixelFormat));
        for (std::size_t offset = 0; offset < FData.size(); offset += blockBytes) FlipBlockVertical(FPixelFormat, &FData[offset]);
    }
    Changed();
}

void TBitmap::FlipHorizontal() {
    CheckNotMapped("FlipHorizontal");
    if (IsEmpty()) return;
    // As with FlipVertical, a width that is not a multiple of 4 would move the padding columns to
    // the left, so the bitmap is decoded first. After that check units is FWidth / 4 exactly.
    if (IsCompressed(FPixelFormat) && FWidth % 4 != 0) Decompress();
    // A block row is mirrored like a pixel row whose "pixels" are blocks.
    const bool compressed = IsCompressed(FPixelFormat);
    const auto unit = static_cast<std::size_t>(compressed ? BlockBytes(FPixelFormat) : BytesPerPixel());
    const auto units = static_cast<std::size_t>(compressed ? FWidth / 4 : FWidth);
    const auto pitch = static_cast<std::size_t>(Pitch());
    for (int row = 0; row < StorageRows(FPixelFormat, FHeight); ++row) {
        std::uint8_t* line = &FData[static_cast<std::size_t>(row) * pitch];
        // The bitmap is not empty here, so units is at least 1 and units - 1 cannot wrap.
        for (std::size_t left = 0, right = units - 1; left < right; ++left, --right)
            std::swap_ranges(line + left * unit, line + (left + 1) * unit, line + right * unit);
        if (compressed)
            for (std::size_t i = 0; i < units; ++i) FlipBlockHorizontal(FPixelFormat, line + i * unit);
    }
    Changed();
}

void TBitmap::Resize(int AWidth, int AHeight, TResizeFilter AFilter) {
    CheckNotMapped("Resize");
    if (AWidth == FWidth && AHeight == FHeight) return;
    // A non-positive size goes through SetSize: CheckSize raises for a negative one, and a zero
    // one becomes 0 x 0.
    if (IsEmpty() || AWidth <= 0 || AHeight <= 0) {
        SetSize(AWidth, AHeight);
        return;
    }
    CheckReadable("Resize");
    // The target is BGRA for compressed sources, matching what Decompress leaves in FData before
    // ResamplePixels reads it.
    TBitmap scaled(AWidth, AHeight, IsCompressed(FPixelFormat) ? TPixelFormat::BGRA : FPixelFormat);
    if (IsCompressed(FPixelFormat)) Decompress();
    ResamplePixels(FPixelFormat, FData.data(), FWidth, FHeight, scaled.FData.data(), AWidth, AHeight, AFilter);
    FData.swap(scaled.FData);
    FWidth = AWidth, FHeight = AHeight;
    // The old mip and cube layout no longer describes the resampled pixels, so both are reset.
    FMipMapCount = 1, FIsCubeMap = false;
    Changed();
}

bool TBitmap::ShrinkToFit(int AMaxSize) {
    if (AMaxSize <= 0 || IsEmpty() || (FWidth <= AMaxSize && FHeight <= AMaxSize)) return false;
    const double scale = static_cast<double>(AMaxSize) / std::max(FWidth, FHeight);
    // For 1000 x 500 with AMaxSize 256: scale 0.256 gives 256 x 128. For 1000 x 1 the height
    // rounds to 0, and the clamp raises it to 1.
    const int width = std::clamp(static_cast<int>(std::lround(FWidth * scale)), 1, AMaxSize);
    const int height = std::clamp(static_cast<int>(std::lround(FHeight * scale)), 1, AMaxSize);
    Resize(width, height, TResizeFilter::Box);
    return true;
}

// ---- TBitmap: change notification -----------------------------------------------------------------

int TBitmap::AddChangeHandler(TBitmapChangeHandler AHandler) {
    if (!AHandler) throw EArgumentOutOfRangeException("TBitmap: a change handler must not be empty");
    FHandlers.emplace_back(FNextHandle, std::move(AHandler));
    // Handles only grow, so a removed handle is never given out again; removing an unknown handle
    // does nothing.
    return FNextHandle++;
}

void TBitmap::RemoveChangeHandler(int AHandle) {
    std::erase_if(FHandlers, [AHandle](const auto& AEntry) { return AEntry.first == AHandle; });
}

void TBitmap::BeginUpdate() { ++FUpdateCount; }

void TBitmap::EndUpdate() {
    if (FUpdateCount == 0) throw Exception("TBitmap.EndUpdate without BeginUpdate");
    // The pending flag is cleared before DoChange, so nested updates give one notification at the
    // outermost EndUpdate.
    if (--FUpdateCount == 0 && std::exchange(FChangePending, false)) DoChange();
}

void TBitmap::Changed() {
    if (FUpdateCount > 0)
        FChangePending = true;
    else
        DoChange();
}

void TBitmap::DoChange() {
    // A copy, so that handlers may add or remove handlers while they run.
    const auto handlers = FHandlers;
    // Because the loop runs over the copy, a handler removed during the loop still runs this time,
    // and a newly added handler first runs on the next change.
    for (const auto& [handle, handler] : handlers) handler(*this);
}

} // namespace velodra
