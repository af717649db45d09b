// The card list in a window of its own: display modes, key line, clock,
// background style, insets, the add button and swipe-to-delete.

#include <gtest/gtest.h>

#include "platform/core/KQSessionSteps.h"
#include "platform/kits/weather/WeatherServices.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXAnimationTesting.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXScreenTesting.h"
#include "platform/ui/UXTestDriver.h"
#include "weather/citypage/YBWeatherCityView.h"
#include "weather/shell/YBCardCollectionViewController.h"
#include "weather/shell/YBPageCollectionViewController.h"

namespace {

// The root controller of the test window and the parent of the list. Its status bar answer is a
// plain field, so a test can change it while the list is on screen.
class Host : public UXViewController {
    KQ_CLASS(Host, UXViewController)

public:
    static std::shared_ptr<Host> make()
    {
        auto host = std::shared_ptr<Host>(new Host());
        host->_initWithLayoutNameBundle(std::nullopt, nullptr);
        return host;
    }
    bool prefersStatusBarHidden() const override { return statusBarHidden; }
    bool statusBarHidden = false;

protected:
    Host() = default;
};

// Answers the list's questions about a running transition from two fields that a test sets
// directly. Mode 0 with no pivot, the default, means that no transition runs.
class Transition : public YBCollectionViewCellTransitionDelegate {
public:
    uint64_t mode = 0;
    std::optional<UXIndexPath> pivot;
    uint64_t transitionModeForCollectionViewController(YBAbstractCollectionViewController&) override { return mode; }
    std::optional<UXIndexPath> transitionPivotIndexPathForCollectionViewController(YBAbstractCollectionViewController&) override
    {
        return pivot;
    }
    void collectionViewControllerConfigureTransitionLayoutForCellIndexPath(YBAbstractCollectionViewController&,
                                                                          YBWeatherCollectionViewCell&, UXIndexPath) override
    {
    }
};

// The container's side: records every request and removes a deleted city inside the batch.
class Container : public YBCardCollectionViewControllerDelegate {
public:
    // One entry per request, in order of arrival, such as "show 2" or "exchange 1 2". Tests
    // compare the whole list, so an extra or a missing call fails too.
    std::vector<std::string> calls;
    // Weak, so that the recorder does not keep the list alive.
    std::weak_ptr<YBCardCollectionViewController> cards;
    // Copied during the delete call, because the layout's value belongs to the running deletion.
    std::optional<UXIndexPath> deleteIndexPathSeen;
    void cardCollectionViewControllerShowCityAtIndex(YBCardCollectionViewController&, int64_t index) override
    {
        calls.push_back("show " + std::to_string(index));
    }
    void cardCollectionViewControllerShowCityAtIndexAnimated(YBCardCollectionViewController&, int64_t index, bool animated) override
    {
        // An unanimated request reads the same as one through the call without the flag.
        calls.push_back("show " + std::to_string(index) + (animated ? " animated" : ""));
    }
    void cardCollectionViewControllerShowCityPickerAnimated(YBCardCollectionViewController&, bool) override
    {
        calls.push_back("picker");
    }
    // Off, an exchange is only logged and the cities keep their order. On, the list really
    // changes, for tests that check the resulting order.
    bool applyExchanges = false;
    // The controller each exchange, finished reorder and delete named.
    std::vector<const YBCardCollectionViewController*> senders;
    void cardCollectionViewControllerExchangeCityAtIndexWithCityAtIndex(YBCardCollectionViewController& from, int64_t a,
                                                                        int64_t b) override
    {
        senders.push_back(&from);
        calls.push_back("exchange " + std::to_string(a) + " " + std::to_string(b));
        if (!applyExchanges) return;
        // As the container does: the list swaps and the collection view moves the item.
        auto list = cards.lock();
        CityList cities = list->cities();
        std::swap(cities[size_t(a)], cities[size_t(b)]);
        // The cities and the item move change within one batch, so that the collection view finds
        // data that agrees with its items.
        list->collectionView()->performBatchUpdatesCompletion([&] {
            list->setCities(cities);
            list->collectionView()->moveItemAtIndexPathToIndexPath({0, a}, {0, b});
        });
    }
    void cardCollectionViewControllerDidFinishReorder(YBCardCollectionViewController& from) override
    {
        senders.push_back(&from);
        calls.push_back("finish");
    }
    void cardCollectionViewControllerDeleteCityAtIndex(YBCardCollectionViewController& from, int64_t index) override
    {
        senders.push_back(&from);
        calls.push_back("delete " + std::to_string(index));
        auto list = cards.lock();
        // Read before the list changes below, to show what the layout holds at the moment the
        // delegate is asked.
        deleteIndexPathSeen = list->cardLayout()->deleteIndexPath();
        CityList cities = list->cities();
        // The city goes before its item, so that the count already fits when the collection view
        // drops the cell. The index must lie inside the list.
        cities.erase(cities.begin() + index);
        list->setCities(cities);
        list->collectionView()->deleteItemsAtIndexPaths({{0, index}});
    }
    void cardCollectionViewControllerPreviewDidDismiss() override { calls.push_back("dismissed"); }
};

CityList makeCities(int count)
{
    CityList cities;
    for (int i = 0; i < count; ++i) {
        // The letter wraps after 26 but the number does not: "A0", "B1", … "Z25", "A26". Names
        // therefore stay distinct in long lists. Identifiers count from 1.
        auto city = City::initWithNameLatitudeLongitude(std::string(1, char('A' + i % 26)) + std::to_string(i), 10 + i, 20);
        city->setLocationID(std::to_string(i + 1));
        cities.push_back(city);
    }
    return cities;
}

class YBCardCollectionViewControllerTests : public KQTestEnvironment {
protected:
    void SetUp() override
    {
        KQTestEnvironment::SetUp();
        UXScreenTesting::configureMainScreen({375, 667}, 2);
        // With local weather on, the first card can be neither swiped nor moved. It is off by
        // default here, and the tests that need it turn it on before show().
        WeatherPreferences::sharedPreferences()->setLocalWeatherEnabled(false);
        window_ = UXWindow::initWithFrame({0, 0, 375, 667});
        window_->makeKeyAndVisible();
        host_ = Host::make();
        window_->setRootViewController(host_);
        cards_ = YBCardCollectionViewController::init();
        container_->cards = cards_;
        cards_->setDelegate(container_);
        cards_->setCities(makeCities(3));
    }

