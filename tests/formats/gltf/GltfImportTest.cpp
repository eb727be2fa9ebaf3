// The definitions a glTF import gives: the glTF conventions turned into the engine's (worked out by
// hand against the engine's own matrices and quaternions), the skinned strip's nodes, mesh, skin,
// material and animation read from a ".gltf" with an embedded buffer and from a ".glb", and the
// same definitions after a round trip through a ".vdm" package.
#include "formats/gltf/GltfWriter.hpp"

#include "defs/AnimationDefs.hpp"
#include "defs/AssetsManager.hpp"
#include "defs/MaterialDefs.hpp"
#include "defs/ModelDef.hpp"
#include "defs/SkeletonDefs.hpp"
#include "formats/gltf/GltfAxes.hpp"
#include "formats/gltf/GltfImporter.hpp"
#include "formats/vdm/Loader.hpp"
#include "formats/vdm/VdmExporter.hpp"
#include "platform/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace velodra {
namespace {

using test::TGltfWriter;

std::span<const std::uint8_t> Bytes(const std::string& AText) {
    return {reinterpret_cast<const std::uint8_t*>(AText.data()), AText.size()};
}

bool Near(const TPoint3D& A, const TPoint3D& B, float ATolerance = 1e-6f) {
    return std::fabs(A.X - B.X) <= ATolerance && std::fabs(A.Y - B.Y) <= ATolerance && std::fabs(A.Z - B.Z) <= ATolerance;
}

bool Near(const TMatrix3D& A, const TMatrix3D& B, float ATolerance = 1e-6f) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::fabs(A(r, c) - B(r, c)) > ATolerance) return false;
    return true;
}

::testing::AssertionResult SamePoints(const std::vector<TPoint3D>& AActual, const std::vector<TPoint3D>& AExpected) {
    if (AActual.size() != AExpected.size())
        return ::testing::AssertionFailure() << AActual.size() << " points, " << AExpected.size() << " expected";
    for (std::size_t i = 0; i < AActual.size(); ++i)
        if (!Near(AActual[i], AExpected[i]))
            return ::testing::AssertionFailure() << "point " << i << " is (" << AActual[i].X << ", " << AActual[i].Y << ", "
                                                 << AActual[i].Z << ")";
    return ::testing::AssertionSuccess();
}

// --- conventions ----------------------------------------------------------------------------------

TEST(GltfAxes, AQuarterTurnAboutZTurnsTheSameWayInBothFrames) {
    // glTF: 90 degrees about +Z takes (1, 0, 0) to (0, 1, 0). In the engine's frame those points
    // are (1, 0, 0) and (0, -1, 0), and the turned quaternion (0, 0, -s, c) must map one to the
    // other through the engine's own row-vector matrix.
    const float s = std::sqrt(0.5f);
    const TQuaternion3D turned = GltfToEngineRotation(0, 0, s, s);
    EXPECT_FLOAT_EQ(turned.Z, -s);
    EXPECT_TRUE(Near(GltfToEnginePoint(1, 0, 0) * turned.ToMatrix(), GltfToEnginePoint(0, 1, 0)));
    // Worked out by hand from the quaternion's matrix: row 0 is (1 - 2z^2, 2wz, 0) = (0, -1, 0).
    EXPECT_TRUE(Near(turned.ToMatrix(), TMatrix3D(0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)));
}

