#pragma once
// What the smooth camera controller needs of the viewport it hooks: the update bracket around the
// changes of one tick, so that they cause a single repaint. The engine viewport lives above this
// layer; it is a framework control that also implements this interface.
namespace velodra {

class ISmoothCameraViewport {
public:
    virtual ~ISmoothCameraViewport() = default;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
};

} // namespace velodra
