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

// Streamed copies give exactly the source's bytes whatever the alignment of either end and however
// the length splits into an unaligned head, whole 64-byte runs, 16-byte pieces and a tail, and
// write nothing beyond the destination's range.
TEST(Memory, StreamedCopiesAreExactForEveryAlignmentAndLength) {
    std::vector<std::uint8_t> source(400);
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::uint8_t>(i * 7 + 3);
    for (const std::size_t length : {0u, 1u, 15u, 16u, 17u, 63u, 64u, 65u, 80u, 129u, 300u}) {
        for (std::size_t destOffset = 0; destOffset < 16; ++destOffset) {
            for (const std::size_t sourceOffset : {0u, 1u, 4u, 13u}) {
                std::vector<std::uint8_t> dest(length + 48, 0xEE);
                StreamCopy(dest.data() + destOffset, source.data() + sourceOffset, length);
                for (std::size_t i = 0; i < dest.size(); ++i) {
                    const bool inside = i >= destOffset && i < destOffset + length;
                    ASSERT_EQ(dest[i], inside ? source[sourceOffset + i - destOffset] : 0xEE)
                        << "length " << length << ", destination +" << destOffset << ", source +" << sourceOffset << ", byte " << i;
                }
            }
        }
    }
}

} // namespace
} // namespace velodra
