/*
 * Checks the skinning job against its blend formula. Per vertex, A sums weight times the bind
 * point, as a four-component vector, times the joint matrix over non-empty entries, and W sums
 * every weight. The result is (bind * (1 - W) + A / A.w) times the optional extra transform, with
 * A taken undivided when A.w is near 0. Each test runs every kernel the processor offers. The
 * tests cover positions, directions, strided records, refusals with their messages, several
 * threads against one, and the flattening of per-vertex joint lists into the job's arrays.
 */
#include "scene/SkinningInfluences.hpp"
#include "scene/SkinningJob.hpp"

#include "defs/SkeletonDefs.hpp"
#include "platform/MathExpect.hpp"
#include "platform/core/Exceptions.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <vector>

namespace velodra {
namespace {

using test::PointNear;

// One influence: a joint index, where any negative one is an empty entry, and its weight.
struct Influence {
    std::int32_t Joint;
    float Weight;
};

// A job over packed arrays; a test changes what it needs afterwards.
TSkinningJob PackedJob(std::int32_t AVertexCount, std::int32_t AStride, const std::vector<std::int32_t>& AJoints,
                       const std::vector<float>& AWeights, const std::vector<TMatrix3D>& AMatrices, const float* ABind,
                       float* AOut) {
    // The job keeps pointers into the caller's vectors and arrays, so they must outlive every Run.
    // Bind and output strides are left at their defaults, which the tests below use as packed.
    TSkinningJob job;
    job.VertexCount = AVertexCount;
    job.InfluenceStride = AStride;
    job.JointIndices = AJoints.data();
    job.Weights = AWeights.data();
    job.JointMatrices = AMatrices.data();
    job.JointMatrixCount = static_cast<std::int32_t>(AMatrices.size());
    job.BindPositions = ABind;
    job.OutputPositions = AOut;
    return job;
}

// Every loop this processor runs; each test below holds for all of them.
std::vector<TSkinningKernel> Kernels() {
    // The portable loop always runs. AVX2 is added only when the processor has it, so elsewhere
    // its cases are simply not run.
    std::vector<TSkinningKernel> kernels = {TSkinningKernel::Portable};
    if (TSkinningJob::KernelAvailable(TSkinningKernel::Avx2)) kernels.push_back(TSkinningKernel::Avx2);
    return kernels;
}

const char* KernelName(TSkinningKernel AKernel) {
    return AKernel == TSkinningKernel::Avx2 ? "AVX2 kernel" : AKernel == TSkinningKernel::Portable ? "portable kernel" : "auto";
}

// One vertex skinned alone, packed in and out.
TPoint3D SkinOne(TSkinningKernel AKernel, const TPoint3D& APosition, const std::vector<Influence>& AInfluences,
                 const std::vector<TMatrix3D>& AMatrices, const TMatrix3D* ATransform = nullptr) {
    // The influence count becomes the stride, so an empty list gives a job with stride 0.
    std::vector<std::int32_t> joints;
    std::vector<float> weights;
    for (const Influence& i : AInfluences) {
        joints.push_back(i.Joint);
        weights.push_back(i.Weight);
    }
    const float bind[3] = {APosition.X, APosition.Y, APosition.Z};
    float out[3] = {};
    TSkinningJob job = PackedJob(1, static_cast<std::int32_t>(AInfluences.size()), joints, weights, AMatrices, bind, out);
    job.Transform = ATransform;
    job.Kernel = AKernel;
    job.Run();
    return {out[0], out[1], out[2]};
}

TEST(SkinningJob, EachVertexFollowsTheBlendFormula) {
    const TPoint3D p(1.5f, -2.0f, 4.0f);
    const TMatrix3D id = TMatrix3D::Identity();
    const TMatrix3D down = TMatrix3D::CreateTranslation({0, -1, 0});
    const TMatrix3D right = TMatrix3D::CreateTranslation({1, 0, 0});
    const TMatrix3D twice = TMatrix3D::CreateScaling({2, 2, 2});
    struct Case {
        const char* Name;
        std::vector<Influence> Influences;
        std::vector<TMatrix3D> Matrices;
        std::optional<TMatrix3D> Transform;
        TPoint3D Expected;
        bool Exact;
    };
    // Example: one joint of weight 0.5 moving down gives W = 0.5 and A = 0.5 * (p + (0, -1, 0),
    // 1). So A / A.w = p + (0, -1, 0), and the result adds the 0.5 * p that 1 - W leaves.
    const Case cases[] = {
        {"bind pose keeps the position exactly", {{0, 0.5f}, {1, 0.25f}, {2, 0.25f}}, {id, id, id}, {}, p, true},
        {"weights summing to 1.25 give 0.75 * position", {{0, 0.25f}, {1, 0.75f}, {2, 0.25f}}, {id, id, id}, {},
         p * 0.75f, false},
        {"no joints keep the position", {}, {id}, {}, p, true},
        {"one joint of weight 0.5 moved down", {{0, 0.5f}}, {down}, {}, p * 0.5f + (p + TPoint3D(0, -1, 0)), false},
        // The empty entry's 0.5 counts in W (so none of the bind position stays) but moves nothing.
        {"an empty entry's weight still counts", {{TSkinningJob::EmptyJoint, 0.5f}, {0, 0.5f}}, {down}, {},
         p + TPoint3D(0, -1, 0), false},
        {"any negative index is an empty entry", {{-7, 0.5f}, {0, 0.5f}}, {down}, {}, p + TPoint3D(0, -1, 0), false},
        // A.w = 0: the blended point is taken undivided.
        {"cancelling weights leave the blend undivided", {{0, 1.0f}, {1, -1.0f}}, {right, id}, {},
         p + TPoint3D(1, 0, 0), false},
        {"the extra transform applies last", {{0, 1.0f}}, {right}, twice, (p + TPoint3D(1, 0, 0)) * 2.0f, false},
        {"an identity extra transform changes nothing", {{0, 0.5f}, {1, 0.5f}}, {id, id}, id, p, true},
    };
    for (const TSkinningKernel kernel : Kernels()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.Name);
            SCOPED_TRACE(KernelName(kernel));
            // The optional's matrix is passed by address, or null for no extra transform.
            const TPoint3D actual = SkinOne(kernel, p, c.Influences, c.Matrices, c.Transform ? &*c.Transform : nullptr);
            // Exact cases must match bit for bit: a bind pose, no joints and an identity transform
            // leave every float as it was.
            if (c.Exact) {
                EXPECT_EQ(actual.X, c.Expected.X);
                EXPECT_EQ(actual.Y, c.Expected.Y);
                EXPECT_EQ(actual.Z, c.Expected.Z);
            } else {
                EXPECT_TRUE(PointNear(actual, c.Expected, 1e-6f));
            }
        }
    }
}

