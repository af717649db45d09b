/*
 * Checks the shared view controllers, table controllers and cells of the phone app by driving them
 * directly and reading back their state, their log lines and the records the toolkit keeps of
 * animations, table updates and drawing. Small subclasses declared here override virtual methods
 * so that a test can dictate an answer or see what the base class asks for. Work that is queued
 * for the main queue becomes visible after runUntilIdle(), so several tests assert once before and
 * once after that call. Tests that need the application call launch() first, while the cell and
 * gradient tests build their views without it.
 */
#include <algorithm>

#include "phone/PhoneTabStandIns.h"
#include "phone/shared/PHPreferences.h"
#include "phone/shared/PHTableViewCell.h"
#include "phone/shared/PHTableViewController.h"
#include "phone/shared/PhoneViewController.h"
#include "phone/tests/PhoneAppTestSupport.h"
#include "platform/dispatch/KQDispatchTesting.h"
#include "platform/ui/UXAccessibilityTesting.h"
#include "platform/ui/UXAnimationTesting.h"
#include "platform/ui/UXGraphics.h"

namespace {

// A tab screen whose class answers a system item, or an image and a name, and a badge.
class SystemItemScreen : public PhoneViewController {
    KQ_CLASS(SystemItemScreen, PhoneViewController)

public:
    static std::shared_ptr<SystemItemScreen> init(bool system) {
        auto screen = std::shared_ptr<SystemItemScreen>(new SystemItemScreen());
        // The flag is set before the shared initialiser runs, so tabBarSystemItem() gives the
        // chosen answer even if it is asked during initialisation.
        screen->system_ = system;
        screen->_initPhoneViewController(std::nullopt, nullptr);
        return screen;
    }
    // An empty optional sends the base class to the icon name instead, which is the second round
    // of the loop in TabItemTitleAndFirstBadge.
    std::optional<int64_t> tabBarSystemItem() const override { return system_ ? std::optional<int64_t>(7) : std::nullopt; }
    std::optional<std::string> tabBarIconName() const override { return "Recents"; }
    // The pair is an exactness flag and a count: an exact 3 is shown as "3", with no plus sign.
    PHBadge badge() const override { return {true, 3}; }

protected:
    SystemItemScreen() = default;

private:
    bool system_ = false;
};
KQ_REGISTER_CLASS(SystemItemScreen)

// A tab root that answers the snapshot question as told and counts its preparations.
class SnapshotScreen : public PhoneViewController, public PhoneTabViewController {
    // Deriving from PhoneTabViewController as well is what lets a navigation controller forward
    // snapshot questions to this screen, where a bare UXViewController root is answered for with
    // false.
    KQ_CLASS(SnapshotScreen, PhoneViewController)

public:
    static std::shared_ptr<SnapshotScreen> init() {
        auto screen = std::shared_ptr<SnapshotScreen>(new SnapshotScreen());
        screen->_initPhoneViewController(std::nullopt, nullptr);
        return screen;
    }
    bool shouldSnapshot() const override { return answer; }
    void prepareForSnapshot() override { ++prepared; }
    int64_t tabViewType() const override { return PhoneTabViewTypeFavorites; }
    // Public and mutable so that a test can change the answer between two calls on the same
    // navigation stack.
    bool answer = true;
    int prepared = 0;

protected:
    SnapshotScreen() = default;
};
KQ_REGISTER_CLASS(SnapshotScreen)

class PhoneBaseScreensTests : public PhoneAppTest {};

// With a system item the visible title stays empty and the name goes to internalTitle(); without
// one the name is the title itself. The screen's own title() is "Recents" in both cases.
TEST_F(PhoneBaseScreensTests, TabItemTitleAndFirstBadge) {
    launch();
    for (bool system : {true, false}) {
        auto screen = SystemItemScreen::init(system);
        auto item = screen->tabBarItem();
        EXPECT_EQ(screen->title(), "Recents");
        if (system) {
            EXPECT_EQ(item->systemItem(), 7);
            EXPECT_EQ(item->tag(), 0);
            EXPECT_EQ(item->internalTitle(), "Recents");
            EXPECT_EQ(item->title(), "");
        } else {
            EXPECT_FALSE(item->systemItem());
            EXPECT_EQ(item->title(), "Recents");
        }
        // Read off the main queue, set on main.
        EXPECT_FALSE(item->badgeValue());
        // Draining the queue delivers the badge. Asserting "3" before this call would fail,
        // because the item is handed out while its badge is still being fetched.
        runUntilIdle();
        EXPECT_EQ(item->badgeValue(), "3");
    }
}

// The saved number is the content offset plus the top inset, here 30.1 + 20 = 50.1. The load does
// not subtract the inset again: a stored 44 comes back as 44 although the top inset is still 20.
TEST_F(PhoneBaseScreensTests, OffsetsAreStoredWithTheInsetAndNeverLoadNegative) {
    launch();
    auto screen = PhoneViewController::initWithLayoutNameBundle(std::nullopt, nullptr);
    screen->loadViewIfNeeded();
    auto scroll = UXScrollView::initWithFrame({0, 0, 320, 480});
    scroll->setContentOffset({0, 30.1});
    scroll->setContentInset({20, 0, 0, 0});
    screen->_saveOffsetDefaultForKey("RecentsOffsetKey", scroll.get());
    // The sum passes through single precision, so the exact comparison needs 50.1f widened to
    // double; the double literal 50.1 is a slightly different number and would not match.
    EXPECT_EQ(PHPreferencesGetValue("RecentsOffsetKey").doubleValue(), static_cast<double>(50.1f));

    struct Case { double stored; double loaded; };
    // A stored -20 is clamped to 0, so a list never opens scrolled above its start, and 44 passes
    // unchanged.
    for (auto c : {Case{-20, 0}, Case{44, 44}}) {
        PHPreferencesSetValueInDomain("RecentsOffsetKey", KQValue(c.stored), std::nullopt);
        // Both coordinates start at 5 so that a load which did nothing would be noticed, and so
        // that the reset of x to 0 is seen as well.
        scroll->setContentOffset({5, 5});
        screen->_loadOffsetDefaultForKey("RecentsOffsetKey", scroll.get());
        EXPECT_EQ(scroll->contentOffset().y, c.loaded);
        EXPECT_EQ(scroll->contentOffset().x, 0);
    }
    // A missing value leaves the scroll view alone.
    scroll->setContentOffset({0, 9});
    screen->_loadOffsetDefaultForKey("NoSuchKey", scroll.get());
    EXPECT_EQ(scroll->contentOffset().y, 9);
}

// A failed precondition is reported in the log and the call returns, so the test can go on to the
// next one with the same screen. The save must come before loadViewIfNeeded(), since the missing
// view is the failure it provokes.
TEST_F(PhoneBaseScreensTests, OffsetChecksLogTheirFailure) {
    launch();
    auto screen = PhoneViewController::initWithLayoutNameBundle(std::nullopt, nullptr);
    auto scroll = UXScrollView::initWithFrame({});
    screen->_saveOffsetDefaultForKey("Key", scroll.get());
    EXPECT_EQ(logged("** WXAssertion failure: View must be loaded before you call _saveOffsetDefaultForKey:withScrollView:"), 1u);
    screen->loadViewIfNeeded();
    // The view is loaded by now, so the two remaining failures are the missing key and the missing
    // scroll view, each logged once under its own text.
    screen->_loadOffsetDefaultForKey(std::nullopt, scroll.get());
    screen->_loadOffsetDefaultForKey("Key", nullptr);
    EXPECT_EQ(logged("Passed nil key to _loadOffsetDefaultForKey:withScrollView:"), 1u);
    EXPECT_EQ(logged("Passed nil scrollView to _loadOffsetDefaultForKey:withScrollView:"), 1u);
}

// Follows the empty view through hide, show, show and hide. The table's background view and its
// separator style change together: the separators go to 0 while the empty view is up and return to
// 1 afterwards.
TEST_F(PhoneBaseScreensTests, EmptyStateAnimatesOnceAndHidingUnshownDoesNothing) {
    launch();
    auto list = PHTableViewController::initWithStyle(UXTableViewStyle::Plain);
    list->setContentUnavailableViewTitle("No Recents");
    // Records are kept outside the list, so they are cleared here to count just the animations
    // that the next calls start.
    UXAnimationTesting::clearRecords();
    list->setContentUnavailableAnimated(false, true);
    EXPECT_TRUE(UXAnimationTesting::records().empty());
    list->setContentUnavailableAnimated(true, true);
    // The second show finds the view already up and adds no animation, which is why exactly one
    // record is expected below.
    list->setContentUnavailableAnimated(true, true);
    auto records = UXAnimationTesting::records();
    ASSERT_EQ(records.size(), 1u);
    // This is 0.3 in single precision widened to double. The comparison is exact, so writing 0.3
    // here would fail.
    EXPECT_EQ(records[0].duration, 0.30000001192092896);
    EXPECT_EQ(static_cast<uint64_t>(records[0].options), 4u);
    EXPECT_EQ(list->tableView()->backgroundView(), list->contentUnavailableView());
    EXPECT_EQ(list->contentUnavailableView()->title(), "No Recents");
    EXPECT_EQ(list->tableView()->metrics().separatorStyle, 0);
    // This form takes no animation flag. The view leaves the table's background but can still be
    // reached through the list, now hidden.
    list->setContentUnavailable(false);
    EXPECT_EQ(list->tableView()->backgroundView(), nullptr);
    EXPECT_TRUE(list->contentUnavailableView()->isHidden());
    EXPECT_EQ(list->tableView()->metrics().separatorStyle, 1);
}

// A reload asked for while the table is decelerating is remembered in needsReloadData() and
// carried out by a later reloadDataIfNeeded() once the table rests. Nothing in the test expects
// the end of the movement alone to trigger it.
TEST_F(PhoneBaseScreensTests, ReloadsWaitForTheTableToRest) {
    launch();
    auto list = PHTableViewController::initWithStyle(UXTableViewStyle::Plain);
    auto table = list->tableView();
    // Counts full reloads in the table's own update log, which shows that the table was really
    // told to reload and not just that the controller cleared its flag.
    auto reloads = [&] {
        return std::count_if(table->updates().begin(), table->updates().end(),
                             [](const UXTableViewUpdate& u) { return u.kind == UXTableViewUpdate::Kind::ReloadData; });
    };
    // The log may already hold reloads from setting up the list, so the later counts are taken
    // relative to this one.
    const auto before = reloads();
    table->_setDecelerating(true);
    list->reloadDataIfNeeded();
    EXPECT_TRUE(list->needsReloadData());
    EXPECT_EQ(reloads(), before);
    table->_setDecelerating(false);
    list->reloadDataIfNeeded();
    EXPECT_FALSE(list->needsReloadData());
    EXPECT_EQ(reloads(), before + 1) << "the table itself reloaded";
    list->reloadDataIfNeeded();
    EXPECT_EQ(reloads(), before + 1) << "once per need";

    bool ran = false;
    table->_setDecelerating(true);
    // While the table moves, the completion is not called, not even after the queue has been
    // drained. A caller must not count on it as a signal that always arrives.
    list->tableViewPerformReloadRowsAtIndexPathsWithRowAnimationCompletion(*table, {}, UXTableViewRowAnimation::None,
                                                                           [&] { ran = true; });
    runUntilIdle();
    EXPECT_FALSE(ran);
    table->_setDecelerating(false);
    list->tableViewPerformReloadRowsAtIndexPathsWithRowAnimationCompletion(*table, {}, UXTableViewRowAnimation::None,
                                                                           [&] { ran = true; });
    // The completion arrives on a later turn. Until then the list reports that it is reloading and
    // refuses another reload, so both checks must stand before runUntilIdle().
    EXPECT_TRUE(list->isReloadingData());
    EXPECT_FALSE(list->tableViewCanPerformReloadData(*table));
    runUntilIdle();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(list->isReloadingData());
}

TEST_F(PhoneBaseScreensTests, TheApplicationsMemoryWarningReachesEveryLiveList) {
    launch();
    const std::string line = "PHTableViewController received memory warning, purging variables that can be dynamically restored.";
    auto list = PHTableViewController::initWithStyle(UXTableViewStyle::Plain);
    // The warning is sent to the application and not to the list, so the log line proves that the
    // list listens by itself.
    UXApplication::sharedApplication()->_receiveMemoryWarning();
    EXPECT_EQ(logged(line), 1u);
    // This drops the test's reference, the last one if nothing else holds the list. The count
    // below is cumulative: staying at 1 means that the second warning added no line.
    list.reset();
    UXApplication::sharedApplication()->_receiveMemoryWarning();
    EXPECT_EQ(logged(line), 1u) << "a list that is gone hears nothing";
}

// The height is taken from the displayed cell's frame, 64 here, and serves as the estimate for
// that row. Two ways of forgetting it are tried, one per row: the end of display for the first and
// a committed delete for the second.
TEST_F(PhoneBaseScreensTests, RowHeightsAreCachedUntilTheRowLeavesOrIsDeleted) {
    launch();
    auto list = PHTableViewController::initWithStyle(UXTableViewStyle::Plain);
    auto table = list->tableView();
    auto cell = PHDoubleLineTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "x");
    cell->setFrame({0, 0, 320, 64});
    UXIndexPath first{0, 0}, second{0, 1};
    list->tableViewWillDisplayCellForRowAtIndexPath(*table, *cell, first);
    list->tableViewWillDisplayCellForRowAtIndexPath(*table, *cell, second);
    EXPECT_EQ(table->estimatedHeightForRowAtIndexPath(first), 64) << "the table asks its controller";
    list->tableViewDidEndDisplayingCellForRowAtIndexPath(*table, *cell, first);
    list->tableViewCommitEditingStyleForRowAtIndexPath(*table, UXTableViewCellEditingStyle::Delete, second);
    // An empty answer means that no estimate is known. The count below covers both rows, so it
    // also shows that the delete removed the second entry.
    EXPECT_FALSE(list->tableViewEstimatedHeightForRowAtIndexPath(*table, first));
    EXPECT_EQ(list->cachedRowHeightCount(), 0u);
}

