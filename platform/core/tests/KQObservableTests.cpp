/*
 * Checks how KQObservable notifies: a set that changes the value stores it first and then calls
 * the observers with old value, new value and their own context pointer. An observer lives as long
 * as its token, which may be invalidated, dropped or kept longer than the property itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/KQObservable.h"

namespace {

TEST(KQObservableTest, ObserversHearEachChangeAfterItWithTheirContext)
{
    KQObservable<int64_t> state;
    std::vector<std::string> heard;
    int contextA = 0, contextB = 0;
    auto a = state.addObserver(&contextA, [&](const int64_t& old, const int64_t& now, void* context) {
        EXPECT_EQ(state.get(), now) << "the value is stored before anyone hears of it";
        heard.push_back("a" + std::to_string(old) + ">" + std::to_string(now) + (context == &contextA ? "" : "?"));
    });
    auto b = state.addObserver(&contextB, [&](const int64_t&, const int64_t& now, void* context) {
        heard.push_back("b" + std::to_string(now) + (context == &contextB ? "" : "?"));
    });
    EXPECT_TRUE(state.set(1));
    EXPECT_FALSE(state.set(1)) << "an equal value is no change";
    b.invalidate();
    EXPECT_TRUE(state.set(2));
    // The second set(1) leaves no entry, and b is gone before set(2), so just a hears the step
    // from 1 to 2.
    EXPECT_EQ(heard, (std::vector<std::string>{"a0>1", "b1", "a1>2"}));
}

TEST(KQObservableTest, TokensEndObservationAndMayOutliveTheProperty)
{
    // Declared outside the block so that it outlives the property it observes.
    KQObservationToken survivor;
    {
        KQObservable<int> value;
        int calls = 0;
        {
            auto scoped = value.addObserver(nullptr, [&](const int&, const int&, void*) { ++calls; });
            value.set(1);
        }
        EXPECT_EQ(value.observerCount(), 0u) << "a dropped token removes its observer";
        // An observer that removes another during the notification: the other is not called.
        KQObservationToken second;
        // Captures the token by reference because it is filled on the next line. During set(2)
        // this observer runs first and removes the other, so calls stays at the 1 left by set(1).
        auto first = value.addObserver(nullptr, [&](const int&, const int&, void*) { second.invalidate(); });
        second = value.addObserver(nullptr, [&](const int&, const int&, void*) { ++calls; });
        value.set(2);
        EXPECT_EQ(calls, 1);
        survivor = value.addObserver(nullptr, [](const int&, const int&, void*) {});
    }
    EXPECT_TRUE(survivor.isValid());
    survivor.invalidate();  // the property is gone: nothing to remove, no crash
    EXPECT_FALSE(survivor.isValid());
}

}  // namespace