// Normals, tangents and binormals turn with the linear part of the same blend, normals by its
// inverse transpose where a joint scales unevenly, and come out of unit length.
TEST(SkinningJob, DirectionsTurnWithTheBlendAndStayUnitLength) {
    // f = 1 / sqrt(5) makes (1, 2) and (2, -1) unit length for the uneven-scale case.
    const float r = std::sqrt(0.5f), f = 1.0f / std::sqrt(5.0f);
    const TMatrix3D quarterZ = TMatrix3D::CreateRotationZ(static_cast<float>(M_PI / 2));
    const TMatrix3D quarterX = TMatrix3D::CreateRotationX(static_cast<float>(M_PI / 2));
    // Computed with the framework's own operator, so the expectation follows its matrix
    // convention.
    const TPoint3D turnedX = TPoint3D(1, 0, 0) * quarterZ; // where +X goes under quarterZ
    struct Case {
        const char* Name;
        std::vector<Influence> Influences;
        std::vector<TMatrix3D> Matrices;
        std::optional<TMatrix3D> Transform;
        TPoint3D Normal, Tangent; // bind
        TPoint3D ExpectedNormal, ExpectedTangent;
    };
    // The mirror case works out as follows. The inverse transpose of scale (-2, 1, 1) is (-0.5, 1,
    // 1), which turns normal (1, 0, 0) into (-0.5, 0, 0), normalised (-1, 0, 0). The tangent (0,
    // 1, 0) is untouched.
    const Case cases[] = {
        {"a turn turns both", {{0, 1.0f}}, {quarterZ}, {}, {1, 0, 0}, {1, 0, 0}, turnedX, turnedX},
        {"a move moves neither", {{0, 1.0f}}, {TMatrix3D::CreateTranslation({5, 5, 5})}, {}, {0, 0, 1}, {1, 0, 0},
         {0, 0, 1}, {1, 0, 0}},
        // x stretched twice: the slope's tangent (1, -1) becomes (2, -1), its normal stays
        // perpendicular to it, (1, 2); turned by the stretch itself it would be (2, 1).
        {"an uneven scale keeps the normal perpendicular", {{0, 1.0f}}, {TMatrix3D::CreateScaling({2, 1, 1})}, {},
         {r, r, 0}, {r, -r, 0}, {f, 2 * f, 0}, {2 * f, -f, 0}},
        {"a mirror with an uneven scale keeps the normal outside", {{0, 1.0f}}, {TMatrix3D::CreateScaling({-2, 1, 1})}, {},
         {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 1, 0}},
        // W = 0.5: half of the identity stays in the blend, as half of the bind position does.
        {"weights short of one keep part of the bind direction", {{0, 0.5f}}, {quarterZ}, {}, {1, 0, 0}, {1, 0, 0},
         (TPoint3D(1, 0, 0) + turnedX).Normalize(), (TPoint3D(1, 0, 0) + turnedX).Normalize()},
        {"a collapsed blend keeps the bind direction", {{0, 1.0f}}, {TMatrix3D::CreateScaling({0, 0, 0})}, {},
         {0, 0, 1}, {1, 0, 0}, {0, 0, 1}, {1, 0, 0}},
        {"the extra transform turns them last", {{0, 1.0f}}, {TMatrix3D::Identity()}, quarterX, {0, 1, 0}, {1, 0, 0},
         TPoint3D(0, 1, 0) * quarterX, {1, 0, 0}},
    };
    for (const TSkinningKernel kernel : Kernels()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.Name);
            SCOPED_TRACE(KernelName(kernel));
            std::vector<std::int32_t> joints;
            std::vector<float> weights;
            for (const Influence& i : c.Influences) {
                joints.push_back(i.Joint);
                weights.push_back(i.Weight);
            }
            const float bind[3] = {1, 2, 3};
            const float normal[3] = {c.Normal.X, c.Normal.Y, c.Normal.Z};
            const float tangent[3] = {c.Tangent.X, c.Tangent.Y, c.Tangent.Z};
            float out[3] = {}, normalOut[3] = {}, tangentOut[3] = {}, binormalOut[3] = {};
            TSkinningJob job = PackedJob(1, static_cast<std::int32_t>(joints.size()), joints, weights, c.Matrices, bind, out);
            job.Transform = c.Transform ? &*c.Transform : nullptr;
            job.Kernel = kernel;
            // Each direction set takes its input, input stride in bytes, output and output stride;
            // 12 bytes is three packed floats.
            job.Normals = {normal, 12, normalOut, 12};
            job.Tangents = {tangent, 12, tangentOut, 12};
            job.Binormals = {tangent, 12, binormalOut, 12}; // turned like a tangent
            job.Run();
            EXPECT_TRUE(PointNear({normalOut[0], normalOut[1], normalOut[2]}, c.ExpectedNormal, 1e-5f));
            EXPECT_TRUE(PointNear({tangentOut[0], tangentOut[1], tangentOut[2]}, c.ExpectedTangent, 1e-5f));
            EXPECT_TRUE(PointNear({binormalOut[0], binormalOut[1], binormalOut[2]}, c.ExpectedTangent, 1e-5f));
            // The position follows the blend as it does without directions.
            EXPECT_TRUE(PointNear({out[0], out[1], out[2]}, SkinOne(kernel, {1, 2, 3}, c.Influences, c.Matrices,
                                                                    c.Transform ? &*c.Transform : nullptr), 1e-6f));
        }
    }
    // Directions without an output are refused before anything is written.
    const float bind[3] = {1, 2, 3}, normal[3] = {0, 0, 1};
    float out[3] = {};
    const std::vector<std::int32_t> joints = {0};
    const std::vector<float> weights = {1};
    const std::vector<TMatrix3D> matrices = {TMatrix3D::Identity()};
    TSkinningJob job = PackedJob(1, 1, joints, weights, matrices, bind, out);
    // A normal input with no normal output: Run throws, and out keeps its zeros.
    job.Normals.Bind = normal;
    EXPECT_THROW(job.Run(), EArgumentOutOfRangeException);
    EXPECT_EQ(out[0], 0.0f);
}