TEST_F(PhoneBaseScreensTests, PrefetchCancellingMatchesTheOperationName) {
    launch();
    auto list = PHTableViewController::initWithStyle(UXTableViewStyle::Plain);
    auto& queue = list->dataSourcePrefetchingOperationQueue();
    // A suspended queue keeps both operations waiting. On a running queue they could finish before
    // the cancel call, and isCancelled() would then say nothing about the matching by name.
    queue->setSuspended(true);
    auto kept = KQOperation::blockOperationWithBlock([] {});
    auto cancelled = KQOperation::blockOperationWithBlock([] {});
    // The name built from the index path is the sole link between a row and its operation, so code
    // that queues a prefetch has to set it or the row cannot be cancelled. Cancelling {0, 2}
    // leaves {0, 1} alone.
    kept->setName(PHTableViewController::prefetchOperationName({0, 1}));
    cancelled->setName(PHTableViewController::prefetchOperationName({0, 2}));
    queue->addOperation(kept);
    queue->addOperation(cancelled);
    list->tableViewCancelPrefetchingForRowsAtIndexPaths(*list->tableView(), {{0, 2}});
    EXPECT_FALSE(kept->isCancelled());
    EXPECT_TRUE(cancelled->isCancelled());
    // Resumed so that the queue can empty before the list goes away at the end of the test.
    queue->setSuspended(false);
    runUntilIdle();
}

