// What the importer makes of glTF's variety, each on a small file of the tests' writer: triangle
// lists, strips and fans with 8-, 16- and 32-bit or no indices; quantized, normalized, interleaved
// and sparse attributes; computed normals and tangents; step and cubic-spline tracks; meshes placed
// twice, primitives as sub-meshes, meshes hanging below joints, scenes; materials' alpha modes,
// emission and normal maps.
#include "formats/gltf/GltfWriter.hpp"

#include "defs/AnimationDefs.hpp"
#include "defs/MaterialDefs.hpp"
#include "defs/ModelDef.hpp"
#include "defs/SceneObjectDefs.hpp"
#include "defs/SkeletonDefs.hpp"
#include "formats/gltf/GltfImporter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

namespace velodra {
namespace {

using test::TGltfWriter;

// Writes the writer's content as one embedded glTF text, imports it from memory under the name
// "features" and keeps only the resulting model.
std::unique_ptr<TModelDef> Import(const TGltfWriter& AFile) {
    const std::string text = AFile.EmbeddedGltf();
    return ImportGltfMemory({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, "features", "").Model;
}

// Compares each axis on its own against the tolerance, not the distance between the points, so
// (1e-5, 1e-5, 1e-5) apart still counts as near.
bool Near(const TPoint3D& A, const TPoint3D& B, float ATolerance = 1e-5f) {
    return std::fabs(A.X - B.X) <= ATolerance && std::fabs(A.Y - B.Y) <= ATolerance && std::fabs(A.Z - B.Z) <= ATolerance;
}

std::string Str(int AValue) { return std::to_string(AValue); }

// A missing id records a failure but still returns null, so callers have to check the result
// before using it.
TMeshDef* MeshOf(TModelDef& AModel, const std::string& AId) {
    auto* mesh = dynamic_cast<TMeshDef*>(AModel.FindChildById(AId, false));
    EXPECT_NE(mesh, nullptr) << AId;
    return mesh;
}

// Copies the mesh's index source into a vector so that whole index lists can be compared at once.
std::vector<std::uint32_t> IndicesOf(const TMeshDef& AMesh) {
    std::vector<std::uint32_t> indices;
    for (std::int64_t i = 0; i < AMesh.GetIndexSource()->Length(); ++i) indices.push_back(AMesh.GetIndexSource()->Index(i));
    return indices;
}

// The unit square in glTF's xy-plane, counter-clockwise from +Z: (0,0) (1,0) (0,1) (1,1).
const std::vector<float> Square = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};

// Each case's Expected is the glTF triangles with their last two corners swapped. The indexed list
// (0,1,2, 2,1,3) gives (0,2,1, 2,3,1). The strip's triangles (0,1,2) and (2,1,3) give the same.
// The fan's (0,1,2) and (0,2,3) give (0,2,1, 0,3,2).
TEST(GltfTopology, ListsStripsAndFansBecomeTrianglesThatFaceTheSameWay) {
    const struct {
        const char* Name;
        int Mode;
        int IndexType; // 0: no indices
        std::vector<std::uint32_t> Indices;
        std::vector<float> Positions;
        std::vector<std::uint32_t> Expected; // the last two corners of each triangle swapped
    } cases[] = {
        {"list, 8-bit", 4, TGltfWriter::UnsignedByte, {0, 1, 2, 2, 1, 3}, Square, {0, 2, 1, 2, 3, 1}},
        {"list, 16-bit", 4, TGltfWriter::UnsignedShort, {0, 1, 2, 2, 1, 3}, Square, {0, 2, 1, 2, 3, 1}},
        {"list, 32-bit", 4, TGltfWriter::UnsignedInt, {0, 1, 2, 2, 1, 3}, Square, {0, 2, 1, 2, 3, 1}},
        {"list, no indices", 4, 0, {}, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0}, {0, 2, 1, 3, 5, 4}},
        // A strip's second triangle (2, 1, 3) runs the other way round as written: it is turned.
        {"strip, 16-bit", 5, TGltfWriter::UnsignedShort, {0, 1, 2, 3}, Square, {0, 2, 1, 2, 3, 1}},
        {"strip, no indices", 5, 0, {}, Square, {0, 2, 1, 2, 3, 1}},
        {"fan, no indices", 6, 0, {}, {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {0, 2, 1, 0, 3, 2}},
    };
    // Each case builds a fresh writer, so accessor numbers start over and no case sees another
    // case's buffers.
    for (const auto& c : cases) {
        TGltfWriter w;
        const int position = w.AddFloats(c.Positions, "VEC3");
        // Opens with "}" to close the attributes object. The indices member is appended only for
        // the three index widths, so IndexType 0 leaves the primitive without indices.
        std::string extra = "},\"mode\":" + Str(c.Mode);
        if (c.IndexType == TGltfWriter::UnsignedByte)
            extra += ",\"indices\":" + Str(w.AddIntegers(std::vector<std::uint8_t>(c.Indices.begin(), c.Indices.end()), c.IndexType, "SCALAR"));
        else if (c.IndexType == TGltfWriter::UnsignedShort)
            extra += ",\"indices\":" + Str(w.AddIntegers(std::vector<std::uint16_t>(c.Indices.begin(), c.Indices.end()), c.IndexType, "SCALAR"));
        else if (c.IndexType == TGltfWriter::UnsignedInt)
            extra += ",\"indices\":" + Str(w.AddIntegers(c.Indices, c.IndexType, "SCALAR"));
        w.Members["nodes"] = "[{\"name\":\"Quad\",\"mesh\":0}]";
        // The position accessor goes into the attributes. The appended text then closes the
        // attributes, sets the mode and may add indices.
        w.Members["meshes"] = "[{\"primitives\":[{\"attributes\":{\"POSITION\":" + Str(position) + extra + "}]}]";
        auto model = Import(w);
        TMeshDef* mesh = MeshOf(*model, "Quad");
        ASSERT_NE(mesh, nullptr) << c.Name;
        EXPECT_EQ(IndicesOf(*mesh), c.Expected) << c.Name;
        // Without normals the file's triangles get theirs, facing glTF's +Z: the engine's -Z.
        for (std::int64_t v = 0; v < mesh->VertexCount(); ++v)
            EXPECT_TRUE(Near(mesh->GetVertexSource()->Normal(v), {0, 0, -1})) << c.Name << ", vertex " << v;
    }
}

// Integer attributes are turned into floats. Plain shorts are taken as they are, normalized ones
// are divided by their type's maximum, and axes are turned as for float data.
TEST(GltfAttributes, QuantizedAndNormalizedIntegersBecomeFloats) {
    TGltfWriter w;
    // Quantized positions (plain shorts) scaled by their node, as the quantization extension has it.
    const int position = w.AddIntegers(std::vector<std::int16_t>{0, 0, 0, 2, 0, 0, 0, 2, 0, 2, 2, 0}, TGltfWriter::Short, "VEC3");
    // Signed normalized bytes: 127 is 1.0, and -128 is clamped to -1.0 (see the check on vertex
    // 1).
    const int normal = w.AddIntegers(std::vector<std::int8_t>{0, 0, 127, 0, 0, -128, 0, 127, 0, 0, 0, 127}, TGltfWriter::Byte,
                                     "VEC3", "\"normalized\":true");
    // Normalized unsigned shorts: 65535 is 1.0 and 32768 is 32768 / 65535. The check on vertex 3
    // shows that V is not flipped.
    const int texCoord = w.AddIntegers(std::vector<std::uint16_t>{0, 0, 65535, 0, 0, 65535, 65535, 32768},
                                       TGltfWriter::UnsignedShort, "VEC2", "\"normalized\":true");
    const int color = w.AddIntegers(std::vector<std::uint8_t>{255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0},
                                    TGltfWriter::UnsignedByte, "VEC3", "\"normalized\":true");
    // The quantization extension is listed both as used and as required.
    w.Members["extensionsUsed"] = w.Members["extensionsRequired"] = "[\"KHR_mesh_quantization\"]";
    // The node's 0.5 scale stays in the node's transform (checked on row 0) and is not multiplied
    // into the vertices, which keep their raw 0..2 range.
    w.Members["nodes"] = "[{\"name\":\"Quad\",\"mesh\":0,\"scale\":[0.5,0.5,0.5]}]";
    w.Members["meshes"] = "[{\"primitives\":[{\"attributes\":{\"POSITION\":" + Str(position) + ",\"NORMAL\":" + Str(normal) +
                          ",\"TEXCOORD_0\":" + Str(texCoord) + ",\"COLOR_0\":" + Str(color) + "},\"mode\":5}]}]";
    auto model = Import(w);
    TMeshDef* mesh = MeshOf(*model, "Quad");
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(Near(mesh->Transform.Row(0), {0.5f, 0, 0}));
    const TVertexBuffer& v = *mesh->GetVertexSource();
    // glTF's (2, 2, 0) comes out as (2, -2, 0), and the normals' +Z as -Z: the import negates Y
    // and Z here.
    EXPECT_TRUE(Near(v.Vertex(3), {2, -2, 0}));
    EXPECT_TRUE(Near(v.Normal(0), {0, 0, -1}));
    EXPECT_TRUE(Near(v.Normal(1), {0, 0, 1})); // -128 is -1, like -127
    EXPECT_TRUE(Near(v.Normal(2), {0, -1, 0}));
    EXPECT_FLOAT_EQ(v.TexCoord(0, 1).X, 1.0f);
    EXPECT_FLOAT_EQ(v.TexCoord(0, 3).Y, 32768.0f / 65535.0f);
    const TAlphaColorF red = v.ColorF(0, 0);
    EXPECT_FLOAT_EQ(red.R, 1.0f);
    EXPECT_FLOAT_EQ(red.G, 0.0f);
    EXPECT_FLOAT_EQ(red.A, 1.0f); // three components: opaque
    EXPECT_FLOAT_EQ(v.ColorF(0, 3).B, 1.0f);
}

// Attributes are read through a shared, strided view and through sparse accessors, with or without
// a base view.
TEST(GltfAttributes, InterleavedAndSparseElementsAreReadWhereTheyLie) {
    TGltfWriter w;
    // Position and normal of each vertex side by side, 24 bytes apart.
    std::vector<float> interleaved;
    for (int v = 0; v < 4; ++v) {
        interleaved.insert(interleaved.end(), Square.begin() + 3 * v, Square.begin() + 3 * v + 3);
        interleaved.insert(interleaved.end(), {0.0f, 0.0f, 1.0f});
    }
    // One view holds all four vertices, with a 24-byte stride: 12 bytes of position followed by 12
    // bytes of normal.
    const int view = w.AddView(interleaved.data(), interleaved.size() * 4, 24);
    // The normal accessor reads the same view starting 12 bytes in, so it lands on the second half
    // of each vertex.
    const int normal = w.AddAccessor(view, TGltfWriter::Float, 4, "VEC3", 12);
    // Positions: all zero but vertex 2, which a sparse value sets (and no buffer view at all).
    const std::vector<std::uint8_t> sparseIndex = {2};
    const std::vector<float> sparseValue = {0, 1, 0};
    // The sparse index (one unsigned byte, component type 5121) and the sparse value each get
    // their own view.
    const int indexView = w.AddView(sparseIndex.data(), 1);
    const int valueView = w.AddView(sparseValue.data(), 12);
    // Without a view the base values are zero. The sparse part then sets vertex 2 to glTF's (0, 1,
    // 0), which comes out as (0, -1, 0).
    const int position = w.AddAccessor(-1, TGltfWriter::Float, 4, "VEC3", 0,
                                       "\"sparse\":{\"count\":1,\"indices\":{\"bufferView\":" + Str(indexView) +
                                           ",\"componentType\":5121},\"values\":{\"bufferView\":" + Str(valueView) + "}}");
    // The same sparse override applied on top of the interleaved positions. Vertices 1 and 3 keep
    // the values read from the view, and vertex 3, glTF's (1, 1, 0), becomes (1, -1, 0).
    const int placed = w.AddAccessor(view, TGltfWriter::Float, 4, "VEC3", 0,
                                     "\"sparse\":{\"count\":1,\"indices\":{\"bufferView\":" + Str(indexView) +
                                         ",\"componentType\":5121},\"values\":{\"bufferView\":" + Str(valueView) + "}}");
    w.Members["nodes"] = "[{\"name\":\"Zeros\",\"mesh\":0},{\"name\":\"Placed\",\"mesh\":1}]";
    w.Members["meshes"] = "[{\"primitives\":[{\"attributes\":{\"POSITION\":" + Str(position) + ",\"NORMAL\":" + Str(normal) +
                          "},\"mode\":5}]},{\"primitives\":[{\"attributes\":{\"POSITION\":" + Str(placed) + "},\"mode\":5}]}]";
    auto model = Import(w);
    const TVertexBuffer& zeros = *MeshOf(*model, "Zeros")->GetVertexSource();
    EXPECT_TRUE(Near(zeros.Vertex(1), {0, 0, 0}));
    EXPECT_TRUE(Near(zeros.Vertex(2), {0, -1, 0}));
    EXPECT_TRUE(Near(zeros.Normal(3), {0, 0, -1}));
    const TVertexBuffer& placedVertices = *MeshOf(*model, "Placed")->GetVertexSource();
    EXPECT_TRUE(Near(placedVertices.Vertex(1), {1, 0, 0}));
    EXPECT_TRUE(Near(placedVertices.Vertex(3), {1, -1, 0}));
    EXPECT_TRUE(Near(placedVertices.Vertex(2), {0, -1, 0}));
}

// "Given" brings its own tangents with w = 1 on vertices 0 and 1 and w = -1 on vertices 2 and 3.
// "Made" has none, but its material uses a normal map.
TEST(GltfAttributes, TangentsAreTakenWithTheirHandednessOrMadeForNormalMaps) {
    TGltfWriter w;
    const int position = w.AddFloats(Square, "VEC3");
    const int normal = w.AddFloats({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}, "VEC3");
    const int texCoord = w.AddFloats({0, 1, 1, 1, 0, 0, 1, 0}, "VEC2");
    const int tangent = w.AddFloats({1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, -1, 1, 0, 0, -1}, "VEC4");
    // The checker image becomes image 0, which texture 0 points at through "source" and the
    // material points at through normalTexture.
    w.AddImageView(test::CheckerPng(), "image/png");
    // The attributes object is left unclosed so that each mesh can either add TANGENT or close it
    // directly.
    const std::string attributes = "{\"POSITION\":" + Str(position) + ",\"NORMAL\":" + Str(normal) + ",\"TEXCOORD_0\":" + Str(texCoord);
    w.Members["nodes"] = "[{\"name\":\"Given\",\"mesh\":0},{\"name\":\"Made\",\"mesh\":1}]";
    w.Members["meshes"] = "[{\"primitives\":[{\"attributes\":" + attributes + ",\"TANGENT\":" + Str(tangent) +
                          "},\"mode\":5}]},{\"primitives\":[{\"attributes\":" + attributes + "},\"mode\":5,\"material\":0}]}]";
    w.Members["textures"] = "[{\"source\":0}]";
    w.Members["materials"] = "[{\"name\":\"Bumpy\",\"normalTexture\":{\"index\":0}}]";
    auto model = Import(w);

    const TVertexBuffer& given = *MeshOf(*model, "Given")->GetVertexSource();
    EXPECT_TRUE(Near(given.Tangent(0), {1, 0, 0}));
    // Binormal = normal x tangent x w: (0, 0, -1) x (1, 0, 0) = (0, -1, 0), and turned by w = -1.
    EXPECT_TRUE(Near(given.BiNormal(0), {0, -1, 0}));
    // Vertex 3 has w = -1, so its binormal is the reverse of vertex 0's.
    EXPECT_TRUE(Near(given.BiNormal(3), {0, 1, 0}));
    TMeshDef* made = MeshOf(*model, "Made");
    EXPECT_EQ(made->Material()->Reference->Kind, TMaterialDefKind::mkNormalMap);
    ASSERT_NE(made->Material()->Reference->GetTexture(TColorChannelDef::Normal), nullptr);
    // A length above 0.5 shows that tangents were computed for the normal-mapped mesh rather than
    // left at zero.
    for (std::int64_t v = 0; v < 4; ++v) EXPECT_GT(made->GetVertexSource()->Tangent(v).Length(), 0.5f) << v;
}

// Six strip vertices in pairs: vertices 0–1 weigh (1, 0), vertices 2–3 split the weight, and
// vertices 4–5 weigh (0, 1). Each case only changes how that split is encoded.
TEST(GltfSkinWeights, NormalizedIntegerWeightsAndJointNumbersOfBothWidths) {
    // Rows of the strip weigh (1, 0), (0.5, 0.5), (0, 1); as bytes 0.5 is 128 / 255 beside 127 / 255,
    // and weights are scaled to sum to one.
    const std::vector<std::uint8_t> bytes = {255, 0, 0, 0, 255, 0, 0, 0, 128, 127, 0, 0, 128, 127, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0};
    const std::vector<std::uint16_t> shorts = {65535, 0, 0, 0, 65535, 0, 0, 0, 32768, 32767, 0, 0,
                                               32768, 32767, 0, 0, 0, 65535, 0, 0, 0, 65535, 0, 0};
    // The second joint named twice per vertex: its slots add up.
    const std::vector<std::uint16_t> joints = {0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0};
    // Paired with the 16-bit joints (0, 1, 1, 0), vertex 2's 0.25 + 0.25 go to joint 1, giving it
    // 0.5 in total.
    const std::vector<float> split = {1, 0, 0, 0, 1, 0, 0, 0, 0.5f, 0.25f, 0.25f, 0, 0.5f, 0.25f, 0.25f, 0, 0, 0.5f, 0.5f, 0, 0, 0.5f, 0.5f, 0};
    // Each row one vertex whose weights sum to one and one whose weights do not.
    const std::vector<float> unscaled = {1, 0, 0, 0, 3, 0, 0, 0, 0.75f, 2.25f, 0, 0, 0.25f, 0.75f, 0, 0, 0, 0.5f, 0, 0, 0, 1, 0, 0};
    const struct {
        const char* Name;
        std::function<int(TGltfWriter&)> Weights;
        std::function<int(TGltfWriter&)> Joints; // nullptr: the strip's own bytes
        float Half;
    } cases[] = {
        {"bytes", [&](TGltfWriter& W) { return W.AddIntegers(bytes, TGltfWriter::UnsignedByte, "VEC4", "\"normalized\":true"); },
         nullptr, 128.0f / 255.0f},
        {"shorts", [&](TGltfWriter& W) { return W.AddIntegers(shorts, TGltfWriter::UnsignedShort, "VEC4", "\"normalized\":true"); },
         nullptr, 32768.0f / 65535.0f},
        {"16-bit joints, one named twice", [&](TGltfWriter& W) { return W.AddFloats(split, "VEC4"); },
         [&](TGltfWriter& W) { return W.AddIntegers(joints, TGltfWriter::UnsignedShort, "VEC4"); }, 0.5f},
        {"floats that do not all sum to one", [&](TGltfWriter& W) { return W.AddFloats(unscaled, "VEC4"); }, nullptr, 0.25f},
    };
    for (const auto& c : cases) {
        TGltfWriter w = test::SkinnedStrip();
        std::string& meshes = w.Members["meshes"];
        // This relies on the strip's mesh text holding exactly `"WEIGHTS_0":4`, which is 13
        // characters. The joints replacement below relies on `"JOINTS_0":3`, which is 12.
        const std::size_t at = meshes.find("\"WEIGHTS_0\":4");
        // The new weights accessor is added while the replacement argument is built, and its
        // number replaces the old one.
        meshes.replace(at, 13, "\"WEIGHTS_0\":" + Str(c.Weights(w)));
        if (c.Joints) meshes.replace(meshes.find("\"JOINTS_0\":3"), 12, "\"JOINTS_0\":" + Str(c.Joints(w)));
        auto model = Import(w);
        // The first controller's skin. Joint 0 is Root and joint 1 is Upper, judging by the index
        // lists checked below.
        const TSkinDef* skin = model->Controllers()->Item(0)->Skin();
        const TJointRefDef* root = skin->LinkedJoints[0];
        const TJointRefDef* upper = skin->LinkedJoints[1];
        // Each joint lists only the vertices it actually weighs. Root never reaches vertices 4 and
        // 5, and Upper never reaches 0 and 1.
        EXPECT_EQ(test::Listed(root->Indices), (std::vector<std::int32_t>{0, 1, 2, 3})) << c.Name;
        EXPECT_EQ(test::Listed(upper->Indices), (std::vector<std::int32_t>{2, 3, 4, 5})) << c.Name;
        ASSERT_EQ(root->Weights.size(), 4u) << c.Name;
        EXPECT_FLOAT_EQ(root->Weights[1], 1.0f) << c.Name;
        // Weights line up with Indices, so Root's third weight belongs to vertex 2 and Upper's
        // first weight to that same vertex.
        EXPECT_FLOAT_EQ(root->Weights[2], c.Half) << c.Name;
        EXPECT_FLOAT_EQ(upper->Weights[0], 1.0f - c.Half) << c.Name;
        EXPECT_FLOAT_EQ(upper->Weights[3], 1.0f) << c.Name;
    }
}

TEST(GltfAnimationTracks, StepsHoldAndCubicSplinesAreSampled) {
    TGltfWriter w;
    // Accessor 0, the positions that both nodes' shared mesh refers to.
    w.AddFloats(Square, "VEC3");
    const int stepTimes = w.AddFloats({0, 1}, "SCALAR");
    const int stepValues = w.AddFloats({0, 0, 0, 1, 0, 0}, "VEC3");
    const int splineTimes = w.AddFloats({0, 2}, "SCALAR");
    // In-tangent, value, out-tangent per key: from (0, 0, 0) leaving along +Y at 3 units a second,
    // to (2, 0, 0) arriving without a tangent.
    const int splineValues = w.AddFloats({0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0}, "VEC3");
    // Both nodes place the same mesh, and each is driven by its own channel.
    w.Members["nodes"] = "[{\"name\":\"Stepped\",\"mesh\":0},{\"name\":\"Curved\",\"mesh\":0}]";
    w.Members["meshes"] = "[{\"primitives\":[{\"attributes\":{\"POSITION\":0},\"mode\":5}]}]";
    w.Members["animations"] = "[{\"samplers\":[{\"input\":" + Str(stepTimes) + ",\"output\":" + Str(stepValues) +
                              ",\"interpolation\":\"STEP\"},{\"input\":" + Str(splineTimes) + ",\"output\":" +
                              Str(splineValues) + ",\"interpolation\":\"CUBICSPLINE\"}],\"channels\":["
                              "{\"sampler\":0,\"target\":{\"node\":0,\"path\":\"translation\"}},"
                              "{\"sampler\":1,\"target\":{\"node\":1,\"path\":\"translation\"}}]}]";
    auto model = Import(w);
    ASSERT_NE(model->Animations(), nullptr);
    TAnimationDef* animation = model->Animations()->Item(0);
    // An animation without a name gets "Animation" plus its index.
    EXPECT_EQ(animation->Id, "Animation0");
    auto* step = dynamic_cast<TPoint3DInterpolatorDef*>(animation->Stages()->Item(0)->Interpolators[0]);
    auto* spline = dynamic_cast<TPoint3DInterpolatorDef*>(animation->Stages()->Item(1)->Interpolators[0]);
    ASSERT_NE(step, nullptr);
    ASSERT_NE(spline, nullptr);
    // The step holds (0, 0, 0) up to its second key, then (1, 0, 0) to the animation's end (2 s).
    const struct {
        float Time;
        TPoint3D Value;
    } steps[] = {{0, {0, 0, 0}}, {0.5f, {0, 0, 0}}, {0.5f, {1, 0, 0}}, {1, {1, 0, 0}}};
    ASSERT_EQ(step->KeyCount(), 4);
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(step->Key(k)->Key, steps[k].Time) << k;
        EXPECT_TRUE(Near(step->Key(k)->Value, steps[k].Value)) << k;
    }
    // 30 samples a second: 61 keys over 2 s. Half way the Hermite blend gives
    // 0.5 x (2, 0, 0) + 0.125 x 2 s x (0, 3, 0) = (1, 0.75, 0), in the engine's axes (1, -0.75, 0).
    ASSERT_EQ(spline->KeyCount(), 61);
    // Key 30 of 0..60 lies at 1 s of 2 s, which is 0.5 of the animation.
    EXPECT_FLOAT_EQ(spline->Key(30)->Key, 0.5f);
    EXPECT_TRUE(Near(spline->Key(30)->Value, {1, -0.75f, 0}));
    // The last sample ends exactly on the second key's value.
    EXPECT_TRUE(Near(spline->Key(60)->Value, {2, 0, 0}));
}

// q and -q are one rotation: neighbouring keys of a rotation track are brought into one hemisphere,
// so that a blend between them takes the short arc (42 degrees, not 318).
TEST(GltfAnimationTracks, RotationKeysOfOppositeSignsAreTurnedIntoOneHemisphere) {
    TGltfWriter w;
    w.AddFloats(Square, "VEC3");
    const int times = w.AddFloats({0, 1, 2}, "SCALAR");
    // The halves of 42 degrees: a rotation by 42 degrees about +Z is (0, 0, sin 21, cos 21).
    const float s = std::sin(DegToRad(21)), c = std::cos(DegToRad(21));
    // 0, then 42 degrees about +Z written with the opposite sign, then 84 degrees as it is.
    const float s2 = std::sin(DegToRad(42)), c2 = std::cos(DegToRad(42));
    // Quaternions in x, y, z, w order. The sampler has no interpolation member.
    const int values = w.AddFloats({0, 0, 0, 1, 0, 0, -s, -c, 0, 0, s2, c2}, "VEC4");
    w.Members["nodes"] = "[{\"name\":\"Arm\",\"mesh\":0}]";
    w.Members["meshes"] = "[{\"primitives\":[{\"attributes\":{\"POSITION\":0},\"mode\":5}]}]";
    w.Members["animations"] = "[{\"samplers\":[{\"input\":" + Str(times) + ",\"output\":" + Str(values) +
                              "}],\"channels\":[{\"sampler\":0,\"target\":{\"node\":0,\"path\":\"rotation\"}}]}]";
    auto model = Import(w);
    auto* rotation = dynamic_cast<TQuaternion3DInterpolatorDef*>(model->Animations()->Item(0)->Stages()->Item(0)->Interpolators[0]);
    ASSERT_NE(rotation, nullptr);
    ASSERT_EQ(rotation->KeyCount(), 3);
    for (int k = 1; k < 3; ++k) {
        const TQuaternion3D a = rotation->Key(k - 1)->Value, b = rotation->Key(k)->Value;
        // After turning, neighbouring keys have a dot product of cos 21 ≈ 0.934. Without turning,
        // keys 0 and 1 would give -0.934.
        EXPECT_GT(a.X * b.X + a.Y * b.Y + a.Z * b.Z + a.W * b.W, 0.9f) << "keys " << k - 1 << " and " << k;
    }
}

// A mesh placed by a joint's node, by a child of that node and by an ordinary node, and a mesh
// with two primitives.
TEST(GltfStructure, MeshesPlacedTwicePrimitivesAndMeshesBelowJoints) {
    TGltfWriter w = test::SkinnedStrip();
    const int square = w.AddFloats(Square, "VEC3");
    const std::string quad = "{\"attributes\":{\"POSITION\":" + Str(square) + "},\"mode\":5}";
    std::string& meshes = w.Members["meshes"];
    // Adds "Tile" as mesh 1 just before the closing "]" of the strip's mesh array. Its two
    // primitives are the same square.
    meshes.insert(meshes.size() - 1, ",{\"name\":\"Tile\",\"primitives\":[" + quad + "," + quad + "]}");
    // Upper carries a tile itself and, through its child "Tool", another; a tile also stands apart.
    w.Members["nodes"] = "[{\"name\":\"Strip\",\"mesh\":0,\"skin\":0},{\"name\":\"Root\",\"children\":[2]},"
                         "{\"name\":\"Upper\",\"translation\":[0,1,0],\"mesh\":1,\"children\":[3]},"
                         "{\"name\":\"Tool\",\"mesh\":1,\"translation\":[1,0,0]},{\"name\":\"Apart\",\"mesh\":1}]";
    // Node 1 reaches Upper (node 2) and Tool (node 3) through children, so the scene lists only
    // the roots 0, 1 and 4.
    w.Members["scenes"] = "[{\"nodes\":[0,1,4]}]";
    auto model = Import(w);

    // Upper is a joint, so it is brought in as a segment with an "_Seg" id that refers back to the
    // node's name.
    auto* segment = dynamic_cast<TSegmentDef*>(model->FindChildById("Upper_Seg", false));
    ASSERT_NE(segment, nullptr);
    EXPECT_EQ(segment->ReferenceId, "Upper");
    // The joint's own mesh takes the id "Upper_Mesh", while the child node's mesh keeps the
    // child's name "Tool".
    TMeshDef* own = MeshOf(*model, "Upper_Mesh");
    TMeshDef* tool = MeshOf(*model, "Tool");
    TMeshDef* apart = MeshOf(*model, "Apart");
    ASSERT_TRUE(own && tool && apart);
    // Both meshes hang on the segment. Tool's translation stays in its own transform, so it is
    // relative to the segment.
    EXPECT_EQ(own->GetOwnerTransform(), segment);
    EXPECT_EQ(tool->GetOwnerTransform(), segment);
    EXPECT_TRUE(own->Transform.IsIdentity());
    EXPECT_TRUE(Near(tool->Transform.Row(3), {1, 0, 0}));
    // Two primitives: two sub-meshes each, copies of one decoding, without a material of the file:
    // glTF's default one.
    for (TMeshDef* placed : {own, tool, apart}) {
        ASSERT_EQ(placed->ChildCount(), 2) << placed->Id;
        // The placed mesh itself holds no vertices. The vertices live in its sub-meshes, one for
        // each primitive.
        EXPECT_EQ(placed->VertexCount(), 0) << placed->Id;
        auto* first = dynamic_cast<TMeshDef*>(placed->Children()->Item(0));
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->VertexCount(), 4);
        EXPECT_EQ(IndicesOf(*first), (std::vector<std::uint32_t>{0, 2, 1, 2, 3, 1}));
        EXPECT_EQ(first->Material()->Reference, model->FindMaterialById("DefaultMaterial"));
    }
    // Each placement gets its own sub-mesh objects, even though they come from one decoding.
    EXPECT_NE(own->Children()->Item(0), tool->Children()->Item(0));
}