// Many vertices under rigid joints (turns and moves), their normals written into vertex records
// between other attributes: every kernel turns each as the blend's linear part does, makes it
// unit length, and writes nothing beside it. Every 37th vertex takes a blend that collapses, whose
// normal keeps its bind value wherever it falls among its neighbours.
TEST(SkinningJob, ManyNormalsTurnNormaliseAndStayInTheirField) {
    // A 32-byte record. The job writes Position and Normal; After must keep its fill.
    struct NormalRecord {
        float Position[3];
        float Normal[3];
        float After[2];
    };
    constexpr std::int32_t vertexCount = 1003; // not a multiple of any block
    constexpr std::int32_t stride = 4;
    // A fixed seed keeps the random joints and normals the same on every run.
    std::mt19937 rng(20261214);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<TMatrix3D> matrices;
    // Sixteen rigid joints, each a rotation about a random axis times a translation. With no
    // scale, each linear part turns a normal as its inverse transpose does.
    for (int i = 0; i < 16; ++i)
        matrices.push_back(TMatrix3D::CreateRotation({unit(rng), unit(rng), 1.0f}, 3 * unit(rng)) *
                           TMatrix3D::CreateTranslation({unit(rng), unit(rng), unit(rng)}));
    // Joint 16 mirrors joint 0 through the origin: half of each cancels every direction (and keeps
    // the joints of uniform scale, whose normals turn by the linear part itself).
    matrices.push_back(TMatrix3D::CreateScaling({-1, -1, -1}) * matrices[0]);
    std::vector<std::int32_t> joints;
    std::vector<float> weights;
    std::vector<float> bind, bindNormals;
    for (std::int32_t v = 0; v < vertexCount; ++v) {
        float sum = 0, w[stride];
        // Weights of 1.5 plus [-1, 1] lie in [0.5, 2.5] and are divided by their sum, so each
        // vertex's four weights add up to 1.
        for (float& x : w) sum += (x = 1.5f + unit(rng));
        for (int k = 0; k < stride; ++k) {
            // Every 37th vertex (v % 37 == 5) takes joints 0, 16, 0, 16 at 0.25 each. W = 1 and
            // the linear parts cancel, leaving a zero normal blend.
            joints.push_back(v % 37 == 5 ? (k % 2 ? 16 : 0) : static_cast<std::int32_t>(rng() % 16));
            weights.push_back(v % 37 == 5 ? 0.25f : w[k] / sum);
        }
        bind.insert(bind.end(), {unit(rng), unit(rng), unit(rng)});
        const TPoint3D n = TPoint3D(unit(rng), unit(rng), 1.0f).Normalize();
        bindNormals.insert(bindNormals.end(), {n.X, n.Y, n.Z});
    }
    for (const TSkinningKernel kernel : Kernels()) {
        SCOPED_TRACE(KernelName(kernel));
        std::vector<NormalRecord> records(static_cast<std::size_t>(vertexCount));
        // A byte pattern fills every record, so a field the job must not touch can be compared
        // byte for byte with the copy.
        std::memset(records.data(), 0xA5, records.size() * sizeof(NormalRecord));
        const std::vector<NormalRecord> before = records;
        TSkinningJob job = PackedJob(vertexCount, stride, joints, weights, matrices, bind.data(), records[0].Position);
        // Positions and normals are both written into the same records, each a record's size
        // apart.
        job.OutputStride = sizeof(NormalRecord);
        job.Normals = {bindNormals.data(), 12, records[0].Normal, sizeof(NormalRecord)};
        job.Kernel = kernel;
        job.Run();
        for (std::int32_t v = 0; v < vertexCount; ++v) {
            const auto at = static_cast<std::size_t>(v);
            const float* n = &bindNormals[at * 3];
            TPoint3D expected(n[0], n[1], n[2]);
            if (v % 37 != 5) {
                TPoint3D turned(0, 0, 0);
                for (int k = 0; k < stride; ++k) {
                    const TMatrix3D& m = matrices[static_cast<std::size_t>(joints[at * stride + static_cast<std::size_t>(k)])];
                    const float w = weights[at * stride + static_cast<std::size_t>(k)];
                    // A w of 0 makes the vector take only the matrix's linear part, not its
                    // translation.
                    const TVector3D t = TVector3D(n[0], n[1], n[2], 0.0f) * m;
                    turned = turned + TPoint3D(t.X, t.Y, t.Z) * w;
                }
                // The reference normalises the weighted sum of turned normals. The collapsed
                // vertices keep their bind normal.
                expected = turned.Normalize();
            }
            const float* out = records[at].Normal;
            ASSERT_TRUE(PointNear({out[0], out[1], out[2]}, expected, 1e-5f)) << "vertex " << v;
            ASSERT_EQ(std::memcmp(records[at].After, before[at].After, sizeof(NormalRecord::After)), 0) << "vertex " << v;
        }
    }
}

