// The terms page on its offline road and the setup finished page.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include <algorithm>

#include "platform/settingskit/XKTPillButton.h"
#include "platform/settingskit/XKTScreenValues.h"
#include "platform/ui/UXAttributedString.h"
#include "platform/core/KQClassTesting.h"
#include "companion/setup/ZEBPropertyExchangePages.h"
#include "companion/setup/ZEBFeatureHighlightView.h"
#include "companion/setup/ZEBSetupFinishedViewController.h"
#include "companion/setup/ZEBTermsConditionsController.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXTestDriver.h"
#include "platform/ui/UXWebView.h"
#include "companion/shell/tests/ZEBAppTestFixture.h"
#include "platform/fs/KQBundle.h"
#include "platform/intl/KQLocale.h"
#include "platform/kits/accountkit/OAGenericTermsUIRequest.h"
#include "platform/net/KQURLSessionTesting.h"
#include "platform/plist/KQPlist.h"
#include "platform/testing/KQTestCertificates.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXRegistryConstants.h"
#include "platform/kits/setupsupport/QDRZizazi.h"
#include "platform/kits/setupsupport/QDRZizaziProgressView.h"
#include "platform/kits/appconduit/KQAppConduitTesting.h"
#include "platform/kits/storeservices/KQWatchAppUpdateService.h"
#include "platform/companionsettings/XKTSettingsListSupport.h"
#include "platform/stores/media/SVCompanionDeviceRegistration.h"
#include "platform/testing/XTYTestProgressService.h"
#include "platform/testing/XTYTestSyncStateServer.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXAutomationManager.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXWebView.h"

namespace {

// The engine as the pages see it: it waits for `held` and records what it is told.
struct Engine : ZEBPathmateControllerDelegate {
    // Tests compare the whole list, so a second release or a "done" before the release fails them
    // as well as a missing call. The overrides with empty bodies leave no trace here.
    std::vector<std::string> calls;
    // This is a strong reference: resetting a test's own page pointer does not destroy the page
    // while it is still held here. It lives on until another page or null is assigned.
    std::shared_ptr<KQObject> held;
    void pathmateControllerDone(const std::shared_ptr<KQObject>&) override { calls.push_back("done"); }
    void pathmateControllerReleaseHold(const std::shared_ptr<KQObject>&) override { calls.push_back("release"); }
    void pathmateControllerReleaseHoldAndSkip(const std::shared_ptr<KQObject>&) override { calls.push_back("skip"); }
    void pathmateControllerDoneNextControllerClass(const std::shared_ptr<KQObject>&, const KQClass*) override {}
    void pathmateControllerDoneTransitionToMode(const std::shared_ptr<KQObject>&, uint64_t) override {}
    void pathmateControllerHoldBeforePresentingPathmateController(const std::shared_ptr<KQObject>&,
                                                                  const std::shared_ptr<KQObject>&) override {}
    void pathmateControllerCancelAnyHold() override {}
    // This and nextControllerAfterHold both give `held`, so a page finds itself whichever of the
    // two it asks. Setting `held` to null plays an engine that has moved on.
    std::shared_ptr<KQObject> topPathmateController() const override { return held; }
    std::shared_ptr<KQObject> nextControllerAfterHold() const override { return held; }
    bool pathmateControllerIsBeingHeldOff(const std::shared_ptr<KQObject>&) const override { return false; }
};

// Shared ground for the terms and finished pages: a registry with one watch, the launched app and
// the recording engine. A test calls launchWithWatch first, since `watch` and `store` get their
// values there and the pages are made afterwards.
class ZEBSetupPageTest : public ZEBAppTest {
protected:
    void launchWithWatch(uint16_t compatibility, const std::string& version = "9.0",
                         const std::function<void(VXTestRegistryDevice&)>& edit = {}) {
        VXTestRegistryDevice device;
        watch = KQUUID::random();
        device.pairingID = watch;
        // The edit runs after the pairing ID is set and before the registry is built from the
        // device, so capabilities, properties or the paired flag changed here are there from the
        // start.
        if (edit) edit(device);
        registry = VXTestRegistry::initListeningWithDevice(device);
        registry->setSystemVersion(watch, version);
        registry->publishStatus(watch, 2, compatibility);
        // The path is kept for globalValue, which reads the watch's settings from this store, not
        // the phone's.
        store = registry->pairingDataStorePath(watch);
        launch();
        // The active watch is handed to the app by hand after the launch, so a page made next
        // finds it without waiting for a notification.
        app->updateActiveWatch(VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice());
    }
    // Reads one global setting as the watch would have it. Each call makes a new accessor and
    // synchronises it first, so a value a page has just written is seen; a key that was not
    // written comes back nil.
    KQValue globalValue(const char* key) {
        auto domain = QEJDomainAccessor::initWithDomainPairingIDPairingDataStore(QEJGlobalDomain, watch, store);
        domain->synchronize();
        return domain->objectForKey(key);
    }
    std::shared_ptr<Engine> engine = std::make_shared<Engine>();
    KQUUID watch;
    std::string store;
};

class ZEBTermsConditionsTests : public ZEBSetupPageTest {
protected:
    // These pages take the offline road: the account kit's terms request is made absent.
    KQClassTesting::ScopedClassName noTermsRequest_{"ZEBOAGenericTermsUIRequest", nullptr};
    void TearDown() override {
        page.reset();
        ZEBSetupPageTest::TearDown();
    }
    void makePage() {
        page = ZEBTermsConditionsController::init();
        // The engine holds the page before the page gets its delegate, so that whatever the page
        // starts on getting one already finds it as the controller waited for.
        engine->held = page;
        page->setDelegate(engine);
        runUntilIdle();
    }
    // Counts the requests of one name since the app was launched. Nothing clears the list between
    // pages, so a test that makes several pages compares with an earlier count or expects the
    // running total.
    size_t requests(const std::string& name) {
        const auto all = app->zizaziController()->requests();
        return size_t(std::count(all.begin(), all.end(), name));
    }
    std::shared_ptr<ZEBTermsConditionsController> page;
};

TEST_F(ZEBTermsConditionsTests, TheWarrantyQuestionWaitsForTheConfigureState) {
    launchWithWatch(3);
    makePage();
    EXPECT_FALSE(page->isObservingCompatibility()) << "already configuring: no observation";
    EXPECT_EQ(requests("warrantyMarker"), 1u);

    page.reset();
    // The watch goes back from state 3 to state 1, so the next page cannot ask at once and has to
    // observe. The count of 1 checked below is still the first page's request.
    registry->publishStatus(watch, 2, 1);
    runUntilIdle();
    makePage();
    EXPECT_TRUE(page->isObservingCompatibility());
    EXPECT_EQ(requests("warrantyMarker"), 1u);
    // Both states are posted by hand with the state in the user info, while the published status
    // stays at 1. Two posts raise the count from 1 to 2, so just one of them led to a request.
    for (int64_t state : {2, 3}) {
        KQNotificationCenter::defaultCenter().postNotificationName(
            VXPairedDeviceRegistryDeviceDidEnterCompatibilityStateNotification, nullptr,
            {{VXPairedDeviceRegistryCompatibilityStateKey, state}});
        runUntilIdle();
    }
    EXPECT_FALSE(page->isObservingCompatibility());
    EXPECT_EQ(requests("warrantyMarker"), 2u) << "only state 3 asks";
}

TEST_F(ZEBTermsConditionsTests, LocalesMatchOnlyInAllFourComponents) {
    struct Case {
        const char* watch;
        const char* phone;
        bool match;
    };
    // The pairs differ in one part at a time: region, script, variant. A part missing on both
    // sides counts as equal, as in "fr" and "fr", but a part missing on one side does not, as in
    // "fr" and "fr_FR".
    const Case cases[] = {
        {"en_GB", "en_GB", true},         {"en_GB", "en_US", false},        {"zh_Hans_CN", "zh_Hant_CN", false},
        {"de_DE_POSIX", "de_DE", false},  {"fr", "fr_FR", false},           {"fr", "fr", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZEBTermsConditionsController::localesMatch(c.watch, c.phone), c.match) << c.watch << " / " << c.phone;
}

TEST_F(ZEBTermsConditionsTests, TheWarrantyAnswerWritesTheWatchLanguagesAndLocaleAndCopiesTheClockOnlyOnAMatch) {
    launchWithWatch(1);
    // The phone's locale depends on the machine the test runs on, so the matching case passes this
    // very identifier back as the watch's instead of a fixed one.
    const std::string phone = KQLocale::currentLocale()->localeIdentifier();
    // Just one of the two clock settings is set on the phone. That way the test can tell a copied
    // value from one the phone does not have, which must stay nil on the watch.
    KQPreferences::sharedInstance()->setValueForKey(QEJGlobalDomain, "OrvaneICUForce24HourTime", KQValue(true));
    makePage();
    page->warrantySentinelResponse(true, KQArray{"fr-FR", "en-GB"}, phone);
    EXPECT_TRUE(page->warrantySentinelExists());
    EXPECT_EQ(globalValue("OrvaneLanguages"), KQValue(KQArray{"fr-FR", "en-GB"}));
    EXPECT_EQ(globalValue("OrvaneLocale"), KQValue(phone));
    EXPECT_EQ(globalValue("OrvaneICUForce24HourTime"), KQValue(true));
    EXPECT_TRUE(globalValue("OrvaneICUForce12HourTime").isNil()) << "only values the phone has";
    EXPECT_TRUE(log().contains("ZEBOAGenericTermsUIRequest is not available: offline terms"));
    EXPECT_EQ(requests("offlineTerms"), 1u) << "without the account terms request the watch's terms are asked";

    // A watch without a locale gets "en_US", which this phone's does not match.
    page.reset();
    // The phone's value is turned from true to false, so that a copy made in this second half
    // would show: the watch still holds the true copied in the first half.
    KQPreferences::sharedInstance()->setValueForKey(QEJGlobalDomain, "OrvaneICUForce24HourTime", KQValue(false));
    makePage();
    page->warrantySentinelResponse(false, KQArray{}, "");
    EXPECT_EQ(globalValue("OrvaneLocale"), KQValue("en_US"));
    // On a phone set to en_US the fallback locale is a match and false is copied. With any other
    // phone locale nothing is copied and the earlier true stays.
    EXPECT_EQ(globalValue("OrvaneICUForce24HourTime"), KQValue(phone == "en_US" ? false : true));
}

TEST_F(ZEBTermsConditionsTests, AnAnswerForAPageNoLongerWaitedForIsIgnored) {
    launchWithWatch(1);
    makePage();
    // From here the engine waits for no page, although the page itself is alive and still has its
    // delegate.
    engine->held = nullptr;
    page->warrantySentinelResponse(true, KQArray{"en"}, "en_US");
    page->offlineTermsResponse("<p>Terms</p>");
    // Both answers must be dropped, one log line for each. The checks below look for side effects:
    // no marker noted, no locale written to the watch, no page to show and no call to the engine.
    EXPECT_EQ(log().count("Ignoring callback because no longer top controller"), 2u);
    EXPECT_FALSE(page->warrantySentinelExists());
    EXPECT_TRUE(globalValue("OrvaneLocale").isNil());
    EXPECT_EQ(page->viewController(), nullptr);
    EXPECT_TRUE(engine->calls.empty());
}

TEST_F(ZEBTermsConditionsTests, TheOfflineLicenseShowsWithoutScriptsAndAgreeingRecordsItAsAccepted) {
    launchWithWatch(3);
    makePage();
    page->offlineTermsResponse("<p>Terms of <a href='https://example.invalid'>Alpha</a></p>");
    // The hold ends as soon as there is something to show, before the user has answered. "done"
    // joins the list after the agreement.
    ASSERT_EQ(engine->calls, std::vector<std::string>{"release"});
    auto license = std::dynamic_pointer_cast<PathmateSimpleTCController>(page->viewController());
    ASSERT_NE(license, nullptr);
    license->view()->setFrame({0, 0, 375, 667});
    const auto& web = license->webView();
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->html(), std::optional<std::string>("<p>Terms of <a href='https://example.invalid'>Alpha</a></p>"));
    // Without a base address a relative link in the watch's terms has nothing to resolve against.
    EXPECT_EQ(web->baseURL(), std::nullopt);
    EXPECT_FALSE(web->options().dataDetectors);
    EXPECT_TRUE(web->options().loadsSynchronously);
    // rfind from position 0 can match at the very start or not at all, so this tests a prefix. The
    // colour numbers that follow are left open.
    EXPECT_EQ(web->userStyleSheet().rfind("a:link {color: rgba(", 0), 0u);
    EXPECT_EQ(web->scripts().size(), 3u) << "the colour scripts are recorded, never run";

    // The event is fetched once, before the user answers, and the same object is read again
    // afterwards: its type stays 0 until the confirmation and then becomes the accepted type.
    auto event = page->offlineLicense();
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->deviceID(), watch);
    EXPECT_EQ(event->documentationID(), ZEBTermsConditionsController::kOfflineTermsID);

