/*
 * Exercises user alerts through both interfaces: a plain alert with a completion, and a
 * notification object that is waited on or given a handler. The test plays the user, either by
 * answering an alert by its index or by installing a responder that answers as alerts appear.
 * Completions and handlers arrive on the main queue, so each test calls runUntilIdle before it
 * checks them. Blocking waits go to a worker queue when the test itself must supply the answer.
 */
#include <gtest/gtest.h>

#include <optional>

#include "platform/dispatch/KQQueue.h"
#include "platform/launch/KQUserAlertTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class KQUserAlertTests : public KQTestEnvironment {};

TEST_F(KQUserAlertTests, WaitingAlertIsAnsweredOnTheMainQueue) {
    std::optional<KQUserAlertResponse> answer;
    bool onMain = false;
    KQUserAlert::displayAlert({"Header", "Message", "File", "Ignore"}, [&](KQUserAlertResponse r) {
        answer = r;
        onMain = KQQueue::current() == KQQueue::main();
    });
    // Running the queues shows the alert but does not answer it, so the completion stays uncalled
    // and the alert counts as pending.
    runUntilIdle();
    EXPECT_FALSE(answer);
    ASSERT_EQ(KQUserAlertTesting::pendingAlertCount(), 1u);
    EXPECT_EQ(KQUserAlertTesting::alerts()[0].alternateButtonTitle, "Ignore");
    KQUserAlertTesting::respond(0, KQUserAlertResponse::Alternate);
    EXPECT_FALSE(answer);  // not before the main queue runs
    runUntilIdle();
    EXPECT_EQ(answer, KQUserAlertResponse::Alternate);
    EXPECT_TRUE(onMain);
    EXPECT_EQ(KQUserAlertTesting::pendingAlertCount(), 0u);
}

TEST_F(KQUserAlertTests, ScriptedResponderAnswersAtOnce) {
    KQUserAlertTesting::setResponder([](const KQUserAlertRequest& r) -> std::optional<KQUserAlertResponse> {
        // Returning no value leaves the alert pending, just as if no responder were installed.
        if (r.header == "wait") return std::nullopt;
        return KQUserAlertResponse::Default;
    });
    int answered = 0;
    KQUserAlert::displayAlert({"go", "", "OK", ""}, [&](KQUserAlertResponse r) { answered += r == KQUserAlertResponse::Default; });
    KQUserAlert::displayAlert({"wait", "", "OK", ""}, [&](KQUserAlertResponse) { answered += 10; });
    runUntilIdle();
    // The sum tells the outcomes apart: 1 means that just the "go" alert was answered with
    // Default, while an answer to "wait" would add 10.
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(KQUserAlertTesting::pendingAlertCount(), 1u);
    // The alert list keeps answered alerts as well as waiting ones, so it holds 2 while one is
    // pending.
    EXPECT_EQ(KQUserAlertTesting::alerts().size(), 2u);
}

