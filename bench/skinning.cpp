// CPU skinning: 100 000 vertices with 4 influences each over 64 joints (weights and matrices random
// from a fixed seed), skinned by the engine's job on one thread and on two, beside the floor measured
// in the same run: a memcpy of as many bytes as the job reads and writes (bind positions, joint
// indices, weights and output positions). Job and floor alternate in every iteration, so that both
// see the same machine; the best iteration of each counts. Counters: ns per vertex of each and the
// ratio job / floor (target at most 2 on one thread). The kernel the processor picks runs on one
// thread and on two; the portable kernel runs on one for comparison.
//
// Beside it, on one thread, the job that also turns the normals against the positions-only job,
// alternating the same way (target: at most 1.6 times): with rotations and translations as joint
// matrices (normals turn by the blend's linear part), and with uneven scales among them (normals
// turn by its inverse transpose; reported, no target). Both jobs write packed arrays (records 0) or,
// as the engine does, the mesh's interleaved vertex records (records 1).
#include "scene/SkinningJob.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <vector>

using namespace velodra;

namespace {

constexpr std::int32_t VertexCount = 100'000;
constexpr std::int32_t Influences = 4;
constexpr std::size_t RecordBytes = 14 * sizeof(float);
constexpr std::int32_t Joints = 64;

struct Mesh {
    std::vector<float> Bind, Output, BindNormals, OutputNormals;
    // The mesh's vertex records: position, normal, texture coordinate, binormal, tangent.
    std::vector<float> Records;
    std::vector<std::int32_t> JointIndices;
    std::vector<float> Weights;
    std::vector<TMatrix3D> Matrices;
    // The floor's source and destination, as large as everything the job touches.
    std::vector<char> CopyFrom, CopyTo;

