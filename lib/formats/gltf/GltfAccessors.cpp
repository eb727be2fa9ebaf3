/*
 * Reads glTF accessors out of a loaded model and returns their elements as floats or unsigned
 * integers. GltfViewBytes turns a buffer view index into a bounds-checked byte span, and the
 * constructor uses it through CheckDense to set FFirst and FStride over the elements. An accessor
 * without a view gets zero-filled owned storage instead. A sparse accessor is copied into packed
 * owned storage, which its sparse values overwrite. Float vectors are copied by loops sized at
 * compile time, with an SSE2 path for two and three components.
 */
#include "formats/gltf/GltfAccessors.hpp"

#include "platform/core/Format.hpp"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velodra {

namespace {

// Gives the bytes per component, or 0 for any code outside glTF's six component types; the
// constructor and ApplySparse reject that 0.
int ComponentSize(int AType) {
    switch (AType) {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return 1;
    case TINYGLTF_COMPONENT_TYPE_SHORT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return 2;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
    case TINYGLTF_COMPONENT_TYPE_FLOAT: return 4;
    default: return 0;
    }
}

// Gives the components per element, with MAT2 counting four. Only float matrices pass the
// constructor, so 16 is the largest count any read handles.
int ComponentCount(int AType) {
    switch (AType) {
    case TINYGLTF_TYPE_SCALAR: return 1;
    case TINYGLTF_TYPE_VEC2: return 2;
    case TINYGLTF_TYPE_VEC3: return 3;
    case TINYGLTF_TYPE_VEC4:
    case TINYGLTF_TYPE_MAT2: return 4;
    case TINYGLTF_TYPE_MAT3: return 9;
    case TINYGLTF_TYPE_MAT4: return 16;
    default: return 0;
    }
}

// glTF counts elements in 32 bits in practice, and so does the engine.
constexpr std::size_t MaxElements = std::size_t{1} << 31;

} // namespace

// Gives the index of the named attribute's accessor, or -1 when the primitive has no such
// attribute.
int GltfAttribute(const tinygltf::Primitive& APrimitive, const std::string& AName) {
    const auto it = APrimitive.attributes.find(AName);
    return it == APrimitive.attributes.end() ? -1 : it->second;
}

// Checks the view index, then the buffer index, then the byte range, so each step indexes only
// what the step before has proved present.
std::span<const std::uint8_t> GltfViewBytes(const TGltfData& AData, int AView, const std::string& AWhere) {
    const tinygltf::Model& doc = AData.Doc;
    if (AView < 0 || static_cast<std::size_t>(AView) >= doc.bufferViews.size())
        FailGltf(AData.Source, Format("%s: buffer view %d does not exist (%d views)", AWhere, AView, doc.bufferViews.size()));
    const tinygltf::BufferView& view = doc.bufferViews[static_cast<std::size_t>(AView)];
    if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= AData.Buffers.size())
        FailGltf(AData.Source, Format("%s: buffer view %d names buffer %d, which does not exist (%d buffers)", AWhere, AView,
                                      view.buffer, AData.Buffers.size()));
    const std::span<const std::uint8_t> data = AData.Buffers[static_cast<std::size_t>(view.buffer)];
    // The offset is checked on its own first, so the subtraction cannot wrap, and the sum cannot
    // overflow: a 100-byte buffer with offset 90 and length 20 fails, since 20 > 10.
    if (view.byteOffset > data.size() || view.byteLength > data.size() - view.byteOffset)
        FailGltf(AData.Source, Format("%s: buffer view %d (bytes %d to %d) runs past the end of buffer %d (%d bytes)",
                                      AWhere, AView, view.byteOffset, static_cast<std::uint64_t>(view.byteOffset) +
                                                                          view.byteLength,
                                      view.buffer, data.size()));
    return {data.data() + view.byteOffset, view.byteLength};
}