TEST(GltfAxes, MatricesAndTheirPartsGiveTheSameLocalMatrix) {
    // A node's column-major matrix T x R x S against its translation, rotation and scale.
    const float c = std::cos(0.3f), s = std::sin(0.3f);
    struct TCase {
        const char* Name;
        float T[3];
        float R[4]; // about X, Y or Z by 0.6 rad
        float S[3];
    } cases[] = {
        {"translation", {1, 2, 3}, {0, 0, 0, 1}, {1, 1, 1}},
        {"about X", {0, 0, 0}, {s, 0, 0, c}, {1, 1, 1}},
        {"about Y, scaled", {0, -1, 0}, {0, s, 0, c}, {2, 3, 4}},
        {"about Z, moved", {4, 0, -2}, {0, 0, s, c}, {1, 0.5f, 1}},
    };
    for (const TCase& k : cases) {
        // Column-vector T x R x S written out column by column, as a glTF file stores it.
        const TMatrix3D rotation = TQuaternion3D(k.R[0], k.R[1], k.R[2], k.R[3]).ToMatrix(); // row-vector R
        float columnMajor[16];
        for (int column = 0; column < 3; ++column) {
            for (int row = 0; row < 3; ++row) columnMajor[4 * column + row] = rotation(column, row) * k.S[column];
            columnMajor[4 * column + 3] = 0;
        }
        for (int row = 0; row < 3; ++row) columnMajor[12 + row] = k.T[row];
        columnMajor[15] = 1;
        const TMatrix3D fromMatrix = GltfToEngineMatrix(columnMajor);
        const TMatrix3D fromParts = EngineLocalMatrix(GltfToEnginePoint(k.T[0], k.T[1], k.T[2]),
                                                      GltfToEngineRotation(k.R[0], k.R[1], k.R[2], k.R[3]),
                                                      {k.S[0], k.S[1], k.S[2]});
        EXPECT_TRUE(Near(fromMatrix, fromParts, 1e-5f)) << k.Name;
        // A point placed by the node lands where glTF puts it, in the engine's axes.
        const TPoint3D p(0.25f, -1.5f, 2.0f);
        const TPoint3D scaled(p.X * k.S[0], p.Y * k.S[1], p.Z * k.S[2]);
        const TPoint3D glTF = scaled * rotation + TPoint3D(k.T[0], k.T[1], k.T[2]);
        EXPECT_TRUE(Near(GltfToEnginePoint(p.X, p.Y, p.Z) * fromParts, GltfToEnginePoint(glTF.X, glTF.Y, glTF.Z), 1e-5f))
            << k.Name;
    }
}

// --- the skinned strip ---------------------------------------------------------------------------

struct TContainer {
    const char* Name;
    std::string (*Write)(const TGltfWriter&);
};

class GltfStrip : public ::testing::TestWithParam<TContainer> {
protected:
    void SetUp() override {
        const std::string file = GetParam().Write(test::SkinnedStrip());
        Model = ImportGltfMemory(Bytes(file), "strip", "").Model;
    }
    std::unique_ptr<TModelDef> Model;
};

