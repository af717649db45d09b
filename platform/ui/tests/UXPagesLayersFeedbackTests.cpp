/*
 * Exercises paging, layers, haptics, display links, text styles, application services and
 * collection views through their public calls and the state they leave behind. Each test starts
 * from a fresh fixture with a main screen of fixed size. Events are driven by hand: touches
 * through the test driver, frames through the feedback testing helper, and queued work through
 * runUntilIdle. Results are then read from journals, counters or the objects themselves, so the
 * order of driving, draining and checking matters.
 */
#include <cmath>
#include <numbers>

#include "platform/core/KQSessionSteps.h"
#include "platform/intl/KQLocale.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/tests/UXJournalPage.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXApplicationTesting.h"
#include "platform/ui/UXCollectionView.h"
#include "platform/core/KQException.h"
#include "platform/ui/UXFeedbackTesting.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXLayer.h"
#include "platform/ui/UXPageViewController.h"
#include "platform/ui/UXScreenTesting.h"
#include "platform/ui/UXTestDriver.h"

namespace {

// A book of two pages compared by pointer: it returns null before the first and after the second,
// which is how the controller learns that there is nothing more to turn to.
class Pages : public UXPageViewControllerDataSource, public UXPageViewControllerDelegate {
public:
    std::shared_ptr<UXViewController> pageViewControllerViewControllerBeforeViewController(
        UXPageViewController&, const std::shared_ptr<UXViewController>& page) override
    {
        return page == second ? first : nullptr;
    }
    std::shared_ptr<UXViewController> pageViewControllerViewControllerAfterViewController(
        UXPageViewController&, const std::shared_ptr<UXViewController>& page) override
    {
        return page == first ? second : nullptr;
    }
    void pageViewControllerDidFinishAnimatingPreviousViewControllersTransitionCompleted(
        UXPageViewController&, bool, const std::vector<std::shared_ptr<UXViewController>>& previous, bool completed) override
    {
        // Notes the page that was left. A turn that was not completed, or that reports anything
        // but one previous page, is noted as null, so it fails the comparison with the first page.
        finished.push_back(completed && previous.size() == 1 ? previous[0] : nullptr);
    }
    std::shared_ptr<UXViewController> first, second;
    std::vector<std::shared_ptr<UXViewController>> finished;
};

}  // namespace

class UXPagesLayersFeedbackTests : public KQTestEnvironment {
protected:
    void SetUp() override
    {
        KQTestEnvironment::SetUp();
        UXScreenTesting::configureMainScreen({375, 667}, 2);
    }
};

TEST_F(UXPagesLayersFeedbackTests, APageViewControllerTurnsOnSwipesAndTellsAppearance)
{
    std::vector<std::string> journal;
    auto pages = std::make_shared<Pages>();
    pages->first = UXJournalPage::make("one", &journal);
    pages->second = UXJournalPage::make("two", &journal);
    auto controller = UXPageViewController::initWithTransitionStyleNavigationOrientationOptions(
        UXPageViewControllerTransitionStyle::Scroll, UXPageViewControllerNavigationOrientation::Horizontal);
    controller->setDataSource(pages);
    controller->setDelegate(pages);
    controller->setViewControllersDirectionAnimatedCompletion({pages->first}, UXPageViewControllerNavigationDirection::Forward,
                                                             false);
    auto window = UXWindow::init();
    window->setRootViewController(controller);
    window->makeKeyAndVisible();
    EXPECT_EQ(journal, (std::vector<std::string>{"one will appear", "one did appear"}));

    // Dropping the messages of the first appearance leaves only those of the swipe for the next
    // comparison.
    journal.clear();
    // The finger travels 200 points to the left on a 375-point screen, more than half its width,
    // which turns to the following page.
    UXTestDriver::touchDown({300, 300});
    UXTestDriver::touchMove({200, 300});
    UXTestDriver::touchUp({100, 300});
    runUntilIdle();
    EXPECT_EQ(controller->viewControllers().front(), pages->second);
    EXPECT_EQ(journal, (std::vector<std::string>{"two will appear", "one will disappear", "one did disappear",
                                                 "two did appear"}));
    EXPECT_EQ(pages->finished, std::vector<std::shared_ptr<UXViewController>>{pages->first});
    // After the turn the old page has left the controller, and the new page's view is the first
    // subview.
    EXPECT_EQ(pages->first->parentViewController(), nullptr);
    EXPECT_EQ(controller->view()->subviews().front(), pages->second->view());

    UXTestDriver::touchDown({300, 300});  // nothing after the last page
    UXTestDriver::touchMove({200, 300});
    UXTestDriver::touchUp({100, 300});
    EXPECT_EQ(controller->viewControllers().front(), pages->second);
    EXPECT_EQ(pages->finished.size(), 1u);
}

