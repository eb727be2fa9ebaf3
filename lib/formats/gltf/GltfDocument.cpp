#include "formats/gltf/GltfDocument.hpp"

#include "formats/gltf/GltfGlb.hpp"
#include "formats/gltf/GltfImporter.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Format.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <limits>
#include <new>
#include <optional>

namespace velodra {

namespace {

// Extensions the importer reads: quantized attributes are plain (normalized) integer accessors to
// it, and texture transforms are baked into the primitives' texture coordinates.
constexpr std::array SupportedRequiredExtensions = {"KHR_mesh_quantization", "KHR_texture_transform"};

// Images in buffer views are checked against their buffers before the reader points into them.
// A buffer whose data URI holds fewer bytes than its length: the reader would only say that it
// failed to decode the URI.
void CheckDataUris(const TGltfJsonOutline& AOutline, const TGltfSource& ASource) {
    for (std::size_t i = 0; i < AOutline.Buffers.size(); ++i) {
        const TGltfBufferRecord& buffer = AOutline.Buffers[i];
        if (buffer.Length && buffer.DataUriBytes && *buffer.Length > *buffer.DataUriBytes)
            FailGltf(ASource, Format("buffer %d: its byteLength is %d bytes, its data URI holds %d", i, *buffer.Length,
                                     *buffer.DataUriBytes));
    }
}

void CheckImageViews(const TGltfJsonOutline& AOutline, const TGltfSource& ASource) {
    for (std::size_t i = 0; i < AOutline.ImageViews.size(); ++i) {
        const std::optional<int> view = AOutline.ImageViews[i];
        if (!view || *view < 0 || static_cast<std::size_t>(*view) >= AOutline.Views.size()) continue;
        const TGltfViewRecord& record = AOutline.Views[static_cast<std::size_t>(*view)];
        if (!record.Buffer || *record.Buffer < 0 || static_cast<std::size_t>(*record.Buffer) >= AOutline.Buffers.size() ||
            !record.Length)
            continue;
        const std::optional<std::uint64_t> bufferLength = AOutline.Buffers[static_cast<std::size_t>(*record.Buffer)].Length;
        if (!bufferLength) continue;
        const std::uint64_t offset = record.Offset.value_or(0);
        if (offset > *bufferLength || *record.Length > *bufferLength - offset)
            FailGltf(ASource, Format("image %d: buffer view %d (bytes %d to %d) runs past the end of buffer %d (%d bytes)", i,
                                     *view, offset, offset + *record.Length, *record.Buffer, *bufferLength));
    }
}

// The reader's file access, limited to the source's folder; with none, nothing is read. The first
// path refused is kept for the message, with whether it lay outside the folder.
struct TFileAccess {
    const TGltfSource* Source = nullptr;
    std::string Refused;
    bool RefusedOutside = false;
};

// The reader joins the folder and the decoded URI; the part after the folder is what the file named.
std::string NamedInFile(const std::string& ABaseDir, const std::string& APath) {
    if (ABaseDir.empty() || APath.rfind(ABaseDir, 0) != 0) return APath;
    std::string rest = APath.substr(ABaseDir.size());
    if (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
    return rest;
}

bool AccessFileExists(const std::string& APath, void* AUser) {
    auto* access = static_cast<TFileAccess*>(AUser);
    const std::string& base = access->Source->BaseDir;
    const bool inside = !base.empty() && InsideFolder(base, APath);
    if (!inside) {
        if (access->Refused.empty()) {
            access->Refused = NamedInFile(base, APath);
            access->RefusedOutside = !base.empty();
        }
        return false;
    }
    std::error_code error;
    return std::filesystem::is_regular_file(APath, error);
}

std::string AccessExpandPath(const std::string& APath, void*) { return APath; }

bool AccessReadFile(std::vector<unsigned char>* AOut, std::string* AError, const std::string& APath, void* AUser) {
    // Only paths the existence check let through get here; checked again all the same.
    const auto* access = static_cast<const TFileAccess*>(AUser);
    if (access && (access->Source->BaseDir.empty() || !InsideFolder(access->Source->BaseDir, APath))) {
        *AError = "outside the model's folder";
        return false;
    }
    try {
        std::ifstream file = OpenFileForReading(APath);
        file.seekg(0, std::ios::end);
        const std::streamoff size = file.tellg();
        // The reader takes 32-bit sizes.
        if (size < 0 || static_cast<std::uint64_t>(size) > std::numeric_limits<std::uint32_t>::max()) {
            *AError = "not a readable file of at most 4 GiB";
            return false;
        }
        file.seekg(0);
        AOut->resize(static_cast<std::size_t>(size));
        file.read(reinterpret_cast<char*>(AOut->data()), size);
        if (!file) {
            *AError = "read error";
            return false;
        }
        return true;
    } catch (const Exception& error) {
        *AError = error.Message();
        return false;
    }
}

bool AccessWriteFile(std::string* AError, const std::string&, const std::vector<unsigned char>&, void*) {
    *AError = "the importer writes no files";
    return false;
}

// Data URIs of images arrive here decoded; they are kept as they are, for the engine's codecs.
// Images in buffer views are read by the importer itself, through its checked views.
bool KeepImageBytes(tinygltf::Image* AImage, const int, std::string*, std::string*, int, int,
                    const unsigned char* ABytes, int ASize, void*) {
    if (AImage->bufferView < 0 && ABytes && ASize > 0) AImage->image.assign(ABytes, ABytes + ASize);
    AImage->as_is = true;
    return true;
}

std::string Trimmed(std::string AText) {
    while (!AText.empty() && (AText.back() == '\n' || AText.back() == ' ')) AText.pop_back();
    for (char& c : AText)
        if (c == '\n') c = ';';
    return AText;
}

void ReadWithReader(std::span<const std::uint8_t> AContainer, bool ABinary, const TGltfSource& ASource,
                    tinygltf::Model& AModel) {
    TFileAccess access{&ASource, {}};
    tinygltf::TinyGLTF reader;
    reader.SetImageLoader(KeepImageBytes, nullptr);
    reader.SetFsCallbacks({AccessFileExists, AccessExpandPath, AccessReadFile, AccessWriteFile, &access});
    std::string error;
    std::string warning;
    bool read = false;
    try {
        const auto size = static_cast<unsigned>(AContainer.size());
        read = ABinary ? reader.LoadBinaryFromMemory(&AModel, &error, &warning, AContainer.data(), size, ASource.BaseDir)
                       : reader.LoadASCIIFromString(&AModel, &error, &warning,
                                                    reinterpret_cast<const char*>(AContainer.data()), size,
                                                    ASource.BaseDir);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& failure) {
        // The reader indexes checked containers on some damaged input.
        FailGltf(ASource, Format("damaged glTF data (%s)", failure.what()));
    }
    if (!read) {
        if (access.RefusedOutside) FailGltf(ASource, Format("external file \"%s\": outside the model's folder", access.Refused));
        if (!access.Refused.empty())
            FailGltf(ASource, Format("external file \"%s\" cannot be read: the model was given without a folder",
                                     access.Refused));
        FailGltf(ASource, Trimmed(error.empty() ? std::string("the reader refused the file") : error));
    }
}

} // namespace

void FailGltf(const TGltfSource& ASource, const std::string& AWhat) {
    throw EGltfImportError(Format("glTF \"%s\": %s", ASource.Name, AWhat));
}

TGltfBuffers ReadGltfDocument(std::span<const std::uint8_t> ABytes, const TGltfSource& ASource, tinygltf::Model& AModel) {
    if (ABytes.size() > std::numeric_limits<std::uint32_t>::max())
        FailGltf(ASource, "files of 4 GiB and more are not supported");
    const bool binary = IsGlb(ABytes);
    const TGlbLayout layout = binary ? CheckGlb(ABytes, ASource) : TGlbLayout{ABytes, ABytes, {}};
    const TGltfJsonOutline outline = OutlineGltfJson(layout.Json, ASource);
    CheckDataUris(outline, ASource);
    CheckImageViews(outline, ASource);

    std::optional<TLeanGlb> lean = binary ? LeanGlbContainer(layout, outline) : std::nullopt;
    ReadWithReader(lean ? std::span<const std::uint8_t>(lean->Container) : layout.Container, binary, ASource, AModel);
    // The reader and the outline read the same array of buffers; should they ever disagree, the
    // reader reads the original container after all.
    if (lean && AModel.buffers.size() != lean->ChunkLengths.size()) {
        lean.reset();
        AModel = tinygltf::Model();
        ReadWithReader(layout.Container, binary, ASource, AModel);
    }
    for (const std::string& extension : AModel.extensionsRequired) {
        if (std::find(SupportedRequiredExtensions.begin(), SupportedRequiredExtensions.end(), extension) ==
            SupportedRequiredExtensions.end())
            FailGltf(ASource, Format("the required extension \"%s\" is not supported", extension));
    }

    TGltfBuffers buffers;
    buffers.reserve(AModel.buffers.size());
    for (std::size_t b = 0; b < AModel.buffers.size(); ++b) {
        if (lean && lean->ChunkLengths[b]) buffers.push_back(layout.Bin.first(static_cast<std::size_t>(*lean->ChunkLengths[b])));
        else buffers.push_back(AModel.buffers[b].data);
    }
    return buffers;
}

std::vector<std::uint8_t> ReadGltfFileBytes(const std::string& APath) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    // Opened first, so that a missing file raises the framework's open error.
    OpenFileForReading(APath);
    if (!AccessReadFile(&bytes, &error, APath, nullptr))
        throw EGltfImportError(Format("glTF \"%s\": cannot be read: %s", APath, error));
    return bytes;
}

std::string DecodeUriPath(const std::string& AUri) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string path;
    path.reserve(AUri.size());
    for (std::size_t i = 0; i < AUri.size(); ++i) {
        if (AUri[i] == '%' && i + 2 < AUri.size() && hex(AUri[i + 1]) >= 0 && hex(AUri[i + 2]) >= 0) {
            path += static_cast<char>(hex(AUri[i + 1]) * 16 + hex(AUri[i + 2]));
            i += 2;
        } else {
            path += AUri[i];
        }
    }
    return path;
}

