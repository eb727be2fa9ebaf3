#pragma once
// What a material reads from a render pass that feeds it (a shadow map, a reflection, a refraction,
// an environment or a depth pass): the pass's output and depth textures and the matrix that maps
// world positions into its texture. The render-pass controllers of the viewport implement it.
#include "platform/math/Matrix3D.hpp"

namespace velodra {

class TTexture;

class IVelodraMaterialPassInput {
public:
    virtual bool PassEnabled() const = 0;
    virtual TTexture* PassOutputTexture() const = 0;
    virtual TTexture* PassDepthTexture() const { return nullptr; }
    // World position -> the pass's texture coordinates (light space for a shadow map).
    virtual TMatrix3D PassTextureMatrix() const = 0;
    // The pass this one wraps or reads from, whose matrix counts when this one has none.
    virtual IVelodraMaterialPassInput* WrappedPass() const { return nullptr; }
    virtual bool HasTextureMatrix() const { return true; }

protected:
    ~IVelodraMaterialPassInput() = default;
};

} // namespace velodra
