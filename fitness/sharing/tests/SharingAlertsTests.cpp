// The sharing alerts: the friend limit, presenting over the root, and the
// competition request's accept flow.

#include <gtest/gtest.h>

#include "fitness/sharing/SharingAlerts.h"
#include "fitness/sharing/tests/SharingTestEnvironment.h"
#include "platform/kits/sharing/KSConstants.h"
#include "platform/kits/sharing/KSTesting.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXTestDriver.h"

namespace {

// Builds a visible window over rootController on top of the shared environment. The members below
// are initialised when the fixture is constructed, so the window, the friend manager and Ann exist
// before SetUp runs.
class SharingAlertsTest : public SharingTestEnvironment {
protected:
    // The base runs first because it installs the bundles the alert texts come from. The window
    // then needs its root and key status, since PresentAlertOverRootViewController is given no
    // controller to start from.
    void SetUp() override {
        SharingTestEnvironment::SetUp();
        window->setRootViewController(rootController);
        window->makeKeyAndVisible();
    }
    // Null means either that nothing is presented or that what is presented is not an alert.
    std::shared_ptr<UXAlertController> presentedBy(const std::shared_ptr<UXViewController>& controller) const {
        return std::dynamic_pointer_cast<UXAlertController>(controller->presentedViewController());
    }
    // Picks the accept requests out of the recorded client calls and keeps their arguments in
    // recorded order, so a test can check both how many were sent and for which friend.
    std::vector<std::string> acceptCalls() const {
        std::vector<std::string> calls;
        for (const auto& c : KSTesting::clientCalls())
            if (c.operation == "acceptCompetitionRequestFromFriendWithUUID:completion:") calls.push_back(c.argument);
        return calls;
    }
    std::shared_ptr<UXViewController> rootController = UXViewController::init();
    std::shared_ptr<UXWindow> window = UXWindow::init();
    std::shared_ptr<QYFriendManager> friendManager = QYFriendManager::initWithClient(KSClient::initWithHealthStore(nullptr));
    KSFriendRef ann = KSFriend::friendWithValues({.displayName = "Ann"});
};

// std::to_string adds no grouping, so a limit of 1000 would have to read "1000" and not "1,000".
TEST_F(SharingAlertsTest, FriendLimitShowsTheMaximumAsAPlainInteger) {
    auto alert = FriendLimitAlert();
    EXPECT_EQ(alert->title(), "Friend Limit Reached");
    EXPECT_EQ(alert->message(), "You can share activity with up to " + std::to_string(kKSMaxNumberOfFriends) + " friends.");
    ASSERT_EQ(alert->actions().size(), 1u);
    EXPECT_EQ(alert->actions()[0]->title(), "OK");
}

TEST_F(SharingAlertsTest, AcceptIsPreferredShowsTheConfirmationAtOnceAndAFailureAfterIt) {
    // The failure is scripted before the alert goes up, so that it is in place when the tap sends
    // the request.
    KSTesting::scriptAnswer("acceptCompetitionRequestFromFriendWithUUID:completion:", {.outcome = KSTesting::Outcome::Failure});
    PresentCompetitionRequestAlert(rootController, ann, friendManager);
    auto request = presentedBy(rootController);
    ASSERT_TRUE(request);
    ASSERT_EQ(request->actions().size(), 3u);
    EXPECT_EQ(request->actions()[0]->title(), "Cancel");
    // The accept title comes in several variants, so the test reads the one shown and reuses it
    // for the tap.
    const std::string acceptTitle = request->actions()[1]->title();
    EXPECT_TRUE(acceptTitle == "Accept" || acceptTitle == "Accept Challenge" || acceptTitle == "Accept Invitation")
        << acceptTitle << ": one of the numbered variants, never the unhide confirmation's";
    EXPECT_EQ(request->preferredAction(), request->actions()[1]);
    EXPECT_EQ(request->actions()[2]->title(), ann->ks_competitionLearnMorePopupAction());

    ASSERT_TRUE(UXTestDriver::tapAlertAction(*request, acceptTitle));
    // Looked up before the queues are drained: the confirmation has to replace the request without
    // waiting for the client's answer.
    auto confirmation = presentedBy(rootController);
    ASSERT_TRUE(confirmation);
    EXPECT_EQ(confirmation->title(), ann->ks_competitionAcceptConfirmationTitle());
    // The scripted failure is delivered here, while the confirmation is still up, which is why the
    // next lookup starts from the confirmation and not from the root.
    runUntilIdle();
    auto failure = presentedBy(confirmation);
    ASSERT_TRUE(failure) << "the failure comes over the confirmation";
    EXPECT_EQ(failure->title(), "Competition Unavailable");
    EXPECT_EQ(failure->message(), ann->ks_competitionAcceptErrorMessage());
    EXPECT_EQ(acceptCalls(), std::vector<std::string>{ann->UUID().UUIDString()});
    bool logged = false;
    // rfind with position 0 is a prefix test. The suffix " - <private>" is 12 characters long, and
    // the size check keeps the subtraction from wrapping on shorter lines.
    for (const auto& line : log().lines())
        logged = logged || (line.fullText.rfind("Accepting competition request from friend: " + ann->UUID().UUIDString() + "{public}@ - ", 0) == 0 &&
                            line.publicText.size() > 12 && line.publicText.substr(line.publicText.size() - 12) == " - <private>");
    EXPECT_TRUE(logged);
}

TEST_F(SharingAlertsTest, HiddenDataAsksFirstAndItsCancelOrLearnMoreAcceptsNothing) {
    // Bo can't see the user's activity, which puts the unhide question between the accept tap and
    // the request.
    auto hiding = KSFriend::friendWithValues({.displayName = "Bo", .canSeeMyActivityData = false});
    PresentCompetitionRequestAlert(rootController, hiding, friendManager);
    auto request = presentedBy(rootController);
    ASSERT_TRUE(UXTestDriver::tapAlertAction(*request, request->actions()[1]->title()));
    auto unhide = presentedBy(rootController);
    ASSERT_TRUE(unhide);
    EXPECT_EQ(unhide->message(), "To compete, Bo needs to see your activity again.");
    EXPECT_EQ(unhide->actions()[1]->title(), "Show My Activity and Accept");
    EXPECT_EQ(unhide->preferredAction(), nullptr);
    ASSERT_TRUE(UXTestDriver::tapAlertAction(*unhide, "Cancel"));
    // Draining the queues gives any accept call time to be recorded before the final checks. The
    // second round then starts from the root again.
    runUntilIdle();

    PresentCompetitionRequestAlert(rootController, hiding, friendManager);
    request = presentedBy(rootController);
    ASSERT_TRUE(UXTestDriver::tapAlertAction(*request, hiding->ks_competitionLearnMorePopupAction()));
    auto more = presentedBy(rootController);
    ASSERT_TRUE(more);
    EXPECT_EQ(more->title(), hiding->ks_competitionLearnMoreTitle());
    ASSERT_TRUE(UXTestDriver::tapAlertAction(*more, "Cancel"));
    runUntilIdle();
    // Covers both rounds, the cancelled unhide question and the cancelled explanation.
    EXPECT_TRUE(acceptCalls().empty());
    EXPECT_TRUE(KSTesting::analyticsReports().empty());
}

TEST_F(SharingAlertsTest, OverTheRootGoesAboveWhatIsAlreadyPresented) {
    auto inbox = UXViewController::init();
    // Occupies the root, so the next alert has to find the end of the presentation chain.
    rootController->presentViewControllerAnimatedCompletion(inbox, false, {});
    auto confirmation = UXAlertController::alertControllerWithTitleMessagePreferredStyle("done", std::nullopt, UXAlertControllerStyle::Alert);
    PresentAlertOverRootViewController(confirmation);
    EXPECT_EQ(inbox->presentedViewController(), confirmation) << "one level up from the root";
    auto failure = UXAlertController::alertControllerWithTitleMessagePreferredStyle("failed", std::nullopt, UXAlertControllerStyle::Alert);
    // The chain is now root, inbox, confirmation, so this alert belongs two levels above the root.
    PresentAlertOverRootViewController(failure);
    EXPECT_EQ(confirmation->presentedViewController(), failure) << "not lost on a controller that already presents";
}

}  // namespace
