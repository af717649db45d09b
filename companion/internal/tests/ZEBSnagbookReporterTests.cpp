/*
 * Runs the reporter page from opening to hand-over: it pairs with a scripted watch by a six-digit
 * code, receives the watch's logs over a pipe, collects the phone's logs on a background queue,
 * and opens the bug app with a URL that names both archives. The two halves finish independently,
 * and the URL goes out when both are there. The helpers are used in the order open, askForPasskey,
 * typeAndConnect, streamWatchLogs. Finisher counts how often the page reports that it is finished,
 * which also happens on cancel and after an error is acknowledged.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "companion/internal/ZEBDiagnosticsSettings.h"
#include "companion/internal/ZEBSnagbookReporterController.h"
#include "platform/ui/UXLayer.h"
#include "platform/bluetooth/RVPeerPairingTesting.h"
#include "platform/bluetooth/RVPipeInputStream.h"
#include "platform/bluetooth/RVTesting.h"
#include "platform/core/KQURL.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/fs/KQRoot.h"
#include "platform/fs/KQZipArchive.h"
#include "platform/kits/setupsupport/QDRPairingSupport.h"
#include "platform/launch/KQApplicationTesting.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/testing/KQEndingRecorder.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXTestDriver.h"

namespace {

const KQUUID kWatch = *KQUUID::initWithUUIDString("AAAAAAAA-0000-4000-8000-0000000000B1");
constexpr uint32_t kShown = 735102;

class Finisher : public ZEBSnagbookReporterDelegate {
public:
    int finished = 0;
    void snagbookReporterDidFinish() override { ++finished; }
};

// Runs `whileCollecting` while its phone logs are collected, and records whether it ended on the main thread.
class EndingReporter : public KQEndingRecorder<ZEBSnagbookReporterController> {
public:
    static std::shared_ptr<EndingReporter> make(std::atomic<int>* endedOnMain) {
        return recording<EndingReporter>(endedOnMain, &EndingReporter::_initPage);
    }
    // The base class collects first and the hook runs afterwards on the same thread, while the
    // caller still holds its reference to the page.
    void collectCompanionPairingLogs() override {
        ZEBSnagbookReporterController::collectCompanionPairingLogs();
        if (whileCollecting) whileCollecting();
    }
    std::function<void()> whileCollecting;
};

class ZEBSnagbookReporterTests : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        KQDeviceTesting::setSystemVersion({{"ProductBuildVersion", "22P100"}});
        KQApplicationTesting::installApplication("com.orvane.Snagbook", {ZEBSnagbookURLScheme()});
        writeFile(KQRoot::resolve(ZEBSnagbookRegistryStatePath), "registry state");
        finisher = std::make_shared<Finisher>();
        RVTestPeer peer;
        peer.identifier = kWatch;
        peer.services = {*KQUUID::initWithUUIDString(ZEBSnagbookReportServiceUUID())};
        peer.pairing.type = RVPairingType::PasskeyEntry;
        peer.pairing.passkey = kShown;
        peer.pairing.answerHandler = [](RVPairingType, bool, const KQValue& passkey, const KQValue&) -> KQErrorRef {
            // Code 0 is what the page treats as a wrong code, asking again instead of giving up.
            return passkey.unsignedValue() == kShown ? nullptr : KQError::make(RVErrorDomain, 0);
        };
        RVTesting::addPeer(peer);
    }

    // Returns without running the queues, so a test can still suspend one or install a hook before
    // the transfer gets going. A new navigation controller replaces the previous one, which gives
    // up its hold on an earlier page.
    std::shared_ptr<ZEBSnagbookReporterController> open(bool watchPresent = true) {
        auto page = ZEBSnagbookReporterController::init();
        page->setSnagbookReporterDelegate(finisher);
        nav = UXNavigationController::initWithRootViewController(page);
        if (watchPresent) RVTesting::appear(kWatch);
        page->viewDidLoad();
        return page;
    }

    void askForPasskey() {
        // The page has to find and connect the watch before the watch can ask to pair.
        runUntilIdle();
        ASSERT_TRUE(RVTesting::peerRequestPairing(kWatch));
        runUntilIdle();
    }

    void typeAndConnect(const std::shared_ptr<ZEBSnagbookReporterController>& page, const std::string& digits) {
        // Sets the text directly instead of typing it, so the delegate's length check is not
        // involved and Connect has to judge the digits itself.
        page->txfWatchKey()->setText(digits);
        page->btnConnect()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
        runUntilIdle();
    }

    // The watch streams its log folder (with its build file and a META-INF folder).
    void streamWatchLogs() {
        const std::string dir = root() + "/watchlogs";
        writeFile(dir + "/pairing.log", "watch side");
        writeFile(dir + "/" + ZEBSnagbookWatchBuildFileName(), "21R77");
        writeFile(dir + "/META-INF/manifest", "m");
        const KQData zip = *KQZipArchive::zippedDataForPath(dir);
        const uint64_t pipe = RVTesting::openPipe(kWatch, "snagbookReporterEndpoint");
        runUntilIdle();
        // One block holds the whole zip, and the pipe is not ended here: the archive's own end
        // record is enough to complete the extraction.
        RVTesting::pipeSend(pipe, zip);
        runUntilIdle();
    }

    std::vector<std::string> openedURLs() {
        std::vector<std::string> out;
        for (const auto& r : KQApplicationTesting::requests())
            if (!r.url.empty()) out.push_back(r.url);
        return out;
    }

    std::shared_ptr<Finisher> finisher;
    std::shared_ptr<UXNavigationController> nav;
};

TEST_F(ZEBSnagbookReporterTests, CodeFieldTakesSixDigitsAndConnectNeedsAllSix) {
    auto page = open();
    askForPasskey();
    EXPECT_FALSE(page->txfWatchKey()->isHidden());
    EXPECT_GT(page->txfWatchKey()->layer()->borderWidth(), 0) << "the field's line border shows where the code goes";
    EXPECT_TRUE(page->txfWatchKey()->layer()->borderColor());
    EXPECT_EQ(page->lblEnterKey()->text(), "Please enter the 6 digit pin shown on your watch to start transferring logs");
    struct Case {
        std::string text;
        size_t location, length;
        std::string replacement;
        bool allowed;
    };
    // The rule is the length after the edit: old length minus replaced range plus new text, at
    // most six. 5 - 0 + 1 = 6 passes, 6 - 0 + 1 = 7 does not, 6 - 1 + 1 = 6 replaces a digit in a
    // full field, and 0 - 0 + 7 = 7 stops a long paste.
    for (const auto& c : std::vector<Case>{{"12345", 5, 0, "6", true},
                                           {"123456", 6, 0, "7", false},
                                           {"123456", 0, 1, "9", true},
                                           {"", 0, 0, "1234567", false}}) {
        page->txfWatchKey()->setText(c.text);
        EXPECT_EQ(page->textFieldShouldChangeCharactersInRangeReplacementString(*page->txfWatchKey(), c.location,
                                                                                 c.length, c.replacement),
                  c.allowed)
            << c.text << "+" << c.replacement;
    }
    // Five digits send nothing to the watch, and the text stays so the user can finish it.
    typeAndConnect(page, "12345");
    EXPECT_TRUE(RVTesting::journal("respondToPairing").empty());
    EXPECT_EQ(page->txfWatchKey()->text(), "12345");

    // A wrong code: the page asks again once the watch shows a new one.
    typeAndConnect(page, "111111");
    EXPECT_EQ(page->lblEnterKey()->text(),
              "Incorrect pin. Please wait for the pin to change and enter the new 6 digit pin.");
    EXPECT_TRUE(page->txfWatchKey()->isHidden());
}

TEST_F(ZEBSnagbookReporterTests, ATapBesideTheCodeFieldPutsTheKeyboardAway) {
    // Taps travel through the app and its key window, so this test sets up both, unlike those that
    // call the controls directly.
    UXTestDriver::launch(std::make_shared<UXApplicationDelegate>());
    auto page = open();
    auto window = UXWindow::init();
    window->setFrame({{0, 0}, {375, 667}});
    window->makeKeyAndVisible();
    window->addSubview(page->view());
    page->view()->setFrame(window->bounds());
    UXTestDriver::layout(*window);
    askForPasskey();
    // The frame is in the superview's coordinates, so the superview converts it; the taps below
    // are given in window coordinates.
    const GRRect field = page->txfWatchKey()->superview()->convertRectToView(page->txfWatchKey()->frame(), window.get());

    ASSERT_TRUE(page->txfWatchKey()->becomeFirstResponder());
    UXTestDriver::tap({field.midX(), field.midY()});
    runUntilIdle();
    EXPECT_TRUE(page->txfWatchKey()->isFirstResponder()) << "a tap on the field keeps its keyboard";

    UXTestDriver::tap({field.midX(), 600});
    runUntilIdle();
    EXPECT_FALSE(page->txfWatchKey()->isFirstResponder());
    page->view()->removeFromSuperview();
}

TEST_F(ZEBSnagbookReporterTests, DescriptionCarriesBuildsAndOnlyTheStoredCodes) {
    const std::string sep = "\n" + std::string(49, '-');
    const std::string head = "This snagbook was generated using Tap-To-Snagbook";
    const std::string common = sep + "\n\nThese error codes correspond to the latest VeskaRegistry and QLX errors to occur on the device";
    auto prefs = KQPreferences::sharedInstance();
    struct Case {
        std::string phoneBuild;
        std::optional<int64_t> registry, link;
        std::string expected;
    };
    const std::string reg = "\n\nVeskaRegistry error code: 7\nVeskaRegistry error description: " +
                            KQError::make(QDRRegistryPairingErrorDomain, 7)->localizedDescription();
    const std::string qlx = "\n\nQLX error code: 3\nQLX error description: " + KQError::make("QLXErrorDomain", 3)->localizedDescription();
    // Each part brings its own text or nothing: without a phone build its line and separator
    // vanish, and the paragraph about error codes needs at least one stored code. The registry
    // code comes before the link code when both are stored.
    for (const auto& c : std::vector<Case>{
             {"22P100", std::nullopt, std::nullopt, head + sep + "\n\nCompanion Build: 22P100"},
             {"22P100", 7, std::nullopt, head + sep + "\n\nCompanion Build: 22P100" + common + reg},
             {"", std::nullopt, 3, head + common + qlx},
             {"", 7, 3, head + common + reg + qlx},
         }) {
        KQDeviceTesting::setSystemVersion(c.phoneBuild.empty() ? KQDictionary{} : KQDictionary{{"ProductBuildVersion", c.phoneBuild}});
        // Preferences outlast a case, so both codes are removed before those of this case are
        // stored.
        prefs->removeValueForKey(QDRPairingSetupDomain, QDRLastRegistryFailureCodeKey);
        prefs->removeValueForKey(QDRPairingSetupDomain, QDRLastDeviceLinkFailureCodeKey);
        if (c.registry) prefs->setValueForKey(QDRPairingSetupDomain, QDRLastRegistryFailureCodeKey, *c.registry);
        if (c.link) prefs->setValueForKey(QDRPairingSetupDomain, QDRLastDeviceLinkFailureCodeKey, *c.link);
        auto page = ZEBSnagbookReporterController::init();
        EXPECT_EQ(page->snagbookDescription(), c.expected);
    }
}

TEST_F(ZEBSnagbookReporterTests, ReportOpensTheBugAppWithBothArchivesInEitherOrder) {
    for (bool phoneLogsFirst : {true, false}) {
        SCOPED_TRACE(phoneLogsFirst ? "phone logs first" : "watch logs first");
        // Forgets the URL opened in the previous pass, so that exactly one can be expected below;
        // the app is then installed anew.
        KQApplicationTesting::reset();
        KQApplicationTesting::installApplication("com.orvane.Snagbook", {ZEBSnagbookURLScheme()});
        finisher->finished = 0;
        auto page = open();
        // Either the phone logs are finished before the watch pairs, or the background queue is
        // suspended and they wait until the watch's logs have arrived.
        if (phoneLogsFirst) runUntilIdle();
        else KQQueue::global(KQQoS::Default)->suspend();  // the phone logs wait
        askForPasskey();
        typeAndConnect(page, std::to_string(kShown));
        EXPECT_EQ(page->lblEnterKey()->text(), "Transferring Logs");
        streamWatchLogs();
        runUntilIdle();
        if (!phoneLogsFirst) {
            EXPECT_TRUE(openedURLs().empty());
            // A suspended queue must be resumed in the same pass, or the phone logs would not be
            // collected and later work on it would stall.
            KQQueue::global(KQQoS::Default)->resume();
            runUntilIdle();
        }
        const auto urls = openedURLs();
        EXPECT_EQ(page->lblEnterKey()->text(), "Done transferring logs. Preparing Snagbook.");
        ASSERT_EQ(urls.size(), 1u);
        auto url = KQURL::URLWithString(urls[0]);
        ASSERT_TRUE(url);
        EXPECT_EQ(url->scheme(), ZEBSnagbookURLScheme());
        EXPECT_EQ(url->host(), "new");
        const std::string watchZip = KQRoot::resolve(ZEBSnagbookTrovikLogsPath) + ".zip";
        const std::string phoneZip = KQRoot::resolve(ZEBSnagbookCompanionLogsPath) + ".zip";
        // The watch's archive is named first, whichever finished first.
        EXPECT_EQ(url->queryValue("Attachments"), watchZip + "," + phoneZip);
        EXPECT_EQ(url->queryValue("ComponentID"), "576381");
        EXPECT_EQ(url->queryValue("Title"), "Pairing Failure (JQV)");
        // Query items in their order.
        const std::string text = urls[0];
        // Compared by position in the raw text, because queryValue looks items up by name and says
        // nothing of their order.
        EXPECT_LT(text.find("ComponentName="), text.find("ComponentVersion="));
        EXPECT_LT(text.find("Reproducibility="), text.find("Description="));
        EXPECT_LT(text.find("ExtensionIdentifiers="), text.find("Attachments="));
        // The watch build is in the report, its file and META-INF are not in the archive.
        EXPECT_NE(url->queryValue("Description")->find("\n\nTrovik Build: 21R77"), std::string::npos);
        const auto watchData = readFile(watchZip);
        ASSERT_TRUE(watchData);
        const std::string extracted = root() + "/check" + (phoneLogsFirst ? "1" : "2");
        std::filesystem::create_directories(extracted);
        ASSERT_TRUE(KQZipArchive::unzipDataToPath(KQData(watchData->begin(), watchData->end()), extracted, {}));
        EXPECT_TRUE(fileExists(extracted + "/pairing.log"));
        EXPECT_FALSE(fileExists(extracted + "/META-INF"));
        EXPECT_FALSE(fileExists(extracted + "/" + ZEBSnagbookWatchBuildFileName()));
        EXPECT_EQ(readFile(KQRoot::resolve(ZEBSnagbookCompanionLogsPath) + "/DeviceRegistry.state"), "registry state");
        EXPECT_EQ(finisher->finished, 1);
        // Leaving the page ends its transfer and unpairs the watch, so the next pass starts from
        // nothing.
        page->viewWillDisappear(false);
        runUntilIdle();
    }
}

// The page is closed while its phone logs are collected: the worker's reference, the last, goes back to the
// main queue, where the page ends, and a page nobody keeps composes nothing.
TEST_F(ZEBSnagbookReporterTests, APageClosedWhileItCollectsLogsEndsOnTheMainThread) {
    // The -1 stands until the page is destroyed, so "not ended yet" can be told apart from an
    // ending on the wrong thread.
    std::atomic<int> endedOnMain{-1};
    auto made = EndingReporter::make(&endedOnMain);
    std::shared_ptr<ZEBSnagbookReporterController> page = made;
    page->setSnagbookReporterDelegate(finisher);
    nav = UXNavigationController::initWithRootViewController(page);
    RVTesting::appear(kWatch);
    page->viewDidLoad();
    // The pointers are captured by reference because the block has to clear the test's own copies;
    // afterwards the worker holds the last one. The hook must run off the main thread, as on it
    // the wait would hold up the very block that signals.
    made->whileCollecting = [this, &page, &made] {
        // The user closes the page meanwhile; the worker waits until the main queue has let go of it.
        auto closed = KQSemaphore::create(0);
        KQQueue::main()->async([this, &page, &made, closed] {
            nav.reset();
            page.reset();
            made.reset();
            closed->signal();
        });
        // The limit turns a main queue that does not run the block into a failed check instead of
        // a hang.
        closed->wait(30);
    };
    // The transfer's start collects the phone's logs.
    runUntilIdle();
    // Null here also proves that the hook ran at all.
    EXPECT_FALSE(page);
    EXPECT_EQ(endedOnMain, 1);
    EXPECT_TRUE(openedURLs().empty());
}

// The folder in the archive's place is not empty, so a plain remove could not sweep it aside.
// Packing the phone logs therefore fails, while pairing and the watch's transfer are driven as
// usual.
TEST_F(ZEBSnagbookReporterTests, AnUnwritableArchiveAlertsAndOpensNoApp) {
    // A folder where the archive file would go.
    std::filesystem::create_directories(KQRoot::resolve(ZEBSnagbookCompanionLogsPath) + ".zip/x");
    auto page = open();
    runUntilIdle();
    askForPasskey();
    typeAndConnect(page, std::to_string(kShown));
    streamWatchLogs();
    runUntilIdle();
    EXPECT_TRUE(openedURLs().empty());
    auto alert = kq::as<UXAlertController>(page->presentedViewController());
    ASSERT_TRUE(alert);
    // The archive step fails (its alert shows), then the compose step finds no attachment.
    EXPECT_EQ(alert->title(), "Could not create local zip file");
    EXPECT_EQ(page->lblEnterKey()->text(), "Finding Zip attachment failed");
    EXPECT_EQ(finisher->finished, 0);
    ASSERT_FALSE(alert->actions().empty());
    EXPECT_EQ(alert->actions()[0]->title(), "OK");
    const int before = finisher->finished;
    // The page counts as finished only once the alert is acknowledged, not when it appears.
    alert->actions()[0]->_runHandler();
    EXPECT_EQ(finisher->finished, before + 1);
}

TEST_F(ZEBSnagbookReporterTests, CancelClosesAtOnceOrAfterTheWatchsPairingFails) {
    // Before the watch connects.
    {
        // The watch does not advertise, so there is no link to undo, and the tap finishes the page
        // without another run of the queues.
        auto page = open(false);
        runUntilIdle();
        page->navigationItem()->rightBarButtonItem()->_tap();
        EXPECT_EQ(finisher->finished, 1);
        page->viewWillDisappear(false);
        runUntilIdle();
    }
    // Connected and awaiting the code: the wrong code goes out, the page closes on the failure.
    {
        finisher->finished = 0;
        RVTesting::clearJournal();
        auto page = open();
        askForPasskey();
        // With a pairing open the page may not go yet. The tap itself only changes the label; the
        // closing follows when the queues run.
        EXPECT_FALSE(page->canDismiss());
        page->navigationItem()->rightBarButtonItem()->_tap();
        EXPECT_EQ(page->lblEnterKey()->text(), "Disconnecting devices");
        EXPECT_EQ(finisher->finished, 0);
        runUntilIdle();
        // The one answer is the cancelling code, and its failure is what lets the page close.
        EXPECT_EQ(RVTesting::journal("respondToPairing").size(), 1u);
        EXPECT_EQ(finisher->finished, 1);
        page->viewWillDisappear(false);
        runUntilIdle();
    }
    // After pairing completed.
    {
        finisher->finished = 0;
        auto page = open();
        askForPasskey();
        typeAndConnect(page, std::to_string(kShown));
        EXPECT_TRUE(page->canDismiss());
        page->navigationItem()->rightBarButtonItem()->_tap();
        // No run of the queues is needed, since a completed pairing leaves no answer to wait for.
        // The watch is found unpaired once the page has disappeared.
        EXPECT_EQ(finisher->finished, 1);
        page->viewWillDisappear(false);
        runUntilIdle();
        EXPECT_FALSE(RVTesting::isPaired(kWatch));
    }
}

}  // namespace
