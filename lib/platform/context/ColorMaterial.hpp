#pragma once
// The colour material: every fragment in one colour (its alpha times the draw's opacity), with no
// lighting and no texture. Wire drawings use it (the context's DrawLine and DrawCube, joints, a
// mesh's wireframe). Its GLSL follows the contexts' contract: attributes by name ("a_Position"), a
// shader variable N as the uniform "_N", a matrix as four vec4 rows of its transpose.
#include "platform/context/ContextShader.hpp"
#include "platform/context/Material.hpp"
#include "platform/context/MaterialSource.hpp"
#include "platform/math/Colors.hpp"

namespace velodra {

class TColorMaterial : public TCustomMaterial {
    VELODRA_CLASS(TColorMaterial, TCustomMaterial)
public:
    TColorMaterial();
    explicit TColorMaterial(TMaterialSource*) : TColorMaterial() {}

    TAlphaColor Color() const { return FColor; }
    void SetColor(TAlphaColor AValue);

protected:
    void DoApply(TContext3D& AContext) override;

private:
    TAlphaColor FColor = TAlphaColors::White;
    TContextShader FVertex;
    TContextShader FPixel;
};

// A material source of a colour material.
class TColorMaterialSource : public TMaterialSource {
    VELODRA_CLASS(TColorMaterialSource, TMaterialSource)
public:
    explicit TColorMaterialSource(TComponent* AOwner);
    static void RegisterProperties(TPropertyRegistrar<TColorMaterialSource>& R);

    TColorMaterial& ColorMaterial() const { return static_cast<TColorMaterial&>(*Material()); }
    TAlphaColor Color() const { return ColorMaterial().Color(); }
    void SetColor(TAlphaColor AValue) { ColorMaterial().SetColor(AValue); }
};

} // namespace velodra