// The reuse identifier is the class name followed by "ReuseIdentifier", whatever identifier the
// initialiser was given, here "x".
TEST_F(PhoneBaseScreensTests, CellsNameTheirReuseIdentifierAndForeground) {
    auto cell = PHDoubleLineTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "x");
    EXPECT_EQ(cell->classReuseIdentifier(), "PHDoubleLineTableViewCellReuseIdentifier");
    EXPECT_EQ(cell->titleLabelFirstBaselineLayoutConstraintConstant(), 27);
    EXPECT_EQ(cell->subtitleLabel()->numberOfLines(), 2);
    auto red = UXColor::redColor();
    cell->setForegroundColor(red);
    EXPECT_EQ(cell->foregroundColor(), red);
    EXPECT_FALSE(cell->foregroundView()->isUserInteractionEnabled());
    // A clear colour counts as no foreground at all: the getter returns null afterwards and not
    // the clear colour, so callers must be ready for null.
    cell->setForegroundColor(UXColor::clearColor());
    EXPECT_EQ(cell->foregroundColor(), nullptr);
}

// A two-line cell with a root view whose fit is fixed, to see the cell's own fit.
class FixedRootCell : public PHDoubleLineTableViewCell {
    KQ_CLASS(FixedRootCell, PHDoubleLineTableViewCell)

public:
    static std::shared_ptr<FixedRootCell> init() {
        auto cell = std::shared_ptr<FixedRootCell>(new FixedRootCell());
        cell->_initPHTableViewCell(UXTableViewCellStyle::Default, "fixed");
        return cell;
    }
    // Remembers the size it was asked to fit, which is the value the cell computes and does not
    // expose. The member is mutable because sizeThatFits() is const.
    struct Root : UXView {
        GRSize sizeThatFits(GRSize size) const override {
            asked = size;
            return {size.width, 44};
        }
        mutable GRSize asked;
    };
    std::shared_ptr<Root> root;

protected:
    FixedRootCell() = default;
    std::shared_ptr<UXView> loadRootViewAndContentViews() override {
        // The base version still runs for the content views it makes, but its root is dropped and
        // replaced by the one with the fixed height of 44.
        PHDoubleLineTableViewCell::loadRootViewAndContentViews();
        root = std::make_shared<Root>();
        return root;
    }
};
KQ_REGISTER_CLASS(FixedRootCell)