// What the strip's definitions must hold, whichever way they were made.
void ExpectStripDefinitions(TModelDef& AModel) {
    const float h = std::sqrt(0.5f);
    // The node keeps its transform, turned; its mesh is skinned, so it holds no vertices itself.
    auto* node = dynamic_cast<TMeshDef*>(AModel.FindChildById("Strip", false));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->VertexCount(), 0);
    EXPECT_TRUE(Near(node->Transform, TMatrix3D::CreateTranslation({5, -5, -5})));

    // The skinned mesh sits at the root without a transform.
    auto* mesh = dynamic_cast<TMeshDef*>(AModel.FindChildById("StripSkin_Mesh", false));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetOwnerTransform(), &AModel);
    EXPECT_TRUE(mesh->Transform.IsIdentity());
    EXPECT_TRUE(SamePoints(mesh->GetVertexPositions(),
                           {{-0.5f, 0, 0}, {0.5f, 0, 0}, {-0.5f, -1, 0}, {0.5f, -1, 0}, {-0.5f, -2, 0}, {0.5f, -2, 0}}));
    const TVertexBuffer& vertices = *mesh->GetVertexSource();
    for (std::int64_t v = 0; v < vertices.Length(); ++v) {
        EXPECT_TRUE(Near(vertices.Normal(v), {0, 0, -1})) << v;
        // Texture coordinates start at the image's top left in both.
        EXPECT_FLOAT_EQ(vertices.TexCoord(0, v).Y, 1.0f - static_cast<float>(v / 2) / 2.0f) << v;
    }
    // The last two corners of each triangle swap: the engine's front faces wind the other way.
    const TIndexBuffer& indices = *mesh->GetIndexSource();
    const std::uint32_t expected[] = {0, 3, 1, 0, 2, 3, 2, 5, 3, 2, 4, 5};
    ASSERT_EQ(indices.Length(), 12);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(indices.Index(i), expected[i]) << i;

    // One armature: Root above Upper, one unit up (-Y in the engine).
    ASSERT_NE(AModel.Armatures(), nullptr);
    ASSERT_EQ(AModel.Armatures()->Count(), 1);
    TArmatureDef* armature = AModel.Armatures()->Item(0);
    ASSERT_NE(armature->Root(), nullptr);
    EXPECT_EQ(armature->Root()->Id, "Root");
    TJointDef* upper = armature->FindJointById("Upper");
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(upper->Parent, armature->Root());
    EXPECT_TRUE(Near(upper->Transform, TMatrix3D::CreateTranslation({0, -1, 0})));

    // One controller on the skinned mesh; a reference per glTF joint with its turned inverse bind
    // matrix and the weights of its vertices.
    ASSERT_NE(AModel.Controllers(), nullptr);
    ASSERT_EQ(AModel.Controllers()->Count(), 1);
    TControllerDef* controller = AModel.Controllers()->Item(0);
    EXPECT_EQ(controller->Target, mesh);
    EXPECT_EQ(armature->Controllers.Count(), 1);
    TSkinDef* skin = controller->Skin();
    ASSERT_NE(skin, nullptr);
    ASSERT_EQ(skin->Skeletons.Count(), 1);
    EXPECT_EQ(skin->Skeletons[0]->Joint, armature->Root());
    ASSERT_EQ(skin->LinkedJoints.Count(), 2);
    const TJointRefDef* root = skin->LinkedJoints[0];
    const TJointRefDef* upperRef = skin->LinkedJoints[1];
    EXPECT_EQ(root->Joint, armature->Root());
    EXPECT_EQ(upperRef->Joint, upper);
    EXPECT_TRUE(root->IsInvBindMatrixAvailable() && upperRef->IsInvBindMatrixAvailable());
    EXPECT_TRUE(Near(root->InvBindMatrix(), TMatrix3D()));
    EXPECT_TRUE(Near(upperRef->InvBindMatrix(), TMatrix3D::CreateTranslation({0, 1, 0})));
    EXPECT_EQ(test::Listed(root->Indices), (std::vector<std::int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(test::Listed(root->Weights), (std::vector<float>{1, 1, 0.5f, 0.5f}));
    EXPECT_EQ(test::Listed(upperRef->Indices), (std::vector<std::int32_t>{2, 3, 4, 5}));
    EXPECT_EQ(test::Listed(upperRef->Weights), (std::vector<float>{0.5f, 0.5f, 1, 1}));

    // The material and its image, decoded by the engine's codecs.
    TMaterialDef* material = AModel.FindMaterialById("Checker");
    ASSERT_NE(material, nullptr);
    ASSERT_NE(mesh->Material(), nullptr);
    EXPECT_EQ(mesh->Material()->Reference, material);
    EXPECT_EQ(material->Kind, TMaterialDefKind::mkLambert);
    EXPECT_FALSE(material->DoubleSided);
    TTextureDef* texture = material->GetTexture(TColorChannelDef::Diffuse);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->WrapS(), TTextureWrap::ClampToEdge);
    EXPECT_EQ(texture->WrapT(), TTextureWrap::MirroredRepeat);
    EXPECT_EQ(texture->Sampler()->MagFilter, TTextureFilterDef::Nearest);
    ASSERT_NE(texture->AssetRef(), nullptr);
    EXPECT_EQ(texture->AssetRef()->Filename, "checker.png");
    TTextureBitmap* image = texture->AssetRef()->GetBitmap();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Width(), 8);
    EXPECT_EQ(image->GetPixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(image->GetPixel(7, 7), 0xFFFFFFFFu);

    // The animation: its tracks span its two seconds; the turn holds its last key for the second
    // half; keys are turned like the nodes.
    ASSERT_NE(AModel.Animations(), nullptr);
    ASSERT_EQ(AModel.Animations()->Count(), 1);
    TAnimationDef* animation = AModel.Animations()->Item(0);
    EXPECT_EQ(animation->Id, "Bend");
    ASSERT_EQ(animation->Stages()->Count(), 2);
    TAnimationStageDef* move = animation->Stages()->Item(0);
    TAnimationStageDef* turn = animation->Stages()->Item(1);
    EXPECT_EQ(move->Reference(), armature->Root());
    EXPECT_EQ(turn->Reference(), upper);
    auto* position = dynamic_cast<TPoint3DInterpolatorDef*>(move->Interpolators[0]);
    auto* rotation = dynamic_cast<TQuaternion3DInterpolatorDef*>(turn->Interpolators[0]);
    ASSERT_NE(position, nullptr);
    ASSERT_NE(rotation, nullptr);
    EXPECT_EQ(position->Path, "Position.Point");
    EXPECT_EQ(rotation->Path, "Quaternion");
    EXPECT_FLOAT_EQ(position->Duration, 2.0f);
    EXPECT_FLOAT_EQ(rotation->Duration, 2.0f);
    ASSERT_EQ(position->KeyCount(), 2);
    EXPECT_FLOAT_EQ(position->Key(1)->Key, 1.0f);
    EXPECT_TRUE(Near(position->Key(1)->Value, {2, 0, 0}));
    ASSERT_EQ(rotation->KeyCount(), 3);
    const float times[] = {0.0f, 0.5f, 1.0f};
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(rotation->Key(k)->Key, times[k]) << k;
    const TQuaternion3D last = rotation->Key(2)->Value;
    EXPECT_NEAR(last.Z, -h, 1e-6f);
    EXPECT_NEAR(last.W, h, 1e-6f);
}

