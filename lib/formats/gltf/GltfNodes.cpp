// The node graph (parents, cycles, depth, the scene) and the model's transform tree built from it.
#include "defs/ModelDef.hpp"
#include "defs/SceneObjectDefs.hpp"
#include "defs/SkeletonDefs.hpp"
#include "formats/gltf/GltfAxes.hpp"
#include "formats/gltf/GltfImportContext.hpp"
#include "formats/gltf/GltfMeshes.hpp"
#include "platform/core/Format.hpp"

namespace velodra {

namespace {

// Definitions own their children and free them recursively, and documents nest a level or two per
// node: a tree deeper than this is refused (real skeletons are a few dozen levels deep).
constexpr int MaxNodeDepth = 512;

// Labels node ANode for error messages with its index and glTF name, through GltfPart.
std::string NodePart(const TGltfContext& AContext, std::size_t ANode) {
    return GltfPart("node", ANode, AContext.Doc.nodes[ANode].name);
}

// Sets each node's Parent from the child lists of every node. A negative Parent means the node has
// no parent yet. A child index must exist, must not be the listing node itself, and may be claimed
// only once. The same parent listing a child twice also fails: for example, node 2 with children
// [3, 3] reports parents 2 and 2.
void CheckParents(TGltfContext& AContext) {
    const auto& nodes = AContext.Doc.nodes;
    for (std::size_t p = 0; p < nodes.size(); ++p) {
        for (const int child : nodes[p].children) {
            if (child < 0 || static_cast<std::size_t>(child) >= nodes.size())
                AContext.Fail(Format("%s lists child %d, which does not exist (%d nodes)", NodePart(AContext, p), child,
                                     nodes.size()));
            // The range check above comes before the child index is used on Nodes.
            TGltfNodeInfo& info = AContext.Nodes[static_cast<std::size_t>(child)];
            if (static_cast<std::size_t>(child) == p)
                AContext.Fail(Format("%s lists itself as its child (the node tree has a cycle)", NodePart(AContext, p)));
            // A Parent already set means an earlier list claimed this child.
            if (info.Parent >= 0)
                AContext.Fail(Format("%s has two parents, nodes %d and %d (glTF nodes form a tree)",
                                     NodePart(AContext, static_cast<std::size_t>(child)), info.Parent, p));
            info.Parent = static_cast<int>(p);
        }
    }
}

// With one parent per node, a node whose way up never reaches a root lies on a cycle. Each node is
// walked once.
void CheckCyclesAndDepth(TGltfContext& AContext) {
    // Each walk climbs from a node through its parents until it reaches a root or a node seen
    // before. Marks cost a byte per node, so each node is climbed through only once over the whole
    // loop.
    std::vector<std::uint8_t> state(AContext.Nodes.size(), 0); // 0 new, 1 on the current way up, 2 done
    std::vector<int> way;
    for (std::size_t start = 0; start < AContext.Nodes.size(); ++start) {
        way.clear();
        int node = static_cast<int>(start);
        // The walk stops at a root (Parent < 0) or at the first node already marked 1 or 2.
        while (node >= 0 && state[static_cast<std::size_t>(node)] == 0) {
            state[static_cast<std::size_t>(node)] = 1;
            way.push_back(node);
            node = AContext.Nodes[static_cast<std::size_t>(node)].Parent;
        }
        // Stopping on a node marked 1 means the walk came back to its own path. For example, with
        // parents 0→1 and 1→0, the walk starting at 0 marks 0 and then 1, then meets 0 again.
        if (node >= 0 && state[static_cast<std::size_t>(node)] == 1)
            AContext.Fail(Format("the node tree has a cycle through %s", NodePart(AContext, static_cast<std::size_t>(node))));
        // Depth continues from a node finished earlier, or starts at 0 for a root. For example,
        // with C→B→R and R already done at depth 0, the walk holds [C, B] and depth starts at 1.
        int depth = node >= 0 ? AContext.Nodes[static_cast<std::size_t>(node)].Depth + 1 : 0;
        // The path is stored bottom up, so reading it backwards hands out depths top down. In the
        // example, B gets 1 and C gets 2.
        for (auto it = way.rbegin(); it != way.rend(); ++it, ++depth) {
            if (depth > MaxNodeDepth)
                AContext.Fail(Format("%s lies %d levels deep; at most %d are supported",
                                     NodePart(AContext, static_cast<std::size_t>(*it)), depth, MaxNodeDepth));
            AContext.Nodes[static_cast<std::size_t>(*it)].Depth = depth;
            // Marking a node done lets later walks stop here and reuse its depth.
            state[static_cast<std::size_t>(*it)] = 2;
        }
    }
}

// Fills Roots with the nodes shown and marks everything below them InScene.
void ChooseScene(TGltfContext& AContext) {
    const tinygltf::Model& doc = AContext.Doc;
    int scene = doc.defaultScene;
    // defaultScene is only range-checked upward here; a negative value means the document names no
    // default.
    if (scene >= static_cast<int>(doc.scenes.size()))
        AContext.Fail(Format("the default scene %d does not exist (%d scenes)", scene, doc.scenes.size()));
    // Without a default scene, scene 0 is used if there are any scenes.
    if (scene < 0 && !doc.scenes.empty()) scene = 0;
    if (scene < 0) {
        // No scenes: every root node is shown.
        for (std::size_t n = 0; n < AContext.Nodes.size(); ++n)
            if (AContext.Nodes[n].Parent < 0) AContext.Roots.push_back(static_cast<int>(n));
    } else {
        const tinygltf::Scene& chosen = doc.scenes[static_cast<std::size_t>(scene)];
        const std::string where = GltfPart("scene", static_cast<std::size_t>(scene), chosen.name);
        std::vector<bool> listed(AContext.Nodes.size(), false);
        // A scene's roots must exist, must have no parent, and must appear only once. This keeps
        // the traversal below from reaching a node twice.
        for (const int root : chosen.nodes) {
            if (root < 0 || static_cast<std::size_t>(root) >= AContext.Nodes.size())
                AContext.Fail(Format("%s lists node %d, which does not exist (%d nodes)", where, root, AContext.Nodes.size()));
            const auto index = static_cast<std::size_t>(root);
            if (AContext.Nodes[index].Parent >= 0)
                AContext.Fail(Format("%s lists %s, which is a child of node %d (scenes list root nodes)", where,
                                     NodePart(AContext, index), AContext.Nodes[index].Parent));
            if (listed[index]) AContext.Fail(Format("%s lists %s twice", where, NodePart(AContext, index)));
            listed[index] = true;
            AContext.Roots.push_back(root);
        }
    }
    // Roots are pushed reversed, so they pop in their listed order. The walk ends because the
    // graph was already checked to be a tree without cycles.
    std::vector<int> pending(AContext.Roots.rbegin(), AContext.Roots.rend());
    while (!pending.empty()) {
        const auto node = static_cast<std::size_t>(pending.back());
        pending.pop_back();
        AContext.Nodes[node].InScene = true;
        // Child indices were range-checked by CheckParents.
        for (const int child : doc.nodes[node].children) pending.push_back(child);
    }
}

// Reads one number as a float through GltfFloat, with AWhat naming it in any failure.
float Component(const TGltfContext& AContext, const std::vector<double>& AValues, std::size_t AIndex,
                const std::string& AWhat) {
    return GltfFloat(AContext, AValues[AIndex], AWhat);
}

// The segment that carries the objects hanging below a joint: the model moves its content to the
// joint once the armature exists.
TTransformDef* SegmentOf(TGltfContext& AContext, std::vector<TSegmentDef*>& ASegments, std::size_t AJointNode) {
    // Creates at most one segment per joint node and caches it by node index. Its Id is the
    // joint's Id plus "_Seg", and it always hangs from the model root. The node's Joint must
    // already be set by the armature build.
    TSegmentDef*& segment = ASegments[AJointNode];
    if (!segment) {
        const TJointDef* joint = AContext.Nodes[AJointNode].Joint;
        segment = new TSegmentDef(AContext.Model);
        segment->Id = joint->Id + "_Seg";
        segment->ReferenceId = joint->Id;
        AppendChild(*AContext.Model, segment);
    }
    return segment;
}

// Only the upper bound is checked; a negative mesh means the node has no mesh.
void CheckMeshIndex(const TGltfContext& AContext, std::size_t ANode) {
    const int mesh = AContext.Doc.nodes[ANode].mesh;
    if (mesh >= static_cast<int>(AContext.Doc.meshes.size()))
        AContext.Fail(Format("%s names mesh %d, which does not exist (%d meshes)", NodePart(AContext, ANode), mesh,
                             AContext.Doc.meshes.size()));
}

// The definitions holding a node's primitives: its own, or its sub-meshes (asked before the node's
// child nodes are added below it).
std::vector<TMeshDef*> PrimitiveDefs(TMeshDef& ANodeMesh) {
    // Sub-meshes exist when the node mesh holds several primitives; otherwise the node mesh itself
    // holds the single one.
    std::vector<TMeshDef*> defs;
    ANodeMesh.ForEachChildMesh([&](TMeshDef& AChild) { defs.push_back(&AChild); });
    if (defs.empty()) defs.push_back(&ANodeMesh);
    return defs;
}

} // namespace

// Adds to the parent's existing child list if it has one; otherwise AddChild is used.
void AppendChild(TTransformDef& AParent, TTransformDef* AChild) {
    if (AParent.Children()) AParent.Children()->Add(AChild);
    else AParent.AddChild(AChild);
}

// A node's matrix, when given, takes precedence over translation, rotation and scale. It must hold
// exactly 16 numbers and passes through GltfToEngineMatrix.
TMatrix3D GltfNodeMatrix(const TGltfContext& AContext, int ANode) {
    const tinygltf::Node& node = AContext.Doc.nodes[static_cast<std::size_t>(ANode)];
    const std::string where = NodePart(AContext, static_cast<std::size_t>(ANode));
    if (!node.matrix.empty()) {
        if (node.matrix.size() != 16) AContext.Fail(Format("%s: a matrix of %d numbers (16 expected)", where, node.matrix.size()));
        float values[16];
        for (std::size_t i = 0; i < 16; ++i) values[i] = Component(AContext, node.matrix, i, where + " matrix");
        return GltfToEngineMatrix(values);
    }
    // Returns whether the part is present. A present part of the wrong length fails; for example,
    // scale [2, 2] reports "scale of 2 numbers (3 expected)".
    auto check = [&](const std::vector<double>& AValues, std::size_t ACount, const char* AName) {
        if (!AValues.empty() && AValues.size() != ACount)
            AContext.Fail(Format("%s: %s of %d numbers (%d expected)", where, AName, AValues.size(), ACount));
        return !AValues.empty();
    };
    TPoint3D translation;
    TQuaternion3D rotation;
    // Parts that are absent keep the defaults: no translation, the default rotation, and unit
    // scale.
    TPoint3D scale(1.0f, 1.0f, 1.0f);
    if (check(node.translation, 3, "translation")) {
        const auto& t = node.translation;
        translation = GltfToEnginePoint(Component(AContext, t, 0, where + " translation"),
                                        Component(AContext, t, 1, where + " translation"),
                                        Component(AContext, t, 2, where + " translation"));
    }
    if (check(node.rotation, 4, "rotation")) {
        const auto& r = node.rotation;
        rotation = GltfToEngineRotation(Component(AContext, r, 0, where + " rotation"), Component(AContext, r, 1, where + " rotation"),
                                        Component(AContext, r, 2, where + " rotation"), Component(AContext, r, 3, where + " rotation"));
    }
    if (check(node.scale, 3, "scale")) {
        const auto& s = node.scale;
        scale = {Component(AContext, s, 0, where + " scale"), Component(AContext, s, 1, where + " scale"),
                 Component(AContext, s, 2, where + " scale")};
    }
    return EngineLocalMatrix(translation, rotation, scale);
}

// The order is required. Nodes is reset before parents are recorded, and the cycle walk reads
// Parent. ChooseScene's traversal runs only after cycles are refused, since it would not end on a
// cycle.
void BuildNodeGraph(TGltfContext& AContext) {
    AContext.Nodes.assign(AContext.Doc.nodes.size(), {});
    CheckParents(AContext);
    CheckCyclesAndDepth(AContext);
    ChooseScene(AContext);
}

// Needs the armatures built first, because it reads IsJoint and Joint.
void BuildNodeTree(TGltfContext& AContext) {
    const auto& nodes = AContext.Doc.nodes;
    // Per node index, the lazily made segment of a joint node.
    std::vector<TSegmentDef*> segments(nodes.size(), nullptr);
    // Parents before children, each child list in its order.
    std::vector<int> pending(AContext.Roots.rbegin(), AContext.Roots.rend());
    while (!pending.empty()) {
        const auto n = static_cast<std::size_t>(pending.back());
        pending.pop_back();
        const tinygltf::Node& node = nodes[n];
        // Children are pushed reversed so they pop in their listed order, after their parent.
        for (auto it = node.children.rbegin(); it != node.children.rend(); ++it) pending.push_back(*it);
        CheckMeshIndex(AContext, n);
        TGltfNodeInfo& info = AContext.Nodes[n];
        // Meshes with a skin are left out here and go to the skinned meshes instead.
        const bool rigidMesh = node.mesh >= 0 && node.skin < 0;
        // A joint node gets no definition of its own, because its transform lives in the armature.
        if (info.IsJoint) {
            // A mesh on a joint node follows the joint, from the joint's segment.
            if (!rigidMesh) continue;
            // The mesh sits at the segment's origin, so it takes the joint's placement unchanged.
            const TMatrix3D identity;
            auto* mesh = new TMeshDef(SegmentOf(AContext, segments, n));
            // The Id is the joint's Id plus "_Mesh", made unique by Ids.
            mesh->Id = AContext.Ids.Make(info.Joint->Id + "_Mesh", "");
            mesh->Transform = identity;
            AppendChild(*segments[n], mesh);
            AddNodeMesh(AContext, node.mesh, *mesh);
            PlaceNodeMorphWeights(AContext, static_cast<int>(n), PrimitiveDefs(*mesh));
            continue;
        }
        // The parent is the model root for a root node, a joint parent's segment, or else the
        // parent's own definition. That definition is already set because parents are handled
        // before their children.
        TTransformDef* parent = AContext.Model;
        if (info.Parent >= 0) {
            const TGltfNodeInfo& parentInfo = AContext.Nodes[static_cast<std::size_t>(info.Parent)];
            parent = parentInfo.IsJoint ? SegmentOf(AContext, segments, static_cast<std::size_t>(info.Parent)) : parentInfo.Def;
        }
        // This reads the node's local matrix; any fault in it fails here, before the definition is
        // created.
        const TMatrix3D local = GltfNodeMatrix(AContext, static_cast<int>(n));
        auto* def = new TMeshDef(parent);
        // An unnamed node falls back to "Node" plus its index, for example Node7.
        def->Id = AContext.Ids.Make(node.name, Format("Node%d", n));
        def->Transform = local;
        AppendChild(*parent, def);
        // The definition is kept so that this node's children attach below it.
        info.Def = def;
        if (rigidMesh) {
            AddNodeMesh(AContext, node.mesh, *def);
            PlaceNodeMorphWeights(AContext, static_cast<int>(n), PrimitiveDefs(*def));
        }
    }
}

} // namespace velodra
