/*
 * Tests the geometry computations on vertex and index buffers: face normals, smooth normals by
 * three methods, tangents and binormals, spherical texture coordinates and bounds, plus the
 * TMeshData calls that run them on its own buffers. Meshes are built from position and index lists
 * by the Mesh helper, with Roof and Tetrahedron as shared fixtures. Results are compared with
 * PointNear. Where a call must write nothing, the raw vertex bytes are snapshotted before the call
 * and compared after it.
 */
#include "MathExpect.hpp"

#include "platform/core/Exceptions.hpp"
#include "platform/gfx/MeshData.hpp"
#include "platform/gfx/MeshGeometry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace velodra;
using velodra::test::PointNear;
using E = TVertexFormat;

namespace {

// Gives every vertex a normal, texture coordinate, binormal and tangent slot, so each computation
// has somewhere to write; the tangent test at the end of the tangent group passes a layout without
// Normal instead.
const TVertexFormats FullFormat{E::Vertex, E::Normal, E::TexCoord0, E::BiNormal, E::Tangent};

// Sizes both buffers from the lengths of the lists and fills positions and indices in list order;
// every other attribute keeps whatever the new buffer holds.
struct Mesh {
    TVertexBuffer Vertices;
    TIndexBuffer Indices;

    Mesh(std::initializer_list<TPoint3D> APositions, std::initializer_list<std::uint32_t> AIndices,
         TVertexFormats AFormat = FullFormat)
        : Vertices(AFormat, static_cast<std::int64_t>(APositions.size())),
          Indices(static_cast<std::int64_t>(AIndices.size())) {
        std::int64_t i = 0;
        for (const TPoint3D& p : APositions) Vertices.SetVertex(i++, p);
        i = 0;
        for (std::uint32_t v : AIndices) Indices.SetIndex(i++, v);
    }
    // Copies Size() raw bytes from Buffer(), so two snapshots differ if any attribute of any
    // vertex was written in between.
    std::vector<std::uint8_t> Bytes() const { return {Vertices.Buffer(), Vertices.Buffer() + Vertices.Size()}; }
};

// A roof: two slopes meeting at a ridge along x; each slope has vertices of its own, so the ridge
// positions exist twice.
Mesh Roof() {
    // Vertices 0 to 3 form the first slope and 4 to 7 the second. Position (0,1,1) is held by both
    // 2 and 4, and (1,1,1) by both 3 and 5.
    return Mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 1}, {1, 1, 1},      // first slope
                 {0, 1, 1}, {1, 1, 1}, {0, 2, 0}, {1, 2, 0}},     // second slope, ridge repeated
                {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7});
}

// A closed tetrahedron whose corners are shared by three faces each.
Mesh Tetrahedron() {
    // Vertex 3 is the apex and appears only in triangles 1, 2 and 3; triangle 0 (0, 2, 1) is the
    // base.
    return Mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.2f, 0.3f, 1}}, {0, 2, 1, 0, 1, 3, 1, 2, 3, 2, 0, 3});
}