// A vertex record as a buffer holds it: the position between other attributes.
struct Record {
    // 32 bytes, with the position at byte offset 8.
    float Before[2];
    float Position[3];
    float After[3];
};

TEST(SkinningJob, WritesPackedPositionsOrThePositionFieldOfRecordsAlone) {
    const std::vector<TMatrix3D> matrices = {TMatrix3D::CreateTranslation({0, -1, 0}), TMatrix3D::CreateRotationZ(0.5f)};
    // Two entries per vertex. Vertex 0 is half on each joint. Vertex 1 is wholly on joint 1 plus a
    // weight-0 empty entry. Vertex 2 is a quarter on joint 0 and wholly on joint 1 (W = 1.25).
    const std::vector<std::int32_t> joints = {0, 1, 1, TSkinningJob::EmptyJoint, 0, 1};
    const std::vector<float> weights = {0.5f, 0.5f, 1.0f, 0.0f, 0.25f, 1.0f};
    std::vector<Record> records(3);
    std::memset(records.data(), 0xA5, records.size() * sizeof(Record));
    const float bind[9] = {1, 2, 3, -4, 5, 0.5f, 7, -8, 9};
    for (std::size_t v = 0; v < 3; ++v) std::memcpy(records[v].Position, bind + 3 * v, sizeof(records[v].Position));
    const std::vector<Record> before = records;

    for (const TSkinningKernel kernel : Kernels()) {
        SCOPED_TRACE(KernelName(kernel));
        // The in-place run below overwrote the positions, so each kernel starts from the filled
        // records again.
        records = before;
        // Packed: bind positions packed, output packed; the float after the last position stays.
        float packed[10] = {};
        // A sentinel after the nine packed floats of three vertices; a tenth write would change
        // it.
        packed[9] = 42.0f;
        TSkinningJob job = PackedJob(3, 2, joints, weights, matrices, bind, packed);
        job.Kernel = kernel;
        job.Run();
        EXPECT_EQ(packed[9], 42.0f);
        // Records: read from and written into the position field of the same records.
        job.BindPositions = records[0].Position;
        job.BindStride = sizeof(Record);
        job.OutputPositions = records[0].Position;
        job.OutputStride = sizeof(Record);
        job.Run();

        for (std::size_t v = 0; v < 3; ++v) {
            SCOPED_TRACE(v);
            // Each record now holds the packed result, differs from its bind position, and keeps
            // Before and After as they were.
            EXPECT_EQ(std::memcmp(records[v].Position, packed + 3 * v, sizeof(records[v].Position)), 0);
            EXPECT_NE(std::memcmp(records[v].Position, before[v].Position, sizeof(records[v].Position)), 0);
            EXPECT_EQ(std::memcmp(records[v].Before, before[v].Before, sizeof(Record::Before)), 0);
            EXPECT_EQ(std::memcmp(records[v].After, before[v].After, sizeof(Record::After)), 0);
        }
    }
}

