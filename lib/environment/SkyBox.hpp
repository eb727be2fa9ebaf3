#pragma once
// TVelodraSkyBox: a large cube around the scene, drawn from the inside, that shows a cube-map
// image, a procedurally computed sky (scattering, sun or moon, stars, clouds) or one colour. It
// draws with its own material source (SkyBoxMaterial.hpp), which it owns; every setting forwards to
// that material. The viewport recognises sky boxes by this class's name and draws them first.
//
// Scale Y is -1: the mirrored cube turns its inside faces towards the centre, and the cube's own
// +Y, up in cube-map terms, points to the world's up (-Y).
#include "environment/SkyBoxMaterial.hpp"

#include "context/Texture.hpp"
#include "scene/Cube.hpp"

#include <array>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

namespace velodra {

class TBitmap;

class TVelodraSkyBox : public TVelodraCube {
    VELODRA_CLASS(TVelodraSkyBox, TVelodraCube)
public:
    static constexpr float DefaultSize = 500.0f;

    explicit TVelodraSkyBox(TComponent* AOwner);
    ~TVelodraSkyBox() override;

    // Registered: Mode (ordinal), AllowFog, Crescent, StarsEnabled, CloudsEnabled, CloudIterations,
    // every TSkyBoxSetting under its name (CrescentOfsX, MieKCoefficientX, PrimariesA, Luminance
    // ...), and the colours Diffuse, Emissive, StarColor, CloudColor.
    static void RegisterProperties(TPropertyRegistrar<TVelodraSkyBox>& R);

    TVelodraSkyBoxMaterialSource& Material() const { return *FMaterial; }
    TVelodraSkyBoxMaterial& SkyMaterial() const { return FMaterial->Material(); }

    TVelodraSkyBoxMode Mode() const { return SkyMaterial().Mode(); }
    // Also rebuilds the cube.
    void SetMode(TVelodraSkyBoxMode AValue);
    bool AllowFog() const { return SkyMaterial().AllowFog(); }
    void SetAllowFog(bool AValue) { SkyMaterial().SetAllowFog(AValue); }
    // Width, height and depth.
    TPoint3D Size() const { return {Width(), Height(), Depth()}; }
    void SetSize(const TPoint3D& AValue);
    int SubdivisionsAxes() const { return FSubdivisionsAxes; }
    void SetSubdivisionsAxes(int AValue) { FSubdivisionsAxes = AValue; }
    int SubdivisionsHeight() const { return FSubdivisionsHeight; }
    void SetSubdivisionsHeight(int AValue) { FSubdivisionsHeight = AValue; }

    // ---- cube-map faces ----
    // The face images (empty until set); changing one uploads the faces again before the next draw.
    TBitmap& Textures(TVelodraCubeMapFace AFace) const;
    // Copies ABitmap into the face. It must be square with a power-of-two side, else Exception
    // "Invalid skybox texture size! ...".
    void SetTexture(TVelodraCubeMapFace AFace, const TBitmap& ABitmap);
    TBitmap& FrontSide() const { return Textures(TVelodraCubeMapFace::NegativeZ); }
    void SetFrontSide(const TBitmap& AValue) { SetTexture(TVelodraCubeMapFace::NegativeZ, AValue); }
    TBitmap& BackSide() const { return Textures(TVelodraCubeMapFace::PositiveZ); }
    void SetBackSide(const TBitmap& AValue) { SetTexture(TVelodraCubeMapFace::PositiveZ, AValue); }
    TBitmap& TopSide() const { return Textures(TVelodraCubeMapFace::PositiveY); }
    void SetTopSide(const TBitmap& AValue) { SetTexture(TVelodraCubeMapFace::PositiveY, AValue); }
    TBitmap& BottomSide() const { return Textures(TVelodraCubeMapFace::NegativeY); }
    void SetBottomSide(const TBitmap& AValue) { SetTexture(TVelodraCubeMapFace::NegativeY, AValue); }
    TBitmap& LeftSide() const { return Textures(TVelodraCubeMapFace::NegativeX); }
    void SetLeftSide(const TBitmap& AValue) { SetTexture(TVelodraCubeMapFace::NegativeX, AValue); }
    TBitmap& RightSide() const { return Textures(TVelodraCubeMapFace::PositiveX); }
    void SetRightSide(const TBitmap& AValue) { SetTexture(TVelodraCubeMapFace::PositiveX, AValue); }
    // Loads APath + "negz" + AFileExt, then "posz", "posy", "negy", "negx" and "posx" into their faces.
    void LoadCubeMapFacesFromPath(const std::string& APath, const std::string& AFileExt);
    // Whether the faces changed since they were last uploaded.
    bool DoUpdateCubeMap() const { return FDoUpdateCubeMap; }
    // Uploads the faces into the cube map when they changed (drawing does this first). Every
    // non-empty face must have the size of the first one, else Exception "All cubemap textures must
    // have equal dimensions! ..." (raised once: the faces are not uploaded again until they change).
    void UpdateCubeMap();

