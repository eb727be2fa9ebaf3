#include "formats/gltf/GltfDocument.hpp"

#include "formats/gltf/GltfImporter.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Format.hpp"

#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <limits>
#include <new>
#include <optional>

namespace velodra {

namespace {

constexpr std::uint32_t GlbMagic = 0x46546C67;     // "glTF"
constexpr std::uint32_t GlbJsonChunk = 0x4E4F534A; // "JSON"
constexpr std::uint32_t GlbBinChunk = 0x004E4942;  // "BIN\0"
constexpr std::size_t GlbHeaderBytes = 12;
constexpr std::size_t GlbChunkHeaderBytes = 8;

// glTF documents are a few levels deep; extras may nest further, but not this far. The reader
// parses and frees nested values recursively, so depth is refused before it sees the text.
constexpr unsigned MaxJsonDepth = 256;

// Extensions whose data the importer reads as a matter of course: quantized attributes are plain
// (normalized) integer accessors to it.
constexpr std::array SupportedRequiredExtensions = {"KHR_mesh_quantization"};

std::uint32_t ReadU32(const std::uint8_t* ABytes) {
    return static_cast<std::uint32_t>(ABytes[0]) | static_cast<std::uint32_t>(ABytes[1]) << 8 |
           static_cast<std::uint32_t>(ABytes[2]) << 16 | static_cast<std::uint32_t>(ABytes[3]) << 24;
}

bool IsGlb(std::span<const std::uint8_t> ABytes) { return ABytes.size() >= 4 && ReadU32(ABytes.data()) == GlbMagic; }

// The JSON chunk, and the whole container as far as its header claims it, checked against what is
// there. The reader's own checks let a BIN chunk end up to eight bytes past the container.
struct TGlbLayout {
    std::span<const std::uint8_t> Container;
    std::span<const std::uint8_t> Json;
};

TGlbLayout CheckGlb(std::span<const std::uint8_t> ABytes, const TGltfSource& ASource) {
    if (ABytes.size() < GlbHeaderBytes + GlbChunkHeaderBytes)
        FailGltf(ASource, Format("truncated binary glTF: %d bytes, the headers alone take 20", ABytes.size()));
    const std::uint32_t version = ReadU32(ABytes.data() + 4);
    const std::uint32_t length = ReadU32(ABytes.data() + 8);
    if (version != 2) FailGltf(ASource, Format("binary glTF version %d is not supported (2 is)", version));
    if (length > ABytes.size())
        FailGltf(ASource, Format("truncated binary glTF: the header gives %d bytes, the file has %d", length,
                                 ABytes.size()));
    const std::uint64_t jsonLength = ReadU32(ABytes.data() + 12);
    if (ReadU32(ABytes.data() + 16) != GlbJsonChunk) FailGltf(ASource, "binary glTF: the first chunk is not JSON");
    const std::uint64_t jsonEnd = GlbHeaderBytes + GlbChunkHeaderBytes + jsonLength;
    if (jsonLength == 0 || jsonEnd > length)
        FailGltf(ASource, Format("truncated binary glTF: the JSON chunk of %d bytes runs past the end (%d bytes)",
                                 jsonLength, length));
    if (jsonEnd < length) {
        if (jsonEnd + GlbChunkHeaderBytes > length)
            FailGltf(ASource, Format("truncated binary glTF: the second chunk's header runs past the end (%d bytes)", length));
        const std::uint64_t binLength = ReadU32(ABytes.data() + jsonEnd);
        if (ReadU32(ABytes.data() + jsonEnd + 4) != GlbBinChunk) FailGltf(ASource, "binary glTF: the second chunk is not BIN");
        if (jsonEnd + GlbChunkHeaderBytes + binLength > length)
            FailGltf(ASource, Format("truncated binary glTF: the BIN chunk of %d bytes runs past the end (%d bytes)",
                                     binLength, length));
    }
    return {ABytes.first(length), ABytes.subspan(GlbHeaderBytes + GlbChunkHeaderBytes, jsonLength)};
}

// What the JSON pass records of a buffer view: the reader's own readings of the same members (the
// first of duplicate members; "buffer" as an int, offsets as unsigned numbers).
struct TViewRecord {
    std::optional<int> Buffer;
    std::optional<std::uint64_t> Offset;
    std::optional<std::uint64_t> Length;
};

struct TJsonNumber {
    bool IsInteger = false;
    bool Negative = false;
    std::uint64_t Magnitude = 0;
    std::int64_t Signed = 0;
};

// One pass over the JSON without building it: refuses nesting beyond MaxJsonDepth and records the
// buffer lengths, buffer views and image views, so that image views can be checked before the
// reader points into buffers with them.
class TJsonPrepass : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, TJsonPrepass> {
public:
    std::vector<std::optional<std::uint64_t>> BufferLengths;
    std::vector<TViewRecord> Views;
    std::vector<std::optional<int>> ImageViews;
    bool TooDeep = false;

