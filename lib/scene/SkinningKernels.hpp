#pragma once
// The loops behind TSkinningJob, one per instruction set. Each skins vertices [AFirst, AEnd) of a
// job whose arrays, strides and counts have been checked, skips a joint index past the matrices like
// an empty entry and returns the first vertex that had one (or -1).
#include "scene/SkinningJob.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace velodra::skinning {

std::int32_t SkinPortable(const TSkinningJob& AJob, std::int32_t AFirst, std::int32_t AEnd);

// x86-64 processors with AVX2 and FMA; elsewhere not available and never called.
bool Avx2Available();
std::int32_t SkinAvx2(const TSkinningJob& AJob, std::int32_t AFirst, std::int32_t AEnd);

// The job's arrays and strides held by value in the loop: as far as the compiler knows, the output
// stores could change the job itself, so reading its fields would repeat at every vertex.
struct TJobArrays {
    explicit TJobArrays(const TSkinningJob& AJob)
        : Matrices(AJob.JointMatrices), MatrixCount(static_cast<std::uint32_t>(AJob.JointMatrixCount)),
          BindBase(reinterpret_cast<const char*>(AJob.BindPositions)),
          OutputBase(reinterpret_cast<char*>(AJob.OutputPositions)), BindStride(AJob.BindStride),
          OutputStride(AJob.OutputStride), Joints(AJob.JointIndices), Weights(AJob.Weights), Transform(AJob.Transform) {}

    const float* BindAt(std::int32_t AVertex) const {
        return reinterpret_cast<const float*>(BindBase + static_cast<std::size_t>(AVertex) * BindStride);
    }
    float* OutputAt(std::int32_t AVertex) const {
        return reinterpret_cast<float*>(OutputBase + static_cast<std::size_t>(AVertex) * OutputStride);
    }

    const TMatrix3D* Matrices;
    // Unsigned, so that one compare catches empty entries (negative) and indices past the end.
    std::uint32_t MatrixCount;
    const char* BindBase;
    char* OutputBase;
    std::size_t BindStride, OutputStride;
    const std::int32_t* Joints;
    const float* Weights;
    const TMatrix3D* Transform;
};

// Calls ALoop<N>::Run(AJob, AFirst, AEnd) with the job's influence count N fixed for the usual counts
// (1 to 4, so that the compiler unrolls the influences) and 0 (the count read at run time) for others.
template <template <std::size_t> class ALoop>
std::int32_t ForInfluenceCount(const TSkinningJob& AJob, std::int32_t AFirst, std::int32_t AEnd) {
    switch (AJob.InfluenceStride) {
    case 1: return ALoop<1>::Run(AJob, AFirst, AEnd);
    case 2: return ALoop<2>::Run(AJob, AFirst, AEnd);
    case 3: return ALoop<3>::Run(AJob, AFirst, AEnd);
    case 4: return ALoop<4>::Run(AJob, AFirst, AEnd);
    default: return ALoop<0>::Run(AJob, AFirst, AEnd);
    }
}

// Point times matrix as the framework does it: divided by the resulting w unless that is near 0.
[[gnu::always_inline]] inline void TransformPoint(float& AX, float& AY, float& AZ, const TMatrix3D& M) {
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

} // namespace velodra::skinning
