// Mesh definition data: vertex and index loading, index maps, boxes and geometry operations.
#include "defs/DefTypes.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <random>

using namespace velodra;

namespace {

// Builds vertex data with a position and optional colours and texture coordinates; other members
// keep their defaults.
TVertexData Vertex(TPoint3D APosition, std::vector<TAlphaColorF> AColors = {}, std::vector<TPointF> ATex = {}) {
    TVertexData v;
    v.Position = APosition;
    v.Colors = std::move(AColors);
    v.TexCoords = std::move(ATex);
    return v;
}

// Compares component by component within a tolerance, for results of float arithmetic.
void ExpectNear(const TPoint3D& A, const TPoint3D& B, float AEps = 1e-5f) {
    EXPECT_NEAR(A.X, B.X, AEps);
    EXPECT_NEAR(A.Y, B.Y, AEps);
    EXPECT_NEAR(A.Z, B.Z, AEps);
}

// A unit quad in the XY plane as two triangles over four vertices.
void MakeQuad(TMeshDef& AMesh) {
    // Vertices 0 to 3 go round the unit square, and AddIndices takes both triangles from index 0
    // with offset 0.
    std::vector<TVertexData> vertices = {Vertex({0, 0, 0}), Vertex({1, 0, 0}), Vertex({1, 1, 0}), Vertex({0, 1, 0})};
    AMesh.AddVertices(vertices, 0, 4);
    AMesh.AddIndices(std::vector<TTriangleIndex>{{0, 1, 2}, {0, 2, 3}}, 0, 0, 2);
}

} // namespace

TEST(MeshDefData, AddVerticesChoosesTheFormatFromTheFirstElement) {
    TMeshDef mesh;
    const TAlphaColorF red(1, 0, 0, 1), odd(0.3f, 0.6f, 0.9f, 1.0f);
    std::vector<TVertexData> vertices = {Vertex({0, 0, 0}, {red}), Vertex({1, 2, 3}, {odd}),
                                         Vertex({4, 5, 6}, {red})};
    // Copies elements 1 and 2. The format comes from element 1, which has one colour and no
    // texture coordinates: position, normal, binormal, tangent and one float colour.
    mesh.AddVertices(vertices, 1, 2);
    const TVertexBuffer* vb = mesh.GetVertexSource();
    ASSERT_NE(vb, nullptr);
    EXPECT_EQ(mesh.VertexFormat, (TVertexFormats{TVertexFormat::Vertex, TVertexFormat::Normal, TVertexFormat::BiNormal,
                                                 TVertexFormat::Tangent, TVertexFormat::ColorF0}));
    // Four 3-float vectors take 48 bytes, so ColorF0 starts at 48, and its 16 bytes bring the
    // vertex to 64.
    EXPECT_EQ(vb->VertexSize(), 64u);
    EXPECT_EQ(vb->ElementOffset(TVertexFormat::ColorF0), 48u);
    EXPECT_EQ(vb->Length(), 2);
    EXPECT_EQ(vb->Vertex(0), TPoint3D(1, 2, 3));
    // Colours pass through 8 bits per channel.
    const TAlphaColorF stored = vb->ColorF(0, 0);
    // 0.6 stored in 8 bits is 153, which reads back as 153/255.
    EXPECT_FLOAT_EQ(stored.G, 153.0f / 255.0f);
    // Only two vertices were copied, so index 2 is out of range.
    EXPECT_THROW(vb->Vertex(2), EArgumentOutOfRangeException);

    // The empty call replaces the earlier vertices rather than adding to them.
    mesh.AddVertices({}, 0, 0);
    EXPECT_EQ(mesh.GetVertexSource(), nullptr) << "an empty array leaves the mesh without vertices";

    // Start 2 plus count 2 runs past the three elements, and a negative start is refused too.
    EXPECT_THROW(mesh.AddVertices(vertices, 2, 2), EArgumentOutOfRangeException);
    EXPECT_THROW(mesh.AddVertices(vertices, -1, 1), EArgumentOutOfRangeException);
}