TEST_F(UXPagesLayersFeedbackTests, APageControlDefersItsDisplayUntilAsked)
{
    auto control = UXPageControl::initWithFrame({0, 0, 80, 37});
    control->setNumberOfPages(2);
    control->setDefersCurrentPageDisplay(true);
    int changes = 0;
    control->addValueChangedAction([&](UXPageControl&) { ++changes; });
    auto window = UXWindow::init();
    window->addSubview(control);
    window->makeKeyAndVisible();
    // The control is 80 points wide, so x 70 lies in its right half and steps one page forward.
    // The value changes and the action fires at once, while the displayed page waits for
    // updateCurrentPageDisplay.
    UXTestDriver::tap({70, 10});
    EXPECT_EQ(control->currentPage(), 1);
    EXPECT_EQ(control->displayedPage(), 0);
    EXPECT_EQ(changes, 1);
    control->updateCurrentPageDisplay();
    EXPECT_EQ(control->displayedPage(), 1);
    UXTestDriver::tap({70, 10});  // already the last page
    EXPECT_EQ(changes, 1);
    // An index past the end is held to the last page: 7 becomes 1 with two pages.
    control->setCurrentPage(7);
    EXPECT_EQ(control->currentPage(), 1);
    EXPECT_EQ(control->sizeThatFits({}), (GRSize{32, 37}));
}

TEST_F(UXPagesLayersFeedbackTests, TransformsRotateAndTranslateAsRowVectors)
{
    auto r = UXTransform3D::makeRotation(std::numbers::pi / 2, 0, 0, 1);
    // (1, 0, 0) × R = (0, 1, 0): a quarter turn counter-clockwise about +z.
    EXPECT_NEAR(r.m[0][0], 0, 1e-15);
    EXPECT_NEAR(r.m[0][1], 1, 1e-15);
    EXPECT_NEAR(r.zRotation(), std::numbers::pi / 2, 1e-15);
    // A turn about -z is the opposite turn about +z, so 0.3 reads back as -0.3.
    EXPECT_NEAR(UXTransform3D::makeRotation(0.3, 0, 0, -1).zRotation(), -0.3, 1e-15);
    // The offset lands unrotated in the last row, so the move applies after the turn. Applied
    // before it, (5, -2) would have been turned into (2, 5).
    auto moved = r.translate(5, -2, 0);
    EXPECT_EQ(moved.m[3][0], 5);
    EXPECT_EQ(moved.m[3][1], -2);
    // An axis of zero length gives no direction to turn about; the result is the identity rather
    // than a matrix of NaNs.
    EXPECT_TRUE(UXTransform3D::makeRotation(1, 0, 0, 0).isIdentity());
}