TEST(SkinningJob, ValidateRefusesWhatRunCouldNotDoSafely) {
    // Two matrices, for joints 0 and 1. The valid job has two vertices of two influences each,
    // vertex 1 with one empty entry.
    const std::vector<TMatrix3D> matrices(2);
    const std::vector<std::int32_t> goodJoints = {0, 1, 1, TSkinningJob::EmptyJoint};
    const std::vector<std::int32_t> badJoints = {0, 1, 1, 2};
    const std::vector<float> weights = {0.5f, 0.5f, 0.5f, 0.5f};
    const float bind[6] = {1, 2, 3, 4, 5, 6};
    float out[6];
    const auto valid = [&] { return PackedJob(2, 2, goodJoints, weights, matrices, bind, out); };
    ASSERT_TRUE(valid().Validate());

    struct Case {
        const char* Name;
        void (*Spoil)(TSkinningJob&, const std::int32_t*);
        const char* Reason;
        // Joint indices are checked as the vertices are skinned: a bad entry is skipped like an
        // empty one and the error follows, so the output holds these (identity matrices). Null: the
        // job is refused before it writes anything.
        const float* Written;
    };
    // Vertex 1 keeps only its empty entry (the matrix of joint 1 is gone): W = 1, A = 0.
    const float withoutJointOne[6] = {1, 2, 3, 0, 0, 0};
    // Stride messages name the bind stride first, then the output stride: a bind stride of 14
    // reads 14 / 12.
    const Case cases[] = {
        {"a joint index past the matrices", [](TSkinningJob& j, const std::int32_t* bad) { j.JointIndices = bad; },
         "skinning job - vertex 1 refers to joint matrix 2 of 2", bind},
        {"fewer matrices than the indices need", [](TSkinningJob& j, const std::int32_t*) { j.JointMatrixCount = 1; },
         "skinning job - vertex 0 refers to joint matrix 1 of 1", withoutJointOne},
        {"seventeen influences per vertex", [](TSkinningJob& j, const std::int32_t*) { j.InfluenceStride = 17; },
         "skinning job - 17 influences per vertex, at most 16 allowed", nullptr},
        {"a stride shorter than a position", [](TSkinningJob& j, const std::int32_t*) { j.OutputStride = 8; },
         "skinning job - position strides 12 / 8 must be a multiple of 4 and at least 12", nullptr},
        {"a stride that misaligns the floats", [](TSkinningJob& j, const std::int32_t*) { j.BindStride = 14; },
         "skinning job - position strides 14 / 12 must be a multiple of 4 and at least 12", nullptr},
        {"no output", [](TSkinningJob& j, const std::int32_t*) { j.OutputPositions = nullptr; },
         "skinning job - bind or output positions missing", nullptr},
        {"no weights", [](TSkinningJob& j, const std::int32_t*) { j.Weights = nullptr; },
         "skinning job - joint indices or weights missing", nullptr},
    };
    // Each spoiled job is refused by Validate with the exact reason, and both Run and
    // RunParallel(2) throw that same text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TSkinningJob job = valid();
        c.Spoil(job, badJoints.data());
        std::string reason;
        EXPECT_FALSE(job.Validate(&reason));
        EXPECT_EQ(reason, c.Reason);
        for (const bool parallel : {false, true}) {
            // Refilled with 9, so a job refused up front shows that it wrote nothing.
            std::fill(std::begin(out), std::end(out), 9.0f);
            try {
                parallel ? job.RunParallel(2) : job.Run();
                ADD_FAILURE() << "the job ran";
            } catch (const EArgumentOutOfRangeException& e) {
                EXPECT_EQ(e.what(), reason);
            }
            for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(out[i], c.Written ? c.Written[i] : 9.0f);
        }
    }
}

