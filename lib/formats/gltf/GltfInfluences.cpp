// Influences are copied per component type in one pass that checks as it goes; only a file that
// fails the check is read again, element by element, to name its first bad value.
#include "formats/gltf/GltfInfluences.hpp"

#include "platform/core/Format.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velodra {

namespace {

template <typename T>
T Load(const std::uint8_t* A) {
    T value;
    std::memcpy(&value, A, sizeof(T));
    return value;
}

// Weights as floats; integer ones are normalized (checked when opened).
template <typename TWeight>
float WeightAt(const std::uint8_t* A) {
    if constexpr (std::is_same_v<TWeight, float>) return Load<float>(A);
    else if constexpr (std::is_same_v<TWeight, std::uint8_t>) return A[0] / 255.0f;
    else return Load<std::uint16_t>(A) / 65535.0f;
}

} // namespace

struct TGltfInfluenceReader::TSet {
    TGltfAccessor Joints;
    TGltfAccessor Weights;
};

namespace {

struct TBlock {
    std::size_t First;
    std::size_t Count;
    std::size_t Slots;
    std::size_t Set;
    std::uint32_t SkinJoints;
    std::uint16_t* Joints;
    float* Weights;
};

// One set of a block into its slots; false when a joint lies beyond the skin or a weight is
// negative or not finite.
template <typename TJoint, typename TWeight>
bool CopySet(const TGltfAccessor& AJoints, const TGltfAccessor& AWeights, const TBlock& A) {
    const std::uint8_t* joints = AJoints.First() + A.First * AJoints.Stride();
    const std::uint8_t* weights = AWeights.First() + A.First * AWeights.Stride();
    const std::size_t jointStride = AJoints.Stride();
    const std::size_t weightStride = AWeights.Stride();
    bool valid = true;
    auto copy = [&](std::uint16_t* AJointOut, float* AWeightOut, const std::uint8_t* AJoint, const std::uint8_t* AWeight) {
        const std::uint32_t joint = Load<TJoint>(AJoint);
        const float weight = WeightAt<TWeight>(AWeight);
        // NaN fails both comparisons. (No short cuts: the loop stays free of branches.)
        valid &= (joint < A.SkinJoints) & (weight >= 0.0f) & (weight <= std::numeric_limits<float>::max());
        *AJointOut = static_cast<std::uint16_t>(joint);
        *AWeightOut = weight;
    };
    if (A.Slots == 4 && jointStride == 4 * sizeof(TJoint) && weightStride == 4 * sizeof(TWeight)) {
        // One set, tightly packed: flat runs of components, joints and weights in loops of their
        // own, which the compiler vectorizes.
        std::uint32_t highest = 0;
        for (std::size_t i = 0; i < 4 * A.Count; ++i) {
            const std::uint32_t joint = Load<TJoint>(joints + i * sizeof(TJoint));
            highest = std::max(highest, joint);
            A.Joints[i] = static_cast<std::uint16_t>(joint);
        }
        int bad = 0;
        for (std::size_t i = 0; i < 4 * A.Count; ++i) {
            const float weight = WeightAt<TWeight>(weights + i * sizeof(TWeight));
            bad |= static_cast<int>(!(weight >= 0.0f)) | static_cast<int>(weight > std::numeric_limits<float>::max());
            A.Weights[i] = weight;
        }
        return (A.Count == 0 || highest < A.SkinJoints) && bad == 0;
    }
    for (std::size_t v = 0; v < A.Count; ++v) {
        for (std::size_t k = 0; k < 4; ++k)
            copy(A.Joints + v * A.Slots + A.Set * 4 + k, A.Weights + v * A.Slots + A.Set * 4 + k,
                 joints + v * jointStride + k * sizeof(TJoint), weights + v * weightStride + k * sizeof(TWeight));
    }
    return valid;
}

template <typename TJoint>
bool CopySetOfJoints(const TGltfAccessor& AJoints, const TGltfAccessor& AWeights, const TBlock& A) {
    switch (AWeights.ComponentType()) {
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return CopySet<TJoint, std::uint8_t>(AJoints, AWeights, A);
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return CopySet<TJoint, std::uint16_t>(AJoints, AWeights, A);
    default: return CopySet<TJoint, float>(AJoints, AWeights, A);
    }
}

// Weights that already sum to one as closely as floats can (each rounded by at most half of
// float's epsilon) are kept as the file gives them, and cost no division.
template <std::size_t ASlots>
constexpr double NormalizedSum = ASlots * 0.5 * std::numeric_limits<float>::epsilon();

// A vertex's weights summed in double: four in pairs, as two vertices at a time are summed below.
template <std::size_t ASlots>
double WeightSum(const float* AWeights) {
    if constexpr (ASlots == 4) return (double{AWeights[0]} + AWeights[2]) + (double{AWeights[1]} + AWeights[3]);
    double sum = 0.0;
    for (std::size_t k = 0; k < ASlots; ++k) sum += AWeights[k];
    return sum;
}

// A vertex's ASlots weights scaled to sum to one; all zero stay zero.
template <std::size_t ASlots>
void ScaleVertexToOne(float* AWeights) {
    const double sum = WeightSum<ASlots>(AWeights);
    if (std::abs(sum - 1.0) <= NormalizedSum<ASlots>) return;
    const double scale = sum > 0.0 ? 1.0 / sum : 1.0;
    for (std::size_t k = 0; k < ASlots; ++k) AWeights[k] = static_cast<float>(AWeights[k] * scale);
}

template <std::size_t ASlots>
void ScaleToOne(float* AWeights, std::size_t ACount) {
    std::size_t v = 0;
#if defined(__SSE2__)
    if constexpr (ASlots == 4) {
        // Two vertices at a time through the test that most pass.
        const __m128d one = _mm_set1_pd(1.0);
        const __m128d normalized = _mm_set1_pd(NormalizedSum<4>);
        const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));
        for (; v + 2 <= ACount; v += 2) {
            float* weights = AWeights + 4 * v;
            const __m128 first = _mm_loadu_ps(weights);
            const __m128 second = _mm_loadu_ps(weights + 4);
            const __m128d firstPairs = _mm_add_pd(_mm_cvtps_pd(first), _mm_cvtps_pd(_mm_movehl_ps(first, first)));
            const __m128d secondPairs = _mm_add_pd(_mm_cvtps_pd(second), _mm_cvtps_pd(_mm_movehl_ps(second, second)));
            const __m128d sums = _mm_add_pd(_mm_unpacklo_pd(firstPairs, secondPairs), _mm_unpackhi_pd(firstPairs, secondPairs));
            const __m128d off = _mm_and_pd(_mm_sub_pd(sums, one), magnitude);
            if (_mm_movemask_pd(_mm_cmple_pd(off, normalized)) == 3) continue;
            ScaleVertexToOne<4>(weights);
            ScaleVertexToOne<4>(weights + 4);
        }
    }