    license->agree();
    auto alert = std::dynamic_pointer_cast<UXAlertController>(license->presentedViewController());
    ASSERT_NE(alert, nullptr) << "agreeing asks for confirmation";
    ASSERT_TRUE(alert->_tapActionTitled("Cancel"));
    EXPECT_EQ(event->eventType(), 0) << "cancel records nothing";
    license->agree();
    // The first question was used up by "Cancel", so agreeing again presents another one and the
    // pointer has to be fetched anew.
    alert = std::dynamic_pointer_cast<UXAlertController>(license->presentedViewController());
    ASSERT_NE(alert, nullptr);
    ASSERT_TRUE(alert->_tapActionTitled("Agree"));
    // The confirmation leads to work on several queues: the event goes to the registry, the
    // failure comes back, and then the engine is told. A look at the log right after the tap could
    // come too early.
    runUntilQuiet(5);
    EXPECT_EQ(event->eventType(), VXTermsEvent::kAcceptedEventType);
    EXPECT_GT(event->eventDate(), 0);
    EXPECT_EQ(requests("deleteMarker"), 0u) << "no warranty marker to delete";
    // The test registry has no acknowledgement service: the failure is logged and setup goes on.
    size_t failures = 0;
    // starts_with gives false or true, which adds 0 or 1, so `failures` ends up as the number of
    // matching error lines. Exactly 1 is expected: the acceptance is sent, and it is not sent
    // again after failing.
    for (const auto& line : log().linesAtLevel(KQLogLevel::Error))
        failures += line.fullText.starts_with("Failed to add the terms acknowledgement: ");
    EXPECT_EQ(failures, 1u) << "the acceptance was sent once, and its failure said so";
    EXPECT_FALSE(log().contains("Terms acknowledgement added"));
    // The failed acknowledgement does not block setup: "done" still follows the release, and it
    // comes once.
    EXPECT_EQ(engine->calls, (std::vector<std::string>{"release", "done"}));
}

// Terms longer than the page scroll between the bars, over Disagree at the left and Agree at the right of the
// tool bar at the bottom.
TEST_F(ZEBTermsConditionsTests, LongTermsScrollAboveTheToolBarOfDisagreeAndAgree) {
    launchWithWatch(3);
    makePage();
    std::string terms;
    // Sixty sections, each a heading and a paragraph, make the text more than twice as high as the
    // web view, so the page has to scroll.
    for (int i = 1; i <= 60; ++i) terms += "<h2>" + std::to_string(i) + ". Section</h2><p>What section " + std::to_string(i) + " says.</p>";
    page->offlineTermsResponse(terms);
    auto license = std::dynamic_pointer_cast<PathmateSimpleTCController>(page->viewController());
    ASSERT_NE(license, nullptr);
    const GRRect bounds = license->view()->bounds();
    // The frames read below are valid after this layout pass. The bounds were taken before it and
    // serve as the measure for the bars.
    UXTestDriver::layout(*license->view());
    const auto& web = license->webView();
    ASSERT_NE(web, nullptr);
    EXPECT_GT(web->scrollView()->contentSize().height, 2 * web->bounds().height());
    EXPECT_TRUE(web->scrollView()->isUserInteractionEnabled()) << "a finger scrolls the terms";

    // The tool bar is expected as the last subview, with Disagree first and Agree second inside
    // it. A view added to the page after the bar would break this lookup.
    const auto& toolbar = license->view()->subviews().back();
    ASSERT_EQ(toolbar->subviews().size(), 2u);
    auto disagree = std::dynamic_pointer_cast<UXButton>(toolbar->subviews()[0]);
    auto agree = std::dynamic_pointer_cast<UXButton>(toolbar->subviews()[1]);
    ASSERT_TRUE(disagree && agree);
    EXPECT_EQ(disagree->titleForState(UXControlState::Normal), "Disagree");
    EXPECT_EQ(agree->titleForState(UXControlState::Normal), "Agree");
    EXPECT_EQ(toolbar->frame().maxY(), bounds.maxY()) << "at the bottom (no safe-area inset here)";
    EXPECT_EQ(toolbar->frame().width(), bounds.width());
    // The two buttons must not cross the middle. Agree ends 16 points from the right edge, so at
    // 359 on a view 375 wide.
    EXPECT_LT(disagree->frame().maxX(), bounds.width() / 2);
    EXPECT_GT(agree->frame().x(), bounds.width() / 2);
    EXPECT_EQ(agree->frame().maxX(), bounds.width() - 16);
    // The terms start 64 points down and end exactly where the tool bar begins, so no line of text
    // is hidden behind the bar and no gap is left between the two.
    EXPECT_EQ(web->frame().y(), 64);
    EXPECT_EQ(web->frame().maxY(), toolbar->frame().y()) << "the text ends at the tool bar";
}

