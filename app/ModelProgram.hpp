#pragma once
// What every program that shows the demonstration does around its main form: the process-wide
// registrations before the first form, the form built from its description, and the engine's
// finalisation after the last form is gone (before the window system is torn down).
#include <string>

namespace velodra {

class TApplication;
class TForm1;

class TDemoProgram {
public:
    // RegisterClasses (the viewport registers the OpenGL context class when the form makes it).
    TDemoProgram();
    // Releases the animation timer and unregisters the context class (which frees the shared
    // OpenGL context). Forms must be gone by then.
    ~TDemoProgram();
    TDemoProgram(const TDemoProgram&) = delete;
    TDemoProgram& operator=(const TDemoProgram&) = delete;

    // The renderers and the engine's classes that forms and models make by name (again is harmless).
    static void RegisterClasses();
    // The text of Form1.json: beside the program, else where the sources keep it.
    static std::string FormDescriptionText();
    // Form1 made by AApplication from its description (OnCreate fired by the application, which
    // reports what it raises). AHeadless makes a form without a window.
    static TForm1* CreateMainForm(TApplication& AApplication, bool AHeadless);
};

} // namespace velodra
