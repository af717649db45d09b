// The sharing alerts: the friend limit, presenting over the root, and the
// competition request's accept flow.

#include <gtest/gtest.h>

#include "fitness/sharing/SharingAlerts.h"
#include "fitness/tests/FitnessTestBundle.h"
#include "platform/fs/KQRoot.h"
#include "platform/kits/sharing/KSConstants.h"
#include "platform/kits/sharing/KSTesting.h"
#include "platform/stores/health/XJFrameworkStrings.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXTestDriver.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// A framework bundle at a system path under the root, with its English "Localizable" table.
bool installBundle(const std::string& systemPath, const KQDictionary& strings) {
    const std::string path = KQRoot::resolve(systemPath);
    if (!KQFileManager::defaultManager()->createDirectoryAtPath(path + "/en.lang", true, {})) return false;
    if (!KQPlist::write(KQValue(KQDictionary{{KQBundleIdentifierKey, "com.orvane.test"}}), path + "/Bundle.plist")) return false;
    return KQPlist::write(KQValue(strings), path + "/en.lang/Localizable.strings");
}

class SharingAlertsTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        ASSERT_TRUE(installFitnessTestBundle(root(), {{"Localizable", KQDictionary{}}}));
        window->setRootViewController(rootController);
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        KQBundle::setMainBundle(nullptr);
        KQTestEnvironment::TearDown();
    }
    std::shared_ptr<UXAlertController> presentedBy(const std::shared_ptr<UXViewController>& controller) const {
        return std::dynamic_pointer_cast<UXAlertController>(controller->presentedViewController());
    }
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

TEST_F(SharingAlertsTest, FriendLimitShowsTheMaximumAsAPlainInteger) {
    ASSERT_TRUE(installBundle(XJFrameworkBundlePath, KQDictionary{{"ACTIVITY_SHARING_FRIEND_LIMIT_MESSAGE_BODY", "At most %ld friends."}}));
    auto alert = FriendLimitAlert();
    EXPECT_EQ(alert->message(), "At most " + std::to_string(kKSMaxNumberOfFriends) + " friends.");
    ASSERT_EQ(alert->actions().size(), 1u);
    EXPECT_EQ(alert->actions()[0]->title(), "OK");
}

TEST_F(SharingAlertsTest, AcceptIsPreferredShowsTheConfirmationAtOnceAndAFailureAfterIt) {
    ASSERT_TRUE(installBundle(KinloopBundlePath, KQDictionary{{"COMPETITION_RECEIVED_NOTIFICATION_ACCEPT_ACTION_1", "Accept"},
                                                              {"COMPETITION_RECEIVED_NOTIFICATION_ACCEPT_ACTION_2", "Accept!"}}));
    KSTesting::scriptAnswer("acceptCompetitionRequestFromFriendWithUUID:completion:", {.outcome = KSTesting::Outcome::Failure});
    PresentCompetitionRequestAlert(rootController, ann, friendManager);
    auto request = presentedBy(rootController);
    ASSERT_TRUE(request);
    ASSERT_EQ(request->actions().size(), 3u);
    EXPECT_EQ(request->actions()[0]->title(), "SHARING_CANCEL");
    const std::string acceptTitle = request->actions()[1]->title();
    EXPECT_TRUE(acceptTitle == "Accept" || acceptTitle == "Accept!") << acceptTitle;
    EXPECT_EQ(request->preferredAction(), request->actions()[1]);
    EXPECT_EQ(request->actions()[2]->title(), ann->ks_competitionLearnMorePopupAction());

    ASSERT_TRUE(UXTestDriver::tapAlertAction(*request, acceptTitle));
    auto confirmation = presentedBy(rootController);
    ASSERT_TRUE(confirmation);
    EXPECT_EQ(confirmation->title(), ann->ks_competitionAcceptConfirmationTitle());
    runUntilIdle();
    auto failure = presentedBy(confirmation);
    ASSERT_TRUE(failure) << "the failure comes over the confirmation";
    EXPECT_EQ(failure->title(), "COMPETITION_ERROR_TITLE");
    EXPECT_EQ(failure->message(), ann->ks_competitionAcceptErrorMessage());
    EXPECT_EQ(acceptCalls(), std::vector<std::string>{ann->UUID().UUIDString()});
    bool logged = false;
    for (const auto& line : log().lines())
        logged = logged || (line.fullText.rfind("Accepting competition request from friend: " + ann->UUID().UUIDString() + "{public}@ - ", 0) == 0 &&
                            line.publicText.size() > 12 && line.publicText.substr(line.publicText.size() - 12) == " - <private>");
    EXPECT_TRUE(logged);
}

TEST_F(SharingAlertsTest, HiddenDataAsksFirstAndItsCancelOrLearnMoreAcceptsNothing) {
    auto hiding = KSFriend::friendWithValues({.displayName = "Bo", .canSeeMyActivityData = false});
    PresentCompetitionRequestAlert(rootController, hiding, friendManager);
    auto request = presentedBy(rootController);
    ASSERT_TRUE(UXTestDriver::tapAlertAction(*request, request->actions()[1]->title()));
    auto unhide = presentedBy(rootController);
    ASSERT_TRUE(unhide);
    EXPECT_EQ(unhide->actions()[1]->title(), "COMPETITION_RECEIVED_NOTIFICATION_ACCEPT_ACTION_HIDING");
    EXPECT_EQ(unhide->preferredAction(), nullptr);
    ASSERT_TRUE(UXTestDriver::tapAlertAction(*unhide, "SHARING_CANCEL"));
    runUntilIdle();

    PresentCompetitionRequestAlert(rootController, hiding, friendManager);
    request = presentedBy(rootController);
    ASSERT_TRUE(UXTestDriver::tapAlertAction(*request, hiding->ks_competitionLearnMorePopupAction()));
    auto more = presentedBy(rootController);
    ASSERT_TRUE(more);
    EXPECT_EQ(more->title(), hiding->ks_competitionLearnMoreTitle());
    ASSERT_TRUE(UXTestDriver::tapAlertAction(*more, "SHARING_CANCEL"));
    runUntilIdle();
    EXPECT_TRUE(acceptCalls().empty());
    EXPECT_TRUE(KSTesting::analyticsReports().empty());
}

TEST_F(SharingAlertsTest, OverTheRootGoesAboveWhatIsAlreadyPresented) {
    auto inbox = UXViewController::init();
    rootController->presentViewControllerAnimatedCompletion(inbox, false, {});
    auto confirmation = UXAlertController::alertControllerWithTitleMessagePreferredStyle("done", std::nullopt, UXAlertControllerStyle::Alert);
    PresentAlertOverRootViewController(confirmation);
    EXPECT_EQ(inbox->presentedViewController(), confirmation) << "one level up from the root";
    auto failure = UXAlertController::alertControllerWithTitleMessagePreferredStyle("failed", std::nullopt, UXAlertControllerStyle::Alert);
    PresentAlertOverRootViewController(failure);
    EXPECT_EQ(confirmation->presentedViewController(), failure) << "not lost on a controller that already presents";
}

}  // namespace