TEST_F(ZEBTermsConditionsTests, DisagreeingCancelsSetupAndTheGraceFollowsTheExchangePage) {
    launchWithWatch(3);
    makePage();
    page->offlineTermsResponse("terms");
    auto license = std::dynamic_pointer_cast<PathmateSimpleTCController>(page->viewController());
    ASSERT_NE(license, nullptr);
    license->disagree();
    EXPECT_TRUE(log().contains("User Disagreed to terms. Cancel Setup."));
    // The period is 3 if the exchange page still has to run and 5 if not. The test asks the same
    // condition as it runs, because the answer depends on the state the launch left behind.
    EXPECT_EQ(page->waitScreenPushGracePeriod(),
              ZEBInitialProperyExchangeViewController::controllerNeedsToRun() ? 3.0 : 5.0);
}

// The online road: the account terms request answers with page markup.
class ZEBTermsOnlineTests : public ZEBSetupPageTest {
protected:
    // The tests' links are allowed or refused by the host of this address, and relative links in
    // the markup are resolved against it.
    static constexpr const char* kTermsURL = "https://activation.orvane.com/terms/generic";
    void SetUp() override {
        ZEBSetupPageTest::SetUp();
        OASetGenericTermsURLForTesting(kTermsURL);
        // The replies built by serve() carry the test certificates. Their trust has to be set up
        // before a page sends its first request.
        KQTestCertificates::shared().installTrustConfiguration();
    }
    void TearDown() override {
        page.reset();
        // The address was set through a free function and not on this object, so it would last
        // into later tests if it were not set back here.
        OASetGenericTermsURLForTesting({});
        ZEBSetupPageTest::TearDown();
    }
    // The terms host answers `url` with `body` (status 200 unless given).
    void serve(const std::string& method, const std::string& url, std::string body, int64_t status = 200) {
        // Body and status are captured by value: the handler is called when a request arrives,
        // long after serve() has returned and its parameters are gone.
        KQURLSessionTesting::addHandler(method, url, [body, status](const KQURLTestRequest&) {
            KQURLTestReply reply;
            reply.statusCode = status;
            reply.body = KQData(body.begin(), body.end());
            const auto& certs = KQTestCertificates::shared();
            reply.serverChain = {certs.evLeafDER, certs.caDER};
            return reply;
        });
    }
    // Runs the queues until `done` holds or a generous deadline passes: the terms host answers
    // through the URL session's queue, which a loaded machine may run late.
    template <class F>
    bool settle(F done) {
        // A steady clock is used because it does not jump when the system time is changed.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Each round runs the queues, then tests the condition, and only then looks at the
        // deadline, so an answer that arrives in the last round still counts. The short sleep
        // gives the session's own queue time to work.
        for (;;) {
            runUntilIdle();
            if (done()) return true;
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // The log is kept for the whole test, so this number grows with every page. A caller that
    // starts several pages compares it with the count taken before.
    size_t onlineAnswers() { return log().count("Online T&Cs request callback called"); }
    // A link's answer is in once the page let go of its loader (after a page or a failure).
    bool linkAnswered() {
        // This holds at once when no link is loading, so it has to be called after a link was
        // pressed.
        return settle([&] { return page->loader() == nullptr; });
    }
    // The page through the warranty answer and the terms host's answer to its online (or offline) terms.
    void startPage(bool warranty = false) {
        // The app is launched once and kept, so a test can call startPage several times in a loop.
        // Each call makes a new page and hands it to the engine.
        if (!app) launchWithWatch(3);
        page = ZEBTermsConditionsController::init();
        engine->held = page;
        page->setDelegate(engine);
        runUntilIdle();
        // The count is taken before the request goes out, so the wait below ends with this page's
        // answer and not an earlier one's. In a third round it starts at 2 and waits for 3.
        const size_t answered = onlineAnswers();
        page->warrantySentinelResponse(warranty, KQArray{"en"}, "en_US");
        // An ASSERT in a helper returns from the helper and not from the test, which is why tests
        // check the shown page again before using it.
        ASSERT_TRUE(settle([&] { return onlineAnswers() > answered; })) << "the terms request was never answered";
    }
    // Gives null while the engine has nothing to show, and also when the page shows something
    // other than a markup page, such as the plain licence.
    std::shared_ptr<KFPPage> shownPage() { return std::dynamic_pointer_cast<KFPPage>(page->viewController()); }
    size_t requests(const std::string& name) {
        const auto all = app->zizaziController()->requests();
        return size_t(std::count(all.begin(), all.end(), name));
    }
    // Finds the requests sent to exactly this address, in the order they were made. The tests use
    // it to count requests and to read their headers and bodies.
    std::vector<KQURLTestRequest> sentTo(const std::string& url) {
        std::vector<KQURLTestRequest> found;
        for (const auto& r : KQURLSessionTesting::requests())
            if (r.request.URL == url) found.push_back(r);
        return found;
    }
    std::shared_ptr<ZEBTermsConditionsController> page;
};

std::string termsMarkup(const std::string& clientInfo = "") {
    // The two links try both forms of relative address. Against a base path of /terms/generic,
    // "more" becomes /terms/more and "/next" becomes /next. The postback entry is what a POST link
    // must send back, and `clientInfo` takes the texts of the confirmation.
    return "<setupui><clientInfo>" + clientInfo +
           "</clientInfo><postback><entry key='session'>s1</entry></postback>"
           "<page id='terms'><link url='more' method='POST'>More</link><link url='/next'>Next</link>"
           "<button name='agree'>Agree</button><button name='disagree'>Disagree</button></page></setupui>";
}

TEST_F(ZEBTermsOnlineTests, OnlineMarkupBecomesThePageAndReleasesTheHold) {
    serve("POST", kTermsURL, termsMarkup());
    // Recording has to be on before the hold begins, or its length would not be kept. It is turned
    // off again below, since the setting is not tied to this test's objects.
    QDRZizaziPerformanceMonitor::setRecordingMetrics(true);
    launchWithWatch(3);
    page = ZEBTermsConditionsController::init();
    // This page is there just to answer the question about the hold. startPage keeps the launched
    // app but replaces the page with a new one.
    EXPECT_EQ(page->holdBeforeDisplaying(), std::optional<bool>(true));
    startPage(true);
    QDRZizaziPerformanceMonitor::setRecordingMetrics(false);
    EXPECT_TRUE(QDRZizaziAggregateReporter::lastTimingNamed("TermsHoldActivity").has_value()) << "the hold is timed";
    ASSERT_EQ(engine->calls, std::vector<std::string>{"release"});
    auto shown = shownPage();
    ASSERT_NE(shown, nullptr) << "the markup's first default page is what the engine shows";
    EXPECT_EQ(shown->identifier(), "terms");
    ASSERT_NE(page->onlineTerms(), nullptr);
    EXPECT_EQ(page->onlineTerms()->documentationID(), ZEBTermsConditionsController::kOnlineTermsID);
    EXPECT_EQ(page->onlineTerms()->deviceID(), watch);
    EXPECT_EQ(page->objectModel()->baseURL(), kTermsURL);
    EXPECT_EQ(page->loader(), nullptr) << "the loader is cleaned up once the markup is in";
    EXPECT_EQ(requests("offlineTerms"), 0u);
    const auto sent = sentTo(kTermsURL);
    // One request is sent and it carries the warranty header, because startPage(true) told the
    // page that the marker exists.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].request.allHTTPHeaderFields.get("X-Vyrm-Show-Warranty"), KQValue("true"));
    EXPECT_TRUE(log().contains("Requesting online T&Cs for device"));
}

TEST_F(ZEBTermsOnlineTests, AnOnlineFailureFallsBackToTheWatchsTerms) {
    struct Case {
        const char* name;
        std::string body;
        int64_t status;  // 0: no server at all
    };
    // Each case fails at another step. The server error comes with good markup, so the status
    // alone must be enough to reject it; the last two arrive with status 200 and fail when the
    // body is read.
    const Case cases[] = {
        {"server error", termsMarkup(), 500},
        {"no network", "", 0},
        {"not page markup", "<html/>", 200},
        {"markup without a page", "<setupui/>", 200},
    };
    for (const Case& c : cases) {
        // Drops the handler of the case before, so that the case without a server really finds
        // none.
        KQURLSessionTesting::reset();
        if (c.status) serve("POST", kTermsURL, c.body, c.status);
        engine->calls.clear();
        // There is no app before the first round, hence the 0. Later rounds add to the same
        // request list, so each expects one more than it found.
        const size_t asked = app ? requests("offlineTerms") : 0;
        startPage();
        // The failure is not passed on to the engine. The page stays held while the watch is asked
        // for its own terms.
        EXPECT_EQ(engine->calls, std::vector<std::string>{}) << c.name << ": still held";
        EXPECT_EQ(page->viewController(), nullptr) << c.name;
        EXPECT_EQ(page->onlineTerms(), nullptr) << c.name;
        EXPECT_EQ(requests("offlineTerms"), asked + 1) << c.name;
    }
}

TEST_F(ZEBTermsOnlineTests, ALateOnlineAnswerIsIgnored) {
    serve("POST", kTermsURL, termsMarkup());
    launchWithWatch(3);
    page = ZEBTermsConditionsController::init();
    engine->held = page;
    page->setDelegate(engine);
    // These are startPage's steps without its wait, so that `held` can be cleared between the
    // request and its answer.
    page->warrantySentinelResponse(false, KQArray{}, "");
    engine->held = nullptr;  // the engine moved on before the answer came
    ASSERT_TRUE(settle([&] { return onlineAnswers() > 0; }));
    EXPECT_TRUE(log().contains("Ignoring callback because no longer top controller"));
    EXPECT_EQ(page->viewController(), nullptr);
    // An answer that comes too late is dropped as a whole: it shows no page and also does not
    // start the way back to the watch's terms.
    EXPECT_EQ(requests("offlineTerms"), 0u);
    EXPECT_TRUE(engine->calls.empty());
}

TEST_F(ZEBTermsOnlineTests, LinksGoOnlyToTheTermsHostOverHttpsAndCarryTheHeaders) {
    const std::string more = "https://activation.orvane.com/terms/more";
    serve("POST", kTermsURL, termsMarkup());
    serve("POST", more, "<setupui action='present'><page id='p1'/><page id='p2'/></setupui>");
    startPage(true);
    // The model number is set after the page was made and still has to appear in the headers of a
    // link pressed later. The active watch is handed over again so that the app has the device
    // with the new property.
    registry->setProperty(watch, VXDevicePropertyModelNumber, KQValue("M9"));
    runUntilIdle();
    app->updateActiveWatch(VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice());
    auto shown = shownPage();
    ASSERT_NE(shown, nullptr);
    auto navigation = UXNavigationController::initWithRootViewController(shown);

    // The addresses are, in order: the right host without encryption, another host, a host that
    // merely begins with the right name, and a file. The third would pass a comparison of
    // prefixes, so the host has to match as a whole.
    for (const char* url : {"http://activation.orvane.com/terms/more", "https://elsewhere.example/terms",
                            "https://activation.orvane.com.elsewhere.example/x", "file:///etc/passwd"}) {
        // The link is handed to the page directly, because the served markup holds no such links.
        // With no loading page set, no load was begun.
        page->objectModelPressedLinkHttpMethod(page->objectModel(), url, "get");
        EXPECT_EQ(page->loadingPage(), nullptr) << url;
    }
    EXPECT_EQ(log().count("Refusing a terms link outside the terms host"), 4u);

    // A "post" link: the postback data as a property list, the headers, a bounded request.
    shown->pressLink(shown->links()[0]);
    EXPECT_EQ(page->loadingPage(), shown);
    EXPECT_TRUE(shown->isLoading());
    shown->pressLink(shown->links()[0]);  // the URL already loading: ignored
    ASSERT_TRUE(linkAnswered());
    const auto sent = sentTo(more);
    // Two presses led to one request.
    ASSERT_EQ(sent.size(), 1u);
    const auto& request = sent[0].request;
    EXPECT_EQ(request.HTTPMethod, "POST");
    EXPECT_EQ(request.cachePolicy, KQURLRequestCachePolicy::ReloadIgnoringLocalCacheData);
    EXPECT_EQ(request.timeoutInterval, 30);
    // The body is read back as a property list and compared as a value, so the test does not
    // depend on how the list is written out. Its single entry is the postback entry of the markup.
    EXPECT_EQ(KQPlist::valueFromData(sent[0].body), KQValue(KQDictionary{{"session", "s1"}}));
    const auto& headers = request.allHTTPHeaderFields;
    EXPECT_EQ(headers.get("Content-Type"), KQValue("application/x-plist"));
    EXPECT_EQ(headers.get("X-Vyrm-Show-Warranty"), KQValue("true"));
    EXPECT_EQ(headers.get("X-Vyrm-Client-Info"), KQValue(OADeviceInfo::clientInfoHeader()));
    EXPECT_EQ(headers.get("X-Vyrm-Country"), KQValue(KQLocale::currentLocale()->countryCode()));
    EXPECT_FALSE(headers.get("X-Vyrm-Language").stringValue().empty());
    EXPECT_EQ(headers.get("X-Vyrm-Paired-Client-Info").stringValue().rfind("<", 0), 0u);
    EXPECT_EQ(headers.get("X-Vyrm-Device-Model"), KQValue("M9"));

    // Signal 2: the answer's pages go onto the stack; the loading state ends.
    EXPECT_FALSE(shown->isLoading());
    EXPECT_EQ(page->loadingPage(), nullptr);
    ASSERT_EQ(page->objectModels().size(), 1u);
    // The stack holds the terms page and the two pages of the answer. Both came from one document,
    // so one object model was added, and the later page is on top.
    ASSERT_EQ(navigation->viewControllers().size(), 3u);
    EXPECT_EQ(std::dynamic_pointer_cast<KFPPage>(navigation->topViewController())->identifier(), "p2");

    // Signal 4 pops them again; a get link carries no body and no warranty header without the marker.
    serve("GET", "https://activation.orvane.com/next", "<setupui action='pop'/>");
    auto top = std::dynamic_pointer_cast<KFPPage>(navigation->topViewController());
    // The press comes from the object model of the top page, as it would for a link in a pushed
    // document, and not from the first terms page.
    page->objectModelPressedLinkHttpMethod(top->objectModel(), "https://activation.orvane.com/next", "GET");
    ASSERT_TRUE(linkAnswered());
    runUntilQuiet(2);
    EXPECT_TRUE(page->objectModels().empty());
    // The pop takes both pages of the pushed document in one step, from three controllers down to
    // one, and its object model goes with them.
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    const auto next = sentTo("https://activation.orvane.com/next");
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].request.HTTPMethod, "GET");
    EXPECT_TRUE(next[0].body.empty());

