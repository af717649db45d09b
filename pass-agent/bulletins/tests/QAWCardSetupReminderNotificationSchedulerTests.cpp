/*
 * Drives the reminder scheduler through its note calls and a clock moved by hand, then checks two
 * things: the background tasks pending under its client name and the notifications asked of the
 * delegate. A companion reminder waits far in the future when a card is added and moves close on
 * activation; a need for verification creates two watch reminders. When one comes due, the card's
 * state at that moment decides whether anything is posted. FakeAgent answers from sets that the
 * tests edit between scheduling and firing.
 */
#include "pass-agent/bulletins/QAWCardSetupReminderNotificationScheduler.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/kits/passes/QKPassNotifications.h"
#include "platform/kits/passes/QKPasses.h"
#include "platform/kits/passes/QKPassesTesting.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

using Scheduler = QAWCardSetupReminderNotificationScheduler;

// The three sets are independent: an ID in unverified is not thereby in watch. Queries leave no
// trace in calls, which records only posts and removals.
class FakeAgent : public QAWCardSetupReminderNotificationSchedulerDelegate {
public:
    bool hasWatchPaymentPassWithUniqueID(const std::string& id) override { return watch.count(id) > 0; }
    bool hasWatchPaymentPassRequiringVerificationWithUniqueID(const std::string& id) override {
        return unverified.count(id) > 0;
    }
    bool hasCompanionPaymentPassWithUniqueID(const std::string& id) override { return phone.count(id) > 0; }
    bool hasAnyWatchPaymentPasses() override { return !watch.empty(); }
    void postAddReminderNotificationForPassWithUniqueID(const std::string& id) override { calls.push_back("add " + id); }
    void postVerifyReminderNotificationForPassWithUniqueID(const std::string& id) override {
        calls.push_back("verify " + id);
    }
    void removeReminderNotificationForPassWithUniqueID(const std::string& id) override {
        calls.push_back("remove " + id);
    }

    std::set<std::string> watch, unverified, phone;
    std::vector<std::string> calls;
};

class ReminderSchedulerTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        agent = std::make_shared<FakeAgent>();
        scheduler = Scheduler::init(agent);
    }
    void TearDown() override {
        // Lets go of the scheduler while the test environment still exists.
        scheduler.reset();
        KQTestEnvironment::TearDown();
    }
    static double now() { return KQDate::now().timeIntervalSinceReferenceDate(); }
    // Seconds from now to the reminder's start, or -1 when there is none.
    static double startsIn(const std::string& name) {
        auto task = QAWBackgroundTaskCopyTask(Scheduler::kClientName, name);
        return task ? task->startDate()->timeIntervalSinceReferenceDate() - now() : -1;
    }

    std::shared_ptr<FakeAgent> agent;
    std::shared_ptr<Scheduler> scheduler;
};

TEST_F(ReminderSchedulerTest, ReminderNamesAndStartDates) {
    enum class Shortened { No, ByTestFace, BySetting };
    struct Case {
        Shortened shortened;
        double companionOnActivation, first, second;
    };
    for (const Case c : {Case{Shortened::No, 300, 3600, 86400}, Case{Shortened::ByTestFace, 60, 60, 300},
                         Case{Shortened::BySetting, 60, 60, 300}}) {
        SCOPED_TRACE(static_cast<int>(c.shortened));
        QKPassesTesting::reset();
        if (c.shortened == Shortened::ByTestFace) QKPassesTesting::setShortenRemindersEnabled(true);
        if (c.shortened == Shortened::BySetting) {
            ASSERT_TRUE(KQPreferences::sharedInstance()->setValueForKey(QKPassDaemonDomain, QKShortenRemindersKey, true));
        }
        scheduler->noteCompanionPaymentPassAddedWithUniqueID("P");
        // Parked 60 s before the end of its window, 3023940 s ahead; activation then moves the
        // task of the same name forward.
        EXPECT_DOUBLE_EQ(startsIn("companion-P"), 3024000 - 60);  // the latest legal start
        scheduler->noteCompanionPaymentPassActivatedWithUniqueID("P");
        EXPECT_DOUBLE_EQ(startsIn("companion-P"), c.companionOnActivation);
        // One call creates both watch reminders, at 3600 s and 86400 s when nothing is shortened.
        scheduler->noteWatchPaymentPassNeedsVerificationWithUniqueID("W");
        EXPECT_DOUBLE_EQ(startsIn("watch-W"), c.first);
        EXPECT_DOUBLE_EQ(startsIn("2nd-watch-W"), c.second);
        auto task = QAWBackgroundTaskCopyTask(Scheduler::kClientName, "watch-W");
        EXPECT_DOUBLE_EQ(task->endDate()->timeIntervalSinceReferenceDate(), now() + 3024000);
    }
}