TEST_F(UXPagesLayersFeedbackTests, LayersKeepTheirTreeAndGeometry)
{
    auto parent = UXLayer::layer();
    auto child = UXShapeLayer::layer();
    parent->addSublayer(child);
    child->setBounds({0, 0, 30, 60});
    // The position places the anchor point, here the middle of the top edge. The frame therefore
    // starts at x = 100 - 0.5 * 30 = 85 and y = 200 - 0 * 60 = 200.
    child->setAnchorPoint({0.5, 0});
    child->setPosition({100, 200});
    EXPECT_EQ(child->frame(), (GRRect{85, 200, 30, 60}));
    EXPECT_EQ(child->superlayer(), parent);
    EXPECT_EQ(child->presentationLayer(), nullptr);
    UXShapePath path;
    // The arc and the line count as one segment each; starting the path with an arc adds no
    // segment of its own.
    path.addArc({0, 0}, 10, 0, 1, true);
    path.addLineToPoint({5, 5});
    child->setPath(path);
    EXPECT_EQ(child->path()->segments().size(), 2u);
    child->removeFromSuperlayer();
    EXPECT_TRUE(parent->sublayers().empty());

    auto view = UXView::initWithFrame({10, 20, 40, 50});
    // A view hands out the same layer on every call here, and that layer's bounds start at zero
    // although the view's frame starts at (10, 20).
    EXPECT_EQ(view->layer(), view->layer());
    EXPECT_EQ(view->layer()->bounds(), (GRRect{0, 0, 40, 50}));

    UXTransaction::begin();
    // The flag lives only as long as the open transaction: it reads true inside and false again
    // after the commit.
    UXTransaction::setDisableActions(true);
    EXPECT_TRUE(UXTransaction::disableActions());
    UXTransaction::commit();
    EXPECT_FALSE(UXTransaction::disableActions());
    EXPECT_EQ(UXTransaction::committedCount(), 1);
}

TEST_F(UXPagesLayersFeedbackTests, TheEaseOutCurveRisesFastAndKeepsItsEnds)
{
    auto curve = UXMediaTimingFunction::easeOut();
    EXPECT_NEAR(curve.evaluate(0), 0, 1e-9);
    EXPECT_NEAR(curve.evaluate(1), 1, 1e-9);
    // Easing out runs ahead of linear progress early on, so a quarter of the time gives more than
    // a quarter of the way. The curve still rises, and an input below 0 is held to the start.
    EXPECT_GT(curve.evaluate(0.25), 0.25);
    EXPECT_LT(curve.evaluate(0.25), curve.evaluate(0.5));
    EXPECT_NEAR(curve.evaluate(-3), 0, 1e-9);
}

TEST_F(UXPagesLayersFeedbackTests, ImpactsAreJournalledAndCustomOnesPlayOnlyWhileActive)
{
    // A generator made from a style plays without activation. The custom one drops what comes
    // before its activation or after its deactivation, so four impacts leave two journal entries.
    UXImpactFeedbackGenerator::initWithStyle(UXImpactFeedbackStyle::Heavy)->impactOccurred();
    // The usage string becomes the name under which the custom impact is journalled.
    auto config = UXImpactFeedbackConfiguration::defaultConfiguration()->tweakedConfigurationForCallerUsage("detent");
    auto custom = UXImpactFeedbackGenerator::initWithConfigurationView(config, UXView::initWithFrame({}));
    custom->impactOccurredWithIntensity(0.5);
    bool activated = false;
    custom->activateWithCompletionBlock([&] { activated = true; });
    runUntilIdle();
    EXPECT_TRUE(activated);
    custom->impactOccurredWithIntensity(0.5);
    custom->deactivate();
    custom->impactOccurred();
    EXPECT_EQ(UXFeedbackTesting::impacts(), (std::vector<std::string>{"heavy 1", "detent 0.5"}));
}

TEST_F(UXPagesLayersFeedbackTests, NotificationHapticsPlayOnlyWhileActive)
{
    // Of the four notifications only the two between activation and deactivation are kept. No
    // completion block is passed here, and the generator plays without the queue being run first.
    auto generator = UXNotificationFeedbackGenerator::initWithView(UXView::initWithFrame({}));
    generator->notificationOccurred(UXNotificationFeedbackType::Success);
    generator->activateWithCompletionBlock();
    generator->notificationOccurred(UXNotificationFeedbackType::Success);
    generator->notificationOccurred(UXNotificationFeedbackType::Error);
    generator->deactivate();
    generator->notificationOccurred(UXNotificationFeedbackType::Warning);
    EXPECT_EQ(UXFeedbackTesting::impacts(), (std::vector<std::string>{"success notification", "error notification"}));
}

