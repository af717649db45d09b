/*
 * Drives the post-pairing wrist selection view and the page that hosts it through their public
 * calls, then compares what they leave behind. The first group builds a bare view over a simulated
 * watch, moves it between numbered modes and reads four traces: delegate calls, pairing phases,
 * log text and values stored for the watch. The video group adds scripted media, so loading and
 * playback follow the test clock moved by advance(). A table test pins the layout metrics per
 * screen class. The last group runs the real controller against the fixture's engine, whose
 * recorded calls show which page comes next.
 */
#include <gtest/gtest.h>

#include "companion/internal/ZEBInternalUserStudyDataManager.h"
#include "companion/optins/tests/ZEBOptinTestFixture.h"
#include "companion/setup/ZEBBackupManager.h"
#include "companion/setup/ZEBCrownOrientationChoiceViewController.h"
#include "companion/setup/ZEBPathmatePostPairLayout.h"
#include "companion/setup/ZEBPathmateWristSelectionController.h"
#include "companion/setup/ZEBTrovikWristSelectionView.h"
#include "companion/setup/tests/ZEBPostPairTestFixture.h"
#include "companion/shell/ZEBWatchView.h"
#include "companion/shell/ZEBPreferencesListController.h"
#include <fstream>
#include "platform/fs/KQFileManager.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/settingskit/XKTPillButton.h"
#include "platform/settingskit/XKTScreenValues.h"
#include "platform/media/MDPlayer.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/ui/UXActivityIndicatorView.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXLayoutDirection.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXSession.h"
#include "platform/ui/UXTestDriver.h"

namespace {

// Records each callback as a string in arrival order, so one vector comparison checks which calls
// came, their order and that no others did.
struct Delegate : ZEBTrovikWristSelectionViewDelegate {
    std::vector<std::string> calls;
    void donePickedLeftArm(bool left) override { calls.push_back(left ? "left" : "right"); }
    void selectedRestoreChoice() override { calls.push_back("restoreChoice"); }
    void returnToRestoreChoice() override { calls.push_back("returnToRestoreChoice"); }
    void proceedToRestore() override { calls.push_back("proceedToRestore"); }
    void selectedUpdateChoice() override { calls.push_back("update"); }
};

// Fixture for the bare view. It is launched by start() rather than by SetUp, because the tests
// differ in whether a watch or its pairing store exists and because media has to be scripted
// first.
class ZEBTrovikWristSelectionTests : public ZEBPostPairTest {
protected:
    // The view is released before the base teardown, so its destructor runs while what the base
    // fixture holds is still there.
    void TearDown() override {
        view.reset();
        ZEBAppTest::TearDown();
    }
    // Launches the simulated environment, then builds the view in it; the view starts in mode 0
    // and no mode is set here. withStore = false leaves out the watch's pairing data store,
    // noWatch = true the watch itself.
    void start(bool withStore = true, bool noWatch = false) {
        launchWithWatch(withStore, noWatch);
        view = ZEBTrovikWristSelectionView::initWithFrame({0, 0, 375, 667});
        view->setDelegate(delegate);
        runUntilIdle();
    }
    // Filters the registry's request log down to this view's phases, keeping their order. The
    // unknown-mode phase lacks the common prefix and is matched by its full text. substr(6) drops
    // "phase ", so "phase ZEBTrovikSetupModeUpdate" becomes "ZEBTrovikSetupModeUpdate".
    std::vector<std::string> phases() {
        std::vector<std::string> out;
        for (const auto& r : registry->pairingRequests())
            if (r.rfind("phase ZEBTrovik", 0) == 0 || r == "phase UnknownWristSelectionMode") out.push_back(r.substr(6));
        return out;
    }
    // Fires the button's action directly, with no window, layout or hit test, so it works on a
    // view that is not on screen.
    void tap(const std::shared_ptr<UXButton>& button) { button->sendActionsForControlEvents(UXControlEvents::TouchUpInside); }

