#pragma once
// Assets a model refers to by file: texture images.
#include <string>

namespace velodra {

class TVelodraAsset {
public:
    virtual ~TVelodraAsset() = default;
    // Name part of the file.
    std::string Filename;
    // Not part of a package: freed by the model that lists it.
    bool IsStandalone = false;
};

class TVelodraTextureAsset : public TVelodraAsset {
public:
    // The file name as it was given (with its folder).
    std::string OriginalFilename;
};

} // namespace velodra
