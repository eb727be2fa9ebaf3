// Damaged and hostile glTF files, each written by the tests' writer from the skinned strip with one
// fault: every one is refused with a message that names the file and the part at fault, nothing is
// read outside a buffer and nothing leaks (the suite runs under AddressSanitizer).
#include "formats/gltf/GltfWriter.hpp"

#include "defs/ModelDef.hpp"
#include "formats/gltf/GltfImporter.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace velodra {
namespace {

using test::TGltfWriter;

void Replace(std::string& AText, const std::string& AFrom, const std::string& ATo) {
    const std::size_t at = AText.find(AFrom);
    ASSERT_NE(at, std::string::npos) << AFrom << " not in " << AText;
    AText.replace(at, AFrom.size(), ATo);
}

// The strip with one change, as a ".gltf" with its buffer embedded.
std::function<std::string()> Strip(std::function<void(TGltfWriter&)> AChange) {
    return [AChange] {
        TGltfWriter w = test::SkinnedStrip();
        AChange(w);
        return w.EmbeddedGltf();
    };
}

// The strip as a ".glb" with some of its bytes changed.
std::function<std::string()> StripGlb(std::function<void(std::string&)> AChange) {
    return [AChange] {
        std::string glb = test::SkinnedStrip().Glb();
        AChange(glb);
        return glb;
    };
}

void PutU32(std::string& AText, std::size_t AAt, std::uint32_t AValue) {
    for (int i = 0; i < 4; ++i) AText[AAt + static_cast<std::size_t>(i)] = static_cast<char>(AValue >> (8 * i));
}

// The strip with ACamera placed on its node "Root".
void AddCamera(TGltfWriter& AWriter, const std::string& ACamera, int AIndex = 0) {
    Replace(AWriter.Members["nodes"], "{\"name\":\"Root\",", "{\"name\":\"Root\",\"camera\":" + std::to_string(AIndex) + ",");
    AWriter.Members["cameras"] = "[" + ACamera + "]";
}

// The strip with the KHR_lights_punctual light ALight; its node "Root" names light AIndex.
void AddLight(TGltfWriter& AWriter, const std::string& ALight, const std::string& AIndex = "0") {
    Replace(AWriter.Members["nodes"], "{\"name\":\"Root\",",
            "{\"name\":\"Root\",\"extensions\":{\"KHR_lights_punctual\":{\"light\":" + AIndex + "}},");
    AWriter.Members["extensions"] = "{\"KHR_lights_punctual\":{\"lights\":[" + ALight + "]}}";
}

struct THostileCase {
    const char* Name;
    std::function<std::string()> File;
    const char* Message;
};

// Failures show the case, not the bytes of its record.
void PrintTo(const THostileCase& ACase, std::ostream* AOut) { *AOut << ACase.Name; }

const THostileCase HostileCases[] = {
    {"AccessorPastItsView", Strip([](TGltfWriter& W) { Replace(W.Accessors[0], "\"count\":6", "\"count\":7"); }),
     "mesh 0 (\"StripMesh\") primitive 0 POSITION: accessor 0 runs past the end of buffer view 0 (needs bytes 0 to 84, the view has 72)"},
    {"AccessorOffsetFarPastItsView",
     Strip([](TGltfWriter& W) { Replace(W.Accessors[1], "\"byteOffset\":0", "\"byteOffset\":18446744073709551000"); }),
     "NORMAL: accessor 1 runs past the end of buffer view 1"},
    {"ViewPastItsBuffer", Strip([](TGltfWriter& W) { Replace(W.Views[2], "\"byteLength\":48", "\"byteLength\":4800"); }),
     "TEXCOORD_0: accessor 2: buffer view 2 (bytes 144 to 4944) runs past the end of buffer 0"},
    // Members the reader refuses without saying where.
    {"NegativeAccessorCount", Strip([](TGltfWriter& W) { Replace(W.Accessors[3], "\"count\":6", "\"count\":-1"); }),
     "accessor 3: \"count\" is not an integer of zero or more (-1)"},
    {"AccessorCountAsText", Strip([](TGltfWriter& W) { Replace(W.Accessors[1], "\"count\":6", "\"count\":\"6\""); }),
     "accessor 1: \"count\" is not an integer of zero or more (a string)"},
    {"NegativeViewLength", Strip([](TGltfWriter& W) { Replace(W.Views[2], "\"byteLength\":48", "\"byteLength\":-48"); }),
     "buffer view 2: \"byteLength\" is not an integer of zero or more (-48)"},
    {"BufferOfATebibyte", [] {
         std::string file = test::SkinnedStrip().EmbeddedGltf();
         const std::size_t at = file.find("\"byteLength\":");
         file.replace(at, file.find(',', at) - at, "\"byteLength\":1099511627776");
         return file;
     },
     "buffer 0: its byteLength is 1099511627776 bytes, its data URI holds"},
    {"AttributeCountsDiffer", Strip([](TGltfWriter& W) { Replace(W.Accessors[1], "\"count\":6", "\"count\":5"); }),
     "NORMAL: accessor 1 has 5 elements, the POSITION count needs 6"},
    {"IndexBeyondTheVertices", Strip([](TGltfWriter& W) {
         const int bad = W.AddIntegers(std::vector<std::uint16_t>{0, 1, 6}, TGltfWriter::UnsignedShort, "SCALAR");
         Replace(W.Members["meshes"], "\"indices\":5", "\"indices\":" + std::to_string(bad));
     }),
     "primitive 0 indices: accessor 11 index 2 is 6, beyond the 6 vertices"},
    {"SparseIndexBeyondTheElements", Strip([](TGltfWriter& W) {
         const int indices = W.AddView(std::vector<std::uint16_t>{9, 0}.data(), 4);
         const int values = W.AddView(std::vector<float>{1, 2, 3}.data(), 12);
         W.Accessors[0].pop_back();
         W.Accessors[0] += ",\"sparse\":{\"count\":1,\"indices\":{\"bufferView\":" + std::to_string(indices) +
                           ",\"componentType\":5123},\"values\":{\"bufferView\":" + std::to_string(values) + "}}}";
     }),
     "POSITION: accessor 0 sparse index 0 names element 9 of 6"},
    {"JointBeyondTheSkin", Strip([](TGltfWriter& W) {
         std::vector<std::uint8_t> joints(24, 0);
         joints[12] = 2;
         const int bad = W.AddIntegers(joints, TGltfWriter::UnsignedByte, "VEC4");
         Replace(W.Members["meshes"], "\"JOINTS_0\":3", "\"JOINTS_0\":" + std::to_string(bad));
     }),
     "JOINTS_0: accessor 11 gives vertex 3 joint 2, beyond the skin's 2 joints"},
    {"NegativeWeight", Strip([](TGltfWriter& W) {
         std::vector<float> weights(24, 0.0f);
         weights[20] = -0.5f;
         const int bad = W.AddFloats(weights, "VEC4");
         Replace(W.Members["meshes"], "\"WEIGHTS_0\":4", "\"WEIGHTS_0\":" + std::to_string(bad));
     }),
     "WEIGHTS_0: accessor 11 gives vertex 5 the weight -0.5 (weights must be finite and not negative)"},
    {"WeightNotFinite", Strip([](TGltfWriter& W) {
         std::vector<float> weights(24, 0.25f);
         weights[1] = std::numeric_limits<float>::quiet_NaN();
         const int bad = W.AddFloats(weights, "VEC4");
         Replace(W.Members["meshes"], "\"WEIGHTS_0\":4", "\"WEIGHTS_0\":" + std::to_string(bad));
     }),
     "gives vertex 0 the weight"},
    {"SkinJointMissing", Strip([](TGltfWriter& W) { Replace(W.Members["skins"], "[1,2]", "[1,7]"); }),
     "skin 0 (\"StripSkin\"): joint node 7 does not exist (3 nodes)"},
    {"Points", Strip([](TGltfWriter& W) { Replace(W.Members["meshes"], "\"material\":0", "\"material\":0,\"mode\":0"); }),
     "mesh 0 (\"StripMesh\") primitive 0: points are not supported"},
    {"Lines", Strip([](TGltfWriter& W) { Replace(W.Members["meshes"], "\"material\":0", "\"material\":0,\"mode\":3"); }),
     "mesh 0 (\"StripMesh\") primitive 0: lines are not supported"},
    {"ImageMissing", Strip([](TGltfWriter& W) { W.Images[0] = "{\"uri\":\"missing.png\"}"; }),
     "image 0: external file \"missing.png\" cannot be read: the model was given without a folder"},
    {"ImageUndecodable", Strip([](TGltfWriter& W) { W.AddImageView("no picture here", "image/png", "broken");
                                                     Replace(W.Members["textures"], "\"source\":0", "\"source\":1"); }),
     "image 1 (\"broken\") cannot be decoded"},
    {"ImageViewPastItsBuffer", Strip([](TGltfWriter& W) {
         W.Views.push_back("{\"buffer\":0,\"byteOffset\":99999,\"byteLength\":10}");
         Replace(W.Images[0], "\"bufferView\":11", "\"bufferView\":" + std::to_string(W.Views.size() - 1));
     }),
     "image 0: buffer view 12 (bytes 99999 to 100009) runs past the end of buffer 0"},
    {"RequiredExtension", Strip([](TGltfWriter& W) {
         W.Members["extensionsUsed"] = "[\"KHR_draco_mesh_compression\"]";
         W.Members["extensionsRequired"] = "[\"KHR_draco_mesh_compression\"]";
     }),
     "the required extension \"KHR_draco_mesh_compression\" is not supported"},
    {"NodeCycle", Strip([](TGltfWriter& W) { Replace(W.Members["nodes"], "\"translation\":[0,1,0]", "\"translation\":[0,1,0],\"children\":[1]"); }),
     "the node tree has a cycle through node"},
    {"NodeItsOwnChild", Strip([](TGltfWriter& W) { Replace(W.Members["nodes"], "\"children\":[2]", "\"children\":[1]"); }),
     "node 1 (\"Root\") lists itself as its child"},
    {"NodeWithTwoParents", Strip([](TGltfWriter& W) { Replace(W.Members["nodes"], "\"translation\":[5,5,5]", "\"translation\":[5,5,5],\"children\":[2]"); }),
     "node 2 (\"Upper\") has two parents, nodes 0 and 1"},
    {"TranslationBeyondFloats", Strip([](TGltfWriter& W) { Replace(W.Members["nodes"], "[0,1,0]", "[0,1e39,0]"); }),
     "node 2 (\"Upper\") translation: 1e+39 is not a finite number"},
    {"KeyTimesBackwards", Strip([](TGltfWriter& W) {
         const int bad = W.AddFloats({2, 0}, "SCALAR");
         Replace(W.Members["animations"], "\"input\":7", "\"input\":" + std::to_string(bad));
     }),
     "animation 0 (\"Bend\") channel 0 sampler 0 input: accessor 11 gives key 1 the time 0, before key 0's 2"},
    // A span of 1E30 s sampled 30 times a second: refused before the count becomes an integer.
    {"CubicSplineOverAHugeSpan", Strip([](TGltfWriter& W) {
         const int times = W.AddFloats({0, 1e30f}, "SCALAR");
         const int values = W.AddFloats(std::vector<float>(18, 0.0f), "VEC3");
         W.Members["animations"] = "[{\"name\":\"Far\",\"samplers\":[{\"input\":" + std::to_string(times) +
                                   ",\"output\":" + std::to_string(values) +
                                   ",\"interpolation\":\"CUBICSPLINE\"}],\"channels\":[{\"sampler\":0,"
                                   "\"target\":{\"node\":1,\"path\":\"translation\"}}]}]";
     }),
     "the cubic spline would take more than 1048576 samples"},
    {"NestedTooDeep", Strip([](TGltfWriter& W) { W.Members["extras"] = std::string(300, '[') + std::string(300, ']'); }),
     "the JSON nests deeper than 256 levels"},
    {"NotJson", [] { return std::string("{\"asset\":{\"version\":\"2.0\"},"); }, "the JSON is not valid"},
    {"BufferFileWithoutAFolder", [] { return test::SkinnedStrip().Json("strip.bin"); },
     "external file \"strip.bin\" cannot be read: the model was given without a folder"},
    {"GlbTruncated", StripGlb([](std::string& G) { G.resize(G.size() - 16); }), "truncated binary glTF: the header gives"},
    {"GlbBinChunkPastTheEnd", StripGlb([](std::string& G) {
         const std::uint32_t json = static_cast<std::uint8_t>(G[12]) | static_cast<std::uint8_t>(G[13]) << 8 |
                                    static_cast<std::uint8_t>(G[14]) << 16;
         PutU32(G, 20 + json, static_cast<std::uint32_t>(G.size()));
     }),
     "truncated binary glTF: the BIN chunk of"},
    {"GlbJsonChunkPastTheEnd", StripGlb([](std::string& G) { PutU32(G, 12, 1u << 30); }),
     "truncated binary glTF: the JSON chunk of 1073741824 bytes runs past the end"},
    {"CameraThatDoesNotExist",
     Strip([](TGltfWriter& W) { AddCamera(W, "{\"type\":\"perspective\",\"perspective\":{\"yfov\":1,\"znear\":1}}", 3); }),
     "node 1 (\"Root\") names camera 3, which does not exist (1 cameras)"},
    {"CameraOfNoAngle", Strip([](TGltfWriter& W) { AddCamera(W, "{\"type\":\"perspective\",\"perspective\":{\"yfov\":0,\"znear\":1}}"); }),
     "camera 0 yfov is 0; it must be above 0"},
    {"CameraFarBeforeNear",
     Strip([](TGltfWriter& W) { AddCamera(W, "{\"type\":\"perspective\",\"perspective\":{\"yfov\":1,\"znear\":2,\"zfar\":1}}"); }),
     "camera 0 zfar is 1; it must be above 2"},
    {"FlatCameraOfNoHeight",
     Strip([](TGltfWriter& W) {
         AddCamera(W, "{\"name\":\"Top\",\"type\":\"orthographic\",\"orthographic\":{\"xmag\":1,\"ymag\":0,\"znear\":0,\"zfar\":9}}");
     }),
     "camera 0 (\"Top\"): xmag and ymag must not be zero"},
    {"LightThatDoesNotExist", Strip([](TGltfWriter& W) { AddLight(W, "{\"type\":\"point\"}", "2"); }),
     "node 1 (\"Root\") names light 2, which does not exist (1 lights)"},
    {"LightNamedByText", Strip([](TGltfWriter& W) { AddLight(W, "{\"type\":\"point\"}", "\"first\""); }),
     "node 1 (\"Root\") names light (not a number), which does not exist (1 lights)"},
    {"LightOfUnknownType", Strip([](TGltfWriter& W) { AddLight(W, "{\"type\":\"area\"}"); }),
     "light 0 has the type \"area\" (directional, point or spot expected)"},
    {"LightOfNegativeIntensity", Strip([](TGltfWriter& W) { AddLight(W, "{\"type\":\"point\",\"intensity\":-1}"); }),
     "light 0 intensity is -1; it must be at least 0"},
    {"SpotOpeningInward",
     Strip([](TGltfWriter& W) {
         AddLight(W, "{\"type\":\"spot\",\"spot\":{\"innerConeAngle\":0.5,\"outerConeAngle\":0.25}}");
     }),
     "light 0 outerConeAngle is 0.25; it must be above 0.5"},
    {"SpotWiderThanAHalfTurn",
     Strip([](TGltfWriter& W) { AddLight(W, "{\"type\":\"spot\",\"spot\":{\"outerConeAngle\":2}}"); }),
     "light 0 outerConeAngle is 2; it must be at most pi / 2"},
    {"LightColourOfTwoNumbers", Strip([](TGltfWriter& W) { AddLight(W, "{\"type\":\"point\",\"color\":[1,1]}"); }),
     "light 0: a color of 2 numbers (3 expected)"},
};

class GltfHostile : public ::testing::TestWithParam<THostileCase> {};

TEST_P(GltfHostile, IsRefusedNamingWhatAndWhere) {
    const std::string file = GetParam().File();
    try {
        ImportGltfMemory({reinterpret_cast<const std::uint8_t*>(file.data()), file.size()}, "hostile.gltf", "");
        ADD_FAILURE() << "imported";
    } catch (const Exception& error) {
        const std::string message = error.Message();
        EXPECT_EQ(message.rfind("glTF \"hostile.gltf\": ", 0), 0u) << message;
        EXPECT_NE(message.find(GetParam().Message), std::string::npos) << message;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, GltfHostile, ::testing::ValuesIn(HostileCases),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

} // namespace
} // namespace velodra
