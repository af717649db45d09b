// Connecting a provider account: the education page after a login, the login
// navigation, the provider search, the provider details page and the
// onboarding manager, and the whole road through the app delegate.

#include <gtest/gtest.h>

#include "health/Clinical/QVClinicalOnboardingManager.h"
#include "health/QVAppDelegate.h"
#include "health/QVAppStandIns.h"
#include "health/QVTabBarController.h"
#include "health/Utilities/QVUtilities.h"
#include "health/ViewControllers/Clinical/Account/QVClinicalAccountDetailsViewController.h"
#include "health/ViewControllers/Clinical/Account/QVClinicalAccountEducationViewController.h"
#include "health/ViewControllers/Clinical/Account/QVClinicalOnboardingOAuthNavigationViewController.h"
#include "health/ViewControllers/Clinical/Account/QVClinicalOnboardingViewController.h"
#include "health/ViewControllers/Clinical/Account/QVClinicalProviderDetailsViewController.h"
#include "health/ViewControllers/Clinical/DataProviders/QVClinicalSourcesDataProvider.h"
#include "health/ViewControllers/DataCollection/QVDataCollectionOptIns.h"
#include "health/ViewControllers/DataCollection/QVOrvaneInternalConsentViewController.h"
#include "health/Views/Clinical/QVClinicalOnboardingViews.h"
#include "health/Views/QVSpinnerView.h"
#include "health/tests/QVPageTestSupport.h"
#include "platform/device/KQDeviceManagement.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/diagnostics/KQDiagnosticsTesting.h"
#include "platform/diagnostics/RecordsOnboardingMetricEvent.h"
#include "platform/kits/healthinterface/XJHealthUIStrings.h"
#include "platform/location/KQLocationTesting.h"
#include "platform/log/KQLogTesting.h"
#include "platform/net/KQURLSession.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/stores/health/XJBehavior.h"
#include "platform/stores/health/XJHealthApp.h"
#include "platform/stores/health/XJHealthRecordsStoreTesting.h"
#include "platform/stores/health/XJProviderDirectoryTesting.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXTableViewScrolling.h"

