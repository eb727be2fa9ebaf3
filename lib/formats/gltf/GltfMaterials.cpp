// glTF materials as material definitions, their textures as texture definitions, and each image
// as one texture asset decoded by the engine's own codecs.
#include "defs/AssetsManager.hpp"
#include "defs/MaterialDefs.hpp"
#include "defs/ModelDef.hpp"
#include "formats/gltf/GltfImportContext.hpp"
#include "platform/core/Format.hpp"
#include "platform/core/Log.hpp"
#include "defs/LoadOptions.hpp"
#include "platform/context/ContextManager.hpp"
#include "platform/image/Bitmap.hpp"
#include "platform/core/Text.hpp"

#include <cmath>
#include <filesystem>
#include <optional>

namespace velodra {

namespace {

// Covers only the MIME types listed, including both DDS spellings. Any other type gives an empty
// string, which Load then replaces from the file name or from the bytes.
std::string ExtensionOfMime(const std::string& AMime) {
    if (AMime == "image/png") return ".png";
    if (AMime == "image/jpeg") return ".jpg";
    if (AMime == "image/bmp") return ".bmp";
    if (AMime == "image/gif") return ".gif";
    if (AMime == "image/vnd-ms.dds" || AMime == "image/vnd.ms-dds") return ".dds";
    return {};
}

// The format the first bytes name, for images whose type is not given.
std::string ExtensionOfSignature(std::span<const std::uint8_t> ABytes) {
    auto starts = [&](std::string_view AMagic) {
        return ABytes.size() >= AMagic.size() && std::equal(AMagic.begin(), AMagic.end(), ABytes.begin(),
                                                             [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
    };
    if (starts("\x89PNG")) return ".png";
    if (starts("\xFF\xD8\xFF")) return ".jpg";
    if (starts("GIF8")) return ".gif";
    if (starts("BM")) return ".bmp";
    if (starts("DDS ")) return ".dds";
    if (starts(std::string_view("II*\0", 4)) || starts(std::string_view("MM\0*", 4))) return ".tif";
    // Bytes that match none of these signatures are still tried as PNG.
    return ".png";
}

// Characters that are safe in a file name on every system.
std::string SafeFileName(const std::string& AName) {
    std::string name = AName;
    for (char& c : name) {
        const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
        // Each other character becomes '_', so "my tex/1.png" becomes "my_tex_1.png". Dots are
        // kept, so a name's own extension survives.
        if (!safe) c = '_';
    }
    return name;
}

// Turns image indices into texture assets, loading each index at most once. The cache is the
// context's ImageAssets, sized to the image count on first use and kept across builders. The file
// names used so far live only in this object's FFileNames.
class TImageAssets {
public:
    explicit TImageAssets(TGltfContext& AContext) : FContext(AContext) {
        if (AContext.ImageAssets.empty()) AContext.ImageAssets.assign(AContext.Doc.images.size(), nullptr);
    }

    TVelodraTextureAsset* Asset(int AImage, const std::string& AWhere) {
        const tinygltf::Model& doc = FContext.Doc;
        if (AImage < 0 || static_cast<std::size_t>(AImage) >= doc.images.size())
            FContext.Fail(Format("%s: image %d does not exist (%d images)", AWhere, AImage, doc.images.size()));
        TVelodraTextureAsset*& asset = FContext.ImageAssets[static_cast<std::size_t>(AImage)];
        // The first request loads the image; later requests for the same index return that asset.
        if (!asset) asset = Load(static_cast<std::size_t>(AImage));
        return asset;
    }

private:
    TVelodraTextureAsset* Load(std::size_t AImage) {
        const tinygltf::Image& image = FContext.Doc.images[AImage];
        const std::string where = GltfPart("image", AImage, image.name);
        std::vector<std::uint8_t> external;
        std::span<const std::uint8_t> bytes;
        std::string path;
        std::string extension = ExtensionOfMime(image.mimeType);
        // A buffer view is used first, then data the reader already decoded into image.image, then
        // a file beside the document. Only file bytes need the local copy in external.
        if (image.bufferView >= 0) {
            bytes = GltfViewBytes(FContext.Data, image.bufferView, where);
        } else if (!image.image.empty()) {
            bytes = image.image;
        } else if (!image.uri.empty()) {
            path = (std::filesystem::path(FContext.Source.BaseDir) / DecodeUriPath(image.uri)).lexically_normal().string();
            // Images naming the same file after normalisation share one asset. "a/../t.png" and
            // "t.png" give the same path, so the second returns the first's asset without reading
            // the file again.
            for (TVelodraTextureAsset* known : FContext.ImageAssets)
                if (known && known->OriginalFilename == path) return known;
            external = ReadExternalGltfFile(FContext.Source, image.uri, where);
            bytes = external;
            // Without a MIME type, the extension comes from the file name, lower-cased: "Wood.JPG"
            // gives ".jpg".
            if (extension.empty()) extension = AsciiLowerCase(ExtractFileExt(path));
        } else {
            FContext.Fail(where + ": neither data nor a file");
        }
        // An empty source fails here, before any decoding.
        if (bytes.empty()) FContext.Fail(where + ": no bytes");
        bool known = false;
        for (const char* supported : TVelodraTextureAsset::SupportedExtensions) known = known || extension == supported;
        // An extension the engine does not support, or no extension at all, is replaced by the one
        // the leading bytes name.
        if (!known) extension = ExtensionOfSignature(bytes);

        // The stem comes from the file name, or else from the sanitised image name, or else from
        // "image<index>".
        std::string stem = path.empty() ? SafeFileName(image.name.empty() ? Format("image%d", AImage) : image.name)
                                        : std::filesystem::path(path).stem().string();
        // An image named after its file ("logo.png") keeps one extension.
        if (path.empty() && stem.size() > extension.size() && AsciiLowerCase(ExtractFileExt(stem)) == extension)
            stem.resize(stem.size() - extension.size());
        // Embedded images are named stem plus extension, while file images keep their file name;
        // either name is then made unique.
        const std::string fileName = UniqueFileName(path.empty() ? stem + extension : std::filesystem::path(path).filename().string());
        auto owned = std::make_unique<TVelodraTextureAsset>(nullptr);
        owned->OriginalFilename = path.empty() ? fileName : path;
        owned->Filename = fileName;
        owned->Extension = extension;
        owned->IsStandalone = true;
        TVelodraTextureAsset* asset = owned.get();
        // Registering before the decode means that a decode that throws below still leaves the
        // asset with its owner.
        FContext.Model->RegisterTextureAsset(owned.release()); // the model frees it from here on
        try {
            // Decoded here rather than by the asset, so that the import's memory budget applies.
            std::unique_ptr<TTextureBitmap> bitmap = TContextManager::CreateTextureBitmap();
            TBitmapLoadOptions options;
            if (FContext.Options.ImageMemoryBudget > 0) options.MemoryBudget = FContext.Options.ImageMemoryBudget;
            bitmap->LoadFromMemory(bytes, extension, asset->OriginalFilename, options);
            // A positive MaxTextureSize in the thread's load options shrinks the bitmap to fit;
            // zero or less leaves the bitmap as decoded.
            if (const int limit = CurrentThreadLoadOptions().MaxTextureSize; limit > 0) bitmap->ShrinkToFit(limit);
            asset->ImportFromCachedBitmap(asset->OriginalFilename, std::move(bitmap));
        } catch (Exception& error) {
            // Prefixes the message with the document and the image, then rethrows the same
            // exception.
            error.PrefixMessage(Format("glTF \"%s\": %s cannot be decoded: ", FContext.Source.Name, where));
            throw;
        }
        // These are set again after the import, so the asset ends up with the name and extension
        // chosen above.
        asset->Extension = extension;
        asset->Filename = fileName;
        // When the context collects image files, each image's source bytes are copied out under
        // its final file name.
        if (FContext.ImageFiles) FContext.ImageFiles->push_back({fileName, {bytes.begin(), bytes.end()}});
        return asset;
    }

    // File names compared without case, as some file systems do.
    std::string UniqueFileName(const std::string& AName) {
        const std::filesystem::path name(AName);
        std::string candidate = AName;
        // Names are compared lower-cased, and each clash tries stem_1, stem_2 and so on. After
        // "logo.png", "Logo.png" becomes "Logo_1.png", and a third "logo.PNG" becomes
        // "logo_2.PNG".
        for (int n = 1; !FFileNames.insert(AsciiLowerCase(candidate)).second; ++n)
            candidate = Format("%s_%d%s", name.stem().string(), n, name.extension().string());
        return candidate;
    }

    TGltfContext& FContext;
    std::unordered_set<std::string> FFileNames;
};

// CLAMP_TO_EDGE and MIRRORED_REPEAT map directly; REPEAT and any other value give Repeated.
TTextureWrap WrapOf(int AMode) {
    switch (AMode) {
    case TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE: return TTextureWrap::ClampToEdge;
    case TINYGLTF_TEXTURE_WRAP_MIRRORED_REPEAT: return TTextureWrap::MirroredRepeat;
    default: return TTextureWrap::Repeated;
    }
}

TTextureFilterDef FilterOf(int AFilter) {
    // The NEAREST family gives Nearest and any other value gives Linear, so the mipmap half of a
    // minification filter is dropped.
    switch (AFilter) {
    case TINYGLTF_TEXTURE_FILTER_NEAREST:
    case TINYGLTF_TEXTURE_FILTER_NEAREST_MIPMAP_NEAREST:
    case TINYGLTF_TEXTURE_FILTER_NEAREST_MIPMAP_LINEAR: return TTextureFilterDef::Nearest;
    default: return TTextureFilterDef::Linear;
    }
}

// glTF's colours are linear (its colour images are sRGB, decoded as they are sampled): its materials
// light in linear values and write sRGB. A twin for vertex colours multiplies them in.
void MarkGltfColors(TMaterialDef& ADef, bool AVertexColors) {
    ADef.AddExtension("Color")->Properties.Set("Linear", true);
    // Only twins multiply in vertex colours.
    ADef.UseVertexColor = AVertexColors;
}

// glTF's default material: white, lit, one-sided.
TMaterialDef* NewDefaultMaterial(TGltfContext& AContext, bool AVertexColors) {
    // Named "DefaultMaterial", or "DefaultMaterial_VertexColors" for its twin.
    auto* def = new TMaterialDef(AContext.Model, AContext.Ids.Make(AVertexColors ? "DefaultMaterial_VertexColors" : "DefaultMaterial", ""));
    def->Kind = TMaterialDefKind::mkLambert;
    def->Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    MarkGltfColors(*def, AVertexColors);
    return def;
}

// Builds material definitions from glTF materials and gets their images from its own TImageAssets.
// BuildMaterials uses one builder for the plain definitions; GltfMaterialFor makes a fresh builder
// for each twin, which still reuses decoded images through the context's cache.
class TMaterialBuilder {
public:
    explicit TMaterialBuilder(TGltfContext& AContext) : FContext(AContext), FImages(AContext) {}

    // Material AIndex as a new definition; AVertexColors: its twin that multiplies COLOR_0 in.
    TMaterialDef* Build(std::size_t AIndex, bool AVertexColors) {
        const tinygltf::Material& material = FContext.Doc.materials[AIndex];
        const std::string where = GltfPart("material", AIndex, material.name);
        const std::string fallback = Format("Material%d", AIndex);
        // A twin of "Metal" is named "Metal_VertexColors", and a twin of unnamed material 3 is
        // named "Material3_VertexColors". The plain definition passes "Material3" to Ids.Make as
        // its fallback.
        auto* def = new TMaterialDef(FContext.Model, AVertexColors ? FContext.Ids.Make((material.name.empty() ? fallback : material.name) +
                                                                                             "_VertexColors", "")
                                                                   : FContext.Ids.Make(material.name, fallback));
        MarkGltfColors(*def, AVertexColors);
        const tinygltf::PbrMetallicRoughness& pbr = material.pbrMetallicRoughness;
        // The presence of a normal texture alone chooses the normal-map kind.
        def->Kind = material.normalTexture.index >= 0 ? TMaterialDefKind::mkNormalMap : TMaterialDefKind::mkLambert;
        def->Diffuse = Color(pbr.baseColorFactor, 4, where + " baseColorFactor");
        def->Emissive = Color(material.emissiveFactor, 3, where + " emissiveFactor");
        // The strength scales the emissive RGB: a factor of (1, 0.5, 0) with strength 4 gives (4,
        // 2, 0). A strength that is not a number is ignored.
        if (const auto it = material.extensions.find("KHR_materials_emissive_strength");
            it != material.extensions.end() && it->second.IsObject() && it->second.Has("emissiveStrength")) {
            const tinygltf::Value& strength = it->second.Get("emissiveStrength");
            if (strength.IsNumber()) {
                const float scale = GltfFloat(FContext, strength.GetNumberAsDouble(), where + " emissiveStrength");
                def->Emissive = {def->Emissive.R * scale, def->Emissive.G * scale, def->Emissive.B * scale, 1.0f};
            }
        }
        def->Metallic = GltfFloat(FContext, pbr.metallicFactor, where + " metallicFactor");
        def->Roughness = GltfFloat(FContext, pbr.roughnessFactor, where + " roughnessFactor");
        def->DoubleSided = material.doubleSided;
        // MASK turns on the alpha cutoff, and BLEND turns on opacity at 1. An empty alphaMode or
        // OPAQUE changes nothing, and any other value fails.
        if (material.alphaMode == "MASK") {
            def->UseAlphaCutoff = true;
            def->AlphaCutoff = GltfFloat(FContext, material.alphaCutoff, where + " alphaCutoff");
        } else if (material.alphaMode == "BLEND") {
            def->UseOpacity = true;
            def->Opacity = 1.0f;
        } else if (material.alphaMode != "OPAQUE" && !material.alphaMode.empty()) {
            FContext.Fail(Format("%s: unknown alphaMode \"%s\"", where, material.alphaMode));
        }
        // Only these three channels receive textures; the material's other texture slots are not
        // read here.
        AddTexture(*def, pbr.baseColorTexture.index, TColorChannelDef::Diffuse, where + " baseColorTexture");
        AddTexture(*def, material.normalTexture.index, TColorChannelDef::Normal, where + " normalTexture");
        AddTexture(*def, material.emissiveTexture.index, TColorChannelDef::Emissive, where + " emissiveTexture");
        return def;
    }

    // The mapping of the first texture the material shows (base colour, then emissive, then normals);
    // a later one that reads otherwise is mapped alike, with a warning.
    TGltfTexCoordMapping TexCoords(std::size_t AIndex) const {
        const tinygltf::Material& material = FContext.Doc.materials[AIndex];
        const std::string where = GltfPart("material", AIndex, material.name);
        std::optional<TGltfTexCoordMapping> chosen;
        std::string chosenName;
        // Textures with an index below 0 are absent and skipped. For each present texture,
        // GltfTextureTransform resolves its texCoord and transform extensions. The first present
        // texture sets the mapping, and each later one that differs only logs a warning.
        const auto consider = [&](int ATexture, int ATexCoord, const tinygltf::ExtensionMap& AExtensions, const char* AName) {
            if (ATexture < 0) return;
            const TGltfTexCoordMapping mapping = GltfTextureTransform(FContext, ATexCoord, AExtensions, where + " " + AName);
            if (!chosen) {
                chosen = mapping;
                chosenName = AName;
            } else if (!(mapping == *chosen)) {
                DebugLog(TLogLevel::Warning,
                         Format("<WARNING> glTF \"%s\": %s %s reads its texture coordinates otherwise than %s; the engine maps "
                                "a material's textures alike, as %s",
                                FContext.Source.Name, where, AName, chosenName, chosenName));
            }
        };
        consider(material.pbrMetallicRoughness.baseColorTexture.index, material.pbrMetallicRoughness.baseColorTexture.texCoord,
                 material.pbrMetallicRoughness.baseColorTexture.extensions, "baseColorTexture");
        consider(material.emissiveTexture.index, material.emissiveTexture.texCoord, material.emissiveTexture.extensions,
                 "emissiveTexture");
        consider(material.normalTexture.index, material.normalTexture.texCoord, material.normalTexture.extensions, "normalTexture");
        // A material with none of these textures gets the default-constructed mapping.
        return chosen.value_or(TGltfTexCoordMapping{});
    }

private:
    TAlphaColorF Color(const std::vector<double>& AValues, std::size_t ACount, const std::string& AWhat) const {
        // Exactly ACount numbers are required. A 3-number emissive colour keeps alpha 1 from the
        // array's start values, and each number passes through GltfFloat.
        if (AValues.size() != ACount) FContext.Fail(Format("%s: %d numbers (%d expected)", AWhat, AValues.size(), ACount));
        float c[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        for (std::size_t i = 0; i < ACount; ++i) c[i] = GltfFloat(FContext, AValues[i], AWhat);
        return {c[0], c[1], c[2], c[3]};
    }

    void AddTexture(TMaterialDef& AMaterial, int ATexture, TColorChannelDef AChannel, const std::string& AWhere) {
        if (ATexture < 0) return;
        const tinygltf::Model& doc = FContext.Doc;
        // Only the upper bound needs checking, since negative indices have already returned.
        if (static_cast<std::size_t>(ATexture) >= doc.textures.size())
            FContext.Fail(Format("%s: texture %d does not exist (%d textures)", AWhere, ATexture, doc.textures.size()));
        const tinygltf::Texture& texture = doc.textures[static_cast<std::size_t>(ATexture)];
        if (texture.source < 0) return; // an image only an extension gives
        TVelodraTextureAsset* asset = FImages.Asset(texture.source, AWhere);
        TTextureDef* def = AMaterial.AddTexture(AChannel, asset, false);
        // A sampler sets both wraps and both filters. Without one, both wraps repeat and the
        // filters stay as AddTexture left them.
        if (texture.sampler >= 0) {
            if (static_cast<std::size_t>(texture.sampler) >= doc.samplers.size())
                FContext.Fail(Format("%s: sampler %d does not exist (%d samplers)", AWhere, texture.sampler, doc.samplers.size()));
            const tinygltf::Sampler& sampler = doc.samplers[static_cast<std::size_t>(texture.sampler)];
            def->SetWrapS(WrapOf(sampler.wrapS));
            def->SetWrapT(WrapOf(sampler.wrapT));
            def->Sampler()->MinFilter = FilterOf(sampler.minFilter);
            def->Sampler()->MagFilter = FilterOf(sampler.magFilter);
        } else {
            def->SetWrapS(TTextureWrap::Repeated);
            def->SetWrapT(TTextureWrap::Repeated);
        }
    }

    TGltfContext& FContext;
    TImageAssets FImages;
};

} // namespace

// Builds the materials in document order, so Materials[m] and MaterialTexCoords[m] belong to glTF
// material m. VertexColorMaterials gets one empty slot per material plus a last one for the
// default material's twin. This must run before GltfMaterialFor, which indexes those slots.
void BuildMaterials(TGltfContext& AContext) {
    TMaterialBuilder builder(AContext);
    const std::size_t count = AContext.Doc.materials.size();
    for (std::size_t m = 0; m < count; ++m) {
        AContext.Materials.push_back(builder.Build(m, false));
        AContext.MaterialTexCoords.push_back(builder.TexCoords(m));
    }
    AContext.VertexColorMaterials.assign(count + 1, nullptr);
}

// A negative index means glTF's default material, and indices past the built materials fail. Twins
// are built on first request and cached: with 3 materials, index 1 uses slot 1 and index -1 uses
// slot 3. The plain default material is likewise created only once.
TMaterialDef* GltfMaterialFor(TGltfContext& AContext, int AIndex, const std::string& AWhere, bool AVertexColors) {
    if (AIndex >= 0 && static_cast<std::size_t>(AIndex) >= AContext.Materials.size())
        AContext.Fail(Format("%s: material %d does not exist (%d materials)", AWhere, AIndex, AContext.Materials.size()));
    if (AVertexColors) {
        TMaterialDef*& twin = AContext.VertexColorMaterials[AIndex >= 0 ? static_cast<std::size_t>(AIndex) : AContext.Materials.size()];
        if (!twin) twin = AIndex >= 0 ? TMaterialBuilder(AContext).Build(static_cast<std::size_t>(AIndex), true) : NewDefaultMaterial(AContext, true);
        return twin;
    }
    if (AIndex >= 0) return AContext.Materials[static_cast<std::size_t>(AIndex)];
    if (!AContext.DefaultMaterial) AContext.DefaultMaterial = NewDefaultMaterial(AContext, false);
    return AContext.DefaultMaterial;
}

const TGltfTexCoordMapping& GltfTexCoordsFor(const TGltfContext& AContext, int AIndex) {
    // Negative or out-of-range indices get this default-constructed mapping, a function-local
    // static, so the returned reference stays valid.
    static const TGltfTexCoordMapping first;
    return AIndex >= 0 && static_cast<std::size_t>(AIndex) < AContext.MaterialTexCoords.size()
               ? AContext.MaterialTexCoords[static_cast<std::size_t>(AIndex)]
               : first;
}

} // namespace velodra
