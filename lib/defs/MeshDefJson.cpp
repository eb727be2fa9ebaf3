// Document form of the mesh part: vertex and index arrays, the vertex-index map, face orientation,
// material reference and instances.
//
// Every array must match the count it goes with, every index must name a vertex of the mesh, and
// nothing is allocated before the document has shown that it holds the data: a file from
// elsewhere can neither make us write past an array nor reserve memory it does not back.
#include "defs/DefJson.hpp"
#include "defs/KeyValueText.hpp"
#include "defs/MaterialDefs.hpp"
#include "defs/MeshDef.hpp"
#include "defs/ModelDef.hpp"
#include "platform/core/Format.hpp"
#include "platform/json/JsonNumberReader.hpp"

#include <charconv>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>

namespace velodra {

namespace {

// One array of the "Vertices" object: the element it fills and its numbers per vertex. Packed
// colours are one unsigned number; float colours are four numbers, an addition that readers
// without it skip.
struct TVertexArray {
    // Key of the array in the "Vertices" object, both when writing and when reading.
    const char* Name;
    // Vertex element whose bytes the array fills; its offset comes from the buffer's layout.
    TVertexFormat Element;
    // Numbers per vertex, so an array must hold VertexCount times this many numbers, e.g. 100
    // vertices of TexCoord0 need 200.
    int Components;
    // True for the four packed colour slots, whose single number per vertex is an unsigned 32-bit
    // colour rather than floats.
    bool Packed;
    // Set only for the float colours: ToJSON leaves such an array out when the buffer lacks the
    // element, while every other array is written, empty if absent.
    bool WrittenOnlyWhenPresent;
};
// Order matters: Color0 to Color3 come before ColorF0 to ColorF3, so ReadVertexArrays fills packed
// colours before the float colours of the same slot.
constexpr TVertexArray VertexArrays[] = {
    {"Positions", TVertexFormat::Vertex, 3, false, false},   {"Normals", TVertexFormat::Normal, 3, false, false},
    {"Binormals", TVertexFormat::BiNormal, 3, false, false}, {"Tangents", TVertexFormat::Tangent, 3, false, false},
    {"TexCoord0", TVertexFormat::TexCoord0, 2, false, false}, {"TexCoord1", TVertexFormat::TexCoord1, 2, false, false},
    {"TexCoord2", TVertexFormat::TexCoord2, 2, false, false}, {"TexCoord3", TVertexFormat::TexCoord3, 2, false, false},
    {"Color0", TVertexFormat::Color0, 1, true, false},        {"Color1", TVertexFormat::Color1, 1, true, false},
    {"Color2", TVertexFormat::Color2, 1, true, false},        {"Color3", TVertexFormat::Color3, 1, true, false},
    {"ColorF0", TVertexFormat::ColorF0, 4, false, true},      {"ColorF1", TVertexFormat::ColorF1, 4, false, true},
    {"ColorF2", TVertexFormat::ColorF2, 4, false, true},      {"ColorF3", TVertexFormat::ColorF3, 4, false, true}};

// Upper bound for VertexCount and IndexCount; it keeps ACount * Components well inside 64 bits and
// lets counts pass through int32 casts.
constexpr std::int64_t MaxCount = std::numeric_limits<std::int32_t>::max();

// Byte address of one element of one vertex in the interleaved buffer, e.g. vertex 2 of a 32-byte
// layout with the element at offset 12 is Buffer() + 76.
std::uint8_t* ElementAt(TVertexBuffer& AVertices, TVertexFormat AElement, std::int64_t AVertex) {
    return AVertices.Buffer() + static_cast<std::size_t>(AVertex) * AVertices.VertexSize() +
           AVertices.ElementOffset(AElement);
}

// Vertex and index arrays are written packed: binary numbers, formatted only by the writer. The
// element's 4-byte components are gathered from the interleaved vertices with copies of a constant
// size, which compile to plain moves.
template <typename T>
std::vector<T> GatherElement(const TVertexBuffer& AVertices, TVertexFormat AElement, std::size_t AComponents) {
    // Components are copied 4 bytes at a time, which fits both the float components and the single
    // 32-bit packed colour.
    const auto count = static_cast<std::size_t>(AVertices.Length());
    const std::uint8_t* element = AVertices.Buffer() + AVertices.ElementOffset(AElement);
    const std::size_t stride = AVertices.VertexSize();
    std::vector<T> values(count * AComponents);
    for (std::size_t v = 0; v < count; ++v, element += stride) {
        // Example: with stride 32 and 3 components, vertex 1 reads bytes 32, 36 and 40 past the
        // element's offset into values[3], values[4] and values[5].
        for (std::size_t c = 0; c < AComponents; ++c) std::memcpy(&values[v * AComponents + c], element + 4 * c, 4);
    }
    return values;
}

TJSONValue VertexArrayToJSON(TJSONDocument& ADocument, const TVertexBuffer* AVertices, const TVertexArray& AArray) {
    // A missing element is written as an empty array, which CheckVertexArray reads back as Skip.
    if (!AVertices || !AVertices->HasElement(AArray.Element)) return ADocument.NewArray();
    if (AArray.Packed) {
        // Packed colours always gather one 32-bit value per vertex, whatever the Components field
        // says.
        return ADocument.NewNumberArray(std::span<const std::uint32_t>(GatherElement<std::uint32_t>(*AVertices, AArray.Element, 1)));
    }
    const auto components = static_cast<std::size_t>(AArray.Components);
    return ADocument.NewNumberArray(std::span<const float>(GatherElement<float>(*AVertices, AArray.Element, components)));
}

// Returns every index as a 32-bit number so that both index formats are written the same way; a
// null buffer gives an empty array.
std::vector<std::uint32_t> IndexValues(const TIndexBuffer* AIndices) {
    if (!AIndices) return {};
    std::vector<std::uint32_t> values(static_cast<std::size_t>(AIndices->Length()));
    if (AIndices->Format() == TIndexFormat::UInt32) {
        // The buffer already holds exactly these numbers.
        if (!values.empty()) std::memcpy(values.data(), AIndices->Buffer(), values.size() * 4);
    } else {
        // 16-bit buffers are widened one index at a time through Index().
        for (std::size_t i = 0; i < values.size(); ++i) values[i] = AIndices->Index(static_cast<std::int64_t>(i));
    }
    return values;
}

// What reading a "Vertices" array will do.
enum class TVertexArrayUse { Skip, Fill, FillAsFloatColor };

// Validates one array before anything is allocated and tells the caller how to use it; a present
// but empty array is skipped, and a wrong type or count throws.
TVertexArrayUse CheckVertexArray(const TJSONValue& AVertices, const TVertexArray& AArray, TVertexFormats AFormat,
                                 std::int64_t ACount) {
    const TJSONValue* array = AVertices.Find(AArray.Name);
    if (!array) return TVertexArrayUse::Skip;
    if (!array->IsArray()) throw Exception(Format("invalid json data type for \"%s\"", AArray.Name));
    if (array->Count() == 0) return TVertexArrayUse::Skip;
    // Example: 100 vertices and "Normals" expect exactly 300 numbers; a shorter or longer array
    // throws instead of overrunning the buffer.
    const std::int64_t expected = ACount * AArray.Components;
    if (array->Count() != expected) {
        throw Exception(Format("invalid json data for \"%s\" - %d numbers expected for %d vertices, but %d found",
                               AArray.Name, expected, ACount, static_cast<std::int64_t>(array->Count())));
    }
    // An element of the mesh's own format is filled directly.
    if (AFormat.Contains(AArray.Element)) return TVertexArrayUse::Fill;
    // Packed colours of a slot kept as float colours are converted into them.
    if (AArray.Packed) {
        // Slot number from the enumerator distance, e.g. Color2 gives 2; this relies on Color0 to
        // Color3 being consecutive enumerators.
        const int slot = static_cast<int>(AArray.Element) - static_cast<int>(TVertexFormat::Color0);
        if (AFormat.Contains(ColorFElement(slot))) return TVertexArrayUse::FillAsFloatColor;
    }
    // An array with data for an element the format lacks, and no float colour to take it, is
    // rejected rather than ignored.
    throw Exception(Format("invalid json data for \"%s\" - the vertex format has no such element", AArray.Name));
}

// Fills one element of every vertex; an item that is not a number raises (a number without a value
// of the element's type reads as 0).
void FillVertexArray(TVertexBuffer& AVertices, const TJSONValue& AArray, const TVertexArray& AInfo,
                     TVertexArrayUse AUse) {
    // The array's length already equals Length() * Components (checked by CheckVertexArray), so
    // the loop never reads past its end.
    TJSONNumberReader reader(AArray);
    auto checked = [&](auto AValue) {
        // An empty result is an error only when the item is not a number at all; a number the
        // reader cannot convert falls through to 0.
        if (!AValue && !reader.LastItem().IsNumber()) {
            throw Exception(Format("invalid json value in \"%s\" - number expected, but %s found", AInfo.Name,
                                   reader.LastItem().KindName()));
        }
        return AValue.value_or(0);
    };
    const int slot = static_cast<int>(AInfo.Element) - static_cast<int>(TVertexFormat::Color0);
    for (std::int64_t v = 0; v < AVertices.Length(); ++v) {
        if (AInfo.Packed) {
            // Only the low 32 bits carry a colour.
            const auto packed = static_cast<std::uint32_t>(static_cast<std::uint64_t>(checked(reader.NextRoundedInt64())));
            if (AUse == TVertexArrayUse::FillAsFloatColor) {
                // The packed colour is converted and stored in the float colour slot of the same
                // number.
                AVertices.SetColorF(slot, v, TAlphaColorF::FromAlphaColor(packed));
            } else {
                std::memcpy(ElementAt(AVertices, AInfo.Element, v), &packed, 4);
            }
            continue;
        }
        std::uint8_t* element = ElementAt(AVertices, AInfo.Element, v);
        for (int c = 0; c < AInfo.Components; ++c) {
            const float value = checked(reader.NextFloat());
            std::memcpy(element + 4 * c, &value, 4);
        }
    }
}

// Decimal byte values separated by blanks; a part that is not an integer counts as 0 and only its
// low byte is used. The count must be exactly ASize.
std::vector<std::uint8_t> ReadRawBytes(const TJSONValue& AValue, std::size_t ASize, const char* AName) {
    // Raw data is one string of decimal bytes; any other JSON type is rejected before parsing.
    if (!AValue.IsString()) throw Exception(Format("invalid json data type for \"%s\"", AName));
    const std::string_view text = AValue.Text();
    // Every byte takes at least a digit and a separator: a short text cannot back the size.
    if (ASize > text.size() / 2 + 1) {
        throw Exception(Format("invalid json data for \"%s\" - %d bytes expected, but the text is too short", AName,
                               static_cast<std::int64_t>(ASize)));
    }
    // The parsed count is compared before the byte vector is built, so the allocation matches what
    // the text actually held.
    const std::vector<std::int32_t> values = TextToIntArray(text);
    if (values.size() != ASize) {
        throw Exception(Format("invalid json data for \"%s\" - %d bytes expected, but %d found", AName,
                               static_cast<std::int64_t>(ASize), static_cast<std::int64_t>(values.size())));
    }
    std::vector<std::uint8_t> bytes(values.size());
    // Example: 300 stores 44 and -1 stores 255.
    for (std::size_t i = 0; i < values.size(); ++i) bytes[i] = static_cast<std::uint8_t>(values[i] & 0xFF);
    return bytes;
}

std::int64_t ReadCount(const TJSONValue& AValue, const char* AName) {
    // A negative value or one above MaxCount is rejected, so callers may cast the count to size_t
    // and int32.
    const std::int64_t count = ReadJSONInteger(AValue, AName, 0);
    if (count < 0 || count > MaxCount) throw Exception(Format("invalid value %d for \"%s\"", count, AName));
    return count;
}

void ReadVertexArrays(TCustomMeshDef& AMesh, const TJSONValue& AValue, std::int64_t ACount) {
    // Without a "Vertices" key the mesh gets no vertex source at all.
    const TJSONValue* vertices = AValue.Find("Vertices");
    if (!vertices) return;
    const TVertexFormats format = AMesh.VertexFormat;
    const std::size_t vertexSize = VertexSize(format);
    // Any value other than "Values", including a missing key, selects the raw byte form.
    if (ReadJSONString(AValue, "VerticesDataType", std::string()) != "Values") {
        const std::vector<std::uint8_t> bytes =
            ReadRawBytes(*vertices, static_cast<std::size_t>(ACount) * vertexSize, "Vertices");
        AMesh.CreateVertexSource(format);
        AMesh.GetVertexSource()->SetLength(ACount);
        // The copy is skipped when the format has no elements and the byte count is 0.
        if (!bytes.empty()) std::memcpy(AMesh.GetVertexSource()->Buffer(), bytes.data(), bytes.size());
        return;
    }
    if (!vertices->IsObject()) throw Exception("invalid json data type for \"Vertices\"");
    // Every array is checked first, so a bad array throws before the vertex source is created or
    // resized.
    TVertexArrayUse uses[std::size(VertexArrays)];
    bool anyData = false;
    for (std::size_t a = 0; a < std::size(VertexArrays); ++a) {
        uses[a] = CheckVertexArray(*vertices, VertexArrays[a], format, ACount);
        anyData = anyData || uses[a] != TVertexArrayUse::Skip;
    }
    // A format with no elements needs no data; any other format needs at least one non-empty
    // array.
    if (!anyData && vertexSize > 0) {
        throw Exception(Format("invalid json data for \"Vertices\" - no data for %d vertices", ACount));
    }
    AMesh.CreateVertexSource(format);
    TVertexBuffer& buffer = *AMesh.GetVertexSource();
    buffer.SetLength(ACount);
    // Packed colours first, so that exact float colours of the same slot win.
    for (std::size_t a = 0; a < std::size(VertexArrays); ++a) {
        if (uses[a] == TVertexArrayUse::Skip) continue;
        // Find cannot fail here, because CheckVertexArray returned Skip for every missing array.
        FillVertexArray(buffer, *vertices->Find(VertexArrays[a].Name), VertexArrays[a], uses[a]);
    }
}

// Reads "IndexFormat", "IndexCount", "IndicesDataType" and "Indices" into AMesh.
void ReadMeshIndicesFromJSON(TCustomMeshDef& AMesh, const TJSONValue& AValue) {
    AMesh.IndexFormat = ReadJSONEnum(AValue, "IndexFormat", TIndexFormat::UInt16, 2);
    const std::int64_t count = ReadCount(AValue, "IndexCount");
    const TJSONValue* indices = AValue.Find("Indices");
    // A zero count or a missing "Indices" key leaves the mesh without an index source.
    if (count <= 0 || !indices) return;
    const std::size_t indexSize = AMesh.IndexFormat == TIndexFormat::UInt16 ? 2 : 4;
    if (ReadJSONString(AValue, "IndicesDataType", std::string()) != "Values") {
        const std::vector<std::uint8_t> bytes =
            ReadRawBytes(*indices, static_cast<std::size_t>(count) * indexSize, "Indices");
        AMesh.CreateIndexSource(AMesh.IndexFormat);
        AMesh.GetIndexSource()->SetLength(count);
        // count is at least 1 here, so bytes is never empty.
        std::memcpy(AMesh.GetIndexSource()->Buffer(), bytes.data(), bytes.size());
        return;
    }
    if (!indices->IsArray()) throw Exception("invalid json data type for \"Indices\"");
    if (indices->Count() != count) {
        throw Exception(Format("invalid json data for \"Indices\" - %d indices expected, but %d found", count,
                               static_cast<std::int64_t>(indices->Count())));
    }
    const bool is16Bit = AMesh.IndexFormat == TIndexFormat::UInt16;
    // Values above the format's maximum are rejected rather than truncated, e.g. 70000 in a 16-bit
    // mesh.
    const std::int64_t limit = is16Bit ? 0xFFFF : 0xFFFFFFFFll;
    AMesh.CreateIndexSource(AMesh.IndexFormat);
    TIndexBuffer& buffer = *AMesh.GetIndexSource();
    buffer.SetLength(count);
    // Written straight into the buffer's bytes: millions of indices, each range-checked here.
    std::uint8_t* out = buffer.Buffer();
    TJSONNumberReader reader(*indices);
    for (std::int64_t i = 0; i < count; ++i) {
        const std::optional<std::int64_t> value = reader.NextRoundedInt64();
        // A missing, non-integer, negative or too large value throws, naming its position and what
        // was found.
        if (!value || *value < 0 || *value > limit) {
            const TJSONValue item = reader.LastItem();
            throw Exception(Format("invalid json value in \"Indices\" at %d - an index of the mesh's %d-bit format "
                                   "expected, but %s found",
                                   i, is16Bit ? 16 : 32,
                                   item.IsNumber() ? std::string(item.Text()) : std::string(item.KindName())));
        }
        // Each index is written at its own offset for the chosen width, 2 or 4 bytes, matching the
        // SetLength above.
        if (is16Bit) {
            const auto index = static_cast<std::uint16_t>(*value);
            std::memcpy(out + 2 * i, &index, 2);
        } else {
            const auto index = static_cast<std::uint32_t>(*value);
            std::memcpy(out + 4 * i, &index, 4);
        }
    }
}

void ReadVertexIndexMap(TVertexIndexMap& AMap, const TJSONValue& AObject) {
    // The map is emptied first, so entries from an earlier read never mix with this document's.
    AMap.Clear();
    for (const TJSONMember& member : AObject.Members()) {
        const std::string_view name = member.Name.Text();
        std::uint32_t key = 0;
        // Keys must be whole unsigned decimal numbers: "12a", "-1" and "" are all rejected.
        const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), key);
        if (name.empty() || error != std::errc() || end != name.data() + name.size()) {
            throw Exception(Format("unexpected value in VertexIndexMap - ordinal values expected, but \"%s\" found",
                                   std::string(name)));
        }
        if (!member.Value.IsArray()) {
            throw Exception(Format("invalid json value in VertexIndexMap - array expected for \"%s\"", std::string(name)));
        }
        TVertexIndexMap::TIndices indices;
        TJSONNumberReader reader(member.Value);
        // The array may have any length; each item must be a rounded integer from 0 to 0xFFFFFFFF.
        while (!reader.AtEnd()) {
            const std::optional<std::int64_t> vertex = reader.NextRoundedInt64();
            if (!vertex || *vertex < 0 || *vertex > 0xFFFFFFFFll) {
                throw Exception(Format("invalid json value in VertexIndexMap entry \"%s\" - vertex number expected",
                                       std::string(name)));
            }
            indices.push_back(static_cast<std::uint32_t>(*vertex));
        }
        AMap.Add(key, indices);
    }
}

