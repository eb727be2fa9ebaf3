#pragma once
// Mesh definitions: an interleaved vertex array and a triangle index array with face orientation,
// material reference, sub-meshes, instances and the source-to-vertex index map, plus the geometry
// operations loaders run on them.
#include "defs/MeshBVH.hpp"
#include "defs/MorphTargets.hpp"
#include "defs/TransformDef.hpp"
#include "defs/VertexData.hpp"
#include "platform/gfx/MeshData.hpp"
#include "platform/gfx/MeshGeometry.hpp"

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace velodra {

class TMaterialDef;
class TMaterialRefDef;
class TMeshBufferObject;
class TCustomMeshDef;

enum class TFaceOrientation : std::uint8_t { FrontFace = 0, BackFace = 1, TwoFace = 2 };

enum class TMeshExchangeOption : std::uint8_t { ExchangeYZ = 0, ExchangeYX = 1, ExchangeXZ = 2 };
using TMeshExchangeOptions = std::uint8_t; // bit n = TMeshExchangeOption n

// An extra placement of a mesh.
class TMeshInstanceDef : public TCustomDef {
    VELODRA_DEF_CLASS(TMeshInstanceDef)
public:
    explicit TMeshInstanceDef(TCustomMeshDef* AOwner = nullptr) : FOwner(AOwner) {}
    TCustomMeshDef* Owner() const { return FOwner; }

    TCustomMeshDef* MeshRef = nullptr;
    TPoint3D Position;
    TPoint3D Scale{1.0f, 1.0f, 1.0f};
    TPoint3D RotationAngle;
    TPoint3D RotationCenter;

    TJSONValue ToJSON(TJSONDocument& ADocument) const override;
    void FromJSON(TModelDef* AModel, const TJSONValue& AValue) override;

private:
    TCustomMeshDef* FOwner;
};

class TCustomMeshDef : public TTransformDef {
    VELODRA_DEF_CLASS(TCustomMeshDef)
public:
    static constexpr TVertexFormats DefaultVertexFormat{TVertexFormat::Vertex,    TVertexFormat::Normal,
                                                        TVertexFormat::ColorF0,   TVertexFormat::TexCoord0,
                                                        TVertexFormat::BiNormal,  TVertexFormat::Tangent};

    explicit TCustomMeshDef(TCustomDef* AOwner = nullptr);
    ~TCustomMeshDef() override;

    TVertexFormats VertexFormat = DefaultVertexFormat;
    TIndexFormat IndexFormat = TIndexFormat::UInt32;
    TFaceOrientation FaceOrientation = TFaceOrientation::FrontFace;
    bool BoundingBoxUpdateNeeded = false;
    TBoundingBox BoundingBox;
    std::vector<TPoint3D> FaceNormals;
    TVertexIndexMap VertexIndexMap;
    TObjectList<TMeshInstanceDef> Instances{true};
    // Displacements of this mesh's own vertices and their default weights (empty: not morphed).
    TMorphTargets MorphTargets;

    bool IsStatic() const { return FIsStatic; }
    virtual void SetIsStatic(bool AValue);
    bool BuffersLinked() const { return FBuffersLinked; }
    // The static GPU buffer; nullptr until the main thread made it.
    TMeshBufferObject* BufferObject() const;

    // The arrays; nullptr until created.
    virtual TVertexBuffer* GetVertexSource() const { return FVertexSource; }
    virtual TIndexBuffer* GetIndexSource() const { return FIndexSource; }
    std::int64_t VertexCount() const;
    std::int64_t IndexCount() const;

    TMaterialRefDef* Material() const { return FMaterial.get(); }
    // Takes ownership of the reference (nullptr removes it).
    virtual void SetMaterial(TMaterialRefDef* AMaterial);
    // Points the material reference at AMaterial (nullptr is ignored).
    virtual void SetMaterialReference(TMaterialDef* AMaterial);

    virtual void BoundingBoxChanged();
    virtual TBoundingBox GetBoundingBox();

    void CreateVertexSource(TVertexFormats AFormat);
    void CreateIndexSource(TIndexFormat AFormat);
    // Store a copy of the array (nullptr: an empty array of the current format).
    virtual void SetVertices(const TVertexBuffer* AVertices);
    virtual void SetIndices(const TIndexBuffer* AIndices);
    // Replaces the vertex array by AVertices[AIndex .. AIndex + ACount - 1]; the format follows the
    // first element (its texture coordinate and colour counts, at most four each).
    virtual void AddVertices(const std::vector<TVertexData>& AVertices, std::int32_t AIndex, std::int32_t ACount);
    virtual void AppendVertices(const std::vector<TVertexData>& AVertices, std::int32_t AIndex, std::int32_t ACount);
    // Replaces the index array by ALength values from AIndices[AIndex]; AOffset is not applied.
    virtual void AddIndices(const std::vector<std::uint32_t>& AIndices, std::int32_t AIndex, std::int32_t AOffset,
                            std::int32_t ALength);
    // Replaces the index array by ACount triangles from ATriangles[AIndex], each index minus AOffset.
    virtual void AddIndices(const std::vector<TTriangleIndex>& ATriangles, std::int32_t AIndex, std::int32_t AOffset,
                            std::int32_t ACount);
    virtual void AppendIndices(const std::vector<std::uint32_t>& AIndices, std::int32_t AIndex, std::int32_t AOffset,
                               std::int32_t ALength);
    virtual void AppendIndices(const std::vector<TTriangleIndex>& ATriangles, std::int32_t AIndex,
                               std::int32_t AOffset, std::int32_t ACount);
    virtual std::vector<TPoint3D> GetVertexPositions() const;
    virtual void AddVertexIndexMap(const TVertexIndexMap& AMap, std::uint32_t AOffset);
    virtual void AppendVertexIndexMap(const TVertexIndexMap& AMap, std::uint32_t AOffset);
    // Transform := Transform x AMatrix.
    virtual void ApplyTransformation(const TMatrix3D& AMatrix);

    // Static GPU buffer requests go to the main thread; see SetIsStatic.
    void UpdateMeshBuffer();
    void RefreshMeshBuffer(bool ASync);
    // Borrows another owner's arrays and shares its GPU buffer.
    void LinkMeshBuffer(TMeshBufferObject* ABufferObject, TVertexBuffer* AVertices, TIndexBuffer* AIndices);
    void UnlinkMeshBuffer();

    std::int64_t GetSize() const override;
    // The mesh part of the document: vertex and index arrays, index map, face orientation, material
    // reference, instances and morph targets.
    TJSONValue ToJSON(TJSONDocument& ADocument) const override;
    void FromJSON(TModelDef* AModel, const TJSONValue& AValue) override;

protected:
    // The mesh's own vertex array (a vertex group reads its owner's through GetVertexSource).
    TVertexBuffer* OwnVertexSource() const { return FVertexSource; }
    // A linked mesh takes copies of its borrowed arrays before their shape changes.
    void DetachBorrowedArrays();
    // Replaces the owned vertex array (frees the old one; borrowed arrays are copied first).
    void ReplaceVertexSource(TVertexBuffer* AVertices);
    void ReplaceIndexSource(TIndexBuffer* AIndices);
    // Re-packs the vertex array so that it has AElement (zeroed), keeping every other element.
    bool EnsureVertexElement(TVertexFormat AElement);
    void CopyVertexData(const TVertexData& AData, std::int64_t AVertex);
    // Replaces (or with AAppend extends) the index array by AValues.
    void SetIndexValues(const std::vector<std::uint32_t>& AValues, bool AAppend);

private:
    void ReleaseBufferObject();
    void RequestStaticBuffer(std::uint8_t AKind);
    std::uint8_t BufferObjectKind() const;

    TVertexBuffer* FVertexSource = nullptr;
    TIndexBuffer* FIndexSource = nullptr;
    std::unique_ptr<TMaterialRefDef> FMaterial;
    std::unique_ptr<TMeshBufferObject> FBufferObject;
    // Read by the main thread's queued upload while the building thread may change it.
    std::atomic<bool> FIsStatic{false};
    bool FBuffersLinked = false;

protected:
    // Shared with queued main-thread requests, so that a request for a freed mesh does nothing.
    struct TLifeToken;
    std::shared_ptr<TLifeToken> FLifeToken;
};

class TMeshDef : public TCustomMeshDef {
    VELODRA_DEF_CLASS(TMeshDef)
public:
    explicit TMeshDef(TCustomDef* AOwner = nullptr);
    ~TMeshDef() override;

    // Sub-meshes are the children.
    TChildList* Meshes() const { return Children(); }
    // True while at least one child is a vertex group.
    bool RenderByVertexGroups() const { return FRenderByVertexGroups; }

    void SetIsStatic(bool AValue) override;
    std::int32_t AddMesh(TMeshDef* AMesh) override;
    virtual void RemoveMesh(TMeshDef* AMesh);
    virtual TMeshDef* FindMeshById(const std::string& AName, bool AThrowException);

    // Copies the arrays into platform mesh data, computing normals and tangents the data lacks.
    virtual void ApplyToMeshData(TMeshData* AData);
    virtual void ApplyFromMeshData(const TMeshData* AData);
    virtual void ApplyToMeshDef(TMeshDef* ADef, TMeshExchangeOptions AOptions);

    // Spherical texture coordinates around the centre of the box (set 0). A mesh whose format has no
    // TexCoord0 gets one first, so that no other element is written over.
    virtual void CalcTextureCoordinates();
    virtual void CalcTextureCoordinates(std::int64_t AStart, std::int64_t AStop);
    virtual void CalcTextureCoordinates(TVertexBuffer* AVertices, const TBoundingBox& ABox, std::int64_t AStart,
                                        std::int64_t AStop);
    virtual void CalcFaceNormals(bool APropagateFaceNormalsToVertices, bool ASubMeshes);
    virtual void CalcSmoothNormals(TCalculateNormalMethod AMethod, bool ASubMeshes, float AWeldEpsilon);
    static void CalcTangentBinormals(TVertexBuffer* AVertices, const TIndexBuffer* AIndices);
    virtual void CalcTangentBinormals(bool ASubMeshes);
    virtual void CalcTangentBinormals(TMeshData* AData);
    virtual TBoundingBox GetCombinedBoundingBox();

    // Ray casts through a bounding-volume hierarchy built on demand.
    TMeshBVH* BVH() const { return FBVH.get(); }
    virtual void AcquireBVH();
    virtual void UpdateBVH();
    virtual void ReleaseBVH();
    // The ray is given in the space of the mesh control (ARayPos, ARayDir); the definition's vertices
    // are placed in that space by AMeshMatrix. AAbsoluteMatrix is the control's absolute matrix, kept
    // for callers that work in world space: the hit point and normal are returned in the ray's space.
    virtual bool RayCastIntersect(const TPoint3D& ARayPos, const TPoint3D& ARayDir, const TMatrix3D& AMeshMatrix,
                                  const TMatrix3D& AAbsoluteMatrix, TPoint3D& AIntersection, TPoint3D& ANormal);

    // Fan-triangulated polygon without shared vertices; see the .cpp for the rules.
    void AddPolygon(const std::vector<TPointF>& APoly);
    void AddPolygon(const std::vector<TPoint3D>& APoly);
    void AddPolygon(const std::vector<TPointF>& APoly, const std::vector<TPointF>& ATexCoords,
                    const std::vector<TPoint3D>& ANormals);
    virtual void AddPolygon(const std::vector<TPoint3D>& APoly, const std::vector<TPointF>& ATexCoords,
                            const std::vector<TPoint3D>& ANormals);

    // M = Transform x ATransform. With AModifyVertices the vertices (and sub-meshes) are moved by M and
    // Transform becomes the identity; otherwise Transform := M.
    virtual void ApplyTransformationMatrixToVertices(const TMatrix3D& ATransform, bool AModifyVertices);
    // Re-centres the combined geometry on the origin.
    virtual void MoveVerticesToPivot();

    std::int64_t GetSize() const override;
    // Reads "Meshes" as a second list of children after the mesh part.
    void FromJSON(TModelDef* AModel, const TJSONValue& AValue) override;

    // Calls AProc for every direct child that is a mesh, in list order.
    template <typename F> void ForEachChildMesh(F&& AProc) const {
        if (const auto* children = Children()) {
            for (TTransformDef* child : *children) {
                if (auto* mesh = dynamic_cast<TMeshDef*>(child)) AProc(*mesh);
            }
        }
    }

protected:
    void UpdateRenderByVertexGroups();

private:
    bool FRenderByVertexGroups = false;
    std::unique_ptr<TMeshBVH> FBVH;
};

// A sub-mesh with an index array of its own over its owner mesh's vertices.
class TVertexGroupDef : public TMeshDef {
    VELODRA_DEF_CLASS(TVertexGroupDef)
public:
    explicit TVertexGroupDef(TCustomDef* AOwner);
    TVertexBuffer* GetVertexSource() const override;
    // Its own data is its index array over the owner's vertices.
    void FromJSON(TModelDef* AModel, const TJSONValue& AValue) override;
};

} // namespace velodra
