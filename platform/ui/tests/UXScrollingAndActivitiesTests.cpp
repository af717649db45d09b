// Scrolling a collection view by finger, fingers on its items, taps that need
// more fingers, images the toolkit carries or mirrors, and the user-activity store.

#include <gtest/gtest.h>

#include "platform/dispatch/KQQueue.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXCollectionView.h"
#include "platform/ui/UXControls.h"
#include "platform/ui/UXGestureRecognizer.h"
#include "platform/ui/UXScrollView.h"
#include "platform/ui/UXSession.h"
#include "platform/ui/UXScrollViewKeyboardDismiss.h"
#include "platform/ui/UXTestDriver.h"
#include "platform/ui/UXUserActivity.h"
#include "platform/core/KQSessionSteps.h"
#include "platform/ui/UXApplicationTesting.h"
#include "platform/ui/UXPerformanceTesting.h"
#include "platform/ui/UXTableView.h"
#include "platform/ui/UXTableViewScrolling.h"

namespace {

// Feeds the collection view three items and notes its scroll callbacks, as text in calls and as x
// positions in offsets, so that a test can compare their order. The casts to UXCollectionView are
// unchecked, so it may only be the scroll delegate of a collection view.
class Pages : public KQObject, public UXCollectionViewDataSource, public UXScrollViewDelegate {
    KQ_CLASS(Pages, KQObject)

public:
    static std::shared_ptr<Pages> make() { return std::shared_ptr<Pages>(new Pages()); }
    int64_t collectionViewNumberOfItemsInSection(UXCollectionView&, int64_t) override { return 3; }
    std::shared_ptr<UXCollectionViewCell> collectionViewCellForItemAtIndexPath(UXCollectionView& view, UXIndexPath path) override
    {
        // The identifier has to match the one SetUp registers, since the cell is dequeued by it.
        return view.dequeueReusableCellWithReuseIdentifierForIndexPath("cell", path);
    }
    void scrollViewWillBeginDragging(UXView& view) override
    {
        // Reads the flag during the callback, so "begin decelerating" means the finger came down
        // while the content was still moving on from an earlier drag.
        calls.push_back(std::string("begin") + (static_cast<UXCollectionView&>(view).isDecelerating() ? " decelerating" : ""));
    }
    void scrollViewDidScroll(UXView& view) override { offsets.push_back(static_cast<UXCollectionView&>(view).contentOffset().x); }
    void scrollViewWillEndDraggingWithVelocityTargetContentOffset(UXView&, GRPoint, GRPoint& target) override
    {
        // Logged before retarget is applied, so the text shows the landing point the view proposed
        // and not the one the delegate put in its place.
        calls.push_back("will end at " + std::to_string(int(target.x)));
        if (retarget) target = *retarget;
    }
    void scrollViewDidEndDraggingWillDecelerate(UXView&, bool decelerate) override
    {
        calls.push_back(decelerate ? "end decelerating" : "end");
    }
    void scrollViewDidEndDecelerating(UXView&) override { calls.push_back("stopped"); }
    void scrollViewDidEndScrollingAnimation(UXView&) override { calls.push_back("animation ended"); }

    std::vector<std::string> calls;
    std::vector<double> offsets;
    // While empty, the view's own landing point stands. Once set it applies to each later drag
    // until it is reset.
    std::optional<GRPoint> retarget;

protected:
    Pages() = default;
};

// Hears the fingers on a collection's items, as the delegate or the data source.
class Items : public KQObject, public UXCollectionViewDelegate {
    KQ_CLASS(Items, KQObject)

public:
    static std::shared_ptr<Items> make() { return std::shared_ptr<Items>(new Items()); }
    bool collectionViewShouldHighlightItemAtIndexPath(UXCollectionView&, UXIndexPath) override { return highlights; }
    void collectionViewDidHighlightItemAtIndexPath(UXCollectionView& view, UXIndexPath path) override
    {
        // Adds " shown" if the cell is already highlighted when the delegate is told. The cell is
        // used without a null check, so the item has to be on screen.
        calls.push_back("highlight " + std::to_string(path.item()) + (view.cellForItemAtIndexPath(path)->isHighlighted() ? " shown" : ""));
    }
    void collectionViewDidUnhighlightItemAtIndexPath(UXCollectionView&, UXIndexPath path) override
    {
        calls.push_back("unhighlight " + std::to_string(path.item()));
    }
    bool collectionViewShouldSelectItemAtIndexPath(UXCollectionView&, UXIndexPath) override { return selects; }
    void collectionViewDidSelectItemAtIndexPath(UXCollectionView&, UXIndexPath path) override
    {
        calls.push_back("select " + std::to_string(path.item()));
    }
    std::vector<std::string> calls;
    // The answers to the two should-questions. Both start as yes, so a tap runs through highlight,
    // unhighlight and select until a test turns one off.
    bool highlights = true, selects = true;

protected:
    Items() = default;
};

// A view under the collection that counts the touches passed on to it.
class TouchCounter : public UXView {
    KQ_CLASS(TouchCounter, UXView)

public:
    static std::shared_ptr<TouchCounter> make() { return std::shared_ptr<TouchCounter>(new TouchCounter()); }
    // Does not call the base class, so a touch that gets here goes no further up the chain. One
    // finished tap adds one.
    void touchesEndedWithEvent(const UXTouchSet&, const UXEvent*) override { ++ended; }
    int ended = 0;

protected:
    TouchCounter() = default;
};

class UXScrollingAndActivitiesTests : public KQTestEnvironment {
protected:
    void SetUp() override
    {
        KQTestEnvironment::SetUp();
        window_ = UXWindow::init();
        window_->makeKeyAndVisible();
        view_ = UXCollectionView::initWithFrame({0, 0, 300, 400});
        // Has to be done before the view asks for its first cell, because the data source dequeues
        // by this identifier.
        view_->registerClassForCellWithReuseIdentifier(UXCollectionViewCell::kqClass(), "cell");
        pages_ = Pages::make();
        view_->setDataSource(pages_);
        view_->setDelegate(pages_);
        (void)view_->panGestureRecognizer();
        window_->addSubview(view_);
    }

