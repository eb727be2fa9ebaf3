// Assembling vertices and triangles from sources and polygons.
#include "defs/Crc32.hpp"
#include "defs/VertexCache.hpp"
#include "defs/MeshFromVertexCache.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <map>
#include <random>

using namespace velodra;

namespace {

// Only a non-negative colour index fills colour set 0; otherwise the id keeps its default colour
// count. The normal index is stored as given, and -1 leaves the vertex marked for computed
// normals, as ThreeQuads shows.
TVertexID Corner(std::int32_t APosition, std::int32_t AColor = -1, std::int32_t ANormal = -1) {
    TVertexID id;
    id.Position = APosition;
    id.Normal = ANormal;
    if (AColor >= 0) {
        id.Colors.Count = 1;
        id.Colors.Indices[0] = AColor;
    }
    return id;
}

// Three quads side by side, four distinct corners each, one colour per quad.
struct ThreeQuads : ::testing::Test {
    // Positions 4q to 4q+3 are the corners of quad q, and colour q is 0.25 × (q+1) red. AddPolygon
    // returns the next index offset. Each quad gives two triangles, so the offset grows by 6 per
    // quad and runs 0, 6, 12, 18.
    ThreeQuads() : cache(65535) {
        for (int q = 0; q < 3; ++q) {
            const float x = static_cast<float>(q);
            cache.AddPositionSource({x, 0, 0});
            cache.AddPositionSource({x + 1, 0, 0});
            cache.AddPositionSource({x + 1, 1, 0});
            cache.AddPositionSource({x, 1, 0});
            cache.AddColorSource(0, TAlphaColorF(0.25f * static_cast<float>(q + 1), 0, 0, 1));
        }
        std::int32_t offset = 0;
        for (int q = 0; q < 3; ++q) {
            TPolygonID quad;
            for (int c = 0; c < 4; ++c) quad.push_back(Corner(4 * q + c, q));
            offset = cache.AddPolygon(offset, quad, cache.Vertices, cache.Indices, TVertexOrder::CCW);
        }
        finalOffset = offset;
    }
    TVertexCache cache;
    std::int32_t finalOffset = 0;
};

} // namespace

TEST_F(ThreeQuads, VertexNumbersFollowFirstUse) {
    EXPECT_EQ(finalOffset, 18);
    ASSERT_EQ(cache.Vertices.size(), 12u);
    ASSERT_EQ(cache.Indices.size(), 6u);
    // Vertex numbers are given in order of first use. Quad 0's first triangle (a, c, b) touches
    // positions 0, 2, 1, which become vertices 0, 1, 2. Its second triangle adds position 3 as
    // vertex 3. Each later quad repeats the pattern four positions on.
    const std::uint32_t expectedPoints[] = {0, 2, 1, 3, 4, 6, 5, 7, 8, 10, 9, 11};
    for (std::uint32_t v = 0; v < 12; ++v) {
        const TPoint3D expected = cache.PositionSource[expectedPoints[v]];
        EXPECT_EQ(cache.Vertices[v].Position, expected) << v;
    }
    // (a, b, c, d) given counter-clockwise becomes (a, c, b) and (a, d, c).
    EXPECT_EQ(cache.Indices[0], (TTriangleIndex{0, 1, 2}));
    // (a, d, c) is vertices 0, 3, 1 because c, position 2, was numbered 1. For the same reason the
    // index map lists vertex 1 under position 2.
    EXPECT_EQ(cache.Indices[1], (TTriangleIndex{0, 3, 1}));
    EXPECT_EQ(*cache.IndexMap.Find(2), (std::vector<std::uint32_t>{1}));
    EXPECT_TRUE(cache.Vertices[0].HasFlag(TVertexDataFlag::CalcNormals));
    EXPECT_TRUE(cache.Vertices[0].HasFlag(TVertexDataFlag::CalcTangents));
    EXPECT_TRUE(cache.Vertices[0].HasFlag(TVertexDataFlag::CalcTexCoords));
    // Vertex 4 is the first corner of quad 1, whose colour is 0.5 red.
    ASSERT_EQ(cache.Vertices[4].Colors.size(), 1u);
    EXPECT_FLOAT_EQ(cache.Vertices[4].Colors[0].R, 0.5f);
}

