// Saving and loading a large model definition as a model package file (JSON, BSON, zipped JSON),
// in bytes of document per second, beside the floor of the libraries underneath measured on the
// same bytes: RapidJSON parsing and writing the JSON text, libbson walking the BSON document, zlib
// inflating the compressed payload.
#include "defs/DefTypes.hpp"
#include "formats/vdm/VdmBson.hpp"
#include "formats/vdm/VdmExporter.hpp"
#include "formats/vdm/VdmFile.hpp"
#include "formats/vdm/VdmLoader.hpp"
#include "platform/gfx/IndexBuffer.hpp"
#include "platform/gfx/VertexBuffer.hpp"
#include "platform/json/JsonText.hpp"

#include <benchmark/benchmark.h>
#include <bson/bson.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <sys/resource.h>
#include <zlib.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>

using namespace velodra;

namespace {

// The grid has GridSide by GridSide vertices and (GridSide - 1) squared squares of two triangles
// each: 1023 * 1023 * 6 = 6 279 174 indices.
constexpr int GridSide = 1024; // 1 048 576 vertices
// GridSide must divide evenly by this: 1024 / 32 gives each joint a strip of 32 rows, and any
// remainder would be rows without weights.
constexpr int JointCount = 32;
// Key times run from 0 to 1 in steps of 1 / (KeysPerTrack - 1).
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
    // The length is set before any vertex is written, with the product taken in 64 bits.
    vertices->SetLength(static_cast<std::int64_t>(GridSide) * GridSide);
    for (int y = 0; y < GridSide; ++y) {
        for (int x = 0; x < GridSide; ++x) {
            const std::int64_t v = static_cast<std::int64_t>(y) * GridSide + x;
            const float fx = static_cast<float>(x) * 0.1f;
            const float fy = static_cast<float>(y) * 0.1f;
            // x and z step by 0.1, so the grid spans 0 to 102.3 on both; the height sin(x) *
            // cos(z) stays within -1 to 1.
            vertices->SetVertex(v, {fx, std::sin(fx) * std::cos(fy), fy});
            vertices->SetNormal(v, {0.0f, 1.0f, 0.0f});
            vertices->SetTangent(v, {1.0f, 0.0f, 0.0f});
            vertices->SetBiNormal(v, {0.0f, 0.0f, 1.0f});
            // Texture coordinates run from 0 to 1023/1024.
            vertices->SetTexCoord(0, v, {static_cast<float>(x) / GridSide, static_cast<float>(y) / GridSide});
        }
    }
    mesh->CreateIndexSource(TIndexFormat::UInt32);
    TIndexBuffer* indices = mesh->GetIndexSource();
    indices->SetLength(static_cast<std::int64_t>(GridSide - 1) * (GridSide - 1) * 6);
    std::int64_t i = 0;
    for (int y = 0; y + 1 < GridSide; ++y) {
        for (int x = 0; x + 1 < GridSide; ++x) {
            // a is the square's corner, b the next along x, c the one a row on and d the diagonal;
            // at x = 0, y = 0 they are 0, 1, 1024 and 1025, giving triangles (0, 1024, 1) and (1,
            // 1024, 1025).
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
        // 3.2 is also the z extent of one joint's 32-row strip at 0.1 spacing.
        joint->Transform = TMatrix3D::CreateTranslation({0.0f, 0.0f, 3.2f});
        // Joint 0 is the root and each later joint is a child of the one before, so the armature
        // is a chain.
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
        // Joint j weights rows j * 32 to j * 32 + 31 at 1.0, so every vertex has exactly one joint
        // and the weights cover the grid once.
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
            // k = 0 gives t = 0 and k = 119 gives t = 1, so each track makes one full period of 20
            // * sin in the second component, starting and ending near 0.
            const float t = static_cast<float>(k) / (KeysPerTrack - 1);
            track->AddKey(t, {0.0f, 20.0f * std::sin(t * 6.2831853f), 0.0f}, TInterpolationType::Linear);
        }
    }
    return model;
}