    // A failing link ends the loading state and leaves the page as it was.
    serve("GET", "https://activation.orvane.com/next", "", 500);
    shown->pressLink(shown->links()[1]);
    ASSERT_TRUE(linkAnswered());
    runUntilQuiet(2);
    EXPECT_FALSE(shown->isLoading());
    EXPECT_EQ(navigation->topViewController(), shown);
    EXPECT_TRUE(log().contains("Terms page load failed"));
}

TEST_F(ZEBTermsOnlineTests, LeavingTakesTheTermsPageAndThePagesOfTheDocumentsItPushed) {
    serve("POST", kTermsURL, termsMarkup());
    serve("POST", "https://activation.orvane.com/terms/more", "<setupui action='present'><page/><page/></setupui>");
    startPage();
    auto shown = shownPage();
    ASSERT_NE(shown, nullptr);
    auto before = UXViewController::init();
    auto navigation = UXNavigationController::initWithRootViewController(before);
    navigation->pushViewControllerAnimated(shown, false);
    shown->pressLink(shown->links()[0]);
    ASSERT_TRUE(linkAnswered());
    runUntilQuiet(2);
    // The controller before, the terms page and the two pages of the pushed document.
    ASSERT_EQ(navigation->viewControllers().size(), 4u);
    auto next = UXViewController::init();
    navigation->pushViewControllerAnimated(next, false);
    runUntilQuiet(2);
    page->removeFromNavHierarchyOf(navigation);
    runUntilQuiet(2);
    // Of the five controllers the three in the middle go. The page under the terms and the page on
    // top stay, in their order.
    EXPECT_EQ(navigation->viewControllers(), (std::vector<std::shared_ptr<UXViewController>>{before, next}));
}

