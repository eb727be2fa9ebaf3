// The framework's context base and context manager, with a context that records instead of drawing.
#include "../platform/TestSupport.hpp"
#include "platform/context/Context3D.hpp"
#include "platform/context/ContextManager.hpp"
#include "platform/context/Material.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace velodra::test {

namespace {

// A context with no GPU behind it. Every state the base class applies is appended to States, and
// each batch increments Batches. With FailDraw set, the batch throws after counting, so a test can
// see whether cleanup runs after a failed draw.
class TRecordingContext : public TContext3D {
public:
    using TContext3D::TContext3D;
    bool Valid() override { return true; }
    std::vector<TContextState> States;
    int Batches = 0;
    bool FailDraw = false;

protected:
    void DoSetContextState(TContextState AState) override { States.push_back(AState); }
    void DoDrawPrimitivesBatch(TPrimitivesKind, const void*, const void*, const TVertexDeclaration&, std::size_t, int,
                               int, int) override {
        ++Batches;
        if (FailDraw) throw Exception("draw failed");
    }
};

// Counts how often the context applies the material and how often it resets it.
class TCountingMaterial : public TMaterial {
public:
    int Applied = 0, Reset = 0;

protected:
    void DoApply(TContext3D&) override { ++Applied; }
    void DoReset(TContext3D&) override { ++Reset; }
};

// A context class told apart only by its name, for the registration tests. It creates recording
// contexts from windows and returns nothing from textures.
class TFakeClass : public TContextClass {
public:
    explicit TFakeClass(std::string AName) : FName(std::move(AName)) {}
    std::string ClassName() const override { return FName; }
    std::unique_ptr<TContext3D> CreateFromWindow(TWindowHandle, int AWidth, int AHeight, TMultisample,
                                                 bool) const override {
        return std::make_unique<TRecordingContext>(nullptr, AWidth, AHeight, TMultisample::None, false);
    }
    std::unique_ptr<TContext3D> CreateFromTexture(TTexture*, TMultisample, bool) const override { return nullptr; }

private:
    std::string FName;
};

} // namespace

// The off and all-face states replace their on and front-face partners in the current set. States
// is cleared before the pop, so the expected vector shows exactly what the pop re-applies, in the
// order the states were first set. The last pop, on an empty stack, must not throw.
TEST(Context3D, StatesReplaceTheirPartnersAndPopRestoresThem) {
    TRecordingContext c(nullptr, 100, 50, TMultisample::None, true);
    c.SetContextState(TContextState::csZWriteOn);
    c.SetContextState(TContextState::csFrontFace);
    c.PushContextStates();
    c.SetContextState(TContextState::csZWriteOff);
    c.SetContextState(TContextState::csAllFace);
    EXPECT_TRUE(c.CurrentStates().Contains(TContextState::csZWriteOff));
    EXPECT_FALSE(c.CurrentStates().Contains(TContextState::csZWriteOn));
    EXPECT_FALSE(c.CurrentStates().Contains(TContextState::csFrontFace));
    c.States.clear();
    c.PopContextStates();
    EXPECT_EQ(c.CurrentStates(), (TContextStates{TContextState::csZWriteOn, TContextState::csFrontFace}));
    EXPECT_EQ(c.States, (std::vector<TContextState>{TContextState::csZWriteOn, TContextState::csFrontFace}));
    EXPECT_EQ(c.ContextStateStackDepth(), 0);
    c.PopContextStates(); // nothing to pop
}

// For an OpenGL-style perspective matrix, m43 / (m33 - 1) gives the near plane and m43 / (m33 + 1)
// the far plane, here 1 and 1000. A 200 x 100 view has aspect 2, so m22 = 2 * m11. In the 2D
// scene, translating by half the view, (100, 50), lands the origin on the centre of clip space.
TEST(Context3D, ProjectionIsOpenGLStyleAndTheScreenMatrixPutsRowZeroOnTop) {
    TRecordingContext c(nullptr, 200, 100, TMultisample::None, true);
    const TMatrix3D p = c.CurrentProjectionMatrix();
    EXPECT_NEAR(p.m43() / (p.m33() - 1.0f), 1.0f, 1e-4f) << "near";
    EXPECT_NEAR(p.m43() / (p.m33() + 1.0f), 1000.0f, 0.5f) << "far";
    EXPECT_NEAR(p.m11() * 2.0f, p.m22(), 1e-5f) << "aspect 2";
    const TMatrix3D s = c.CurrentScreenMatrix();
    EXPECT_EQ(TPoint3D(0, 0, 0) * s, TPoint3D(-1, 1, 0));
    EXPECT_EQ(TPoint3D(200, 100, 0) * s, TPoint3D(1, -1, 0));
    c.SetContextState(TContextState::cs2DScene);
    c.SetMatrix(TMatrix3D::CreateTranslation({100, 50, 0}));
    EXPECT_EQ(TPoint3D(0, 0, 0) * c.CurrentModelViewProjectionMatrix(), TPoint3D(0, 0, 0));
}

