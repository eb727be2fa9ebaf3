/*
 * Checks that the platform library links and formats one integer.
 */
#include "platform/core/Format.hpp"

#include <gtest/gtest.h>

TEST(Smoke, Builds) { EXPECT_EQ(velodra::Format("%d", 1), "1"); }
