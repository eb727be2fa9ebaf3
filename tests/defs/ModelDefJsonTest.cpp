// Model documents: a full round trip, the reading order and its fallbacks, and hostile documents.
#include "AnimationDefTestModel.hpp"
#include "DefCompare.hpp"
#include "platform/json/JsonText.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace velodra::test {
namespace {

// Serialises the model into a fresh document and renders it as text, compact unless a style is
// given; the document lives only for this call, so the value is turned into text before it goes
// away.
std::string ToText(const TModelDef& AModel, TJSONTextStyle AStyle = TJSONTextStyle::Compact) {
    TJSONDocument doc;
    return ToJSONText(AModel.ToJSON(doc), AStyle);
}

// Parses the text and fills a fresh model from the root value; any parse or read error leaves as
// an exception, which the hostile-document table relies on to compare messages.
std::unique_ptr<TModelDef> ReadModel(const std::string& AText) {
    const TJSONDocument doc = TJSONDocument::Parse(AText);
    auto model = std::make_unique<TModelDef>();
    model->FromJSON(doc.Root());
    return model;
}

// The demonstration's skinned model plus one of everything else a model can hold.
struct TRichModel : TDemoModel {
    // Links the demo bones into the chain Root, Bone1, Bone2, fills the model's own fields, then
    // adds each other kind of definition so a single round trip touches all of them.
    TRichModel() {
        Bone1->Parent = Root;
        Bone2->Parent = Bone1;
        Model->Filename = "models/demo model.vdm";
        Model->Transform = TMatrix3D::CreateTranslation({0.5f, -1, 2});
        Model->Properties.Set("Visible", true);
        Model->Properties.Set("Tint", TAlphaColorF(1, 0.5f, 0.25f, 1));
        // The quotes in the title make the writer escape them and the reader undo that.
        Model->MetaData()->SetTitle("Bricks \"and\" joints");
        Model->MetaData()->SetPolygons(6);
        AddMaterials();
        AddMeshes();
        AddSceneObjects();
        AddSkinData();
        AddTracks();
    }

    // The behaviour "glow" is created before the brick refers to it, and the layered material
    // holds "layer-1" only as a layer, so the copy must not list that layer among the model's
    // materials.
    void AddMaterials() {
        TMaterialBehaviourDef* glow = Model->AddNewMaterialBehaviour();
        glow->Id = "glow";
        glow->PrefabClass = "TGlowBehaviour";
        glow->Properties.Set("Strength", 0.75);

        auto* brick = new TMaterialDef(Model, "brick");
        brick->TypeName = "LambertBrick";
        brick->Kind = TMaterialDefKind::mkLambert;
        brick->Diffuse = {0.5f, 0.25f, 0.125f, 1};
        brick->SpecPow = 12.5f;
        brick->UseClipping = true;
        brick->Clipping = {0, 1, 0, 0.5f};
        brick->ParallaxLevels = 8;
        brick->Tonemapping = TTonemapping::tmFilmic;
        // The asset has no owner and is imported from an empty stream, so only its file name
        // reaches the document.
        auto* asset = new TVelodraTextureAsset(nullptr);
        std::istringstream none;
        // The round trip expects "models/brick-c.jpg" back: the reader looks for the asset beside
        // the model file "models/demo model.vdm", not at the path written here.
        asset->ImportFromStream("textures/brick-c.jpg", none, 0);
        TTextureDef* texture = brick->AddTexture(TColorChannelDef::Diffuse, asset, true);
        texture->Id = "brick-texture";
        // Flipping is a set of flags, built here from the single horizontal flag.
        texture->Flipping = static_cast<TTextureFlips>(TTextureFlip::Horizontal);
        texture->Tiling = {2, 3};
        texture->Destination = TShaderStageDef::VertexShader;
        texture->Sampler()->WrapS = TTextureWrap::Repeated;
        texture->Sampler()->MinFilter = TTextureFilterDef::Nearest;
        // The explicit std::int32_t picks the integer overload of Set, so the round trip must keep
        // an integer-typed property.
        texture->AddExtension("tex-ext")->Properties.Set("Mip", std::int32_t{3});
        brick->AddMaterialBehaviourRef("Glow", glow);
        brick->AddExtension("Shading")->Properties.Set("Shadows", true);
        // The copy must point its mesh at its own "brick", not at this one, as the round-trip test
        // checks.
        Mesh->SetMaterialReference(brick);

        auto* layers = new TMaterialDef(Model, "layers");
        layers->Kind = TMaterialDefKind::mkLayered;
        auto* layer = new TMaterialDef(Model, "layer-1");
        layer->Kind = TMaterialDefKind::mkCustom;
        layer->ShadingModel = TVelodraShadingModel::smPBR;
        layer->UseTexturing = false;
        layer->UseSpecular = true;
        // The shader source holds newlines, which must survive escaping in the JSON text; the
        // second shader adds a tessellation stage and another language.
        layer->AddShader("vs", TShaderKindDef::VertexShader, "void main() {\n  gl_Position = vec4(0);\n}",
                         TShaderLanguageDef::GLSL);
        layer->AddShader("tess", TShaderKindDef::TessEvalShader, "// tessellation", TShaderLanguageDef::HLSL);
        layers->AddLayeredMaterial(layer);
    }

