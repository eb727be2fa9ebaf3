#pragma once
// Material definitions the material tests build on: a model with a Lambert material that samples a
// small image (the demonstration's kind of material), and helpers to read a material's texts.
#include "materials/DefaultMaterialSource.hpp"
#include "materials/GLSLFragmentShader.hpp"
#include "materials/GLSLVertexShader.hpp"

#include "defs/AssetsManager.hpp"
#include "defs/MaterialDefs.hpp"
#include "defs/ModelDef.hpp"
#include "platform/context/TextureBitmap.hpp"

#include <memory>
#include <string>

namespace velodra::test {

// A 2 x 2 image: red, green / blue, white.
inline std::unique_ptr<TTextureBitmap> QuadrantImage() {
    auto image = std::make_unique<TTextureBitmap>(2, 2);
    image->SetPixel(0, 0, TAlphaColors::Red);
    image->SetPixel(1, 0, TAlphaColors::Lime);
    image->SetPixel(0, 1, TAlphaColors::Blue);
    image->SetPixel(1, 1, TAlphaColors::White);
    return image;
}

// A texture of AChannel on ADef that shows AImage.
inline TTextureDef* AddImageTexture(TMaterialDef& ADef, TColorChannelDef AChannel, std::unique_ptr<TTextureBitmap> AImage) {
    auto* asset = new TVelodraTextureAsset();
    asset->ImportFromCachedBitmap("quadrants.png", std::move(AImage));
    TTextureDef* texture = ADef.AddTexture(AChannel, asset, true);
    texture->Flipping = 0;
    return texture;
}

// A model with the material "brick": Lambert, diffuse texture when ATextured.
struct TLambertModel {
    explicit TLambertModel(bool ATextured = true) {
        Material = new TMaterialDef(&Model, "brick");
        Material->Kind = TMaterialDefKind::mkLambert;
        if (ATextured) AddImageTexture(*Material, TColorChannelDef::Diffuse, QuadrantImage());
    }
    TModelDef Model;
    TMaterialDef* Material = nullptr;
};

inline std::string VertexTextOf(const TVelodraDefaultMaterial& AMaterial) {
    const auto& code = AMaterial.VSShaderSource().Code;
    return std::string(code.begin(), code.end());
}

inline std::string FragmentTextOf(const TVelodraDefaultMaterial& AMaterial) {
    const auto& code = AMaterial.FSShaderSource().Code;
    return std::string(code.begin(), code.end());
}

} // namespace velodra::test
