// The skinning loop for x86-64 processors with AVX2 and FMA (most since 2013). The influences'
// matrices are blended first and the point is moved once by the blend: rows 0-1 and rows 2-3 of a
// TMatrix3D lie side by side, so an influence costs two eight-lane multiply-adds that load the
// matrix themselves - half the loads and a quarter of the multiplies of one product per influence.
// Positions and weights are broadcast straight from memory, which keeps the shuffle port free.
// (p, 1) x sum(w_k M_k) equals sum(w_k (p, 1) x M_k) but for rounding; the two loops agree to the
// last few bits and both keep a bind pose with exact weights exact.
#include "scene/SkinningKernels.hpp"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define VELODRA_SKINNING_AVX2 1
#endif

namespace velodra::skinning {

#ifdef VELODRA_SKINNING_AVX2

namespace {

// ADirection (three floats) times the blend's linear part (rows 0-1 and 2-3 side by side, the
// identity's share already added), normalised into AOut; a direction that collapses keeps its bind
// value. Lane 3 of the product (the rows' fourth column) is never read.
__attribute__((target("avx2,fma"))) inline void TurnDirection(const float* ADirection, float* AOut, __m256 ALinear01,
                                                              __m256 ALinear23) {
    const __m256 xy = _mm256_blend_ps(_mm256_broadcast_ss(ADirection), _mm256_broadcast_ss(ADirection + 1), 0xF0);
    const __m256 z0 = _mm256_blend_ps(_mm256_broadcast_ss(ADirection + 2), _mm256_setzero_ps(), 0xF0);
    const __m256 halves = _mm256_fmadd_ps(xy, ALinear01, _mm256_mul_ps(z0, ALinear23));
    const __m128 turned = _mm_add_ps(_mm256_castps256_ps128(halves), _mm256_extractf128_ps(halves, 1));
    const __m128 squares = _mm_mul_ps(turned, turned);
    const __m128 length2 = _mm_add_ss(_mm_add_ss(squares, _mm_movehdup_ps(squares)), _mm_movehl_ps(squares, squares));
    const float l2 = _mm_cvtss_f32(length2);
    if (!(l2 > 1e-30f) || !std::isfinite(l2)) {
        AOut[0] = ADirection[0];
        AOut[1] = ADirection[1];
        AOut[2] = ADirection[2];
        return;
    }
    // One Newton step on the estimate: within a few units in the last place of 1 / sqrt.
    const __m128 estimate = _mm_rsqrt_ss(length2);
    const __m128 correction = _mm_fnmadd_ss(_mm_mul_ss(_mm_set_ss(0.5f), length2), _mm_mul_ss(estimate, estimate), _mm_set_ss(1.5f));
    const __m128 scale = _mm_mul_ss(estimate, correction);
    const __m128 result = _mm_mul_ps(turned, _mm_shuffle_ps(scale, scale, 0));
    _mm_storel_pi(reinterpret_cast<__m64*>(AOut), result);
    _mm_store_ss(AOut + 2, _mm_movehl_ps(result, result));
}

// What a loop does with directions besides the positions: nothing, turn them here by the linear
// part, or hand the linear part to the turner (transforms, normals by the cofactor).
enum class TDirectionsMode { None, Wide, Turner };

template <std::size_t AStride>
struct TLoop {
    static std::int32_t Run(const TSkinningJob& AJob, std::int32_t AFirst, std::int32_t AEnd) {
        const TDirectionTurner turner(AJob);
        if (!AJob.HasDirections()) return RunWith<TDirectionsMode::None>(AJob, turner, AFirst, AEnd);
        if (turner.ByLinearPartAlone()) return RunWith<TDirectionsMode::Wide>(AJob, turner, AFirst, AEnd);
        return RunWith<TDirectionsMode::Turner>(AJob, turner, AFirst, AEnd);
    }