    // The vertex group gives the demo mesh six indices of its own, after which the copy reports
    // RenderByVertexGroups as true.
    void AddMeshes() {
        auto* instance = new TMeshInstanceDef(Mesh);
        instance->Id = "copy";
        instance->Position = {1, 2, 3};
        instance->Scale = {2, 2, 2};
        instance->RotationAngle = {0, 90, 0};
        Mesh->Instances.Add(instance);
        auto* group = new TVertexGroupDef(Mesh);
        group->Id = "firstQuad";
        Mesh->AddMesh(group);
        group->AddIndices(std::vector<std::uint32_t>{0, 1, 2, 0, 3, 1}, 0, 0, 6);

        auto* coloured = new TMeshDef(Model);
        // The id mixes an escaped quote, a backslash and non-ASCII UTF-8 bytes, so string escaping
        // in both directions is exercised.
        coloured->Id = "Coloured \"mesh\" \\ \xC3\xA9";
        coloured->FaceOrientation = TFaceOrientation::BackFace;
        Model->AddMesh(coloured);
        // One packed colour slot (0) and one float slot (1) share the format; the float-colour
        // test checks which of them the writer emits.
        coloured->CreateVertexSource({TVertexFormat::Vertex, TVertexFormat::Color0, TVertexFormat::ColorF1,
                                      TVertexFormat::TexCoord1});
        TVertexBuffer& vertices = *coloured->GetVertexSource();
        vertices.SetLength(3);
        // Values such as 1/3, 1/7 and 1e-8 have no short decimal form, so the deep comparison and
        // the rewrite check pass only if the text keeps enough digits.
        for (std::int64_t v = 0; v < 3; ++v) {
            vertices.SetVertex(v, {0.1f * static_cast<float>(v), 1.0f / 3.0f, -7.25f});
            // Adding v gives the three vertices distinct packed colours: 0xFF102030, 0xFF102031
            // and 0xFF102032.
            vertices.SetColor(0, v, 0xFF102030u + static_cast<TAlphaColor>(v));
            // The alpha is the vertex number, so each vertex's float colour differs too.
            vertices.SetColorF(1, v, {0.123456789f, 1.0f / 7.0f, 2.5f, static_cast<float>(v)});
            vertices.SetTexCoord(1, v, {0.5f, 1e-8f});
        }
        // A 16-bit index source holding the single triangle 0, 1, 2.
        coloured->CreateIndexSource(TIndexFormat::UInt16);
        coloured->AddIndices(std::vector<std::uint32_t>{0, 1, 2}, 0, 0, 3);

        // The segment names the demo mesh by id only; reading must resolve "CustomMesh1" to the
        // copy's mesh, which the round-trip test compares.
        auto* segment = new TSegmentDef(Model);
        segment->Id = "segment";
        segment->ReferenceId = "CustomMesh1";
        Model->AddChild(segment);
    }

