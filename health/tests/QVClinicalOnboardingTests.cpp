// Connecting a provider account: the education page after a login, the login
// navigation, the provider search, the provider details page and the
// onboarding manager, and the whole road through the app delegate.

#include <gtest/gtest.h>

#include <algorithm>

#include "health/Clinical/QVClinicalOnboardingManager.h"
#include "health/Clinical/QVClinicalSampleAccount.h"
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
#include "health/ViewControllers/Clinical/QVMedicalRecordCategoryViewController.h"
#include "health/ViewControllers/DataCollection/QVDataCollectionOptIns.h"
#include "health/ViewControllers/DataCollection/QVOrvaneInternalConsentViewController.h"
#include "health/Views/Clinical/QVClinicalOnboardingViews.h"
#include "health/Views/QVSpinnerView.h"
#include "health/tests/QVPageTestSupport.h"
#include "platform/device/KQDeviceManagement.h"
#include "platform/fs/KQBundle.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/device/KQHealthDataSubmission.h"
#include "platform/diagnostics/KQDiagnosticsTesting.h"
#include "platform/diagnostics/RecordsOnboardingMetricEvent.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/launch/KQApplicationTesting.h"
#include "platform/location/KQLocationTesting.h"
#include "platform/log/KQLogTesting.h"
#include "platform/net/KQURLSession.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/stores/health/XJBehavior.h"
#include "platform/stores/health/XJHealthApp.h"
#include "platform/stores/health/XJHealthRecordsStoreTesting.h"
#include "platform/stores/health/XJInternalBugReportURL.h"
#include "platform/stores/health/XJProviderDirectoryTesting.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXLayoutDirection.h"
#include "platform/ui/UXPictureTexts.h"
#include "platform/ui/UXTableViewScrolling.h"

