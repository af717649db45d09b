/*
 * Checks the shared helpers of a phone settings kit in two ways: linked straight into this
 * program, and looked up by name in the built pane bundle. The tests steer the helpers from
 * outside by setting device answers, a preference, the timebase and the host ticks, then compare
 * results. Queued and delayed work is driven with runUntilIdle and advance, so order and timing
 * can be checked without real waiting.
 */
#include <gtest/gtest.h>

#include "platform/device/KQDeviceAnswerNames.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/dispatch/KQClock.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQBundle.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/kits/watchphone/QOFSharedUtilities.h"

// Counts its debounced performs.
class ZEBDebounced : public KQObject {
    KQ_CLASS(ZEBDebounced, KQObject)

public:
    static std::shared_ptr<ZEBDebounced> init() { return std::shared_ptr<ZEBDebounced>(new ZEBDebounced()); }
    int performed = 0;
};
// qof_debounce takes a method name, not a callable, so the method is registered under the same
// string the test passes.
KQ_REGISTER_METHOD(ZEBDebounced, "refresh", [](ZEBDebounced& self, const KQArray&) { ++self.performed; })

namespace {

class QOFSharedUtilitiesTest : public KQTestEnvironment {
protected:
    void TearDown() override {
        // The kit keeps state between calls, such as the baseband answer it asks for once, so it
        // is reset after each test along with the clock overrides.
        _QOFSharedUtilitiesResetForTesting();
        KQClock::setTimebaseForTesting(std::nullopt);
        KQHostClock::clearTicksForTesting();
        KQTestEnvironment::TearDown();
    }
};

TEST_F(QOFSharedUtilitiesTest, ReasonTextsKeysAndDeviceFacts) {
    struct Case {
        uint32_t code;
        const char* text;
    };
    // Codes 20 and 25 follow directly after named ones and must get the fallback text. 4000000000
    // is beyond a signed 32-bit integer and must get it too.
    for (const auto& c : std::vector<Case>{{0, "local disconnection"}, {7, "handed-off"}, {11, "dialwrightd crashed"},
                                           {19, "network unsupported"}, {20, "unknown reason"}, {21, "filtered-out"},
                                           {24, "mediaharbord crashed"}, {25, "unknown reason"}, {4000000000u, "unknown reason"}})
        EXPECT_STREQ(KQStringFromWXCallDisconnectedReason(c.code), c.text) << c.code;

    EXPECT_EQ(QOFWiFiStringKey("KEY"), "KEY_WIFI");
    KQDeviceTesting::setAnswer(KQDeviceAnswerWAPI, true);
    EXPECT_EQ(QOFWiFiStringKey("KEY"), "KEY_WLAN");
    // This has to run before the build version is set: it covers the fallback word used when the
    // device gives no answer.
    EXPECT_EQ(QOFSharedUtilitiesAppendBuildVersion("Phone"), "Phone.unknown.");
    KQDeviceTesting::setAnswer(KQDeviceAnswerBuildVersion, "21A100");
    EXPECT_EQ(QOFSharedUtilitiesAppendBuildVersion("Phone"), "Phone.21A100.");

    EXPECT_FALSE(QOFDeviceOSIsInternalInstall());
    KQDeviceTesting::setAnswer(KQDeviceAnswerOrvaneInternalInstall, true);
    EXPECT_TRUE(QOFDeviceOSIsInternalInstall());  // asked on each call
    // The answer must be true before the first call, because that call fixes the result and the
    // later false is ignored.
    KQDeviceTesting::setAnswer(KQDeviceAnswerHasBaseband, true);
    EXPECT_TRUE(QOFDeviceHasBaseband());
    KQDeviceTesting::setAnswer(KQDeviceAnswerHasBaseband, false);
    EXPECT_TRUE(QOFDeviceHasBaseband());  // asked once
    KQPreferences::sharedInstance()->setValueForKey("com.orvane.da", "ExperimentGroup", "roamly");
    EXPECT_TRUE(QOFIsRoamlyEnabled());
    EXPECT_FALSE(QOFIsDebugBuild());
    EXPECT_EQ(QOFSharedUtilitiesLocaleHaptic(), -1);
    EXPECT_EQ(QOFSharedUtilitiesLocaleHapticDucked(), -1);

    QOFDeriveProgramName("/usr/bin/dialer");
    EXPECT_EQ(QOFProgramName(), "dialer");
    QOFDeriveProgramName("dialer2");
    EXPECT_EQ(QOFProgramName(), "dialer2");
    EXPECT_EQ(std::string(VESKAPHONE_APPLICATION_BUNDLE_ID), "com.orvane.VeskaPhone");
    // The sharp s becomes SS, so six letters turn into seven; a letter-by-letter conversion would
    // fail here.
    EXPECT_EQ(qof_localizedUppercaseString("straße"), "STRASSE");
}

TEST_F(QOFSharedUtilitiesTest, TicksAndTheTimebase) {
    EXPECT_EQ(host_ticks_elapsed_to_seconds(0), 0.0);
    // Without an override one tick counts as one nanosecond, so 2,500,000,000 ticks are 2.5
    // seconds.
    EXPECT_EQ(host_ticks_elapsed_to_seconds(2500000000), 2.5);
    KQClock::setTimebaseForTesting(KQTimebase{125, 3});
    // 24,000,000 ticks times 125 / 3 are 1,000,000,000 nanoseconds, which is one second.
    EXPECT_EQ(host_ticks_elapsed_to_seconds(24000000), 1.0);
    KQClock::setTimebaseForTesting(KQTimebase{1, 0});
    // A zero denominator has to give zero seconds instead of a division by zero.
    EXPECT_EQ(host_ticks_elapsed_to_seconds(1000), 0.0);
}

TEST_F(QOFSharedUtilitiesTest, Filtering) {
    // Answers whether a new element beats the one kept so far. The comparison is strict, so an
    // equal element does not replace the kept one.
    auto greater = [](const KQValue& element, const KQValue& kept) { return element.integerValue() > kept.integerValue(); };
    EXPECT_TRUE(qof_max(KQArray{}, greater).isNil());
    EXPECT_EQ(qof_max(KQArray{4}, greater), KQValue(4));
    EXPECT_EQ(qof_max(KQArray{3, 9, 2, 9}, greater), KQValue(9));
    auto odd = [](const KQValue& v) { return v.integerValue() % 2 == 1; };
    EXPECT_EQ(qof_objectsPassingTest(KQArray{1, 2, 3, 4, 5}, odd), (KQArray{1, 3, 5}));
    EXPECT_EQ(qof_firstObjectPassingTest(KQArray{2, 3, 5}, odd), KQValue(3));
    EXPECT_FALSE(qof_hasObjectPassingTest(KQArray{2, 4}, odd));
    EXPECT_EQ(qof_map(KQArray{1, 2}, [](const KQValue& v) { return KQValue(v.integerValue() * 10); }), (KQArray{10, 20}));
}

TEST_F(QOFSharedUtilitiesTest, IdleBlocksRunInOrderOnePerIdlePeriod) {
    std::vector<std::string> ran;
    performBlockAtIdle([&] {
        ran.push_back("first");
        // Work queued by the first block runs before the next idle period.
        KQQueue::main()->async([&] { ran.push_back("queued by first"); });
    });
    performBlockAtIdle([&] {
        ran.push_back("second");
        // Moving the host ticks inside the block makes it look 150 ms long without waiting, so
        // just one of the three blocks is reported as blocking.
        KQHostClock::setTicksForTesting(KQHostClock::ticks() + 150000000);  // 150 ms
    });
    performBlockAtIdle([&] { ran.push_back("third"); });
    EXPECT_TRUE(ran.empty());
    runUntilIdle();
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "queued by first", "second", "third"}));
    EXPECT_EQ(log().count("BLOCKING MAIN THREAD"), 1u);
    EXPECT_TRUE(log().contains("******* _QOFIdleTimeNotification BLOCKING MAIN THREAD: 150."));
}