    void AddSceneObjects() {
        auto* sun = new TLightDef(Model);
        sun->Id = "Sun";
        sun->LightType = TLightDefType::Directional;
        sun->Direction = {0, -1, 0.5f};
        sun->Diffuse = {1, 0.9f, 0.8f, 1};
        sun->Intensity = 3.5f;
        sun->SpotCutOff = 45;
        auto* camera = new TCameraDef(Model);
        camera->Id = "Cam";
        camera->Type = TCameraDefType::OrthographicCamera;
        camera->Target = "Sun";
        camera->FOV = 60;
        camera->Transform = TMatrix3D::CreateTranslation({0, 0, -5});
    }

    void AddSkinData() {
        // Uses the demo model's first controller and assumes its skin has at least three linked
        // joints, since indices 1 and 2 are written. The bind poses are sized to three first, so
        // index 1 is in range.
        TSkinDef* skin = (*Model->Controllers())[0]->Skin();
        skin->Id = "skin";
        skin->BindShapeMatrix = TMatrix3D::CreateScaling({1, 2, 1});
        skin->SetBindPosesArrayLength(3);
        skin->BindPoses[1] = TMatrix3D::CreateTranslation({0, -1, 0});
        skin->LinkedJoints[1]->SetInvBindMatrix(TMatrix3D::CreateTranslation({0, 1, 0}));
        skin->LinkedJoints[2]->LowerLimit = {-90, 0, 0};
        skin->LinkedJoints[2]->UpperLimit = {90, 0.5f, 0};
    }