// The formula step by step with the framework's vector and matrix operators.
TPoint3D Reference(const TPoint3D& APosition, const Influence* AInfluences, std::size_t ACount,
                   const std::vector<TMatrix3D>& AMatrices, const TMatrix3D& ATransform) {
    // A has four components, so its W collects the weighted w of each transformed point. Empty
    // entries skip A but still add their weight to w.
    TVector3D a(0, 0, 0, 0);
    float w = 0;
    for (std::size_t k = 0; k < ACount; ++k) {
        w += AInfluences[k].Weight;
        if (AInfluences[k].Joint < 0) continue;
        const TVector3D t = TVector3D(APosition) * AMatrices[static_cast<std::size_t>(AInfluences[k].Joint)];
        a = {a.X + AInfluences[k].Weight * t.X, a.Y + AInfluences[k].Weight * t.Y, a.Z + AInfluences[k].Weight * t.Z,
             a.W + AInfluences[k].Weight * t.W};
    }
    // When |A.w| is at most 0.0001 the blend is taken undivided, as the cancelling-weights case
    // expects.
    const TPoint3D q = std::fabs(a.W) <= 0.0001f ? TPoint3D(a.X, a.Y, a.Z) : TPoint3D(a.X / a.W, a.Y / a.W, a.Z / a.W);
    return (APosition * (1.0f - w) + q) * ATransform;
}