TEST_F(QOFSharedUtilitiesTest, DebouncedCallsWithinTheDelayPerformOnceAndTheMainQueueRunsAtOnceOnItsThread) {
    auto target = ZEBDebounced::init();
    for (int i = 0; i < 5; ++i) {
        qof_debounce(target, "refresh", 0.5);
        advance(0.1);
    }
    // The calls fall at 0, 0.1, 0.2, 0.3 and 0.4 s, and the clock now stands at 0.5. Each call
    // restarts the wait, so the perform is due at 0.9; counted from the first call it would
    // already be due.
    EXPECT_EQ(target->performed, 0);
    advance(0.5);
    EXPECT_EQ(target->performed, 1);
    qof_debounce(target, "refresh", 0.5);
    advance(1);
    EXPECT_EQ(target->performed, 2);

    bool ran = false;
    KQQueue::main()->async([&] {
        qof_ensure_on_main_queue([&] { ran = true; });
        // Checked inside the outer block: on the main queue the helper has to run its block before
        // it returns, not queue it for later.
        EXPECT_TRUE(ran);
    });
    runUntilIdle();
    EXPECT_TRUE(ran);
    bool queued = false;
    KQQueue::global()->async([&] {
        qof_ensure_on_main_queue([&] { queued = KQQueue::main()->isCurrent(); });
    });
    runUntilIdle();
    EXPECT_TRUE(queued);
}

