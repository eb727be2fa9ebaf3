// From the screen to the scene and back: points, rays and the object under the cursor.
#include "viewport/Viewport.hpp"

#include "context/Context.hpp"
#include "scene/Control.hpp"

#include <algorithm>
#include <limits>

namespace velodra {

namespace {

// Slab test of a ray against an axis-aligned box; the distance along the ray to the nearest hit.
bool RayHitsBox(const TPoint3D& APos, const TPoint3D& ADir, const TBoundingBox& ABox, float& ADistance) {
    // Starting nearest at 0 discards hits behind the origin; a ray that starts inside the box
    // reports 0.
    float nearest = 0.0f;
    float farthest = std::numeric_limits<float>::max();
    const float origin[3] = {APos.X, APos.Y, APos.Z};
    const float direction[3] = {ADir.X, ADir.Y, ADir.Z};
    const float lo[3] = {ABox.Left, ABox.Top, ABox.Near};
    const float hi[3] = {ABox.Right, ABox.Bottom, ABox.Far};
    for (int axis = 0; axis < 3; ++axis) {
        // A ray parallel to a slab hits only if its origin lies within that slab. Example: from
        // (-5, 0.5, 0) along (1, 0, 0) against the unit box, X gives t from 5 to 6, and Y and Z
        // lie inside their slabs, so the distance is 5.
        if (std::abs(direction[axis]) < 1e-12f) {
            if (origin[axis] < lo[axis] || origin[axis] > hi[axis]) return false;
            continue;
        }
        float t0 = (lo[axis] - origin[axis]) / direction[axis];
        float t1 = (hi[axis] - origin[axis]) / direction[axis];
        if (t0 > t1) std::swap(t0, t1);
        nearest = std::max(nearest, t0);
        farthest = std::min(farthest, t1);
        if (nearest > farthest) return false;
    }
    ADistance = nearest;
    return true;
}

// Engine controls supply their absolute box; other controls supply their global bounds.
TBoundingBox WorldBounds(const TControl3D& AObject) {
    if (const auto* engineObject = dynamic_cast<const TVelodraControl*>(&AObject))
        return engineObject->GetAbsoluteBoundingBox();
    return AObject.GetGlobalBounds();
}

} // namespace

TPoint3D TVelodraViewport::ScreenToWorld(const TPointF& APoint) {
    TVelodraContext* context = Context();
    if (!context) return {};
    // Points are multiplied by ViewportScale before the context uses them.
    const float scale = ViewportScale();
    return context->ScreenToWorld({APoint.X * scale, APoint.Y * scale}, TProjectionKind::Camera);
}

TPointF TVelodraViewport::WorldToScreen(const TPoint3D& APoint) {
    TVelodraContext* context = Context();
    if (!context) return {};
    // The row vector is multiplied by view, then projection; a W near zero returns the default
    // point.
    const TMatrix3D clip = context->CurrentCameraMatrix() * context->CurrentProjectionMatrix();
    const TVector3D p = TVector3D(APoint.X, APoint.Y, APoint.Z, 1.0f) * clip;
    if (std::abs(p.W) < 1e-12f) return {};
    // The first row of the frame is the top of the view.
    return {(p.X / p.W + 1.0f) * 0.5f * Width(), (1.0f - p.Y / p.W) * 0.5f * Height()};
}

bool TVelodraViewport::RayCastIntersect(const TControl3D* AObject, const TPoint3D& ARayPos, const TPoint3D& ARayDir,
                                        TPoint3D& AIntersection) const {
    if (!AObject) return false;
    float distance = 0.0f;
    if (!RayHitsBox(ARayPos, ARayDir, WorldBounds(*AObject), distance)) return false;
    // The point is where the ray enters the bounding box, not where it meets the mesh surface.
    AIntersection = ARayPos + ARayDir * distance;
    return true;
}

TControl3D* TVelodraViewport::ObjectAtPoint(const TPointF& APoint) {
    TVelodraContext* context = Context();
    if (!context) return nullptr;
    const float scale = ViewportScale();
    TVector3D pos, dir;
    context->Pick(APoint.X * scale, APoint.Y * scale, TProjectionKind::Camera, pos, dir);
    const TPoint3D rayPos{pos.X, pos.Y, pos.Z};
    // The direction is normalized so that distances come out in world units and compare fairly
    // across objects.
    const TPoint3D rayDir = TPoint3D{dir.X, dir.Y, dir.Z}.Normalize();
    TControl3D* nearest = nullptr;
    float nearestDistance = std::numeric_limits<float>::max();
    std::lock_guard lock(FLock);
    // Only visible, hit-testable objects from the rendering list take part; the nearest box entry
    // wins, and on a tie the earlier object stays.
    for (TControl3D* object : FRenderingList) {
        if (!object->Visible() || !object->HitTest()) continue;
        float distance = 0.0f;
        if (RayHitsBox(rayPos, rayDir, WorldBounds(*object), distance) && distance < nearestDistance) {
            nearest = object;
            nearestDistance = distance;
        }
    }
    return nearest;
}

} // namespace velodra