    void TearDown() override
    {
        // The list's repeating clock would keep the scheduler from going quiet.
        cards_->endClockUpdates();
        // Needed for a test that ends in the middle of a drag near an edge, where this timer would
        // still be running.
        cards_->_stopAutoscrollTimer();
        KQTestEnvironment::TearDown();
    }

    // Puts the list on screen in the order of a real appearance: child, view, parent notice, will
    // appear, layout, did appear. SetUp leaves this to the tests, so that they can first change
    // the preferences or the cities.
    void show()
    {
        host_->addChildViewController(cards_);
        cards_->view()->setFrame(window_->bounds());
        host_->view()->addSubview(cards_->view());
        cards_->didMoveToParentViewController(host_);
        cards_->viewWillAppear(false);
        UXTestDriver::layout(*window_);
        cards_->viewDidAppear(false);
        runUntilIdle();
    }
    UXCollectionView& collection() { return *cards_->collectionView(); }
    // The helpers below use the result without a check, so they need an item that has a cell at
    // that moment.
    std::shared_ptr<YBWeatherCollectionViewCell> cell(int64_t item)
    {
        return kq::as<YBWeatherCollectionViewCell>(collection().cellForItemAtIndexPath({0, item}));
    }
    GRPoint centre(int64_t item)
    {
        GRRect frame = cell(item)->frame();
        // Cell frames are in the collection view's scrolled coordinates, while touches are given
        // in the window's. The conversion keeps centre() right after scrolling.
        return collection().convertPointToView({frame.midX(), frame.midY()}, window_.get());
    }
    void swipe(int64_t item, double by)
    {
        GRPoint at = centre(item);
        UXTestDriver::touchDown(at);
        // A short first move in the swipe's direction lets the gesture begin before the long one.
        // For -200 on a card 375 wide, x goes from 187.5 to 175.5 and then to -12.5.
        UXTestDriver::touchMove({at.x + (by < 0 ? -12 : 12), at.y});  // the swipe begins here
        UXTestDriver::touchMove({at.x + by, at.y});
        UXTestDriver::touchUp({at.x + by, at.y});
        runUntilIdle();
    }
    int clockPosts()
    {
        return clock_;
    }