TEST_F(UXPagesLayersFeedbackTests, DisplayLinksFireOncePerFrameUntilInvalidated)
{
    std::vector<double> stamps;
    auto link = UXDisplayLink::displayLinkWithTarget([&](UXDisplayLink& l) { stamps.push_back(l.timestamp()); });
    UXFeedbackTesting::fireFrames(1);
    EXPECT_TRUE(stamps.empty());  // not on the run loop yet
    link->addToRunLoopForCommonModes();
    UXFeedbackTesting::fireFrames(3);
    ASSERT_EQ(stamps.size(), 3u);
    // Three stamps span two frame intervals, hence 2/60 of a second and not 3/60.
    EXPECT_NEAR(stamps[2] - stamps[0], 2.0 / 60, 1e-6);  // the virtual clock counts in nanoseconds
    link->invalidate();
    UXFeedbackTesting::fireFrames(2);
    EXPECT_EQ(stamps.size(), 3u);
    EXPECT_FALSE(link->isValid());
    // The session step named "frames" answers a bad count with an error text instead of throwing;
    // 2.5 fails because it is not whole.
    auto handler = KQSessionSteps::handlerFor("frames");
    ASSERT_TRUE(handler);
    EXPECT_EQ((*handler)(KQDictionary{{KQValue("count"), KQValue(2.5)}}),
              std::optional<std::string>("\"count\" must be a whole number from 1 to 36000"));
}

TEST_F(UXPagesLayersFeedbackTests, TextStylesScaleWithTheTextSize)
{
    auto app = UXApplication::sharedApplication();
    EXPECT_EQ(UXFont::preferredFontForTextStyle(UXFontTextStyleBody)->pointSize(), 17);
    // At the default text size a scaled value is unchanged. At the largest accessibility size the
    // same style turns 10 into 27, a factor of 2.7.
    EXPECT_EQ(UXFont::preferredFontForTextStyle(UXFontTextStyleTitle3)->_scaledValueForValue(10), 10);
    app->_setPreferredContentSizeCategory(UXContentSizeCategoryExtraSmall);
    EXPECT_EQ(UXFont::preferredFontForTextStyle(UXFontTextStyleBody)->pointSize(), 14);
    app->_setPreferredContentSizeCategory(UXContentSizeCategoryAccessibilityExtraExtraExtraLarge);
    // The font is asked for again after the category changes, so the test reads a font made for
    // the new size.
    auto title = UXFont::preferredFontForTextStyle(UXFontTextStyleTitle3);
    EXPECT_EQ(title->pointSize(), 54);
    EXPECT_EQ(title->_scaledValueForValue(10), 27);
    // A font of a fixed size belongs to no text style, so its values stay unscaled even at the
    // largest setting.
    EXPECT_EQ(UXFont::systemFontOfSize(40)->_scaledValueForValue(10), 10);
}

TEST_F(UXPagesLayersFeedbackTests, IdleTimerURLsAndDefaultsChanges)
{
    auto app = UXApplication::sharedApplication();
    app->setIdleTimerDisabled(true);
    EXPECT_TRUE(app->isIdleTimerDisabled());
    bool done = false;
    app->openURLOptionsCompletionHandler(*KQURL::URLWithString("maps:ll=1,2"), {}, [&](bool opened) { done = opened; });
    // The result of opening comes through the completion handler, so the queue is drained before
    // the flag is checked.
    runUntilIdle();
    EXPECT_TRUE(done);
    EXPECT_EQ(UXApplicationTesting::openedURLs(), std::vector<std::string>{"maps:ll=1,2"});

    int posts = 0;
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        KQUserDefaultsDidChangeNotification, nullptr, nullptr, [&](const KQNotification&) { ++posts; });
    KQUserDefaults::standardUserDefaults()->setObjectForKey(KQValue(1), "k");
    KQUserDefaults::standardUserDefaults()->removeObjectForKey("k");
    EXPECT_EQ(posts, 2);
    // The observer's block refers to the local counter, so it is removed before that counter goes
    // out of scope.
    KQNotificationCenter::defaultCenter().removeObserver(token);

    EXPECT_FALSE(KQLocale::localeWithIdentifier("en_US")->usesMetricSystem());
    EXPECT_TRUE(KQLocale::localeWithIdentifier("en_GB")->usesMetricSystem());
    EXPECT_TRUE(KQLocale::localeWithIdentifier("fr")->usesMetricSystem());
}