TPoint3D ReadPointOr(const TJSONValue& AObject, const char* AName, const TPoint3D& ADefault) {
    std::string text;
    // A missing key gives ADefault, while a present text is parsed by TextToPoint3D.
    return ReadJSONText(AObject, AName, text) ? TextToPoint3D(text) : ADefault;
}

// Every index and index-map entry of AMesh must name one of AVertexCount vertices.
template <typename TIndex>
std::int64_t FirstIndexAtLeast(const std::uint8_t* AIndices, std::int64_t ACount, std::int64_t ALimit) {
    // Returns the position of the first index that is not below ALimit, or -1; e.g. limit 4 and
    // indices 0, 1, 5 give 2.
    for (std::int64_t i = 0; i < ACount; ++i) {
        TIndex index;
        // Copied through memcpy so that the buffer's bytes need no particular alignment.
        std::memcpy(&index, AIndices + sizeof(TIndex) * i, sizeof(TIndex));
        if (index >= ALimit) return i;
    }
    return -1;
}

void CheckMeshVertexNumbers(const TCustomMeshDef& AMesh, std::int64_t AVertexCount) {
    if (const TIndexBuffer* indices = AMesh.GetIndexSource()) {
        const std::int64_t position =
            indices->Format() == TIndexFormat::UInt16
                ? FirstIndexAtLeast<std::uint16_t>(indices->Buffer(), indices->Length(), AVertexCount)
                : FirstIndexAtLeast<std::uint32_t>(indices->Buffer(), indices->Length(), AVertexCount);
        if (position >= 0) {
            // The message reports the bad index's value and position along with the vertex count
            // and mesh id.
            throw Exception(Format("index %d at position %d is outside the %d vertices of mesh \"%s\"",
                                   static_cast<std::int64_t>(indices->Index(position)), position, AVertexCount,
                                   AMesh.Id));
        }
    }
    // Index-map entries are held to the same vertex count as the index buffer.
    for (const auto& [key, vertices] : AMesh.VertexIndexMap) {
        for (std::uint32_t vertex : vertices) {
            if (vertex >= AVertexCount) {
                throw Exception(Format("VertexIndexMap entry %d names vertex %d outside the %d vertices of mesh \"%s\"",
                                       static_cast<std::int64_t>(key), static_cast<std::int64_t>(vertex), AVertexCount,
                                       AMesh.Id));
            }
        }
    }
}

} // namespace

