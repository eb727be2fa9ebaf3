// What the importer does for large files: a .glb's binary chunk is read where it lies (the reader
// gets a lean copy of the container without it), and a large primitive's vertex records,
// triangles and weights are written in two halves on two threads. Both must give exactly what the
// plain path gives, and a fault found on one thread must come out whole while the other runs.
#include "formats/gltf/GltfWriter.hpp"

#include "defs/AssetsManager.hpp"
#include "defs/MaterialDefs.hpp"
#include "defs/ModelDef.hpp"
#include "defs/SkeletonDefs.hpp"
#include "formats/gltf/GltfGlb.hpp"
#include "formats/gltf/GltfImporter.hpp"
#include "formats/gltf/TinyGltf.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>

namespace velodra {
namespace {

using test::TGltfWriter;

std::span<const std::uint8_t> BytesOf(const std::string& AText) {
    return {reinterpret_cast<const std::uint8_t*>(AText.data()), AText.size()};
}

TGltfImport Import(const std::string& AFile) { return ImportGltfMemory(BytesOf(AFile), "bulk", ""); }

// A grid of ASide x ASide vertices in glTF's xy-plane (x = column, y = row), a 32-bit triangle list
// and a skin of three joints: vertex weights 0.5, 0.25, 0.25 on joints row % 3, row + 1 and row + 2
// (mod 3). With AImage, an 8x8 PNG lies in the buffer before the geometry.
struct TGrid {
    TGltfWriter Writer;
    int Side = 0;
    std::vector<float> Positions, Normals, TexCoords;
    std::vector<std::uint32_t> Indices;
    std::vector<std::uint16_t> Joints;
    std::vector<float> Weights;
    int SkinJoints = 3;
    int IndexAccessor = -1, JointAccessor = -1, WeightAccessor = -1;

