// The two health-records policies inside a launched app: whether a
// health-records notification shows while the app is in front, the records
// page a tap opens, and the authorization-settings activity's chain.

#include <gtest/gtest.h>

#include "health/Clinical/QVClinicalUserActivityPolicy.h"
#include "health/Notifications/QVHealthRecordsNotificationPolicy.h"
#include "health/QVAppDelegate.h"
#include "health/QVAppStandIns.h"
#include "health/QVProfile.h"
#include "health/QVTabBarController.h"
#include "health/Utilities/QVUtilities.h"
#include "health/ViewControllers/Clinical/QVMedicalRecordCategoryViewController.h"
#include "health/ViewControllers/ZeroruZata/QVZeroruZataViewController.h"
#include "platform/core/KQException.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/device/KQHealthDataSubmission.h"
#include "platform/intl/KQLocale.h"
#include "platform/launch/KQApplicationTesting.h"
#include "platform/log/KQLogTesting.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/stores/health/XJAuthorization.h"
#include "platform/stores/health/XJBehavior.h"
#include "platform/stores/health/XJHealthApp.h"
#include "platform/stores/health/XJHealthAppRecordsActivities.h"
#include "platform/stores/health/XJHealthRecordsStoreTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXTabBarController.h"

namespace {

// Launches a whole app delegate and then asks the two policies what they decide in different
// states of the tab bar and the Data tab's navigation stack. The notification policy's answer
// depends on which tab is selected and which category page is open, so tests first move the app
// into a state and then present or tap a notification. The activity policy turns a user activity
// into a chain of steps, which is checked as data and then by restoring it through the app.
// Captured log lines show which branch was taken where the answer alone does not.
class QVHealthRecordsPoliciesTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        // The account, the capability and both settings are in place before the launch, so that
        // the app already finds them while it starts.
        XJHealthRecordsStoreTesting::seedAccount(XJHealthRecordsStoreTesting::account("Clinic"));
        KQDeviceTesting::setCapability("telephony", true);
        KQUserDefaults::standardUserDefaults()->setObjectForKey(KQValue(true), kXJInternalSettingsKeyCompletePathmate);
        KQSetHealthDataSubmissionAllowed(*KQDeviceManagement::sharedConnection(), true);
        delegate = QVAppDelegate::init();
        // Set before the launch call, so code that asks the shared application for its delegate
        // during the launch gets this one.
        UXApplication::sharedApplication()->setDelegate(delegate);
        ASSERT_TRUE(delegate->applicationWillFinishLaunchingWithOptions(*UXApplication::sharedApplication(), {}));
        runUntilIdle();
        // Keeps each launched delegate until the process ends. The vector is allocated and never
        // deleted, so no delegate is destroyed between tests or by static destruction at exit.
        static auto* forLife = new std::vector<std::shared_ptr<QVAppDelegate>>();
        forLife->push_back(delegate);
        // Made by name, as a policy of the launched app's own profile. The cast gives null if the
        // name yields another class, and the assertion then stops the test.
        policy = std::dynamic_pointer_cast<QVHealthRecordsNotificationPolicy>(QVMakeNamed("QVHealthRecordsNotificationPolicy", delegate->profile()));
        ASSERT_TRUE(policy);
    }
    static UXNotification notification(std::optional<int64_t> domain) {
        UXNotification n;
        n.identifier = "n1";
        n.content.title = "SOS";
        // Without a domain the key is left out and not set to 0, because 0 is a domain of its own.
        if (domain) n.content.userInfo.set(kXJNotificationsDomainKey, KQValue(*domain));
        return n;
    }
    UXNotificationPresentationOptions presented(std::optional<int64_t> domain) {
        std::vector<UXNotificationPresentationOptions> answers;
        EXPECT_TRUE(policy->userNotificationCenterWillPresentNotificationWithCompletionHandler(
            *UXUserNotificationCenter::currentNotificationCenter(), notification(domain), [&](auto options) { answers.push_back(options); }));
        // The handler has to be called once and before the policy returns, since the answers are
        // read straight away. 99 is neither of the expected answers 0 and 7, so a handler that was
        // not called fails the caller's comparison too.
        EXPECT_EQ(answers.size(), 1u);
        return answers.empty() ? 99 : answers[0];
    }
    void selectTab(QVTabIdentifier tab) {
        auto tabs = delegate->tabBarController();
        // A tab's identifier is not its position, so the index is looked up first.
        tabs->setSelectedViewController(tabs->viewControllers().at(QVIndexForTab(tab)));
    }
    std::shared_ptr<UXNavigationController> dataNavigation() const { return delegate->zeroruZataViewController()->navigationController(); }
    // The Data tab opens a category as a tap would.
    void openCategory(int64_t id) {
        auto root = kq::as<QVZeroruZataViewController>(delegate->zeroruZataViewController());
        root->applyTransitionActivity({{QVHealthPushCategoryActivityKey, id}});
        runUntilIdle();
    }
    std::shared_ptr<QVAppDelegate> delegate;
    std::shared_ptr<QVHealthRecordsNotificationPolicy> policy;
};

