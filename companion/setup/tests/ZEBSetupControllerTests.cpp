/*
 * Drives the setup engine through its flow with stub pages put in place of the app's own, looked
 * up by class name. A test writes a Script for a class, start() runs an engine in a given mode,
 * and done() finishes the top page so that the engine walks on to the next. What the stubs are
 * told lands in one shared event list, while the host, the log and the test registry record the
 * engine's other effects. Scripts and events outlive a test, so SetUp clears both, and TearDown
 * ends the engine before the environment under it goes.
 */
#include <gtest/gtest.h>

#include <map>

#include "companion/setup/ZEBSetupController.h"
#include <filesystem>
#include <fstream>
#include "companion/internal/ZEBInternalUserStudyAssetManager.h"
#include "companion/optins/ZEBPaymentPages.h"
#include "platform/fs/KQRoot.h"
#include "platform/plist/KQPlist.h"
#include "companion/setup/ZEBPathmateWristSelectionController.h"
#include "companion/setup/ZEBSpinnerPageController.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/core/KQClassHooks.h"
#include "platform/device/KQCellularPlan.h"
#include "platform/core/KQClassTesting.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/setupsupport/QDRZizazi.h"
#include "platform/log/KQLogTesting.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/VXTestRegistry.h"
#include "platform/ui/UXActivityIndicatorView.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXAppearance.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXScrollView.h"
#include "platform/ui/UXTestDriver.h"

namespace {

// What a stub page of a class does, set by the test before the page is made.
struct Script {
    // Left unset, this and the next answer count as true in scriptedNeedsToRun(), so a page
    // without a script runs.
    std::optional<bool> needsToRun;          // the class answers controllerNeedsToRun
    std::optional<bool> needsToRunForEngine;  // … and its delegate-taking form
    // Unset is passed on as no answer at all, which is not the same as a scripted false. The same
    // holds for the two back answers.
    std::optional<bool> holdBefore;
    std::optional<bool> backTo, backFrom;
    // In seconds. Setting it also turns holdWithWaitScreen() on, but the page is held only if
    // `holdBefore` is true as well.
    std::optional<double> waitScreenGrace;  // holds with a wait screen
    bool nilViewController = false;
    bool removesItself = false;
};
// Keyed by class name. Looking up a name that has no entry creates a default Script, so no caller
// has to check for one.
std::map<std::string, Script>& scripts() {
    static std::map<std::string, Script> shared;
    return shared;
}
// One list in order of arrival, written by the stubs, by the methods registered below and by
// scriptedNeedsToRun(). Several tests compare it whole, so a new kind of event can break them.
std::vector<std::string>& events() {
    static std::vector<std::string> shared;
    return shared;
}

// A page that is its own view controller (or, scripted, answers a nil one).
class StubPage : public UXViewController,
                 public ZEBPathmateController,
                 public ZEBWaitScreenPathmateController,
                 public ZEBLabelledPathmateController {
    KQ_CLASS(StubPage, UXViewController)

public:
    // Looked up by the object's own class name at every call, which lets this one base serve all
    // stubs. A script changed later also takes effect on a page that already exists.
    const Script& script() const { return scripts()[className()]; }
    // False means the page does not offer a separate view controller and is itself the one to
    // show. When scripted true, the engine calls viewController() and gets null, which it treats
    // as a page that is done at once.
    bool answersViewController() const override { return script().nilViewController; }
    std::shared_ptr<UXViewController> viewController() override { return nullptr; }
    std::optional<bool> controllerAllowsNavigatingBackTo() const override { return script().backTo; }
    std::optional<bool> controllerAllowsNavigatingBackFrom() const override { return script().backFrom; }
    std::optional<bool> holdBeforeDisplaying() const override { return script().holdBefore; }
    bool answersRemoveFromNavHierarchy() const override { return script().removesItself; }
    // Only notes the call and leaves the navigation stack alone, so a page that disappears from
    // the stack was taken out by the engine.
    void removeFromNavHierarchyOf(const std::shared_ptr<UXNavigationController>&) override {
        events().push_back("removed " + className());
    }
    void didEstablishHold() override { events().push_back("held " + className()); }
    bool holdWithWaitScreen() const override { return script().waitScreenGrace.has_value(); }
    double waitScreenPushGracePeriod() const override { return script().waitScreenGrace.value_or(0); }
    std::string localizedDescription() const override { return "Waiting for " + className(); }
    void setLabel(const std::string& label) override { label_ = label; }
    const std::string& label() const { return label_; }

protected:
    StubPage() { _initWithLayoutNameBundle(std::nullopt, nullptr); }

private:
    std::string label_;
};

// Only the engine form is logged. The plain question leaves no trace, so tests that compare the
// whole event list need not allow for each page the walk asks.
KQValue scriptedNeedsToRun(const std::string& name, bool forEngine) {
    const Script& s = scripts()[name];
    const auto& answer = forEngine ? s.needsToRunForEngine : s.needsToRun;
    if (forEngine) events().push_back("asked with engine " + name);
    return KQValue(answer.value_or(true));
}

// Each declares init: the class factory would take an inherited one.
#define ZEB_STUB_PAGE(Name)                                                              \
    class Name : public StubPage {                                                       \
        KQ_CLASS(Name, StubPage)                                                         \
                                                                                         \
    public:                                                                              \
        static std::shared_ptr<Name> init() { return std::shared_ptr<Name>(new Name()); } \
                                                                                         \
    protected:                                                                           \
        Name() = default;                                                                \
    };

// These types share their names with the app's own pages. The unnamed namespace keeps the C++
// types apart, and the fixture's ScopedClassName members point the lookup by name at the stubs.
ZEB_STUB_PAGE(ZEBTrovikCaptureViewController)
ZEB_STUB_PAGE(ZEBInitialProperyExchangeViewController)
ZEB_STUB_PAGE(ZEBTermsConditionsController)
ZEB_STUB_PAGE(ZEBNimbrelLoginViewController)
ZEB_STUB_PAGE(ZEBChirvaLoginViewController)
ZEB_STUB_PAGE(ZEBOcutelLoginViewController)
ZEB_STUB_PAGE(ZEBResetWatchNoticeViewController)
ZEB_STUB_PAGE(ZEBSetupFinishedViewController)
ZEB_STUB_PAGE(ZEBMigrationHoldScreenViewController)
ZEB_STUB_PAGE(ZEBPasscodeChoiceViewController)
ZEB_STUB_PAGE(ZEBPasscodeAdvancedViewController)
ZEB_STUB_PAGE(ZEBUnlockPlaceholderViewController)
ZEB_STUB_PAGE(ZEBVokraOptinViewController)
ZEB_STUB_PAGE(ZEBLocationOptinViewController)
ZEB_STUB_PAGE(ZEBDiagnosticsOptinViewController)
ZEB_STUB_PAGE(ZEBPasscodeCreateComplexViewController)
// Subclass of a listed page: classified as its base.
class ZEBOrvaneIDLoginViewController : public StubPage {
    KQ_CLASS(ZEBOrvaneIDLoginViewController, StubPage)

public:
    static std::shared_ptr<ZEBOrvaneIDLoginViewController> init() {
        return std::shared_ptr<ZEBOrvaneIDLoginViewController>(new ZEBOrvaneIDLoginViewController());
    }
};
// Written out because ZEB_STUB_PAGE fixes the base to StubPage, and this page has to descend from
// the sign-in page to be classified with it.
class ZEBHarvelStoreLoginViewController : public ZEBOrvaneIDLoginViewController {
    KQ_CLASS(ZEBHarvelStoreLoginViewController, ZEBOrvaneIDLoginViewController)

public:
    static std::shared_ptr<ZEBHarvelStoreLoginViewController> init() {
        return std::shared_ptr<ZEBHarvelStoreLoginViewController>(new ZEBHarvelStoreLoginViewController());
    }
};
// Registered but not a page.
class ZEBOrvaneIDSkippedBenefitsViewController : public UXViewController {
    // It gets a class registration but no conformance to XKTPathmateController, so the engine
    // finds the class by name and then refuses it as a page.
    KQ_CLASS(ZEBOrvaneIDSkippedBenefitsViewController, UXViewController)
};

}  // namespace

