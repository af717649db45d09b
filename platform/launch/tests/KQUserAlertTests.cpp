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
        if (r.header == "wait") return std::nullopt;
        return KQUserAlertResponse::Default;
    });
    int answered = 0;
    KQUserAlert::displayAlert({"go", "", "OK", ""}, [&](KQUserAlertResponse r) { answered += r == KQUserAlertResponse::Default; });
    KQUserAlert::displayAlert({"wait", "", "OK", ""}, [&](KQUserAlertResponse) { answered += 10; });
    runUntilIdle();
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(KQUserAlertTesting::pendingAlertCount(), 1u);
    EXPECT_EQ(KQUserAlertTesting::alerts().size(), 2u);
}

}  // namespace
