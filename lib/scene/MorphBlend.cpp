/*
 * Blends the morph targets of one mesh into flat position, normal and tangent arrays and writes
 * the results back into interleaved vertex records. The constructor gathers the base attributes
 * from the vertex buffer into arrays of three floats per vertex. SetWeights records the weights,
 * Update blends only when they differ from those used last time, and WriteTo scatters the results
 * back into each record, restoring unit length for directions. Normals and tangents are gathered
 * only when a target displaces them, so otherwise their arrays stay empty and every later step
 * skips them.
 */
#include "scene/MorphBlend.hpp"

#include "platform/gfx/VertexBuffer.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace velodra {

namespace {

using TDisplacements = std::vector<float> TMorphTargetDef::*;

// Three floats per vertex of one element of the records.
std::vector<float> GatherElement(const TVertexBuffer& AVertices, TVertexFormat AElement) {
    const auto count = static_cast<std::size_t>(AVertices.Length());
    std::vector<float> values(3 * count);
    // The element's first record starts at its offset, and each following one is VertexSize bytes
    // further on; 12 bytes is the three floats copied per vertex.
    const std::uint8_t* element = AVertices.Buffer() + AVertices.ElementOffset(AElement);
    for (std::size_t v = 0; v < count; ++v, element += AVertices.VertexSize()) std::memcpy(&values[3 * v], element, 12);
    return values;
}

// AOut[i] += AWeight x AValues[i]: the dense pass, which the compiler vectorises.
void AddDense(float* __restrict AOut, const float* __restrict AValues, float AWeight, std::size_t ACount) {
    for (std::size_t i = 0; i < ACount; ++i) AOut[i] += AWeight * AValues[i];
}

// Entry k moves vertex AVertices[k], and its values are three floats per entry rather than per
// vertex; for example, entry 2 naming vertex 7 adds values[6..8] to AOut[21..23].
void AddSparse(float* __restrict AOut, const std::uint32_t* AVertices, const float* __restrict AValues, float AWeight,
               std::size_t AEntries) {
    for (std::size_t k = 0; k < AEntries; ++k) {
        float* out = AOut + 3 * static_cast<std::size_t>(AVertices[k]);
        const float* value = AValues + 3 * k;
        out[0] += AWeight * value[0];
        out[1] += AWeight * value[1];
        out[2] += AWeight * value[2];
    }
}

bool AnyTargetDisplaces(const TMorphTargets& ATargets, TDisplacements AValues) {
    // A target displaces an attribute when its array for that attribute is not empty.
    return std::any_of(ATargets.Targets.begin(), ATargets.Targets.end(),
                       [&](const TMorphTargetDef& ATarget) { return !(ATarget.*AValues).empty(); });
}

// Writes three floats per vertex into the element's place of every record, as unit vectors when
// ANormalize (a zero vector stays as it is).
void Scatter(const std::vector<float>& AValues, TVertexBuffer& AVertices, TVertexFormat AElement, bool ANormalize) {
    if (AValues.empty() || !AVertices.HasElement(AElement)) return;
    std::uint8_t* element = AVertices.Buffer() + AVertices.ElementOffset(AElement);
    const std::size_t stride = AVertices.VertexSize();
    // The count is taken from the arrays, which is why WriteTo first checks that the buffer has
    // the blender's vertex count.
    const std::size_t count = AValues.size() / 3;
    for (std::size_t v = 0; v < count; ++v, element += stride) {
        float value[3] = {AValues[3 * v], AValues[3 * v + 1], AValues[3 * v + 2]};
        if (ANormalize) {
            const float length = std::sqrt(value[0] * value[0] + value[1] * value[1] + value[2] * value[2]);
            // A zero-length vector would divide by zero, so it is written unchanged.
            if (length > 0.0f)
                for (float& c : value) c /= length;
        }
        std::memcpy(element, value, 12);
    }
}

} // namespace