// The model and its files, each made on first use so that a filtered run pays only for its own.
class TFixture {
public:
    // Built on the first call and kept for the rest of the run by the static fixture.
    const TModelDef& Model() {
        if (!FModel) FModel = BuildLargeModel();
        return *FModel;
    }
    const std::string& JsonFile() { return Lazy(FJsonFile, TVDMFormat::JSON, 0); }
    const std::string& BsonFile() { return Lazy(FBsonFile, TVDMFormat::BSON, 0); }
    const std::string& ZippedFile() { return Lazy(FZippedFile, TVDMFormat::JSON, VDMOption::Zipped); }
    // Payloads: compact JSON text, BSON bytes, the zlib stream of the JSON text.
    std::string_view Json() { return std::string_view(JsonFile()).substr(TVDMHeader::Size); }
    std::string_view Bson() { return std::string_view(BsonFile()).substr(TVDMHeader::Size); }
    std::string_view Zipped() { return std::string_view(ZippedFile()).substr(TVDMHeader::Size); }

    std::string Save(TVDMFormat AFormat, std::uint8_t AOptions) {
        TVelodraVDMExporter exporter;
        exporter.SetFormat(AFormat);
        exporter.SetOptions(AOptions);
        std::ostringstream out;
        exporter.SaveToStream(const_cast<TModelDef&>(Model()), out);
        // Calling str() on the moved stream takes its string rather than copying it (C++20).
        return std::move(out).str();
    }

private:
    const std::string& Lazy(std::string& AFile, TVDMFormat AFormat, std::uint8_t AOptions) {
        // An empty string marks a file not made yet.
        if (AFile.empty()) AFile = Save(AFormat, AOptions);
        return AFile;
    }

    std::unique_ptr<TModelDef> FModel;
    std::string FJsonFile;
    std::string FBsonFile;
    std::string FZippedFile;
};

TFixture& Fixture() {
    // A function-local static: made on the first call and shared by every benchmark in the run.
    static TFixture fixture;
    return fixture;
}

std::int64_t Processed(benchmark::State& AState, std::string_view ADocument) {
    // Bytes are counted in the document given, not in what the benchmark handles: the zipped
    // benchmarks pass the JSON text, so their rate compares with the JSON ones. Ten iterations
    // over a 50 000 000 byte document report 500 000 000 bytes.
    return static_cast<std::int64_t>(AState.iterations()) * static_cast<std::int64_t>(ADocument.size());
}

// First writes to fresh memory fault, and the system clears each page before handing it over: with
// hundreds of megabytes per load that can outweigh the work itself, and it varies with the
// machine (page size, huge pages granted, hypervisor). Reported beside the time as faults per
// iteration, so that two machines' figures can be told apart.
class TFaultCounter {
public:
    explicit TFaultCounter(benchmark::State& AState) : FState(AState), FStart(MinorFaults()) {}
    // Counts from construction to destruction, so the whole measured loop is covered;
    // kAvgIterations divides the difference by the iteration count.
    ~TFaultCounter() {
        FState.counters["page_faults"] = benchmark::Counter(static_cast<double>(MinorFaults() - FStart),
                                                            benchmark::Counter::kAvgIterations);
    }

private:
    static long MinorFaults() {
        rusage usage{};
        // RUSAGE_SELF counts the whole process, so faults of any other thread are included.
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_minflt;
    }
    benchmark::State& FState;
    long FStart;
};

// ----- the engine -----

// A stream that counts what it is given and keeps nothing: saving is measured up to handing the
// file's bytes over, as the floor is measured up to its text in memory.
class TCountingBuffer : public std::streambuf {
public:
    std::size_t Count = 0;

protected:
    // Claims every byte as written, so the stream never sees a short write.
    std::streamsize xsputn(const char*, std::streamsize ACount) override {
        Count += static_cast<std::size_t>(ACount);
        return ACount;
    }
    int_type overflow(int_type AChar) override {
        ++Count;
        // not_eof reports success even when called with the end-of-file value at a flush.
        return traits_type::not_eof(AChar);
    }
};

