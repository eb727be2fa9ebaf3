#include "formats/gltf/GltfMeshes.hpp"

#include "defs/MaterialDefs.hpp"
#include "defs/ModelDef.hpp"
#include "formats/gltf/GltfAxes.hpp"
#include "formats/gltf/GltfTriangleTurn.hpp"
#include "platform/core/Format.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Memory.hpp"
#include "platform/gfx/MeshGeometry.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <thread>


namespace velodra {

namespace {

// Primitives from this many vertices on split their work between two threads.
constexpr std::size_t ParallelVertices = 32768;
// The vertex records and triangle corners a thread takes at a time.
constexpr std::size_t ChunkVertices = 16384;
constexpr std::size_t ChunkCorners = 3 * 16384;

// The engine's front faces wind the other way round than glTF's as seen by the viewer (its face
// normal of (P0, P1, P2) is (P1 - P0) x (P1 - P2)), so every triangle's last two corners swap.
void AppendTriangle(std::vector<std::uint32_t>& AOut, std::uint32_t A, std::uint32_t B, std::uint32_t C) {
    AOut.push_back(A);
    AOut.push_back(C);
    AOut.push_back(B);
}

// The failures of the two parts of a primitive's work, reported in the parts' order. A part that
// failed does no more.
class TPartFailures {
public:
    template <typename TWork>
    void Run(int APart, TWork AWork) {
        std::exception_ptr& failure = FFailures[static_cast<std::size_t>(APart)];
        if (failure) return;
        try {
            AWork();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    bool Any() const { return FFailures[0] || FFailures[1]; }
    void Rethrow() const {
        for (const std::exception_ptr& failure : FFailures)
            if (failure) std::rethrow_exception(failure);
    }

private:
    std::exception_ptr FFailures[2];
};

// AWork(1) on a thread of its own beside AWork(0) on this one, or both here in turn. AWork raises
// nothing (its parts keep their failures).
template <typename TWork>
void RunParts(bool AThreaded, TWork AWork) {
    if (!AThreaded) {
        AWork(0);
        AWork(1);
        return;
    }
    std::jthread second([&] { AWork(1); });
    AWork(0);
}

class TPrimitiveReader {
public:
    TPrimitiveReader(TGltfContext& AContext, int AMesh, int APrimitive)
        : FContext(AContext), FMesh(AContext.Doc.meshes[static_cast<std::size_t>(AMesh)]),
          FPrimitive(FMesh.primitives[static_cast<std::size_t>(APrimitive)]),
          FWhere(GltfPart("mesh", static_cast<std::size_t>(AMesh), FMesh.name) + Format(" primitive %d", APrimitive)) {}

    void Read(TMeshDef& ADef, const TGltfSkinSink* ASkin) {
        CheckMode();
        const int positionIndex = GltfAttribute(FPrimitive, "POSITION");
        if (positionIndex < 0) FContext.Fail(FWhere + ": no POSITION attribute");
        const TGltfAccessor positions(FContext.Data, positionIndex, FWhere + " POSITION");
        // Integer positions are quantized ones (their nodes scale them).
        positions.Expect({3}, {TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_COMPONENT_TYPE_BYTE, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE,
                               TINYGLTF_COMPONENT_TYPE_SHORT, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT});
        FVertexCount = positions.Count();

        const std::unique_ptr<TGltfAccessor> indexAccessor = OpenIndices();
        const std::size_t corners = CornerCount(indexAccessor.get());
        TVertexFormats format{TVertexFormat::Vertex, TVertexFormat::Normal, TVertexFormat::TexCoord0,
                              TVertexFormat::BiNormal, TVertexFormat::Tangent};
        if (GltfAttribute(FPrimitive, "TEXCOORD_1") >= 0) format.Include(TVertexFormat::TexCoord1);
        if (GltfAttribute(FPrimitive, "COLOR_0") >= 0) format.Include(TVertexFormat::ColorF0);
        FContext.SpendGeometry(FVertexCount * VertexSize(format) + corners * 4, FWhere);

        TVertexAttributes attributes{positions, {}, {}, {}};
        const bool hasNormals = Open("NORMAL", {3}, {TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_COMPONENT_TYPE_BYTE,
                                                     TINYGLTF_COMPONENT_TYPE_SHORT},
                                     attributes.Normals);
        OpenTexCoords(0, attributes.TexCoords[0]);
        OpenTexCoords(1, attributes.TexCoords[1]);
        ChooseTexCoords(attributes);
        OpenColors(attributes.Colors);
        ADef.CreateIndexSource(TIndexFormat::UInt32);
        TIndexBuffer& indices = *ADef.GetIndexSource();
        ADef.CreateVertexSource(format);
        TVertexBuffer& vertices = *ADef.GetVertexSource();

        // The work comes in two parts, on two threads for a large primitive (a small one is not
        // worth a thread), that touch nothing of each other's: each writes the skin's weights for
        // its half of the vertices, then takes chunks of the vertex records and triangles as it
        // comes free, so that both finish together whatever slows one of them. Corners are
        // checked once all are written. A fault in the geometry is reported before one in the
        // corners, and that before one in the weights, as when one thread does everything.
        const bool threaded = FVertexCount >= ParallelVertices;
        // Lists are copied as they are and checked afterwards; other triangles are one chunk,
        // unrolled whole and checked as they are.
        const bool list = indexAccessor && FPrimitive.mode == TINYGLTF_MODE_TRIANGLES;
        const std::size_t vertexSplit = threaded ? FVertexCount / 2 : FVertexCount;
        indices.SetLengthForOverwrite(static_cast<std::int64_t>(corners));
        auto* corner = reinterpret_cast<std::uint32_t*>(indices.Buffer());

        TPartFailures geometry, skin;
        std::unique_ptr<TGltfInfluenceReader> influences;
        std::unique_ptr<TGltfSkinWeights> weights;
        if (ASkin) {
            skin.Run(0, [&] {
                influences = std::make_unique<TGltfInfluenceReader>(FContext, FPrimitive, FWhere, FVertexCount, ASkin->Joints);
                weights = ASkin->Begin(*influences, vertexSplit);
            });
        }
        // The storage first: the vertex records (whose pages the second part maps) and room in
        // the joints' lists for the slots that name each joint.
        RunParts(threaded, [&](int APart) {
            if (APart == 1) geometry.Run(APart, [&] { vertices.SetLengthForOverwrite(static_cast<std::int64_t>(FVertexCount)); });
            if (weights) skin.Run(APart, [&] { weights->Count(APart); });
        });
        geometry.Rethrow();
        bool writeWeights = weights && !skin.Any();
        if (writeWeights) {
            skin.Run(0, [&] { weights->Allocate(); });
            writeWeights = !skin.Any();
        }

        const std::size_t vertexChunks = (FVertexCount + ChunkVertices - 1) / ChunkVertices;
        const std::size_t chunks = vertexChunks + (list ? (corners + ChunkCorners - 1) / ChunkCorners : 1);
        std::atomic<std::size_t> nextChunk{0};
        std::optional<TBoundingBox> bounds[2];
        std::uint32_t highest[2] = {0, 0};
        RunParts(threaded, [&](int APart) {
            if (writeWeights) skin.Run(APart, [&] { weights->Write(APart); });
            geometry.Run(APart, [&] {
                for (std::size_t chunk = nextChunk++; chunk < chunks; chunk = nextChunk++) {
                    if (chunk < vertexChunks) {
                        const std::size_t first = chunk * ChunkVertices;
                        const TBoundingBox box = WriteVertices(attributes, vertices, first, std::min(ChunkVertices, FVertexCount - first));
                        bounds[APart] = bounds[APart] ? bounds[APart]->Union(box) : box;
                    } else {
                        const std::size_t first = (chunk - vertexChunks) * ChunkCorners;
                        const std::size_t count = list ? std::min(ChunkCorners, corners - first) : corners;
                        highest[APart] = std::max(highest[APart], WriteTriangles(indexAccessor.get(), corner, first, count));
                    }
                }
            });
        });
        geometry.Rethrow();
        if (list && corners > 0 && std::max(highest[0], highest[1]) >= FVertexCount)
            CheckCorners(*indexAccessor, indexAccessor->ReadUInts());
        skin.Rethrow();
        if (weights) weights->Finish();

        if (!hasNormals && corners > 0)
            ComputeSmoothNormals(vertices, indices, ComputeFaceNormals(vertices, indices, false),
                                 TCalculateNormalMethod::cnmFastest, 0.0f);
        TMaterialDef* material = Material();
        if (!ReadTangents(vertices) && material->GetTexture(TColorChannelDef::Normal) && corners > 0)
            ComputeTangentBinormals(vertices, indices);
        ADef.SetMaterialReference(material);
        if (FVertexCount > 0 && ADef.Transform.IsIdentity()) {
            ADef.BoundingBox = (bounds[0] && bounds[1] ? bounds[0]->Union(*bounds[1]) : bounds[0] ? *bounds[0] : *bounds[1]).Normalize();
            ADef.BoundingBoxUpdateNeeded = false;
        } else {
            ADef.BoundingBoxChanged();
        }
    }

private:
    void CheckMode() const {
        switch (FPrimitive.mode) {
        case TINYGLTF_MODE_TRIANGLES:
        case TINYGLTF_MODE_TRIANGLE_STRIP:
        case TINYGLTF_MODE_TRIANGLE_FAN: return;
        case TINYGLTF_MODE_POINTS: FContext.Fail(FWhere + ": points are not supported (triangles only)");
        case TINYGLTF_MODE_LINE:
        case TINYGLTF_MODE_LINE_LOOP:
        case TINYGLTF_MODE_LINE_STRIP: FContext.Fail(FWhere + ": lines are not supported (triangles only)");
        default: FContext.Fail(FWhere + Format(": unknown primitive mode %d", FPrimitive.mode));
        }
    }

    std::unique_ptr<TGltfAccessor> OpenIndices() const {
        if (FPrimitive.indices < 0) return nullptr;
        auto accessor = std::make_unique<TGltfAccessor>(FContext.Data, FPrimitive.indices, FWhere + " indices");
        accessor->Expect({1}, {TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
                               TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT});
        if (accessor->Normalized()) accessor->Fail("is normalized, which indices cannot be");
        return accessor;
    }

    // The triangle corners the primitive makes: its corners as a list, strips and fans unrolled.
    std::size_t CornerCount(const TGltfAccessor* AIndices) const {
        const std::size_t listed = AIndices ? AIndices->Count() : FVertexCount;
        if (FPrimitive.mode == TINYGLTF_MODE_TRIANGLE_STRIP || FPrimitive.mode == TINYGLTF_MODE_TRIANGLE_FAN)
            return listed < 3 ? 0 : 3 * (listed - 2);
        if (listed % 3 != 0) FContext.Fail(FWhere + Format(": %d corners do not make whole triangles", listed));
        return listed;
    }

    // Corners [AFirst, AFirst + ACount) of the triangles into AOut. A triangle list is copied and
    // its highest corner returned, for the caller to check; strips, fans and primitives without
    // indices are unrolled whole (AFirst 0), and checked here.
    std::uint32_t WriteTriangles(const TGltfAccessor* AIndices, std::uint32_t* AOut, std::size_t AFirst,
                                 std::size_t ACount) const {
        if (AIndices && FPrimitive.mode == TINYGLTF_MODE_TRIANGLES) return CopyTriangleList(*AIndices, AOut, AFirst, ACount);
        const std::vector<std::uint32_t> triangles = UnrolledTriangles(AIndices);
        if (!triangles.empty()) std::memcpy(AOut, triangles.data(), triangles.size() * 4);
        return 0;
    }

    // Corners [AFirst, AFirst + ACount) of a triangle list copied with each triangle's order turned
    // (AppendTriangle); the highest corner. A block of triangles at a time is turned in the cache,
    // then streamed out.
    static std::uint32_t CopyTriangleList(const TGltfAccessor& AIndices, std::uint32_t* AOut, std::size_t AFirst,
                                          std::size_t ACount) {
        constexpr std::size_t BlockCorners = 3 * 1024;
        const std::uint8_t* first = AIndices.First();
        const std::size_t stride = AIndices.Stride();
        const std::size_t indexSize = AIndices.ComponentType() == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE    ? 1
                                      : AIndices.ComponentType() == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT ? 2
                                                                                                            : 4;
        std::vector<std::uint32_t> block(std::min(BlockCorners, ACount));
        std::uint32_t highest = 0;
        for (std::size_t start = AFirst; start < AFirst + ACount; start += BlockCorners) {
            const std::size_t count = std::min(BlockCorners, AFirst + ACount - start);
            highest = std::max(highest, TurnTriangles(first + start * stride, stride, indexSize, count, block.data()));
            StreamCopy(AOut + start, block.data(), count * sizeof(std::uint32_t));
        }
        return highest;
    }

    void CheckCorners(const TGltfAccessor& AIndices, const std::vector<std::uint32_t>& ACorners) const {
        for (std::size_t i = 0; i < ACorners.size(); ++i) {
            if (ACorners[i] >= FVertexCount)
                AIndices.Fail(Format("index %d is %d, beyond the %d vertices", i, ACorners[i], FVertexCount));
        }
    }

    // Strips and fans, and primitives without indices: the corners as a list, then unrolled.
    std::vector<std::uint32_t> UnrolledTriangles(const TGltfAccessor* AIndices) const {
        std::vector<std::uint32_t> corners;
        if (AIndices) {
            corners = AIndices->ReadUInts();
            CheckCorners(*AIndices, corners);
        } else {
            corners.resize(FVertexCount);
            for (std::size_t i = 0; i < FVertexCount; ++i) corners[i] = static_cast<std::uint32_t>(i);
        }
        std::vector<std::uint32_t> triangles;
        switch (FPrimitive.mode) {
        case TINYGLTF_MODE_TRIANGLE_STRIP:
            triangles.reserve(corners.size() < 3 ? 0 : 3 * (corners.size() - 2));
            // Every other triangle of a strip runs the other way round; its first two corners swap
            // so that all face the same side.
            for (std::size_t i = 0; i + 2 < corners.size(); ++i) {
                if (i % 2 == 0) AppendTriangle(triangles, corners[i], corners[i + 1], corners[i + 2]);
                else AppendTriangle(triangles, corners[i + 1], corners[i], corners[i + 2]);
            }
            break;
        case TINYGLTF_MODE_TRIANGLE_FAN:
            triangles.reserve(corners.size() < 3 ? 0 : 3 * (corners.size() - 2));
            for (std::size_t i = 1; i + 1 < corners.size(); ++i) AppendTriangle(triangles, corners[0], corners[i], corners[i + 1]);
            break;
        default:
            triangles.reserve(corners.size());
            for (std::size_t i = 0; i < corners.size(); i += 3) AppendTriangle(triangles, corners[i], corners[i + 1], corners[i + 2]);
            break;
        }
        return triangles;
    }

    // An optional attribute checked for its shape and count; nullopt-like -1 index when absent.
    bool Open(const char* AName, std::initializer_list<int> AComponents, std::initializer_list<int> ATypes,
              std::unique_ptr<TGltfAccessor>& AOut) const {
        const int index = GltfAttribute(FPrimitive, AName);
        if (index < 0) return false;
        AOut = std::make_unique<TGltfAccessor>(FContext.Data, index, FWhere + " " + AName);
        AOut->Expect(AComponents, ATypes);
        AOut->ExpectCount(FVertexCount, "the POSITION count");
        return true;
    }

    // Tangents come with the sign of their bitangent (w); the binormal is normal x tangent times it.
    bool ReadTangents(TVertexBuffer& AVertices) const {
        std::unique_ptr<TGltfAccessor> tangents;
        if (!Open("TANGENT", {4}, {TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_COMPONENT_TYPE_BYTE, TINYGLTF_COMPONENT_TYPE_SHORT},
                  tangents))
            return false;
        const std::vector<float> values = tangents->ReadFloats();
        for (std::size_t v = 0; v < FVertexCount; ++v) {
            const float* t = &values[4 * v];
            const TPoint3D tangent = GltfToEnginePoint(t[0], t[1], t[2]);
            const TPoint3D normal = AVertices.Normal(static_cast<std::int64_t>(v));
            AVertices.SetTangent(static_cast<std::int64_t>(v), tangent);
            AVertices.SetBiNormal(static_cast<std::int64_t>(v), normal.CrossProduct(tangent) * (t[3] < 0.0f ? -1.0f : 1.0f));
        }
        return true;
    }

    // glTF's texture coordinates start at the image's top left, as the engine's do.
    void OpenTexCoords(int ASet, std::unique_ptr<TGltfAccessor>& AOut) const {
        const std::string name = Format("TEXCOORD_%d", ASet);
        Open(name.c_str(), {2}, {TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_COMPONENT_TYPE_BYTE, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE,
                                 TINYGLTF_COMPONENT_TYPE_SHORT, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT},
             AOut);
    }

    void OpenColors(std::unique_ptr<TGltfAccessor>& AOut) const {
        if (!Open("COLOR_0", {3, 4}, {TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE,
                                      TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT},
                  AOut))
            return;
        if (AOut->IsInteger() && !AOut->Normalized()) AOut->Fail("holds integer colours that are not normalized");
    }

    struct TVertexAttributes {
        const TGltfAccessor& Positions;
        std::unique_ptr<TGltfAccessor> Normals;
        std::unique_ptr<TGltfAccessor> TexCoords[2];
        std::unique_ptr<TGltfAccessor> Colors;
    };

    // Vertex records [AFirst, AFirst + ACount) written whole, a block of records at a time in the
    // cache, then streamed out: zeros for what no attribute gives (binormals, tangents), then each
    // attribute in the engine's axes. Returns the positions' bounds, taken while the block is at
    // hand.
    TBoundingBox WriteVertices(const TVertexAttributes& AAttributes, TVertexBuffer& AVertices, std::size_t AFirst,
                               std::size_t ACount) const {
        constexpr std::size_t BlockVertices = 512;
        const std::size_t stride = AVertices.VertexSize();
        const std::size_t colorOffset = AVertices.HasElement(TVertexFormat::ColorF0) ? AVertices.ElementOffset(TVertexFormat::ColorF0) : 0;
        const bool opaqueColors = AAttributes.Colors && AAttributes.Colors->Components() == 3;
        const std::size_t positionOffset = AVertices.ElementOffset(TVertexFormat::Vertex);
        TPoint3D lo, hi;
        std::vector<std::uint8_t> block(std::min(BlockVertices, ACount) * stride);
        for (std::size_t first = AFirst; first < AFirst + ACount; first += BlockVertices) {
            const std::size_t count = std::min(BlockVertices, AFirst + ACount - first);
            std::uint8_t* records = block.data();
            std::memset(records, 0, count * stride);
            AAttributes.Positions.ReadFloats(first, count, records + positionOffset, stride, GltfAxisSigns);
            if (AAttributes.Normals)
                AAttributes.Normals->ReadFloats(first, count, records + AVertices.ElementOffset(TVertexFormat::Normal), stride,
                                                GltfAxisSigns);
            for (int set = 0; set < 2; ++set) {
                if (AAttributes.TexCoords[set])
                    AAttributes.TexCoords[set]->ReadFloats(first, count, records + AVertices.ElementOffset(TexCoordElement(set)),
                                                           stride);
            }
            if (FTexCoords.Set != 0 || !FTexCoords.IsIdentity()) MapTexCoords(AVertices, records, count);
            if (AAttributes.Colors) {
                if (opaqueColors) {
                    const float opaque = 1.0f;
                    for (std::size_t v = 0; v < count; ++v) std::memcpy(records + v * stride + colorOffset + 12, &opaque, 4);
                }
                AAttributes.Colors->ReadFloats(first, count, records + colorOffset, stride);
            }
            GrowPositionBounds(records + positionOffset, stride, count, first == AFirst, positionOffset + 16 <= stride, lo, hi);
            StreamCopy(AVertices.Buffer() + first * stride, records, count * stride);
        }
        return {lo, hi};
    }

    // The material's textures are all mapped with the first set: it holds the set they read,
    // transformed as they say.
    void ChooseTexCoords(const TVertexAttributes& AAttributes) {
        FTexCoords = GltfTexCoordsFor(FContext, FPrimitive.material);
        if (!AAttributes.TexCoords[FTexCoords.Set]) {
            if (FTexCoords.Set != 0)
                DebugLog(TLogLevel::Warning, Format("<WARNING> glTF \"%s\": %s has no TEXCOORD_%d for its material's textures; "
                                                    "they read TEXCOORD_0",
                                                    FContext.Source.Name, FWhere, FTexCoords.Set));
            FTexCoords = {};
        }
    }

    void MapTexCoords(const TVertexBuffer& AVertices, std::uint8_t* ARecords, std::size_t ACount) const {
        const std::size_t stride = AVertices.VertexSize();
        const std::size_t from = AVertices.ElementOffset(TexCoordElement(FTexCoords.Set));
        const std::size_t to = AVertices.ElementOffset(TVertexFormat::TexCoord0);
        const float* m = FTexCoords.M;
        for (std::size_t v = 0; v < ACount; ++v) {
            float uv[2];
            std::memcpy(uv, ARecords + v * stride + from, sizeof uv);
            const float mapped[2] = {m[0] * uv[0] + m[1] * uv[1] + m[2], m[3] * uv[0] + m[4] * uv[1] + m[5]};
            std::memcpy(ARecords + v * stride + to, mapped, sizeof mapped);
        }
    }

    TMaterialDef* Material() const {
        return GltfMaterialFor(FContext, FPrimitive.material, FWhere, GltfAttribute(FPrimitive, "COLOR_0") >= 0);
    }

    TGltfContext& FContext;
    const tinygltf::Mesh& FMesh;
    const tinygltf::Primitive& FPrimitive;
    std::string FWhere;
    std::size_t FVertexCount = 0;
    TGltfTexCoordMapping FTexCoords;
};

// Vertex and index arrays copied from an earlier placement of the same primitive.
void CopyPrimitive(TGltfContext& AContext, const TMeshDef& AFrom, TMeshDef& ATo, const std::string& AWhere) {
    const TVertexBuffer* vertices = AFrom.GetVertexSource();
    const TIndexBuffer* indices = AFrom.GetIndexSource();
    AContext.SpendGeometry(vertices->Size() + indices->Size(), AWhere);
    ATo.SetVertices(vertices);
    ATo.SetIndices(indices);
    AContext.SpendGeometry(static_cast<std::uint64_t>(AFrom.MorphTargets.GetSize()), AWhere);
    ATo.MorphTargets = AFrom.MorphTargets;
    if (const TMaterialRefDef* material = AFrom.Material()) ATo.SetMaterialReference(material->Reference);
    ATo.BoundingBoxChanged();
}

} // namespace

void DecodePrimitive(TGltfContext& AContext, int AMesh, int APrimitive, TMeshDef& ADef, const TGltfSkinSink* ASkin) {
    TPrimitiveReader(AContext, AMesh, APrimitive).Read(ADef, ASkin);
    ReadMorphTargets(AContext, AMesh, APrimitive, ADef);
}

void AddNodeMesh(TGltfContext& AContext, int AMesh, TMeshDef& ADef) {
    const tinygltf::Mesh& mesh = AContext.Doc.meshes[static_cast<std::size_t>(AMesh)];
    const std::string where = GltfPart("mesh", static_cast<std::size_t>(AMesh), mesh.name);
    if (mesh.primitives.empty()) AContext.Fail(where + ": no primitives");
    std::vector<TMeshDef*>& placed = AContext.PlacedPrimitives[static_cast<std::size_t>(AMesh)];
    const bool first = placed.empty();
    for (std::size_t p = 0; p < mesh.primitives.size(); ++p) {
        TMeshDef* target = &ADef;
        if (mesh.primitives.size() > 1) {
            target = new TMeshDef(&ADef);
            target->Id = AContext.Ids.Make(Format("%s_%d", ADef.Id, p), "");
            AppendChild(ADef, target);
        }
        if (first) {
            DecodePrimitive(AContext, AMesh, static_cast<int>(p), *target);
            placed.push_back(target);
        } else {
            CopyPrimitive(AContext, *placed[p], *target, where);
        }
    }
}

} // namespace velodra
