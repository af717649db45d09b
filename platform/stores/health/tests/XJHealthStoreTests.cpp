// The health store's wait for a watch's last-chance sync: its scripted answer
// and its time-out on the virtual clock, exactly one answer either way.

#include <gtest/gtest.h>

#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class XJHealthStoreTest : public KQTestEnvironment {};

TEST_F(XJHealthStoreTest, TheLastChanceSyncAnswersOnceAsScriptedOrWhenItTimesOut) {
    struct Case {
        const char* name;
        XJLastChanceSyncAnswer answer;
        double answeredAfter;
        bool success;
        int64_t code;  // 0: no error
    };
    const Case cases[] = {
        {"at once", {true, 0, nullptr}, 0, true, 0},
        {"later, within the time-out", {true, 4, nullptr}, 4, true, 0},
        {"with an error", {true, 1, KQError::make("com.kq.test", 7)}, 1, false, 7},
        {"too late: the time-out answers", {true, 30, nullptr}, 10, false, XJHealthStoreErrorTimedOut},
        {"never", {false, 0, nullptr}, 10, false, XJHealthStoreErrorTimedOut},
    };
    auto store = XJHealthStore::init();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XJHealthStoreTesting::setLastChanceSyncAnswer(c.answer);
        const KQUUID watch = KQUUID::random();
        int answers = 0;
        bool success = false;
        KQErrorRef error;
        store->waitForLastChanceSyncWithDevicePairingIDTimeoutCompletion(watch, 10, [&](bool ok, KQErrorRef e) {
            ++answers;
            success = ok;
            error = e;
        });
        if (c.answeredAfter > 0) {
            advance(c.answeredAfter - 0.5);
            EXPECT_EQ(answers, 0);
            advance(0.5);
        } else {
            runUntilIdle();
        }
        EXPECT_EQ(answers, 1);
        EXPECT_EQ(success, c.success);
        EXPECT_EQ(error ? error->code() : 0, c.code);
        if (c.code == XJHealthStoreErrorTimedOut) {
            EXPECT_EQ(error->domain(), XJHealthStoreErrorDomain);
        }
        // Whatever comes later finds the answer given.
        advance(60);
        EXPECT_EQ(answers, 1);
        EXPECT_EQ(XJHealthStoreTesting::lastChanceSyncPairingID(), std::optional<KQUUID>(watch));
        EXPECT_EQ(XJHealthStoreTesting::lastChanceSyncTimeout(), 10);
    }
    EXPECT_EQ(XJHealthStoreTesting::lastChanceSyncCount(), std::size(cases));
}

}  // namespace