// --- instances -----------------------------------------------------------------------------------------

TJSONValue TMeshInstanceDef::ToJSON(TJSONDocument& ADocument) const {
    TJSONValue object = TCustomDef::ToJSON(ADocument);
    // A missing mesh reference writes no "MeshRef" key at all.
    if (MeshRef) ADocument.AddString(object, "MeshRef", MeshRef->Id);
    ADocument.AddString(object, "Position", Point3DToText(Position));
    ADocument.AddString(object, "Scale", Point3DToText(Scale));
    ADocument.AddString(object, "RotationAngle", Point3DToText(RotationAngle));
    ADocument.AddString(object, "RotationCenter", Point3DToText(RotationCenter));
    return object;
}

void TMeshInstanceDef::FromJSON(TModelDef* AModel, const TJSONValue& AValue) {
    TCustomDef::FromJSON(AModel, AValue);
    // Each transform field that is missing falls back to its default instead of keeping a value
    // from before.
    Position = ReadPointOr(AValue, "Position", {});
    // An instance without a scale keeps its size; a zero scale would hide it.
    Scale = ReadPointOr(AValue, "Scale", {1.0f, 1.0f, 1.0f});
    RotationAngle = ReadPointOr(AValue, "RotationAngle", {});
    RotationCenter = ReadPointOr(AValue, "RotationCenter", {});
}