    // Drags one finger along y = 200 in window coordinates, by way of the midpoint: 250 to 190
    // moves to 220 and then to 190. With lift false the finger stays down, and the test has to
    // finish the touch itself with touchUp or touchCancel.
    void drag(double from, double to, bool lift = true)
    {
        UXTestDriver::touchDown({from, 200});
        UXTestDriver::touchMove({(from + to) / 2, 200});
        UXTestDriver::touchMove({to, 200});
        if (lift) UXTestDriver::touchUp({to, 200});
    }

    std::shared_ptr<UXWindow> window_;
    std::shared_ptr<UXCollectionView> view_;
    std::shared_ptr<Pages> pages_;
};

}  // namespace

KQ_REGISTER_CLASS(Pages)
KQ_REGISTER_CLASS(Items)
KQ_REGISTER_CLASS(TouchCounter)

TEST_F(UXScrollingAndActivitiesTests, PagingLandsOnThePageTheFingerMovedTowardsAndDecelerates)
{
    view_->setPagingEnabled(true);
    struct Case {
        // A page is as wide as the view, 300 points, and landing is the content offset expected at
        // rest. The content moves against the finger, so 250 to 190 takes the offset from 0 to 60
        // before the page is chosen.
        double from, to, landing;
    } cases[] = {
        {250, 220, 0},    // 30 points: back to the nearest page
        {250, 190, 300},  // 60 points: the next page
        {250, 10, 300},   // never more than one page from the start
    };
    for (const auto& c : cases) {
        // The previous case may have come to rest at 300, and the expected landings count from the
        // first page.
        view_->setContentOffset({0, 0});
        pages_->calls.clear();
        drag(c.from, c.to);
        // Straight after the lift the content is either on its way or already where it belongs;
        // the clock has not moved yet.
        EXPECT_TRUE(view_->isDecelerating() || view_->contentOffset().x == c.landing) << c.to;
        advance(1);
        EXPECT_EQ(view_->contentOffset().x, c.landing) << c.to;
        EXPECT_FALSE(view_->isDecelerating());
        // The landing point is offered to the delegate before it hears that the drag ended, and
        // "stopped" comes last, once the content rests.
        EXPECT_EQ(pages_->calls,
                  (std::vector<std::string>{"begin", "will end at " + std::to_string(int(c.landing)), "end decelerating", "stopped"}))
            << c.to;
    }
    // The delegate may move the landing point; past the first page the content follows at half speed.
    view_->setContentOffset({0, 0});
    // Two pages away, so this also shows that the delegate's choice is not held to the one-page
    // limit.
    pages_->retarget = GRPoint{600, 0};
    pages_->offsets.clear();
    drag(100, 140);
    // The second entry belongs to the second move: the finger is 40 points to the right, which
    // would be an offset of -40, and half of that is -20.
    EXPECT_EQ(pages_->offsets[1], -20);
    advance(1);
    EXPECT_EQ(view_->contentOffset().x, 600);
}