    std::shared_ptr<ZEBTrovikWristSelectionView> view;
    // One recorder serves all views a test makes, so calls add up across them until a test clears
    // the vector.
    std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();
};

// Walks 0, 1, 2, 2, 3, 4, 3, 1, 9. An unsupported step such as 2 to 2 or 3 to 1 is only logged:
// the new mode is still stored and its phase still reported.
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
        // The comparison works both ways: a supported step must not log the message either. The
        // log keeps growing, but no from/to pair occurs twice in the table, so an earlier step
        // cannot satisfy a later check.
        EXPECT_EQ(log().contains(KQFormat("Unsupported State Change from %lu to %lu!", (unsigned long)from,
                                          (unsigned long)s.to)),
                  s.unsupported);
        if (s.to == 2) {
            EXPECT_EQ(view->pairedTitleLabel()->text(), std::optional<std::string>("Update Your Watch"));
        }
        from = s.to;
    }
    EXPECT_EQ(phases(), expected);
    // The title is set on entering mode 2 and has to be put back on leaving it; the last mode here
    // is 9, well after the update steps.
    EXPECT_EQ(view->pairedTitleLabel()->text(), std::optional<std::string>("Your Watch Is Paired")) << "back from update";
}

// The first view leaves mode 1 after 1.5 s, short of the 2 s limit, then waits 3 s more. A timer
// that survived the mode change would fire in that time and show the explanation over the restore
// choice.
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
    // Visibility is read through alpha. With a restore source the two-way choice is shown and the
    // single set-up button stays hidden.
    EXPECT_EQ(view->restoreFromBackup()->alpha(), 1);
    EXPECT_EQ(view->setupAsNewDevice()->alpha(), 1);
    EXPECT_EQ(view->setupDevice()->alpha(), 0);

    // A fresh view left in mode 1 for 2.5 s passes the limit, which proves that the zero alpha
    // above came from the mode change and not from a timer that never runs.
    view = ZEBTrovikWristSelectionView::initWithFrame({0, 0, 375, 667});
    view->setMode(1);
    advance(2.5);
    EXPECT_EQ(view->indeterminateExplanation()->alpha(), 1);
    EXPECT_TRUE(view->indeterminateSpinner()->isAnimating());
}

// The registry may send the page back to waiting while the restore choice shows; a set-up chosen
// there still leads on to the wrist buttons.
TEST_F(ZEBTrovikWristSelectionTests, TheWristChoiceFromWaitingShowsTheWristButtons) {
    start();
    view->setMode(3);
    advance(3);
    // Going from 3 back to 1 is one of the transitions logged as unsupported, yet it takes effect,
    // so the wrist choice is entered from 1 and not from 3.
    view->setMode(1);
    view->setMode(4);
    advance(3);
    EXPECT_EQ(view->leftButton()->alpha(), 1);
    EXPECT_EQ(view->rightButton()->alpha(), 1);
    EXPECT_EQ(view->setupAsNewDevice()->alpha(), 0);
    // Three mode changes yield exactly one call; the detour through waiting adds no second one.
    EXPECT_EQ(delegate->calls, std::vector<std::string>{"restoreChoice"});
}

// The stored value means "worn on the right arm", so right gives true and left gives false. An
// empty KQValue means that nothing was written. The delegate hears of the choice in all four
// cases, whether or not the write could be made.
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
        // Both buttons are disabled by the first tap, so a second choice cannot follow while the
        // first may still be waiting to be written.
        EXPECT_FALSE(view->leftButton()->isEnabled() || view->rightButton()->isEnabled());
        if (!c.withStore) {
            EXPECT_TRUE(log().contains("Wrist Choice: Unexpected missing pairing data store! device:"));
            // Setting the store path is the change the view waits for. It then writes the pending
            // choice and drops its observation, which is why observedDevice() has to be null
            // afterwards.
            registry->setProperty(watch, VXDevicePropertyLocalPairingDataStorePath, KQValue(store));
            runUntilIdle();
            EXPECT_EQ(watchValue(ZEBWornOnRightArmKey), KQValue(true)) << "written when the store arrives";
            EXPECT_EQ(view->observedDevice(), nullptr);
        }
        if (c.noWatch) {
            EXPECT_TRUE(log().contains("Wrist Choice: Unexpected error! device: ((null))"));
        }
        // Each pass launches its own environment, so the old one is taken down here, the view
        // before the app and registry it was built over. Otherwise values and log lines of one
        // case could satisfy the next.
        view.reset();
        app.reset();
        registry.reset();
    }
}

