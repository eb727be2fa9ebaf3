#pragma once
// TBitmap: a 2D image in memory, top row first, in one of the pixel formats (BGRA by default).
// Pixels are reached one by one as colours, or row by row through a mapping (Map). Every change of
// size, format or content notifies the registered change handlers, so that a texture made from the
// bitmap knows to upload it again; BeginUpdate/EndUpdate fold a batch of changes into one notice.
// While a mapping is alive the pixel storage stays where it is: operations that would move it raise.
#include "platform/image/BitmapResample.hpp"
#include "platform/image/PixelFormat.hpp"
#include "platform/image/PixelStorage.hpp"
#include "platform/math/Colors.hpp"

#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace velodra {

class TBitmap;

enum class TMapAccess { Read, Write, ReadWrite };

// Settings for SaveToFile / SaveToStream.
struct TBitmapSaveParams {
    int Quality = 90; // JPEG quality 1..100
};

// A mapping of a bitmap's pixels; unmaps itself when destroyed (or by Unmap). Mappings with write
// access report a change of the bitmap when they end.
class TBitmapData {
public:
    TBitmapData() = default;
    TBitmapData(TBitmapData&& AOther) noexcept;
    TBitmapData& operator=(TBitmapData&& AOther) noexcept;
    TBitmapData(const TBitmapData&) = delete;
    TBitmapData& operator=(const TBitmapData&) = delete;
    ~TBitmapData();

    bool IsMapped() const { return FBitmap != nullptr; }
    // Pixels, top row first; nullptr for an empty bitmap.
    std::uint8_t* Data() const { return FData; }
    // Bytes from one storage row to the next (a row of blocks for compressed formats).
    int Pitch() const { return FPitch; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    TPixelFormat PixelFormat() const { return FPixelFormat; }
    TMapAccess Access() const { return FAccess; }
    std::uint8_t* Scanline(int ARow) const;

    // Same as the bitmap's pixel access, through the mapping.
    TAlphaColor GetPixel(int AX, int AY) const;
    void SetPixel(int AX, int AY, TAlphaColor AColor);

    void Unmap();

private:
    friend class TBitmap;
    TBitmap* FBitmap = nullptr;
    std::uint8_t* FData = nullptr;
    int FPitch = 0;
    int FWidth = 0;
    int FHeight = 0;
    TPixelFormat FPixelFormat = TPixelFormat::None;
    TMapAccess FAccess = TMapAccess::Read;
};

using TBitmapChangeHandler = std::function<void(TBitmap& ASender)>;

// How much a decode may cost. Files are small and pictures large: a few kilobytes may promise an
// image of gigabytes, so a decoder checks what the decoded image will take before it takes it.
struct TBitmapLoadOptions {
    // 512 MiB: a 16384 x 8192 image in 32-bit pixels.
    static constexpr std::int64_t DefaultMemoryBudget = std::int64_t{512} << 20;
    // Bytes the decoded image may take (width x height x 4 for decoded pixels).
    std::int64_t MemoryBudget = DefaultMemoryBudget;
};

class TBitmap {
public:
    // Sides above this many pixels are refused.
    static constexpr int MaxSize = 32768;
    // Images with more pixels than this are refused (16384 x 16384).
    static constexpr std::int64_t MaxPixelCount = std::int64_t{1} << 28;

    TBitmap() = default;
    TBitmap(int AWidth, int AHeight, TPixelFormat AFormat = TPixelFormat::BGRA);
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;
    virtual ~TBitmap();

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    TPixelFormat PixelFormat() const { return FPixelFormat; }
    int BytesPerPixel() const { return velodra::BytesPerPixel(FPixelFormat); }
    int Pitch() const { return static_cast<int>(StoragePitch(FPixelFormat, FWidth)); }
    bool IsEmpty() const { return FWidth == 0 || FHeight == 0; }
    float BitmapScale() const { return FBitmapScale; }
    void SetBitmapScale(float AScale);

    // Layout of the file the image came from: mipmap levels and whether it was a cube map (the bitmap
    // holds the first face's top level). 1 and false for everything but DDS files.
    int MipMapCount() const { return FMipMapCount; }
    bool IsCubeMap() const { return FIsCubeMap; }
    void SetSourceLayout(int AMipMapCount, bool AIsCubeMap);