TEST_F(UXScrollingAndActivitiesTests, ANewDragStopsTheDecelerationAndACancelReturns)
{
    view_->setPagingEnabled(true);
    // A drag of 100 points, enough to set the view off towards the next page. No time is advanced,
    // so it is still moving when the next finger comes down.
    drag(250, 150);
    ASSERT_TRUE(view_->isDecelerating());
    pages_->calls.clear();
    // Taken in mid-deceleration, so the cancel below has to go back to where the second drag found
    // the content and not to the offset the finger had reached.
    const GRPoint start = view_->contentOffset();
    drag(250, 240, false);
    // The delegate hears of the drag while the deceleration flag is still set; by the time drag
    // returns, the flag is off.
    EXPECT_EQ(pages_->calls.front(), "begin decelerating");
    EXPECT_FALSE(view_->isDecelerating());
    EXPECT_TRUE(view_->isDragging());
    UXTestDriver::touchMove({100, 200});
    UXTestDriver::touchCancel();
    EXPECT_EQ(view_->contentOffset(), start);
    EXPECT_FALSE(view_->isDragging());
    // A plain "end" means that nothing decelerates after a cancel, unlike after a lift with paging
    // on.
    EXPECT_EQ(pages_->calls.back(), "end");

    // An animated offset change ends on the next turn.
    view_->setContentOffsetAnimated({300, 0}, true);
    // Running the queued work is enough for the animation to report its end; the test does not
    // advance the clock.
    runUntilIdle();
    EXPECT_EQ(pages_->calls.back(), "animation ended");
}

TEST_F(UXScrollingAndActivitiesTests, AFingerOnAnItemHighlightsItAndATapSelectsItThroughTheDelegate)
{
    auto under = TouchCounter::make();
    under->setFrame(window_->bounds());
    window_->addSubview(under);
    view_->removeFromSuperview();
    // Makes the counter the view that a touch reaches next when the collection does not keep it.
    under->addSubview(view_);
    auto items = Items::make();
    view_->setDelegate(items);
    // Lays the cells out before the finger lands. The checks below and the delegate's highlight
    // callback use the cell of item 0 without testing it for null.
    view_->layoutIfNeeded();

    UXTestDriver::touchDown({100, 100});
    EXPECT_TRUE(view_->cellForItemAtIndexPath(UXIndexPath::indexPathForItemInSection(0, 0))->isHighlighted());
    UXTestDriver::touchUp({100, 100});
    // The highlight comes with the finger and ends before the selection is told, so a delegate
    // sees the item unhighlighted first.
    EXPECT_EQ(items->calls, (std::vector<std::string>{"highlight 0 shown", "unhighlight 0", "select 0"}));
    EXPECT_FALSE(view_->cellForItemAtIndexPath(UXIndexPath::indexPathForItemInSection(0, 0))->isHighlighted());

    // A drag that starts on an item only ends its highlight, and still scrolls.
    items->calls.clear();
    drag(250, 150);
    // The scroll takes the touch over, so the highlight ends with no "select" after it.
    EXPECT_EQ(items->calls, (std::vector<std::string>{"highlight 0 shown", "unhighlight 0"}));
    EXPECT_GT(view_->contentOffset().x, 0);
    runUntilIdle();
    // Brings item 0 back under (100, 100) for the taps below.
    view_->setContentOffset({0, 0});

    // A refused highlight takes the tap with it; a refused selection leaves the highlight.
    struct Case {
        bool highlights, selects;
        std::vector<std::string> calls;
    };
    // In the first case no call is made at all, although selection is allowed. In the second the
    // highlight comes and goes and just the "select" is missing.
    const Case cases[] = {{false, true, {}}, {true, false, {"highlight 0 shown", "unhighlight 0"}}};
    for (const auto& c : cases) {
        items->calls.clear();
        items->highlights = c.highlights;
        items->selects = c.selects;
        UXTestDriver::tap({100, 100});
        EXPECT_EQ(items->calls, c.calls) << c.highlights;
        // Selecting from code asks the delegate as a tap does, so either refusal makes it return
        // false.
        EXPECT_FALSE(view_->_selectItem(UXIndexPath::indexPathForItemInSection(1, 0))) << c.highlights;
    }
    items->highlights = items->selects = true;
    // The section has items 0 to 2. Both answers were put back to yes above, so the missing item
    // is what makes this fail.
    EXPECT_FALSE(view_->_selectItem(UXIndexPath::indexPathForItemInSection(3, 0))) << "no such item";
    EXPECT_EQ(under->ended, 0) << "the collection kept every touch on its items";

    // Without a delegate that takes part the touch goes on to the view below.
    view_->setDelegate(pages_);
    // Pages hears scrolling but is not a UXCollectionViewDelegate, so there is nobody to tell of a
    // selection and it is refused.
    EXPECT_FALSE(view_->_selectItem(UXIndexPath::indexPathForItemInSection(1, 0)));
    UXTestDriver::tap({100, 100});
    EXPECT_EQ(under->ended, 1);
}