    // One stage on the demo mesh carries four interpolator kinds; each interpolator is added to
    // the stage before its keys are added.
    void AddTracks() {
        auto* stage = new TAnimationStageDef(Animation);
        stage->Id = "MixedStage";
        stage->SetReference(Mesh);
        Animation->AddStage(stage);
        auto* rotation = new TQuaternion3DInterpolatorDef(stage);
        rotation->Id = "rotation";
        rotation->Path = "Quaternion";
        stage->AddInterpolator(rotation);
        rotation->AddKey(0, {0, 0, 0, 1}, TInterpolationType::Bounce);
        rotation->AddKey(1, {0, 0.7071068f, 0, 0.7071068f}, TInterpolationType::Cubic);
        auto* transform = new TTransformationInterpolatorDef(stage);
        transform->Id = "transform";
        transform->Path = "TransformMatrix";
        transform->Duration = 2.5f;
        transform->Loop = false;
        stage->AddInterpolator(transform);
        transform->AddKey(0.5f, TMatrix3D::CreateTranslation({1, 2, 3}));
        auto* vector = new TVector3DInterpolatorDef(stage);
        vector->Id = "vector";
        vector->Path = "Rotation";
        stage->AddInterpolator(vector);
        vector->AddKey(0.25f, {1, 2, 3, 4});
        auto* shape = new TMeshInterpolatorDef(stage);
        shape->Id = "shape";
        shape->Path = "Coordinates";
        stage->AddInterpolator(shape);
        shape->AddKey(0, {{0, 0, 0}, {1, 1, 1}});
    }
};

// Writes indented text, reads it back, compares deeply, and writes the copy again: identical text
// shows reading and writing are exact inverses for this model.
TEST(ModelDefJson, RoundTripKeepsEveryDefinition) {
    TRichModel source;
    const std::string text = ToText(*source.Model, TJSONTextStyle::Indented);
    const auto copy = ReadModel(text);
    ExpectSameModel(*source.Model, *copy);
    EXPECT_EQ(ToText(*copy, TJSONTextStyle::Indented), text) << "a document read and written again is unchanged";

    // References point into the copy, not at the source.
    const auto* mesh = dynamic_cast<TMeshDef*>(copy->FindChildById("CustomMesh1", true));
    // Asserted because the next line dereferences the material.
    ASSERT_NE(mesh->Material(), nullptr);
    EXPECT_EQ(mesh->Material()->Reference, copy->FindMaterialById("brick"));
    EXPECT_TRUE(mesh->RenderByVertexGroups());
    // Owners resolve to the copy itself, not to the source model.
    EXPECT_EQ((*copy->Cameras())[0]->Owner(), copy.get());
    TTextureDef* texture = copy->FindMaterialById("brick")->GetTexture(TColorChannelDef::Diffuse);
    EXPECT_EQ(texture->AssetRef()->OriginalFilename, "models/brick-c.jpg")
        << "an asset is looked for next to the model file";
    EXPECT_EQ((*copy->FindMaterialById("brick")->BehaviourRefs())[0]->Reference, copy->FindBehaviourById("glow"));
    // A layer is stored inside its layered material, so a model-level lookup by its id finds
    // nothing.
    EXPECT_EQ(copy->FindMaterialById("layer-1"), nullptr) << "a layer belongs to its material only";
    const auto* segment = dynamic_cast<TSegmentDef*>(copy->FindChildById("segment", true));
    EXPECT_EQ(segment->Reference, mesh);
    // The armature's controller list and the model's controller list must hold the same object,
    // not two separate reads of it.
    EXPECT_EQ(copy->Armatures()->Item(0)->Controllers[0], copy->Controllers()->Item(0));
}

// Inspects the written JSON directly and then reads a hand-written document that has only packed
// colours.
TEST(ModelDefJson, FloatColoursTravelBesideThePackedOnes) {
    TRichModel source;
    TJSONDocument doc;
    const TJSONValue object = source.Model->ToJSON(doc);
    // Relies on the coloured mesh being the second entry in "Children", after the demo mesh.
    const TJSONValue coloured = object.Find("Children")->Item(1);
    const TJSONValue& vertices = *coloured.Find("Vertices");
    EXPECT_EQ(vertices.Find("Color0")->Count(), 3u);
    EXPECT_EQ(vertices.Find("Color1")->Count(), 0u) << "packed colours of a slot kept as floats are not written";
    // 12 numbers are three vertices times four float channels.
    EXPECT_EQ(vertices.Find("ColorF1")->Count(), 12u);
    EXPECT_EQ(vertices.Find("ColorF0"), nullptr) << "float colours only for the slots the format has";

    // A reader that knows only packed colours still gets them for a float slot.
    const auto older = ReadModel(R"({"Children":[{"Id":"m","VertexFormat":"Vertex,ColorF0","VertexCount":1,
        "VerticesDataType":"Values","Vertices":{"Positions":[1,2,3],"Color0":[4294901760]}}]})");
    const auto* mesh = dynamic_cast<TMeshDef*>(older->FindChildById("m", true));
    // The packed value 4294901760 is 0xFFFF0000; expanded into float slot 0, it gives the red
    // {1,0,0,1} expected here.
    EXPECT_EQ(mesh->GetVertexSource()->ColorF(0, 0), (TAlphaColorF{1, 0, 0, 1}));
}