    std::shared_ptr<UXWindow> window_;
    std::shared_ptr<Host> host_;
    std::shared_ptr<YBCardCollectionViewController> cards_;
    std::shared_ptr<Container> container_ = std::make_shared<Container>();
    int clock_ = 0;
};

}  // namespace

KQ_REGISTER_CLASS(Host)

TEST_F(YBCardCollectionViewControllerTests, BothPresentationsGiveTheDisplayModesOfTheirTables)
{
    auto transition = std::make_shared<Transition>();
    auto pages = YBPageCollectionViewController::init();
    cards_->setTransitionDelegate(transition);
    pages->setTransitionDelegate(transition);
    // Belongs to no list: the expected mode depends only on the transition and on the index path.
    auto any = YBWeatherCollectionViewCell::initWithFrame({});
    // In mode 0 the pivot does not count, and both items get the same answer. In modes 1 and 2
    // item 1 is the pivot and item 2 any other, and the two presentations differ only in the other
    // item's mode.
    struct Case {
        uint64_t mode;
        int64_t pivotCard, otherCard, pivotPage, otherPage;
    } cases[] = {{0, 1, 1, 0, 0}, {1, 2, 0, 2, 1}, {2, 3, 1, 3, 0}};
    transition->pivot = UXIndexPath{0, 1};
    for (const auto& c : cases) {
        transition->mode = c.mode;
        EXPECT_EQ(cards_->weatherModeForCellAtIndexPath(*any, {0, 1}), c.pivotCard) << c.mode;
        EXPECT_EQ(cards_->weatherModeForCellAtIndexPath(*any, {0, 2}), c.otherCard) << c.mode;
        EXPECT_EQ(pages->weatherModeForCellAtIndexPath(*any, {0, 1}), c.pivotPage) << c.mode;
        EXPECT_EQ(pages->weatherModeForCellAtIndexPath(*any, {0, 2}), c.otherPage) << c.mode;
    }
}

TEST_F(YBCardCollectionViewControllerTests, TheKeyLineShowsOnceScrolledUnlessTheStatusBarIsHidden)
{
    show();
    auto line = cards_->multiCityKeyLine();
    // Just below a 20 point status bar and one pixel thick: 0.5 points at the screen's scale of 2.
    EXPECT_EQ(line->frame(), (GRRect{0, 20, 375, 0.5}));
    EXPECT_EQ(line->alpha(), 0);
    struct Step {
        double y;
        double alpha;
    } steps[] = {{19, 0}, {20, 1}, {60, 1}, {5, 0}};
    for (const auto& step : steps) {
        collection().setContentOffset({0, step.y});
        EXPECT_EQ(line->alpha(), step.alpha) << step.y;
    }
    // A transition keeps the state.
    auto transition = std::make_shared<Transition>();
    // At 80 the line would normally show. During the transition it keeps the hidden state from
    // offset 5, and the first scroll after mode 0 returns brings it up to date.
    transition->mode = 1;
    cards_->setTransitionDelegate(transition);
    collection().setContentOffset({0, 80});
    EXPECT_EQ(line->alpha(), 0);
    transition->mode = 0;
    collection().setContentOffset({0, 90});
    EXPECT_EQ(line->alpha(), 1);
    // Nothing announces this change; the list finds it when it next scrolls.
    host_->statusBarHidden = true;
    collection().setContentOffset({0, 100});
    EXPECT_EQ(line->alpha(), 0);
    collection().setContentOffset({0, 120});
    EXPECT_EQ(line->alpha(), 0);
}

