#pragma once
// Hosts for render passes in tests: a renderer that is one real context drawing into a texture
// bitmap, and a viewport component that hands passes that renderer and records registrations.
#include "context/GLTestSupport.hpp"

#include "viewport/ControllerRenderPass.hpp"
#include "viewport/RenderPassController.hpp"
#include "viewport/RenderPassHost.hpp"

#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace velodra::test {

class TTextureRenderer : public IRenderPassRenderer {
public:
    TTextureRenderer(int AWidth, int AHeight) { Resize({AWidth, AHeight}, 1.0f); }
    ~TTextureRenderer() override { Context.reset(); }

    TVelodraContext* GetContext() const override { return Context.get(); }
    TVelodraTextureBitmap* GetCompositeTexture() const override { return Bitmap.get(); }
    void Apply() override {}
    void Reset() override {}
    void Resize(TPoint ASize, float) override {
        Context.reset();
        Bitmap = std::make_unique<TVelodraTextureBitmap>(ASize.X, ASize.Y);
        Bitmap->Style.Include(TTextureStyle::RenderTarget);
        auto context = TContextManager::CreateContextFromTexture(&Bitmap->Texture(), TMultisample::None, true);
        Context.reset(static_cast<TVelodraContext*>(context.release()));
    }
    void SetColor(const TAlphaColorF& AColor) override { Color = AColor; }
    IRenderPassRenderer* GetAttachedRenderer() const override { return Attached; }
    void SetAttachedRenderer(IRenderPassRenderer* ARenderer) override { Attached = ARenderer; }

    // The composite texture, top row first.
    std::unique_ptr<TBitmap> ReadBack() const {
        auto frame = std::make_unique<TBitmap>(Context->Width(), Context->Height());
        EXPECT_TRUE(Context->CopyToBitmap(*frame, TRect{0, 0, Context->Width(), Context->Height()}));
        return frame;
    }

    std::unique_ptr<TVelodraTextureBitmap> Bitmap;
    std::unique_ptr<TVelodraContext> Context;
    TAlphaColorF Color{0, 0, 0, 0};
    IRenderPassRenderer* Attached = nullptr;
};

// The viewport side of the passes for tests: a component the controllers find as their viewport,
// with the renderers it shows, the passes registered with it and a fixed camera.
class TFixtureViewport : public TComponent, public IRenderPassViewport {
public:
    // AUpdatePasses: registering a pass updates the registered passes, as a viewport does.
    TFixtureViewport(int AWidth, int AHeight, bool AUpdatePasses)
        : TComponent(nullptr), Width(AWidth), Height(AHeight), FUpdatePasses(AUpdatePasses) {}
    // Controllers it owns call back while they go: they must go while the viewport is whole.
    ~TFixtureViewport() override {
        Destroying();
        DestroyComponents();
    }

    float GetWidth() const override { return static_cast<float>(Width); }
    float GetHeight() const override { return static_cast<float>(Height); }
    float GetViewportScale() const override { return 1.0f; }
    TAlphaColor GetColor() const override { return TAlphaColors::Black; }
    TVelodraContext* GetContext() const override { return Current ? Current->GetContext() : nullptr; }
    IRenderPassRenderer* GetMainRenderer() const override { return MainRenderer; }
    IRenderPassRenderer* GetCurrentRenderer() const override { return Current; }
    void SetCurrentRenderer(IRenderPassRenderer* ARenderer) override { Current = ARenderer; }
    void ApplyLightSettings(TVelodraContext&) override {}
    TMatrix3D GetCurrentCameraMatrix() const override { return TMatrix3D::Identity(); }
    float GetCurrentCameraAngleOfView() const override { return 45.0f; }
    void AddRenderPass(TVelodraRenderPassController* AController) override {
        Registered.push_back(AController);
        UpdateRenderPasses();
    }
    void RemoveRenderPass(TVelodraRenderPassController* AController) override { std::erase(Registered, AController); }
    void UpdateRenderPasses() override {
        if (!FUpdatePasses) return;
        for (auto* c : Registered) c->UpdateRenderPass();
    }
    bool IsViewportDestroying() const override { return IsDestroying(); }

