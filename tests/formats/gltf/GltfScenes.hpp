#pragma once
// glTF files shaped like the ones people export, for the tests of how the viewer frames, lights and
// looks at them: a Z-up root node (the turn exporters put above Z-up content), node scales, many
// parts away from the origin, the file's own cameras and lights. Their parts glow in their colour
// (emissive, double-sided) unless they are there to be lit.
#include "formats/gltf/GltfWriter.hpp"

namespace velodra::test {

// Glowing colours of the parts.
inline constexpr const char* GltfGreen = "[0,1,0]";
inline constexpr const char* GltfRed = "[1,0,0]";

// One square 0.02 wide and high standing in the Z-up content (x -0.01 .. 0.01, z 0 .. 0.02 before
// the turn), in a node scaled by 100 below the Z-up root: 2 x 2 in the scene, facing glTF's +Z.
TGltfWriter ScaledSquare();

// AParts unit squares in a row along x (1.5 apart), each in a node of its own below a root moved to
// (40, 10, 0) and turned Z-up: far from the origin, centred at (40 + 0.75 (AParts - 1), 10.5, 0).
TGltfWriter ManyParts(int AParts);

// The skinned strip whose root walks 6 units along +x over its 2 s while the upper part bends.
TGltfWriter WalkingStrip();

// A green square at glTF x = 3 and a red one at x = -3 (both 2 x 2 about y = 0, z = 0, facing +Z);
// camera 0 perspective (yfov 0.6) at (3, 0, 8) and camera 1 orthographic (ymag 1.5) at (-3, 0, 8),
// both looking along -Z (no rotation), each on a node of its own.
TGltfWriter SquaresWithCameras();

// A white sphere of radius 1 at the origin, lit (not glowing), with one KHR_lights_punctual light of
// AType ("directional", "point" or "spot") on a node at APosition turned by the quaternion
// ARotation (glTF x, y, z, w), of AIntensity.
TGltfWriter LitSphere(const char* AType, const std::vector<float>& APosition, const std::vector<float>& ARotation,
                      float AIntensity);

} // namespace velodra::test
