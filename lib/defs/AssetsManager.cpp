/*
 * Imports texture assets from a file, a stream or an already decoded bitmap, and decodes the image
 * either during import (Cached flag) or later in GetBitmap. Every import records OriginalFilename
 * and its name part, Filename. GetBitmap takes Extension from Filename when it is empty and
 * returns the cached bitmap when there is one. Otherwise it opens OriginalFilename, or else
 * Filename, which resolves against the current folder. Decode turns the bytes into the bitmap: it
 * checks the extension against SupportedExtensions, lets the context manager pick the bitmap
 * class, and shrinks the image to the thread's load limit.
 */
#include "defs/AssetsManager.hpp"

#include "defs/LoadOptions.hpp"
#include "platform/context/ContextManager.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Format.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Text.hpp"

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace velodra {

namespace {

// An empty path is rejected before the filesystem call, and errors such as a missing folder give
// false through error instead of throwing.
bool FileExists(const std::string& APath) {
    std::error_code error;
    return !APath.empty() && std::filesystem::is_regular_file(APath, error);
}

// A relative name is looked for in the current folder, which the name alone does not tell.
std::string CurrentFolderText() {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    // When current_path fails, the text is only "the current folder", with no path after it.
    return "the current folder" + (error ? std::string() : ", " + folder.string());
}


} // namespace

std::string ExtractFileName(const std::string& APath) {
    // Backslash, slash and colon all count as separators on every platform, so "C:b.jpg" gives
    // "b.jpg"; a path ending in a separator gives "".
    const auto cut = APath.find_last_of("\\/:");
    return cut == std::string::npos ? APath : APath.substr(cut + 1);
}

std::string ExtractFileExt(const std::string& APath) {
    const std::string name = ExtractFileName(APath);
    // The dot is searched for only in the name part, so "a.d/b" has no extension, and "x.tar.gz"
    // gives ".gz".
    const auto dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

TVelodraAsset::TVelodraAsset(TVelodraAssetGroup* AGroup) : Group(AGroup), Id(TGUID::NewGuid()) {}

void TVelodraTextureAsset::ImportFromFile(const std::string& AFilename, TTextureAssetImportFlags AFlags) {
    // errno is cleared so that no stale value is reported; when the stream fails without setting
    // errno, ENOENT is assumed.
    errno = 0;
    std::ifstream stream(AFilename, std::ios::binary);
    if (!stream) {
        const int error = errno ? errno : ENOENT;
        // An absolute path gets no folder hint, because the current folder played no part in
        // finding it.
        const std::string where =
            std::filesystem::path(AFilename).is_absolute() ? "" : " (looked for in " + CurrentFolderText() + ")";
        throw EFOpenError(Format("Cannot open file \"%s\". %s%s", AFilename, ErrnoText(error), where));
    }
    ImportFromStream(AFilename, stream, AFlags);
}

void TVelodraTextureAsset::ImportFromStream(const std::string& AFilename, std::istream& AStream,
                                            TTextureAssetImportFlags AFlags) {
    if (AFilename.empty()) throw EVelodraAssetsException("AssetsManager.TextureAsset - filename empty");
    OriginalFilename = AFilename;
    Filename = ExtractFileName(AFilename);
    // An asset in a group keeps an empty Extension here; Decode still receives the file's own
    // extension through the fallback below.
    if (!Group && Extension.empty()) Extension = ExtractFileExt(AFilename);
    // Without the Cached flag the stream is not read at all, and GetBitmap reopens the file by
    // name later.
    if (AFlags & static_cast<TTextureAssetImportFlags>(TTextureAssetImportFlag::Cached)) {
        Decode(AStream, Extension.empty() ? ExtractFileExt(AFilename) : Extension, AFilename);
    }
}

void TVelodraTextureAsset::ImportFromCachedBitmap(const std::string& AFilename,
                                                  std::unique_ptr<TTextureBitmap> ABitmap) {
    if (AFilename.empty()) throw EVelodraAssetsException("AssetsManager.TextureAsset - filename empty");
    OriginalFilename = AFilename;
    Filename = ExtractFileName(AFilename);
    // Unlike ImportFromStream, this always overwrites Extension with the extension from AFilename.
    Extension = ExtractFileExt(AFilename);
    FBitmap = std::move(ABitmap);
    Cached = true;
    IsStandalone = true;
}

void TVelodraTextureAsset::Decode(std::istream& AStream, const std::string& AExtension, const std::string& ASourceName) {
    const std::string extension = AsciiLowerCase(AExtension);
    bool supported = false;
    // The lowercased extension is compared, so ".PNG" is accepted, while the error message quotes
    // AExtension as given.
    for (const char* known : SupportedExtensions) supported = supported || extension == known;
    if (!supported) {
        throw EVelodraAssetsException(Format("AssetsManager.TextureAsset - unsupported file format \"%s\"", AExtension));
    }
    // The default context class decides the bitmap class, so that the texture it becomes can be
    // drawn by that class's contexts.
    std::unique_ptr<TTextureBitmap> bitmap = TContextManager::CreateTextureBitmap();
    // The whole rest of the stream is read into memory before decoding starts.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(AStream)), std::istreambuf_iterator<char>());
    bitmap->LoadFromMemory(bytes, extension, ASourceName);
    // A limit of zero or less leaves the bitmap at its decoded size.
    if (const int limit = CurrentThreadLoadOptions().MaxTextureSize; limit > 0) bitmap->ShrinkToFit(limit);
    FBitmap = std::move(bitmap);
    Cached = true;
}

TTextureBitmap* TVelodraTextureAsset::GetBitmap() {
    if (Extension.empty()) {
        const std::string extension = ExtractFileExt(Filename);
        if (extension.empty()) {
            throw EVelodraAssetsException(
                Format("AssetsManager.TextureAsset exception - missing file extension `%s`", Filename));
        }
        Extension = extension;
    }
    // Both a stored and a derived extension must start with a dot and have at least one more
    // character: "." and "jpg" both throw.
    if (Extension[0] != '.' || Extension.size() < 2) {
        throw EVelodraAssetsException(Format("AssetsManager.TextureAsset exception - invalid file extension `%s`", Extension));
    }
    // A cached bitmap that is empty is decoded again from the file.
    if (Cached && FBitmap && !FBitmap->IsEmpty()) return FBitmap.get();

    std::string path = OriginalFilename;
    if (!FileExists(path)) {
        // Found under its plain name, the texture is no news: only its absence is a warning.
        DebugLog(Format("failed to load texture %s (\"%s\") [%s]", OriginalFilename, Filename, Id.ToString()));
        path = Filename;
        if (!FileExists(path)) {
            DebugLog(TLogLevel::Warning, Format("failed to load texture %s (\"%s\") [%s]", OriginalFilename, Filename, Id.ToString()));
            return nullptr;
        }
    }
    std::ifstream stream(path, std::ios::binary);
    // The file was just found to exist, so a failure to open it is reported as denied permission.
    if (!stream) throw EFOpenError(Format("Cannot open file \"%s\". Permission denied", path));
    Decode(stream, Extension, path);
    return FBitmap.get();
}

std::string TVelodraTextureAsset::SearchedPlaces() const {
    const std::string current = CurrentFolderText();
    // When no separate path was recorded, only the current folder is named.
    if (OriginalFilename.empty() || OriginalFilename == Filename)
        return Format("\"%s\" was looked for in %s", Filename, current);
    return Format("\"%s\" was looked for at \"%s\" and in %s", Filename, OriginalFilename, current);
}

} // namespace velodra
