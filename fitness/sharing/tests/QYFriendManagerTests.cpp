// The friend manager: every action reaches the sharing client by the
// friend's UUID string with its completion untouched; an address-less
// invitation is refused; competition answers are reported at once.

#include <gtest/gtest.h>

#include "fitness/sharing/QYFriendManager.h"
#include "platform/kits/sharing/KSConstants.h"
#include "platform/kits/sharing/KSTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// GoogleTest builds a new fixture object for each test, so the manager and the friend are never
// shared between tests. The call journal and the scripted answers sit behind static KSTesting
// functions instead, so a test that expects an exact journal size needs the journal empty when it
// starts.
class FriendManagerTest : public KQTestEnvironment {
protected:
    std::shared_ptr<QYFriendManager> manager = QYFriendManager::initWithClient(KSClient::initWithHealthStore(nullptr));
    // The record is given no UUID of its own, so the checks read it back through record->UUID()
    // instead of comparing with a literal.
    KSFriendRef record = KSFriend::friendWithValues({.displayName = "Ann"});
};

TEST_F(FriendManagerTest, EachActionCallsItsClientOperationWithTheUUIDStringAndPassesTheCompletionOn) {
    auto queue = KQQueue::serial("test.client");
    // Completions arrive on a named queue so that each one can tell where it ran. A manager that
    // moved the answer to another queue would produce "elsewhere" below.
    KSTesting::setCompletionQueue(queue);
    // One operation is made to fail so that both values of success travel through the manager. If
    // all succeeded, a manager that reported a constant true would pass.
    KSTesting::scriptAnswer("removeFriendWithUUID:completion:", {.outcome = KSTesting::Outcome::Failure});
    using Action = std::function<void(KSClientCompletion)>;
    // One row holds the action, the client operation it must reach and the extra argument as the
    // journal writes it: a flag appears as "0" or "1", and an action without one leaves the text
    // empty.
    struct Case {
        Action act;
        const char* operation;
        const char* detail;
    };
    // The order of the rows matters. The journal and the answers are compared with them by index,
    // and the last loop expects the failure at index 2, which is the removal.
    const Case cases[] = {
        {[&](auto c) { manager->setActivityDataVisibleToFriendCompletion(false, *record, c); }, "setActivityDataVisible:toFriendWithUUID:completion:", "0"},
        {[&](auto c) { manager->setMuteEnabledForFriendCompletion(true, *record, c); }, "setMuteEnabled:forFriendWithUUID:completion:", "1"},
        {[&](auto c) { manager->removeFriendCompletion(*record, c); }, "removeFriendWithUUID:completion:", ""},
        {[&](auto c) { manager->acceptInvitationFromFriendCompletion(*record, c); }, "acceptInviteRequestFromFriendWithUUID:completion:", ""},
        {[&](auto c) { manager->ignoreInvitationFromFriendCompletion(*record, c); }, "ignoreInviteRequestFromFriendWithUUID:completion:", ""},
        {[&](auto c) { manager->withdrawInvitationToFriendCompletion(*record, c); }, "sendWithdrawInviteRequestToFriendWithUUID:completion:", ""},
        {[&](auto c) { manager->sendCompetitionRequestToFriendCompletion(*record, c); }, "sendCompetitionRequestToFriendWithUUID:completion:", ""},
        {[&](auto c) { manager->acceptCompetitionRequestFromFriendCompletion(*record, c); }, "acceptCompetitionRequestFromFriendWithUUID:completion:", ""},
        {[&](auto c) { manager->ignoreCompetitionRequestFromFriendCompletion(*record, c); }, "ignoreCompetitionRequestFromFriendWithUUID:completion:", ""},
    };
    // The completions capture this vector by reference, so runUntilIdle must deliver them all
    // while it is still in scope.
    std::vector<std::string> answers;
    for (const auto& c : cases)
        c.act([&, name = std::string(c.operation)](bool success, KQErrorRef) {
            // The failing row, for example, yields "removeFriendWithUUID:completion: no on client
            // queue".
            answers.push_back(name + (success ? " yes" : " no") + (queue->isCurrent() ? " on client queue" : " elsewhere"));
        });
    // An empty completion stays empty.
    manager->removeFriendCompletion(*record, {});
    runUntilIdle();

    auto calls = KSTesting::clientCalls();
    // Nine rows and the one removal without a completion make ten calls. This is an ASSERT because
    // the loop below indexes calls without a check of its own.
    ASSERT_EQ(calls.size(), std::size(cases) + 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(calls[i].operation, cases[i].operation);
        EXPECT_EQ(calls[i].argument, record->UUID().UUIDString());
        EXPECT_EQ(calls[i].detail, cases[i].detail);
        EXPECT_TRUE(calls[i].hadCompletion);
    }
    // The last journal entry is the removal with the empty completion. Had the manager wrapped it
    // in a lambda of its own, the client would have seen a completion here.
    EXPECT_FALSE(calls.back().hadCompletion);
    // Ten calls but nine answers, since the call without a completion has nobody to tell.
    ASSERT_EQ(answers.size(), std::size(cases));
    for (size_t i = 0; i < answers.size(); ++i)
        EXPECT_EQ(answers[i], std::string(cases[i].operation) + (i == 2 ? " no" : " yes") + " on client queue");
}

