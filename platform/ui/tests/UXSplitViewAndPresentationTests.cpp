/*
 * Checks how a split view controller collapses and separates, and what presenting and dismissing
 * tell the controllers involved. The split tests build a Split, whose SplitDelegate gives scripted
 * answers and logs the questions, then change traits, display mode, size or orientation and read
 * the resulting controllers and frames. The presentation tests follow transition coordinators and
 * completions, and a second fixture keeps one log shared by its journal pages to compare the order
 * of appearance messages. Work left for a later turn is finished with runUntilIdle, so checks
 * before that call see the state in mid-transition.
 */
#include <gtest/gtest.h>

#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/tests/UXJournalPage.h"
#include "platform/ui/UXActivityViewController.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXScreenTesting.h"
#include "platform/ui/UXSplitViewController.h"
#include "platform/ui/UXTestDriver.h"

namespace {

class UXSplitViewTest : public KQTestEnvironment {};

// Scripted answers, and what was asked.
class SplitDelegate : public UXSplitViewControllerDelegate {
public:
    // False leaves the collapse to the split view, which pushes the secondary onto the primary;
    // true means the delegate has dealt with it and nothing is pushed.
    bool collapseHandled = false;
    // Null leaves the separation to the split view, which pops the secondary back off the primary.
    // Otherwise this controller becomes the new secondary.
    std::shared_ptr<UXViewController> separated;
    bool showHandled = false;
    // With Automatic the display mode button toggles as usual; another mode is where the button
    // goes instead.
    UXSplitViewControllerDisplayMode target = UXSplitViewControllerDisplayMode::Automatic;
    // Holds the questions in the order they were asked. Asking for the target display mode is not
    // logged, so button taps do not change the count.
    std::vector<std::string> calls;

