// The page / list switch on one shared collection view: a navigation
// controller with the card list at its root and the pages pushed on it, the
// transition manager as animation and interaction controller, and a small
// stand-in for the container's navigation and pinch answers.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/KQSessionSteps.h"
#include "platform/kits/weather/WeatherServices.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXFrameAnimation.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXScreenTesting.h"
#include "platform/ui/UXTestDriver.h"
#include "weather/shell/YBCollectionViewTransitionManager.h"

namespace {

using Manager = YBCollectionViewTransitionManager;

// Latitudes step by one from 10 and location IDs count from "1", so no two cities of a list are
// equal: the second of three is "B" at 11, 20 with ID "2". Names are single letters counted up
// from 'A', which holds for up to 26 cities.
CityList makeCities(int count)
{
    CityList cities;
    for (int i = 0; i < count; ++i) {
        auto city = City::initWithNameLatitudeLongitude(std::string(1, char('A' + i)), 10 + i, 20);
        city->setLocationID(std::to_string(i + 1));
        cities.push_back(city);
    }
    return cities;
}

// What the container answers the navigation controller and the manager.
class Switcher : public UXNavigationControllerDelegate, public YBCollectionViewTransitionDelegate {
public:
    // Weak, so the switcher keeps none of the fixture's objects alive. The fixture fills these in
    // before it installs the switcher as a delegate, because some callbacks use the locked pointer
    // without a null check.
    std::weak_ptr<Manager> manager;
    std::weak_ptr<UXNavigationController> navigation;
    std::weak_ptr<YBCardCollectionViewController> cards;
    std::weak_ptr<YBPageCollectionViewController> pages;
    int pinchesAsked = 0;
    bool refuse = false;

    // Offers the manager as animator when both controllers show the shared collection view and a
    // mode has already been requested. This is why the request has to be stored in the manager
    // before the push or pop that leads here.
    std::shared_ptr<UXViewControllerAnimatedTransitioning> navigationControllerAnimationControllerForOperationFromViewControllerToViewController(
        UXNavigationController&, UXNavigationControllerOperation, const std::shared_ptr<UXViewController>& from,
        const std::shared_ptr<UXViewController>& to) override
    {
        auto m = manager.lock();
        const bool collections = kq::as<YBAbstractCollectionViewController>(from) && kq::as<YBAbstractCollectionViewController>(to);
        return collections && m && m->isTransitioning() ? m : nullptr;
    }
    // Hands out an interaction controller just for the manager's own interactive transitions. The
    // animated and immediate types get null and so run without a gesture driving them. The cast
    // brings both pointers to the same base type for the comparison.
    std::shared_ptr<UXViewControllerInteractiveTransitioning> navigationControllerInteractionControllerForAnimationController(
        UXNavigationController&, const std::shared_ptr<UXViewControllerAnimatedTransitioning>& animator) override
    {
        auto m = manager.lock();
        return m && animator == std::static_pointer_cast<UXViewControllerAnimatedTransitioning>(m) &&
                       m->transitionType() == Manager::kTypeInteractive
                   ? m
                   : nullptr;
    }
    // The collection view is shared, so its delegate and data source have to follow whichever
    // controller is now shown. Without this the cells would still be supplied by the controller
    // that was left.
    void navigationControllerDidShowViewControllerAnimated(UXNavigationController&, const std::shared_ptr<UXViewController>& shown,
                                                           bool animated) override
    {
        auto m = manager.lock();
        if (auto collection = kq::as<YBAbstractCollectionViewController>(shown)) {
            m->collectionView()->setDelegate(collection);
            m->collectionView()->setDataSource(collection);
        }
        if (!animated && m->transitionCompletion()) {
            // Taken out and cleared before the call, so the completion runs once, and a new one
            // set from inside it is not wiped afterwards.
            auto completion = m->transitionCompletion();
            m->setTransitionCompletion(nullptr);
            completion();
        }
    }
    // Turns the direction of the pinch and the controller on top into a mode: closing fingers on
    // the pages lead to the list, spreading fingers on the list lead to the page. Any other
    // pairing, zero velocity included, gives kModeNone, which can still be allowed but neither
    // pushes nor pops.
    bool collectionViewTransitionManagerCanStartPinchingCityAtIndexWithPinchGesture(Manager& m, int64_t index,
                                                                                    UXPinchGestureRecognizer& pinch) override
    {
        // Counted before any decision, so refused pinches are included in the number the tests
        // check.
        ++pinchesAsked;
        auto nav = navigation.lock();
        const auto top = nav->topViewController();
        uint64_t mode = top == pages.lock() && pinch.velocity() < 0  ? Manager::kModePageToCardList
                        : top == cards.lock() && pinch.velocity() > 0 ? Manager::kModeCardListToPage
                                                                        : Manager::kModeNone;
        if (refuse || !cards.lock()->canStartTransitionToMode(mode)) return false;
        // Pivot, type and mode go in before the navigation call, since the push or pop asks this
        // same object for its animation and interaction controllers, and those answers read the
        // manager's state.
        m.setPivotCityIndex(index);
        m.setTransitionType(Manager::kTypeInteractive);
        m.setTransitionMode(mode);
        if (mode == Manager::kModePageToCardList) nav->popViewControllerAnimated(true);
        if (mode == Manager::kModeCardListToPage) pushPages();
        return true;
    }