// Checks the accessor's shape before any size is computed from it, then binds the dense data or
// zeros, and applies the sparse values last.
TGltfAccessor::TGltfAccessor(const TGltfData& AData, int AIndex, std::string AWhere)
    : FSource(AData.Source), FIndex(AIndex), FWhere(std::move(AWhere)) {
    const tinygltf::Model& doc = AData.Doc;
    if (AIndex < 0 || static_cast<std::size_t>(AIndex) >= doc.accessors.size())
        FailGltf(FSource, Format("%s: accessor %d does not exist (%d accessors)", FWhere, AIndex, doc.accessors.size()));
    const tinygltf::Accessor& accessor = doc.accessors[static_cast<std::size_t>(AIndex)];
    FComponentType = accessor.componentType;
    FComponentSize = ComponentSize(accessor.componentType);
    FComponents = ComponentCount(accessor.type);
    FCount = accessor.count;
    FNormalized = accessor.normalized;
    if (FComponentSize == 0) Fail(Format("component type %d is not one glTF allows", accessor.componentType));
    if (FComponents == 0) Fail(Format("element type %d is not one glTF allows", accessor.type));
    if (FComponents > 4 && FComponentType != TINYGLTF_COMPONENT_TYPE_FLOAT)
        Fail("matrices of integer components are not supported");
    if (FNormalized && (IsFloat() || FComponentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT))
        Fail("normalized is set for a float or 32-bit component type");
    // This cap comes before the multiplications below, so FCount x FElementSize is at most 2^31 x
    // 64 and fits in 64 bits.
    if (FCount > MaxElements) Fail(Format("%d elements are more than the importer reads (2^31)", FCount));
    FElementSize = static_cast<std::size_t>(FComponentSize) * static_cast<std::size_t>(FComponents);
    if (accessor.bufferView >= 0) {
        CheckDense(AData);
    } else {
        // Elements without a view take memory the file does not back, so MaxUnbackedBytes caps
        // them; the product is computed in 64 bits.
        if (static_cast<std::uint64_t>(FCount) * FElementSize > AData.MaxUnbackedBytes)
            Fail(Format("%d elements without a buffer view claim more memory than the file backs", FCount));
        // glTF reads an accessor without a buffer view as all zeros; sparse values may then write
        // into this storage.
        FOwned.assign(FCount * FElementSize, 0);
        FStride = FElementSize;
        FFirst = FOwned.data();
    }
    if (accessor.sparse.isSparse) ApplySparse(AData);
}

// FStride is the view's byteStride, or the element size when that stride is 0, which means tightly
// packed.
void TGltfAccessor::CheckDense(const TGltfData& AData) {
    const tinygltf::Accessor& accessor = AData.Doc.accessors[static_cast<std::size_t>(FIndex)];
    const std::span<const std::uint8_t> view = GltfViewBytes(AData, accessor.bufferView, FWhere + Format(": accessor %d", FIndex));
    const std::size_t viewStride = AData.Doc.bufferViews[static_cast<std::size_t>(accessor.bufferView)].byteStride;
    if (viewStride != 0 && viewStride < FElementSize)
        Fail(Format("buffer view %d's stride of %d bytes is shorter than an element (%d bytes)", accessor.bufferView,
                    viewStride, FElementSize));
    FStride = viewStride != 0 ? viewStride : FElementSize;
    const std::uint64_t offset = accessor.byteOffset;
    // The end is one past the last byte of the last element, which starts count - 1 strides in.
    // With 3 elements of 12 bytes, a stride of 16 and an offset of 4, the end is 4 + 2 x 16 + 12 =
    // 48.
    const std::uint64_t end = FCount == 0 ? offset : offset + (FCount - 1) * static_cast<std::uint64_t>(FStride) + FElementSize;
    if (offset > view.size() || end > view.size())
        Fail(Format("runs past the end of buffer view %d (needs bytes %d to %d, the view has %d)", accessor.bufferView,
                    offset, end, view.size()));
    FFirst = view.data() + offset;
}