TEST_F(QVHealthRecordsPoliciesTest, ARecordsNotificationHidesOnlyWhileTheDataTabShowsTheRecordsCategory) {
    // The notification is hidden, answer 0, only when the Data tab is selected and category 9 is
    // open in it. Each following step changes one of these conditions and expects 7 whenever
    // either fails.
    selectTab(2);
    EXPECT_EQ(presented(3), 7u);
    selectTab(0);
    EXPECT_EQ(presented(3), 7u) << "no category shown";
    openCategory(9);
    EXPECT_EQ(presented(3), 0u);
    // Category 9 stays open in the Data tab behind this one, so the selected tab alone changes the
    // answer.
    selectTab(2);
    EXPECT_EQ(presented(3), 7u) << "another tab";
    selectTab(0);
    // Goes back to the root first, so that category 1 is opened without the page of category 9
    // still in the stack.
    dataNavigation()->popToRootViewControllerAnimated(false);
    runUntilIdle();
    openCategory(1);
    EXPECT_EQ(presented(3), 7u) << "another category";

    // Starts only here, so the last error line is the one written for domain 0. That notification
    // is still shown, but as one the policy does not handle.
    KQLogCapture log;
    EXPECT_EQ(presented(0), 7u);
    ASSERT_FALSE(log.linesAtLevel(KQLogLevel::Error).empty());
    // The line names the policy, the domain and the notification itself (its identifier and content).
    const auto line = log.linesAtLevel(KQLogLevel::Error).back().fullText;
    // A match at position 0 means that the line starts with this text. The comparison ends after
    // the class name, since what follows it may differ from run to run.
    EXPECT_EQ(line.rfind("Notification policy <QVHealthRecordsNotificationPolicy", 0), 0u) << line;
    EXPECT_NE(line.find("received unhandled notification from domain EmergencySOS: <UXNotification identifier: n1,"), std::string::npos) << line;
    EXPECT_NE(line.find("title: SOS"), std::string::npos) << line;
}

