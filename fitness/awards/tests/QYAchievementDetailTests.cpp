// The award detail and its transition, driven through a real navigation
// controller in a key window (375 × 667 points): texts and badge set-up, the
// history tab's palette, sharing, and the recorded key frames of the push
// and the pop, the flip-out's duration and the cross-fade after a text-size
// change.

#include <gtest/gtest.h>

#include "fitness/awards/QYAchievementDetailViewController.h"
#include "fitness/shell/DizoridIrirorevorAruvararur.h"
#include "fitness/shell/FitnessOWDReporter.h"
#include "fitness/shell/FitnessShareImages.h"
#include "fitness/shell/QYActivityOWDMessages.h"
#include "platform/diagnostics/KQDiagnosticsTesting.h"
#include "platform/kits/achievements/JEHTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXActivityTypes.h"
#include "platform/ui/UXActivityViewController.h"
#include "platform/ui/UXAnimationTesting.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXScreenTesting.h"

namespace {

// Answers the animator for every push and pop, as the award screens' hosts do.
struct AnimatorDelegate : UXNavigationControllerDelegate {
    // Swapped by push() for each new detail. While null, as in the tests that push without
    // animation, no custom transition is offered.
    std::shared_ptr<UXViewControllerAnimatedTransitioning> animator;
    std::shared_ptr<UXViewControllerAnimatedTransitioning> navigationControllerAnimationControllerForOperationFromViewControllerToViewController(
        UXNavigationController&, UXNavigationControllerOperation, const std::shared_ptr<UXViewController>&,
        const std::shared_ptr<UXViewController>&) override {
        return animator;
    }
};

// Holds one earned and one open award, a root screen and the recorders for the animator's
// callbacks. A test calls show() to get a window, then either pushes a detail directly or uses
// push() to go through the animator.
class AchievementDetailTest : public KQTestEnvironment {
protected:
    // Sets a known screen and the texts before any view exists. Texts are looked up by the award's
    // unique name, so they have to match the names given to the two awards below.
    void SetUp() override {
        KQTestEnvironment::SetUp();
        UXScreenTesting::configureMainScreen({375, 667}, 2);
        // The line break in the achieved text matters: the shortened backside string is expected
        // to be just the part before it.
        QAUITesting::setTexts("Earned", {.title = "Perfect Week", .achieved = "Every ring\nseven days", .unachieved = "Close them all",
                                         .share = "I closed every ring", .friendAchieved = "Ana closed every ring"});
        // Has no share text on purpose, which is the case where sharing must do nothing.
        QAUITesting::setTexts("Open", {.title = "Marathon", .achieved = "Ran it", .unachieved = "Run 42 km"});
    }

    // A root screen in a navigation controller of the key window.
    void show(std::shared_ptr<UXNavigationController> nav) {
        navigation = std::move(nav);
        window = UXWindow::initWithFrame({0, 0, 375, 667});
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        // Each call makes a new window and navigation controller, so the delegate has to be
        // attached again. Running until idle lets the first layout settle before a test measures
        // or records anything.
        navigation->setDelegate(delegate);
        runUntilIdle();
    }
    void show() { show(UXNavigationController::initWithRootViewController(root)); }

    // The wording flag selects the text written for a friend's award; most tests leave it off.
    std::shared_ptr<QYAchievementDetailViewController> detailFor(const JEHAchievementRef& a, bool friendWording = false) {
        return QYAchievementDetailViewController::initWithAchievementLocProviderFormatsForFriend(a, loc, friendWording);
    }

    // Pushes `detail` with an animator from a badge at (20, 100, 80, 80) of the root view.
    std::shared_ptr<QYAchievementDetailTransitionAnimator> push(const std::shared_ptr<QYAchievementDetailViewController>& detail, bool flip) {
        // The three blocks append to the fixture's vectors instead of changing a cell, so tests
        // can check both the values passed and the moment of the call.
        auto animator = QYAchievementDetailTransitionAnimator::
            initWithPresentingViewControllerDetailViewControllerShouldPlayFlipInAnimationInitialBadgeFrameConversionViewPresentAlongsideBlockDismissAlongsideBlockCompletionBlock(
                root, detail, flip, {20, 100, 80, 80}, root->view(), [this](double d) { presentDurations.push_back(d); },
                [this](double d) { dismissDurations.push_back(d); }, [this](bool shown) { completions.push_back(shown); });
        // The navigation controller asks its delegate during the push, so the animator must be in
        // place first. Clearing the records leaves only this transition's animations in the
        // journal.
        delegate->animator = animator;
        UXAnimationTesting::clearRecords();
        navigation->pushViewControllerAnimated(detail, true);
        return animator;
    }

