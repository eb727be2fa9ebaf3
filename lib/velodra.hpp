#pragma once
// Velodra: the engine's whole public API.
#include "platform/gfx/BufferObject.hpp"
#include "platform/gfx/MeshBufferObject.hpp"
#include "context/Context.hpp"
#include "context/ContextGLESWindows.hpp"
#include "context/FrameBufferObject.hpp"
#include "context/ShaderProgram.hpp"
#include "context/Texture.hpp"
#include "context/TextureBitmap.hpp"
#include "utils/Timer.hpp"
#include "defs/DefTypes.hpp"
#include "formats/gltf/GltfImporter.hpp"
#include "formats/gltf/GltfLoader.hpp"
#include "formats/vdm/Exporter.hpp"
#include "formats/vdm/Loader.hpp"
#include "formats/vdm/VdmExporter.hpp"
#include "formats/vdm/VdmLoader.hpp"
#include "scene/Animation.hpp"
#include "scene/AnimationManager.hpp"
#include "scene/Armature.hpp"
#include "scene/ComponentSearch.hpp"
#include "scene/Control.hpp"
#include "scene/EulerAngles.hpp"
#include "scene/Joint.hpp"
#include "scene/KeyAnimations.hpp"
#include "scene/Mesh.hpp"
#include "scene/Model.hpp"
#include "scene/Point3DAnimation.hpp"
#include "scene/Segment.hpp"
#include "scene/SkeletonKeyAnimation.hpp"
#include "scene/Transform.hpp"
#include "scene/VertexGroup.hpp"
#include "environment/Camera.hpp"
#include "environment/Light.hpp"
#include "environment/SkyBox.hpp"
#include "environment/SkyBoxConfig.hpp"
#include "environment/SmoothCameraController.hpp"

namespace velodra {
// "Velodra <major>.<minor>".
const char* VersionText();

// Makes sure every class that scene loading creates by name (lights, cameras) is linked into the
// program and registered, whichever of them the program names itself. A program that loads models
// calls it once at start-up.
void RegisterEngineClasses();
} // namespace velodra