    bool StartObject() { return Open(true); }
    bool EndObject(rapidjson::SizeType) { return Close(); }
    bool StartArray() { return Open(false); }
    bool EndArray(rapidjson::SizeType) { return Close(); }
    bool Key(const char* AText, rapidjson::SizeType ALength, bool) {
        const std::string_view key(AText, ALength);
        if (FDepth == 1 && FObjectAt[0]) {
            FRootKey = key;
        } else if (FDepth == 3 && FSection != TSection::None) {
            FItemKey = key;
        }
        return true;
    }
    bool Null() { return Leaf({}); }
    bool Bool(bool) { return Leaf({}); }
    bool String(const char*, rapidjson::SizeType, bool) { return Leaf({}); }
    bool Double(double) { return Leaf({}); }
    bool Int(int AValue) { return Int64(AValue); }
    bool Uint(unsigned AValue) { return Uint64(AValue); }
    bool Int64(std::int64_t AValue) {
        return Leaf({true, AValue < 0, static_cast<std::uint64_t>(AValue), AValue});
    }
    bool Uint64(std::uint64_t AValue) { return Leaf({true, false, AValue, static_cast<std::int64_t>(AValue)}); }

private:
    enum class TSection : std::uint8_t { None, Buffers, Views, Images };

    bool Open(bool AObject) {
        if (FDepth >= MaxJsonDepth) {
            TooDeep = true;
            return false;
        }
        if (FDepth == 1 && FObjectAt[0] && !AObject) EnterSection();
        if (FDepth == 2 && FSection != TSection::None) NewItem(AObject);
        FObjectAt[FDepth++] = AObject;
        return true;
    }
    bool Close() {
        --FDepth;
        if (FDepth == 1) FSection = TSection::None;
        return true;
    }
    bool Leaf(const TJsonNumber& ANumber) {
        if (FDepth == 2 && FSection != TSection::None) NewItem(false);
        if (FDepth == 3 && FSection != TSection::None && FItemOpen) Assign(ANumber);
        return true;
    }
    void EnterSection() {
        // The reader reads the first member of a name.
        auto enter = [&](bool& ASeen, TSection ASection) {
            if (!ASeen) FSection = ASection;
            ASeen = true;
        };
        if (FRootKey == "buffers") enter(FSeenBuffers, TSection::Buffers);
        else if (FRootKey == "bufferViews") enter(FSeenViews, TSection::Views);
        else if (FRootKey == "images") enter(FSeenImages, TSection::Images);
    }
    void NewItem(bool AObject) {
        switch (FSection) {
        case TSection::Buffers: BufferLengths.emplace_back(); break;
        case TSection::Views: Views.emplace_back(); break;
        case TSection::Images: ImageViews.emplace_back(); break;
        case TSection::None: break;
        }
        FItemOpen = AObject;
        FItemKey = {};
        FAssigned = {};
    }
    static std::optional<std::uint64_t> Unsigned(const TJsonNumber& A) {
        return A.IsInteger && !A.Negative ? std::optional<std::uint64_t>(A.Magnitude) : std::nullopt;
    }
    // The reader keeps the low 32 bits of any integer it reads as an int.
    static std::optional<int> AsInt(const TJsonNumber& A) {
        return A.IsInteger ? std::optional<int>(static_cast<int>(static_cast<std::uint32_t>(A.Magnitude)))
                           : std::nullopt;
    }
    void Assign(const TJsonNumber& A) {
        auto once = [&](int ABit, auto& ATarget, auto AValue) {
            if (FAssigned & (1 << ABit)) return;
            FAssigned |= 1 << ABit;
            ATarget = AValue;
        };
        switch (FSection) {
        case TSection::Buffers:
            if (FItemKey == "byteLength") once(0, BufferLengths.back(), Unsigned(A));
            break;
        case TSection::Views:
            if (FItemKey == "buffer") once(0, Views.back().Buffer, AsInt(A));
            else if (FItemKey == "byteOffset") once(1, Views.back().Offset, Unsigned(A));
            else if (FItemKey == "byteLength") once(2, Views.back().Length, Unsigned(A));
            break;
        case TSection::Images:
            if (FItemKey == "bufferView") once(0, ImageViews.back(), AsInt(A));
            break;
        case TSection::None: break;
        }
    }

