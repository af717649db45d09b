// The app delegate in process: the tabs it builds by telephony, the URL
// table and the introduction-flow gate, quick actions by their ending, and
// the return to base with its one exception, an alert.

#include <gtest/gtest.h>

#include "platform/kits/healthinterface/XJScrollPerformanceTestable.h"

#include <set>

#include "health/QVAppDelegate.h"
#include "health/QVAppStandIns.h"
#include "health/QVProfile.h"
#include "health/InteractiveCharts/QVInteractiveChartViewController.h"
#include "health/QVTabBarController.h"
#include "health/Utilities/QVUtilities.h"
#include "health/ViewControllers/Clinical/Account/QVClinicalAccountErrorManager.h"
#include "health/ViewControllers/Clinical/DataProviders/QVClinicalSourcesDataProvider.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "health/ViewControllers/Today/QVTodayViewController.h"
#include "health/ViewControllers/ZeroruZata/QVZeroruZataCategoryViewController.h"
#include "health/ViewControllers/ZeroruZata/QVZeroruZataViewController.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/device/KQHealthDataSubmission.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/stores/health/XJBehavior.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXApplicationTesting.h"
#include "platform/ui/UXScreen.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXTabBarController.h"
#include "platform/ui/UXUserActivityWebPage.h"
#include "platform/diagnostics/KQDiagnosticsTesting.h"
#include "platform/diagnostics/RecordsOnboardingMetricEvent.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/health/XJAuthorization.h"
#include "platform/stores/health/XJHealthRecordsStoreTesting.h"

