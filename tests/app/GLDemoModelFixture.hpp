#pragma once
// The demonstration's model loaded as live scene objects (GLDemoModel), and the same model in a
// headless viewport of a form (GLDemoModelInViewport), for the tests of the model, its skin and its
// animation.
#include "UserModelBuilder.hpp"

#include "context/GLTestSupport.hpp"
#include "defs/MeshDef.hpp"
#include "defs/ModelDef.hpp"
#include "environment/Light.hpp"
#include "platform/image/Bitmap.hpp"
#include "platform/ui/BitmapCanvas.hpp"
#include "platform/ui/Form.hpp"
#include "platform/ui/WindowSystem.hpp"
#include "scene/AnimationManager.hpp"
#include "scene/Armature.hpp"
#include "scene/Model.hpp"
#include "viewport/HeadlessViewport.hpp"
#include "viewport/Renderer.hpp"
#include "viewport/Viewport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

namespace velodra::test {

inline bool Near(const TPoint3D& A, const TPoint3D& B, float ATolerance = 1e-5f) {
    return std::fabs(A.X - B.X) <= ATolerance && std::fabs(A.Y - B.Y) <= ATolerance &&
           std::fabs(A.Z - B.Z) <= ATolerance;
}

class GLDemoModel : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        Owner = std::make_unique<TComponent>(nullptr);
        TModelDef* def = TUserModelBuilder::Build().release(); // the model frees it
        Model = TVelodraModel::LoadNewModelFromDef(Owner.get(), def);
        ASSERT_NE(Model, nullptr);
        Mesh = Model->Meshes().at(0);
        Armature = Model->GetFirstArmature();
        ASSERT_NE(Armature, nullptr);
    }
    void TearDown() override {
        Owner.reset();
        GLTest::TearDown();
    }

    // For the tests that pose the joints themselves: a current animation that is not running holds
    // the skin where it is, without one the skin follows the joints whenever the armature draws.
    void PoseByHand() { Model->AnimationManager()->Clear(); }

    TVelodraJoint* Joint(const std::string& AName) const {
        return dynamic_cast<TVelodraJoint*>(Model->FindControlByDeepSearch(AName));
    }
    // Where source point APoint of the demonstration's quads is now.
    TPoint3D SkinnedPoint(std::uint32_t APoint) const {
        const auto* vertices = Mesh->MeshDef()->VertexIndexMap.Find(APoint);
        return Mesh->MeshData().VertexBuffer().Vertex((*vertices)[0]);
    }

    std::unique_ptr<TComponent> Owner;
    TVelodraModel* Model = nullptr;
    TVelodraMesh* Mesh = nullptr;
    TVelodraArmature* Armature = nullptr;
};

inline const TPoint3D QuadPoints[12] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0},   {0.5f, 0.5f, 0},     {-0.5f, 0.5f, 0},
                                 {-0.5f, -1.5f, 0}, {0.5f, -1.5f, 0},   {0.5f, -0.75f, 0},   {-0.5f, -0.75f, 0},
                                 {-1.5f, -1.5f, 0}, {-0.75f, -1.5f, 0}, {-0.75f, -0.75f, 0}, {-1.5f, -0.75f, 0}};

class GLDemoModelInViewport : public GLDemoModel {
protected:
    static constexpr int Width = 640;
    static constexpr int Height = 480;

    void SetUp() override {
        GLDemoModel::SetUp();
        Scene = std::make_unique<THeadlessViewport>(Width, Height);
        Viewport = Scene->Viewport;
        Scene->AddPointLight({0, 0, -5}); // at the camera, as the demonstration has one
        Model->SetParent(Viewport);
    }
    void TearDown() override {
        Model->SetParent(nullptr);
        Scene.reset();
        GLDemoModel::TearDown();
    }
    const TBitmap& Frame() { return Scene->Frame(); }
    // Where a world point is drawn by the design camera at (0, 0, -5) looking along +Z.
    static TPoint Project(const TPoint3D& APoint) {
        const float pixelsPerUnit = (Height / 2.0f) / std::tan(DegToRad(45.0f) / 2.0f) / (5.0f + APoint.Z);
        return {static_cast<int>(std::lround(Width / 2.0f + APoint.X * pixelsPerUnit)),
                static_cast<int>(std::lround(Height / 2.0f + APoint.Y * pixelsPerUnit))};
    }
    static bool IsRed(TAlphaColor C) {
        return ((C >> 16) & 0xFF) > 200 && ((C >> 8) & 0xFF) < 60 && (C & 0xFF) < 60;
    }
    static bool IsWhite(TAlphaColor C) {
        return ((C >> 16) & 0xFF) > 200 && ((C >> 8) & 0xFF) > 200 && (C & 0xFF) > 200;
    }

    std::unique_ptr<THeadlessViewport> Scene;
    TVelodraViewport* Viewport = nullptr;
};

} // namespace velodra::test