// Random vertices with up to AStride joints each (some empty entries), skinned by every kernel on
// one thread and on three, with and without the extra transform, against the formula.
void CheckRandomVertices(std::int32_t AStride) {
    // 5000 vertices over 64 joints, each a per-axis scale of up to 20% either way times a rotation
    // times a move of up to 5 on each axis.
    constexpr std::int32_t vertexCount = 5000;
    std::mt19937 rng(20261213 + static_cast<unsigned>(AStride));
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    // Each vertex fills 0 to AStride entries and the rest stay {EmptyJoint, 0}. A drawn joint of
    // -1 is an empty entry too.
    std::uniform_int_distribution<int> count(0, AStride);
    std::uniform_int_distribution<std::int32_t> joint(-1, 63);
    std::vector<TMatrix3D> matrices;
    for (int i = 0; i < 64; ++i) {
        matrices.push_back(TMatrix3D::CreateScaling({1 + 0.2f * unit(rng), 1 + 0.2f * unit(rng), 1 + 0.2f * unit(rng)}) *
                           TMatrix3D::CreateRotation({unit(rng), unit(rng), 1.5f}, 3 * unit(rng)) *
                           TMatrix3D::CreateTranslation({5 * unit(rng), 5 * unit(rng), 5 * unit(rng)}));
    }
    const TMatrix3D transform = TMatrix3D::CreateRotationY(0.3f) * TMatrix3D::CreateTranslation({1, 2, 3});
    std::vector<Influence> influences(static_cast<std::size_t>(vertexCount * AStride), {TSkinningJob::EmptyJoint, 0.0f});
    std::vector<float> bind;
    for (std::int32_t v = 0; v < vertexCount; ++v) {
        const int n = count(rng);
        for (int k = 0; k < n; ++k)
            influences[static_cast<std::size_t>(v * AStride + k)] = {joint(rng), 0.5f + 0.5f * unit(rng)};
        bind.insert(bind.end(), {10 * unit(rng), 10 * unit(rng), 10 * unit(rng)});
    }
    std::vector<std::int32_t> joints;
    std::vector<float> weights;
    for (const Influence& i : influences) {
        joints.push_back(i.Joint);
        weights.push_back(i.Weight);
    }
    const TMatrix3D identity = TMatrix3D::Identity();
    for (const TSkinningKernel kernel : Kernels()) {
        for (const TMatrix3D* extra : {static_cast<const TMatrix3D*>(nullptr), &transform}) {
            SCOPED_TRACE(KernelName(kernel));
            SCOPED_TRACE(extra ? "with the extra transform" : "without");
            std::vector<float> one(bind.size()), several(bind.size());
            // The same job writes into one on one thread and into several on three.
            TSkinningJob job = PackedJob(vertexCount, AStride, joints, weights, matrices, bind.data(), one.data());
            job.Transform = extra;
            job.Kernel = kernel;
            job.Run();
            job.OutputPositions = several.data();
            job.RunParallel(3);

            // Splitting the vertices over threads must give bit-identical output.
            EXPECT_EQ(one, several);
            for (std::int32_t v = 0; v < vertexCount; ++v) {
                const auto at = static_cast<std::size_t>(v) * 3;
                const TPoint3D expected =
                    Reference({bind[at], bind[at + 1], bind[at + 2]}, &influences[static_cast<std::size_t>(v * AStride)],
                              static_cast<std::size_t>(AStride), matrices, extra ? *extra : identity);
                // The tolerance grows with the result's size: a largest coordinate of 12 allows
                // 1.2e-4, and anything below 1 allows 1e-5.
                const float scale = std::max({1.0f, std::fabs(expected.X), std::fabs(expected.Y), std::fabs(expected.Z)});
                ASSERT_TRUE(PointNear({one[at], one[at + 1], one[at + 2]}, expected, 1e-5f * scale)) << "vertex " << v;
            }
        }
    }
}

TEST(SkinningJob, ManyRandomVerticesMatchTheFormulaOnOneThreadAndOnSeveral) {
    // Four influences take an unrolled loop, sixteen the general one.
    CheckRandomVertices(4);
    CheckRandomVertices(TSkinningJob::MaxInfluences);
}