TEST_P(GltfStrip, GivesNodesMeshSkinMaterialAndAnimation) { ExpectStripDefinitions(*Model); }

TEST_P(GltfStrip, KeepsItsDefinitionsThroughAPackageFile) {
    test::TTempFolder folder;
    const std::string package = folder.File("strip.vdm");
    // A package's texture files are looked up beside the model file the package names.
    Model->Filename = package;
    TVelodraVDMExporter exporter;
    exporter.SaveToFile(*Model, package);
    // A package names its images by file: the import's images are written beside it.
    TGltfImportOptions options;
    options.KeepImageFiles = true;
    const TGltfImport again = ImportGltfMemory(Bytes(GetParam().Write(test::SkinnedStrip())), "strip", "", options);
    ASSERT_EQ(again.Images.size(), 1u);
    EXPECT_EQ(again.Images[0].FileName, "checker.png");
    folder.Write(again.Images[0].FileName, again.Images[0].Bytes);

    std::unique_ptr<TModelDef> loaded = TVelodraLoader::LoadUndefinedModelDefFromFile(nullptr, package);
    ASSERT_NE(loaded, nullptr);
    ExpectStripDefinitions(*loaded);
}

// An embedded image's file is named after the image, with the extension of what it holds, once.
TEST(GltfImages, AnImageNamedAfterItsFileKeepsOneExtension) {
    const struct {
        const char* Name;
        const char* FileName;
    } cases[] = {{"checker", "checker.png"}, {"logo.png", "logo.png"}, {"LOGO.PNG", "LOGO.png"},
                 {"photo.jpg", "photo.jpg.png"}, {".png", ".png.png"}, {"", "image0.png"}};
    for (const auto& c : cases) {
        TGltfWriter w = test::SkinnedStrip();
        const std::string named = "\"name\":\"checker\"";
        const std::size_t at = w.Images[0].find(named);
        ASSERT_NE(at, std::string::npos);
        w.Images[0].replace(at, named.size(), std::string("\"name\":\"") + c.Name + "\"");
        TGltfImportOptions options;
        options.KeepImageFiles = true;
        const TGltfImport import = ImportGltfMemory(Bytes(w.Glb()), "strip", "", options);
        ASSERT_EQ(import.Images.size(), 1u) << c.Name;
        EXPECT_EQ(import.Images[0].FileName, c.FileName) << c.Name;
    }
}

INSTANTIATE_TEST_SUITE_P(Containers, GltfStrip,
                         ::testing::Values(TContainer{"EmbeddedBuffer", [](const TGltfWriter& W) { return W.EmbeddedGltf(); }},
                                           TContainer{"Binary", [](const TGltfWriter& W) { return W.Glb(); }}),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

} // namespace
} // namespace velodra