// Twelve vertices and 18 indices come over unchanged, and index 4 is the middle of triangle (0, 3,
// 1). A cache with no vertices leaves the mesh without a vertex source, and a null mesh does not
// throw.
TEST_F(ThreeQuads, LoadDefFromDataFillsTheMeshAndComputesWhatIsMissing) {
    TMeshDef mesh;
    LoadDefFromData(&mesh, &cache);
    EXPECT_EQ(mesh.VertexCount(), 12);
    EXPECT_EQ(mesh.IndexCount(), 18);
    EXPECT_TRUE(mesh.VertexFormat.Contains(TVertexFormat::ColorF0));
    EXPECT_TRUE(mesh.VertexFormat.Contains(TVertexFormat::TexCoord0)) << "coordinates were computed";
    const TVertexBuffer* vb = mesh.GetVertexSource();
    EXPECT_NEAR(std::fabs(vb->Normal(0).Z), 1.0f, 1e-5f) << "smooth normals of a flat strip";
    EXPECT_EQ(mesh.GetIndexSource()->Index(4), 3u);

    TMeshDef untouched;
    TVertexCache empty;
    LoadDefFromData(&untouched, &empty);
    EXPECT_EQ(untouched.GetVertexSource(), nullptr);
    LoadDefFromData(nullptr, &cache);
}

// Clockwise order numbers the first triangle's position 1 as vertex 0, position 2 as 1 and
// position 0 as 2. The second triangle reuses vertices 0 and 1 and adds vertex 3 for position 0
// with colour 1, so position 0 lists vertices 2 and 3.
TEST(VertexCache, SharedAndDistinctCorners) {
    TVertexCache cache;
    cache.AddPositionSource({0, 0, 0});
    cache.AddPositionSource({1, 0, 0});
    cache.AddPositionSource({0, 1, 0});
    cache.AddColorSource(0, TAlphaColorF(1, 0, 0, 1));
    cache.AddColorSource(0, TAlphaColorF(0, 1, 0, 1));
    // Position 0 twice with different colours: two vertices, both listed under position 0.
    TTriangleID first = {Corner(0, 0), Corner(1, 0), Corner(2, 0)};
    TTriangleID second = {Corner(0, 1), Corner(2, 0), Corner(1, 0)};
    std::int32_t offset = cache.AddTriangle(0, first, cache.Vertices, cache.Indices, TVertexOrder::CW);
    offset = cache.AddTriangle(offset, second, cache.Vertices, cache.Indices, TVertexOrder::CW);
    EXPECT_EQ(offset, 6);
    EXPECT_EQ(cache.Vertices.size(), 4u);
    EXPECT_EQ(cache.IndexMap.Find(0)->size(), 2u);
    EXPECT_EQ(cache.IndexMap.Find(1)->size(), 1u) << "a vertex number is listed once per position";
    EXPECT_EQ(cache.Indices[0], (TTriangleIndex{0, 1, 2})) << "clockwise takes corners 1, 2, 0";

    // A polygon of two corners and an order value that names no order each add nothing and return
    // the offset unchanged.
    TPolygonID line = {Corner(0), Corner(1)};
    EXPECT_EQ(cache.AddPolygon(6, line, cache.Vertices, cache.Indices, TVertexOrder::CCW), 6);
    EXPECT_EQ(cache.AddTriangle(6, first, cache.Vertices, cache.Indices, static_cast<TVertexOrder>(7)), 6);
    EXPECT_EQ(cache.Indices.size(), 2u);
}

// Corners merge by their data, not their indices. Position 3 holds the same point as position 0,
// so all three triangles resolve to the same three vertices. After the position source is
// replaced, the same corners read new points and make vertices 3 to 5, the first from corner 1's
// (6,0,0).
TEST(VertexCache, EqualDataMergesWhateverItsIndicesAndAReplacedSourceGivesNewVertices) {
    TVertexCache cache(16);
    cache.SetPositionSource({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0}); // points 0 and 3 are the same place
    const TTriangleID first = {Corner(0), Corner(1), Corner(2)};
    const TTriangleID again = {Corner(3), Corner(1), Corner(2)};
    cache.AddTriangle(0, first, cache.Vertices, cache.Indices, TVertexOrder::CW);
    cache.AddTriangle(3, first, cache.Vertices, cache.Indices, TVertexOrder::CW);
    cache.AddTriangle(6, again, cache.Vertices, cache.Indices, TVertexOrder::CW);
    EXPECT_EQ(cache.Vertices.size(), 3u) << "a repeated corner and an equal one resolve to the same vertices";
    EXPECT_EQ(cache.Indices[2], cache.Indices[0]);

    // New data behind the same indices: the corners resolve anew.
    cache.SetPositionSource({5, 0, 0, 6, 0, 0, 7, 0, 0, 8, 0, 0});
    cache.AddTriangle(9, first, cache.Vertices, cache.Indices, TVertexOrder::CW);
    ASSERT_EQ(cache.Vertices.size(), 6u);
    EXPECT_EQ(cache.Vertices[3].Position, (TPoint3D{6, 0, 0})) << "clockwise takes corner 1 first";
}

