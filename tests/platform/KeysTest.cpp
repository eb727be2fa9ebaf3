/*
 * Tests TKeys, a list of key-frame keys. FindKeys finds the pair of neighbouring keys around a
 * time, and an item-class factory decides which TKey subclass Add creates while the list owns the
 * keys. Error cases compare the message text that MessageOf gives for each throwing call.
 */
#include "TestSupport.hpp"

#include "platform/anim/Keys.hpp"
#include "platform/core/Exceptions.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

using namespace velodra;
using namespace velodra::test;

namespace {

// A key of another value kind, as key-frame animations define them.
class TValueKey : public TKey {
public:
    // Extra data that proves Add created a TValueKey and not a plain TKey.
    float Value = 0.0f;
};

TEST(Keys, FindKeysTakesTheFirstPairAroundTheTime) {
    const struct {
        std::initializer_list<float> Keys;
        float Time;
        int First; // index of the first key of the pair; -1 for none
    } cases[] = {
        {{0.0f, 0.75f, 1.0f}, 0.0f, 0},   {{0.0f, 0.75f, 1.0f}, 0.5f, 0},
        {{0.0f, 0.75f, 1.0f}, 0.75f, 0},  // on a shared key: the first pair
        {{0.0f, 0.75f, 1.0f}, 0.9f, 1},   {{0.0f, 0.75f, 1.0f}, 1.0f, 1},
        {{0.0f, 0.75f, 1.0f}, -0.1f, -1}, {{0.0f, 0.75f, 1.0f}, 1.1f, -1},
        {{0.25f, 0.5f}, 0.1f, -1},        {{0.5f, 0.5f}, 0.5f, 0}, // equal times still make a pair
        {{0.5f}, 0.5f, -1},               {{}, 0.0f, -1},
    };
    for (const auto& c : cases) {
        TKeys keys;
        for (float time : c.Keys) keys.Add().Key = time;
        // Both pointers start as a non-null value so the test proves FindKeys sets them to nullptr
        // when no pair is found.
        TKey* first = reinterpret_cast<TKey*>(1);
        TKey* second = reinterpret_cast<TKey*>(1);
        const bool found = keys.FindKeys(c.Time, first, second);
        EXPECT_EQ(found, c.First >= 0) << "t = " << c.Time << " over " << keys.Count() << " keys";
        if (c.First >= 0) {
            EXPECT_EQ(first, &keys.Items(c.First));
            EXPECT_EQ(second, &keys.Items(c.First + 1));
        } else {
            EXPECT_EQ(first, nullptr);
            EXPECT_EQ(second, nullptr);
        }
    }
}

TEST(Keys, TheItemClassMakesEveryKeyAndTheListOwnsThem) {
    TKeys keys(&TKeys::ItemClassOf<TValueKey>);
    // Add returns the base TKey, so the cast is needed to reach Value.
    static_cast<TValueKey&>(keys.Add()).Value = 3.0f;
    keys.Add().Key = 1.0f;
    ASSERT_EQ(keys.Count(), 2);
    EXPECT_NE(dynamic_cast<TValueKey*>(&keys.Items(1)), nullptr);
    EXPECT_EQ(dynamic_cast<TValueKey&>(keys.Items(0)).Value, 3.0f);
    // Deleting index 0 moves the later key down to index 0.
    keys.Delete(0);
    EXPECT_EQ(keys.Items(0).Key, 1.0f);
    // Index errors report the index and the current count.
    EXPECT_EQ(MessageOf([&] { keys.Items(1); }), "key index 1 out of range (1 keys)");
    EXPECT_EQ(MessageOf([&] { keys.Delete(-1); }), "key index -1 out of range (1 keys)");
    keys.Clear();
    EXPECT_EQ(keys.Count(), 0);
    // A null factory is rejected when the list is built.
    EXPECT_EQ(MessageOf([] { TKeys none(nullptr); }), "a key list needs an item class");
    TKeys empty([]() -> std::unique_ptr<TKey> { return nullptr; });
    // A factory that returns null makes Add throw instead of storing an empty key.
    EXPECT_EQ(MessageOf([&] { empty.Add(); }), "the item class of a key list made no key");
}

} // namespace