    bool splitViewControllerCollapseSecondaryViewControllerOntoPrimaryViewController(
        UXSplitViewController&, const std::shared_ptr<UXViewController>&, const std::shared_ptr<UXViewController>&) override {
        calls.push_back("collapse");
        return collapseHandled;
    }
    std::shared_ptr<UXViewController> splitViewControllerSeparateSecondaryViewControllerFromPrimaryViewController(
        UXSplitViewController&, const std::shared_ptr<UXViewController>&) override {
        calls.push_back("separate");
        return separated;
    }
    bool splitViewControllerShowDetailViewControllerSender(UXSplitViewController&, const std::shared_ptr<UXViewController>&,
                                                          const std::shared_ptr<KQObject>&) override {
        calls.push_back("showDetail");
        return showHandled;
    }
    UXSplitViewControllerDisplayMode targetDisplayModeForActionInSplitViewController(UXSplitViewController&) override {
        return target;
    }
};

// A navigation controller as primary and a plain controller as secondary. Members are initialised
// in the order they are declared, so list must stay above primary, which is built from it.
struct Split {
    std::shared_ptr<UXViewController> list = UXViewController::init();
    std::shared_ptr<UXNavigationController> primary = UXNavigationController::initWithRootViewController(list);
    std::shared_ptr<UXViewController> detail = UXViewController::init();
    std::shared_ptr<UXSplitViewController> split = UXSplitViewController::init();
    std::shared_ptr<SplitDelegate> delegate = std::make_shared<SplitDelegate>();
    Split() {
        // The controllers are set before the delegate, so nothing this assignment might ask can
        // land in the delegate's log.
        split->setViewControllers({primary, detail});
        split->setDelegate(delegate);
    }
};

// The vertical class is left unspecified, so these overrides speak about the horizontal one, which
// decides whether the split view collapses.
const UXTraitCollection kCompact{UXUserInterfaceSizeClass::Compact, UXUserInterfaceSizeClass::Unspecified};
const UXTraitCollection kRegular{UXUserInterfaceSizeClass::Regular, UXUserInterfaceSizeClass::Unspecified};

TEST_F(UXSplitViewTest, AParentsOverrideCollapsesAndSeparatesThroughTheDelegateOrTheNavigationPrimary) {
    auto parent = UXViewController::init();
    Split s;
    // The override belongs to the parent and names one child, so the split view has to be a child
    // of this controller first.
    parent->addChildViewController(s.split);
    parent->view()->addSubview(s.split->view());

    // Unanswered, collapsing pushes the secondary onto the primary and separating pops it back.
    parent->setOverrideTraitCollectionForChildViewController(kRegular, s.split);
    EXPECT_TRUE(s.delegate->calls.empty()) << "already separated";
    parent->setOverrideTraitCollectionForChildViewController(kCompact, s.split);
    EXPECT_EQ(s.split->traitCollection().horizontalSizeClass, UXUserInterfaceSizeClass::Compact);
    EXPECT_EQ(s.list->traitCollection().horizontalSizeClass, UXUserInterfaceSizeClass::Compact) << "inherited below";
    ASSERT_TRUE(s.split->isCollapsed());
    EXPECT_EQ(s.split->viewControllers(), std::vector<std::shared_ptr<UXViewController>>{s.primary});
    EXPECT_EQ(s.primary->topViewController(), s.detail);
    parent->setOverrideTraitCollectionForChildViewController(kRegular, s.split);
    EXPECT_FALSE(s.split->isCollapsed());
    EXPECT_EQ(s.split->viewControllers(), (std::vector<std::shared_ptr<UXViewController>>{s.primary, s.detail}));
    EXPECT_EQ(s.primary->topViewController(), s.list);
    EXPECT_EQ(s.delegate->calls, (std::vector<std::string>{"collapse", "separate"}));

    // Answered: the secondary is dropped; the delegate's new secondary is taken.
    s.delegate->collapseHandled = true;
    s.delegate->separated = UXViewController::init();
    parent->setOverrideTraitCollectionForChildViewController(kCompact, s.split);
    // The delegate claimed the collapse and did nothing with the secondary, so the primary still
    // shows its list and the old detail is gone from the split view.
    EXPECT_EQ(s.primary->topViewController(), s.list);
    EXPECT_EQ(s.split->viewControllers().size(), 1u);
    parent->setOverrideTraitCollectionForChildViewController(kCompact, s.split);  // no change: nothing asked
    parent->setOverrideTraitCollectionForChildViewController(kRegular, s.split);
    EXPECT_EQ(s.split->viewControllers().back(), s.delegate->separated);
    // Two questions from the first round, then one collapse and one separate. Setting the compact
    // override a second time added none.
    EXPECT_EQ(s.delegate->calls.size(), 4u);

    // Without the override the window's (screen's) traits apply again: a portrait phone is compact.
    parent->setOverrideTraitCollectionForChildViewController(std::nullopt, s.split);
    EXPECT_FALSE(parent->overrideTraitCollectionForChildViewController(s.split));
    EXPECT_TRUE(s.split->isCollapsed());
}

TEST_F(UXSplitViewTest, ShowDetailAndTheDisplayModeButton) {
    Split s;
    auto page = UXViewController::init();
    // While separated, the shown controller replaces the secondary, and the old detail loses its
    // parent.
    s.split->showDetailViewControllerSender(page, s.list);
    EXPECT_EQ(s.split->viewControllers().back(), page) << "separated: the new secondary";
    EXPECT_FALSE(s.detail->parentViewController());
    s.delegate->showHandled = true;
    auto other = UXViewController::init();
    // The delegate answers that it handled the request, so the split view must leave its secondary
    // alone.
    s.split->showDetailViewControllerSender(other, s.list);
    EXPECT_EQ(s.split->viewControllers().back(), page) << "handled by the delegate";
    s.delegate->showHandled = false;
    // Collapses directly instead of through a trait change, so the next show takes the collapsed
    // path and pushes onto the primary.
    s.split->_collapse();
    s.split->showDetailViewControllerSender(other, s.list);
    EXPECT_EQ(s.primary->topViewController(), other) << "collapsed: pushed";
    runUntilIdle();

    // The button toggles, or moves to the delegate's target; collapsed it does nothing.
    s.split->displayModeButtonItem()->_tap();
    EXPECT_EQ(s.split->displayMode(), UXSplitViewControllerDisplayMode::PrimaryHidden) << "automatic on a portrait screen";
    s.split->_separate();
    // A preferred mode of AllVisible gives the toggle a known start: the first tap hides the
    // primary and the second shows it again.
    s.split->setPreferredDisplayMode(UXSplitViewControllerDisplayMode::AllVisible);
    s.split->displayModeButtonItem()->_tap();
    EXPECT_EQ(s.split->displayMode(), UXSplitViewControllerDisplayMode::PrimaryHidden);
    s.split->displayModeButtonItem()->_tap();
    EXPECT_EQ(s.split->displayMode(), UXSplitViewControllerDisplayMode::AllVisible);
    s.delegate->target = UXSplitViewControllerDisplayMode::PrimaryOverlay;
    s.split->displayModeButtonItem()->_tap();
    EXPECT_EQ(s.split->displayMode(), UXSplitViewControllerDisplayMode::PrimaryOverlay);
    // Moving to the delegate's target changes the mode in effect and leaves the preference as it
    // was set.
    EXPECT_EQ(s.split->preferredDisplayMode(), UXSplitViewControllerDisplayMode::AllVisible);
}

TEST_F(UXSplitViewTest, ItsSidesAndTheNavigationTopFillTheirPlaces) {
    Split s;
    s.split->view()->setFrame({0, 0, 1024, 768});
    s.split->_separate();
    // The primary is 320 wide in each mode. AllVisible splits 1024 into 320 and 704; PrimaryHidden
    // keeps the primary's size but puts it at x = -320, just off the left edge; PrimaryOverlay
    // lays it over a secondary that has the full width.
    struct Case {
        UXSplitViewControllerDisplayMode mode;
        GRRect primary, secondary;
    } cases[] = {{UXSplitViewControllerDisplayMode::AllVisible, {0, 0, 320, 768}, {320, 0, 704, 768}},
                 {UXSplitViewControllerDisplayMode::PrimaryHidden, {-320, 0, 320, 768}, {0, 0, 1024, 768}},
                 {UXSplitViewControllerDisplayMode::PrimaryOverlay, {0, 0, 320, 768}, {0, 0, 1024, 768}}};
    for (const auto& c : cases) {
        s.split->setPreferredDisplayMode(c.mode);
        // Marking the view first makes layoutIfNeeded do its work now, so the frames can be read
        // without running the queue.
        s.split->view()->setNeedsLayout();
        s.split->view()->layoutIfNeeded();
        EXPECT_EQ(s.primary->view()->frame(), c.primary) << int(c.mode);
        EXPECT_EQ(s.detail->view()->frame(), c.secondary) << int(c.mode);
    }
    // Collapsed, the primary fills it, and the navigation's top fills the primary.
    s.split->_collapse();
    s.split->view()->setNeedsLayout();
    s.split->view()->layoutIfNeeded();
    EXPECT_EQ(s.primary->view()->frame(), (GRRect{0, 0, 1024, 768}));
    EXPECT_EQ(s.primary->topViewController(), s.detail);
    // This takes a second pass: laying out the split view sizes the primary, and laying out the
    // primary's view sizes the controller on its top.
    s.primary->view()->layoutIfNeeded();
    EXPECT_EQ(s.detail->view()->frame(), (GRRect{0, 0, 1024, 768}));
}

TEST_F(UXSplitViewTest, ARotatedWindowTellsItsControllersOfTheNewSizeClass) {
    // The screen is set up before the window, which is given no frame of its own. Upright the
    // width is 414 and compact; sideways it is 896 and regular.
    UXScreenTesting::configureMainScreen({414, 896}, 2);
    auto window = UXWindow::init();
    Split s;
    window->setRootViewController(s.split);
    window->makeKeyAndVisible();
    EXPECT_TRUE(s.split->isCollapsed()) << "a portrait phone";
    UXTestDriver::rotate(UXDeviceOrientation::LandscapeLeft);
    EXPECT_FALSE(s.split->isCollapsed()) << "a large phone sideways is regular";
    UXTestDriver::rotate(UXDeviceOrientation::Portrait);
    runUntilIdle();
    EXPECT_TRUE(s.split->isCollapsed());
}

TEST_F(UXSplitViewTest, AnimatedPresentationAndDismissalRunACoordinatorUntilTheirCompletions) {
    auto navigation = UXNavigationController::initWithRootViewController(UXViewController::init());
    auto root = UXViewController::init();
    std::vector<std::string> events;
    root->presentViewControllerAnimatedCompletion(navigation, true, [&] {
        // Adds " mid" if the coordinator still exists when the completion runs. The expected plain
        // "presented" thus shows that the transition is over by then.
        events.push_back(std::string("presented") + (root->transitionCoordinator() ? " mid" : ""));
    });
    ASSERT_TRUE(root->transitionCoordinator());
    EXPECT_EQ(navigation->transitionCoordinator(), root->transitionCoordinator()) << "both see it";
    EXPECT_EQ(navigation->topViewController()->transitionCoordinator(), root->transitionCoordinator()) << "and children";
    EXPECT_TRUE(navigation->isBeingPresented());
    // No animation is passed, just a completion. It is logged after the presentation's own
    // completion.
    root->transitionCoordinator()->animateAlongsideTransitionCompletion(nullptr, [&](const auto&) { events.push_back("waited"); });
    runUntilIdle();
    EXPECT_EQ(events, (std::vector<std::string>{"presented", "waited"})) << "over when its completion runs";
    EXPECT_FALSE(navigation->isBeingPresented());

    navigation->dismissViewControllerAnimatedCompletion(true, [&] { events.push_back("dismissed"); });
    // The link to the presented controller is cut at once, while isBeingDismissed and the
    // coordinator last until the queue has run.
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_TRUE(navigation->isBeingDismissed());
    ASSERT_TRUE(root->transitionCoordinator());
    runUntilIdle();
    EXPECT_FALSE(root->transitionCoordinator());
    EXPECT_EQ(events.back(), "dismissed");

    // Without animation there is no coordinator; the completion still comes on the next turn.
    bool presented = false;
    // Presents the same controller again, which works because its dismissal has ended.
    root->presentViewControllerAnimatedCompletion(navigation, false, [&] { presented = true; });
    EXPECT_FALSE(root->transitionCoordinator());
    EXPECT_FALSE(presented);
    runUntilIdle();
    EXPECT_TRUE(presented);
}

class UXCoveredPageTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        // The base fixture is set up first, before windows and controllers are made.
        KQTestEnvironment::SetUp();
        window_ = UXWindow::initWithFrame({0, 0, 375, 667});
        page_ = UXJournalPage::make("page", &log_);
        navigation_ = UXNavigationController::initWithRootViewController(page_);
        window_->setRootViewController(navigation_);
        window_->makeKeyAndVisible();
        // Lets the first appearance of the page finish, then clears its messages, so each test
        // starts with an empty log.
        runUntilIdle();
        log_.clear();
    }
    // The pages write through a pointer to this log. Being declared first it is destroyed last,
    // after the members that refer to it.
    std::vector<std::string> log_;
    std::shared_ptr<UXWindow> window_;
    std::shared_ptr<UXJournalPage> page_;
    std::shared_ptr<UXNavigationController> navigation_;
};