// The conformance is what makes the engine accept a class as a page, and the class method is how
// it asks whether the page need run. The method takes its answer from the script of the same name.
#define ZEB_REGISTER_STUB(Name)                                                                          \
    KQ_REGISTER_CLASS(Name)                                                                              \
    KQ_REGISTER_CONFORMANCE(Name, XKTPathmateController)                                                 \
    KQ_REGISTER_CLASS_METHOD(Name, "controllerNeedsToRun", [](const KQArray&) {                          \
        return scriptedNeedsToRun(#Name, false);                                                         \
    })

ZEB_REGISTER_STUB(ZEBTrovikCaptureViewController)
ZEB_REGISTER_STUB(ZEBInitialProperyExchangeViewController)
ZEB_REGISTER_STUB(ZEBNimbrelLoginViewController)
ZEB_REGISTER_STUB(ZEBChirvaLoginViewController)
ZEB_REGISTER_STUB(ZEBResetWatchNoticeViewController)
ZEB_REGISTER_STUB(ZEBSetupFinishedViewController)
ZEB_REGISTER_STUB(ZEBMigrationHoldScreenViewController)
ZEB_REGISTER_STUB(ZEBPasscodeChoiceViewController)
ZEB_REGISTER_STUB(ZEBPasscodeAdvancedViewController)
ZEB_REGISTER_STUB(ZEBUnlockPlaceholderViewController)
ZEB_REGISTER_STUB(ZEBVokraOptinViewController)
ZEB_REGISTER_STUB(ZEBLocationOptinViewController)
ZEB_REGISTER_STUB(ZEBDiagnosticsOptinViewController)
ZEB_REGISTER_STUB(ZEBPasscodeCreateComplexViewController)
ZEB_REGISTER_STUB(ZEBOrvaneIDLoginViewController)
ZEB_REGISTER_STUB(ZEBHarvelStoreLoginViewController)
// The terms page answers the delegate-taking test (asked first); the Ocutel page answers neither.
KQ_REGISTER_CLASS(ZEBTermsConditionsController)
KQ_REGISTER_CONFORMANCE(ZEBTermsConditionsController, XKTPathmateController)
KQ_REGISTER_CLASS_METHOD(ZEBTermsConditionsController, "controllerNeedsToRun",
                         [](const KQArray&) { return scriptedNeedsToRun("ZEBTermsConditionsController", false); })
KQ_REGISTER_CLASS_METHOD(ZEBTermsConditionsController, "controllerNeedsToRunForPathmateControllerDelegate:",
                         [](const KQArray& args) {
                             // The question has to carry the engine itself as the delegate, not
                             // null or some other object.
                             EXPECT_TRUE(kq::as<ZEBSetupController>(args.get(0).objectValue()));
                             return scriptedNeedsToRun("ZEBTermsConditionsController", true);
                         })
KQ_REGISTER_CLASS(ZEBOcutelLoginViewController)
KQ_REGISTER_CONFORMANCE(ZEBOcutelLoginViewController, XKTPathmateController)
KQ_REGISTER_CLASS(ZEBOrvaneIDSkippedBenefitsViewController)
KQ_REGISTER_METHOD(ZEBSetupFinishedViewController, "continueTwinSync",
                   [](ZEBSetupFinishedViewController&, const KQArray&) { events().push_back("continueTwinSync"); })
KQ_REGISTER_METHOD(ZEBTrovikCaptureViewController, "reset",
                   [](ZEBTrovikCaptureViewController&, const KQArray&) { events().push_back("capture reset"); })
KQ_REGISTER_CLASS_METHOD(ZEBUnlockPlaceholderViewController, "isMandatory", [](const KQArray&) { return KQValue(true); })

namespace {

// Plays the app's side of the engine: it supplies the session controller and the active watch, and
// keeps what the engine sets or asks for where tests can read it.
class TestHost : public ZEBSetupControllerHost {
public:
    std::shared_ptr<QDRZizaziController> zizazi = QDRZizaziController::init();
    // `languageFinished` starts true because invalidateState() is expected to make it false.
    // Starting false would hide a missing reset.
    bool updating = false, languageFinished = true;
    // Holds the event code of each reset asked for. Whether it was to be animated is dropped.
    std::vector<uint64_t> resets;
    std::shared_ptr<QDRZizaziController> zizaziController() override { return zizazi; }
    // Asks the registry each time, so a watch paired or removed between two cases of one test is
    // seen.
    VXPairedDeviceRegistry::DeviceRef activeWatch() override {
        return VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice();
    }
    bool isUpdatingTrovikInSetupFlow() override { return updating; }
    void setIsUpdatingTrovikInSetupFlow(bool on) override { updating = on; }
    void setIsLanguageAndLocaleFinished(bool on) override { languageFinished = on; }
    void resetSetupFlowAnimatedForEvent(bool, uint64_t event) override { resets.push_back(event); }
};

class ZEBSetupControllerTests : public KQTestEnvironment {
protected:
    // The walk meets these stand-ins, not the app's own pages of the same names.
    KQClassTesting::ScopedClassName captureStandIn{"ZEBTrovikCaptureViewController",
                                                   ZEBTrovikCaptureViewController::kqClass()};
    KQClassTesting::ScopedClassName exchangeStandIn{"ZEBInitialProperyExchangeViewController",
                                                    ZEBInitialProperyExchangeViewController::kqClass()};
    KQClassTesting::ScopedClassName resetNoticeStandIn{"ZEBResetWatchNoticeViewController",
                                                       ZEBResetWatchNoticeViewController::kqClass()};
    KQClassTesting::ScopedClassName termsStandIn{"ZEBTermsConditionsController", ZEBTermsConditionsController::kqClass()};
    KQClassTesting::ScopedClassName finishedStandIn{"ZEBSetupFinishedViewController",
                                                    ZEBSetupFinishedViewController::kqClass()};
    // The opt-in pages whose own tests would run them, or the summary after them, on this phone.
    KQClassTesting::ScopedClassName vokraStandIn{"ZEBVokraOptinViewController", ZEBVokraOptinViewController::kqClass()};
    KQClassTesting::ScopedClassName locationStandIn{"ZEBLocationOptinViewController",
                                                    ZEBLocationOptinViewController::kqClass()};
    KQClassTesting::ScopedClassName diagnosticsStandIn{"ZEBDiagnosticsOptinViewController",
                                                       ZEBDiagnosticsOptinViewController::kqClass()};
    KQClassTesting::ScopedClassName migrationHoldStandIn{"ZEBMigrationHoldScreenViewController",
                                                         ZEBMigrationHoldScreenViewController::kqClass()};
    KQClassTesting::ScopedClassName passcodeChoiceStandIn{"ZEBPasscodeChoiceViewController",
                                                          ZEBPasscodeChoiceViewController::kqClass()};
    KQClassTesting::ScopedClassName passcodeAdvancedStandIn{"ZEBPasscodeAdvancedViewController",
                                                            ZEBPasscodeAdvancedViewController::kqClass()};
    KQClassTesting::ScopedClassName passcodeComplexStandIn{"ZEBPasscodeCreateComplexViewController",
                                                           ZEBPasscodeCreateComplexViewController::kqClass()};
    KQClassTesting::ScopedClassName benefitsStandIn{"ZEBOrvaneIDSkippedBenefitsViewController",
                                                    ZEBOrvaneIDSkippedBenefitsViewController::kqClass()};
    KQClassTesting::ScopedClassName unlockPlaceholderStandIn{"ZEBUnlockPlaceholderViewController",
                                                             ZEBUnlockPlaceholderViewController::kqClass()};
    // The account sign-in pages and their base.
    KQClassTesting::ScopedClassName loginStandIn{"ZEBOrvaneIDLoginViewController", ZEBOrvaneIDLoginViewController::kqClass()};
    KQClassTesting::ScopedClassName nimbrelStandIn{"ZEBNimbrelLoginViewController", ZEBNimbrelLoginViewController::kqClass()};
    KQClassTesting::ScopedClassName chirvaStandIn{"ZEBChirvaLoginViewController", ZEBChirvaLoginViewController::kqClass()};
    KQClassTesting::ScopedClassName ocutelStandIn{"ZEBOcutelLoginViewController", ZEBOcutelLoginViewController::kqClass()};
    KQClassTesting::ScopedClassName storeStandIn{"ZEBHarvelStoreLoginViewController",
                                                 ZEBHarvelStoreLoginViewController::kqClass()};
    // A walk from the voice assistant page ends at the dictation page, as when no library has it.
    KQClassTesting::ScopedClassName dictationAbsent{"ZEBDictationOptinViewController", nullptr};
    void SetUp() override {
        KQTestEnvironment::SetUp();
        // Both containers are static and would otherwise carry one test's scripts and events into
        // the next.
        scripts().clear();
        events().clear();
        host = std::make_shared<TestHost>();
    }
    void TearDown() override {
        // Ending an engine does work of its own, such as ending a payment registration, so it
        // happens while the test environment still exists.
        engine.reset();
        KQTestEnvironment::TearDown();
    }
    // Builds and runs an engine, then drains the queue so the first page is up on return. The new
    // engine is made before the assignment lets go of the old one, so a test that needs the old
    // one finished first calls engine.reset() beforehand.
    std::shared_ptr<ZEBSetupController> start(uint64_t mode) {
        engine = ZEBSetupController::initWithMode(mode, host);
        engine->run();
        runUntilIdle();
        return engine;
    }
    // What the navigation controller holds, from the bottom up, whether or not the engine counts
    // it as a page of the flow.
    std::vector<std::string> stack() const {
        std::vector<std::string> names;
        for (const auto& c : engine->navigationController()->viewControllers()) names.push_back(c->className());
        return names;
    }
    // The engine's own list of pages. It can differ from stack(): a wait screen is in the stack
    // but not here.
    std::vector<std::string> pages() const {
        std::vector<std::string> names;
        for (const auto& p : engine->pathmateControllers()) names.push_back(p->className());
        return names;
    }
    // An empty string stands for no page, so a comparison fails plainly and no null is followed.
    std::string top() const { return engine->topPathmateController() ? engine->topPathmateController()->className() : ""; }
    // Speaks for the top page, as if its user had just finished it, and waits for whatever the
    // engine does next.
    void done() {
        engine->pathmateControllerDone(engine->topPathmateController());
        runUntilIdle();
    }

    std::shared_ptr<TestHost> host;
    std::shared_ptr<ZEBSetupController> engine;
};

// The mode asked for is not always the mode the engine ends in: mode 1 with a watch already paired
// becomes 3 and opens the finished page. Modes 0 and 6 push nothing.
TEST_F(ZEBSetupControllerTests, RunPushesTheFirstPageOfEachMode) {
    struct Case {
        uint64_t mode;
        bool pairedWatch;
        std::vector<std::string> stack;
        uint64_t modeAfter;
    };
    const Case cases[] = {
        {0, false, {}, 0},
        {6, false, {}, 6},
        {1, false, {"ZEBTrovikCaptureViewController"}, 1},
        {1, true, {"ZEBSetupFinishedViewController"}, 3},  // paired, first sync not over: no new pairing
        {2, false, {"ZEBResetWatchNoticeViewController"}, 2},
        {3, true, {"ZEBSetupFinishedViewController"}, 3},
        {4, false, {"ZEBMigrationHoldScreenViewController"}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " paired " << c.pairedWatch);
        std::shared_ptr<VXTestRegistry> registry;
        KQUUID watch;
        // The call fills in `watch`. The registry object has to live until the engine has run, so
        // it is declared outside the `if`.
        if (c.pairedWatch) registry = VXTestRegistry::initListeningWithWatch(watch);
        // Completion is the opposite of `pairedWatch`, which gives the paired rows a watch whose
        // first sync is still going on.
        QDRZizaziSetTwinSyncCompleteForTesting(!c.pairedWatch);
        start(c.mode);
        EXPECT_EQ(stack(), c.stack);
        EXPECT_EQ(pages(), c.stack);
        EXPECT_EQ(engine->mode(), c.modeAfter);
        if (c.modeAfter == 3) {
            EXPECT_NE(engine->scannedDevice(), nullptr);
            EXPECT_EQ(events().back(), "continueTwinSync");
        }
        // Tests the mode asked for, not the one after the run. The paired row ends in mode 3 and
        // must still have a pairing controller.
        if (c.mode == 1) {
            EXPECT_NE(engine->pairingController(), nullptr);
        }
        // The engine goes before the registry, so that it does not outlive the watch it was
        // started with.
        engine.reset();
        registry.reset();
    }
}

// The payment registration holder is reached by name: a registration left from an earlier flow ends when
// the next flow runs, the one a flow began ends with its engine. Each run also deletes the study's scan video.
TEST_F(ZEBSetupControllerTests, ARunEndsALeftoverPaymentRegistrationAndClearsTheStudyVideo) {
    auto holder = ZEBPaymentRegistrationController::sharedController();
    // Leaves a registration behind as an earlier flow would. The assertion after it makes sure
    // there is something for the run to end.
    holder->prewarmPaymentInfrastructure();
    ASSERT_NE(holder->registrationController(), nullptr);
    // The plist names the video by its plain path, while the file itself is written under the
    // resolved one. The engine therefore has to resolve the path it reads before it can delete the
    // right file.
    const std::string bundle = KQRoot::resolve(ZEBInternalUserStudyBundlePath);
    std::filesystem::create_directories(bundle);
    ASSERT_TRUE(KQPlist::write(KQValue(KQDictionary{{"path", "/var/study/scan.mp4"}}), bundle + "/SparwellDetail.plist"));
    const std::string video = KQRoot::resolve("/var/study/scan.mp4");
    std::filesystem::create_directories(std::filesystem::path(video).parent_path());
    std::ofstream(video) << "frames";

    // Mode 0 shows no page, so the cleaning up is shown to belong to the run itself and not to
    // some page.
    start(0);
    EXPECT_EQ(holder->registrationController(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(video));

    // A second registration, this time made while a flow is under way. It has to last until
    // engine.reset() and be gone after it.
    holder->prewarmPaymentInfrastructure();
    ASSERT_NE(holder->registrationController(), nullptr);
    engine.reset();
    EXPECT_EQ(holder->registrationController(), nullptr) << "the engine's end ends it";
}

TEST_F(ZEBSetupControllerTests, TheNextPageSkipsWhatNeedNotRunAndHonoursAnExplicitClass) {
    // Capture -> exchange (skips) -> terms (its delegate-taking test says skip, asked first) ->
    // Nimbrel (skips) -> Chirva (nil view controller: done at once) -> Ocutel (answers neither: runs).
    scripts()["ZEBInitialProperyExchangeViewController"].needsToRun = false;
    // The two answers disagree on purpose. If the plain one were used, the terms page would run
    // and the walk would stop there.
    scripts()["ZEBTermsConditionsController"].needsToRun = true;
    scripts()["ZEBTermsConditionsController"].needsToRunForEngine = false;
    scripts()["ZEBNimbrelLoginViewController"].needsToRun = false;
    scripts()["ZEBChirvaLoginViewController"].nilViewController = true;
    start(1);
    // One finished page sets off the whole walk. Only the capture page and the page finally
    // reached are in the stack; those passed on the way never enter it.
    done();
    EXPECT_EQ(stack(), (std::vector<std::string>{"ZEBTrovikCaptureViewController", "ZEBOcutelLoginViewController"}));
    EXPECT_NE(std::find(events().begin(), events().end(), "asked with engine ZEBTermsConditionsController"), events().end());

    // Ocutel -> HarvelStore (runs) -> the skipped-benefits page, which is no page: the flow ends there.
    done();
    EXPECT_EQ(top(), "ZEBHarvelStoreLoginViewController");
    // The next page in the order is refused, so nothing is pushed and the top stays as it was. The
    // log line is the only sign that the walk tried.
    done();
    EXPECT_EQ(top(), "ZEBHarvelStoreLoginViewController");
    EXPECT_TRUE(log().contains(
        "Error: Controller ZEBOrvaneIDSkippedBenefitsViewController didn't conform to 'XKTPathmateController' protocol."));

    // An explicit next class wins over the order, even one that would skip itself.
    scripts()["ZEBVokraOptinViewController"].needsToRun = false;
    engine->pathmateControllerDoneNextControllerClass(engine->topPathmateController(),
                                                      KQClass::named("ZEBSetupFinishedViewController"));
    runUntilIdle();
    EXPECT_EQ(top(), "ZEBSetupFinishedViewController");
    engine->pathmateControllerDoneNextControllerClass(engine->topPathmateController(),
                                                      KQClass::named("ZEBVokraOptinViewController"));
    runUntilIdle();
    EXPECT_EQ(top(), "ZEBVokraOptinViewController") << "made directly when the search finds none";
}

// The modified flow passes removed pages before looking them up: a page this build lacks and one that
// is no page are passed; a loaded class that is no page still ends the flow when it is not removed.
TEST_F(ZEBSetupControllerTests, TheModifiedFlowPassesRemovedPagesTheBuildLacks) {
    for (const char* skip : {"ZEBInitialProperyExchangeViewController", "ZEBTermsConditionsController",
                             "ZEBNimbrelLoginViewController", "ZEBChirvaLoginViewController"})
        scripts()[skip].needsToRun = false;
    // The loop above is not enough for the terms page. Its delegate-taking form is asked first,
    // and unset it would count as true and stop the walk there.
    scripts()["ZEBTermsConditionsController"].needsToRunForEngine = false;
    QDRZizaziAutomationManager::sharedManager()->setModifiedFlowRemovingClasses(
        {"ZEBOcutelLoginViewController", "ZEBHarvelStoreLoginViewController", "ZEBOrvaneIDSkippedBenefitsViewController",
         "ZEBInternalUserStudyViewController", "ZEBLOCTOptinViewController"});
    start(1);
    done();
    // The walk goes from capture past four pages that skip themselves and five that are removed,
    // and the location page is the first left to run.
    EXPECT_EQ(top(), "ZEBLocationOptinViewController");
    EXPECT_FALSE(log().contains("didn't conform to 'XKTPathmateController' protocol"));

    // The same scripts with a shorter list. The Ocutel stub has neither test registered, so it
    // runs as soon as it is no longer removed.
    QDRZizaziAutomationManager::sharedManager()->setModifiedFlowRemovingClasses({"ZEBLOCTOptinViewController"});
    // Ends the first engine before the second is made; start() alone would let the two overlap for
    // a moment.
    engine.reset();
    start(1);
    done();
    EXPECT_EQ(top(), "ZEBOcutelLoginViewController") << "only removed pages are passed";
}

TEST_F(ZEBSetupControllerTests, APageOrderThatLoopsEndsTheFlowInsteadOfHanging) {
    // Both pages in the circle skip themselves. If either one ran, the walk would stop there and
    // never come round.
    scripts()["ZEBNimbrelLoginViewController"].needsToRun = false;
    scripts()["ZEBChirvaLoginViewController"].needsToRun = false;
    ZEBSetupController::_setPathmateFlowMappingForTesting([] {
        auto page = [](const char* name) { return ZEBPathmateNextPage{name, KQClass::named(name)}; };
        // The walk goes capture, Nimbrel, Chirva and then Nimbrel again. Meeting a page for the
        // second time is what ends it, and the log names that page.
        return ZEBPathmateFlowMapping{{"ZEBTrovikCaptureViewController", page("ZEBNimbrelLoginViewController")},
                                      {"ZEBNimbrelLoginViewController", page("ZEBChirvaLoginViewController")},
                                      {"ZEBChirvaLoginViewController", page("ZEBNimbrelLoginViewController")}};
    });
    start(1);
    done();
    EXPECT_EQ(stack(), std::vector<std::string>{"ZEBTrovikCaptureViewController"});
    EXPECT_TRUE(log().contains("loops back to ZEBNimbrelLoginViewController"));
}

// Follows one hold from start to end: the page is kept back, the bar shows an indicator, the wait
// screen comes after the grace period, and the release brings the held page.
TEST_F(ZEBSetupControllerTests, AHoldShowsItsWaitScreenAfterTheWholeSecondsOfItsGracePeriod) {
    scripts()["ZEBInitialProperyExchangeViewController"].holdBefore = true;
    scripts()["ZEBInitialProperyExchangeViewController"].waitScreenGrace = 2.9;
    start(1);
    done();
    // The held page already exists but is in neither the stack nor the page list. This accessor is
    // the way to reach it for the release.
    auto held = engine->nextControllerAfterHold();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->className(), "ZEBInitialProperyExchangeViewController");
    EXPECT_EQ(events(), std::vector<std::string>{"held ZEBInitialProperyExchangeViewController"});
    auto capture = engine->navigationController()->topViewController();
    // The page and the bar both refuse touches during the hold, so the user can neither finish the
    // page a second time nor go back under the engine.
    EXPECT_FALSE(capture->view()->isUserInteractionEnabled());
    EXPECT_FALSE(engine->navigationController()->navigationBar()->isUserInteractionEnabled());
    auto barItem = capture->navigationItem()->rightBarButtonItem();
    ASSERT_NE(barItem, nullptr);
    auto indicator = std::dynamic_pointer_cast<UXActivityIndicatorView>(barItem->customView());
    ASSERT_NE(indicator, nullptr);
    EXPECT_TRUE(indicator->isAnimating());

    // A grace of 2.9 counts as 2 seconds. At 1.9 nothing has changed, and at 2.1 the wait screen
    // is up, although 2.9 has not been reached.
    advance(1.9);
    EXPECT_EQ(stack().size(), 1u);
    advance(0.2);
    EXPECT_EQ(stack(), (std::vector<std::string>{"ZEBTrovikCaptureViewController", "ZEBSpinnerPageController"}));
    auto spinner = kq::as<ZEBSpinnerPageController>(engine->navigationController()->topViewController());
    ASSERT_TRUE(spinner);
    EXPECT_EQ(spinner->label()->text(), std::optional<std::string>("Waiting for ZEBInitialProperyExchangeViewController"));
    // The wait screen has a spinner of its own, so the one in the bar stops once it shows.
    EXPECT_FALSE(indicator->isAnimating());
    EXPECT_EQ(pages(), std::vector<std::string>{"ZEBTrovikCaptureViewController"}) << "not listed";
    EXPECT_EQ(host->zizazi->requests(), std::vector<std::string>{}) << "not mirrored";

    // Released: the held page follows the wait screen, and the hold's marks are gone.
    engine->pathmateControllerReleaseHold(held);
    runUntilIdle();
    EXPECT_EQ(top(), "ZEBInitialProperyExchangeViewController");
    // With no page on hold and the bar taking touches again, a later hold starts from a clean
    // state.
    EXPECT_EQ(engine->nextControllerAfterHold(), nullptr);
    EXPECT_TRUE(engine->navigationController()->navigationBar()->isUserInteractionEnabled());
}

TEST_F(ZEBSetupControllerTests, GracePeriodsUnderASecondShowAtOnceAndASecondHoldDropsThePendingWaitScreen) {
    // 0.5 comes to 0 whole seconds, so the wait screen shows at once. 5.0 leaves a timer running,
    // which gives the second hold something to cancel.
    for (double grace : {0.5, 5.0}) {
        SCOPED_TRACE(grace);
        Script held;
        held.holdBefore = true;
        held.waitScreenGrace = grace;
        // Replaces the whole script, so nothing is carried over from the pass before.
        scripts()["ZEBInitialProperyExchangeViewController"] = held;
        start(1);
        done();
        if (grace < 1) {
            runUntilIdle();
            EXPECT_EQ(stack().back(), "ZEBSpinnerPageController");
        } else {
            auto held = engine->nextControllerAfterHold();
            // Holds the same page again by hand while the first hold's timer is still pending.
            engine->pathmateControllerHoldBeforePresentingPathmateController(engine->topPathmateController(), held);
            EXPECT_TRUE(log().contains("Already had a block/timer when trying to hold!"));
            // 6 seconds is past the 5 of the grace period. A timer left from either hold would
            // have put the wait screen on the stack by now.
            advance(6);
            EXPECT_EQ(stack().back(), "ZEBTrovikCaptureViewController");
        }
        engine.reset();
    }
}

TEST_F(ZEBSetupControllerTests, ReleasesOfOtherPagesOnlyLogAndReleaseAndSkipNeverShowsTheHeldPage) {
    scripts()["ZEBInitialProperyExchangeViewController"].holdBefore = true;
    start(1);
    // Nothing is held yet, so this release may only log.
    engine->pathmateControllerReleaseHold(engine->topPathmateController());
    EXPECT_TRUE(log().contains("but there is no active hold!"));
    done();
    auto held = engine->nextControllerAfterHold();
    // The top page is the capture page, which is not the one on hold. The release is refused, and
    // the hold has to survive it.
    engine->pathmateControllerReleaseHold(engine->topPathmateController());
    EXPECT_TRUE(log().contains("Asked to release hold for (ZEBTrovikCaptureViewController) while holding "
                               "(ZEBInitialProperyExchangeViewController)."));
    EXPECT_EQ(engine->nextControllerAfterHold(), held);
    // The walk goes on from the held page as if it had finished, without ever putting it in the
    // stack.
    engine->pathmateControllerReleaseHoldAndSkip(held);
    runUntilIdle();
    EXPECT_EQ(stack(), (std::vector<std::string>{"ZEBTrovikCaptureViewController", "ZEBPathmateWristSelectionController",
                                                 "ZEBTermsConditionsController"}))
        << "the terms page follows; the wrist page is slipped in behind it";
}

TEST_F(ZEBSetupControllerTests, AReleaseDuringATransitionWaitsForTheNextShownPage) {
    scripts()["ZEBTermsConditionsController"].holdBefore = true;
    start(1);
    done();  // exchange page pushed (animated)
    done();  // terms held
    auto held = engine->nextControllerAfterHold();
    ASSERT_NE(held, nullptr);
    // Pushing a plain controller with animation puts the navigation in mid-transition. The queue
    // must not be drained between this and the release, or the animation would be over and the
    // release would act at once.
    engine->navigationController()->pushViewControllerAnimated(UXViewController::init(), true);
    ASSERT_TRUE(engine->navigationController()->_isTransitioning());
    engine->pathmateControllerReleaseHold(held);
    EXPECT_TRUE(log().contains("We're mid-transition; waiting for animation to complete before releasing hold."));
    // The hold stays recorded while the release waits, so the engine still knows which page is
    // due.
    EXPECT_EQ(engine->nextControllerAfterHold(), held);
    // Lets the animation end. The page shown by it sets off the deferred release, and the terms
    // page then goes on top.
    runUntilIdle();
    EXPECT_TRUE(log().contains("Pushing deferred block!"));
    EXPECT_EQ(top(), "ZEBTermsConditionsController");
}

TEST_F(ZEBSetupControllerTests, BlockedBackOffersToStartOverAndStartingOverUnpairsOrResets) {
    KQUUID watch;
    auto registry = VXTestRegistry::initListeningWithWatch(watch);
    // The page refuses to be left backwards, which is what turns the back button into a question.
    scripts()["ZEBInitialProperyExchangeViewController"].backFrom = false;
    for (bool paired : {false, true}) {
        SCOPED_TRACE(paired);
        QDRZizaziSetTwinSyncCompleteForTesting(true);
        start(1);
        done();
        // This decides how starting over is done. Without a scanned device the host is asked to
        // reset the flow, and with one the watch is unpaired. The registry has the watch in both
        // passes, so its presence there is not what counts.
        engine->setScannedDevice(paired ? VXPairedDeviceRegistry::sharedInstance()->deviceForPairingID(watch) : nullptr);
        auto navigation = engine->navigationController();
        ASSERT_TRUE(navigation->_tapBackButton());
        EXPECT_EQ(stack().size(), 2u) << "the back button asks instead of going back";
        auto alert = std::dynamic_pointer_cast<UXAlertController>(navigation->presentedViewController());
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->title(), std::optional<std::string>("Start Over?"));
        EXPECT_EQ(alert->message(), std::optional<std::string>("Pairing your Orvane Watch will stop, and you will start from the beginning."));
        ASSERT_EQ(alert->actions().size(), 2u);
        EXPECT_EQ(alert->actions()[1]->style(), UXAlertActionStyle::Cancel);
        EXPECT_TRUE(UXTestDriver::tapAlertAction(*alert, "Start Over"));
        runUntilIdle();
        engine.reset();
    }
    // Checked after both passes. The single entry comes from the pass without a device, so the
    // paired pass did not ask for a reset as well.
    EXPECT_EQ(host->resets, std::vector<uint64_t>{20});
    EXPECT_EQ(QDRZizaziAggregateReporter::countForSuccessType(20), 1u);
    std::vector<std::string> unpairs;
    // rfind() with position 0 can match only at the start of the text, so this picks the requests
    // that begin with "unpair ".
    for (const auto& r : registry->pairingRequests())
        if (r.rfind("unpair ", 0) == 0) unpairs.push_back(r);
    // Fatal because the first entry is read next. One entry for two passes also shows that the
    // pass without a device unpaired nothing.
    ASSERT_EQ(unpairs.size(), 1u);
    EXPECT_NE(unpairs[0].find("obliterate"), std::string::npos);
    EXPECT_NE(unpairs[0].find("BDE85C67-0FDD-4A95-A9B9-3CB5DD0C06A2"), std::string::npos);
}

TEST_F(ZEBSetupControllerTests, PagesAreMirroredWithTheirTypesAndEveryPushAndPopTellsThePhase) {
    KQUUID watch;
    auto registry = VXTestRegistry::initListeningWithWatch(watch);
    QDRZizaziSetTwinSyncCompleteForTesting(true);
    start(1);
    // Terms: mirrored (3); the wrist page (not mirrored) is slipped in behind it, so going back reaches it.
    engine->pathmateControllerDoneNextControllerClass(engine->topPathmateController(),
                                                      KQClass::named("ZEBTermsConditionsController"));
    runUntilIdle();
    // Takes the terms page off so that the wrist page behind it comes into view.
    engine->navigationController()->popViewControllerAnimated(false);
    runUntilIdle();
    // The numbers are the page types that ControllerTypeForViewController gives: 3 for the terms
    // and 4 for the wrist page. A pop names the page it returns to, and there is no "push 4"
    // because the wrist page was put in behind without being shown.
    EXPECT_EQ(host->zizazi->requests(), (std::vector<std::string>{"push 3", "pop 4"}));
    std::vector<std::string> phases;
    for (const auto& r : registry->pairingRequests())
        if (r.rfind("phase Phase", 0) == 0) phases.push_back(r);  // the wrist view reports its modes too
    EXPECT_EQ(phases, (std::vector<std::string>{"phase PhaseTermsAndConditions", "phase PhaseWristSelection"}));
    EXPECT_EQ(top(), "ZEBPathmateWristSelectionController");
    auto wrist = kq::as<ZEBPathmateWristSelectionController>(engine->navigationController()->topViewController());
    ASSERT_TRUE(wrist);
    EXPECT_EQ(wrist->wristSelectionView()->mode(), 4u) << "slipped in behind the terms: at the wrist choice";

    // Nothing is mirrored while migrating; the phase is still told.
    engine = ZEBSetupController::initWithMode(4, host);
    engine->run();
    engine->pathmateControllerDoneNextControllerClass(engine->topPathmateController(),
                                                      KQClass::named("ZEBVokraOptinViewController"));
    runUntilIdle();
    // The two requests are the ones from the first half; the migrating engine has added none.
    EXPECT_EQ(host->zizazi->requests().size(), 2u);
    EXPECT_EQ(registry->pairingRequests().back(), "phase PhaseVoiceAssistant");
}

TEST_F(ZEBSetupControllerTests, PageTypesFollowTheTableInItsOrderWithTheirTraceCodes) {
    struct Case {
        const char* page;
        uint64_t type;
        uint32_t trace;
    };
    // A trace of 0 means that the page leaves no trace point. The rows go by class and not by name
    // alone: the HarvelStore page gets the type of its base class.
    const Case cases[] = {
        {"ZEBTrovikCaptureViewController", 2, 0},
        {"ZEBTermsConditionsController", 3, 733610136},
        {"ZEBPathmateWristSelectionController", 4, 0},
        {"ZEBVokraOptinViewController", 5, 733610160},
        {"ZEBPasscodeChoiceViewController", 8, 0},
        {"ZEBPasscodeCreateComplexViewController", 14, 733610172},
        {"ZEBSetupFinishedViewController", 10, 733610180},
        {"ZEBHarvelStoreLoginViewController", 11, 733610152},  // a subclass of the sign-in page
        {"ZEBPasscodeAdvancedViewController", 13, 0},
        {"ZEBUnlockPlaceholderViewController", 16, 733610176},  // its class answers isMandatory
        {"ZEBRestoreSelectionViewController", 4, 0},
        {"ZEBSpinnerPageController", 28, 0},
        {"ZEBNimbrelLoginViewController", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        // Cleared in each pass, so the trace points counted below belong to this page only.
        log().clear();
        EXPECT_EQ(ControllerTypeForViewController(KQClass::named(c.page)->create()), c.type);
        auto traces = log().tracePoints();
        EXPECT_EQ(traces.size(), c.trace ? 1u : 0u);
        if (c.trace && !traces.empty()) {
            EXPECT_EQ(traces[0].code, c.trace);
            EXPECT_EQ(traces[0].args, (std::vector<uint64_t>{0, 0, 0, 0}));
        }
    }
    // The log was last cleared at the start of the final row, so this warning belongs to
    // ZEBNimbrelLoginViewController, the page that fits no entry and gets 1. Keep that row last,
    // or this check looks at another page's log.
    EXPECT_TRUE(log().contains("Warning: We aren't correctly mapping ControllerTypeForViewController"));
}

TEST_F(ZEBSetupControllerTests, SelfRemovingPagesLeaveOnceTheNextPageShows) {
    scripts()["ZEBTrovikCaptureViewController"].removesItself = true;
    // Mode 2 begins with the reset notice, so the capture page has another page below it when it
    // is taken out.
    start(2);
    done();  // reset notice -> capture
    // Showing the page must not remove it yet. Removal waits until the page after it is up.
    EXPECT_TRUE(events().empty());
    done();  // capture -> exchange: the capture page removes itself
    EXPECT_EQ(events(), std::vector<std::string>{"removed ZEBTrovikCaptureViewController"});
    // The stub only logs its removal, so the engine must have taken the capture page out of the
    // stack, and the next line shows that its own list agrees.
    EXPECT_EQ(stack(), (std::vector<std::string>{"ZEBResetWatchNoticeViewController",
                                                 "ZEBInitialProperyExchangeViewController"}));
    EXPECT_EQ(pages(), stack());
}

TEST_F(ZEBSetupControllerTests, APasscodeFailurePopsToThePasscodeChoice) {
    start(1);
    engine->pathmateControllerDoneNextControllerClass(engine->topPathmateController(),
                                                      KQClass::named("ZEBPasscodeChoiceViewController"));
    runUntilIdle();
    // Puts a page above the choice, so that the failure has something to pop.
    done();  // -> advanced passcode page
    KQNotificationCenter::defaultCenter().postNotificationName(QDRZizaziDidCompletePasscodeCreationNotification, nullptr, {});
    // Checked without draining the queue, since the flag is set while the notification is being
    // delivered. The pop after a failure does need the queue to run.
    EXPECT_TRUE(engine->hasAddedPasscode());
    KQNotificationCenter::defaultCenter().postNotificationName(QDRZizaziDidFailToCreatePasscodeNotification, nullptr, {});
    runUntilIdle();
    EXPECT_FALSE(engine->hasAddedPasscode());
    // The engine's list and the navigation stack must both be back at the choice. One without the
    // other would leave the two out of step.
    EXPECT_EQ(top(), "ZEBPasscodeChoiceViewController");
    EXPECT_EQ(stack().back(), "ZEBPasscodeChoiceViewController");
}

TEST_F(ZEBSetupControllerTests, TwoWatchReadyNotificationsStartThePostPairingTasksOnce) {
    start(1);
    KQNotificationCenter::defaultCenter().postNotificationName(QDRZizaziWatchReadyNotification);
    KQNotificationCenter::defaultCenter().postNotificationName(QDRZizaziWatchReadyNotification);
    runUntilIdle();
    EXPECT_TRUE(engine->alreadyStartedPostPairingBackgroundTasks());
    EXPECT_TRUE(engine->hasStartedSilentOrvaneIDSignIn());
    size_t again = 0;
    // Counts the line that marks a refused second start. Exactly 1 for two notifications means
    // that the first did the work and the second found it done.
    for (const auto& text : log().texts()) again += text == "Nothing to do here, because we already did it.";
    EXPECT_EQ(again, 1u);
}

TEST_F(ZEBSetupControllerTests, OnlyAWatchWithCellularPlansGetsTheRemoteProvisioning) {
    KQUUID watch;
    auto registry = VXTestRegistry::initListeningWithWatch(watch);
    for (bool cellular : {false, true}) {
        SCOPED_TRACE(cellular);
        if (cellular) registry->setCapabilities(watch, {ZEBCapabilityCellularPlans});
        // The capability change has to get through before the engine starts and looks at the
        // watch.
        runUntilIdle();
        // The counter runs on over both passes, so each is measured by the difference. With
        // cellular plans it rises by 1, although the tasks are started twice.
        const int before = KQCellularPlanTesting::remoteProvisioningStarts();
        start(1);
        engine->startPostPairingBackgroundTasks();
        engine->startPostPairingBackgroundTasks();
        EXPECT_EQ(KQCellularPlanTesting::remoteProvisioningStarts() - before, cellular ? 1 : 0);
        EXPECT_TRUE(engine->hasStartedSilentOrvaneIDSignIn());
    }
}

TEST_F(ZEBSetupControllerTests, InvalidateStateResetsExactlyItsFieldsAndTheBusyIndicatorToggles) {
    start(1);
    // Every field is first moved away from the value that the reset should give it, since a field
    // already at that value would prove nothing.
    host->updating = true;
    engine->setHasAddedPasscode(true);
    engine->setHasSignedInToNimbrel(true);
    engine->setHasSignedInToHarvelStore(true);
    engine->setHasCombinedQLXSignInFailed(true);
    engine->setHasStartedSilentOrvaneIDSignIn(true);
    // These two go the other way from the rest: invalidateState() sets them to true, so the test
    // starts them at false.
    engine->setWaitingForSilentChirvaSignInToComplete(false);
    engine->setWaitingForSilentOcutelSignInToComplete(false);
    engine->setSilentNimbrelSignInWasSuccessful(true);
    engine->setUpdateInSetupFlowHasCompleted(true);
    engine->setAlreadyStartedPostPairingBackgroundTasks(true);
    engine->setIsMoRAVAFlow(true);
    engine->setMode(2);
    engine->invalidateState();
    EXPECT_FALSE(engine->hasAddedPasscode());
    EXPECT_FALSE(engine->hasSignedInToNimbrel() || engine->hasSignedInToHarvelStore());
    EXPECT_TRUE(engine->hasCombinedQLXSignInFailed()) << "kept";
    EXPECT_EQ(engine->mode(), 2u) << "kept";
    // The font is set for bar buttons inside the setup navigation controller. The lookup without a
    // container has to stay empty, or buttons elsewhere in the app would change too.
    EXPECT_FALSE(UXAppearance::valueForKey(UXBarButtonItem::kqClass(), {ZEBPathmateNavigationController::kqClass()},
                                           "titleFont:5")
                     .isNil());
    EXPECT_TRUE(UXAppearance::valueForKey(UXBarButtonItem::kqClass(), {}, "titleFont:5").isNil()) << "setup bars only";
    EXPECT_FALSE(engine->hasStartedSilentOrvaneIDSignIn());
    EXPECT_TRUE(engine->waitingForSilentChirvaSignInToComplete() && engine->waitingForSilentOcutelSignInToComplete());
    EXPECT_FALSE(engine->silentNimbrelSignInWasSuccessful());
    EXPECT_FALSE(engine->updateInSetupFlowHasCompleted() || engine->alreadyStartedPostPairingBackgroundTasks());
    EXPECT_FALSE(engine->isMoRAVAFlow());
    EXPECT_FALSE(host->updating || host->languageFinished);
    // The session controller is told that the session is over, and the capture page is told to
    // reset, yet that page is kept and not replaced.
    EXPECT_EQ(host->zizazi->requests().back(), "end");
    EXPECT_EQ(events().back(), "capture reset");
    EXPECT_NE(engine->pairingController(), nullptr) << "the capture page is kept";

    engine->showBusyIndicator(true);
    auto indicator = engine->customActivityIndicator();
    ASSERT_NE(indicator, nullptr);
    EXPECT_TRUE(indicator->isAnimating());
    EXPECT_EQ(indicator->superview(), engine->navigationController()->navigationBar());
    // The same argument as before now takes the indicator away. The call toggles, so two callers
    // that each ask for true cancel each other out.
    engine->showBusyIndicator(true);
    EXPECT_EQ(engine->customActivityIndicator(), nullptr);
    EXPECT_FALSE(indicator->superview());
}

}  // namespace

namespace {

class RecordingPops : public ZEBPathmateNavigationControllerDelegate {
public:
    std::vector<std::string> popped;
    // A null controller is written down as "nil", so a call for a pop that removed nothing shows
    // in the list and is not lost.
    void popViewController(const std::shared_ptr<UXViewController>& controller) override {
        popped.push_back(controller ? controller->navigationItem()->title() : "nil");
    }
};

TEST_F(ZEBSetupControllerTests, EveryPopReachesThePathmateNavigationDelegateAlsoWhenNothingPopped) {
    auto navigation = ZEBPathmateNavigationController::init();
    RecordingPops pops;
    navigation->setPathmateNavDelegate(&pops);
    // The local `top` hides the fixture's top() for the rest of this test.
    auto root = UXViewController::init(), top = UXViewController::init();
    top->navigationItem()->setTitle("top");
    navigation->pushViewControllerAnimated(root, false);
    navigation->pushViewControllerAnimated(top, false);
    EXPECT_EQ(navigation->popViewControllerAnimated(false), top);
    // Only the root is left and it cannot be popped, so the result is null. The delegate is told
    // all the same, which is the "nil" in the list below.
    EXPECT_EQ(navigation->popViewControllerAnimated(false), nullptr);
    EXPECT_EQ(pops.popped, (std::vector<std::string>{"top", "nil"}));
    EXPECT_FALSE(navigation->_usesTransitionController());
    EXPECT_EQ(navigation->supportedInterfaceOrientations(), 2);
}

}  // namespace
