#pragma once
// Assembles interleaved vertices and triangles from separate attribute lists ("sources") and
// polygons whose corners index into them, de-duplicating identical vertices and recording which
// assembled vertices every source position became.
#include "defs/MeshDef.hpp"
#include "defs/VertexData.hpp"

#include <array>
#include <memory>
#include <cstdint>
#include <span>
#include <vector>

namespace velodra {

constexpr int VertexCacheTextureSets = 32;
constexpr int VertexCacheColorSets = 4;

struct TVertexIDTextures {
    std::int8_t Count = 0;
    std::array<std::int32_t, VertexCacheTextureSets> Indices{};
};

struct TVertexIDColors {
    std::int8_t Count = 0;
    std::array<std::int32_t, VertexCacheColorSets> Indices{};
};

// One polygon corner: an index into each source.
struct TVertexID {
    std::int32_t Position = 0;
    std::int32_t Normal = -1;
    TVertexIDTextures Textures;
    std::int32_t Binormal = -1;
    std::int32_t Tangent = -1;
    TVertexIDColors Colors;
    std::int32_t SmoothGroup = 0;
};

using TPolygonID = std::vector<TVertexID>;
using TTriangleID = std::array<TVertexID, 3>;

enum class TVertexOrder : std::uint8_t { CW = 0, CCW = 1 };
enum class TCacheIndexKind : std::uint8_t { ikTriangleIndex = 0, ikPointIndex = 1 };

// The 64-bit de-duplication key of a vertex: CRC-32 of a 104-byte block (position, normal, binormal,
// tangent, up to two texture coordinates, up to two colours, smooth group, flags).
std::uint64_t GetVertexHash(const TVertexData& AVertex);
// Equality within the tolerances the de-duplication uses.
bool VertexDataEquals(const TVertexData& A, const TVertexData& B);

class TCornerMemo;

class TVertexCache {
public:
    explicit TVertexCache(std::uint32_t ADefaultCapacity = 0);
    virtual ~TVertexCache();
    TVertexCache(const TVertexCache&) = delete;
    TVertexCache& operator=(const TVertexCache&) = delete;

    bool Destroyed = false;
    std::vector<TPoint3D> PositionSource;
    std::vector<TPoint3D> NormalSource;
    std::vector<TPoint3D> BinormalSource;
    std::vector<TPoint3D> TangentSource;
    TVertexIndexMap IndexMap;
    std::vector<TVertexData> Vertices;
    std::vector<TTriangleIndex> Indices;
    std::vector<std::uint32_t> PointIndices;
    TCacheIndexKind IndexKind = TCacheIndexKind::ikTriangleIndex;
    bool UseBuffersAsArray = false;
    bool NormalsAvailable = false;
    bool TangentsAvailable = false;
    bool BinormalsAvailable = false;
    bool TexCoordsAvailable = false;
    bool TexCoordsST = false;

    // Whole sources from flat float arrays: one point per complete triple.
    void SetPositionSource(const std::vector<float>& ASource);
    void SetNormalSource(const std::vector<float>& ASource);
    // Each normal multiplied as a point by ATransform, then normalised.
    void SetNormalSource(const std::vector<float>& ASource, const TMatrix3D& ATransform);
    void SetBiNormalSource(const std::vector<float>& ASource);
    void SetTangentSource(const std::vector<float>& ASource);
    // (s[i*stride], s[i*stride+1]) per point, v replaced by 1 - v when AConvertToUV.
    void SetTextureSource(int AIndex, const std::vector<float>& ASource, bool AConvertToUV, int AStride = 2);
    // One colour per complete group of four values; fewer than four values only clear the source.
    void SetColorSource(int AIndex, const std::vector<float>& ASource);

