// glTF morph targets: the morphing cube's targets (dense and sparse, positions, normals and
// tangents in the engine's axes), default weights of the mesh and of the node, weight animations
// of every interpolation, the same definitions after a ".vdm" round trip (BSON and JSON), and bad
// input refused with a message naming the mesh and the target.
#include "formats/gltf/GltfWriter.hpp"

#include "defs/AnimationDefs.hpp"
#include "defs/ModelDef.hpp"
#include "formats/gltf/GltfImporter.hpp"
#include "formats/vdm/Loader.hpp"
#include "formats/vdm/VdmExporter.hpp"
#include "platform/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace velodra {
namespace {

using test::TGltfWriter;

// Serialises the writer as one glTF JSON text with its buffer embedded as a base64 data URI,
// imports it from memory and keeps only the model; import errors leave as exceptions, which the
// refusal test below catches.
std::unique_ptr<TModelDef> Import(const TGltfWriter& AFile) {
    const std::string text = AFile.EmbeddedGltf();
    return ImportGltfMemory({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, "morph", "").Model;
}

// Replaces only the first occurrence of AFrom; if it is absent the assertion fails and returns
// from this helper alone, leaving AText unchanged while the calling test goes on.
void Replace(std::string& AText, const std::string& AFrom, const std::string& ATo) {
    const std::size_t at = AText.find(AFrom);
    ASSERT_NE(at, std::string::npos) << AFrom << " not in " << AText;
    AText.replace(at, AFrom.size(), ATo);
}

// Looks the mesh up by the glTF node's name, not the mesh's ("CubeMesh"), so the same helper
// serves imported and reloaded models.
TMeshDef& CubeOf(TModelDef& AModel) {
    auto* cube = dynamic_cast<TMeshDef*>(AModel.FindChildById("Cube", true));
    EXPECT_NE(cube, nullptr);
    return *cube;
}

// The three floats of entry AEntry.
std::vector<float> Entry(const std::vector<float>& AValues, std::size_t AEntry) {
    // Entry 2 is floats 6, 7 and 8; AEntry must be below AValues.size() / 3.
    return {AValues.begin() + static_cast<std::ptrdiff_t>(3 * AEntry), AValues.begin() + static_cast<std::ptrdiff_t>(3 * AEntry + 3)};
}

// MorphingCube has 24 vertices (six faces of four), two targets named by the mesh's
// extras.targetNames, and mesh weights [0,0] that become the default weights.
TEST(GltfMorph, ImportsDenseAndSparseTargetsWithTheirNamesAndWeights) {
    auto model = Import(test::MorphingCube());
    const TMorphTargets& morph = CubeOf(*model).MorphTargets;
    ASSERT_EQ(morph.Count(), 2u);
    EXPECT_EQ(morph.DefaultWeights, (std::vector<float>{0, 0}));

    const TMorphTargetDef& stretch = morph.Targets[0];
    EXPECT_EQ(stretch.Name, "Stretch");
    EXPECT_FALSE(stretch.Sparse); // half of the vertices move
    // Dense means one displacement per vertex, 24 × 3 = 72 floats; the cube's targets carry
    // positions only.
    ASSERT_EQ(stretch.Positions.size(), 72u);
    EXPECT_TRUE(stretch.Normals.empty());
    // Vertex 0 is the front face's bottom left, vertex 2 its top right: glTF's up is the engine's -y.
    EXPECT_EQ(Entry(stretch.Positions, 0), (std::vector<float>{0, 0, 0}));
    // Vertex 2 sits at glTF (0.5, 0.5, 0.5), above the middle, so the writer gave it (0, 1, 0);
    // flipping y yields (0, -1, 0).
    EXPECT_EQ(Entry(stretch.Positions, 2), (std::vector<float>{0, -1, 0}));

    // The sparse accessor moves one vertex of 24: kept sparse, glTF's +z the engine's -z.
    const TMorphTargetDef& dent = morph.Targets[1];
    EXPECT_EQ(dent.Name, "Dent");
    EXPECT_TRUE(dent.Sparse);
    // A sparse target lists the moved vertices and holds displacements for those alone: one
    // vertex, three floats.
    EXPECT_EQ(dent.Vertices, (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(dent.Positions, (std::vector<float>{0, 0, -1}));
}

TEST(GltfMorph, ImportsNormalAndTangentDisplacementsAndTheNodesOwnWeights) {
    TGltfWriter w = test::MorphingCube();
    std::vector<float> normals, tangents;
    for (int v = 0; v < 24; ++v) {
        normals.insert(normals.end(), {0, 1, 0});
        tangents.insert(tangents.end(), {0, 0, 1});
    }
    // The new accessors come after the cube's own, so the accessor numbers MorphingCube wrote stay
    // valid.
    const int normal = w.AddFloats(normals, "VEC3");
    const int tangent = w.AddFloats(tangents, "VEC3");
    // Inserting right after the first target's opening brace keeps its POSITION, giving target 0
    // three attributes and leaving target 1 untouched.
    Replace(w.Members["meshes"], "\"targets\":[{", "\"targets\":[{\"NORMAL\":" + std::to_string(normal) +
                                                     ",\"TANGENT\":" + std::to_string(tangent) + ",");
    // A node's weights replace its mesh's.
    Replace(w.Members["nodes"], "\"mesh\":0", "\"mesh\":0,\"weights\":[0.25,0.5]");
    auto model = Import(w);
    const TMorphTargets& morph = CubeOf(*model).MorphTargets;
    ASSERT_EQ(morph.Count(), 2u);
    EXPECT_EQ(morph.DefaultWeights, (std::vector<float>{0.25f, 0.5f}));
    ASSERT_EQ(morph.Targets[0].Normals.size(), 72u);
    ASSERT_EQ(morph.Targets[0].Tangents.size(), 72u);
    // Every vertex got the same displacement, and both y and z change sign as for positions: (0,
    // 1, 0) becomes (0, -1, 0) and (0, 0, 1) becomes (0, 0, -1).
    EXPECT_EQ(Entry(morph.Targets[0].Normals, 5), (std::vector<float>{0, -1, 0}));
    EXPECT_EQ(Entry(morph.Targets[0].Tangents, 5), (std::vector<float>{0, 0, -1}));
}

TEST(GltfMorph, WeightChannelsBecomeMorphWeightTracksOfEveryInterpolation) {
    // Each case gives the output accessor for input times 0, 1 and 2 and some expected keys; key
    // times are fractions of the 2 s duration, so 1 s is key time 0.5. LINEAR and STEP hold 3 keys
    // × 2 weights = 6 floats, the spline 3 × 3 × 2 = 18, its middle key's value (1, 1) at floats 8
    // and 9.
    const struct {
        const char* Interpolation;
        // Weights of the output accessor; a spline has (in-tangent, value, out-tangent) per key.
        std::vector<float> Output;
        std::vector<std::pair<float, std::vector<float>>> Keys; // some of the keys, by time
        // Keys the track must hold; for the spline, 2 s at 30 samples a second gives 60 steps and
        // 61 samples.
        int KeyCount;
    } cases[] = {
        {"LINEAR", {0, 0, 1, 0, 0, 0}, {{0.0f, {0, 0}}, {0.5f, {1, 0}}, {1.0f, {0, 0}}}, 3},
        // A step holds each value up to the next key: two keys at every inner time.
        {"STEP", {0, 0, 1, 0.5f, 0, 0}, {{0.0f, {0, 0}}, {0.5f, {0, 0}}, {0.5f, {1, 0.5f}}, {1.0f, {1, 0.5f}}, {1.0f, {0, 0}}}, 5},
        // Flat tangents: half way between keys of 0 and 1 the spline is at 0.5; 30 samples a second.
        {"CUBICSPLINE", {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}, {{0.25f, {0.5f, 0.5f}}, {0.5f, {1, 1}}}, 61},
    };
    for (const auto& c : cases) {
        TGltfWriter w = test::MorphingCube();
        const int output = w.AddFloats(c.Output, "SCALAR");
        const int times = w.AddFloats({0, 1, 2}, "SCALAR");
        // Replaces the cube's own animation with one sampler over the new accessors driving node
        // 0's weights; the cube's old time and weight accessors stay in the file unused.
        w.Members["animations"] = "[{\"name\":\"Morph\",\"samplers\":[{\"input\":" + std::to_string(times) + ",\"output\":" +
                                  std::to_string(output) + ",\"interpolation\":\"" + c.Interpolation +
                                  "\"}],\"channels\":[{\"sampler\":0,\"target\":{\"node\":0,\"path\":\"weights\"}}]}]";
        auto model = Import(w);
        ASSERT_NE(model->Animations(), nullptr) << c.Interpolation;
        const TAnimationStageDef* stage = model->Animations()->Item(0)->Stages()->Item(0);
        // A node's weight channel becomes a stage bound to the mesh definition that node imported
        // as.
        EXPECT_EQ(stage->Reference(), &CubeOf(*model)) << c.Interpolation;
        auto* weights = dynamic_cast<TMorphWeightsInterpolatorDef*>(stage->Interpolators[0]);
        ASSERT_NE(weights, nullptr) << c.Interpolation;
        EXPECT_EQ(weights->Path, "MorphWeights");
        // The duration is the last input time, 2 s.
        EXPECT_FLOAT_EQ(weights->Duration, 2.0f);
        ASSERT_EQ(weights->KeyCount(), c.KeyCount) << c.Interpolation;
        std::size_t next = 0;
        for (const auto& [time, value] : c.Keys) {
            // Searches forward only and steps past each match afterwards, so the two STEP keys
            // sharing a time are matched in the listed order, the held value first.
            while (next < static_cast<std::size_t>(weights->KeyCount()) && std::fabs(weights->Key(static_cast<int>(next))->Key - time) > 1e-5f)
                ++next;
            ASSERT_LT(next, static_cast<std::size_t>(weights->KeyCount())) << c.Interpolation << ": no key at " << time;
            const std::vector<float>& actual = weights->Key(static_cast<int>(next))->Value;
            ASSERT_EQ(actual.size(), 2u) << c.Interpolation;
            for (std::size_t t = 0; t < 2; ++t) EXPECT_NEAR(actual[t], value[t], 1e-5f) << c.Interpolation << " at " << time;
            ++next;
        }
    }
}

TEST(GltfMorph, AWeightChannelDrivesEveryPrimitiveOfItsNode) {
    TGltfWriter w = test::MorphingCube();
    // The same primitive twice: two sub-meshes of the node, each with the targets and weights.
    std::string& meshes = w.Members["meshes"];
    const std::size_t begin = meshes.find("{\"attributes\"");
    // "}]}]" closes the last target, the targets list, the primitive and the primitives list;
    // adding 3 lands just before that list's "]", so the copy becomes a second primitive.
    const std::size_t end = meshes.find("}]}]", begin) + 3;
    ASSERT_NE(begin, std::string::npos);
    const std::string primitive = meshes.substr(begin, end - begin);
    meshes.insert(end, "," + primitive);
    auto model = Import(w);
    TMeshDef& cube = CubeOf(*model);
    ASSERT_EQ(cube.Meshes()->Count(), 2);
    const auto* stages = model->Animations()->Item(0)->Stages();
    // The one weights channel yields a stage per primitive, in primitive order.
    ASSERT_EQ(stages->Count(), 2);
    for (int p = 0; p < 2; ++p) {
        auto* primitiveDef = dynamic_cast<TMeshDef*>(cube.Meshes()->Item(p));
        ASSERT_NE(primitiveDef, nullptr);
        EXPECT_EQ(primitiveDef->MorphTargets.Count(), 2u) << p;
        EXPECT_EQ(stages->Item(p)->Reference(), primitiveDef) << p;
        EXPECT_NE(dynamic_cast<TMorphWeightsInterpolatorDef*>(stages->Item(p)->Interpolators[0]), nullptr) << p;
    }
}

TEST(GltfMorph, KeepsTargetsWeightsAndWeightTracksThroughAPackage) {
    for (const TVDMFormat format : {TVDMFormat::BSON, TVDMFormat::JSON}) {
        test::TTempFolder folder;
        const std::string package = folder.File("cube.vdm");
        TGltfWriter w = test::MorphingCube();
        // Node weights make the default weights (0.25, 0.5) rather than zeros, so losing them in
        // the package would show in the comparison.
        Replace(w.Members["nodes"], "\"mesh\":0", "\"mesh\":0,\"weights\":[0.25,0.5]");
        auto model = Import(w);
        model->Filename = package;
        TVelodraVDMExporter exporter;
        exporter.SetFormat(format);
        exporter.SaveToFile(*model, package);
        std::unique_ptr<TModelDef> loaded = TVelodraLoader::LoadUndefinedModelDefFromFile(nullptr, package);
        ASSERT_NE(loaded, nullptr);
        // Compares the loaded morph targets with the imported ones through TMorphTargets'
        // equality.
        EXPECT_EQ(CubeOf(*loaded).MorphTargets, CubeOf(*model).MorphTargets) << static_cast<int>(format);
        EXPECT_TRUE(CubeOf(*loaded).MorphTargets.Targets[1].Sparse);
        ASSERT_NE(loaded->Animations(), nullptr);
        const TAnimationStageDef* stage = loaded->Animations()->Item(0)->Stages()->Item(0);
        EXPECT_EQ(stage->Reference(), &CubeOf(*loaded));
        auto* weights = dynamic_cast<TMorphWeightsInterpolatorDef*>(stage->Interpolators[0]);
        ASSERT_NE(weights, nullptr);
        // The cube's own channel names no interpolation, so it imports as LINEAR: three keys, the
        // middle one (1, 0) from the weight output [0,0, 1,0, 0,0].
        ASSERT_EQ(weights->KeyCount(), 3);
        EXPECT_EQ(weights->Key(1)->Value, (std::vector<float>{1, 0}));
    }
}

// Accessor numbers follow MorphingCube's order: 3 is the Stretch target and 6 the animation's
// weight output, so shortening their counts breaks one rule each.
TEST(GltfMorph, RefusesTargetsAndWeightsThatDoNotFitTheMesh) {
    const struct {
        const char* Name;
        std::function<void(TGltfWriter&)> Change;
        const char* Message;
    } cases[] = {
        {"TargetOfAnotherCount",
         [](TGltfWriter& W) { Replace(W.Accessors[3], "\"count\":24", "\"count\":23"); },
         "mesh 0 (\"CubeMesh\") primitive 0 morph target 0 POSITION: accessor 3 has 23 elements, the POSITION count needs 24"},
        {"MeshWeightsOfAnotherCount", [](TGltfWriter& W) { Replace(W.Members["meshes"], "\"weights\":[0,0]", "\"weights\":[0,0,1]"); },
         "mesh 0 (\"CubeMesh\"): 3 morph weights for 2 morph targets"},
        {"NodeWeightsOfAnotherCount", [](TGltfWriter& W) { Replace(W.Members["nodes"], "\"mesh\":0", "\"mesh\":0,\"weights\":[1]"); },
         "node 0 (\"Cube\"): 1 morph weights for 2 morph targets"},
        {"WeightsWithoutTargets",
         [](TGltfWriter& W) {
             Replace(W.Members["meshes"], "\"targets\":[{\"POSITION\":3},{\"POSITION\":4}]", "\"targets\":[]");
         },
         "mesh 0 (\"CubeMesh\"): 2 morph weights for 0 morph targets"},
        {"AnimatedWeightsOfAnotherCount",
         [](TGltfWriter& W) { Replace(W.Accessors[6], "\"count\":6", "\"count\":5"); },
         "animation 0 (\"Morph\") channel 0 sampler 0 output: accessor 6 has 5 elements, 2 weights per key needs 6"},
        {"AnimatedWeightsOfAMeshWithoutTargets",
         [](TGltfWriter& W) {
             // The leading comma goes with the targets and the trailing one with the weights, so
             // the mesh JSON stays well formed once both are gone.
             Replace(W.Members["meshes"], ",\"targets\":[{\"POSITION\":3},{\"POSITION\":4}]", "");
             Replace(W.Members["meshes"], "\"weights\":[0,0],", "");
         },
         "animation 0 (\"Morph\") channel 0: animates the morph weights of node 0, whose mesh has no morph targets"},
    };
    // Each import must throw EGltfImportError; its message need only contain the expected text,
    // and an exception of any other type leaves the test.
    for (const auto& c : cases) {
        TGltfWriter w = test::MorphingCube();
        c.Change(w);
        try {
            Import(w);
            ADD_FAILURE() << c.Name << ": imported";
        } catch (const EGltfImportError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << c.Name << ": " << e.what();
        }
    }
}

} // namespace
} // namespace velodra
