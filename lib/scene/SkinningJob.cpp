#include "scene/SkinningJob.hpp"

#include "platform/core/Exceptions.hpp"
#include "platform/core/Format.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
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

// Four floats in one SSE register (a GCC/Clang vector type): a row of a matrix, or the accumulator.
using TLanes = float __attribute__((vector_size(16)));

TLanes LoadLanes(const float* AFrom) {
    TLanes lanes;
    std::memcpy(&lanes, AFrom, sizeof(lanes));
    return lanes;
}

// Vertices [AFirst, AEnd) with AStride influence slots each; a fixed AStride lets the compiler unroll
// the influences, 0 takes the job's stride at run time. Returns the first vertex with a joint index
// past the matrices (skipped like an empty entry), or -1.
template <std::size_t AStride>
[[gnu::always_inline]] inline std::int32_t SkinVertices(const TSkinningJob& AJob, std::int32_t AFirst, std::int32_t AEnd) {
    const std::size_t stride = AStride ? AStride : static_cast<std::size_t>(AJob.InfluenceStride);
    // Unsigned, so that one compare catches empty entries (negative) and indices past the end.
    const auto matrixCount = static_cast<std::uint32_t>(AJob.JointMatrixCount);
    const TMatrix3D* matrices = AJob.JointMatrices;
    std::int32_t firstBad = -1;
    for (std::int32_t v = AFirst; v < AEnd; ++v) {
        const float* bind = PositionAt(AJob.BindPositions, AJob.BindStride, v);
        const float px = bind[0], py = bind[1], pz = bind[2];
        const std::int32_t* joints = AJob.JointIndices + static_cast<std::size_t>(v) * stride;
        const float* weights = AJob.Weights + static_cast<std::size_t>(v) * stride;
        TLanes a = {0.0f, 0.0f, 0.0f, 0.0f};
        float weightSum = 0.0f;
        for (std::size_t k = 0; k < stride; ++k) {
            const float w = weights[k];
            weightSum += w;
            const auto joint = static_cast<std::uint32_t>(joints[k]);
            if (joint >= matrixCount) {
                if (joints[k] >= 0 && firstBad < 0) firstBad = v;
                continue;
            }
            const float(*m)[4] = matrices[joint].M;
            const TLanes moved = px * LoadLanes(m[0]) + py * LoadLanes(m[1]) + pz * LoadLanes(m[2]) + LoadLanes(m[3]);
            a += w * moved;
        }
        // One division of all four lanes by A.w: the same quotients as three divisions.
        const float aw = a[3];
        if (std::fabs(aw) > 0.0001f) a /= aw;
        const float keep = 1.0f - weightSum;
        float rx = px * keep + a[0], ry = py * keep + a[1], rz = pz * keep + a[2];
        if (AJob.Transform) TransformPoint(rx, ry, rz, *AJob.Transform);
        float* out = PositionAt(AJob.OutputPositions, AJob.OutputStride, v);
        out[0] = rx;
        out[1] = ry;
        out[2] = rz;
    }
    return firstBad;
}

// x86-64 machines with AVX2 and FMA (most since 2013) take a clone of their own, picked when the
// program loads: fused multiply-adds make the influences about a fifth faster.
#if defined(__x86_64__) && defined(__GNUC__)
#define VELODRA_SKINNING_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define VELODRA_SKINNING_CLONES
#endif

VELODRA_SKINNING_CLONES std::int32_t SkinRange(const TSkinningJob& AJob, std::int32_t AFirst, std::int32_t AEnd) {
    switch (AJob.InfluenceStride) {
    case 1: return SkinVertices<1>(AJob, AFirst, AEnd);
    case 2: return SkinVertices<2>(AJob, AFirst, AEnd);
    case 3: return SkinVertices<3>(AJob, AFirst, AEnd);
    case 4: return SkinVertices<4>(AJob, AFirst, AEnd);
    default: return SkinVertices<0>(AJob, AFirst, AEnd);
    }
}

} // namespace

