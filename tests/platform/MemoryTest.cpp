#include "platform/core/Memory.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace velodra {
namespace {

// Growing into large storage keeps what was there and fills the rest with zeros, for either kind of
// container; advice on ranges that hold no whole large page does nothing.
TEST(Memory, LargeResizesKeepContentsAndZeroTheRest) {
    std::string text = "abc";
    ResizeLarge(text, LargeBufferBytes + 3);
    EXPECT_EQ(text.size(), LargeBufferBytes + 3);
    EXPECT_EQ(text.substr(0, 3), "abc");
    EXPECT_TRUE(std::all_of(text.begin() + 3, text.end(), [](char c) { return c == 0; }));

    std::vector<std::uint32_t> numbers{7, 8};
    ResizeLarge(numbers, LargeBufferBytes / 4);
    EXPECT_EQ(numbers.size(), LargeBufferBytes / 4);
    EXPECT_EQ(numbers[1], 8u);
    EXPECT_EQ(numbers.back(), 0u);
    ResizeLarge(numbers, 1); // shrinking keeps the storage and the first items
    EXPECT_EQ(numbers, std::vector<std::uint32_t>{7});

    std::string small = "x";
    ReserveLarge(small, 100);
    EXPECT_GE(small.capacity(), 100u);
    EXPECT_EQ(small, "x");
    AdviseLargePages(small.data(), small.capacity());
    AdviseLargePages(nullptr, 0);
}

} // namespace
} // namespace velodra
