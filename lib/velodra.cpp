// The engine library's version text.
#include "velodra.hpp"

namespace velodra {
const char* VersionText() { return "Velodra 0.1"; }

void RegisterEngineClasses() {
    // Naming the classes pulls their units out of the static libraries; their metaclasses register
    // as they are built.
    (void)TVelodraLight::StaticClass();
    (void)TVelodraCamera::StaticClass();
    (void)TVelodraSkyBox::StaticClass();
}
} // namespace velodra