// Exercises alternate member names, numbering, late reference resolution and lenient parsing of
// key values.
TEST(ModelDefJson, ReadingFallbacksAndNumbering) {
    const auto model = ReadModel(R"({"Id":"M","IsStatic":true,
        "Children":[{"Id":"body","IsStatic":true},{"Type":"Velodra.DefTypes.TLightDef","Id":"lamp"}],
        "Humanoids":[{"Id":"rig","Root":{"Id":"hip","Joints":[
            {"Id":"spine","Joints":[{"Id":"neck"}]},{"Id":"leg","Joints":[{"Id":"foot"}]}]}}],
        "Controllers":[{"Id":"c1","Mesh":"body"}],
        "Cameras":[{"Id":"cam","Owner":"rig","Type":"Velodra.DefTypes.TCameraDef"}],
        "Animations":[{"Id":"a","Stages":[{"Id":"s","Reference":"neck","Interpolators":[7,
            {"Type":"Velodra.DefTypes.TPoint3DInterpolatorDef","Id":"p","Path":"Position.Point",
             "Keys":[{"Key":0,"Interpolation":2.5,"Value":"1, 2, 3"}]}]}]}],
        "MetaData":{"Id":"meta","Title":"t"}})");
    const TArmatureDef* rig = model->FindArmatureById("rig");
    ASSERT_NE(rig, nullptr) << "\"Humanoids\" stands in for \"Armatures\"";
    // Joints are numbered from 1 depth-first, each parent before its children: hip 1, spine 2,
    // then spine's child neck 3, before the sibling leg 4 and its child foot 5.
    for (const auto& [id, index] : std::vector<std::pair<std::string, int>>{
             {"hip", 1}, {"spine", 2}, {"neck", 3}, {"leg", 4}, {"foot", 5}}) {
        EXPECT_EQ(model->FindJointById(id)->ArmatureIndex, index) << id;
    }
    EXPECT_EQ(model->FindJointById("neck")->Parent, model->FindJointById("spine"));
    // The controller's "Mesh" member is resolved by id to the child "body" and stored as Target.
    EXPECT_EQ(model->Controllers()->Item(0)->Target, model->FindChildById("body", false));
    EXPECT_FALSE(dynamic_cast<TMeshDef*>(model->FindChildById("body", false))->IsStatic());
    // The camera's owner "rig" is an armature; owners are resolved after every part has been read,
    // so an owner may be any id in the model.
    EXPECT_EQ(model->Cameras()->Item(0)->Owner(), rig) << "settled in the late pass";
    EXPECT_EQ(model->Lights()->Item(0)->Id, "lamp") << "a light child belongs to the model's lights";
    // The light child is moved to Lights, leaving "body" as the only child.
    EXPECT_EQ(model->ChildCount(), 1);
    // The interpolator list begins with the number 7, yet the point track sits at index 0, so a
    // non-object entry is skipped rather than stored.
    const auto* track = dynamic_cast<TPoint3DInterpolatorDef*>(model->Animations()->Item(0)->Stages()->Item(0)->Interpolators[0]);
    ASSERT_NE(track, nullptr);
    // The key also shows that the value text "1, 2, 3" may separate its numbers with commas.
    EXPECT_EQ(track->Key(0)->Interpolation, TInterpolationType::Cubic) << "2.5 rounds to the even 2";
    EXPECT_EQ(track->Key(0)->Value, (TPoint3D{1, 2, 3}));
    EXPECT_EQ(model->MetaData()->Title(), "t");
}

// Child "Type" names must carry the full "Velodra.DefTypes." prefix to select a class, and an
// owner that names the model itself is refused.
TEST(ModelDefJson, ChildClassTableAndOwnerLoops) {
    const auto model = ReadModel(R"({"Id":"M","Owner":"M","Children":[
        {"Type":"Velodra.DefTypes.TTransformDef","Id":"t","Owner":"M"},
        {"Type":"Velodra.DefTypes.TSegmentDef","Id":"s","Reference":"t"},
        {"Type":"Velodra.DefTypes.TArmatureDef","Id":"a"},
        {"Type":"Velodra.DefTypes.TJointDef","Id":"j"},
        {"Type":"Velodra.DefTypes.TSkinDef","Id":"k"},
        {"Type":"Velodra.DefTypes.TMeshDef","Id":"m","Children":[{"Type":"Velodra.DefTypes.TVertexGroupDef","Id":"g"}]},
        {"Type":"Velodra.DefTypes.TCameraDef","Id":"c"},
        {"Type":"TTransformDef","Id":"short"},
        {"Id":"none"}]})");
    std::vector<std::string> classes;
    for (const TTransformDef* child : *model->Children()) classes.emplace_back(child->ClassName());
    // The short name "TTransformDef" and the missing Type both fall back to TMeshDef, and the
    // camera goes to Cameras instead of Children, leaving eight children. Interpolator types, by
    // contrast, accept short names, as the Key helper relies on.
    EXPECT_EQ(classes, (std::vector<std::string>{"TTransformDef", "TSegmentDef", "TArmatureDef", "TJointDef",
                                                 "TSkinDef", "TMeshDef", "TMeshDef", "TMeshDef"}));
    EXPECT_EQ(model->Cameras()->Item(0)->Id, "c");
    EXPECT_STREQ(model->FindChildById("g", true)->ClassName(), "TVertexGroupDef");
    EXPECT_EQ(model->Owner(), nullptr) << "a model cannot own itself";
    // The skin read as a plain child is still owned by the model; the final call walks the mesh's
    // owner chain after a self-owner was refused.
    EXPECT_EQ(model->FindChildById("k", true)->Owner(), model.get());
    (void)model->FindChildById("m", true)->GetAbsoluteTransformation();
}