// --- mesh part -----------------------------------------------------------------------------------------

TJSONValue TCustomMeshDef::ToJSON(TJSONDocument& ADocument) const {
    // The base object already holds the transform fields; the mesh data is added to it.
    TJSONValue object = TTransformDef::ToJSON(ADocument);
    // A vertex group's vertices are its owner's: it writes none of its own.
    const TVertexBuffer* vertices = FVertexSource;
    const TIndexBuffer* indices = FIndexSource;
    ADocument.AddBool(object, "IsStatic", FIsStatic);
    // The buffer's actual format wins over the declared one; without vertices the declared format
    // is written.
    ADocument.AddString(object, "VertexFormat", VertexFormatToText(vertices ? vertices->Format() : VertexFormat));
    ADocument.AddNumber(object, "VertexCount", vertices ? vertices->Length() : std::int64_t{0});
    // Always written in the value form, so the raw byte form is read but never produced here.
    ADocument.AddString(object, "VerticesDataType", "Values");
    TJSONValue arrays = ADocument.NewObject();
    if (vertices) {
        for (const TVertexArray& array : VertexArrays) {
            // Float colours the buffer lacks are left out; every other array is written, even if
            // empty.
            if (array.WrittenOnlyWhenPresent && !vertices->HasElement(array.Element)) continue;
            ADocument.Add(arrays, array.Name, VertexArrayToJSON(ADocument, vertices, array));
        }
    }
    ADocument.Add(object, "Vertices", arrays);
    // The enum is written as its number, which FromJSON reads back through ReadJSONEnum.
    ADocument.AddNumber(object, "IndexFormat", static_cast<std::int64_t>(indices ? indices->Format() : IndexFormat));
    ADocument.AddNumber(object, "IndexCount", indices ? indices->Length() : std::int64_t{0});
    ADocument.AddString(object, "IndicesDataType", "Values");
    ADocument.Add(object, "Indices", ADocument.NewNumberArray(std::span<const std::uint32_t>(IndexValues(indices))));
    // Keys become decimal strings, the only form ReadVertexIndexMap accepts.
    TJSONValue map = ADocument.NewObject(static_cast<std::uint32_t>(VertexIndexMap.Count()));
    for (const auto& [key, list] : VertexIndexMap) {
        std::vector<std::uint32_t> vertices;
        vertices.reserve(list.size());
        for (std::uint32_t vertex : list) vertices.push_back(vertex);
        ADocument.Add(map, std::to_string(key), ADocument.NewNumberArray(std::span<const std::uint32_t>(vertices)));
    }
    ADocument.Add(object, "VertexIndexMap", map);
    ADocument.AddNumber(object, "FaceOrientation", static_cast<std::int64_t>(FaceOrientation));
    // The material's id, or null when the mesh has none.
    AddJSONIdOrNull(ADocument, object, "Material", FMaterial.get());
    TJSONValue instances = ADocument.NewArray(static_cast<std::uint32_t>(Instances.Count()));
    // Each instance is written in full through its own ToJSON.
    for (const TMeshInstanceDef* instance : Instances) ADocument.Append(instances, instance->ToJSON(ADocument));
    ADocument.Add(object, "Instances", instances);
    // Written only when there are some: readers without morph targets skip nothing they know.
    if (!MorphTargets.Empty()) ADocument.Add(object, "MorphTargets", MorphTargets.ToJSON(ADocument));
    return object;
}