void TGltfAccessor::ApplySparse(const TGltfData& AData) {
    const tinygltf::Accessor& accessor = AData.Doc.accessors[static_cast<std::size_t>(FIndex)];
    const auto& sparse = accessor.sparse;
    if (sparse.count < 0 || static_cast<std::size_t>(sparse.count) > FCount)
        Fail(Format("%d sparse values for %d elements", sparse.count, FCount));
    const auto count = static_cast<std::size_t>(sparse.count);
    const int indexSize = ComponentSize(sparse.indices.componentType);
    if (indexSize == 0 || sparse.indices.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT ||
        sparse.indices.componentType == TINYGLTF_COMPONENT_TYPE_BYTE ||
        sparse.indices.componentType == TINYGLTF_COMPONENT_TYPE_SHORT)
        Fail(Format("sparse indices of component type %d (unsigned integers expected)", sparse.indices.componentType));
    // Returns the start of ABytes bytes at AOffset in view AView, checked against the view the
    // same way GltfViewBytes checks a view against its buffer.
    auto part = [&](int AView, int AOffset, std::size_t ABytes, const char* AName) {
        const std::span<const std::uint8_t> view =
            GltfViewBytes(AData, AView, FWhere + Format(": accessor %d sparse %s", FIndex, AName));
        if (AOffset < 0 || static_cast<std::size_t>(AOffset) > view.size() || ABytes > view.size() - static_cast<std::size_t>(AOffset))
            Fail(Format("sparse %s run past the end of buffer view %d (%d bytes from byte %d, the view has %d)", AName,
                        AView, ABytes, AOffset, view.size()));
        return view.data() + AOffset;
    };
    const std::uint8_t* indices = part(sparse.indices.bufferView, sparse.indices.byteOffset,
                                       count * static_cast<std::size_t>(indexSize), "indices");
    const std::uint8_t* values = part(sparse.values.bufferView, sparse.values.byteOffset, count * FElementSize, "values");
    // The dense elements become a copy of their own, tightly packed, that the sparse values write into.
    if (FOwned.empty() || FStride != FElementSize) {
        std::vector<std::uint8_t> dense(FCount * FElementSize);
        for (std::size_t i = 0; i < FCount; ++i) std::memcpy(dense.data() + i * FElementSize, Element(i), FElementSize);
        FOwned = std::move(dense);
    }
    FStride = FElementSize;
    FFirst = FOwned.data();
    for (std::size_t k = 0; k < count; ++k) {
        std::uint32_t target = 0;
        // Each index is read at the width of its component type; the two-byte case is built
        // little-endian, which is how glTF stores it.
        if (indexSize == 1) target = indices[k];
        else if (indexSize == 2) target = static_cast<std::uint32_t>(indices[2 * k] | indices[2 * k + 1] << 8);
        else std::memcpy(&target, indices + 4 * k, 4);
        // Each index is checked before its value is written; when an index repeats, the later
        // value wins.
        if (target >= FCount) Fail(Format("sparse index %d names element %d of %d", k, target, FCount));
        std::memcpy(FOwned.data() + target * FElementSize, values + k * FElementSize, FElementSize);
    }
}

// Each message carries the caller's place, then the accessor index, then AWhat.
void TGltfAccessor::Fail(const std::string& AWhat) const {
    FailGltf(FSource, Format("%s: accessor %d %s", FWhere, FIndex, AWhat));
}

void TGltfAccessor::Expect(std::initializer_list<int> AComponents, std::initializer_list<int> AComponentTypes) const {
    if (std::find(AComponents.begin(), AComponents.end(), FComponents) == AComponents.end())
        Fail(Format("has %d components per element, which this use does not take", FComponents));
    if (std::find(AComponentTypes.begin(), AComponentTypes.end(), FComponentType) == AComponentTypes.end())
        Fail(Format("has component type %d, which this use does not take", FComponentType));
}

