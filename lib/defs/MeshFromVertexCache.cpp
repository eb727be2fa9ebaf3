/*
 * Fills a mesh from a vertex cache: vertices, then point or triangle indices, then a material made
 * and attached through the cache's callbacks. Finally, normals, tangents and binormals, and
 * texture coordinates are computed for whatever the cache lacked.
 */
#include "defs/MeshFromVertexCache.hpp"

#include "defs/MaterialDefs.hpp"
#include "defs/MeshDef.hpp"
#include "defs/VertexCache.hpp"

namespace velodra {

void LoadDefFromData(TMeshDef* ADef, TVertexCache* ACache) {
    if (!ADef || !ACache || ACache->Vertices.empty()) return;
    const auto vertexCount = static_cast<std::int32_t>(ACache->Vertices.size());
    ADef->AddVertices(ACache->Vertices, 0, vertexCount);
    // The cache's index kind decides which of its two index lists the mesh receives.
    if (ACache->IndexKind == TCacheIndexKind::ikPointIndex) {
        ADef->AddIndices(ACache->PointIndices, 0, 0, static_cast<std::int32_t>(ACache->PointIndices.size()));
    } else {
        ADef->AddIndices(ACache->Indices, 0, 0, static_cast<std::int32_t>(ACache->Indices.size()));
    }
    TMaterialDef* material = ACache->DoOnCreateDefaultMaterial(ADef);
    ACache->DoOnCreateMaterialRef(ADef, material);
    AutoCalculateVertexData(ADef, ACache);
}

void AutoCalculateVertexData(TMeshDef* ADef, TVertexCache* ACache) {
    if (!ADef || !ACache || ADef->VertexCount() < 1) return;
    // Each step runs only when the cache's matching flag is false.
    if (!ACache->NormalsAvailable) ADef->CalcSmoothNormals(TCalculateNormalMethod::cnmFastest, true, 0.001f);
    if (!ACache->TangentsAvailable) ADef->CalcTangentBinormals(false);
    if (!ACache->TexCoordsAvailable) ADef->CalcTextureCoordinates();
}

} // namespace velodra