TEST_F(PhoneBaseScreensTests, BaselineConstantsScaleWithTheTextSize) {
    auto app = UXApplication::sharedApplication();
    struct Case {
        const char* category;
        double body, subheadline;
    } cases[] = {{UXContentSizeCategoryLarge, 17, 15}, {UXContentSizeCategoryExtraExtraExtraLarge, 23, 21},
                 {UXContentSizeCategoryExtraSmall, 14, 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.category);
        // Set before the cells are made, so each round builds fresh cells whose fonts already have
        // the new size.
        app->_setPreferredContentSizeCategory(c.category);
        auto two = PHDoubleLineTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "x");
        auto one = PHSingleLineTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "x");
        double body = c.body / 17, sub = c.subheadline / 15;
        EXPECT_DOUBLE_EQ(two->titleLabelFirstBaselineLayoutConstraintConstant(), 27 * body);
        EXPECT_DOUBLE_EQ(two->subtitleLabelFirstBaselineLayoutConstraintConstant(), 20 * sub);
        // The distance below the subtitle scales with the body size and not with the subheadline
        // size: at the smallest size it is 13 * 14 / 17, about 10.7.
        EXPECT_DOUBLE_EQ(two->subtitleLabelLastBaselineLayoutConstraintConstant(), 13 * body);
        // The one-line form scales by its title's own font (bold body).
        EXPECT_DOUBLE_EQ(one->titleLabelFirstBaselineLayoutConstraintConstant(), 36 * body);
        EXPECT_DOUBLE_EQ(one->titleLabelLastBaselineLayoutConstraintConstant(), 24 * body);
        EXPECT_EQ(one->titleLabel()->numberOfLines(), 0);
    }
    // A title font without a text style keeps the fixed values.
    auto one = PHSingleLineTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "x");
    // The application is still at the extra small size from the last round, where 36 would scale
    // to about 29.6. Getting exactly 36 and 24 therefore shows that a font without a text style
    // switches scaling off.
    one->titleLabel()->setFont(UXFont::systemFontOfSize(30));
    EXPECT_EQ(one->titleLabelFirstBaselineLayoutConstraintConstant(), 36);
    EXPECT_EQ(one->titleLabelLastBaselineLayoutConstraintConstant(), 24);
}

