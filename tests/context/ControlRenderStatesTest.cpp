// A 3D control sets its depth, face, blend and projection states and its world matrix on the context
// before it draws itself.
#include "platform/context/Context3D.hpp"
#include "platform/scene/Control3D.hpp"
#include "platform/scene/Viewport3D.hpp"

#include <gtest/gtest.h>

namespace velodra::test {

namespace {

// A windowless 8 × 8 context that always reports itself valid, so a control's render path runs
// without a GPU and the test can read back the states it was given.
class TStateContext : public TContext3D {
public:
    TStateContext() : TContext3D(nullptr, 8, 8, TMultisample::None, true) {}
    bool Valid() override { return true; }
};

// A viewport whose only job is to hand its Context to the controls under it; its destructor
// detaches every child, last first.
class TContextViewport : public TSceneObject, public IViewport3D {
public:
    using TSceneObject::TSceneObject;
    ~TContextViewport() override {
        while (ChildrenCount() > 0) RemoveObject(ChildrenCount() - 1);
    }
    TContext3D* GetContext() const override { return Context; }
    void NeedRender() override {}
    TContext3D* Context = nullptr;
};

} // namespace

TEST(ControlRenderStates, PrepareContextSetsTheControlsStatesAndMatrix) {
    using C = TContextState;
    TStateContext context;
    TContextViewport viewport(nullptr);
    viewport.Context = &context;
    TControl3D control(nullptr);
    control.SetParent(&viewport);
    control.Position().SetPoint({1, 2, 3});
    control.SetTwoSide(true);
    control.SetZWrite(false);
    control.SetOpaque(true);
    // A leftover 2D state must be replaced by the control, not kept.
    context.SetContextState(C::cs2DScene); // as a 2D pass might leave it
    control.RenderInternal();
    // Two-sided, no depth writing and opaque give depth writing and testing off, 3D projection,
    // all faces drawn and blending off.
    EXPECT_EQ(context.CurrentStates(), (TContextStates{C::csZWriteOff, C::csZTestOff, C::cs3DScene, C::csAllFace,
                                                        C::csAlphaBlendOff}));
    EXPECT_EQ(context.CurrentMatrix(), control.AbsoluteMatrix());
    // With two-sided off and depth writing back on, the next render draws front faces only and
    // tests depth.
    control.SetTwoSide(false);
    control.SetZWrite(true);
    control.RenderInternal();
    EXPECT_TRUE(context.CurrentStates().Contains(C::csFrontFace));
    EXPECT_TRUE(context.CurrentStates().Contains(C::csZTestOn));
}

} // namespace velodra::test
