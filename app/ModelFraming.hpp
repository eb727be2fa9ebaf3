#pragma once
// Framing a model in the main form's view: the box around what the model draws, a camera distance
// at which all of it fits, and the view's other lengths (clipping planes, sky box, camera motion)
// scaled with that distance from what the form description sets for its own camera.
#include "platform/math/BoundingBox.hpp"
#include "platform/math/Points.hpp"

#include <optional>

namespace velodra {

class TVelodraModel;
class TVelodraSkyBox;
class TVelodraViewport;

// The box around the vertices of the visible meshes below AModel as they are drawn now: each mesh's
// own vertices (where a skin put them) through its mesh matrix and absolute matrix, so that every
// node transform counts once; nothing when no mesh has vertices. A flat model has a box of no
// depth.
std::optional<TBoundingBox> ModelWorldBounds(const TVelodraModel& AModel);

// The intervals an animation is sampled in for its box (one pose more than that).
constexpr int MinAnimationSamples = 30;

// What AModel draws while its current animation plays: the union of ModelWorldBounds over
// ASamples + 1 poses evenly spread over the animation's length (both ends included), the skins
// moved for each (the animation is started for that when it is not running, and stopped again);
// the model is left posed where the animation was (at its start when it was not running). Without
// an animation (or with one of no length), its box as it stands; with one that cannot run (the
// model is not in a form), its box at the animation's end, where starting leaves it.
std::optional<TBoundingBox> ModelDrawnBounds(TVelodraModel& AModel, int ASamples = MinAnimationSamples);

struct TViewFraming {
    TPoint3D Target; // the box's centre, where the camera looks
    float Distance = 5.0f; // from the target to the camera
};

// A camera AAngleOfView degrees high, on a view AAspect (width / height) wide, at Distance from the
// box's centre sees the box's bounding sphere whole with a small margin. A box with a side that is
// not finite gives the origin at distance 5.
TViewFraming FrameBox(const TBoundingBox& ABox, float AAngleOfView, float AAspect);

// What the description sets in scene units, for the camera's distance from its pivot; framing
// multiplies each by the framed distance over that one.
struct TSceneUnits {
    TPoint3D Camera{0.0f, 0.0f, -5.0f}; // the design camera relative to its pivot
    float NearPlane = 0.1f;
    float FarPlane = 10000.0f;
    TPoint3D SkySize{500.0f, 500.0f, 500.0f};
    TPointF LimitUpAndDown;
    TPointF LimitZoom;
    float IntensityUpAndDown = 1.0f;
    float IntensityZoom = 1.0f;
    float ShiftIntensity = 0.5f;

    // Read from the viewport, its design camera and controller, and ASkyBox when there is one.
    static TSceneUnits Read(const TVelodraViewport& AViewport, const TVelodraSkyBox* ASkyBox);
};

// Points the viewport's design camera at the drawn box of AModel (ModelDrawnBounds) from the
// distance FrameBox gives for the viewport's shape, with ADescribed's lengths scaled to that
// distance (the sky box centred on the box). A model without vertices leaves the view as described.
void FrameModel(TVelodraViewport& AViewport, TVelodraSkyBox* ASkyBox, const TSceneUnits& ADescribed,
                TVelodraModel& AModel);

} // namespace velodra