// The normal comes from the source, so CalcNormals stays off. Texture index 3 and colour index 5
// point past short or empty sources and fall back to defaults instead of throwing.
TEST(VertexCache, GetVertexDefaultsAndErrors) {
    TVertexCache cache;
    cache.AddPositionSource({1, 2, 3});
    cache.AddNormalSource({0, 0, 1});
    cache.AddTextureSource(0, TPointF(0.25f, 0.75f), true);
    TVertexID id = Corner(0, 5, 0);
    id.Textures.Count = 2;
    id.Textures.Indices = {0, 3};
    const TVertexData v = cache.GetVertex(id);
    EXPECT_EQ(v.Normal, TPoint3D(0, 0, 1));
    EXPECT_FALSE(v.HasFlag(TVertexDataFlag::CalcNormals));
    ASSERT_EQ(v.TexCoords.size(), 2u);
    EXPECT_EQ(v.TexCoords[0], TPointF(0.25f, 0.25f)) << "converted to (u, 1 - v)";
    EXPECT_EQ(v.TexCoords[1], TPointF(0, 0)) << "outside the source";
    EXPECT_EQ(v.Colors[0], TAlphaColorF(0, 0, 0, 1)) << "missing colours are opaque black";

    // Position index 1 with one position throws, and the message shows both index and count. A
    // texture count of 33, a colour count of 5, and binormal index 4 with a single binormal each
    // throw out of range.
    try {
        cache.GetVertex(Corner(1));
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "invalid index for vertex position coordinate: 1 < 1");
    }
    TVertexID tooMany = Corner(0);
    tooMany.Textures.Count = 33;
    EXPECT_THROW(cache.GetVertex(tooMany), EArgumentOutOfRangeException);
    tooMany.Textures.Count = 0;
    tooMany.Colors.Count = 5;
    EXPECT_THROW(cache.GetVertex(tooMany), EArgumentOutOfRangeException);
    cache.AddBinormalSource({1, 0, 0});
    TVertexID badBinormal = Corner(0);
    badBinormal.Binormal = 4;
    EXPECT_THROW(cache.GetVertex(badBinormal), EArgumentOutOfRangeException);
}

// Flat arrays are read in whole groups, so 7 floats give 2 positions. The normal (0, 0, 2) is
// scaled by the matrix to (0, 0, 10) and normalised to (0, 0, 1). With stride 3, each texture pair
// takes the first two of three floats and skips the 9.
TEST(VertexCache, SourcesFromFlatArrays) {
    TVertexCache cache;
    cache.SetPositionSource({1, 2, 3, 4, 5, 6, 7});
    EXPECT_EQ(cache.PositionSource.size(), 2u) << "a trailing incomplete triple is ignored";
    cache.SetNormalSource({0, 0, 2}, TMatrix3D::CreateScaling({1, 1, 5}));
    EXPECT_EQ(cache.NormalSource[0], TPoint3D(0, 0, 1));
    cache.SetTextureSource(1, {0.1f, 0.2f, 9, 0.3f, 0.4f, 9}, false, 3);
    EXPECT_EQ(cache.GetTextureSourceArray(1)->size(), 2u);
    EXPECT_EQ((*cache.GetTextureSourceArray(1))[1], TPointF(0.3f, 0.4f));
    cache.AddColorSource(2, 1, 1, 1, 1);
    cache.SetColorSource(2, {1, 0, 0});
    EXPECT_TRUE(cache.GetColorSourceArray(2)->empty()) << "three values clear the source and add nothing";
    // Texture set 32 and colour sets -1 and 4 are out of range, stride 1 cannot hold a coordinate
    // pair, and a position needs three floats. AddTangentSource returns the index of its last
    // entry: 1 for two tangents added to an empty source, and -1 when given none.
    EXPECT_EQ(cache.GetTextureSourceArray(32), nullptr);
    EXPECT_EQ(cache.GetColorSourceArray(-1), nullptr);
    EXPECT_THROW(cache.SetTextureSource(32, {}, false), EArgumentOutOfRangeException);
    EXPECT_THROW(cache.AddColorSource(4, TAlphaColorF()), EArgumentOutOfRangeException);
    EXPECT_THROW(cache.SetTextureSource(0, {1, 2}, false, 1), EArgumentOutOfRangeException);
    EXPECT_THROW(cache.AddPositionSource(std::vector<float>{1, 2}), EArgumentOutOfRangeException);
    EXPECT_EQ(cache.AddTangentSource(std::vector<TVector3D>{}), -1);
    EXPECT_EQ(cache.AddTangentSource(std::vector<TVector3D>{{1, 0, 0, 1}, {0, 1, 0, 1}}), 1);

    // ClearBuffers empties the sources, but texture set 1 stays an existing, empty array.
    cache.ClearBuffers();
    EXPECT_TRUE(cache.PositionSource.empty());
    EXPECT_TRUE(cache.GetTextureSourceArray(1)->empty());
}