void TGltfAccessor::ExpectCount(std::size_t ACount, const char* AWhat) const {
    if (FCount != ACount) Fail(Format("has %d elements, %s needs %d", FCount, AWhat, ACount));
}

// A need not be aligned, because every type wider than a byte is read through memcpy.
float TGltfAccessor::ComponentAsFloat(const std::uint8_t* A) const {
    switch (FComponentType) {
    case TINYGLTF_COMPONENT_TYPE_FLOAT: {
        float value;
        std::memcpy(&value, A, 4);
        return value;
    }
    case TINYGLTF_COMPONENT_TYPE_BYTE: {
        const auto value = static_cast<float>(static_cast<std::int8_t>(A[0]));
        // Signed normalized values are divided by the largest positive value; the most negative
        // one would give -128 / 127 ≈ -1.008, so it is held at -1.
        return FNormalized ? std::max(value / 127.0f, -1.0f) : value;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return FNormalized ? A[0] / 255.0f : static_cast<float>(A[0]);
    case TINYGLTF_COMPONENT_TYPE_SHORT: {
        std::int16_t raw;
        std::memcpy(&raw, A, 2);
        return FNormalized ? std::max(raw / 32767.0f, -1.0f) : static_cast<float>(raw);
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        std::uint16_t raw;
        std::memcpy(&raw, A, 2);
        return FNormalized ? raw / 65535.0f : static_cast<float>(raw);
    }
    // Only unsigned int reaches this case, and the constructor rejects it as normalized, so it
    // converts unchanged.
    default: {
        std::uint32_t raw;
        std::memcpy(&raw, A, 4);
        return static_cast<float>(raw);
    }
    }
}

// The case is chosen by size alone, so a signed component comes back as its unsigned bit pattern:
// a byte holding -1 gives 255.
std::uint32_t TGltfAccessor::ComponentAsUInt(const std::uint8_t* A) const {
    switch (FComponentSize) {
    case 1: return A[0];
    case 2: {
        std::uint16_t raw;
        std::memcpy(&raw, A, 2);
        return raw;
    }
    default: {
        std::uint32_t raw;
        std::memcpy(&raw, A, 4);
        return raw;
    }
    }
}

namespace {

// Float elements of AComponents copied with a size the compiler knows (a call to memmove per
// element was most of the time of reading a large mesh); times 1 where no sign is given is exact.
template <std::size_t AComponents>
void CopyFloatElements(const std::uint8_t* AFirst, std::size_t AStride, std::size_t ACount, std::uint8_t* ADest,
                       std::size_t ADestStride, const float* ASigns) {
#if defined(__SSE2__)
    // The signs are applied as one multiply across four lanes; every lane with no given sign is 1.
    if constexpr (AComponents == 2 || AComponents == 3) {
        // In registers: two floats move as eight bytes; three are read sixteen bytes at a time
        // except the last (its successor lies within the data) and written as eight and four.
        const __m128 signs = ASigns ? _mm_setr_ps(ASigns[0], ASigns[1], AComponents == 3 ? ASigns[2] : 1.0f, 1.0f)
                                    : _mm_set1_ps(1.0f);
        for (std::size_t i = 0; i < ACount; ++i) {
            const std::uint8_t* in = AFirst + i * AStride;
            std::uint8_t* out = ADest + i * ADestStride;
            if constexpr (AComponents == 2) {
                const __m128 values = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in)));
                _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_castps_si128(_mm_mul_ps(values, signs)));
            } else {
                __m128 values;
                // A 16-byte load reads four bytes past element i, and these lie within element i +
                // 1 because strides are at least 12. The last element of the range goes through a
                // zero-padded copy instead.
                if (i + 1 < ACount) {
                    values = _mm_loadu_ps(reinterpret_cast<const float*>(in));
                } else {
                    float last[4] = {0, 0, 0, 0};
                    std::memcpy(last, in, 12);
                    values = _mm_loadu_ps(last);
                }
                values = _mm_mul_ps(values, signs);
                _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_castps_si128(values));
                // movehl moves lanes 2 and 3 down, so z is the third component; only 12 bytes are
                // written, and the destination's following bytes are left as they were.
                const float z = _mm_cvtss_f32(_mm_movehl_ps(values, values));
                std::memcpy(out + 8, &z, 4);
            }
        }
        return;
    }