namespace {

class QVAppDelegateTest : public KQTestEnvironment {
protected:
    std::shared_ptr<QVAppDelegate> launch(bool telephony, bool firstRunDone) {
        KQDeviceTesting::setCapability("telephony", telephony);
        if (firstRunDone) KQUserDefaults::standardUserDefaults()->setObjectForKey(KQValue(true), kXJInternalSettingsKeyCompletePathmate);
        KQSetHealthDataSubmissionAllowed(*KQDeviceManagement::sharedConnection(), true);
        auto delegate = QVAppDelegate::init();
        UXApplication::sharedApplication()->setDelegate(delegate);
        EXPECT_TRUE(delegate->applicationWillFinishLaunchingWithOptions(*UXApplication::sharedApplication(), {}));
        runUntilIdle();
        // Kept for the process, as the app's one is.
        static auto* forLife = new std::vector<std::shared_ptr<QVAppDelegate>>();
        forLife->push_back(delegate);
        return delegate;
    }
    // Opens a login session with the store; its state.
    std::string beginLogin(QVAppDelegate& delegate) {
        std::string state;
        delegate.profile()->healthRecordsStore()->beginInitialLoginSessionForGatewayCompletion(
            XJHealthRecordsStoreTesting::gateway("g"),
            [&](std::optional<KQURL> url, KQErrorRef) { state = url ? url->queryValue("state").value_or("") : ""; });
        runUntilIdle();
        return state;
    }
    static std::vector<std::string> titles(const QVAppDelegate& delegate) {
        std::vector<std::string> names;
        for (const auto& tab : delegate.tabBarController()->viewControllers()) names.push_back(tab->tabBarItem()->title());
        return names;
    }
    static size_t selected(const QVAppDelegate& delegate) {
        const auto& tabs = delegate.tabBarController()->viewControllers();
        return std::find(tabs.begin(), tabs.end(), delegate.tabBarController()->selectedViewController()) - tabs.begin();
    }
    static void select(const QVAppDelegate& delegate, size_t position) {
        delegate.tabBarController()->setSelectedViewController(delegate.tabBarController()->viewControllers().at(position));
    }
    static bool open(QVAppDelegate& delegate, const std::string& url) {
        return delegate.applicationOpenURLOptions(*UXApplication::sharedApplication(), *KQURL::URLWithString(url), {});
    }
    struct Entry {
        std::string input;
        bool handled;
        size_t tab;  // selected afterwards, starting from Sources
    };
    static void expectFromSources(QVAppDelegate& delegate, bool (*enter)(QVAppDelegate&, const std::string&),
                                  std::initializer_list<Entry> entries) {
        for (const Entry& e : entries) {
            select(delegate, 2);
            EXPECT_EQ(enter(delegate, e.input), e.handled) << e.input;
            EXPECT_EQ(selected(delegate), e.tab) << e.input;
        }
    }
    static bool quickAction(QVAppDelegate& delegate, const std::string& type) {
        bool handled = false;
        delegate.applicationPerformActionForShortcutItemCompletionHandler(*UXApplication::sharedApplication(),
                                                                         *UXApplicationShortcutItem::initWithTypeLocalizedTitle(type, type),
                                                                         [&](bool answer) { handled = answer; });
        return handled;
    }
};

TEST_F(QVAppDelegateTest, TheTabsStandAtTheirPositionsWithMedicalIDOnlyWithTelephony) {
    struct Case {
        bool telephony;
        std::vector<std::string> titles;
    };
    for (const Case& c : {Case{false, {"Today", "Health Data", "Sources"}}, Case{true, {"Today", "Health Data", "Sources", "Medical ID"}}}) {
        auto delegate = launch(c.telephony, true);
        EXPECT_EQ(titles(*delegate), c.titles) << c.telephony;
        EXPECT_EQ(delegate->window()->rootViewController(), delegate->tabBarController());
        EXPECT_EQ(delegate->tabBarController()->viewControllers().front().get(), static_cast<UXViewController*>(delegate->todayViewController().get()));
        EXPECT_EQ(delegate->medicalIDNavigationController() != nullptr, c.telephony);
        EXPECT_FALSE(delegate->introFlowManager()->isIntroFlowInProgress());
        EXPECT_EQ(QVAppDelegate::currentDelegate(), delegate);
        ASSERT_NE(delegate->zeroruZataViewController(), nullptr);
        EXPECT_EQ(delegate->zeroruZataViewController()->className(), "QVZeroruZataViewController");
    }
}

TEST_F(QVAppDelegateTest, URLsOfTheAppSchemesFollowTheTableAndTheRestAreRefused) {
    auto delegate = launch(true, true);
    expectFromSources(*delegate, open,
                      {{"rivorahealth:MedicalID", true, 3}, {"x-rivorahealth:MedicalID", true, 3}, {"https:MedicalID", false, 2},
                       {"rivorahealth:medicalid", false, 2}, {"rivorahealth:Elsewhere", false, 2},
                       {"rivorahealth://view-health-records", true, 1}});
}

TEST_F(QVAppDelegateTest, DuringTheFirstRunURLsAreRefusedButTheFlowsOwnOpenIsHandledAndQuickActionsDoNothing) {
    auto delegate = launch(true, false);
    ASSERT_TRUE(delegate->introFlowManager()->isIntroFlowInProgress());
    EXPECT_FALSE(open(*delegate, "rivorahealth:MedicalID"));
    EXPECT_EQ(selected(*delegate), 0u);
    EXPECT_FALSE(quickAction(*delegate, "com.orvane.Rivora.openmedicalid"));
    EXPECT_EQ(selected(*delegate), 0u);
    EXPECT_FALSE(delegate->applicationShouldRestoreApplicationState(*UXApplication::sharedApplication(), UXStateCoder()));
    // The flow's own open is handled while it runs.
    delegate->openHealthAppURL(*KQURL::URLWithString("rivorahealth:MedicalID"));
    EXPECT_EQ(selected(*delegate), 3u);
}

TEST_F(QVAppDelegateTest, QuickActionsAreChosenByTheEndOfTheirType) {
    auto delegate = launch(true, true);
    expectFromSources(*delegate, quickAction,
                      {{"x.openmedicalid", true, 3}, {"x.opentoday", true, 0}, {"opentoday.x", false, 2}, {"openmedicalid.x", false, 2},
                       {"", false, 2}});
}

TEST_F(QVAppDelegateTest, ReturningToBaseDismissesAPresentedScreenButNotAnAlertAndPopsTheOtherTabs) {
    auto delegate = launch(true, true);
    delegate->sourcesNavigationController()->pushViewControllerAnimated(UXViewController::init(), false);
    delegate->presentProfileViewController();
    runUntilIdle();
    ASSERT_EQ(delegate->tabBarController()->presentedViewController(), delegate->profileNavigationController());
    EXPECT_TRUE(quickAction(*delegate, "x.opentoday"));
    runUntilIdle();
    EXPECT_EQ(delegate->tabBarController()->presentedViewController(), nullptr);
    EXPECT_EQ(delegate->sourcesNavigationController()->viewControllers().size(), 1u);

    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle("t", "m", UXAlertControllerStyle::Alert);
    delegate->tabBarController()->presentViewControllerAnimatedCompletion(alert, false, nullptr);
    runUntilIdle();
    EXPECT_TRUE(quickAction(*delegate, "x.openmedicalid"));
    runUntilIdle();
    EXPECT_EQ(delegate->tabBarController()->presentedViewController(), alert);
    EXPECT_EQ(selected(*delegate), 3u);
}

TEST_F(QVAppDelegateTest, InStoreDemoModeTheFavouritesBecomeTheDemoListOnceLoaded) {
    KQDeviceTesting::setAnswer("StoreDemoMode", KQValue(true));
    auto delegate = launch(true, true);
    const auto& favorites = delegate->profile()->favoriteDisplayTypesController();
    ASSERT_TRUE(favorites->hasLoadedInitialState());
    std::set<int64_t> shown, demo;
    for (const auto& type : favorites->favoritedDisplayTypes().value_or(std::vector<QVFavoriteDisplayTypesController::DisplayTypeRef>{}))
        shown.insert(type->displayTypeIdentifier());
    for (int64_t identifier : {86, 8, 85, 58, 22, 90})
        if (delegate->profile()->displayTypeController()->displayTypeWithIdentifier(identifier)) demo.insert(identifier);
    EXPECT_FALSE(demo.empty());
    EXPECT_EQ(shown, demo);
    EXPECT_EQ(delegate->_storeDemoModeFavoriteDisplayTypes().size(), demo.size()) << "unknown identifiers are skipped";
}

}  // namespace