// The detection arrives before the wrist step, is held through mode 3 and is applied on entering
// mode 4. Right wrist with the crown on the left stores true for both the worn-on-right and the
// invert keys.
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
    // The "left" entry does not mean the left wrist here. The flag of donePickedLeftArm tells the
    // page whether it can move straight on: true gives a plain "done", false leads to the crown
    // orientation page.
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"left", "restoreChoice"})) << "YES: the crown side is known";
    EXPECT_EQ(view->leftButton()->alpha(), 0) << "not animated in";
}

// With status (2, 2) published the tap reaches the delegate at once. With (2, 1) it is held until
// a compatibility notification carries state 2.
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
    // The new view is still in mode 0 and has an empty frame; the waiting after the tap needs
    // neither mode 2 nor a layout.
    view = ZEBTrovikWristSelectionView::initWithFrame({});
    view->setDelegate(delegate);
    tap(view->updateDevice());
    EXPECT_TRUE(delegate->calls.empty());
    EXPECT_TRUE(log().contains("Waiting for Update State before taking action."));
    // State 3 is ignored and each of the two 2s produces an "update". Two calls in all show that
    // the observer is not removed after its first match.
    for (int64_t state : {3, 2, 2}) {
        KQNotificationCenter::defaultCenter().postNotificationName(
            VXPairedDeviceRegistryDeviceDidEnterCompatibilityStateNotification, nullptr,
            {{VXPairedDeviceRegistryCompatibilityStateKey, state}});
    }
    runUntilIdle();
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"update", "update"})) << "the observation stays";
}

// The two skips differ. Skipping a forced update clears the app's updating flag and moves on to
// mode 3, while skipping an ordinary update abandons pairing by resetting the setup flow with
// event 11.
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

// At one scale, sizes 1, 7 and 8 share the top edge and dimensions and differ only in x: 36.5, 33
// and 32.5 at scale 2. Size 2 has its own rectangle. Sizes 0 and 3 give an empty one, which
// callers have to expect.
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

// ---- the video

class ZEBTrovikWristSelectionVideoTests : public ZEBTrovikWristSelectionTests {
protected:
    // Both bundle videos scripted: the first outro 2 s, the generic second 3 s, each loading in `delay`.
    void scriptVideos(double delay = 0.5) {
        // The paths come from the same naming functions the view is tested against, so scripts and
        // lookups agree. The generic and downloaded names differ only in their second argument, 3
        // against 0.
        first = ZEBWristSelectionBundleVideoPath(ZEBWristSelectionVideoName("Outro1", 0, 0, 4));
        generic = ZEBWristSelectionBundleVideoPath(ZEBWristSelectionVideoName("Outro2", 3, 0, 5));
        link = ZEBWristSelectionDownloadedVideoPath(ZEBWristSelectionVideoName("Outro2", 0, 0, 5));
        // The fields are duration in seconds, load error and load delay. Scripting comes before
        // the view is built, because the view begins loading without waiting for a mode.
        MDPlayerTesting::scriptMedia(first, {2, nullptr, delay});
        MDPlayerTesting::scriptMedia(generic, {3, nullptr, delay});
    }
    static void writeFile(const std::string& path) { std::ofstream(path) << "video"; }
    // A missing item gives an empty path, so a comparison fails with a readable message instead of
    // dereferencing null.
    std::string itemPath(const MDPlayerItemRef& item) { return item ? item->asset()->URL().path() : ""; }
    double seconds() { return MDTimeGetSeconds(view->player()->currentTime()); }
    std::string first, generic, link;
};

