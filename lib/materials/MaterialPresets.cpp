/*
 * Registers each preset material and its source under one class group, and gives each preset
 * constructor its starting settings. Most presets go through LitTextured with their shading model
 * and specular choice. Phong and Blinn-Phong also set shininess 50. The vertex-colour preset sets
 * its own switches, with texturing off and vertex colour on.
 */
#include "materials/MaterialPresets.hpp"

#include "platform/comp/ClassRegistration.hpp"

namespace velodra {

// Fourteen registrations, seven materials and seven sources, all under the same group name.
VELODRA_IMPLEMENT_CLASS(TVelodraLambertMaterial, "Velodra.Material.Default")
VELODRA_IMPLEMENT_CLASS(TVelodraPhongMaterial, "Velodra.Material.Default")
VELODRA_IMPLEMENT_CLASS(TVelodraBlinnMaterial, "Velodra.Material.Default")
VELODRA_IMPLEMENT_CLASS(TVelodraNormalMapMaterial, "Velodra.Material.Default")
VELODRA_IMPLEMENT_CLASS(TVelodraBumpMapMaterial, "Velodra.Material.Default")
VELODRA_IMPLEMENT_CLASS(TVelodraVertexColorMaterial, "Velodra.Material.Default")
VELODRA_IMPLEMENT_CLASS(TVelodraPBRMaterial, "Velodra.Material.Default")
VELODRA_IMPLEMENT_CLASS(TVelodraLambertMaterialSource, "Velodra.Material.Default")
VELODRA_IMPLEMENT_CLASS(TVelodraPhongMaterialSource, "Velodra.Material.Default")
VELODRA_IMPLEMENT_CLASS(TVelodraBlinnMaterialSource, "Velodra.Material.Default")
VELODRA_IMPLEMENT_CLASS(TVelodraNormalMapMaterialSource, "Velodra.Material.Default")
VELODRA_IMPLEMENT_CLASS(TVelodraBumpMapMaterialSource, "Velodra.Material.Default")
VELODRA_IMPLEMENT_CLASS(TVelodraVertexColorMaterialSource, "Velodra.Material.Default")
VELODRA_IMPLEMENT_CLASS(TVelodraPBRMaterialSource, "Velodra.Material.Default")

namespace {

// Lighting and texture 0 on, specular as given: the settings the lit presets share.
void LitTextured(TVelodraDefaultMaterial& AMaterial, TVelodraShadingModel AModel, bool ASpecular) {
    // The shading model is set first, then the switches; texturing and texture 0 are always turned
    // on here.
    AMaterial.SetShadingModel(AModel);
    AMaterial.SetUseLighting(true);
    AMaterial.SetUseSpecular(ASpecular);
    AMaterial.SetUseTexturing(true);
    AMaterial.SetUseTexture0(true);
}

} // namespace

TVelodraLambertMaterial::TVelodraLambertMaterial(TMaterialSource* ASourceOwner) : TVelodraDefaultMaterial(ASourceOwner) {
    LitTextured(*this, TVelodraShadingModel::smLambert, false);
}

TVelodraPhongMaterial::TVelodraPhongMaterial(TMaterialSource* ASourceOwner) : TVelodraDefaultMaterial(ASourceOwner) {
    // Shininess 50 is the preset value; for lit kinds, the factory later overwrites it from the
    // definition's power.
    SetShininess(50);
    LitTextured(*this, TVelodraShadingModel::smPhong, true);
}

TVelodraBlinnMaterial::TVelodraBlinnMaterial(TMaterialSource* ASourceOwner) : TVelodraDefaultMaterial(ASourceOwner) {
    SetShininess(50);
    LitTextured(*this, TVelodraShadingModel::smBlinnPhong, true);
}

TVelodraNormalMapMaterial::TVelodraNormalMapMaterial(TMaterialSource* ASourceOwner)
    : TVelodraDefaultMaterial(ASourceOwner) {
    // The normal-map and bump-map presets share Blinn-Phong with specular. Normal and specular
    // mapping are switched on by the factory, not here.
    LitTextured(*this, TVelodraShadingModel::smBlinnPhong, true);
}

TVelodraBumpMapMaterial::TVelodraBumpMapMaterial(TMaterialSource* ASourceOwner) : TVelodraDefaultMaterial(ASourceOwner) {
    LitTextured(*this, TVelodraShadingModel::smBlinnPhong, true);
}

TVelodraVertexColorMaterial::TVelodraVertexColorMaterial(TMaterialSource* ASourceOwner)
    : TVelodraDefaultMaterial(ASourceOwner) {
    // No shading model is set, so the default material's model stays.
    SetUseLighting(true);
    SetUseSpecular(true);
    SetUseTexturing(false);
    SetUseTexture0(false);
    SetUseVertexColor(true);
}

TVelodraPBRMaterial::TVelodraPBRMaterial(TMaterialSource* ASourceOwner) : TVelodraDefaultMaterial(ASourceOwner) {
    // PBR keeps specular off.
    LitTextured(*this, TVelodraShadingModel::smPBR, false);
}

} // namespace velodra
