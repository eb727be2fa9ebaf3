/*
 * Builds glTF test files in memory: each block of binary data is appended to the single buffer Bin
 * and gets a buffer view, accessors and images refer to views by index, and all are kept as JSON
 * fragments in Views, Accessors and Images. Every Add call returns the new item's index, the
 * number that mesh and animation JSON must use, so the order of calls fixes the numbering. Other
 * top-level members are stored verbatim in Members; Json stitches everything together, and
 * EmbeddedGltf or Glb wrap it as text with a data URI or as binary GLB. The fixture scenes
 * SkinnedStrip and MorphingCube are built on it.
 */
#include "formats/gltf/GltfWriter.hpp"

#include "platform/image/Bitmap.hpp"

#include <cstring>
#include <sstream>

namespace velodra::test {

namespace {

// glTF keeps buffer data and GLB chunks on four-byte boundaries: a 6-byte text grows to 8, an
// 8-byte one is unchanged.
std::string Pad(std::string AText, char AFill) {
    while (AText.size() % 4 != 0) AText += AFill;
    return AText;
}

// Little-endian: 2 is written as bytes 02 00 00 00.
void PutU32(std::string& AOut, std::uint32_t AValue) {
    for (int i = 0; i < 4; ++i) AOut += static_cast<char>(AValue >> (8 * i));
}

std::string List(const std::vector<std::string>& AItems) {
    std::string text = "[";
    for (std::size_t i = 0; i < AItems.size(); ++i) text += (i ? "," : "") + AItems[i];
    return text + "]";
}

} // namespace

// Numbers per element of an accessor type; any type not listed, MAT4 included, counts 16.
std::size_t TGltfWriter::Components(const std::string& AType) {
    if (AType == "SCALAR") return 1;
    if (AType == "VEC2") return 2;
    if (AType == "VEC3") return 3;
    if (AType == "VEC4" || AType == "MAT2") return 4;
    if (AType == "MAT3") return 9;
    return 16;
}

// Each view starts where Bin ended and Bin is then padded, so the next view lands on a multiple of
// four: a 1-byte view at offset 0 leaves the next at 4. byteLength records the unpadded size, and
// byteStride is written only when nonzero.
int TGltfWriter::AddView(const void* AData, std::size_t ABytes, std::size_t AStride) {
    const std::size_t offset = Bin.size();
    Bin.append(static_cast<const char*>(AData), ABytes);
    Bin = Pad(Bin, '\0');
    std::string view = "{\"buffer\":0,\"byteOffset\":" + std::to_string(offset) + ",\"byteLength\":" + std::to_string(ABytes);
    if (AStride) view += ",\"byteStride\":" + std::to_string(AStride);
    Views.push_back(view + "}");
    return static_cast<int>(Views.size()) - 1;
}

// With AView negative the accessor has no bufferView or byteOffset, as MorphingCube's sparse
// target uses; AExtra is spliced in as raw JSON members.
int TGltfWriter::AddAccessor(int AView, int AComponentType, std::size_t ACount, const std::string& AType,
                             std::size_t AByteOffset, const std::string& AExtra) {
    std::string accessor = "{";
    if (AView >= 0) accessor += "\"bufferView\":" + std::to_string(AView) + ",\"byteOffset\":" + std::to_string(AByteOffset) + ",";
    accessor += "\"componentType\":" + std::to_string(AComponentType) + ",\"count\":" + std::to_string(ACount) +
                ",\"type\":\"" + AType + "\"";
    if (!AExtra.empty()) accessor += "," + AExtra;
    Accessors.push_back(accessor + "}");
    return static_cast<int>(Accessors.size()) - 1;
}

int TGltfWriter::AddFloats(const std::vector<float>& AValues, const std::string& AType) {
    const int view = AddView(AValues.data(), AValues.size() * sizeof(float));
    // The count is floats over components, 72 floats of VEC3 giving 24; a remainder is dropped.
    return AddAccessor(view, Float, AValues.size() / Components(AType), AType);
}

// The image bytes get a view of their own; the return is the image's index, not the view's.
int TGltfWriter::AddImageView(const std::string& ABytes, const std::string& AMimeType, const std::string& AName) {
    const int view = AddView(ABytes.data(), ABytes.size());
    std::string image = "{\"bufferView\":" + std::to_string(view) + ",\"mimeType\":\"" + AMimeType + "\"";
    if (!AName.empty()) image += ",\"name\":\"" + AName + "\"";
    Images.push_back(image + "}");
    return static_cast<int>(Images.size()) - 1;
}

// asset leads, then buffers, bufferViews, accessors and images when non-empty, then each Members
// entry in the container's iteration order. An empty AUri leaves the buffer without a uri, which
// GLB uses for its BIN chunk.
std::string TGltfWriter::Json(const std::string& AUri) const {
    std::string json = "{\"asset\":{\"version\":\"2.0\",\"generator\":\"velodra tests\"}";
    std::string buffer = "{\"byteLength\":" + std::to_string(Bin.size());
    if (!AUri.empty()) buffer += ",\"uri\":\"" + AUri + "\"";
    if (!Bin.empty()) json += ",\"buffers\":[" + buffer + "}]";
    if (!Views.empty()) json += ",\"bufferViews\":" + List(Views);
    if (!Accessors.empty()) json += ",\"accessors\":" + List(Accessors);
    if (!Images.empty()) json += ",\"images\":" + List(Images);
    for (const auto& [name, value] : Members) json += ",\"" + name + "\":" + value;
    return json + "}";
}

// Bin is written in full as base64 inside the buffer's uri, so the text stands alone with no side
// file.
std::string TGltfWriter::EmbeddedGltf() const { return Json("data:application/octet-stream;base64," + Base64(Bin)); }

std::string TGltfWriter::Glb() const { return GlbWith(Json("")); }

// A 12-byte header (magic, version 2, total length), the JSON chunk (length, type, space-padded
// text) and, when Bin has bytes, the BIN chunk: JSON of 100 bytes and a Bin of 64 give 12 + 8 +
// 100 + 8 + 64 = 192. Bin needs no padding here, as AddView pads after every append.
std::string TGltfWriter::GlbWith(const std::string& AJson) const {
    const std::string json = Pad(AJson, ' ');
    std::string glb = "glTF";
    PutU32(glb, 2);
    PutU32(glb, static_cast<std::uint32_t>(12 + 8 + json.size() + (Bin.empty() ? 0 : 8 + Bin.size())));
    PutU32(glb, static_cast<std::uint32_t>(json.size()));
    glb += "JSON" + json;
    if (!Bin.empty()) {
        PutU32(glb, static_cast<std::uint32_t>(Bin.size()));
        glb += std::string("BIN\0", 4) + Bin;
    }
    return glb;
}

// Three bytes become four characters of six bits each, a short final group padded with '='; one
// byte 0x4D gives 0x4D0000, whose groups 19 and 16 yield "TQ", then "==".
std::string Base64(const std::string& ABytes) {
    static const char* const Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < ABytes.size(); i += 3) {
        std::uint32_t group = static_cast<std::uint8_t>(ABytes[i]) << 16;
        if (i + 1 < ABytes.size()) group |= static_cast<std::uint8_t>(ABytes[i + 1]) << 8;
        if (i + 2 < ABytes.size()) group |= static_cast<std::uint8_t>(ABytes[i + 2]);
        text += Alphabet[group >> 18 & 63];
        text += Alphabet[group >> 12 & 63];
        text += i + 1 < ABytes.size() ? Alphabet[group >> 6 & 63] : '=';
        text += i + 2 < ABytes.size() ? Alphabet[group & 63] : '=';
    }
    return text;
}