void TCustomMeshDef::FromJSON(TModelDef* AModel, const TJSONValue& AValue) {
    TTransformDef::FromJSON(AModel, AValue);
    std::string format;
    // A missing "VertexFormat" gives an empty format.
    VertexFormat = ReadJSONText(AValue, "VertexFormat", format) ? TextToVertexFormat(format) : TVertexFormats();
    const std::int64_t vertexCount = ReadCount(AValue, "VertexCount");
    // Vertex groups never read vertex arrays of their own.
    if (vertexCount > 0 && !dynamic_cast<const TVertexGroupDef*>(this)) ReadVertexArrays(*this, AValue, vertexCount);
    ReadMeshIndicesFromJSON(*this, AValue);
    // The map is read only when the mesh has indices, and only when the key holds an object.
    if (const TJSONValue* map = FindJSONObject(AValue, "VertexIndexMap"); map && IndexCount() > 0) {
        ReadVertexIndexMap(VertexIndexMap, *map);
    }
    // The enum is read from its number, with FrontFace as the default.
    FaceOrientation = ReadJSONEnum(AValue, "FaceOrientation", TFaceOrientation::FrontFace, 3);
    if (const TJSONValue* material = AValue.Find("Material"); material && material->IsString()) {
        auto* reference = new TMaterialRefDef();
        // The reference is attached first, then filled in: its Id comes from the text, and the
        // model is searched for a material with that id.
        SetMaterial(reference);
        reference->Id = std::string(material->Text());
        reference->Reference = AModel ? AModel->FindMaterialById(reference->Id) : nullptr;
        // A material not yet loaded is handed to the model with this mesh's JSON; without a model
        // the reference stays unresolved and nothing is registered.
        if (!reference->Reference && AModel) AModel->AddPendingJSON(reference, AValue);
    }
    if (const TJSONValue* instances = FindJSONArray(AValue, "Instances")) {
        for (const TJSONValue& item : instances->Items()) {
            if (!item.IsObject()) continue;
            // The instance stays in a unique_ptr until Add, so it is freed if its FromJSON throws.
            auto instance = std::make_unique<TMeshInstanceDef>(this);
            instance->FromJSON(AModel, item);
            Instances.Add(instance.release());
        }
    }
    // Cleared before reading, so a document without "MorphTargets" leaves none.
    MorphTargets.Clear();
    if (const TJSONValue* morph = AValue.Find("MorphTargets"))
        MorphTargets.FromJSON(*morph, FVertexSource ? FVertexSource->Length() : 0, Id);
    BoundingBoxUpdateNeeded = true;
}

