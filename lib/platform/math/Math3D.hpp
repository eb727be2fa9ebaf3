#pragma once
// The framework's shared math types.
#include "platform/math/BoundingBox.hpp"
#include "platform/math/Colors.hpp"
#include "platform/math/Matrix.hpp"
#include "platform/math/Matrix3D.hpp"
#include "platform/math/Points.hpp"
#include "platform/math/Quaternion3D.hpp"
#include "platform/math/Vector3D.hpp"