// A model document with AChildren as "Children" and AMembers after them.
std::string Doc(const std::string& AChildren, const std::string& AMembers = "") {
    // Empty AMembers adds nothing after the array; for example, Doc("7") gives
    // {"Id":"M","Children":[7]}.
    return R"({"Id":"M","Children":[)" + AChildren + "]" + (AMembers.empty() ? "" : "," + AMembers) + "}";
}

// A mesh "body" of three vertices with AMembers replacing or adding to its members.
std::string Body(const std::string& AMembers = "", const std::string& AIndices = "[0,1,2]") {
    // Non-empty AMembers replaces the default "Vertices" member, so callers that add other members
    // must repeat the positions themselves, as the VertexIndexMap rows do. AIndices swaps only the
    // index array.
    return R"({"Id":"body","VertexFormat":"Vertex","VertexCount":3,"VerticesDataType":"Values",)"
           R"("IndexFormat":1,"IndexCount":3,"IndicesDataType":"Values","Indices":)" +
           AIndices + (AMembers.empty() ? R"(,"Vertices":{"Positions":[0,0,0,1,0,0,0,1,0]})" : "," + AMembers) + "}";
}

// A bare member list with no braces, so callers join it to other members with a comma.
const std::string Skeleton = R"("Armatures":[{"Id":"rig","Root":{"Id":"hip","Joints":[{"Id":"leg"}]}}])";

// Prepends the skeleton so the default reference "hip" resolves; AReference is raw JSON, so
// callers pass the quotes themselves.
std::string Stage(const std::string& AInterpolator, const std::string& AReference = "\"hip\"") {
    return Skeleton + R"(,"Animations":[{"Id":"a","Stages":[{"Id":"st","Reference":)" + AReference +
           R"(,"Interpolators":[)" + AInterpolator + "]}]}]";
}

// Uses the short type name, which the interpolator reader accepts, and splices AKeys into the
// "Keys" array as raw JSON.
std::string Key(const std::string& AKeys) {
    return R"({"Type":"TPoint3DInterpolatorDef","Id":"p","Path":"Position.Point","Keys":[)" + AKeys + "]}";
}