TEST_F(QVHealthRecordsPoliciesTest, ADataTabOfAnotherShapeIsLoggedAndTheNotificationShown) {
    auto tabs = delegate->tabBarController();
    auto controllers = tabs->viewControllers();
    // A plain view controller takes the place of the Data tab's navigation. The changed list has
    // to be set again as a whole, and the tab is selected afterwards so that the new controller is
    // the one in front.
    controllers.at(QVIndexForTab(0)) = UXViewController::init();
    tabs->setViewControllersAnimated(controllers, false);
    selectTab(0);
    KQLogCapture log;
    // When the policy cannot tell what the tab shows, it shows the notification instead of hiding
    // it.
    EXPECT_EQ(presented(3), 7u);
    bool logged = false;
    for (const auto& line : log.linesAtLevel(KQLogLevel::Error))
        logged |= line.fullText.find("failed to obtain a reference to the Rivora Data view controller") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(QVHealthRecordsPoliciesTest, TappingARecordsNotificationOpensTheRecordsPageFromTheDataTabRoot) {
    // Another category is open in the Data tab and another tab is in front, so the tap has to
    // switch tabs as well as replace the open page.
    openCategory(1);
    selectTab(2);
    int completions = 0;
    UXNotificationResponse response{notification(3)};
    EXPECT_TRUE(policy->userNotificationCenterDidReceiveNotificationResponseWithCompletionHandler(
        *UXUserNotificationCenter::currentNotificationCenter(), response, [&] { ++completions; }));
    // The page opens through queued work, so the stack is read only once the queue is idle.
    runUntilIdle();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(delegate->tabBarController()->selectedViewController(), dataNavigation());
    // The records page comes from the tab's root, in place of the category page that was open.
    auto classNames = [&] {
        std::vector<std::string> names;
        for (const auto& page : dataNavigation()->viewControllers()) names.push_back(page->className());
        return names;
    };
    const std::vector<std::string> fromRoot{"QVZeroruZataViewController", "QVMedicalRecordCategoryViewController"};
    EXPECT_EQ(classNames(), fromRoot);
    // A second tap while the records page is open opens it once, not over itself.
    policy->userNotificationCenterDidReceiveNotificationResponseWithCompletionHandler(*UXUserNotificationCenter::currentNotificationCenter(),
                                                                                     response, [&] { ++completions; });
    runUntilIdle();
    EXPECT_EQ(classNames(), fromRoot);

    // Another domain's tap only completes.
    selectTab(2);
    response = UXNotificationResponse{notification(0)};
    policy->userNotificationCenterDidReceiveNotificationResponseWithCompletionHandler(*UXUserNotificationCenter::currentNotificationCenter(),
                                                                                     response, [&] { ++completions; });
    runUntilIdle();
    // The count runs on over three taps: two for the records domain and one for domain 0. The last
    // calls its handler too, but leaves the tab selected before it in front.
    EXPECT_EQ(completions, 3);
    EXPECT_NE(delegate->tabBarController()->selectedViewController(), dataNavigation());
    // The policy needs a profile, so the plain initialiser throws.
    EXPECT_THROW(QVHealthRecordsNotificationPolicy::init(), KQException);
}

TEST_F(QVHealthRecordsPoliciesTest, AnAuthorizationSettingsActivityRestoresThatAppsSettingsAndWithoutAnAppNothing) {
    auto activities = QVClinicalUserActivityPolicy::init();
    const UXUserActivity other(XJHealthAppActivityType, {});
    EXPECT_FALSE(activities->decidesActivity(other));
    // An activity of another type is declined quietly by the public method, but the inner one
    // requires the right type and throws.
    EXPECT_EQ(activities->activityChainForActivity(other), std::nullopt);
    EXPECT_THROW(activities->_activityChainForAuthorizationSettingsActivity(other), KQException);

    KQLogCapture log;
    const UXUserActivity bare(XJHealthAppActivityTypeHealthRecordsAuthorizationSettings, {});
    // The decision goes by the activity type alone. This one is claimed although it names no app,
    // and only building the chain fails: a fault is logged and there is no chain.
    EXPECT_TRUE(activities->decidesActivity(bare));
    EXPECT_EQ(activities->activityChainForActivity(bare), std::nullopt);
    ASSERT_FALSE(log.linesAtLevel(KQLogLevel::Fault).empty());
    EXPECT_EQ(log.linesAtLevel(KQLogLevel::Fault).back().fullText.rfind("Attemping to restore from health records authorization settings", 0), 0u);
    // The line carries the activity itself, its user info too.
    const UXUserActivity keyless(XJHealthAppActivityTypeHealthRecordsAuthorizationSettings, {{"otherKey", "x"}});
    EXPECT_EQ(activities->activityChainForActivity(keyless), std::nullopt);
    EXPECT_NE(log.linesAtLevel(KQLogLevel::Fault).back().fullText.find("otherKey"), std::string::npos)
        << log.linesAtLevel(KQLogLevel::Fault).back().fullText;

    const UXUserActivity settings(XJHealthAppActivityTypeHealthRecordsAuthorizationSettings,
                                  {{XJHealthAppActivityBundleIdentifierKey, "com.example.chart"}});
    auto chain = activities->activityChainForActivity(settings);
    ASSERT_TRUE(chain);
    // The chain has one entry per step: the Data tab's index, category 9, an empty dictionary, and
    // last the dictionary naming the app whose settings are to open.
    KQArray expected = QVTabBarController::activitiesForLevelLocatorsStartAt(KQArray{KQValue(int64_t(QVIndexForTab(0))), KQValue(int64_t{9})}, 0);
    expected.add(KQValue(KQDictionary()));
    expected.add(KQValue(KQDictionary{{QVMedicalRecordCategoryAuthorizationBundleIdentifierKey, "com.example.chart"}}));
    EXPECT_EQ(*chain, expected);

    // Through the app's own restoration: the tab, the records page, the app's settings.
    const auto clinicalType = XJClinicalType::allTypes().front()->identifier();
    // The settings page needs an app to show, so a request for one clinical type and the installed
    // app are set up under the identifier that the activity carries.
    XJAuthorizationTesting::addRequest({XJSource::initWithNameBundleIdentifierIsApplication("Chart", "com.example.chart", true), {}, {}, {clinicalType}});
    KQApplicationTesting::installApplication("com.example.chart");
    // Starts from another tab, so that the restoration has to bring the Data tab to the front
    // itself.
    selectTab(2);
    delegate->profile()->userActivityManager()->restoreFromUserActivity(settings);
    runUntilIdle();
    EXPECT_EQ(delegate->tabBarController()->selectedViewController(), dataNavigation());
    const auto& stack = dataNavigation()->viewControllers();
    // The tab's root, the records page and the app's settings. The size is asserted first because
    // the entries are read by index.
    ASSERT_EQ(stack.size(), 3u);
    EXPECT_EQ(stack[1]->className(), "QVMedicalRecordCategoryViewController");
    EXPECT_EQ(stack[2]->className(), "QVClinicalAuthorizationSettingsViewController");
}

}  // namespace
