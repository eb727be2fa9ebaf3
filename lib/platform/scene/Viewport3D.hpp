#pragma once
// What a 3D control needs of the viewport that shows it. A viewport is a scene object that also
// implements this interface; a 3D control added to it (directly or through 3D parents) links to it.
//
// A viewport must let go of its 3D children in its own destructor (remove them or delete them): the
// controls call back into it when their link is cleared, and by the time the framework's base
// destructors run, the viewport's own part is gone.
namespace velodra {

class TContext3D;
class TLight;

class IViewport3D {
public:
    virtual ~IViewport3D() = default;

    // The context the controls draw with; nullptr while there is none.
    virtual TContext3D* GetContext() const = 0;
    // Something the viewport shows has changed: draw a new frame.
    virtual void NeedRender() = 0;
    // A light joins or leaves the scene; the viewport keeps the lights in the order they joined.
    virtual void AddLight(TLight* /*ALight*/) {}
    virtual void RemoveLight(TLight* /*ALight*/) {}
};

} // namespace velodra
