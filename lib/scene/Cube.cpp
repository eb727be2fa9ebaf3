#include "scene/Cube.hpp"

#include "defs/MeshDef.hpp"
#include "platform/comp/ClassRegistration.hpp"

namespace velodra {

VELODRA_IMPLEMENT_CLASS(TVelodraCube, "Velodra.Mesh")

namespace {

// One face: its outward normal, and the directions in which its texture coordinates u and v grow
// (U x V is the normal on every face, so all faces wind alike), with the number of quads along each.
struct TFace {
    TPoint3D Normal, U, V;
    int CountU, CountV;
};

// Writes one quad of a face grid and its two triangles.
void AddQuad(TVertexBuffer& AVertices, TIndexBuffer& AIndices, std::int64_t& AVertex, std::int64_t& AIndex,
             const TFace& AFace, int AU, int AV, TAlphaColor AColor) {
    const TPoint3D centre = AFace.Normal * 0.5f;
    const TPoint3D corner = centre - AFace.U * 0.5f - AFace.V * 0.5f;
    const float du = 1.0f / static_cast<float>(AFace.CountU), dv = 1.0f / static_cast<float>(AFace.CountV);
    const float us[4] = {AU * du, (AU + 1) * du, (AU + 1) * du, AU * du};
    const float vs[4] = {AV * dv, AV * dv, (AV + 1) * dv, (AV + 1) * dv};
    const std::int64_t first = AVertex;
    for (int k = 0; k < 4; ++k) {
        AVertices.SetVertex(AVertex, corner + AFace.U * us[k] + AFace.V * vs[k]);
        AVertices.SetNormal(AVertex, AFace.Normal);
        AVertices.SetTangent(AVertex, AFace.U);
        AVertices.SetBiNormal(AVertex, AFace.V);
        AVertices.SetColor(0, AVertex, AColor);
        AVertices.SetTexCoord(0, AVertex, {us[k], vs[k]});
        ++AVertex;
    }
    // The engine's face normal of (P0, P1, P2) is (P1 - P0) x (P1 - P2): wound this way, it is the
    // outward normal, and front-face culling keeps the outside.
    for (const int k : {0, 2, 1, 0, 3, 2}) AIndices.SetIndex(AIndex++, static_cast<std::uint32_t>(first + k));
}

} // namespace

void TVelodraCube::RegisterProperties(TPropertyRegistrar<TVelodraCube>& R) {
    R.Add("SubdivisionsWidth", &TVelodraCube::SubdivisionsWidth, &TVelodraCube::SetSubdivisionsWidth);
    R.Add("SubdivisionsHeight", &TVelodraCube::SubdivisionsHeight, &TVelodraCube::SetSubdivisionsHeight);
    R.Add("SubdivisionsDepth", &TVelodraCube::SubdivisionsDepth, &TVelodraCube::SetSubdivisionsDepth);
}

TVelodraCube::TVelodraCube(TComponent* AOwner) : TVelodraMesh(AOwner) {
    // A definition of its own, which nothing else holds: the mesh frees it.
    auto* def = new TMeshDef(nullptr);
    def->Id = "Cube";
    Def = def;
    RebuildMesh();
}

void TVelodraCube::SetSubdivision(int& AField, int AValue) {
    const int value = AValue <= 0 ? 1 : AValue;
    if (value == AField) return;
    AField = value;
    RebuildMesh();
}

void TVelodraCube::RebuildMesh() {
    const int w = FSubdivisionsWidth, h = FSubdivisionsHeight, d = FSubdivisionsDepth;
    const TFace faces[6] = {
        {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}, w, d},  {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}, w, d},
        {{0, 0, 1}, {-1, 0, 0}, {0, -1, 0}, w, h}, {{0, 0, -1}, {1, 0, 0}, {0, -1, 0}, w, h},
        {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}, d, h},  {{-1, 0, 0}, {0, 0, -1}, {0, -1, 0}, d, h},
    };
    const std::int64_t quads = 2LL * (static_cast<std::int64_t>(w) * d + static_cast<std::int64_t>(d) * h +
                                      static_cast<std::int64_t>(w) * h);
    TVertexBuffer& vertices = FData->VertexBuffer();
    TIndexBuffer& indices = FData->IndexBuffer();
    vertices.SetLength(4 * quads);
    indices.SetLength(6 * quads);
    std::int64_t vertex = 0, index = 0;
    for (int f = 0; f < 6; ++f)
        for (int v = 0; v < faces[f].CountV; ++v)
            for (int u = 0; u < faces[f].CountU; ++u)
                AddQuad(vertices, indices, vertex, index, faces[f], u, v, FaceColors[f]);

    auto* def = MeshDef();
    if (!def) return;
    def->ApplyFromMeshData(FData.get());
    if (def->IsStatic()) def->UpdateMeshBuffer();
    else def->SetIsStatic(true);
    vertices.SetLength(0);
    indices.SetLength(0);
    Repaint();
}

} // namespace velodra
