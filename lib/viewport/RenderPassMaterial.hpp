#pragma once
// The material of a render pass and the source that makes it. A source belongs to one controller
// (its owner pass) and may read the output of another (its input pass); either change lets the
// source bring its material up to date.
#include "platform/context/ContextShader.hpp"
#include "platform/context/Material.hpp"

#include <memory>
#include <string>
#include <vector>

namespace velodra {

class TTexture;
class TVelodraContext;
class TVelodraRenderPassController;
class TVelodraRenderPassMaterial;

class TVelodraRenderPassMaterialSource {
public:
    explicit TVelodraRenderPassMaterialSource(TVelodraRenderPassController* AOwnerPass) : FOwnerPass(AOwnerPass) {}
    virtual ~TVelodraRenderPassMaterialSource();
    TVelodraRenderPassMaterialSource(const TVelodraRenderPassMaterialSource&) = delete;
    TVelodraRenderPassMaterialSource& operator=(const TVelodraRenderPassMaterialSource&) = delete;

    TVelodraRenderPassController* GetOwnerPass() const { return FOwnerPass; }
    TVelodraRenderPassController* GetInputPass() const { return FInputPass; }
    // Not owned; a change runs the change handler.
    void SetInputPass(TVelodraRenderPassController* APass);
    // The passes of the viewport changed.
    void PassesChanged() { DoChange(); }
    // The material, made on first use.
    TVelodraRenderPassMaterial* GetValidMaterial();
    bool HasMaterial() const { return FHasMaterial; }

protected:
    virtual std::unique_ptr<TVelodraRenderPassMaterial> CreateMaterial() = 0;
    virtual void DoChange() {}

    TVelodraRenderPassController* FOwnerPass = nullptr;
    TVelodraRenderPassController* FInputPass = nullptr;
    bool FHasMaterial = false;
    std::unique_ptr<TVelodraRenderPassMaterial> FMaterial;
};

class TVelodraRenderPassMaterial : public TMaterial {
    VELODRA_CLASS(TVelodraRenderPassMaterial, TMaterial)
public:
    explicit TVelodraRenderPassMaterial(TVelodraRenderPassMaterialSource* ASource) : FSource(ASource) {}

    TVelodraRenderPassMaterialSource* GetSource() const { return FSource; }
    // The image the frame has so far: the composite texture of the renderer the pass took over from
    // (or the viewport's main renderer), or of the renderer attached to that one; without source,
    // owner pass or viewport, the context's current texture.
    TTexture* GetPreviousRenderTexture(TVelodraContext& AContext) const;

protected:
    TVelodraRenderPassController* OwnerPass() const { return FSource ? FSource->GetOwnerPass() : nullptr; }
    // A GLSL shader of AKind from AText declaring AVariables.
    static std::unique_ptr<TContextShader> MakePassShader(TContextShaderKind AKind, const std::string& AName,
                                                          const std::string& AText,
                                                          std::vector<TContextShaderVariable> AVariables);
    // Sets the shaders and, on an engine context, "ModelViewProjMatrix" from the owner pass (or the
    // context without one); that context, or nullptr on any other.
    TVelodraContext* ApplyPassShaders(TContext3D& AContext, TContextShader* AVertexShader, TContextShader* APixelShader);

    TVelodraRenderPassMaterialSource* FSource = nullptr;
};

} // namespace velodra