TEST_F(ReminderSchedulerTest, WhatTheWatchAlreadyHoldsGetsNoSetupReminder) {
    agent->watch = {"P"};
    scheduler->noteCompanionPaymentPassAddedWithUniqueID("P");
    EXPECT_EQ(startsIn("companion-P"), -1);
    // Activation with no pending reminder schedules nothing.
    agent->watch.clear();
    scheduler->noteCompanionPaymentPassActivatedWithUniqueID("P");
    EXPECT_EQ(startsIn("companion-P"), -1);
    // Activation once the watch holds the card removes the pending one.
    scheduler->noteCompanionPaymentPassAddedWithUniqueID("P");
    agent->watch = {"P"};
    scheduler->noteCompanionPaymentPassActivatedWithUniqueID("P");
    EXPECT_EQ(startsIn("companion-P"), -1);
}

TEST_F(ReminderSchedulerTest, RemovalAndOfferDisplayedDropTheSetupReminderAndWithdrawBulletins) {
    // Both cards stay on the phone, so a setup reminder left behind would post an add within the
    // day.
    agent->phone = {"P", "Q"};
    scheduler->noteCompanionPaymentPassAddedWithUniqueID("P");
    scheduler->noteCompanionPaymentPassAddedWithUniqueID("Q");
    scheduler->noteCompanionPaymentPassActivatedWithUniqueID("P");
    scheduler->noteCompanionPaymentPassActivatedWithUniqueID("Q");
    scheduler->noteCompanionPaymentPassRemovedWithUniqueID("P");
    scheduler->noteOfferDisplayedForCompanionPaymentPassWithUniqueID("Q");
    scheduler->noteWatchPaymentPassNeedsVerificationWithUniqueID("W");
    scheduler->noteWatchPaymentPassRemovedWithUniqueID("W");
    EXPECT_TRUE(QAWBackgroundTaskCopyAllTasks(Scheduler::kClientName).empty());
    // Reaches the date of the later watch reminder, 86400 s, so a leftover task would have come
    // due by the check below.
    advance(86400);
    EXPECT_EQ(agent->calls, (std::vector<std::string>{"remove P", "remove Q", "remove W"}));
}

TEST_F(ReminderSchedulerTest, FiredRemindersAskTheDelegateAndAreNotRescheduled) {
    agent->phone = {"P", "Gone"};
    agent->unverified = {"W"};
    for (const char* id : {"P", "Gone", "Held"}) scheduler->noteCompanionPaymentPassAddedWithUniqueID(id);
    for (const char* id : {"P", "Gone", "Held"}) scheduler->noteCompanionPaymentPassActivatedWithUniqueID(id);
    scheduler->noteWatchPaymentPassNeedsVerificationWithUniqueID("W");
    scheduler->noteWatchPaymentPassNeedsVerificationWithUniqueID("V");  // verified meanwhile
    // The state changes only after scheduling. Had Held been on the watch at activation, its
    // reminder would have been dropped then and never come to fire.
    agent->phone.erase("Gone");
    agent->watch = {"Held"};
    // Brings the three companion reminders due; only P is by now on the phone and missing from the
    // watch.
    advance(300);
    EXPECT_EQ(agent->calls, std::vector<std::string>{"add P"});
    advance(86400);
    // W is still unverified both times, at 3600 s and 86400 s; V is in no set, so its two
    // reminders pass without a post.
    EXPECT_EQ(agent->calls, (std::vector<std::string>{"add P", "verify W", "verify W"}));
    EXPECT_TRUE(QAWBackgroundTaskCopyAllTasks(Scheduler::kClientName).empty());
}

TEST_F(ReminderSchedulerTest, HandlerDispatchesByPrefixAndIgnoresOtherNames) {
    agent->phone = {"X"};
    agent->unverified = {"X"};
    // The prefix must match from the first character and in case: 3rd-watch-X contains watch-X and
    // is still ignored. What follows the prefix is the pass ID.
    for (const char* name : {"companion-X", "watch-X", "2nd-watch-X", "3rd-watch-X", "X", "Companion-X"})
        scheduler->handleTaskWithName(name);
    EXPECT_EQ(agent->calls, (std::vector<std::string>{"add X", "verify X", "verify X"}));
}

TEST_F(ReminderSchedulerTest, RemindersOutliveTheSchedulerAndFireForTheNextOne) {
    agent->phone = {"P"};
    scheduler->noteCompanionPaymentPassAddedWithUniqueID("P");
    scheduler->noteCompanionPaymentPassActivatedWithUniqueID("P");
    scheduler.reset();
    // The reminder comes due with no scheduler to take it; it stays with the background tasks
    // until the next init, after which queued work delivers it.
    advance(300);
    EXPECT_TRUE(agent->calls.empty());
    scheduler = Scheduler::init(agent);
    runUntilIdle();
    EXPECT_EQ(agent->calls, std::vector<std::string>{"add P"});
}

}  // namespace
