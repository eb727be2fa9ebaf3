// TVelodraMesh drawing: the mesh itself with its material and instances, and the overlay of
// wireframe and normal lines.
#include "scene/Mesh.hpp"

#include "context/Context.hpp"
#include "context/DrawCommand.hpp"
#include "defs/MeshDef.hpp"
#include "platform/context/ColorMaterial.hpp"
#include "platform/core/Format.hpp"
#include "scene/Armature.hpp"
#include "scene/Model.hpp"

namespace velodra {

namespace {

// Without focus handling a designer's outline is the unfocused one.
constexpr TAlphaColor DesignOutlineColor = 0xFF6495EDu; // cornflower blue
constexpr float NormalLineLength = 0.25f;

// Switches the context to flat shading for one draw and back, also when the draw fails.
struct TFlatShadingScope {
    TVelodraContext* Context = nullptr;
    explicit TFlatShadingScope(TVelodraContext* AContext) : Context(AContext) {
        if (Context) Context->SetFlatShading();
    }
    ~TFlatShadingScope() {
        if (Context) Context->SetSmoothShading();
    }
};

// One line per vertex from its position along AVector(vertex) x NormalLineLength.
template <typename F>
void DrawVertexLines(TContext3D& AContext, const TVertexBuffer& AVertices, F&& AVector, TColorMaterial& AMaterial,
                     TAlphaColor AColor, float AOpacity) {
    const std::int64_t count = AVertices.Length();
    if (count == 0) return;
    TVertexBuffer lines(TVertexFormats{TVertexFormat::Vertex}, count * 2);
    TIndexBuffer indices(count * 2, TIndexFormat::UInt32);
    for (std::int64_t i = 0; i < count; ++i) {
        const TPoint3D p = AVertices.Vertex(i);
        lines.SetVertex(2 * i, p);
        lines.SetVertex(2 * i + 1, p + AVector(i) * NormalLineLength);
        indices.SetIndex(2 * i, static_cast<std::uint32_t>(2 * i));
        indices.SetIndex(2 * i + 1, static_cast<std::uint32_t>(2 * i + 1));
    }
    AMaterial.SetColor(AColor);
    AContext.DrawLines(lines, indices, &AMaterial, AOpacity);
}

} // namespace

void TVelodraMesh::Render() {
    try {
        auto* context = dynamic_cast<TVelodraContext*>(GetContext());
        if (!context || !context->Valid()) return;
        if (TVelodraContext::DesignTime() && (dynamic_cast<TVelodraModel*>(this) || !GetModel())) {
            const TBoundingBox box = GetBoundingBox();
            context->DrawCube(box.CenterPoint(), TPoint3D(box.Width(), box.Height(), box.Depth()), 1.0f,
                              DesignOutlineColor);
        }
        TMeshDef* def = MeshDef();
        if (!def || def->RenderByVertexGroups()) return;

        TVelodraDrawCommand command;
        // Cached animation frames and static meshes are drawn from GPU buffers.
        auto* model = dynamic_cast<TVelodraModel*>(GetModel());
        if (TMeshBufferObject* frame = model && def->GetModel() ? model->CurrentAnimationFrame(*def) : nullptr)
            command.Cache = frame;
        else if (def->IsStatic())
            command.Cache = def->BufferObject();

        TVelodraControl::Render();
        if (!DrawsItself()) return;
        // A skinned mesh is morphed by its armature, just before it is skinned.
        if (!FVertexJoints) UpdateMorph();
        if (FDeformer) FDeformer->SkinBeforeDraw(*this);
        switch (def->FaceOrientation) {
        case TFaceOrientation::FrontFace: context->SetContextState(TContextState::csFrontFace); break;
        case TFaceOrientation::BackFace: context->SetContextState(TContextState::csBackFace); break;
        case TFaceOrientation::TwoFace: context->SetContextState(TContextState::csAllFace); break;
        }
        TFlatShadingScope flat(FFlatShading ? context : nullptr);
        try {
            DrawMesh(*context, command);
        } catch (const std::exception& e) {
            throw Exception(Format("failed to render object \"%s\" : %s", Name(), e.what()));
        }
    } catch (const std::exception& e) {
        throw Exception(Format("TVelodraMesh.Render(): %s", e.what()));
    }
}

void TVelodraMesh::DrawMesh(TVelodraContext& AContext, TVelodraDrawCommand& ACommand) {
    const TMatrix3D world = GetMeshMatrix() * AbsoluteMatrix();
    AContext.SetMatrix(world);
    TMaterial* material = TMaterialSource::ValidMaterial(FMaterialSource);
    // Every draw is instanced: the world matrix first, then the extra placements.
    FInstances.Update();
    FInstances.SetInstance(0, world);
    const std::vector<TMatrix3D>& instances = FInstances.CachedInstances();
    ACommand.InstanceCount = static_cast<int>(instances.size());
    ACommand.InstanceMatrices = instances.data();
    AContext.DrawTriangles(FData->VertexBuffer(), FData->IndexBuffer(), material, AbsoluteOpacity(), ACommand);
}

void TVelodraMesh::RenderOverlay(TContext3D* AContext) {
    if (!AContext || !AContext->Valid()) return;
    auto* model = dynamic_cast<TVelodraModel*>(GetModel());
    const bool wireframe = model && model->Wireframe();
    const bool normals = model ? model->ShowNormals() : FShowNormals;
    if (!wireframe && !normals) return;
    const TVertexBuffer& vertices = FData->VertexBuffer();
    const TIndexBuffer& triangles = FData->IndexBuffer();
    if (wireframe) {
        // Without a wireframe material there is nothing to draw the lines with.
        if (TMaterial* material = TMaterialSource::ValidMaterial(model->WireframeMaterial())) {
            const std::int64_t count = triangles.Length() / 3;
            TIndexBuffer edges(count * 6, TIndexFormat::UInt32);
            for (std::int64_t t = 0; t < count; ++t) {
                const std::uint32_t a = triangles.Index(3 * t), b = triangles.Index(3 * t + 1),
                                    c = triangles.Index(3 * t + 2);
                const std::uint32_t pairs[6] = {a, b, b, c, c, a};
                for (int k = 0; k < 6; ++k) edges.SetIndex(6 * t + k, pairs[k]);
            }
            if (count > 0) AContext->DrawLines(vertices, edges, material, AbsoluteOpacity());
        }
    }
    if (normals) {
        if (!FOverlayMaterial) FOverlayMaterial = std::make_unique<TColorMaterial>();
        const TAlphaColor normalColor = model ? model->NormalsColor() : FNormalsColor;
        // Tangents in the normals colour with red and blue swapped.
        const TAlphaColor tangentColor = SwapRedBlue(FNormalsColor);
        DrawVertexLines(*AContext, vertices, [&](std::int64_t i) { return vertices.Normal(i); }, *FOverlayMaterial,
                        normalColor, 1.0f);
        DrawVertexLines(*AContext, vertices, [&](std::int64_t i) { return vertices.Tangent(i); }, *FOverlayMaterial,
                        tangentColor, 1.0f);
    }
}

} // namespace velodra
