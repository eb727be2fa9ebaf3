#pragma once
// Definitions of scene objects that carry data only: segments, lights and cameras.
#include "defs/TransformDef.hpp"
#include "platform/math/Colors.hpp"

namespace velodra {

class TSegmentDef : public TTransformDef {
    VELODRA_DEF_CLASS(TSegmentDef)
public:
    explicit TSegmentDef(TCustomDef* AOwner = nullptr) : TTransformDef(AOwner) {}
    std::string ReferenceId;
    TTransformDef* Reference = nullptr;
    TJSONValue ToJSON(TJSONDocument& ADocument) const override;
    void FromJSON(TModelDef* AModel, const TJSONValue& AValue) override;
};

// A group of objects kept together as one prefab, with who made it and where it comes from.
class TGroupDef : public TTransformDef {
    VELODRA_DEF_CLASS(TGroupDef)
public:
    explicit TGroupDef(TCustomDef* AOwner = nullptr) : TTransformDef(AOwner) {}
    std::string Author;
    double Timestamp = 0.0; // a date-time: days since 1899-12-30
    std::string Version;
    std::string License;
    std::string Link;
    std::string Descr;
    TJSONValue ToJSON(TJSONDocument& ADocument) const override;
    void FromJSON(TModelDef* AModel, const TJSONValue& AValue) override;
};

enum class TLightDefType : std::uint8_t { Directional = 0, Point = 1, Spot = 2 };

// A light appends itself to the model its owner chain leads to.
class TLightDef : public TTransformDef {
    VELODRA_DEF_CLASS(TLightDef)
public:
    explicit TLightDef(TCustomDef* AOwner = nullptr);

    TLightDefType LightType = TLightDefType::Point;
    TPoint3D Direction{0.0f, 1.0f, 0.0f};
    TAlphaColorF Diffuse{1.0f, 1.0f, 1.0f, 1.0f};
    TAlphaColorF Ambient{0.0f, 0.0f, 0.0f, 1.0f};
    TAlphaColorF Specular{1.0f, 1.0f, 1.0f, 1.0f};
    float Intensity = 100.0f;
    float ConstantAttenuation = 1.0f;
    float LinearAttenuation = 0.0f;
    float QuadraticAttenuation = 0.0f;
    float ScatteringIntensity = 0.1f;
    float ScatteringExposure = 0.0034f;
    float ScatteringDecay = 1.0f;
    float ScatteringDensity = 0.84f;
    float SpotCutOff = 180.0f;
    float SpotExponent = 0.0f;

    // Id unchanged, or "Light_<number>" for an empty id.
    std::string GetQualifiedComponentName() const override;
    TJSONValue ToJSON(TJSONDocument& ADocument) const override;
    void FromJSON(TModelDef* AModel, const TJSONValue& AValue) override;
    bool LateResolveFromJSON(TModelDef* AModel, const TJSONValue& AValue) override;
};

enum class TCameraDefType : std::uint8_t { PerspectiveCamera = 0, OrthographicCamera = 1 };

// A camera appends itself to the model its owner chain leads to.
class TCameraDef : public TTransformDef {
    VELODRA_DEF_CLASS(TCameraDef)
public:
    explicit TCameraDef(TCustomDef* AOwner = nullptr);

    TCameraDefType Type = TCameraDefType::PerspectiveCamera;
    std::string Target;
    float FOV = 45.0f;
    float AspectRatio = 16.0f / 9.0f;
    float NearPlane = 1.0f;
    float FarPlane = 1000.0f;

    // Id unchanged, or "Camera_<number>" for an empty id.
    std::string GetQualifiedComponentName() const override;
    TJSONValue ToJSON(TJSONDocument& ADocument) const override;
    void FromJSON(TModelDef* AModel, const TJSONValue& AValue) override;
    bool LateResolveFromJSON(TModelDef* AModel, const TJSONValue& AValue) override;
};

// A number that tells live objects apart: the address, as the default names use it.
std::int64_t ObjectIdentity(const void* AObject);

} // namespace velodra