    // New size; the pixels become transparent black (zero bytes). A zero side makes the bitmap empty.
    void SetSize(int AWidth, int AHeight);
    // New format; the storage is re-created (zero bytes) at the same size.
    void SetPixelFormat(TPixelFormat AFormat);
    // New size and format with APixels as the storage, taken over without a copy (decoders hand
    // their output over this way). APixels must hold exactly the storage size of that size and
    // format; otherwise EArgumentOutOfRangeException is raised and the bitmap keeps what it had.
    void AdoptPixels(int AWidth, int AHeight, TPixelFormat AFormat, TPixelStorage&& APixels);
    // Converts the pixels to another format (compressed images are decoded; nothing encodes into a
    // compressed format).
    void ConvertTo(TPixelFormat AFormat);
    // Every pixel set to AColor. Not for compressed formats.
    void Clear(TAlphaColor AColor);

    // Pixel access; coordinates outside the bitmap raise EArgumentOutOfRangeException. Compressed
    // pixels can be read but not written.
    TAlphaColor GetPixel(int AX, int AY) const;
    void SetPixel(int AX, int AY, TAlphaColor AColor);
    TAlphaColorF GetPixelF(int AX, int AY) const;
    void SetPixelF(int AX, int AY, const TAlphaColorF& AColor);

    // A mapping must end before its bitmap is destroyed.
    TBitmapData Map(TMapAccess AAccess);
    bool IsMapped() const { return FMapCount > 0; }
    // Read-only view of the storage.
    std::span<const std::uint8_t> Bytes() const { return FData; }

    // Same size, format, scale, layout and pixels as ASource.
    virtual void Assign(const TBitmap& ASource);
    virtual std::unique_ptr<TBitmap> Clone() const;

    // Mirror top <-> bottom / left <-> right. A compressed image whose side is not a multiple of 4
    // cannot be mirrored block by block; it is decoded to BGRA first.
    void FlipVertical();
    void FlipHorizontal();
    // Scales to the new size (compressed images are decoded to BGRA first). Alpha-weighted, so the
    // colour of transparent pixels does not bleed into visible ones.
    void Resize(int AWidth, int AHeight, TResizeFilter AFilter = TResizeFilter::Bilinear);
    // Shrinks, keeping the aspect ratio, so that neither side exceeds AMaxSize (box filter).
    // Returns whether it changed anything; AMaxSize <= 0 means no limit.
    bool ShrinkToFit(int AMaxSize);

    // Decoding by file extension through the codec registry (see BitmapCodec.hpp). A missing or
    // unreadable file raises EFOpenError; an unknown extension or a corrupt image raises
    // EBitmapCodecError naming the file. On any error the bitmap keeps what it had.
    // An image larger than the options' memory budget is refused before it is decoded.
    void LoadFromFile(const std::string& AFileName, const TBitmapLoadOptions& AOptions = {});
    void LoadFromStream(std::istream& AStream, const std::string& AExtension, const TBitmapLoadOptions& AOptions = {});
    void LoadFromMemory(std::span<const std::uint8_t> AData, const std::string& AExtension,
                        const std::string& ASourceName = "", const TBitmapLoadOptions& AOptions = {});
    // Encoding by extension (.bmp, .png, .jpg, .jpeg, .tga, .tif, .tiff).
    void SaveToFile(const std::string& AFileName, const TBitmapSaveParams& AParams = {}) const;
    void SaveToStream(std::ostream& AStream, const std::string& AExtension, const TBitmapSaveParams& AParams = {}) const;

    // Change notification. Handlers run after each change, in the order they were added.
    int AddChangeHandler(TBitmapChangeHandler AHandler);
    void RemoveChangeHandler(int AHandle);
    void BeginUpdate();
    void EndUpdate();

protected:
    // Runs the change handlers: once per change, or once at the end of an update batch.
    virtual void DoChange();

private:
    friend class TBitmapData;
    void Allocate(int AWidth, int AHeight, TPixelFormat AFormat);
    static void CheckSize(int AWidth, int AHeight, TPixelFormat AFormat);
    void CheckNotMapped(const char* AOperation) const;
    void CheckPixel(int AX, int AY) const;
    void CheckReadable(const char* AOperation) const;
    void CheckWritable(const char* AOperation) const;
    const std::uint8_t* PixelPtr(int AX, int AY) const;
    std::uint8_t* PixelPtr(int AX, int AY);
    TAlphaColor GetCompressedPixel(int AX, int AY) const;
    void Decompress();
    void Unmapped(TMapAccess AAccess);
    void Changed();

    int FWidth = 0;
    int FHeight = 0;
    TPixelFormat FPixelFormat = TPixelFormat::BGRA;
    float FBitmapScale = 1.0f;
    int FMipMapCount = 1;
    bool FIsCubeMap = false;
    TPixelStorage FData;
    int FMapCount = 0;
    int FUpdateCount = 0;
    bool FChangePending = false;
    int FNextHandle = 1;
    std::vector<std::pair<int, TBitmapChangeHandler>> FHandlers;
};

} // namespace velodra
