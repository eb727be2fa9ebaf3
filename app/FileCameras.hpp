#pragma once
// The cameras a model brings with it (a glTF file's, a package's), and the viewport looking through
// one of them instead of its framed design camera. The viewport's aspect ratio stays its own; the
// camera's clipping planes are used while it is looked through.
#include <vector>

namespace velodra {

class TCamera;
class TLight;
class TVelodraCamera;
class TVelodraModel;
class TVelodraViewport;

class TFileCameras {
public:
    // The live cameras AModel made from its definition's cameras, in the definition's order.
    void Collect(TVelodraModel& AModel);
    int Count() const { return static_cast<int>(FCameras.size()); }
    // The camera looked through; -1 for the design camera (the framed view).
    int Current() const { return FCurrent; }
    const std::vector<TVelodraCamera*>& Cameras() const { return FCameras; }

    // Looks through camera AIndex (-1: the design camera again, with the clipping planes it had).
    // ARidingLight, when given, moves to the camera looked through. An index out of range changes
    // nothing and gives false.
    bool Select(TVelodraViewport& AViewport, int AIndex, TLight* ARidingLight);
    // The next camera, after the last the design camera, after that the first.
    void Next(TVelodraViewport& AViewport, TLight* ARidingLight);
    // The design camera's clipping planes changed (the view was framed again): they are the ones to
    // go back to, and the camera looked through keeps its own.
    void Reframed(TVelodraViewport& AViewport);

private:
    void Apply(TVelodraViewport& AViewport, TLight* ARidingLight);

    std::vector<TVelodraCamera*> FCameras;
    int FCurrent = -1;
    float FDesignNear = 0.1f;
    float FDesignFar = 10000.0f;
    // An orthographic camera is seen from far behind it through a narrow perspective (the renderer
    // projects in perspective only): this camera, below the file's, does the seeing.
    TCamera* FDistantEye = nullptr;
};

} // namespace velodra
