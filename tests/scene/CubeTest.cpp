// The procedural cube: its counts for any subdivision, faces, colours and the static definition it
// is drawn from.
#include "defs/MeshDef.hpp"
#include "platform/gfx/MeshGeometry.hpp"
#include "scene/Cube.hpp"

#include <gtest/gtest.h>

namespace velodra {
namespace {

TEST(Cube, SubdivisionsSetTheCountsAndTheGeometryMovesIntoItsStaticDefinition) {
    const struct {
        int W, H, D;
        std::int64_t Vertices, Indices;
    } cases[] = {{1, 1, 1, 24, 36}, {2, 1, 1, 40, 60}, {2, 3, 4, 4 * 2 * (8 + 12 + 6), 6 * 2 * (8 + 12 + 6)}};
    for (const auto& c : cases) {
        TVelodraCube cube(nullptr);
        cube.SetSubdivisionsWidth(c.W);
        cube.SetSubdivisionsHeight(c.H);
        cube.SetSubdivisionsDepth(c.D);
        const TMeshDef* def = cube.MeshDef();
        ASSERT_NE(def, nullptr);
        EXPECT_TRUE(cube.IsStatic());
        EXPECT_EQ(def->VertexCount(), c.Vertices) << c.W << c.H << c.D;
        EXPECT_EQ(def->IndexCount(), c.Indices) << c.W << c.H << c.D;
        // Drawn from the definition: the mesh data is empty, the box is the definition's.
        EXPECT_EQ(cube.MeshData().VertexBuffer().Length(), 0);
        EXPECT_EQ(cube.MeshData().IndexBuffer().Length(), 0);
        const TBoundingBox box = cube.GetBoundingBox();
        EXPECT_EQ(box.MinCorner(), (TPoint3D{-0.5f, -0.5f, -0.5f}));
        EXPECT_EQ(box.MaxCorner(), (TPoint3D{0.5f, 0.5f, 0.5f}));
    }
    TVelodraCube cube(nullptr);
    cube.SetSubdivisionsDepth(-3);
    EXPECT_EQ(cube.SubdivisionsDepth(), 1);
}

TEST(Cube, EveryFaceFacesOutwardWithItsOwnColourAndSpansItsTexture) {
    TVelodraCube cube(nullptr);
    const TMeshDef* def = cube.MeshDef();
    const TVertexBuffer& vertices = *def->GetVertexSource();
    const TIndexBuffer& indices = *def->GetIndexSource();
    const TPoint3D normals[6] = {{0, -1, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}};
    for (int face = 0; face < 6; ++face) {
        float uMax = 0, vMax = 0;
        for (int k = 0; k < 4; ++k) {
            const std::int64_t v = 4 * face + k;
            EXPECT_EQ(vertices.Normal(v), normals[face]) << face;
            EXPECT_EQ(vertices.Color(0, v), TVelodraCube::FaceColors[face]) << face;
            // Every corner lies on the face's side of the cube.
            EXPECT_FLOAT_EQ(vertices.Vertex(v).X * normals[face].X + vertices.Vertex(v).Y * normals[face].Y +
                                vertices.Vertex(v).Z * normals[face].Z,
                            0.5f);
            uMax = std::max(uMax, vertices.TexCoord(0, v).X);
            vMax = std::max(vMax, vertices.TexCoord(0, v).Y);
        }
        EXPECT_EQ(uMax, 1.0f);
        EXPECT_EQ(vMax, 1.0f);
    }
    // The triangles wind so that the engine's own face normals are the outward ones.
    TVertexBuffer copy(vertices.Format());
    copy.Assign(vertices);
    const std::vector<TPoint3D> faceNormals = ComputeFaceNormals(copy, indices, false);
    ASSERT_EQ(faceNormals.size(), 12u);
    for (std::size_t t = 0; t < faceNormals.size(); ++t) EXPECT_EQ(faceNormals[t], normals[t / 2]) << t;
}

} // namespace
} // namespace velodra
