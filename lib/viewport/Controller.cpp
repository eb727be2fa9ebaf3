/*
 * Registers the TVelodraController class under the name "Viewport.Controller".
 */
#include "viewport/Controller.hpp"

#include "platform/comp/ClassRegistration.hpp"

namespace velodra {

VELODRA_IMPLEMENT_CLASS(TVelodraController, "Viewport.Controller")

} // namespace velodra