#endif
    // This is the general path, and the only one without SSE2: each element passes through a
    // fixed-size array, so neither input nor output needs alignment.
    float signs[AComponents];
    for (std::size_t c = 0; c < AComponents; ++c) signs[c] = ASigns ? ASigns[c] : 1.0f;
    for (std::size_t i = 0; i < ACount; ++i) {
        float values[AComponents];
        std::memcpy(values, AFirst + i * AStride, sizeof(values));
        for (std::size_t c = 0; c < AComponents; ++c) values[c] *= signs[c];
        std::memcpy(ADest + i * ADestStride, values, sizeof(values));
    }
}

} // namespace

void TGltfAccessor::ReadFloats(std::uint8_t* ADest, std::size_t AStride, const float* ASigns) const {
    ReadFloats(0, FCount, ADest, AStride, ASigns);
}

// Writes ACount elements, starting at element AFirst, into ADest with AStride bytes between them,
// each component as a float times ASigns[c]; the caller keeps the range within FCount.
void TGltfAccessor::ReadFloats(std::size_t AFirst, std::size_t ACount, std::uint8_t* ADest, std::size_t AStride,
                               const float* ASigns) const {
    const auto n = static_cast<std::size_t>(FComponents);
    const std::uint8_t* first = Element(AFirst);
    // Float vectors of one to four components take the fixed-size copy; float matrices and all
    // integer types take the loop below.
    if (IsFloat() && n >= 1 && n <= 4) {
        switch (n) {
        case 1: return CopyFloatElements<1>(first, FStride, ACount, ADest, AStride, ASigns);
        case 2: return CopyFloatElements<2>(first, FStride, ACount, ADest, AStride, ASigns);
        case 3: return CopyFloatElements<3>(first, FStride, ACount, ADest, AStride, ASigns);
        default: return CopyFloatElements<4>(first, FStride, ACount, ADest, AStride, ASigns);
        }
    }
    float values[16];
    for (std::size_t i = 0; i < ACount; ++i) {
        const std::uint8_t* element = first + i * FStride;
        if (IsFloat()) {
            std::memcpy(values, element, 4 * n);
        } else {
            for (std::size_t c = 0; c < n; ++c) values[c] = ComponentAsFloat(element + c * static_cast<std::size_t>(FComponentSize));
        }
        if (ASigns)
            for (std::size_t c = 0; c < n; ++c) values[c] *= ASigns[c];
        std::memcpy(ADest + i * AStride, values, 4 * n);
    }
}

std::vector<float> TGltfAccessor::ReadFloats() const {
    std::vector<float> values(FCount * static_cast<std::size_t>(FComponents));
    // The packed destination stride is the component count x 4 bytes: an unsigned short VEC2 gives
    // 4 / 2 x 4 = 8.
    ReadFloats(reinterpret_cast<std::uint8_t*>(values.data()), FElementSize / static_cast<std::size_t>(FComponentSize) * 4);
    return values;
}

std::vector<std::uint32_t> TGltfAccessor::ReadUInts() const {
    if (IsFloat()) Fail("holds floats where integers are needed");
    const auto n = static_cast<std::size_t>(FComponents);
    std::vector<std::uint32_t> values(FCount * n);
    for (std::size_t i = 0; i < FCount; ++i) {
        const std::uint8_t* element = Element(i);
        for (std::size_t c = 0; c < n; ++c)
            values[i * n + c] = ComponentAsUInt(element + c * static_cast<std::size_t>(FComponentSize));
    }
    return values;
}

} // namespace velodra