TEST_F(ZEBTermsOnlineTests, TheWarrantyHeaderGoesOnlyWithTheMarker) {
    const std::string more = "https://activation.orvane.com/terms/more";
    serve("POST", kTermsURL, termsMarkup());
    // An answer without pages or an action is enough here: the test needs the request to be sent
    // and its load to end.
    serve("POST", more, "<setupui/>");
    startPage(false);
    auto shown = shownPage();
    ASSERT_NE(shown, nullptr);
    shown->pressLink(shown->links()[0]);
    ASSERT_TRUE(linkAnswered());
    ASSERT_EQ(sentTo(more).size(), 1u);
    // Without the marker the header is left out altogether and not sent with another value. That
    // goes for the link and for the first request of the terms.
    EXPECT_TRUE(sentTo(more)[0].request.allHTTPHeaderFields.get("X-Vyrm-Show-Warranty").isNil());
    EXPECT_TRUE(sentTo(kTermsURL)[0].request.allHTTPHeaderFields.get("X-Vyrm-Show-Warranty").isNil());
}

TEST_F(ZEBTermsOnlineTests, AgreeingAsksForConfirmationOnlyWhenTheMarkupGivesItsTexts) {
    struct Case {
        const char* name;
        std::string clientInfo;
        bool confirms;
    };
    // The four texts sit in the client info. In the second case the question and its OK are given
    // but the cancel text is not, and then no question is asked: the agreement counts at once.
    const std::string all = "<entry key='agreeDialogTitle'>T</entry><entry key='agreeDialogText'>Sure?</entry>"
                            "<entry key='agreeDialogOK'>Yes</entry><entry key='agreeDialogCancel'>No</entry>";
    const Case cases[] = {
        {"all texts", all, true},
        {"no cancel", "<entry key='agreeDialogText'>Sure?</entry><entry key='agreeDialogOK'>Yes</entry>", false},
        {"none", "", false},
    };
    for (const Case& c : cases) {
        KQURLSessionTesting::reset();
        serve("POST", kTermsURL, termsMarkup(c.clientInfo));
        engine->calls.clear();
        // Log and request list run on through all cases, so both counts are taken before the case
        // starts and each case expects one more.
        const size_t unconfirmed = log().count("User agreed to terms with no confirmation");
        const size_t deleted = app ? requests("deleteMarker") : 0;
        startPage(true);
        auto shown = shownPage();
        ASSERT_NE(shown, nullptr) << c.name;
        auto navigation = UXNavigationController::initWithRootViewController(shown);
        shown->pressButtonNamed("agree");
        auto alert = std::dynamic_pointer_cast<UXAlertController>(shown->presentedViewController());
        if (c.confirms) {
            ASSERT_NE(alert, nullptr) << c.name;
            EXPECT_EQ(alert->message(), std::optional<std::string>("Sure?"));
            ASSERT_TRUE(alert->_tapActionTitled("Yes"));
        } else {
            EXPECT_EQ(alert, nullptr) << c.name;
            EXPECT_EQ(log().count("User agreed to terms with no confirmation"), unconfirmed + 1) << c.name;
        }
        runUntilQuiet(5);
        // The agreement goes through the registry before the engine hears "done". The wait is for
        // two calls in the list, the release and the done.
        EXPECT_TRUE(settle([&] { return engine->calls.size() == 2; })) << c.name << ": the registry never took the agreement";
        EXPECT_EQ(page->onlineTerms()->eventType(), VXTermsEvent::kAcceptedEventType) << c.name;
        EXPECT_EQ(requests("deleteMarker"), deleted + 1) << c.name << ": the marker goes once agreed";
        EXPECT_EQ(engine->calls, (std::vector<std::string>{"release", "done"})) << c.name;
    }
}

TEST_F(ZEBTermsOnlineTests, DisagreeingInTheMarkupCancelsSetup) {
    serve("POST", kTermsURL, termsMarkup());
    startPage();
    ASSERT_NE(shownPage(), nullptr);
    shownPage()->pressButtonNamed("disagree");
    EXPECT_TRUE(log().contains("User Disagreed to terms. Cancel Setup."));
    // Event 22 stands for this way out of setup in the log; the waiting page with the spinner
    // resets with event 20.
    EXPECT_TRUE(log().contains("resetSetupFlowAnimated: called with event: 22"));
}

TEST_F(ZEBTermsOnlineTests, TheOfflineMultiTermsMarkupShowsTheWatchsDocumentsAndRecordsItsAgreement) {
    startPage();  // no server: the watch's terms
    ASSERT_EQ(requests("offlineTerms"), 1u);
    // The answer is a dictionary here and not a plain text. Its "Multiterms" entry is markup and
    // becomes the page, while the other two entries are the documents its buttons open.
    page->offlineTermsResponse(KQDictionary{
        {"Terms", "<p>Licence</p>"},
        {"Warranty", "<p>Warranty</p>"},
        {"Multiterms", "<setupui><page id='multi'><button name='KovraWarranty'>W</button>"
                       "<button name='KovraTerms'>L</button><button name='agree'>A</button></page></setupui>"}});
    ASSERT_EQ(engine->calls, std::vector<std::string>{"release"});
    auto shown = shownPage();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->identifier(), "multi");
    EXPECT_EQ(page->objectModel()->baseURL().rfind("file://", 0), 0u) << "the app's own resources as base";
    auto navigation = UXNavigationController::initWithRootViewController(shown);

    // The button's name picks the document: this one must open the warranty text and not the
    // licence.
    shown->pressButtonNamed("KovraWarranty");
    runUntilQuiet(2);
    auto warranty = std::dynamic_pointer_cast<PathmateSimpleTCController>(navigation->topViewController());
    ASSERT_NE(warranty, nullptr);
    ASSERT_NE(warranty->content(), nullptr);
    EXPECT_EQ(warranty->content()->termsText(), "<p>Warranty</p>");
    // The document is taken off again so that the terms page is on top when it has to present its
    // question.
    navigation->popViewControllerAnimated(false);

    shown->pressButtonNamed("agree");
    // This markup carries no dialog texts, yet agreeing asks for confirmation. Online terms
    // without such texts are accepted without a question.
    auto alert = std::dynamic_pointer_cast<UXAlertController>(shown->presentedViewController());
    ASSERT_NE(alert, nullptr);
    ASSERT_TRUE(alert->_tapActionTitled("Agree"));
    runUntilQuiet(5);
    EXPECT_TRUE(settle([&] { return engine->calls.size() == 2; })) << "the registry never took the agreement";
    ASSERT_NE(page->offlineMultiterms(), nullptr);
    EXPECT_EQ(page->offlineMultiterms()->eventType(), VXTermsEvent::kAcceptedEventType);
    // The agreement is recorded on the event of the combined terms alone. The event of the plain
    // licence exists but stays at 0.
    EXPECT_EQ(page->offlineLicense()->eventType(), 0);
    EXPECT_EQ(engine->calls, (std::vector<std::string>{"release", "done"}));

    // Leaving: the terms pages come off the stack under the next page.
    auto before = UXViewController::init();
    auto next = UXViewController::init();
    // The stack is built by hand with the terms page and the licence page between two others, so
    // that the removal has both kinds to take out.
    navigation->setViewControllersAnimated({before, shown, page->offlineLicenseController(), next}, false);
    runUntilQuiet(2);
    ASSERT_EQ(navigation->viewControllers().size(), 4u);
    page->removeFromNavHierarchyOf(navigation);
    runUntilQuiet(2);
    EXPECT_EQ(navigation->viewControllers(), (std::vector<std::shared_ptr<UXViewController>>{before, next}));
}