    // Readies the reused page controller and pushes it. Pinches and the fixture's showPage() both
    // come through here, so both start from the same page state.
    void pushPages()
    {
        auto page = pages.lock();
        page->prepareForReuse();
        // Forgets the city of the last visit. An index found here after the switch must therefore
        // come from the transition's pivot, and a pivot outside the list leaves YBNotFoundIndex in
        // place.
        page->setActiveCityIndex(YBNotFoundIndex);
        page->setUseLayoutToLayoutNavigationTransitions(true);
        navigation.lock()->pushViewControllerAnimated(page, true);
    }
};

// Builds the window, both collection controllers, the manager and the switcher anew for each test,
// all with the same three cities. Tests start on the card list, settled, and go on through
// request(), showPage(), showList() or a simulated pinch.
class YBCollectionViewTransitionManagerTests : public KQTestEnvironment {
protected:
    void SetUp() override
    {
        KQTestEnvironment::SetUp();
        UXScreenTesting::configureMainScreen({375, 667}, 2);
        WeatherPreferences::sharedPreferences()->setLocalWeatherEnabled(false);
        cities_ = makeCities(3);
        window_ = UXWindow::initWithFrame({0, 0, 375, 667});
        window_->makeKeyAndVisible();
        cards_ = YBCardCollectionViewController::init();
        cards_->setCities(cities_);
        navigation_ = UXNavigationController::initWithRootViewController(cards_);
        window_->setRootViewController(navigation_);
        pages_ = YBPageCollectionViewController::init();
        pages_->setCities(cities_);
        // The pages have not been on screen yet, so their view and its subviews are created by
        // hand. Transitions move the collection view into this view, and tests look up its button
        // and background.
        pages_->loadViewIfNeeded();
        pages_->setupViews();
        manager_ = Manager::init();
        manager_->setPageController(pages_);
        manager_->setCardController(cards_);
        // The card list's collection view is the one that gets shared. After a switch to the pages
        // the tests expect this very object inside the pages' view.
        manager_->setCollectionView(cards_->collectionView());
        // The switcher's pointers come before both setDelegate calls, so a callback made as soon
        // as it is installed finds them filled.
        switcher_->manager = manager_;
        switcher_->navigation = navigation_;
        switcher_->cards = cards_;
        switcher_->pages = pages_;
        manager_->setDelegate(switcher_);
        navigation_->setDelegate(switcher_);
        settle();
    }

    void TearDown() override
    {
        // Stopped while the test environment still stands, as the base class takes that down next.
        cards_->endClockUpdates();
        KQTestEnvironment::TearDown();
    }