void SaveModel(benchmark::State& AState, TVDMFormat AFormat, std::uint8_t AOptions, std::string_view ADocument) {
    const TModelDef& model = Fixture().Model();
    // A fresh exporter each iteration, so its set-up is measured along with the save.
    for (auto _ : AState) {
        TVelodraVDMExporter exporter;
        exporter.SetFormat(AFormat);
        exporter.SetOptions(AOptions);
        TCountingBuffer counter;
        std::ostream out(&counter);
        exporter.SaveToStream(const_cast<TModelDef&>(model), out);
        benchmark::DoNotOptimize(counter.Count);
    }
    AState.SetBytesProcessed(Processed(AState, ADocument));
}

void LoadModel(benchmark::State& AState, const std::string& AFile, std::string_view ADocument) {
    TVelodraLoaderVDM loader;
    // The file's bytes are in memory once, outside the measurement; each load reads them again.
    std::istringstream in(AFile);
    // Made after the stream holds its copy of the file, so the faults of that copy are not
    // counted.
    const TFaultCounter faults(AState);
    for (auto _ : AState) {
        // clear drops the flags the last load left at the end of the stream, so seekg back to the
        // start can succeed.
        in.clear();
        in.seekg(0);
        // The bytes come from the stream; "large.vdm" is what FromFile is given as the file name.
        benchmark::DoNotOptimize(loader.LoadModelDefFromStream(in, TVelodraLoadOptions::FromFile("large.vdm")));
    }
    AState.SetBytesProcessed(Processed(AState, ADocument));
}

// Saves and loads of each format; the zipped ones count JSON text bytes, the payload before
// compression.
void BM_SaveJson(benchmark::State& s) { SaveModel(s, TVDMFormat::JSON, 0, Fixture().Json()); }
void BM_SaveBson(benchmark::State& s) { SaveModel(s, TVDMFormat::BSON, 0, Fixture().Bson()); }
void BM_SaveZippedJson(benchmark::State& s) { SaveModel(s, TVDMFormat::JSON, VDMOption::Zipped, Fixture().Json()); }
void BM_LoadJson(benchmark::State& s) { LoadModel(s, Fixture().JsonFile(), Fixture().Json()); }
void BM_LoadBson(benchmark::State& s) { LoadModel(s, Fixture().BsonFile(), Fixture().Bson()); }
void BM_LoadZippedJson(benchmark::State& s) { LoadModel(s, Fixture().ZippedFile(), Fixture().Json()); }

// ----- the engine's layers: document tree, text, definitions -----

void BM_Layer_ParseToTree(benchmark::State& AState) {
    const std::string_view json = Fixture().Json();
    // Only parsing the JSON text into the engine's tree is timed, over the payload without its
    // header.
    for (auto _ : AState) benchmark::DoNotOptimize(TJSONDocument::Parse(json));
    AState.SetBytesProcessed(Processed(AState, json));
}

// A BSON package's load in its three layers, each over the same bytes: reading the payload from
// the stream, walking the document into the tree, building the definitions from that tree.
void BM_Layer_ReadBsonPayload(benchmark::State& AState) {
    std::istringstream in(Fixture().BsonFile());
    const TFaultCounter faults(AState);
    for (auto _ : AState) {
        in.clear();
        in.seekg(0);
        // The header is read first because ReadVDMPayload needs it.
        const TVDMHeader header = TVDMHeader::Read(in);
        benchmark::DoNotOptimize(ReadVDMPayload(in, header, DefaultMaxVDMPayloadBytes));
    }
    AState.SetBytesProcessed(Processed(AState, Fixture().Bson()));
}

void BM_Layer_BsonToTree(benchmark::State& AState) {
    const std::string_view bson = Fixture().Bson();
    const TFaultCounter faults(AState);
    // Each iteration turns the BSON bytes into a new tree.
    for (auto _ : AState) benchmark::DoNotOptimize(BSONToJSON(bson));
    AState.SetBytesProcessed(Processed(AState, bson));
}

void BM_Layer_BsonTreeToDefinitions(benchmark::State& AState) {
    // The tree is made once, outside the measurement, so the loop times only building definitions
    // from it into a fresh model each iteration.
    const TJSONDocument document = BSONToJSON(Fixture().Bson());
    const TFaultCounter faults(AState);
    for (auto _ : AState) {
        TModelDef model;
        model.FromJSON(document.Root());
        // The vertex count keeps the built model from being optimised away.
        benchmark::DoNotOptimize(model.VertexCount());
    }
    AState.SetBytesProcessed(Processed(AState, Fixture().Bson()));
}

