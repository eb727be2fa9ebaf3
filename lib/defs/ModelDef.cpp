/*
 * Builds and holds a whole model definition: a root mesh node that owns lazily created lists of
 * lights, cameras, armatures, controllers and animations, plus id-keyed materials, behaviours and
 * a non-owning list of texture assets. The Add methods skip nullptr and create a list on its first
 * entry. Lookups return nullptr when a list was never created. FindDefById chains the per-kind
 * lookups in a fixed order, so the first kind holding an id wins. The destructor and
 * ClearTextureAssets free the owned parts, deleting only texture assets marked standalone.
 */
#include "defs/ModelDef.hpp"

#include "defs/AnimationCaching.hpp"
#include "defs/AnimationDefs.hpp"
#include "defs/AssetsManager.hpp"
#include "defs/MaterialDefs.hpp"
#include "defs/SceneObjectDefs.hpp"
#include "defs/SkeletonDefs.hpp"
#include "platform/core/Format.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Text.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>

namespace velodra {

namespace {

// Shared by every model in the process and never reset, so the first model gets 1 and numbers are
// not reused; the atomic keeps concurrent constructions from drawing the same one.
std::int32_t NextModelNumber() {
    static std::atomic<std::int32_t> counter{0};
    return ++counter;
}

// Linear scan returning the first item whose Id equals AId exactly; a list that was never created
// yields nullptr.
template <typename T> T* FindById(const TObjectList<T>* AList, const std::string& AId) {
    if (!AList) return nullptr;
    for (T* item : *AList) {
        if (item->Id == AId) return item;
    }
    return nullptr;
}

// Creates the list on first use with ownership turned on, so items added here are freed with the
// list.
template <typename T> void AddTo(std::unique_ptr<TObjectList<T>>& AList, T* AItem) {
    if (!AList) AList = std::make_unique<TObjectList<T>>(true);
    AList->Add(AItem);
}

} // namespace

// Slashes first become backslashes, then the copy loop skips the second of each adjacent pair:
// a//b gives a\b. Skipping advances one character only, so a run of three backslashes becomes two,
// not one.
std::string NormalizeAssetFilename(const std::string& AFilename) {
    std::string slashes = AFilename;
    for (char& c : slashes) {
        if (c == '/') c = '\\';
    }
    std::string result;
    result.reserve(slashes.size());
    for (std::size_t i = 0; i < slashes.size(); ++i) {
        result.push_back(slashes[i]);
        if (slashes[i] == '\\' && i + 1 < slashes.size() && slashes[i + 1] == '\\') ++i;
    }
    return result;
}

TModelDef::TModelDef(TMeshDef* AOwner, void* APackage)
    : TMeshDef(AOwner), Package(APackage), FMetaData(std::make_unique<TModelMetaDef>()) {
    Id = Format("Model_%d", NextModelNumber());
}

// Owned parts are released in this order; CurrentAnimation is only reset here, not deleted.
TModelDef::~TModelDef() {
    FMetaData.reset();
    Behaviours.Clear();
    Materials.Clear();
    ClearTextureAssets();
    FControllers.reset();
    FArmatures.reset();
    FAnimations.reset();
    FLights.reset();
    FCameras.reset();
    CurrentAnimation = nullptr;
}

void TModelDef::AddArmature(TArmatureDef* AArmature) {
    if (!AArmature) return;
    // The same armature pointer is listed once; a second add is ignored, so the owning list never
    // holds it twice.
    if (FArmatures && FArmatures->Contains(AArmature)) return;
    AddTo(FArmatures, AArmature);
}

void TModelDef::AddController(TControllerDef* AController) {
    if (!AController) return;
    AddTo(FControllers, AController);
    // Index is the controller's position in the list: the third controller added gets 2. Unlike
    // AddArmature, no duplicate check is made.
    AController->Index = FControllers->Count() - 1;
}

void TModelDef::AddAnimation(TAnimationDef* AAnimation) {
    if (AAnimation) AddTo(FAnimations, AAnimation);
}

// The new animation is owned by the animation list before it is returned. Its id is not checked
// against existing ones, so on a clash FindAnimationById returns the earlier one.
TAnimationDef* TModelDef::AddEmptyAnimation(const std::string& AId) {
    auto* animation = new TAnimationDef(this);
    animation->Id = AId;
    AddAnimation(animation);
    return animation;
}

void TModelDef::CacheAnimations(const std::vector<std::string>& ASelected, TAnimationCachingFlags AFlags,
                                TObject* AModel) {
    const auto start = std::chrono::steady_clock::now();
    std::int32_t count = 0;
    if (FAnimations) {
        for (TAnimationDef* animation : *FAnimations) {
            // An empty selection means every animation; otherwise ids must match exactly.
            // Animations whose buffering state is not None are skipped, so a second call does not
            // bake them again.
            const bool selected =
                ASelected.empty() || std::find(ASelected.begin(), ASelected.end(), animation->Id) != ASelected.end();
            if (!selected || animation->BufferingState() != TAnimationBufferingState::None) continue;
            TAnimationCaching job(AFlags, AModel);
            animation->Cache(job);
            ++count;
        }
    }
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    DebugLog(Format("Caching %d animations: elapsed time %n ms", count, elapsed.count()));
}

void TModelDef::AddLight(TLightDef* ALight) {
    if (ALight) AddTo(FLights, ALight);
}

void TModelDef::AddCamera(TCameraDef* ACamera) {
    if (ACamera) AddTo(FCameras, ACamera);
}

void TModelDef::AddBehaviour(TBehaviourDef* ABehaviour) {
    if (ABehaviour) Behaviours.Add(ABehaviour);
}

TMaterialBehaviourDef* TModelDef::AddNewMaterialBehaviour() {
    auto* behaviour = new TMaterialBehaviourDef();
    Behaviours.Add(behaviour);
    return behaviour;
}

TLightDef* TModelDef::GetLight(std::int32_t AIndex) const {
    // A negative or too large index, or a model with no lights yet, gives nullptr rather than
    // raising.
    if (!FLights || AIndex < 0 || AIndex >= FLights->Count()) return nullptr;
    return FLights->Item(AIndex);
}

TCameraDef* TModelDef::GetCamera(std::int32_t AIndex) const {
    if (!FCameras || AIndex < 0 || AIndex >= FCameras->Count()) return nullptr;
    return FCameras->Item(AIndex);
}

TLightDef* TModelDef::FindLightById(const std::string& AId) const { return FindById(FLights.get(), AId); }

TCameraDef* TModelDef::FindCameraById(const std::string& AId) const { return FindById(FCameras.get(), AId); }

TAnimationDef* TModelDef::FindAnimationById(const std::string& AId) const {
    return FindById(FAnimations.get(), AId);
}

TArmatureDef* TModelDef::FindArmatureById(const std::string& AId) const {
    // An empty id returns nullptr at once, so it cannot match an armature with an empty Id.
    if (AId.empty()) return nullptr;
    return FindById(FArmatures.get(), AId);
}

TBehaviourDef* TModelDef::FindBehaviourById(const std::string& AId) const { return FindById(&Behaviours, AId); }

std::int32_t TModelDef::IndexOfBehaviourById(const std::string& AId) const {
    for (std::int32_t i = 0; i < Behaviours.Count(); ++i) {
        if (Behaviours[i]->Id == AId) return i;
    }
    return -1;
}

void TModelDef::ClearBehaviours() { Behaviours.Clear(); }

// Removal goes by id, so when several behaviours share ARef's Id the first of them is removed,
// which need not be ARef.
void TModelDef::RemoveBehaviour(const TCustomDef* ARef) {
    if (ARef) RemoveBehaviourById(ARef->Id);
}

void TModelDef::RemoveBehaviourById(const std::string& AId) {
    const std::int32_t index = IndexOfBehaviourById(AId);
    if (index >= 0) Behaviours.Delete(index);
}

// Matches either the plain id or the id with a leading '#': a controller with Id Skin1 is found by
// Skin1 and by #Skin1.
TControllerDef* TModelDef::FindControllerById(const std::string& AName, bool AThrowException) const {
    if (FControllers) {
        for (TControllerDef* controller : *FControllers) {
            if (SameText(controller->Id, AName) || SameText("#" + controller->Id, AName)) return controller;
        }
    }
    if (AThrowException) throw Exception(Format("controller with id \"%s\" not found", AName));
    return nullptr;
}

// Matches by pointer identity with the controller's Target. A null ATransform finds a controller
// whose Target is null, and the thrown message then names an empty id.
TControllerDef* TModelDef::FindControllerByTransform(const TTransformDef* ATransform, bool AThrowException) const {
    if (FControllers) {
        for (TControllerDef* controller : *FControllers) {
            if (controller->Target == ATransform) return controller;
        }
    }
    if (AThrowException) {
        const std::string id = ATransform ? ATransform->Id : std::string();
        throw Exception(FControllers ? Format("controller for mesh \"%s\" not found", id)
                                     : Format("controller for transform \"%s\" not found", id));
    }
    return nullptr;
}

TJointDef* TModelDef::FindJointById(const std::string& AName) const {
    if (!FArmatures) return nullptr;
    for (TArmatureDef* armature : *FArmatures) {
        if (TJointDef* joint = armature->FindJointById(AName)) return joint;
    }
    return nullptr;
}

// The joint's own armature is preferred; only when it has none is the list scanned for an armature
// whose root is this joint.
TArmatureDef* TModelDef::GetArmatureBySkeleton(const TJointDef* AJoint) const {
    if (!AJoint) return nullptr;
    if (TArmatureDef* own = AJoint->Armature()) return own;
    if (FArmatures) {
        for (TArmatureDef* armature : *FArmatures) {
            if (armature->Root() == AJoint) return armature;
        }
    }
    return nullptr;
}

// Search order decides clashes: an id shared by a child and a light resolves to the child. The
// controller lookup is told not to raise, so a miss falls through to armatures and then joints.
TCustomDef* TModelDef::FindDefById(const std::string& AId) {
    if (Id == AId) return this;
    if (TCustomDef* hit = FindChildById(AId, false)) return hit;
    if (TCustomDef* hit = FindLightById(AId)) return hit;
    if (TCustomDef* hit = FindCameraById(AId)) return hit;
    if (TCustomDef* hit = FindAnimationById(AId)) return hit;
    if (TCustomDef* hit = FindControllerById(AId, false)) return hit;
    if (TCustomDef* hit = FindArmatureById(AId)) return hit;
    return FindJointById(AId);
}

void TModelDef::AddMaterial(const std::string& AId, TMaterialDef* AMaterial) { Materials.Add(AId, AMaterial); }

// Only texture assets can exist here; any other kind gives false. A match is the same pointer, the
// same OriginalFilename or the same Filename, compared as stored, without NormalizeAssetFilename.
bool TModelDef::TextureAssetExists(const TVelodraAsset* AAsset) const {
    const auto* asset = dynamic_cast<const TVelodraTextureAsset*>(AAsset);
    if (!asset) return false;
    for (const TVelodraTextureAsset* entry : TextureAssets) {
        if (entry == asset) return true;
    }
    for (const TVelodraTextureAsset* entry : TextureAssets) {
        if (entry->OriginalFilename == asset->OriginalFilename) return true;
    }
    for (const TVelodraTextureAsset* entry : TextureAssets) {
        if (entry->Filename == asset->Filename) return true;
    }
    return false;
}

// TextureAssets does not own its entries, so an asset rejected as already existing stays with the
// caller.
void TModelDef::RegisterTextureAsset(TVelodraTextureAsset* AAsset) {
    if (AAsset && !TextureAssetExists(AAsset)) TextureAssets.Add(AAsset);
}

// Unlike TextureAssetExists, filenames are normalized. After pointer identity, an entry matches
// when its normalized OriginalFilename equals AAsset's, or when the file name part of its
// normalized Filename equals AAsset's normalized OriginalFilename.
TVelodraTextureAsset* TModelDef::TryGetTextureAsset(const TVelodraTextureAsset* AAsset) const {
    if (!AAsset) return nullptr;
    for (TVelodraTextureAsset* entry : TextureAssets) {
        if (entry == AAsset) return entry;
    }
    const std::string wanted = NormalizeAssetFilename(AAsset->OriginalFilename);
    for (TVelodraTextureAsset* entry : TextureAssets) {
        if (NormalizeAssetFilename(entry->OriginalFilename) == wanted) return entry;
    }
    for (TVelodraTextureAsset* entry : TextureAssets) {
        if (ExtractFileName(NormalizeAssetFilename(entry->Filename)) == wanted) return entry;
    }
    return nullptr;
}

void TModelDef::ClearTextureAssets() {
    // The list is copied and emptied before any delete, so it never holds a freed pointer while
    // assets are destroyed; non-standalone assets are only dropped from it.
    std::vector<TVelodraTextureAsset*> assets = TextureAssets.Items();
    TextureAssets.Clear();
    for (TVelodraTextureAsset* asset : assets) {
        if (asset->IsStandalone) delete asset;
    }
}

void TModelDef::CalcFaceNormals(bool APropagateFaceNormalsToVertices) {
    ForEachChildMesh([&](TMeshDef& mesh) { mesh.CalcFaceNormals(APropagateFaceNormalsToVertices, true); });
}

void TModelDef::CalcSmoothNormals(TCalculateNormalMethod AMethod, float AWeldEpsilon) {
    ForEachChildMesh([&](TMeshDef& mesh) { mesh.CalcSmoothNormals(AMethod, true, AWeldEpsilon); });
}

void TModelDef::CalcTangentBinormals() {
    ForEachChildMesh([](TMeshDef& mesh) { mesh.CalcTangentBinormals(true); });
}

std::int64_t TModelDef::GetSize() const {
    // Strings count two bytes per UTF-16 unit, so a Filename of 10 units adds 20; material keys
    // are counted the same way on top of each material's own size.
    std::int64_t size = TMeshDef::GetSize() + 2 * static_cast<std::int64_t>(Utf16Length(Filename));
    if (FMetaData) size += FMetaData->GetSize();
    for (const auto& [key, material] : Materials) size += 2 * static_cast<std::int64_t>(Utf16Length(key)) + material->GetSize();
    for (const TBehaviourDef* behaviour : Behaviours) size += behaviour->GetSize();
    auto addList = [&size](const auto* list) {
        if (!list) return;
        for (const auto* item : *list) size += item->GetSize();
    };
    addList(FLights.get());
    addList(FCameras.get());
    addList(FArmatures.get());
    addList(FControllers.get());
    addList(FAnimations.get());
    return size;
}

} // namespace velodra
