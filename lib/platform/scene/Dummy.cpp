/*
 * Implements the class registration of TDummy under Platform.Objects3D.
 */
#include "platform/scene/Dummy.hpp"

#include "platform/comp/ClassRegistration.hpp"

namespace velodra {

VELODRA_IMPLEMENT_CLASS(TDummy, "Platform.Objects3D")

} // namespace velodra