// Both assets have to be loaded before either is queued, so the two outros run on without a gap in
// the order. The mask belongs to the generic outro alone and is put into the view only once that
// item is current.
TEST_F(ZEBTrovikWristSelectionVideoTests, TheOutrosPlayInOrderOnceBothAreLoadedAndFreezeOnTheLastFrame) {
    scriptVideos();
    start();
    view->setModeAnimated(3, false);
    EXPECT_TRUE(view->player()->items().empty()) << "nothing plays before both are loaded";
    advance(1.2);
    ASSERT_TRUE(view->assetsLoaded());
    EXPECT_EQ(itemPath(view->player()->currentItem()), first);
    ASSERT_EQ(view->player()->items().size(), 2u);
    EXPECT_EQ(itemPath(view->player()->items()[1]), generic);
    EXPECT_TRUE(view->player()->isMuted());
    EXPECT_FALSE(view->player()->allowsExternalPlayback());
    ASSERT_TRUE(view->genericMask()) << "no downloaded outro: the generic one with its mask";
    EXPECT_EQ(view->genericMask()->superview(), nullptr);
    // The first outro needs at most 0.5 s to get ready and 2 s to play, so 2.7 s lands inside the
    // second. That one needs 0.5 + 3 s, which the next step of 3.7 s covers.
    advance(2.7);  // an item is ready to play as long after it is taken as it took to load
    EXPECT_EQ(itemPath(view->player()->currentItem()), generic);
    EXPECT_EQ(view->genericMask()->superview(), view->deviceInsignia());
    advance(3.7);
    EXPECT_EQ(view->player()->rate(), 0);
    // Playback stops one sixtieth of a second before the end, at about 2.983 s. The 1 ms tolerance
    // is tight enough to tell this from the full 3 s.
    EXPECT_NEAR(seconds(), 3 - 1.0 / 60, 1e-3);

    // Loaded before the first mode: the video starts with the mode.
    view = ZEBTrovikWristSelectionView::initWithFrame({0, 0, 375, 667});
    advance(1.2);
    // Loading alone does not start the video; with no mode set the queue stays empty even though
    // both assets are ready.
    EXPECT_TRUE(view->player()->items().empty());
    view->setModeAnimated(1, false);
    EXPECT_EQ(view->player()->items().size(), 2u);

    // Shown straight at the wrist choice: only the second outro, at its end, with the mask.
    view = ZEBTrovikWristSelectionView::initWithFrame({0, 0, 375, 667});
    advance(1.2);
    view->setModeAnimated(4, false);
    ASSERT_EQ(view->player()->items().size(), 1u);
    EXPECT_EQ(itemPath(view->player()->currentItem()), generic);
    EXPECT_EQ(view->genericMask()->superview(), view->deviceInsignia());
    // Here the position is the very end, 3 s, and not the frame before it as after normal
    // playback.
    EXPECT_NEAR(seconds(), 3, 1e-3);
}

// The view follows the link and loads the target's own path, so the media is scripted for the
// target. A plain file at the link's place is ignored, and the generic outro with its mask takes
// over.
TEST_F(ZEBTrovikWristSelectionVideoTests, ADownloadedOutroIsUsedOnlyThroughALinkToAnExistingFile) {
    scriptVideos();
    start();
    auto files = KQFileManager::defaultManager();
    // The link's parent folder has to exist before a link or a file can be made in it.
    files->createDirectoryAtPath(link.substr(0, link.rfind('/')), true, {});
    const std::string target = root() + "/material-outro.mov";
    writeFile(target);
    MDPlayerTesting::scriptMedia(target, {4, nullptr, 0});
    struct Case {
        const char* name;
        bool asLink;
        bool downloaded;
    };
    for (const Case& c : {Case{"link to a file", true, true}, Case{"a plain file", false, false}}) {
        SCOPED_TRACE(c.name);
        // Removes what the previous pass left. Without this, writing the plain file would go
        // through the old symbolic link into the target, and the second case would test a link
        // again.
        files->removeItemAtPath(link);
        if (c.asLink)
            files->createSymbolicLinkAtPath(link, target);
        else
            writeFile(link);
        view = ZEBTrovikWristSelectionView::initWithFrame({0, 0, 375, 667});
        advance(1.2);
        EXPECT_EQ(itemPath(view->magicCodeOutroPerMaterial()), c.downloaded ? target : generic);
        EXPECT_EQ(view->genericMask() != nullptr, !c.downloaded);
    }
}

TEST_F(ZEBTrovikWristSelectionVideoTests, BecomingActiveDuringTheFirstOutroJumpsToTheLastFrameAndAFailedLoadPlaysNothing) {
    scriptVideos();
    start();
    view->setModeAnimated(1, false);
    advance(1.5);
    // The jump proves something only if the first outro is still current, so the test stops here
    // if it is not.
    ASSERT_EQ(itemPath(view->player()->currentItem()), first);
    KQNotificationCenter::defaultCenter().postNotificationName(ZEBPreferencesWillBecomeActiveNotification);
    runUntilIdle();
    EXPECT_EQ(itemPath(view->player()->currentItem()), generic);
    EXPECT_EQ(view->player()->rate(), 0);
    EXPECT_NEAR(seconds(), 3 - 1.0 / 60, 1e-3);

    // Replaces the script of the first outro with a failure and leaves the generic one loadable.
    // One failed asset is enough to keep the queue empty: the second is not played alone.
    MDPlayerTesting::scriptMedia(first, {std::nullopt, KQError::make("Test", 1), 0});
    view = ZEBTrovikWristSelectionView::initWithFrame({0, 0, 375, 667});
    view->setModeAnimated(3, false);
    advance(1.2);
    EXPECT_FALSE(view->assetsLoaded());
    EXPECT_TRUE(view->player()->items().empty());
    EXPECT_TRUE(log().contains("Failed to load duration property for asset: "));
}