void TMeshDef::FromJSON(TModelDef* AModel, const TJSONValue& AValue) {
    TCustomMeshDef::FromJSON(AModel, AValue);
    // Children are read before the checks below, so vertex-group children can be checked against
    // this mesh's vertices.
    if (const TJSONValue* meshes = FindJSONArray(AValue, "Meshes")) ReadChildrenFromJSON(AModel, *meshes);
    UpdateRenderByVertexGroups();
    // A vertex group's indices refer to its owner's vertices, which are checked by the owner.
    if (dynamic_cast<const TVertexGroupDef*>(this)) return;
    // Indices and index-map entries read from the document must each name one of this mesh's
    // vertices, or loading throws.
    CheckMeshVertexNumbers(*this, VertexCount());
    ForEachChildMesh([&](TMeshDef& child) {
        // Only vertex-group children are checked here; other child meshes check themselves in
        // their own FromJSON.
        if (dynamic_cast<const TVertexGroupDef*>(&child)) CheckMeshVertexNumbers(child, VertexCount());
    });
}

void TVertexGroupDef::FromJSON(TModelDef* AModel, const TJSONValue& AValue) {
    TMeshDef::FromJSON(AModel, AValue);
    // The index fields are read again into this group after the whole mesh path has run.
    ReadMeshIndicesFromJSON(*this, AValue);
}

} // namespace velodra