TEST_F(UXScrollingAndActivitiesTests, ATapThatNeedsTwoFingersIsNeverOneFingerTap)
{
    int taps = 0;
    auto tap = UXTapGestureRecognizer::initWithAction([&](UXGestureRecognizer&) { ++taps; });
    view_->addGestureRecognizer(tap);
    UXTestDriver::tap({100, 100});
    tap->setNumberOfTouchesRequired(2);
    UXTestDriver::tap({100, 100});
    // The one tap counted is the first, made while a single finger was enough. The second has one
    // finger where two are needed and adds nothing.
    EXPECT_EQ(taps, 1);
}

TEST_F(UXScrollingAndActivitiesTests, TheToolkitCarriesItsListIconAndMirrorsOnRequest)
{
    auto icon = UXImage::_toolkitImageNamed("UXButtonBarListIcon.png");
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(icon->bitmap(), nullptr);
    EXPECT_EQ(icon->size(), (GRSize{21, 15}));
    // A name with a path in front finds nothing, even though its last part is the name that worked
    // above.
    EXPECT_EQ(UXImage::_toolkitImageNamed("../UXButtonBarListIcon.png"), nullptr);
    EXPECT_FALSE(icon->flipsForRightToLeftLayoutDirection());
    auto mirrored = UXImage::imageFlippedForRightToLeftLayoutDirection(icon);
    EXPECT_TRUE(mirrored->flipsForRightToLeftLayoutDirection());
    // Mirroring is a mark on the image and not a redrawn picture: both images share the same
    // bitmap.
    EXPECT_EQ(mirrored->bitmap(), icon->bitmap());
}

TEST_F(UXScrollingAndActivitiesTests, TheActivityStoreKeepsTheCurrentOneAndDeletesByIdentifier)
{
    auto& store = UXUserActivityStore::sharedStore();
    auto a = std::make_shared<UXUserActivity>("type", KQDictionary{});
    a->persistentIdentifier = "a";
    auto b = std::make_shared<UXUserActivity>("type", KQDictionary{});
    b->persistentIdentifier = "b";
    store.becomeCurrent(a);
    store.becomeCurrent(b);
    store.invalidate(a);  // not current: b stays
    EXPECT_EQ(store.currentActivity(), b);
    store.invalidate(b);
    EXPECT_EQ(store.currentActivity(), nullptr);
    // Invalidating ends an activity's time as the current one but leaves it among the saved ones,
    // so both are still there.
    EXPECT_EQ(store.savedActivities().size(), 2u);
    bool done = false;
    // Becomes true only if the completion runs, and runs off the main queue. It writes to a local
    // by reference, so the queues are drained before the test goes on.
    store.deleteSavedUserActivitiesWithPersistentIdentifiers({"a"}, [&] { done = KQQueue::current() != KQQueue::main(); });
    runUntilIdle();
    EXPECT_TRUE(done);
    ASSERT_EQ(store.savedActivities().size(), 1u);
    EXPECT_EQ(store.savedActivities()[0], b);
    // The journal keeps the calls in the order they were made, including the invalidate of a,
    // which changed nothing about the current activity.
    EXPECT_EQ(store._journal(), (std::vector<std::string>{"current type a", "current type b", "invalidate type a",
                                                          "invalidate type b", "delete a"}));
}

namespace {
class RefusesTouches : public UXGestureRecognizerDelegate {
public:
    bool refuse = true;
    // Read afresh for each touch, so a test can flip refuse between two drags without setting the
    // delegate again.
    bool gestureRecognizerShouldReceiveTouch(const UXGestureRecognizer&, const UXTouch&) const override { return !refuse; }
};
}  // namespace

TEST_F(UXScrollingAndActivitiesTests, OwnersRestrictCancelAndFailRecognisers)
{
    // The state as a number each time the action runs. In the checks below a pan that reaches its
    // lift gives 1, 2, 3 and a cancelled one gives 1, 2, 4.
    std::vector<int> states;
    auto horizontal = UXPanGestureRecognizer::initWithAction([&](UXGestureRecognizer& r) { states.push_back(int(r.state())); });
    horizontal->setAxis(UXPanGestureRecognizer::Axis::Horizontal);
    view_->addGestureRecognizer(horizontal);
    drag(150, 150 + 5, false);  // too short to tell
    // From the start at (150, 200) this is 10 points across and 60 down. Failing does not run the
    // action, so states stays empty.
    UXTestDriver::touchMove({160, 260});  // mostly down: a horizontal pan fails
    UXTestDriver::touchUp({160, 260});
    EXPECT_TRUE(states.empty());

    auto refusing = std::make_shared<RefusesTouches>();
    horizontal->setDelegate(refusing);
    drag(100, 200);
    EXPECT_TRUE(states.empty());
    refusing->refuse = false;
    drag(100, 200);
    // One entry for each event after the touch down: the move to 150 begins the pan, the move to
    // 200 changes it and the lift ends it.
    EXPECT_EQ(states, (std::vector<int>{1, 2, 3}));

    // Switched off during a pan it cancels; an owner's cancel reports Cancelled once.
    states.clear();
    drag(100, 200, false);
    // The finger is still down from the drag above. Switching off reports the 4 at once or with
    // the next touch, and the move and lift that follow add no further entry.
    horizontal->setEnabled(false);
    UXTestDriver::touchMove({220, 200});
    UXTestDriver::touchUp({220, 200});
    EXPECT_EQ(states, (std::vector<int>{1, 2, 4}));
    horizontal->setEnabled(true);
    states.clear();
    drag(100, 200, false);
    // The recogniser stays enabled this time, yet the rest of the same touch is ignored just as it
    // was above.
    horizontal->cancel();
    UXTestDriver::touchMove({220, 200});
    UXTestDriver::touchUp({220, 200});
    EXPECT_EQ(states, (std::vector<int>{1, 2, 4}));

    // A failed long press calls nothing more for that touch.
    int presses = 0;
    auto press = UXLongPressGestureRecognizer::initWithAction([&](UXGestureRecognizer& r) {
        ++presses;
        // Called from inside the action itself. The count stays at 1, so neither this call nor the
        // later lift runs the action again.
        r.fail();
    });
    view_->addGestureRecognizer(press);
    UXTestDriver::touchDown({50, 50});
    advance(1);
    UXTestDriver::touchUp({50, 50});
    EXPECT_EQ(presses, 1);
}