// Only the scene named by "scene" is imported. A skin's joints that sit in separate trees are
// gathered under one armature root that the importer makes.
TEST(GltfStructure, TheDefaultSceneIsImportedAndJointsOfTwoTreesShareARoot) {
    TGltfWriter w = test::SkinnedStrip();
    // Upper becomes a root of its own, in the scene only as a joint.
    w.Members["nodes"] = "[{\"name\":\"Strip\",\"mesh\":0,\"skin\":0},{\"name\":\"Root\"},"
                         "{\"name\":\"Upper\",\"translation\":[0,1,0]},{\"name\":\"Elsewhere\"}]";
    // Scene 1, chosen below, holds nodes 0–2. "Elsewhere" appears only in scene 0.
    w.Members["scenes"] = "[{\"nodes\":[3]},{\"nodes\":[0,1,2]}]";
    w.Members["scene"] = "1";
    auto model = Import(w);
    EXPECT_EQ(model->FindChildById("Elsewhere", false), nullptr);
    TArmatureDef* armature = model->Armatures()->Item(0);
    // The made root is named after the skin, has an identity transform and holds both joints, Root
    // and the now parentless Upper.
    EXPECT_EQ(armature->Root()->Id, "StripSkin_Armature_Root");
    EXPECT_TRUE(armature->Root()->Transform.IsIdentity());
    ASSERT_NE(armature->Root()->Joints(), nullptr);
    EXPECT_EQ(armature->Root()->Joints()->Count(), 2);
    EXPECT_EQ(armature->FindJointById("Upper")->Parent, armature->Root());
}

