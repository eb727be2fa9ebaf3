/*
 * Builds a small skinned model entirely from definitions so tests can read its mesh, joints, skin
 * and animation directly. The constructor fills the model in a fixed order: the mesh first,
 * because the skin controller refers to it, then the joints, because the animation stages refer to
 * them. The model owns every definition created here and is deleted with the instance, so copying
 * is disabled. VertexPoints and VertexOf translate between point numbers and assembled vertex
 * numbers, and Track returns a stage's first track as a point track.
 */
#pragma once
// The demonstration's skinned model built directly from definitions: three quads (12 vertices), a
// chain of three joints, a skin with the demonstration's weights, and the animation with its three
// looping 3-second stages.
#include "platform/gfx/MeshBufferObject.hpp"
#include "defs/DefTypes.hpp"
#include "platform/gfx/IndexBuffer.hpp"
#include "platform/sys/MainThread.hpp"

#include "MemoryBufferObject.hpp"

#include <gtest/gtest.h>

#include <array>
#include <thread>

namespace velodra::test {



struct TDemoModel {
    // Twelve corner points, four per quad, in quad order. Point / 4 is the quad index that the
    // skin weights use.
    static constexpr std::array<TPoint3D, 12> Points = {{{-0.5f, -0.5f, 0},
                                                         {0.5f, -0.5f, 0},
                                                         {0.5f, 0.5f, 0},
                                                         {-0.5f, 0.5f, 0},
                                                         {-0.5f, -1.5f, 0},
                                                         {0.5f, -1.5f, 0},
                                                         {0.5f, -0.75f, 0},
                                                         {-0.5f, -0.75f, 0},
                                                         {-1.5f, -1.5f, 0},
                                                         {-0.75f, -1.5f, 0},
                                                         {-0.75f, -0.75f, 0},
                                                         {-1.5f, -0.75f, 0}}};
    // Assembled vertex v holds point VertexPoints[v] (the order the vertex cache produces).
    static constexpr std::array<std::uint32_t, 12> VertexPoints = {0, 2, 1, 3, 4, 6, 5, 7, 8, 10, 9, 11};

    // Only Model is deleted. Every other pointer belongs to it.
    TModelDef* Model = new TModelDef();
    TMeshDef* Mesh = nullptr;
    TJointDef* Root = nullptr;
    TJointDef* Bone1 = nullptr;
    TJointDef* Bone2 = nullptr;
    TAnimationDef* Animation = nullptr;

    TDemoModel() {
        Model->Id = "CustomModel1";
        BuildMesh();
        BuildSkeleton();
        BuildAnimation();
    }
    ~TDemoModel() { delete Model; }
    TDemoModel(const TDemoModel&) = delete;
    TDemoModel& operator=(const TDemoModel&) = delete;

    // The vertex that holds point APoint.
    static std::int32_t VertexOf(std::uint32_t APoint) {
        for (std::int32_t v = 0; v < 12; ++v) {
            if (VertexPoints[static_cast<std::size_t>(v)] == APoint) return v;
        }
        return -1;
    }

    TPoint3DInterpolatorDef* Track(const char* AStageId) const {
        return dynamic_cast<TPoint3DInterpolatorDef*>(Animation->FindStageById(AStageId)->Interpolators[0]);
    }

private:
    // Vertex v stores point VertexPoints[v], a normal facing -Z and a U coordinate of 0.25 * v.
    // The map records point to vertex. The 18 indices address vertices, not points, so triangle 0,
    // 1, 2 uses points 0, 2, 1.
    void BuildMesh() {
        Mesh = new TMeshDef(Model);
        Mesh->Id = "CustomMesh1";
        Model->AddMesh(Mesh);
        Mesh->CreateVertexSource(TCustomMeshDef::DefaultVertexFormat);
        TVertexBuffer* vertices = Mesh->GetVertexSource();
        vertices->SetLength(12);
        for (std::int32_t v = 0; v < 12; ++v) {
            const std::uint32_t point = VertexPoints[static_cast<std::size_t>(v)];
            vertices->SetVertex(v, Points[point]);
            vertices->SetNormal(v, {0, 0, -1});
            vertices->SetTexCoord(0, v, {0.25f * static_cast<float>(v), 0.5f});
            Mesh->VertexIndexMap.AddIndex(point, static_cast<std::uint32_t>(v));
        }
        Mesh->CreateIndexSource(TIndexFormat::UInt32);
        const std::array<std::uint32_t, 18> triangles = {0, 1, 2, 0, 3, 1, 4, 5, 6, 4, 7, 5, 8, 9, 10, 8, 11, 9};
        Mesh->GetIndexSource()->SetLength(18);
        for (std::int32_t i = 0; i < 18; ++i)
            Mesh->GetIndexSource()->SetIndex(i, triangles[static_cast<std::size_t>(i)]);
    }