TEST_F(YBCardCollectionViewControllerTests, TheClockTicksEverySecondFromAppearingUntilDisappearing)
{
    // Registered for posts by this list only, so another sender's clock would not be counted.
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        kYBUpdateClockNotifications, cards_.get(), KQQueue::main(), [this](const KQNotification&) { ++clock_; });
    show();
    // The first tick comes a full second after appearing: none at 0.9, one at 1.1. Two more
    // seconds, with the finger still down, bring the count to 3.
    advance(0.9);
    EXPECT_EQ(clockPosts(), 0);
    advance(0.2);
    EXPECT_EQ(clockPosts(), 1);
    // Also while the list is being dragged.
    UXTestDriver::touchDown({200, 300});
    UXTestDriver::touchMove({200, 250});
    advance(2);
    EXPECT_EQ(clockPosts(), 3);
    UXTestDriver::touchUp({200, 250});
    cards_->viewWillDisappear(false);
    // The timer is dropped on disappearing, and the three seconds that follow must leave the count
    // at 3.
    EXPECT_EQ(cards_->timeHeartbeat(), nullptr);
    advance(3);
    EXPECT_EQ(clockPosts(), 3);
    // The block captures the fixture, so it must be gone from the shared centre before the fixture
    // is.
    KQNotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(YBCardCollectionViewControllerTests, TheListSetsTheBackgroundStyleAndInsetsForEmptyLists)
{
    show();
    EXPECT_EQ(UXApplication::sharedApplication()->_backgroundStyle(), kYBCardListBackgroundStyle);
    EXPECT_EQ(collection().contentInset(), UXEdgeInsets{});
    cards_->setCities({});
    // setCities itself switches the inset: an empty list starts 20 points down, one with cities at
    // the top.
    EXPECT_EQ(collection().contentInset(), (UXEdgeInsets{20, 0, 0, 0}));
    cards_->viewWillDisappear(false);
    cards_->viewDidDisappear(false);
    // Leaving the screen gives the application its default style back.
    EXPECT_EQ(UXApplication::sharedApplication()->_backgroundStyle(), 0);
}

TEST_F(YBCardCollectionViewControllerTests, TheAddButtonIsDisabledExactlyAtTheMaximum)
{
    show();
    auto footer = kq::as<YBWeatherCollectionFooterViewCell>(cards_->footerCell());
    ASSERT_NE(footer, nullptr);
    EXPECT_TRUE(footer->addButton()->isEnabled());
    // The same footer cell is checked throughout with no reload in between, so setCities has to
    // update the one on screen.
    cards_->setCities(makeCities(int(kMaxAllowedCitiesCount)));
    EXPECT_FALSE(footer->addButton()->isEnabled());
    cards_->setCities(makeCities(int(kMaxAllowedCitiesCount) - 1));
    EXPECT_TRUE(footer->addButton()->isEnabled());
    // Goes through the footer's delegate instead of a tap, which shows that the request reaches
    // the list and from there the container.
    footer->delegate()->animateShowingLocationPicker();
    EXPECT_EQ(container_->calls, (std::vector<std::string>{"picker"}));
}

TEST_F(YBCardCollectionViewControllerTests, WithLocalWeatherTheFirstCardRefusesTheSwipe)
{
    WeatherPreferences::sharedPreferences()->setLocalWeatherEnabled(true);
    show();
    swipe(0, -200);
    EXPECT_FALSE(cell(0)->isShowingDeleteUI());
    swipe(1, -200);
    EXPECT_TRUE(cell(1)->isShowingDeleteUI());
    EXPECT_TRUE(cards_->_isEditing());
    // While a card shows its delete button the footer takes no touches, so the add button cannot
    // be hit.
    EXPECT_FALSE(cards_->footerCell()->isUserInteractionEnabled());

    // Changed with the list already on screen: the next swipes must go by the new value, and card
    // 0 can then be opened.
    WeatherPreferences::sharedPreferences()->setLocalWeatherEnabled(false);
    swipe(0, -200);  // a new swipe while editing only closes the open one
    EXPECT_FALSE(cards_->_isEditing());
    swipe(0, -200);
    EXPECT_TRUE(cell(0)->isShowingDeleteUI());
}

