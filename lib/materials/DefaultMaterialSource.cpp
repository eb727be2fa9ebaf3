/*
 * Keeps a default material's texture slots, pass inputs, user shader code and behaviour links in
 * step with that material. UpdateDefaultBitmaps reads the material's allow flags and adds or
 * removes named slots in the bitmap pool. The slots come from the DefaultSlots table, plus one
 * slot per shadow map. ApplyBitmapsToMaterial then hands the whole pool to the material and marks
 * it changed; it also runs on every pool update and every GPU context reset. Passes and behaviours
 * are kept as raw pointers, and those that are components get a free notification so Notification
 * can unlink them as they go.
 */
#include "materials/DefaultMaterialSource.hpp"

#include "materials/GLSLFragmentShader.hpp"
#include "materials/GLSLVertexShader.hpp"
#include "materials/MaterialPassInput.hpp"

#include "platform/comp/ClassRegistration.hpp"
#include "platform/core/Exceptions.hpp"
#include "platform/core/Format.hpp"

namespace velodra {

VELODRA_IMPLEMENT_CLASS(TVelodraDefaultMaterialSource, "Velodra.Material.Default")

namespace {

// The cap AddBitmapSlot checks only when a new entry is needed; reusing a slot that already has
// the name does not count against it.
constexpr int MaxBitmapSlots = 16;

// The slots of the textures the material's defines use.
struct TDefaultSlot {
    // Name of the slot in the pool; compared with "Texture0" to decide whether the slot's format
    // settings are left unprotected.
    const char* Name;
    // Member pointer to the material's flag that UpdateDefaultBitmaps reads, after
    // UpdateAllowedTextures, to add or remove this slot.
    bool TVelodraDefaultMaterial::*Allowed;
    // A slot found under the same name but with another kind is removed and recreated rather than
    // reused.
    TVelodraTextureKind Kind;
    // The shader stage the texture is bound to; in the table only the displacement map is a
    // vertex-stage slot.
    TContextShaderKind Stage;
    // Passed as AFormat; the internal format is RGBA8 for every default slot, and both apply only
    // while the slot's bitmap is empty.
    TPixelFormatEx Format;
    // In every row these two flags are opposite: image slots set IgnoreInArray, while the depth,
    // reflection, refraction and environment slots are dynamic. Those four share their names with
    // the pass inputs set through SetDepthPass and the like.
    bool IgnoreInArray;
    bool IsDynamic;
};

// One row per texture the default material can allow; UpdateDefaultBitmaps walks the rows in this
// order.
constexpr TDefaultSlot DefaultSlots[] = {
    {"Texture0", &TVelodraDefaultMaterial::AllowTexture0, TVelodraTextureKind::Texture2D, TContextShaderKind::PixelShader,
     TPixelFormatEx::BGRA, true, false},
    {"NormalMapTexture", &TVelodraDefaultMaterial::AllowNormalMapTexture, TVelodraTextureKind::Texture2D,
     TContextShaderKind::PixelShader, TPixelFormatEx::RGBA, true, false},
    {"DisplacementMapTexture", &TVelodraDefaultMaterial::AllowDisplacementMapTexture, TVelodraTextureKind::Texture2D,
     TContextShaderKind::VertexShader, TPixelFormatEx::RGBA, true, false},
    {"DepthTexture", &TVelodraDefaultMaterial::AllowDepthTexture, TVelodraTextureKind::Texture2D,
     TContextShaderKind::PixelShader, TPixelFormatEx::BGRA, false, true},
    {"ReflectionTexture", &TVelodraDefaultMaterial::AllowReflectionTexture, TVelodraTextureKind::Texture2D,
     TContextShaderKind::PixelShader, TPixelFormatEx::RGBA, false, true},
    {"RefractionTexture", &TVelodraDefaultMaterial::AllowRefractionTexture, TVelodraTextureKind::Texture2D,
     TContextShaderKind::PixelShader, TPixelFormatEx::RGBA, false, true},
    {"EnvironmentTexture", &TVelodraDefaultMaterial::AllowEnvironmentTexture, TVelodraTextureKind::CubeMap,
     TContextShaderKind::PixelShader, TPixelFormatEx::RGBA, false, true},
    {"SpecularMapTexture", &TVelodraDefaultMaterial::AllowSpecularMapTexture, TVelodraTextureKind::Texture2D,
     TContextShaderKind::PixelShader, TPixelFormatEx::RGBA, true, false},
    {"POMTexture", &TVelodraDefaultMaterial::AllowPOMTexture, TVelodraTextureKind::Texture2D,
     TContextShaderKind::PixelShader, TPixelFormatEx::RGBA, true, false},
    {"EmissiveTexture", &TVelodraDefaultMaterial::AllowEmissiveTexture, TVelodraTextureKind::Texture2D,
     TContextShaderKind::PixelShader, TPixelFormatEx::RGBA, true, false},
    {"MetalnessTexture", &TVelodraDefaultMaterial::AllowMetalnessTexture, TVelodraTextureKind::Texture2D,
     TContextShaderKind::PixelShader, TPixelFormatEx::RGBA, true, false},
    {"RoughnessTexture", &TVelodraDefaultMaterial::AllowRoughnessTexture, TVelodraTextureKind::Texture2D,
     TContextShaderKind::PixelShader, TPixelFormatEx::RGBA, true, false},
    {"AmbientOcclusionTexture", &TVelodraDefaultMaterial::AllowAmbientOcclusionTexture, TVelodraTextureKind::Texture2D,
     TContextShaderKind::PixelShader, TPixelFormatEx::RGBA, true, false},
};

// ChannelSlotName indexes this array by a channel's numeric value, so the entry at position n
// names the slot for the channel whose value is n.
constexpr const char* ChannelSlots[] = {
    "Texture0",          "AmbientTexture",   "EmissiveTexture",      "SpecularMapTexture",     "NormalMapTexture",
    "OpacityTexture",    "ReflectionTexture", "RefractionTexture",   "EnvironmentTexture",     "LightMap",
    "DisplacementMapTexture", "MetalnessTexture", "RoughnessTexture", "AmbientOcclusionTexture", "HeightMap",
    "POMTexture",        "DepthTexture"};

// Looks up the user function node of type TNode among the builder's global functions. Returns
// nullptr when the builder has no globals or no function list, so callers treat a missing node as
// empty code.
template <class TNode> TNode* UserFunction(TVelodraNodeBuilder& ABuilder) {
    return ABuilder.Globals && ABuilder.Globals->Functions ? ABuilder.Globals->Functions->FindNode<TNode>() : nullptr;
}

} // namespace

// Delegates with a factory for TVelodraDefaultMaterial; Material() static_casts to that type, so a
// subclass passing another factory must still make that type or one derived from it.
TVelodraDefaultMaterialSource::TVelodraDefaultMaterialSource(TComponent* AOwner)
    : TVelodraDefaultMaterialSource(AOwner, MaterialFactory<TVelodraDefaultMaterial>()) {}

TVelodraDefaultMaterialSource::TVelodraDefaultMaterialSource(TComponent* AOwner, TMaterialFactory ACreateMaterial)
    : TMaterialSource(AOwner, ACreateMaterial) {
    // Runs only after TMaterialSource has built the material through the factory, because
    // Initialize works on Material().
    Initialize();
}

void TVelodraDefaultMaterialSource::Initialize() {
    // The material was made before this part of the source existed: it could not see the source then.
    Material().SetOwnerSource(this);
    // Any change to the pool refills the material's textures; the destructor clears this callback
    // because it captures this.
    FBitmaps.OnUpdate = [this](TVelodraBitmapPool&) { ApplyBitmapsToMaterial(); };
    // While the component is loading, slot setup is left to Loaded; otherwise the slots are built
    // at once.
    if (!ComponentState().Contains(TComponentStateFlag::csLoading)) UpdateDefaultBitmaps();
    // A new GPU context needs every texture uploaded again.
    FContextResetOvrId = TMessageManager::DefaultManager().SubscribeToMessage<TContextResetMessage>(
        [this](TObject*, const TMessage&) { ApplyBitmapsToMaterial(); });
}

TVelodraDefaultMaterialSource::~TVelodraDefaultMaterialSource() {
    // Unsubscribed first, so a context reset no longer calls back into this object once
    // destruction has begun.
    TMessageManager::DefaultManager().Unsubscribe<TContextResetMessage>(FContextResetOvrId);
    FBitmaps.OnUpdate = nullptr;
    // Clears the back pointer set in Initialize, so the material holds no pointer to a destroyed
    // source.
    Material().SetOwnerSource(nullptr);
}

void TVelodraDefaultMaterialSource::Loaded() {
    // Base loading comes first; the slots are then built from the loaded flags, the step
    // Initialize skipped while csLoading was set.
    TMaterialSource::Loaded();
    UpdateDefaultBitmaps();
}

// ---- bitmap slots ----

void TVelodraDefaultMaterialSource::UpdateDefaultBitmaps() {
    TVelodraDefaultMaterial& material = Material();
    // Refreshes the allow flags from the material's current state before the loop reads them.
    material.UpdateAllowedTextures();
    for (const TDefaultSlot& slot : DefaultSlots) {
        // Only Texture0 is added unprotected (AProtect false); every other default slot protects
        // its format settings. A disallowed slot is removed together with its texture in the
        // material's pool.
        if (material.*slot.Allowed)
            AddBitmapSlot(slot.Name, TPixelFormatEx::RGBA8, slot.Kind, slot.Stage, std::string_view(slot.Name) != "Texture0",
                          slot.IgnoreInArray, slot.IsDynamic, TVelodraTextureDataType::dtUnsignedByte, slot.Format);
        else
            RemoveBitmapSlot(slot.Name);
    }
    // Shadow maps are all or nothing: AllowShadowMapTexture adds or removes every
    // ShadowMapTexture<i> slot, each of them protected, dynamic and bound to the pixel stage.
    for (int i = 0; i < VelodraMaxShadowMaps; ++i) {
        const std::string name = ShadowMapName(i);
        if (material.AllowShadowMapTexture)
            AddBitmapSlot(name, TPixelFormatEx::RGBA8, TVelodraTextureKind::Texture2D, TContextShaderKind::PixelShader,
                          true, false, true, TVelodraTextureDataType::dtUnsignedByte, TPixelFormatEx::RGBA);
        else
            RemoveBitmapSlot(name);
    }
    // The material's pool is refilled once at the end, not once per slot.
    ApplyBitmapsToMaterial();
}

TVelodraBitmapPoolEntry& TVelodraDefaultMaterialSource::AddBitmapSlot(const std::string& AName, TPixelFormatEx AInternalFormat,
                                                                      TVelodraTextureKind AKind, TContextShaderKind AStage,
                                                                      bool AProtect, bool AIgnoreInArray, bool AIsDynamic,
                                                                      TVelodraTextureDataType ADataType,
                                                                      TPixelFormatEx AFormat) {
    // Raised before any lookup, so an empty name never creates an entry.
    if (AName.empty()) throw Exception("failed to add bitmap to pool - no entry name supplied!");
    TVelodraBitmapPoolEntry* entry = FindBitmapEntryByName(AName);
    // A same-named slot of another kind (for example a 2D texture where a cube map is wanted) is
    // dropped with its material texture and recreated below. A slot of the same kind is
    // reconfigured in place.
    if (entry && entry->TextureKind != AKind) {
        RemoveBitmapSlot(AName);
        entry = nullptr;
    }
    if (!entry) {
        // With 16 entries present, a 17th distinct name raises, while re-adding any existing name
        // still succeeds.
        if (FBitmaps.Count() >= MaxBitmapSlots)
            throw Exception(Format("failed to add bitmap to pool - maximum number of textures in pool reached = %d",
                                   MaxBitmapSlots));
        entry = &FBitmaps.Add();
        entry->Name = AName;
    }
    // These settings are overwritten on every call, even for a reused slot.
    entry->TextureKind = AKind;
    entry->ShaderKind = AStage;
    entry->IgnoreInArray = AIgnoreInArray;
    entry->IsDynamic = AIsDynamic;
    entry->SetProtectFormatSettings(AProtect);
    // A slot that already shows an image keeps it in its own formats: reconfiguring the bitmap would
    // drop the pixels a texture definition loaded into it.
    if (entry->Bitmap().IsEmpty()) entry->SetPixelFormat(AInternalFormat, AFormat, ADataType);
    return *entry;
}

void TVelodraDefaultMaterialSource::RemoveBitmapSlot(const std::string& AName) {
    TVelodraBitmapPoolEntry* entry = FindBitmapEntryByName(AName);
    if (!entry) return;
    TVelodraTexturePool& textures = Material().Textures();
    // Only a bitmap that already has a texture can appear in the material's texture pool. That
    // texture is found by pointer and deleted there before the pool entry goes, so the material
    // keeps no texture for a removed slot.
    if (entry->Bitmap().HasTexture()) {
        const int index = textures.IndexOfTexture(&entry->Bitmap().Texture());
        if (index >= 0) textures.Delete(index);
    }
    // entry points into FBitmaps, so it must not be used after this Delete.
    FBitmaps.Delete(FBitmaps.IndexOf(entry));
}

void TVelodraDefaultMaterialSource::ApplyBitmapsToMaterial() {
    // The material's texture pool is rebuilt from the whole bitmap pool, then Changed flags the
    // material for update.
    Material().AssignTexturePool(FBitmaps);
    Material().Changed();
}

TVelodraBitmapPoolEntry* TVelodraDefaultMaterialSource::FindBitmapEntryByName(const std::string& AName) const {
    // Linear search by exact name: the first match wins, and nullptr means no slot has that name.
    for (int i = 0; i < FBitmaps.Count(); ++i)
        if (FBitmaps.Items(i).Name == AName) return &FBitmaps.Items(i);
    return nullptr;
}

TVelodraTextureBitmap* TVelodraDefaultMaterialSource::FindBitmapByName(const std::string& AName) const {
    TVelodraBitmapPoolEntry* entry = FindBitmapEntryByName(AName);
    return entry ? &entry->Bitmap() : nullptr;
}

TVelodraTextureBitmap* TVelodraDefaultMaterialSource::SlotBitmap(const char* ASlot) const {
    TVelodraTextureBitmap* bitmap = FindBitmapByName(ASlot);
    // Raises instead of returning nullptr, so Texture(), NormalMap() and DisplacementMap() never
    // return null.
    if (!bitmap) throw Exception(Format("%s not activated in material", std::string(ASlot)));
    return bitmap;
}

void TVelodraDefaultMaterialSource::CopyIntoSlot(const char* ASlot, const TBitmap* AImage) {
    TVelodraTextureBitmap* bitmap = FindBitmapByName(ASlot);
    // A missing slot or a null image is ignored silently, so setting an image for a slot the
    // material does not allow does nothing.
    if (!bitmap || !AImage) return;
    bitmap->Assign(*AImage);
}

TVelodraTextureBitmap* TVelodraDefaultMaterialSource::Texture() const { return SlotBitmap("Texture0"); }

void TVelodraDefaultMaterialSource::SetTexture(const TBitmap* AImage) {
    // Only Texture0 is created on demand. When its slot is missing and an image is given, the
    // slots are rebuilt from the material's flags; if the material still disallows Texture0,
    // CopyIntoSlot then finds nothing.
    if (!FindBitmapEntryByName("Texture0") && AImage) UpdateDefaultBitmaps();
    CopyIntoSlot("Texture0", AImage);
}

TVelodraTextureBitmap* TVelodraDefaultMaterialSource::NormalMap() const { return SlotBitmap("NormalMapTexture"); }
// Unlike SetTexture these never rebuild slots, so an image given before its slot exists is
// dropped.
void TVelodraDefaultMaterialSource::SetNormalMap(const TBitmap* AImage) { CopyIntoSlot("NormalMapTexture", AImage); }
TVelodraTextureBitmap* TVelodraDefaultMaterialSource::DisplacementMap() const {
    return SlotBitmap("DisplacementMapTexture");
}
void TVelodraDefaultMaterialSource::SetDisplacementMap(const TBitmap* AImage) {
    CopyIntoSlot("DisplacementMapTexture", AImage);
}

TPointF TVelodraDefaultMaterialSource::TextureTiling(int AIndex) const {
    // AIndex is a position in the bitmap pool, from 0 to Count()-1, not a slot name; an
    // out-of-range index raises.
    if (AIndex < 0 || AIndex >= FBitmaps.Count())
        throw Exception("TVelodraDefaultMaterialSource.GetTextureTiling - invalid texture index");
    return FBitmaps.Items(AIndex).Tiling;
}

void TVelodraDefaultMaterialSource::SetTextureTiling(int AIndex, const TPointF& ATiling) {
    if (AIndex < 0 || AIndex >= FBitmaps.Count())
        throw Exception("TVelodraDefaultMaterialSource.GetTextureTiling - invalid texture index");
    FBitmaps.Items(AIndex).Tiling = ATiling;
    // Tiling is stored in the pool entry, so the pool is pushed to the material again for the
    // change to take effect.
    ApplyBitmapsToMaterial();
}

// ---- inputs ----

IVelodraMaterialPassInput* TVelodraDefaultMaterialSource::Input(const std::string& AName) const {
    // nullptr for a name that was never set or has been cleared.
    const auto it = FInputs.find(AName);
    return it == FInputs.end() ? nullptr : it->second;
}

void TVelodraDefaultMaterialSource::SetInput(const std::string& AName, IVelodraMaterialPassInput* APass) {
    // Any earlier component tracking for this name is dropped first, so replacing a component pass
    // with a plain one means that component's removal no longer erases the input.
    FInputComponents.erase(AName);
    // A null pass erases the input rather than storing nullptr, so Input() and Inputs() hold only
    // set passes.
    if (!APass) {
        FInputs.erase(AName);
        return;
    }
    FInputs[AName] = APass;
    // A pass that is a component tells the source when it goes.
    if (auto* component = dynamic_cast<TComponent*>(APass)) {
        FInputComponents[AName] = component;
        component->FreeNotification(this);
    }
}

void TVelodraDefaultMaterialSource::Notification(TComponent* AComponent, TOperation AOperation) {
    TMaterialSource::Notification(AComponent, AOperation);
    if (AOperation != TOperation::opRemove) return;
    // Only pointers are compared: the component is in the middle of its destruction.
    for (auto it = FInputComponents.begin(); it != FInputComponents.end();) {
        // Every input fed by the removed component is dropped, since one component can feed
        // several names, such as two shadow map indices.
        if (it->second == AComponent) {
            FInputs.erase(it->first);
            // erase returns the next iterator, which keeps the loop valid while removing.
            it = FInputComponents.erase(it);
        } else {
            ++it;
        }
    }
    TVelodraMaterialBehaviourCollection& links = Material().Behaviours();
    // Behaviour links to the removed component are dropped too, and the shader program is rebuilt
    // only if at least one was.
    if (std::erase_if(links, [&](const TVelodraMaterialBehaviourLink& L) { return L.Component == AComponent; }) > 0)
        Material().UpdateShaderProgram();
}

void TVelodraDefaultMaterialSource::SetDepthPass(IVelodraMaterialPassInput* APass) {
    SetInput("DepthTexture", APass);
    // The material's depth mapping follows whether a depth pass is set.
    Material().SetDepthMapping(APass != nullptr);
}

std::string TVelodraDefaultMaterialSource::ShadowMapName(int AIndex) {
    // For example, index 3 gives "ShadowMapTexture3"; the same name keys both the bitmap slot and
    // the input.
    return Format("%s%d", std::string("ShadowMapTexture"), AIndex);
}

IVelodraMaterialPassInput* TVelodraDefaultMaterialSource::ShadowMapPass(int AIndex) const {
    return Input(ShadowMapName(AIndex));
}

void TVelodraDefaultMaterialSource::SetShadowMapPass(int AIndex, IVelodraMaterialPassInput* APass) {
    SetInput(ShadowMapName(AIndex), APass);
}

// ---- user shader code ----

std::vector<std::string> TVelodraDefaultMaterialSource::VertexShader() const {
    // Returns a copy of the user vertex function's lines, or an empty list when there is no such
    // node.
    auto* node = UserFunction<TVelodraVertexShaderFuncNode>(Material().VSNode());
    return node ? node->SourceCode : std::vector<std::string>{};
}

void TVelodraDefaultMaterialSource::SetVertexShader(std::vector<std::string> ALines) {
    // Without a user function node the lines are discarded, yet the material is still marked
    // changed.
    if (auto* node = UserFunction<TVelodraVertexShaderFuncNode>(Material().VSNode())) node->SourceCode = std::move(ALines);
    Material().Changed();
}

std::vector<std::string> TVelodraDefaultMaterialSource::SurfaceShader() const {
    auto* node = UserFunction<TVelodraSurfaceShaderFuncNode>(Material().FSNode());
    return node ? node->SourceCode : std::vector<std::string>{};
}

void TVelodraDefaultMaterialSource::SetSurfaceShader(std::vector<std::string> ALines) {
    if (auto* node = UserFunction<TVelodraSurfaceShaderFuncNode>(Material().FSNode())) node->SourceCode = std::move(ALines);
    Material().Changed();
}

// ---- behaviours ----

int TVelodraDefaultMaterialSource::IndexOfMaterialBehaviour(const TVelodraMaterialBehaviour* ABehaviour) const {
    const TVelodraMaterialBehaviourCollection& links = Material().Behaviours();
    // Matches by pointer identity and returns -1 when the behaviour is not linked.
    for (std::size_t i = 0; i < links.size(); ++i)
        if (links[i].Behaviour == ABehaviour) return static_cast<int>(i);
    return -1;
}

void TVelodraDefaultMaterialSource::AttachMaterialBehaviour(TVelodraMaterialBehaviour* ABehaviour) {
    // Null and already-attached behaviours are ignored, so a behaviour is linked at most once.
    if (!ABehaviour || MaterialBehaviourAttached(ABehaviour)) return;
    // Only behaviours that are also components get a free notification; the others are never
    // unlinked by Notification.
    auto* component = dynamic_cast<TComponent*>(ABehaviour);
    if (component) component->FreeNotification(this);
    // The link name joins the source name and the behaviour name with an underscore, for example
    // "Src_Beh" for source "Src" and behaviour "Beh".
    Material().Behaviours().push_back({Format("%s_%s", Name(), ABehaviour->BehaviourName()), ABehaviour, component});
    // Every change to the links rebuilds the shader program.
    Material().UpdateShaderProgram();
}

void TVelodraDefaultMaterialSource::DetachMaterialBehaviour(TVelodraMaterialBehaviour* ABehaviour) {
    const int index = IndexOfMaterialBehaviour(ABehaviour);
    if (index < 0) return;
    Material().Behaviours().erase(Material().Behaviours().begin() + index);
    Material().UpdateShaderProgram();
}

void TVelodraDefaultMaterialSource::ClearMaterialsBehaviours() {
    // When there is nothing to clear, the shader rebuild is skipped.
    if (Material().Behaviours().empty()) return;
    Material().Behaviours().clear();
    Material().UpdateShaderProgram();
}

// ---- definitions ----

std::string TVelodraDefaultMaterialSource::ChannelSlotName(TColorChannelDef AChannel, int ATextureCount) {
    // A channel whose value is past the end of ChannelSlots gets a numbered name instead; for
    // example, ATextureCount 2 gives "Texture2".
    const auto channel = static_cast<std::size_t>(AChannel);
    if (channel < std::size(ChannelSlots)) return ChannelSlots[channel];
    return Format("Texture%d", ATextureCount);
}

TVelodraDefaultMaterialSource* TVelodraDefaultMaterialSource::CreateFromDefinition(TComponent* AOwner, TCustomDef* ADef) {
    auto* def = dynamic_cast<TMaterialDef*>(ADef);
    // A definition of another kind yields nullptr without creating anything.
    if (!def) return nullptr;
    auto* source = new TVelodraDefaultMaterialSource(AOwner);
    // If loading throws, the new source is deleted and the exception rethrown, so the caller never
    // receives a half-loaded source.
    try {
        source->LoadFromDefinition(*def);
    } catch (...) {
        delete source;
        throw;
    }
    return source;
}

} // namespace velodra