// At the centre pixel of the 64 x 64 view, the ray starts at the camera's z of -5 and runs along
// +Z towards the origin.
TEST(Context3D, PickRayStartsAtTheCameraAndLooksThroughTheCentre) {
    TRecordingContext c(nullptr, 64, 64, TMultisample::None, true);
    // The default camera of the world: at (0, 0, -5), looking at the origin, screen up = world -Y.
    c.SetCameraMatrix(TMatrix3D::CreateLookAtRH({0, 0, -5}, {0, 0, 0}, {0, -1, 0}));
    TVector3D pos, dir;
    c.Pick(32, 32, TProjectionKind::Camera, pos, dir);
    EXPECT_NEAR(pos.Z, -5.0f, 1e-4f);
    EXPECT_NEAR(dir.Z, 1.0f, 1e-4f);
    c.Pick(32, 0, TProjectionKind::Camera, pos, dir);
    EXPECT_LT(dir.Y, 0.0f) << "the top row of the view looks towards world -Y";
}

// DrawPrimitives applies the material before the batch and resets it afterwards, also when the
// batch throws. After one good draw and one failing draw both counters are 2, and no material
// stays current. The first draw's opacity of 0.5 is kept as the current opacity.
TEST(Context3D, DrawingAppliesTheMaterialAndResetsItAlsoWhenTheDrawFails) {
    TRecordingContext c(nullptr, 4, 4, TMultisample::None, true);
    TCountingMaterial material;
    TVertexDeclaration declaration{{TVertexFormat::Vertex, 0}};
    const float vertex[3] = {0, 0, 0};
    c.DrawPrimitives(TPrimitivesKind::Points, vertex, nullptr, declaration, 12, 1, 2, 0, &material, 0.5f);
    EXPECT_EQ(c.Batches, 1);
    EXPECT_EQ(c.CurrentOpacity(), 0.5f);
    c.FailDraw = true;
    EXPECT_THROW(c.DrawPrimitives(TPrimitivesKind::Points, vertex, nullptr, declaration, 12, 1, 2, 0, &material, 1), Exception);
    EXPECT_EQ(material.Applied, 2);
    EXPECT_EQ(material.Reset, 2);
    EXPECT_EQ(c.CurrentMaterial(), nullptr);
}

// Only the first class registered as default becomes the default; a later default or a repeated
// registration leaves it in place. Unregistering the default passes the role to the next
// default-flagged class still registered. The original default is then registered again, so the
// rest of the test program keeps it.
TEST(ContextManager, TheFirstDefaultClassWinsAndRegisteringTwiceIsHarmless) {
    // The test program registers the OpenGL class as default at start; the fakes come on top.
    const TContextClass* before = TContextManager::DefaultContextClass();
    TFakeClass plain("TPlain"), first("TFirst"), second("TSecond");
    TContextManager::RegisterContext(plain, false);
    TContextManager::RegisterContext(first, true);
    TContextManager::RegisterContext(second, true);
    TContextManager::RegisterContext(first, true);
    EXPECT_EQ(TContextManager::DefaultContextClass(), before ? before : &first);
    if (before) {
        TContextManager::UnregisterContext(*before);
        EXPECT_EQ(TContextManager::DefaultContextClass(), &first);
        TContextManager::RegisterContext(*before, true);
    }
    TContextManager::UnregisterContext(first);
    TContextManager::UnregisterContext(second);
    TContextManager::UnregisterContext(plain);
    EXPECT_EQ(TContextManager::DefaultContextClass(), before);
}

} // namespace velodra::test