TEST_F(QOFSharedUtilitiesTest, TheBuiltBundleExportsItsFunctionsAndConstants) {
    KQErrorRef error;
    auto bundle = KQBundle::loadedBundleAtPath(KQ_PHONE_PANE_BUNDLE, KQBundleKindPane, &error);
    ASSERT_TRUE(bundle) << (error ? error->description() : "");
    // The lookup gives an untyped address, so the cast must repeat the exported function's
    // signature; the compiler cannot check it.
    auto reason = reinterpret_cast<const char* (*)(uint32_t)>(bundle->symbolNamed("KQStringFromWXCallDisconnectedReason"));
    ASSERT_TRUE(reason);
    EXPECT_STREQ(reason(7), "handed-off");
    auto ticks = reinterpret_cast<double (*)(int64_t)>(bundle->symbolNamed("host_ticks_elapsed_to_seconds"));
    ASSERT_TRUE(ticks);
    EXPECT_EQ(ticks(0), 0.0);
    auto debug = reinterpret_cast<bool (*)()>(bundle->symbolNamed("QOFIsDebugBuild"));
    ASSERT_TRUE(debug);
    EXPECT_FALSE(debug());
    auto id = static_cast<const char*>(bundle->symbolNamed("VESKAPHONE_APPLICATION_BUNDLE_ID"));
    ASSERT_TRUE(id);
    EXPECT_STREQ(id, "com.orvane.VeskaPhone");
    auto url = static_cast<const char*>(bundle->symbolNamed("PreferencesWiFiCallingSettingsURLString"));
    ASSERT_TRUE(url);
    EXPECT_STREQ(url, "settingshost:root=Phone&path=com.orvane.settings.WiFiCallingSettingsBundle");
    // The kit's very own: a host that links the kit holds one copy of its code. (A constant's
    // address proves nothing here: this program keeps a copy of each constant it reads.)
    EXPECT_EQ(reason, &KQStringFromWXCallDisconnectedReason);
    // Only the marked entries leave the bundle's own code.
    EXPECT_FALSE(bundle->symbolNamed("_ZN26QOFBSSettingsAppController4initEv"));
}

}  // namespace
