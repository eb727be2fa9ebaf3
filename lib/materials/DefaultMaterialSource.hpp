#pragma once
// TVelodraDefaultMaterialSource: what a mesh holds instead of a material. It owns one default material
// and the images that material samples (the bitmap pool, one named slot per texture the material's
// defines use), the render passes that feed it (its inputs), and loads all of them from a material
// definition. Preset sources make preset materials (Lambert, Phong, ...).
#include "materials/DefaultMaterial.hpp"
#include "materials/MaterialTypes.hpp"

#include "platform/comp/PropertyRegistrar.hpp"
#include "platform/context/MaterialSource.hpp"
#include "platform/sys/MessageManager.hpp"

#include <map>
#include <string>
#include <vector>

namespace velodra {

class IVelodraMaterialPassInput;
class TBitmap;
class TMaterialDef;
class TTextureDef;

class TVelodraDefaultMaterialSource : public TMaterialSource {
    VELODRA_CLASS(TVelodraDefaultMaterialSource, TMaterialSource)
public:
    explicit TVelodraDefaultMaterialSource(TComponent* AOwner);
    ~TVelodraDefaultMaterialSource() override;
    // Every material setting under its own name (MaterialSourceProperties.cpp).
    static void RegisterProperties(TPropertyRegistrar<TVelodraDefaultMaterialSource>& R);

    TVelodraDefaultMaterial& Material() const { return static_cast<TVelodraDefaultMaterial&>(*TMaterialSource::Material()); }
    TVelodraBitmapPool& Bitmaps() { return FBitmaps; }
    const TVelodraBitmapPool& Bitmaps() const { return FBitmaps; }
    using TInputs = std::map<std::string, IVelodraMaterialPassInput*>;
    const TInputs& Inputs() const { return FInputs; }
    // The material definition the source was loaded from (not owned), or nullptr.
    TMaterialDef* Definition() const { return FDefinition; }

    void Loaded() override;
    // A behaviour or pass that goes is unlinked.
    void Notification(TComponent* AComponent, TOperation AOperation) override;

    // ---- bitmap slots ----
    // The slots the material's defines use are added, the others removed; then the material's
    // texture pool is refilled.
    void UpdateDefaultBitmaps();
    // At most 16 slots; an empty name raises. A slot of the name is reused unless its kind differs.
    TVelodraBitmapPoolEntry& AddBitmapSlot(const std::string& AName, TPixelFormatEx AInternalFormat,
                                           TVelodraTextureKind AKind, TContextShaderKind AStage, bool AProtect,
                                           bool AIgnoreInArray, bool AIsDynamic, TVelodraTextureDataType ADataType,
                                           TPixelFormatEx AFormat);
    void RemoveBitmapSlot(const std::string& AName);
    void ApplyBitmapsToMaterial();
    TVelodraTextureBitmap* FindBitmapByName(const std::string& AName) const;
    TVelodraBitmapPoolEntry* FindBitmapEntryByName(const std::string& AName) const;

    // The images of the default slots. Reading a slot that does not exist raises "<slot> not activated
    // in material"; setting Texture creates its slot when needed, the others copy into existing slots.
    TVelodraTextureBitmap* Texture() const;
    void SetTexture(const TBitmap* AImage);
    TVelodraTextureBitmap* NormalMap() const;
    void SetNormalMap(const TBitmap* AImage);
    TVelodraTextureBitmap* DisplacementMap() const;
    void SetDisplacementMap(const TBitmap* AImage);
    TPointF TextureTiling(int AIndex) const;
    void SetTextureTiling(int AIndex, const TPointF& ATiling);