bool InsideFolder(const std::string& AFolder, const std::string& APath) {
    // Real paths: "..", "." and symbolic links resolved (as far as the path exists) on both sides.
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::weakly_canonical(std::filesystem::absolute(AFolder), error);
    if (error) return false;
    const std::filesystem::path path = std::filesystem::weakly_canonical(std::filesystem::absolute(APath), error);
    if (error) return false;
    auto f = folder.begin(), p = path.begin();
    for (; f != folder.end() && !f->empty(); ++f, ++p)
        if (p == path.end() || *p != *f) return false;
    // The folder itself is not a file in it.
    return p != path.end() && !p->empty();
}

std::vector<std::uint8_t> ReadExternalGltfFile(const TGltfSource& ASource, const std::string& AUri, const std::string& AWhat) {
    const std::string path = DecodeUriPath(AUri);
    if (ASource.BaseDir.empty())
        FailGltf(ASource, Format("%s: external file \"%s\" cannot be read: the model was given without a folder", AWhat, path));
    if (path.find(':') != std::string::npos || std::filesystem::path(path).is_absolute())
        FailGltf(ASource, Format("%s: \"%s\" is not a relative file name", AWhat, path));
    const std::filesystem::path full = std::filesystem::path(ASource.BaseDir) / path;
    // Decided before anything is opened, so that nothing outside is even looked at.
    if (!InsideFolder(ASource.BaseDir, full.string()))
        FailGltf(ASource, Format("%s \"%s\": outside the model's folder", AWhat, AUri));
    std::vector<std::uint8_t> bytes;
    std::string error;
    std::error_code exists;
    if (!std::filesystem::is_regular_file(full, exists))
        FailGltf(ASource, Format("%s: file \"%s\" not found", AWhat, full.string()));
    if (!AccessReadFile(&bytes, &error, full.string(), nullptr))
        FailGltf(ASource, Format("%s: file \"%s\" cannot be read: %s", AWhat, full.string(), error));
    return bytes;
}

} // namespace velodra