    // The key-frame animation journalled last.
    UXAnimationRecord lastKeyframes() {
        // Searches from the newest record back and skips plain animations, which a transition may
        // record around its key frames.
        auto records = UXAnimationTesting::records();
        for (auto it = records.rbegin(); it != records.rend(); ++it)
            if (it->isKeyframeAnimation) return *it;
        // Fails without stopping the test; the empty record returned makes the caller's own checks
        // fail too.
        ADD_FAILURE() << "no key-frame animation";
        return {};
    }

    std::shared_ptr<QAUIAchievementLocalizationProvider> loc = QAUIAchievementLocalizationProvider::init();
    JEHAchievementRef earned = JEHTesting::makeAchievement({.uniqueName = "Earned", .earnedDays = {KQDateComponents{.year = 2024, .month = 6, .day = 1}}});
    JEHAchievementRef open = JEHTesting::makeAchievement({.uniqueName = "Open"});
    // Replaceable: a test that runs several transitions makes a new root per case so that no
    // transform or alpha carries over.
    std::shared_ptr<UXViewController> root = UXViewController::init();
    std::shared_ptr<UXNavigationController> navigation;
    std::shared_ptr<UXWindow> window;
    std::shared_ptr<AnimatorDelegate> delegate = std::make_shared<AnimatorDelegate>();
    // Filled in call order by the blocks from push(). Tests clear them between the push and the
    // pop so that each comparison covers one direction.
    std::vector<double> presentDurations, dismissDurations;
    std::vector<bool> completions;
};

TEST_F(AchievementDetailTest, TextsBadgeAndConstantsFollowTheAwardTheWordingAndTheTextSize) {
    // The combined text is the title, a line break and the description; backside tells whether the
    // badge has an engraved back, expected for earned awards only.
    struct Case {
        const char* name;
        bool earnedAward, friendWording;
        std::string combined;
        bool backside;
    };
    const Case cases[] = {
        {"own earned", true, false, "Perfect Week\nEvery ring\nseven days", true},
        {"friend's earned", true, true, "Perfect Week\nAna closed every ring", true},
        {"unearned", false, false, "Marathon\nRun 42 km", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto detail = detailFor(c.earnedAward ? earned : open, c.friendWording);
        EXPECT_EQ(detail->earned(), c.earnedAward);
        EXPECT_EQ(detail->formatter()->style(), 1);
        EXPECT_EQ(detail->formatter()->formatsForFriend(), c.friendWording);
        EXPECT_EQ(detail->badgeView()->usesEarnedShader(), c.earnedAward);
        ASSERT_TRUE(detail->badgeView()->configuration());
        EXPECT_EQ(detail->badgeView()->configuration()->uniqueName, c.earnedAward ? "Earned" : "Open");
        // Both backside properties go together: either the full string and its shortened provider
        // are set, or neither is.
        EXPECT_EQ(detail->badgeView()->badgeBacksideAttributedString() != nullptr, c.backside);
        EXPECT_EQ(detail->badgeView()->shortenedBadgeBacksideStringProvider() != nullptr, c.backside);
        if (c.backside) {
            // The friend's case expects this same string although its label reads differently, so
            // the backside keeps the owner's wording.
            EXPECT_EQ(detail->badgeView()->shortenedBadgeBacksideStringProvider()()->string(), "Every ring");
        }
        auto item = detail->navigationItem()->rightBarButtonItem();
        ASSERT_TRUE(item);
        EXPECT_EQ(item->systemItem(), UXBarButtonSystemItem::Action);
        // The checks above run before the view is loaded, which shows that the badge and share
        // button are set up at creation. The label's text is only read once the view exists.
        detail->loadViewIfNeeded();
        EXPECT_EQ(detail->label()->attributedText()->string(), c.combined);
        EXPECT_EQ(detail->navigationItem()->largeTitleDisplayMode(), 2);
    }

    auto detail = detailFor(earned);
    detail->loadViewIfNeeded();
    // At the default text size the offset is the plain 12 points, negative because it points up
    // from the bottom.
    EXPECT_DOUBLE_EQ(detail->textBottomBaselineConstraint()->constant(), -12);
    UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryAccessibilityMedium);
    runUntilIdle();
    const double scaled = UXFont::preferredFontForTextStyle(UXFontTextStyleFootnote)->_scaledValueForValue(-12);
    // Makes sure the larger category really changes the value; otherwise the next check would also
    // pass for a constraint that was never updated.
    EXPECT_LT(scaled, -12);
    EXPECT_DOUBLE_EQ(detail->textBottomBaselineConstraint()->constant(), scaled);
}

TEST_F(AchievementDetailTest, ThePaletteLeavesWhileTheDetailShowsUnderTheHistoryTab) {
    // The history tab's controller owns a palette below its bar, and the detail is expected to
    // detach it while on top and put it back when popped. Pushes without animation keep the
    // animator out of this test.
    auto history = DizoridIrirorevorAruvararur::initWithRootViewControllerDateCache(root, FitnessDateCache::init());
    show(history);
    history->attachPaletteToViewController(nullptr);  // as the first day pager does
    ASSERT_TRUE(history->palette());
    ASSERT_TRUE(history->palette()->isAttached());
    history->pushViewControllerAnimated(detailFor(earned), false);
    runUntilIdle();
    EXPECT_FALSE(history->palette()->isAttached());
    history->popViewControllerAnimated(false);
    runUntilIdle();
    EXPECT_TRUE(history->palette()->isAttached());

    // Under a plain navigation controller there is no palette to take away: the push and pop simply run.
    show();
    auto detail = detailFor(earned);
    navigation->pushViewControllerAnimated(detail, false);
    runUntilIdle();
    EXPECT_EQ(navigation->topViewController(), detail);
    navigation->popViewControllerAnimated(false);
    runUntilIdle();
    // Comparing the whole stack, not just its top, shows that the pop left the root as the only
    // controller.
    EXPECT_EQ(navigation->viewControllers(), std::vector<std::shared_ptr<UXViewController>>{root});
}

// The text's last baseline sits the footnote's scaled 12 points above the safe bottom; the badge is
// centred at its aspect in the room left between the safe top and the text, and shrinks for taller text.
TEST_F(AchievementDetailTest, TheTextsLastBaselineHoldsTheBottomAndTheBadgeIsCentredAboveIt) {
    // One line plus 24 more gives 25, tall enough to take room from the badge on a 667-point
    // screen.
    std::string tall = "Line";
    for (int i = 0; i < 24; ++i) tall += "\nLine";
    QAUITesting::setTexts("Tall", {.title = "Tall", .achieved = tall});
    auto tallAward = JEHTesting::makeAchievement({.uniqueName = "Tall", .earnedDays = {KQDateComponents{.year = 2024, .month = 6, .day = 1}}});
    show();
    // Shows one award, checks the geometry, pops it again and returns the badge's height, so that
    // two awards can be compared under the same conditions.
    auto check = [&](const JEHAchievementRef& award) {
        auto detail = detailFor(award);
        navigation->pushViewControllerAnimated(detail, false);
        runUntilIdle();
        // Forces a fresh layout pass, so the frames read below belong together.
        detail->view()->setNeedsLayout();
        detail->view()->layoutIfNeeded();
        const GRRect safe = detail->view()->safeAreaLayoutGuide()->layoutFrame();
        const auto& label = *detail->label();
        const double footnote = UXFont::preferredFontForTextStyle(UXFontTextStyleFootnote)->_scaledValueForValue(-12);
        // The scaled value is negative, so adding it moves up: with the safe bottom at 667 and the
        // default text size the baseline lies at 655. The label's own baseline is relative to its
        // top, hence the added minY.
        EXPECT_DOUBLE_EQ(label.frame().minY() + label.lastLineBaseline(), safe.maxY() + footnote);
        const GRRect badge = detail->badgeFrame();
        // The room for the badge, with one guide spacing kept free on each side, below the safe
        // top and above the text.
        const double top = safe.minY() + QYAchievementDetailGuideSpacing, bottom = label.frame().minY() - QYAchievementDetailGuideSpacing;
        EXPECT_NEAR(badge.midY(), (top + bottom) / 2, 1e-9);
        EXPECT_NEAR(badge.midX(), detail->view()->bounds().midX(), 1e-9);
        EXPECT_NEAR(badge.width() / badge.height(), QAUIBadgeView::badgeAspectRatio(), 1e-9);
        // An upper bound and not an equality, because a badge with a fixed aspect can be limited
        // by the width instead. The small tolerance absorbs rounding.
        EXPECT_LE(badge.height(), bottom - top + 1e-9);
        navigation->popViewControllerAnimated(false);
        runUntilIdle();
        return badge.height();
    };
    // Measured first and kept, since each call to check pops its detail again.
    const double regular = check(earned);
    EXPECT_LT(check(tallAward), regular) << "tall text leaves the badge less room";
}

TEST_F(AchievementDetailTest, ShareNeedsTextAndImageAndReportsEveryOutcome) {
    // Gives the share reporter a connection to submit through, so that the metrics can be read
    // back below.
    FitnessOWDReporter::setSharedOWDReporter(FitnessOWDReporter::initWithServerConnection(OWDServerConnection::initWithComponentId(67)));
    show();
    // An award without a share text shares nothing.
    auto silent = detailFor(open);
    navigation->pushViewControllerAnimated(silent, false);
    runUntilIdle();
    // The tap must leave neither a sheet nor a presented controller, not merely an empty sheet.
    silent->shareTapped();
    EXPECT_FALSE(silent->_shareSheet());
    EXPECT_FALSE(silent->presentedViewController());
    navigation->popViewControllerAnimated(false);
    runUntilIdle();

    struct Case {
        const char* name;
        std::optional<std::string> activityType;  // none: cancelled
        bool hasDestination;
    };
    // Both ways out of the sheet count as an outcome and must produce one event; only a chosen
    // activity carries a destination.
    const Case cases[] = {{"to mail", std::string(UXActivityTypeMail), true}, {"cancelled", std::nullopt, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto detail = detailFor(earned);
        navigation->pushViewControllerAnimated(detail, false);
        runUntilIdle();
        detail->shareTapped();
        auto sheet = detail->_shareSheet();
        ASSERT_TRUE(sheet);
        EXPECT_EQ(detail->presentedViewController(), sheet);
        ASSERT_EQ(sheet->activityItems().size(), 2u);
        EXPECT_EQ(sheet->activityItems()[0].text, "I closed every ring");
        // The items are ordered, text first and image second, and each carries only its own kind
        // of content.
        EXPECT_TRUE(sheet->activityItems()[1].image);
        EXPECT_FALSE(sheet->activityItems()[1].text);
        EXPECT_EQ(sheet->excludedActivityTypes(), ShareSheetExcludedActivityTypes());
        // Opening the sheet alone reports nothing; the event is sent when the sheet finishes.
        EXPECT_TRUE(KQDiagnosticsTesting::submittedMetrics(kQYShareMetricIdentifier).empty());
        if (c.activityType) ASSERT_TRUE(sheet->_completeWithActivityType(*c.activityType));
        else ASSERT_TRUE(sheet->_cancel());
        runUntilIdle();
        auto metrics = KQDiagnosticsTesting::submittedMetrics(kQYShareMetricIdentifier);
        ASSERT_EQ(metrics.size(), 1u);
        auto event = std::dynamic_pointer_cast<QYActivityOWDActivityCompanionShareEvent>(metrics.back().record);
        ASSERT_TRUE(event);
        EXPECT_EQ(int32_t(event->item()), QYShareItemAchievement);
        EXPECT_EQ(event->hasShareDestination(), c.hasDestination);
        // Clears the submitted metrics so that the next case can again expect exactly one.
        KQDiagnosticsTesting::reset();
        navigation->popViewControllerAnimated(false);
        runUntilIdle();
    }

    // Outside a navigation controller the key window's root presents the sheet.
    auto loose = detailFor(earned);
    loose->shareTapped();
    ASSERT_TRUE(loose->_shareSheet());
    EXPECT_EQ(navigation->presentedViewController(), loose->_shareSheet());
}

TEST_F(AchievementDetailTest, PresentationFliesTheBadgeFromTheCellAndFadesTheScreens) {
    struct Case {
        const char* name;
        double scale;
        bool flip;
        double outset;
    };
    // The outset is the extra margin on each side of the 80-point cell badge at the start of the
    // flight, and it differs between the two cases.
    const Case cases[] = {{"earned on 2x", 2, true, 3}, {"unearned on 3x", 3, false, 4.666666666666667}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the window and detail are created, so that everything in this case is laid
        // out at the same scale.
        UXScreenTesting::configureMainScreen({375, 667}, c.scale);
        completions.clear();
        presentDurations.clear();
        root = UXViewController::init();
        show();
        auto detail = detailFor(c.flip ? earned : open);
        auto animator = push(detail, c.flip);
        // Inside the animation, before its completion: the badge flies in the container.
        EXPECT_EQ(detail->badgeView()->superview(), navigation->view());
        // The flip starts together with the flight, and only for the earned award.
        EXPECT_EQ(detail->badgeView()->_flipInCount(), c.flip ? 1 : 0);
        EXPECT_EQ(presentDurations, std::vector<double>{0.5});
        EXPECT_TRUE(completions.empty());

        GRRect end = animator->finalBadgeFrame();
        ASSERT_GT(end.size.width, 0);
        // Start width including both margins: 80 + 2 × 3 = 86 points in the first case and about
        // 89.33 in the second.
        const double start = 80 + 2 * c.outset;
        // The badge already has its final size and is scaled down to look like the cell's. If the
        // final width were 172, the 86-point start would need a scale of 0.5.
        EXPECT_DOUBLE_EQ(animator->initialBadgeTransform().a, start / end.size.width);
        // The centre of the frame passed by push(): 20 + 40 = 60 across and 100 + 40 = 140 down.
        // The outset is equal on all sides and does not move it.
        EXPECT_DOUBLE_EQ(animator->initialBadgeCenter().x, 60);
        EXPECT_DOUBLE_EQ(animator->initialBadgeCenter().y, 140);
        EXPECT_DOUBLE_EQ(animator->finalBadgeCenter().x, end.midX());

        auto record = lastKeyframes();
        EXPECT_DOUBLE_EQ(record.duration, 0.5);
        EXPECT_EQ(record.delay, 0);
        EXPECT_TRUE(UXHasOption(record.options, UXViewAnimationOptions::CurveEaseOut));
        ASSERT_EQ(record.keyframes.size(), 3u);
        const auto& behind = record.keyframes[0];
        // Key-frame times are fractions of the 0.5 s: the old screen shrinks and fades from 0 to
        // 0.2 s, the new one fades in from 0.3 to 0.5 s, and the badge flies for the whole time.
        EXPECT_EQ((std::pair{behind.relativeStartTime, behind.relativeDuration}), (std::pair{0.0, 0.4}));
        ASSERT_TRUE(behind.changeOf(*root->view(), "transform"));
        EXPECT_EQ(std::get<GRAffineTransform>(behind.changeOf(*root->view(), "transform")->to), GRAffineTransform::scale(0.95, 0.95));
        EXPECT_EQ(std::get<double>(behind.changeOf(*root->view(), "alpha")->to), 0);
        const auto& front = record.keyframes[1];
        EXPECT_EQ((std::pair{front.relativeStartTime, front.relativeDuration}), (std::pair{0.6, 0.4}));
        EXPECT_EQ(std::get<double>(front.changeOf(*detail->view(), "alpha")->to), 1);
        const auto& badge = record.keyframes[2];
        EXPECT_EQ((std::pair{badge.relativeStartTime, badge.relativeDuration}), (std::pair{0.0, 1.0}));
        ASSERT_TRUE(badge.changeOf(*detail->badgeView(), "transform"));
        EXPECT_EQ(std::get<GRAffineTransform>(badge.changeOf(*detail->badgeView(), "transform")->from),
                  animator->initialBadgeTransform());
        // Ending at the identity means the badge arrives at its real size, with no leftover scale
        // when it moves into its container.
        EXPECT_TRUE(std::get<GRAffineTransform>(badge.changeOf(*detail->badgeView(), "transform")->to).isIdentity());

        runUntilIdle();
        // Reported only after the animation has ended, so the list's badge can be hidden without a
        // gap. The badge then leaves the navigation view for the detail's own container.
        EXPECT_EQ(completions, std::vector<bool>{true});
        EXPECT_EQ(navigation->topViewController(), detail);
        EXPECT_EQ(detail->badgeView()->superview(), detail->badgeContainer());
    }
}

TEST_F(AchievementDetailTest, DismissalTakesTheFlipOutsDurationAndFliesTheBadgeBack) {
    struct Case {
        const char* name;
        double flipOut, duration;
    };
    // A flip-out with a real length sets the duration of the whole pop. Zero and a value too small
    // to count both fall back to 0.5 s.
    const Case cases[] = {{"flip of 0.8 s", 0.8, 0.8}, {"flip of no length", 0, 0.5}, {"flip below epsilon", 1e-17, 0.5}};
    show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto detail = detailFor(earned);
        auto animator = push(detail, true);
        runUntilIdle();
        // The push has already reported true by now; clearing leaves only what the pop reports.
        completions.clear();
        dismissDurations.clear();
        // Must be set before the pop, because the animator reads the length when the transition
        // starts.
        detail->badgeView()->_setFlipOutDuration(c.flipOut);
        UXAnimationTesting::clearRecords();
        navigation->popViewControllerAnimated(true);
        EXPECT_EQ(detail->badgeView()->superview(), navigation->view());
        EXPECT_EQ(dismissDurations, std::vector<double>{c.duration});
        auto record = lastKeyframes();
        EXPECT_DOUBLE_EQ(record.duration, c.duration);
        EXPECT_TRUE(UXHasOption(record.options, UXViewAnimationOptions::LayoutSubviews));
        ASSERT_EQ(record.keyframes.size(), 3u);
        EXPECT_EQ(std::get<double>(record.keyframes[0].changeOf(*detail->view(), "alpha")->to), 0);
        // Mirrors the push: the detail fades first, and from 0.6 of the duration the root grows
        // back from 0.95 to full size.
        EXPECT_EQ(record.keyframes[1].relativeStartTime, 0.6);
        EXPECT_TRUE(std::get<GRAffineTransform>(record.keyframes[1].changeOf(*root->view(), "transform")->to).isIdentity());
        // The flight ends at the transform the push started from, so the badge lands on the cell
        // at the cell's size.
        EXPECT_EQ(std::get<GRAffineTransform>(record.keyframes[2].changeOf(*detail->badgeView(), "transform")->to),
                  animator->initialBadgeTransform());
        // The list's badge stays hidden while the flying one is still on its way; false arrives
        // only when the animation is over.
        EXPECT_TRUE(completions.empty());
        runUntilIdle();
        EXPECT_EQ(completions, std::vector<bool>{false});
        EXPECT_FALSE(detail->badgeView()->superview());
        EXPECT_EQ(navigation->topViewController(), root);
    }
}

TEST_F(AchievementDetailTest, AfterATextSizeChangeThePopIsACrossFadeThatTellsAtOnce) {
    show();
    auto detail = detailFor(earned);
    auto animator = push(detail, true);
    runUntilIdle();
    completions.clear();
    EXPECT_FALSE(animator->shouldDismissGracefullyForTextSizeChange());
    // After such a change the cells may have moved or resized, so the start frame stored by the
    // animator no longer describes where the badge belongs. The flag checked below makes the pop
    // give up the flight.
    UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryAccessibilityMedium);
    runUntilIdle();
    EXPECT_TRUE(animator->shouldDismissGracefullyForTextSizeChange());

