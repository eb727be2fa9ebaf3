// Influences are copied per component type in one pass that checks as it goes; only a file that
// fails the check is read again, element by element, to name its first bad value.
#include "formats/gltf/GltfInfluences.hpp"

#include "platform/core/Format.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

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

int FindAttribute(const tinygltf::Primitive& APrimitive, const std::string& AName) {
    const auto it = APrimitive.attributes.find(AName);
    return it == APrimitive.attributes.end() ? -1 : it->second;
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
    for (std::size_t v = 0; v < A.Count; ++v) {
        std::uint16_t* jointsOut = A.Joints + v * A.Slots + A.Set * 4;
        float* weightsOut = A.Weights + v * A.Slots + A.Set * 4;
        for (std::size_t k = 0; k < 4; ++k) {
            const std::uint32_t joint = Load<TJoint>(joints + v * jointStride + k * sizeof(TJoint));
            const float weight = WeightAt<TWeight>(weights + v * weightStride + k * sizeof(TWeight));
            // NaN fails both comparisons.
            valid &= joint < A.SkinJoints && weight >= 0.0f && weight <= std::numeric_limits<float>::max();
            jointsOut[k] = static_cast<std::uint16_t>(joint);
            weightsOut[k] = weight;
        }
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

} // namespace

TGltfInfluenceReader::TGltfInfluenceReader(const TGltfContext& AContext, const tinygltf::Primitive& APrimitive,
                                           std::string AWhere, std::size_t AVertices, std::size_t ASkinJoints)
    : FContext(AContext), FWhere(std::move(AWhere)), FVertices(AVertices), FSkinJoints(ASkinJoints) {
    int sets = 0;
    while (sets < MaxSets && FindAttribute(APrimitive, Format("JOINTS_%d", sets)) >= 0) ++sets;
    if (sets == 0 || FindAttribute(APrimitive, "WEIGHTS_0") < 0)
        AContext.Fail(FWhere + ": skinned, but without JOINTS_0 and WEIGHTS_0");
    for (int set = 0; set < sets; ++set) {
        const std::string jointsName = Format("JOINTS_%d", set);
        const std::string weightsName = Format("WEIGHTS_%d", set);
        TGltfAccessor joints(AContext.Data, FindAttribute(APrimitive, jointsName), FWhere + " " + jointsName);
        joints.Expect({4}, {TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT});
        joints.ExpectCount(AVertices, "the POSITION count");
        const int weightsIndex = FindAttribute(APrimitive, weightsName);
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
    for (std::size_t v = 0; v < ACount; ++v) {
        float* weights = AWeights + v * slots;
        double sum = 0.0;
        for (std::size_t k = 0; k < slots; ++k) sum += weights[k];
        if (sum > 0.0 && sum != 1.0) {
            const double scale = 1.0 / sum;
            for (std::size_t k = 0; k < slots; ++k) weights[k] = static_cast<float>(weights[k] * scale);
        }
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