    int Width;
    int Height;
    IRenderPassRenderer* MainRenderer = nullptr;
    IRenderPassRenderer* Current = nullptr;
    std::vector<TVelodraRenderPassController*> Registered;

private:
    bool FUpdatePasses;
};

// A viewport whose main and current renderer is a plain texture renderer.
class TTestViewport : public TFixtureViewport {
public:
    TTestViewport(int AWidth, int AHeight) : TFixtureViewport(AWidth, AHeight, true), Main(AWidth, AHeight) {
        MainRenderer = Current = &Main;
    }

    TTextureRenderer Main;
};

// Runs one pass of AController on the context of the viewport's current renderer.
inline void ExecutePass(TTestViewport& AViewport, TVelodraRenderPassController& AController) {
    TVelodraContext* context = AViewport.GetContext();
    std::unique_ptr<TRenderPass> pass = AController.CreateRenderPassInstance(context);
    ASSERT_TRUE(pass);
    TRenderContext rendering;
    rendering.DefaultRendering = [] {};
    context->ExecuteRenderPass(pass.get(), &rendering);
}

// The texel at (AX, AY) of a 2D texture as floats (a one-channel texture reads as (r, 0, 0, 1)).
inline std::array<float, 4> ReadTexel(const TTexture* ATexture, int AX, int AY) {
    const int w = ATexture->Width(), h = ATexture->Height();
    std::vector<float> texels(static_cast<std::size_t>(w) * h * 4);
    glBindTexture(GL_TEXTURE_2D, ATexture->Handle());
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    const float* t = &texels[(static_cast<std::size_t>(AY) * w + AX) * 4];
    return {t[0], t[1], t[2], t[3]};
}

// Runs a shell command: its exit status (as pclose gives it) and what it wrote to stdout and stderr.
inline std::pair<int, std::string> RunCommand(const std::string& ACommand) {
    FILE* pipe = popen((ACommand + " 2>&1").c_str(), "r");
    if (!pipe) return {-1, "cannot run " + ACommand};
    std::string output;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof(buffer), pipe)) output.append(buffer, n);
    return {pclose(pipe), output};
}

// glslangValidator's reflection of the uniform blocks of AText, compiled as the file AFileName (its
// extension names the stage): the offset of every block member, and the size glslang gives each name
// (a block's byte size under the block's name).
struct TBlockReflection {
    int Status = -1;
    std::string Output;
    std::map<std::string, int> Offsets;
    std::map<std::string, int> Sizes;
};

inline TBlockReflection ReflectUniformBlocks(const std::string& AFileName, const std::string& AText) {
    const std::string file = ::testing::TempDir() + AFileName;
    std::ofstream(file, std::ios::binary) << AText;
    TBlockReflection reflection;
    std::tie(reflection.Status, reflection.Output) =
        RunCommand("glslangValidator -l -q --reflect-all-block-variables " + file);
    std::remove(file.c_str());
    std::istringstream lines(reflection.Output);
    for (std::string line; std::getline(lines, line);) {
        const auto colon = line.find(": offset ");
        if (colon == std::string::npos) continue;
        const std::string name = line.substr(0, colon);
        reflection.Offsets[name] = std::stoi(line.substr(colon + 9));
        if (const auto size = line.find("size "); size != std::string::npos) {
            reflection.Sizes[name] = std::stoi(line.substr(size + 5));
        }
    }
    return reflection;
}

// A BGRA texture bitmap of one colour, uploaded.
inline std::unique_ptr<TTextureBitmap> UniformTexture(int AWidth, int AHeight, TAlphaColor AColor) {
    auto bitmap = std::make_unique<TTextureBitmap>(AWidth, AHeight);
    bitmap->Clear(AColor);
    bitmap->UpdateTexture();
    return bitmap;
}

} // namespace velodra::test