TEST(MeshDefData, AppendVerticesKeepsTheExistingOnes) {
    TMeshDef mesh;
    // AddVertices replaces, while AppendVertices adds after what is there, here giving three.
    mesh.AddVertices({Vertex({1, 1, 1}, {}, {{0.25f, 0.5f}})}, 0, 1);
    mesh.AppendVertices({Vertex({2, 2, 2}, {}, {{0.75f, 1.0f}}), Vertex({3, 3, 3}, {}, {{0, 0}})}, 0, 2);
    const TVertexBuffer* vb = mesh.GetVertexSource();
    ASSERT_EQ(vb->Length(), 3);
    EXPECT_EQ(vb->Vertex(0), TPoint3D(1, 1, 1));
    EXPECT_EQ(vb->TexCoord(0, 0), TPointF(0.25f, 0.5f));
    EXPECT_EQ(vb->Vertex(2), TPoint3D(3, 3, 3));
}

TEST(MeshDefData, IndicesFromArraysAndTriangles) {
    TMeshDef mesh;
    // For plain indices, start 1 and count 3 copy 1, 2 and 3, and the offset of 100 is not
    // subtracted.
    mesh.AddIndices(std::vector<std::uint32_t>{9, 1, 2, 3, 9}, 1, 100, 3);
    ASSERT_EQ(mesh.IndexCount(), 3);
    EXPECT_EQ(mesh.GetIndexSource()->Index(0), 1u) << "the offset is not applied to plain indices";
    // In triangle form, start 1 takes the second triangle and the offset 10 is subtracted, so 20,
    // 21, 22 become 10, 11, 12 after the first three.
    mesh.AppendIndices(std::vector<TTriangleIndex>{{10, 11, 12}, {20, 21, 22}}, 1, 10, 1);
    ASSERT_EQ(mesh.IndexCount(), 6);
    EXPECT_EQ(mesh.GetIndexSource()->Index(3), 10u);
    EXPECT_EQ(mesh.GetIndexSource()->Index(5), 12u);
    // AddIndices replaces the list: 5, 6, 7 minus 5 gives 0, 1, 2.
    mesh.AddIndices(std::vector<TTriangleIndex>{{5, 6, 7}}, 0, 5, 1);
    EXPECT_EQ(mesh.IndexCount(), 3);
    EXPECT_EQ(mesh.GetIndexSource()->Index(2), 2u);

    // Nothing is written when the request does not fit.
    EXPECT_THROW(mesh.AddIndices(std::vector<TTriangleIndex>{{1, 2, 3}}, 0, 5, 1), EArgumentOutOfRangeException);
    // 1, 2, 3 minus 5 would go below zero, and asking for three of two plain indices runs past the
    // end; neither call changes the count.
    EXPECT_THROW(mesh.AddIndices(std::vector<std::uint32_t>{1, 2}, 0, 0, 3), EArgumentOutOfRangeException);
    EXPECT_EQ(mesh.IndexCount(), 3);

    TMeshDef small;
    // With 16-bit indices a value above 65535 is refused, while 65535 itself fits.
    small.IndexFormat = TIndexFormat::UInt16;
    EXPECT_THROW(small.AddIndices(std::vector<std::uint32_t>{70000}, 0, 0, 1), EArgumentOutOfRangeException);
    small.AddIndices(std::vector<std::uint32_t>{65535}, 0, 0, 1);
    EXPECT_EQ(small.GetIndexSource()->Index(0), 65535u);
}

TEST(MeshDefData, VertexIndexMaps) {
    TVertexIndexMap source;
    // Each point key holds a list of vertex indices, and adding the same pair again is ignored.
    source.AddIndex(3, 0);
    source.AddIndex(3, 4);
    source.AddIndex(3, 4); // already there
    source.AddIndex(1, 2);
    EXPECT_EQ(*source.Find(3), (std::vector<std::uint32_t>{0, 4}));
    std::vector<std::uint32_t> keys;
    for (const auto& [key, list] : source) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::uint32_t>{1, 3})) << "ascending point order";

    TMeshDef mesh;
    // The map is copied into the mesh with offset 0.
    mesh.AddVertexIndexMap(source, 0);
    EXPECT_EQ(mesh.VertexIndexMap.Count(), 2);
    TVertexIndexMap more;
    more.AddIndex(7, 1);
    // Appending adds the offset to each vertex index: 1 + 10 = 11.
    mesh.AppendVertexIndexMap(more, 10);
    EXPECT_EQ(*mesh.VertexIndexMap.Find(7), (std::vector<std::uint32_t>{11}));
    // Appending source again clashes on its keys, giving EListError while the stored entries stay
    // as they were.
    EXPECT_THROW(mesh.AppendVertexIndexMap(source, 5), EListError);
    EXPECT_EQ(*mesh.VertexIndexMap.Find(1), (std::vector<std::uint32_t>{2})) << "a clash changes nothing";
}