#endif
    for (; v < ACount; ++v) ScaleVertexToOne<ASlots>(AWeights + v * ASlots);
}

} // namespace

TGltfInfluenceReader::TGltfInfluenceReader(const TGltfContext& AContext, const tinygltf::Primitive& APrimitive,
                                           std::string AWhere, std::size_t AVertices, std::size_t ASkinJoints)
    : FContext(AContext), FWhere(std::move(AWhere)), FVertices(AVertices), FSkinJoints(ASkinJoints) {
    int sets = 0;
    while (sets < MaxSets && GltfAttribute(APrimitive, Format("JOINTS_%d", sets)) >= 0) ++sets;
    if (sets == 0 || GltfAttribute(APrimitive, "WEIGHTS_0") < 0)
        AContext.Fail(FWhere + ": skinned, but without JOINTS_0 and WEIGHTS_0");
    for (int set = 0; set < sets; ++set) {
        const std::string jointsName = Format("JOINTS_%d", set);
        const std::string weightsName = Format("WEIGHTS_%d", set);
        TGltfAccessor joints(AContext.Data, GltfAttribute(APrimitive, jointsName), FWhere + " " + jointsName);
        joints.Expect({4}, {TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT});
        joints.ExpectCount(AVertices, "the POSITION count");
        const int weightsIndex = GltfAttribute(APrimitive, weightsName);
        if (weightsIndex < 0) AContext.Fail(FWhere + Format(": %s without %s", jointsName, weightsName));
        TGltfAccessor weights(AContext.Data, weightsIndex, FWhere + " " + weightsName);
        weights.Expect({4}, {TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE,
                             TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT});
        weights.ExpectCount(AVertices, "the POSITION count");
        if (joints.Normalized()) joints.Fail("is normalized, which joint numbers cannot be");
        if (weights.IsInteger() && !weights.Normalized()) weights.Fail("holds integer weights that are not normalized");
        FSets.push_back(std::make_unique<TSet>(TSet{std::move(joints), std::move(weights)}));
    }
}