namespace {

namespace T = XJHealthRecordsStoreTesting;
namespace D = XJProviderDirectoryTesting;

std::string L(const std::string& key) { return XJHealthUIClinicalLocalizedString(key); }

std::vector<uint32_t> onboardingMetricTypes() {
    std::vector<uint32_t> types;
    for (const auto& metric : KQDiagnosticsTesting::submittedMetrics(RecordsOnboardingMetricIdentifier)) {
        if (auto event = std::dynamic_pointer_cast<RecordsOnboardingMetricEvent>(metric.record)) types.push_back(event->stepType());
    }
    return types;
}

bool logged(const KQLogCapture& log, const std::string& text) {
    for (const auto& line : log.texts()) {
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}

int countLogged(const KQLogCapture& log, const std::string& text) {
    int n = 0;
    for (const auto& line : log.texts()) n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
}

void postCompletion(XJClinicalAccountRef account, KQErrorRef error) {
    KQDictionary info;
    if (account) info.set(QVClinicalOnboardingOauthViewControllerCompletionNotificationAccount, KQValue(account));
    if (error) info.set(QVClinicalOnboardingOauthViewControllerCompletionNotificationError, KQValue(error));
    KQNotificationCenter::defaultCenter().postNotificationName(QVClinicalOnboardingOauthViewControllerCompletionNotification, nullptr, info);
}

class QVClinicalOnboardingTest : public QVPageTest {
protected:
    void SetUp() override {
        QVPageTest::SetUp();
        XJHealthStoreTesting::setInstallBehavior(false, false, false, false);
        QVClinicalOnboardingViewController::_setSimulatorForTesting(false);
        KQLocationTesting::setLocationServicesEnabled(false);
    }
    void TearDown() override {
        QVClinicalOnboardingViewController::_setSimulatorForTesting(std::nullopt);
        QVPageTest::TearDown();
    }
    // The login navigation presented from the window's page, as the Rivora Records page presents it.
    std::shared_ptr<QVClinicalOnboardingOAuthNavigationViewController> presentLogin() {
        auto login = QVClinicalOnboardingOAuthNavigationViewController::clinicalOnboardingOauthViewControllerWithProfile(profile);
        navigation->presentViewControllerAnimatedCompletion(login, false, nullptr);
        runUntilIdle();
        return login;
    }
    std::shared_ptr<UXAlertController> alertOn(const std::shared_ptr<UXViewController>& page) {
        return std::dynamic_pointer_cast<UXAlertController>(page->presentedViewController());
    }
};

// ---- education page

class QVClinicalAccountEducationTest : public QVClinicalOnboardingTest {
protected:
    std::shared_ptr<QVClinicalAccountEducationViewController> open() {
        auto page = QVClinicalAccountEducationViewController::initWithProfileAccount(profile, T::account("Clinic"));
        page->setCompletionBlock([this] { ++completions; });
        navigation->pushViewControllerAnimated(page, false);
        return page;
    }
    int completions = 0;
};

TEST_F(QVClinicalAccountEducationTest, TheButtonIsDecidedAtOnceOnDemoOrForbiddenDevicesElseByTheStoreAnswer) {
    struct Case {
        const char* name;
        bool demo, forbidden;
        KQValue optIn;  // the stored opt-in; nil: never asked
        bool waitsForStore;
        std::string title;
    };
    const Case cases[] = {
        {"demo device", true, false, KQValue(), false, "DONE"},
        {"diagnostics forbidden", false, true, KQValue(), false, "DONE"},
        {"never asked", false, false, KQValue(), true, "NEXT"},
        {"already opted in", false, false, KQValue(int64_t(1)), true, "DONE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XJHealthStoreTesting::setInstallBehavior(false, false, c.demo, false);
        KQDeviceTesting::setRestriction(KQDeviceManagementSettingAllowDiagnosticSubmission,
                                        int32_t(c.forbidden ? KQRestrictionValue::Forbidden : KQRestrictionValue::Allowed));
        if (!c.optIn.isNil())
            profile->healthStore()->setDaemonPreferenceValueForKeyCompletion(c.optIn, kXJSettingsUserDefaultClinicalDataCollectionOptInKey, nullptr);
        runUntilIdle();
        auto page = open();
        page->loadViewIfNeeded();
        EXPECT_EQ(page->nextButton()->isEnabled(), !c.waitsForStore);
        EXPECT_EQ(page->nextButton()->titleForState(UXControlState::Normal), QVLocalizedString(c.waitsForStore ? "NEXT" : "DONE"));
        runUntilIdle();
        EXPECT_TRUE(page->nextButton()->isEnabled());
        EXPECT_EQ(page->nextButton()->titleForState(UXControlState::Normal), QVLocalizedString(c.title));
        EXPECT_TRUE(page->navigationItem()->hidesBackButton());
        navigation->popToRootViewControllerAnimated(false);
        profile->healthStore()->setDaemonPreferenceValueForKeyCompletion(KQValue(), kXJSettingsUserDefaultClinicalDataCollectionOptInKey, nullptr);
        runUntilIdle();
    }
}

TEST_F(QVClinicalAccountEducationTest, NextPushesTheOptInPageAndDoneRunsTheCompletion) {
    auto page = open();
    runUntilIdle();
    ASSERT_TRUE(page->promptForDataCollection());
    EXPECT_EQ(page->tableView()->numberOfSections(), 3);
    EXPECT_EQ(page->tableView()->numberOfRowsInSection(0), 1);
    EXPECT_TRUE(kq::as<QVMedicalRecordConnectedBrandCell>(page->tableView()->cellForRowAtIndexPath({1, 0})));
    page->nextButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    runUntilIdle();
    EXPECT_TRUE(kq::as<QVImprovementDataCollectionOptInViewController>(navigation->topViewController()));
    EXPECT_EQ(completions, 0);

    navigation->popToRootViewControllerAnimated(false);
    profile->healthStore()->setDaemonPreferenceValueForKeyCompletion(KQValue(int64_t(-1)), kXJSettingsUserDefaultClinicalDataCollectionOptInKey, nullptr);
    runUntilIdle();
    auto declined = open();
    runUntilIdle();
    declined->nextButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    runUntilIdle();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(navigation->topViewController(), declined);
}

// ---- login navigation

TEST_F(QVClinicalOnboardingTest, TheConsentPageIsTheRootOnlyOnInternalInstallsUntilHiddenOrShown) {
    struct Case {
        bool internal, hidden, shown, consent;
    };
    for (const auto& c : {Case{true, false, false, true}, Case{true, true, false, false}, Case{true, false, true, false}, Case{false, false, false, false}}) {
        SCOPED_TRACE(::testing::Message() << c.internal << c.hidden << c.shown);
        XJHealthStoreTesting::setInstallBehavior(c.internal, false, false, false);
        auto defaults = KQUserDefaults::standardUserDefaults();
        defaults->setObjectForKey(KQValue(c.hidden), QVHealthRecordsHideConsentKey);
        defaults->setObjectForKey(KQValue(c.shown), QVInternalHealthRecordsConsentScreenShownKey);
        const auto before = onboardingMetricTypes().size();
        auto login = presentLogin();
        ASSERT_EQ(login->viewControllers().size(), 1u);
        if (c.consent) {
            EXPECT_TRUE(kq::as<QVOrvaneInternalConsentViewController>(login->viewControllers()[0]));
            EXPECT_EQ(onboardingMetricTypes().size(), before);
        } else {
            auto search = kq::as<QVClinicalOnboardingViewController>(login->viewControllers()[0]);
            ASSERT_TRUE(search);
            EXPECT_EQ(search->navigationItem()->largeTitleDisplayMode(), 2);
            EXPECT_EQ(onboardingMetricTypes().back(), 5u);
        }
        navigation->dismissViewControllerAnimatedCompletion(false, nullptr);
        runUntilIdle();
    }
}

TEST_F(QVClinicalOnboardingTest, ANewAccountMakesTheEducationPageTheOnlyPageAndDismissesTheBrowserOnce) {
    auto login = presentLogin();
    // Appearing again (after a sheet over it) must not register a second handler.
    login->viewDidAppear(false);
    login->viewDidAppear(false);
    auto browser = UXInAppBrowserViewController::initWithURLConfiguration(*KQURL::URLWithString("https://portal.example/login"), nullptr);
    login->setVantrelViewController(browser);
    runUntilIdle();
    ASSERT_EQ(login->presentedViewController(), browser);
    auto account = T::account("Clinic");
    postCompletion(account, nullptr);
    runUntilIdle();
    ASSERT_EQ(login->viewControllers().size(), 1u);
    auto education = kq::as<QVClinicalAccountEducationViewController>(login->viewControllers()[0]);
    ASSERT_TRUE(education);
    EXPECT_EQ(education->account()->identifier(), account->identifier());
    EXPECT_FALSE(login->presentedViewController());
    EXPECT_EQ(navigation->presentedViewController(), login);
    // DONE (the opt-in already answered) ends the whole flow.
    education->setPromptForDataCollection(false);
    education->_navigationAction();
    runUntilIdle();
    EXPECT_FALSE(navigation->presentedViewController());
}

TEST_F(QVClinicalOnboardingTest, ALoginWithoutAnAccountOrWithAnErrorLogsOnceAndDismissesTheFlow) {
    struct Case {
        const char* name;
        bool account, error;
    };
    for (const auto& c : {Case{"nothing", false, false}, Case{"error", false, true}, Case{"account and error", true, true}}) {
        SCOPED_TRACE(c.name);
        KQLogCapture log;
        auto login = presentLogin();
        login->viewDidAppear(false);
        postCompletion(c.account ? T::account("Clinic") : nullptr, c.error ? KQError::make("test", 7) : nullptr);
        runUntilIdle();
        EXPECT_EQ(countLogged(log, "Unable to complete login with error:"), 1);
        EXPECT_FALSE(navigation->presentedViewController());
        EXPECT_FALSE(kq::as<QVClinicalAccountEducationViewController>(login->topViewController()));
    }
}

TEST_F(QVClinicalOnboardingTest, TheLoginNavigationAndTheManagerAreMadeByClassName) {
    EXPECT_TRUE(kq::as<QVClinicalOnboardingOAuthNavigationViewController>(QVMakeNamed("QVClinicalOnboardingOAuthNavigationViewController", profile)));
    EXPECT_TRUE(kq::as<QVClinicalOnboardingManager>(QVMakeNamed("QVClinicalOnboardingManager", profile)));
    EXPECT_TRUE(KQClass::named("QVClinicalOnboardingOAuthNavigationViewController"));
    EXPECT_TRUE(KQClass::named("QVClinicalOnboardingManager"));
}

}  // namespace