namespace {

namespace R = XJHealthRecordsStoreTesting;

std::vector<uint32_t> onboardingMetricTypes() {
    std::vector<uint32_t> types;
    for (const auto& metric : KQDiagnosticsTesting::submittedMetrics(RecordsOnboardingMetricIdentifier))
        if (auto event = std::dynamic_pointer_cast<RecordsOnboardingMetricEvent>(metric.record)) types.push_back(event->stepType());
    return types;
}

TEST_F(QVAppDelegateTest, AContinuedWebPageOpensOnlyAWellFormedOnboardingLinkAndEveryLinkCountsAsADeepLink) {
    auto delegate = launch(false, true);
    struct Case {
        const char* webpage;  // none: a browsing activity without an address
        bool handled;
        std::vector<uint32_t> metrics;
        const char* logged;
    };
    for (const Case& c : {Case{"https://records-login.rivora.invalid/onboarding?gateway=G&token=T", true, {0}, nullptr},
                          Case{"https://records-login.rivora.invalid/onboarding?gateway=G", false, {0}, "Unable to complete onboarding: "},
                          Case{"https://elsewhere.invalid/onboarding?gateway=G&token=T", false, {}, nullptr},
                          Case{nullptr, false, {}, nullptr}}) {
        KQDiagnosticsTesting::reset();
        log().clear();
        const UXUserActivity activity = c.webpage ? UXMakeBrowsingWebActivity(*KQURL::URLWithString(c.webpage))
                                                  : UXUserActivity(UXUserActivityTypeBrowsingWeb, {});
        EXPECT_EQ(delegate->applicationContinueUserActivity(*UXApplication::sharedApplication(), activity), c.handled) << c.webpage;
        EXPECT_EQ(onboardingMetricTypes(), c.metrics) << c.webpage;
        const auto errors = log().linesAtLevel(KQLogLevel::Error);
        ASSERT_EQ(errors.size(), c.logged ? 1u : 0u) << c.webpage;
        if (c.logged) {
            EXPECT_EQ(errors[0].fullText.rfind(c.logged, 0), 0u) << errors[0].fullText;
        }
    }
}

TEST_F(QVAppDelegateTest, ALoginRedirectEndsItsSessionOnceAndReportsTheAccountOrTheError) {
    auto delegate = launch(false, true);
    std::vector<KQDictionary> completions;
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        QVClinicalOnboardingOauthViewControllerCompletionNotification, delegate.get(), nullptr,
        [&](const KQNotification& note) { completions.push_back(note.userInfo); });
    const std::string state = beginLogin(*delegate);
    ASSERT_FALSE(state.empty());
    auto account = R::account("Clinic");
    R::scriptLoginEnd({account, std::nullopt, nullptr});
    KQDiagnosticsTesting::reset();

