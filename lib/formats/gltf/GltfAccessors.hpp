#pragma once
// Checked reading of glTF accessors. An accessor is checked whole when it is opened, before any of
// its data is read: its buffer view must lie inside its buffer and its elements inside the view,
// sparse indices inside the accessor; then reading cannot leave the buffer. Components convert to
// floats as glTF says (normalized integers to [0, 1] or [-1, 1]).
#include "formats/gltf/GltfDocument.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace velodra {

// What accessors are read from, and how much memory an accessor may claim without data behind it
// (one without a buffer view is all zeros unless sparse values say otherwise).
struct TGltfData {
    const tinygltf::Model& Doc;
    const TGltfBuffers& Buffers;
    const TGltfSource& Source;
    std::uint64_t MaxUnbackedBytes = 0;
};

class TGltfAccessor {
public:
    // Checks accessor AIndex; AWhere names its use in messages ("mesh 0 (\"Body\") primitive 1
    // NORMAL").
    TGltfAccessor(const TGltfData& AData, int AIndex, std::string AWhere);

    int Index() const { return FIndex; }
    int ComponentType() const { return FComponentType; }
    int Components() const { return FComponents; }
    std::size_t Count() const { return FCount; }
    bool Normalized() const { return FNormalized; }
    bool IsFloat() const { return FComponentType == TINYGLTF_COMPONENT_TYPE_FLOAT; }
    bool IsInteger() const { return !IsFloat(); }
    const std::string& Where() const { return FWhere; }
    // The first element's bytes and the distance between elements: Count elements lie there, each
    // of Components components of the component type (checked when the accessor was opened).
    const std::uint8_t* First() const { return FFirst; }
    std::size_t Stride() const { return FStride; }

    // Raises unless the accessor has one of the component counts and component types given.
    void Expect(std::initializer_list<int> AComponents, std::initializer_list<int> AComponentTypes) const;
    // Raises unless the accessor has exactly ACount elements.
    void ExpectCount(std::size_t ACount, const char* AWhat) const;
    // Raises naming the accessor.
    [[noreturn]] void Fail(const std::string& AWhat) const;

    // Every element's components as floats, each multiplied by ASigns[c] when given, written
    // AStride bytes apart from ADest (memcpy'd, so ADest needs no alignment).
    void ReadFloats(std::uint8_t* ADest, std::size_t AStride, const float* ASigns = nullptr) const;
    // The same for the ACount elements from AFirst on (within Count).
    void ReadFloats(std::size_t AFirst, std::size_t ACount, std::uint8_t* ADest, std::size_t AStride,
                    const float* ASigns = nullptr) const;
    std::vector<float> ReadFloats() const;
    // Every component as an unsigned integer (integer component types only; Count x Components).
    std::vector<std::uint32_t> ReadUInts() const;

private:
    void CheckDense(const TGltfData& AData);
    void ApplySparse(const TGltfData& AData);
    const std::uint8_t* Element(std::size_t AElement) const { return FFirst + AElement * FStride; }
    float ComponentAsFloat(const std::uint8_t* AComponent) const;
    std::uint32_t ComponentAsUInt(const std::uint8_t* AComponent) const;

    const TGltfSource& FSource;
    int FIndex;
    std::string FWhere;
    int FComponentType = 0;
    int FComponentSize = 0;
    int FComponents = 0;
    std::size_t FCount = 0;
    bool FNormalized = false;
    std::size_t FElementSize = 0;
    std::size_t FStride = 0;
    const std::uint8_t* FFirst = nullptr;
    // The elements when they do not lie in a buffer as they are: zeros, or with sparse values.
    std::vector<std::uint8_t> FOwned;
};

// The accessor of a primitive's attribute AName ("POSITION", "JOINTS_1", ...), or -1 without one.
int GltfAttribute(const tinygltf::Primitive& APrimitive, const std::string& AName);

// The bytes of buffer view AView, checked against its buffer.
std::span<const std::uint8_t> GltfViewBytes(const TGltfData& AData, int AView, const std::string& AWhere);

} // namespace velodra
