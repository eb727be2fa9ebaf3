// Saving and loading a large model definition as a model package file (JSON, BSON, zipped JSON),
// in bytes of document per second, beside the floor of the libraries underneath measured on the
// same bytes: RapidJSON parsing and writing the JSON text, libbson walking the BSON document, zlib
// inflating the compressed payload.
#include "defs/DefTypes.hpp"
#include "formats/vdm/VdmExporter.hpp"
#include "formats/vdm/VdmLoader.hpp"
#include "platform/gfx/IndexBuffer.hpp"
#include "platform/gfx/VertexBuffer.hpp"

#include <benchmark/benchmark.h>
#include <bson/bson.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <zlib.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>

using namespace velodra;

namespace {

constexpr int GridSide = 1024; // 1 048 576 vertices
constexpr int JointCount = 32;
constexpr int KeysPerTrack = 120;

// A terrain-like grid with normals, tangents and texture coordinates, a chain of joints whose skin
// weights cover every vertex, and a looping animation of every joint.
std::unique_ptr<TModelDef> BuildLargeModel() {
    auto model = std::make_unique<TModelDef>();
    model->Id = "LargeModel";
    auto* mesh = new TMeshDef(model.get());
    mesh->Id = "Terrain";
    model->AddMesh(mesh);
    mesh->CreateVertexSource(TVertexFormats{TVertexFormat::Vertex, TVertexFormat::Normal, TVertexFormat::TexCoord0,
                                            TVertexFormat::BiNormal, TVertexFormat::Tangent});
    TVertexBuffer* vertices = mesh->GetVertexSource();
    vertices->SetLength(static_cast<std::int64_t>(GridSide) * GridSide);
    for (int y = 0; y < GridSide; ++y) {
        for (int x = 0; x < GridSide; ++x) {
            const std::int64_t v = static_cast<std::int64_t>(y) * GridSide + x;
            const float fx = static_cast<float>(x) * 0.1f;
            const float fy = static_cast<float>(y) * 0.1f;
            vertices->SetVertex(v, {fx, std::sin(fx) * std::cos(fy), fy});
            vertices->SetNormal(v, {0.0f, 1.0f, 0.0f});
            vertices->SetTangent(v, {1.0f, 0.0f, 0.0f});
            vertices->SetBiNormal(v, {0.0f, 0.0f, 1.0f});
            vertices->SetTexCoord(0, v, {static_cast<float>(x) / GridSide, static_cast<float>(y) / GridSide});
        }
    }
    mesh->CreateIndexSource(TIndexFormat::UInt32);
    TIndexBuffer* indices = mesh->GetIndexSource();
    indices->SetLength(static_cast<std::int64_t>(GridSide - 1) * (GridSide - 1) * 6);
    std::int64_t i = 0;
    for (int y = 0; y + 1 < GridSide; ++y) {
        for (int x = 0; x + 1 < GridSide; ++x) {
            const auto a = static_cast<std::uint32_t>(y * GridSide + x);
            const auto b = a + 1;
            const auto c = a + GridSide;
            const auto d = c + 1;
            for (std::uint32_t index : {a, c, b, b, c, d}) indices->SetIndex(i++, index);
        }
    }

    auto* armature = new TArmatureDef(model.get());
    armature->Id = "Armature";
    model->AddArmature(armature);
    std::vector<TJointDef*> joints;
    for (int j = 0; j < JointCount; ++j) {
        auto* joint = new TJointDef(armature);
        joint->Id = "Joint" + std::to_string(j);
        joint->Transform = TMatrix3D::CreateTranslation({0.0f, 0.0f, 3.2f});
        if (j == 0) {
            armature->SetRoot(joint);
        } else {
            joints.back()->AddJoint(joint);
        }
        joints.push_back(joint);
    }
    auto* controller = new TControllerDef(mesh);
    controller->Id = "TerrainController";
    model->AddController(controller);
    armature->AddController(controller);
    auto* skin = new TSkinDef(controller);
    skin->Id = "TerrainSkin";
    controller->SetSkin(skin);
    skin->Skeletons.Add(new TJointRefDef(joints[0], controller, true));
    const int rowsPerJoint = GridSide / JointCount;
    for (int j = 0; j < JointCount; ++j) {
        TJointRefDef* ref = skin->LinkJoint(joints[static_cast<std::size_t>(j)]);
        for (int y = j * rowsPerJoint; y < (j + 1) * rowsPerJoint; ++y) {
            for (int x = 0; x < GridSide; ++x) {
                ref->Indices.push_back(y * GridSide + x);
                ref->Weights.push_back(1.0f);
            }
        }
    }

    auto* animation = new TAnimationDef(model.get());
    animation->Id = "Wave";
    model->AddAnimation(animation);
    for (TJointDef* joint : joints) {
        auto* stage = new TAnimationStageDef(animation);
        stage->Id = joint->Id + "Stage";
        stage->SetReference(joint);
        animation->AddStage(stage);
        auto* track = new TPoint3DInterpolatorDef(stage);
        track->Id = joint->Id + "Rotation";
        stage->AddInterpolator(track);
        track->Path = "RotationAngle.Point";
        track->Loop = true;
        track->Duration = 4.0f;
        for (int k = 0; k < KeysPerTrack; ++k) {
            const float t = static_cast<float>(k) / (KeysPerTrack - 1);
            track->AddKey(t, {0.0f, 20.0f * std::sin(t * 6.2831853f), 0.0f}, TInterpolationType::Linear);
        }
    }
    return model;
}

struct TFixture {
    std::unique_ptr<TModelDef> Model = BuildLargeModel();
    std::string Json;       // compact JSON payload
    std::string Bson;       // BSON payload
    std::string Zipped;     // zlib stream of Json
    std::string JsonFile;   // whole files
    std::string BsonFile;
    std::string ZippedFile;

