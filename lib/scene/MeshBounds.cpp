// TVelodraMesh geometry: the mesh matrix that fits the data into the control's box, bounding boxes
// and ray casts.
#include "scene/Mesh.hpp"

#include "defs/MeshBVH.hpp"
#include "defs/MeshDef.hpp"
#include "platform/gfx/MeshGeometry.hpp"
#include "scene/MorphBlend.hpp"

#include <algorithm>

namespace velodra {

namespace {

// The union of two boxes where a box that is empty (flat or inverted on some axis) counts for
// nothing; a running box that is empty is replaced outright.
TBoundingBox MergeBox(const TBoundingBox& ARunning, const TBoundingBox& ABox) {
    // When both boxes are empty, ABox is returned, so the result can still be empty.
    if (ARunning.IsEmpty() || ABox.IsEmpty()) return ARunning.IsEmpty() ? ABox : ARunning;
    return {std::min(ARunning.Left, ABox.Left),   std::min(ARunning.Top, ABox.Top),
            std::min(ARunning.Near, ABox.Near),   std::max(ARunning.Right, ABox.Right),
            std::max(ARunning.Bottom, ABox.Bottom), std::max(ARunning.Far, ABox.Far)};
}

// Unlike IsEmpty, a flat box (minimum equal to maximum on some axis) is not inverted, so a planar
// mesh still gets a mesh matrix.
bool IsInverted(const TBoundingBox& ABox) {
    return ABox.Left > ABox.Right || ABox.Top > ABox.Bottom || ABox.Near > ABox.Far;
}

} // namespace

TBoundingBox TVelodraMesh::DataBox() const {
    // A static mesh has emptied mesh data, so its definition's box is used, shifted down by half
    // its height: Top -1 and Bottom 3 (height 4) become 1 and 5.
    if (TMeshDef* def = MeshDef(); def && def->IsStatic()) {
        TBoundingBox box = def->GetBoundingBox();
        const float half = box.Height() / 2.0f;
        box.Top += half;
        box.Bottom += half;
        return box;
    }
    return FData->BoundingBox();
}

TMatrix3D TVelodraMesh::GetMeshMatrix() const {
    // Resize draws the data as it stands, with no fitting at all.
    if (FWrapMode == TMeshWrapMode::Resize) return TMatrix3D::Identity();
    TBoundingBox box = DataBox();
    // A missing or inverted box cannot be fitted, so the data stays untouched.
    if (IsInverted(box)) return TMatrix3D::Identity();
    // Original keeps this scale with no moves, so the data is simply multiplied by the control's
    // size.
    TPoint3D scale(Width(), Height(), Depth());
    TPoint3D moveIn, moveOut;
    switch (FWrapMode) {
    case TMeshWrapMode::Original:
        break;
    case TMeshWrapMode::Fit: {
        // A sub-mesh fits against its parent's whole unwrapped box, so every sub-mesh of one
        // parent shares the same ratio and origin.
        if (const auto* parent = dynamic_cast<const TVelodraMesh*>(Parent())) box = parent->GetUnwrappedBoundingBox();
        const TPoint3D extents(box.Width(), box.Height(), box.Depth());
        const TPoint3D target(Width(), Height(), Depth());
        float ratio = 1.0f;
        TPoint3D fittedMin = box.MinCorner();
        // A zero or negative target size keeps ratio 1 and the box's own minimum, which leaves the
        // data where it is.
        if (target.X > 0.0f && target.Y > 0.0f && target.Z > 0.0f) {
            // The largest extent-to-target ratio wins. Extents (4,2,1) and target (2,2,2) give
            // ratios 2, 1 and 0.5, so the ratio is 2. The fitted size is then (2,1,0.5), with its
            // minimum at (-1,-0.5,-0.25), centred on the origin.
            ratio = std::max({extents.X / target.X, extents.Y / target.Y, extents.Z / target.Z});
            // All extents are zero, as for a single point.
            if (ratio <= 0.0f) ratio = 1.0f;
            fittedMin = -(extents / ratio) / 2.0f;
        }
        scale = TPoint3D(1.0f / ratio, 1.0f / ratio, 1.0f / ratio);
        moveIn = -box.MinCorner();
        moveOut = fittedMin;
        break;
    }
    case TMeshWrapMode::Stretch: {
        // Extents of 0.0001 or less keep factor 1 rather than dividing by almost nothing, as with
        // a flat plane's depth.
        const auto factor = [](float ASize, float AExtent) { return AExtent > 0.0001f ? ASize / AExtent : 1.0f; };
        scale = TPoint3D(factor(Width(), box.Width()), factor(Height(), box.Height()), factor(Depth(), box.Depth()));
        moveIn = -box.MinCorner();
        // The stretched data fills a Width x Height x Depth box centred on the origin.
        moveOut = TPoint3D(-Width() / 2.0f, -Height() / 2.0f, -Depth() / 2.0f);
        break;
    }
    case TMeshWrapMode::Resize:
        break;
    }
    // The data's minimum corner goes to the origin, is scaled there and then lands on moveOut.
    return TMatrix3D::CreateTranslation(moveIn) * TMatrix3D::CreateScaling(scale) *
           TMatrix3D::CreateTranslation(moveOut);
}

TBoundingBox TVelodraMesh::GetOwnBoundingBox() const {
    TBoundingBox box;
    // Weights set since the last blend are blended now, so that the mesh is culled where it is drawn.
    if (FMorph && !FVertexJoints) const_cast<TVelodraMesh*>(this)->UpdateMorph();
    const bool morphed = FMorph && FMorph->Displaced();
    // With an empty buffer, the mesh falls through to the definition's box.
    if ((FVertexJoints || morphed) && FData->VertexBuffer().Length() > 0) {
        // Where the skin or the morph targets moved the vertices, not where the definition has them.
        if (FSkinnedBoxStale) {
            FSkinnedBox = FData->BoundingBox();
            FSkinnedBoxStale = false;
        }
        box = FSkinnedBox;
    } else if (TMeshDef* def = MeshDef()) {
        box = DefinitionLocalBox(*def);
    } else {
        box = FData->BoundingBox().Normalize();
    }
    return box.Transform(GetMeshMatrix());
}

TBoundingBox TVelodraMesh::DefinitionLocalBox(TMeshDef& ADef) const {
    const TBoundingBox box = ADef.GetBoundingBox();
    // With an identity transform, the definition's box is already in local space, so nothing is
    // cached.
    if (ADef.Transform == TMatrix3D::Identity()) return box;
    // The cache is keyed on the definition's address, its box and its transform; a change in any
    // one of them measures again.
    if (FDefinitionSeen != &ADef || !(FDefinitionBoxSeen == box) || !(FDefinitionTransformSeen == ADef.Transform)) {
        const TVertexBuffer* vertices = ADef.GetVertexSource();
        // The vertices are bounded without a transform; a definition with no vertices yields a
        // default box.
        FDefinitionLocalBox = vertices && vertices->Length() > 0
                                  ? ComputeVertexBounds(*vertices, TMatrix3D::Identity()).Normalize()
                                  : TBoundingBox();
        FDefinitionSeen = &ADef;
        FDefinitionBoxSeen = box;
        FDefinitionTransformSeen = ADef.Transform;
    }
    return FDefinitionLocalBox;
}

TBoundingBox TVelodraMesh::GetBoundingBox() const {
    TBoundingBox box = GetOwnBoundingBox();
    // MergeBox keeps empty sub-mesh boxes from dragging the union towards the origin.
    for (const TVelodraMesh* mesh : FMeshes) box = MergeBox(box, mesh->GetBoundingBox());
    return box;
}

TBoundingBox TVelodraMesh::GetUnwrappedBoundingBox() const {
    TBoundingBox box;
    // No mesh matrix, skin or morph applies here, and a static definition's box is used unshifted.
    if (TMeshDef* def = MeshDef()) box = def->GetBoundingBox();
    else box = FData->BoundingBox().Normalize();
    for (const TVelodraMesh* mesh : FMeshes) box = MergeBox(box, mesh->GetUnwrappedBoundingBox());
    return box;
}

bool TVelodraMesh::RayCastIntersect(const TPoint3D& ARayPos, const TPoint3D& ARayDir, TPoint3D& AIntersection,
                                    TPoint3D& ANormal) {
    bool hit = false;
    // Hits farther than this from the ray origin are ignored.
    float best = 1000000.0f;
    // These are the outputs left when nothing is hit.
    ANormal = TPoint3D(0.0f, -1.0f, 0.0f);
    AIntersection = TPoint3D::Zero();
    const auto consider = [&](const TPoint3D& APoint, const TPoint3D& ANormalAt) {
        const float distance = (APoint - ARayPos).Length();
        if (distance >= best) return;
        best = distance;
        hit = true;
        AIntersection = APoint;
        ANormal = ANormalAt;
    };
    TPoint3D point, normal;
    for (TVelodraMesh* mesh : FMeshes)
        if (mesh->HitTest() && mesh->RayCastIntersect(ARayPos, ARayDir, point, normal)) consider(point, normal);
    if (TMeshDef* def = MeshDef()) {
        if (def->RayCastIntersect(ARayPos, ARayDir, GetMeshMatrix(), AbsoluteMatrix(), point, normal))
            consider(point, normal);
    } else if (FData->IndexBuffer().Length() >= 3) {
        const TMeshBVH bvh(FData->VertexBuffer(), FData->IndexBuffer());
        // The reported normal points from the hit back to the ray origin rather than along the
        // surface.
        if (const auto found = bvh.RayCast(ARayPos, ARayDir))
            consider(found->Point, (ARayPos - found->Point).Normalize());
    }
    return hit;
}

} // namespace velodra
