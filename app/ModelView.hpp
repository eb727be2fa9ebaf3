#pragma once
// What the main form shows: where its model definition comes from and how the view is set up
// around it. The demonstration builds its model in code and keeps the camera and sky of its
// description; a model file is framed by the camera, seen against mid-grey, and lit by its own
// lights or else from the camera.
#include "platform/math/Colors.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace velodra {

class TModelDef;

// What the model is seen against: the sky box's procedural sky, or a blank sky of one colour.
struct TViewBackground {
    bool Sky = false;
    TAlphaColorF Colour{0.5f, 0.5f, 0.5f, 1.0f}; // mid-grey: light and dark models both stand out

    // "white", "sky" or "#RRGGBB" (hex digits of either case); nothing for anything else.
    static std::optional<TViewBackground> Parse(const std::string& AText);
    // What Parse accepts, for messages.
    static constexpr const char* Accepted = "white, sky or #RRGGBB";
};

struct TModelView {
    // Put in front of the keys in the window's title; empty keeps the description's caption.
    std::string Title;
    // Makes the definition when the form is created; raises with the reason when it cannot.
    std::function<std::unique_ptr<TModelDef>()> Build;
    // The file the definition comes from, named in front of what goes wrong; empty for none.
    std::string Source;
    bool ShowJoints = false;
    // The camera looks at the model's drawn box (over its first animation) from a distance at which
    // all of it fits, the light rides with the camera unless the model brings lights, and the sky
    // box, clipping planes and camera speeds scale with the distance.
    bool Framed = false;
    // Nothing: the description's sky (the demonstration's white one). A model file is seen against
    // mid-grey.
    std::optional<TViewBackground> Background;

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
