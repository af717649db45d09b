/*
 * Sends synthetic touches to gesture recognisers and checks which states their actions report. The
 * fixture puts one view in a key window; add() attaches a recogniser whose action appends its
 * state to states_ as a number, and UXTestDriver delivers touches at given points. Time passes
 * through advance() on a virtual clock, so press lengths and tap intervals are exact. In the
 * expected lists 1 is a beginning, 2 a change, 3 an end or a recognised gesture and 4 a
 * cancellation. A gesture that fails before it begins adds nothing, so an empty list is a result
 * too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXGestureRecognizer.h"
#include "platform/ui/UXTestDriver.h"
#include "platform/ui/UXView.h"

class UXGestureRecognizerTests : public KQTestEnvironment {
protected:
    void SetUp() override
    {
        KQTestEnvironment::SetUp();
        window_ = UXWindow::init();
        window_->makeKeyAndVisible();
        // The view is 400 points high, so a touch at y 500 misses it; the pinch test uses such a
        // point.
        view_ = UXView::initWithFrame({0, 0, 375, 400});
        window_->addSubview(view_);
    }

    // Returns the concrete type, so a test can go on to call setters such as setDirection that the
    // base class does not offer.
    template <class R>
    std::shared_ptr<R> add(std::shared_ptr<R> recognizer)
    {
        // The state is stored at the moment of the call. Read after the touch it would be Possible
        // again, as several tests check.
        recognizer->addAction([this](UXGestureRecognizer& r) { states_.push_back(static_cast<int>(r.state())); });
        view_->addGestureRecognizer(recognizer);
        return recognizer;
    }

    // One jump with no time passing, lifted at the point it moved to.
    void drag(GRPoint from, GRPoint to)
    {
        UXTestDriver::touchDown(from);
        UXTestDriver::touchMove(to);
        UXTestDriver::touchUp(to);
    }

    std::shared_ptr<UXWindow> window_;
    std::shared_ptr<UXView> view_;
    // Shared by all recognisers that went through add(), in the order their actions ran. Tests
    // clear it between phases or compare its size.
    std::vector<int> states_;
};

TEST_F(UXGestureRecognizerTests, ASwipeIsRecognisedOnceInADirectionOfTheMask)
{
    auto swipe = add(UXSwipeGestureRecognizer::initWithAction({}));
    // Directions are bits, joined here into a mask that accepts either one.
    swipe->setDirection(static_cast<uint64_t>(UXSwipeGestureRecognizerDirection::Left) |
                        static_cast<uint64_t>(UXSwipeGestureRecognizerDirection::Up));
    // 100 points left against 10 down: the larger part decides the direction.
    drag({200, 200}, {100, 210});  // left
    drag({200, 200}, {300, 200});  // right: not in the mask
    // Y grows downwards, so going from 200 to 150 is 50 points up, against 10 sideways.
    drag({200, 200}, {210, 150});  // up
    drag({200, 200}, {220, 200});  // too short
    // Two moves of 50 points in one touch. The second goes on in the same direction and must not
    // report another swipe.
    UXTestDriver::touchDown({200, 200});
    UXTestDriver::touchMove({150, 200});
    UXTestDriver::touchMove({100, 200});  // still the same swipe
    UXTestDriver::touchUp({100, 200});
    // Left, up and the two-step left give one 3 each; the right swipe and the 20-point one give
    // nothing.
    EXPECT_EQ(states_, (std::vector<int>{3, 3, 3}));
    EXPECT_EQ(swipe->state(), UXGestureRecognizerState::Possible);
    EXPECT_EQ(swipe->view(), view_);
    view_->removeGestureRecognizer(swipe);
    drag({200, 200}, {100, 200});
    // The same drag that counted at the start adds nothing once the recogniser is removed, and the
    // view keeps no touch observer for it.
    EXPECT_EQ(states_.size(), 3u);
    EXPECT_TRUE(view_->touchObservers().empty());
}

TEST_F(UXGestureRecognizerTests, ALongPressBeginsOnTheVirtualClockAndReportsItsLaterStates)
{
    auto press = add(UXLongPressGestureRecognizer::initWithAction({}));
    press->setMinimumPressDuration(0.2);
    UXTestDriver::touchDown({100, 100});
    // 0.19 s is just under the 0.2 s required, and the next 0.02 s brings the total to 0.21 s. The
    // press therefore begins from the clock alone, with no touch event to set it off.
    advance(0.19);
    EXPECT_TRUE(states_.empty());
    advance(0.02);
    UXTestDriver::touchMove({150, 100});  // moves after it began are changes
    UXTestDriver::touchUp({150, 100});
    EXPECT_EQ(states_, (std::vector<int>{1, 2, 3}));

    states_.clear();
    UXTestDriver::touchDown({100, 100});
    // 11 points of movement before the 0.2 s are up fail the press, and the full second of waiting
    // that follows does not revive it.
    UXTestDriver::touchMove({111, 100});  // beyond the 10 points allowed
    advance(1);
    UXTestDriver::touchUp({111, 100});
    UXTestDriver::touchDown({100, 100});
    // Lifted after 0.1 s. The clock then runs past the press duration to show that no late
    // beginning arrives for a finger that has gone.
    advance(0.1);
    UXTestDriver::touchUp({100, 100});
    advance(1);
    EXPECT_TRUE(states_.empty());
    UXTestDriver::touchDown({100, 100});
    advance(0.3);
    // The press has begun by now, so losing the touch reports 4 in place of the ending 3.
    UXTestDriver::touchCancel();
    EXPECT_EQ(states_, (std::vector<int>{1, 4}));
}

TEST_F(UXGestureRecognizerTests, TapsCountWithinTheIntervalAndTheAllowedMovement)
{
    auto tap = add(UXTapGestureRecognizer::initWithAction({}));
    tap->setNumberOfTapsRequired(2);
    UXTestDriver::tap({100, 100});
    // The late tap does not complete the pair but counts as the first of a new one: the tap 0.2 s
    // after it, 5 points away, completes that pair and gives the single 3.
    advance(0.5);  // too late for a pair
    UXTestDriver::tap({100, 100});
    EXPECT_TRUE(states_.empty());
    advance(0.2);
    UXTestDriver::tap({105, 100});
    EXPECT_EQ(states_, (std::vector<int>{3}));
    // A completed pair starts the count again, so this is a first tap, and the 40-point drag after
    // it does not count as the second.
    UXTestDriver::tap({100, 100});
    advance(0.1);
    drag({100, 100}, {140, 100});  // a drag is no tap
    EXPECT_EQ(states_.size(), 1u);
}

TEST_F(UXGestureRecognizerTests, SeveralFingersReachTheNearestTapThatNeedsThemAndOneFingerNever)
{
    auto two = add(UXTapGestureRecognizer::initWithAction({}));
    two->setNumberOfTouchesRequired(2);
    auto inner = UXView::initWithFrame({0, 0, 100, 100});
    view_->addSubview(inner);
    // Not passed through add(), so its calls land in innerTaps and states_ holds the outer
    // recogniser's alone.
    auto innerTwo = UXTapGestureRecognizer::initWithAction([](UXGestureRecognizer&) {});
    innerTwo->setNumberOfTouchesRequired(2);
    int innerTaps = 0;
    innerTwo->addAction([&](UXGestureRecognizer&) { ++innerTaps; });
    inner->addGestureRecognizer(innerTwo);

    UXTestDriver::tap({200, 200});  // one finger
    EXPECT_TRUE(states_.empty());
    // The driver returns whether a recogniser took the tap.
    EXPECT_FALSE(UXTestDriver::tapWithTouches({200, 200}, 3));  // nobody needs three
    EXPECT_TRUE(UXTestDriver::tapWithTouches({200, 200}, 2));
    EXPECT_EQ(states_, (std::vector<int>{3}));
    EXPECT_TRUE(UXTestDriver::tapWithTouches({50, 50}, 2));  // the nearest one takes it
    EXPECT_EQ(innerTaps, 1);
    EXPECT_EQ(states_.size(), 1u);
    // A disabled recogniser is passed over, and the same tap at the same point now reaches the one
    // on the superview.
    innerTwo->setEnabled(false);
    EXPECT_TRUE(UXTestDriver::tapWithTouches({50, 50}, 2));
    EXPECT_EQ(states_.size(), 2u);
}

TEST_F(UXGestureRecognizerTests, APanBeginsAfterTenPointsTracksItsTranslationAndCanBeCancelled)
{
    auto pan = add(UXPanGestureRecognizer::initWithAction({}));
    UXTestDriver::touchDown({100, 100});
    UXTestDriver::touchMove({100, 105});  // not yet
    // 12 points from the start pass the threshold of ten that the 5-point move did not reach, so
    // this move reports 1 and the next one 2.
    UXTestDriver::touchMove({100, 112});
    UXTestDriver::touchMove({90, 140});
    // Measured from where the finger went down, not from where the pan began: 90 - 100 = -10 and
    // 140 - 100 = 40.
    EXPECT_EQ(pan->translationInView(view_.get()), (GRPoint{-10, 40}));
    UXTestDriver::touchUp({90, 140});
    UXTestDriver::touchDown({100, 100});
    UXTestDriver::touchMove({100, 130});
    UXTestDriver::touchCancel();
    UXTestDriver::tap({100, 100});  // no movement: no pan
    EXPECT_EQ(states_, (std::vector<int>{1, 2, 3, 1, 4}));
    EXPECT_EQ(pan->state(), UXGestureRecognizerState::Possible);
}

TEST_F(UXGestureRecognizerTests, ADelegateThatRefusesTheStartFailsTheGestureForThatTouch)
{
    struct Refusing : UXGestureRecognizerDelegate {
        // Changed later through the shared pointer, so the same installed delegate first refuses
        // and then allows.
        bool allow = false;
        bool gestureRecognizerShouldBegin(const UXGestureRecognizer&) const override { return allow; }
    };
    auto delegate = std::make_shared<Refusing>();
    auto tap = add(UXTapGestureRecognizer::initWithAction({}));
    auto press = add(UXLongPressGestureRecognizer::initWithAction({}));
    auto pan = add(UXPanGestureRecognizer::initWithAction({}));
    // The elements of a braced list in a range-for need one common type, hence the conversions to
    // the base pointer.
    for (const std::shared_ptr<UXGestureRecognizer>& r : {std::shared_ptr<UXGestureRecognizer>(tap),
                                                          std::shared_ptr<UXGestureRecognizer>(press),
                                                          std::shared_ptr<UXGestureRecognizer>(pan)})
        r->setDelegate(delegate);
    UXTestDriver::tap({100, 100});
    // Held for a second and then moved 40 points: enough for the long press and then for the pan,
    // had the delegate let either start.
    UXTestDriver::touchDown({100, 100});
    advance(1);
    UXTestDriver::touchMove({100, 140});
    UXTestDriver::touchUp({100, 140});
    EXPECT_TRUE(states_.empty());
    delegate->allow = true;
    advance(1);
    UXTestDriver::tap({100, 100});
    // With permission given, the quick tap satisfies the tap recogniser alone: it is too short for
    // the press and has no movement for the pan.
    EXPECT_EQ(states_, (std::vector<int>{3}));
}

TEST_F(UXGestureRecognizerTests, OnceOneHasBegunOnATouchTheOthersFailUnlessAllowedAlongsideOrRequiredToWait)
{
    std::vector<std::string> heard;
    auto tap = UXTapGestureRecognizer::initWithAction([&](UXGestureRecognizer&) { heard.push_back("tap"); });
    auto press = UXLongPressGestureRecognizer::initWithAction(
        [&](UXGestureRecognizer& r) { heard.push_back("press" + std::to_string(static_cast<int>(r.state()))); });
    auto inner = UXView::initWithFrame({50, 50, 100, 100});
    view_->addSubview(inner);
    inner->addGestureRecognizer(tap);
    view_->addGestureRecognizer(press);  // on the superview: both see the touch
    // The touch is held long enough for the default press to begin. The second after the lift
    // separates this touch from the next tap.
    auto holdInPlace = [&] {
        UXTestDriver::touchDown({100, 100});
        advance(1);
        UXTestDriver::touchUp({100, 100});
        advance(1);
    };
    holdInPlace();                 // the press only: a long press lifted in place is no tap
    UXTestDriver::tap({100, 100});  // lifted at once: the tap only
    advance(1);
    EXPECT_EQ(heard, (std::vector<std::string>{"press1", "press3", "tap"}));

    // Installed on the tap alone. One side's consent is enough for both to be recognised on the
    // same touch.
    struct Together : UXGestureRecognizerDelegate {
        bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(const UXGestureRecognizer&,
                                                                                 const UXGestureRecognizer&) const override
        {
            return true;
        }
    };
    auto together = std::make_shared<Together>();
    tap->setDelegate(together);
    heard.clear();
    holdInPlace();  // allowed alongside: both
    EXPECT_EQ(heard, (std::vector<std::string>{"press1", "press3", "tap"}));

    // The list expected below equals the previous one but comes about differently: there a single
    // hold gave all three entries, here the hold gives the two press entries and the separate
    // quick tap gives the last.
    tap->requireGestureRecognizerToFail(press);
    heard.clear();
    holdInPlace();                 // required to wait for the press: whatever the delegate says
    UXTestDriver::tap({100, 100});  // a press that never began holds nothing back
    EXPECT_EQ(heard, (std::vector<std::string>{"press1", "press3", "tap"}));
}

TEST_F(UXGestureRecognizerTests, APinchReportsItsScaleAndVelocityAndCanBeRefusedOrSwitchedOff)
{
    auto pinch = add(UXPinchGestureRecognizer::initWithAction({}));
    std::vector<std::pair<double, double>> seen;
    // A second action on the same recogniser; it reads scale and velocity during the call, while
    // they belong to that report.
    pinch->addAction([&](UXGestureRecognizer&) { seen.push_back({pinch->scale(), pinch->velocity()}); });
    EXPECT_TRUE(UXTestDriver::pinch({100, 100}, {0.9, 0.5}));
    EXPECT_EQ(states_, (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_DOUBLE_EQ(seen[0].first, 0.9);
    EXPECT_LT(seen[0].second, 0);  // pinching in
    // The change of scale between two reports over the time between them: 0.5 - 0.9 = -0.4 per
    // report interval, negative because the fingers close.
    EXPECT_DOUBLE_EQ(seen[1].second, (0.5 - 0.9) / UXPinchGestureRecognizer::kReportInterval);
    EXPECT_EQ(pinch->locationInView(view_.get()), (GRPoint{100, 100}));
    EXPECT_EQ(pinch->state(), UXGestureRecognizerState::Possible);

    // The owner fails it at its start: nothing more of that pinch.
    states_.clear();
    // Calls fail() from inside its own action at the beginning. The action added after it still
    // hears that first report, and then nothing more, which makes one call.
    auto failing = UXPinchGestureRecognizer::initWithAction([](UXGestureRecognizer& r) { r.fail(); });
    view_->addGestureRecognizer(failing);
    int failingCalls = 0;
    failing->addAction([&](UXGestureRecognizer&) { ++failingCalls; });
    // The last argument ends the pinch as cancelled. The other recogniser is not disturbed by its
    // neighbour's failure and runs through 1, 2 and 4.
    EXPECT_TRUE(UXTestDriver::pinch({100, 100}, {1.1, 2}, true));
    EXPECT_EQ(failingCalls, 1);
    EXPECT_EQ(states_, (std::vector<int>{1, 2, 4}));

    // Switched off, or outside every recogniser's view, no one hears it.
    states_.clear();
    pinch->setEnabled(false);
    failing->setEnabled(false);
    EXPECT_FALSE(UXTestDriver::pinch({100, 100}, {1.1, 2}));
    EXPECT_FALSE(UXTestDriver::pinch({100, 500}, {1.1, 2}));
    EXPECT_TRUE(states_.empty());
}

TEST_F(UXGestureRecognizerTests, IgnoredInteractionIsCountedAndDropsWholeTouches)
{
    auto tap = add(UXTapGestureRecognizer::initWithAction({}));
    auto app = UXApplication::sharedApplication();
    app->beginIgnoringInteractionEvents();
    // The calls are counted: two begins and one end leave a depth of 1, so events are still
    // ignored.
    app->beginIgnoringInteractionEvents();
    app->endIgnoringInteractionEvents();
    EXPECT_TRUE(app->isIgnoringInteractionEvents());
    UXTestDriver::touchDown({100, 100});
    // The depth falls to 0 while the finger is down, yet the lift that follows must not complete a
    // tap whose start was dropped.
    app->endIgnoringInteractionEvents();
    // A touch that went down while ignored stays ignored to its end.
    UXTestDriver::touchUp({100, 100});
    EXPECT_TRUE(states_.empty());
    advance(1);
    UXTestDriver::tap({100, 100});
    EXPECT_EQ(states_, (std::vector<int>{3}));
    // An end without a begin is refused, never below zero.
    app->endIgnoringInteractionEvents();
    EXPECT_EQ(app->_ignoringInteractionEventsDepth(), 0);
    EXPECT_TRUE(log().contains("endIgnoringInteractionEvents without a matching begin"));
}