// An 8 × 8 image whose top-left 4 × 4 quarter has one colour and the rest another, encoded as PNG
// in memory.
std::string CheckerPng() {
    TBitmap checker(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) checker.SetPixel(x, y, x < 4 && y < 4 ? 0xFFFF0000u : 0xFFFFFFFFu);
    std::ostringstream png;
    checker.SaveToStream(png, ".png", TBitmapSaveParams{90});
    return png.str();
}

// A strip 1 wide and 2 high of two quads, rows at y 0, 1 and 2, skinned to Root (node 1) and Upper
// (node 2): the bottom row follows Root alone, the middle row both by half, the top row Upper
// alone. Root moves 2 along x over 2 s while Upper turns a quarter about z over 1 s.
TGltfWriter SkinnedStrip(bool ATwoPrimitives) {
    TGltfWriter w;
    const std::vector<float> positions = {-0.5f, 0, 0, 0.5f, 0, 0, -0.5f, 1, 0, 0.5f, 1, 0, -0.5f, 2, 0, 0.5f, 2, 0};
    const std::vector<float> normals = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    const std::vector<float> texCoords = {0, 1, 1, 1, 0, 0.5f, 1, 0.5f, 0, 0, 1, 0};
    const std::vector<std::uint8_t> joints = {0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0};
    const std::vector<float> weights = {1, 0, 0, 0, 1, 0, 0, 0, 0.5f, 0.5f, 0, 0, 0.5f, 0.5f, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0};
    // Counter-clockwise seen from +Z, glTF's front.
    const std::vector<std::uint16_t> indices = {0, 1, 3, 0, 3, 2, 2, 3, 5, 2, 5, 4};
    // Column-major: Root's inverse bind is the identity and Upper's moves by (0, -1, 0), undoing
    // Upper's node translation of (0, 1, 0).
    const std::vector<float> inverseBinds = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1,
                                             1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1};
    const std::vector<float> times = {0, 2};
    const std::vector<float> moves = {0, 0, 0, 2, 0, 0};
    const std::vector<float> turnTimes = {0, 1};
    const float half = 0.70710678f;
    // Quaternions as x, y, z, w: the identity, then 90 degrees about z.
    const std::vector<float> turns = {0, 0, 0, 1, 0, 0, half, half};

    // Accessor numbers follow these calls, 0 for positions up to 10 for turns; WalkingStrip
    // replaces output 8, the root's move.
    const int position = w.AddFloats(positions, "VEC3");
    const int normal = w.AddFloats(normals, "VEC3");
    const int texCoord = w.AddFloats(texCoords, "VEC2");
    const int joint = w.AddIntegers(joints, TGltfWriter::UnsignedByte, "VEC4");
    const int weight = w.AddFloats(weights, "VEC4");
    const int index = w.AddIntegers(indices, TGltfWriter::UnsignedShort, "SCALAR");
    const int inverseBind = w.AddFloats(inverseBinds, "MAT4");
    const int time = w.AddFloats(times, "SCALAR");
    const int move = w.AddFloats(moves, "VEC3");
    const int turnTime = w.AddFloats(turnTimes, "SCALAR");
    const int turn = w.AddFloats(turns, "VEC4");

    w.AddImageView(CheckerPng(), "image/png", "checker");

    auto number = [](int AValue) { return std::to_string(AValue); };
    w.Members["scene"] = "0";
    w.Members["scenes"] = "[{\"nodes\":[0,1]}]";
    w.Members["nodes"] = "[{\"name\":\"Strip\",\"mesh\":0,\"skin\":0,\"translation\":[5,5,5]},"
                         "{\"name\":\"Root\",\"children\":[2]},"
                         "{\"name\":\"Upper\",\"translation\":[0,1,0]}]";
    const std::string attributes = "{\"POSITION\":" + number(position) + ",\"NORMAL\":" + number(normal) +
                                   ",\"TEXCOORD_0\":" + number(texCoord) + ",\"JOINTS_0\":" + number(joint) +
                                   ",\"WEIGHTS_0\":" + number(weight) + "}";
    std::string primitives = "{\"attributes\":" + attributes + ",\"indices\":" + number(index) + ",\"material\":0}";
    // The 12 indices, 24 bytes, split into the bottom quad at byte 0 and the top quad at byte 12,
    // each primitive drawing one quad over the same attributes.
    if (ATwoPrimitives) {
        // Six indices each, from the byte offsets 0 and 12 of the index view.
        w.Accessors[static_cast<std::size_t>(index)] = "{\"bufferView\":" + number(index) +
                                                       ",\"byteOffset\":0,\"componentType\":5123,\"count\":6,\"type\":\"SCALAR\"}";
        const int upper = w.AddAccessor(index, TGltfWriter::UnsignedShort, 6, "SCALAR", 12);
        primitives += ",{\"attributes\":" + attributes + ",\"indices\":" + number(upper) + ",\"material\":0}";
    }
    w.Members["meshes"] = "[{\"name\":\"StripMesh\",\"primitives\":[" + primitives + "]}]";
    w.Members["skins"] = "[{\"name\":\"StripSkin\",\"joints\":[1,2],\"inverseBindMatrices\":" + number(inverseBind) + "}]";
    w.Members["materials"] = "[{\"name\":\"Checker\",\"pbrMetallicRoughness\":{\"baseColorTexture\":{\"index\":0},"
                             "\"baseColorFactor\":[1,1,1,1]},\"doubleSided\":false}]";
    w.Members["textures"] = "[{\"source\":0,\"sampler\":0}]";
    w.Members["samplers"] = "[{\"wrapS\":33071,\"wrapT\":33648,\"magFilter\":9728}]";
    // Sampler 0 names no interpolation, so glTF's default, LINEAR, applies; sampler 1 states it.
    w.Members["animations"] =
        "[{\"name\":\"Bend\",\"samplers\":[{\"input\":" + number(time) + ",\"output\":" + number(move) +
        "},{\"input\":" + number(turnTime) + ",\"output\":" + number(turn) +
        ",\"interpolation\":\"LINEAR\"}],\"channels\":[{\"sampler\":0,\"target\":{\"node\":1,\"path\":\"translation\"}},"
        "{\"sampler\":1,\"target\":{\"node\":2,\"path\":\"rotation\"}}]}]";
    return w;
}

