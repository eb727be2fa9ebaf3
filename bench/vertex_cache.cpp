// Vertex assembly: the engine's vertex cache turning a polygon soup into de-duplicated vertices and
// triangles, beside meshoptimizer's remap of the same corners. A grid of quads whose corners share
// positions, normals and texture coordinates with their neighbours (as a modelling tool exports
// them) gives about 1.5 million triangle corners.
#include "defs/VertexCache.hpp"

#include <benchmark/benchmark.h>
#include <meshoptimizer.h>

#include <vector>

using namespace velodra;

namespace {

constexpr int GridSize = 500; // quads per side: 250 000 quads, 1 000 000 polygon corners

struct Soup {
    std::vector<float> Positions, Normals, TexCoords;
    std::vector<TPolygonID> Quads;
};

const Soup& TheSoup() {
    static const Soup soup = [] {
        Soup s;
        // 501 grid points per side, giving 251 001 positions, normals and texture coordinates.
        const int points = GridSize + 1;
        for (int y = 0; y < points; ++y) {
            for (int x = 0; x < points; ++x) {
                // Heights follow a fixed pattern in steps of 0.1: at x = 1, y = 0, (7 + 0) % 5 = 2
                // gives 0.2; at x = 1, y = 1, 20 % 5 = 0 gives 0.
                const float h = 0.1f * static_cast<float>((x * 7 + y * 13) % 5);
                s.Positions.insert(s.Positions.end(), {static_cast<float>(x), h, static_cast<float>(y)});
                // Every normal has the same value, but each grid point still gets its own entry,
                // so sharing comes from equal indices.
                s.Normals.insert(s.Normals.end(), {0.0f, 1.0f, 0.0f});
                s.TexCoords.insert(s.TexCoords.end(), {static_cast<float>(x) / GridSize, static_cast<float>(y) / GridSize});
            }
        }
        s.Quads.reserve(static_cast<std::size_t>(GridSize) * GridSize);
        for (int y = 0; y < GridSize; ++y) {
            for (int x = 0; x < GridSize; ++x) {
                TPolygonID quad;
                // The corners go round the quad: (0,0), (1,0), (1,1), (0,1).
                for (const auto& [dx, dy] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 1}}) {
                    TVertexID corner;
                    // Position, normal and texture all use the grid point's index; for the quad at
                    // x = 2, y = 0, corner (1,1) is 1 * 501 + 3 = 504. Neighbouring quads name the
                    // same index, which is what de-duplication finds.
                    corner.Position = corner.Normal = (y + dy) * points + (x + dx);
                    corner.Textures.Count = 1;
                    corner.Textures.Indices[0] = corner.Position;
                    quad.push_back(corner);
                }
                s.Quads.push_back(std::move(quad));
            }
        }
        return s;
    }();
    return soup;
}

// Each quad becomes two triangles, so six corners: 250 000 * 6 = 1 500 000.
std::size_t CornerCount() { return TheSoup().Quads.size() * 6; }

void EngineVertexCache(benchmark::State& state) {
    const Soup& soup = TheSoup();
    std::size_t vertices = 0;
    for (auto _ : state) {
        // A fresh cache each iteration, sized to the grid point count, so every pass starts empty
        // and setup is timed too.
        TVertexCache cache(static_cast<std::uint32_t>(soup.Positions.size() / 3));
        cache.SetPositionSource(soup.Positions);
        cache.SetNormalSource(soup.Normals);
        cache.SetTextureSource(0, soup.TexCoords, false);
        cache.Indices.reserve(soup.Quads.size() * 2);
        std::int32_t offset = 0;
        for (const TPolygonID& quad : soup.Quads) {
            // AddPolygon returns the offset for the next call, so the calls form one chain
            // starting at 0; it writes into the cache's own Vertices and Indices.
            offset = cache.AddPolygon(offset, quad, cache.Vertices, cache.Indices, TVertexOrder::CW);
        }
        // Only the last iteration's vertex count is kept for the counter.
        vertices = cache.Vertices.size();
        benchmark::DoNotOptimize(cache.Indices.data());
    }
    state.counters["corners"] = static_cast<double>(CornerCount());
    state.counters["vertices"] = static_cast<double>(vertices);
    // Items are triangle corners, so both benchmarks report throughput in the same unit.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * CornerCount()));
}

// meshoptimizer takes an unindexed corner stream; building it from the sources is part of its work
// (the engine's figure includes gathering attributes too).
struct Corner {
    // One interleaved vertex of eight floats (32 bytes); meshoptimizer compares these bytes to
    // find equal vertices.
    float Px, Py, Pz, Nx, Ny, Nz, U, V;
};

void PeerMeshoptimizer(benchmark::State& state) {
    const Soup& soup = TheSoup();
    std::size_t vertices = 0;
    for (auto _ : state) {
        std::vector<Corner> corners;
        corners.reserve(CornerCount());
        for (const TPolygonID& quad : soup.Quads) {
            // Corner order (1,2,0) and (2,3,0) gives the quad's two triangles.
            for (int corner : {1, 2, 0, 2, 3, 0}) { // the same clockwise fan as the engine
                const TVertexID& id = quad[static_cast<std::size_t>(corner)];
                // All three attributes are read at the position index, which holds only because
                // the soup gives normal and texture the same index as position.
                const auto p = static_cast<std::size_t>(id.Position);
                corners.push_back({soup.Positions[3 * p], soup.Positions[3 * p + 1], soup.Positions[3 * p + 2],
                                   soup.Normals[3 * p], soup.Normals[3 * p + 1], soup.Normals[3 * p + 2],
                                   soup.TexCoords[2 * p], soup.TexCoords[2 * p + 1]});
            }
        }
        std::vector<unsigned int> remap(corners.size());
        // With null indices the corners are taken as an unindexed stream; the call returns the
        // number of unique vertices and maps each corner to its vertex.
        vertices = meshopt_generateVertexRemap(remap.data(), nullptr, corners.size(), corners.data(), corners.size(),
                                               sizeof(Corner));
        std::vector<unsigned int> indices(corners.size());
        // With null indices the resulting index buffer is the remap itself.
        meshopt_remapIndexBuffer(indices.data(), nullptr, corners.size(), remap.data());
        std::vector<Corner> unique(vertices);
        // Each unique corner is copied to its remapped slot in the de-duplicated vertex array.
        meshopt_remapVertexBuffer(unique.data(), corners.data(), corners.size(), sizeof(Corner), remap.data());
        benchmark::DoNotOptimize(indices.data());
        benchmark::DoNotOptimize(unique.data());
    }
    state.counters["corners"] = static_cast<double>(CornerCount());
    state.counters["vertices"] = static_cast<double>(vertices);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * CornerCount()));
}

} // namespace

BENCHMARK(EngineVertexCache)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(PeerMeshoptimizer)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
