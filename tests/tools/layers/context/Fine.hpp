#pragma once
#include "platform/core/Format.hpp"
