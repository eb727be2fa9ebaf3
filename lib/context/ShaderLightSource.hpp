#pragma once
// A scene light that describes itself to the shaders as a whole light record (ambient, specular,
// attenuation and intensity besides what the framework's light description holds). The viewport
// hands such lights to the context as their record, other lights as their description.
#include "context/ContextTypes.hpp"

namespace velodra {

class IShaderLightSource {
public:
    virtual ~IShaderLightSource() = default;
    virtual TVelodraShaderLight ShaderLight() const = 0;
};

} // namespace velodra
