#include <gtest/gtest.h>

#include "companion/optins/tests/ZEBOptinTestFixture.h"
#include "companion/setup/ZEBBackupManager.h"
#include "companion/setup/ZEBCrownOrientationChoiceViewController.h"
#include "companion/setup/ZEBPathmateWristSelectionController.h"
#include "companion/setup/ZEBTrovikWristSelectionView.h"
#include "companion/setup/tests/ZEBPostPairTestFixture.h"
#include "companion/shell/ZEBWatchView.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/ui/UXActivityIndicatorView.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXNavigationController.h"

namespace {

struct Delegate : ZEBTrovikWristSelectionViewDelegate {
    std::vector<std::string> calls;
    void donePickedLeftArm(bool left) override { calls.push_back(left ? "left" : "right"); }
    void selectedRestoreChoice() override { calls.push_back("restoreChoice"); }
    void returnToRestoreChoice() override { calls.push_back("returnToRestoreChoice"); }
    void proceedToRestore() override { calls.push_back("proceedToRestore"); }
    void selectedUpdateChoice() override { calls.push_back("update"); }
};

class ZEBTrovikWristSelectionTests : public ZEBPostPairTest {
protected:
    void TearDown() override {
        view.reset();
        ZEBAppTest::TearDown();
    }
    void start(bool withStore = true, bool noWatch = false) {
        launchWithWatch(withStore, noWatch);
        view = ZEBTrovikWristSelectionView::initWithFrame({0, 0, 375, 667});
        view->setDelegate(delegate);
        runUntilIdle();
    }
    std::vector<std::string> phases() {
        std::vector<std::string> out;
        for (const auto& r : registry->pairingRequests())
            if (r.rfind("phase ZEBTrovik", 0) == 0 || r == "phase UnknownWristSelectionMode") out.push_back(r.substr(6));
        return out;
    }
    void tap(const std::shared_ptr<UXButton>& button) { button->sendActionsForControlEvents(UXControlEvents::TouchUpInside); }

    std::shared_ptr<ZEBTrovikWristSelectionView> view;
    std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();
};

TEST_F(ZEBTrovikWristSelectionTests, ModeChangesReportTheirPhasesAndUnsupportedOnesKeepTheStoredMode) {
    start();
    struct Step {
        uint64_t to;
        const char* phase;
        bool unsupported;
    } steps[] = {{1, "ZEBTrovikSetupModeIndeterminate", false}, {2, "ZEBTrovikSetupModeUpdate", false},
                 {2, "ZEBTrovikSetupModeUpdate", true},         {3, "ZEBTrovikSetupModeRestoreChoice", false},
                 {4, "ZEBTrovikSetupModeWristChoice", false},   {3, "ZEBTrovikSetupModeRestoreChoice", false},
                 {1, "ZEBTrovikSetupModeIndeterminate", true},  {9, "UnknownWristSelectionMode", true}};
    std::vector<std::string> expected;
    uint64_t from = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.to);
        view->setModeAnimated(s.to, false);
        runUntilIdle();
        expected.push_back(s.phase);
        EXPECT_EQ(view->mode(), s.to);
        EXPECT_EQ(log().contains(KQFormat("Unsupported State Change from %lu to %lu!", (unsigned long)from,
                                          (unsigned long)s.to)),
                  s.unsupported);
        if (s.to == 2) EXPECT_EQ(view->pairedTitleLabel()->text(), std::optional<std::string>("UPDATE_YOUR_WATCH"));
        from = s.to;
    }
    EXPECT_EQ(phases(), expected);
    EXPECT_EQ(view->pairedTitleLabel()->text(), std::optional<std::string>("TROVIK_PAIRED")) << "back from update";
}