TEST_F(YBCardCollectionViewControllerTests, ATapWhileConfirmingOnlyClosesAndTheDeleteButtonGetsItsTouch)
{
    show();
    swipe(1, -200);
    ASSERT_TRUE(cards_->_isEditing());
    // The first tap is spent on closing the open card, so nothing is logged; the same tap again
    // then opens city 2.
    UXTestDriver::tap(centre(2));
    runUntilIdle();
    EXPECT_FALSE(cards_->_isEditing());
    EXPECT_TRUE(container_->calls.empty());
    UXTestDriver::tap(centre(2));
    EXPECT_EQ(container_->calls, (std::vector<std::string>{"show 2"}));

    // Leaving the list closes the confirmation at once.
    swipe(1, -200);
    ASSERT_TRUE(cards_->_isEditing());
    // Cleared so that the last record below comes from leaving the list and not from the swipe
    // before.
    UXAnimationTesting::clearRecords();
    cards_->viewWillDisappear(false);
    runUntilIdle();
    EXPECT_FALSE(cards_->_isEditing());
    ASSERT_FALSE(UXAnimationTesting::records().empty());
    // A duration of 0 means that the card closed without an animation.
    EXPECT_EQ(UXAnimationTesting::records().back().duration, 0);
    // The list was told that it would disappear; this brings it back before the next swipe.
    cards_->viewWillAppear(false);

    swipe(1, -200);
    auto button = cell(1)->deleteButton();
    ASSERT_NE(button, nullptr);
    GRRect frame = button->frame();
    // The button's frame is in its parent's coordinates, so the conversion has to start from the
    // parent and not from the button.
    GRPoint at = button->superview()->convertPointToView({frame.midX(), frame.midY()}, window_.get());
    container_->calls.clear();
    UXTestDriver::tap(at);
    runUntilIdle();
    EXPECT_EQ(container_->calls, (std::vector<std::string>{"delete 1"}));
    EXPECT_EQ(container_->senders, (std::vector<const YBCardCollectionViewController*>{cards_.get()})) << "names its list";
    // The layout already knew the deleted item when the delegate was called, so it can treat that
    // card differently during the batch.
    EXPECT_EQ(container_->deleteIndexPathSeen, (UXIndexPath{0, 1}));
    EXPECT_EQ(cards_->cities().size(), 2u);
    EXPECT_FALSE(cards_->_isEditing());
    EXPECT_TRUE(cards_->footerCell()->isUserInteractionEnabled());
}

// MARK: - Reordering

namespace {

class YBCardReorderTests : public YBCardCollectionViewControllerTests {
protected:
    void press(int64_t item)
    {
        UXTestDriver::touchDown(centre(item));
        // Long enough for the long press to begin; the card is lifted when this returns.
        advance(0.6);
    }
    void moveTo(GRPoint point) { UXTestDriver::touchMove(point); }
    void release(GRPoint point)
    {
        UXTestDriver::touchUp(point);
    }
    std::vector<std::string> exchanges()
    {
        std::vector<std::string> out;
        for (const auto& call : container_->calls)
            if (call.rfind("exchange", 0) == 0 || call == "finish") out.push_back(call);
        return out;
    }
};

}  // namespace

TEST_F(YBCardReorderTests, TheLocalCardIsNeitherDraggedNorDisplaced)
{
    WeatherPreferences::sharedPreferences()->setLocalWeatherEnabled(true);
    show();
    press(0);
    EXPECT_EQ(cards_->draggedView(), nullptr);
    EXPECT_FALSE(cards_->isReordering());
    release(centre(0));

    // Taken before the drag starts, as the point is needed again after cards have been lifted and
    // moved.
    const GRPoint first = centre(0);
    press(2);
    ASSERT_NE(cards_->draggedView(), nullptr);
    EXPECT_EQ(cards_->draggedView()->alpha(), 0.75);
    moveTo(centre(1));
    moveTo(first);  // over the local slot: nothing moves
    // Slot 1 changes places with the card and slot 0 does not, so the log stops at one exchange
    // even with the finger over the local card.
    EXPECT_EQ(exchanges(), (std::vector<std::string>{"exchange 2 1"}));
    release(first);
    // Time for the dropped card to settle; the dragged view is gone afterwards.
    advance(0.3);
    EXPECT_EQ(exchanges(), (std::vector<std::string>{"exchange 2 1", "finish"}));
    for (const auto* sender : container_->senders) EXPECT_EQ(sender, cards_.get()) << "each call names its list";
    // Without this the loop above would also pass on an empty list.
    EXPECT_FALSE(container_->senders.empty());
    EXPECT_EQ(cards_->draggedView(), nullptr);
    EXPECT_FALSE(cards_->isReordering());
}

