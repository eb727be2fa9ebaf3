// glTF import of a large skinned, animated model, beside its floor measured in the same run: the
// glTF reader (tinygltf, configured as the importer configures it) parsing the same bytes alone.
// The model is made here: a grid of 710 x 710 vertices (504 100; positions, normals, texture
// coordinates, four joints and weights each, 32-bit indices of 1 005 362 triangles) skinned to a
// chain of 64 joints, and one animation turning every joint over 3 s (31 keys each). It is imported
// from a ".glb" and from a ".gltf" with its buffer embedded as base64. Import and floor alternate
// in every iteration; the best iteration of each counts, with large buffers fresh from the system
// and reused (FixLargeBuffers). Counters: ms of each and the ratio import / floor (target at most
// 1.5).
#include "formats/gltf/GltfImporter.hpp"
#include "formats/gltf/TinyGltf.hpp"
#include "formats/gltf/GltfWriter.hpp"

#include "defs/ModelDef.hpp"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

using namespace velodra;

namespace {

// Where large buffers come from, fixed for both sides of a run. Left to itself, glibc raises its
// mmap threshold after the first large free, and later iterations reuse the pages of earlier ones
// on one side more than on the other: the floor then swung between 5 and 25 ms with the order of
// the import's allocations. Fresh: every large buffer is mapped anew (and its pages zeroed by the
// system), as in a process that imports one model (velodra-view, velodra-vdm import). Reused:
// buffers come from the heap's pages that the previous iteration freed, as in a process that has
// loaded models before.
bool FixLargeBuffers(bool AFresh) {
    const int threshold = AFresh ? 1 << 20 : 1 << 30;
    return mallopt(M_MMAP_THRESHOLD, threshold) == 1 && mallopt(M_TRIM_THRESHOLD, threshold) == 1;
}

constexpr int GridSide = 710;
constexpr int JointCount = 64;
constexpr int KeyCount = 31;
constexpr float Height = 64.0f;

std::string Number(int AValue) { return std::to_string(AValue); }

test::TGltfWriter LargeSkinnedGrid() {
    test::TGltfWriter w;
    const auto vertices = static_cast<std::size_t>(GridSide) * GridSide;
    std::vector<float> positions, normals, texCoords, weights;
    std::vector<std::uint16_t> joints;
    positions.reserve(vertices * 3);
    normals.reserve(vertices * 3);
    texCoords.reserve(vertices * 2);
    weights.reserve(vertices * 4);
    joints.reserve(vertices * 4);
    const float step = Height / static_cast<float>(GridSide - 1);
    const float jointSpacing = Height / JointCount;
    for (int row = 0; row < GridSide; ++row) {
        const float y = static_cast<float>(row) * step;
        // The two nearest joints of the chain share the row, the next two take a little each.
        const int lower = std::min(static_cast<int>(y / jointSpacing), JointCount - 1);
        const float t = std::clamp(y / jointSpacing - static_cast<float>(lower), 0.0f, 1.0f);
        const auto upper = static_cast<std::uint16_t>(std::min(lower + 1, JointCount - 1));
        const auto below = static_cast<std::uint16_t>(std::max(lower - 1, 0));
        const auto above = static_cast<std::uint16_t>(std::min(lower + 2, JointCount - 1));
        for (int column = 0; column < GridSide; ++column) {
            const float x = static_cast<float>(column) * step - Height / 2;
            positions.insert(positions.end(), {x, y, 0.1f * std::sin(x)});
            normals.insert(normals.end(), {0, 0, 1});
            texCoords.insert(texCoords.end(), {static_cast<float>(column) / GridSide, static_cast<float>(row) / GridSide});
            joints.insert(joints.end(), {static_cast<std::uint16_t>(lower), upper, below, above});
            weights.insert(weights.end(), {0.9f * (1 - t), 0.9f * t, 0.05f, 0.05f});
        }
    }
    std::vector<std::uint32_t> indices;
    indices.reserve(static_cast<std::size_t>(GridSide - 1) * (GridSide - 1) * 6);
    for (int row = 0; row + 1 < GridSide; ++row) {
        for (int column = 0; column + 1 < GridSide; ++column) {
            const auto a = static_cast<std::uint32_t>(row * GridSide + column);
            const auto b = a + 1, c = a + GridSide, d = c + 1;
            indices.insert(indices.end(), {a, b, d, a, d, c});
        }
    }
    std::vector<float> inverseBinds;
    for (int j = 0; j < JointCount; ++j) {
        inverseBinds.insert(inverseBinds.end(), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -jointSpacing * j, 0, 1});
    }
    std::vector<float> times, turns;
    for (int k = 0; k < KeyCount; ++k) times.push_back(3.0f * static_cast<float>(k) / (KeyCount - 1));
    for (int k = 0; k < KeyCount; ++k) {
        const float angle = 0.05f * std::sin(6.2831853f * static_cast<float>(k) / (KeyCount - 1));
        turns.insert(turns.end(), {0, 0, std::sin(angle / 2), std::cos(angle / 2)});
    }