TGltfInfluenceReader::~TGltfInfluenceReader() = default;

void TGltfInfluenceReader::Read(std::size_t AFirst, std::size_t ACount, std::uint16_t* AJoints, float* AWeights) const {
    const auto slots = static_cast<std::size_t>(Slots());
    // Joint numbers are at most 16 bits wide.
    const auto skinJoints = static_cast<std::uint32_t>(std::min<std::size_t>(FSkinJoints, 0x10000));
    bool valid = true;
    for (std::size_t set = 0; set < FSets.size(); ++set) {
        const TSet& s = *FSets[set];
        const TBlock block{AFirst, ACount, slots, set, skinJoints, AJoints, AWeights};
        valid &= s.Joints.ComponentType() == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE
                     ? CopySetOfJoints<std::uint8_t>(s.Joints, s.Weights, block)
                     : CopySetOfJoints<std::uint16_t>(s.Joints, s.Weights, block);
    }
    if (!valid) FailFirstBadInfluence();
    if (slots == 4) ScaleToOne<4>(AWeights, ACount);
    else if (slots == 8) ScaleToOne<8>(AWeights, ACount);
    else if (slots == 12) ScaleToOne<12>(AWeights, ACount);
    else ScaleToOne<16>(AWeights, ACount);
}

// Neighbouring vertices often name the same joints (a limb, a row of a grid): a run of them adds
// its length to each joint once.
void TGltfInfluenceReader::CountJointSlots(std::size_t AFirst, std::size_t ACount, std::vector<std::size_t>& ACounts) const {
    const auto add = [&](std::uint64_t AJoints, std::size_t ARun) {
        for (int k = 0; k < 4; ++k) {
            const auto joint = static_cast<std::size_t>((AJoints >> (16 * k)) & 0xFFFF);
            if (joint < ACounts.size()) ACounts[joint] += ARun;
        }
    };
    for (const auto& set : FSets) {
        const TGltfAccessor& joints = set->Joints;
        const bool bytes = joints.ComponentType() == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
        std::uint64_t previous = 0;
        std::size_t run = 0;
        for (std::size_t v = AFirst; v < AFirst + ACount; ++v) {
            // The four joint numbers side by side, 16 bits each.
            const std::uint8_t* element = joints.First() + v * joints.Stride();
            std::uint64_t key = 0;
            if (bytes) {
                for (int k = 0; k < 4; ++k) key |= std::uint64_t{element[k]} << (16 * k);
            } else {
                key = Load<std::uint64_t>(element);
            }
            if (key == previous && run > 0) {
                ++run;
                continue;
            }
            if (run > 0) add(previous, run);
            previous = key;
            run = 1;
        }
        if (run > 0) add(previous, run);
    }
}

void TGltfInfluenceReader::FailFirstBadInfluence() const {
    for (const auto& set : FSets) {
        const std::vector<std::uint32_t> numbers = set->Joints.ReadUInts();
        const std::vector<float> values = set->Weights.ReadFloats();
        for (std::size_t v = 0; v < FVertices; ++v) {
            for (std::size_t k = 0; k < 4; ++k) {
                const std::uint32_t joint = numbers[4 * v + k];
                const float weight = values[4 * v + k];
                if (joint >= FSkinJoints)
                    set->Joints.Fail(Format("gives vertex %d joint %d, beyond the skin's %d joints", v, joint, FSkinJoints));
                if (!std::isfinite(weight) || weight < 0.0f)
                    set->Weights.Fail(Format("gives vertex %d the weight %s (weights must be finite and not negative)", v,
                                             FloatToStrF(weight)));
            }
        }
    }
    FContext.Fail(FWhere + ": influences that could not be read");
}

} // namespace velodra
