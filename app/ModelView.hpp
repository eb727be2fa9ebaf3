#pragma once
// What the main form shows: where its model definition comes from and how the view is set up
// around it. The demonstration builds its model in code and keeps the camera of its description;
// a model file is framed by the camera and lit from it.
#include <functional>
#include <memory>
#include <string>

namespace velodra {

class TModelDef;

struct TModelView {
    // Put in front of the keys in the window's title; empty keeps the description's caption.
    std::string Title;
    // Makes the definition when the form is created; raises with the reason when it cannot.
    std::function<std::unique_ptr<TModelDef>()> Build;
    // The file the definition comes from, named in front of what goes wrong; empty for none.
    std::string Source;
    bool ShowJoints = false;
    // The camera looks at the model's box from a distance at which all of it fits, the light rides
    // with the camera, and the sky box, clipping planes and camera speeds scale with the distance.
    bool Framed = false;

    // The demonstration's model (TUserModelBuilder, reading brick-c.jpg from the current folder),
    // its joints shown, the description's camera.
    static TModelView Demonstration();
    // The model of AFileName, read when the form is made, framed.
    static TModelView OfFile(const std::string& AFileName);
    // ADefinition, read from AFileName before, framed.
    static TModelView OfDefinition(const std::string& AFileName, std::unique_ptr<TModelDef> ADefinition);
};

// The model definition of AFileName, read by the loader that its extension chooses. What goes wrong
// raises with the file's name in front of the reason.
std::unique_ptr<TModelDef> ReadModelFile(const std::string& AFileName);
// What goes in front of an error about the model file AFileName.
std::string ModelFileErrorPrefix(const std::string& AFileName);

} // namespace velodra