    // Lays out on both sides of the queued work: the first pass lets pending layout schedule its
    // work, the second picks up whatever that work changed in the views.
    void settle()
    {
        UXTestDriver::layout(*window_);
        runUntilIdle();
        UXTestDriver::layout(*window_);
    }

    // Stores a transition in the manager without starting it; the caller's push or pop does that.
    // The completion captures the fixture, counts its calls across the whole test and records
    // whether the manager was already idle when it ran. completedIdle_ thus describes the latest
    // completion.
    void request(uint64_t mode, int64_t pivot, int64_t type)
    {
        manager_->setPivotCityIndex(pivot);
        manager_->setTransitionMode(mode);
        manager_->setTransitionType(type);
        manager_->setTransitionCompletion([this] {
            ++completions_;
            // After the clean-up: idle, the context completed, the flag stored.
            completedIdle_ = !manager_->isTransitioning() && !manager_->transitionContext() &&
                             manager_->pivotCityIndex() == YBNotFoundIndex &&
                             !readShowingCardList().isNil();
        });
    }
    void showPage(int64_t pivot, int64_t type)
    {
        request(Manager::kModeCardListToPage, pivot, type);
        switcher_->pushPages();
    }
    void showList(int64_t pivot, int64_t type)
    {
        request(Manager::kModePageToCardList, pivot, type);
        navigation_->popViewControllerAnimated(true);
    }
    // The spring animation runs on the frame animator's clock.
    void runAnimation()
    {
        // Steps frame by frame until no animation runs. The limit of 60 frames makes an animation
        // that never finishes fail the later checks instead of hanging the test.
        for (int frame = 0; frame < 60 && UXAnimator::sharedAnimator().runningCount() > 0; ++frame)
            advance(UXAnimator::kFrameInterval);
        settle();
    }
    // Reads the stored flag itself: nil while nothing is stored, 1 after ending on the card list,
    // 0 after ending on the pages.
    static KQValue readShowingCardList()
    {
        return WeatherPreferences::sharedPreferences()->readDefaultValueForKey(kShowingCardListKey);
    }
    // Being on the pages takes three things at once: the top controller, a paged layout and the
    // collection view's place in the view tree. A switch that moved just some of them does not
    // count. The layout is checked by type here, whereas onCardList() wants the card controller's
    // own layout object.
    bool onPages() const
    {
        return navigation_->topViewController() == pages_ &&
               kq::as<YBPagedFlowLayout>(cards_->collectionView()->collectionViewLayout()) != nullptr &&
               cards_->collectionView()->superview() == pages_->view();
    }
    bool onCardList() const
    {
        return navigation_->topViewController() == cards_ &&
               cards_->collectionView()->collectionViewLayout() == cards_->cardLayout() &&
               cards_->collectionView()->superview() == cards_->view();
    }
    // Idle, nothing ignored, nothing waiting.
    void expectIdle()
    {
        EXPECT_FALSE(manager_->isTransitioning());
        EXPECT_EQ(manager_->transitionLayout(), nullptr);
        // An idle manager reports the immediate type, so the type of the last request must not
        // linger after an animated or interactive switch.
        EXPECT_EQ(manager_->transitionType(), Manager::kTypeImmediate);
        EXPECT_EQ(manager_->pivotCityIndex(), YBNotFoundIndex);
        EXPECT_FALSE(navigation_->_isTransitioning());
        // A depth of zero shows that each start of ignoring input was matched by an end; a
        // leftover level would leave the app deaf to touches.
        EXPECT_EQ(UXApplication::sharedApplication()->_ignoringInteractionEventsDepth(), 0);
    }
    // Keeps just the began and ended codes in log order, so other trace points cannot disturb a
    // comparison of the sequence.
    std::vector<uint32_t> traceCodes()
    {
        std::vector<uint32_t> codes;
        for (const auto& record : log().tracePoints())
            if (record.code == kYBTraceTransitionBegan || record.code == kYBTraceTransitionEnded) codes.push_back(record.code);
        return codes;
    }

