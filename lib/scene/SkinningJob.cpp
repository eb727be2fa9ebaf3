#include "scene/SkinningJob.hpp"

#include "platform/core/Exceptions.hpp"
#include "platform/core/Format.hpp"

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

namespace velodra {

namespace {

const float* PositionAt(const float* ABase, std::size_t AStride, std::int32_t AVertex) {
    return reinterpret_cast<const float*>(reinterpret_cast<const char*>(ABase) +
                                          static_cast<std::size_t>(AVertex) * AStride);
}

float* PositionAt(float* ABase, std::size_t AStride, std::int32_t AVertex) {
    return reinterpret_cast<float*>(reinterpret_cast<char*>(ABase) + static_cast<std::size_t>(AVertex) * AStride);
}

// A stride must step over a whole position and keep the floats aligned.
bool StrideFits(std::size_t AStride) {
    return AStride >= 3 * sizeof(float) && AStride % alignof(float) == 0;
}

// Point times matrix as the framework does it: divided by the resulting w unless that is near 0.
void TransformPoint(float& AX, float& AY, float& AZ, const TMatrix3D& M) {
    float r[4];
    for (int c = 0; c < 4; ++c) r[c] = AX * M.M[0][c] + AY * M.M[1][c] + AZ * M.M[2][c] + M.M[3][c];
    if (std::fabs(r[3]) > 0.0001f) {
        AX = r[0] / r[3];
        AY = r[1] / r[3];
        AZ = r[2] / r[3];
    } else {
        AX = r[0];
        AY = r[1];
        AZ = r[2];
    }
}

} // namespace

bool TSkinningJob::Validate(std::string* AError) const {
    const auto fail = [AError](const std::string& AReason) {
        if (AError) *AError = AReason;
        return false;
    };
    if (VertexCount < 0) return fail(Format("skinning job - negative vertex count %d", VertexCount));
    if (InfluenceStride < 0 || InfluenceStride > MaxInfluences)
        return fail(Format("skinning job - %d influences per vertex, at most %d allowed", InfluenceStride, MaxInfluences));
    if (JointMatrixCount < 0) return fail(Format("skinning job - negative joint matrix count %d", JointMatrixCount));
    if (VertexCount == 0) return true;
    if (!BindPositions || !OutputPositions) return fail("skinning job - bind or output positions missing");
    if (!StrideFits(BindStride) || !StrideFits(OutputStride))
        return fail(Format("skinning job - position strides %d / %d must be a multiple of 4 and at least 12",
                           static_cast<std::int64_t>(BindStride), static_cast<std::int64_t>(OutputStride)));
    if (InfluenceStride == 0) return true;
    if (!JointIndices || !Weights) return fail("skinning job - joint indices or weights missing");
    if (JointMatrixCount > 0 && !JointMatrices) return fail("skinning job - joint matrices missing");
    // One pass of maxima (vectorises) first; the offending entry is searched only on failure.
    const std::size_t entries = static_cast<std::size_t>(VertexCount) * static_cast<std::size_t>(InfluenceStride);
    std::int32_t highest = EmptyJoint;
    for (std::size_t i = 0; i < entries; ++i) highest = std::max(highest, JointIndices[i]);
    if (highest < JointMatrixCount) return true;
    const std::size_t bad = static_cast<std::size_t>(
        std::find_if(JointIndices, JointIndices + entries, [this](std::int32_t AIndex) { return AIndex >= JointMatrixCount; }) -
        JointIndices);
    return fail(Format("skinning job - vertex %d refers to joint matrix %d of %d",
                       static_cast<std::int64_t>(bad / static_cast<std::size_t>(InfluenceStride)), JointIndices[bad],
                       JointMatrixCount));
}

void TSkinningJob::Run() const {
    std::string error;
    if (!Validate(&error)) throw EArgumentOutOfRangeException(error);
    RunRange(0, VertexCount);
}

void TSkinningJob::RunParallel(std::int32_t AThreads) const {
    std::string error;
    if (!Validate(&error)) throw EArgumentOutOfRangeException(error);
    const std::int32_t threads = std::clamp(AThreads, 1, std::max(VertexCount, 1));
    std::vector<std::jthread> workers;
    workers.reserve(static_cast<std::size_t>(threads - 1));
    const auto rangeStart = [this, threads](std::int32_t APart) {
        return static_cast<std::int32_t>(static_cast<std::int64_t>(VertexCount) * APart / threads);
    };
    for (std::int32_t part = 1; part < threads; ++part)
        workers.emplace_back([this, first = rangeStart(part), end = rangeStart(part + 1)] { RunRange(first, end); });
    RunRange(0, rangeStart(1));
}

void TSkinningJob::RunRange(std::int32_t AFirst, std::int32_t AEnd) const {
    const std::size_t stride = static_cast<std::size_t>(InfluenceStride);
    // Unsigned, so that one compare skips empty entries (negative) and could never index past the end.
    const auto matrixCount = static_cast<std::uint32_t>(JointMatrixCount);
    for (std::int32_t v = AFirst; v < AEnd; ++v) {
        const float* bind = PositionAt(BindPositions, BindStride, v);
        const float px = bind[0], py = bind[1], pz = bind[2];
        const std::int32_t* joints = JointIndices + static_cast<std::size_t>(v) * stride;
        const float* weights = Weights + static_cast<std::size_t>(v) * stride;
        // Four lanes side by side: the compiler turns each line into one vector operation.
        float a[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        float weightSum = 0.0f;
        for (std::size_t k = 0; k < stride; ++k) {
            const float w = weights[k];
            weightSum += w;
            const auto joint = static_cast<std::uint32_t>(joints[k]);
            if (joint >= matrixCount) continue;
            const float(*m)[4] = JointMatrices[joint].M;
            for (int c = 0; c < 4; ++c) a[c] += w * (px * m[0][c] + py * m[1][c] + pz * m[2][c] + m[3][c]);
        }
        float qx = a[0], qy = a[1], qz = a[2];
        if (std::fabs(a[3]) > 0.0001f) {
            qx /= a[3];
            qy /= a[3];
            qz /= a[3];
        }
        const float keep = 1.0f - weightSum;
        float rx = px * keep + qx, ry = py * keep + qy, rz = pz * keep + qz;
        if (Transform) TransformPoint(rx, ry, rz, *Transform);
        float* out = PositionAt(OutputPositions, OutputStride, v);
        out[0] = rx;
        out[1] = ry;
        out[2] = rz;
    }
}

} // namespace velodra