TEST_F(ZEBTrovikWristSelectionVideoTests, AfterAbortingPairingBecomingActiveLeavesThePlayerAlone) {
    scriptVideos();
    start();
    view->setModeAnimated(1, false);
    advance(1.5);
    ASSERT_EQ(itemPath(view->player()->currentItem()), first);
    // Skipping the update aborts pairing. From then on the becoming-active notification must not
    // jump to the last frame, as it does in the test above.
    view->selectedSkipUpdate();
    runUntilIdle();
    // Read after the queue has drained, so a change in position can come only from the
    // notification.
    const double before = seconds();
    KQNotificationCenter::defaultCenter().postNotificationName(ZEBPreferencesWillBecomeActiveNotification);
    runUntilIdle();
    EXPECT_EQ(itemPath(view->player()->currentItem()), first);
    EXPECT_NEAR(seconds(), before, 1e-3);
}

// The array index is the screen class, 0 to 4. Button padding equals detail padding in classes 0,
// 1 and 3 but is 72 in classes 2 and 4, so changing the detail value also moves the buttons on
// some screens only.
TEST(ZEBPathmatePostPairLayout, EachMetricPicksItsScreenClassValueAndTheButtonPaddingFollowsTheDetailPadding) {
    using L = ZEBPathmatePostPairLayout;
    // Holds the functions and not their results, because each has to be called again after the
    // screen class changes.
    struct Metric {
        const char* name;
        double (*value)();
        std::array<double, 5> values;
    } metrics[] = {
        {"titleFontSize", L::titleFontSize, {22, 24, 26, 26, 26}},
        {"detailFontSize", L::detailFontSize, {14, 14, 16, 16, 16}},
        {"buttonWidth", L::buttonWidth, {141.5, 141.5, 133, 133, 133}},
        {"detailEdgePadding", L::detailEdgePadding, {15, 43.5, 15, 49.5, 49.5}},
        {"buttonEdgePadding", L::buttonEdgePadding, {15, 43.5, 72, 49.5, 72}},
        {"verticalTitleInset", L::verticalTitleInset, {67, 72, 87, 89, 89}},
        {"restoreImage", L::restoreImageVerticalInsetFromBottomOfScreen, {143, 211.5, 203, 230.5, 320.5}},
        {"restoreButton", L::restoreButtonInsetFromBottomOfImage, {15, 40, 40, 40, 40}},
        {"setupButton", L::setupButtonInsetFromBottomOfImage, {38, 69.9, 69, 69, 69}},
        {"interButtonVertical", L::interButtonVerticalPadding, {8, 8, 8, 8, 8}},
        {"interButtonHorizontal", L::interButtonHorizontalGap, {5, 5, 7.5, 7.5, 7.5}},
        {"wristDetail", L::wristDetailLabelInsetFromBottomOfImage, {12, 57, 44, 44, 44}},
        {"leftRightButton", L::leftRightButtonInsetFromBottomDetailLabel, {12, 17, 17, 17, 17}},
    };
    for (int screen = 0; screen < 5; ++screen) {
        XKTSetScreenClass(static_cast<XKTScreenClass>(screen));
        for (const auto& m : metrics) EXPECT_EQ(m.value(), m.values[size_t(screen)]) << m.name << " on screen class " << screen;
    }
    // The screen class set above outlives this test, so the override is removed for whatever runs
    // next.
    XKTSetScreenClass(std::nullopt);
}

// ---- the setup page hosting the view

class ZEBPathmateWristSelectionTests : public ZEBOptinTest {
protected:
    // Does by hand what a navigation controller would do: gives the page a size and announces its
    // appearance. With the fixture's defaults the page is then in mode 3. The engine acts as its
    // delegate and records each finished step, with the class of the next page if one is named.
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
    // The callbacks are called on the page itself, as the view would. True ends the step with a
    // plain "done", false asks for the crown orientation page first, and the restore route names
    // the restore selection page.
    p->donePickedLeftArm(true);
    p->donePickedLeftArm(false);
    p->proceedToRestore();
    EXPECT_EQ(engine->calls, (std::vector<std::string>{"done", "done ZEBCrownOrientationChoiceViewController",
                                                       "done ZEBRestoreSelectionViewController"}));