    // The older scheme is rewritten to the provider's redirect address.
    EXPECT_TRUE(open(*delegate, "x-rivorahealth://clinical-login?code=C&state=" + state));
    runUntilIdle();
    auto navigation = delegate->zeroruZataViewController()->navigationController();
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    EXPECT_EQ(navigation->viewControllers()[0], delegate->zeroruZataViewController());
    EXPECT_EQ(navigation->viewControllers()[1]->className(), "QVMedicalRecordCategoryViewController");
    EXPECT_EQ(onboardingMetricTypes(), std::vector<uint32_t>{4});
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0].get(QVClinicalOnboardingOauthViewControllerCompletionNotificationAccount).objectValue(), account);

    // The same state again, under the current scheme taken as it is: the session is over.
    EXPECT_TRUE(open(*delegate, "rivorahealth://clinical-login?code=C&state=" + state));
    runUntilIdle();
    ASSERT_EQ(completions.size(), 2u);
    auto error = completions[1].get(QVClinicalOnboardingOauthViewControllerCompletionNotificationError).objectAs<KQError>();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->domain(), XJErrorDomain);
    EXPECT_EQ(error->code(), 100);
    EXPECT_NE(error->underlyingError(), nullptr);
    EXPECT_EQ(onboardingMetricTypes(), std::vector<uint32_t>{4});

    // A refused login only closes the login page.
    delegate->zeroruZataViewController()->presentViewControllerAnimatedCompletion(UXViewController::init(), false, nullptr);
    runUntilIdle();
    EXPECT_TRUE(open(*delegate, "x-rivorahealth://clinical-login?error=access_denied"));
    runUntilIdle();
    EXPECT_EQ(delegate->zeroruZataViewController()->presentedViewController(), nullptr);
    EXPECT_EQ(completions.size(), 2u);
    EXPECT_FALSE(open(*delegate, "x-rivorahealth://clinical-login?code=C"));
    KQNotificationCenter::defaultCenter().removeObserver(token);
}

// A Rivora Data root that can offer to replace an account.
class OfferingDataPage : public XJViewController, public QVAccountReplacementOffering {
    KQ_CLASS(OfferingDataPage, XJViewController)

public:
    static std::shared_ptr<OfferingDataPage> make() {
        auto page = std::shared_ptr<OfferingDataPage>(new OfferingDataPage());
        page->_initWithLayoutNameBundle(std::nullopt, nullptr);
        page->setTabBarItem(UXTabBarItem::initWithTitleImage("Health Data", nullptr));
        return page;
    }
    void askToReplaceAccountWithCredentialPersistentID(const XJClinicalAccountRef& account, const std::string& credential) override {
        offers.emplace_back(account, credential);
    }
    std::vector<std::pair<XJClinicalAccountRef, std::string>> offers;

protected:
    OfferingDataPage() = default;
};