    // ---- the passes that feed the material (not owned) ----
    IVelodraMaterialPassInput* DepthPass() const { return Input("DepthTexture"); }
    void SetDepthPass(IVelodraMaterialPassInput* APass);
    IVelodraMaterialPassInput* ReflectionPass() const { return Input("ReflectionTexture"); }
    void SetReflectionPass(IVelodraMaterialPassInput* APass) { SetInput("ReflectionTexture", APass); }
    IVelodraMaterialPassInput* RefractionPass() const { return Input("RefractionTexture"); }
    void SetRefractionPass(IVelodraMaterialPassInput* APass) { SetInput("RefractionTexture", APass); }
    IVelodraMaterialPassInput* EnvironmentPass() const { return Input("EnvironmentTexture"); }
    void SetEnvironmentPass(IVelodraMaterialPassInput* APass) { SetInput("EnvironmentTexture", APass); }
    // "ShadowMapTexture0" ... "ShadowMapTexture7": the slot, input and sampler of a shadow map.
    static std::string ShadowMapName(int AIndex);
    IVelodraMaterialPassInput* ShadowMapPass(int AIndex) const;
    void SetShadowMapPass(int AIndex, IVelodraMaterialPassInput* APass);
    IVelodraMaterialPassInput* MainShadowMapPass() const { return ShadowMapPass(0); }

    // ---- user shader code: the lines of the user vertex and surface functions ----
    std::vector<std::string> VertexShader() const;
    void SetVertexShader(std::vector<std::string> ALines);
    std::vector<std::string> SurfaceShader() const;
    void SetSurfaceShader(std::vector<std::string> ALines);

    // ---- behaviours (linked, not owned) ----
    void AttachMaterialBehaviour(TVelodraMaterialBehaviour* ABehaviour);
    void DetachMaterialBehaviour(TVelodraMaterialBehaviour* ABehaviour);
    void ClearMaterialsBehaviours();
    int IndexOfMaterialBehaviour(const TVelodraMaterialBehaviour* ABehaviour) const;
    bool MaterialBehaviourAttached(const TVelodraMaterialBehaviour* ABehaviour) const {
        return IndexOfMaterialBehaviour(ABehaviour) >= 0;
    }

    // ---- definitions ----
    // A plain source loaded from ADef, or nullptr when ADef is no material definition.
    static TVelodraDefaultMaterialSource* CreateFromDefinition(TComponent* AOwner, TCustomDef* ADef);
    virtual void LoadFromDefinition(TMaterialDef& ADef);
    virtual void StoreToDefinition(TMaterialDef& ADef) const;
    // The definition's diffuse, ambient, emissive and specular colours into the material.
    void LoadColors(const TMaterialDef& ADef);
    // The definition's colour space (its "Color" extension's "Linear"), when it gives one.
    void LoadColorSpace(const TMaterialDef& ADef);
    // The slot a texture channel of a definition goes to ("Texture0", "NormalMapTexture", ...).
    static std::string ChannelSlotName(TColorChannelDef AChannel, int ATextureCount);
    // A slot named after ATexture's channel, with its sampler's settings and its image.
    TVelodraBitmapPoolEntry& LoadTextureSlot(const TTextureDef& ATexture, int ATextureCount);
    // Remembers the definition (not owned) without loading it.
    void SetDefinition(TMaterialDef* ADef) { FDefinition = ADef; TagObject = ADef; }

protected:
    TVelodraDefaultMaterialSource(TComponent* AOwner, TMaterialFactory ACreateMaterial);

private:
    void Initialize();
    IVelodraMaterialPassInput* Input(const std::string& AName) const;
    void SetInput(const std::string& AName, IVelodraMaterialPassInput* APass);
    TVelodraTextureBitmap* SlotBitmap(const char* ASlot) const;
    void CopyIntoSlot(const char* ASlot, const TBitmap* AImage);

    TVelodraBitmapPool FBitmaps;
    TInputs FInputs;
    std::map<std::string, TComponent*> FInputComponents; // the inputs that are components
    TMaterialDef* FDefinition = nullptr;
    TMessageSubscriptionId FContextResetOvrId = 0;
};

} // namespace velodra