TEST_F(YBCardReorderTests, EnteringTheFirstSlotResizesTheCardAndADropInPlaceSendsNoFinish)
{
    show();
    const GRSize firstSlot = cards_->cardLayout()->frameForItem(0).size;
    const GRSize otherSlot = cards_->cardLayout()->frameForItem(1).size;
    // If both slots had the same size, the checks below could not tell whether the card was
    // resized.
    ASSERT_NE(firstSlot, otherSlot);
    press(1);
    moveTo(centre(0));
    EXPECT_EQ(cards_->draggedView()->bounds().size, firstSlot);
    moveTo(centre(1));
    EXPECT_EQ(cards_->draggedView()->bounds().size, otherSlot);
    moveTo(centre(2));
    EXPECT_EQ(cards_->draggedView()->bounds().size, otherSlot);
    moveTo(centre(1));
    release(centre(1));
    EXPECT_NE(cards_->draggedView(), nullptr);  // settling
    advance(0.3);
    // With cards A, B, C and B lifted, the exchanges stand for B A C, A B C, A C B and A B C. The
    // card ends where it began, so no "finish" follows.
    EXPECT_EQ(exchanges(), (std::vector<std::string>{"exchange 1 0", "exchange 0 1", "exchange 1 2", "exchange 2 1"}));
    EXPECT_EQ(cards_->draggedView(), nullptr);
    EXPECT_NE(cell(1)->cityView(), nullptr);  // handed back
}

TEST_F(YBCardReorderTests, AutoscrollStepsByDepthUntilTheContentEnds)
{
    // Set before show(): twelve cards are taller than the screen, and without that there would be
    // nothing to scroll.
    cards_->setCities(makeCities(12));
    show();
    press(1);
    // The list rests at offset 0, its first card reaching under the status bar (no automatic inset):
    // its last card ends at the screen's bottom edge once the content has scrolled by.
    const UXEdgeInsets bars = collection().adjustedContentInset();
    ASSERT_EQ(bars.top, 0);
    const double contentEnd = collection().contentSize().height + bars.top + bars.bottom - collection().bounds().height();
    // 10 points inside the bottom zone's outer edge: t = 0.8, a step of floor(8 · 0.64 + 2) = 7.
    moveTo({180, 667 - 10});
    ASSERT_NE(cards_->autoscrollTimer(), nullptr);
    // Gets the scrolling under way before sampling. The first difference may cover an irregular
    // start, so only the two later ones are compared.
    advance(0.25);
    std::vector<double> offsets{collection().contentOffset().y};
    for (int tick = 0; tick < 3; ++tick) {
        advance(0.02);
        offsets.push_back(collection().contentOffset().y);
    }
    EXPECT_EQ(offsets[2] - offsets[1], 7);
    EXPECT_EQ(offsets[3] - offsets[2], 7);
    // Far longer than the way needs. The scrolling has to stop exactly at the end, not a partial
    // step beyond, and drop its timer itself.
    advance(10);
    EXPECT_EQ(collection().contentOffset().y, contentEnd);
    EXPECT_EQ(collection().bounds().maxY(), collection().contentSize().height + bars.bottom);
    EXPECT_EQ(cards_->autoscrollTimer(), nullptr);
    // Back up to the top zone: it never passes 0, where the first card starts at the screen's top.
    moveTo({180, 5});
    advance(10);
    EXPECT_EQ(collection().contentOffset().y, 0);
    EXPECT_EQ(collection().bounds().minY(), -bars.top);
    EXPECT_EQ(cards_->autoscrollTimer(), nullptr);
    release({180, 5});
    advance(0.3);
}

