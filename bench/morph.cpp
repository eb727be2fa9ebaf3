// Morph targets: a 30 000-vertex mesh with 8 dense targets displacing positions and normals, all
// weights non-zero and changed every iteration, blended by the engine's blender beside the floor
// measured in the same run: a memcpy of the displaced data (the 8 targets' displacements, 5.8 MB),
// which every blend must read once. Blend and floor alternate in every iteration; the best
// iteration of each counts. Counters: microseconds of each and the ratio blend / floor (target at
// most 2). "records" also writes the blended vertices into the interleaved records an unskinned
// mesh draws (normals of unit length again); a skinned mesh skins straight from the flat arrays.
// For scale, "output_ratio" is the blend against a memcpy of the blended positions and normals
// alone (0.7 MB; no target: eight targets must be read to make them).
#include "platform/gfx/VertexBuffer.hpp"
#include "scene/MorphBlend.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <vector>

using namespace velodra;

namespace {

constexpr std::int32_t VertexCount = 30'000;
constexpr std::int32_t TargetCount = 8;

struct MorphMesh {
    TMorphTargets Targets;
    TVertexBuffer Records{TVertexFormats{TVertexFormat::Vertex, TVertexFormat::Normal, TVertexFormat::TexCoord0,
                                         TVertexFormat::BiNormal, TVertexFormat::Tangent},
                          VertexCount};
    std::vector<char> CopyFrom, CopyTo;
    std::vector<char> OutputFrom, OutputTo;
};

MorphMesh& TheMesh() {
    static MorphMesh mesh = [] {
        MorphMesh m;
        std::mt19937 rng(1213);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        for (std::int32_t v = 0; v < VertexCount; ++v) {
            m.Records.SetVertex(v, {10 * unit(rng), 10 * unit(rng), 10 * unit(rng)});
            m.Records.SetNormal(v, TPoint3D(unit(rng), unit(rng), 1.0f).Normalize());
        }
        for (std::int32_t t = 0; t < TargetCount; ++t) {
            TMorphTargetDef target;
            for (std::int32_t i = 0; i < 3 * VertexCount; ++i) {
                target.Positions.push_back(unit(rng));
                target.Normals.push_back(0.2f * unit(rng));
            }
            m.Targets.Targets.push_back(std::move(target));
        }
        const std::size_t bytes = static_cast<std::size_t>(TargetCount) * 6 * VertexCount * sizeof(float);
        m.CopyFrom.assign(bytes, 1);
        m.CopyTo.assign(bytes, 0);
        m.OutputFrom.assign(6 * VertexCount * sizeof(float), 1);
        m.OutputTo.assign(m.OutputFrom.size(), 0);
        return m;
    }();
    return mesh;
}

template <typename TWork>
double SecondsOf(TWork AWork) {
    const auto start = std::chrono::steady_clock::now();
    AWork();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Arg: 1 also writes the blended vertices into the records.
void BlendBesideMemcpy(benchmark::State& state) {
    MorphMesh& mesh = TheMesh();
    TMorphBlender blender(mesh.Targets, mesh.Records, "bench");
    const bool records = state.range(0) != 0;
    std::vector<float> weights(TargetCount);
    float phase = 0.0f;
    const auto blend = [&] {
        // New weights every time, none of them 0: every target is blended.
        phase += 0.01f;
        for (std::int32_t t = 0; t < TargetCount; ++t) weights[static_cast<std::size_t>(t)] = 0.1f + 0.1f * t + phase;
        blender.SetWeights(weights);
        blender.Update();
        if (records) blender.WriteTo(mesh.Records);
        benchmark::DoNotOptimize(blender.Positions());
        benchmark::DoNotOptimize(mesh.Records.Buffer());
        benchmark::ClobberMemory();
    };
    const auto copy = [&] {
        std::memcpy(mesh.CopyTo.data(), mesh.CopyFrom.data(), mesh.CopyFrom.size());
        benchmark::DoNotOptimize(mesh.CopyTo.data());
        benchmark::ClobberMemory();
    };
    const auto copyOutput = [&] {
        std::memcpy(mesh.OutputTo.data(), mesh.OutputFrom.data(), mesh.OutputFrom.size());
        benchmark::DoNotOptimize(mesh.OutputTo.data());
        benchmark::ClobberMemory();
    };
    blend();
    copy();
    copyOutput();
    double blending = 1e9, floor = 1e9, output = 1e9;
    for (auto _ : state) {
        blending = std::min(blending, SecondsOf(blend));
        floor = std::min(floor, SecondsOf(copy));
        output = std::min(output, SecondsOf(copyOutput));
    }
    state.counters["blend_us"] = blending * 1e6;
    state.counters["floor_us"] = floor * 1e6;
    state.counters["ratio"] = blending / floor;
    state.counters["target"] = 2.0;
    state.counters["output_ratio"] = blending / output;
}

} // namespace

BENCHMARK(BlendBesideMemcpy)->Arg(0)->Arg(1)->ArgNames({"records"})->Unit(benchmark::kMillisecond)->MinTime(1.0);

BENCHMARK_MAIN();
