#pragma once
// TSkinningJob: moves bind-pose vertex positions by their weighted joint matrices (linear blend
// skinning on the CPU). Plain data over flat arrays: the armature resolves its joints to matrix
// indices once (SkinningInfluences.hpp) and fills a job per mesh and frame; Run allocates nothing
// and looks nothing up (RunParallel only starts its threads).
//
// Per vertex, with bind position p, influences (index j_k, weight w_k) and matrices M:
//   A = sum over k of w_k * ((p, 1) x M[j_k])      four components; an empty entry (j_k < 0)
//   W = sum over k of w_k                          counts in W and adds nothing to A
//   Q = A.xyz / A.w, or A.xyz when |A.w| <= 0.0001
//   P = p * (1 - W) + Q, then P x X when an extra transform X is given (as a point)
// Weights are taken as they are: a sum other than 1 leaves p * (1 - W) in the result. The full 4x4
// product is kept, so the result holds for any matrix, affine or not.
//
// Directions (normals, tangents, binormals), when given, turn with the same blend's linear part
//   L = (1 - W) * I + sum over k of w_k * (the upper 3x3 of M[j_k]), then times X's upper 3x3
// and are normalised again; one that comes out of zero length keeps its bind value. Tangents and
// binormals are turned by L. Normals are turned by L's inverse transpose (its cofactor matrix,
// signed by its determinant, which needs no division), or by L itself when every matrix's upper
// 3x3 is a rotation times a uniform scale: exact for a single influence, the usual approximation
// for a blend, and much cheaper. The loops themselves live in SkinningPortable.cpp and
// SkinningAvx2.cpp.
#include "platform/math/Matrix3D.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

namespace velodra {

// The loop that skins the vertices. Auto takes the widest one the processor has; tests and
// benchmarks name one to compare them.
enum class TSkinningKernel {
    Auto,
    Portable, // four lanes, one product per influence; any processor
    Avx2,     // eight lanes, the influences' matrices blended first; x86-64 with AVX2 and FMA
};

// Three floats per vertex in, three out, each stride bytes apart; no Bind: not skinned.
struct TSkinningDirections {
    const float* Bind = nullptr;
    std::size_t BindStride = 3 * sizeof(float);
    float* Output = nullptr;
    std::size_t OutputStride = 3 * sizeof(float);

    bool Used() const { return Bind != nullptr; }
};

struct TSkinningJob {
    // A vertex takes at most this many joints.
    static constexpr std::int32_t MaxInfluences = 16;
    // The joint index of an empty entry: its weight counts, it moves nothing.
    static constexpr std::int32_t EmptyJoint = -1;

    std::int32_t VertexCount = 0;

    // Influence slots per vertex (0 ... MaxInfluences): vertex v owns entries
    // [v * InfluenceStride, (v + 1) * InfluenceStride) of JointIndices and Weights. A vertex with
    // fewer joints fills its remaining slots with EmptyJoint and weight 0.
    std::int32_t InfluenceStride = 0;
    const std::int32_t* JointIndices = nullptr;
    const float* Weights = nullptr;

    const TMatrix3D* JointMatrices = nullptr;
    std::int32_t JointMatrixCount = 0;

    // Three floats per vertex, BindStride bytes apart (12 when packed).
    const float* BindPositions = nullptr;
    std::size_t BindStride = 3 * sizeof(float);
    // Three floats per vertex, OutputStride bytes apart: 12 when packed, the record size when they
    // are the position field of a vertex buffer (the record's other bytes are left alone).
    float* OutputPositions = nullptr;
    std::size_t OutputStride = 3 * sizeof(float);

    // Applied to every result as a point; null for none.
    const TMatrix3D* Transform = nullptr;

    // Directions turned with the skin; each optional.
    TSkinningDirections Normals, Tangents, Binormals;
    bool HasDirections() const { return Normals.Used() || Tangents.Used() || Binormals.Used(); }

    TSkinningKernel Kernel = TSkinningKernel::Auto;
    // Whether this processor runs AKernel (Auto and Portable always).
    static bool KernelAvailable(TSkinningKernel AKernel);

    // Whether Run will succeed; on failure AError (when given) receives the reason. Reads every joint
    // index once: call it where the influences are built, not every frame.
    bool Validate(std::string* AError = nullptr) const;
    // Skins every vertex. A job with missing arrays, bad strides, too many influences or a kernel
    // this processor lacks raises
    // EArgumentOutOfRangeException and writes nothing. A joint index past the matrices is never read:
    // it is skipped like an empty entry while the vertices are skinned, and the same exception (the
    // first such vertex) follows once they are all written.
    void Run() const;
    // As Run, with the vertices split into AThreads ranges run side by side (this thread takes one).
    void RunParallel(std::int32_t AThreads) const;
    // Skins vertices [AFirst, AEnd) of a job whose arrays and strides are sound; returns the first
    // vertex there that refers past the matrices, or -1.
    std::int32_t RunRange(std::int32_t AFirst, std::int32_t AEnd) const;

private:
    // Empty when arrays, strides and counts let Run go ahead.
    std::string StructureError() const;
    std::string JointIndexError(std::int32_t AVertex) const;
};

} // namespace velodra