    std::int32_t AddPositionSource(const TPoint3D& APoint);
    std::int32_t AddPositionSource(std::span<const float> AValues);
    std::int32_t AddNormalSource(const TPoint3D& APoint);
    std::int32_t AddNormalSource(std::span<const float> AValues);
    std::int32_t AddBinormalSource(const TPoint3D& APoint);
    std::int32_t AddBinormalSource(std::span<const float> AValues);
    std::int32_t AddTangentSource(const TPoint3D& APoint);
    std::int32_t AddTangentSource(std::span<const float> AValues);
    // Appends x, y, z of each vector; the index of the last, or -1 for none.
    std::int32_t AddTangentSource(const std::vector<TVector3D>& AVectors);
    std::int32_t AddTextureSource(int AIndex, const TPointF& APoint, bool AConvertToUV);
    std::int32_t AddTextureSource(int AIndex, std::span<const float> AValues, bool AConvertToUV);
    std::int32_t AddColorSource(int AIndex, const TAlphaColorF& AColor);
    std::int32_t AddColorSource(int AIndex, float AR, float AG, float AB, float AA);

    // nullptr outside 0..31 / 0..3.
    std::vector<TPointF>* GetTextureSourceArray(int AIndex);
    std::vector<TAlphaColorF>* GetColorSourceArray(int AIndex);

    // The full vertex record of a corner; missing attributes get defaults and flags.
    TVertexData GetVertex(const TVertexID& AVertex) const;
    // Each returns the running offset advanced by 3 per triangle emitted.
    std::int32_t AddTriangle(std::int32_t AIndexOffset, const TTriangleID& ATriangle, std::vector<TVertexData>& AVertices,
                             std::vector<TTriangleIndex>& AIndices, TVertexOrder AVertexOrder);
    std::int32_t AddPolygon(std::int32_t AIndexOffset, const TPolygonID& APolygon, std::vector<TVertexData>& AVertices,
                            std::vector<TTriangleIndex>& AIndices, TVertexOrder AVertexOrder);
    // One vertex per position from AIndexOffset on, without de-duplication; the last vertex number.
    std::int32_t AddPoints(std::int32_t AIndexOffset, std::vector<TVertexData>& AVertices,
                           std::vector<std::uint32_t>& AIndices);

    virtual void ClearBuffers();
    virtual void ClearAll();
    virtual void ClearMaps();
    virtual void ClearVirtualData();

    // Hooks for file readers that attach materials while meshes are built.
    virtual void DoOnCreateSubMesh(TMeshDef* AMesh, TMeshDef* ASubMesh);
    virtual TMaterialDef* DoOnCreateDefaultMaterial(TMeshDef* AMesh);
    virtual TMaterialRefDef* DoOnCreateMaterialRef(TMeshDef* AMesh, TMaterialDef* AMaterial);

private:
    // The record of AVertex written over AOut (whose storage is reused).
    void FillVertex(const TVertexID& AVertex, TVertexData& AOut) const;
    // Vertex number of AVertex (whose key is AKey) in AVertices, appending a copy when no equal
    // vertex exists.
    std::uint32_t Deduplicate(const TVertexData& AVertex, std::uint32_t AKey, std::vector<TVertexData>& AVertices);
    void EmitTriangle(const TVertexID& A, const TVertexID& B, const TVertexID& C, std::vector<TVertexData>& AVertices,
                      std::vector<TTriangleIndex>& AIndices);
    void CheckTextureSet(int AIndex) const;
    void CheckColorSet(int AIndex) const;

    std::uint32_t FDefaultCapacity = 0;
    std::array<std::vector<TPointF>, VertexCacheTextureSets> FTextureSources;
    std::array<std::vector<TAlphaColorF>, VertexCacheColorSets> FColorSources;
    std::array<TVertexData, 3> FCorners;

    // Buckets of equal keys: an open-addressed table from key to the first vertex of its chain
    // (plus one; zero marks a free slot), and a per-vertex link to the next vertex with the same key
    // in insertion order (a vertex linked to itself ends its chain).
    struct TBucket {
        std::uint32_t Key = 0;
        std::uint32_t First = 0;
    };
    std::vector<TBucket> FBuckets;
    // Corners already resolved, valid for the vertex list the buckets describe.
    std::unique_ptr<TCornerMemo> FCornerMemo;
    std::size_t FBucketCount = 0;
    std::vector<std::uint32_t> FNextInBucket;
    const std::vector<TVertexData>* FHashedVertices = nullptr;
    void ResetBuckets(const std::vector<TVertexData>* AVertices);
    void GrowBuckets();
    TBucket& FindBucket(std::uint32_t AKey);
};

} // namespace velodra
