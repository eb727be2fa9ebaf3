// The engine's controls set the context's depth and face states for translucent drawing.
#include "GLTestSupport.hpp"

#include "platform/scene/Viewport3D.hpp"
#include "scene/Control.hpp"

#include <epoxy/gl.h>

namespace velodra::test {
namespace {

class TViewportOf : public TSceneObject, public IViewport3D {
public:
    explicit TViewportOf(TContext3D* AContext) : TSceneObject(nullptr), FContext(AContext) {}
    ~TViewportOf() override {
        while (ChildrenCount() > 0) RemoveObject(ChildrenCount() - 1);
    }
    TContext3D* GetContext() const override { return FContext; }
    void NeedRender() override {}

private:
    TContext3D* FContext;
};

// The least concrete engine control: nothing to load or store.
class TPlainControl : public TVelodraControl {
public:
    using TVelodraControl::TVelodraControl;
    void LoadFromDefinition(TCustomDef*) override {}
    void StoreToDefinition(TCustomDef*) override {}
};

class VelodraControlRender : public GLTest {};

TEST_F(VelodraControlRender, TranslucentControlsThatWriteDepthDrawBothFacesWithoutDepthWrites) {
    TVelodraContext& context = MakeContext(8, 8);
    ASSERT_TRUE(context.BeginScene());
    TViewportOf viewport(&context);
    TPlainControl control(nullptr);
    control.SetParent(&viewport);

    struct Case {
        bool Opaque;
        bool ZWrite;
        bool DepthWrites;
        bool BothFaces;
    };
    // An opaque control keeps the states its own settings give; so does a translucent one without
    // depth writes.
    const Case cases[] = {{true, true, true, false}, {false, true, false, true}, {false, false, false, false}};
    for (const Case& c : cases) {
        control.SetOpaque(c.Opaque);
        control.SetZWrite(c.ZWrite);
        control.RenderInternal();
        GLboolean depthMask = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
        EXPECT_EQ(depthMask == GL_TRUE, c.DepthWrites) << c.Opaque << c.ZWrite;
        EXPECT_EQ(context.CurrentStates().Contains(TContextState::csAllFace), c.BothFaces) << c.Opaque << c.ZWrite;
        if (c.ZWrite) {
            EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        }
        // States the control does not mention stay as they were.
        EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
        EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    }
    context.EndScene();
}

} // namespace
} // namespace velodra::test
