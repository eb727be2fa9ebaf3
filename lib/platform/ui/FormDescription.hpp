#pragma once
// Builds a form's components from its stored description, the way a designer's form file does: a
// JSON document that names each component's class, name and property values and the handlers of
// the form's events.
//
//   { "Properties": { "Caption": "Form1", "ClientWidth": 640 },
//     "Events": { "OnCreate": "FormCreate" },
//     "Children": [ { "Class": "TVelodraViewport", "Name": "VelodraViewport1",
//                     "Properties": { "Align": "Client", "Color": "#FF000000" },
//                     "Children": [ { "Class": "TVelodraLight", "Name": "VelodraLight1",
//                                     "Properties": { "Position": { "Z": -5 } } } ] } ] }
//
// Every component is owned by the form and parented to the description it is listed in. Values go
// through the registered properties (so their setters run): numbers, booleans and strings as they
// are, enumerations by name, colours as "#AARRGGBB", points as [x, y, z], and an object property
// (a point object) as an object of its own properties. While the description is read every
// component has csLoading; afterwards each gets Loaded, in creation order, and then the form's
// OnCreate fires.
#include "platform/comp/Events.hpp"

#include <functional>
#include <string>
#include <string_view>

namespace velodra {

class TForm;

// The handler a description names, or an empty function when the program has none of that name.
using TFormHandlerLookup = std::function<TNotifyEvent(const std::string& AHandler)>;

// A description that is not valid JSON, names an unknown class, property or handler, or gives a
// value of the wrong kind raises Exception "form description: <where>: <what is wrong>"; the
// components made before stay with the form.
void LoadFormDescription(TForm& AForm, std::string_view ADescription, const TFormHandlerLookup& AHandlers);

} // namespace velodra