TEST(SkinningInfluences, FlattenTheVertexJointsOncePaddingShortVertices) {
    std::vector<std::unique_ptr<TJointDef>> defs;
    for (int i = 0; i < 17; ++i) defs.push_back(std::make_unique<TJointDef>(nullptr));
    TJointDef* hip = defs[0].get();
    TJointDef* knee = defs[1].get();
    TJointDef* sharedRoot = defs[2].get();
    // sharedRoot resolves to the empty index, so its entry is kept in the arrays but moves
    // nothing.
    const std::map<const TJointDef*, std::int32_t> jointMap = {{hip, 1}, {knee, 0}, {sharedRoot, TSkinningJob::EmptyJoint}};
    const TJointIndexResolver resolve = [&](const TJointDef* ADef) {
        const auto found = jointMap.find(ADef);
        if (found == jointMap.end()) throw EKeyNotFound();
        return found->second;
    };

    // Three vertices, with none, two and three joints.
    TVertexJointsList list(nullptr, 3);
    list.GetItemPtr(0)->Position = {1, 2, 3};
    list.GetItemPtr(1)->Position = {4, 5, 6};
    list.GetItemPtr(1)->Add(hip, 0.75f);
    list.GetItemPtr(1)->Add(knee, 0.25f);
    list.GetItemPtr(2)->Position = {7, 8, 9};
    list.GetItemPtr(2)->Add(knee, 0.25f);
    list.GetItemPtr(2)->Add(sharedRoot, 0.5f);
    list.GetItemPtr(2)->Add(hip, 0.25f);

    // The stride is the largest joint count, 3. Vertex 0 is padded with three empty entries of
    // weight 0, and vertex 1 with one.
    const TSkinningInfluences flat = BuildSkinningInfluences(list, resolve);
    EXPECT_EQ(flat.VertexCount, 3);
    EXPECT_EQ(flat.Stride, 3);
    EXPECT_EQ(flat.JointIndices, (std::vector<std::int32_t>{-1, -1, -1, 1, 0, -1, 0, -1, 1}));
    EXPECT_EQ(flat.Weights, (std::vector<float>{0, 0, 0, 0.75f, 0.25f, 0, 0.25f, 0.5f, 0.25f}));
    EXPECT_EQ(flat.BindPositions, (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9}));

    // Run through a job: the empty entry of vertex 2 keeps half its weight from moving it.
    const std::vector<TMatrix3D> matrices = {TMatrix3D::CreateTranslation({0, -1, 0}), TMatrix3D::Identity()};
    std::vector<float> out(9);
    TSkinningJob job;
    // ApplyTo supplies everything the job needs but the matrices and the output, which are set
    // here.
    flat.ApplyTo(job);
    job.JointMatrices = matrices.data();
    job.JointMatrixCount = 2;
    job.OutputPositions = out.data();
    job.Run();
    // Vertex 0 has W = 0 and A = 0, so it keeps its bind position exactly.
    EXPECT_EQ((std::vector<float>{out[0], out[1], out[2]}), (std::vector<float>{1, 2, 3}));
    // Vertex 1: A.w = 1 and A = p + 0.25 * (0, -1, 0), so y = 5 - 0.25 = 4.75.
    EXPECT_TRUE(PointNear({out[3], out[4], out[5]}, {4, 4.75f, 6}));
    // Vertex 2: W = 1 with the empty 0.5 counted, and A.w = 0.5 from knee and hip. So A / A.w = p
    // + 0.5 * (0, -1, 0), giving y = 7.5.
    EXPECT_TRUE(PointNear({out[6], out[7], out[8]}, {7, 7.5f, 9}));

    // A joint the map does not know fails the lookup; a record claiming seventeen joints is refused.
    list.GetItemPtr(0)->Add(defs[3].get(), 1.0f);
    // The resolver's EKeyNotFound passes out of the build unchanged.
    EXPECT_THROW(BuildSkinningInfluences(list, resolve), EKeyNotFound);
    TVertexJoints crowded;
    for (int i = 0; i < TVertexJoints::MaxJoints; ++i) crowded.Add(defs[static_cast<std::size_t>(i)].get(), 0.0625f);
    // The count is forced past the limit after filling, so the build meets seventeen joints rather
    // than this loop.
    crowded.JointsCount = 17;
    list.SetItem(1, crowded);
    try {
        BuildSkinningInfluences(list, resolve);
        ADD_FAILURE() << "seventeen joints were accepted";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "TVertexJoints.Add(): failed to add joint for vertex - range exceeded - too many joints "
                               "on a single vertex");
    }
}

} // namespace
} // namespace velodra