TEST_F(QVAppDelegateTest, AnotherCredentialOfferedAtLoginBecomesTheDataTabsReplacementOfferAndNoErrorIsPosted) {
    auto page = OfferingDataPage::make();
    auto previous = QVExchangeNamedFactory("QVZeroruZataViewController", [page](const auto&) { return page; });
    auto delegate = launch(false, true);
    QVExchangeNamedFactory("QVZeroruZataViewController", previous);
    ASSERT_EQ(delegate->zeroruZataViewController(), page);
    int completions = 0;
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        QVClinicalOnboardingOauthViewControllerCompletionNotification, delegate.get(), nullptr, [&](const KQNotification&) { ++completions; });
    const std::string state = beginLogin(*delegate);
    ASSERT_FALSE(state.empty());
    auto account = R::account("Clinic");
    R::scriptLoginEnd({account, std::string("credential-2"), nullptr});

    EXPECT_TRUE(open(*delegate, "x-rivorahealth://clinical-login?code=C&state=" + state));
    runUntilIdle();
    ASSERT_EQ(page->offers.size(), 1u);
    EXPECT_EQ(page->offers[0].first, account);
    EXPECT_EQ(page->offers[0].second, "credential-2");
    EXPECT_EQ(completions, 0) << "the offer replaces the failure notification";
    KQNotificationCenter::defaultCenter().removeObserver(token);
}

}  // namespace

namespace {

bool logged(KQLogCapture& log, const std::string& text) {
    for (const auto& line : log.lines())
        if (line.fullText.find(text) != std::string::npos) return true;
    return false;
}

TEST_F(QVAppDelegateTest, PerformanceTestsRunOnlyWhenTypedEnabledAndKnown) {
    auto delegate = launch(false, true);
    struct Case {
        KQDictionary options;
        bool started;
        const char* line;
    };
    for (const Case& c : {Case{{{"iterations", KQValue(int64_t{5})}}, false, "Skipping unspecified performance test type for: scroll"},
                          Case{{{"testType", KQValue(std::string("todayViewScrollTest"))}, {"enabled", KQValue(std::string("NO"))}},
                               false, "Skipping disabled performance test: scroll"},
                          Case{{{"testType", KQValue(std::string("sideways"))}}, false, "Unrecognized performance test type: sideways"},
                          Case{{{"testType", KQValue(std::string("todayViewScrollTest"))}}, true,
                               "Running performance test: scroll (todayViewScrollTest)"}}) {
        log().clear();
        EXPECT_EQ(UXApplication::sharedApplication()->runTestOptions("scroll", c.options), c.started) << c.line;
        EXPECT_TRUE(logged(log(), c.line)) << c.line;
    }
    advance(7);
}

TEST_F(QVAppDelegateTest, EachPerformanceTestTurnsTheDeviceFirstThenScrollsItsTargetThroughTheHarnessAfterItsDelay) {
    auto delegate = launch(false, true);
    struct Case {
        const char* type;
        const char* name;
        UXDeviceOrientation orientation;
        double delay;
        const char* scroll;
    };
    for (const Case& c : {Case{"landscapeChartAnimationTest", "chart", UXDeviceOrientation::LandscapeRight, 3, "scroll chart iterations=4 delta=30"},
                          Case{"todayViewScrollTest", "today", UXDeviceOrientation::Portrait, 6, "scroll today iterations=4 delta=30"}}) {
        const size_t before = UXApplicationTesting::harnessCalls().size();
        ASSERT_TRUE(UXApplication::sharedApplication()->runTestOptions(
            c.name, {{"testType", KQValue(std::string(c.type))}, {"iterations", KQValue(int64_t{4})}})) << c.type;
        EXPECT_EQ(UXDevice::currentDevice()->orientation(), c.orientation) << c.type;
        advance(c.delay - 0.5);
        EXPECT_EQ(UXApplicationTesting::harnessCalls().size(), before) << c.type << ": not before the delay";
        advance(1);
        const auto calls = UXApplicationTesting::harnessCalls();
        ASSERT_EQ(calls.size(), before + 1) << c.type;
        EXPECT_EQ(calls.back(), c.scroll);
        if (c.orientation != UXDeviceOrientation::LandscapeRight) continue;
        auto chart = kq::as<QVInteractiveChartViewController>(delegate->window()->rootViewController()->presentedViewController().get());
        ASSERT_TRUE(chart);
        EXPECT_EQ(chart->options(), 0u) << "the plain chart of that one type";
        EXPECT_EQ(chart->_primaryDisplayType()->objectType()->identifier(), XJQuantityTypeIdentifierStepCount) << "data type code 7";
    }
}

TEST_F(QVAppDelegateTest, SavedStateHoldsTheScreensTheUserStandsOnAndALaterLaunchReturnsThereUnlessTheFirstRunRuns) {
    auto before = launch(false, true);
    auto tabs = before->tabBarController();
    tabs->_tapTabAtIndex(QVIndexForTab(0));
    auto root = kq::as<QVZeroruZataViewController>(before->zeroruZataViewController());
    root->_pushDisplayCategoryViewControllerForDisplayCategoryAnimated(
        before->profile()->displayCategoryController()->categoryWithID(XJDisplayCategoryIdentifierSleep), false);
    runUntilIdle();
    const auto saved = UXApplication::sharedApplication()->_saveApplicationState();
    ASSERT_TRUE(saved);

    auto after = launch(false, true);
    select(*after, 2);
    EXPECT_TRUE(UXApplication::sharedApplication()->_restoreApplicationState(*saved));
    runUntilIdle();
    EXPECT_EQ(selected(*after), QVIndexForTab(0));
    auto page = kq::as<QVZeroruZataCategoryViewController>(after->zeroruZataViewController()->navigationController()->topViewController().get());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->category()->categoryID(), XJDisplayCategoryIdentifierSleep);

