// The pivot marker of the smooth camera controller.
#include "environment/SmoothCameraController.hpp"

#include "platform/context/Context3D.hpp"
#include "platform/core/Log.hpp"

namespace velodra {

// The cube sizes follow the controller's own extent, so a pivot 8 units wide draws cubes 1 and 2
// units wide.
void TVelodraSmoothCameraController::Render() {
    TContext3D* context = GetContext();
    if (!ShowController || !context || !context->Valid()) return;
    const TPoint3D size(Width(), Height(), Depth());
    try {
        context->DrawCube(TPoint3D::Zero(), size * 0.125f, 1, TAlphaColors::White);
        context->DrawCube(TPoint3D::Zero(), size * 0.25f, 1, TAlphaColors::Red);
    } catch (const std::exception& e) {
        // Only std::exception is caught; the message is logged and Render returns normally.
        DebugLog(std::string("TVelodraSmoothCameraController: the pivot marker was not drawn: ") + e.what());
    }
}

} // namespace velodra