TEST_F(YBCardReorderTests, AScreenLockDropsTheCardAtOnceInPlace)
{
    show();
    press(1);
    moveTo(centre(2));
    ASSERT_TRUE(cards_->isReordering());
    // No time passes before the checks that follow, so the drop cannot be waiting for a settling
    // animation.
    UXApplication::sharedApplication()->_resignActive();
    EXPECT_EQ(cards_->draggedView(), nullptr);
    EXPECT_FALSE(cards_->isReordering());
    EXPECT_EQ(exchanges(), (std::vector<std::string>{"exchange 1 2", "finish"}));
    // The finger is still down after the lock; lifting it must not drop the card a second time.
    release(centre(2));
    runUntilIdle();
    EXPECT_EQ(exchanges().size(), 2u);
}

TEST_F(YBCardCollectionViewControllerTests, APreviewShowsTheCityAndItsCommitOpensThePageLater)
{
    show();
    auto context = cards_->previewing();
    ASSERT_NE(context, nullptr);
    // The previewing context takes points in the list's view, while centre() gives them in the
    // window.
    auto convert = [&](int64_t item) { return window_->convertPointToView(centre(item), cards_->view().get()); };
    ASSERT_TRUE(context->_pressAtLocation(convert(1)));
    auto preview = cards_->previewViewController();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->cities(), (CityList{cards_->cities()[1]}));
    // An index into the preview's own list of one city, not the card's position 1.
    EXPECT_EQ(preview->initialActiveCityIndex(), 0u);  // active at its first layout
    // The cards behind the preview stop animating; they resume once it is committed.
    EXPECT_TRUE(cell(0)->background()->isConditionAnimationPaused());
    ASSERT_TRUE(context->_commit());
    EXPECT_EQ(cards_->previewViewController(), nullptr);
    EXPECT_EQ(container_->calls, (std::vector<std::string>{"dismissed"}));  // the page opens on a later turn
    runUntilIdle();
    EXPECT_EQ(container_->calls, (std::vector<std::string>{"dismissed", "show 1"}));
    EXPECT_FALSE(cell(0)->background()->isConditionAnimationPaused());

    ASSERT_TRUE(context->_pressAtLocation(convert(2)));
    ASSERT_TRUE(context->_dismiss());
    EXPECT_EQ(cards_->previewViewController(), nullptr);
    // The list's last card ends far above this point, so there is no city to preview.
    EXPECT_FALSE(context->_pressAtLocation({180, 2000}));  // beside the cards
}

TEST_F(YBCardReorderTests, NoPreviewStartsDuringAPressAndARefusedPressGivesItBack)
{
    WeatherPreferences::sharedPreferences()->setLocalWeatherEnabled(true);
    show();
    auto context = cards_->previewing();
    const GRPoint second = window_->convertPointToView(centre(2), cards_->view().get());
    press(1);
    // A held card and a preview would compete for the same touch, so the context refuses as long
    // as the drag lasts.
    EXPECT_FALSE(context->_pressAtLocation(second));
    release(centre(1));
    advance(0.3);
    EXPECT_TRUE(context->_pressAtLocation(second));
    context->_dismiss();
    press(0);  // the local card: refused
    EXPECT_EQ(cards_->draggedView(), nullptr);
    // The finger is still down here, but the local card refused the press, so no drag holds the
    // preview back.
    EXPECT_TRUE(context->_pressAtLocation(second));
    context->_dismiss();
    release(centre(0));
}

// MARK: - Session steps on the list

void WeatherRegisterSessionSteps();

namespace {

// Runs a registered step as a session script would. The result is empty on success and otherwise
// the error text; an unknown name also gives a text, so a missing registration cannot pass for
// success.
std::optional<std::string> step(const std::string& name, KQDictionary arguments)
{
    auto handler = KQSessionSteps::handlerFor(name);
    if (!handler) return "no step " + name;
    return (*handler)(arguments);
}

KQDictionary at(GRPoint point, KQDictionary more = {})
{
    // Set last, so the point replaces any x or y in the extra arguments. The dictionary was taken
    // by value, and the result is returned as a new one.
    more.set(KQValue("x"), KQValue(point.x));
    more.set(KQValue("y"), KQValue(point.y));
    return more;
}

}  // namespace