TMorphBlender::TMorphBlender(const TMorphTargets& ATargets, const TVertexBuffer& ABase, const std::string& AMesh)
    : FTargets(ATargets), FVertexCount(static_cast<std::int32_t>(ABase.Length())) {
    // The targets are checked before anything is gathered, so a misfit raises with no arrays
    // built.
    ATargets.Check(ABase.Length(), AMesh);
    if (ABase.HasElement(TVertexFormat::Vertex)) FBasePositions = GatherElement(ABase, TVertexFormat::Vertex);
    else FBasePositions.assign(3 * static_cast<std::size_t>(FVertexCount), 0.0f);
    if (ABase.HasElement(TVertexFormat::Normal) && AnyTargetDisplaces(ATargets, &TMorphTargetDef::Normals))
        FBaseNormals = GatherElement(ABase, TVertexFormat::Normal);
    if (ABase.HasElement(TVertexFormat::Tangent) && AnyTargetDisplaces(ATargets, &TMorphTargetDef::Tangents))
        FBaseTangents = GatherElement(ABase, TVertexFormat::Tangent);
    FPositions = FBasePositions;
    FNormals = FBaseNormals;
    FTangents = FBaseTangents;
    // What the arrays hold now: the base, which is what weights of 0 give.
    FBlendedWeights.assign(ATargets.Count(), 0.0f);
    FWeights = FBlendedWeights;
    SetWeights(ATargets.DefaultWeights);
}

bool TMorphBlender::SetWeights(std::span<const float> AWeights) {
    bool changed = false;
    for (std::size_t t = 0; t < FWeights.size(); ++t) {
        // A weight that is not a number would never compare equal and re-blend every frame.
        const float weight = t < AWeights.size() && std::isfinite(AWeights[t]) ? AWeights[t] : 0.0f;
        changed = changed || weight != FWeights[t];
        FWeights[t] = weight;
    }
    return changed;
}

bool TMorphBlender::Update() {
    // The whole weight list is compared exactly, so even the smallest change to one weight
    // triggers a full blend.
    if (FWeights == FBlendedWeights) return false;
    const std::size_t vertices = static_cast<std::size_t>(FVertexCount);
    const auto blend = [&](const std::vector<float>& ABase, std::vector<float>& AOut, TDisplacements AValues) {
        if (ABase.empty()) return;
        // Each output array is already the size of its base, so copying into it needs no
        // allocation.
        std::memcpy(AOut.data(), ABase.data(), ABase.size() * sizeof(float));
        for (std::size_t t = 0; t < FTargets.Targets.size(); ++t) {
            const float weight = FWeights[t];
            const TMorphTargetDef& target = FTargets.Targets[t];
            const std::vector<float>& values = target.*AValues;
            // A target changed since the blender was made (which the mesh must be reloaded for) is
            // passed over rather than read beyond.
            if (weight == 0.0f || values.size() != 3 * target.Entries(vertices)) continue;
            if (target.Sparse) AddSparse(AOut.data(), target.Vertices.data(), values.data(), weight, target.Vertices.size());
            else AddDense(AOut.data(), values.data(), weight, 3 * vertices);
        }
    };
    blend(FBasePositions, FPositions, &TMorphTargetDef::Positions);
    blend(FBaseNormals, FNormals, &TMorphTargetDef::Normals);
    blend(FBaseTangents, FTangents, &TMorphTargetDef::Tangents);
    FBlendedWeights = FWeights;
    // Whether the result is displaced is judged from the weights alone: any weight that is not 0
    // counts, even when the displacements cancel out.
    FDisplaced = std::any_of(FWeights.begin(), FWeights.end(), [](float AWeight) { return AWeight != 0.0f; });
    ++FBlendCount;
    return true;
}

void TMorphBlender::WriteTo(TVertexBuffer& AVertices) const {
    // A buffer with a different vertex count is left untouched, with no error.
    if (AVertices.Length() != FVertexCount) return;
    Scatter(FPositions, AVertices, TVertexFormat::Vertex, false);
    Scatter(FNormals, AVertices, TVertexFormat::Normal, true);
    Scatter(FTangents, AVertices, TVertexFormat::Tangent, true);
}

} // namespace velodra