    // Bone1 sits 1 below the root, and Bone2 sits 1 to the left of Bone1. The controller is
    // registered with both the model and the armature.
    void BuildSkeleton() {
        auto* armature = new TArmatureDef(Model);
        armature->Id = "Armature1";
        Model->AddArmature(armature);
        Root = new TJointDef(armature);
        Root->Id = "SkeletonRoot";
        armature->SetRoot(Root);
        Bone1 = new TJointDef(armature);
        Bone1->Id = "Bone1";
        Bone1->Transform = TMatrix3D::CreateTranslation({0, -1, 0});
        Root->AddJoint(Bone1);
        Bone2 = new TJointDef(armature);
        Bone2->Id = "Bone2";
        Bone2->Transform = TMatrix3D::CreateTranslation({-1, 0, 0});
        Bone1->AddJoint(Bone2);

        auto* controller = new TControllerDef(Mesh);
        controller->Id = "CustomMesh1Controller";
        Model->AddController(controller);
        armature->AddController(controller);
        auto* skin = new TSkinDef(controller);
        controller->SetSkin(skin);
        skin->Skeletons.Add(new TJointRefDef(Root, controller, true));
        // Row j holds joint j's weight for quads 0 to 2. Every one of the 12 points is linked to
        // every joint, zero weights included. A point in quad 1 gets 0.25, 0.75 and 0.25.
        const std::array<std::array<float, 3>, 3> weights = {
            {{0.75f, 0.25f, 0.0f}, {0.25f, 0.75f, 0.25f}, {0.0f, 0.25f, 0.75f}}};
        const std::array<TJointDef*, 3> joints = {Root, Bone1, Bone2};
        for (std::size_t j = 0; j < 3; ++j) {
            TJointRefDef* ref = skin->LinkJoint(joints[j]);
            for (std::int32_t point = 0; point < 12; ++point) {
                ref->Indices.push_back(point);
                ref->Weights.push_back(weights[j][static_cast<std::size_t>(point / 4)]);
            }
        }
    }

    // Each row gives one stage that refers to its joint and holds one looping 3 s point track. Its
    // keys at 0, 0.75 and 1 run from zero through AtThreeQuarters to AtEnd.
    void BuildAnimation() {
        Animation = new TAnimationDef(Model);
        Animation->Id = "CustomAnimation1";
        Model->AddAnimation(Animation);
        struct TRow {
            const char* Stage;
            TJointDef* Joint;
            const char* Interpolator;
            const char* Path;
            TPoint3D AtThreeQuarters;
            TPoint3D AtEnd;
        };
        const TRow rows[] = {{"RootBoneStage", Root, "RootBonePosition", "Position.Point", {0, -0.75f, 0}, {0, -1, 0}},
                             {"Bone1Stage", Bone1, "Bone1Rotation", "RotationAngle.Point", {0, 90, 0}, {0, 180, 0}},
                             {"Bone2Stage", Bone2, "Bone2Rotation", "RotationAngle.Point", {0, 0, -90}, {0, 0, -180}}};
        for (const TRow& row : rows) {
            auto* stage = new TAnimationStageDef(Animation);
            stage->Id = row.Stage;
            stage->SetReference(row.Joint);
            Animation->AddStage(stage);
            auto* track = new TPoint3DInterpolatorDef(stage);
            track->Id = row.Interpolator;
            stage->AddInterpolator(track);
            track->Path = row.Path;
            track->Loop = true;
            track->Duration = 3.0f;
            track->AddKey(0.0f, {0, 0, 0}, TInterpolationType::Linear);
            track->AddKey(0.75f, row.AtThreeQuarters, TInterpolationType::Linear);
            track->AddKey(1.0f, row.AtEnd, TInterpolationType::Linear);
        }
    }
};

} // namespace velodra::test
