/*
 * Builds the de-duplicated vertex and triangle lists of a mesh from separate attribute sources and
 * corners that index into them. Sources are filled whole through the Set methods or one item at a
 * time through the Add methods; replacing a source makes the corner memo forget its corners.
 * AddTriangle and AddPolygon pass each triangle to EmitTriangle. It expands each corner with
 * FillVertex and keys it by GetVertexHash, then Deduplicate finds an equal vertex or appends one
 * through an open-addressed key table with per-vertex chains. The ClearMaps, ClearBuffers,
 * ClearAll and ClearVirtualData methods reset that state at different depths.
 */
#include "defs/VertexCache.hpp"

#include "defs/CornerMemo.hpp"
#include "defs/Crc32.hpp"
#include "defs/MaterialDefs.hpp"
#include "platform/core/Format.hpp"
#include "platform/core/Memory.hpp"

#include <cmath>
#include <cstring>

namespace velodra {

namespace {

// Four 12-byte vectors, two 8-byte texture coordinates, two 16-byte colours, the 4-byte smooth
// group and the flag byte with three zero bytes: 48 + 16 + 32 + 8 = 104.
constexpr std::size_t HashBlockSize = 104;

bool Near(float A, float B, float AEps) { return std::fabs(A - B) <= AEps; }

// Absolute tolerance of 1e-4 on each axis, so (1, 0, 0) and (1.00005, 0, 0) count as the same
// point.
bool NearPoint(const TPoint3D& A, const TPoint3D& B) {
    return Near(A.X, B.X, 1e-4f) && Near(A.Y, B.Y, 1e-4f) && Near(A.Z, B.Z, 1e-4f);
}

// Texture coordinates: equal within a small relative tolerance (vertices meet through the exact
// byte key first, so this only guards against hash collisions).
bool SameSingle(float A, float B) {
    // The tolerance scales with the larger magnitude but never drops below 1e-7: for 100 and
    // 100.00005 it is 1e-4 and the difference of 5e-5 passes, while near zero the 1e-7 floor
    // applies.
    const float scale = std::max(std::fabs(A), std::fabs(B));
    return std::fabs(A - B) <= std::max(scale * 1e-6f, 1e-7f);
}

// Bounds-checked read that throws EArgumentOutOfRangeException naming the source, used where a bad
// index must not silently become a default.
template <typename T> const T& SourceItem(const std::vector<T>& ASource, std::int32_t AIndex, const char* AName) {
    if (AIndex < 0 || static_cast<std::size_t>(AIndex) >= ASource.size()) {
        throw EArgumentOutOfRangeException(Format("%s index %d outside the %d entries of the source", AName, AIndex,
                                                  static_cast<std::int64_t>(ASource.size())));
    }
    return ASource[static_cast<std::size_t>(AIndex)];
}

// Trailing values that do not complete a triple are dropped, so 7 floats give 2 points and fewer
// than 3 give none.
std::vector<TPoint3D> Triples(const std::vector<float>& ASource) {
    std::vector<TPoint3D> points;
    points.reserve(ASource.size() / 3);
    for (std::size_t i = 0; i + 2 < ASource.size(); i += 3) points.emplace_back(ASource[i], ASource[i + 1], ASource[i + 2]);
    return points;
}

// Only the first three values are used; any further values are ignored.
TPoint3D FirstTriple(std::span<const float> AValues) {
    if (AValues.size() < 3) {
        throw EArgumentOutOfRangeException(
            Format("a point needs three values, %d given", static_cast<std::int64_t>(AValues.size())));
    }
    return {AValues[0], AValues[1], AValues[2]};
}

// Returns the index of the point just appended, which is what the Add methods hand back to
// callers.
std::int32_t Append(std::vector<TPoint3D>& AList, const TPoint3D& APoint) {
    AList.push_back(APoint);
    return static_cast<std::int32_t>(AList.size() - 1);
}

} // namespace

// The block is zero-initialised, so absent texture coordinates or colours leave zeros. Present
// items are packed one after another, so with one texture coordinate the colours start at byte 56
// rather than 64.
std::uint64_t GetVertexHash(const TVertexData& AVertex) {
    static_assert(sizeof(TPoint3D) == 12 && sizeof(TPointF) == 8 && sizeof(TAlphaColorF) == 16,
                  "the key block takes the attributes' bytes as they lie in memory");
    // Written in place, each attribute's bytes at once: this runs once per polygon corner.
    std::uint8_t block[HashBlockSize] = {};
    std::memcpy(block, &AVertex.Position, 12);
    std::memcpy(block + 12, &AVertex.Normal, 12);
    std::memcpy(block + 24, &AVertex.Binormal, 12);
    std::memcpy(block + 36, &AVertex.Tangent, 12);
    std::uint8_t* p = block + 48;
    // At most two texture sets and two colours enter the key. Vertices that differ only in later
    // sets share a key and are told apart by VertexDataEquals.
    for (std::size_t t = 0; t < std::min<std::size_t>(AVertex.TexCoords.size(), 2); ++t, p += 8) {
        std::memcpy(p, &AVertex.TexCoords[t], 8);
    }
    for (std::size_t c = 0; c < std::min<std::size_t>(AVertex.Colors.size(), 2); ++c, p += 16) {
        std::memcpy(p, &AVertex.Colors[c], 16);
    }
    // The smooth group follows straight after the last copied colour or texture coordinate, not at
    // a fixed offset.
    std::memcpy(p, &AVertex.SmoothGroup, 4);
    p[4] = AVertex.Flags; // followed by three zero bytes
    // The result is a 32-bit CRC widened to 64 bits, so EmitTriangle's cast to uint32 loses
    // nothing.
    return Crc32(block, HashBlockSize);
}

// The key comes from exact bytes while this comparison uses tolerances, so it only decides between
// vertices that already share a key. Smooth group, flags and the counts of texture and colour sets
// must match exactly.
bool VertexDataEquals(const TVertexData& A, const TVertexData& B) {
    if (!NearPoint(A.Position, B.Position) || !NearPoint(A.Normal, B.Normal) || !NearPoint(A.Binormal, B.Binormal) ||
        !NearPoint(A.Tangent, B.Tangent) || A.SmoothGroup != B.SmoothGroup || A.Flags != B.Flags ||
        A.TexCoords.size() != B.TexCoords.size() || A.Colors.size() != B.Colors.size()) {
        return false;
    }
    // Unlike the hash, every texture set and every colour is compared here.
    for (std::size_t t = 0; t < A.TexCoords.size(); ++t) {
        if (!SameSingle(A.TexCoords[t].X, B.TexCoords[t].X) || !SameSingle(A.TexCoords[t].Y, B.TexCoords[t].Y)) {
            return false;
        }
    }
    // Absolute per-channel tolerance for colours, applied to R, G, B and A alike.
    constexpr float channel = 1.5259e-5f;
    for (std::size_t c = 0; c < A.Colors.size(); ++c) {
        const TAlphaColorF &a = A.Colors[c], &b = B.Colors[c];
        if (!Near(a.R, b.R, channel) || !Near(a.G, b.G, channel) || !Near(a.B, b.B, channel) || !Near(a.A, b.A, channel)) {
            return false;
        }
    }
    return true;
}

// Every source and output list is reserved to the same capacity, and ResetBuckets later sizes the
// key table from this same value.
TVertexCache::TVertexCache(std::uint32_t ADefaultCapacity)
    : FDefaultCapacity(ADefaultCapacity), FCornerMemo(std::make_unique<TCornerMemo>()) {
    PositionSource.reserve(ADefaultCapacity);
    NormalSource.reserve(ADefaultCapacity);
    BinormalSource.reserve(ADefaultCapacity);
    TangentSource.reserve(ADefaultCapacity);
    for (auto& source : FTextureSources) source.reserve(ADefaultCapacity);
    for (auto& source : FColorSources) source.reserve(ADefaultCapacity);
    // The assembled lists of a large mesh run to tens of megabytes: backed by large pages, filling
    // them costs few page faults.
    ReserveLarge(Vertices, ADefaultCapacity);
    ReserveLarge(Indices, ADefaultCapacity);
    ReserveLarge(PointIndices, ADefaultCapacity);
    ReserveLarge(FNextInBucket, ADefaultCapacity);
    IndexMap.Reserve(ADefaultCapacity);
}

TVertexCache::~TVertexCache() { Destroyed = true; }

// Accepts only set numbers 0 to VertexCacheTextureSets - 1, so every FTextureSources access after
// it is in range.
void TVertexCache::CheckTextureSet(int AIndex) const {
    if (AIndex < 0 || AIndex >= VertexCacheTextureSets) {
        throw EArgumentOutOfRangeException(Format("texture coordinate set %d outside 0..31", AIndex));
    }
}

void TVertexCache::CheckColorSet(int AIndex) const {
    if (AIndex < 0 || AIndex >= VertexCacheColorSets) {
        throw EArgumentOutOfRangeException(Format("colour set %d outside 0..3", AIndex));
    }
}

// A source replaced as a whole gives old corner indices new data: the remembered corners go.
void TVertexCache::SetPositionSource(const std::vector<float>& ASource) {
    // Corner indices keep referring to positions, but the data behind them changes, so vertices
    // remembered for those corners would be stale.
    PositionSource = Triples(ASource);
    FCornerMemo->Forget();
}
void TVertexCache::SetNormalSource(const std::vector<float>& ASource) {
    NormalSource = Triples(ASource);
    FCornerMemo->Forget();
}
void TVertexCache::SetBiNormalSource(const std::vector<float>& ASource) {
    BinormalSource = Triples(ASource);
    FCornerMemo->Forget();
}
void TVertexCache::SetTangentSource(const std::vector<float>& ASource) {
    TangentSource = Triples(ASource);
    FCornerMemo->Forget();
}

// The normal is transformed as a point, so any translation in ATransform is applied before
// normalising.
void TVertexCache::SetNormalSource(const std::vector<float>& ASource, const TMatrix3D& ATransform) {
    NormalSource = Triples(ASource);
    for (TPoint3D& n : NormalSource) n = (n * ATransform).Normalize();
    FCornerMemo->Forget();
}

// A stride below 2 would read the v component from the next point or past the end, hence the
// exception.
void TVertexCache::SetTextureSource(int AIndex, const std::vector<float>& ASource, bool AConvertToUV, int AStride) {
    CheckTextureSet(AIndex);
    if (AStride < 2) throw EArgumentOutOfRangeException(Format("texture source stride %d is below 2", AStride));
    auto& source = FTextureSources[static_cast<std::size_t>(AIndex)];
    source.clear();
    const std::size_t stride = static_cast<std::size_t>(AStride);
    // Incomplete trailing groups are dropped: with stride 3 and 8 values, two points are read from
    // values 0,1 and 3,4.
    const std::size_t count = ASource.size() / stride;
    for (std::size_t i = 0; i < count; ++i) {
        const float v = ASource[i * stride + 1];
        source.emplace_back(ASource[i * stride], AConvertToUV ? 1.0f - v : v);
    }
    FCornerMemo->Forget();
}

void TVertexCache::SetColorSource(int AIndex, const std::vector<float>& ASource) {
    CheckColorSet(AIndex);
    auto& source = FColorSources[static_cast<std::size_t>(AIndex)];
    source.clear();
    // Values are taken four at a time as R, G, B, A; a trailing group of fewer than four is
    // dropped.
    for (std::size_t i = 0; i + 3 < ASource.size(); i += 4) {
        source.emplace_back(ASource[i], ASource[i + 1], ASource[i + 2], ASource[i + 3]);
    }
    FCornerMemo->Forget();
}

std::int32_t TVertexCache::AddPositionSource(const TPoint3D& APoint) { return Append(PositionSource, APoint); }
std::int32_t TVertexCache::AddPositionSource(std::span<const float> AValues) { return Append(PositionSource, FirstTriple(AValues)); }
std::int32_t TVertexCache::AddNormalSource(const TPoint3D& APoint) { return Append(NormalSource, APoint); }
std::int32_t TVertexCache::AddNormalSource(std::span<const float> AValues) { return Append(NormalSource, FirstTriple(AValues)); }
std::int32_t TVertexCache::AddBinormalSource(const TPoint3D& APoint) { return Append(BinormalSource, APoint); }
std::int32_t TVertexCache::AddBinormalSource(std::span<const float> AValues) { return Append(BinormalSource, FirstTriple(AValues)); }
std::int32_t TVertexCache::AddTangentSource(const TPoint3D& APoint) { return Append(TangentSource, APoint); }
std::int32_t TVertexCache::AddTangentSource(std::span<const float> AValues) { return Append(TangentSource, FirstTriple(AValues)); }

// With an empty input the source is unchanged and -1 is returned.
std::int32_t TVertexCache::AddTangentSource(const std::vector<TVector3D>& AVectors) {
    std::int32_t last = -1;
    for (const TVector3D& v : AVectors) last = Append(TangentSource, {v.X, v.Y, v.Z});
    return last;
}

// Unlike the Set methods, appending leaves the corner memo alone, since existing indices keep
// their data.
std::int32_t TVertexCache::AddTextureSource(int AIndex, const TPointF& APoint, bool AConvertToUV) {
    CheckTextureSet(AIndex);
    auto& source = FTextureSources[static_cast<std::size_t>(AIndex)];
    source.emplace_back(APoint.X, AConvertToUV ? 1.0f - APoint.Y : APoint.Y);
    return static_cast<std::int32_t>(source.size() - 1);
}

std::int32_t TVertexCache::AddTextureSource(int AIndex, std::span<const float> AValues, bool AConvertToUV) {
    if (AValues.size() < 2) {
        throw EArgumentOutOfRangeException(
            Format("a texture coordinate needs two values, %d given", static_cast<std::int64_t>(AValues.size())));
    }
    return AddTextureSource(AIndex, TPointF(AValues[0], AValues[1]), AConvertToUV);
}

std::int32_t TVertexCache::AddColorSource(int AIndex, const TAlphaColorF& AColor) {
    CheckColorSet(AIndex);
    auto& source = FColorSources[static_cast<std::size_t>(AIndex)];
    source.push_back(AColor);
    return static_cast<std::int32_t>(source.size() - 1);
}

std::int32_t TVertexCache::AddColorSource(int AIndex, float AR, float AG, float AB, float AA) {
    return AddColorSource(AIndex, TAlphaColorF(AR, AG, AB, AA));
}

// Returns nullptr instead of throwing, unlike the Add and Set methods that take a set number.
std::vector<TPointF>* TVertexCache::GetTextureSourceArray(int AIndex) {
    if (AIndex < 0 || AIndex >= VertexCacheTextureSets) return nullptr;
    return &FTextureSources[static_cast<std::size_t>(AIndex)];
}

std::vector<TAlphaColorF>* TVertexCache::GetColorSourceArray(int AIndex) {
    if (AIndex < 0 || AIndex >= VertexCacheColorSets) return nullptr;
    return &FColorSources[static_cast<std::size_t>(AIndex)];
}

TVertexData TVertexCache::GetVertex(const TVertexID& AVertex) const {
    TVertexData v;
    FillVertex(AVertex, v);
    return v;
}

// Throws for a bad position index or set count, but out-of-range texture and colour indices fall
// back to defaults. Missing normals and tangents set Calc flags, whereas a binormal or tangent
// index past the end of a non-empty source throws.
void TVertexCache::FillVertex(const TVertexID& AVertex, TVertexData& v) const {
    const auto positions = static_cast<std::int64_t>(PositionSource.size());
    if (AVertex.Position < 0 || AVertex.Position >= positions) {
        throw Exception(Format("invalid index for vertex position coordinate: %d < %d", AVertex.Position, positions));
    }
    if (AVertex.Textures.Count < 0 || AVertex.Textures.Count > VertexCacheTextureSets) {
        throw EArgumentOutOfRangeException(
            Format("texture coordinate count %d outside 0..32", static_cast<std::int32_t>(AVertex.Textures.Count)));
    }
    if (AVertex.Colors.Count < 0 || AVertex.Colors.Count > VertexCacheColorSets) {
        throw EArgumentOutOfRangeException(
            Format("colour count %d outside 0..4", static_cast<std::int32_t>(AVertex.Colors.Count)));
    }
    // AOut may be a reused record such as an FCorners entry, so flags and lists are reset rather
    // than assumed empty.
    v.Flags = 0;
    v.Position = PositionSource[static_cast<std::size_t>(AVertex.Position)];
    v.SmoothGroup = AVertex.SmoothGroup;

    const int texCount = AVertex.Textures.Count;
    // A corner with no texture sets asks for texture coordinates to be computed later.
    if (texCount < 1) v.SetFlag(TVertexDataFlag::CalcTexCoords, true);
    v.TexCoords.clear();
    for (int s = 0; s < texCount; ++s) {
        const auto& source = FTextureSources[static_cast<std::size_t>(s)];
        const std::int32_t index = AVertex.Textures.Indices[static_cast<std::size_t>(s)];
        // An index outside its source yields (0, 0) instead of an error.
        v.TexCoords.push_back(index >= 0 && static_cast<std::size_t>(index) < source.size()
                                  ? source[static_cast<std::size_t>(index)]
                                  : TPointF(0, 0));
    }

    // A negative or out-of-range normal index both flags the vertex for computed normals and
    // zeroes the normal, so it hashes consistently.
    if (AVertex.Normal < 0 || static_cast<std::size_t>(AVertex.Normal) >= NormalSource.size()) {
        v.SetFlag(TVertexDataFlag::CalcNormals, true);
        v.Normal = {};
    } else {
        v.Normal = NormalSource[static_cast<std::size_t>(AVertex.Normal)];
    }

    // A binormal is zero when the index is negative or the source is empty; otherwise SourceItem
    // throws for an index past the end. No flag is set for binormals.
    v.Binormal = AVertex.Binormal >= 0 && !BinormalSource.empty()
                     ? SourceItem(BinormalSource, AVertex.Binormal, "binormal")
                     : TPoint3D{};

    // Tangents follow the binormal rule but also set CalcTangents when none is given.
    if (AVertex.Tangent < 0 || TangentSource.empty()) {
        v.SetFlag(TVertexDataFlag::CalcTangents, true);
        v.Tangent = {};
    } else {
        v.Tangent = SourceItem(TangentSource, AVertex.Tangent, "tangent");
    }

    const int colorCount = AVertex.Colors.Count;
    v.Colors.clear();
    for (int s = 0; s < colorCount; ++s) {
        const auto& source = FColorSources[static_cast<std::size_t>(s)];
        const std::int32_t index = AVertex.Colors.Indices[static_cast<std::size_t>(s)];
        v.Colors.push_back(index >= 0 && static_cast<std::size_t>(index) < source.size()
                               ? source[static_cast<std::size_t>(index)]
                               : TAlphaColorF(0, 0, 0, 1));
    }
}

// Slots are the smallest power of two of at least 1024 that reaches twice the default capacity: a
// capacity of 3000 gives 1024, 2048, 4096, then 8192. The power of two is what lets FindBucket
// mask instead of taking a remainder.
void TVertexCache::ResetBuckets(const std::vector<TVertexData>* AVertices) {
    // Sized for the capacity the cache was made with, so that a mesh of that size never rehashes.
    std::size_t slots = 1024;
    while (slots < 2 * static_cast<std::size_t>(FDefaultCapacity)) slots *= 2;
    FBuckets.clear();
    ResizeLarge(FBuckets, slots);
    FBucketCount = 0;
    FNextInBucket.clear();
    FHashedVertices = AVertices;
    FCornerMemo->Reset(FDefaultCapacity);
}

// Only the key table is rebuilt, by re-inserting each occupied slot under its key. The chains in
// FNextInBucket are indexed by vertex number and stay valid.
void TVertexCache::GrowBuckets() {
    std::vector<TBucket> old;
    ResizeLarge(old, FBuckets.size() * 2);
    old.swap(FBuckets);
    for (const TBucket& bucket : old) {
        if (bucket.First != 0) FindBucket(bucket.Key) = bucket;
    }
}

// Linear probing from the key's low bits, stopping at the slot holding the key or at the first
// free slot (First == 0). It returns that free slot when the key is absent; it needs a non-empty,
// power-of-two table.
TVertexCache::TBucket& TVertexCache::FindBucket(std::uint32_t AKey) {
    const std::size_t mask = FBuckets.size() - 1;
    // The key is a CRC: its low bits are already well mixed.
    std::size_t slot = static_cast<std::size_t>(AKey) & mask;
    while (FBuckets[slot].First != 0 && FBuckets[slot].Key != AKey) slot = (slot + 1) & mask;
    return FBuckets[slot];
}

// Walks the key's chain from its first vertex, returning the first equal vertex found; otherwise
// it appends AVertex and links it to the chain's end.
std::uint32_t TVertexCache::Deduplicate(const TVertexData& AVertex, std::uint32_t AKey,
                                        std::vector<TVertexData>& AVertices) {
    // Keeps the table at most half full: with 1024 slots and 512 keys, (512 + 1) * 2 = 1026 > 1024
    // doubles it before the lookup.
    if ((FBucketCount + 1) * 2 > FBuckets.size()) GrowBuckets();
    TBucket& bucket = FindBucket(AKey);
    std::uint32_t last = 0;
    if (bucket.First != 0) {
        // The walk ends when a vertex links to itself. The size check skips chain entries that
        // point past the current vertex list.
        for (std::uint32_t v = bucket.First - 1;; v = FNextInBucket[v]) {
            if (v < AVertices.size() && VertexDataEquals(AVertices[v], AVertex)) return v;
            if (FNextInBucket[v] == v) {
                last = v;
                break;
            }
        }
    }
    // The appended vertex's number is the list length before push_back.
    const auto number = static_cast<std::uint32_t>(AVertices.size());
    AVertices.push_back(AVertex);
    // Vertices appended to the list by someone else have no chain entry yet; pad them as ends.
    while (FNextInBucket.size() < AVertices.size()) FNextInBucket.push_back(static_cast<std::uint32_t>(FNextInBucket.size()));
    // An existing chain gets the new vertex linked after its last member; padding has already made
    // the new vertex link to itself, so it ends the chain.
    if (bucket.First != 0) {
        FNextInBucket[last] = number;
    } else {
        // First stores number + 1 so that vertex 0 is distinguishable from a free slot.
        bucket = {AKey, number + 1};
        ++FBucketCount;
    }
    return number;
}

void TVertexCache::EmitTriangle(const TVertexID& A, const TVertexID& B, const TVertexID& C,
                                std::vector<TVertexData>& AVertices, std::vector<TTriangleIndex>& AIndices) {
    // The buckets describe one vertex list; another list (or one that shrank) starts them afresh.
    if (FHashedVertices != &AVertices || FNextInBucket.size() > AVertices.size() || FBuckets.empty()) {
        // Reset also starts the corner memo afresh, since its vertex numbers refer to the old
        // list.
        ResetBuckets(&AVertices);
    }
    // A corner seen before resolves to its vertex at once. For the others, all records and keys
    // first, so that the bucket reads (cache misses in a large mesh) overlap instead of following
    // one another. The records are reused from corner to corner; only new vertices are copied into
    // the list.
    const TVertexID* corners[3] = {&A, &B, &C};
    // Known corners never read keys, so zero-initialising it only keeps the array defined.
    std::uint32_t keys[3] = {};
    bool known[3];
    TTriangleIndex triangle;
    for (std::size_t i = 0; i < 3; ++i) {
        // A remembered vertex is used only if it is still inside the list; otherwise the corner is
        // rebuilt and hashed.
        const std::int64_t vertex = FCornerMemo->Find(*corners[i]);
        known[i] = vertex >= 0 && static_cast<std::size_t>(vertex) < AVertices.size();
        if (known[i]) {
            triangle[i] = static_cast<std::uint32_t>(vertex);
            continue;
        }
        // The three FCorners records are reused between calls, so their vectors keep their
        // capacity across triangles.
        FillVertex(*corners[i], FCorners[i]);
        keys[i] = static_cast<std::uint32_t>(GetVertexHash(FCorners[i]));
        // Prefetches the slot where probing for this key begins; the table is not touched further
        // until the second loop.
        __builtin_prefetch(&FBuckets[keys[i] & (FBuckets.size() - 1)]);
    }
    // A corner repeated within one triangle is appended by its first occurrence and found by the
    // second.
    for (std::size_t i = 0; i < 3; ++i) {
        if (known[i]) continue;
        triangle[i] = Deduplicate(FCorners[i], keys[i], AVertices);
        FCornerMemo->Remember(*corners[i], triangle[i]);
    }
    // Indices are emitted in the order EmitTriangle received the corners, so callers choose the
    // winding by argument order.
    AIndices.push_back(triangle);
    // Every corner, remembered or new, records which assembled vertex its source position became.
    for (std::size_t i = 0; i < 3; ++i) IndexMap.AddIndex(static_cast<std::uint32_t>(corners[i]->Position), triangle[i]);
}

std::int32_t TVertexCache::AddTriangle(std::int32_t AIndexOffset, const TTriangleID& ATriangle,
                                       std::vector<TVertexData>& AVertices, std::vector<TTriangleIndex>& AIndices,
                                       TVertexOrder AVertexOrder) {
    // CW passes the corners as 1, 2, 0, a rotation that keeps the input winding; CCW passes 0, 2,
    // 1, which reverses it.
    switch (AVertexOrder) {
    case TVertexOrder::CCW: EmitTriangle(ATriangle[0], ATriangle[2], ATriangle[1], AVertices, AIndices); break;
    // Any other enum value emits nothing and leaves the offset unchanged.
    case TVertexOrder::CW: EmitTriangle(ATriangle[1], ATriangle[2], ATriangle[0], AVertices, AIndices); break;
    default: return AIndexOffset;
    }
    return AIndexOffset + 3;
}

std::int32_t TVertexCache::AddPolygon(std::int32_t AIndexOffset, const TPolygonID& APolygon,
                                      std::vector<TVertexData>& AVertices, std::vector<TTriangleIndex>& AIndices,
                                      TVertexOrder AVertexOrder) {
    // Same order rule as AddTriangle: an unknown order emits nothing.
    if (AVertexOrder != TVertexOrder::CW && AVertexOrder != TVertexOrder::CCW) return AIndexOffset;
    std::int32_t offset = AIndexOffset;
    // A fan around corner 0: n corners give n - 2 triangles, so 5 corners emit three triangles and
    // advance the offset by 9, while fewer than 3 corners emit none.
    for (std::size_t j = 1; j + 1 < APolygon.size(); ++j) {
        if (AVertexOrder == TVertexOrder::CCW) {
            EmitTriangle(APolygon[0], APolygon[j + 1], APolygon[j], AVertices, AIndices);
        } else {
            EmitTriangle(APolygon[j], APolygon[j + 1], APolygon[0], AVertices, AIndices);
        }
        offset += 3;
    }
    return offset;
}

std::int32_t TVertexCache::AddPoints(std::int32_t AIndexOffset, std::vector<TVertexData>& AVertices,
                                     std::vector<std::uint32_t>& AIndices) {
    // The check covers only texture set 0 and colour set 0, since those are the only ones copied.
    const std::size_t count = PositionSource.size();
    if (NormalSource.size() < count || FTextureSources[0].size() < count || FColorSources[0].size() < count) {
        throw EArgumentOutOfRangeException(
            "AddPoints: the normal, texture coordinate 0 and colour 0 sources must be as long as the positions");
    }
    std::int32_t last = -1;
    // A negative offset starts at position 0. Returns -1 when nothing is appended, for example an
    // offset at or past the position count.
    for (std::size_t i = static_cast<std::size_t>(std::max(AIndexOffset, 0)); i < count; ++i) {
        TVertexData v;
        v.Position = PositionSource[i];
        v.Normal = NormalSource[i];
        v.TexCoords.push_back(FTextureSources[0][i]);
        v.Colors.push_back(FColorSources[0][i]);
        AVertices.push_back(std::move(v));
        last = static_cast<std::int32_t>(AVertices.size() - 1);
        AIndices.push_back(static_cast<std::uint32_t>(last));
    }
    return last;
}

// Empties the key table, so the next EmitTriangle sees no buckets and calls ResetBuckets for
// whatever list it gets.
void TVertexCache::ClearMaps() {
    IndexMap.Clear();
    FCornerMemo->Reset(0);
    FBuckets.clear();
    FBucketCount = 0;
    FNextInBucket.clear();
    FHashedVertices = nullptr;
}

// Keeps Vertices and Indices but drops every source, the availability flags and the de-duplication
// state.
void TVertexCache::ClearBuffers() {
    NormalsAvailable = TangentsAvailable = BinormalsAvailable = TexCoordsAvailable = TexCoordsST = false;
    PositionSource.clear();
    NormalSource.clear();
    BinormalSource.clear();
    TangentSource.clear();
    for (auto& source : FTextureSources) source.clear();
    for (auto& source : FColorSources) source.clear();
    ClearMaps();
}

// ClearBuffers plus the assembled triangle lists.
void TVertexCache::ClearAll() {
    ClearBuffers();
    Vertices.clear();
    Indices.clear();
}

// Keeps the sources, so a mesh can be assembled again from them after its vertex lists and maps
// are emptied.
void TVertexCache::ClearVirtualData() {
    ClearMaps();
    NormalsAvailable = TangentsAvailable = BinormalsAvailable = TexCoordsAvailable = TexCoordsST = false;
    Vertices.clear();
    Indices.clear();
}

// The default hooks do nothing or return nullptr, except DoOnCreateMaterialRef.
void TVertexCache::DoOnCreateSubMesh(TMeshDef* /*AMesh*/, TMeshDef* /*ASubMesh*/) {}

TMaterialDef* TVertexCache::DoOnCreateDefaultMaterial(TMeshDef* /*AMesh*/) { return nullptr; }

// Returns the mesh's existing material reference when both a mesh and a material are given; it
// does not use AMaterial further.
TMaterialRefDef* TVertexCache::DoOnCreateMaterialRef(TMeshDef* AMesh, TMaterialDef* AMaterial) {
    return (AMesh && AMaterial) ? AMesh->Material() : nullptr;
}

} // namespace velodra