    TSkinningJob Job() {
        TSkinningJob job;
        job.VertexCount = VertexCount;
        job.InfluenceStride = Influences;
        job.JointIndices = JointIndices.data();
        job.Weights = Weights.data();
        job.JointMatrices = Matrices.data();
        job.JointMatrixCount = Joints;
        job.BindPositions = Bind.data();
        job.OutputPositions = Output.data();
        return job;
    }
};

Mesh& TheMesh() {
    static Mesh mesh = [] {
        Mesh m;
        std::mt19937 rng(1213);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        std::uniform_int_distribution<std::int32_t> joint(0, Joints - 1);
        for (std::int32_t v = 0; v < VertexCount; ++v) {
            m.Bind.insert(m.Bind.end(), {10 * unit(rng), 10 * unit(rng), 10 * unit(rng)});
            const TPoint3D normal = TPoint3D(unit(rng), unit(rng), 1.0f).Normalize();
            m.BindNormals.insert(m.BindNormals.end(), {normal.X, normal.Y, normal.Z});
            float weights[Influences], sum = 0;
            for (float& w : weights) sum += (w = 1.5f + unit(rng));
            for (float w : weights) {
                m.JointIndices.push_back(joint(rng));
                m.Weights.push_back(w / sum);
            }
        }
        for (std::int32_t j = 0; j < Joints; ++j) {
            m.Matrices.push_back(TMatrix3D::CreateRotation({unit(rng), unit(rng), 1.0f}, 3 * unit(rng)) *
                                 TMatrix3D::CreateTranslation({unit(rng), unit(rng), unit(rng)}));
        }
        m.Output.resize(m.Bind.size());
        m.OutputNormals.resize(m.BindNormals.size());
        m.Records.resize(static_cast<std::size_t>(VertexCount) * RecordBytes / sizeof(float));
        const std::size_t bytes = (m.Bind.size() + m.Output.size() + m.Weights.size()) * sizeof(float) +
                                  m.JointIndices.size() * sizeof(std::int32_t);
        m.CopyFrom.assign(bytes, 1);
        m.CopyTo.assign(bytes, 0);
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

// Args: threads the job runs on (1 runs Run, more RunParallel), kernel (TSkinningKernel).
void JobBesideMemcpy(benchmark::State& state) {
    Mesh& mesh = TheMesh();
    const auto threads = static_cast<std::int32_t>(state.range(0));
    TSkinningJob job = mesh.Job();
    job.Kernel = static_cast<TSkinningKernel>(state.range(1));
    if (!TSkinningJob::KernelAvailable(job.Kernel)) {
        state.SkipWithError("this processor lacks the kernel");
        return;
    }
    const auto skin = [&] {
        if (threads == 1)
            job.Run();
        else
            job.RunParallel(threads);
        benchmark::DoNotOptimize(mesh.Output.data());
        benchmark::ClobberMemory();
    };
    const auto copy = [&] {
        std::memcpy(mesh.CopyTo.data(), mesh.CopyFrom.data(), mesh.CopyFrom.size());
        benchmark::DoNotOptimize(mesh.CopyTo.data());
        benchmark::ClobberMemory();
    };
    skin(); // warms caches and, on several threads, the thread start
    copy();
    // Other processes share the machine: the best iteration of each is the figure least disturbed.
    double skinning = 1e9, floor = 1e9;
    for (auto _ : state) {
        skinning = std::min(skinning, SecondsOf(skin));
        floor = std::min(floor, SecondsOf(copy));
    }
    state.counters["ns_per_vertex"] = skinning / VertexCount * 1e9;
    state.counters["floor_ns_per_vertex"] = floor / VertexCount * 1e9;
    state.counters["ratio"] = skinning / floor;
    state.counters["target"] = 2.0;
}

// Args: kernel (TSkinningKernel), uneven (1: every other joint matrix scales unevenly), records (1:
// output into interleaved vertex records).
void NormalsBesidePositions(benchmark::State& state) {
    Mesh& mesh = TheMesh();
    std::vector<TMatrix3D> matrices = mesh.Matrices;
    if (state.range(1) != 0)
        for (std::size_t j = 0; j < matrices.size(); j += 2) matrices[j] = TMatrix3D::CreateScaling({1.5f, 1, 0.75f}) * matrices[j];
    TSkinningJob positions = mesh.Job();
    positions.JointMatrices = matrices.data();
    positions.Kernel = static_cast<TSkinningKernel>(state.range(0));
    if (!TSkinningJob::KernelAvailable(positions.Kernel)) {
        state.SkipWithError("this processor lacks the kernel");
        return;
    }
    TSkinningJob normals = positions;
    normals.Normals = {mesh.BindNormals.data(), 12, mesh.OutputNormals.data(), 12};
    if (state.range(2) != 0) {
        // The engine's layout: both jobs write into interleaved vertex records.
        positions.OutputPositions = mesh.Records.data();
        positions.OutputStride = RecordBytes;
        normals.OutputPositions = mesh.Records.data();
        normals.OutputStride = RecordBytes;
        normals.Normals = {mesh.BindNormals.data(), 12, mesh.Records.data() + 3, RecordBytes};
    }
    const auto run = [&](const TSkinningJob& AJob) {
        AJob.Run();
        benchmark::DoNotOptimize(mesh.Output.data());
        benchmark::DoNotOptimize(mesh.OutputNormals.data());
        benchmark::ClobberMemory();
    };
    run(positions);
    run(normals);
    double alone = 1e9, both = 1e9;
    for (auto _ : state) {
        alone = std::min(alone, SecondsOf([&] { run(positions); }));
        both = std::min(both, SecondsOf([&] { run(normals); }));
    }
    state.counters["positions_ns_per_vertex"] = alone / VertexCount * 1e9;
    state.counters["with_normals_ns_per_vertex"] = both / VertexCount * 1e9;
    state.counters["ratio"] = both / alone;
    if (state.range(1) == 0) state.counters["target"] = 1.6;
}

} // namespace

constexpr auto Auto = static_cast<std::int64_t>(TSkinningKernel::Auto);
constexpr auto Portable = static_cast<std::int64_t>(TSkinningKernel::Portable);

BENCHMARK(JobBesideMemcpy)
    ->Args({1, Auto})
    ->Args({2, Auto})
    ->Args({1, Portable})
    ->ArgNames({"threads", "kernel"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

BENCHMARK(NormalsBesidePositions)
    ->Args({Auto, 0, 0})
    ->Args({Auto, 0, 1})
    ->Args({Auto, 1, 1})
    ->Args({Portable, 0, 1})
    ->ArgNames({"kernel", "uneven", "records"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

BENCHMARK_MAIN();