// Keys in runs, in strides that share the table's power-of-two factors, and scattered, through the
// growth of the table: every one stays findable and iteration stays ascending.
TEST(MeshDefData, VertexIndexMapKeysOfEveryPattern) {
    // 600 consecutive keys, 0 to 599.
    std::vector<std::uint32_t> keys;
    for (std::uint32_t k = 0; k < 600; ++k) keys.push_back(k);
    std::uint32_t base = 1000000u;
    // Three strided runs of 300 keys from 1000000 upward, each starting one past the end of the
    // previous run.
    for (std::uint32_t stride : {16u, 1024u, 65536u}) {
        for (std::uint32_t k = 0; k < 300; ++k) keys.push_back(base + k * stride);
        base += 300 * stride + 1; // no key in two patterns
    }
    // 300 keys counting down from the largest 32-bit value.
    for (std::uint32_t k = 0; k < 300; ++k) keys.push_back(0xFFFFFFFFu - k * 7919u);
    TVertexIndexMap map;
    // Each key maps to its own position in keys, 1800 keys in all.
    for (std::size_t i = 0; i < keys.size(); ++i) map.AddIndex(keys[i], static_cast<std::uint32_t>(i));
    ASSERT_EQ(map.Count(), static_cast<std::int32_t>(keys.size()));
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const TVertexIndexMap::TIndices* found = map.Find(keys[i]);
        ASSERT_NE(found, nullptr) << keys[i];
        EXPECT_EQ(*found, (std::vector<std::uint32_t>{static_cast<std::uint32_t>(i)}));
    }
    // 600 is one past the consecutive run and below the first strided base, so it was never added.
    EXPECT_FALSE(map.ContainsKey(600));
    std::vector<std::uint32_t> iterated;
    for (const auto& [key, list] : map) iterated.push_back(key);
    // Iteration must give the keys in sorted order.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(iterated, keys);
}

TEST(MeshDefData, BoundingBoxes) {
    TMeshDef empty;
    // A mesh without vertices gives the default box.
    EXPECT_EQ(empty.GetBoundingBox(), TBoundingBox());

    TMeshDef mesh;
    MakeQuad(mesh);
    // Scaling Y by -1 flips the quad to y -1..0, and X by 2 stretches it to 0..2. The box comes
    // back with each min below its max.
    mesh.Transform = TMatrix3D::CreateScaling({2, -1, 1});
    // BoundingBoxChanged is called after every change of Transform or vertices, before the box is
    // read.
    mesh.BoundingBoxChanged();
    EXPECT_EQ(mesh.GetBoundingBox(), TBoundingBox(0, -1, 0, 2, 0, 0)) << "transformed and normalised";
    // Every z is 0, so the box has no depth and counts as empty.
    EXPECT_TRUE(mesh.GetBoundingBox().IsEmpty()) << "flat on Z";

    auto* child = new TMeshDef(&mesh);
    mesh.AddMesh(child);
    child->AddPolygon(std::vector<TPoint3D>{{0, 0, 1}, {1, 0, 2}, {0, 1, 3}});
    // The parent's flat box counts as empty and is replaced rather than merged, so the combined
    // box equals the child's.
    EXPECT_EQ(mesh.GetCombinedBoundingBox(), child->GetCombinedBoundingBox())
        << "an empty accumulated box is replaced by the child's";
    // The parent moves up by 5, and its quad gets vertex 3 at z 1, so its box spans z 5..6. The
    // child's polygon spans z 1..3 and is not moved by the parent's transform, so the combined z
    // range is 1..6.
    mesh.Transform = TMatrix3D::CreateTranslation({0, 0, 5});
    MakeQuad(mesh);
    mesh.GetVertexSource()->SetVertex(3, {0, 1, 1});
    mesh.BoundingBoxChanged();
    EXPECT_EQ(mesh.GetCombinedBoundingBox(), TBoundingBox(0, 0, 1, 1, 1, 6));
}