    void Write() {
        TGltfWriter& w = Writer;
        const std::string position = std::to_string(w.AddFloats(Positions, "VEC3"));
        const std::string normal = std::to_string(w.AddFloats(Normals, "VEC3"));
        const std::string texCoord = std::to_string(w.AddFloats(TexCoords, "VEC2"));
        JointAccessor = w.AddIntegers(Joints, TGltfWriter::UnsignedShort, "VEC4");
        WeightAccessor = w.AddFloats(Weights, "VEC4");
        IndexAccessor = w.AddIntegers(Indices, TGltfWriter::UnsignedInt, "SCALAR");
        w.Members["scene"] = "0";
        w.Members["scenes"] = "[{\"nodes\":[0,1]}]";
        // A chain of SkinJoints joints, nodes 1 on.
        std::string nodes = "[{\"name\":\"Grid\",\"mesh\":0,\"skin\":0}", joints;
        for (int j = 0; j < SkinJoints; ++j) {
            nodes += ",{\"name\":\"J" + std::to_string(j) + "\"" +
                     (j + 1 < SkinJoints ? ",\"children\":[" + std::to_string(j + 2) + "]" : std::string()) + "}";
            joints += (j ? "," : "") + std::to_string(j + 1);
        }
        w.Members["nodes"] = nodes + "]";
        w.Members["skins"] = "[{\"joints\":[" + joints + "]}]";
        w.Members["meshes"] = "[{\"name\":\"GridMesh\",\"primitives\":[{\"attributes\":{\"POSITION\":" + position +
                              ",\"NORMAL\":" + normal + ",\"TEXCOORD_0\":" + texCoord +
                              ",\"JOINTS_0\":" + std::to_string(JointAccessor) + ",\"WEIGHTS_0\":" +
                              std::to_string(WeightAccessor) + "},\"indices\":" + std::to_string(IndexAccessor) +
                              (w.Images.empty() ? "" : ",\"material\":0") + "}]}]";
    }
};

TGrid SkinnedGrid(int ASide, bool AImage = false) {
    TGrid grid;
    grid.Side = ASide;
    if (AImage) {
        grid.Writer.AddImageView(test::CheckerPng(), "image/png", "checker");
        grid.Writer.Members["textures"] = "[{\"source\":0}]";
        grid.Writer.Members["materials"] = "[{\"name\":\"Checker\",\"pbrMetallicRoughness\":{\"baseColorTexture\":{\"index\":0}}}]";
    }
    for (int row = 0; row < ASide; ++row) {
        for (int column = 0; column < ASide; ++column) {
            const auto x = static_cast<float>(column), y = static_cast<float>(row);
            grid.Positions.insert(grid.Positions.end(), {x, y, 0.01f * x});
            grid.Normals.insert(grid.Normals.end(), {0, 0.6f, 0.8f});
            grid.TexCoords.insert(grid.TexCoords.end(), {x / ASide, y / ASide});
            const auto joint = static_cast<std::uint16_t>(row % 3);
            grid.Joints.insert(grid.Joints.end(), {joint, static_cast<std::uint16_t>((joint + 1) % 3),
                                                   static_cast<std::uint16_t>((joint + 2) % 3), 0});
            grid.Weights.insert(grid.Weights.end(), {0.5f, 0.25f, 0.25f, 0});
        }
    }
    for (int row = 0; row + 1 < ASide; ++row) {
        for (int column = 0; column + 1 < ASide; ++column) {
            const auto a = static_cast<std::uint32_t>(row * ASide + column);
            const std::uint32_t b = a + 1, c = a + static_cast<std::uint32_t>(ASide), d = c + 1;
            grid.Indices.insert(grid.Indices.end(), {a, b, d, a, d, c});
        }
    }
    grid.Write();
    return grid;
}

std::optional<TLeanGlb> LeanOf(const std::string& AGlb) {
    const TGltfSource source{"bulk", ""};
    const TGlbLayout layout = CheckGlb(BytesOf(AGlb), source);
    return LeanGlbContainer(layout, OutlineGltfJson(layout.Json, source));
}

TMeshDef* GridMesh(const TModelDef& AModel) {
    for (const TTransformDef* child : *AModel.Children())
        if (auto* mesh = dynamic_cast<TMeshDef*>(const_cast<TTransformDef*>(child)); mesh && mesh->GetVertexSource())
            return mesh;
    return nullptr;
}

// Two imports give the same vertex records, triangles, and weights per joint.
void ExpectSameGeometry(const TModelDef& A, const TModelDef& B, const std::string& AWhat) {
    const TMeshDef* a = GridMesh(A);
    const TMeshDef* b = GridMesh(B);
    ASSERT_TRUE(a && b) << AWhat;
    const TVertexBuffer& va = *a->GetVertexSource();
    const TVertexBuffer& vb = *b->GetVertexSource();
    ASSERT_EQ(va.Size(), vb.Size()) << AWhat;
    EXPECT_EQ(std::memcmp(va.Buffer(), vb.Buffer(), va.Size()), 0) << AWhat;
    const TIndexBuffer& ia = *a->GetIndexSource();
    const TIndexBuffer& ib = *b->GetIndexSource();
    ASSERT_EQ(ia.Size(), ib.Size()) << AWhat;
    EXPECT_EQ(std::memcmp(ia.Buffer(), ib.Buffer(), ia.Size()), 0) << AWhat;
    const TSkinDef* sa = A.Controllers()->Item(0)->Skin();
    const TSkinDef* sb = B.Controllers()->Item(0)->Skin();
    ASSERT_EQ(sa->LinkedJoints.Count(), sb->LinkedJoints.Count()) << AWhat;
    for (int j = 0; j < sa->LinkedJoints.Count(); ++j) {
        EXPECT_EQ(sa->LinkedJoints[j]->Indices, sb->LinkedJoints[j]->Indices) << AWhat << " joint " << j;
        EXPECT_EQ(sa->LinkedJoints[j]->Weights, sb->LinkedJoints[j]->Weights) << AWhat << " joint " << j;
    }
}

TEST(GltfGlb, TheBinaryChunkIsReadWhereItLiesAndGivesWhatTheEmbeddedBufferGives) {
    for (const bool image : {false, true}) {
        const TGrid grid = SkinnedGrid(24, image);
        const std::string glb = grid.Writer.Glb();
        const std::optional<TLeanGlb> lean = LeanOf(glb);
        ASSERT_TRUE(lean) << "image " << image;
        ASSERT_EQ(lean->ChunkLengths.size(), 1u);
        EXPECT_EQ(lean->ChunkLengths[0], grid.Writer.Bin.size());
        // The reader gets the document and, of the chunk, at most the image in front.
        const std::size_t png = test::CheckerPng().size();
        EXPECT_LT(lean->Container.size(), glb.size() - grid.Writer.Bin.size() + (image ? png + 8 : 8)) << "image " << image;

        tinygltf::TinyGLTF reader;
        // Images stay undecoded, as the importer has them.
        reader.SetImageLoader([](tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int,
                                 void*) { return true; },
                              nullptr);
        tinygltf::Model document;
        std::string error, warning;
        ASSERT_TRUE(reader.LoadBinaryFromMemory(&document, &error, &warning, lean->Container.data(),
                                                static_cast<unsigned>(lean->Container.size()), ""))
            << error;
        ASSERT_EQ(document.buffers.size(), 1u);
        EXPECT_EQ(document.buffers[0].data.size(), image ? png : 1u);

        const TGltfImport fromGlb = Import(glb);
        const TGltfImport fromGltf = Import(grid.Writer.EmbeddedGltf());
        ExpectSameGeometry(*fromGlb.Model, *fromGltf.Model, image ? "with an image" : "without an image");
        if (image) {
            TMaterialDef* material = fromGlb.Model->FindMaterialById("Checker");
            ASSERT_NE(material, nullptr);
            TTextureBitmap* bitmap = material->GetTexture(TColorChannelDef::Diffuse)->AssetRef()->GetBitmap();
            ASSERT_NE(bitmap, nullptr);
            EXPECT_EQ(bitmap->GetPixel(0, 0), 0xFFFF0000u);
        }
    }
}

// Documents the lean container cannot render exactly go to the reader whole, which then decides as
// it always has: the import succeeds exactly where the reader accepts the original.
TEST(GltfGlb, DocumentsThatCannotBeMadeLeanExactlyReachTheReaderWhole) {
    const TGrid grid = SkinnedGrid(4);
    const std::string json = grid.Writer.Json("");
    const std::string length = "\"byteLength\":" + std::to_string(grid.Writer.Bin.size());
    const std::string dataUri = "data:application/octet-stream;base64,AAAAAA==";
    auto with = [&](const std::string& AReplacement) {
        std::string edited = json;
        edited.replace(edited.find(length), length.size(), AReplacement);
        return edited;
    };
    const struct {
        const char* Name;
        std::string Json;
        bool Lean;
    } cases[] = {
        {"a length with a fraction", with(length + ".0"), false},
        {"a length with an exponent", with(length + "e0"), false},
        {"an empty URI, which the reader takes for the chunk", with(length + ",\"uri\":\"\""), false},
        {"a URI that is not a string", with(length + ",\"uri\":7"), false},
        {"a length beyond the chunk", with("\"byteLength\":" + std::to_string(grid.Writer.Bin.size() + 4)), false},
        {"a second buffer of its own", with(length + "},{\"byteLength\":4,\"uri\":\"" + dataUri + "\""), true},
        {"a second buffer also in the chunk", with(length + "},{\"byteLength\":8"), true},
        {"spaces around the length", with("\"byteLength\" :  " + std::to_string(grid.Writer.Bin.size()) + " "), true},
    };
    for (const auto& c : cases) {
        const std::string glb = grid.Writer.GlbWith(c.Json);
        EXPECT_EQ(LeanOf(glb).has_value(), c.Lean) << c.Name;
        tinygltf::TinyGLTF reader;
        tinygltf::Model document;
        std::string error, warning;
        const bool accepted = reader.LoadBinaryFromMemory(&document, &error, &warning, BytesOf(glb).data(),
                                                          static_cast<unsigned>(glb.size()), "");
        if (accepted) {
            const TGltfImport imported = Import(glb);
            ExpectSameGeometry(*imported.Model, *Import(grid.Writer.Glb()).Model, c.Name);
        } else {
            EXPECT_THROW(Import(glb), EGltfImportError) << c.Name;
        }
    }
}

// Every skinned vertex of the 200 x 200 grids (AVertices, numbered on from one grid to the next)
// once in each joint's list, in order, with the weight its row gives that joint.
void ExpectGridWeights(const TModelDef& AModel, std::size_t AVertices) {
    const TSkinDef* skin = AModel.Controllers()->Item(0)->Skin();
    ASSERT_EQ(skin->LinkedJoints.Count(), 3);
    for (int j = 0; j < 3; ++j) {
        const TJointRefDef* joint = skin->LinkedJoints[j];
        ASSERT_EQ(joint->Indices.size(), AVertices) << j;
        ASSERT_EQ(joint->Weights.size(), AVertices) << j;
        for (std::size_t v = 0; v < AVertices; ++v) {
            ASSERT_EQ(joint->Indices[v], static_cast<std::int32_t>(v)) << j;
            const int row = static_cast<int>(v % 40000) / 200;
            ASSERT_EQ(joint->Weights[v], row % 3 == j ? 0.5f : 0.25f) << j << " " << v;
        }
    }
}

TEST(GltfLargePrimitives, VertexRecordsTrianglesAndWeightsMatchTheFile) {
    // 40 000 vertices: each half is written on a thread of its own.
    const TGrid grid = SkinnedGrid(200);
    const TGltfImport imported = Import(grid.Writer.Glb());
    const TMeshDef* mesh = GridMesh(*imported.Model);
    ASSERT_NE(mesh, nullptr);
    const TVertexBuffer& vertices = *mesh->GetVertexSource();
    ASSERT_EQ(vertices.Length(), 40000);
    for (std::int64_t v = 0; v < vertices.Length(); ++v) {
        const float* p = &grid.Positions[3 * static_cast<std::size_t>(v)];
        const float* t = &grid.TexCoords[2 * static_cast<std::size_t>(v)];
        // glTF's (x, y, z) is the engine's (x, -y, -z).
        ASSERT_EQ(vertices.Vertex(v), TPoint3D(p[0], -p[1], -p[2])) << v;
        ASSERT_EQ(vertices.Normal(v), TPoint3D(0, -0.6f, -0.8f)) << v;
        ASSERT_EQ(vertices.TexCoord(0, v), TPointF(t[0], t[1])) << v;
        ASSERT_EQ(vertices.Tangent(v), TPoint3D()) << v;
        ASSERT_EQ(vertices.BiNormal(v), TPoint3D()) << v;
    }
    const TBoundingBox box = const_cast<TMeshDef*>(mesh)->GetBoundingBox();
    EXPECT_EQ(box.MinCorner(), TPoint3D(0, -199, -(0.01f * 199.0f)));
    EXPECT_EQ(box.MaxCorner(), TPoint3D(199, 0, 0));

    const TIndexBuffer& indices = *mesh->GetIndexSource();
    ASSERT_EQ(static_cast<std::size_t>(indices.Length()), grid.Indices.size());
    for (std::size_t i = 0; i < grid.Indices.size(); i += 3) {
        ASSERT_EQ(indices.Index(static_cast<std::int64_t>(i)), grid.Indices[i]) << i;
        ASSERT_EQ(indices.Index(static_cast<std::int64_t>(i + 1)), grid.Indices[i + 2]) << i;
        ASSERT_EQ(indices.Index(static_cast<std::int64_t>(i + 2)), grid.Indices[i + 1]) << i;
    }

    ExpectGridWeights(*imported.Model, 40000);
    ExpectSameGeometry(*imported.Model, *Import(grid.Writer.EmbeddedGltf()).Model, "glb and gltf");
}

TEST(GltfLargePrimitives, RunsOfVerticesSharingTheirJointsGiveWhatVertexByVertexGives) {
    // Runs of 13 vertices name the same four of five joints; every 29th vertex weighs its third
    // slot zero and every 31st names its first joint twice, which break the runs.
    TGrid grid = SkinnedGrid(200);
    grid.SkinJoints = 5;
    for (std::size_t v = 0; v < 40000; ++v) {
        const auto s = static_cast<std::uint16_t>(v / 13);
        std::uint16_t joints[4] = {static_cast<std::uint16_t>(s % 5), static_cast<std::uint16_t>((s + 1) % 5),
                                   static_cast<std::uint16_t>((s + 2) % 5), static_cast<std::uint16_t>((s + 3) % 5)};
        float weights[4] = {0.4f, 0.3f, 0.2f, 0.1f};
        if (v % 29 == 0) weights[2] = 0, weights[3] = 0.3f;
        if (v % 31 == 0) joints[1] = joints[0];
        std::copy_n(joints, 4, &grid.Joints[4 * v]);
        std::copy_n(weights, 4, &grid.Weights[4 * v]);
    }
    grid.Writer = TGltfWriter();
    grid.Write();
    // What each joint gets, vertex by vertex: its slots' weights added, zero weights left out.
    std::vector<std::vector<std::pair<std::int32_t, float>>> expected(5);
    for (std::size_t v = 0; v < 40000; ++v) {
        for (std::size_t k = 0; k < 4; ++k) {
            const std::uint16_t joint = grid.Joints[4 * v + k];
            const float weight = grid.Weights[4 * v + k];
            if (weight <= 0 || std::find(&grid.Joints[4 * v], &grid.Joints[4 * v + k], joint) != &grid.Joints[4 * v + k]) continue;
            float sum = weight;
            for (std::size_t e = k + 1; e < 4; ++e)
                if (grid.Joints[4 * v + e] == joint) sum += grid.Weights[4 * v + e];
            expected[joint].emplace_back(static_cast<std::int32_t>(v), sum);
        }
    }
    const TGltfImport imported = Import(grid.Writer.Glb());
    const TSkinDef* skin = imported.Model->Controllers()->Item(0)->Skin();
    ASSERT_EQ(skin->LinkedJoints.Count(), 5);
    for (int j = 0; j < 5; ++j) {
        const TJointRefDef* joint = skin->LinkedJoints[j];
        ASSERT_EQ(joint->Indices.size(), expected[j].size()) << j;
        for (std::size_t i = 0; i < expected[j].size(); ++i) {
            ASSERT_EQ(joint->Indices[i], expected[j][i].first) << j << " " << i;
            ASSERT_EQ(joint->Weights[i], expected[j][i].second) << j << " " << i;
        }
    }
}

TEST(GltfLargePrimitives, TwoPrimitivesOfOneSkinNumberTheirVerticesInTurn) {
    // The grid twice in one mesh: the second primitive's weights follow the first's in each
    // joint's list, its vertices numbered on from 40 000. Joint 0's slots include the zero weights
    // of the fourth slot, so both halves of each primitive leave gaps to close.
    TGrid grid = SkinnedGrid(200);
    std::string& meshes = grid.Writer.Members["meshes"];
    const std::size_t open = meshes.find('{', meshes.find("\"primitives\":["));
    const std::size_t close = meshes.rfind("}]}]");
    const std::string primitive = meshes.substr(open, close + 1 - open);
    meshes.insert(close + 1, "," + primitive);
    ExpectGridWeights(*Import(grid.Writer.Glb()).Model, 80000);
}

TEST(GltfLargePrimitives, AFaultFoundBesideTheVertexThreadIsReportedWhole) {
    const struct {
        const char* Name;
        std::function<void(TGrid&)> Damage;
        std::string Message;
    } cases[] = {
        {"the last corner beyond the vertices", [](TGrid& G) { G.Indices.back() = 40000; },
         "index 237605 is 40000, beyond the 40000 vertices"},
        {"a joint beyond the skin", [](TGrid& G) { G.Joints[4 * 39999 + 1] = 3; },
         "gives vertex 39999 joint 3, beyond the skin's 3 joints"},
        {"a weight that is not a number", [](TGrid& G) { G.Weights[4 * 20000 + 2] = std::numeric_limits<float>::quiet_NaN(); },
         "gives vertex 20000 the weight "},
        // Corners are written by both threads; a fault in them comes before one in the weights.
        {"a corner in the first half and a bad joint", [](TGrid& G) { G.Indices[4] = 50000; G.Joints[0] = 9; },
         "index 4 is 50000, beyond the 40000 vertices"},
        {"a corner in the second half and a bad weight",
         [](TGrid& G) { G.Indices[200000] = 40001; G.Weights[0] = -1.0f; },
         "index 200000 is 40001, beyond the 40000 vertices"},
    };
    for (const auto& c : cases) {
        TGrid grid = SkinnedGrid(200);
        c.Damage(grid);
        grid.Writer = TGltfWriter();
        grid.Write();
        try {
            Import(grid.Writer.Glb());
            ADD_FAILURE() << c.Name << ": imported";
        } catch (const EGltfImportError& error) {
            EXPECT_NE(std::string(error.Message()).find(c.Message), std::string::npos) << c.Name << ": " << error.Message();
        }
    }
}

} // namespace
} // namespace velodra
