#pragma once
// The root of a definition tree: a mesh node that also holds the model's registries of materials,
// texture assets, behaviours, lights, cameras, armatures, controllers and animations.
#include "defs/AnimationTypes.hpp"
#include "defs/MeshDef.hpp"

#include <vector>

namespace velodra {

class TAnimationDef;
class TArmatureDef;
class TBehaviourDef;
class TCameraDef;
class TControllerDef;
class TJointDef;
class TLightDef;
class TMaterialBehaviourDef;
class TMaterialDef;
class TModelMetaDef;
class TObject;
class TVelodraTextureAsset;
class TVelodraAsset;

class TModelDef : public TMeshDef {
    VELODRA_DEF_CLASS(TModelDef)
public:
    // Id "Model_<n>" with n unique among live model definitions.
    explicit TModelDef(TMeshDef* AOwner = nullptr, void* APackage = nullptr);
    ~TModelDef() override;

    void* Package = nullptr;
    void* Asset = nullptr;
    bool IsStandalone = false;
    std::string Filename;
    TObjectList<TVelodraTextureAsset> TextureAssets{false};
    TObjectDictionary<TMaterialDef> Materials{true};
    TObjectList<TBehaviourDef> Behaviours{true};
    TAnimationDef* CurrentAnimation = nullptr;
    TModelMetaDef* MetaData() const { return FMetaData.get(); }

    // Created on first add; nullptr before.
    TObjectList<TLightDef>* Lights() const { return FLights.get(); }
    TObjectList<TCameraDef>* Cameras() const { return FCameras.get(); }
    TObjectList<TArmatureDef>* Armatures() const { return FArmatures.get(); }
    TObjectList<TArmatureDef>* Humanoids() const { return FArmatures.get(); }
    TObjectList<TControllerDef>* Controllers() const { return FControllers.get(); }
    TObjectList<TAnimationDef>* Animations() const { return FAnimations.get(); }

    // Registries. Adding takes ownership.
    void AddArmature(TArmatureDef* AArmature);
    void AddHumanoid(TArmatureDef* AArmature) { AddArmature(AArmature); }
    void AddController(TControllerDef* AController);
    void AddAnimation(TAnimationDef* AAnimation);
    TAnimationDef* AddEmptyAnimation(const std::string& AId);
    // Bakes the frames of every animation whose id is in ASelected (all when it is empty) and whose
    // buffering state is None, for the runtime model AModel (may be nullptr); logs
    // "Caching %d animations: elapsed time %n ms". A failing animation is left uncached and its
    // error raised.
    void CacheAnimations(const std::vector<std::string>& ASelected, TAnimationCachingFlags AFlags,
                         TObject* AModel = nullptr);
    void AddLight(TLightDef* ALight);
    void AddCamera(TCameraDef* ACamera);
    void AddBehaviour(TBehaviourDef* ABehaviour);
    TMaterialBehaviourDef* AddNewMaterialBehaviour();

    TLightDef* GetLight(std::int32_t AIndex) const;
    TCameraDef* GetCamera(std::int32_t AIndex) const;
    TLightDef* FindLightById(const std::string& AId) const;
    TCameraDef* FindCameraById(const std::string& AId) const;
    virtual TAnimationDef* FindAnimationById(const std::string& AId) const;
    TArmatureDef* FindArmatureById(const std::string& AId) const;
    TArmatureDef* FindHumanoidById(const std::string& AId) const { return FindArmatureById(AId); }
    TBehaviourDef* FindBehaviourById(const std::string& AId) const;
    std::int32_t IndexOfBehaviourById(const std::string& AId) const;
    void RemoveBehaviour(const TCustomDef* ARef);
    void RemoveBehaviourById(const std::string& AId);
    void ClearBehaviours();

    virtual TControllerDef* FindControllerById(const std::string& AName, bool AThrowException) const;
    virtual TControllerDef* FindControllerByTransform(const TTransformDef* ATransform, bool AThrowException) const;
    virtual TJointDef* FindJointById(const std::string& AName) const;
    TArmatureDef* GetArmatureBySkeleton(const TJointDef* AJoint) const;
    TArmatureDef* GetHumanoidBySkeleton(const TJointDef* AJoint) const { return GetArmatureBySkeleton(AJoint); }
    // The model itself, then children, lights, cameras, animations, controllers, armatures, joints.
    virtual TCustomDef* FindDefById(const std::string& AId);

    // Takes ownership; a key that exists raises EListError.
    void AddMaterial(const std::string& AId, TMaterialDef* AMaterial);
    TMaterialDef* GetMaterial(const std::string& AId) const { return Materials.TryGetValue(AId); }
    TMaterialDef* FindMaterialById(const std::string& AId) const { return Materials.TryGetValue(AId); }

    bool TextureAssetExists(const TVelodraAsset* AAsset) const;
    // Lists the asset unless it exists; the model frees it later if it is standalone.
    void RegisterTextureAsset(TVelodraTextureAsset* AAsset);
    TVelodraTextureAsset* TryGetTextureAsset(const TVelodraTextureAsset* AAsset) const;
    // Frees the standalone assets, then empties the list.
    void ClearTextureAssets();

    // Run on the direct child meshes (sub-meshes included); the model's own vertices are left alone.
    virtual void CalcFaceNormals(bool APropagateFaceNormalsToVertices);
    virtual void CalcSmoothNormals(TCalculateNormalMethod AMethod, float AWeldEpsilon);
    virtual void CalcTangentBinormals();
    using TMeshDef::CalcFaceNormals;
    using TMeshDef::CalcSmoothNormals;
    using TMeshDef::CalcTangentBinormals;

    std::int64_t GetSize() const override;

    // The whole model document. FromJSON(AValue) reads one into this model in the document's
    // reading order, then settles late references; the overload of the base class does the same.
    TJSONValue ToJSON(TJSONDocument& ADocument) const override;
    void FromJSON(const TJSONValue& AValue);
    void FromJSON(TModelDef* AModel, const TJSONValue& AValue) override;
    // While a document is read: ADef's references are settled again with AValue after the whole
    // document has been read. Outside a read it does nothing.
    void AddPendingJSON(TCustomDef* ADef, const TJSONValue& AValue);

private:
    using TPendingList = std::vector<std::pair<TCustomDef*, TJSONValue>>;
    TPendingList* FPendingJSON = nullptr;
    std::unique_ptr<TModelMetaDef> FMetaData;
    std::unique_ptr<TObjectList<TLightDef>> FLights;
    std::unique_ptr<TObjectList<TCameraDef>> FCameras;
    std::unique_ptr<TObjectList<TArmatureDef>> FArmatures;
    std::unique_ptr<TObjectList<TControllerDef>> FControllers;
    std::unique_ptr<TObjectList<TAnimationDef>> FAnimations;
};

// "a\\b//c" -> "a\b\c": slashes become backslashes, then each pair of backslashes one (one pass).
std::string NormalizeAssetFilename(const std::string& AFilename);

} // namespace velodra