TEST_F(UXScrollingAndActivitiesTests, ADragDismissesTheKeyboardOnlyInTheOnDragMode)
{
    auto scroll = UXScrollView::initWithFrame({0, 0, 300, 400});
    window_->addSubview(scroll);
    auto field = UXTextField::init();
    // Covers the top 30 points, so the drags at y = 200 miss the field and land on the scroll
    // view, which was added over the collection view with the same frame.
    field->setFrame({0, 0, 100, 30});
    window_->addSubview(field);
    EXPECT_EQ(keyboardDismissMode(*scroll), UXScrollViewKeyboardDismissMode::None);
    struct Case {
        UXScrollViewKeyboardDismissMode mode;
        bool stillEditing;
    } cases[] = {
        {UXScrollViewKeyboardDismissMode::None, true},
        {UXScrollViewKeyboardDismissMode::Interactive, true},
        {UXScrollViewKeyboardDismissMode::OnDrag, false},
    };
    for (const auto& c : cases) {
        setKeyboardDismissMode(*scroll, c.mode);
        EXPECT_EQ(keyboardDismissMode(*scroll), c.mode);
        // Each round has to start with the field editing, because the round before ended by
        // resigning it.
        ASSERT_TRUE(field->becomeFirstResponder());
        drag(250, 150);
        EXPECT_EQ(field->isFirstResponder(), c.stillEditing) << static_cast<int>(c.mode);
        field->resignFirstResponder();
    }

    // A mode belongs to its view: one made later starts with none.
    scroll->removeFromSuperview();
    // The window has let go of the view and this drops the test's own reference. A view made
    // afterwards may get the same address, so a mode remembered by address alone would turn up on
    // it.
    scroll.reset();
    auto later = UXScrollView::initWithFrame({0, 0, 300, 400});
    EXPECT_EQ(keyboardDismissMode(*later), UXScrollViewKeyboardDismissMode::None);
}

namespace {

// Ten rows of 44 points under a 200-point table: 240 points to scroll.
class TenRows : public KQObject, public UXTableViewDataSource, public UXTableViewDelegate, public UXTableViewScrollObserver {
    KQ_CLASS(TenRows, KQObject)

public:
    static std::shared_ptr<TenRows> make() { return std::shared_ptr<TenRows>(new TenRows()); }
    int64_t tableViewNumberOfRowsInSection(UXTableView&, int64_t) override { return 10; }
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView&, UXIndexPath) override
    {
        return UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "row");
    }
    std::optional<double> tableViewHeightForRowAtIndexPath(UXTableView&, UXIndexPath) override { return 44; }
    // Notes the vertical offset on each report, so a test can follow the table step by step.
    void scrollViewDidScroll(UXTableView& table) override { offsets.push_back(table.contentOffset().y); }
    std::vector<double> offsets;

protected:
    TenRows() = default;
};

