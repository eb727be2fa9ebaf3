#pragma once
// Geometry computations on an interleaved vertex buffer and its triangle index buffer: face normals,
// smooth normals, tangents and binormals, spherical texture coordinates. Index values that point
// outside the vertex buffer raise EArgumentOutOfRangeException before anything is written.
#include "platform/gfx/IndexBuffer.hpp"
#include "platform/gfx/VertexBuffer.hpp"
#include "platform/math/BoundingBox.hpp"

#include <cstdint>
#include <vector>

namespace velodra {

enum class TCalculateNormalMethod : std::uint8_t { cnmDefault = 0, cnmFastest = 1, cnmSlowest = 2 };

// One unit normal per triangle (i0, i1, i2): normalize((P1 - P0) x (P1 - P2)); a degenerate triangle
// gives zero. With APropagate the normals of i0, i2 and i1 are set to it, in that order.
std::vector<TPoint3D> ComputeFaceNormals(TVertexBuffer& AVertices, const TIndexBuffer& AIndices, bool APropagate);

// Smooth vertex normals from the face normals (one per triangle):
//  cnmFastest  - sum of the face normals of the triangles that use the vertex, normalised;
//  cnmSlowest  - the same sum, grouped per vertex by face normals quantised with 1 / AWeldEpsilon;
//  cnmDefault  - sum of the face normals of every triangle with a corner within AWeldEpsilon of the
//                vertex's position, so vertices at one place share one normal.
void ComputeSmoothNormals(TVertexBuffer& AVertices, const TIndexBuffer& AIndices,
                          const std::vector<TPoint3D>& AFaceNormals, TCalculateNormalMethod AMethod,
                          float AWeldEpsilon);

// Unnormalised tangents and binormals per triangle from texture coordinate set 0, stored into all
// three corners (the last triangle using a vertex wins). A degenerate texture mapping (determinant
// below 1e-12, or texture edges parallel to within a sine of 1e-6) gives zero vectors instead of huge ones.
// Does nothing unless the format has Normal, BiNormal and Tangent.
void ComputeTangentBinormals(TVertexBuffer& AVertices, const TIndexBuffer& AIndices);

// Spherical texture coordinates for vertices AStart..AStop: d = normalize(P - centre of ABox),
// u = asin(d.x) / pi + 0.5, v = asin(d.y) / pi + 0.5, into set 0. Nothing for AStop < AStart; a range
// reaching outside the buffer raises EArgumentOutOfRangeException before anything is written.
void ComputeSphericalTexCoords(TVertexBuffer& AVertices, const TBoundingBox& ABox, std::int64_t AStart,
                               std::int64_t AStop);

// normalize((P1 - P0) x (P2 - P0)).
TPoint3D GetNormalVectorFromPoints(const TPoint3D& P0, const TPoint3D& P1, const TPoint3D& P2);

// The box around every vertex position, each transformed by AMatrix; zero for no vertices.
TBoundingBox ComputeVertexBounds(const TVertexBuffer& AVertices, const TMatrix3D& AMatrix);

// ALow and AHigh grown to hold ACount positions (three floats each, AStride bytes apart from
// APositions on), or set to the first one's when AFresh; AWide when sixteen bytes can be read at
// each position. A position that is not a number leaves them as they are (after the first).
void GrowPositionBounds(const std::uint8_t* APositions, std::size_t AStride, std::size_t ACount, bool AFresh, bool AWide,
                        TPoint3D& ALow, TPoint3D& AHigh);

} // namespace velodra
