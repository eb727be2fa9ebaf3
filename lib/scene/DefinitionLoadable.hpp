#pragma once
// What a scene object made by class name offers the model that loads it: lights and cameras live
// in a layer above the scene objects, so the model reaches them through this interface only.
namespace velodra {

class TCustomDef;

class IDefinitionLoadable {
public:
    // Loads the object from ADef; a definition of the wrong kind raises.
    virtual void LoadObjectFromDefinition(TCustomDef* ADef) = 0;

protected:
    ~IDefinitionLoadable() = default;
};

} // namespace velodra