std::string TSkinningJob::StructureError() const {
    if (VertexCount < 0) return Format("skinning job - negative vertex count %d", VertexCount);
    if (InfluenceStride < 0 || InfluenceStride > MaxInfluences)
        return Format("skinning job - %d influences per vertex, at most %d allowed", InfluenceStride, MaxInfluences);
    if (JointMatrixCount < 0) return Format("skinning job - negative joint matrix count %d", JointMatrixCount);
    if (VertexCount == 0) return {};
    if (!BindPositions || !OutputPositions) return "skinning job - bind or output positions missing";
    if (!StrideFits(BindStride) || !StrideFits(OutputStride))
        return Format("skinning job - position strides %d / %d must be a multiple of 4 and at least 12",
                      static_cast<std::int64_t>(BindStride), static_cast<std::int64_t>(OutputStride));
    if (InfluenceStride == 0) return {};
    if (!JointIndices || !Weights) return "skinning job - joint indices or weights missing";
    if (JointMatrixCount > 0 && !JointMatrices) return "skinning job - joint matrices missing";
    return {};
}

std::string TSkinningJob::JointIndexError(std::int32_t AVertex) const {
    const std::int32_t* joints = JointIndices + static_cast<std::size_t>(AVertex) * static_cast<std::size_t>(InfluenceStride);
    const std::int32_t bad = *std::max_element(joints, joints + InfluenceStride);
    return Format("skinning job - vertex %d refers to joint matrix %d of %d", AVertex, bad, JointMatrixCount);
}

bool TSkinningJob::Validate(std::string* AError) const {
    std::string error = StructureError();
    if (error.empty() && InfluenceStride > 0) {
        // One pass of maxima (it vectorises); the offending vertex is searched only on failure.
        const std::size_t entries = static_cast<std::size_t>(VertexCount) * static_cast<std::size_t>(InfluenceStride);
        std::int32_t highest = EmptyJoint;
        for (std::size_t i = 0; i < entries; ++i) highest = std::max(highest, JointIndices[i]);
        if (highest >= JointMatrixCount) {
            const std::int32_t* bad = std::find_if(JointIndices, JointIndices + entries,
                                                   [this](std::int32_t AIndex) { return AIndex >= JointMatrixCount; });
            error = JointIndexError(static_cast<std::int32_t>(static_cast<std::size_t>(bad - JointIndices) /
                                                              static_cast<std::size_t>(InfluenceStride)));
        }
    }
    if (AError) *AError = error;
    return error.empty();
}

void TSkinningJob::Run() const {
    if (const std::string error = StructureError(); !error.empty()) throw EArgumentOutOfRangeException(error);
    if (const std::int32_t bad = RunRange(0, VertexCount); bad >= 0)
        throw EArgumentOutOfRangeException(JointIndexError(bad));
}

void TSkinningJob::RunParallel(std::int32_t AThreads) const {
    if (const std::string error = StructureError(); !error.empty()) throw EArgumentOutOfRangeException(error);
    const std::int32_t threads = std::clamp(AThreads, 1, std::max(VertexCount, 1));
    const auto rangeStart = [this, threads](std::int32_t APart) {
        return static_cast<std::int32_t>(static_cast<std::int64_t>(VertexCount) * APart / threads);
    };
    std::vector<std::int32_t> bad(static_cast<std::size_t>(threads), -1);
    {
        std::vector<std::jthread> workers;
        workers.reserve(static_cast<std::size_t>(threads - 1));
        for (std::int32_t part = 1; part < threads; ++part) {
            workers.emplace_back([this, &bad, part, first = rangeStart(part), end = rangeStart(part + 1)] {
                bad[static_cast<std::size_t>(part)] = RunRange(first, end);
            });
        }
        bad[0] = RunRange(0, rangeStart(1));
    }
    // The first part with a bad index holds the lowest bad vertex.
    for (std::int32_t vertex : bad)
        if (vertex >= 0) throw EArgumentOutOfRangeException(JointIndexError(vertex));
}

std::int32_t TSkinningJob::RunRange(std::int32_t AFirst, std::int32_t AEnd) const {
    return SkinRange(*this, AFirst, AEnd);
}

} // namespace velodra