TEST_F(KQUserAlertTests, NotificationAlertsAreMadeFromADictionaryAndWaitedFor) {
    // Starting at -1 proves that a successful creation writes 0.
    int32_t error = -1;
    auto alert = KQUserNotification::create(0, 0,
                                            {{KQUserNotificationAlertHeaderKey, "Header"},
                                             {KQUserNotificationAlertMessageKey, "Message"},
                                             {KQUserNotificationDefaultButtonTitleKey, "Open"},
                                             {KQUserNotificationAlertTopMostKey, true},
                                             {KQUserNotificationKeepOnUnlockKey, true}},
                                            &error);
    ASSERT_TRUE(alert);
    EXPECT_EQ(error, 0);
    const auto shown = KQUserAlertTesting::alerts().at(0);
    EXPECT_EQ(shown.header, "Header");
    EXPECT_EQ(shown.defaultButtonTitle, "Open");
    // No alternate title was in the dictionary, and the missing key becomes an empty title.
    EXPECT_EQ(shown.alternateButtonTitle, "");
    EXPECT_TRUE(shown.topMost);
    EXPECT_TRUE(shown.keepOnUnlock);

    // The wait blocks a worker until the test answers.
    std::optional<std::pair<int32_t, uint32_t>> result;
    // receiveResponse holds its thread until an answer comes, so calling it on the test thread
    // would keep the test from reaching respond. The locals captured by reference stay alive
    // because the worker finishes before the test returns.
    KQQueue::global()->async([&] {
        uint32_t flags = 99;
        const int32_t code = alert->receiveResponse(0, &flags);
        result.emplace(code, flags);
    });
    runUntilIdle();
    EXPECT_FALSE(result);
    KQUserAlertTesting::respond(0, KQUserAlertResponse::Alternate);
    runUntilIdle();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->first, 0);
    // The mask picks the button out of the flags, and the alternate button is 1. The return code
    // is separate and is 0 for an answered wait.
    EXPECT_EQ(result->second & KQUserNotificationButtonMask, 1u);
    uint32_t flags = 0;
    EXPECT_NE(alert->receiveResponse(0, &flags), 0);  // answered once

    // Scripted answers, a wait that times out, and the injected failures.
    KQUserAlertTesting::setResponder([](const KQUserAlertRequest&) { return KQUserAlertResponse::Default; });
    auto answered = KQUserNotification::create(0, 0, {}, &error);
    EXPECT_EQ(answered->receiveResponse(0, &flags), 0);
    EXPECT_EQ(flags, 0u);
    // The responder must go before the next creation, or that notification would be answered and
    // the timed wait could not run out.
    KQUserAlertTesting::setResponder(nullptr);
    auto unanswered = KQUserNotification::create(0, 0, {}, &error);
    EXPECT_EQ(unanswered->receiveResponse(5, &flags), KQUserNotificationWaitTimedOut);
    // The injected code comes back from the wait itself. Without it, a timeout of 0 would wait
    // here for an answer that nobody gives.
    KQUserAlertTesting::failNextWait(7);
    EXPECT_EQ(unanswered->receiveResponse(0, &flags), 7);
    // A failed creation returns no object and reports the injected code through the error
    // argument.
    KQUserAlertTesting::failNextCreation(5);
    EXPECT_FALSE(KQUserNotification::create(0, 0, {}, &error));
    EXPECT_EQ(error, 5);
}

}  // namespace

// The answers vector is shared by three notifications and grows across them: {0} after the first,
// {0, 3} after the second, and still two entries after the cancelled third.
TEST_F(KQUserAlertTests, ANotificationAnswersItsHandlerOnTheMainQueueOnceOrNeverOnceCancelled) {
    int32_t error = -1;
    auto alert = KQUserNotification::create(0, KQUserNotificationCautionAlertLevel,
                                            {{KQUserNotificationAlertHeaderKey, "Header"}}, &error);
    ASSERT_TRUE(alert);
    EXPECT_EQ(KQUserAlertTesting::alerts().at(0).level, 2);
    std::vector<uint32_t> answers;
    bool onMain = false;
    alert->setResponseHandler([&](uint32_t flags) {
        answers.push_back(flags);
        onMain = KQQueue::main()->isCurrent();
    });
    KQUserAlertTesting::respond(0, KQUserAlertResponse::Default);
    KQUserAlertTesting::respond(0, KQUserAlertResponse::Alternate);  // nothing waits any more
    runUntilIdle();
    EXPECT_EQ(answers, std::vector<uint32_t>{0});
    EXPECT_TRUE(onMain);

    // Answered before the handler came: it hears the answer at once.
    KQUserAlertTesting::setResponder([](const KQUserAlertRequest&) { return KQUserAlertResponse::Cancel; });
    // The responder answers during creation, before a handler exists, so the answer has to be kept
    // until setResponseHandler is called. Cancel arrives as 3.
    auto early = KQUserNotification::create(0, 0, {}, &error);
    early->setResponseHandler([&](uint32_t flags) { answers.push_back(flags); });
    runUntilIdle();
    EXPECT_EQ(answers, (std::vector<uint32_t>{0, 3}));
    KQUserAlertTesting::setResponder(nullptr);

    auto cancelled = KQUserNotification::create(0, 0, {}, &error);
    cancelled->setResponseHandler([&](uint32_t flags) { answers.push_back(flags); });
    EXPECT_EQ(KQUserAlertTesting::pendingAlertCount(), 1u);
    cancelled->cancel();
    // Cancelling takes the alert off the pending count at once, before the queues run. The run
    // that follows shows that no late call reaches the handler.
    EXPECT_EQ(KQUserAlertTesting::pendingAlertCount(), 0u);
    runUntilIdle();
    EXPECT_EQ(answers.size(), 2u);
}