TEST_F(UXScrollingAndActivitiesTests, AScrollTestScrollsATableToItsEndAndBackTellingEachOffsetAndReportsItsTime)
{
    auto rows = TenRows::make();
    auto table = UXTableView::initWithFrameStyle({0, 0, 300, 200}, UXTableViewStyle::Plain);
    table->setDataSource(rows);
    table->setDelegate(rows);
    window_->addSubview(table);
    table->reloadData();
    // The list of harness calls may already hold entries, so the test looks for one more than
    // before and not for a fixed number.
    const size_t calls = UXApplicationTesting::harnessCalls().size();
    UXPerformScrollTest(*table, "rows", 7, 100);
    // The end is at 10 * 44 - 200 = 240, so the third step is cut from 300 to 240. The direction
    // then turns: 140, 40, and 0 where -60 would have been, and the seventh step goes down again
    // to 100.
    EXPECT_EQ(rows->offsets, (std::vector<double>{100, 200, 240, 140, 40, 0, 100})) << "down to the end, back up, down again";
    const auto harness = UXApplicationTesting::harnessCalls();
    ASSERT_EQ(harness.size(), calls + 1);
    EXPECT_EQ(harness.back(), "scroll rows iterations=7 delta=100");
    const std::string reported = KQSessionSteps::notedReportLines();
    // The text is matched up to "ms=" because the time itself differs from run to run.
    EXPECT_NE(reported.find("scroll tests=rows steps=7 ms="), std::string::npos) << reported;
    EXPECT_TRUE(log().contains("Scroll test rows: 7 steps of 100 points in "));

    // A view that scrolls itself takes each step.
    std::vector<double> steps;
    auto plain = UXView::initWithFrame({0, 0, 10, 10});
    UXPerformScrollTestWithSteps(*plain, "chart", 3, 30, [&steps](double delta) { steps.push_back(delta); });
    // With a step function there is no offset or end to read, so the direction does not turn: each
    // of the three iterations passes the same delta.
    EXPECT_EQ(steps, (std::vector<double>{30, 30, 30}));
}

}  // namespace

namespace {

// What a scroll view's delegate hears, in order.
class Heard : public KQObject, public UXScrollViewDelegate {
    KQ_CLASS(Heard, KQObject)

public:
    static std::shared_ptr<Heard> make() { return std::shared_ptr<Heard>(new Heard()); }
    void scrollViewWillBeginDragging(UXView&) override { calls.push_back("begin"); }
    // The cast is unchecked, so this delegate may only be given to a UXScrollView.
    void scrollViewDidScroll(UXView& view) override { offsets.push_back(static_cast<UXScrollView&>(view).contentOffset().x); }
    void scrollViewWillEndDraggingWithVelocityTargetContentOffset(UXView&, GRPoint, GRPoint& target) override
    {
        // Reads the landing point and leaves it as it is, so the view lands where it chose to.
        calls.push_back("will end at " + std::to_string(int(target.x)));
    }
    void scrollViewDidEndDraggingWillDecelerate(UXView&, bool decelerate) override { calls.push_back(decelerate ? "end decelerating" : "end"); }
    void scrollViewWillBeginDecelerating(UXView&) override { calls.push_back("decelerates"); }
    void scrollViewDidEndDecelerating(UXView&) override { calls.push_back("stopped"); }
    std::vector<std::string> calls;
    std::vector<double> offsets;

protected:
    Heard() = default;
};

}  // namespace

KQ_REGISTER_CLASS(Heard)

TEST_F(UXScrollingAndActivitiesTests, AScrollViewsPanMovesItsOffsetPagesAndDeceleratesAsACollectionViewsDoes)
{
    // Three pages side by side, the scroll view hidden inside another view that carries its pan (as a strip of rings does).
    auto holder = UXView::initWithFrame({0, 0, 300, 100});
    auto scroll = UXScrollView::initWithFrame({0, 0, 300, 100});
    // Hit testing passes over hidden views, so the touches land on the holder. They still scroll
    // because the holder carries the scroll view's pan recogniser.
    scroll->setHidden(true);
    scroll->setPagingEnabled(true);
    scroll->setContentSize({900, 100});
    scroll->setContentOffset({300, 0});
    auto heard = Heard::make();
    scroll->setDelegate(heard);
    holder->addSubview(scroll);
    holder->addGestureRecognizer(scroll->panGestureRecognizer());
    view_->removeFromSuperview();
    window_->addSubview(holder);
    struct Case {
        // The offset is not reset between cases, so each starts where the last one landed: 300,
        // 600, 300, 300, 0. Changing one landing or the order changes the start of the next.
        double from, to, landing;
    } cases[] = {
        {250, 190, 600},  // 60 points leftwards: the next page
        {100, 170, 300},  // 70 points rightwards: the page before
        {200, 180, 300},  // 20 points: back onto its page
        {100, 290, 0},    // at most one page, and not past the first
        {100, 250, 0},    // pulled past the first page, it follows at half speed and comes back
    };
    for (const auto& c : cases) {
        heard->calls.clear();
        heard->offsets.clear();
        const double start = scroll->contentOffset().x;
        // Written out here because the drag helper works at y = 200, below the holder's 100
        // points.
        UXTestDriver::touchDown({c.from, 50});
        UXTestDriver::touchMove({(c.from + c.to) / 2, 50});
        UXTestDriver::touchMove({c.to, 50});
        EXPECT_TRUE(scroll->isDragging());
        // Where the content would be if it followed the finger exactly. In the fourth case that is
        // 300 - 190 = 110, taken as it is; in the last it is 0 - 150 = -150, shown as -75.
        const double dragged = start - (c.to - c.from);
        EXPECT_EQ(heard->offsets.back(), dragged >= 0 ? dragged : dragged / 2) << c.to << ": the content follows the finger";
        UXTestDriver::touchUp({c.to, 50});
        EXPECT_FALSE(scroll->isDragging());
        advance(1);
        EXPECT_EQ(scroll->contentOffset().x, c.landing) << c.to;
        EXPECT_EQ(heard->offsets.back(), c.landing) << c.to;
        EXPECT_FALSE(scroll->isDecelerating());
        const std::string end = "will end at " + std::to_string(int(c.landing));
        // The same list holds for each case, also for the short drag that goes back to its own
        // page: the delegate hears of a deceleration whichever page is chosen.
        EXPECT_EQ(heard->calls, (std::vector<std::string>{"begin", end, "end decelerating", "decelerates", "stopped"})) << c.to;
    }
    // Switched off, a drag moves nothing.
    scroll->setScrollEnabled(false);
    heard->offsets.clear();
    UXTestDriver::touchDown({250, 50});
    UXTestDriver::touchMove({150, 50});
    UXTestDriver::touchUp({150, 50});
    advance(1);
    // The last case left the view at 0, and the 100 points dragged here would have been enough to
    // turn the page.
    EXPECT_EQ(scroll->contentOffset().x, 0);
    EXPECT_TRUE(heard->offsets.empty());
}

