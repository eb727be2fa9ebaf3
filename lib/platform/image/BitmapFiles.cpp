// TBitmap's file and stream operations: everything goes through the codec registry, whole files at a
// time, so a decoder never sees a half-read stream and a failed encode never leaves a half-written file.
#include "platform/core/Exceptions.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Format.hpp"
#include "platform/image/Bitmap.hpp"
#include "platform/image/BitmapCodec.hpp"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <new>
#include <ostream>
#include <system_error>

namespace velodra {
namespace {

// Larger files are refused before a decoder sees them.
constexpr std::size_t kMaxImageFileBytes = std::size_t{1} << 30;

// Deleter that closes the file on every exit from ReadWholeFile, including the throws in its loop;
// it ignores fclose's result, so SaveToFile releases the handle and closes the file itself.
struct TFileCloser {
    void operator()(std::FILE* AFile) const { std::fclose(AFile); }
};
using TFileHandle = std::unique_ptr<std::FILE, TFileCloser>;

// Reads in 64 KiB chunks until fread returns 0. The limit is checked before each append, so the
// vector never grows past kMaxImageFileBytes: a file of exactly 1 GiB loads, one more byte raises.
std::vector<std::uint8_t> ReadWholeFile(const std::string& AFileName) {
    TFileHandle file(std::fopen(AFileName.c_str(), "rb"));
    if (!file) throw EFOpenError(Format("Cannot open file \"%s\". %s", AFileName, ErrnoText(errno)));
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[65536];
    while (std::size_t count = std::fread(chunk, 1, sizeof chunk, file.get())) {
        if (bytes.size() + count > kMaxImageFileBytes)
            throw EBitmapCodecError(Format("Cannot load image \"%s\": the file is larger than %d bytes", AFileName,
                                           kMaxImageFileBytes));
        bytes.insert(bytes.end(), chunk, chunk + count);
    }
    // fread returns 0 both at end of file and on error; ferror tells them apart, so a failing disk
    // is not read as a short, truncated image.
    if (std::ferror(file.get())) throw EFOpenError(Format("Cannot read file \"%s\". %s", AFileName, ErrnoText(errno)));
    return bytes;
}

std::vector<std::uint8_t> ReadWholeStream(std::istream& AStream) {
    std::vector<std::uint8_t> bytes;
    char chunk[65536];
    // At end of stream, read fails but gcount still reports the partial chunk. For 100000 bytes:
    // 65536 on the first pass, 34464 on the second despite the failure, then gcount is 0 and the
    // loop ends.
    while (AStream.read(chunk, sizeof chunk) || AStream.gcount() > 0) {
        const auto count = static_cast<std::size_t>(AStream.gcount());
        if (bytes.size() + count > kMaxImageFileBytes)
            throw EBitmapCodecError(Format("Cannot load image from a stream: more than %d bytes", kMaxImageFileBytes));
        bytes.insert(bytes.end(), chunk, chunk + count);
    }
    // Only bad() counts as failure; the eof and fail bits that the last partial read always sets
    // are normal.
    if (AStream.bad()) throw EBitmapCodecError("Cannot load image from a stream: the stream failed while reading");
    return bytes;
}

std::shared_ptr<const TBitmapCodec> CodecFor(const std::string& AExtension, const char* AVerb, const std::string& AName) {
    auto codec = TBitmapCodecManager::FindCodec(AExtension);
    if (!codec)
        throw EBitmapCodecError(Format("Cannot %s image \"%s\": unsupported image format \"%s\"", AVerb, AName,
                                       NormalizeExtension(AExtension)));
    return codec;
}

// Checks run in this order: known codec, encodable format, non-empty bitmap, then the encode. Only
// EBitmapCodecError gets the name added; other exceptions pass through unchanged.
std::vector<std::uint8_t> EncodeBitmap(const TBitmap& ABitmap, const std::string& AExtension, const std::string& AName,
                                       const TBitmapSaveParams& AParams) {
    auto codec = CodecFor(AExtension, "save", AName);
    if (!codec->CanEncode())
        throw EBitmapCodecError(Format("Cannot save image \"%s\": format \"%s\" can be read but not written", AName,
                                       NormalizeExtension(AExtension)));
    if (ABitmap.IsEmpty()) throw EBitmapCodecError(Format("Cannot save image \"%s\": the bitmap is empty", AName));
    try {
        return codec->Encode(ABitmap, AParams);
    } catch (const EBitmapCodecError& error) {
        throw EBitmapCodecError(Format("Cannot save image \"%s\": %s", AName, error.Message()));
    }
}

} // namespace

void TBitmap::LoadFromFile(const std::string& AFileName, const TBitmapLoadOptions& AOptions) {
    const std::string extension = FileExtension(AFileName);
    // The codec is discarded here; the call only raises early, so an unknown format never costs a
    // read of a large file.
    CodecFor(extension, "load", AFileName); // an unknown format fails before the file is read
    LoadFromMemory(ReadWholeFile(AFileName), extension, AFileName, AOptions);
}

void TBitmap::LoadFromStream(std::istream& AStream, const std::string& AExtension, const TBitmapLoadOptions& AOptions) {
    // Same early check, so an unsupported extension does not consume the stream.
    CodecFor(AExtension, "load", "stream");
    LoadFromMemory(ReadWholeStream(AStream), AExtension, "stream", AOptions);
}

void TBitmap::LoadFromMemory(std::span<const std::uint8_t> AData, const std::string& AExtension,
                             const std::string& ASourceName, const TBitmapLoadOptions& AOptions) {
    const std::string name = ASourceName.empty() ? "memory" : ASourceName;
    // A live mapping holds a pointer into FData, which the swap below would move, so this is
    // checked before any decoding work.
    CheckNotMapped("LoadFromMemory");
    auto codec = CodecFor(AExtension, "load", name);
    // Decoding into a separate bitmap keeps this one untouched on every failure path, as the
    // header promises.
    TBitmap decoded;
    try {
        if (AData.empty()) throw EBitmapCodecError("the file is empty");
        codec->Decode(AData, decoded, AOptions);
        if (decoded.IsEmpty()) throw EBitmapCodecError("the image has no pixels");
    } catch (const EBitmapCodecError& error) {
        throw EBitmapCodecError(Format("Cannot load image \"%s\": %s", name, error.Message()));
    } catch (const EArgumentOutOfRangeException& error) {
        // A size the bitmap refuses (too large) is a property of the file.
        throw EBitmapCodecError(Format("Cannot load image \"%s\": %s", name, error.Message()));
    } catch (const std::bad_alloc&) {
        // Allocation failure while decoding becomes an ordinary load error naming the source.
        throw EBitmapCodecError(Format("Cannot load image \"%s\": not enough memory for its pixels", name));
    }
    // The old pixels move into decoded and are freed when it leaves scope. FBitmapScale is not
    // copied, so the bitmap keeps its scale, and handlers run once through Changed.
    FData.swap(decoded.FData);
    FWidth = decoded.FWidth, FHeight = decoded.FHeight, FPixelFormat = decoded.FPixelFormat;
    FMipMapCount = decoded.FMipMapCount, FIsCubeMap = decoded.FIsCubeMap;
    Changed();
}

void TBitmap::SaveToFile(const std::string& AFileName, const TBitmapSaveParams& AParams) const {
    // The whole image is encoded before the file is opened, so a failed encode neither creates nor
    // truncates the file.
    const std::vector<std::uint8_t> bytes = EncodeBitmap(*this, FileExtension(AFileName), AFileName, AParams);
    TFileHandle file(std::fopen(AFileName.c_str(), "wb"));
    if (!file) throw EFOpenError(Format("Cannot create file \"%s\". %s", AFileName, ErrnoText(errno)));
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    // errno from fwrite is saved because fclose may overwrite it.
    const int error = errno;
    // Released so the deleter does not close the file again; fclose flushes buffered bytes, so a
    // failing close counts as a failed write.
    const bool closed = std::fclose(file.release()) == 0;
    if (!written || !closed) {
        std::error_code ignored;
        // Removes the partial file; the error_code overload keeps a failed removal from replacing
        // the write error below.
        std::filesystem::remove(AFileName, ignored);
        // If fwrite succeeded, the failure came from fclose and current errno describes it;
        // otherwise the saved fwrite errno is used.
        throw Exception(Format("Cannot write file \"%s\". %s", AFileName, ErrnoText(written ? errno : error)));
    }
}

void TBitmap::SaveToStream(std::ostream& AStream, const std::string& AExtension, const TBitmapSaveParams& AParams) const {
    const std::vector<std::uint8_t> bytes = EncodeBitmap(*this, AExtension, "stream", AParams);
    AStream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!AStream) throw Exception("Cannot save image to a stream: the stream failed while writing");
}

} // namespace velodra