// In point mode every point becomes its own vertex, even though all three carry identical data,
// and AddPoints returns 2 for three points from offset 0. A cache that holds positions only throws
// out of range when its points are added.
TEST(VertexCache, PointsAreNotDeduplicated) {
    TVertexCache cache;
    cache.IndexKind = TCacheIndexKind::ikPointIndex;
    for (int i = 0; i < 3; ++i) {
        cache.AddPositionSource({0, 0, 0});
        cache.AddNormalSource({0, 0, 1});
        cache.AddTextureSource(0, TPointF(0, 0), false);
        cache.AddColorSource(0, TAlphaColorF(1, 1, 1, 1));
    }
    EXPECT_EQ(cache.AddPoints(0, cache.Vertices, cache.PointIndices), 2);
    EXPECT_EQ(cache.Vertices.size(), 3u);
    TMeshDef mesh;
    LoadDefFromData(&mesh, &cache);
    EXPECT_EQ(mesh.IndexCount(), 3);

    TVertexCache shortSources;
    shortSources.AddPositionSource({0, 0, 0});
    EXPECT_THROW(shortSources.AddPoints(0, shortSources.Vertices, shortSources.PointIndices),
                 EArgumentOutOfRangeException);
}

// The hash reads only the first two texture sets, so b and c hash alike even though equality tells
// them apart. A flag bit does change the hash, and the value fits in 32 bits.
TEST(VertexCache, HashCoversTheDocumentedBlock) {
    TVertexData a;
    a.Position = {1, 2, 3};
    TVertexData b = a;
    EXPECT_EQ(GetVertexHash(a), GetVertexHash(b));
    b.TexCoords.push_back({0, 0});
    b.TexCoords.push_back({0, 0});
    b.TexCoords.push_back({5, 5}); // beyond the first two: not hashed
    TVertexData c = a;
    c.TexCoords.push_back({0, 0});
    c.TexCoords.push_back({0, 0});
    EXPECT_EQ(GetVertexHash(b), GetVertexHash(c));
    EXPECT_FALSE(VertexDataEquals(b, c)) << "equality still sees the third set";
    c.SetFlag(TVertexDataFlag::CalcNormals, true);
    EXPECT_NE(GetVertexHash(b), GetVertexHash(c));
    EXPECT_LE(GetVertexHash(a), 0xFFFFFFFFull);
}

// Each size, at each start offset from 0 to 3, checks both CRC routines against zlib's crc32
// seeded with 0. The fixed seed 3 makes the bytes repeatable, and 310 bytes cover 300 plus the
// largest offset.
TEST(VertexCache, KeyCrcMatchesZlib) {
    std::mt19937 rng(3);
    std::vector<std::uint8_t> block(310);
    // Sizes around the 8-byte table steps and the 16-byte folding steps, at every alignment.
    for (std::size_t size : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 32u, 33u, 48u, 103u, 104u, 105u, 300u}) {
        for (std::size_t offset = 0; offset < 4; ++offset) {
            for (auto& b : block) b = static_cast<std::uint8_t>(rng());
            const std::uint8_t* data = block.data() + offset;
            const auto expected = crc32(0L, data, static_cast<uInt>(size));
            EXPECT_EQ(Crc32(data, size), expected) << size << " bytes at offset " << offset;
            EXPECT_EQ(Crc32Tables(data, size), expected) << size << " bytes at offset " << offset;
        }
    }
}