namespace {

// A plain view whose point is its class name, by which the session steps below look it up.
class DragHolder : public UXView {
    KQ_CLASS(DragHolder, UXView)

public:
    static std::shared_ptr<DragHolder> make(GRRect frame)
    {
        auto made = std::shared_ptr<DragHolder>(new DragHolder());
        made->_initWithFrame(frame);
        return made;
    }

protected:
    DragHolder() = default;
};

}  // namespace

KQ_REGISTER_CLASS(DragHolder)

TEST_F(UXScrollingAndActivitiesTests, ASessionsDragStepSwipesTheFrontmostViewOfItsClassWhereverItLies)
{
    auto holder = DragHolder::make({0, 300, 300, 100});
    auto scroll = UXScrollView::initWithFrame({0, 0, 300, 100});
    scroll->setPagingEnabled(true);
    scroll->setContentSize({900, 100});
    holder->addSubview(scroll);
    holder->addGestureRecognizer(scroll->panGestureRecognizer());
    window_->addSubview(holder);
    // The step works out the finger's path from the view it finds, so no window point is given. 80
    // points leftwards is enough to turn a 300-point page, and the second step gives the
    // deceleration time to finish.
    auto outcome = UXSession::play(R"([{"step": "drag", "class": "DragHolder", "dx": -80}, {"step": "advance", "seconds": 1}])");
    ASSERT_TRUE(outcome.succeeded) << outcome.error;
    EXPECT_EQ(scroll->contentOffset().x, 300) << "a page on";
    // A class that no view has, a distance greater than the view's 300 points, a distance that is
    // no number and a step without a class: each has to come back as a failed outcome.
    for (const char* bad : {R"([{"step": "drag", "class": "NoSuchView", "dx": 10}])", R"([{"step": "drag", "class": "DragHolder", "dx": 400}])",
                            R"([{"step": "drag", "class": "DragHolder", "dx": "far"}])", R"([{"step": "drag"}])"})
        EXPECT_FALSE(UXSession::play(bad).succeeded) << bad;
}

namespace {

// Twenty rows of 44 points; what the table's delegate hears of rows leaving and drags coming to rest.
class Leaving : public KQObject, public UXTableViewDataSource, public UXTableViewDelegate {
    KQ_CLASS(Leaving, KQObject)

public:
    static std::shared_ptr<Leaving> make() { return std::shared_ptr<Leaving>(new Leaving()); }
    int64_t tableViewNumberOfRowsInSection(UXTableView&, int64_t) override { return 20; }
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView&, UXIndexPath) override
    {
        return UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "row");
    }
    std::optional<double> tableViewHeightForRowAtIndexPath(UXTableView&, UXIndexPath) override { return 44; }
    void tableViewDidEndDisplayingCellForRowAtIndexPath(UXTableView&, UXTableViewCell&, UXIndexPath path) override
    {
        // Keeps the row alone, which is enough for a table whose rows are compared within one
        // section.
        ended.push_back(path.row);
    }
    // Notes where the table rests and not just that it does; an empty list means no deceleration
    // was reported.
    void scrollViewDidEndDecelerating(UXTableView& table) override { rested.push_back(table.contentOffset().y); }
    std::vector<int64_t> ended;
    std::vector<double> rested;

