#include "formats/gltf/GltfMeshes.hpp"

#include "defs/MaterialDefs.hpp"
#include "defs/ModelDef.hpp"
#include "formats/gltf/GltfAxes.hpp"
#include "platform/core/Format.hpp"
#include "platform/gfx/MeshGeometry.hpp"

#include <cmath>
#include <cstring>

namespace velodra {

namespace {

// Up to four sets of four influences: the sixteen the engine's skinning takes.
constexpr int MaxInfluenceSets = 4;

// The engine's front faces wind the other way round than glTF's as seen by the viewer (its face
// normal of (P0, P1, P2) is (P1 - P0) x (P1 - P2)), so every triangle's last two corners swap.
void AppendTriangle(std::vector<std::uint32_t>& AOut, std::uint32_t A, std::uint32_t B, std::uint32_t C) {
    AOut.push_back(A);
    AOut.push_back(C);
    AOut.push_back(B);
}

int FindAttribute(const tinygltf::Primitive& APrimitive, const char* AName) {
    const auto it = APrimitive.attributes.find(AName);
    return it == APrimitive.attributes.end() ? -1 : it->second;
}

class TPrimitiveReader {
public:
    TPrimitiveReader(TGltfContext& AContext, int AMesh, int APrimitive)
        : FContext(AContext), FMesh(AContext.Doc.meshes[static_cast<std::size_t>(AMesh)]),
          FPrimitive(FMesh.primitives[static_cast<std::size_t>(APrimitive)]),
          FWhere(GltfPart("mesh", static_cast<std::size_t>(AMesh), FMesh.name) + Format(" primitive %d", APrimitive)) {}

