/*
 * Runs sign-in timings against the test environment's adjustable time and checks what reaches the
 * request reporter, the user alerts and the process table. startTiming opens a timing by name, and
 * either endTimingWithError or the 130-second time-out closes it; whichever comes first leaves the
 * one report. The time-out can also raise an alert, whose answer can lead to a signal being sent
 * to a daemon. The reporter, alert and process records are reached through static calls, so the
 * fixture resets them on both sides of a test.
 */
#include <gtest/gtest.h>

#include <climits>
#include <csignal>

#include "companion/accounts/ZEBAccountSigninAnalytics.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/kits/registry/VXServerRequestReporter.h"
#include "platform/launch/KQProcessTableTesting.h"
#include "platform/launch/KQUserAlertTesting.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/stores/accounts/ATAccount.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class ZEBAccountSigninAnalyticsTests : public KQTestEnvironment {
protected:
    // The exact counts checked below, such as one report or one signal, hold only if nothing is
    // left over from an earlier test.
    void SetUp() override {
        KQTestEnvironment::SetUp();
        VXServerRequestReporterTesting::reset();
        KQUserAlertTesting::reset();
        KQProcessTableTesting::reset();
    }
    // The analytics object goes first, while the layers it talks to are still in place, and the
    // base environment goes last. SetUp here does not choose an install kind, so the nullopt takes
    // back the one a test set.
    void TearDown() override {
        analytics.reset();
        KQDeviceTesting::setInternalInstall(std::nullopt);
        KQUserAlertTesting::reset();
        KQProcessTableTesting::reset();
        VXServerRequestReporterTesting::reset();
        KQTestEnvironment::TearDown();
    }
    static void setAutomation(bool on) {
        KQPreferences::sharedInstance()->setValueForKey(ZEBAutomationHelperDomain, "_ShowInternalAutomationUI", on);
    }
    // Made when the fixture is constructed, which is before SetUp resets the shared records.
    std::shared_ptr<ZEBAccountSigninAnalytics> analytics = ZEBAccountSigninAnalytics::initWithPrefix("");
};

TEST_F(ZEBAccountSigninAnalyticsTests, ReportCodesAreTwoHundredOrTheMagnitudePlusTen) {
    struct Case {
        KQErrorRef error;
        int64_t code;
    };
    // The sign is dropped before ten is added: -7 gives 7 + 10 = 17 and 2 gives 12. INT32_MIN is
    // the edge case, because its magnitude 2147483648 does not fit in 32 bits; the sum has to be
    // done in 64 bits to reach 2147483658.
    const Case cases[] = {
        {nullptr, 200},
        {KQError::make("D", -7), 17},
        {KQError::make("D", 2), 12},
        {KQError::make("D", INT32_MIN), int64_t(2147483648) + 10},
    };
    for (const Case& c : cases) EXPECT_EQ(ZEBAccountSigninAnalytics::reportCodeForError(c.error), c.code);
}

TEST_F(ZEBAccountSigninAnalyticsTests, ASecondStartKeepsTheFirstTimingAndAnUnknownEndDoesNothing) {
    auto prefixed = ZEBAccountSigninAnalytics::initWithPrefix("pre.");
    prefixed->startTiming("cloud");
    prefixed->startTiming("cloud");
    // The reporter is made at the start of a timing, named prefix plus name, so a second start
    // that replaced the first would show here as a second entry.
    EXPECT_EQ(VXServerRequestReporterTesting::reportersMade(), std::vector<std::string>{"pre.cloud"});
    prefixed->endTimingWithError("store", nullptr);
    EXPECT_TRUE(VXServerRequestReporterTesting::reports().empty());
    prefixed->endTimingWithError("cloud", KQError::make("D", -7));
    // The first end removed the timing, so this success finds nothing to end. Were it accepted,
    // there would be a second report with code 200.
    prefixed->endTimingWithError("cloud", nullptr);
    auto reports = VXServerRequestReporterTesting::reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].type, "pre.cloud");
    EXPECT_FALSE(reports[0].timedOut);
    EXPECT_EQ(reports[0].code, 17);
    // The ended timing's timer is gone: nothing more after the time-out.
    advance(200);
    EXPECT_EQ(VXServerRequestReporterTesting::reports().size(), 1u);
}

