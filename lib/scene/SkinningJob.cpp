/*
 * Checks a skinning job and runs it, alone or split across threads. StructureError rejects bad
 * counts, missing arrays, bad strides or an absent kernel before any vertex is written. Validate
 * adds one pass over the joint indices. Run and RunParallel skip that pass: RunRange picks the
 * AVX2 or portable loop, which skips an index past the matrices and reports its vertex, and the
 * exception is raised only after every vertex is written. UniformScaleMatrices decides whether
 * normals may turn by the blend's linear part.
 */
#include "scene/SkinningJob.hpp"

#include "scene/SkinningKernels.hpp"

#include "platform/core/Exceptions.hpp"
#include "platform/core/Format.hpp"

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

namespace velodra {

namespace {

// A stride must step over a whole position and keep the floats aligned.
bool StrideFits(std::size_t AStride) {
    // Example: 12 (packed) or 32 pass; 8 is too short and 14 misaligns the floats.
    return AStride >= 3 * sizeof(float) && AStride % alignof(float) == 0;
}

} // namespace

namespace skinning {

bool UniformScaleMatrices(const TSkinningJob& AJob) {
    const auto uniform = [](const TMatrix3D& M) {
        const auto dot = [&M](int A, int B) { return M.M[A][0] * M.M[B][0] + M.M[A][1] * M.M[B][1] + M.M[A][2] * M.M[B][2]; };
        const float s = dot(0, 0);
        // The tolerance scales with the squared row length, so a matrix scaled by 2 (s = 4) is
        // judged with tolerance 4e-4, just as one of scale 1 is with 1e-4.
        const float tolerance = 1e-4f * s;
        // s > 0 rejects a zero row, and a NaN fails every comparison here.
        return s > 0.0f && std::fabs(dot(1, 1) - s) <= tolerance && std::fabs(dot(2, 2) - s) <= tolerance &&
               std::fabs(dot(0, 1)) <= tolerance && std::fabs(dot(0, 2)) <= tolerance && std::fabs(dot(1, 2)) <= tolerance;
    };
    // The transform is appended to L, so it must be uniform too.
    if (AJob.Transform && !uniform(*AJob.Transform)) return false;
    for (std::int32_t j = 0; j < AJob.JointMatrixCount; ++j)
        if (!uniform(AJob.JointMatrices[j])) return false;
    return true;
}

} // namespace skinning

bool TSkinningJob::KernelAvailable(TSkinningKernel AKernel) {
    // Auto and Portable always pass.
    return AKernel != TSkinningKernel::Avx2 || skinning::Avx2Available();
}

std::string TSkinningJob::StructureError() const {
    if (VertexCount < 0) return Format("skinning job - negative vertex count %d", VertexCount);
    if (InfluenceStride < 0 || InfluenceStride > MaxInfluences)
        return Format("skinning job - %d influences per vertex, at most %d allowed", InfluenceStride, MaxInfluences);
    if (JointMatrixCount < 0) return Format("skinning job - negative joint matrix count %d", JointMatrixCount);
    // A job with no vertices needs no arrays, no stride checks and no kernel check.
    if (VertexCount == 0) return {};
    if (!BindPositions || !OutputPositions) return "skinning job - bind or output positions missing";
    if (!StrideFits(BindStride) || !StrideFits(OutputStride))
        return Format("skinning job - position strides %d / %d must be a multiple of 4 and at least 12",
                      static_cast<std::int64_t>(BindStride), static_cast<std::int64_t>(OutputStride));
    for (const auto& [directions, name] : {std::pair{&Normals, "normals"}, std::pair{&Tangents, "tangents"},
                                           std::pair{&Binormals, "binormals"}}) {
        if (!directions->Used()) continue;
        if (!directions->Output) return Format("skinning job - bind %s without output", name);
        if (!StrideFits(directions->BindStride) || !StrideFits(directions->OutputStride))
            return Format("skinning job - %s strides %d / %d must be a multiple of 4 and at least 12", name,
                          static_cast<std::int64_t>(directions->BindStride),
                          static_cast<std::int64_t>(directions->OutputStride));
    }
    if (!KernelAvailable(Kernel)) return "skinning job - the AVX2 kernel needs a processor with AVX2 and FMA";
    // With no influences W is 0, so every vertex keeps its bind position (then the transform), and
    // indices and weights may be null.
    if (InfluenceStride == 0) return {};
    if (!JointIndices || !Weights) return "skinning job - joint indices or weights missing";
    // With zero matrices, a null pointer is allowed: every entry is then skipped like an empty
    // one.
    if (JointMatrixCount > 0 && !JointMatrices) return "skinning job - joint matrices missing";
    return {};
}

std::string TSkinningJob::JointIndexError(std::int32_t AVertex) const {
    const std::int32_t* joints = JointIndices + static_cast<std::size_t>(AVertex) * static_cast<std::size_t>(InfluenceStride);
    // The caller has found an index at or past JointMatrixCount in this vertex, so the vertex's
    // highest index is one that is out of range.
    const std::int32_t bad = *std::max_element(joints, joints + InfluenceStride);
    return Format("skinning job - vertex %d refers to joint matrix %d of %d", AVertex, bad, JointMatrixCount);
}

bool TSkinningJob::Validate(std::string* AError) const {
    std::string error = StructureError();
    if (error.empty() && InfluenceStride > 0) {
        // One pass of maxima (it vectorises); the offending vertex is searched only on failure.
        const std::size_t entries = static_cast<std::size_t>(VertexCount) * static_cast<std::size_t>(InfluenceStride);
        // Starting at EmptyJoint means a job made only of empty entries gives -1, which passes
        // even with zero matrices.
        std::int32_t highest = EmptyJoint;
        for (std::size_t i = 0; i < entries; ++i) highest = std::max(highest, JointIndices[i]);
        if (highest >= JointMatrixCount) {
            const std::int32_t* bad = std::find_if(JointIndices, JointIndices + entries,
                                                   [this](std::int32_t AIndex) { return AIndex >= JointMatrixCount; });
            // The entry offset divided by the stride gives the vertex. Example: stride 4, entry 9,
            // vertex 2.
            error = JointIndexError(static_cast<std::int32_t>(static_cast<std::size_t>(bad - JointIndices) /
                                                              static_cast<std::size_t>(InfluenceStride)));
        }
    }
    // On success AError receives an empty string.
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
    // Example: 10 vertices on 16 threads gives 10 threads. max(VertexCount, 1) keeps the upper
    // bound at least 1 when there are no vertices.
    const std::int32_t threads = std::clamp(AThreads, 1, std::max(VertexCount, 1));
    const auto rangeStart = [this, threads](std::int32_t APart) {
        // The 64-bit product cannot overflow. Example: 10 vertices in 3 parts start at 0, 3 and 6,
        // and the last part ends at 10.
        return static_cast<std::int32_t>(static_cast<std::int64_t>(VertexCount) * APart / threads);
    };
    // Each part writes only its own slot, so the threads share no result.
    std::vector<std::int32_t> bad(static_cast<std::size_t>(threads), -1);
    {
        // The jthreads join when this block ends, so every slot of bad is final after it.
        std::vector<std::jthread> workers;
        workers.reserve(static_cast<std::size_t>(threads - 1));
        for (std::int32_t part = 1; part < threads; ++part) {
            workers.emplace_back([this, &bad, part, first = rangeStart(part), end = rangeStart(part + 1)] {
                bad[static_cast<std::size_t>(part)] = RunRange(first, end);
            });
        }
        // This thread runs part 0 while the workers run the rest.
        bad[0] = RunRange(0, rangeStart(1));
    }
    // The first part with a bad index holds the lowest bad vertex.
    for (std::int32_t vertex : bad)
        if (vertex >= 0) throw EArgumentOutOfRangeException(JointIndexError(vertex));
}

std::int32_t TSkinningJob::RunRange(std::int32_t AFirst, std::int32_t AEnd) const {
    // An explicit Avx2 has already passed KernelAvailable in StructureError; Auto checks the
    // processor on each call.
    const bool wide = Kernel == TSkinningKernel::Avx2 || (Kernel == TSkinningKernel::Auto && skinning::Avx2Available());
    return wide ? skinning::SkinAvx2(*this, AFirst, AEnd) : skinning::SkinPortable(*this, AFirst, AEnd);
}

} // namespace velodra