TEST_F(UXCoveredPageTest, AFullScreenPageTellsThePageItCoversThatItDisappearsAndAppearsAgain) {
    for (bool animated : {false, true}) {
        SCOPED_TRACE(animated);
        log_.clear();
        // Presented by the page itself: the topmost of its parents is what the full-screen page covers.
        auto cover = UXJournalPage::make("cover", &log_);
        page_->presentViewControllerAnimatedCompletion(cover, animated, {});
        runUntilIdle();
        // The covered page's two messages enclose those of the cover, and the dismissal mirrors
        // this. The order is the same with and without animation.
        EXPECT_EQ(log_, (std::vector<std::string>{"page will disappear", "cover will appear", "cover did appear",
                                                  "page did disappear"}));
        log_.clear();
        cover->dismissViewControllerAnimatedCompletion(animated, {});
        runUntilIdle();
        EXPECT_EQ(log_, (std::vector<std::string>{"cover will disappear", "page will appear", "cover did disappear",
                                                  "page did appear"}));
    }

    // Over a full-screen page, the next one covers that page, not the one under both.
    auto first = UXJournalPage::make("first", &log_), second = UXJournalPage::make("second", &log_);
    // The navigation controller presents the first page and that page presents the second. The log
    // is cleared in between, and no line from the page at the bottom may turn up, since it stays
    // covered throughout.
    navigation_->presentViewControllerAnimatedCompletion(first, false, {});
    runUntilIdle();
    log_.clear();
    first->presentViewControllerAnimatedCompletion(second, false, {});
    runUntilIdle();
    second->dismissViewControllerAnimatedCompletion(false, {});
    runUntilIdle();
    EXPECT_EQ(log_, (std::vector<std::string>{"first will disappear", "second will appear", "second did appear",
                                              "first did disappear", "second will disappear", "first will appear",
                                              "second did disappear", "first did appear"}));
}

