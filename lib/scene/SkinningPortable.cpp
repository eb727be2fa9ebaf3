// The skinning loop for any processor: each influence is one row-vector product kept in four lanes
// (a GCC/Clang vector type, SSE on x86-64), x, y, z and w side by side.
#include "scene/SkinningKernels.hpp"

#include <cstring>

namespace velodra::skinning {

namespace {

using TLanes = float __attribute__((vector_size(16)));

TLanes LoadLanes(const float* AFrom) {
    TLanes lanes;
    std::memcpy(&lanes, AFrom, sizeof(lanes));
    return lanes;
}

// AStride influences per vertex; 0 takes the job's count at run time.
template <std::size_t AStride>
struct TLoop {
    static std::int32_t Run(const TSkinningJob& AJob, std::int32_t AFirst, std::int32_t AEnd) {
        // Two loops, so that the one for positions alone carries nothing for directions.
        return AJob.HasDirections() ? RunWith<true>(AJob, AFirst, AEnd) : RunWith<false>(AJob, AFirst, AEnd);
    }

    template <bool ADirections>
    static std::int32_t RunWith(const TSkinningJob& AJob, std::int32_t AFirst, std::int32_t AEnd) {
        const std::size_t stride = AStride ? AStride : static_cast<std::size_t>(AJob.InfluenceStride);
        const TJobArrays job(AJob);
        const TDirectionTurner turner(AJob);
        std::int32_t firstBad = -1;
        for (std::int32_t v = AFirst; v < AEnd; ++v) {
            const float* bind = job.BindAt(v);
            const float px = bind[0], py = bind[1], pz = bind[2];
            // Broadcast once per vertex, not once per influence.
            const TLanes bx = {px, px, px, px}, by = {py, py, py, py}, bz = {pz, pz, pz, pz};
            const std::int32_t* joints = job.Joints + static_cast<std::size_t>(v) * stride;
            const float* weights = job.Weights + static_cast<std::size_t>(v) * stride;
            TLanes a = {0.0f, 0.0f, 0.0f, 0.0f};
            // The blend's linear part, only for directions.
            TLanes l0 = a, l1 = a, l2 = a;
            float weightSum = 0.0f;
            for (std::size_t k = 0; k < stride; ++k) {
                const float w = weights[k];
                weightSum += w;
                const auto joint = static_cast<std::uint32_t>(joints[k]);
                if (joint >= job.MatrixCount) {
                    if (joints[k] >= 0 && firstBad < 0) firstBad = v;
                    continue;
                }
                const float(*m)[4] = job.Matrices[joint].M;
                a += w * (bx * LoadLanes(m[0]) + by * LoadLanes(m[1]) + bz * LoadLanes(m[2]) + LoadLanes(m[3]));
                if constexpr (ADirections) {
                    l0 += w * LoadLanes(m[0]);
                    l1 += w * LoadLanes(m[1]);
                    l2 += w * LoadLanes(m[2]);
                }
            }
            // One division of all four lanes by A.w: the same quotients as three divisions.
            const float aw = a[3];
            if (std::fabs(aw) > 0.0001f) a /= aw;
            const float keep = 1.0f - weightSum;
            float rx = px * keep + a[0], ry = py * keep + a[1], rz = pz * keep + a[2];
            if (job.Transform) TransformPoint(rx, ry, rz, *job.Transform);
            float* out = job.OutputAt(v);
            out[0] = rx;
            out[1] = ry;
            out[2] = rz;
            if constexpr (ADirections) {
                TLinear linear = {{l0[0] + keep, l0[1], l0[2]}, {l1[0], l1[1] + keep, l1[2]}, {l2[0], l2[1], l2[2] + keep}};
                turner.Turn(v, linear);
            }
        }
        return firstBad;
    }
};

} // namespace

std::int32_t SkinPortable(const TSkinningJob& AJob, std::int32_t AFirst, std::int32_t AEnd) {
    return ForInfluenceCount<TLoop>(AJob, AFirst, AEnd);
}

} // namespace velodra::skinning
