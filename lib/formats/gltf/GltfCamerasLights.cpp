// The file's cameras and KHR_lights_punctual lights, as camera and light definitions owned by the
// definition of the node that places them (the model puts the live ones below that node's object).
// A node's local frame is already turned into the engine's, and glTF's -Z in it is the engine's +Z,
// the way engine cameras and lights look: the definitions carry no transform of their own.
#include "defs/ModelDef.hpp"
#include "defs/SceneObjectDefs.hpp"
#include "defs/SkeletonDefs.hpp"
#include "formats/gltf/GltfImportContext.hpp"
#include "platform/core/Format.hpp"

#include <cmath>
#include <numbers>

namespace velodra {

namespace {

constexpr double DegreesPerRadian = 180.0 / std::numbers::pi;

// The definition that stands for node ANode: its joint, or its node's mesh definition.
TTransformDef* NodeHolder(const TGltfContext& AContext, std::size_t ANode) {
    const TGltfNodeInfo& info = AContext.Nodes[ANode];
    return info.Joint ? static_cast<TTransformDef*>(info.Joint) : info.Def;
}

// The light node ANode names through KHR_lights_punctual; -1 for none.
int NodeLight(const TGltfContext& AContext, std::size_t ANode) {
    const tinygltf::Node& node = AContext.Doc.nodes[ANode];
    const auto found = node.extensions.find("KHR_lights_punctual");
    if (found == node.extensions.end() || !found->second.Has("light")) return -1;
    const tinygltf::Value& light = found->second.Get("light");
    const std::string where = GltfPart("node", ANode, node.name);
    if (!light.IsNumber() || light.GetNumberAsDouble() != std::floor(light.GetNumberAsDouble()) ||
        light.GetNumberAsDouble() < 0 || light.GetNumberAsDouble() >= static_cast<double>(AContext.Doc.lights.size()))
        AContext.Fail(Format("%s names light %s, which does not exist (%d lights)", where,
                             light.IsNumber() ? FloatToStr(light.GetNumberAsDouble()) : std::string("(not a number)"),
                             AContext.Doc.lights.size()));
    return light.GetNumberAsInt();
}

// A number that must be finite and above ALow (or at least ALow when AOrEqual).
float Checked(const TGltfContext& AContext, double AValue, double ALow, bool AOrEqual, const std::string& AWhat) {
    const float value = GltfFloat(AContext, AValue, AWhat);
    if (AOrEqual ? AValue < ALow : AValue <= ALow)
        AContext.Fail(Format("%s is %s; it must be %s %s", AWhat, FloatToStr(AValue), AOrEqual ? "at least" : "above",
                             FloatToStr(ALow)));
    return value;
}

void FillCamera(const TGltfContext& AContext, std::size_t AIndex, TCameraDef& ADef) {
    const tinygltf::Camera& camera = AContext.Doc.cameras[AIndex];
    const std::string where = GltfPart("camera", AIndex, camera.name);
    if (camera.type == "perspective") {
        const tinygltf::PerspectiveCamera& p = camera.perspective;
        ADef.Type = TCameraDefType::PerspectiveCamera;
        const float yfov = Checked(AContext, p.yfov, 0.0, false, where + " yfov");
        if (yfov >= std::numbers::pi_v<float>) AContext.Fail(Format("%s yfov is %s; it must be below pi", where, FloatToStr(p.yfov)));
        ADef.FOV = static_cast<float>(p.yfov * DegreesPerRadian);
        if (p.aspectRatio != 0.0) ADef.AspectRatio = Checked(AContext, p.aspectRatio, 0.0, false, where + " aspectRatio");
        ADef.NearPlane = Checked(AContext, p.znear, 0.0, false, where + " znear");
        // No zfar: an infinite projection, kept as 0.
        ADef.FarPlane = p.zfar == 0.0 ? 0.0f : Checked(AContext, p.zfar, p.znear, false, where + " zfar");
    } else if (camera.type == "orthographic") {
        const tinygltf::OrthographicCamera& o = camera.orthographic;
        ADef.Type = TCameraDefType::OrthographicCamera;
        const float xmag = GltfFloat(AContext, o.xmag, where + " xmag");
        const float ymag = GltfFloat(AContext, o.ymag, where + " ymag");
        if (xmag == 0.0f || ymag == 0.0f) AContext.Fail(Format("%s: xmag and ymag must not be zero", where));
        // Half the width and height of the view in the camera's units; the definition has no field
        // for them.
        ADef.Properties.Set("XMag", std::fabs(xmag));
        ADef.Properties.Set("YMag", std::fabs(ymag));
        ADef.AspectRatio = std::fabs(xmag / ymag);
        ADef.NearPlane = Checked(AContext, o.znear, 0.0, true, where + " znear");
        ADef.FarPlane = Checked(AContext, o.zfar, o.znear, false, where + " zfar");
    } else {
        AContext.Fail(Format("%s has the type \"%s\" (perspective or orthographic expected)", where, camera.type));
    }
}

// glTF's units onto the engine's light model (docs/gltf.md): illuminance in lux is the engine's
// intensity for a directional light; a point or spot light of I candela lights I / d^2 lux at
// distance d, which is the engine's attenuation 1 / (c + l d + q d^2) with c = l = 0, q = 1 / I.
void FillLight(const TGltfContext& AContext, std::size_t AIndex, TLightDef& ADef) {
    const tinygltf::Light& light = AContext.Doc.lights[AIndex];
    const std::string where = GltfPart("light", AIndex, light.name);
    if (light.type == "directional") ADef.LightType = TLightDefType::Directional;
    else if (light.type == "point") ADef.LightType = TLightDefType::Point;
    else if (light.type == "spot") ADef.LightType = TLightDefType::Spot;
    else AContext.Fail(Format("%s has the type \"%s\" (directional, point or spot expected)", where, light.type));

    if (!light.color.empty() && light.color.size() != 3)
        AContext.Fail(Format("%s: a color of %d numbers (3 expected)", where, light.color.size()));
    float rgb[3] = {1.0f, 1.0f, 1.0f};
    for (std::size_t i = 0; i < light.color.size(); ++i) rgb[i] = Checked(AContext, light.color[i], 0.0, true, where + " color");
    ADef.Diffuse = TAlphaColorF(rgb[0], rgb[1], rgb[2], 1.0f);
    ADef.Specular = ADef.Diffuse;
    ADef.Ambient = TAlphaColorF(0.0f, 0.0f, 0.0f, 1.0f);
    ADef.Direction = TPoint3D(0.0f, 0.0f, 0.0f); // the node's orientation as it is

    const float intensity = Checked(AContext, light.intensity, 0.0, true, where + " intensity");
    ADef.Properties.Set("GltfIntensity", intensity);
    ADef.ConstantAttenuation = 1.0f;
    ADef.LinearAttenuation = 0.0f;
    ADef.QuadraticAttenuation = 0.0f;
    if (ADef.LightType == TLightDefType::Directional || intensity == 0.0f) {
        ADef.Intensity = intensity;
    } else {
        ADef.Intensity = 1.0f;
        ADef.ConstantAttenuation = 0.0f;
        ADef.QuadraticAttenuation = 1.0f / intensity;
    }
    // The engine's attenuation has no end: the range is kept, not applied.
    if (light.range != 0.0) ADef.Properties.Set("Range", Checked(AContext, light.range, 0.0, false, where + " range"));

    if (ADef.LightType == TLightDefType::Spot) {
        const double inner = light.spot.innerConeAngle, outer = light.spot.outerConeAngle;
        Checked(AContext, inner, 0.0, true, where + " innerConeAngle");
        Checked(AContext, outer, inner, false, where + " outerConeAngle");
        if (outer > std::numbers::pi / 2)
            AContext.Fail(Format("%s outerConeAngle is %s; it must be at most pi / 2", where, FloatToStr(outer)));
        ADef.Properties.Set("InnerConeAngle", static_cast<float>(inner * DegreesPerRadian));
        ADef.Properties.Set("OuterConeAngle", static_cast<float>(outer * DegreesPerRadian));
        // The engine's cone is cut at its cut-off angle and falls as cos^e towards it: e makes the
        // light half as strong midway between glTF's inner and outer angles.
        ADef.SpotCutOff = static_cast<float>(outer * DegreesPerRadian);
        const double middle = std::cos(0.5 * (inner + outer));
        ADef.SpotExponent = middle < 1.0 ? static_cast<float>(std::log(0.5) / std::log(middle)) : 0.0f;
    }
}

} // namespace

void BuildCamerasAndLights(TGltfContext& AContext) {
    const tinygltf::Model& doc = AContext.Doc;
    std::vector<int> lights(doc.nodes.size(), -1);
    for (std::size_t n = 0; n < doc.nodes.size(); ++n) {
        if (doc.nodes[n].camera >= static_cast<int>(doc.cameras.size()))
            AContext.Fail(Format("%s names camera %d, which does not exist (%d cameras)", GltfPart("node", n, doc.nodes[n].name),
                                 doc.nodes[n].camera, doc.cameras.size()));
        lights[n] = NodeLight(AContext, n);
    }
    // Camera by camera, each where the scene's nodes place it, so that the model's camera N is the
    // file's camera N when each is placed once; lights the same way.
    for (std::size_t c = 0; c < doc.cameras.size(); ++c) {
        for (std::size_t n = 0; n < doc.nodes.size(); ++n) {
            if (doc.nodes[n].camera != static_cast<int>(c) || !AContext.Nodes[n].InScene) continue;
            auto* def = new TCameraDef(NodeHolder(AContext, n));
            def->Id = AContext.Ids.Make(doc.cameras[c].name, Format("Camera%d", c));
            FillCamera(AContext, c, *def);
        }
    }
    for (std::size_t l = 0; l < doc.lights.size(); ++l) {
        for (std::size_t n = 0; n < doc.nodes.size(); ++n) {
            if (lights[n] != static_cast<int>(l) || !AContext.Nodes[n].InScene) continue;
            auto* def = new TLightDef(NodeHolder(AContext, n));
            def->Id = AContext.Ids.Make(doc.lights[l].name, Format("Light%d", l));
            FillLight(AContext, l, *def);
        }
    }
}

} // namespace velodra