TEST_F(UXCoveredPageTest, SheetsAlertsAndAPageNeverShownLeaveThePageUnderThemAsItIs) {
    auto sheet = UXJournalPage::make("sheet", &log_);
    // Under a controller presented with style 2 the page gets no appearance messages, unlike under
    // the covers above, which keep the style they were made with.
    sheet->setModalPresentationStyle(2);
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle("t", "m", UXAlertControllerStyle::Alert);
    auto share = UXActivityViewController::initWithActivityItemsApplicationActivities({UXActivityItem{.text = "x"}});
    // The element type is spelled out because the three controllers have different types and a
    // bare list could not be deduced.
    for (const std::shared_ptr<UXViewController>& shown : std::vector<std::shared_ptr<UXViewController>>{sheet, alert, share}) {
        SCOPED_TRACE(shown->className());
        log_.clear();
        page_->presentViewControllerAnimatedCompletion(shown, false, {});
        runUntilIdle();
        shown->dismissViewControllerAnimatedCompletion(false, {});
        runUntilIdle();
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix. Lines that begin with "sheet" are allowed; one beginning with "page" fails.
        for (const auto& line : log_) EXPECT_EQ(line.rfind("page", 0), std::string::npos) << line;
    }

    // A page out of sight is not told it appears when a full-screen page over it goes.
    log_.clear();
    auto hidden = UXJournalPage::make("hidden", &log_);
    // The page has a loaded view but is in no window. The cover writes to the same log, so the
    // empty log at the end shows that neither of them was told anything.
    hidden->loadViewIfNeeded();
    auto cover = UXJournalPage::make("cover", &log_);
    hidden->presentViewControllerAnimatedCompletion(cover, false, {});
    runUntilIdle();
    cover->dismissViewControllerAnimatedCompletion(false, {});
    runUntilIdle();
    EXPECT_TRUE(log_.empty()) << log_.size();
}

}  // namespace