// The baseline constants measure to the text's baseline, while a margin measures to the label's
// edge, so the ascender is taken off at the top. At the bottom the descender is added, and a
// negative one makes the margin smaller.
TEST_F(PhoneBaseScreensTests, RootMarginsComeFromBaselinesLessTheLabelsOffsets) {
    auto two = PHDoubleLineTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "x");
    auto m = two->rootViewLayoutMargins();
    EXPECT_DOUBLE_EQ(m.top, 27 - two->titleLabel()->font()->ascender());
    EXPECT_DOUBLE_EQ(m.bottom, 13 + two->subtitleLabel()->font()->descender());
    EXPECT_EQ(m.leading, 0);
    EXPECT_EQ(m.trailing, 0);
    // One line: the bottom margin is the title's.
    auto one = PHSingleLineTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "x");
    m = one->rootViewLayoutMargins();
    EXPECT_DOUBLE_EQ(m.top, 36 - one->titleLabel()->font()->ascender());
    EXPECT_DOUBLE_EQ(m.bottom, 24 + one->titleLabel()->font()->descender());
    // Compression resistance and hugging have the same priority of 1000 on this axis, so the
    // labels are held to the height of their text from both sides and the baseline sums above stay
    // true.
    for (const auto& label : {two->titleLabel(), two->subtitleLabel()}) {
        EXPECT_EQ(label->contentCompressionResistancePriorityForAxis(1), 1000);
        EXPECT_EQ(label->contentHuggingPriorityForAxis(1), 1000);
    }
}