TEST(MeshDefGeometry, FaceAndSmoothNormals) {
    TMeshDef mesh;
    mesh.AddPolygon(std::vector<TPoint3D>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    // AddPolygon fills the vertex normals from the points: a counter-clockwise triangle in XY
    // gives +Z.
    EXPECT_EQ(mesh.GetVertexSource()->Normal(0), TPoint3D(0, 0, 1)) << "polygon normals from the points";
    // Face normals come out as -Z for the same triangle and are written to the vertex normals as
    // well.
    mesh.CalcFaceNormals(true, false);
    ASSERT_EQ(mesh.FaceNormals.size(), 1u);
    EXPECT_EQ(mesh.FaceNormals[0], TPoint3D(0, 0, -1));
    EXPECT_EQ(mesh.GetVertexSource()->Normal(2), TPoint3D(0, 0, -1));

    // A roof of two faces meeting at a ridge: duplicated ridge vertices share a normal only with
    // the welding method.
    TMeshDef roof;
    // Vertices 0 and 3 both sit at the origin, on two faces that meet at an angle.
    roof.AddPolygon(std::vector<TPoint3D>{{0, 0, 0}, {1, 0, 0}, {0, 1, 1}});
    roof.AddPolygon(std::vector<TPoint3D>{{0, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    // The fastest and slowest methods give vertex 0 the same normal, not shared with vertex 3.
    roof.CalcSmoothNormals(TCalculateNormalMethod::cnmFastest, false, 0.001f);
    const TPoint3D unwelded = roof.GetVertexSource()->Normal(0);
    roof.CalcSmoothNormals(TCalculateNormalMethod::cnmSlowest, false, 0.001f);
    ExpectNear(roof.GetVertexSource()->Normal(0), unwelded);
    // The default method gives both ridge vertices one shared normal, whose components differ from
    // the unwelded one by more than 0.1 in sum.
    roof.CalcSmoothNormals(TCalculateNormalMethod::cnmDefault, false, 0.001f);
    const TPoint3D welded0 = roof.GetVertexSource()->Normal(0), welded3 = roof.GetVertexSource()->Normal(3);
    ExpectNear(welded0, welded3);
    EXPECT_GT(std::fabs(welded0.X - unwelded.X) + std::fabs(welded0.Y - unwelded.Y) +
                  std::fabs(welded0.Z - unwelded.Z), 0.1f);
}

TEST(MeshDefGeometry, TangentsFromTextureCoordinates) {
    TMeshDef mesh;
    // The positions span twice the texture coordinates, so tangent and binormal come out as
    // (2,0,0) and (0,2,0), not of unit length.
    mesh.AddPolygon(std::vector<TPoint3D>{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}},
                    std::vector<TPointF>{{0, 0}, {1, 0}, {0, 1}}, {});
    mesh.CalcTangentBinormals(false);
    ExpectNear(mesh.GetVertexSource()->Tangent(1), {2, 0, 0});
    ExpectNear(mesh.GetVertexSource()->BiNormal(1), {0, 2, 0});

    TMeshDef flat;
    // All three texture coordinates are equal, so there is no UV gradient and tangent and binormal
    // stay zero.
    flat.AddPolygon(std::vector<TPoint3D>{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}},
                    std::vector<TPointF>{{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}}, {});
    flat.CalcTangentBinormals(false);
    EXPECT_EQ(flat.GetVertexSource()->Tangent(0), TPoint3D());
    EXPECT_EQ(flat.GetVertexSource()->BiNormal(0), TPoint3D());
}

TEST(MeshDefGeometry, TextureCoordinatesGetTheirOwnSlot) {
    TMeshDef mesh;
    mesh.AddVertices({Vertex({-1, -1, 0}), Vertex({1, 1, 0}), Vertex({0, 0, 0})}, 0, 3);
    ASSERT_FALSE(mesh.VertexFormat.Contains(TVertexFormat::TexCoord0));
    // Binormals set beforehand show that adding the TexCoord0 slot keeps the rest of the vertex
    // data.
    for (std::int64_t i = 0; i < 3; ++i) mesh.GetVertexSource()->SetBiNormal(i, {7, 8, 9});
    mesh.CalcTextureCoordinates();
    EXPECT_TRUE(mesh.VertexFormat.Contains(TVertexFormat::TexCoord0));
    const TVertexBuffer* vb = mesh.GetVertexSource();
    for (std::int64_t i = 0; i < 3; ++i) EXPECT_EQ(vb->BiNormal(i), TPoint3D(7, 8, 9)) << "binormals survive";
    // Positions are unchanged too.
    EXPECT_EQ(vb->Vertex(1), TPoint3D(1, 1, 0));
    EXPECT_EQ(vb->TexCoord(0, 2), TPointF(0.5f, 0.5f)) << "the centre of the box maps to the middle";
    EXPECT_NEAR(vb->TexCoord(0, 1).X, 0.75f, 1e-6f); // asin(1/sqrt 2) / pi + 0.5
}

TEST(MeshDefGeometry, AddPolygonFansAndValidates) {
    TMeshDef mesh;
    // Five points fan into three triangles, (P0,P1,P2), (P0,P2,P3) and (P0,P3,P4), each with three
    // vertices of its own: 9 vertices and 9 indices.
    mesh.AddPolygon(std::vector<TPointF>{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {-1, 0.5f}});
    EXPECT_EQ(mesh.VertexCount(), 9);
    EXPECT_EQ(mesh.IndexCount(), 9);
    EXPECT_EQ(mesh.GetVertexSource()->Vertex(6), TPoint3D(0, 0, 0)) << "every triangle starts at P0";
    EXPECT_EQ(mesh.GetVertexSource()->Vertex(8), TPoint3D(-1, 0.5f, 0));
    EXPECT_EQ(mesh.GetIndexSource()->Index(8), 8u);

    struct Bad {
        std::vector<TPoint3D> Points;
        std::vector<TPointF> Tex;
        std::vector<TPoint3D> Normals;
        const char* Message;
    };
    const std::vector<TPoint3D> tri = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // Fewer than three points, or texture coordinates or normals that do not match the point
    // count, are refused with these messages.
    const Bad cases[] = {
        {{{0, 0, 0}, {1, 0, 0}}, {}, {}, "invalid polygon length - at least 3 vertices needed"},
        {tri, {{0, 0}}, {}, "invalid polygon texture coordinates length - number of texture coordinates not equal to number of vertices"},
        {tri, {}, {{0, 0, 1}}, "invalid polygon normals length - number of normals not equal to number of vertices"},
    };
    for (const Bad& c : cases) {
        try {
            mesh.AddPolygon(c.Points, c.Tex, c.Normals);
            ADD_FAILURE() << c.Message;
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), c.Message);
        }
    }
    EXPECT_EQ(mesh.VertexCount(), 9) << "a refused polygon adds nothing";
}