TEST_F(ZEBTrovikWristSelectionTests, TheCheckingVersionUIShowsOnlyAfterTwoSecondsInIndeterminateMode) {
    start();
    view->setMode(1);
    advance(1.5);
    view->setMode(3);
    advance(3);
    EXPECT_EQ(view->indeterminateExplanation()->alpha(), 0);
    EXPECT_FALSE(view->indeterminateSpinner()->isAnimating());
    EXPECT_FALSE(view->indeterminateTimerRunning());
    // The registry's paired watch is a restore source: set up as new, or restore.
    ASSERT_TRUE(ZEBBackupManager::sharedBackupManager()->shouldOfferToRestore());
    EXPECT_EQ(view->restoreFromBackup()->alpha(), 1);
    EXPECT_EQ(view->setupAsNewDevice()->alpha(), 1);
    EXPECT_EQ(view->setupDevice()->alpha(), 0);

    view = ZEBTrovikWristSelectionView::initWithFrame({0, 0, 375, 667});
    view->setMode(1);
    advance(2.5);
    EXPECT_EQ(view->indeterminateExplanation()->alpha(), 1);
    EXPECT_TRUE(view->indeterminateSpinner()->isAnimating());
}

TEST_F(ZEBTrovikWristSelectionTests, AHandChosenWristIsWrittenAtOnceLaterOrNeverButTheDelegateIsToldAtOnce) {
    struct Case {
        const char* name;
        bool withStore, noWatch, left;
        KQValue written;
    };
    for (const Case& c : {Case{"fast path, right", true, false, false, KQValue(true)},
                          Case{"fast path, left", true, false, true, KQValue(false)},
                          Case{"store missing", false, false, false, KQValue()},
                          Case{"no watch", true, true, true, KQValue()}}) {
        SCOPED_TRACE(c.name);
        delegate->calls.clear();
        start(c.withStore, c.noWatch);
        view->setModeAnimated(3, false);
        view->setModeAnimated(4, false);
        tap(c.left ? view->leftButton() : view->rightButton());
        runUntilIdle();
        EXPECT_EQ(delegate->calls, (std::vector<std::string>{"restoreChoice", c.left ? "left" : "right"}));
        EXPECT_EQ(watchValue(ZEBWornOnRightArmKey), c.written);
        EXPECT_FALSE(view->leftButton()->isEnabled() || view->rightButton()->isEnabled());
        if (!c.withStore) {
            EXPECT_TRUE(log().contains("Wrist Choice: Unexpected missing pairing data store! device:"));
            registry->setProperty(watch, VXDevicePropertyLocalPairingDataStorePath, KQValue(store));
            runUntilIdle();
            EXPECT_EQ(watchValue(ZEBWornOnRightArmKey), KQValue(true)) << "written when the store arrives";
            EXPECT_EQ(view->observedDevice(), nullptr);
        }
        if (c.noWatch) {
            EXPECT_TRUE(log().contains("Wrist Choice: Unexpected error! device: ((null))"));
        }
        view.reset();
        app.reset();
        registry.reset();
    }
}

TEST_F(ZEBTrovikWristSelectionTests, ACameraDetectionIsAppliedInsteadOfTheWristButtons) {
    start();
    view->madeWristSelectionWithMLModelRightCrown(false, false);  // right wrist, crown on the left
    view->setModeAnimated(3, false);
    EXPECT_EQ(watchValue(ZEBWornOnRightArmKey), KQValue()) << "nothing until the wrist choice";
    view->setModeAnimated(4, false);
    runUntilIdle();
    EXPECT_EQ(watchValue(ZEBWornOnRightArmKey), KQValue(true));
    EXPECT_EQ(watchValue(ZEBInvertUIKey), KQValue(true));
    EXPECT_EQ(crownSides(), std::vector<std::string>{"crownSide 1"});
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"left", "restoreChoice"})) << "YES: the crown side is known";
    EXPECT_EQ(view->leftButton()->alpha(), 0) << "not animated in";
}

TEST_F(ZEBTrovikWristSelectionTests, UpdateGoesAheadInTheUpdateStateOrWaitsForIt) {
    start();
    registry->publishStatus(watch, 2, 2);
    runUntilIdle();
    view->setModeAnimated(2, false);
    tap(view->updateDevice());
    EXPECT_EQ(delegate->calls, std::vector<std::string>{"update"});
    EXPECT_FALSE(view->updateDevice()->isEnabled() || view->skipUpdate()->isEnabled());

    delegate->calls.clear();
    registry->publishStatus(watch, 2, 1);
    runUntilIdle();
    view = ZEBTrovikWristSelectionView::initWithFrame({});
    view->setDelegate(delegate);
    tap(view->updateDevice());
    EXPECT_TRUE(delegate->calls.empty());
    EXPECT_TRUE(log().contains("Waiting for Update State before taking action."));
    for (int64_t state : {3, 2, 2}) {
        KQNotificationCenter::defaultCenter().postNotificationName(
            VXPairedDeviceRegistryDeviceDidEnterCompatibilityStateNotification, nullptr,
            {{VXPairedDeviceRegistryCompatibilityStateKey, state}});
    }
    runUntilIdle();
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"update", "update"})) << "the observation stays";
}