    const int position = w.AddFloats(positions, "VEC3");
    const int normal = w.AddFloats(normals, "VEC3");
    const int texCoord = w.AddFloats(texCoords, "VEC2");
    const int joint = w.AddIntegers(joints, test::TGltfWriter::UnsignedShort, "VEC4");
    const int weight = w.AddFloats(weights, "VEC4");
    const int index = w.AddIntegers(indices, test::TGltfWriter::UnsignedInt, "SCALAR");
    const int inverseBind = w.AddFloats(inverseBinds, "MAT4");
    const int time = w.AddFloats(times, "SCALAR");
    const int turn = w.AddFloats(turns, "VEC4");

    // Node 0 holds the mesh, nodes 1 ... 64 the chain of joints, one spacing apart.
    std::string nodes = "[{\"name\":\"Grid\",\"mesh\":0,\"skin\":0}";
    std::string jointList, samplers, channels;
    for (int j = 0; j < JointCount; ++j) {
        const int node = j + 1;
        nodes += ",{\"name\":\"Joint" + Number(j) + "\"";
        if (j > 0) nodes += ",\"translation\":[0," + std::to_string(jointSpacing) + ",0]";
        if (j + 1 < JointCount) nodes += ",\"children\":[" + Number(node + 1) + "]";
        nodes += "}";
        jointList += (j ? "," : "") + Number(node);
        samplers += std::string(j ? "," : "") + "{\"input\":" + Number(time) + ",\"output\":" + Number(turn) + "}";
        channels += std::string(j ? "," : "") + "{\"sampler\":" + Number(j) + ",\"target\":{\"node\":" + Number(node) +
                    ",\"path\":\"rotation\"}}";
    }
    w.Members["scene"] = "0";
    w.Members["scenes"] = "[{\"nodes\":[0,1]}]";
    w.Members["nodes"] = nodes + "]";
    w.Members["meshes"] = "[{\"name\":\"GridMesh\",\"primitives\":[{\"attributes\":{\"POSITION\":" + Number(position) +
                          ",\"NORMAL\":" + Number(normal) + ",\"TEXCOORD_0\":" + Number(texCoord) + ",\"JOINTS_0\":" +
                          Number(joint) + ",\"WEIGHTS_0\":" + Number(weight) + "},\"indices\":" + Number(index) +
                          ",\"material\":0}]}]";
    w.Members["materials"] = "[{\"name\":\"Grey\",\"pbrMetallicRoughness\":{\"baseColorFactor\":[0.6,0.6,0.6,1]}}]";
    w.Members["skins"] = "[{\"name\":\"Chain\",\"joints\":[" + jointList + "],\"inverseBindMatrices\":" +
                         Number(inverseBind) + "}]";
    w.Members["animations"] = "[{\"name\":\"Sway\",\"samplers\":[" + samplers + "],\"channels\":[" + channels + "]}]";
    return w;
}

const std::string& File(bool ABinary) {
    static const test::TGltfWriter writer = LargeSkinnedGrid();
    static const std::string glb = writer.Glb();
    static const std::string gltf = writer.EmbeddedGltf();
    return ABinary ? glb : gltf;
}

template <typename TWork>
double SecondsOf(TWork AWork) {
    const auto start = std::chrono::steady_clock::now();
    AWork();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Args: 1 for the ".glb", 0 for the ".gltf" with an embedded buffer; 1 for fresh large buffers, 0
// for reused ones.
void ImportBesideParse(benchmark::State& state) {
    const bool binary = state.range(0) != 0;
    if (!FixLargeBuffers(state.range(1) != 0)) state.SkipWithError("the allocator's thresholds could not be set");
    const std::string& file = File(binary);
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
    const auto import = [&] {
        TGltfImport result = ImportGltfMemory(bytes, binary ? "grid.glb" : "grid.gltf", "");
        benchmark::DoNotOptimize(result.Model.get());
    };
    const auto parse = [&] {
        tinygltf::TinyGLTF reader;
        tinygltf::Model model;
        std::string error, warning;
        const bool read = binary ? reader.LoadBinaryFromMemory(&model, &error, &warning, bytes.data(),
                                                               static_cast<unsigned>(bytes.size()), "")
                                 : reader.LoadASCIIFromString(&model, &error, &warning, file.data(),
                                                              static_cast<unsigned>(file.size()), "");
        if (!read) throw std::runtime_error("the reader refused the benchmark's file: " + error);
        benchmark::DoNotOptimize(model.buffers.data());
    };
    import(); // checks that the file imports, and leaves reusable pages behind when they are reused
    double importing = 1e9, floor = 1e9;
    for (auto _ : state) {
        importing = std::min(importing, SecondsOf(import));
        floor = std::min(floor, SecondsOf(parse));
    }
    state.counters["file_MB"] = static_cast<double>(file.size()) / 1e6;
    state.counters["import_ms"] = importing * 1e3;
    state.counters["floor_ms"] = floor * 1e3;
    state.counters["ratio"] = importing / floor;
    state.counters["target"] = 1.5;
}

} // namespace

BENCHMARK(ImportBesideParse)
    ->ArgsProduct({{1, 0}, {1, 0}})
    ->ArgNames({"glb", "fresh"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

BENCHMARK_MAIN();