TEST_F(PhoneBaseScreensTests, ATextSizeChangeRefitsFontsAndSeparator) {
    auto app = UXApplication::sharedApplication();
    auto cell = PHDoubleLineTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "x");
    cell->setSeparatorInset({1, 2, 3, 4});
    // The argument is the previous trait collection; the current category is read from the
    // application. Passing the current one as the previous makes the two equal, and the custom
    // inset survives.
    cell->traitCollectionDidChange(UXTraitCollection{.preferredContentSizeCategory = app->preferredContentSizeCategory()});
    EXPECT_EQ(cell->separatorInset(), (UXEdgeInsets{1, 2, 3, 4})) << "same category: nothing";
    // Copied into a string before the change, since the cell has to be told the old category after
    // the application has moved to the new one.
    std::string previous = app->preferredContentSizeCategory();
    app->_setPreferredContentSizeCategory(UXContentSizeCategoryExtraExtraExtraLarge);
    cell->traitCollectionDidChange(UXTraitCollection{.preferredContentSizeCategory = previous});
    // A real change throws away the inset that was set by hand, so a caller with its own inset has
    // to set it again after a text size change.
    EXPECT_EQ(cell->separatorInset(), UXEdgeInsets{});
    EXPECT_EQ(cell->titleLabel()->font()->pointSize(), 23);
    EXPECT_EQ(cell->subtitleLabel()->font()->pointSize(), 21);
}

// The label follows the accessibility setting without being laid out again or told of new traits,
// and it returns to the plain grey when the setting goes off. Turning it off also keeps the darker
// colours out of later tests.
TEST_F(PhoneBaseScreensTests, TwoLineSubtitleTakesTheHigherContrastGrey) {
    auto cell = PHDoubleLineTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "x");
    EXPECT_TRUE(cell->subtitleLabel()->textColor()->isEqual(*UXColor::systemGrayColor()));
    UXAccessibilityTesting::setDarkerSystemColorsEnabled(true);  // the setting's change alone
    auto darker = cell->accessibilityHigherContrastTintColorForColor(UXColor::systemGrayColor());
    EXPECT_FALSE(darker->isEqual(*UXColor::systemGrayColor()));
    EXPECT_TRUE(cell->subtitleLabel()->textColor()->isEqual(*darker));
    UXAccessibilityTesting::setDarkerSystemColorsEnabled(false);
    EXPECT_TRUE(cell->subtitleLabel()->textColor()->isEqual(*UXColor::systemGrayColor())) << "and back";
}

