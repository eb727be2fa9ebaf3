/*
 * Makes a pass material on first request and caches it, and gives materials helpers to build GLSL
 * shaders, bind them with the owner pass's model-view-projection matrix, and find the image the
 * frame has so far. A material reaches its pass only through its source's owner pass. Input pass
 * changes and viewport pass changes both reach subclasses through DoChange.
 */
#include "viewport/RenderPassMaterial.hpp"

#include "viewport/RenderPassController.hpp"

#include "context/Context.hpp"
#include "context/TextureBitmap.hpp"
#include "platform/comp/ClassRegistration.hpp"

namespace velodra {

VELODRA_IMPLEMENT_CLASS(TVelodraRenderPassMaterial, "Viewport.RenderPass")

TVelodraRenderPassMaterialSource::~TVelodraRenderPassMaterialSource() = default;

void TVelodraRenderPassMaterialSource::SetInputPass(TVelodraRenderPassController* APass) {
    // Setting the same pass again runs no DoChange, so a subclass does no work for an unchanged
    // input.
    if (FInputPass == APass) return;
    FInputPass = APass;
    DoChange();
}

TVelodraRenderPassMaterial* TVelodraRenderPassMaterialSource::GetValidMaterial() {
    // Built only while none is held. A CreateMaterial that returns nullptr leaves FHasMaterial
    // false, and the next call tries again.
    if (!FMaterial) {
        FMaterial = CreateMaterial();
        FHasMaterial = FMaterial != nullptr;
    }
    return FMaterial.get();
}

std::unique_ptr<TContextShader> TVelodraRenderPassMaterial::MakePassShader(TContextShaderKind AKind,
                                                                          const std::string& AName,
                                                                          const std::string& AText,
                                                                          std::vector<TContextShaderVariable> AVariables) {
    return std::make_unique<TContextShader>(
        AKind, AName,
        std::vector<TContextShaderSource>{TContextShaderSource(TContextShaderArch::GLSL, AText, std::move(AVariables))});
}

TVelodraContext* TVelodraRenderPassMaterial::ApplyPassShaders(TContext3D& AContext, TContextShader* AVertexShader,
                                                             TContextShader* APixelShader) {
    AContext.SetShaders(AVertexShader, APixelShader);
    // Only an engine context takes the matrix variable. On any other context the shaders are still
    // set, and nullptr tells the caller nothing more was done.
    auto* context = dynamic_cast<TVelodraContext*>(&AContext);
    if (!context) return nullptr;
    TVelodraRenderPassController* pass = OwnerPass();
    context->SetShaderVariable("ModelViewProjMatrix",
                               pass ? pass->GetCurrentModelViewProjectionMatrix() : context->CurrentModelViewProjectionMatrix(),
                               true);
    return context;
}

TTexture* TVelodraRenderPassMaterial::GetPreviousRenderTexture(TVelodraContext& AContext) const {
    TVelodraRenderPassController* pass = OwnerPass();
    IRenderPassViewport* viewport = pass ? pass->GetViewport() : nullptr;
    if (!viewport) return AContext.GetCurrentTexture();
    // The renderer the pass took over from comes first. Without one the search starts at the
    // viewport's main renderer. An attached renderer then replaces it, one level only.
    IRenderPassRenderer* renderer = pass->GetPreviousRenderer() ? pass->GetPreviousRenderer() : viewport->GetMainRenderer();
    if (!renderer) return AContext.GetCurrentTexture();
    if (renderer->GetAttachedRenderer()) renderer = renderer->GetAttachedRenderer();
    TVelodraTextureBitmap* bitmap = renderer->GetCompositeTexture();
    // A renderer without a composite texture gives nullptr here, not the context's current
    // texture.
    return bitmap ? &bitmap->Texture() : nullptr;
}

} // namespace velodra