TEST(FaceNormals, FollowTheWindingOfTheStoredTriangle) {
    Mesh m({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    // Passing true also writes each face normal into the Normal slot of its three vertices, which
    // the loop below checks.
    const auto normals = ComputeFaceNormals(m.Vertices, m.Indices, true);
    ASSERT_EQ(normals.size(), 1u);
    // (P1 - P0) x (P1 - P2) points the other way than the usual (P1 - P0) x (P2 - P0).
    EXPECT_TRUE(PointNear(normals[0], {0, 0, -1}));
    // With the same three points, the helper gives +z, the opposite of the stored face normal:
    // (1,0,0) x (1,-1,0) = (0,0,-1).
    EXPECT_TRUE(PointNear(GetNormalVectorFromPoints({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), {0, 0, 1}));
    for (std::int64_t v = 0; v < 3; ++v) EXPECT_TRUE(PointNear(m.Vertices.Normal(v), {0, 0, -1}));

    Mesh degenerate({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, {0, 1, 2});
    // Collinear corners give a zero cross product, and the expected result is exactly the zero
    // point rather than a normalised one.
    EXPECT_EQ(ComputeFaceNormals(degenerate.Vertices, degenerate.Indices, true)[0], TPoint3D());
    // A tiny triangle still has a unit normal.
    Mesh tiny({{0, 0, 0}, {1e-12f, 0, 0}, {0, 1e-12f, 0}}, {0, 1, 2});
    // The cross product here is about 1e-24 per component, and its square underflows single
    // precision, yet a unit normal is still expected.
    EXPECT_TRUE(PointNear(ComputeFaceNormals(tiny.Vertices, tiny.Indices, false)[0], {0, 0, -1}));
}

TEST(FaceNormals, SharedVerticesKeepTheLastTrianglesNormalAndOnlyWhenPropagating) {
    Mesh roof = Roof();
    const auto before = roof.Bytes();
    // With false, only the list of normals is returned, one per three indices (12 / 3 = 4), and
    // the snapshot below shows that no vertex was touched.
    const auto normals = ComputeFaceNormals(roof.Vertices, roof.Indices, false);
    ASSERT_EQ(normals.size(), 4u);
    EXPECT_EQ(roof.Bytes(), before);

    // Vertices 1 and 2 belong to triangles 0 and 1 of the first slope; make those two normals differ.
    Mesh fan({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 1, 2, 0, 3, 1});
    const auto fanNormals = ComputeFaceNormals(fan.Vertices, fan.Indices, true);
    EXPECT_TRUE(PointNear(fanNormals[0], {0, 0, -1}));
    // Triangle (0, 3, 1): (0,0,1) x (-1,0,1) = (0,-1,0).
    EXPECT_TRUE(PointNear(fanNormals[1], {0, -1, 0}));
    EXPECT_TRUE(PointNear(fan.Vertices.Normal(0), fanNormals[1])); // in both: the last one wins
    EXPECT_TRUE(PointNear(fan.Vertices.Normal(1), fanNormals[1]));
    EXPECT_TRUE(PointNear(fan.Vertices.Normal(2), fanNormals[0])); // only in the first
}

// Each fixture is copied by value, and fast and slow each start from a copy of the same untouched
// buffer; their results must agree within 1e-6 and have unit length.
TEST(SmoothNormals, FastestAndSlowestAgree) {
    for (Mesh m : {Tetrahedron(), Roof()}) {
        const auto faces = ComputeFaceNormals(m.Vertices, m.Indices, false);
        TVertexBuffer fast = m.Vertices, slow = m.Vertices;
        ComputeSmoothNormals(fast, m.Indices, faces, TCalculateNormalMethod::cnmFastest, 0.001f);
        ComputeSmoothNormals(slow, m.Indices, faces, TCalculateNormalMethod::cnmSlowest, 0.001f);
        for (std::int64_t v = 0; v < fast.Length(); ++v) {
            EXPECT_TRUE(PointNear(slow.Normal(v), fast.Normal(v), 1e-6f)) << v;
            EXPECT_NEAR(fast.Normal(v).Length(), 1.0f, 1e-6f) << v;
        }
    }
    // The tetrahedron's apex sees three faces: their normalised sum.
    Mesh t = Tetrahedron();
    const auto faces = ComputeFaceNormals(t.Vertices, t.Indices, false);
    // A tolerance of 0 leaves only the apex's own corners, so face 0, which the apex is not part
    // of, must not contribute.
    ComputeSmoothNormals(t.Vertices, t.Indices, faces, TCalculateNormalMethod::cnmFastest, 0.0f);
    EXPECT_TRUE(PointNear(t.Vertices.Normal(3), (faces[1] + faces[2] + faces[3]).Normalize()));
}

TEST(SmoothNormals, DefaultMethodWeldsVerticesAtOnePosition) {
    Mesh roof = Roof();
    const auto faces = ComputeFaceNormals(roof.Vertices, roof.Indices, false);
    // Keeps the fastest method's unwelded result, to contrast with the default method below.
    TVertexBuffer split = roof.Vertices;
    ComputeSmoothNormals(split, roof.Indices, faces, TCalculateNormalMethod::cnmFastest, 0.001f);
    ComputeSmoothNormals(roof.Vertices, roof.Indices, faces, TCalculateNormalMethod::cnmDefault, 0.001f);

    // Ridge vertex 2 and its twin 4 share one normal: that of every triangle touching the spot.
    EXPECT_TRUE(PointNear(roof.Vertices.Normal(2), roof.Vertices.Normal(4)));
    // Vertex 2 is a corner of triangles 0 and 1, and through its twin 4 also of triangle 2.
    EXPECT_TRUE(PointNear(roof.Vertices.Normal(2), (faces[0] + faces[1] + faces[2]).Normalize()));
    // Vertex 5 shares a position with vertex 3, so its sum covers triangle 1 (through 3) and
    // triangles 2 and 3 (its own).
    EXPECT_TRUE(PointNear(roof.Vertices.Normal(5), (faces[1] + faces[2] + faces[3]).Normalize()));
    // Without welding, the twins keep clearly different normals, at least 0.1 apart.
    EXPECT_FALSE(PointNear(split.Normal(2), split.Normal(4), 0.1f));
    // Eaves are not welded to anything: both methods agree there.
    EXPECT_TRUE(PointNear(roof.Vertices.Normal(0), split.Normal(0)));
    // Vertex 0 is only in triangle 0 and vertex 7 only in triangle 3, so no second vertex shares
    // their spots.
    EXPECT_TRUE(PointNear(roof.Vertices.Normal(7), split.Normal(7)));
}

TEST(SmoothNormals, DefaultMethodSumsExactlyWhatTheAllPairsDefinitionSums) {
    // A grid with jittered, partly repeated positions; every vertex against every triangle corner.
    TVertexBuffer vb(FullFormat, 60);
    for (std::int64_t i = 0; i < vb.Length(); ++i) {
        const float x = static_cast<float>(i % 7) * 0.5f, y = static_cast<float>((i * 3) % 5) * 0.5f;
        const float z = (i % 4 == 0) ? 0.0f : std::sin(static_cast<float>(i)) * 0.0004f;
        vb.SetVertex(i, {x, y, z});
    }
    TIndexBuffer ib(150);
    // The 150 indices make 50 triangles; index i is (37i + i/3) % 60, so the first triangle is (0,
    // 37, 14).
    for (std::int64_t i = 0; i < ib.Length(); ++i) ib.SetIndex(i, static_cast<std::uint32_t>((i * 37 + i / 3) % 60));
    const auto faces = ComputeFaceNormals(vb, ib, false);

    // 0 and the two small values fall around the z gaps between twins. 0.6 exceeds the grid step
    // of 0.5, so neighbours along x or y also merge. -1 matches nothing, not even the vertex
    // itself, so the sum stays zero.
    for (float eps : {0.0f, 0.0005f, 0.001f, 0.6f, -1.0f}) {
        SCOPED_TRACE(eps);
        TVertexBuffer result = vb;
        ComputeSmoothNormals(result, ib, faces, TCalculateNormalMethod::cnmDefault, eps);
        for (std::int64_t v = 0; v < vb.Length(); ++v) {
            TPoint3D sum;
            // Brute-force reference: every corner of every triangle within eps of v adds that
            // triangle's face normal once, so a triangle with two such corners counts twice.
            for (std::int64_t k = 0; k < ib.Length() / 3; ++k)
                for (int c = 0; c < 3; ++c)
                    if (vb.Vertex(ib.Index(3 * k + c)).Distance(vb.Vertex(v)) <= eps) {
                        sum += faces[static_cast<std::size_t>(k)];
                    }
            // Uses ASSERT_EQ rather than PointNear, so the default method must reproduce this
            // reference sum itself, not just approximate it.
            ASSERT_EQ(result.Normal(v), sum.Normalize()) << v;
        }
    }
}

// Each case gives the texture coordinates of the triangle (0,0,0), (1,0,0), (0,1,0) and the
// tangent and binormal expected at all three corners.
struct TangentCase {
    const char* Name;
    TPointF Uv[3];
    TPoint3D Tangent;
    TPoint3D BiNormal;
};

TEST(Tangents, FollowTheTextureMappingAndStayZeroWhenItIsDegenerate) {
    // The results are not normalised: doubling uv halves them to 0.5, and a 1e-4 mapping gives
    // 1e4. A determinant of 1e-20, equal coordinates or nearly collinear coordinates all count as
    // degenerate and must give zeros.
    const TangentCase cases[] = {
        {"uv equal to xy", {{0, 0}, {1, 0}, {0, 1}}, {1, 0, 0}, {0, 1, 0}},
        {"uv twice xy: unnormalised", {{0, 0}, {2, 0}, {0, 2}}, {0.5f, 0, 0}, {0, 0.5f, 0}},
        {"uv mirrored in v", {{0, 1}, {1, 1}, {0, 0}}, {1, 0, 0}, {0, -1, 0}},
        {"small but proper mapping", {{0, 0}, {1e-4f, 0}, {0, 1e-4f}}, {1e4f, 0, 0}, {0, 1e4f, 0}},
        {"all texture coordinates equal", {{0.3f, 0.3f}, {0.3f, 0.3f}, {0.3f, 0.3f}}, {}, {}},
        {"determinant of 1e-20", {{0, 0}, {1e-10f, 0}, {0, 1e-10f}}, {}, {}},
        {"collinear texture coordinates", {{0, 0}, {1, 1}, {0.5f, 0.5f + 1e-7f}}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Mesh m({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
        for (int v = 0; v < 3; ++v) {
            m.Vertices.SetTexCoord(0, v, c.Uv[v]);
            // Filling the slots with 9s first shows that the degenerate cases write zeros rather
            // than leave the old values in place.
            m.Vertices.SetTangent(v, {9, 9, 9});
            m.Vertices.SetBiNormal(v, {9, 9, 9});
        }
        ComputeTangentBinormals(m.Vertices, m.Indices);
        for (int v = 0; v < 3; ++v) {
            EXPECT_TRUE(PointNear(m.Vertices.Tangent(v), c.Tangent, 1e-3f)) << v;
            EXPECT_TRUE(PointNear(m.Vertices.BiNormal(v), c.BiNormal, 1e-3f)) << v;
        }
    }
}

TEST(Tangents, NeedNormalBiNormalAndTangentInTheFormat) {
    // The layout lacks Normal; even though the mapping is proper, the snapshot must stay
    // unchanged.
    Mesh m({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}, {E::Vertex, E::TexCoord0, E::BiNormal, E::Tangent});
    m.Vertices.SetTexCoord(0, 1, {1, 0});
    m.Vertices.SetTexCoord(0, 2, {0, 1});
    const auto before = m.Bytes();
    ComputeTangentBinormals(m.Vertices, m.Indices);
    EXPECT_EQ(m.Bytes(), before);
}

TEST(SphericalTexCoords, MapDirectionsFromTheBoxCentre) {
    Mesh m({{1, 1, 1}, {3, 1, 1}, {1, -1, 1}, {1, 1, 4}, {2, 2, 1}}, {});
    const TBoundingBox box{-1, -1, -1, 3, 3, 3}; // centre (1, 1, 1)
    // The range 0 to 4 includes both ends and so covers all five vertices; directions are taken
    // from the box centre (1,1,1).
    ComputeSphericalTexCoords(m.Vertices, box, 0, 4);
    const TPointF expected[] = {{0.5f, 0.5f},     // at the centre
                                {1.0f, 0.5f},     // +x
                                {0.5f, 0.0f},     // -y
                                {0.5f, 0.5f},     // +z: no x, no y
                                {0.75f, 0.75f}};  // 45 degrees in x and y
    for (int v = 0; v < 5; ++v) {
        EXPECT_NEAR(m.Vertices.TexCoord(0, v).X, expected[v].X, 1e-6f) << v;
        EXPECT_NEAR(m.Vertices.TexCoord(0, v).Y, expected[v].Y, 1e-6f) << v;
    }
}

TEST(SphericalTexCoords, CoverOnlyTheGivenRange) {
    Mesh m({{1, 0, 0}, {1, 0, 0}, {1, 0, 0}}, {});
    // With a default box, (1,0,0) maps like the +x direction above, to (1, 0.5). The range 1 to 1
    // writes vertex 1 only, and the untouched ones keep the buffer's default.
    ComputeSphericalTexCoords(m.Vertices, {}, 1, 1);
    EXPECT_EQ(m.Vertices.TexCoord(0, 0), TPointF());
    EXPECT_EQ(m.Vertices.TexCoord(0, 1), TPointF(1.0f, 0.5f));
    EXPECT_EQ(m.Vertices.TexCoord(0, 2), TPointF());
    const auto before = m.Bytes();
    ComputeSphericalTexCoords(m.Vertices, {}, 2, 1); // stop before start: nothing
    EXPECT_EQ(m.Bytes(), before);
}

TEST(MeshGeometry, BadIndicesRaiseBeforeAnythingIsWritten) {
    // The first triangle is fine; the second points past the last vertex.
    Mesh m({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {0, 1, 2, 1, 3, 4});
    for (std::int64_t v = 0; v < 4; ++v) {
        // Distinct, nonzero texture coordinates make the snapshot change if any call writes before
        // it throws.
        m.Vertices.SetTexCoord(0, v, {static_cast<float>(v), static_cast<float>(v * v)});
    }
    const auto before = m.Bytes();
    // Two face normals match the two triangles, so only the bad index can cause the throw.
    const std::vector<TPoint3D> faces{{0, 0, 1}, {0, 0, 1}};

    EXPECT_THROW(ComputeFaceNormals(m.Vertices, m.Indices, true), EArgumentOutOfRangeException);
    EXPECT_THROW(ComputeTangentBinormals(m.Vertices, m.Indices), EArgumentOutOfRangeException);
    for (auto method : {TCalculateNormalMethod::cnmDefault, TCalculateNormalMethod::cnmFastest,
                        TCalculateNormalMethod::cnmSlowest}) {
        EXPECT_THROW(ComputeSmoothNormals(m.Vertices, m.Indices, faces, method, 0.001f), EArgumentOutOfRangeException);
    }
    // A stop of 4 is past the last vertex (3), and a start of -1 is before the first.
    EXPECT_THROW(ComputeSphericalTexCoords(m.Vertices, {}, 2, 4), EArgumentOutOfRangeException);
    EXPECT_THROW(ComputeSphericalTexCoords(m.Vertices, {}, -1, 0), EArgumentOutOfRangeException);
    EXPECT_EQ(m.Bytes(), before);
}

TEST(MeshGeometry, VertexBoundsTransformEveryPosition) {
    Mesh m({{1, -1, 2}, {-3, 4, 0}, {0, 0, 5}}, {});
    EXPECT_EQ(ComputeVertexBounds(m.Vertices, TMatrix3D::Identity()), TBoundingBox(-3, -1, 0, 1, 4, 5));
    const TMatrix3D move = TMatrix3D::CreateTranslation({10, 0, 0});
    // A translation by 10 in x moves the x range from -3..1 to 7..11 and leaves y and z as they
    // were.
    EXPECT_EQ(ComputeVertexBounds(m.Vertices, move), TBoundingBox(7, -1, 0, 11, 4, 5));
    // A buffer with no vertices yields a default box.
    EXPECT_EQ(ComputeVertexBounds(TVertexBuffer(FullFormat), move), TBoundingBox());
}

TEST(MeshData, RunsTheComputationsOnItsOwnBuffers) {
    TMeshData data;
    // Each call of Roof() builds a fresh mesh, so the two buffers come from separate copies.
    data.SwapVertexBuffer(std::make_unique<TVertexBuffer>(Roof().Vertices));
    data.SwapIndexBuffer(std::make_unique<TIndexBuffer>(Roof().Indices));
    data.CalcFaceNormals(true);
    // The point order (P0, P2, P1) reproduces the stored face normal, as in the first face-normal
    // test.
    EXPECT_TRUE(PointNear(data.VertexBuffer().Normal(0), GetNormalVectorFromPoints({0, 0, 0}, {0, 1, 1}, {1, 0, 0})));
    data.CalcSmoothNormals(TCalculateNormalMethod::cnmDefault, 0.001f);
    EXPECT_TRUE(PointNear(data.VertexBuffer().Normal(2), data.VertexBuffer().Normal(4)));
    // The roof spans 0..1 in x, 0..2 in y and 0..1 in z.
    EXPECT_EQ(data.BoundingBox(), TBoundingBox(0, 0, 0, 1, 2, 1));
    // Swapping in null throws and keeps the eight-vertex buffer already held.
    EXPECT_THROW(data.SwapVertexBuffer(nullptr), Exception);
    EXPECT_EQ(data.VertexBuffer().Length(), 8);
}

TEST(MeshGeometry, PositionBoundsReadNarrowAndWideAlike) {
    // Records of 20 bytes: a position, then two other floats.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Four records of five floats: (1,2,3), (-4,NaN,6), (0.5,-7,NaN) and (2,1,-8), each followed
    // by two 9s that must be ignored. NaN components must not affect the bounds.
    const std::vector<float> records = {1, 2, 3, 9, 9, -4, nan, 6, 9, 9, 0.5f, -7, nan, 9, 9, 2, 1, -8, 9, 9};
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(records.data());
    for (const bool wide : {false, true}) {
        TPoint3D low, high;
        GrowPositionBounds(bytes, 20, 2, true, wide, low, high);
        // bytes + 40 skips two 20-byte records, so the second call reads records 2 and 3 into the
        // same low and high values.
        GrowPositionBounds(bytes + 40, 20, 2, false, wide, low, high);
        EXPECT_EQ(low, TPoint3D(-4, -7, -8)) << wide;
        EXPECT_EQ(high, TPoint3D(2, 2, 6)) << wide;
    }
}

} // namespace