    CityList cities_;
    std::shared_ptr<UXWindow> window_;
    std::shared_ptr<YBCardCollectionViewController> cards_;
    std::shared_ptr<YBPageCollectionViewController> pages_;
    std::shared_ptr<UXNavigationController> navigation_;
    std::shared_ptr<Manager> manager_;
    // Created with the fixture, before SetUp() runs, so its pointers can be filled in there.
    std::shared_ptr<Switcher> switcher_ = std::make_shared<Switcher>();
    int completions_ = 0;
    bool completedIdle_ = false;
};

TEST_F(YBCollectionViewTransitionManagerTests, AnAnimatedSwitchTakesHalfASecondOnTheSpringWithInputIgnoredInBalance)
{
    showPage(1, Manager::kTypeAnimated);
    ASSERT_NE(manager_->transitionLayout(), nullptr);
    // Kept in a local because the manager lets go of its context at the end, while the completion
    // state is still to be read from it.
    auto context = manager_->transitionContext();
    ASSERT_NE(context, nullptr);
    EXPECT_FALSE(context->isInteractive());
    // Input is ignored from the start; a touch now reaches nothing.
    EXPECT_TRUE(UXApplication::sharedApplication()->isIgnoringInteractionEvents());
    EXPECT_FALSE(UXTestDriver::pinch({180, 300}, {1.1, 1.5}));

    // The progress follows the spring curve, not the clock.
    advance(0.1);
    // At 0.1 s of a half-second switch a linear progress would be about 0.2. The value is compared
    // with the spring's own curve instead, and must also exceed 0.1 so that a stalled animation
    // does not pass.
    const double atTenth = manager_->transitionLayout()->transitionProgress();
    EXPECT_NEAR(atTenth, YBAnimation::initWithTarget(nullptr)->eval(0.1f), 0.05);
    EXPECT_GT(atTenth, 0.1);
    // This makes 0.45 s in total, just short of the half second, so the transition must still be
    // running.
    advance(0.35);
    EXPECT_TRUE(manager_->isTransitioning());
    runAnimation();

    EXPECT_TRUE(onPages());
    EXPECT_TRUE(context->_isComplete() && context->_didComplete());
    EXPECT_EQ(completions_, 1);
    EXPECT_TRUE(completedIdle_);
    EXPECT_EQ(readShowingCardList(), KQValue(int64_t(0)));
    // pushPages() had reset the index, so the 1 here was set from the pivot by the transition.
    EXPECT_EQ(pages_->activeCityIndex(), 1u);
    expectIdle();

    showList(1, Manager::kTypeAnimated);
    runAnimation();
    EXPECT_TRUE(onCardList());
    EXPECT_EQ(completions_, 2);
    EXPECT_EQ(readShowingCardList(), KQValue(int64_t(1)));
    expectIdle();
    // Two switches must leave strictly alternating pairs; a doubled or missing end would show up
    // as a different sequence.
    EXPECT_EQ(traceCodes(), (std::vector<uint32_t>{kYBTraceTransitionBegan, kYBTraceTransitionEnded,
                                                   kYBTraceTransitionBegan, kYBTraceTransitionEnded}));
}

TEST_F(YBCollectionViewTransitionManagerTests, AnImmediateSwitchEndsAtOnceInTheSameState)
{
    // No frame is advanced and nothing is settled before the next two checks, so they see the
    // state exactly as the push left it.
    showPage(2, Manager::kTypeImmediate);
    // Over before the push returns: no frames, no view animation left to wait for.
    EXPECT_EQ(UXAnimator::sharedAnimator().runningCount(), 0u);
    EXPECT_EQ(completions_, 1);
    settle();
    EXPECT_TRUE(onPages());
    EXPECT_EQ(pages_->activeCityIndex(), 2u);
    EXPECT_EQ(readShowingCardList(), KQValue(int64_t(0)));
    expectIdle();

    showList(2, Manager::kTypeImmediate);
    EXPECT_EQ(completions_, 2);
    settle();
    EXPECT_TRUE(onCardList());
    EXPECT_EQ(readShowingCardList(), KQValue(int64_t(1)));
    expectIdle();
}

TEST_F(YBCollectionViewTransitionManagerTests, APinchDrivesTheProgressAndItsReleaseDecides)
{
    // One pinch and its expected outcome. The progress is measured against the first scale:
    // pinching in gives 1 - last / first, spreading gives 1 - first / last, and a negative or
    // undefined result counts as 0.
    struct Case {
        const char* name;
        bool fromPage;
        // The first scale begins the gesture and its side of 1 sets the direction, 0.98 for
        // closing and 1.02 for spreading. The later ones are changes.
        std::vector<double> scales;
        bool cancel;
        double progress;  // at the last change
        // Where the release leaves the view. Half way is enough to finish, so 0.5 goes through
        // while 0.4 falls back; a cancelled pinch falls back at any progress, even 0.8.
        bool endsOnCardList;
    };
    // Worked through: 0.98 to 0.98 * 0.4 gives 1 - 0.4 = 0.6 and ends on the list. 1.02 to 2.04
    // gives 1 - 1.02 / 2.04 = 0.5 and ends on the page. 0.98 to 1.5 would be negative and is held
    // at 0. The two cases with a scale of 0 guard the division.
    const Case cases[] = {
        {"pinch in to 40 %", true, {0.98, 0.7, 0.98 * 0.4}, false, 0.6, true},
        {"pinch in to 60 %", true, {0.98, 0.98 * 0.6}, false, 0.4, false},
        {"wrong way on a page", true, {0.98, 1.5}, false, 0, false},
        {"cancelled past half", true, {0.98, 0.98 * 0.2}, true, 0.8, false},
        {"spread to twice", false, {1.02, 1.5, 2.04}, false, 0.5, false},
        {"wrong way on the list", false, {1.02, 0.5}, false, 0, true},
        {"spread cancelled", false, {1.02, 4.08}, true, 0.75, true},
        {"a scale of 0 gives no progress", false, {1.02, 0}, false, 0, true},
        {"from a scale of 0", true, {0, 0.5}, false, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fromPage) {
            showPage(0, Manager::kTypeImmediate);
            settle();
            ASSERT_TRUE(onPages());
        } else if (!onCardList()) {
            // Returns to the list when the case before ended on the pages, as "spread to twice"
            // does ahead of "wrong way on the list".
            showList(0, Manager::kTypeImmediate);
            settle();
            ASSERT_TRUE(onCardList());
        }
        // No real progress is negative, so a pinch that never reports a change fails the
        // comparison below.
        double last = -1;
        int passes = 0;
        // Reads the progress the manager has already applied for the same change. The action
        // captures last and passes by reference, and both vanish with this turn of the loop, so it
        // must be gone before the next case pinches.
        manager_->pinchRecognizer()->addAction([&](UXGestureRecognizer& recognizer) {
            if (recognizer.state() != UXGestureRecognizerState::Changed || !manager_->transitionLayout()) return;
            last = manager_->transitionLayout()->transitionProgress();
            // Layout and navigation context have to agree exactly, as both are fed from one
            // progress value.
            EXPECT_EQ(manager_->transitionContext()->percentComplete(), last);
            if (const auto& line = cards_->multiCityKeyLine()) {
                EXPECT_EQ(line->alpha(), 0);
            }
            ++passes;
        });
        ASSERT_TRUE(UXTestDriver::pinch({180, 300}, c.scales, c.cancel));
        EXPECT_TRUE(manager_->transitionContext() == nullptr || manager_->transitionContext()->isInteractive());
        // The scale that begins the gesture is not a change, so three scales make two passes.
        EXPECT_EQ(passes, int(c.scales.size()) - 1);
        EXPECT_NEAR(last, c.progress, 1e-9);
        settle();
        EXPECT_EQ(c.endsOnCardList ? onCardList() : onPages(), true);
        EXPECT_EQ(readShowingCardList(), KQValue(int64_t(c.endsOnCardList ? 1 : 0)));
        expectIdle();
        // The recording action goes with this case.
        manager_->setCollectionView(nullptr);
        // Setting the collection view again after null gives the manager a recogniser without the
        // recording action, ready for the next case.
        manager_->setCollectionView(cards_->collectionView());
    }
}

TEST_F(YBCollectionViewTransitionManagerTests, APinchTheDelegateRefusesFailsAndStartsNothing)
{
    // Zero velocity: the container allows it but starts nothing.
    EXPECT_TRUE(UXTestDriver::pinch({180, 300}, {1.0, 2.0}));
    // The first scale of 1.0 means no velocity, so the switcher picks kModeNone: it is asked and
    // says yes, yet calls neither push nor pop.
    EXPECT_EQ(switcher_->pinchesAsked, 1);
    EXPECT_EQ(manager_->transitionLayout(), nullptr);
    EXPECT_FALSE(manager_->isTransitioning());
    EXPECT_FALSE(navigation_->_isTransitioning());
    // Refused: the recogniser fails and hears nothing more of that pinch.
    switcher_->refuse = true;
    int changes = 0;
    // Adds one for each change that gets through. The refused pinch below has a second scale,
    // which would be counted here if the recogniser had not failed.
    manager_->pinchRecognizer()->addAction([&](UXGestureRecognizer& r) { changes += r.state() == UXGestureRecognizerState::Changed; });
    EXPECT_TRUE(UXTestDriver::pinch({180, 300}, {1.02, 2.0}));
    EXPECT_EQ(changes, 0);
    // Failing is not final: the recogniser is back in its waiting state and can take the next
    // pinch.
    EXPECT_EQ(manager_->pinchRecognizer()->state(), UXGestureRecognizerState::Possible);
    EXPECT_EQ(switcher_->pinchesAsked, 2);
    EXPECT_TRUE(onCardList());
    EXPECT_EQ(UXApplication::sharedApplication()->_ignoringInteractionEventsDepth(), 0);
}

TEST_F(YBCollectionViewTransitionManagerTests, ARefusedPreparationEndsTheNavigationTransitionUnfinished)
{
    // No page controller: the push is undone instead of waiting for ever.
    for (int64_t type : {Manager::kTypeAnimated, Manager::kTypeInteractive}) {
        SCOPED_TRACE(type);
        // Without a page controller the manager cannot prepare the switch to the pages. Both types
        // that would otherwise stay open for frames or a gesture are tried.
        manager_->setPageController(nullptr);
        showPage(1, type);
        EXPECT_FALSE(navigation_->_isTransitioning());
        EXPECT_EQ(navigation_->topViewController(), cards_);
        // The pages must be fully detached again, or the next pass could not push them as a fresh
        // child.
        EXPECT_EQ(pages_->parentViewController(), nullptr);
        EXPECT_EQ(cards_->collectionView()->superview(), cards_->view());
        EXPECT_TRUE(log().contains("transition was refused"));
        // A refused switch is not a completed one, so the completion stays silent.
        EXPECT_EQ(completions_, 0);
        manager_->setPageController(pages_);
        // Clears the requested mode by hand, so that the next request starts from an idle manager.
        manager_->setTransitionMode(Manager::kModeNone);
    }
    // With it, the next request goes through.
    showPage(1, Manager::kTypeImmediate);
    settle();
    EXPECT_TRUE(onPages());
}

TEST_F(YBCollectionViewTransitionManagerTests, CellsTakeTheEndModeNowOrWhenTheDestinationAppears)
{
    // A navigation controller off screen: the pages never appear.
    window_->setRootViewController(nullptr);
    runUntilIdle();
    // The switch itself runs without a window, but the destination gets no appearance callback,
    // and that is what its cells wait for.
    showPage(1, Manager::kTypeAnimated);
    // One layout pass on the way configures the cells, the pivot cell among them.
    UXTestDriver::layout(*navigation_->view());
    ASSERT_NE(manager_->pivotCell(), nullptr);
    runAnimation();
    // The mode for the cells is parked on the page controller, as a flag and an end mode, until it
    // appears.
    EXPECT_TRUE(pages_->updateIsNeeded());
    EXPECT_EQ(pages_->endMode(), Manager::kEndModePages);
    EXPECT_FALSE(pages_->hasViewAppeared());

    // On screen the destination appears as the navigation completes and uses them up.
    window_->setRootViewController(navigation_);
    settle();
    EXPECT_FALSE(pages_->updateIsNeeded());
    // -1 stands for no end mode waiting. It is reset together with the flag, so a later appearance
    // does not apply the old mode again.
    EXPECT_EQ(pages_->endMode(), -1);
    for (const auto& cell : cards_->collectionView()->visibleCells())
        EXPECT_EQ(kq::as<YBWeatherCollectionViewCell>(cell)->mode(), 0);

    // Back to a list that has appeared: its cells are card cells at once.
    showList(1, Manager::kTypeAnimated);
    UXTestDriver::layout(*window_);
    runAnimation();
    // The list has been on screen before, so nothing is parked: its cells change to mode 1 during
    // the switch, where page cells have mode 0.
    EXPECT_FALSE(cards_->updateIsNeeded());
    for (const auto& cell : cards_->collectionView()->visibleCells())
        EXPECT_EQ(kq::as<YBWeatherCollectionViewCell>(cell)->mode(), 1);
}

TEST_F(YBCollectionViewTransitionManagerTests, APivotBeyondTheListKeepsTheActiveCityAndListsAreCopiedOnlyWhenTheyDiffer)
{
    // The starting count is the baseline, as setting up the pages may already have reloaded them.
    const int pageReloads = pages_->_reloadCount();
    showPage(1, Manager::kTypeImmediate);
    settle();
    // Both controllers hold the same three cities here, so the lists are not copied and no reload
    // is spent.
    EXPECT_EQ(pages_->_reloadCount(), pageReloads);
    ASSERT_EQ(pages_->activeCityIndex(), 1u);

    // The list lost a city meanwhile: the pages take the card list's list once.
    CityList fewer(cities_.begin(), cities_.begin() + 2);
    showList(1, Manager::kTypeImmediate);
    settle();
    // Changed while the list is showing, so the pages still hold three cities against two when the
    // next switch starts.
    cards_->setCities(fewer);
    cards_->reloadData();
    showPage(7, Manager::kTypeImmediate);
    settle();
    EXPECT_EQ(pages_->cities(), fewer);
    EXPECT_EQ(pages_->_reloadCount(), pageReloads + 1);
    // Index 7 lies outside the two remaining cities and is not taken over, so the value reset by
    // pushPages() remains. The switch itself still completes.
    EXPECT_EQ(pages_->activeCityIndex(), YBNotFoundIndex);
    EXPECT_TRUE(onPages());
}

TEST_F(YBCollectionViewTransitionManagerTests, ThePivotCellCarriesTheChromeAndItsParallaxFollowsTheProgress)
{
    // With no transition there is no offset to give, and the invalid marker keeps that apart from
    // a genuine offset of 0.
    EXPECT_EQ(manager_->transitionalParallaxOffsetForCellAtItemIndex(1), YBParallaxOffsetInvalid);
    showPage(1, Manager::kTypeImmediate);
    settle();
    // Interactive, but started without a gesture, so the progress stays where it is until the test
    // sets it.
    request(Manager::kModePageToCardList, 1, Manager::kTypeInteractive);
    navigation_->popViewControllerAnimated(true);
    ASSERT_NE(manager_->transitionLayout(), nullptr);
    auto pivot = kq::as<YBWeatherCollectionViewCell>(cards_->collectionView()->cellForItemAtIndexPath({0, 1}));
    // The layout pass configures the pivot cell, which is when it takes over the page's chrome as
    // extra views.
    UXTestDriver::layout(*window_);
    EXPECT_EQ(manager_->pivotCell(), pivot);
    EXPECT_EQ(pivot->extraViews().size(), 4u);
    EXPECT_EQ(pages_->conditionBackgroundView()->alpha(), 0);

    const GRRect frame = cards_->cardLayout()->frameForItem(1);
    // The offset the cell will have once the list is at rest, worked out from its final frame and
    // the final scroll offset.
    const double end = YBWeatherCellParallaxOffset(frame, manager_->transitionEndOffset());
    EXPECT_EQ(manager_->transitionalParallaxOffsetForCellAtItemIndex(1), 0);
    manager_->_setTransitionProgress(0.25);
    // The pivot cell moves linearly from 0 on the page to its end value, so a progress of 0.25
    // gives a quarter of it.
    EXPECT_DOUBLE_EQ(manager_->transitionalParallaxOffsetForCellAtItemIndex(1), end * 0.25);
    // Other cells were not visible on the page and have nothing to move from, so item 2 has its
    // final offset already at 0.25.
    EXPECT_DOUBLE_EQ(manager_->transitionalParallaxOffsetForCellAtItemIndex(2),
                     YBWeatherCellParallaxOffset(cards_->cardLayout()->frameForItem(2), manager_->transitionEndOffset()));

    // Released short of half: back on the page, the chrome home again.
    manager_->_endTransitionImmediately(false, false);
    settle();
    EXPECT_TRUE(onPages());
    EXPECT_TRUE(pivot->extraViews().empty());
    EXPECT_EQ(pages_->infoButton()->superview(), pages_->view());
    EXPECT_EQ(pages_->conditionBackgroundView()->alpha(), 1);
    EXPECT_EQ(readShowingCardList(), KQValue(int64_t(0)));
    EXPECT_EQ(completions_, 2);  // the interactive one too, once
    EXPECT_TRUE(completedIdle_);
    expectIdle();
    // A second end request without a transition does nothing.
    manager_->_endTransitionImmediately(true, true);
    // The state after the extra end request has to match the one before it; another decrease of
    // the ignoring depth, for example, would show here.
    expectIdle();
}

}  // namespace

