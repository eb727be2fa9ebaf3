#pragma once
// TVelodraDrawCommand: what one engine draw uses beyond the framework's arguments (vertices,
// indices, declaration, material). It is plain data handed to that draw and to nothing else, so a
// draw never inherits the mesh cache, instances or layers of the draw before it.
#include "platform/math/Matrix3D.hpp"

namespace velodra {

class ILayeredMaterial;
class TMeshBufferObject;

struct TVelodraDrawCommand {
    // GPU-resident mesh data (not owned): the primitive kind, line width, vertices and indices come
    // from it instead of the caller's arrays.
    TMeshBufferObject* Cache = nullptr;
    // Instanced drawing: InstanceCount model matrices at InstanceMatrices, read during the draw.
    int InstanceCount = 0;
    const TMatrix3D* InstanceMatrices = nullptr;
    // Drawn over the base draw once per layer (not owned).
    ILayeredMaterial* LayeredMaterial = nullptr;
};

} // namespace velodra
