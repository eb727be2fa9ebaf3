// GUID creation and text forms.
#include "platform/core/Exceptions.hpp"
#include "platform/core/Guid.hpp"

#include <gtest/gtest.h>

#include <set>

using namespace velodra;

// Each of 100 new GUIDs must read back from its 38-character braced text and give 32 lowercase hex
// digits. The set catches any duplicate among them.
TEST(Guid, TextFormsRoundTripAndNewOnesDiffer) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const TGUID g = TGUID::NewGuid();
        const std::string text = g.ToString();
        ASSERT_EQ(text.size(), 38u);
        EXPECT_EQ(TGUID::FromString(text), g);
        EXPECT_EQ(g.ToHexString().size(), 32u);
        EXPECT_EQ(g.ToHexString().find_first_not_of("0123456789abcdef"), std::string::npos);
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 100u);

    // Parsing accepts hex digits in either case. ToString writes them in uppercase and ToHexString
    // in lowercase. D1 holds the first eight digits and D4[7] the last two.
    const TGUID known = TGUID::FromString("{01234567-89AB-CDEF-0123-456789abcdef}");
    EXPECT_EQ(known.D1, 0x01234567u);
    EXPECT_EQ(known.D4[7], 0xEF);
    EXPECT_EQ(known.ToString(), "{01234567-89AB-CDEF-0123-456789ABCDEF}");
    EXPECT_EQ(known.ToHexString(), "0123456789abcdef0123456789abcdef");

    TGUID out;
    for (const char* bad : {"", "{01234567-89AB-CDEF-0123-456789ABCDE}", "01234567-89AB-CDEF-0123-456789ABCDEF00",
                            "{01234567+89AB-CDEF-0123-456789ABCDEF}", "{0123456G-89AB-CDEF-0123-456789ABCDEF}"}) {
        EXPECT_FALSE(TGUID::TryFromString(bad, out)) << bad;
    }
    EXPECT_THROW(TGUID::FromString("nope"), Exception);
}