TEST_F(FriendManagerTest, InvitationsGoToTheAddressAndAnAddresslessOneIsRefusedAtOnce) {
    // This invitation has an address and is the one of the three that must show up in the journal
    // at the end.
    manager->sendInviteToRecipientCallerIDServiceIdentifierWithCompletion(
        *MXComposeRecipient::initWithContactAddressKind(nullptr, "ann@example.com", MXComposeRecipientKind::EmailAddress), "me@example.com",
        kKSNimbrelServiceIdentifier, [](bool, KQErrorRef) {});
    int calls = 0;
    // It starts as true so that the false checked below must have been written by the completion.
    bool success = true;
    KQErrorRef error;
    manager->sendInviteToRecipientCallerIDServiceIdentifierWithCompletion(
        *MXComposeRecipient::initWithContactAddressKind(nullptr, "", MXComposeRecipientKind::Text), "me@example.com",
        kKSNimbrelServiceIdentifier, [&](bool s, KQErrorRef e) {
            ++calls;
            success = s;
            error = e;
        });
    // The check comes before runUntilIdle, so a completion that was merely queued would leave the
    // count at 0 and fail.
    EXPECT_EQ(calls, 1);  // before the call returned
    EXPECT_FALSE(success);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), kKSDomain);
    EXPECT_EQ(error->code(), 0);
    // The lines are taken before the third invitation, so the count of one belongs to the second
    // alone.
    auto errors = log().linesAtLevel(KQLogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].fullText, "No valid address, cannot send invitation");
    // Also without a completion, nothing reaches the client.
    manager->sendInviteToRecipientCallerIDServiceIdentifierWithCompletion(
        *MXComposeRecipient::initWithContactAddressKind(nullptr, "", MXComposeRecipientKind::Text), "", kKSNimbrelServiceIdentifier, {});
    // Draining the queues gives a late client call or a second completion the chance to appear
    // before the final counts are checked.
    runUntilIdle();
    EXPECT_EQ(calls, 1);
    auto journal = KSTesting::clientCalls();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].argument, "ann@example.com");
    // The journal joins the caller ID and the service identifier with one space.
    EXPECT_EQ(journal[0].detail, std::string("me@example.com ") + kKSNimbrelServiceIdentifier);
}

TEST_F(FriendManagerTest, CompetitionAnswersAreReportedWhenIssuedWhateverTheOutcome) {
    // The acceptance is made to end in an error, which shows that the report does not depend on
    // how the request turns out.
    KSTesting::scriptAnswer("acceptCompetitionRequestFromFriendWithUUID:completion:", {.outcome = KSTesting::Outcome::Error});
    bool answered = false;
    manager->acceptCompetitionRequestFromFriendCompletion(*record, [&](bool, KQErrorRef) { answered = true; });
    // The completion has not run yet while the next line already finds the report, so the report
    // is made during the call itself.
    EXPECT_FALSE(answered);
    EXPECT_EQ(KSTesting::analyticsReports(), (std::vector<KSTesting::AnalyticsReport>{{"accept", 2}}));
    // Empty completions here show that a report does not need one either.
    manager->ignoreCompetitionRequestFromFriendCompletion(*record, {});
    manager->sendCompetitionRequestToFriendCompletion(*record, {});
    runUntilIdle();
    EXPECT_TRUE(answered);
    // Reports pile up in the order the actions were issued, and neither the error nor its late
    // completion adds another.
    EXPECT_EQ(KSTesting::analyticsReports(), (std::vector<KSTesting::AnalyticsReport>{{"accept", 2}, {"ignore", 2}, {"send", 2}}));
}

TEST_F(FriendManagerTest, AccountStatusPassesThrough) {
    struct Answer {
        bool active, success;
        bool failed;
    };
    // The client's value and its outcome reach the caller each as they were, neither forced nor dropped.
    for (const Answer& c : {Answer{true, true, false}, Answer{false, true, false}, Answer{false, false, true}}) {
        // The journal keeps growing through the rounds of the loop, so each round measures from
        // its own starting size.
        const size_t before = KSTesting::clientCalls().size();
        // The script is set anew in each round: a failed row asks for an error and the others
        // supply the value to return.
        if (c.failed) KSTesting::scriptAnswer("cirrockAccountStatusWithCompletion:", {.outcome = KSTesting::Outcome::Error});
        else KSTesting::scriptAnswer("cirrockAccountStatusWithCompletion:", {.value = c.active});
        // An empty optional means the completion never ran, which a plain tuple of false values
        // could not tell apart from a real answer.
        std::optional<std::tuple<bool, bool, bool>> got;
        manager->cirrockAccountStatusWithCompletion([&](bool a, bool success, KQErrorRef error) { got = std::tuple{a, success, error != nullptr}; });
        runUntilIdle();
        ASSERT_TRUE(got) << c.active << c.failed;
        // The second row expects {false, true, false}: the query worked and the account is
        // inactive. The third expects {false, false, true}, so an inactive account and a failed
        // query stay distinct.
        EXPECT_EQ(*got, (std::tuple{c.active, c.success, c.failed})) << c.active << c.failed;
        ASSERT_EQ(KSTesting::clientCalls().size(), before + 1);
        EXPECT_EQ(KSTesting::clientCalls().back().operation, "cirrockAccountStatusWithCompletion:");
    }
}

}  // namespace
