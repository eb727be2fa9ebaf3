#pragma once
// A viewport for renderers in tests: a component the renderer and its internal passes find as their
// viewport, with the renderer under test as main and current renderer.
#include "PassFixtures.hpp"
#include "context/GLTestSupport.hpp"

#include "viewport/CompositeRenderer.hpp"
#include "viewport/RenderPassController.hpp"

#include <string>
#include <vector>

namespace velodra::test {

// Writes the five targets of the stages: colour (AAlbedo), coverage, position, normal, emissive
// (AEmissive); both are GLSL expressions of the vertex colour v_Color.
inline std::string FiveTargetsPixelShaderWith(const std::string& AAlbedo, const std::string& AEmissive) {
    return "#version 430\n"
           "in vec4 v_Color;\n"
           "layout(location = 0) out vec4 o_Albedo;\n"
           "layout(location = 1) out vec4 o_Alpha;\n"
           "layout(location = 2) out vec4 o_Position;\n"
           "layout(location = 3) out vec4 o_Normal;\n"
           "layout(location = 4) out vec4 o_Emissive;\n"
           "void main() {\n"
           "  o_Albedo = " + AAlbedo + ";\n"
           "  o_Alpha = vec4(v_Color.a);\n"
           "  o_Position = vec4(0.25);\n"
           "  o_Normal = vec4(0.5);\n"
           "  o_Emissive = " + AEmissive + ";\n"
           "}\n";
}

// Premultiplied vertex colour and a dim grey emissive.
inline const std::string FiveTargetsPixelShader =
    FiveTargetsPixelShaderWith("vec4(v_Color.rgb * v_Color.a, v_Color.a)", "vec4(0.125)");


// The renderer under test is the viewport's main and current renderer; registering a pass does
// not update the others (the renderer registers its internal passes itself).
class TRendererViewport : public TFixtureViewport {
public:
    TRendererViewport(int AWidth, int AHeight) : TFixtureViewport(AWidth, AHeight, false) {}

    // Makes ARenderer the one the frame runs on.
    void Host(IRenderPassRenderer* ARenderer) { MainRenderer = Current = ARenderer; }
};

// Renderers from the registry on a viewport of the given size; each test makes its Renderer, which
// goes before the viewport.
class GLRendererTestBase : public GLTest {
protected:
    GLRendererTestBase(int AWidth, int AHeight) : FWidth(AWidth), FHeight(AHeight) {}
    void SetUp() override {
        GLTest::SetUp();
        RegisterRenderers();
        Viewport = std::make_unique<TRendererViewport>(FWidth, FHeight);
    }
    void TearDown() override {
        Renderer.reset();
        Viewport.reset();
        RegisterRendererClass(TRendererType::ForwardRenderer, nullptr);
        RegisterRendererClass(TRendererType::LegacyRenderer, nullptr);
        GLTest::TearDown();
    }

    // A renderer of class T hosted by the viewport and applied; it replaces the one before.
    template <class T> T& Make(TRendererFlags AFlags = {}) {
        auto renderer = MakeRenderer<T>("Viewport@1", Viewport.get(), AFlags);
        T& result = *renderer;
        Renderer = std::move(renderer);
        Viewport->Host(Renderer.get());
        Renderer->Apply();
        return result;
    }

    std::unique_ptr<TRendererViewport> Viewport;
    std::unique_ptr<TRenderer> Renderer;

private:
    int FWidth;
    int FHeight;
};

// The same on a viewport of Size x Size pixels.
class GLRendererFixture : public GLRendererTestBase {
protected:
    static constexpr int Size = 8;
    GLRendererFixture() : GLRendererTestBase(Size, Size) {}
};

} // namespace velodra::test
