#include "viewport/BlurPasses.hpp"

#include "platform/comp/ClassRegistration.hpp"

namespace velodra {

VELODRA_IMPLEMENT_CLASS(TVelodraRenderPassEmissiveBlur, "Viewport.RenderPass.Embedded")
VELODRA_IMPLEMENT_CLASS(TVelodraRenderPassGlobalIllumBlur, "Viewport.RenderPass.Embedded")

} // namespace velodra