TEST_F(ZEBAccountSigninAnalyticsTests, A130SecondTimingEndsOnceAsTimedOutAndAlertsOnlyInternalNonAutomationInstalls) {
    struct Case {
        bool internal, automation, alert;
    };
    // The order matters: the alerting case has to be last, because the checks after the loop read
    // the alert that its pass leaves behind.
    for (const Case& c : {Case{false, false, false}, Case{true, true, false}, Case{true, false, true}}) {
        SCOPED_TRACE(testing::Message() << c.internal << c.automation);
        KQDeviceTesting::setInternalInstall(c.internal);
        setAutomation(c.automation);
        VXServerRequestReporterTesting::reset();
        KQUserAlertTesting::reset();
        auto a = ZEBAccountSigninAnalytics::initWithPrefix("");
        a->startTiming("cloud");
        // 129 seconds must still be silent and one more reaches the limit of 130, so the two steps
        // pin the time-out to the second.
        advance(129);
        EXPECT_TRUE(VXServerRequestReporterTesting::reports().empty());
        advance(1);
        // Ending after the time-out must change nothing: the count stays at one and the report
        // still says timedOut.
        a->endTimingWithError("cloud", nullptr);
        auto reports = VXServerRequestReporterTesting::reports();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_TRUE(reports[0].timedOut);
        EXPECT_EQ(KQUserAlertTesting::alerts().size(), c.alert ? 1u : 0u);
        // This flag follows the alert, not the time-out itself. In the first two cases the report
        // is marked timedOut while the flag stays false.
        EXPECT_EQ(a->alreadyTimedOut(), c.alert);
    }
    auto alert = KQUserAlertTesting::alerts().at(0);
    EXPECT_EQ(alert.header, "🛑 Account Signin Timeout");
    EXPECT_EQ(alert.message, "Signin to cloud took longer than 130 seconds.");
    EXPECT_EQ(alert.defaultButtonTitle, "Keep waiting 😴");
    EXPECT_EQ(alert.alternateButtonTitle, "Continue without signing in 🙈");
    setAutomation(false);
}

TEST_F(ZEBAccountSigninAnalyticsTests, TheAlertComesOncePerProcessAndContinuingEndsTheAccountsDaemonByName) {
    KQDeviceTesting::setInternalInstall(true);
    const int32_t daemon = KQProcessTableTesting::addProcess(ATAccountsDaemonProcessName);
    // A process with another name, which must stay unsignalled; the single signal expected below
    // has to carry the first process's pid.
    KQProcessTableTesting::addProcess("acctkeeperd2");
    analytics->startTiming("cloud");
    advance(130);
    ASSERT_EQ(KQUserAlertTesting::pendingAlertCount(), 1u);
    // The second timing also runs its full 130 seconds, but the alert already shown blocks another
    // one, and the presented name stays that of the first.
    analytics->startTiming("store");
    advance(130);
    EXPECT_EQ(KQUserAlertTesting::alerts().size(), 1u);
    EXPECT_EQ(analytics->presentedAlertName(), "cloud");

    // Answers the first alert with its alternate button, the one titled for continuing without
    // signing in. The loop then has to run before the signal can be read.
    KQUserAlertTesting::respond(0, KQUserAlertResponse::Alternate);
    runUntilIdle();
    auto signals = KQProcessTableTesting::signalsSent();
    ASSERT_EQ(signals.size(), 1u);
    EXPECT_EQ(signals[0].pid, daemon);
    EXPECT_EQ(signals[0].signal, SIGTERM);
    EXPECT_EQ(KQUserAlertTesting::pendingAlertCount(), 0u);
}

}  // namespace