    template <TDirectionsMode AMode>
    __attribute__((target("avx2,fma"))) static std::int32_t RunWith(const TSkinningJob& AJob, const TDirectionTurner& turner,
                                                                    std::int32_t AFirst, std::int32_t AEnd) {
        const std::size_t stride = AStride ? AStride : static_cast<std::size_t>(AJob.InfluenceStride);
        const TJobArrays job(AJob);
        // The three lanes of a position: a masked load never touches the bytes after it.
        const __m128i xyzMask = _mm_set_epi32(0, -1, -1, -1);
        const __m256 ones = _mm256_set1_ps(1.0f);
        const __m256 diagonal01 = _mm256_setr_ps(1, 0, 0, 0, 0, 1, 0, 0), diagonal23 = _mm256_setr_ps(0, 0, 1, 0, 0, 0, 0, 0);
        std::int32_t firstBad = -1;
        for (std::int32_t v = AFirst; v < AEnd; ++v) {
            const float* bind = job.BindAt(v);
            const std::int32_t* joints = job.Joints + static_cast<std::size_t>(v) * stride;
            const float* weights = job.Weights + static_cast<std::size_t>(v) * stride;
            __m256 rows01 = _mm256_setzero_ps(), rows23 = _mm256_setzero_ps();
            __m256 weightSum = _mm256_setzero_ps();
            for (std::size_t k = 0; k < stride; ++k) {
                const __m256 w = _mm256_broadcast_ss(weights + k);
                weightSum = _mm256_add_ps(weightSum, w);
                const auto joint = static_cast<std::uint32_t>(joints[k]);
                if (joint >= job.MatrixCount) {
                    if (joints[k] >= 0 && firstBad < 0) firstBad = v;
                    continue;
                }
                const float* m = &job.Matrices[joint].M[0][0];
                rows01 = _mm256_fmadd_ps(w, _mm256_loadu_ps(m), rows01);
                rows23 = _mm256_fmadd_ps(w, _mm256_loadu_ps(m + 8), rows23);
            }
            // (x, y, z, 1) times the blend: x * row 0 | y * row 1 plus z * row 2 | row 3, then the halves added.
            const __m256 xy = _mm256_blend_ps(_mm256_broadcast_ss(bind), _mm256_broadcast_ss(bind + 1), 0xF0);
            const __m256 z1 = _mm256_blend_ps(_mm256_broadcast_ss(bind + 2), ones, 0xF0);
            const __m256 halves = _mm256_fmadd_ps(xy, rows01, _mm256_mul_ps(z1, rows23));
            __m128 a = _mm_add_ps(_mm256_castps256_ps128(halves), _mm256_extractf128_ps(halves, 1));
            const __m128 aw = _mm_shuffle_ps(a, a, 0xFF);
            if (std::fabs(_mm_cvtss_f32(aw)) > 0.0001f) a = _mm_div_ps(a, aw);
            const __m128 keep = _mm256_castps256_ps128(_mm256_sub_ps(ones, weightSum));
            const __m128 result = _mm_fmadd_ps(_mm_maskload_ps(bind, xyzMask), keep, a);
            float* out = job.OutputAt(v);
            if (job.Transform) {
                alignas(16) float r[4];
                _mm_store_ps(r, result);
                TransformPoint(r[0], r[1], r[2], *job.Transform);
                out[0] = r[0];
                out[1] = r[1];
                out[2] = r[2];
            } else {
                _mm_storel_pi(reinterpret_cast<__m64*>(out), result);
                _mm_store_ss(out + 2, _mm_movehl_ps(result, result));
            }
            if constexpr (AMode == TDirectionsMode::Wide) {
                // The identity's share (1 - W) on the diagonal of rows 0-2.
                const __m256 keep8 = _mm256_sub_ps(ones, weightSum);
                const __m256 linear01 = _mm256_fmadd_ps(keep8, diagonal01, rows01);
                const __m256 linear23 = _mm256_fmadd_ps(keep8, diagonal23, rows23);
                for (int d = 0; d < turner.StreamCount(); ++d) {
                    const TDirectionArrays& stream = *turner.Streams()[d];
                    TurnDirection(stream.BindAt(v), stream.OutputAt(v), linear01, linear23);
                }
            } else if constexpr (AMode == TDirectionsMode::Turner) {
                alignas(32) float rows[16];
                _mm256_store_ps(rows, rows01);
                _mm256_store_ps(rows + 8, rows23);
                const float k = _mm_cvtss_f32(keep);
                TLinear linear = {{rows[0] + k, rows[1], rows[2]}, {rows[4], rows[5] + k, rows[6]}, {rows[8], rows[9], rows[10] + k}};
                turner.Turn(v, linear);
            }
        }
        return firstBad;
    }
};

} // namespace

bool Avx2Available() {
    static const bool available = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return available;
}

std::int32_t SkinAvx2(const TSkinningJob& AJob, std::int32_t AFirst, std::int32_t AEnd) {
    return ForInfluenceCount<TLoop>(AJob, AFirst, AEnd);
}

#else

bool Avx2Available() { return false; }

std::int32_t SkinAvx2(const TSkinningJob& AJob, std::int32_t AFirst, std::int32_t AEnd) {
    return SkinPortable(AJob, AFirst, AEnd);
}

#endif

} // namespace velodra::skinning