    // Under camera user testing the left wrist leads to the crown page too, and the choice goes to the study record only.
    engine->calls.clear();
    // The internal install flag and the testing ID are set for this part only and both undone at
    // the end, so later tests see the ordinary flow.
    KQDeviceTesting::setInternalInstall(true);
    KQUserDefaults::standardUserDefaults()->setObjectForKey(3, "ZEBCameraUserTestingID");
    auto testing = page();
    testing->wristSelectionView()->setModeAnimated(4, false);
    testing->wristSelectionView()->leftButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    EXPECT_EQ(engine->calls, (std::vector<std::string>{"done ZEBCrownOrientationChoiceViewController"}));
    // The tap on the left button is recorded as 0, and the missing fast path log line shows that
    // the direct write to the watch was not taken.
    EXPECT_EQ(ZEBInternalUserStudyDataManager::sharedManager()->wristChoice(), 0);
    EXPECT_FALSE(log().contains("Fast Path Wrist Choice"));
    KQUserDefaults::standardUserDefaults()->removeObjectForKey("ZEBCameraUserTestingID");
    KQDeviceTesting::setInternalInstall(false);
}

// Right to left the chevron is mirrored and stands after the label, both inside the item's span.
TEST_F(ZEBPathmateWristSelectionTests, TheReplacementBackButtonPutsItsChevronOnTheReadingSideAndTapsOnItsLabel) {
    for (bool rightToLeft : {false, true}) {
        SCOPED_TRACE(rightToLeft);
        UXSetApplicationLayoutDirection(rightToLeft ? UXUserInterfaceLayoutDirection::RightToLeft
                                                    : UXUserInterfaceLayoutDirection::LeftToRight);
        int tapped = 0;
        const auto view = ZEBTrovikWristSelectionView::_fakeBackButtonItemForDelegateWithAction([&] { ++tapped; })->customView();
        // The direction matters only while the item is built, so it is restored before the
        // assertions. A failed ASSERT returns from the test at once and would otherwise leave the
        // app right to left.
        UXSetApplicationLayoutDirection(UXUserInterfaceLayoutDirection::LeftToRight);
        // The order of the subviews is relied on below: chevron, label, then the button.
        ASSERT_TRUE(view && view->subviews().size() == 3u);
        const auto chevron = std::dynamic_pointer_cast<UXImageView>(view->subviews()[0]);
        const auto button = std::dynamic_pointer_cast<UXButton>(view->subviews()[2]);
        ASSERT_TRUE(chevron && button);
        EXPECT_EQ(chevron->image()->flipsForRightToLeftLayoutDirection(), rightToLeft);
        const GRRect text = view->subviews()[1]->frame();
        EXPECT_EQ(chevron->frame().height(), 24) << "as tall as the label";
        EXPECT_EQ(text.height(), 24);
        if (rightToLeft) {
            EXPECT_EQ(text.minX(), 0);
            // Chevron and label are 4 points apart in both directions, and the item ends where the
            // later of the two ends. Right to left, a label of width w puts the chevron at w + 4.
            EXPECT_EQ(chevron->frame().minX(), text.maxX() + 4);
            EXPECT_EQ(view->frame(), (GRRect{0, 0, chevron->frame().maxX(), 24}));
        } else {
            EXPECT_EQ(chevron->frame().minX(), 0);
            EXPECT_EQ(text.minX(), chevron->frame().maxX() + 4);
            EXPECT_EQ(view->frame(), (GRRect{0, 0, text.maxX(), 24}));
        }
        EXPECT_EQ(button->frame(), text) << "the button covers the label";
        button->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
        EXPECT_EQ(tapped, 1);
    }
}

// From mode 3 the first return goes to 4 and the second back to 3. back() is a separate step that
// only raises an alert: "Continue Pairing" leaves mode and flow untouched, "Start Over" resets the
// flow with event 20.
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
    alert->_tapActionTitled("Continue Pairing");
    runUntilIdle();
    EXPECT_TRUE(log().contains("User Did Not Reset Pathmate."));
    EXPECT_EQ(p->wristSelectionView()->mode(), 3u);
    EXPECT_TRUE(engine->calls.empty());
    p->back();
    alertOver(p)->_tapActionTitled("Start Over");
    runUntilIdle();
    EXPECT_TRUE(log().contains("resetSetupFlowAnimated: called with event: 20"));
}

