#pragma once
// A small glTF writer of the tests' own (also writing the fuzz seeds): binary data appended to one
// buffer, buffer views and accessors over it, and the other top-level members as JSON text the
// caller writes. Views and accessors stay editable text, so that a test can damage one.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace velodra::test {

class TGltfWriter {
public:
    static constexpr int Byte = 5120, UnsignedByte = 5121, Short = 5122, UnsignedShort = 5123, UnsignedInt = 5125,
                         Float = 5126;

    // ABytes appended to the buffer (padded to four bytes) as one view; its index. AStride 0:
    // elements tightly packed.
    int AddView(const void* AData, std::size_t ABytes, std::size_t AStride = 0);
    // An accessor over view AView (-1: none); AExtra is written inside its object
    // ("\"normalized\":true").
    int AddAccessor(int AView, int AComponentType, std::size_t ACount, const std::string& AType,
                    std::size_t AByteOffset = 0, const std::string& AExtra = "");
    // A view of the values and an accessor over all of them.
    int AddFloats(const std::vector<float>& AValues, const std::string& AType);
    template <class T>
    int AddIntegers(const std::vector<T>& AValues, int AComponentType, const std::string& AType,
                    const std::string& AExtra = "") {
        const int view = AddView(AValues.data(), AValues.size() * sizeof(T));
        return AddAccessor(view, AComponentType, AValues.size() / Components(AType), AType, 0, AExtra);
    }
    // An image's bytes as a view; the image entry refers to it.
    int AddImageView(const std::string& ABytes, const std::string& AMimeType, const std::string& AName = "");

    // Raw JSON of a top-level member ("nodes", "meshes", ...), written after the generated ones.
    std::map<std::string, std::string> Members;
    std::vector<std::string> Views;
    std::vector<std::string> Accessors;
    std::vector<std::string> Images;
    std::string Bin;

    // The document with its buffer at AUri (empty: the binary container's chunk).
    std::string Json(const std::string& AUri) const;
    // A ".gltf" with its buffer as a base64 data URI, and a ".glb".
    std::string EmbeddedGltf() const;
    std::string Glb() const;
    // A ".glb" of this buffer with AJson as its document (Json("") edited by a test).
    std::string GlbWith(const std::string& AJson) const;

    static std::size_t Components(const std::string& AType);
};

std::string Base64(const std::string& ABytes);

// An 8x8 PNG whose top-left quarter is red and the rest white.
std::string CheckerPng();

// A two-by-one strip of two quads (glTF x -0.5..0.5, y 0..2), skinned to two joints: "Root" at the
// origin and its child "Upper" at (0, 1, 0). Rows y = 0, 1, 2 weigh (1, 0), (0.5, 0.5), (0, 1).
// The mesh's node "Strip" sits at (5, 5, 5), which skinning ignores. Animation "Bend": Root moves
// from (0, 0, 0) to (2, 0, 0) over 2 s (linear), Upper turns from none to 90 degrees about +Z
// over the first second. Material "Checker" shows an 8x8 PNG embedded in a view (its top-left
// quarter red, the rest white), with texture coordinates u = x + 0.5, v = 1 - y / 2.
// ATwoPrimitives splits the mesh into two primitives of one quad each over the same vertices.
TGltfWriter SkinnedStrip(bool ATwoPrimitives = false);

// A unit cube (glTF -0.5..0.5 on every axis; 24 vertices, four per face with the face's normal),
// node "Cube", mesh "CubeMesh", with two morph targets named in the mesh's extras: "Stretch" moves
// the twelve vertices of the top (y = 0.5) up by 1 (dense), "Dent" moves vertex 0 by (0, 0, 1)
// through a sparse accessor without a view. Default weights (0, 0). Animation "Morph" weighs
// Stretch 0 at 0 s, 1 at 1 s, 0 at 2 s (linear), Dent 0 throughout. ASkinned binds every vertex to
// joint "Bone" (at the origin), which the animation moves from (0, 0, 0) to (2, 0, 0) over 2 s.
TGltfWriter MorphingCube(bool ASkinned = false);

// A list of any allocator as a plain vector, to compare with one.
template <typename TList>
std::vector<typename TList::value_type> Listed(const TList& AList) {
    return {AList.begin(), AList.end()};
}

} // namespace velodra::test