// A cube of side 1 with 24 corners (four per face, so each face keeps its own normal) and 36
// indices, with two morph targets: Stretch, dense, moving each corner above y = 0 up by 1, and
// Dent, sparse, moving corner 0 along +z by 1. The weight animation raises Stretch to 1 at 1 s and
// lowers it again at 2 s.
TGltfWriter MorphingCube(bool ASkinned) {
    TGltfWriter w;
    // Per face: its normal and two axes along it whose cross product is the normal, so that the
    // corners (-u - v, u - v, u + v, -u + v) run counter-clockwise seen from outside.
    const float faces[6][3][3] = {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
                                  {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                                  {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    std::vector<float> positions, normals, stretch;
    std::vector<std::uint16_t> indices;
    for (const auto& face : faces) {
        const auto first = static_cast<std::uint16_t>(positions.size() / 3);
        for (const auto& corner : corners) {
            for (int c = 0; c < 3; ++c) {
                // Corner (a, b) sits at 0.5 (n + a u + b v): the front face's corner (1, 1) is
                // (0.5, 0.5, 0.5).
                const float p = 0.5f * (face[0][c] + corner[0] * face[1][c] + corner[1] * face[2][c]);
                positions.push_back(p);
                normals.push_back(face[0][c]);
            }
            // The y just pushed; twelve corners, the top face's four and two on each side face,
            // lie above the middle.
            const bool top = positions[positions.size() - 2] > 0.0f;
            stretch.insert(stretch.end(), {0, top ? 1.0f : 0.0f, 0});
        }
        for (const int k : {0, 1, 2, 0, 2, 3}) indices.push_back(static_cast<std::uint16_t>(first + k));
    }
    const auto number = [](int AValue) { return std::to_string(AValue); };
    const int position = w.AddFloats(positions, "VEC3");
    const int normal = w.AddFloats(normals, "VEC3");
    const int index = w.AddIntegers(indices, TGltfWriter::UnsignedShort, "SCALAR");
    const int stretched = w.AddFloats(stretch, "VEC3");
    const std::vector<std::uint8_t> dentIndex = {0};
    const std::vector<float> dentValue = {0, 0, 1};
    // The sparse index (one byte) and value (one VEC3, 12 bytes) get views without accessors,
    // which the sparse JSON names directly.
    const int dentIndexView = w.AddView(dentIndex.data(), 1);
    const int dentValueView = w.AddView(dentValue.data(), 12);
    // No bufferView, so the base is zeros over all 24 corners and the one sparse entry sets corner
    // 0.
    const int dent = w.AddAccessor(-1, TGltfWriter::Float, positions.size() / 3, "VEC3", 0,
                                   "\"sparse\":{\"count\":1,\"indices\":{\"bufferView\":" + number(dentIndexView) +
                                       ",\"componentType\":5121},\"values\":{\"bufferView\":" + number(dentValueView) + "}}");
    const int times = w.AddFloats({0, 1, 2}, "SCALAR");
    // Two weights per key for times 0, 1, 2: (0, 0), (1, 0), (0, 0).
    const int weights = w.AddFloats({0, 0, 1, 0, 0, 0}, "SCALAR");

    std::string attributes = "\"POSITION\":" + number(position) + ",\"NORMAL\":" + number(normal);
    std::string samplers = "{\"input\":" + number(times) + ",\"output\":" + number(weights) + "}";
    std::string channels = "{\"sampler\":0,\"target\":{\"node\":0,\"path\":\"weights\"}}";
    // Every corner is bound fully to joint 0, the node Bone, which the second channel moves 2
    // along x over 2 s; the skin lists no inverse bind matrices. These accessors come after the
    // seven above, so numbers 0 to 6 are the same either way.
    if (ASkinned) {
        const std::size_t count = positions.size() / 3;
        std::vector<std::uint8_t> joints(4 * count, 0);
        std::vector<float> jointWeights(4 * count, 0.0f);
        for (std::size_t v = 0; v < count; ++v) jointWeights[4 * v] = 1.0f;
        attributes += ",\"JOINTS_0\":" + number(w.AddIntegers(joints, TGltfWriter::UnsignedByte, "VEC4")) +
                      ",\"WEIGHTS_0\":" + number(w.AddFloats(jointWeights, "VEC4"));
        const int moveTimes = w.AddFloats({0, 2}, "SCALAR");
        const int moves = w.AddFloats({0, 0, 0, 2, 0, 0}, "VEC3");
        samplers += ",{\"input\":" + number(moveTimes) + ",\"output\":" + number(moves) + "}";
        channels += ",{\"sampler\":1,\"target\":{\"node\":1,\"path\":\"translation\"}}";
        w.Members["skins"] = "[{\"name\":\"CubeSkin\",\"joints\":[1]}]";
    }
    w.Members["scene"] = "0";
    w.Members["scenes"] = ASkinned ? "[{\"nodes\":[0,1]}]" : "[{\"nodes\":[0]}]";
    w.Members["nodes"] = ASkinned ? "[{\"name\":\"Cube\",\"mesh\":0,\"skin\":0},{\"name\":\"Bone\"}]"
                                  : "[{\"name\":\"Cube\",\"mesh\":0}]";
    // The targets list Stretch before Dent, matching the names in extras.
    w.Members["meshes"] = "[{\"name\":\"CubeMesh\",\"primitives\":[{\"attributes\":{" + attributes +
                          "},\"indices\":" + number(index) + ",\"targets\":[{\"POSITION\":" + number(stretched) +
                          "},{\"POSITION\":" + number(dent) +
                          "}]}],\"weights\":[0,0],\"extras\":{\"targetNames\":[\"Stretch\",\"Dent\"]}}]";
    w.Members["animations"] = "[{\"name\":\"Morph\",\"samplers\":[" + samplers + "],\"channels\":[" + channels + "]}]";
    return w;
}

} // namespace velodra::test
