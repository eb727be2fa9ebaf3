/*
 * A material that paints with one colour. The constructor builds a GLSL vertex and pixel shader
 * pair and hands both to SetShaders. On each apply, DoApply sends the colour as the shader
 * variable "Color", with its alpha scaled by the context's current opacity. The material source
 * exposes that colour as its registered "Color" property, reading and writing the material it
 * holds.
 */
#include "platform/context/ColorMaterial.hpp"

#include "platform/comp/ClassRegistration.hpp"
#include "platform/comp/PropertyRegistrar.hpp"
#include "platform/context/Context3D.hpp"

namespace velodra {

VELODRA_IMPLEMENT_CLASS(TColorMaterial, "Platform.Materials")
VELODRA_IMPLEMENT_CLASS(TColorMaterialSource, "Platform.Materials")

namespace {

// The matrix arrives as four vec4 rows, and each clip coordinate is the dot product of the vertex
// with one row.
const char* const ColorVertexText = R"(#version 430
in vec3 a_Position;
uniform vec4 _MVPMatrix[4];
void main() {
    vec4 p = vec4(a_Position, 1.0);
    gl_Position = vec4(dot(p, _MVPMatrix[0]), dot(p, _MVPMatrix[1]), dot(p, _MVPMatrix[2]), dot(p, _MVPMatrix[3]));
}
)";

// The five outputs of the renderers' opaque stage (colour, coverage, position, normal, emissive);
// a target that has no buffer drops its output.
const char* const ColorPixelText = R"(#version 430
uniform vec4 _Color;
layout (location = 0) out vec4 o_Albedo;
layout (location = 1) out float o_Alpha;
layout (location = 2) out vec4 o_Position;
layout (location = 3) out vec3 o_Normals;
layout (location = 4) out vec3 o_Emissive;
void main() {
    o_Albedo = _Color;
    o_Alpha = 1.0;
    o_Position = vec4(0.0);
    o_Normals = vec3(0.0);
    o_Emissive = vec3(0.0);
}
)";

// Each shader gets a single source, in GLSL.
TContextShaderSource GLSLSource(const char* AText, std::vector<TContextShaderVariable> AVariables) {
    return TContextShaderSource(TContextShaderArch::GLSL, std::string(AText), std::move(AVariables));
}

} // namespace

TColorMaterial::TColorMaterial()
    : FVertex(TContextShaderKind::VertexShader, "color.fvs",
              {GLSLSource(ColorVertexText, {TContextShaderVariable("MVPMatrix", TContextShaderVariableKind::Matrix, 0, 4)})}),
      FPixel(TContextShaderKind::PixelShader, "color.fps",
             {GLSLSource(ColorPixelText, {TContextShaderVariable("Color", TContextShaderVariableKind::Vector, 0)})}) {
    SetShaders(&FVertex, &FPixel);
    ModelViewProjectionName = "MVPMatrix";
}

void TColorMaterial::SetColor(TAlphaColor AValue) {
    // Change is raised only when the colour really differs.
    if (FColor == AValue) return;
    FColor = AValue;
    Change();
}

void TColorMaterial::DoApply(TContext3D& AContext) {
    TCustomMaterial::DoApply(AContext);
    const TAlphaColorF color = TAlphaColorF::FromAlphaColor(FColor);
    // The colour goes as four floats, with its alpha multiplied by the opacity: an alpha of 0.5
    // drawn at opacity 0.5 gives 0.25.
    const TVector3D value(color.R, color.G, color.B, color.A * AContext.CurrentOpacity());
    AContext.SetShaderVariable("Color", &value, 1);
}

TColorMaterialSource::TColorMaterialSource(TComponent* AOwner)
    : TMaterialSource(AOwner, MaterialFactory<TColorMaterial>()) {}

void TColorMaterialSource::RegisterProperties(TPropertyRegistrar<TColorMaterialSource>& R) {
    // The getter wraps the colour in TAlphaColorValue, so the registrar uses that type's traits, a
    // scalar of value kind AlphaColor.
    R.Add("Color", [](TColorMaterialSource& s) { return TAlphaColorValue{s.Color()}; },
          [](TColorMaterialSource& s, TAlphaColorValue v) { s.SetColor(v.Value); });
}

} // namespace velodra