TEST_F(ZEBPathmateWristSelectionTests, TheSetUpUpdateAndWristButtonsShowTheKitsPillImageOfTheirStyle) {
    auto view = page()->wristSelectionView();
    // The five numbers are one width per screen class, so the test follows the class in force and
    // does not assume a width.
    const double pill = XKTScreenValueGetRelevantValue({288, 288, 270, 270, 270});
    const double wrist = ZEBPathmatePostPairLayout::buttonWidth();
    // The text drawn on an image, with its font.
    auto drawn = [](const UXImageRef& image) -> const UXDrawOperation* {
        // Returns the first text operation, or null for an image without text. The pointer leads
        // into the image's own operations, so callers keep the image in a local while they use it.
        for (const auto& op : image->operations())
            if (op.kind == UXDrawOperation::Kind::DrawText && op.text) return &op;
        return nullptr;
    };
    struct Case {
        std::shared_ptr<UXButton> button;
        std::string title;
        int64_t style;
        double width;
    };
    for (const Case& c : std::vector<Case>{{view->setupDevice(), "Set Up Orvane Watch", 0, pill},
                                           {view->updateDevice(), "Update Software", 0, pill},
                                           {view->leftButton(), "Left", 1, wrist},
                                           {view->rightButton(), "Right", 1, wrist}}) {
        SCOPED_TRACE(c.title);
        const auto image = c.button->imageForState(UXControlState::Normal);
        ASSERT_NE(image, nullptr);
        EXPECT_FALSE(c.button->titleForState(UXControlState::Normal)) << "the title is drawn on the image";
        EXPECT_EQ(image->size(), (GRSize{c.width, XKTPillButtonHeight}));
        // A reference image is made by the kit with the same title, style and width, so the font
        // is checked against the kit's present choice and not against a name fixed here. Style 0
        // is the wide pill, 1 the wrist button.
        const auto expected = XKTPillButtonImage(c.title, c.style, 0, c.width);
        const auto* text = drawn(image);
        ASSERT_TRUE(text);
        EXPECT_EQ(text->text->string(), c.title);
        EXPECT_TRUE(text->text->attributesAtIndex(0).font->isEqual(*drawn(expected)->text->attributesAtIndex(0).font))
            << "the style's font";
    }
    // The restore choices stay titled pills.
    EXPECT_TRUE(view->restoreFromBackup()->titleForState(UXControlState::Normal));
    EXPECT_TRUE(view->restoreFromBackup()->backgroundImageForState(UXControlState::Normal));
}

// Runs the page in a real window, because the session finds its targets by their visible text. It
// is the end-to-end counterpart of the direct taps above: set up, then left wrist, then a plain
// "done".
TEST_F(ZEBPathmateWristSelectionTests, ASessionDrivesThePageByItsButtonTexts) {
    auto p = page();
    auto window = UXWindow::init();
    auto navigation = UXNavigationController::initWithRootViewController(p);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    runUntilIdle();
    UXTestDriver::layout(*window);
    auto view = p->wristSelectionView();
    // Which set-up button shows depends on whether a restore is offered, so the text is taken from
    // the one with non-zero alpha.
    const std::string setUp = view->setupAsNewDevice()->alpha() > 0 ? *view->setupAsNewDevice()->titleForState(UXControlState::Normal)
                                                                   : *view->setupDevice()->titleForState(UXControlState::Normal);
    const std::string left = "Left";
    // The two placeholders are filled in order, the set-up text and then "Left". The one-second
    // step between the taps gives the wrist buttons time to appear before the second is looked up.
    auto outcome = UXSession::play(KQFormat(R"([{"step": "tapText", "text": "%@"}, {"step": "advance", "seconds": 1},
        {"step": "tapText", "text": "%@"}])", setUp, left));
    ASSERT_TRUE(outcome.succeeded) << outcome.error;
    EXPECT_EQ(view->mode(), 4u);
    EXPECT_EQ(engine->calls, std::vector<std::string>{"done"}) << "left wrist: the next page of the flow";
}

}  // namespace
