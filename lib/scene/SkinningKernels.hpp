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

// One stream of directions as the loop reads it.
struct TDirectionArrays {
    explicit TDirectionArrays(const TSkinningDirections& ADirections)
        : BindBase(reinterpret_cast<const char*>(ADirections.Bind)), OutputBase(reinterpret_cast<char*>(ADirections.Output)),
          BindStride(ADirections.BindStride), OutputStride(ADirections.OutputStride) {}

    const float* BindAt(std::int32_t AVertex) const {
        return reinterpret_cast<const float*>(BindBase + static_cast<std::size_t>(AVertex) * BindStride);
    }
    float* OutputAt(std::int32_t AVertex) const {
        return reinterpret_cast<float*>(OutputBase + static_cast<std::size_t>(AVertex) * OutputStride);
    }

    const char* BindBase;
    char* OutputBase;
    std::size_t BindStride, OutputStride;
};

// The rows of a 3x3 matrix (row vectors: v' = v x L).
using TLinear = float[3][3];

// Whether every joint matrix's upper 3x3 (and the transform's) is a rotation times a uniform scale:
// its rows orthogonal and of one length. Normals may then turn by the linear part itself.
bool UniformScaleMatrices(const TSkinningJob& AJob);

// The directions of one vertex, turned by the blended linear part AL of its skin (before the job's
// transform, which is applied here), and normalised.
class TDirectionTurner {
public:
    explicit TDirectionTurner(const TSkinningJob& AJob)
        : FNormals(AJob.Normals), FTangents(AJob.Tangents), FBinormals(AJob.Binormals),
          FHasNormals(AJob.Normals.Used()), FHasTangents(AJob.Tangents.Used()), FHasBinormals(AJob.Binormals.Used()),
          FNormalsByCofactor(FHasNormals && !UniformScaleMatrices(AJob)), FTransform(AJob.Transform) {
        for (const auto& [used, stream] : {std::pair{FHasNormals, &FNormals}, std::pair{FHasTangents, &FTangents},
                                          std::pair{FHasBinormals, &FBinormals}})
            if (used) FUsed[FUsedCount++] = stream;
    }

    [[gnu::always_inline]] inline void Turn(std::int32_t AVertex, TLinear& AL) const {
        if (FTransform) Append(AL, *FTransform);
        if (FHasTangents) Turned(FTangents.BindAt(AVertex), FTangents.OutputAt(AVertex), AL);
        if (FHasBinormals) Turned(FBinormals.BindAt(AVertex), FBinormals.OutputAt(AVertex), AL);
        if (!FHasNormals) return;
        if (!FNormalsByCofactor) {
            Turned(FNormals.BindAt(AVertex), FNormals.OutputAt(AVertex), AL);
            return;
        }
        TLinear cofactor;
        Cross(AL[1], AL[2], cofactor[0]);
        Cross(AL[2], AL[0], cofactor[1]);
        Cross(AL[0], AL[1], cofactor[2]);
        // L^-T = cofactor / det: the sign of det is all that a normalised result keeps of it.
        if (AL[0][0] * cofactor[0][0] + AL[0][1] * cofactor[0][1] + AL[0][2] * cofactor[0][2] < 0.0f)
            for (auto& row : cofactor)
                for (float& c : row) c = -c;
        Turned(FNormals.BindAt(AVertex), FNormals.OutputAt(AVertex), cofactor);
    }

    // Every stream turns by the blend's linear part as it is (no transform, no cofactor): a wide
    // loop may then turn them itself.
    bool ByLinearPartAlone() const { return !FTransform && !FNormalsByCofactor; }
    // The streams in use, for such a loop: the first StreamCount() of Streams().
    const TDirectionArrays* const* Streams() const { return FUsed; }
    int StreamCount() const { return FUsedCount; }

private:
    [[gnu::always_inline]] static inline void Cross(const float* A, const float* B, float* AOut) {
        AOut[0] = A[1] * B[2] - A[2] * B[1];
        AOut[1] = A[2] * B[0] - A[0] * B[2];
        AOut[2] = A[0] * B[1] - A[1] * B[0];
    }
    // AL := AL x (the upper 3x3 of M).
    static inline void Append(TLinear& AL, const TMatrix3D& M) {
        TLinear result;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) result[r][c] = AL[r][0] * M.M[0][c] + AL[r][1] * M.M[1][c] + AL[r][2] * M.M[2][c];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) AL[r][c] = result[r][c];
    }
    [[gnu::always_inline]] static inline void Turned(const float* ABind, float* AOut, const TLinear& AL) {
        const float x = ABind[0], y = ABind[1], z = ABind[2];
        const float rx = x * AL[0][0] + y * AL[1][0] + z * AL[2][0];
        const float ry = x * AL[0][1] + y * AL[1][1] + z * AL[2][1];
        const float rz = x * AL[0][2] + y * AL[1][2] + z * AL[2][2];
        const float length2 = rx * rx + ry * ry + rz * rz;
        // Collapsed, or not a number: the bind direction is the better guess.
        if (!(length2 > 1e-30f) || !std::isfinite(length2)) {
            AOut[0] = x;
            AOut[1] = y;
            AOut[2] = z;
            return;
        }
        const float scale = 1.0f / std::sqrt(length2);
        AOut[0] = rx * scale;
        AOut[1] = ry * scale;
        AOut[2] = rz * scale;
    }

    TDirectionArrays FNormals, FTangents, FBinormals;
    bool FHasNormals, FHasTangents, FHasBinormals, FNormalsByCofactor;
    const TMatrix3D* FTransform;
    const TDirectionArrays* FUsed[3] = {};
    int FUsedCount = 0;
};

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
