// The skinning loop for x86-64 processors with AVX2 and FMA (most since 2013). The influences'
// matrices are blended first and the point is moved once by the blend: rows 0-1 and rows 2-3 of a
// TMatrix3D lie side by side, so an influence costs two eight-lane multiply-adds that load the
// matrix themselves - half the loads and a quarter of the multiplies of one product per influence.
// Positions and weights are broadcast straight from memory, which keeps the shuffle port free.
// (p, 1) x sum(w_k M_k) equals sum(w_k (p, 1) x M_k) but for rounding; the two loops agree to the
// last few bits and both keep a bind pose with exact weights exact.
#include "scene/SkinningKernels.hpp"

#include <limits>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define VELODRA_SKINNING_AVX2 1
#endif

namespace velodra::skinning {

#ifdef VELODRA_SKINNING_AVX2

namespace {

// ADirection (three floats) times the blend's linear part (rows 0-1 and 2-3 side by side, the
// identity's share already added); lane 3 (the rows' fourth column) is left as it comes.
__attribute__((target("avx2,fma"))) inline __m128 TurnDirection(const float* ADirection, __m256 ALinear01, __m256 ALinear23) {
    const __m128 row0 = _mm256_castps256_ps128(ALinear01), row1 = _mm256_extractf128_ps(ALinear01, 1);
    const __m128 row2 = _mm256_castps256_ps128(ALinear23);
    return _mm_fmadd_ps(_mm_broadcast_ss(ADirection + 2), row2,
                        _mm_fmadd_ps(_mm_broadcast_ss(ADirection + 1), row1, _mm_mul_ps(_mm_broadcast_ss(ADirection), row0)));
}

// Three floats of AValue at AOut (the fourth lane is not written: the next element of a vertex
// record may lie there).
__attribute__((target("avx2,fma"))) inline void StoreThree(float* AOut, __m128 AValue) {
    _mm_storel_pi(reinterpret_cast<__m64*>(AOut), AValue);
    _mm_store_ss(AOut + 2, _mm_movehl_ps(AValue, AValue));
}

// Directions turned and held, normalised into AStream's output from AFirst on; one that collapsed
// keeps its bind value. One by one, for the last few of a range and for blocks with such a one.
__attribute__((target("avx2,fma"))) void NormaliseEach(const float (*ATurned)[4], int ACount, const TDirectionArrays& AStream,
                                                       std::int32_t AFirst) {
    for (int i = 0; i < ACount; ++i) {
        const float* t = ATurned[i];
        float* out = AStream.OutputAt(AFirst + i);
        const float l2 = t[0] * t[0] + t[1] * t[1] + t[2] * t[2];
        if (!(l2 > 1e-30f) || !std::isfinite(l2)) {
            const float* bind = AStream.BindAt(AFirst + i);
            out[0] = bind[0];
            out[1] = bind[1];
            out[2] = bind[2];
            continue;
        }
        const float estimate = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(l2)));
        StoreThree(out, _mm_mul_ps(_mm_load_ps(t), _mm_set1_ps(estimate * (1.5f - 0.5f * l2 * estimate * estimate))));
    }
}

