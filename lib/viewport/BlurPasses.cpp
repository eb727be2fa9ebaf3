/*
 * Registers both blur pass classes and gives the global-illumination blur its input: the output
 * texture of its input pass, or nullptr when no input pass is set.
 */
#include "viewport/BlurPasses.hpp"

#include "platform/comp/ClassRegistration.hpp"

namespace velodra {

VELODRA_IMPLEMENT_CLASS(TVelodraRenderPassEmissiveBlur, "Viewport.RenderPass.Embedded")
VELODRA_IMPLEMENT_CLASS(TVelodraRenderPassGlobalIllumBlur, "Viewport.RenderPass.Embedded")

TTexture* TVelodraRenderPassGlobalIllumBlur::GetBlurInput() const {
    TVelodraRenderPassController* input = GetInputPass();
    return input ? input->GetOutputTexture() : nullptr;
}

} // namespace velodra
