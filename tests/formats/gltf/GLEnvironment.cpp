/*
 * Registers the shared GL test environment with googletest for every test here.
 */
#include "context/GLTestSupport.hpp"

namespace {
[[maybe_unused]] ::testing::Environment* const Environment =
    ::testing::AddGlobalTestEnvironment(new velodra::test::GLEnvironment);
}