    // ---- settings, forwarded to the material ----
    float Setting(TSkyBoxSetting ASetting) const { return SkyMaterial().Setting(ASetting); }
    void SetSetting(TSkyBoxSetting ASetting, float AValue) { SkyMaterial().SetSetting(ASetting, AValue); }
    bool Crescent() const { return SkyMaterial().Crescent(); }
    void SetCrescent(bool AValue) { SkyMaterial().SetCrescent(AValue); }
    TPointF CrescentOfs() const { return SkyMaterial().CrescentOfs(); }
    void SetCrescentOfs(const TPointF& AValue) { SkyMaterial().SetCrescentOfs(AValue); }
    TVector3D MieKCoefficient() const { return SkyMaterial().MieKCoefficient(); }
    void SetMieKCoefficient(const TVector3D& AValue) { SkyMaterial().SetMieKCoefficient(AValue); }
    TPoint3D Primaries() const { return SkyMaterial().Primaries(); }
    void SetPrimaries(const TPoint3D& AValue) { SkyMaterial().SetPrimaries(AValue); }
    bool StarsEnabled() const { return SkyMaterial().StarsEnabled(); }
    void SetStarsEnabled(bool AValue) { SkyMaterial().SetStarsEnabled(AValue); }
    bool CloudsEnabled() const { return SkyMaterial().CloudsEnabled(); }
    void SetCloudsEnabled(bool AValue) { SkyMaterial().SetCloudsEnabled(AValue); }
    int CloudIterations() const { return SkyMaterial().CloudIterations(); }
    void SetCloudIterations(int AValue) { SkyMaterial().SetCloudIterations(AValue); }
    const TAlphaColorF& Diffuse() const { return SkyMaterial().Diffuse(); }
    void SetDiffuse(const TAlphaColorF& AValue) { SkyMaterial().SetDiffuse(AValue); }
    const TAlphaColorF& Emissive() const { return SkyMaterial().Emissive(); }
    void SetEmissive(const TAlphaColorF& AValue) { SkyMaterial().SetEmissive(AValue); }
    const TAlphaColorF& StarColor() const { return SkyMaterial().StarColor(); }
    void SetStarColor(const TAlphaColorF& AValue) { SkyMaterial().SetStarColor(AValue); }
    const TAlphaColorF& CloudColor() const { return SkyMaterial().CloudColor(); }
    void SetCloudColor(const TAlphaColorF& AValue) { SkyMaterial().SetCloudColor(AValue); }

    // ---- configuration: the material's whole record, or its JSON text (SkyBoxConfig.hpp) ----
    TSkyBoxShaderData GetConfiguration() const { return SkyMaterial().ShaderData(); }
    void SetConfiguration(const TSkyBoxShaderData& AValue) { SkyMaterial().SetShaderData(AValue); }
    std::string ToJSON() const;
    void FromJSON(std::string_view AText);
    void SaveToStream(std::ostream& AStream) const;
    void LoadFromStream(std::istream& AStream);
    // Raises EFCreateError / EFOpenError for files that cannot be written / read.
    void SaveToFile(const std::string& AFileName) const;
    void LoadFromFile(const std::string& AFileName);

protected:
    // Uploads changed faces, then draws the cube.
    void Render() override;

private:
    static constexpr int FaceCount = 6;

    std::array<std::unique_ptr<TBitmap>, FaceCount> FTextures;
    TVelodraSkyBoxMaterialSource* FMaterial = nullptr; // owned (a component of this sky box)
    bool FDoUpdateCubeMap = false;
    int FSubdivisionsAxes = 128;
    int FSubdivisionsHeight = 128;
};

} // namespace velodra