TEST(VertexCache, KeyIsTheCrcOfTheDocumentedBlock) {
    TVertexData v;
    v.Position = {1, 2, 3};
    v.Normal = {0, 1, 0};
    v.Binormal = {0, 0, 1};
    v.Tangent = {1, 0, 0};
    v.TexCoords = {TPointF(0.25f, 0.75f)};
    v.Colors = {TAlphaColorF(0.5f, 0.25f, 0.125f, 1)};
    v.SmoothGroup = 0x01020304;
    v.SetFlag(TVertexDataFlag::CalcTangents, true);
    // The 104-byte key starts with 18 floats, 72 bytes: position, normal, binormal, tangent, the
    // first texture pair and the first colour. The smooth group follows at byte 72 and the flags
    // byte at byte 76; the rest stays zero for this vertex.
    const float floats[] = {1, 2, 3, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0.25f, 0.75f, 0.5f, 0.25f, 0.125f, 1};
    std::uint8_t block[104] = {};
    std::memcpy(block, floats, sizeof(floats));
    std::memcpy(block + sizeof(floats), &v.SmoothGroup, 4);
    block[sizeof(floats) + 4] = 2; // CalcTangents
    EXPECT_EQ(GetVertexHash(v), crc32(0L, block, 104));
}

// A grid of quads whose texture coordinates split at a seam column (the same position with two
// texture coordinates), assembled with and without room reserved for the buckets, against a
// first-use reference.
TEST(VertexCache, LargeMeshMatchesAFirstUseReference) {
    // Grid point p lies at x = p mod 41 and z = p div 41. A point in column 17 gets texture index
    // p + 41 × 41 when used by quads from column 17 on, so each of its 41 points gets two
    // vertices: 41 × 41 + 41 = 1722. The texture values (p, p mod 7) differ for every index, so
    // the two seam vertices cannot merge by data.
    constexpr int side = 40, points = side + 1, seam = 17;
    auto texIndex = [&](int APoint, int AQuadX) { return APoint % points == seam && AQuadX >= seam ? points * points + APoint : APoint; };
    for (std::uint32_t capacity : {0u, 65535u}) {
        TVertexCache cache(capacity);
        std::vector<float> positions, uvs;
        for (int p = 0; p < points * points; ++p) positions.insert(positions.end(), {float(p % points), 0, float(p / points)});
        for (int p = 0; p < 2 * points * points; ++p) uvs.insert(uvs.end(), {float(p), float(p % 7)});
        cache.SetPositionSource(positions);
        cache.SetTextureSource(0, uvs, false);

        std::map<std::pair<int, int>, std::uint32_t> reference; // (position, texture) -> vertex number
        std::vector<TTriangleIndex> expectedTriangles;
        std::int32_t offset = 0;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                TPolygonID quad;
                for (int corner : {y * points + x, y * points + x + 1, (y + 1) * points + x + 1, (y + 1) * points + x}) {
                    TVertexID id = Corner(corner);
                    id.Textures.Count = 1;
                    id.Textures.Indices[0] = texIndex(corner, x);
                    quad.push_back(id);
                }
                offset = cache.AddPolygon(offset, quad, cache.Vertices, cache.Indices, TVertexOrder::CW);
                // Clockwise, a quad gives triangles from corners (1, 2, 0) and (2, 3, 0). The
                // map's emplace gives each new (position, texture) pair the next number, so the
                // reference numbers vertices by first use.
                for (int j : {1, 2}) {
                    TTriangleIndex triangle;
                    const int order[3] = {j, j + 1, 0};
                    for (int c = 0; c < 3; ++c) {
                        const TVertexID& id = quad[static_cast<std::size_t>(order[c])];
                        const auto key = std::make_pair(id.Position, id.Textures.Indices[0]);
                        triangle[static_cast<std::size_t>(c)] =
                            reference.emplace(key, static_cast<std::uint32_t>(reference.size())).first->second;
                    }
                    expectedTriangles.push_back(triangle);
                }
            }
        }
        EXPECT_EQ(cache.Vertices.size(), reference.size()) << "capacity " << capacity;
        EXPECT_EQ(cache.Vertices.size(), std::size_t(points * points + points)) << "one extra vertex per seam point";
        EXPECT_EQ(cache.Indices, expectedTriangles) << "capacity " << capacity;
        // Every reference vertex must also be listed in the index map under its own position.
        for (const auto& [key, number] : reference) {
            const TVertexIndexMap::TIndices* listed = cache.IndexMap.Find(static_cast<std::uint32_t>(key.first));
            ASSERT_NE(listed, nullptr);
            bool found = false;
            for (std::uint32_t v : *listed) found = found || v == number;
            EXPECT_TRUE(found) << "vertex " << number << " under position " << key.first;
        }
    }
}
