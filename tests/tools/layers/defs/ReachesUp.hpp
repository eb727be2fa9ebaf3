#pragma once
// A definition that reaches up into the render context: the layer check must refuse it.
#include "context/Context.hpp"