namespace {
// The model behind the collection view. Tests change the count directly, and must keep it in step
// with the insertions and deletions they announce.
class Items : public UXCollectionViewDataSource {
public:
    int64_t collectionViewNumberOfItemsInSection(UXCollectionView&, int64_t) override { return count; }
    std::shared_ptr<UXCollectionViewCell> collectionViewCellForItemAtIndexPath(UXCollectionView& view, UXIndexPath path) override
    {
        return view.dequeueReusableCellWithReuseIdentifierForIndexPath("cell", path);
    }
    int64_t count = 2;
};
}  // namespace

TEST_F(UXPagesLayersFeedbackTests, CollectionViewsReuseCellsAndCheckTheirBatches)
{
    auto items = std::make_shared<Items>();
    auto view = UXCollectionView::initWithFrame({0, 0, 100, 200});
    view->registerClassForCellWithReuseIdentifier(UXCollectionViewCell::kqClass(), "cell");
    view->setDataSource(items);
    view->layoutIfNeeded();
    ASSERT_EQ(view->visibleCells().size(), 2u);
    auto second = view->cellForItemAtIndexPath({0, 1});
    // Each cell fills the 100 x 200 view, so the second starts at x 100, right at the view's edge,
    // and still counts among the visible cells.
    EXPECT_EQ(second->frame(), (GRRect{100, 0, 100, 200}));
    std::optional<bool> finished;
    // The model changes before the batch is checked: 2 items plus 1 insertion must equal the 3 it
    // now reports.
    items->count = 3;
    view->performBatchUpdatesCompletion([&] { view->insertItemsAtIndexPaths({{0, 2}}); }, [&](bool f) { finished = f; });
    EXPECT_FALSE(finished);  // the next main-queue turn
    runUntilIdle();
    EXPECT_EQ(finished, true);
    EXPECT_EQ(view->numberOfItemsInSection(0), 3);
    view->layoutIfNeeded();
    bool reused = false;
    // Cells are compared by pointer, so this finds the earlier cell object itself and not just one
    // that looks alike.
    for (const auto& cell : view->visibleCells()) reused = reused || cell == second;
    EXPECT_TRUE(reused);
    UXView::performWithoutAnimation([&] {
        view->performBatchUpdatesCompletion([&] { view->moveItemAtIndexPathToIndexPath({0, 0}, {0, 2}); });
    });
    EXPECT_FALSE(view->_batches().back().animated);
    // The model claims 5 items while the view knows 3 and the batch deletes 1. Since 3 - 1 = 2 is
    // not 5, the batch must throw.
    items->count = 5;
    EXPECT_THROW(view->performBatchUpdatesCompletion([&] { view->deleteItemsAtIndexPaths({{0, 0}}); }), KQException);
    // Item 1 spans x 100 to 200 with its centre at 150. Taking off half the view's width gives an
    // offset of 100, which is also the origin of the bounds.
    view->scrollToItemAtIndexPathAtScrollPositionAnimated({0, 1}, UXCollectionViewScrollPosition::CenteredHorizontally, false);
    EXPECT_EQ(view->contentOffset(), (GRPoint{100, 0}));
    EXPECT_EQ(view->bounds().origin, (GRPoint{100, 0}));
}
