/*
 * Implements the material definition tree. Materials own lists of textures, shaders, behaviour
 * references, extensions and layer materials, and a few list helpers add, find and remove their
 * entries. A texture links its material to a texture asset that the model also tracks, so freeing
 * a texture must agree with the model's asset list about who deletes the asset. A texture hands
 * out its asset's bitmap for upload, either as a private clone or as the shared bitmap with the
 * sampler's wraps and the wanted flips applied. Sizes are summed recursively, and text counts as
 * two bytes per UTF-16 unit.
 */
#include "defs/MaterialDefs.hpp"

#include "defs/AssetsManager.hpp"
#include "defs/ModelDef.hpp"
#include "platform/core/Format.hpp"
#include "platform/core/Text.hpp"

#include <utility>

namespace velodra {

namespace {

// Creates the owning list on first use, so a def with no items carries no list; callers use it
// only for that side effect and ignore the returned pointer.
template <typename T> T* CreateList(std::unique_ptr<TObjectList<T>>& AList) {
    if (!AList) AList = std::make_unique<TObjectList<T>>(true);
    return nullptr;
}

// Frees every item the predicate selects, scanning from the end.
template <typename T, typename P> void RemoveMatching(TObjectList<T>* AList, P APredicate) {
    if (!AList) return;
    // Walking backwards keeps the indices of unvisited items valid after each Delete; a forward
    // loop would skip the item that slides into the freed slot. A list that was never created
    // means there is nothing to remove.
    for (std::int32_t i = AList->Count() - 1; i >= 0; --i) {
        if (APredicate((*AList)[i])) AList->Delete(i);
    }
}

// Returns the last match, so with duplicate keys the most recently added item wins; a missing list
// or no match gives nullptr.
template <typename T, typename P> T* FindLast(const TObjectList<T>* AList, P APredicate) {
    if (!AList) return nullptr;
    for (std::int32_t i = AList->Count() - 1; i >= 0; --i) {
        if (APredicate((*AList)[i])) return (*AList)[i];
    }
    return nullptr;
}

} // namespace

// --- shader sources ---------------------------------------------------------------------------

void TShaderDef::SetSourceText(const std::string& AText) {
    // Replaces any earlier lines. Example: "a\r\nb\n\nc" gives "a", "b", "" and "c", because every
    // break pushes the current line, even an empty one between two breaks.
    SourceCode.clear();
    std::string line;
    for (std::size_t i = 0; i < AText.size(); ++i) {
        const char c = AText[i];
        if (c == '\r' || c == '\n') {
            SourceCode.push_back(line);
            line.clear();
            // A CR directly followed by LF counts as one break, so CR LF ends one line instead of
            // adding an empty one; a lone CR or a lone LF is also a break.
            if (c == '\r' && i + 1 < AText.size() && AText[i + 1] == '\n') ++i;
        } else {
            line.push_back(c);
        }
    }
    // A last line with no trailing break is kept, but a trailing break adds no empty last line:
    // "a\n" gives just "a", and empty text gives no lines.
    if (!line.empty()) SourceCode.push_back(line);
}

std::string TShaderDef::SourceText() const {
    std::string text;
    // Every line gets CR LF, the last one included, so ["a","b"] gives "a\r\nb\r\n", which
    // SetSourceText splits back into the same two lines.
    for (const std::string& line : SourceCode) text += line + "\r\n";
    return text;
}

std::int64_t TShaderDef::GetSize() const {
    std::int64_t size = TCustomDef::GetSize();
    // Counts two bytes per UTF-16 unit of each line and leaves out the line breaks; "ab" adds 4.
    for (const std::string& line : SourceCode) size += 2 * static_cast<std::int64_t>(Utf16Length(line));
    return size;
}

// --- extensions --------------------------------------------------------------------------------

TExtensionDef* TExtensionHolder::AddExtension(const std::string& AId) {
    CreateList(FExtensions);
    auto* extension = new TExtensionDef();
    extension->Id = AId;
    // Ids are not checked for duplicates, so a second extension with the same id is appended and
    // GetExtension then returns the newer one.
    FExtensions->Add(extension);
    return extension;
}

TExtensionDef* TExtensionHolder::GetExtension(const std::string& AId) const {
    return FindLast(FExtensions.get(), [&](const TExtensionDef* e) { return e->Id == AId; });
}

void TExtensionHolder::RemoveExtension(const std::string& AId) {
    // Removes every extension with this id, not just the first.
    RemoveMatching(FExtensions.get(), [&](const TExtensionDef* e) { return e->Id == AId; });
}

std::int64_t TExtensionHolder::ExtensionsSize() const {
    std::int64_t size = 0;
    if (FExtensions) {
        // No list means a size of zero.
        for (const TExtensionDef* e : *FExtensions) size += e->GetSize();
    }
    return size;
}

// --- textures ----------------------------------------------------------------------------------

TTextureDef::TTextureDef(TMaterialDef* AMaterial, TColorChannelDef AChannel, TVelodraTextureAsset* AAsset,
                         bool AIsAssetOwner)
    : Material(AMaterial), Channel(AChannel), FSampler(std::make_unique<TSamplerDef>()) {
    // SetAssetRef runs before IsAssetOwner is assigned, so during construction it sees the default
    // false and registers the asset with the model without marking it standalone.
    SetAssetRef(AAsset);
    IsAssetOwner = AIsAssetOwner;
}

TTextureDef::~TTextureDef() {
    // A texture that owns its asset frees it, unless the asset is standalone in the model's list (the
    // model frees those); the model's list must not keep a freed asset either way.
    TVelodraTextureAsset* asset = std::exchange(FAssetRef, nullptr);
    // A null asset or a borrowed one is left alone.
    if (!asset || !IsAssetOwner) return;
    // Without a material or a model there is no asset list to consult, so an owned asset is simply
    // deleted.
    TModelDef* model = Material ? Material->Model() : nullptr;
    const bool listed = model && model->TextureAssets.Contains(asset);
    // Owned and listed as standalone: the model deletes it, so only the pointer is dropped here.
    // Owned and listed but not standalone: it is taken out of the list first and then deleted.
    // Owned and not listed: it is deleted directly.
    if (listed && asset->IsStandalone) return;
    if (listed) model->TextureAssets.Extract(asset);
    delete asset;
}

void TTextureDef::SetAssetRef(TVelodraTextureAsset* AValue) {
    FAssetRef = AValue;
    if (!AValue || !Material || !Material->Model()) return;
    if (IsAssetOwner) AValue->IsStandalone = true;
    Material->Model()->RegisterTextureAsset(AValue);
}

TBitmap* TTextureDef::GetAssetBitmapInstance(bool ADoClone, std::unique_ptr<TBitmap>& AOwned) {
    // Cleared first, so the caller holds no earlier copy when the shared bitmap is returned or
    // when the call throws.
    AOwned.reset();
    if (!FAssetRef) return nullptr;
    TTextureBitmap* bitmap = FAssetRef->GetBitmap();
    // A missing bitmap reports the places searched for the file, while an existing but empty one
    // reports its filename. Either way the call throws; nullptr is returned only when there is no
    // asset at all.
    if (!bitmap || bitmap->IsEmpty()) {
        const std::string what =
            bitmap ? Format("the image of \"%s\" is empty", FAssetRef->Filename) : FAssetRef->SearchedPlaces();
        throw Exception("failed to request bitmap instance of texture asset - texture was not loaded physically yet: " + what);
    }
    // A clone is returned untouched: wrap modes and flips are applied only to the shared bitmap,
    // and FlipState does not change.
    if (ADoClone || (FAssetRef->Cached && FAssetRef->IsStandalone)) {
        AOwned = bitmap->Clone();
        return AOwned.get();
    }
    bitmap->WrapS = FSampler->WrapS;
    bitmap->WrapT = FSampler->WrapT;
    bitmap->WrapR = FSampler->WrapR;
    // FlipState records the flips this texture has already applied to the shared bitmap, so each
    // call toggles only the difference. Example: with Flipping = 1 (vertical) and FlipState = 0,
    // vertical is wanted but not applied, so the bitmap flips and FlipState becomes 1, while
    // horizontal already matches and is skipped. A second call flips nothing, and clearing
    // Flipping later flips the bitmap back.
    for (const TTextureFlip flip : {TTextureFlip::Vertical, TTextureFlip::Horizontal}) {
        const auto bit = static_cast<TTextureFlips>(flip);
        const bool wanted = (Flipping & bit) != 0, applied = (FlipState & bit) != 0;
        if (wanted == applied) continue;
        if (flip == TTextureFlip::Vertical) {
            bitmap->FlipVertical();
        } else {
            bitmap->FlipHorizontal();
        }
        FlipState = static_cast<TTextureFlips>(FlipState ^ bit);
    }
    return bitmap;
}

// Counts the sampler and the extensions but not the asset.
std::int64_t TTextureDef::GetSize() const { return TCustomDef::GetSize() + FSampler->GetSize() + ExtensionsSize(); }

// --- materials ---------------------------------------------------------------------------------

TMaterialDef::TMaterialDef(TModelDef* AModel, const std::string& AId) : FModel(AModel) {
    // The id is set before registration so the model stores the material under it; with an empty
    // id or no model the material stays unregistered.
    Id = AId;
    if (FModel && !Id.empty()) FModel->AddMaterial(Id, this);
}

TMaterialDef::~TMaterialDef() {
    // Textures go first, while this material and its model pointer are still intact, because each
    // texture's destructor reads Material->Model() to decide who frees its asset.
    FTextures.reset();
    FShaders.reset();
    FBehaviourRefs.reset();
    ClearExtensions();
    // Layer materials are freed last, and each one frees its own lists.
    FMaterials.reset();
}

TTextureDef* TMaterialDef::AddTexture(TTextureDef* ATexDef) {
    // A null texture returns nullptr without creating the list.
    if (!ATexDef) return nullptr;
    CreateList(FTextures);
    // Nothing checks for an existing texture on the same channel; GetTexture returns the one added
    // first.
    FTextures->Add(ATexDef);
    return ATexDef;
}

TTextureDef* TMaterialDef::AddTexture(TColorChannelDef AChannel, TVelodraTextureAsset* AAsset, bool AIsAssetOwner) {
    // The new texture is bound to this material, so its asset is registered with this material's
    // model.
    return AddTexture(new TTextureDef(this, AChannel, AAsset, AIsAssetOwner));
}

TTextureDef* TMaterialDef::GetTexture(TColorChannelDef AChannel) const {
    if (!FTextures) return nullptr;
    for (TTextureDef* texture : *FTextures) {
        if (texture->Channel == AChannel) return texture;
    }
    return nullptr;
}

TShaderDef* TMaterialDef::AddShader(const std::string& AId, TShaderKindDef AKind, const std::string& ASourceCode,
                                    TShaderLanguageDef ALanguage) {
    CreateList(FShaders);
    auto* shader = new TShaderDef();
    shader->Id = AId;
    shader->Kind = AKind;
    shader->Language = ALanguage;
    // The source is stored as lines split by SetSourceText, so line breaks come back as CR LF when
    // it is read.
    shader->SetSourceText(ASourceCode);
    FShaders->Add(shader);
    return shader;
}

TShaderDef* TMaterialDef::GetShader(const std::string& AId) const {
    if (!FShaders) return nullptr;
    for (TShaderDef* shader : *FShaders) {
        // Returns the first shader with this id; AddShader does not reject duplicate ids.
        if (shader->Id == AId) return shader;
    }
    return nullptr;
}

TShaderDef* TMaterialDef::GetShader(TShaderKindDef AKind) const {
    if (!FShaders) return nullptr;
    for (TShaderDef* shader : *FShaders) {
        // Returns the first shader of this kind, in the order they were added.
        if (shader->Kind == AKind) return shader;
    }
    return nullptr;
}

void TMaterialDef::RemoveShader(const std::string& AId) {
    RemoveMatching(FShaders.get(), [&](const TShaderDef* s) { return s->Id == AId; });
}

void TMaterialDef::RemoveShaders(TShaderKindDef AKind) {
    // Removes every shader of this kind.
    RemoveMatching(FShaders.get(), [&](const TShaderDef* s) { return s->Kind == AKind; });
}

TBehaviourRefDef* TMaterialDef::AddMaterialBehaviourRef(const std::string& ADisplayName, TBehaviourDef* ABehaviour) {
    // Both a display name and a behaviour are required; otherwise nothing is added and nullptr is
    // returned.
    if (ADisplayName.empty() || !ABehaviour) return nullptr;
    CreateList(FBehaviourRefs);
    auto* ref = new TBehaviourRefDef();
    // The behaviour's id is copied when the ref is added, so lookups by id use that copy even if
    // the behaviour's Id changes later.
    ref->Id = ABehaviour->Id;
    ref->DisplayName = ADisplayName;
    ref->Reference = ABehaviour;
    FBehaviourRefs->Add(ref);
    return ref;
}

TBehaviourRefDef* TMaterialDef::GetMaterialBehaviourRef(const std::string& AId) const {
    // The ref lookups search from the end, so with duplicates the newest ref wins.
    return FindLast(FBehaviourRefs.get(), [&](const TBehaviourRefDef* r) { return r->Id == AId; });
}

TBehaviourRefDef* TMaterialDef::GetMaterialBehaviourRef(const TBehaviourDef* ABehaviour) const {
    return FindLast(FBehaviourRefs.get(), [&](const TBehaviourRefDef* r) { return r->Reference == ABehaviour; });
}

TBehaviourRefDef* TMaterialDef::GetMaterialBehaviourRefByDisplayName(const std::string& ADisplayName) const {
    return FindLast(FBehaviourRefs.get(), [&](const TBehaviourRefDef* r) { return r->DisplayName == ADisplayName; });
}

void TMaterialDef::RemoveMaterialBehaviourRef(const std::string& AId) {
    // Removes every ref with this id.
    RemoveMatching(FBehaviourRefs.get(), [&](const TBehaviourRefDef* r) { return r->Id == AId; });
}

void TMaterialDef::RemoveMaterialBehaviourRef(const TBehaviourDef* ABehaviour) {
    RemoveMatching(FBehaviourRefs.get(), [&](const TBehaviourRefDef* r) { return r->Reference == ABehaviour; });
}

void TMaterialDef::CheckLayered(const char* AMessage) const {
    // Throws for every kind other than mkLayered.
    if (Kind != TMaterialDefKind::mkLayered) throw Exception(AMessage);
}

void TMaterialDef::AddLayeredMaterial(TMaterialDef* AMaterial) {
    // The kind check comes first, so even a null layer throws on a material that is not layered.
    CheckLayered("cannot add submaterial to none layered material - set \"<TMaterialDef>.Kind\" at first to "
                 "\"TMaterialDefKind.Layered\"");
    if (!AMaterial) return;
    CreateList(FMaterials);
    // The layer list owns its layers: a layer the model lists as well is taken out of the model's
    // map, so that it is freed once and written once.
    if (FModel && !AMaterial->Id.empty() && FModel->Materials.TryGetValue(AMaterial->Id) == AMaterial) {
        FModel->Materials.ExtractValue(AMaterial->Id);
    }
    FMaterials->Add(AMaterial);
}

TMaterialDef* TMaterialDef::GetLayeredMaterial(const std::string& AId) const {
    CheckLayered("cannot get submaterial of none layered material - set \"<TMaterialDef>.Kind\" at first to "
                 "\"TMaterialDefKind.Layered\"");
    if (!FMaterials) return nullptr;
    for (TMaterialDef* material : *FMaterials) {
        if (material->Id == AId) return material;
    }
    return nullptr;
}

TMaterialDef* TMaterialDef::GetLayeredMaterialByIndex(std::int32_t AIdx) const {
    CheckLayered("cannot get submaterial of none layered material - set \"<TMaterialDef>.Kind\" at first to "
                 "\"TMaterialDefKind.Layered\"");
    // A negative or out-of-range index gives nullptr instead of throwing, although the kind check
    // still throws first.
    if (!FMaterials || AIdx < 0 || AIdx >= FMaterials->Count()) return nullptr;
    return (*FMaterials)[AIdx];
}

std::int64_t TMaterialDef::GetSize() const {
    // TypeName counts two bytes per UTF-16 unit, like shader source lines.
    std::int64_t size = TCustomDef::GetSize() + 2 * static_cast<std::int64_t>(Utf16Length(TypeName)) + ExtensionsSize();
    // One generic lambda serves every list type, since each item has GetSize; a list that was
    // never created adds nothing.
    auto add = [&size](const auto* list) {
        if (!list) return;
        for (const auto* item : *list) size += item->GetSize();
    };
    add(FTextures.get());
    add(FShaders.get());
    add(FBehaviourRefs.get());
    // Layer sizes include their own lists, so nested layers are counted recursively.
    add(FMaterials.get());
    return size;
}

} // namespace velodra