    void Read(TMeshDef& ADef, TGltfInfluences* AInfluences, std::size_t ASkinJoints) {
        CheckMode();
        const int positionIndex = FindAttribute(FPrimitive, "POSITION");
        if (positionIndex < 0) FContext.Fail(FWhere + ": no POSITION attribute");
        const TGltfAccessor positions(FContext.Data, positionIndex, FWhere + " POSITION");
        // Integer positions are quantized ones (their nodes scale them).
        positions.Expect({3}, {TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_COMPONENT_TYPE_BYTE, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE,
                               TINYGLTF_COMPONENT_TYPE_SHORT, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT});
        FVertexCount = positions.Count();

        const std::vector<std::uint32_t> triangles = ReadTriangles();
        TVertexFormats format{TVertexFormat::Vertex, TVertexFormat::Normal, TVertexFormat::TexCoord0,
                              TVertexFormat::BiNormal, TVertexFormat::Tangent};
        if (FindAttribute(FPrimitive, "TEXCOORD_1") >= 0) format.Include(TVertexFormat::TexCoord1);
        if (FindAttribute(FPrimitive, "COLOR_0") >= 0) format.Include(TVertexFormat::ColorF0);
        FContext.SpendGeometry(FVertexCount * VertexSize(format) + triangles.size() * 4, FWhere);

        ADef.CreateVertexSource(format);
        TVertexBuffer& vertices = *ADef.GetVertexSource();
        vertices.SetLength(static_cast<std::int64_t>(FVertexCount));
        positions.ReadFloats(Field(vertices, TVertexFormat::Vertex), vertices.VertexSize(), GltfAxisSigns);
        ADef.CreateIndexSource(TIndexFormat::UInt32);
        TIndexBuffer& indices = *ADef.GetIndexSource();
        indices.SetLength(static_cast<std::int64_t>(triangles.size()));
        if (!triangles.empty()) std::memcpy(indices.Buffer(), triangles.data(), triangles.size() * 4);

        const bool hasNormals = ReadNormals(vertices);
        ReadTexCoords(vertices, 0);
        ReadTexCoords(vertices, 1);
        ReadColors(vertices);
        if (!hasNormals && !triangles.empty())
            ComputeSmoothNormals(vertices, indices, ComputeFaceNormals(vertices, indices, false),
                                 TCalculateNormalMethod::cnmFastest, 0.0f);
        TMaterialDef* material = Material();
        if (!ReadTangents(vertices) && material->GetTexture(TColorChannelDef::Normal) && !triangles.empty())
            ComputeTangentBinormals(vertices, indices);
        ADef.SetMaterialReference(material);
        ADef.BoundingBoxChanged();
        if (AInfluences) ReadInfluences(*AInfluences, ASkinJoints);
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

    static std::uint8_t* Field(TVertexBuffer& AVertices, TVertexFormat AElement) {
        return AVertices.Buffer() + AVertices.ElementOffset(AElement);
    }

    // Triangle corners as a list, checked against the vertex count; strips and fans unrolled.
    std::vector<std::uint32_t> ReadTriangles() const {
        std::vector<std::uint32_t> corners;
        if (FPrimitive.indices >= 0) {
            const TGltfAccessor accessor(FContext.Data, FPrimitive.indices, FWhere + " indices");
            accessor.Expect({1}, {TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
                                  TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT});
            if (accessor.Normalized()) accessor.Fail("is normalized, which indices cannot be");
            corners = accessor.ReadUInts();
            for (std::size_t i = 0; i < corners.size(); ++i) {
                if (corners[i] >= FVertexCount)
                    accessor.Fail(Format("index %d is %d, beyond the %d vertices", i, corners[i], FVertexCount));
            }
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
            if (corners.size() % 3 != 0)
                FContext.Fail(FWhere + Format(": %d corners do not make whole triangles", corners.size()));
            triangles.reserve(corners.size());
            for (std::size_t i = 0; i < corners.size(); i += 3) AppendTriangle(triangles, corners[i], corners[i + 1], corners[i + 2]);
            break;
        }
        return triangles;
    }

    // An optional attribute checked for its shape and count; nullopt-like -1 index when absent.
    bool Open(const char* AName, std::initializer_list<int> AComponents, std::initializer_list<int> ATypes,
              std::unique_ptr<TGltfAccessor>& AOut) const {
        const int index = FindAttribute(FPrimitive, AName);
        if (index < 0) return false;
        AOut = std::make_unique<TGltfAccessor>(FContext.Data, index, FWhere + " " + AName);
        AOut->Expect(AComponents, ATypes);
        AOut->ExpectCount(FVertexCount, "the POSITION count");
        return true;
    }

    bool ReadNormals(TVertexBuffer& AVertices) const {
        std::unique_ptr<TGltfAccessor> normals;
        if (!Open("NORMAL", {3}, {TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_COMPONENT_TYPE_BYTE, TINYGLTF_COMPONENT_TYPE_SHORT},
                  normals))
            return false;
        normals->ReadFloats(Field(AVertices, TVertexFormat::Normal), AVertices.VertexSize(), GltfAxisSigns);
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
    void ReadTexCoords(TVertexBuffer& AVertices, int ASet) const {
        std::unique_ptr<TGltfAccessor> coordinates;
        const std::string name = Format("TEXCOORD_%d", ASet);
        if (!Open(name.c_str(), {2}, {TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_COMPONENT_TYPE_BYTE,
                                      TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_COMPONENT_TYPE_SHORT,
                                      TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT},
                  coordinates))
            return;
        coordinates->ReadFloats(Field(AVertices, TexCoordElement(ASet)), AVertices.VertexSize());
    }

    void ReadColors(TVertexBuffer& AVertices) const {
        std::unique_ptr<TGltfAccessor> colors;
        if (!Open("COLOR_0", {3, 4}, {TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE,
                                      TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT},
                  colors))
            return;
        if (colors->IsInteger() && !colors->Normalized()) colors->Fail("holds integer colours that are not normalized");
        std::uint8_t* first = Field(AVertices, TVertexFormat::ColorF0);
        if (colors->Components() == 3) {
            const float opaque = 1.0f;
            for (std::size_t v = 0; v < FVertexCount; ++v) std::memcpy(first + v * AVertices.VertexSize() + 12, &opaque, 4);
        }
        colors->ReadFloats(first, AVertices.VertexSize());
    }

    void ReadInfluences(TGltfInfluences& AOut, std::size_t ASkinJoints) const {
        int sets = 0;
        while (sets < MaxInfluenceSets && FindAttribute(FPrimitive, Format("JOINTS_%d", sets).c_str()) >= 0) ++sets;
        if (sets == 0 || FindAttribute(FPrimitive, "WEIGHTS_0") < 0)
            FContext.Fail(FWhere + ": skinned, but without JOINTS_0 and WEIGHTS_0");
        AOut.Slots = 4 * sets;
        const std::size_t slots = static_cast<std::size_t>(AOut.Slots);
        AOut.Joints.assign(FVertexCount * slots, 0);
        AOut.Weights.assign(FVertexCount * slots, 0.0f);
        for (int set = 0; set < sets; ++set) {
            std::unique_ptr<TGltfAccessor> joints;
            std::unique_ptr<TGltfAccessor> weights;
            const std::string jointsName = Format("JOINTS_%d", set);
            const std::string weightsName = Format("WEIGHTS_%d", set);
            Open(jointsName.c_str(), {4}, {TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT}, joints);
            if (!Open(weightsName.c_str(), {4}, {TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE,
                                                 TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT},
                      weights))
                FContext.Fail(FWhere + Format(": %s without %s", jointsName, weightsName));
            if (joints->Normalized()) joints->Fail("is normalized, which joint numbers cannot be");
            if (weights->IsInteger() && !weights->Normalized()) weights->Fail("holds integer weights that are not normalized");
            const std::vector<std::uint32_t> numbers = joints->ReadUInts();
            const std::vector<float> values = weights->ReadFloats();
            for (std::size_t v = 0; v < FVertexCount; ++v) {
                for (std::size_t k = 0; k < 4; ++k) {
                    const std::uint32_t joint = numbers[4 * v + k];
                    const float weight = values[4 * v + k];
                    if (joint >= ASkinJoints)
                        joints->Fail(Format("gives vertex %d joint %d, beyond the skin's %d joints", v, joint, ASkinJoints));
                    if (!std::isfinite(weight) || weight < 0.0f)
                        weights->Fail(Format("gives vertex %d the weight %s (weights must be finite and not negative)", v,
                                             FloatToStrF(weight)));
                    AOut.Joints[v * slots + static_cast<std::size_t>(set) * 4 + k] = static_cast<std::uint16_t>(joint);
                    AOut.Weights[v * slots + static_cast<std::size_t>(set) * 4 + k] = weight;
                }
            }
        }
        for (std::size_t v = 0; v < FVertexCount; ++v) {
            float* weights = &AOut.Weights[v * slots];
            double sum = 0.0;
            for (std::size_t k = 0; k < slots; ++k) sum += weights[k];
            if (sum > 0.0 && sum != 1.0)
                for (std::size_t k = 0; k < slots; ++k) weights[k] = static_cast<float>(weights[k] / sum);
        }
    }

    TMaterialDef* Material() const { return GltfMaterialFor(FContext, FPrimitive.material, FWhere); }

    TGltfContext& FContext;
    const tinygltf::Mesh& FMesh;
    const tinygltf::Primitive& FPrimitive;
    std::string FWhere;
    std::size_t FVertexCount = 0;
};

// Vertex and index arrays copied from an earlier placement of the same primitive.
void CopyPrimitive(TGltfContext& AContext, const TMeshDef& AFrom, TMeshDef& ATo, const std::string& AWhere) {
    const TVertexBuffer* vertices = AFrom.GetVertexSource();
    const TIndexBuffer* indices = AFrom.GetIndexSource();
    AContext.SpendGeometry(vertices->Size() + indices->Size(), AWhere);
    ATo.SetVertices(vertices);
    ATo.SetIndices(indices);
    if (const TMaterialRefDef* material = AFrom.Material()) ATo.SetMaterialReference(material->Reference);
    ATo.BoundingBoxChanged();
}

} // namespace

void DecodePrimitive(TGltfContext& AContext, int AMesh, int APrimitive, TMeshDef& ADef, TGltfInfluences* AInfluences,
                     std::size_t ASkinJoints) {
    TPrimitiveReader(AContext, AMesh, APrimitive).Read(ADef, AInfluences, ASkinJoints);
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
