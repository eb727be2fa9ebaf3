/*
 * Builds the demonstration's model definition in code: Build makes the model and then calls the
 * helpers in a fixed order, each adding its new definitions to the model passed in. The mesh comes
 * first because the material and the skin controller attach to it, and AddSkinAnimation needs the
 * armature that AddArmatureAndController returns to find its joints. The tables in the anonymous
 * namespace hold the quad corners, the weight each joint gives each quad, and the keys of each
 * animation stage.
 */
#include "UserModelBuilder.hpp"

#include "defs/AnimationDefs.hpp"
#include "defs/Interpolators.hpp"
#include "formats/vdm/Loader.hpp"

namespace velodra {

namespace {

// Three quads: the unit square around the origin, a 1 x 0.75 strip below it and a 0.75 x 0.75
// square left of the strip; each runs counter-clockwise seen from +Z.
const std::vector<float> QuadPoints = {
    -0.5f, -0.5f, 0, 0.5f,  -0.5f, 0, 0.5f,   0.5f,   0, -0.5f, 0.5f,   0,
    -0.5f, -1.5f, 0, 0.5f,  -1.5f, 0, 0.5f,   -0.75f, 0, -0.5f, -0.75f, 0,
    -1.5f, -1.5f, 0, -0.75f, -1.5f, 0, -0.75f, -0.75f, 0, -1.5f, -0.75f, 0,
};

// Weights per joint for points 0-3, 4-7 and 8-11. Points 4-7 sum to 1.25 on purpose: the skin check
// reports them but passes, because it ends on point 11.
struct TJointWeights {
    const char* Joint;
    // Quad[i] is this joint's weight for points 4*i to 4*i+3.
    float Quad[3];
};
constexpr TJointWeights SkinWeights[] = {
    {"SkeletonRoot", {0.75f, 0.25f, 0.0f}},
    {"Bone1", {0.25f, 0.75f, 0.25f}},
    {"Bone2", {0.0f, 0.25f, 0.75f}},
};

// Text for the non-zero codes of CheckMeshVerticesToBeAttachedCorrectly; any code outside 1-6
// falls to the default.
const char* SkinCheckMessage(std::int32_t ACode) {
    switch (ACode) {
    case 1: return "skin vertex not attached";
    case 2: return "skin vertex not attached completely, meaning that total weight value is not equal to 1.0";
    case 3: return "no mesh linked";
    case 4: return "mesh vertex list is empty";
    case 5: return "no skeleton root found";
    case 6: return "no joints linked";
    default: return "unexpected failure";
    }
}

// One animation stage: the joint it drives, the property path its interpolator writes, and three
// keys taken at KeyTimes.
struct TStageRow {
    const char* StageId;
    const char* JointId;
    const char* InterpolatorId;
    const char* Path;
    TPoint3D Keys[3];
};

const TStageRow AnimationStages[] = {
    {"RootBoneStage", "SkeletonRoot", "RootBonePosition", "Position.Point", {{0, 0, 0}, {0, -0.75f, 0}, {0, -1, 0}}},
    {"Bone1Stage", "Bone1", "Bone1Rotation", "RotationAngle.Point", {{0, 0, 0}, {0, 90, 0}, {0, 180, 0}}},
    {"Bone2Stage", "Bone2", "Bone2Rotation", "RotationAngle.Point", {{0, 0, 0}, {0, 0, -90}, {0, 0, -180}}},
};
constexpr float KeyTimes[3] = {0.0f, 0.75f, 1.0f};

} // namespace

std::unique_ptr<TModelDef> TUserModelBuilder::Build() {
    // Owned here until it is complete, so that a failing step frees everything built so far.
    auto model = std::make_unique<TModelDef>(nullptr, nullptr);
    model->Id = "CustomModel1";
    TMeshDef* mesh = BuildMesh(model.get());
    mesh->CalcTextureCoordinates();
    mesh->CalcTangentBinormals(false);
    AddMaterial(model.get(), mesh, "CustomMaterial1", "brick-c.jpg");
    TArmatureDef* armature = AddArmatureAndController(model.get(), mesh);
    AddSkinAnimation(model.get(), armature);
    return model;
}

TVertexID TUserModelBuilder::MakeVertexId(std::int32_t APosition, std::int32_t ANormal, std::int32_t ATangent,
                                          std::int32_t AColor) {
    // The braces zero every field, so only the ones set below carry values; the vertex takes one
    // colour index.
    TVertexID id{};
    id.Binormal = 0;
    id.Position = APosition;
    id.Normal = ANormal;
    id.Tangent = ATangent;
    id.Colors.Count = 1;
    id.Colors.Indices[0] = AColor;
    return id;
}

TMeshDef* TUserModelBuilder::BuildMesh(TModelDef* AModel) {
    auto* mesh = new TMeshDef(AModel);
    mesh->Id = "CustomMesh1";
    mesh->FaceOrientation = TFaceOrientation::TwoFace;
    AModel->AddMesh(mesh);

    // The cache lives only here; the unique pointer frees it on every way out.
    auto cache = std::make_unique<TVertexCache>(0xFFFF);
    cache->UseBuffersAsArray = true;
    cache->SetPositionSource(QuadPoints);
    cache->SetNormalSource({1, 0, 0});
    // Three four-component colours, (1,0,0,1), (0,1,0,1) and (0,0,1,1); each corner gets its
    // quad's number as colour index, so each quad takes one of them. All corners share normal
    // index 0, the single normal above.
    cache->SetColorSource(0, {1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1});
    std::int32_t offset = 0;
    for (std::int32_t quad = 0; quad < 3; ++quad) {
        TPolygonID polygon;
        // Corner positions are 4 * quad + corner: quad 1 takes points 4 to 7 of QuadPoints.
        for (std::int32_t corner = 0; corner < 4; ++corner) polygon.push_back(MakeVertexId(4 * quad + corner, 0, 0, quad));
        // AddPolygon returns the offset the next polygon starts at, which is fed back in for the
        // next quad.
        offset = cache->AddPolygon(offset, polygon, cache->Vertices, cache->Indices, TVertexOrder::CCW);
    }
    // Both steps read the cache, so they must come before the function returns and the unique
    // pointer frees it.
    TVelodraLoader::LoadDefFromData(mesh, cache.get());
    mesh->AddVertexIndexMap(cache->IndexMap, 0);
    return mesh;
}

TMaterialDef* TUserModelBuilder::AddMaterial(TModelDef* AModel, TMeshDef* AMesh, const std::string& AId,
                                             const std::string& AFileName) {
    auto* material = new TMaterialDef(AModel, AId);
    material->Kind = TMaterialDefKind::mkLambert;
    // The asset stays in a unique pointer while ImportFromFile runs, so a failing import frees it;
    // only then is it released to AddTexture.
    auto asset = std::make_unique<TVelodraTextureAsset>(nullptr);
    asset->ImportFromFile(AFileName, 0);
    material->AddTexture(TColorChannelDef::Diffuse, asset.release(), true);
    AMesh->SetMaterialReference(material);
    return material;
}

TArmatureDef* TUserModelBuilder::AddArmatureAndController(TModelDef* AModel, TMeshDef* AMesh) {
    auto* armature = new TArmatureDef(AModel);
    armature->Id = "Armature1";
    AModel->AddArmature(armature);

    auto* root = new TJointDef(armature);
    root->Id = "SkeletonRoot";
    armature->SetRoot(root);
    auto* bone1 = new TJointDef(armature);
    bone1->Id = "Bone1";
    bone1->Transform = TMatrix3D::CreateTranslation({0, -1, 0});
    root->AddJoint(bone1);
    auto* bone2 = new TJointDef(armature);
    bone2->Id = "Bone2";
    bone2->Transform = TMatrix3D::CreateTranslation({-1, 0, 0});
    bone1->AddJoint(bone2);

    auto* controller = new TControllerDef(AMesh);
    controller->Id = "CustomMesh1Controller";
    AModel->AddController(controller);
    armature->AddController(controller);
    auto* skin = new TSkinDef(controller);
    controller->SetSkin(skin);
    skin->Skeletons.Add(new TJointRefDef(root, controller, true));

    for (const TJointWeights& row : SkinWeights) {
        // The joint is found by the table's Id, so the names in SkinWeights must match the Ids set
        // above. The lists are cleared first so that each joint ends with exactly twelve entries.
        TJointRefDef* ref = skin->LinkJoint(armature->FindJointById(row.Joint));
        ref->Weights.clear();
        ref->Indices.clear();
        for (std::int32_t point = 0; point < 12; ++point) {
            ref->Indices.push_back(point);
            // point / 4 picks the quad: point 9 takes Quad[2].
            ref->Weights.push_back(row.Quad[point / 4]);
        }
    }

    const std::int32_t code = skin->CheckMeshVerticesToBeAttachedCorrectly(0.1f);
    // Any non-zero code aborts Build, and the model's unique pointer there frees what was made.
    if (code != 0) throw Exception(SkinCheckMessage(code));
    return armature;
}

TAnimationDef* TUserModelBuilder::AddSkinAnimation(TModelDef* AModel, TArmatureDef* AArmature) {
    auto* animation = new TAnimationDef(AModel);
    animation->Id = "CustomAnimation1";
    AModel->AddAnimation(animation);
    TJointDef* root = AArmature->Root();
    for (const TStageRow& row : AnimationStages) {
        auto* stage = new TAnimationStageDef(animation);
        stage->Id = row.StageId;
        // The root is matched on its own Id; the other joints are looked up through
        // root->FindJointById.
        stage->SetReference(root->Id == row.JointId ? root : root->FindJointById(row.JointId));
        animation->AddStage(stage);
        auto* interpolator = new TPoint3DInterpolatorDef(stage);
        interpolator->Id = row.InterpolatorId;
        stage->AddInterpolator(interpolator);
        interpolator->Path = row.Path;
        interpolator->Loop = true;
        interpolator->Duration = 3.0f;
        // Linear between keys: Bone1's second angle component goes from 0 to 90 at 0.75 and to 180
        // at 1.0, and the root's position falls to y -0.75 and then to -1.
        for (int k = 0; k < 3; ++k) interpolator->AddKey(KeyTimes[k], row.Keys[k], TInterpolationType::Linear);
    }
    return animation;
}

} // namespace velodra