TEST_F(ZEBTermsOnlineTests, TheLinkRuleAllowsOnlyHttpsOnTheConfiguredHost) {
    struct Case {
        const char* url;
        bool allowed;
    };
    // Scheme and host are compared without regard to case, and the host has to match as a whole.
    // The terms host's name inside a longer host or in the query does not count.
    const Case cases[] = {
        {"https://activation.orvane.com/a", true},  {"HTTPS://ACTIVATION.ORVANE.COM/a", true},
        {"http://activation.orvane.com/a", false},  {"https://activation.orvane.com.evil.example/", false},
        {"https://evil.example/?activation.orvane.com", false}, {"javascript:alert(1)", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(ZEBTermsConditionsController::isAllowedTermsLink(c.url), c.allowed) << c.url;
}

class ZEBSetupFinishedTests : public ZEBSetupPageTest {
protected:
    void TearDown() override {
        page.reset();
        ZEBSetupPageTest::TearDown();
    }
    void makePage() {
        page = ZEBSetupFinishedViewController::init();
        engine->held = page;
        page->setDelegate(engine);
        // Fixes the size that the layout numbers in the tests below are worked out from.
        page->view()->setFrame({0, 0, 375, 667});
        runUntilIdle();
    }
    // The watch's app records: one needing a new build with its container, one without, one that fits.
    void seedApps(bool alwaysInstall) {
        // The choice to install all apps is stored for the active watch, so the app must be
        // launched with one before this is called.
        KQAppConduitDeviceConnection::sharedDeviceConnection()->setAlwaysInstallForDevice(alwaysInstall, app->activeWatch());
        auto record = [](const char* container, int64_t compatibility) {
            KQDictionary app{{KQAppConduitArchitectureCompatibilityKey, compatibility}};
            // A record without a container leaves the key out instead of holding an empty text,
            // which is the case the page has to notice.
            if (container) app.set(KQAppConduitContainerBundleIDKey, std::string(container));
            return app;
        };
        KQAppConduitTesting::setApplications(watch.UUIDString(), KQDictionary{{"com.example.a.watch", record("com.example.a", 2)},
                                                                              {"com.example.b.watch", record(nullptr, 2)},
                                                                              {"com.example.c.watch", record("com.example.c", 1)}});
    }
    std::shared_ptr<ZEBSetupFinishedViewController> page;
};

// The syncing look: the progress ring in the middle of the style-2 watch's screen, the texts below both.
TEST_F(ZEBSetupFinishedTests, TheSyncingWatchIsDrawnAtItsSizeWithItsProgressInsideAndTheTextsBelow) {
    launchWithWatch(3);
    makePage();
    ASSERT_FALSE(page->isSyncComplete());
    // The layout is run directly, since no window does it here.
    page->updateLayout();
    // This is the drawn watch. It hides the fixture's member of the same name, the pairing ID, for
    // the rest of the test.
    const auto& watch = page->watchView();
    EXPECT_EQ(watch->style(), 2);
    EXPECT_EQ(watch->frame().size, watch->sizeThatFits({}));
    EXPECT_TRUE(watch->caseView());
    const GRRect progress = page->progressView()->frame();
    EXPECT_LE(progress.maxX(), watch->bounds().width());
    EXPECT_LE(progress.maxY(), watch->bounds().height());
    // The ring and its percent stand in the middle of the watch's screen.
    const auto& screenView = watch->watchScreenImageView();
    // The screen's rectangle is converted into the drawn watch's coordinates, because the ring's
    // frame is given in those.
    const GRRect screen = screenView->convertRectToView(screenView->bounds(), watch.get());
    EXPECT_DOUBLE_EQ(progress.midX(), screen.midX());
    EXPECT_DOUBLE_EQ(progress.midY(), screen.midY());
    page->progressView()->layoutIfNeeded();
    // The label's frame is relative to the ring's view, so its middle is compared with half the
    // ring's size and not with its position on the watch.
    const GRRect percent = page->progressView()->percentLabel()->frame();
    EXPECT_DOUBLE_EQ(percent.midX(), progress.width() / 2);
    EXPECT_DOUBLE_EQ(percent.midY(), progress.height() / 2);
    EXPECT_GE(page->appTitleLabel()->frame().y(), watch->frame().maxY());
    // No face under the ring: the screen stays dark.
    EXPECT_FALSE(watch->showsPlainFace());
    EXPECT_TRUE(watch->watchScreenImageView()->isHidden());
    // The title stands on its baseline (95 on this screen class); the watch 4 points below where its first frame ended.
    const auto& title = page->titleLabel();
    EXPECT_DOUBLE_EQ(title->frame().y() + title->firstBaseline(), 95);
    // 0.12 * 667 is 80.04, cut to 80. With a title 30 points high the watch would start at 80 + 30
    // + 4 = 114.
    EXPECT_DOUBLE_EQ(watch->frame().y(), std::floor(0.12 * 667) + title->frame().height() + 4);
    EXPECT_GE(watch->frame().y() - title->frame().maxY(), 10) << "clear of the title";
    // While the watch syncs its back item offers the reset: the chevron, its label and the button over both.
    EXPECT_EQ(page->navigationItem()->leftBarButtonItem()->customView()->subviews().size(), 3u);
}

TEST_F(ZEBSetupFinishedTests, TheHoldLastsUntilTheWatchIsPreparedAndIsReleasedOnce) {
    launchWithWatch(3);
    makePage();
    EXPECT_EQ(page->holdBeforeDisplaying(), std::optional<bool>(true));
    const auto sent = app->zizaziController()->requests();
    EXPECT_NE(std::find(sent.begin(), sent.end(), "prepareForInitialSync"), sent.end());
    // Counts afresh at each call how often this watch was asked into state 4, as launching and
    // making the page may already have added requests.
    auto normalRequests = [&] {
        const std::string wanted = "compatibilityState 4 " + watch.UUIDString();
        const auto all = registry->pairingRequests();
        return std::count(all.begin(), all.end(), wanted);
    };
    const auto before = normalRequests();
    // The notification is posted twice on purpose. The second one must neither release the hold
    // again nor ask the watch for its state again.
    for (int i = 0; i < 2; ++i)
        KQNotificationCenter::defaultCenter().postNotificationName(QDRZizaziWatchPreparedForInitialSyncNotification);
    runUntilIdle();
    EXPECT_EQ(engine->calls, std::vector<std::string>{"release"});
    EXPECT_EQ(normalRequests(), before + 1) << "past the configure state, the watch is asked into its normal state, once";

    // The same page answered true above, so the answer follows the watch's present status and is
    // not fixed when the page is made.
    registry->publishStatus(watch, ZEBSetupFinishedViewController::kMigratingStatus, 3);
    runUntilIdle();
    EXPECT_EQ(page->holdBeforeDisplaying(), std::optional<bool>(false)) << "no hold while migrating";
}

TEST_F(ZEBSetupFinishedTests, AnActiveWatchChangeIsLoggedOnTheMainQueueNotInThePost) {
    launchWithWatch(3);
    makePage();
    const std::string line = "(ZEBSetupFinishedViewController) Active Watch Changed during Latchwell.";
    KQNotificationCenter::defaultCenter().postNotificationName(VXPairedDeviceRegistryDeviceDidBecomeActive);
    // The post has returned and nothing is logged yet. The line appears once the queues have run.
    EXPECT_FALSE(log().contains(line));
    runUntilIdle();
    EXPECT_EQ(log().count(line), 1u);
}

TEST_F(ZEBSetupFinishedTests, CoordinatorProgressAndAlertsFinishThePageUnlessTheUserReset) {
    launchWithWatch(3);
    auto coordinator = ZEBGlobalAlertPresentationCoordinator::sharedInstance();
    makePage();
    ASSERT_FALSE(page->isSyncComplete());
    EXPECT_EQ(page->titleLabel()->text(), std::optional<std::string>("Your Watch Is Syncing"));
    EXPECT_FALSE(page->progressView()->isHidden());

    page->globalAlertPresentationCoordinatorSyncProgressDidUpdate(*coordinator, 0.99);
    runUntilIdle();
    EXPECT_FALSE(page->isSyncComplete());
    EXPECT_DOUBLE_EQ(page->progressView()->currentProgress(), 0.99);
    EXPECT_EQ(page->progressView()->percentLabel()->text(), "99%");
    // Alerts of other types do not finish the page, but the completion is still called, so the
    // coordinator is not left waiting for it.
    for (ZEBGlobalAlertType other : {ZEBGlobalAlertType(1), ZEBGlobalAlertType(2)}) {
        bool completed = false;
        page->globalAlertPresentationCoordinatorDismissAlertWithCompletion(*coordinator, other, [&] { completed = true; });
        runUntilIdle();
        EXPECT_TRUE(completed);
        EXPECT_FALSE(page->isSyncComplete()) << "alert " << other;
    }
    page->globalAlertPresentationCoordinatorSyncProgressDidUpdate(*coordinator, 1.0);
    runUntilIdle();
    EXPECT_TRUE(page->isSyncComplete());
    EXPECT_EQ(page->titleLabel()->text(), std::optional<std::string>("What Your Watch Can Do")) << "watch OS 3 or later";
    EXPECT_FALSE(page->featureView()->features().empty()) << "with its features";
    EXPECT_GT(page->featureView()->frame().origin.y, page->titleLabel()->frame().origin.y);
    EXPECT_FALSE(page->doneButton()->isHidden());
    // The done button shows the kit's pill with "Open Zizazi" drawn on it, as its image.
    const auto pill = page->doneButton()->imageForState(UXControlState::Normal);
    ASSERT_NE(pill, nullptr);
    EXPECT_FALSE(page->doneButton()->titleForState(UXControlState::Normal));
    // The expected size is worked out with the kit's own functions, because the pill's width is
    // picked from the five values by the kind of screen.
    EXPECT_EQ(pill->size(), XKTPillButtonImage("Open Zizazi", 0, 0, XKTScreenValueGetRelevantValue({288, 288, 270, 270, 270}))->size());
    EXPECT_EQ(page->doneButton()->frame().size, pill->size());
    // The text is part of the image and the button has no title, so the test looks through the
    // drawing operations recorded for the image.
    EXPECT_TRUE(std::any_of(pill->operations().begin(), pill->operations().end(), [](const UXDrawOperation& op) {
        return op.kind == UXDrawOperation::Kind::DrawText && op.text && op.text->string() == "Open Zizazi";
    }));
    EXPECT_TRUE(page->navigationItem()->leftBarButtonItem()->customView()->subviews().empty()) << "no way back";
    page->setIsSyncComplete(false);
    EXPECT_TRUE(page->isSyncComplete()) << "a finished page never goes back";

    // After a reset neither full progress nor the dismissed syncing alert finishes it. The back item is the
    // chevron and "BACK"; its button offers the reset.
    page.reset();
    makePage();
    auto back = page->navigationItem()->leftBarButtonItem()->customView();
    ASSERT_EQ(back->subviews().size(), 3u);
    EXPECT_EQ(std::dynamic_pointer_cast<UXLabel>(back->subviews()[1])->text(),
              std::optional<std::string>(KQBundle::mainBundle()->localizedStringForKey("BACK", {}, "Localizable")));
    page->resetPromptAnswered(true);
    // The reset is counted at once, before the queues run. The unpair request below is read after
    // they have.
    EXPECT_EQ(QDRZizaziAggregateReporter::countForSuccessType(20), 1u);
    runUntilIdle();
    const auto requests = registry->pairingRequests();
    // The request is matched by its beginning, up to and including the watch's ID. What follows it
    // is left open.
    EXPECT_NE(std::find_if(requests.begin(), requests.end(),
                           [&](const std::string& r) { return r.rfind("unpair " + watch.UUIDString(), 0) == 0; }),
              requests.end());
    // Both ways of finishing are tried one after the other, and after the reset neither may work.
    // The dismissal comes without a completion, which the page has to accept.
    page->globalAlertPresentationCoordinatorSyncProgressDidUpdate(*coordinator, 1.0);
    page->globalAlertPresentationCoordinatorDismissAlertWithCompletion(*coordinator, ZEBGlobalAlertTypeSyncing, nullptr);
    runUntilIdle();
    EXPECT_FALSE(page->isSyncComplete());
}

TEST_F(ZEBSetupFinishedTests, FinishingEndsTheInitialPairingPhaseAndLogsItsLength) {
    launchWithWatch(3);
    QDRZizaziPerformanceMonitor::setRecordingMetrics(true);
    makePage();
    page->viewDidAppear(false);
    // The fixture's clock moves on by 90 seconds, and the log must give that length in both units:
    // 90.00 seconds and 90 / 60 = 1.50 minutes.
    advance(90);
    page->setIsSyncComplete(true);
    QDRZizaziPerformanceMonitor::setRecordingMetrics(false);
    EXPECT_TRUE(log().contains("InitialPairingPhase took 90.00 seconds"));
    EXPECT_TRUE(log().contains("InitialPairingPhase took 1.50 minutes"));
    // Ending the phase once more gives nothing, because finishing the page has already closed it.
    EXPECT_FALSE(QDRZizaziPerformanceMonitor::endActivity("InitialPairingPhase").has_value()) << "no phase left open";
}

TEST_F(ZEBSetupFinishedTests, ResettingAnUnpairedWatchAbortsPairingAsTheUsersRequest) {
    // The watch is known to the registry but not paired. A reset then aborts the pairing, while
    // for a paired watch it asks for an unpairing.
    launchWithWatch(3, "9.0", [](VXTestRegistryDevice& device) { device.paired = false; });
    makePage();
    page->resetPromptAnswered(true);
    runUntilIdle();
    EXPECT_TRUE(log().contains("User Reset Pathmate! - Aborting Pairing"));
    const auto requests = registry->pairingRequests();
    EXPECT_NE(std::find(requests.begin(), requests.end(), std::string("abort ") + VXPairedDeviceRegistryAbortPairingUserRequested),
              requests.end());
}

TEST_F(ZEBSetupFinishedTests, AnOlderWatchFinishesWithAnEmptyTitleAndADismissedSyncingAlertFinishes) {
    launchWithWatch(3, "2.2");
    makePage();
    // No progress was reported at all, so the dismissed syncing alert is enough to finish the
    // page.
    page->globalAlertPresentationCoordinatorDismissAlertWithCompletion(
        *ZEBGlobalAlertPresentationCoordinator::sharedInstance(), ZEBGlobalAlertTypeSyncing, nullptr);
    runUntilIdle();
    EXPECT_TRUE(page->isSyncComplete());
    EXPECT_EQ(page->titleLabel()->text(), std::optional<std::string>(""));
    EXPECT_TRUE(page->featureView()->features().empty());
    // With no features to show, the drawn watch stays in view instead of giving way to them.
    EXPECT_FALSE(page->watchView()->isHidden());
    EXPECT_EQ(page->appTitleLabel()->text(), std::optional<std::string>("Syncing"));
}

// The coordinator's services, through the setup layer: its percent, its "not complete" (no
// question of the page's own), then its completion signal, which finishes the page.
TEST_F(ZEBSetupFinishedTests, ContinueTwinSyncTakesThePercentAndTheStateTheCoordinatorGave) {
    launchWithWatch(3);
    auto states = XTYTestSyncStateServer::init();
    states->setInitialSyncComplete(watch, false);
    states->startListening();
    auto progress = XTYTestProgressService::init();
    // Builds a running activity without errors or dropouts, so that label and progress are all
    // that differs between the two used below.
    auto activity = [](const char* label, double p) {
        return XTYSyncSessionActivity::
            initWithActivityInfoProgressErrorStateFinishedSendingInterruptionCountStartDropoutCountSawADropout(
                XTYActivityInfo::initWithLabel(label, std::string("com.test.") + label), p, nullptr,
                XTYSyncSessionActivityState::Running, false, 0, 0, false);
    };
    progress->startListening();
    states->postDaemonDidLaunch();  // the coordinator starts once a watch paired
    EXPECT_EQ(QDRZizaziInitialSyncCompletionState(), QDRZizaziInitialSyncAskCoordinator);
    runUntilIdle();
    // The mean of the two activities, 1 and 0.985, is 0.9925. In whole percent that is 99, the
    // number the page has to show below.
    progress->updateSyncSessionForEveryClient(
        XTYSyncSession::initWithPairingIdentifierSwitchIndexSessionIdentifierTypeSupportsMigrationActivitiesState(
            watch, 1, KQUUID::random(), XTYSyncSessionType::Initial, false, {activity("a", 1), activity("b", 0.985)},
            XTYSyncSessionState::Running));
    runUntilIdle();
    // The setup layer has learned "not complete" from the session, which is why the page below
    // does not ask the coordinator and logs no error.
    ASSERT_EQ(QDRZizaziInitialSyncCompletionState(), QDRZizaziInitialSyncNotComplete);

    makePage();
    page->continueTwinSync();
    EXPECT_FALSE(page->isSyncComplete());
    EXPECT_DOUBLE_EQ(page->totalProgress(), 0.99);
    EXPECT_EQ(page->progressView()->percentLabel()->text(), "99%");
    EXPECT_FALSE(log().contains("requestInitialSyncStateForPairingIdentifier error:"));

    // The completion comes as a signal. The page finishes through the setup layer, whose own state
    // and percent are complete as well afterwards.
    states->sendDidUpdateSync(watch);
    runUntilIdle();
    EXPECT_TRUE(page->isSyncComplete());
    EXPECT_EQ(QDRZizaziInitialSyncCompletionState(), QDRZizaziInitialSyncComplete);
    EXPECT_EQ(QDRZizaziInitialSyncProgress(), 100);
    page.reset();
    progress->invalidate();
    states->invalidate();
}

// After the watch paired with install-all chosen, the phone apps of watch apps marked 2 are updated
// (those with a container identifier, without the user); the finished look registers the watch's serial
// number with the media store.
TEST_F(ZEBSetupFinishedTests, AfterPairingTheAppsThatNeedANewBuildAreUpdatedAndTheSerialIsRegistered) {
    launchWithWatch(3, "9.0", [](VXTestRegistryDevice& device) {
        device.capabilities.insert(XKTAppMigrationCapabilityKey);
        device.properties.set(VXDevicePropertySerialNumber, std::string("SER123"));
    });
    seedApps(true);
    makePage();
    KQNotificationCenter::defaultCenter().postNotificationName(VXPairedDeviceRegistryDeviceDidPairNotification);
    runUntilIdle();
    // Of the three seeded apps one is updated. The second is marked 2 as well but has no container
    // and is only logged; the third is marked 1 and needs nothing.
    EXPECT_EQ(KQWatchAppUpdateServiceTesting::requests(), std::vector<std::string>{"com.example.a auto"});
    EXPECT_TRUE(log().contains("No container bundleID for"));

    // Apps skipped in setup: nothing is fetched or updated; an empty or missing list asks nothing.
    KQAppConduitDeviceConnection::sharedDeviceConnection()->setAlwaysInstallForDevice(false, app->activeWatch());
    page->determineArchitectureCompatibilityIfNeeded();
    page->updateAppsIfNeededWithArchitectureIncompatibleApps(KQArray{});
    page->updateAppsIfNeededWithArchitectureIncompatibleApps(std::nullopt);
    runUntilIdle();
    // The count is still the one request from the pairing, so none of the three calls above added
    // another.
    EXPECT_EQ(KQWatchAppUpdateServiceTesting::requests().size(), 1u);
    EXPECT_TRUE(log().contains("User skipped install all apps during Setup."));
    EXPECT_TRUE(log().contains("nil architectureIncompatibleApps!"));
    KQWatchAppUpdateServiceTesting::setError(KQError::make("com.test", 9));
    page->updateAppsIfNeededWithArchitectureIncompatibleApps(KQArray{KQDictionary{{KQAppConduitContainerBundleIDKey, std::string("com.x")}}});
    EXPECT_TRUE(log().contains("Error forcing updates:")) << "a refused update is only logged";

    page->globalAlertPresentationCoordinatorSyncProgressDidUpdate(*ZEBGlobalAlertPresentationCoordinator::sharedInstance(), 1.0);
    runUntilIdle();
    EXPECT_EQ(SVCompanionDeviceRegistrationTesting::registeredSerialNumbers(), std::vector<std::string>{"SER123"});
}

TEST_F(ZEBSetupFinishedTests, AWatchWithoutAppMigrationNeedsNoAppUpdates) {
    // The apps are seeded just as in the test before, but the watch lacks the migration
    // capability, so any difference comes from that.
    launchWithWatch(3);
    seedApps(true);
    makePage();
    KQNotificationCenter::defaultCenter().postNotificationName(VXPairedDeviceRegistryDeviceDidPairNotification);
    runUntilIdle();
    EXPECT_TRUE(log().contains("determineArchitectureCompatibility not needed"));
    // A list handed over directly is turned down too, so the capability is checked here and not
    // just when the list is worked out.
    page->updateAppsIfNeededWithArchitectureIncompatibleApps(KQArray{KQDictionary{{KQAppConduitContainerBundleIDKey, std::string("com.x")}}});
    EXPECT_TRUE(log().contains("Skip 32->64 flow"));
    EXPECT_TRUE(KQWatchAppUpdateServiceTesting::requests().empty());
}

// Under automated testing the finished look offers its one button to the automation, which ends setup.
TEST_F(ZEBSetupFinishedTests, TheAutomationKnowsThePageAndItsButtonEndsSetupOnceFinished) {
    const KQDictionary described = UXAutomationManager::descriptionOfClassNamed("ZEBSetupFinishedViewController");
    EXPECT_EQ(described.get(UXAutomationDocumentationDescriptionSelector).stringValue(), "Setup finished VC");
    EXPECT_EQ(described.get(UXAutomationSubViewsSelector).arrayValue(), (KQArray{"ZEBSetupFinishedViewController:DefaultView"}));
    auto automation = UXAutomationManager::sharedManager();
    automation->setAutomatedTesting(true);
    launchWithWatch(3);
    makePage();
    const std::string path = "ZEBSetupFinishedViewController:DefaultView";
    // While the watch syncs the page offers the automation no action, so a script cannot end setup
    // early.
    EXPECT_TRUE(automation->actionNamesForViewPath(path).empty()) << "not while syncing";
    page->setIsSyncComplete(true);
    ASSERT_EQ(automation->actionNamesForViewPath(path), std::vector<std::string>{"dummy"});
    EXPECT_TRUE(automation->performActionFromViewPath("dummy", path));
    runUntilIdle();
    EXPECT_TRUE(log().contains("dismissSetupFlowComplete"));
    // The manager is shared by the whole process, so the mode is switched off again for the tests
    // that follow.
    automation->setAutomatedTesting(false);
}

TEST_F(ZEBSetupFinishedTests, ContinueTwinSyncCountsAnUnreachableCoordinatorAsComplete) {
    launchWithWatch(3);
    makePage();
    ASSERT_EQ(QDRZizaziInitialSyncCompletionState(), QDRZizaziInitialSyncAskCoordinator);
    // No coordinator listens in this test. The result is read straight after the call without
    // running the queues, so continueTwinSync itself waits for the answer or the error.
    page->continueTwinSync();
    EXPECT_TRUE(page->isSyncComplete());
    EXPECT_TRUE(log().contains("requestInitialSyncStateForPairingIdentifier error:"));
    EXPECT_FALSE(log().contains("no answer within 5 s")) << "the connection's error decides, not the wait's end";
}

// The coordinator answers on its own queue while the page waits: its "not complete", not the wait's end, decides.
TEST_F(ZEBSetupFinishedTests, ContinueTwinSyncTakesTheCoordinatorsAnswer) {
    launchWithWatch(3);
    auto server = XTYTestSyncStateServer::init();
    // The answer is stored before the server starts to listen, so the first question already gets
    // "not complete".
    server->setInitialSyncComplete(watch, false);
    server->startListening();
    makePage();
    ASSERT_EQ(QDRZizaziInitialSyncCompletionState(), QDRZizaziInitialSyncAskCoordinator);
    page->continueTwinSync();
    EXPECT_FALSE(page->isSyncComplete());
    EXPECT_FALSE(log().contains("requestInitialSyncStateForPairingIdentifier error:"));
    const auto asked = server->requestedPairingIDs();
    // The question must have been asked for this very watch. An unfinished page alone would not
    // show that the coordinator was reached.
    EXPECT_NE(std::find(asked.begin(), asked.end(), watch), asked.end());
    page.reset();
    runUntilIdle();
    server->invalidate();
}

TEST_F(ZEBSetupFinishedTests, WithoutAnActiveWatchAppearingResetsSetup) {
    launchWithWatch(3);
    // The active watch is taken away before the page is made, so the page has no watch from the
    // start. It finds this out when it appears, and the log line is the sign the test looks for.
    app->updateActiveWatch(nullptr);
    makePage();
    page->viewDidAppear(false);
    EXPECT_TRUE(log().contains("ERROR!! pairedTrovik was nil!!"));
}

}  // namespace
