/*
 * Builds the sky box as a locked cube that is not hit-tested, owns its material source and six
 * face bitmaps, and feeds those faces into the source's cube-map texture. Setting a face, directly
 * or through LoadCubeMapFacesFromPath, checks its size and copies the image, and each face's
 * change handler raises FDoUpdateCubeMap. Render calls UpdateCubeMap first, which checks that the
 * non-empty faces agree in size and then uploads them, so uploads happen only just before a draw.
 * The configuration calls pass the material's whole shader record to and from the JSON helpers of
 * SkyBoxConfig.
 */
#include "environment/SkyBox.hpp"

#include "environment/SkyBoxConfig.hpp"

#include "context/TextureBitmap.hpp"
#include "platform/comp/ClassRegistration.hpp"
#include "platform/core/Exceptions.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Format.hpp"
#include "platform/image/Bitmap.hpp"

#include <utility>

namespace velodra {

VELODRA_IMPLEMENT_CLASS(TVelodraSkyBox, "Velodra.SkyBox")

namespace {

// True only for positive powers of two: 256 & 255 is 0, while 192 & 191 is 128. Zero and negative
// sides fail the first test.
bool IsPowerOfTwoSide(int ASide) { return ASide > 0 && (ASide & (ASide - 1)) == 0; }

std::size_t FaceIndex(TVelodraCubeMapFace AFace) {
    const auto index = static_cast<std::size_t>(AFace);
    // NegativeZ is the highest face value accepted, so an out-of-range cast raises before
    // FTextures is indexed.
    if (index > static_cast<std::size_t>(TVelodraCubeMapFace::NegativeZ))
        throw EArgumentOutOfRangeException(Format("%d is not a cube-map face", static_cast<int>(index)));
    return index;
}

} // namespace

void TVelodraSkyBox::RegisterProperties(TPropertyRegistrar<TVelodraSkyBox>& R) {
    using S = TVelodraSkyBox;
    R.Add("Mode", &S::Mode, &S::SetMode);
    R.Add("AllowFog", &S::AllowFog, &S::SetAllowFog);
    R.Add("Crescent", &S::Crescent, &S::SetCrescent);
    R.Add("StarsEnabled", &S::StarsEnabled, &S::SetStarsEnabled);
    R.Add("CloudsEnabled", &S::CloudsEnabled, &S::SetCloudsEnabled);
    R.Add("CloudIterations", &S::CloudIterations, &S::SetCloudIterations);
    // Adds one property per TSkyBoxSetting, named from its info entry. Each lambda captures its
    // own setting, and writes go through SetSetting, so they are clamped and checked for NaN.
    for (int i = 0; i < SkyBoxSettingCount; ++i) {
        const auto setting = static_cast<TSkyBoxSetting>(i);
        R.Add(SkyBoxSettingInfo(setting).Name, [setting](S& s) { return s.Setting(setting); },
              [setting](S& s, float v) { s.SetSetting(setting, v); });
    }
    R.Add("Diffuse", &S::Diffuse, &S::SetDiffuse);
    R.Add("Emissive", &S::Emissive, &S::SetEmissive);
    R.Add("StarColor", &S::StarColor, &S::SetStarColor);
    R.Add("CloudColor", &S::CloudColor, &S::SetCloudColor);
}

TVelodraSkyBox::TVelodraSkyBox(TComponent* AOwner) : TVelodraCube(AOwner) {
    SetLocked(true);
    SetHitTest(false);
    SetOpaque(true);
    // Single-sided. The mirrored Y scale set below makes the kept faces the ones seen from inside.
    SetTwoSide(false);
    SetSize({DefaultSize, DefaultSize, DefaultSize});
    Scale().SetPoint({1.0f, -1.0f, 1.0f});
    // Always drawn: the camera is inside it.
    SetFrustumCullingCheck(false);
    for (auto& face : FTextures) {
        face = std::make_unique<TBitmap>();
        // Marks the cube map dirty on any change to a face, whether it comes through SetTexture or
        // from a caller editing Textures() directly. The upload waits for the next Render.
        face->AddChangeHandler([this](TBitmap&) { FDoUpdateCubeMap = true; });
    }
    FMaterial = new TVelodraSkyBoxMaterialSource(this);
    // The source is reached through FMaterial and deleted by the destructor. Here it is only
    // marked as not stored.
    FMaterial->SetStored(false);
    SetMaterialSource(FMaterial);
}

TVelodraSkyBox::~TVelodraSkyBox() {
    // The cube drops the material source before it is deleted, so it never points at a freed
    // source.
    SetMaterialSource(nullptr);
    delete std::exchange(FMaterial, nullptr);
}

void TVelodraSkyBox::SetMode(TVelodraSkyBoxMode AValue) {
    SkyMaterial().SetMode(AValue);
    RebuildMesh();
}

void TVelodraSkyBox::SetSize(const TPoint3D& AValue) {
    SetWidth(AValue.X);
    SetHeight(AValue.Y);
    SetDepth(AValue.Z);
}

TBitmap& TVelodraSkyBox::Textures(TVelodraCubeMapFace AFace) const { return *FTextures[FaceIndex(AFace)]; }

void TVelodraSkyBox::SetTexture(TVelodraCubeMapFace AFace, const TBitmap& ABitmap) {
    TBitmap& face = Textures(AFace);
    // Checked before copying, so on failure the face is left unchanged. 512x512 passes; 512x256
    // and 500x500 raise.
    if (ABitmap.Width() != ABitmap.Height() || !IsPowerOfTwoSide(ABitmap.Width()))
        throw Exception("Invalid skybox texture size! Skybox texture needs to be even and dimension must be a power "
                        "of 2 (2^x).");
    face.Assign(ABitmap);
}

void TVelodraSkyBox::LoadCubeMapFacesFromPath(const std::string& APath, const std::string& AFileExt) {
    // File names are APath + name + AFileExt with nothing in between, so a directory APath needs
    // its trailing separator. A face that fails to load or to pass the size check stops the loop,
    // and the faces set before it stay set.
    static constexpr std::pair<const char*, TVelodraCubeMapFace> Order[] = {
        {"negz", TVelodraCubeMapFace::NegativeZ}, {"posz", TVelodraCubeMapFace::PositiveZ},
        {"posy", TVelodraCubeMapFace::PositiveY}, {"negy", TVelodraCubeMapFace::NegativeY},
        {"negx", TVelodraCubeMapFace::NegativeX}, {"posx", TVelodraCubeMapFace::PositiveX}};
    for (const auto& [name, face] : Order) {
        TBitmap image;
        image.LoadFromFile(APath + name + AFileExt);
        SetTexture(face, image);
    }
}

void TVelodraSkyBox::UpdateCubeMap() {
    if (!FDoUpdateCubeMap) return;
    FDoUpdateCubeMap = false;
    // first is the first non-empty face in array order. Empty faces are neither compared nor
    // uploaded, so a partly filled set still uploads.
    const TBitmap* first = nullptr;
    for (const auto& face : FTextures) {
        if (face->IsEmpty()) continue;
        if (!first) first = face.get();
        else if (face->Width() != first->Width() || face->Height() != first->Height())
            throw Exception(Format("All cubemap textures must have equal dimensions! (width %d <> %d or height %d <> %d)",
                                   first->Width(), face->Width(), first->Height(), face->Height()));
    }
    // Index i is cast back to the face enum, so FTextures order must match the TVelodraCubeMapFace
    // order.
    for (std::size_t i = 0; i < FTextures.size(); ++i)
        if (!FTextures[i]->IsEmpty())
            FMaterial->CubeMap().UpdateCubeMapFace(static_cast<TVelodraCubeMapFace>(i), *FTextures[i]);
}

void TVelodraSkyBox::Render() {
    // Uploads first, so the draw samples the faces as they stand now.
    UpdateCubeMap();
    TVelodraCube::Render();
}

// The text, stream and file forms all go through GetConfiguration and SetConfiguration. They carry
// only the shader record, not Mode, AllowFog, StarsEnabled, CloudsEnabled, the size or the faces.
std::string TVelodraSkyBox::ToJSON() const { return SkyBoxConfigurationToText(GetConfiguration()); }

void TVelodraSkyBox::FromJSON(std::string_view AText) { SetConfiguration(SkyBoxConfigurationFromText(AText)); }

void TVelodraSkyBox::SaveToStream(std::ostream& AStream) const { SaveSkyBoxConfiguration(GetConfiguration(), AStream); }

// A load that raises leaves the sky box unchanged, because SetConfiguration runs only after the
// whole record has been read.
void TVelodraSkyBox::LoadFromStream(std::istream& AStream) { SetConfiguration(LoadSkyBoxConfiguration(AStream)); }

void TVelodraSkyBox::SaveToFile(const std::string& AFileName) const {
    WriteFileReplacing(AFileName, [this](std::ostream& AStream) { SaveToStream(AStream); });
}

void TVelodraSkyBox::LoadFromFile(const std::string& AFileName) {
    std::ifstream stream = OpenFileForReading(AFileName);
    LoadFromStream(stream);
}

} // namespace velodra
