#pragma once
// What every program that shows a model in the main form does around it: the process-wide
// registrations before the first form, the form built from its description, and the engine's
// finalisation after the last form is gone (before the window system is torn down); and the
// windowed run that velodra-demo and velodra-view share, with their command line.
#include "ModelView.hpp"

#include <optional>
#include <string>
#include <vector>

namespace velodra {

class TApplication;
class TForm1;

class TModelProgram {
public:
    // RegisterClasses (the viewport registers the OpenGL context class when the form makes it).
    TModelProgram();
    // Releases the animation timer and unregisters the context class (which frees the shared
    // OpenGL context). Forms must be gone by then.
    ~TModelProgram();
    TModelProgram(const TModelProgram&) = delete;
    TModelProgram& operator=(const TModelProgram&) = delete;

    // The renderers and the engine's classes that forms and models make by name (again is harmless).
    static void RegisterClasses();
    // The text of Form1.json, built into the program.
    static std::string FormDescriptionText();
    // Form1 showing AView, made by AApplication from its description (OnCreate fired by the
    // application, which reports what it raises). AHeadless makes a form without a window.
    static TForm1* CreateMainForm(TApplication& AApplication, bool AHeadless,
                                  TModelView AView = TModelView::Demonstration());
};

// The command line of the windowed programs: [FILE] [--run-for SECONDS]
// [--background white|sky|#RRGGBB] [--verbose].
struct TWindowOptions {
    std::string File;
    double RunFor = 0.0; // seconds; 0 runs until the window is closed
    bool Verbose = false; // the engine's debug log on stderr, not only its warnings and errors
    std::optional<TViewBackground> Background; // nothing: the view's own
};

// AFileExpected: exactly one FILE must be given, else none may be. Wrong usage gives nothing, with
// the reason in AError.
std::optional<TWindowOptions> ParseWindowOptions(const std::vector<std::string>& AArguments, bool AFileExpected,
                                                 std::string& AError);

// Shows AView in a window until it is closed, or for ARunFor seconds and then prints how steadily
// frames came. Errors go to stderr as "<AProgram>: <reason>". With AModelRequired a view whose model
// cannot be made ends the program before its window shows; otherwise the window stays with the
// error in its title. Returns the exit status: 0, or 1 when there is no display or no model.
int RunModelWindow(const std::string& AProgram, TModelView AView, double ARunFor, bool AModelRequired);

} // namespace velodra