TEST_F(PhoneBaseScreensTests, CellsFitTheirRootWithinTheContentWidthPlusTheSeparator) {
    auto cell = FixedRootCell::init();
    cell->setFrame({{0, 0}, {320, 60}});
    // The layout pass gives the root the content view's bounds. It runs before the fits below,
    // which depend on the content width of 320.
    cell->layoutSubviews();
    EXPECT_EQ(cell->root->frame(), cell->contentView()->bounds());
    // The width passed on is min(500, 320) = 320, and the height is the root's 44 plus the
    // separator. The second fit gives min(200, 320) = 200.
    GRSize fitted = cell->sizeThatFits({500, 0});
    EXPECT_EQ(cell->root->asked.width, 320) << "the narrower of the asked width and the content's";
    EXPECT_EQ(fitted.height, 44 + PHTableViewCell::kSeparatorHeight);
    cell->sizeThatFits({200, 0});
    EXPECT_EQ(cell->root->asked.width, 200);
}

// The gradient runs over the view's full height, from y 0 to 20, and fades from alpha 0.4 to
// nothing. It is drawn in one operation, so a second drawing step would break the count below.
TEST_F(PhoneBaseScreensTests, GradientShadesFromTopToBottom) {
    auto view = PHStatusBarGradientView::initWithFrame({{0, 0}, {100, 20}});
    EXPECT_FALSE(view->isUserInteractionEnabled());
    // Marks the view as needing a drawing pass, so that displayIfNeeded() has something to do and
    // contents() gets filled.
    view->setNeedsDisplay();
    view->displayIfNeeded();
    ASSERT_TRUE(view->contents());
    const auto& ops = view->contents()->operations();
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].kind, UXDrawOperation::Kind::LinearGradient);
    EXPECT_EQ(ops[0].from.y, 0);
    EXPECT_EQ(ops[0].to.y, 20);
    EXPECT_DOUBLE_EQ(ops[0].color->alpha(), 0.4);
    EXPECT_DOUBLE_EQ(ops[0].endColor->alpha(), 0);
    EXPECT_DOUBLE_EQ(ops[0].color->red(), 0);
}

// The navigation controller answers as a tab on behalf of its first controller. If that controller
// is not a tab screen, rootController() is null and shouldSnapshot() falls back to false.
TEST_F(PhoneBaseScreensTests, NavigationStackForwardsToItsTabRoot) {
    launch();
    auto root = PhoneStandInTab::initWithTabViewType(PhoneTabViewTypeRecents);
    auto navigation = PhoneNavigationController::initWithLayoutNameBundle(std::nullopt, nullptr);
    navigation->setViewControllers({root});
    EXPECT_EQ(navigation->rootController(), root);
    EXPECT_EQ(navigation->tabViewType(), PhoneTabViewTypeRecents);
    navigation->handleURL(*KQURL::URLWithString("callwright-recents:"));
    ASSERT_EQ(root->calls.size(), 1u);
    auto plain = UXViewController::init();
    navigation->setViewControllers({plain});
    EXPECT_EQ(navigation->rootController(), nullptr);
    EXPECT_FALSE(navigation->shouldSnapshot());

    auto list = SnapshotScreen::init();
    navigation->setViewControllers({list});
    EXPECT_TRUE(navigation->shouldSnapshot()) << "the shown root's answer";
    list->answer = false;
    EXPECT_FALSE(navigation->shouldSnapshot());
    list->answer = true;
    navigation->pushViewControllerAnimated(UXViewController::init(), false);
    EXPECT_FALSE(navigation->shouldSnapshot()) << "a root under a pushed page is not pictured";
    // Preparation still reaches the root although a page lies over it and shouldSnapshot() has
    // just said no; the two calls are independent of each other.
    navigation->prepareForSnapshot();
    EXPECT_EQ(list->prepared, 1);
}

}  // namespace
