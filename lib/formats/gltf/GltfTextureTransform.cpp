// KHR_texture_transform: a texture's offset, rotation and scale (and the set it reads instead of
// its textureInfo's) as one affine mapping of texture coordinates.
#include "formats/gltf/GltfImportContext.hpp"
#include "platform/core/Format.hpp"
#include "platform/core/Log.hpp"

#include <cmath>

namespace velodra {

namespace {

// AMember of the extension: ACount numbers, or ADefault when it is absent.
void ReadNumbers(const TGltfContext& AContext, const tinygltf::Value& AExtension, const char* AMember, std::size_t ACount,
                 float* AOut, const std::string& AWhere) {
    // An absent member leaves AOut as the caller filled it, so the caller's starting values are
    // the defaults: offset 0, rotation 0, scale 1.
    if (!AExtension.Has(AMember)) return;
    const tinygltf::Value& value = AExtension.Get(AMember);
    const std::string what = AWhere + " KHR_texture_transform " + AMember;
    // A count of 1 means a bare number (the rotation), not a one-element array.
    if (ACount == 1) {
        if (!value.IsNumber()) AContext.Fail(what + ": not a number");
        AOut[0] = GltfFloat(AContext, value.GetNumberAsDouble(), what);
        return;
    }
    // The length is checked before the loop, so the loop's index stays within the array.
    if (!value.IsArray() || value.ArrayLen() != ACount) AContext.Fail(Format("%s: not %d numbers", what, ACount));
    for (std::size_t i = 0; i < ACount; ++i) {
        const tinygltf::Value& item = value.Get(static_cast<int>(i));
        if (!item.IsNumber()) AContext.Fail(Format("%s: not %d numbers", what, ACount));
        AOut[i] = GltfFloat(AContext, item.GetNumberAsDouble(), what);
    }
}

} // namespace

// Set starts as the textureInfo's own set. Without a KHR_texture_transform object, only Set is
// assigned, and M keeps TGltfTexCoordMapping's own initial values.
TGltfTexCoordMapping GltfTextureTransform(const TGltfContext& AContext, int ATexCoord, const tinygltf::ExtensionMap& AExtensions,
                                          const std::string& AWhere) {
    TGltfTexCoordMapping mapping;
    mapping.Set = ATexCoord;
    const auto it = AExtensions.find("KHR_texture_transform");
    if (it != AExtensions.end() && it->second.IsObject()) {
        const tinygltf::Value& extension = it->second;
        float offset[2] = {0, 0}, rotation = 0, scale[2] = {1, 1};
        ReadNumbers(AContext, extension, "offset", 2, offset, AWhere);
        ReadNumbers(AContext, extension, "rotation", 1, &rotation, AWhere);
        ReadNumbers(AContext, extension, "scale", 2, scale, AWhere);
        // A texCoord inside the extension replaces the textureInfo's set.
        if (extension.Has("texCoord")) {
            const tinygltf::Value& set = extension.Get("texCoord");
            if (!set.IsInt()) AContext.Fail(AWhere + " KHR_texture_transform texCoord: not an integer");
            mapping.Set = set.GetNumberAsInt();
        }
        // Translation x rotation x scale, as the extension defines them.
        const float c = std::cos(rotation), s = std::sin(rotation);
        // M is two rows of three: u' = M0*u + M1*v + M2 and v' = M3*u + M4*v + M5. For example,
        // rotation 0, scale (2, 1) and offset (0.5, 0) give M = {2, 0, 0.5, 0, 1, 0}, so u = 0.25
        // maps to 1.0.
        mapping.M[0] = c * scale[0];
        mapping.M[1] = s * scale[1];
        mapping.M[2] = offset[0];
        mapping.M[3] = -s * scale[0];
        mapping.M[4] = c * scale[1];
        mapping.M[5] = offset[1];
    }
    // This check runs whether the set came from the textureInfo or from the extension. For
    // example, texCoord 2 logs the warning and falls back to set 0, but the mapping in M is kept.
    if (mapping.Set < 0 || mapping.Set > 1) {
        DebugLog(TLogLevel::Warning, Format("<WARNING> glTF \"%s\": %s reads TEXCOORD_%d; the engine reads TEXCOORD_0 and "
                                            "TEXCOORD_1, and maps it with TEXCOORD_0",
                                            AContext.Source.Name, AWhere, mapping.Set));
        mapping.Set = 0;
    }
    return mapping;
}

} // namespace velodra
