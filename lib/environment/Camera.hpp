#pragma once
// TVelodraCamera: the engine's camera. The framework camera plus the camera definition it was
// loaded from, and a flag that tells the viewport the camera's placement changed.
//
// A new camera makes a definition of its own (SelfDef). When its owner is an engine control built
// from a mesh definition, that mesh definition owns the new one, which joins its model's cameras;
// otherwise the camera owns it (DefIsStandalone).
//
// The class is registered as "TVelodraCamera", so that a model can create its cameras by class name
// without naming this layer.
#include "platform/scene/Camera.hpp"
#include "scene/DefinitionLoadable.hpp"

#include <memory>

namespace velodra {

class TCameraDef;

class TVelodraCamera : public TCamera, public IDefinitionLoadable {
    VELODRA_CLASS(TVelodraCamera, TCamera)
public:
    explicit TVelodraCamera(TComponent* AOwner);
    // Forgets Def; frees SelfDef only when the camera owns it.
    ~TVelodraCamera() override;

    // Registered: UpdateNeeded (boolean), PerspectiveMatrix (matrix); both read-only.
    static void RegisterProperties(TPropertyRegistrar<TVelodraCamera>& R);

    // The definition in use (not owned).
    TCameraDef* Def() const { return FDef; }
    // The definition the camera made for itself; it stays when another one is loaded.
    TCameraDef* SelfDef() const { return FSelfDef; }
    bool DefIsStandalone() const { return FOwnedSelfDef != nullptr; }

    // Set whenever the local matrix is rebuilt (position, rotation or scale changed) and by
    // AssignFrom; nothing here clears it. The viewport asks for Update when it is set.
    bool UpdateNeeded() const { return FUpdateNeeded; }

    // Declared without a computation: reading it raises Exception with an empty message.
    TMatrix3D PerspectiveMatrix() const;

    // Def := ADef (not owned); the component name from ADef's qualified component name when the
    // camera has none yet; Target := the global component named by ADef's Target when that is a 3D
    // control, else none; AngleOfView := ADef's FOV; then the local matrix from ADef's Transform with
    // position, scale and rotation, and a repaint. ADef's Type, AspectRatio and planes are not used.
    // A nullptr ADef raises Exception.
    virtual void LoadFromDefinition(TCameraDef* ADef);
    // For the model, which makes it by class name: a definition of another kind raises.
    void LoadObjectFromDefinition(TCustomDef* ADef) override;
    // A place for descendants; the viewport calls it at the end of its update bracket while
    // UpdateNeeded is set.
    virtual void Update() {}

    // From a framework camera: its absolute position, its rotation angles (from no rotation), its
    // target and angle of view; from an engine camera also UpdateNeeded. Other sources (and
    // nullptr) change nothing.
    virtual void AssignFrom(const TObject* ASource);

    void MatrixChanged() override;

private:
    TCameraDef* FDef = nullptr;
    TCameraDef* FSelfDef = nullptr;
    std::unique_ptr<TCameraDef> FOwnedSelfDef;
    bool FUpdateNeeded = false;
};

} // namespace velodra