protected:
    Leaving() = default;
};

}  // namespace

KQ_REGISTER_CLASS(Leaving)

TEST_F(UXScrollingAndActivitiesTests, ATableTellsItsDelegateOfRowsThatStopShowingAndOfADragComingToRest)
{
    auto rows = Leaving::make();
    auto table = UXTableView::initWithFrameStyle({0, 0, 300, 200}, UXTableViewStyle::Plain);
    // Rows can only stop showing if the table lays out the visible ones alone, which is what this
    // test is about.
    table->setLaysOutVisibleRowsOnly(true);
    // Rows from the table's top edge, not below the status bar's part of the window's safe area.
    table->setContentInsetAdjustmentBehavior(UXScrollViewContentInsetAdjustmentBehavior::Never);
    table->setDataSource(rows);
    table->setDelegate(rows);
    (void)table->panGestureRecognizer();
    view_->removeFromSuperview();
    window_->addSubview(table);
    table->reloadData();
    // Puts the first rows on display before the finger moves, so that there are rows whose display
    // can end.
    table->_layoutVisibleRows();
    // A finger drags the rows up by 100 points: rows 0 and 1 (0 to 88) leave the screen.
    UXTestDriver::touchDown({150, 150});
    UXTestDriver::touchMove({150, 100});
    UXTestDriver::touchMove({150, 50});
    UXTestDriver::touchUp({150, 50});
    advance(1);
    EXPECT_EQ(table->contentOffset().y, 100);
    // At an offset of 100 row 2, from 88 to 132, is still partly visible, so it must not be in the
    // list.
    EXPECT_EQ(rows->ended, (std::vector<int64_t>{0, 1}));
    EXPECT_TRUE(rows->rested.empty()) << "lifted where it was, the table does not decelerate";
    // Pulled down past its top, it comes back to rest there and says so.
    rows->ended.clear();
    UXTestDriver::touchDown({150, 20});
    UXTestDriver::touchMove({150, 100});
    // The finger has gone 160 points down from an offset of 100, which is 60 points past the top,
    // so the lift has to bring the table back to 0.
    UXTestDriver::touchMove({150, 180});
    UXTestDriver::touchUp({150, 180});
    advance(1);
    EXPECT_EQ(table->contentOffset().y, 0);
    EXPECT_EQ(rows->rested, (std::vector<double>{0}));
    // A reload ends the display of every row shown (0 to 4 at the top).
    rows->ended.clear();
    // At an offset of 100 rows 5 and 6 were visible and left again on the way back to the top, so
    // the list is emptied first to hold the reload's rows alone.
    table->reloadData();
    // 200 points show four whole rows and part of a fifth, row 4 from 176 to 220, which counts as
    // shown.
    EXPECT_EQ(rows->ended, (std::vector<int64_t>{0, 1, 2, 3, 4}));
}

TEST_F(UXScrollingAndActivitiesTests, ATextFieldShrinksItsTextToItsWidthNotBelowItsMinimumFontSize)
{
    auto field = UXTextField::init();
    field->setFrame({0, 0, 100, 44});
    field->setFont(UXFont::systemFontOfSize(36));
    // Thirteen digits at 36 points need about 268 points: at 100 points' width, about 13.4 points fit.
    const double needed = UXFont::systemFontOfSize(36)->widthOfText("1234567890123");
    struct Case {
        // The size is the font's own times width over needed width, held between the minimum and
        // the font's own size. 36 * 100 / 268 is about 13.4, which a minimum of 25 raises to 25. A
        // minimum of 40 does not enlarge the text beyond 36, nor does a short text that fits.
        bool adjusts;
        double minimum;
        std::string text;
        double drawn;
    } cases[] = {
        {false, 25, "1234567890123", 36},
        {true, 0, "1234", 36},
        {true, 0, "1234567890123", 36 * 100 / needed},
        {true, 25, "1234567890123", 25},
        {true, 40, "1234567890123", 36},
    };
    for (const auto& c : cases) {
        // The cases share one field, so all three settings are given anew each time and none is
        // left over from the case before.
        field->setAdjustsFontSizeToFitWidth(c.adjusts);
        field->setMinimumFontSize(c.minimum);
        field->setText(c.text);
        EXPECT_DOUBLE_EQ(field->_drawnFont()->pointSize(), c.drawn) << c.text << " min " << c.minimum;
        // The picture draws it in that font.
        UXGraphicsContext context({100, 44}, false, 1);
        field->_drawAppearanceInContext(context);
        ASSERT_FALSE(context.operations().empty());
        // Takes the text to be the last thing drawn and reads the font at its first character. The
        // assertion above keeps back() from being called on an empty list.
        EXPECT_DOUBLE_EQ(context.operations().back().text->attributesAtIndex(0).font->pointSize(), c.drawn) << c.text;
    }
}