TEST(MeshDefGeometry, TransformingVerticesTreatsNormalsAsDirections) {
    TMeshDef mesh;
    // A tilted triangle: its normal is not along an axis, so a non-uniform scale changes it.
    mesh.AddPolygon(std::vector<TPoint3D>{{0, 0, 0}, {1, 0, 1}, {0, 1, 0}});
    // Scaling comes first, then translation: (1,0,1) becomes (2,0,1) and then (12,0,1).
    const TMatrix3D m = TMatrix3D::CreateScaling({2, 1, 1}) * TMatrix3D::CreateTranslation({10, 0, 0});
    // With true the matrix is baked into the vertices, and Transform stays identity.
    mesh.ApplyTransformationMatrixToVertices(m, true);
    const TVertexBuffer* vb = mesh.GetVertexSource();
    EXPECT_EQ(vb->Vertex(1), TPoint3D(12, 0, 1));
    EXPECT_TRUE(mesh.Transform.IsIdentity());
    // The transformed normal is perpendicular to the transformed edges and of unit length.
    const TPoint3D n = vb->Normal(0);
    EXPECT_NEAR(n.Length(), 1.0f, 1e-5f);
    // The face normal lies along ±(1,0,-1). Scaling it like a point would give ±(2,0,-1), whose
    // dot product with the edge (2,0,1) is ±3, not 0.
    EXPECT_NEAR(n.DotProduct(vb->Vertex(1) - vb->Vertex(0)), 0.0f, 1e-5f);
    EXPECT_NEAR(n.DotProduct(vb->Vertex(2) - vb->Vertex(0)), 0.0f, 1e-5f);

    TMeshDef kept;
    kept.AddPolygon(std::vector<TPoint3D>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    // A zero Transform is taken as identity before the matrix is multiplied in.
    kept.Transform = TMatrix3D::Zero();
    // With false the matrix goes into Transform, and the vertices stay where they are.
    kept.ApplyTransformationMatrixToVertices(TMatrix3D::CreateTranslation({0, 0, 3}), false);
    EXPECT_EQ(kept.Transform, TMatrix3D::CreateTranslation({0, 0, 3})) << "a zero transform starts as identity";
    EXPECT_EQ(kept.GetVertexSource()->Vertex(1), TPoint3D(1, 0, 0));
}

TEST(MeshDefGeometry, MoveVerticesToPivotCentresTheCombinedGeometry) {
    TMeshDef mesh;
    mesh.AddPolygon(std::vector<TPoint3D>{{2, 2, 2}, {4, 2, 2}, {2, 4, 4}});
    auto* child = new TMeshDef(&mesh);
    mesh.AddMesh(child);
    child->AddPolygon(std::vector<TPoint3D>{{4, 4, 4}, {5, 4, 4}, {4, 5, 4}});
    // The combined geometry spans x 2..5 with its centre at 3.5. After the move the combined box
    // is centred on the origin and stays 3 wide.
    mesh.MoveVerticesToPivot();
    mesh.BoundingBoxChanged();
    child->BoundingBoxChanged();
    const TBoundingBox box = mesh.GetCombinedBoundingBox();
    ExpectNear(box.CenterPoint(), {0, 0, 0});
    EXPECT_FLOAT_EQ(box.Width(), 3.0f);
}

TEST(MeshDefGeometry, ApplyToMeshDataComputesWhatIsMissing) {
    TMeshDef mesh;
    // The vertices carry texture coordinates but zero normals, and three plain indices make one
    // triangle.
    mesh.AddVertices({Vertex({0, 0, 0}, {}, {{0, 0}}), Vertex({1, 0, 0}, {}, {{1, 0}}), Vertex({0, 1, 0}, {}, {{0, 1}})},
                     0, 3);
    mesh.AddIndices(std::vector<std::uint32_t>{0, 1, 2}, 0, 0, 3);
    TMeshData data;
    // The copy into TMeshData fills in the missing normals and tangents, while the definition's
    // own buffer keeps its zero normals.
    mesh.ApplyToMeshData(&data);
    ASSERT_EQ(data.VertexBuffer().Length(), 3);
    EXPECT_EQ(data.VertexBuffer().Format(), mesh.VertexFormat);
    // 12 bytes are three 32-bit indices.
    EXPECT_EQ(std::memcmp(data.IndexBuffer().Buffer(), mesh.GetIndexSource()->Buffer(), 12), 0);
    EXPECT_EQ(data.VertexBuffer().Normal(1), TPoint3D(0, 0, -1)) << "face normals filled in";
    ExpectNear(data.VertexBuffer().Tangent(1), {1, 0, 0});
    EXPECT_EQ(mesh.GetVertexSource()->Normal(1), TPoint3D()) << "the definition itself is unchanged";

    TMeshDef copy;
    // Copying back yields three vertices and a box that is not the default empty one.
    copy.ApplyFromMeshData(&data);
    EXPECT_EQ(copy.VertexCount(), 3);
    EXPECT_FALSE(copy.GetBoundingBox().IsEmpty() && copy.GetBoundingBox() == TBoundingBox());

    // Index 99 points past the three vertices, and ApplyToMeshData then throws with a message that
    // starts with the checked prefix.
    mesh.GetIndexSource()->SetIndex(2, 99);
    try {
        mesh.ApplyToMeshData(&data);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind("DirtyHackApplyMeshDataBuffers() : ", 0), 0u) << e.what();
    }
}

