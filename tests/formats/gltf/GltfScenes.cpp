/*
 * Builds the scenes declared under these names by filling a TGltfWriter: helpers store vertex and
 * index data through the writer and return mesh JSON naming the accessors they made, then each
 * scene function writes meshes, materials, nodes, cameras, lights and scenes into the writer's
 * members as raw JSON text. Accessor numbers come from the order of writer calls, so mesh JSON is
 * only valid in the writer that built it. Node indices in children and scene lists are written by
 * hand and follow the order of the nodes array.
 */
#include "formats/gltf/GltfScenes.hpp"

#include <cmath>
#include <numbers>
#include <string>

namespace velodra::test {

namespace {

std::string N(int AValue) { return std::to_string(AValue); }

// std::to_string prints six decimals, so 1.5f becomes "1.500000", still a JSON number.
std::string F(float AValue) { return std::to_string(AValue); }

std::string List(const std::vector<float>& AValues) {
    std::string text = "[";
    for (std::size_t i = 0; i < AValues.size(); ++i) text += (i ? "," : "") + F(AValues[i]);
    return text + "]";
}

// The turn exporters put above Z-up content: -90 degrees about x.
const char* const ZUpRotation = "[-0.70710678,0,0,0.70710678]";

// A mesh of one primitive over these corners, normals and triangles; its JSON.
std::string Mesh(TGltfWriter& AWriter, const std::vector<float>& APositions, const std::vector<float>& ANormals,
                 const std::vector<std::uint16_t>& AIndices, int AMaterial) {
    // Positions and normals take three floats per corner, so each accessor's count is the corner
    // count.
    const int position = AWriter.AddFloats(APositions, "VEC3");
    const int normal = AWriter.AddFloats(ANormals, "VEC3");
    const int index = AWriter.AddIntegers(AIndices, TGltfWriter::UnsignedShort, "SCALAR");
    return "{\"primitives\":[{\"attributes\":{\"POSITION\":" + N(position) + ",\"NORMAL\":" + N(normal) +
           "},\"indices\":" + N(index) + ",\"material\":" + N(AMaterial) + "}]}";
}

// AColour must be a three-number JSON list ending in ']': "[0,1,0]" loses that bracket and gains
// ",1]", giving base colour [0,1,0,1] with opaque alpha, while the emissive factor keeps the three
// numbers.
std::string Glowing(const char* AColour) {
    const std::string colour = AColour;
    return "{\"pbrMetallicRoughness\":{\"baseColorFactor\":" + colour.substr(0, colour.size() - 1) +
           ",1]},\"emissiveFactor\":" + colour + ",\"doubleSided\":true}";
}

// A square of side 2 in glTF's xy-plane about the origin, facing +Z.
std::string FrontSquare(TGltfWriter& AWriter, int AMaterial) {
    // Corners (-1,-1), (1,-1), (1,1), (-1,1) with triangles 0 1 2 and 0 2 3 run counter-clockwise
    // seen from +Z.
    return Mesh(AWriter, {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0}, {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}, {0, 1, 2, 0, 2, 3},
                AMaterial);
}

// A square of side ASide in the Z-up content's xz-plane from z = AFloor up, facing -y (which the Z-up
// turn makes glTF's +Z).
std::string StandingSquare(TGltfWriter& AWriter, float ASide, float AFloor, int AMaterial) {
    const float h = ASide / 2;
    return Mesh(AWriter, {-h, 0, AFloor, h, 0, AFloor, h, 0, AFloor + ASide, -h, 0, AFloor + ASide},
                {0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0}, {0, 1, 2, 0, 2, 3}, AMaterial);
}

} // namespace

TGltfWriter ScaledSquare() {
    TGltfWriter w;
    // Side 0.02 scaled by 100 gives the 2 × 2 square; node 0 is the turned root, node 1 its scaled
    // child.
    w.Members["meshes"] = "[" + StandingSquare(w, 0.02f, 0.0f, 0) + "]";
    w.Members["materials"] = "[" + Glowing(GltfGreen) + "]";
    w.Members["nodes"] = std::string("[{\"name\":\"ZUpRoot\",\"rotation\":") + ZUpRotation +
                         ",\"children\":[1]},{\"name\":\"Scaled\",\"mesh\":0,\"scale\":[100,100,100]}]";
    w.Members["scenes"] = "[{\"nodes\":[0]}]";
    return w;
}

TGltfWriter ManyParts(int AParts) {
    TGltfWriter w;
    w.Members["meshes"] = "[" + StandingSquare(w, 1.0f, 0.0f, 0) + "]";
    w.Members["materials"] = "[" + Glowing(GltfGreen) + "]";
    std::string children, parts;
    for (int i = 0; i < AParts; ++i) {
        // Part i is node i + 1, since the root is node 0: three parts give children 1,2,3 at x 0,
        // 1.5 and 3.
        children += (i ? "," : "") + N(i + 1);
        parts += ",{\"name\":\"Part" + N(i) + "\",\"mesh\":0,\"translation\":[" + F(1.5f * static_cast<float>(i)) + ",0,0]}";
    }
    w.Members["nodes"] = std::string("[{\"name\":\"Engine\",\"translation\":[40,10,0],\"rotation\":") + ZUpRotation +
                         ",\"children\":[" + children + "]}" + parts + "]";
    w.Members["scenes"] = "[{\"nodes\":[0]}]";
    return w;
}

TGltfWriter WalkingStrip() {
    TGltfWriter w = SkinnedStrip();
    // The root's track (accessor 8 of the strip: 0 -> 2 along x) walks three times as far.
    const int walk = w.AddFloats({0, 0, 0, 6, 0, 0}, "VEC3");
    std::string& animations = w.Members["animations"];
    const std::string from = "\"output\":8}";
    // The closing brace keeps the match to the move sampler, since the turn sampler's output is
    // followed by a comma; were the text absent, find's npos would make replace throw
    // std::out_of_range.
    animations.replace(animations.find(from), from.size(), "\"output\":" + N(walk) + "}");
    return w;
}

TGltfWriter SquaresWithCameras() {
    TGltfWriter w;
    w.Members["meshes"] = "[" + FrontSquare(w, 0) + "," + FrontSquare(w, 1) + "]";
    w.Members["materials"] = "[" + Glowing(GltfGreen) + "," + Glowing(GltfRed) + "]";
    w.Members["nodes"] = "[{\"name\":\"Green\",\"mesh\":0,\"translation\":[3,0,0]},"
                         "{\"name\":\"Red\",\"mesh\":1,\"translation\":[-3,0,0]},"
                         "{\"name\":\"Eye\",\"camera\":0,\"translation\":[3,0,8]},"
                         "{\"name\":\"Plan\",\"camera\":1,\"translation\":[-3,0,8]}]";
    w.Members["cameras"] = "[{\"name\":\"Lens\",\"type\":\"perspective\",\"perspective\":{\"yfov\":0.6,\"znear\":0.1,\"zfar\":100}},"
                           "{\"name\":\"Flat\",\"type\":\"orthographic\",\"orthographic\":{\"xmag\":2,\"ymag\":1.5,\"znear\":0.1,"
                           "\"zfar\":100}}]";
    w.Members["scenes"] = "[{\"nodes\":[0,1,2,3]}]";
    return w;
}

TGltfWriter LitSphere(const char* AType, const std::vector<float>& APosition, const std::vector<float>& ARotation,
                      float AIntensity) {
    TGltfWriter w;
    // 17 rings of 33 points give 561 corners, within 16-bit indices; j = 0 and j = slices meet at
    // the seam, so each slice has its own pair of columns.
    const int stacks = 16, slices = 32;
    std::vector<float> points;
    std::vector<std::uint16_t> triangles;
    for (int i = 0; i <= stacks; ++i) {
        const float theta = std::numbers::pi_v<float> * static_cast<float>(i) / stacks;
        for (int j = 0; j <= slices; ++j) {
            const float phi = 2 * std::numbers::pi_v<float> * static_cast<float>(j) / slices;
            // Points lie on the unit sphere, theta 0 at +y down to pi at -y, so each point is also
            // its own outward normal, which is why the mesh passes them twice.
            points.insert(points.end(), {std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)});
        }
    }
    for (int i = 0; i < stacks; ++i)
        for (int j = 0; j < slices; ++j) {
            // a is corner j of ring i and b the same corner on the next ring; each cell gives two
            // triangles, 16 × 32 × 2 = 1024 in all.
            const auto a = static_cast<std::uint16_t>(i * (slices + 1) + j), b = static_cast<std::uint16_t>(a + slices + 1);
            // Counter-clockwise seen from outside.
            triangles.insert(triangles.end(), {a, static_cast<std::uint16_t>(a + 1), b, static_cast<std::uint16_t>(a + 1),
                                               static_cast<std::uint16_t>(b + 1), b});
        }
    w.Members["meshes"] = "[" + Mesh(w, points, points, triangles, 0) + "]";
    w.Members["materials"] = "[{\"name\":\"Chalk\",\"pbrMetallicRoughness\":{\"baseColorFactor\":[1,1,1,1],"
                             "\"metallicFactor\":0,\"roughnessFactor\":1}}]";
    w.Members["nodes"] = "[{\"name\":\"Sphere\",\"mesh\":0},{\"name\":\"Lamp\",\"translation\":" + List(APosition) +
                         ",\"rotation\":" + List(ARotation) + ",\"extensions\":{\"KHR_lights_punctual\":{\"light\":0}}}]";
    // The light object is left open so the spot cone can be appended before the closing brace
    // added below.
    std::string light = std::string("{\"name\":\"Lamp\",\"type\":\"") + AType + "\",\"intensity\":" + F(AIntensity) +
                        ",\"color\":[1,1,1]";
    if (std::string(AType) == "spot") light += ",\"spot\":{\"innerConeAngle\":0.2,\"outerConeAngle\":0.5}";
    w.Members["extensions"] = "{\"KHR_lights_punctual\":{\"lights\":[" + light + "}]}}";
    w.Members["extensionsUsed"] = "[\"KHR_lights_punctual\"]";
    w.Members["scenes"] = "[{\"nodes\":[0,1]}]";
    return w;
}

} // namespace velodra::test
