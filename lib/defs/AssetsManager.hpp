#pragma once
// Assets a model refers to by file: texture images, loaded on first use.
#include "platform/context/TextureBitmap.hpp"
#include "platform/core/Exceptions.hpp"
#include "platform/core/Guid.hpp"
#include "platform/json/JsonValue.hpp"

#include <istream>
#include <memory>
#include <string>

namespace velodra {

// Asset failures; silent for the default application handler, like every abort.
class EVelodraAssetsException : public EAbort {
public:
    explicit EVelodraAssetsException(const std::string& AMessage) : EAbort(AMessage) {}
};

class TVelodraAssetGroup;

enum class TVelodraAssetState : std::uint8_t { asUndef = 0, asLoading, asLoaded, asStoring, asStored };

class TVelodraAsset {
public:
    explicit TVelodraAsset(TVelodraAssetGroup* AGroup = nullptr);
    virtual ~TVelodraAsset() = default;
    TVelodraAsset(const TVelodraAsset&) = delete;
    TVelodraAsset& operator=(const TVelodraAsset&) = delete;

    TVelodraAssetGroup* Group = nullptr;
    TGUID Id;
    // Name part of the file.
    std::string Filename;
    // With the leading dot.
    std::string Extension;
    bool Cached = false;
    // Not part of a package: freed by the model that lists it.
    bool IsStandalone = false;
    TVelodraAssetState State = TVelodraAssetState::asUndef;

    // "Velodra.AssetsManager.TVelodraTextureAsset" and the like.
    virtual std::string QualifiedClassName() const { return "Velodra.AssetsManager.TVelodraAsset"; }
    // Document form: "Type", "Id" (the GUID), "Version", "Filename" (URL-encoded), "Extension".
    virtual TJSONValue ToJSON(TJSONDocument& ADocument) const;
    // Raises "failed to load asset - id not set" without a GUID "Id".
    virtual void FromJSON(const TJSONValue& AValue);
};

enum class TTextureAssetImportFlag : std::uint8_t { StrictFileName = 1, Cached = 2 };
using TTextureAssetImportFlags = std::uint8_t;

class TVelodraTextureAsset : public TVelodraAsset {
public:
    static constexpr int GroupId = 1;
    static constexpr const char* GroupDescription = "TEXTURE";
    static constexpr const char* SupportedExtensions[] = {".bmp", ".jpg", ".jpeg", ".dds", ".gif",
                                                          ".png", ".tif", ".tiff", ".tga"};

    using TVelodraAsset::TVelodraAsset;

    // The path passed to the import.
    std::string OriginalFilename;

    std::string QualifiedClassName() const override { return "Velodra.AssetsManager.TVelodraTextureAsset"; }
    // Adds "OriginalFilename", which holds the URL-encoded name part like "Filename".
    TJSONValue ToJSON(TJSONDocument& ADocument) const override;
    void FromJSON(const TJSONValue& AValue) override;

    // Opens the file (EFOpenError when it is missing or unreadable, naming the current folder for a
    // relative name) and imports from it.
    void ImportFromFile(const std::string& AFilename, TTextureAssetImportFlags AFlags);
    // Records the names; with the Cached flag the image is decoded at once, otherwise on first use.
    void ImportFromStream(const std::string& AFilename, std::istream& AStream, TTextureAssetImportFlags AFlags);
    // Takes ABitmap as the cached image; the asset becomes cached and standalone.
    void ImportFromCachedBitmap(const std::string& AFilename, std::unique_ptr<TTextureBitmap> ABitmap);

    // The decoded image, loaded from OriginalFilename (or its name part in the current folder) on
    // first use; nullptr with a log line when neither file exists.
    TTextureBitmap* GetBitmap();
    // Where GetBitmap looks for the file, for a message about one it cannot find: ""b.jpg" was looked
    // for at "models/b.jpg" and in the current folder, /home/me".
    std::string SearchedPlaces() const;
    TTextureBitmap* CachedBitmap() const { return FBitmap.get(); }

private:
    void Decode(std::istream& AStream, const std::string& AExtension, const std::string& ASourceName);

    std::unique_ptr<TTextureBitmap> FBitmap;
};

// "C:\a\b.jpg" / "a/b.jpg" -> "b.jpg".
std::string ExtractFileName(const std::string& APath);
// "b.JPG" -> ".JPG"; empty without a dot in the name part.
std::string ExtractFileExt(const std::string& APath);

} // namespace velodra