TEST_F(YBCardReorderTests, SessionStepsDragACardByLongPressAndPreviewOne)
{
    WeatherRegisterSessionSteps();
    // The check on the cities' order needs the exchange to be carried out, not just logged.
    container_->applyExchanges = true;
    show();
    const auto before = cards_->cities();
    const GRPoint last = centre(2);
    // 20 points below the middle of the last card is still inside it, as half of its 84 points is
    // 42.
    EXPECT_EQ(step("longPress", at(centre(1), {{KQValue("toX"), KQValue(last.x)}, {KQValue("toY"), KQValue(last.y + 20)}})),
              std::nullopt);
    // The new order is in place when the step returns; only the settling and its "finish" may
    // still need time.
    EXPECT_EQ(cards_->cities(), (CityList{before[0], before[2], before[1]}));
    advance(0.3);
    EXPECT_EQ(exchanges(), (std::vector<std::string>{"exchange 1 2", "finish"}));

    // Without a destination the card is dropped where it was lifted: no exchange, no finish.
    container_->calls.clear();
    EXPECT_EQ(step("longPress", at(centre(0), {{KQValue("hold"), KQValue(0.7)}})), std::nullopt);
    advance(0.3);
    EXPECT_TRUE(exchanges().empty());
    EXPECT_EQ(cards_->draggedView(), nullptr);

    container_->calls.clear();
    // The step returns once the commit is made, but "show 2" is posted for a later turn, so the
    // log is read after running idle.
    EXPECT_EQ(step("preview", at(centre(2), {{KQValue("then"), KQValue("commit")}})), std::nullopt);
    runUntilIdle();
    EXPECT_EQ(container_->calls, (std::vector<std::string>{"dismissed", "show 2"}));
}

TEST_F(YBCardReorderTests, SessionStepsRefuseWhatTheyCannotDo)
{
    WeatherRegisterSessionSteps();
    show();
    struct Case {
        const char* name;
        KQDictionary arguments;
        const char* error;
    };
    // The points are chosen for their place: x 400 lies beyond the 375 point window, (10, 10) is
    // on the first card, and y 660 is below three cards that end at 104 + 84 + 84 = 272.
    const Case cases[] = {
        {"longPress", at({400, 10}), "the point (400, 10) lies outside the window"},
        {"longPress", at({10, 10}, {{KQValue("hold"), KQValue(11)}}), "\"hold\" must lie between 0 and 10"},
        {"longPress", at({10, 10}, {{KQValue("toX"), KQValue(10)}}), "\"toY\""},
        {"pinch", at({10, 10}), "\"scales\" must be a non-empty list of numbers"},
        {"pinch", at({10, 10}, {{KQValue("scales"), KQValue(KQArray{KQValue(-1)})}}), "\"scales\" must hold numbers"},
        {"pinch", at({10, 10}, {{KQValue("scales"), KQValue(KQArray{KQValue(2)})}}), "nothing at (10, 10) heard the pinch"},
        {"preview", at({10, 10}, {{KQValue("then"), KQValue("open")}}), "\"then\" must be"},
        {"preview", at({10, 660}, {{KQValue("then"), KQValue("dismiss")}}), "no preview at (10, 660)"},
        {"preview", at({10, 10}, {{KQValue("then"), KQValue("dismiss")}, {KQValue("force"), KQValue(1)}}), "force"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        auto error = step(c.name, c.arguments);
        ASSERT_TRUE(error.has_value());
        // Only a part of the message is compared, so the table can name just the argument at
        // fault.
        EXPECT_NE(error->find(c.error), std::string::npos) << *error;
        // A refused step must not leave the finger down, or the next case would start in the
        // middle of a touch.
        EXPECT_FALSE(UXTestDriver::isTouchDown());
    }
}
