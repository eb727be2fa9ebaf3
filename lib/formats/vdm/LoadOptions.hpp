#pragma once
// What a loader is asked to read and how.
#include "defs/AnimationTypes.hpp"

#include <string>
#include <vector>

namespace velodra {

enum class TVelodraSourceKind : std::uint8_t { File = 0, AssetPackage = 1 };

struct TVelodraFileInfo {
    // A file path, or an asset identifier inside a package.
    std::string PathOrUID;
    bool StrictFilename = false;
    // Overrides the extension of PathOrUID when not empty (with the leading dot).
    std::string Ext;
    TVelodraSourceKind Kind = TVelodraSourceKind::File;
};

struct TVelodraLoadOptions {
    TVelodraLoadOptions() = default;
    // Options for a file on disk: every import flag set, no extension override.
    static TVelodraLoadOptions FromFile(const std::string& AFilename);

    TVelodraFileInfo FileInfo;
    // Asset package and model asset the model comes from; none without packages.
    void* Package = nullptr;
    void* Asset = nullptr;

    bool ImportAnimations = true;
    bool ImportMaterials = true;
    bool ImportTextures = true;
    bool ImportLights = true;
    bool ImportCameras = true;
    std::vector<std::string> AdditionalAnimations;
    TAnimationCachingFlags Caching;
};

} // namespace velodra