    UXAnimationTesting::clearRecords();
    navigation->popViewControllerAnimated(true);
    // The cell shows its badge again before the fade runs.
    EXPECT_EQ(completions, std::vector<bool>{false});
    EXPECT_EQ(detail->badgeView()->_flipOutCount(), 0);
    // The badge stays inside the detail instead of moving to the navigation view, and no flip-out
    // is played.
    EXPECT_EQ(detail->badgeView()->superview(), detail->badgeContainer());
    auto record = lastKeyframes();
    EXPECT_DOUBLE_EQ(record.duration, 0.5);
    ASSERT_EQ(record.keyframes.size(), 2u);  // no flight
    // The badge fades out where it is while the root screen comes back to full opacity.
    EXPECT_EQ(std::get<double>(record.keyframes[0].changeOf(*detail->badgeView(), "alpha")->to), 0);
    EXPECT_EQ(std::get<double>(record.keyframes[1].changeOf(*root->view(), "alpha")->to), 1);
    runUntilIdle();
    // Still a single entry after the fade, so the early report is not repeated when the animation
    // completes.
    EXPECT_EQ(completions, std::vector<bool>{false});
    EXPECT_FALSE(detail->badgeView()->superview());
    EXPECT_EQ(navigation->topViewController(), root);
}

}  // namespace