    KQUserDefaults::standardUserDefaults()->removeObjectForKey(kXJInternalSettingsKeyCompletePathmate);
    auto firstRun = launch(false, false);
    ASSERT_TRUE(firstRun->introFlowManager()->isIntroFlowInProgress());
    EXPECT_FALSE(UXApplication::sharedApplication()->_restoreApplicationState(*saved));
    EXPECT_EQ(firstRun->zeroruZataViewController()->navigationController()->topViewController(), firstRun->zeroruZataViewController());
}

TEST_F(QVAppDelegateTest, ARecordsAccountThatLostItsConnectionIsAlertedOverTheAppsWindow) {
    auto delegate = launch(false, true);
    delegate->introFlowManager()->dismissAll();
    runUntilIdle();
    const auto& profile = delegate->profile();
    QVClinicalAccountErrorManager::presentErrorsIfNecessaryForAccounts(
        {XJHealthRecordsStoreTesting::account("A", "", {}, XJClinicalAccountStateError)}, profile->healthStore(),
        profile->clinicalSourcesDataProvider());
    runUntilIdle();
    auto alert = kq::as<UXAlertController>(delegate->window()->rootViewController()->presentedViewController().get());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), XJHealthInterfaceClinicalLocalizedString("CLINICAL_ACCOUNTS_CONNECTION_ERROR_ALERT_TITLE"));
}

TEST_F(QVAppDelegateTest, AScrollTestEndsTheFirstRunAndSelectsItsTabAfterItsDelay) {
    auto delegate = launch(false, false);
    ASSERT_TRUE(delegate->introFlowManager()->isIntroFlowInProgress());
    select(*delegate, 2);
    EXPECT_TRUE(UXApplication::sharedApplication()->runTestOptions(
        "vitals", {{"testType", KQValue(std::string("categoryViewScrollTestVitals"))}, {"iterations", KQValue(int64_t{3})}}));
    EXPECT_FALSE(delegate->introFlowManager()->isIntroFlowInProgress());
    advance(2.5);
    EXPECT_EQ(selected(*delegate), 2u);
    advance(1);
    EXPECT_EQ(selected(*delegate), QVIndexForTab(0)) << "the Rivora Data tab";
    EXPECT_FALSE(logged(log(), "Performance test vitals has nothing to scroll")) << "the tab's root scrolls";
    // The vitals test opens the vital signs' page and scrolls it.
    auto vitals = kq::as<QVZeroruZataCategoryViewController>(
        delegate->zeroruZataViewController()->navigationController()->topViewController().get());
    ASSERT_TRUE(vitals);
    EXPECT_EQ(vitals->category()->categoryID(), XJDisplayCategoryIdentifierVitalSigns);
    XJScrollTestRequests().clear();
    advance(3);
    ASSERT_EQ(XJScrollTestRequests().size(), 1u);
    EXPECT_EQ(XJScrollTestRequests()[0].testName, "vitals");
}

}  // namespace