    unsigned FDepth = 0;
    std::array<bool, MaxJsonDepth + 1> FObjectAt{};
    std::string FRootKey;
    std::string FItemKey;
    TSection FSection = TSection::None;
    bool FItemOpen = false;
    int FAssigned = 0;
    bool FSeenBuffers = false;
    bool FSeenViews = false;
    bool FSeenImages = false;
};

void CheckJson(std::span<const std::uint8_t> AJson, const TGltfSource& ASource) {
    TJsonPrepass pass;
    rapidjson::Reader reader;
    rapidjson::MemoryStream stream(reinterpret_cast<const char*>(AJson.data()), AJson.size());
    const rapidjson::ParseResult result = reader.Parse<rapidjson::kParseIterativeFlag>(stream, pass);
    if (pass.TooDeep) FailGltf(ASource, Format("the JSON nests deeper than %d levels", MaxJsonDepth));
    if (result.IsError())
        FailGltf(ASource, Format("the JSON is not valid: %s (at byte %d)", rapidjson::GetParseError_En(result.Code()),
                                 result.Offset()));
    for (std::size_t i = 0; i < pass.ImageViews.size(); ++i) {
        const std::optional<int> view = pass.ImageViews[i];
        if (!view || *view < 0 || static_cast<std::size_t>(*view) >= pass.Views.size()) continue;
        const TViewRecord& record = pass.Views[static_cast<std::size_t>(*view)];
        if (!record.Buffer || *record.Buffer < 0 || static_cast<std::size_t>(*record.Buffer) >= pass.BufferLengths.size() ||
            !record.Length)
            continue;
        const std::optional<std::uint64_t> bufferLength = pass.BufferLengths[static_cast<std::size_t>(*record.Buffer)];
        if (!bufferLength) continue;
        const std::uint64_t offset = record.Offset.value_or(0);
        if (offset > *bufferLength || *record.Length > *bufferLength - offset)
            FailGltf(ASource, Format("image %d: buffer view %d (bytes %d to %d) runs past the end of buffer %d (%d bytes)", i,
                                     *view, offset, offset + *record.Length, *record.Buffer, *bufferLength));
    }
}

// The reader's file access, limited to the source's folder; with none, nothing is read.
struct TFileAccess {
    const TGltfSource* Source = nullptr;
    std::string Refused;
};

bool AccessFileExists(const std::string& APath, void* AUser) {
    auto* access = static_cast<TFileAccess*>(AUser);
    if (access->Source->BaseDir.empty()) {
        if (access->Refused.empty()) access->Refused = APath;
        return false;
    }
    std::error_code error;
    return APath.rfind(access->Source->BaseDir, 0) == 0 && std::filesystem::is_regular_file(APath, error);
}

std::string AccessExpandPath(const std::string& APath, void*) { return APath; }

bool AccessReadFile(std::vector<unsigned char>* AOut, std::string* AError, const std::string& APath, void*) {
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

} // namespace

void FailGltf(const TGltfSource& ASource, const std::string& AWhat) {
    throw EGltfImportError(Format("glTF \"%s\": %s", ASource.Name, AWhat));
}

void ReadGltfDocument(std::span<const std::uint8_t> ABytes, const TGltfSource& ASource, tinygltf::Model& AModel) {
    if (ABytes.size() > std::numeric_limits<std::uint32_t>::max())
        FailGltf(ASource, "files of 4 GiB and more are not supported");
    const bool binary = IsGlb(ABytes);
    const TGlbLayout layout = binary ? CheckGlb(ABytes, ASource) : TGlbLayout{ABytes, ABytes};
    CheckJson(layout.Json, ASource);

    TFileAccess access{&ASource, {}};
    tinygltf::TinyGLTF reader;
    reader.SetImageLoader(KeepImageBytes, nullptr);
    reader.SetFsCallbacks({AccessFileExists, AccessExpandPath, AccessReadFile, AccessWriteFile, &access});
    std::string error;
    std::string warning;
    bool read = false;
    try {
        const auto size = static_cast<unsigned>(layout.Container.size());
        read = binary ? reader.LoadBinaryFromMemory(&AModel, &error, &warning, layout.Container.data(), size,
                                                    ASource.BaseDir)
                      : reader.LoadASCIIFromString(&AModel, &error, &warning,
                                                   reinterpret_cast<const char*>(layout.Container.data()), size,
                                                   ASource.BaseDir);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& failure) {
        // The reader indexes checked containers on some damaged input.
        FailGltf(ASource, Format("damaged glTF data (%s)", failure.what()));
    }
    if (!read) {
        if (!access.Refused.empty())
            FailGltf(ASource, Format("external file \"%s\" cannot be read: the model was given without a folder",
                                     access.Refused));
        FailGltf(ASource, Trimmed(error.empty() ? std::string("the reader refused the file") : error));
    }
    for (const std::string& extension : AModel.extensionsRequired) {
        if (std::find(SupportedRequiredExtensions.begin(), SupportedRequiredExtensions.end(), extension) ==
            SupportedRequiredExtensions.end())
            FailGltf(ASource, Format("the required extension \"%s\" is not supported", extension));
    }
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

std::vector<std::uint8_t> ReadExternalGltfFile(const TGltfSource& ASource, const std::string& AUri, const std::string& AWhat) {
    const std::string path = DecodeUriPath(AUri);
    if (ASource.BaseDir.empty())
        FailGltf(ASource, Format("%s: external file \"%s\" cannot be read: the model was given without a folder", AWhat, path));
    if (path.find(':') != std::string::npos || std::filesystem::path(path).is_absolute())
        FailGltf(ASource, Format("%s: \"%s\" is not a relative file name", AWhat, path));
    const std::filesystem::path full = std::filesystem::path(ASource.BaseDir) / path;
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
