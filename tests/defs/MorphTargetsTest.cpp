// The document form of morph targets: a mesh's dense and sparse targets and weights come back from
// text as they were written, and documents whose arrays do not fit the mesh's vertices are refused
// with a message naming the mesh and the target, before they claim memory.
#include "defs/MeshDef.hpp"
#include "platform/TestSupport.hpp"
#include "platform/json/JsonText.hpp"

#include <gtest/gtest.h>

namespace velodra {
namespace {

using test::MessageOf;

// The dense target has 9 numbers per array, three for each of the triangle mesh's 3 vertices. The
// sparse target lists vertices 0 and 2, so its tangents hold 2 × 3 = 6 numbers. The two default
// weights match the two targets.
TMorphTargets SomeTargets() {
    TMorphTargets morph;
    TMorphTargetDef dense;
    dense.Name = "Smile";
    dense.Positions = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    dense.Normals = {0.5f, 0, 0, 0, 0.25f, 0, 0, 0, -1};
    TMorphTargetDef sparse;
    sparse.Sparse = true;
    sparse.Vertices = {0, 2};
    sparse.Tangents = {1, 0, 0, 0, 0, 1};
    morph.Targets = {dense, sparse};
    morph.DefaultWeights = {0.25f, 1};
    return morph;
}

// The targets pass through text, not only through the document, before being read into a fresh
// mesh with no parent, and they must compare equal as a whole.
TEST(MorphTargetsJson, TargetsAndWeightsComeBackFromText) {
    TMeshDef mesh;
    mesh.Id = "Face";
    mesh.AddPolygon(std::vector<TPoint3D>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    mesh.MorphTargets = SomeTargets();
    TJSONDocument document;
    document.SetRoot(mesh.ToJSON(document));
    const TJSONDocument text = TJSONDocument::Parse(ToJSONText(document.Root()));
    TMeshDef read;
    read.FromJSON(nullptr, text.Root());
    EXPECT_EQ(read.MorphTargets, mesh.MorphTargets);

    // A mesh without targets writes none and reads none.
    TMeshDef plain;
    plain.AddPolygon(std::vector<TPoint3D>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    TJSONDocument plainDocument;
    plainDocument.SetRoot(plain.ToJSON(plainDocument));
    EXPECT_EQ(plainDocument.Root().Find("MorphTargets"), nullptr);
}

// Each message is worked out from the three-vertex mesh. A dense array needs 3 × 3 = 9 numbers. A
// sparse list may hold at most 3 vertices, each below 3 and each above the one before. Weights may
// not outnumber targets.
TEST(MorphTargetsJson, ArraysThatDoNotFitTheVerticesAreRefused) {
    const struct {
        const char* Name;
        const char* Targets;
        const char* Message;
    } cases[] = {
        {"ShortDenseArray", R"({"Weights":[0],"Targets":[{"Name":"A","Positions":[1,2,3]}]})",
         "mesh \"Face\" morph targets: target 0: 3 numbers of Positions, 9 expected"},
        {"MoreListedThanVertices", R"({"Targets":[{"Vertices":[0,1,2,0],"Positions":[0,0,0,0,0,0,0,0,0,0,0,0]}]})",
         "mesh \"Face\" morph targets: target 0: 4 listed vertices, the mesh has 3"},
        {"ListedVertexOutside", R"({"Targets":[{"Vertices":[3],"Positions":[0,0,1]}]})",
         "mesh \"Face\" morph targets: target 0: listed vertex 0 names no vertex of the mesh's 3"},
        {"ListedVerticesDescending", R"({"Targets":[{"Name":"B","Vertices":[2,1],"Positions":[0,0,1,0,0,1]}]})",
         "mesh \"Face\" morph target 0 (\"B\"): listed vertex 1 is 1 (vertices ascending, below the mesh's 3)"},
        {"NotANumber", R"({"Targets":[{"Vertices":[1],"Normals":[0,"x",1]}]})",
         "mesh \"Face\" morph targets: target 0: \"Normals\" item 1 is not a finite number"},
        {"MoreWeightsThanTargets", R"({"Weights":[1,1],"Targets":[{}]})", "mesh \"Face\": 2 morph weights for 1 morph targets"},
        {"NoTargets", R"({"Weights":[]})", "mesh \"Face\" morph targets: no \"Targets\" array"},
    };
    TMeshDef mesh;
    mesh.Id = "Face";
    mesh.AddPolygon(std::vector<TPoint3D>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    TJSONDocument document;
    document.SetRoot(mesh.ToJSON(document));
    const std::string text = ToJSONText(document.Root());
    for (const auto& c : cases) {
        // The written mesh text ends with the object's closing brace. Dropping that brace and
        // appending the bad MorphTargets member before a new one gives a document that differs
        // from a valid mesh only in that member.
        const std::string damaged = text.substr(0, text.size() - 1) + ",\"MorphTargets\":" + c.Targets + "}";
        const TJSONDocument parsed = TJSONDocument::Parse(damaged);
        TMeshDef read;
        // MessageOf runs the reader and yields the message of what it throws, which is compared
        // whole.
        EXPECT_EQ(MessageOf([&] { read.FromJSON(nullptr, parsed.Root()); }), c.Message) << c.Name;
    }
}

} // namespace
} // namespace velodra