TEST_F(ZEBTrovikWristSelectionTests, SkippingAForcedUpdateGoesToTheRestoreChoiceAndSkippingAnUpdateResets) {
    start();
    app->setIsUpdatingTrovikInSetupFlow(true);
    view->setModeAnimated(2, false);
    tap(view->skipForcedUpdate());
    EXPECT_EQ(view->mode(), 3u);
    EXPECT_FALSE(app->isUpdatingTrovikInSetupFlow());
    tap(view->skipUpdate());
    runUntilIdle();
    EXPECT_TRUE(log().contains("User Reset Pathmate!"));
    EXPECT_TRUE(log().contains("resetSetupFlowAnimated: called with event: 11"));
}

TEST_F(ZEBTrovikWristSelectionTests, TheVideoAreaFollowsTheWatchSizeAndScreenScale) {
    struct Case {
        int64_t size;
        double scale;
        GRRect area;
    };
    for (const Case& c : {Case{1, 2, {36.5, 88.5, 115.5, 144.5}}, Case{1, 3, {42, 106, 135, 169}},
                          Case{2, 2, {39.5, 92, 109, 136}}, Case{2, 3, {51, 116, 118, 147}},
                          Case{7, 2, {33, 88.5, 115.5, 144.5}}, Case{7, 3, {39, 106, 135, 169}},
                          Case{8, 2, {32.5, 88.5, 115.5, 144.5}}, Case{8, 3, {37.5, 106, 135, 169}},
                          Case{3, 3, {}}, Case{0, 2, {}}}) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(ZEBWristSelectionLayoutMetrics(c.size, c.scale), c.area);
    }
}

// ---- the setup page hosting the view

class ZEBPathmateWristSelectionTests : public ZEBOptinTest {
protected:
    std::shared_ptr<ZEBPathmateWristSelectionController> page() {
        auto p = ZEBPathmateWristSelectionController::init();
        p->setDelegate(engine);
        p->view()->setFrame({0, 0, 375, 667});
        p->viewWillAppear(false);
        return p;
    }
};

TEST_F(ZEBPathmateWristSelectionTests, WristAndRestoreChoicesPickTheNextPage) {
    auto p = page();
    EXPECT_EQ(p->wristSelectionView()->mode(), 3u);
    EXPECT_TRUE(p->wristSelectionView()->leftButton()->isEnabled());
    p->donePickedLeftArm(true);
    p->donePickedLeftArm(false);
    p->proceedToRestore();
    EXPECT_EQ(engine->calls, (std::vector<std::string>{"done", "done ZEBCrownOrientationChoiceViewController",
                                                       "done ZEBRestoreSelectionViewController"}));
}

TEST_F(ZEBPathmateWristSelectionTests, TheBackButtonTogglesTheChoicesAndThenOffersToStartOver) {
    auto p = page();
    p->selectedRestoreChoice();
    ASSERT_TRUE(p->navigationItem()->leftBarButtonItem());
    p->returnToRestoreChoice();
    EXPECT_EQ(p->wristSelectionView()->mode(), 4u);
    p->returnToRestoreChoice();
    EXPECT_EQ(p->wristSelectionView()->mode(), 3u);
    p->back();
    auto alert = alertOver(p);
    ASSERT_TRUE(alert);
    alert->_tapActionTitled("CANCEL_RESET_PATHMATE_ACTION");
    runUntilIdle();
    EXPECT_TRUE(log().contains("User Did Not Reset Pathmate."));
    EXPECT_EQ(p->wristSelectionView()->mode(), 3u);
    EXPECT_TRUE(engine->calls.empty());
    p->back();
    alertOver(p)->_tapActionTitled("RESET_PATHMATE_ACTION");
    runUntilIdle();
    EXPECT_TRUE(log().contains("resetSetupFlowAnimated: called with event: 20"));
}

}  // namespace