    TFixture() {
        JsonFile = Save(TVDMFormat::JSON, 0);
        BsonFile = Save(TVDMFormat::BSON, 0);
        ZippedFile = Save(TVDMFormat::JSON, VDMOption::Zipped);
        Json = JsonFile.substr(TVDMHeader::Size);
        Bson = BsonFile.substr(TVDMHeader::Size);
        Zipped = ZippedFile.substr(TVDMHeader::Size);
    }

    std::string Save(TVDMFormat AFormat, std::uint8_t AOptions) const {
        TVelodraVDMExporter exporter;
        exporter.SetFormat(AFormat);
        exporter.SetOptions(AOptions);
        std::ostringstream out;
        exporter.SaveToStream(*Model, out);
        return std::move(out).str();
    }
};

TFixture& Fixture() {
    static TFixture fixture;
    return fixture;
}

// ----- the engine -----

void SaveModel(benchmark::State& AState, TVDMFormat AFormat, std::uint8_t AOptions, const std::string& ADocument) {
    TFixture& fixture = Fixture();
    for (auto _ : AState) benchmark::DoNotOptimize(fixture.Save(AFormat, AOptions));
    AState.SetBytesProcessed(static_cast<std::int64_t>(AState.iterations()) * static_cast<std::int64_t>(ADocument.size()));
}

void LoadModel(benchmark::State& AState, const std::string& AFile, const std::string& ADocument) {
    TVelodraLoaderVDM loader;
    for (auto _ : AState) {
        std::istringstream in(AFile);
        benchmark::DoNotOptimize(loader.LoadModelDefFromStream(in, TVelodraLoadOptions::FromFile("large.vdm")));
    }
    AState.SetBytesProcessed(static_cast<std::int64_t>(AState.iterations()) * static_cast<std::int64_t>(ADocument.size()));
}

void BM_SaveJson(benchmark::State& s) { SaveModel(s, TVDMFormat::JSON, 0, Fixture().Json); }
void BM_SaveBson(benchmark::State& s) { SaveModel(s, TVDMFormat::BSON, 0, Fixture().Bson); }
void BM_SaveZippedJson(benchmark::State& s) { SaveModel(s, TVDMFormat::JSON, VDMOption::Zipped, Fixture().Json); }
void BM_LoadJson(benchmark::State& s) { LoadModel(s, Fixture().JsonFile, Fixture().Json); }
void BM_LoadBson(benchmark::State& s) { LoadModel(s, Fixture().BsonFile, Fixture().Bson); }
void BM_LoadZippedJson(benchmark::State& s) { LoadModel(s, Fixture().ZippedFile, Fixture().Json); }

// ----- the floor -----

void BM_Floor_RapidJsonParse(benchmark::State& AState) {
    const std::string& json = Fixture().Json;
    for (auto _ : AState) {
        rapidjson::Document document;
        document.Parse(json.data(), json.size());
        benchmark::DoNotOptimize(document.IsObject());
    }
    AState.SetBytesProcessed(static_cast<std::int64_t>(AState.iterations()) * static_cast<std::int64_t>(json.size()));
}

void BM_Floor_RapidJsonWrite(benchmark::State& AState) {
    const std::string& json = Fixture().Json;
    rapidjson::Document document;
    document.Parse(json.data(), json.size());
    for (auto _ : AState) {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        document.Accept(writer);
        benchmark::DoNotOptimize(buffer.GetSize());
    }
    AState.SetBytesProcessed(static_cast<std::int64_t>(AState.iterations()) * static_cast<std::int64_t>(json.size()));
}

double VisitBson(bson_iter_t& AIter) {
    double sum = 0;
    while (bson_iter_next(&AIter)) {
        switch (bson_iter_type(&AIter)) {
        case BSON_TYPE_DOUBLE: sum += bson_iter_double(&AIter); break;
        case BSON_TYPE_UTF8: {
            std::uint32_t length = 0;
            bson_iter_utf8(&AIter, &length);
            sum += length;
            break;
        }
        case BSON_TYPE_DOCUMENT:
        case BSON_TYPE_ARRAY: {
            bson_iter_t child;
            if (bson_iter_recurse(&AIter, &child)) sum += VisitBson(child);
            break;
        }
        default: sum += 1; break;
        }
    }
    return sum;
}

void BM_Floor_LibbsonIterate(benchmark::State& AState) {
    const std::string& bytes = Fixture().Bson;
    for (auto _ : AState) {
        bson_t view;
        bson_init_static(&view, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        bson_iter_t iter;
        bson_iter_init(&iter, &view);
        benchmark::DoNotOptimize(VisitBson(iter));
    }
    AState.SetBytesProcessed(static_cast<std::int64_t>(AState.iterations()) * static_cast<std::int64_t>(bytes.size()));
}

void BM_Floor_ZlibInflate(benchmark::State& AState) {
    const std::string& zipped = Fixture().Zipped;
    const std::string& json = Fixture().Json;
    std::string out(json.size(), '\0');
    for (auto _ : AState) {
        uLongf length = static_cast<uLongf>(out.size());
        uncompress(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(zipped.data()),
                   static_cast<uLong>(zipped.size()));
        benchmark::DoNotOptimize(length);
    }
    AState.SetBytesProcessed(static_cast<std::int64_t>(AState.iterations()) * static_cast<std::int64_t>(json.size()));
}

} // namespace

BENCHMARK(BM_SaveJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor_RapidJsonWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor_RapidJsonParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveBson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor_LibbsonIterate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveZippedJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadZippedJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor_ZlibInflate)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