// The ids given follow the nodes' file order. A clash gets "_" and a number, "cube" and "Cube.1"
// clash as well, and the unnamed node becomes "Node" plus its index 5.
TEST(GltfStructure, EqualNamesBecomeUniqueIdsAsComponentNamesCompareThem) {
    TGltfWriter w;
    w.Members["nodes"] = "[{\"name\":\"Cube\"},{\"name\":\"Cube_1\"},{\"name\":\"Cube\"},{\"name\":\"cube\"},"
                         "{\"name\":\"Cube.1\"},{}]";
    auto model = Import(w);
    std::vector<std::string> ids;
    for (const TTransformDef* child : *model->Children()) ids.push_back(child->Id);
    // "cube" gets suffix 3 because "cube_1" and "cube_2" would clash with "Cube_1" and "Cube_2"
    // already taken.
    EXPECT_EQ(ids, (std::vector<std::string>{"Cube", "Cube_1", "Cube_2", "cube_3", "Cube.1_1", "Node5"}));
}

// No mesh is set up here, yet both materials are imported and found by name.
TEST(GltfMaterials, AlphaModesEmissionAndFactors) {
    TGltfWriter w;
    w.AddFloats(Square, "VEC3");
    w.Members["materials"] =
        "[{\"name\":\"Masked\",\"alphaMode\":\"MASK\",\"alphaCutoff\":0.25,\"doubleSided\":true,"
        "\"pbrMetallicRoughness\":{\"baseColorFactor\":[0.5,0.25,1,0.75],\"metallicFactor\":0.5,\"roughnessFactor\":0.125}},"
        "{\"name\":\"Blended\",\"alphaMode\":\"BLEND\",\"emissiveFactor\":[0.5,0.25,0],"
        "\"extensions\":{\"KHR_materials_emissive_strength\":{\"emissiveStrength\":2}}}]";
    auto model = Import(w);
    TMaterialDef* masked = model->FindMaterialById("Masked");
    TMaterialDef* blended = model->FindMaterialById("Blended");
    ASSERT_TRUE(masked && blended);
    // MASK turns on the alpha cutoff with the file's 0.25 and leaves opacity blending off. BLEND
    // does the reverse.
    EXPECT_TRUE(masked->UseAlphaCutoff);
    EXPECT_FLOAT_EQ(masked->AlphaCutoff, 0.25f);
    EXPECT_FALSE(masked->UseOpacity);
    EXPECT_TRUE(masked->DoubleSided);
    EXPECT_FLOAT_EQ(masked->Diffuse.G, 0.25f);
    EXPECT_FLOAT_EQ(masked->Diffuse.A, 0.75f);
    EXPECT_FLOAT_EQ(masked->Metallic, 0.5f);
    EXPECT_FLOAT_EQ(masked->Roughness, 0.125f);
    EXPECT_TRUE(blended->UseOpacity);
    EXPECT_FALSE(blended->UseAlphaCutoff);
    // The emission factor is multiplied by the emissive strength: 0.5 × 2 = 1 and 0.25 × 2 = 0.5.
    EXPECT_FLOAT_EQ(blended->Emissive.R, 1.0f);
    EXPECT_FLOAT_EQ(blended->Emissive.G, 0.5f);
    EXPECT_FLOAT_EQ(blended->Diffuse.R, 1.0f); // glTF's default base colour
}

} // namespace
} // namespace velodra
