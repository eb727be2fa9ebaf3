#pragma once
// What a model loader is asked to read and how, and the options of the load running on the calling
// thread: definitions that read further files while a model loads (texture images) follow them.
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
    // Textures decoded during the load are shrunk so that no side exceeds this (0: no limit).
    int MaxTextureSize = 0;
};

// The options of the model load running on the calling thread; defaults while none runs. Loaders
// set them when they start reading and reset them when they end.
const TVelodraLoadOptions& CurrentThreadLoadOptions();
void SetCurrentThreadLoadOptions(const TVelodraLoadOptions& AOptions);
void ResetCurrentThreadLoadOptions();

} // namespace velodra