// Declared between the two unnamed namespaces on purpose: inside one of them it would name a
// separate function with internal linkage, and the call below would not reach the real one.
void WeatherRegisterSessionSteps();

namespace {

// Drives the switch the way a recorded session does, through the "pinch" step. No request() is
// made, so the switcher alone chooses mode and type from the gesture.
TEST_F(YBCollectionViewTransitionManagerTests, APinchStepSpreadsTheListIntoThePageAndPinchesItBack)
{
    // Has to come first, because the lambda below dereferences the handler it looks up.
    WeatherRegisterSessionSteps();
    auto pinch = [](KQArray scales) {
        return (*KQSessionSteps::handlerFor("pinch"))(KQDictionary{
            {KQValue("x"), KQValue(180)}, {KQValue("y"), KQValue(300)}, {KQValue("scales"), KQValue(scales)}});
    };
    // An empty result means the step reports no error. From 1.02 to 2.5 the progress is 1 - 1.02 /
    // 2.5, about 0.59, which is past half and ends on the page.
    EXPECT_EQ(pinch(KQArray{KQValue(1.02), KQValue(1.5), KQValue(2.5)}), std::nullopt);
    settle();
    EXPECT_TRUE(onPages());
    // The way back reaches 1 - 0.2 / 0.98, about 0.8, so the release finishes on the list.
    EXPECT_EQ(pinch(KQArray{KQValue(0.98), KQValue(0.2)}), std::nullopt);
    settle();
    EXPECT_TRUE(onCardList());
    expectIdle();
}

}  // namespace