// Eight held directions normalised together: transposed into eight lanes of x, y and z, their
// lengths and reciprocal roots taken at once, and transposed back. Done one vertex at a time inside
// the skinning loop, the horizontal sum and the root doubled the loop's work per vertex.
__attribute__((target("avx2,fma"))) void NormaliseEight(const float (*ATurned)[4], const TDirectionArrays& AStream,
                                                        std::int32_t AFirst) {
    // Rows hold vertices (i | i + 4); the transpose gives lanes of vertices 0-3 | 4-7.
    const __m256 r0 = _mm256_loadu2_m128(ATurned[4], ATurned[0]), r1 = _mm256_loadu2_m128(ATurned[5], ATurned[1]);
    const __m256 r2 = _mm256_loadu2_m128(ATurned[6], ATurned[2]), r3 = _mm256_loadu2_m128(ATurned[7], ATurned[3]);
    const __m256 xy01 = _mm256_unpacklo_ps(r0, r1), zw01 = _mm256_unpackhi_ps(r0, r1);
    const __m256 xy23 = _mm256_unpacklo_ps(r2, r3), zw23 = _mm256_unpackhi_ps(r2, r3);
    const __m256 x = _mm256_shuffle_ps(xy01, xy23, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 y = _mm256_shuffle_ps(xy01, xy23, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 z = _mm256_shuffle_ps(zw01, zw23, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 length2 = _mm256_fmadd_ps(z, z, _mm256_fmadd_ps(y, y, _mm256_mul_ps(x, x)));
    // Usable: above the floor and finite (a NaN compares false both ways); else one by one.
    const __m256 usable = _mm256_and_ps(_mm256_cmp_ps(length2, _mm256_set1_ps(1e-30f), _CMP_GT_OQ),
                                        _mm256_cmp_ps(length2, _mm256_set1_ps(std::numeric_limits<float>::infinity()), _CMP_LT_OQ));
    if (_mm256_movemask_ps(usable) != 0xFF) {
        NormaliseEach(ATurned, 8, AStream, AFirst);
        return;
    }
    // One Newton step on the estimate: within a few units in the last place of 1 / sqrt.
    const __m256 estimate = _mm256_rsqrt_ps(length2);
    const __m256 scale = _mm256_mul_ps(estimate, _mm256_fnmadd_ps(_mm256_mul_ps(_mm256_set1_ps(0.5f), length2),
                                                                  _mm256_mul_ps(estimate, estimate), _mm256_set1_ps(1.5f)));
    const __m256 nx = _mm256_mul_ps(x, scale), ny = _mm256_mul_ps(y, scale), nz = _mm256_mul_ps(z, scale);
    // Back to one vertex per 128-bit row: (i | i + 4) for i = 0..3.
    const __m256 xy02 = _mm256_unpacklo_ps(nx, ny), xy13 = _mm256_unpackhi_ps(nx, ny);
    const __m256 z02 = _mm256_unpacklo_ps(nz, nz), z13 = _mm256_unpackhi_ps(nz, nz);
    const __m256 rows[4] = {_mm256_shuffle_ps(xy02, z02, _MM_SHUFFLE(1, 0, 1, 0)), _mm256_shuffle_ps(xy02, z02, _MM_SHUFFLE(3, 2, 3, 2)),
                            _mm256_shuffle_ps(xy13, z13, _MM_SHUFFLE(1, 0, 1, 0)), _mm256_shuffle_ps(xy13, z13, _MM_SHUFFLE(3, 2, 3, 2))};
    char* out = reinterpret_cast<char*>(AStream.OutputAt(AFirst));
    const std::size_t stride = AStream.OutputStride;
    for (int i = 0; i < 4; ++i) {
        StoreThree(reinterpret_cast<float*>(out + static_cast<std::size_t>(i) * stride), _mm256_castps256_ps128(rows[i]));
        StoreThree(reinterpret_cast<float*>(out + static_cast<std::size_t>(i + 4) * stride), _mm256_extractf128_ps(rows[i], 1));
    }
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
        // Wide directions wait here, turned, until eight of them are normalised together. The
        // streams are copied here, so that their addresses stay in registers: the loop's stores
        // might alias the turner's fields and would have them read again for every vertex.
        const int streamCount = turner.StreamCount();
        const auto stream = [&](int AIndex) { return AIndex < streamCount ? *turner.Streams()[AIndex] : TDirectionArrays(AJob.Normals); };
        const TDirectionArrays streams[3] = {stream(0), stream(1), stream(2)};
        alignas(16) float held[3][8][4];
        int heldCount = 0;
        std::int32_t heldFirst = AFirst;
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
                for (int d = 0; d < streamCount; ++d) _mm_store_ps(held[d][heldCount], TurnDirection(streams[d].BindAt(v), linear01, linear23));
                if (++heldCount == 8) {
                    for (int d = 0; d < streamCount; ++d) NormaliseEight(held[d], streams[d], heldFirst);
                    heldCount = 0;
                    heldFirst = v + 1;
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
        if constexpr (AMode == TDirectionsMode::Wide)
            for (int d = 0; d < streamCount; ++d) NormaliseEach(held[d], heldCount, streams[d], heldFirst);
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
