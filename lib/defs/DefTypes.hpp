#pragma once
// The definition layer: API-neutral descriptions of models, meshes, materials, skeletons and
// animations.
#include "defs/AnimationDefs.hpp"
#include "defs/AssetsManager.hpp"
#include "defs/CustomDef.hpp"
#include "defs/MaterialDefs.hpp"
#include "defs/MeshDef.hpp"
#include "defs/ModelDef.hpp"
#include "defs/SceneObjectDefs.hpp"
#include "defs/SkeletonDefs.hpp"
#include "defs/TransformDef.hpp"
#include "defs/VertexCache.hpp"
#include "defs/VertexData.hpp"
#include "formats/vdm/Loader.hpp"