TEST(MeshDefGeometry, ApplyToMeshDefExchangesAxesOfTheCopy) {
    TMeshDef source;
    source.AddPolygon(std::vector<TPoint3D>{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    TMeshDef target;
    // An entry in the target's index map shows that a source without a map leaves the target's map
    // alone.
    target.VertexIndexMap.AddIndex(0, 0);
    // The option is passed as a bit set, with the bit at the enum's position. Exchanging Y and Z
    // turns (1,2,3) into (1,3,2), in the target only.
    source.ApplyToMeshDef(&target, 1u << static_cast<unsigned>(TMeshExchangeOption::ExchangeYZ));
    EXPECT_EQ(target.GetVertexSource()->Vertex(0), TPoint3D(1, 3, 2));
    EXPECT_EQ(source.GetVertexSource()->Vertex(0), TPoint3D(1, 2, 3));
    EXPECT_EQ(target.VertexIndexMap.Count(), 1) << "kept: the source has no map";
}

TEST(MeshDefGeometry, RayCastAgreesWithBruteForce) {
    // A fixed seed makes the 300 triangles and 200 rays the same on every run.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coord(-5.0f, 5.0f);
    TMeshDef mesh;
    for (int t = 0; t < 300; ++t) {
        const TPoint3D c(coord(rng), coord(rng), coord(rng));
        mesh.AddPolygon(std::vector<TPoint3D>{c, c + TPoint3D(0.5f, 0, 0), c + TPoint3D(0, 0.5f, 0.2f)});
    }
    // The BVH is built explicitly before casting and holds one entry per triangle.
    mesh.AcquireBVH();
    ASSERT_NE(mesh.BVH(), nullptr);
    EXPECT_EQ(mesh.BVH()->TriangleCount(), 300u);
    // The mesh is placed one unit along X, and both the BVH cast and the brute force use this
    // matrix.
    const TMatrix3D meshMatrix = TMatrix3D::CreateTranslation({1, 0, 0});
    int hits = 0;
    for (int r = 0; r < 200; ++r) {
        // Rays start below every triangle, at z -20 with x and y within ±5, and point up along +Z.
        const TPoint3D origin(coord(rng), coord(rng), -20.0f);
        const TPoint3D direction(0, 0, 1);
        TPoint3D point, normal;
        const bool hit = mesh.RayCastIntersect(origin, direction, meshMatrix, TMatrix3D(), point, normal);
        // Brute force over every triangle, placed by the mesh matrix.
        float best = 1e30f;
        const TVertexBuffer* vb = mesh.GetVertexSource();
        // AddPolygon gives each triangle its own three vertices, so triangle k is vertices 3k to
        // 3k+2.
        for (std::int64_t k = 0; k < mesh.IndexCount() / 3; ++k) {
            const TPoint3D a = vb->Vertex(3 * k) * meshMatrix, b = vb->Vertex(3 * k + 1) * meshMatrix,
                           c = vb->Vertex(3 * k + 2) * meshMatrix;
            // Ray–triangle test: a det near zero means the ray is parallel to the plane; u and v
            // are barycentric coordinates, and dist is the distance along the unit direction.
            const TPoint3D e1 = b - a, e2 = c - a, p = direction.CrossProduct(e2);
            const float det = e1.DotProduct(p);
            if (std::fabs(det) < 1e-12f) continue;
            const TPoint3D s = origin - a;
            const float u = s.DotProduct(p) / det;
            const TPoint3D q = s.CrossProduct(e1);
            const float v = direction.DotProduct(q) / det;
            const float dist = e2.DotProduct(q) / det;
            // A hit inside the triangle and in front of the origin; the nearest one is kept.
            if (u >= 0 && v >= 0 && u + v <= 1 && dist >= 0) best = std::min(best, dist);
        }
        ASSERT_EQ(hit, best < 1e30f) << r;
        if (hit) {
            ++hits;
            // The direction is unit +Z, so the hit point's z is the origin's z plus the distance.
            EXPECT_NEAR(point.Z, origin.Z + best, 1e-3f);
            EXPECT_LT(normal.DotProduct(direction), 0.0f) << "the normal faces the ray";
        }
    }
    // Requiring more than five hits keeps the comparison from passing on misses alone.
    EXPECT_GT(hits, 5);
    TMeshDef empty;
    TPoint3D p, n;
    // A mesh with no geometry reports no hit.
    EXPECT_FALSE(empty.RayCastIntersect({0, 0, 0}, {0, 0, 1}, TMatrix3D(), TMatrix3D(), p, n));
}