TEST(ModelDefJson, HostileDocumentsFailWithClearMessages) {
    struct TRow {
        // The complete model text passed to ReadModel.
        std::string Document;
        // The exact what() text expected from the resulting exception.
        std::string Message;
    };
    // Several messages carry derived counts: 9 numbers are 3 vertices times 3 coordinates; 24
    // bytes are 2 vertices times 3 floats of 4 bytes; 70000 exceeds the 65535 limit of a 16-bit
    // index; the vertex group has no vertices of its own, so index 0 is already out of range; key
    // time 0.25 after 0.5 breaks the rule that key times never decrease.
    const TRow rows[] = {
        {"[1]", "reading model data failed - a JSON object expected, but array found"},
        {Doc("7"), "invalid json value in \"Children\" - object expected, but number found"},
        {Doc(Body(R"("Vertices":[0,0,0])")), "invalid json data type for \"Vertices\""},
        {Doc(Body(R"("Vertices":{"Positions":[0,0,0,1,0,0,0,1,0,9]})")),
         "invalid json data for \"Positions\" - 9 numbers expected for 3 vertices, but 10 found"},
        {Doc(Body(R"("Vertices":{"Positions":[0,0,0,1,0,0,0,1]})")),
         "invalid json data for \"Positions\" - 9 numbers expected for 3 vertices, but 8 found"},
        {Doc(Body(R"("Vertices":{"Positions":[0,0,0,1,0,0,0,1,"0"]})")),
         "invalid json value in \"Positions\" - number expected, but string found"},
        {Doc(Body(R"("Vertices":{"Positions":[0,0,0,1,0,0,0,1,0],"Normals":[0,0,1,0,0,1,0,0,1]})")),
         "invalid json data for \"Normals\" - the vertex format has no such element"},
        {Doc(R"({"Id":"b","VertexFormat":"Vertex","VertexCount":2000000000,"VerticesDataType":"Values","Vertices":{}})"),
         "invalid json data for \"Vertices\" - no data for 2000000000 vertices"},
        {Doc(R"({"Id":"b","VertexFormat":"Vertex","VertexCount":-1})"), "invalid value -1 for \"VertexCount\""},
        {Doc(R"({"Id":"b","VertexFormat":"Vertex","VertexCount":2,"Vertices":"1 2 3"})"),
         "invalid json data for \"Vertices\" - 24 bytes expected, but the text is too short"},
        {Doc(Body("", "{}")), "invalid json data type for \"Indices\""},
        {Doc(Body("", "[0,1]")), "invalid json data for \"Indices\" - 3 indices expected, but 2 found"},
        {Doc(Body("", "[0,1,3]")), "index 3 at position 2 is outside the 3 vertices of mesh \"body\""},
        {Doc(Body("", "[0,1,-1]")),
         "invalid json value in \"Indices\" at 2 - an index of the mesh's 32-bit format expected, but -1 found"},
        {Doc(Body(R"("Vertices":{"Positions":[0,0,0,1,0,0,0,1,0]},"VertexIndexMap":{"x1":[0]})")),
         "unexpected value in VertexIndexMap - ordinal values expected, but \"x1\" found"},
        {Doc(Body(R"("Vertices":{"Positions":[0,0,0,1,0,0,0,1,0]},"VertexIndexMap":{"0":[0],"1":[7]})")),
         "VertexIndexMap entry 1 names vertex 7 outside the 3 vertices of mesh \"body\""},
        {Doc(R"({"Id":"g","Children":[{"Type":"Velodra.DefTypes.TVertexGroupDef","Id":"vg","IndexCount":1,
              "IndicesDataType":"Values","Indices":[0]}]})"),
         "index 0 at position 0 is outside the 0 vertices of mesh \"vg\""},
        {Doc(R"({"Id":"g","Children":[{"Type":"Velodra.DefTypes.TVertexGroupDef","Id":"vg","IndexCount":2,
              "IndicesDataType":"Values","Indices":[0,70000]}]})"),
         "invalid json value in \"Indices\" at 1 - an index of the mesh's 16-bit format expected, but 70000 found"},
        {Doc(R"({"Id":"b","FaceOrientation":3})"), "invalid value 3 for \"FaceOrientation\" - ordinal 0..2 expected"},
        {Doc(R"({"Id":"b","Transform":"1 0 0 0"})"), "invalid matrix text - 16 numbers expected, but 4 found"},
        {Doc("", R"("Behaviours":[{"Type":"TScriptBehaviourDef"}])"),
         "reading model data failed - unsupported behaviour class \"TScriptBehaviourDef\" found"},
        {Doc("", R"("Materials":[{"Kind":1}])"), "reading model data failed - a material without id cannot be referred to"},
        {Doc("", R"("Materials":[{"Id":"m"},{"Id":"m"}])"), "Duplicates not allowed: \"m\""},
        {Doc(Body(), R"("Controllers":[{"Id":"c1"}])"), "failed to load controller c1 - mesh id not set"},
        {Doc(Body(), R"("Controllers":[{"Id":"c1","Target":"nope"}])"), "transform with id \"nope\" not found"},
        {Doc(Body(), Skeleton + R"(,"Controllers":[{"Id":"c1","Target":"body","Skin":{"Id":"sk","LinkedJoints":[1]}}])"),
         "failed to load skin definition sk - invalid json value"},
        {Doc(Body(), Skeleton + R"(,"Controllers":[{"Id":"c1","Target":"body","Skin":{"Id":"sk","LinkedJoints":[{"Joint":3}]}}])"),
         "failed to load skin definition sk - invalid json value for \"Joint\""},
        {Doc(Body(), Skeleton + R"(,"Controllers":[{"Id":"c1","Target":"body","Skin":{"Id":"sk","LinkedJoints":[{"Joint":"arm"}]}}])"),
         "failed to load skin definition sk - joint arm not found in model"},
        {Doc(Body(), Skeleton + R"(,"Controllers":[{"Id":"c1","Target":"body","Skin":{"Id":"sk","Skeletons":["tail"]}}])"),
         "failed to load skin definition sk - skeleton joint tail not found in model"},
        {Doc(Body(), Skeleton + R"(,"Controllers":[{"Id":"c1","Target":"body","Skin":{"Id":"sk","LinkedJoints":[
              {"Joint":"hip","Id":"hip","Weights":"1 0.5","Indices":"0"}]}}])"),
         "failed to load skin definition sk - joint reference hip has 2 weights for 1 vertex indices"},
        {Doc("", R"("Armatures":[{"Root":{"Id":"a","Joints":[{"Id":"b"},{"Id":"b"}]}}])"),
         "joint \"a\" holds two joints with id \"b\""},
        {Doc("", Stage(Key(""), "\"nowhere\"")),
         "failed to load animation stage st - transform with id \"nowhere\" not found"},
        {Doc("", Stage(R"({"Type":"TColorInterpolatorDef","Path":"x"})")),
         "failed to load animation stage st - invalid interpolator type found: TColorInterpolatorDef"},
        {Doc("", Stage(R"({"Type":"TPoint3DInterpolatorDef","Path":1})")),
         "failed to load animation stage st - failed to load interpolator path - property path value not found"},
        {Doc("", Stage(Key(R"({"Interpolation":0,"Value":"1 2 3"})"))),
         "failed to load animation stage st - failed to load interpolator key - key value not found"},
        {Doc("", Stage(Key(R"({"Key":0,"Value":"1 2 3"})"))),
         "failed to load animation stage st - failed to load interpolator key - key interpolation method not found"},
        {Doc("", Stage(Key(R"({"Key":0,"Interpolation":11,"Value":"1 2 3"})"))),
         "failed to load animation stage st - failed to load interpolator key - unknown interpolation method 11"},
        {Doc("", Stage(Key(R"({"Key":0,"Interpolation":0})"))),
         "failed to load animation stage st - failed to load interpolator key - key value text not found"},
        {Doc("", Stage(Key(R"({"Key":0.5,"Interpolation":0,"Value":"1"},{"Key":0.25,"Interpolation":0,"Value":"1"})"))),
         "failed to load animation stage st - failed to add interpolator key - key time 0.25 lies before the previous "
         "key time 0.5"},
        {Doc("", Skeleton + R"(,"Animations":[{"Id":"a","Stages":[{"Id":"st"},{"Id":"st"}]}])"),
         "TAnimationDef: Stage with id st already exists"},
    };
    // ADD_FAILURE is non-fatal, so one row that reads without error does not stop the later rows;
    // catching std::exception compares the text whatever the exception's class.
    for (const TRow& row : rows) {
        try {
            ReadModel(row.Document);
            ADD_FAILURE() << "no error for " << row.Document;
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), row.Message) << row.Document;
        }
    }
}

// Reads a skin directly, with a controller that has no mesh target, and checks the class and text
// of the error that escapes.
TEST(ModelDefJson, SkinFailuresInsideUseTheSilentAbortClass) {
    TModelDef model;
    auto* controller = new TControllerDef(&model);
    model.AddController(controller);
    const TJSONDocument doc = TJSONDocument::Parse(R"({"Id":"sk","LinkedJoints":[{"Joint":"hip"}]})");
    TSkinDef skin(controller);
    try {
        skin.FromJSON(nullptr, doc.Root());
        FAIL();
    } catch (const EAbort&) {
        FAIL() << "the wrapping error is a general one";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "failed to load skin definition sk - model not assigned in controller-mesh");
    }
}

} // namespace
} // namespace velodra::test
