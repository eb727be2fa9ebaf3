// Skins as the engine binds them: one armature per tree of nodes the skins' joints live in (a joint
// for every joint node and each of its ancestors, so that a joint's matrix is its whole glTF global
// transform), and per skin one mesh that holds the primitives of every node the skin deforms, its
// controller and its skin with one joint reference per glTF joint.
#include "defs/ModelDef.hpp"
#include "defs/SkeletonDefs.hpp"
#include "formats/gltf/GltfAxes.hpp"
#include "formats/gltf/GltfImportContext.hpp"
#include "formats/gltf/GltfMeshes.hpp"
#include "formats/gltf/GltfSkinWeights.hpp"
#include "platform/core/Format.hpp"

#include <algorithm>
#include <limits>
#include <numeric>

namespace velodra {

namespace {

// The engine keeps a joint's matrices per controller in sixteen slots.
constexpr std::size_t MaxSkins = 16;

// Labels skin ASkin for error messages with its index and glTF name.
std::string SkinPart(const TGltfContext& AContext, std::size_t ASkin) {
    return GltfPart("skin", ASkin, AContext.Doc.skins[ASkin].name);
}

// Climbs Parent links to the top node of ANode's tree. The climb ends because cycles were refused
// when the node graph was built.
int TopOf(const TGltfContext& AContext, int ANode) {
    while (AContext.Nodes[static_cast<std::size_t>(ANode)].Parent >= 0) ANode = AContext.Nodes[static_cast<std::size_t>(ANode)].Parent;
    return ANode;
}

// Skins that scene nodes with meshes use, checked and in index order.
std::vector<int> UsedSkins(TGltfContext& AContext) {
    const tinygltf::Model& doc = AContext.Doc;
    std::vector<bool> used(doc.skins.size(), false);
    for (std::size_t n = 0; n < doc.nodes.size(); ++n) {
        const tinygltf::Node& node = doc.nodes[n];
        // Only nodes in the scene that carry both a skin and a mesh count as using a skin.
        if (!AContext.Nodes[n].InScene || node.skin < 0 || node.mesh < 0) continue;
        if (static_cast<std::size_t>(node.skin) >= doc.skins.size())
            AContext.Fail(Format("%s names skin %d, which does not exist (%d skins)", GltfPart("node", n, node.name),
                                 node.skin, doc.skins.size()));
        used[static_cast<std::size_t>(node.skin)] = true;
    }
    std::vector<int> skins;
    for (std::size_t s = 0; s < used.size(); ++s) {
        if (!used[s]) continue;
        const std::vector<int>& joints = doc.skins[s].joints;
        // Each used skin must list at least one joint. Every joint must exist and be listed only
        // once.
        if (joints.empty()) AContext.Fail(SkinPart(AContext, s) + ": no joints");
        std::vector<bool> seen(doc.nodes.size(), false);
        for (const int joint : joints) {
            if (joint < 0 || static_cast<std::size_t>(joint) >= doc.nodes.size())
                AContext.Fail(Format("%s: joint node %d does not exist (%d nodes)", SkinPart(AContext, s), joint, doc.nodes.size()));
            if (seen[static_cast<std::size_t>(joint)])
                AContext.Fail(Format("%s lists node %d twice as a joint", SkinPart(AContext, s), joint));
            seen[static_cast<std::size_t>(joint)] = true;
        }
        skins.push_back(static_cast<int>(s));
    }
    // Counting happens after every used skin has been checked, so the skin limit is reported last.
    if (skins.size() > MaxSkins)
        AContext.Fail(Format("%d skins deform meshes; the engine binds at most %d", skins.size(), MaxSkins));
    return skins;
}

// The joints below AJoint for the joint nodes among ANode's children, depth first.
void AddChildJoints(TGltfContext& AContext, TArmatureDef* AArmature, int AArmatureIndex, int ANode, TJointDef* AJoint) {
    // Creates a joint for each child marked IsJoint, then recurses into it. IsJoint is set on
    // every ancestor of a joint node, so a child that is not marked has no joints below it and can
    // be skipped. Recursion depth is bounded by the node depth limit.
    for (const int child : AContext.Doc.nodes[static_cast<std::size_t>(ANode)].children) {
        TGltfNodeInfo& info = AContext.Nodes[static_cast<std::size_t>(child)];
        if (!info.IsJoint) continue;
        const TMatrix3D local = GltfNodeMatrix(AContext, child);
        auto* joint = new TJointDef(AArmature);
        joint->Id = AContext.Ids.MakeJoint(AContext.Doc.nodes[static_cast<std::size_t>(child)].name, Format("Joint%d", child));
        joint->Transform = local;
        AJoint->AddJoint(joint);
        info.Joint = joint;
        info.Armature = AArmatureIndex;
        AddChildJoints(AContext, AArmature, AArmatureIndex, child, joint);
    }
}

// Creates the joint for a tree's top node and records it on the node. It is not attached to
// anything here; the caller makes it the armature root or hangs it below a shared root.
TJointDef* MakeTreeRoot(TGltfContext& AContext, TArmatureDef* AArmature, int AArmatureIndex, int ANode) {
    const TMatrix3D local = GltfNodeMatrix(AContext, ANode);
    auto* joint = new TJointDef(AArmature);
    joint->Id = AContext.Ids.MakeJoint(AContext.Doc.nodes[static_cast<std::size_t>(ANode)].name, Format("Joint%d", ANode));
    joint->Transform = local;
    TGltfNodeInfo& info = AContext.Nodes[static_cast<std::size_t>(ANode)];
    info.Joint = joint;
    info.Armature = AArmatureIndex;
    return joint;
}

// Returns one matrix per joint, in the skin's joint order. Without an accessor, every matrix stays
// default-constructed.
std::vector<TMatrix3D> InverseBindMatrices(TGltfContext& AContext, std::size_t ASkin) {
    const tinygltf::Skin& skin = AContext.Doc.skins[ASkin];
    std::vector<TMatrix3D> matrices(skin.joints.size());
    if (skin.inverseBindMatrices < 0) return matrices;
    const TGltfAccessor accessor(AContext.Data, skin.inverseBindMatrices, SkinPart(AContext, ASkin) + " inverseBindMatrices");
    // The accessor must hold 16 floats per element, and at least one element per joint.
    accessor.Expect({16}, {TINYGLTF_COMPONENT_TYPE_FLOAT});
    if (accessor.Count() < skin.joints.size())
        accessor.Fail(Format("holds %d matrices for %d joints", accessor.Count(), skin.joints.size()));
    const std::vector<float> values = accessor.ReadFloats();
    for (std::size_t j = 0; j < matrices.size(); ++j) {
        float m[16];
        // Joint j's matrix is floats 16·j to 16·j+15; for example, joint 2 reads floats 32 to 47.
        std::copy_n(values.begin() + static_cast<std::ptrdiff_t>(16 * j), 16, m);
        // Any non-finite number fails, naming the joint.
        for (const float v : m)
            if (!std::isfinite(v)) accessor.Fail(Format("gives joint %d a matrix that is not finite", j));
        matrices[j] = GltfToEngineMatrix(m);
    }
    return matrices;
}

} // namespace

// Marks the joint nodes, groups skins whose joint trees overlap into shared armatures, then builds
// each armature's joint tree.
void BuildArmatures(TGltfContext& AContext) {
    const tinygltf::Model& doc = AContext.Doc;
    const std::vector<int> skins = UsedSkins(AContext);
    AContext.SkinArmature.assign(doc.skins.size(), -1);
    for (const int s : skins) {
        for (int node : doc.skins[static_cast<std::size_t>(s)].joints) {
            // Each joint node and its ancestors are marked IsJoint. The climb stops at a node
            // already marked, because its ancestors were marked when it was.
            for (; node >= 0 && !AContext.Nodes[static_cast<std::size_t>(node)].IsJoint; node = AContext.Nodes[static_cast<std::size_t>(node)].Parent)
                AContext.Nodes[static_cast<std::size_t>(node)].IsJoint = true;
        }
    }
    // Skins whose joints share a tree share an armature: union of trees, by their top nodes.
    std::vector<int> group(doc.nodes.size());
    // Starts a union-find over node indices, with every node its own group.
    std::iota(group.begin(), group.end(), 0);
    auto find = [&](int ANode) {
        while (group[static_cast<std::size_t>(ANode)] != ANode) ANode = group[static_cast<std::size_t>(ANode)] = group[static_cast<std::size_t>(group[static_cast<std::size_t>(ANode)])];
        return ANode;
    };
    for (const int s : skins) {
        const std::vector<int>& joints = doc.skins[static_cast<std::size_t>(s)].joints;
        const int first = find(TopOf(AContext, joints.front()));
        // All trees touched by a skin join the group of its first joint's tree. For example, skin
        // 0 in trees A and B and skin 1 in trees B and C end up in one group, and so in one
        // armature.
        for (const int joint : joints) group[static_cast<std::size_t>(find(TopOf(AContext, joint)))] = first;
    }
    std::vector<int> armatureOfGroup(doc.nodes.size(), -1);
    for (const int s : skins) {
        const tinygltf::Skin& skin = doc.skins[static_cast<std::size_t>(s)];
        // An armature is made for a group at the first skin that reaches it, in skin index order.
        int& armature = armatureOfGroup[static_cast<std::size_t>(find(TopOf(AContext, skin.joints.front())))];
        if (armature < 0) {
            armature = static_cast<int>(AContext.Armatures.size());
            auto* def = new TArmatureDef(AContext.Model);
            AContext.Model->AddArmature(def);
            // The Id is the skin's name plus "_Armature", or "Armature" when the skin is unnamed.
            def->Id = AContext.Ids.Make(skin.name.empty() ? std::string() : skin.name + "_Armature", "Armature");
            AContext.Armatures.push_back({def, nullptr, {}});
        }
        AContext.SkinArmature[static_cast<std::size_t>(s)] = armature;
        AContext.Armatures[static_cast<std::size_t>(armature)].Skins.push_back(s);
    }
    for (std::size_t a = 0; a < AContext.Armatures.size(); ++a) {
        TGltfArmature& armature = AContext.Armatures[a];
        // The armature's tree tops, gathered without repeats in the order they first appear.
        std::vector<int> tops;
        for (const int s : armature.Skins) {
            for (const int joint : doc.skins[static_cast<std::size_t>(s)].joints) {
                const int top = TopOf(AContext, joint);
                if (std::find(tops.begin(), tops.end(), top) == tops.end()) tops.push_back(top);
            }
        }
        const auto index = static_cast<int>(a);
        // With a single tree, its top node's joint is the armature root, so each joint's matrix
        // composes to the node's glTF global transform.
        if (tops.size() == 1) {
            armature.Root = MakeTreeRoot(AContext, armature.Def, index, tops.front());
            armature.Def->SetRoot(armature.Root);
            AddChildJoints(AContext, armature.Def, index, tops.front(), armature.Root);
        } else {
            // Joints of several trees hang below a root of their own that does not move.
            armature.Root = new TJointDef(armature.Def);
            armature.Root->Id = AContext.Ids.MakeJoint(armature.Def->Id + "_Root", "");
            armature.Def->SetRoot(armature.Root);
            for (const int top : tops) {
                TJointDef* joint = MakeTreeRoot(AContext, armature.Def, index, top);
                armature.Root->AddJoint(joint);
                AddChildJoints(AContext, armature.Def, index, top, joint);
            }
        }
    }
}

// Builds one mesh per used skin, with its controller, skin and joint references. The weights are
// filled while the vertices are decoded.
void BuildSkinnedMeshes(TGltfContext& AContext) {
    const tinygltf::Model& doc = AContext.Doc;
    // The nodes each skin deforms, in tree order.
    std::vector<std::vector<int>> skinned(doc.skins.size());
    // Walks depth first from the roots, in listed order, so each skin's nodes are gathered in tree
    // order.
    std::vector<int> pending(AContext.Roots.rbegin(), AContext.Roots.rend());
    while (!pending.empty()) {
        const int n = pending.back();
        pending.pop_back();
        const tinygltf::Node& node = doc.nodes[static_cast<std::size_t>(n)];
        // Every node reached here is in the scene, so its skin index was already range-checked by
        // UsedSkins.
        if (node.skin >= 0 && node.mesh >= 0) skinned[static_cast<std::size_t>(node.skin)].push_back(n);
        for (auto it = node.children.rbegin(); it != node.children.rend(); ++it) pending.push_back(*it);
    }
    for (const TGltfArmature& armature : AContext.Armatures) {
        for (const int s : armature.Skins) {
            const auto skinIndex = static_cast<std::size_t>(s);
            const tinygltf::Skin& skin = doc.skins[skinIndex];
            const std::vector<TMatrix3D> inverseBinds = InverseBindMatrices(AContext, skinIndex);

            // glTF ignores the transform of a skinned mesh's node: its vertices are placed by the
            // joints alone, so the skinned mesh sits at the model's root without a transform.
            auto* container = new TMeshDef(AContext.Model);
            AppendChild(*AContext.Model, container);
            container->Id = AContext.Ids.Make(skin.name.empty() ? std::string() : skin.name + "_Mesh", Format("Skin%d_Mesh", s));
            auto* controller = new TControllerDef(container);
            AContext.Model->AddController(controller);
            controller->Id = AContext.Ids.Make(container->Id + "_Controller", "");
            armature.Def->AddController(controller);
            auto* skinDef = new TSkinDef(controller);
            controller->SetSkin(skinDef);
            // The skin's skeleton is the armature root.
            skinDef->Skeletons.Add(new TJointRefDef(armature.Root, controller, true));
            std::vector<TJointRefDef*> references;
            // References follow the skin's joint order, so joint number j in the vertex data maps
            // to references[j].
            for (std::size_t j = 0; j < skin.joints.size(); ++j) {
                TJointRefDef* reference = skinDef->LinkJoint(AContext.Nodes[static_cast<std::size_t>(skin.joints[j])].Joint);
                reference->SetInvBindMatrix(inverseBinds[j]);
                references.push_back(reference);
            }

            // The primitive count across all of the skin's nodes decides the layout. A single
            // primitive is decoded into the container itself; more than one gives each primitive a
            // sub-mesh.
            std::size_t primitives = 0;
            for (const int n : skinned[skinIndex])
                primitives += doc.meshes[static_cast<std::size_t>(doc.nodes[static_cast<std::size_t>(n)].mesh)].primitives.size();
            // One primitive lies in the skinned mesh itself and the weights name its vertices; several
            // are its sub-meshes, whose index maps give each its own range of the numbers.
            std::int64_t firstVertex = 0;
            for (const int n : skinned[skinIndex]) {
                const tinygltf::Node& node = doc.nodes[static_cast<std::size_t>(n)];
                const tinygltf::Mesh& mesh = doc.meshes[static_cast<std::size_t>(node.mesh)];
                if (mesh.primitives.empty()) AContext.Fail(GltfPart("mesh", static_cast<std::size_t>(node.mesh), mesh.name) + ": no primitives");
                std::vector<TMeshDef*> nodePrimitives;
                for (std::size_t p = 0; p < mesh.primitives.size(); ++p) {
                    TMeshDef* target = container;
                    if (primitives > 1) {
                        target = new TMeshDef(container);
                        AppendChild(*container, target);
                        target->Id = AContext.Ids.Make(Format("%s_%d", node.name.empty() ? Format("Node%d", n) : node.name, p), "");
                    }
                    // The weights go to the joints' lists while the vertices are being written.
                    std::int64_t count = 0;
                    // DecodePrimitive calls this factory with the primitive's reader and split.
                    // The factory records the vertex count and hands the weights a writer that
                    // numbers vertices from firstVertex on. If the factory is never called, count
                    // stays 0.
                    TGltfSkinSink sink{skin.joints.size(), [&](const TGltfInfluenceReader& AReader, std::size_t ASplit) {
                        count = static_cast<std::int64_t>(AReader.Vertices());
                        // Skin-wide vertex numbers must fit in int32. For example, a firstVertex
                        // of 2^31−10 plus 20 vertices fails.
                        if (firstVertex + count > std::numeric_limits<std::int32_t>::max())
                            AContext.Fail(SkinPart(AContext, skinIndex) + ": more than 2^31 skinned vertices");
                        return std::make_unique<TGltfSkinWeights>(AReader, references, static_cast<std::int32_t>(firstVertex), ASplit);
                    }};
                    DecodePrimitive(AContext, node.mesh, static_cast<int>(p), *target, &sink);
                    if (primitives > 1) {
                        // Maps the skin-wide number firstVertex+v to the sub-mesh's local vertex
                        // v. For example, after a first primitive of 100 vertices, the second's
                        // local vertex 0 is skin vertex 100.
                        target->VertexIndexMap.Reserve(static_cast<std::size_t>(count));
                        for (std::int64_t v = 0; v < count; ++v)
                            target->VertexIndexMap.AddIndex(static_cast<std::uint32_t>(firstVertex + v), static_cast<std::uint32_t>(v));
                    }
                    // Advancing by each primitive's count gives every primitive its own range of
                    // numbers.
                    firstVertex += count;
                    nodePrimitives.push_back(target);
                }
                // Morph weights are placed per node, over all of its primitive definitions.
                PlaceNodeMorphWeights(AContext, n, nodePrimitives);
            }
        }
    }
}

} // namespace velodra