namespace {

namespace T = XJHealthRecordsStoreTesting;
namespace D = XJProviderDirectoryTesting;

std::string L(const std::string& key) { return XJHealthInterfaceClinicalLocalizedString(key); }

// Gives the step types in the order the metrics were submitted. Metrics add up over a test, so
// tests compare with an earlier count or look at the last entry.
std::vector<uint32_t> onboardingMetricTypes() {
    std::vector<uint32_t> types;
    for (const auto& metric : KQDiagnosticsTesting::submittedMetrics(RecordsOnboardingMetricIdentifier)) {
        if (auto event = std::dynamic_pointer_cast<RecordsOnboardingMetricEvent>(metric.record)) types.push_back(event->stepType());
    }
    return types;
}

// True if the text occurs anywhere within one captured line.
bool logged(const KQLogCapture& log, const std::string& text) {
    for (const auto& line : log.texts()) {
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}

// The section titles the table draws as headers, in order.
std::vector<std::string> drawnHeaders(UXTableView& table) {
    std::vector<std::string> out;
    // The picture texts include other roles besides headers, so the role is filtered. An untitled
    // section adds nothing here, which means an index in the result is not a section index.
    for (const auto& text : UXTableViewSectionTitlesForPicture(table))
        if (text.role == "header") out.push_back(text.text);
    return out;
}

// Counts lines, not occurrences: a line that holds the text twice counts once.
int countLogged(const KQLogCapture& log, const std::string& text) {
    int n = 0;
    for (const auto& line : log.texts()) n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
}

// Sends the notification that ends a login. A null argument leaves its key out altogether, so
// postCompletion(nullptr, nullptr) sends an empty dictionary, which is the case of a login that
// ended with neither an account nor an error.
void postCompletion(XJClinicalAccountRef account, KQErrorRef error) {
    KQDictionary info;
    if (account) info.set(QVClinicalOnboardingOauthViewControllerCompletionNotificationAccount, KQValue(account));
    if (error) info.set(QVClinicalOnboardingOauthViewControllerCompletionNotificationError, KQValue(error));
    KQNotificationCenter::defaultCenter().postNotificationName(QVClinicalOnboardingOauthViewControllerCompletionNotification, nullptr, info);
}

class QVClinicalOnboardingTest : public QVPageTest {
protected:
    // Starts from an ordinary install, with no simulator and no position. As the tests below use
    // it, the first flag of setInstallBehavior is the internal install and the third the demo
    // device. Tests that need another setting change it after this has run and before they open a
    // page.
    void SetUp() override {
        QVPageTest::SetUp();
        XJHealthStoreTesting::setInstallBehavior(false, false, false, false);
        QVClinicalOnboardingViewController::_setSimulatorForTesting(false);
        KQLocationTesting::setLocationServicesEnabled(false);
    }
    void TearDown() override {
        // nullopt takes the override away, where false would keep forcing an answer on later
        // tests.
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
    // Unlike the open() of the other fixtures this one does not drain the queue. The caller can
    // thus look at the button before the store has answered, and must call runUntilIdle() itself
    // to see the final state.
    std::shared_ptr<QVClinicalAccountEducationViewController> open() {
        auto page = QVClinicalAccountEducationViewController::initWithProfileAccount(profile, T::account("Clinic"));
        page->setCompletionBlock([this] { ++completions; });
        navigation->pushViewControllerAnimated(page, false);
        return page;
    }
    // Counts the runs of the completion block, so a test can tell "not run" from "run once".
    int completions = 0;
};

// On a demo device, or where diagnostics are forbidden, the page need not ask the store: the
// button reads DONE and is enabled from the start. Otherwise it stays disabled, reading NEXT,
// until the stored opt-in is known, and then keeps NEXT if there is none or changes to DONE if
// there is one.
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
        // Set in each round, to Allowed as well, because the restriction from the "diagnostics
        // forbidden" round would otherwise last into the rounds after it.
        KQDeviceTesting::setRestriction(KQDeviceManagementSettingAllowDiagnosticSubmission,
                                        int32_t(c.forbidden ? KQRestrictionValue::Forbidden : KQRestrictionValue::Allowed));
        if (!c.optIn.isNil())
            profile->healthStore()->setDaemonPreferenceValueForKeyCompletion(c.optIn, kXJSettingsUserDefaultClinicalDataCollectionOptInKey, nullptr);
        // Lets the opt-in reach the store before the page opens and reads it.
        runUntilIdle();
        auto page = open();
        // The view is loaded but the queue has not run, so the next two checks see the button as
        // it is before any store answer.
        page->loadViewIfNeeded();
        EXPECT_EQ(page->nextButton()->isEnabled(), !c.waitsForStore);
        EXPECT_EQ(page->nextButton()->titleForState(UXControlState::Normal), QVLocalizedString(c.waitsForStore ? "NEXT" : "DONE"));
        runUntilIdle();
        EXPECT_TRUE(page->nextButton()->isEnabled());
        EXPECT_EQ(page->nextButton()->titleForState(UXControlState::Normal), QVLocalizedString(c.title));
        EXPECT_TRUE(page->navigationItem()->hidesBackButton());
        navigation->popToRootViewControllerAnimated(false);
        // A nil value clears the opt-in, so the next round starts as never asked.
        profile->healthStore()->setDaemonPreferenceValueForKeyCompletion(KQValue(), kXJSettingsUserDefaultClinicalDataCollectionOptInKey, nullptr);
        runUntilIdle();
    }
}

TEST_F(QVClinicalAccountEducationTest, NextPushesTheOptInPageAndDoneRunsTheCompletion) {
    auto page = open();
    runUntilIdle();
    // The bar shows no hairline: an empty shadow image (none is the bar's default hairline), and a white tint.
    ASSERT_TRUE(navigation->navigationBar()->shadowImage());
    EXPECT_EQ(navigation->navigationBar()->shadowImage()->size(), (GRSize{0, 0}));
    EXPECT_TRUE(UXColorEqual(navigation->navigationBar()->barTintColor(), UXColor::whiteColor()));
    // No opt-in is stored at this point, so the page has to prompt and the button leads on to the
    // opt-in page.
    ASSERT_TRUE(page->promptForDataCollection());
    EXPECT_EQ(page->tableView()->numberOfSections(), 3);
    EXPECT_EQ(page->tableView()->numberOfRowsInSection(0), 1);
    auto message = kq::as<QVClinicalOnboardingRetrievingRecordsMessageCell>(page->tableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(message);
    EXPECT_EQ(message->messageLabel()->text(), XJHealthInterfaceClinicalLocalizedString(KQBundle::modelSpecificLocalizedStringKeyForKey(
                                                   "HEALTH_RECORDS_ONBOARDING_ACCOUNT_SUCCESSFULLY_CONNECTED_MESSAGE")))
        << "the message in this device model's wording";
    EXPECT_TRUE(kq::as<QVMedicalRecordConnectedBrandCell>(page->tableView()->cellForRowAtIndexPath({1, 0})));
    page->nextButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    runUntilIdle();
    EXPECT_TRUE(kq::as<QVImprovementDataCollectionOptInViewController>(navigation->topViewController()));
    // While the opt-in page is still to be answered the flow is not over, so the completion must
    // not have run.
    EXPECT_EQ(completions, 0);

    navigation->popToRootViewControllerAnimated(false);
    // -1 is a stored answer as well. What matters to the page is that the question was answered,
    // not how, so it does not prompt again and the button ends the flow.
    profile->healthStore()->setDaemonPreferenceValueForKeyCompletion(KQValue(int64_t(-1)), kXJSettingsUserDefaultClinicalDataCollectionOptInKey, nullptr);
    runUntilIdle();
    auto declined = open();
    runUntilIdle();
    declined->nextButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    runUntilIdle();
    EXPECT_EQ(completions, 1);
    // The page does not leave the stack by itself. It runs the completion and leaves the
    // navigating to whoever set the block.
    EXPECT_EQ(navigation->topViewController(), declined);
}

// ---- login navigation

TEST_F(QVClinicalOnboardingTest, TheConsentPageIsTheRootOnlyOnInternalInstallsUntilHiddenOrShown) {
    struct Case {
        bool internal, hidden, shown, consent;
    };
    // The consent page is the root only for an internal install with neither default set. Hidden
    // alone or shown alone is enough to go straight to the search, and an install that is not
    // internal goes there with both unset.
    for (const auto& c : {Case{true, false, false, true}, Case{true, true, false, false}, Case{true, false, true, false}, Case{false, false, false, false}}) {
        SCOPED_TRACE(::testing::Message() << c.internal << c.hidden << c.shown);
        XJHealthStoreTesting::setInstallBehavior(c.internal, false, false, false);
        auto defaults = KQUserDefaults::standardUserDefaults();
        // Both defaults are written in each round, also when false, so a true from an earlier
        // round does not last.
        defaults->setObjectForKey(KQValue(c.hidden), QVHealthRecordsHideConsentKey);
        defaults->setObjectForKey(KQValue(c.shown), QVInternalHealthRecordsConsentScreenShownKey);
        // Metrics add up over the rounds, so the consent case is checked against the count just
        // before the login is presented and not against zero.
        const auto before = onboardingMetricTypes().size();
        auto login = presentLogin();
        ASSERT_EQ(login->viewControllers().size(), 1u);
        if (c.consent) {
            EXPECT_TRUE(kq::as<QVOrvaneInternalConsentViewController>(login->viewControllers()[0]));
            // The consent page alone submits no onboarding metric; the search page as root submits
            // one of step type 5.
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
    // The login navigation is given a browser by hand, so the test needs no provider or store
    // login to have one on screen.
    login->setVantrelViewController(browser);
    runUntilIdle();
    ASSERT_EQ(login->presentedViewController(), browser);
    auto account = T::account("Clinic");
    postCompletion(account, nullptr);
    runUntilIdle();
    // The stack is replaced, not pushed onto, so there is no way back from the education page to
    // the search.
    ASSERT_EQ(login->viewControllers().size(), 1u);
    auto education = kq::as<QVClinicalAccountEducationViewController>(login->viewControllers()[0]);
    ASSERT_TRUE(education);
    EXPECT_EQ(education->account()->identifier(), account->identifier());
    EXPECT_FALSE(login->presentedViewController());
    // Only the browser over the login is gone; the login itself stays presented, since the user
    // still has the education page to finish.
    EXPECT_EQ(navigation->presentedViewController(), login);
    // DONE (the opt-in already answered) ends the whole flow.
    education->setPromptForDataCollection(false);
    // With the prompt off, the action runs the completion, and the completion set by the login
    // navigation dismisses the whole flow.
    education->_navigationAction();
    runUntilIdle();
    EXPECT_FALSE(navigation->presentedViewController());
}

TEST_F(QVClinicalOnboardingTest, ALoginWithoutAnAccountOrWithAnErrorLogsOnceAndDismissesTheFlow) {
    struct Case {
        const char* name;
        bool account, error;
    };
    // The third case shows which part wins: when an error comes along with an account, the login
    // counts as failed and no education page appears.
    for (const auto& c : {Case{"nothing", false, false}, Case{"error", false, true}, Case{"account and error", true, true}}) {
        SCOPED_TRACE(c.name);
        // A new capture in each round, so that the count of exactly 1 below covers this round
        // alone.
        KQLogCapture log;
        auto login = presentLogin();
        // A further appearance, as in the test above. A handler registered twice would log the
        // failure twice and break the count below.
        login->viewDidAppear(false);
        login->setVantrelViewController(
            UXInAppBrowserViewController::initWithURLConfiguration(*KQURL::URLWithString("https://portal.example/login"), nullptr));
        runUntilIdle();
        ASSERT_TRUE(login->presentedViewController());
        postCompletion(c.account ? T::account("Clinic") : nullptr, c.error ? KQError::make("test", 7) : nullptr);
        runUntilIdle();
        EXPECT_EQ(countLogged(log, "Unable to complete login with error:"), 1);
        // The browser lay over the login and the login over the navigation; nothing presented here
        // means both are gone.
        EXPECT_FALSE(navigation->presentedViewController());
        EXPECT_FALSE(kq::as<QVClinicalAccountEducationViewController>(login->topViewController()));
    }
}

TEST_F(QVClinicalOnboardingTest, TheLoginNavigationAndTheManagerAreMadeByClassName) {
    // The profile is passed along by name-based creation, so each class must be registered under
    // exactly this string. Renaming a class without its registered name would make the cast give
    // null here, while code that names the type directly would still compile.
    EXPECT_TRUE(kq::as<QVClinicalOnboardingOAuthNavigationViewController>(QVMakeNamed("QVClinicalOnboardingOAuthNavigationViewController", profile)));
    EXPECT_TRUE(kq::as<QVClinicalOnboardingManager>(QVMakeNamed("QVClinicalOnboardingManager", profile)));
    EXPECT_TRUE(KQClass::named("QVClinicalOnboardingOAuthNavigationViewController"));
    EXPECT_TRUE(KQClass::named("QVClinicalOnboardingManager"));
}

// ---- provider search

class QVClinicalProviderSearchTest : public QVClinicalOnboardingTest {
protected:
    // The consent page is switched off so that the search page is the root. Of the three providers
    // p2 is seeded as unsupported and the others as supported, so "cedar" matches one of each
    // kind. They share a longitude and differ in latitude, with p1 exactly at the position that
    // open(true) reports.
    void SetUp() override {
        QVClinicalOnboardingTest::SetUp();
        KQUserDefaults::standardUserDefaults()->setObjectForKey(KQValue(true), QVHealthRecordsHideConsentKey);
        D::seedProvider({D::provider("p1", "Cedar Clinic", {}, 45.50, -122.60)});
        D::seedProvider({D::provider("p2", "Cedar Hills Hospital", {}, 45.51, -122.60), "batch-1", false});
        D::seedProvider({D::provider("p3", "Birch Clinic", {}, 45.52, -122.60)});
    }
    // The position is arranged before the login is presented, so the page finds the answer waiting
    // when it asks for one. Without it, location services stay off, as SetUp left them.
    std::shared_ptr<QVClinicalOnboardingViewController> open(bool withLocation = false) {
        if (withLocation) {
            KQLocationTesting::setLocationServicesEnabled(true);
            KQLocationTesting::addLocationRequestAnswer({KQLocation::initWithCoordinate({45.5, -122.6}, 0, 5, 3, KQDate::now()), nullptr});
        }
        login = presentLogin();
        auto page = kq::as<QVClinicalOnboardingViewController>(login->viewControllers().at(0));
        page->loadViewIfNeeded();
        runUntilIdle();
        return page;
    }
    // Enters text as a user would, opening the search first if it is closed. The clock does not
    // move here: each test advances it on its own to end the typing pause.
    void type(const std::shared_ptr<QVClinicalOnboardingViewController>& page, const std::string& text) {
        if (!page->searchController()->isActive()) page->searchController()->setActive(true);
        page->searchController()->_setSearchTextFromUser(text);
    }
    // The texts of all search requests sent so far, in order. The request for the default list
    // shows up as an empty string.
    static std::vector<std::string> queries() {
        std::vector<std::string> out;
        for (const auto& r : D::searchRequests()) out.push_back(r.query);
        return out;
    }
    // The list may be null. That gives an empty vector too, so a comparison with an empty result
    // does not tell "no list" from "an empty list".
    static std::vector<std::string> titles(const QVClinicalSearchResultList& list) {
        std::vector<std::string> out;
        if (list)
            for (const auto& r : *list) out.push_back(r->title());
        return out;
    }
    // Kept because the provider details page is pushed onto this navigation and is looked up
    // there.
    std::shared_ptr<QVClinicalOnboardingOAuthNavigationViewController> login;
};

// Each change starts the pause again. The texts come at 0, 0.1 and 0.2 seconds; 0.29 seconds after
// the last nothing has been sent, at 0.31 only "ced" has. From seven characters on the pause is
// shorter: "cedar c" is still waiting at 0.14 and sent at 0.16.
TEST_F(QVClinicalProviderSearchTest, OneRequestPerTypingPauseShorterFromSevenCharacters) {
    auto page = open();
    type(page, "c");
    advance(0.1);
    type(page, "ce");
    advance(0.1);
    type(page, "ced");
    advance(0.29);
    EXPECT_TRUE(queries().empty());
    advance(0.02);
    EXPECT_EQ(queries(), std::vector<std::string>{"ced"});
    type(page, "cedar c");  // 7 UTF-16 units
    advance(0.14);
    EXPECT_EQ(queries().size(), 1u);
    advance(0.02);
    EXPECT_EQ(queries().back(), "cedar c");
    runUntilIdle();
    // Cedar Hills Hospital is unsupported and does not belong to this list. It does not contain
    // the typed text in any case.
    EXPECT_EQ(titles(page->supportedSearchResults()), std::vector<std::string>{"Cedar Clinic"});
}

TEST_F(QVClinicalProviderSearchTest, TheDefaultListComesAtTheFirstFixEmptiesAtTheFirstCharacterAndReturnsFromTheCache) {
    auto page = open(true);
    // With a position the page asks for the default list by itself, before anything is typed. That
    // request has an empty query and carries the position.
    ASSERT_EQ(queries(), std::vector<std::string>{""});
    EXPECT_EQ(D::searchRequests()[0].latitude, 45.5);
    EXPECT_EQ(page->locationManager()->desiredAccuracy(), KQLocationAccuracyThreeKilometers);
    // The default list puts Cedar Clinic first, while the typed query below gives Birch Clinic
    // first. The two orders let the test tell which list is on screen.
    EXPECT_EQ(titles(page->supportedSearchResults()), (std::vector<std::string>{"Cedar Clinic", "Birch Clinic"}));
    // Both sections of the default list (the supported and the unsupported providers) are headed by the title.
    ASSERT_EQ(page->tableView()->numberOfSections(), 2);
    EXPECT_GT(page->tableView()->rectForHeaderInSection(0).height(), 0.0);
    EXPECT_EQ(drawnHeaders(*page->tableView()), std::vector<std::string>(2, L("HEALTH_RECORDS_ONBOARDING_SEARCH_SUGGESTIONS")));
    // From here an answer takes a second, so the screen can be checked between the request and its
    // answer. The 0.3 seconds that follow each change end the typing pause but not that wait.
    D::setSearchLatency(1);
    type(page, "c");
    advance(0.3);
    EXPECT_TRUE(titles(page->supportedSearchResults()).empty()) << "the first character empties the default list";
    EXPECT_TRUE(page->showingMainSpinner());
    advance(1);
    EXPECT_EQ(titles(page->supportedSearchResults()), (std::vector<std::string>{"Birch Clinic", "Cedar Clinic"}));
    type(page, "ce");
    advance(0.3);
    EXPECT_EQ(titles(page->supportedSearchResults()), (std::vector<std::string>{"Birch Clinic", "Cedar Clinic"}))
        << "later changes keep the previous results until the answer";
    // Lets the answer for "ce" come in, so no request is left running when the text is emptied.
    advance(1);
    type(page, "");
    runUntilIdle();
    // The three requests are those for "", "c" and "ce". Going back to the empty text adds none.
    EXPECT_EQ(queries().size(), 3u) << "the default list comes from the cache";
    EXPECT_EQ(titles(page->supportedSearchResults()), (std::vector<std::string>{"Cedar Clinic", "Birch Clinic"}));
}

// Three states follow each other: search closed shows the location-off view, search open with a
// text hides it, and search open with an empty text shows neither the view nor any section. Only
// closing the search brings the view back.
TEST_F(QVClinicalProviderSearchTest, WithoutAPositionTheLocationOffViewShowsOnceTheSearchCloses) {
    auto page = open();
    EXPECT_TRUE(page->showingNoGeoView());
    type(page, "c");
    EXPECT_FALSE(page->showingNoGeoView());
    type(page, "");
    EXPECT_EQ(page->tableView()->numberOfSections(), 0);
    EXPECT_FALSE(page->showingNoGeoView());
    page->searchController()->setActive(false);
    EXPECT_TRUE(page->showingNoGeoView());
    // "c" was replaced before its pause had passed, so it was not sent, and without a position
    // there is no default list to ask for either.
    EXPECT_TRUE(queries().empty());
}

TEST_F(QVClinicalProviderSearchTest, SectionsByKindWithNoFirstHeaderWhileAQueryIsTyped) {
    auto page = open();
    struct Case {
        std::string query;
        int64_t sections;
        std::vector<int64_t> rows;
    };
    // "hills" matches only the unsupported p2, so there is a single section; "cedar" matches p1
    // and p2, one for each kind; "zzz" matches nothing. A kind without results has no section, so
    // a section's index alone does not tell its kind.
    for (const auto& c : {Case{"hills", 1, {1}}, Case{"cedar", 2, {1, 1}}, Case{"zzz", 0, {}}}) {
        SCOPED_TRACE(c.query);
        type(page, c.query);
        advance(0.3);
        runUntilIdle();
        auto& table = *page->tableView();
        ASSERT_EQ(table.numberOfSections(), c.sections);
        for (size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(table.numberOfRowsInSection(int64_t(i)), c.rows[i]);
        // While a query is typed the first section has a header of no height, whichever kind it
        // holds. A second section is still headed, so that the unsupported providers stand apart.
        if (c.sections > 0) { EXPECT_EQ(table.rectForHeaderInSection(0).height(), 0.0); }
        if (c.sections == 2) { EXPECT_GT(table.rectForHeaderInSection(1).height(), 0.0); }
        // The constructor takes a count and a value: one title for two sections, and an empty
        // vector otherwise.
        EXPECT_EQ(drawnHeaders(table), std::vector<std::string>(c.sections == 2 ? 1 : 0, L("HEALTH_RECORDS_ONBOARDING_SEARCH_SUGGESTIONS")));
        EXPECT_EQ(page->showingNoLocations(), c.sections == 0);
    }
}

TEST_F(QVClinicalProviderSearchTest, TheSearchTextStops27PointsBeforeTheFieldsTrailingSide) {
    auto page = open();
    const auto& bar = *page->searchController()->searchBar();
    // The text starts at 28 and is 245 wide, so it ends at 273, which is 300 - 27.
    EXPECT_EQ(bar.editingRectForBounds({0, 0, 300, 36}), GRRect(28, 0, 245, 36));
    UXSetApplicationLayoutDirection(UXUserInterfaceLayoutDirection::RightToLeft);
    // Mirrored: the 27 points are now on the left, and the text ends at 27 + 245 = 272, which
    // leaves the 28 points of the leading side on the right.
    EXPECT_EQ(bar.editingRectForBounds({0, 0, 300, 36}), GRRect(27, 0, 245, 36)) << "on the left in right-to-left layout";
    // The direction is set for the whole application. The checks above are EXPECTs, so it is put
    // back after a failure too.
    UXSetApplicationLayoutDirection(UXUserInterfaceLayoutDirection::LeftToRight);
}

TEST_F(QVClinicalProviderSearchTest, TheTypedWordsAreSplitAtAnyWhiteSpace) {
    auto page = open();
    // The literal is cut in two because a hex escape takes in all hex digits that follow, and the
    // "c" of "clinic" is one. Joined together, the last escape would no longer be the single byte
    // 0x80.
    type(page, "\tcedar\xE3\x80\x80" "clinic");  // a tab before the words, an ideographic space between them
    advance(0.3);
    runUntilIdle();
    auto& table = *page->tableView();
    ASSERT_GT(table.numberOfSections(), 0);
    auto cell = kq::as<QVClinicalOnboardingSearchResultCell>(page->tableViewCellForRowAtIndexPath(table, {0, 0}));
    ASSERT_TRUE(cell);
    // The tab in front gives no empty first term, and the wide space separates the words as an
    // ordinary one does.
    EXPECT_EQ(cell->searchTerms(), (std::vector<std::string>{"cedar", "clinic"}));
}

TEST_F(QVClinicalProviderSearchTest, TheSpinnerRowAndTheNextPageFromNextFromNeverWhileARequestRuns) {
    // Fifteen matches from "Xylo a" to "Xylo o", more than the ten results one answer brings, so a
    // second page is needed.
    for (int i = 0; i < 15; ++i) D::seedProvider({D::provider("x" + std::to_string(i), "Xylo " + std::string(1, char('a' + i)))});
    auto page = open();
    type(page, "xylo");
    advance(0.3);
    runUntilIdle();
    auto& table = *page->tableView();
    // Ten results and the spinner row make 11, with the spinner last at row 10. That row has no
    // search result, so code that maps rows to results must expect null there. The next request
    // starts at 10, the number of results already held.
    ASSERT_EQ(table.numberOfRowsInSection(0), 11);
    EXPECT_EQ(page->spinnerIndexPath(), (UXIndexPath{0, 10}));
    EXPECT_FALSE(page->searchResultAtIndexPath({0, 10}));
    EXPECT_EQ(page->nextFrom(), 10);
    // The second request now stays open for a second, which gives the test time to scroll again
    // while it runs.
    D::setSearchLatency(1);
    const double end = UXTableViewContentHeight(table);
    UXTableViewScrollToContentOffset(table, {0, end});
    ASSERT_EQ(D::searchRequests().size(), 2u);
    EXPECT_EQ(D::searchRequests().back().from, 10);
    // Moves one point further, so the table reports a new offset. The page must take no second
    // request from it: the same ten-based page would be loaded twice.
    UXTableViewScrollToContentOffset(table, {0, end + 1});
    EXPECT_EQ(D::searchRequests().size(), 2u) << "nothing while a request is in flight";
    advance(1);
    // 10 + 5 results, and no more to come, so the spinner row is gone and rows and results agree
    // again.
    EXPECT_EQ(page->supportedSearchResults()->size(), 15u);
    EXPECT_EQ(table.numberOfRowsInSection(0), 15);
    EXPECT_FALSE(page->spinnerIndexPath());
}

TEST_F(QVClinicalProviderSearchTest, AFailureDropsItsCacheEntryAndAlertsByErrorKindACancellationDoesNeither) {
    struct Case {
        int64_t code;
        bool internal;
        std::string message;
    };
    // The not-connected error has its own message. The other code gives a message according to the
    // install: the internal network is named only on an internal one.
    const Case cases[] = {
        {KQURLErrorNotConnectedToInternet, false, "HEALTH_RECORDS_ERROR_NO_CONNECTION_TO_INTERNET"},
        {-1003, true, "HEALTH_RECORDS_ERROR_REQUIRES_INTERNAL_NETWORK"},
        {-1003, false, "HEALTH_RECORDS_PROVIDER_SERVICE_ERROR_ONBOARDING_SEARCH"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        XJHealthStoreTesting::setInstallBehavior(c.internal, false, false, false);
        auto page = open();
        type(page, "cedar");
        advance(0.3);
        runUntilIdle();
        // First "cedar" is answered and cached, then "birch" is brought on screen. The failure
        // that follows therefore belongs to a query that is cached but not the one shown.
        ASSERT_EQ(page->resultsCache().count("cedar"), 1u);
        type(page, "birch");
        advance(0.3);
        runUntilIdle();
        D::failNextSearch(KQError::make(KQURLErrorDomain, c.code));
        // Called directly, which passes by both the typing pause and the cache. Typing "cedar"
        // would have been served from the cache and no request could have failed.
        page->_searchResultsForQueryFrom("cedar", 0);
        runUntilIdle();
        EXPECT_EQ(page->resultsCache().count("cedar"), 0u);
        EXPECT_EQ(titles(page->supportedSearchResults()), std::vector<std::string>{"Birch Clinic"}) << "another query's answer is not replaced";
        const auto sent = queries().size();
        type(page, "cedar");
        advance(0.3);
        runUntilIdle();
        // Exactly one more request: had the failed entry stayed in the cache, the count would not
        // have moved.
        EXPECT_EQ(queries().size(), sent + 1) << "typing the failed query again asks again";
        D::failNextSearch(KQError::make(KQURLErrorDomain, c.code));
        // The trailing space makes this another query than the "cedar" just cached, so a request
        // goes out and fails. This time it is the query on screen, and the alert comes up.
        type(page, "cedar ");
        advance(0.3);
        runUntilIdle();
        auto alert = alertOn(page);
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), L("HEALTH_RECORDS_PROVIDER_SERVICE_ERROR_TITLE"));
        EXPECT_EQ(alert->message(), L(c.message));
        // The results are gone as well: behind the alert the page shows that nothing was found.
        EXPECT_TRUE(page->showingNoLocations());
        // Dismissing from the navigation takes down the login with the alert over it, so the next
        // round can present a new login.
        navigation->dismissViewControllerAnimatedCompletion(false, nullptr);
        runUntilIdle();
    }
    // The second half covers cancellation. "cedar c" is long enough for the short pause, so its
    // request goes out before "cedar cl" replaces it. The two seconds then leave room for the new
    // pause and the answer. The replaced request must bring no alert and must not remain in the
    // count of running ones.
    auto page = open();
    type(page, "cedar");
    advance(0.3);
    runUntilIdle();
    D::setSearchLatency(1);
    type(page, "cedar c");
    advance(0.15);
    type(page, "cedar cl");
    advance(2);
    EXPECT_FALSE(alertOn(page));
    EXPECT_EQ(page->searchesInFlight(), 0);
    EXPECT_EQ(titles(page->supportedSearchResults()), std::vector<std::string>{"Cedar Clinic"});
}

TEST_F(QVClinicalProviderSearchTest, SuggestOnlyWhenPresentedOnInternalInstallsAndNotHidden) {
    struct Case {
        bool presented, internal, hidden, shown;
    };
    // The first case alone meets all three conditions, and each of the others breaks exactly one
    // of them.
    for (const auto& c : {Case{true, true, false, true}, Case{false, true, false, false}, Case{true, false, false, false}, Case{true, true, true, false}}) {
        SCOPED_TRACE(::testing::Message() << c.presented << c.internal << c.hidden);
        XJHealthStoreTesting::setInstallBehavior(c.internal, false, false, false);
        // Two different defaults: this one keeps the consent page away so that the search is the
        // root, the next one hides the bug report button.
        KQUserDefaults::standardUserDefaults()->setObjectForKey(KQValue(true), QVHealthRecordsHideConsentKey);
        KQUserDefaults::standardUserDefaults()->setObjectForKey(KQValue(c.hidden), QVInternalHealthRecordsHideBugReportActionsKey);
        std::shared_ptr<QVClinicalOnboardingViewController> page;
        if (c.presented) {
            page = open();
        } else {
            // Pushed onto the fixture's navigation and not presented as a login, so the page has
            // neither the suggest button nor the button on the left.
            page = QVClinicalOnboardingViewController::initWithProfile(profile);
            navigation->pushViewControllerAnimated(page, false);
            page->loadViewIfNeeded();
        }
        auto suggest = page->navigationItem()->rightBarButtonItem();
        EXPECT_EQ(suggest != nullptr, c.shown);
        // The left button depends on being presented and on nothing else: the two presented cases
        // without a suggest button still have it.
        EXPECT_EQ(page->navigationItem()->leftBarButtonItem() != nullptr, c.presented);
        if (suggest) {
            suggest->_tap();
            auto alert = alertOn(page);
            ASSERT_TRUE(alert);
            EXPECT_EQ(alert->title(), "Suggest New Providers");
            // An application that answers the scheme is installed and the scheme is set in the
            // defaults before the action is tapped, so the URL that the action opens finds a
            // receiver and the request succeeds.
            KQApplicationTesting::installApplication("com.orvane.snagbook", {"tracker"});
            KQUserDefaults::standardUserDefaults()->setObjectForKey(KQValue(std::string("tracker")), XJBugReporterURLSchemeKey);
            ASSERT_TRUE(alert->_tapActionTitled("File Snagbook"));
            runUntilIdle();
            const auto requests = KQApplicationTesting::requests();
            ASSERT_FALSE(requests.empty());
            // The whole URL is compared, so the order of the query items and their
            // percent-encoding count too. The description ends with an opened list item for the
            // user to fill in.
            EXPECT_EQ(requests.back().url,
                      "tracker://new?componentID=1083640&title=%5BHealthcareProviderSuggestion%5D%20&description=It%20would%20be%20great%20to%20also%20see%20"
                      "support%20for%20these%20healthcare%20providers%3A%0A1.%20&classification=9&reproducibility=6&autoDiagnostics=0");
            EXPECT_TRUE(requests.back().succeeded);
        }
        navigation->dismissViewControllerAnimatedCompletion(false, nullptr);
        navigation->popToRootViewControllerAnimated(false);
        runUntilIdle();
    }
}

TEST_F(QVClinicalProviderSearchTest, UsingSearchAndTappingAResultPostTheirMetricsAndOpenTheDetails) {
    auto page = open();
    type(page, "birch");
    advance(0.3);
    runUntilIdle();
    page->tableView()->cellForRowAtIndexPath({0, 0});
    page->tableViewDidSelectRowAtIndexPath(*page->tableView(), {0, 0});
    runUntilIdle();
    auto types = onboardingMetricTypes();
    // Step type 2 may stand anywhere among the submitted metrics, while 6 must be the last one,
    // after the result was tapped.
    EXPECT_NE(std::find(types.begin(), types.end(), 2u), types.end());
    EXPECT_EQ(types.back(), 6u);
    auto details = kq::as<QVClinicalProviderDetailsViewController>(login->topViewController());
    ASSERT_TRUE(details);
    // The search result is handed on to the details page, which is found on the login navigation
    // and not on the fixture's own.
    EXPECT_EQ(details->searchResult()->externalID(), "p3");
}

TEST_F(QVClinicalProviderSearchTest, AStaleAnswerFillsItsOwnCacheEntryButNotTheScreen) {
    auto page = open();
    type(page, "birch");
    advance(0.3);
    runUntilIdle();
    // "cedar" is asked for; before its answer comes, the cached "birch" is typed again, which sends nothing.
    D::setSearchLatency(1);
    type(page, "cedar");
    advance(0.3);
    ASSERT_EQ(page->searchesInFlight(), 1);
    // "birch" is answered from the cache, so the text on screen changes while the request for
    // "cedar" is still running. The count of two requests shows that nothing was sent and that the
    // older one was left to finish.
    type(page, "birch");
    advance(0.3);
    EXPECT_EQ(queries().size(), 2u);
    advance(1);
    runUntilIdle();
    EXPECT_EQ(page->searchesInFlight(), 0);
    EXPECT_EQ(titles(page->supportedSearchResults()), std::vector<std::string>{"Birch Clinic"});
    // The late answer is kept under its own query, so typing "cedar" later needs no request. The
    // list on screen is chosen by the current text, not by which answer came last.
    ASSERT_EQ(page->resultsCache().count("cedar"), 1u);
    EXPECT_EQ(titles(page->resultsCache().at("cedar").supported), std::vector<std::string>{"Cedar Clinic"});
}

// ---- provider details

XJClinicalGatewayRef gatewayWith(const std::string& id, const std::string& title, const std::string& subtitle, int64_t status) {
    // The stock gateway lends its login URL and brand, so the result can be logged into. Title,
    // subtitle and status are the caller's, which the sorting and status tests need.
    auto base = T::gateway(id, status);
    XJClinicalGateway::Fields fields;
    fields.externalID = id;
    fields.title = title;
    fields.subtitle = subtitle;
    fields.status = status;
    fields.loginURL = base->loginURL();
    fields.brand = base->brand();
    return XJClinicalGateway::gatewayWithFields(fields);
}

// The details page needs a login navigation around it, because it presents the browser from there.
// SetUp presents one, and open() pushes the page onto it with a search result that carries just
// the identifiers and a title. The provider itself is fetched by the page.
class QVClinicalProviderDetailsTest : public QVClinicalOnboardingTest {
protected:
    void SetUp() override {
        QVClinicalOnboardingTest::SetUp();
        KQUserDefaults::standardUserDefaults()->setObjectForKey(KQValue(true), QVHealthRecordsHideConsentKey);
        login = presentLogin();
    }
    std::shared_ptr<QVClinicalProviderDetailsViewController> open(const std::string& externalID) {
        auto result = XJClinicalProviderSearchResult::resultWithFields({.externalID = externalID, .batchID = "batch-1", .title = externalID});
        auto page = QVClinicalProviderDetailsViewController::initWithProfileSearchResult(profile, result);
        login->pushViewControllerAnimated(page, false);
        // Drains the queue, so a provider fetched without delay is already on the page when open()
        // returns.
        runUntilIdle();
        return page;
    }
    // Joins title and subtitle with a slash, so gateways with equal titles can be told apart and
    // their order checked.
    static std::vector<std::string> titles(const std::vector<XJClinicalGatewayRef>& gateways) {
        std::vector<std::string> out;
        for (const auto& g : gateways) out.push_back(g->title() + "/" + g->subtitle());
        return out;
    }
    std::shared_ptr<QVClinicalOnboardingOAuthNavigationViewController> login;
};

// The limit itself is included: after exactly 180 seconds the provider still comes from the cache,
// and one second later it is fetched again. The cache outlives the page, since each open() makes a
// new one.
TEST_F(QVClinicalProviderDetailsTest, AProviderIsServedFromTheCacheFor180Seconds) {
    D::seedProvider({D::provider("p1", "Cedar Clinic", {T::gateway("g1")})});
    auto first = open("p1");
    EXPECT_EQ(D::providerFetchCount(), 1);
    ASSERT_TRUE(first->provider());
    EXPECT_FALSE(first->tableView()->backgroundView());
    login->popViewControllerAnimated(false);
    advance(180);
    auto second = open("p1");
    EXPECT_EQ(D::providerFetchCount(), 1) << "taken from the cache";
    EXPECT_EQ(second->provider(), first->provider());
    login->popViewControllerAnimated(false);
    advance(1);
    open("p1");
    EXPECT_EQ(D::providerFetchCount(), 2);
}

// "alpha" and "Alpha" are equal without case, so their subtitles decide and "a" comes before "b".
// The removed portal is in neither list. "Zeta Portal" is in the connected one because an account
// in the store has that gateway.
TEST_F(QVClinicalProviderDetailsTest, GatewaysSplitByAccountOrderedWithoutCaseRemovedOnesLeftOut) {
    auto connected = gatewayWith("g-conn", "Zeta Portal", "", XJClinicalGatewayStatusActive);
    D::seedProvider({D::provider("p1", "Cedar Clinic",
                                 {gatewayWith("g1", "beta", "", 1), gatewayWith("g2", "Alpha", "b", 1), gatewayWith("g3", "alpha", "a", 1),
                                  gatewayWith("g4", "Removed", "", XJClinicalGatewayStatusRemoved), gatewayWith("g6", "Fir", "", 1),
                                  gatewayWith("g7", "\xC3\x89" "chelon", "", 1), connected})});
    D::seedProvider({D::provider("p2", "Gone Clinic", {gatewayWith("g5", "Old", "", XJClinicalGatewayStatusRemoved)})});
    // Seeded before the page opens. It is the gateway in this account, not a mark on the provider,
    // that makes a portal count as connected.
    T::seedAccount(T::account("Zeta", "", std::nullopt, XJClinicalAccountStateGateway, connected));
    auto page = open("p1");
    EXPECT_EQ(titles(page->unconnectedGateways()), (std::vector<std::string>{"alpha/a", "Alpha/b", "beta/", "\xC3\x89" "chelon/", "Fir/"}))
        << "an accented title sorts with its letter";
    EXPECT_EQ(titles(page->connectedGateways()), std::vector<std::string>{"Zeta Portal/"});
    auto& table = *page->tableView();
    // Section 0 holds the provider itself and has no title; the portals to connect are in section
    // 1 and the connected ones in section 2.
    EXPECT_EQ(table.titleForHeaderInSection(1), L("HEALTH_RECORDS_ONBOARDING_ACCOUNTS_UNCONNECTED"));
    EXPECT_EQ(table.titleForHeaderInSection(2), L("HEALTH_RECORDS_ONBOARDING_ACCOUNTS_CONNECTED"));
    EXPECT_FALSE(table.titleForHeaderInSection(0));
    EXPECT_GT(table.rectForHeaderInSection(1).height(), 0.0);
    EXPECT_GT(table.rectForHeaderInSection(2).height(), 0.0);
    EXPECT_EQ(drawnHeaders(table), (std::vector<std::string>{L("HEALTH_RECORDS_ONBOARDING_ACCOUNTS_UNCONNECTED"),
                                                             L("HEALTH_RECORDS_ONBOARDING_ACCOUNTS_CONNECTED")}));
    // A portal to connect shows the chevron of a row that opens; a connected one does not.
    auto unconnectedCell = kq::as<QVClinicalOnboardingGatewayCell>(page->tableViewCellForRowAtIndexPath(table, {1, 0}));
    ASSERT_TRUE(unconnectedCell);
    EXPECT_TRUE(unconnectedCell->showDisclosureIndicator());
    auto connectedCell = kq::as<QVClinicalOnboardingGatewayCell>(page->tableViewCellForRowAtIndexPath(table, {2, 0}));
    ASSERT_TRUE(connectedCell);
    EXPECT_FALSE(connectedCell->showDisclosureIndicator());
    // Taken before the tap, to show that tapping a connected portal submits no metric as well as
    // opening nothing.
    const auto metrics = onboardingMetricTypes().size();
    page->tableViewDidSelectRowAtIndexPath(table, {2, 0});
    runUntilIdle();
    EXPECT_FALSE(login->presentedViewController()) << "a connected gateway does nothing";
    EXPECT_EQ(onboardingMetricTypes().size(), metrics);

    login->popViewControllerAnimated(false);
    auto gone = open("p2");
    // With all portals removed the two portal sections are empty but still exist, so their indices
    // stay the same. Only their titles go away.
    EXPECT_EQ(gone->sections(), (std::vector<std::vector<std::string>>{{QVClinicalOnboardingLocationCell::defaultReuseIdentifier()}, {}, {}}));
    EXPECT_FALSE(gone->tableView()->titleForHeaderInSection(1));
    EXPECT_FALSE(gone->tableView()->titleForHeaderInSection(2));
}

TEST_F(QVClinicalProviderDetailsTest, AReusedPortalCardTakesTheTopPaddingOfItsNewRow) {
    D::seedProvider({D::provider("p1", "Cedar Clinic", {gatewayWith("g1", "Alpha", "", 1), gatewayWith("g2", "Beta", "", 1)})});
    auto page = open("p1");
    auto& table = *page->tableView();
    // Tall enough for both portal rows to be visible. With only visible rows laid out, the table
    // keeps cards for reuse, which this test depends on.
    table.setFrame({0, 0, 375, 4000});
    table.setLaysOutVisibleRowsOnly(true);
    // The second row's card is asked for before the first row's. After the reload that order
    // decides which card is handed out first, and the ASSERT_EQ below makes sure it really is this
    // one.
    auto second = kq::as<QVClinicalOnboardingGatewayCell>(table.cellForRowAtIndexPath({1, 1}));
    ASSERT_TRUE(second);
    ASSERT_TRUE(table.cellForRowAtIndexPath({1, 0}));
    EXPECT_TRUE(second->extraTopPadding());
    table.reloadData();
    auto reused = kq::as<QVClinicalOnboardingGatewayCell>(page->tableViewCellForRowAtIndexPath(table, {1, 0}));
    ASSERT_EQ(reused, second) << "the second row's card comes back for the first row";
    // The second row has the extra padding and the first does not. A card that is only ever given
    // the padding, and not freed of it, would keep it here.
    EXPECT_FALSE(reused->extraTopPadding());
}

TEST_F(QVClinicalProviderDetailsTest, AnUnknownStatusLogsAndStillLogsInADisabledPortalAlertsWithItsTitle) {
    // The statuses are 0, which the page logs as unknown, and 2, which it treats as unavailable.
    // Seeded in this order, the portals are shown sorted by title, so "Down Portal" is row 0 and
    // "Mystery Portal" row 1.
    D::seedProvider({D::provider("p1", "Cedar Clinic", {gatewayWith("g0", "Mystery Portal", "", 0), gatewayWith("g2", "Down Portal", "", 2)})});
    auto page = open("p1");
    KQLogCapture log;
    page->tableViewDidSelectRowAtIndexPath(*page->tableView(), {1, 1});  // "Mystery Portal", after "Down Portal"
    runUntilIdle();
    EXPECT_TRUE(logged(log, "Error: connecting to gateway with Unknown status"));
    // The unknown status does not stop the login: the line is logged and the browser comes up all
    // the same, with its metric of step type 7.
    EXPECT_TRUE(kq::as<UXInAppBrowserViewController>(login->presentedViewController()));
    EXPECT_EQ(onboardingMetricTypes().back(), 7u);
    // Takes the browser down first, so that the alert for the other portal can be presented.
    login->dismissViewControllerAnimatedCompletion(false, nullptr);
    runUntilIdle();
    page->tableViewDidSelectRowAtIndexPath(*page->tableView(), {1, 0});
    runUntilIdle();
    auto alert = alertOn(page);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), L("HEALTH_RECORDS_ONBOARDING_PORTAL_UNAVAILABLE_ALERT_TITLE"));
    // The alert names the portal, so the localized text is a format that takes the title.
    EXPECT_EQ(alert->message(), KQFormat(L("HEALTH_RECORDS_ONBOARDING_PORTAL_%@_UNAVAILABLE_ALERT_MESSAGE"), std::string("Down Portal")));
}

TEST_F(QVClinicalProviderDetailsTest, AFailedFirstFetchLeavesAnEmptyTableAndAlertsUnlessSomethingIsPresented) {
    D::failNextProviderFetch(KQError::make(KQURLErrorDomain, KQURLErrorNotConnectedToInternet));
    auto page = open("p1");
    // With no provider there are no sections at all, not even the one for the provider, unlike a
    // provider whose portals were all removed.
    EXPECT_EQ(page->tableView()->numberOfSections(), 0);
    auto alert = alertOn(page);
    ASSERT_TRUE(alert);
    // The search page has a message of its own for a lost connection; the details page gives its
    // general message for the same error.
    EXPECT_EQ(alert->message(), L("HEALTH_RECORDS_PROVIDER_SERVICE_ERROR_ONBOARDING_DETAILS"));
    KQLogCapture log;
    // The failure must be set again because it applies to one fetch. Appearing a second time asks
    // again, as the page still has no provider.
    D::failNextProviderFetch(KQError::make(KQURLErrorDomain, KQURLErrorNotConnectedToInternet));
    page->viewWillAppear(false);
    runUntilIdle();
    // The alert on screen is the very same object, so the second failure neither replaced it nor
    // put another over it.
    EXPECT_EQ(alertOn(page), alert) << "only logged while an alert is up";
    EXPECT_TRUE(logged(log, "onboarding details presenting error with underlying description:"));
}

TEST_F(QVClinicalProviderDetailsTest, OutsideDeveloperBuildsASamplePrefixIsAnOrdinaryRemoteProvider) {
    const std::string id = std::string(QVClinicalSampleAccountProviderBatchIDPrefix) + "-1";
    // The identifier begins with the prefix of the sample accounts, but the title belongs to a
    // seeded provider. The fetch count and the title together show that the page asked the
    // directory for it.
    D::seedProvider({D::provider(id, "Lookalike Clinic", {T::gateway("g1")})});
    auto page = open(id);
    EXPECT_EQ(D::providerFetchCount(), 1);
    ASSERT_TRUE(page->provider());
    EXPECT_EQ(page->provider()->title(), "Lookalike Clinic");
}

// ---- the onboarding manager and the whole road, through the launched app

class QVClinicalOnboardingAppTest : public KQTestEnvironment {
protected:
    // Launches the real app delegate in place of the page fixture, so these tests run with the
    // app's own tab bar, profile and URL handling. Install, defaults and device state are set
    // before the launch, so that anything the launch reads is already there. The tab bar
    // controller exists only after the launch call.
    void SetUp() override {
        KQTestEnvironment::SetUp();
        XJHealthStoreTesting::setInstallBehavior(false, false, false, false);
        QVClinicalOnboardingViewController::_setSimulatorForTesting(false);
        KQLocationTesting::setLocationServicesEnabled(false);
        KQUserDefaults::standardUserDefaults()->setObjectForKey(KQValue(true), kXJInternalSettingsKeyCompletePathmate);
        KQUserDefaults::standardUserDefaults()->setObjectForKey(KQValue(true), QVHealthRecordsHideConsentKey);
        KQSetHealthDataSubmissionAllowed(*KQDeviceManagement::sharedConnection(), true);
        delegate = QVAppDelegate::init();
        UXApplication::sharedApplication()->setDelegate(delegate);
        ASSERT_TRUE(delegate->applicationWillFinishLaunchingWithOptions(*UXApplication::sharedApplication(), {}));
        runUntilIdle();
        // Kept for the process, as the app's one is.
        static auto* forLife = new std::vector<std::shared_ptr<QVAppDelegate>>();
        // The vector is left allocated on purpose, so a delegate is not destroyed when its test
        // ends.
        forLife->push_back(delegate);
        tabs = delegate->tabBarController();
    }
    void TearDown() override {
        QVClinicalOnboardingViewController::_setSimulatorForTesting(std::nullopt);
        KQTestEnvironment::TearDown();
    }
    // The entry under the onboarding key is itself a dictionary with the two identifiers. An
    // activity without that key is ignored by the manager, which the empty one in the next test
    // shows.
    static KQDictionary activityFor(const std::string& gatewayID, const std::string& batchID) {
        return KQDictionary{{XJOnboardingActivityKey, KQValue(KQDictionary{{"gatewayID", KQValue(gatewayID)}, {"batchID", KQValue(batchID)}})}};
    }
    std::shared_ptr<QVAppDelegate> delegate;
    std::shared_ptr<UXTabBarController> tabs;
};

// Two accounts share gateway g1, so the manager has to choose, and it takes the last one in
// display order. The account is shown in a navigation of its own with a Done button, and since
// there is an account no login is started.
TEST_F(QVClinicalOnboardingAppTest, AnExistingAccountShowsTheLastInDisplayOrderWithDoneAndNoLogin) {
    auto gateway = T::gateway("g1");
    T::seedAccount(T::account("Alder", "", std::nullopt, XJClinicalAccountStateGateway, gateway));
    T::seedAccount(T::account("Willow", "", std::nullopt, XJClinicalAccountStateGateway, gateway));
    auto manager = QVClinicalOnboardingManager::initWithProfile(delegate->profile());
    manager->onboardWithActivity({});
    runUntilIdle();
    EXPECT_FALSE(tabs->presentedViewController()) << "no onboarding entry, nothing";
    manager->onboardWithActivity(activityFor("g1", "batch-1"));
    runUntilIdle();
    auto shown = kq::as<XJNavigationController>(tabs->presentedViewController());
    ASSERT_TRUE(shown);
    auto details = kq::as<QVClinicalAccountDetailsViewController>(shown->topViewController());
    ASSERT_TRUE(details);
    // The expected account is taken from the data provider's display order and not named, so the
    // test follows that order if it changes.
    EXPECT_EQ(details->account()->identifier(), delegate->profile()->clinicalSourcesDataProvider()->accountsForDisplay().back()->identifier());
    auto done = details->navigationItem()->rightBarButtonItem();
    ASSERT_TRUE(done);
    EXPECT_EQ(done->systemItem(), UXBarButtonSystemItem::Done);
    EXPECT_FALSE(manager->inFlightLoginViewController());
    // No login session was opened in the store either, which the missing browser alone would not
    // prove.
    EXPECT_TRUE(T::openLoginStates().empty());
    // The manager cannot work without a profile, so the plain initializer throws.
    EXPECT_THROW(QVClinicalOnboardingManager::init(), KQException);
}

TEST_F(QVClinicalOnboardingAppTest, OneLoginInFlightReplacedByASecondAndEndedByAnyCompletionOrTheUser) {
    D::seedProvider({D::provider("p1", "Cedar Clinic", {T::gateway("g1"), T::gateway("g2")})});
    auto manager = QVClinicalOnboardingManager::initWithProfile(delegate->profile());
    KQLogCapture log;
    // No provider has this gateway. The fetch ends without a gateway and without an error, a case
    // of its own that is logged and shows nothing.
    manager->onboardWithActivity(activityFor("nope", "batch-1"));
    runUntilIdle();
    EXPECT_FALSE(tabs->presentedViewController());
    EXPECT_TRUE(logged(log, "returned nil for remote fetch of gateway, but no error. externalID:"));

    manager->onboardWithActivity(activityFor("g1", "batch-1"));
    runUntilIdle();
    auto first = manager->inFlightLoginViewController();
    ASSERT_TRUE(first);
    EXPECT_EQ(tabs->presentedViewController(), first);
    EXPECT_TRUE(manager->isObservingLoginCompletion());
    // Started while the first login is still on screen. The new one takes its place, so there is a
    // single browser and a single login in flight.
    manager->onboardWithActivity(activityFor("g2", "batch-1"));
    runUntilIdle();
    auto second = manager->inFlightLoginViewController();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(tabs->presentedViewController(), second);

    // A completion ends the login whatever it brings. The manager forgets its browser and stops
    // observing, so later notifications from other logins do not reach it.
    postCompletion(nullptr, KQError::make("test", 1));
    runUntilIdle();
    EXPECT_FALSE(tabs->presentedViewController()) << "a completion with an error still dismisses";
    EXPECT_FALSE(manager->inFlightLoginViewController());
    EXPECT_FALSE(manager->isObservingLoginCompletion());

    manager->onboardWithActivity(activityFor("g1", "batch-1"));
    runUntilIdle();
    auto third = manager->inFlightLoginViewController();
    ASSERT_TRUE(third);
    // The first browser was replaced long ago, and its dismissal may still be reported late. The
    // manager compares it with the one in flight, logs it, and leaves the third login alone;
    // otherwise a late report would end the wrong login.
    manager->_didDismissLoginViewController(first);
    EXPECT_TRUE(logged(log, "Did dismiss login view controller"));
    EXPECT_EQ(manager->inFlightLoginViewController(), third) << "a foreign dismissal changes nothing";
    // A browser closed by the user sends no completion, so this path has to clear the login and
    // the observation by itself.
    third->_userDidClose();
    runUntilIdle();
    EXPECT_FALSE(manager->inFlightLoginViewController());
    EXPECT_FALSE(manager->isObservingLoginCompletion());

    manager->onboardWithActivity(activityFor("g2", "batch-1"));
    runUntilIdle();
    ASSERT_TRUE(tabs->presentedViewController());
    // Drops the test's reference to the manager while a login is on screen. The browser belongs to
    // the tab bar's presentation, so it would stay up if the manager did not dismiss it on its way
    // out.
    manager.reset();
    runUntilIdle();
    EXPECT_FALSE(tabs->presentedViewController()) << "tear-down dismisses the browser";
}

TEST_F(QVClinicalOnboardingAppTest, FromTheRecordsPageSearchDetailsBrowserLoginEducationAndTheNewAccountOnThatPage) {
    D::seedProvider({D::provider("p1", "Cedar Clinic", {T::gateway("g1")})});
    // One account exists from the start, so the page goes from one account to two and the
    // add-account row lies below it, at row 1.
    T::seedAccount(T::account("Alder Clinic", "", std::nullopt, XJClinicalAccountStateGateway, T::gateway("g0")));
    auto profile = delegate->profile();
    // The records page is reached through the app's URL handling, which puts it on top of the data
    // tab's navigation.
    ASSERT_TRUE(delegate->applicationOpenURLOptions(*UXApplication::sharedApplication(), *KQURL::URLWithString("rivorahealth://view-health-records"), {}));
    runUntilIdle();
    auto dataTab = delegate->zeroruZataViewController()->navigationController();
    auto records = kq::as<QVMedicalRecordCategoryViewController>(dataTab->topViewController());
    ASSERT_TRUE(records);
    ASSERT_EQ(records->accounts().size(), 1u);
    // The table section is looked up from the category section and may be missing, hence the check
    // before it is used.
    const auto accounts = records->_tableViewSectionForCategorySection(QVMedicalRecordCategorySection::Accounts);
    ASSERT_TRUE(accounts);
    records->tableViewDidSelectRowAtIndexPath(*records->tableView(), {*accounts, 1});  // the add-account row
    runUntilIdle();
    auto login = kq::as<QVClinicalOnboardingOAuthNavigationViewController>(records->presentedViewController());
    ASSERT_TRUE(login) << "the add-account row presents the real login navigation";
    auto search = kq::as<QVClinicalOnboardingViewController>(login->topViewController());
    ASSERT_TRUE(search);
    search->searchController()->setActive(true);
    search->searchController()->_setSearchTextFromUser("cedar");
    advance(0.3);
    runUntilIdle();
    ASSERT_EQ(search->tableView()->numberOfRowsInSection(0), 1);
    search->tableViewDidSelectRowAtIndexPath(*search->tableView(), {0, 0});
    runUntilIdle();
    auto details = kq::as<QVClinicalProviderDetailsViewController>(login->topViewController());
    ASSERT_TRUE(details);
    // The account seeded above belongs to gateway g0, so g1 counts as unconnected and is found in
    // section 1.
    ASSERT_EQ(details->unconnectedGateways().size(), 1u);
    details->tableViewDidSelectRowAtIndexPath(*details->tableView(), {1, 0});
    runUntilIdle();
    auto browser = kq::as<UXInAppBrowserViewController>(login->presentedViewController());
    ASSERT_TRUE(browser);
    const auto states = T::openLoginStates();
    // Exactly one login session is open, and its state is the one that the redirect has to bring
    // back.
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(browser->URL().queryValue("state"), states[0]) << "the browser carries the state the store handed out";

    std::vector<bool> handled;
    // Passes the browser's redirects on to the app delegate, so the login ends through the app's
    // URL handling. The result of each call is kept, to show that the app took the URL.
    UXInAppBrowserViewController::setRedirectHandler([&](const KQURL& url) {
        handled.push_back(delegate->applicationOpenURLOptions(*UXApplication::sharedApplication(), url, {}));
    });
    auto account = T::account("Cedar Clinic", "", std::nullopt, XJClinicalAccountStateGateway, T::gateway("g1"));
    // Says what the store gives when the login ends. It has to be set before the redirect is
    // played, since that is when the session is finished.
    T::scriptLoginEnd({account, std::nullopt, nullptr});
    const auto redirect = *KQURL::URLWithString("rivorahealth://clinical-login?code=C&state=" + states[0]);
    browser->_playRedirect(redirect);
    runUntilIdle();
    // One redirect, handled once, with true as the delegate's answer.
    ASSERT_EQ(handled, std::vector<bool>{true});
    auto education = kq::as<QVClinicalAccountEducationViewController>(login->topViewController());
    ASSERT_TRUE(education);
    EXPECT_EQ(login->viewControllers().size(), 1u);
    EXPECT_FALSE(login->presentedViewController()) << "the browser is gone";
    // Compared with the object from the start: the page was not rebuilt or replaced while the flow
    // ran over it.
    EXPECT_EQ(dataTab->topViewController(), records) << "the same records page stays on top";
    ASSERT_EQ(records->accounts().size(), 2u) << "the page under the flow shows the new account at once";
    EXPECT_TRUE(std::any_of(records->accounts().begin(), records->accounts().end(),
                            [&](const auto& shown) { return shown->identifier() == account->identifier(); }));

    // The same redirect again: the session is over, and the flow ends without a second education page.
    KQLogCapture log;
    // The browser is no longer presented, but the test still holds it and can play the redirect
    // once more.
    browser->_playRedirect(redirect);
    runUntilIdle();
    EXPECT_TRUE(logged(log, "Unable to complete login with error:"));
    EXPECT_FALSE(records->presentedViewController());
    EXPECT_FALSE(tabs->presentedViewController());
    // The failed second ending neither adds the account again nor takes it away.
    EXPECT_EQ(records->accounts().size(), 2u);
}

// A restored onboarding activity goes from the records page to the real
// manager: a connected gateway shows its account, another starts its login.
TEST_F(QVClinicalOnboardingAppTest, ARestoredOnboardingActivityReachesTheManagerThroughTheRecordsPage) {
    // g1 and g2 belong to the same provider, but only g1 has an account. The same call on the
    // records page thus leads to the account for one and to a login for the other.
    D::seedProvider({D::provider("p1", "Cedar Clinic", {T::gateway("g1"), T::gateway("g2")})});
    T::seedAccount(T::account("Cedar Clinic", "", std::nullopt, XJClinicalAccountStateGateway, T::gateway("g1")));
    ASSERT_TRUE(delegate->applicationOpenURLOptions(*UXApplication::sharedApplication(), *KQURL::URLWithString("rivorahealth://view-health-records"), {}));
    runUntilIdle();
    auto records = kq::as<QVMedicalRecordCategoryViewController>(delegate->zeroruZataViewController()->navigationController()->topViewController());
    ASSERT_TRUE(records);
    records->applyChangeActivity(activityFor("g1", "batch-1"));
    runUntilIdle();
    // Read after the activity was applied; the page hands the activity on to this manager.
    auto manager = kq::as<QVClinicalOnboardingManager>(records->deepLinkOnboardingManager());
    ASSERT_TRUE(manager) << "the real manager, made by name";
    auto shown = kq::as<XJNavigationController>(tabs->presentedViewController());
    ASSERT_TRUE(shown);
    EXPECT_TRUE(kq::as<QVClinicalAccountDetailsViewController>(shown->topViewController()));
    // Clears the tab bar, so that what is presented after the second activity comes from that
    // activity.
    tabs->dismissViewControllerAnimatedCompletion(false, nullptr);
    runUntilIdle();

    records->applyChangeActivity(activityFor("g2", "batch-1"));
    runUntilIdle();
    // The same manager takes the second activity. A new one for each activity could not replace a
    // login that an earlier one had started.
    EXPECT_EQ(records->deepLinkOnboardingManager(), manager) << "one manager for the page";
    ASSERT_TRUE(manager->inFlightLoginViewController());
    EXPECT_EQ(tabs->presentedViewController(), manager->inFlightLoginViewController());
    // Only g2 opened a session; showing the account for g1 opened none.
    EXPECT_EQ(T::openLoginStates().size(), 1u);
}

#if KQ_DEVELOPER_BUILD && defined(QV_DEVELOPER_RESOURCES_DIR)
// Developer builds: the sample accounts are offered without a position and
// connect without a browser, through the same completion notification.
TEST_F(QVClinicalOnboardingTest, ASampleAccountIsOfferedOpenedAndConnectedInDeveloperBuilds) {
    // Reverses the false set by SetUp, and the bundle below supplies the developer resources. Both
    // are in place before the login is presented, so the search page finds them when it loads.
    QVClinicalOnboardingViewController::_setSimulatorForTesting(true);
    KQBundle::setMainBundle(KQBundle::bundleWithPath(QV_DEVELOPER_RESOURCES_DIR));
    KQUserDefaults::standardUserDefaults()->setObjectForKey(KQValue(true), QVHealthRecordsHideConsentKey);
    auto login = presentLogin();
    auto search = kq::as<QVClinicalOnboardingViewController>(login->viewControllers().at(0));
    search->loadViewIfNeeded();
    runUntilIdle();
    ASSERT_TRUE(search->supportedSearchResults());
    ASSERT_EQ(search->supportedSearchResults()->size(), 1u);
    // The single result did not come from the directory: no search was sent, and below no provider
    // is fetched either.
    EXPECT_TRUE(D::searchRequests().empty());
    search->tableViewDidSelectRowAtIndexPath(*search->tableView(), {0, 0});
    runUntilIdle();
    auto details = kq::as<QVClinicalProviderDetailsViewController>(login->topViewController());
    ASSERT_TRUE(details);
    ASSERT_EQ(details->unconnectedGateways().size(), 1u);
    EXPECT_EQ(D::providerFetchCount(), 0);
    details->tableViewDidSelectRowAtIndexPath(*details->tableView(), {1, 0});
    runUntilIdle();
    // The tap connects at once. The account arrives through the notification that a real login
    // would send, so the login navigation answers with its education page as usual.
    EXPECT_FALSE(login->presentedViewController()) << "no browser for a sample gateway";
    auto education = kq::as<QVClinicalAccountEducationViewController>(login->topViewController());
    ASSERT_TRUE(education);
    // The connected account carries the gateway that was tapped.
    EXPECT_EQ(education->account()->gateway()->externalID(), details->unconnectedGateways()[0]->externalID());
}
#endif

}  // namespace