void BM_Layer_TreeToDefinitions(benchmark::State& AState) {
    const TJSONDocument document = TJSONDocument::Parse(Fixture().Json());
    for (auto _ : AState) {
        TModelDef model;
        model.FromJSON(document.Root());
        benchmark::DoNotOptimize(model.VertexCount());
    }
    AState.SetBytesProcessed(Processed(AState, Fixture().Json()));
}

void BM_Layer_DefinitionsToTree(benchmark::State& AState) {
    for (auto _ : AState) {
        TJSONDocument document;
        // A new document each iteration, so the tree is built from nothing every time.
        benchmark::DoNotOptimize(Fixture().Model().ToJSON(document));
    }
    AState.SetBytesProcessed(Processed(AState, Fixture().Json()));
}

void BM_Layer_TreeToText(benchmark::State& AState) {
    TJSONDocument document;
    // The tree is built once outside the loop; only turning it into text is timed.
    const TJSONValue root = Fixture().Model().ToJSON(document);
    for (auto _ : AState) benchmark::DoNotOptimize(ToJSONText(root));
    AState.SetBytesProcessed(Processed(AState, Fixture().Json()));
}

// ----- the floor -----

void BM_Floor_RapidJsonParse(benchmark::State& AState) {
    const std::string_view json = Fixture().Json();
    for (auto _ : AState) {
        rapidjson::Document document;
        // The length is passed, so the parse reads exactly the view's bytes rather than looking
        // for a terminator.
        document.Parse(json.data(), json.size());
        benchmark::DoNotOptimize(document.IsObject());
    }
    AState.SetBytesProcessed(Processed(AState, json));
}

void BM_Floor_RapidJsonWrite(benchmark::State& AState) {
    const std::string_view json = Fixture().Json();
    // Parsed once outside the loop; the loop times only writing the tree back to compact text.
    rapidjson::Document document;
    document.Parse(json.data(), json.size());
    for (auto _ : AState) {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        document.Accept(writer);
        benchmark::DoNotOptimize(buffer.GetSize());
    }
    AState.SetBytesProcessed(Processed(AState, json));
}

// Visits every element so the walk cannot be skipped: doubles add their value, strings their
// length, documents and arrays the sum of their children, and anything else 1.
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
            // A child that bson_iter_recurse cannot open adds nothing.
            if (bson_iter_recurse(&AIter, &child)) sum += VisitBson(child);
            break;
        }
        default: sum += 1; break;
        }
    }
    return sum;
}

void BM_Floor_LibbsonIterate(benchmark::State& AState) {
    const std::string_view bytes = Fixture().Bson();
    const TFaultCounter faults(AState);
    for (auto _ : AState) {
        bson_t view;
        // bson_init_static points the bson_t at the payload's bytes without copying them, so each
        // iteration costs only the walk.
        bson_init_static(&view, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        bson_iter_t iter;
        bson_iter_init(&iter, &view);
        benchmark::DoNotOptimize(VisitBson(iter));
    }
    AState.SetBytesProcessed(Processed(AState, bytes));
}

void BM_Floor_ZlibInflate(benchmark::State& AState) {
    const std::string_view zipped = Fixture().Zipped();
    const std::string_view json = Fixture().Json();
    // The output buffer is the size of the JSON payload and is allocated once, outside the loop.
    std::string out(json.size(), '\0');
    for (auto _ : AState) {
        // Reset each time because uncompress overwrites it with the length it produced.
        uLongf length = static_cast<uLongf>(out.size());
        uncompress(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(zipped.data()),
                   static_cast<uLong>(zipped.size()));
        benchmark::DoNotOptimize(length);
    }
    AState.SetBytesProcessed(Processed(AState, json));
}

} // namespace

// Benchmarks run in the order registered, each save or load beside the floor it is measured
// against, with times reported in milliseconds.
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
BENCHMARK(BM_Layer_DefinitionsToTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Layer_TreeToText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Layer_ParseToTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Layer_TreeToDefinitions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Layer_ReadBsonPayload)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Layer_BsonToTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Layer_BsonTreeToDefinitions)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
