/*
 * Checks the voicemail player's views from the inside out: a scrubbing slider, a timeline that
 * adds elapsed and remaining labels below it, and a controls view that joins a timeline to a
 * play/pause button. Duration and elapsed time are handed down from the controls to the timeline,
 * while scrubbing on the slider travels back up as delegate calls, which small listeners record in
 * order. Touches come from UXTestDriver or from calling the delegate methods directly, and results
 * are read from labels, frames, images and constraints. The text size belongs to the shared
 * application, so the fixture restores it after each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "phone/voicemail-views/VMDetailSlider.h"
#include "phone/voicemail-views/VMPlayerControlsView.h"
#include "phone/voicemail-views/VMPlayerTimelineSlider.h"
#include "phone/voicemail-views/VMVoicemailFontsAndImages.h"
#include "phone/voicemail-views/tests/VoicemailViewsTestBundle.h"
#include "platform/ui/UXAnimationTesting.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXGestureRecognizer.h"
#include "platform/ui/UXResizableImage.h"
#include "platform/ui/UXTestDriver.h"
#include "platform/ui/UXViewController.h"

namespace {

// Stands for an unknown time, which is what the player controller gives as duration before an item
// has loaded.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class VoicemailPlayerViewsTest : public VoicemailViewsTest {
protected:
    // Views read the text size when they are created, so an accessibility size left behind would
    // change the geometry and layout that later tests expect.
    void TearDown() override
    {
        UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryLarge);
        VoicemailViewsTest::TearDown();
    }
};

struct SliderListener : VMDetailSliderDelegate {
    std::vector<std::string> events;
    void detailSliderTrackingDidBegin(VMDetailSlider&) override { events.push_back("begin"); }
    void detailSliderTrackingDidCancel(VMDetailSlider&) override { events.push_back("cancel"); }
    void detailSliderTrackingDidEnd(VMDetailSlider&) override { events.push_back("end"); }
    void detailSliderDidChangeElapsedTime(VMDetailSlider&, double time) override
    {
        // Rounds to whole seconds, so "time 10" also matches a scrubbed value a tiny fraction away
        // from 10.
        events.push_back("time " + std::to_string(static_cast<int>(std::lround(time))));
    }
};

TEST_F(VoicemailPlayerViewsTest, DetailSliderClampsTimesAndIgnoresRepeats)
{
    auto slider = VMDetailSlider::init();
    EXPECT_EQ(slider->minimumTime(), 0);
    EXPECT_EQ(slider->maximumTime(), 0);
    slider->setMaximumTime(10);
    EXPECT_EQ(slider->detailScrubController()->duration(), 10);
    EXPECT_FALSE(slider->detailScrubController()->isDetailedScrubbingEnabled());
    // With a maximum of 10, times are clamped to 0 through 10 and the thumb stands at elapsed /
    // 10. So 12 becomes 10 and value 1, -3 becomes 0, 7.5 gives 0.75, and not-a-number counts as
    // 0.
    struct Case {
        double set, elapsed, value;
    } cases[] = {{5, 5, 0.5}, {12, 10, 1}, {-3, 0, 0}, {7.5, 7.5, 0.75}, {kNaN, 0, 0}};
    for (const auto& c : cases) {
        slider->setElapsedTime(c.set);
        EXPECT_EQ(slider->elapsedTime(), c.elapsed) << c.set;
        EXPECT_FLOAT_EQ(slider->value(), c.value) << c.set;
    }

    slider->setElapsedTime(4);
    // Puts the thumb out of step with its time on purpose. A refresh would pull it back to 4 / 10
    // = 0.4, so a value still at 0.9 shows that the setter changed nothing.
    slider->setValueAnimated(0.9, false);
    slider->setElapsedTime(4 + 1e-17);
    EXPECT_FLOAT_EQ(slider->value(), 0.9) << "a time within epsilon changes nothing";

    slider->setMaximumTime(kNaN);
    EXPECT_EQ(slider->maximumTime(), 0) << "not a number is stored as 0";
    // The upper limit is now 0, so 3 is clamped to 0. The value must come out as 0 and not as the
    // not-a-number that 0 / 0 would give.
    slider->setElapsedTime(3);
    EXPECT_EQ(slider->elapsedTime(), 0);
    EXPECT_EQ(slider->value(), 0) << "a maximum of 0 puts the thumb at the start";
    slider->setValueAnimated(kNaN, false);
    EXPECT_EQ(slider->value(), 0);
}

// Shows a slider 200 wide and 30 high in the window's corner, so window points and slider points
// are the same numbers. It starts at 5 of 10 seconds, with the thumb in the middle.
class DetailSliderTouchTest : public VoicemailPlayerViewsTest {
protected:
    void SetUp() override
    {
        VoicemailPlayerViewsTest::SetUp();
        window = UXWindow::init();
        window->makeKeyAndVisible();
        slider = VMDetailSlider::initWithFrame({0, 0, 200, 30});
        window->addSubview(slider);
        // The two setters below report nothing to the delegate, as the expected event lists of the
        // tests start with the touch.
        slider->setDelegate(listener);
        slider->setMaximumTime(10);
        slider->setElapsedTime(5);
    }
    std::shared_ptr<UXWindow> window;
    std::shared_ptr<VMDetailSlider> slider;
    std::shared_ptr<SliderListener> listener = std::make_shared<SliderListener>();
};

TEST_F(DetailSliderTouchTest, GeometryCentresTrackAndThumbAndGrowsTheHitArea)
{
    // The track is 3 high and centred: (30 - 3) / 2 = 13.5.
    GRRect track = slider->trackRectForBounds(slider->bounds());
    EXPECT_EQ(track, GRRect(0, 13.5, 200, 3));
    // The thumb is 6 wide, so it has 200 - 6 = 194 points to travel, and value 0.5 puts it at 97.
    // Its top is (30 - 6) / 2 = 12.
    GRRect thumb = slider->thumbRectForBoundsTrackRectValue(slider->bounds(), track, slider->value());
    EXPECT_EQ(thumb, GRRect(97, 12, 6, 6));
    // Grows the thumb by 15 on each side: 97 - 15 = 82, 12 - 15 = -3 and 6 + 30 = 36. The touch
    // tests pick their points by this area.
    EXPECT_EQ(slider->thumbHitRect(), GRRect(82, -3, 36, 36));
    EXPECT_EQ(slider->thumbImageView, slider->_thumbView());
    ASSERT_NE(slider->thumbImageView, nullptr);
    EXPECT_EQ(slider->thumbImageView->image(), slider->currentThumbImage());
    auto trackImage = std::dynamic_pointer_cast<const UXResizableImage>(slider->minimumTrackImageForState(UXControlState::Normal));
    ASSERT_NE(trackImage, nullptr);
    // Insets of 1 in an image 3 points wide and high leave a middle of one point to stretch, so
    // the ends keep their shape.
    EXPECT_EQ(trackImage->capInsets(), (UXEdgeInsets{1, 1, 1, 1}));
    EXPECT_FALSE(slider->deliversTouchesForGesturesToSuperview());
}

TEST_F(DetailSliderTouchTest, ATouchNearTheThumbScrubsAndTimesFromOutsideWait)
{
    // The hit area begins at 82, so 83 is just inside it.
    UXTestDriver::touchDown({83, 15});  // 14 points before the thumb
    ASSERT_TRUE(slider->detailScrubController()->isTracking());
    // Scrubbing counts the distance moved, not the place touched: 97 of 194 points is half of the
    // 10 seconds, so 5 becomes 10. That gives the first "time 10".
    UXTestDriver::touchMove({83 + 97, 15});  // half the scrubbing width onwards
    // Both setters are ignored while a finger holds the thumb, so playback updates cannot pull it
    // away or change the scale under it.
    slider->setMaximumTime(20);
    slider->setElapsedTime(1);
    EXPECT_EQ(slider->maximumTime(), 10) << "ignored while tracking";
    // Far beyond the slider the time stays clamped at 10, yet the move is still reported, hence
    // the second "time 10".
    UXTestDriver::touchMove({500, 15});
    EXPECT_EQ(slider->elapsedTime(), 10) << "scrubbed to the end";
    UXTestDriver::touchUp({500, 15});
    EXPECT_FALSE(slider->detailScrubController()->isTracking());
    EXPECT_EQ(listener->events, (std::vector<std::string>{"begin", "time 10", "time 10", "end"}));

    listener->events.clear();
    slider->setElapsedTime(5);
    // The thumb is back at 97 and its hit area starts at 82, so a touch at 10 misses it and
    // nothing starts.
    UXTestDriver::touchDown({10, 15});  // far along the track
    UXTestDriver::touchMove({60, 15});
    UXTestDriver::touchUp({60, 15});
    EXPECT_TRUE(listener->events.empty());
    EXPECT_EQ(slider->elapsedTime(), 5) << "no jump";

    slider->endTrackingWithTouch(nullptr, nullptr);
    slider->cancelTrackingWithEvent(nullptr);
    EXPECT_TRUE(listener->events.empty()) << "end and cancel report only while tracking";

    UXTestDriver::touchDown({100, 15});
    UXTestDriver::touchCancel();
    EXPECT_EQ(listener->events, (std::vector<std::string>{"begin", "cancel"}));
}

// The tap begins and ends without a move, so no time is reported. The second tap, at y 200 and
// well below the slider, proves that the window's recogniser works, so the first 0 is the slider's
// doing.
TEST_F(DetailSliderTouchTest, TouchesStayFromTheRecognisersAbove)
{
    int windowTaps = 0;
    window->addGestureRecognizer(UXTapGestureRecognizer::initWithAction([&](UXGestureRecognizer&) { ++windowTaps; }));
    UXTestDriver::tap({100, 15});
    EXPECT_EQ(windowTaps, 0);
    EXPECT_EQ(listener->events, (std::vector<std::string>{"begin", "end"}));
    UXTestDriver::tap({100, 200});
    EXPECT_EQ(windowTaps, 1) << "touches elsewhere still reach it";
}

// The slider reports the beginning without waiting for the scrub controller's answer, while move
// and end depend on its tracking. A delegate must therefore cope with a begin that no end or
// cancel follows.
TEST_F(DetailSliderTouchTest, BeginIsReportedEvenWhenTheScrubControllerDeclines)
{
    slider->setElapsedTime(0);
    slider->setMaximumTime(0);  // nothing to scrub: the controller declines
    // At value 0 the thumb spans 0 to 6 and its hit area reaches from -15 to 21, so 2 is a hit.
    UXTestDriver::touchDown({2, 15});
    EXPECT_FALSE(slider->detailScrubController()->isTracking());
    UXTestDriver::touchMove({50, 15});
    UXTestDriver::touchUp({50, 15});
    EXPECT_EQ(listener->events, (std::vector<std::string>{"begin"}));
}

// Images are compared by pointer, so an equal pointer means that nothing was redrawn. Crossing
// into the accessibility sizes doubles the thumb from 6 to 12 and the track from 3 to 6, while a
// change within either group keeps the images.
TEST_F(VoicemailPlayerViewsTest, DetailSliderRedrawsOnlyAcrossTheAccessibilityBoundary)
{
    // On a shown screen, where the text-size change reaches it.
    auto slider = VMDetailSlider::init();
    auto window = UXWindow::init();
    window->setRootViewController(UXViewController::init());
    window->makeKeyAndVisible();
    window->rootViewController()->view()->addSubview(slider);
    auto thumb = slider->currentThumbImage();
    EXPECT_EQ(thumb->size(), GRSize(6, 6));
    EXPECT_EQ(slider->minimumTrackImageForState(UXControlState::Normal)->size(), GRSize(3, 3));
    UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryExtraExtraExtraLarge);
    // Gives the text-size change time to reach the slider before the images are compared.
    runUntilQuiet(1);
    EXPECT_EQ(slider->currentThumbImage(), thumb) << "two regular sizes redraw nothing";
    UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryAccessibilityMedium);
    runUntilQuiet(1);
    EXPECT_TRUE(slider->isAccessibilityConstraintsEnabled());
    EXPECT_EQ(slider->currentThumbImage()->size(), GRSize(12, 12));
    EXPECT_EQ(slider->maximumTrackImageForState(UXControlState::Normal)->size(), GRSize(6, 6));
    // The doubled track is centred again: (30 - 6) / 2 = 12.
    EXPECT_EQ(slider->trackRectForBounds({0, 0, 100, 30}).y(), 12);
    auto big = slider->currentThumbImage();
    UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryAccessibilityLarge);
    runUntilQuiet(1);
    EXPECT_EQ(slider->currentThumbImage(), big);
    // This slider is in no window and sees no change of size, so the answer can come only from
    // what it read when created.
    EXPECT_TRUE(VMDetailSlider::init()->isAccessibilityConstraintsEnabled()) << "read at creation";
}

struct TimelineListener : VMPlayerTimelineSliderDelegate {
    std::vector<std::string> events;
    void playerTimelineSliderScrubbingDidBegin(VMPlayerTimelineSlider&) override { events.push_back("begin"); }
    void playerTimelineSliderScrubbingDidCancel(VMPlayerTimelineSlider&) override { events.push_back("cancel"); }
    void playerTimelineSliderScrubbingDidEnd(VMPlayerTimelineSlider&) override { events.push_back("end"); }
    void playerTimelineSliderDidChangeElapsedTime(VMPlayerTimelineSlider&, double time) override
    {
        // Written with six decimals and no rounding to seconds, so a forwarded 4 reads "time
        // 4.000000".
        events.push_back("time " + std::to_string(time));
    }
};

std::pair<std::string, std::string> labels(const VMPlayerTimelineSlider& timeline)
{
    return {timeline.elapsedTimeLabel()->text().value_or("<none>"), timeline.remainingTimeLabel()->text().value_or("<none>")};
}

TEST_F(VoicemailPlayerViewsTest, TimelineLabelsFollowDurationAndElapsedTime)
{
    using Labels = std::pair<std::string, std::string>;
    auto timeline = VMPlayerTimelineSlider::init();
    EXPECT_EQ(labels(*timeline), Labels("--:--", "--:--"));
    // The stored duration is already 0, so this counts as a repeat and the placeholders stay.
    timeline->setDuration(0);
    EXPECT_EQ(labels(*timeline), Labels("--:--", "--:--")) << "0 on a fresh view changes nothing";
    // Not-a-number differs from the stored 0, so it gets past the check for repeats. It is then
    // stored as 0 and the labels are formatted, which is how they can show 0:00 while a plain 0
    // left them alone.
    timeline->setDuration(kNaN);
    EXPECT_EQ(timeline->duration(), 0);
    EXPECT_EQ(labels(*timeline), Labels("0:00", "-0:00")) << "not a number is stored as 0, then formatted";

    timeline->setDuration(75);
    timeline->setElapsedTime(30.4);
    // 30.4 shows as 0:30 and the remaining 44.6 as 0:45, so the two texts still add up to 1:15.
    EXPECT_EQ(labels(*timeline), Labels("0:30", "-0:45"));
    EXPECT_DOUBLE_EQ(timeline->remainingTime(), 75 - 30.4);
    // A marker that any refresh would overwrite, so its survival shows that the labels were left
    // alone.
    timeline->elapsedTimeLabel()->setText("touched");
    timeline->setDuration(75);
    EXPECT_EQ(timeline->elapsedTimeLabel()->text(), "touched") << "an equal duration does not refresh";

    auto formatter = MDTimeFormatter::init();
    // Formatting not-a-number directly gives the placeholder. The duration setter never gets that
    // far, because it stores 0 first.
    EXPECT_EQ(timeline->localizedStringForTimeIntervalTimeFormatter(kNaN, *formatter), "--:--");
    timeline->setTimeFormatter(formatter);
    timeline->setElapsedTime(61);
    // The formatter is left in the remaining style once both texts are made, so anyone sharing it
    // must set the style before each use.
    EXPECT_EQ(formatter->style(), MDTimeFormatterStyleRemaining) << "the one formatter serves both labels";
    EXPECT_EQ(labels(*timeline), Labels("1:01", "-0:14"));
    EXPECT_EQ(timeline->remainingTimeLabel()->font(), timeline->elapsedTimeLabel()->font());
    EXPECT_EQ(timeline->elapsedTimeLabel()->font()->pointSize(), KJFonts::shortFootnoteFont()->pointSize());
}

// A text tied to the timeline's first or last baseline stands on the time labels' baseline, in the first layout.
TEST_F(VoicemailPlayerViewsTest, BaselinesTiedToTheTimelineAreTheElapsedTimeLabels)
{
    // The timeline gets a left edge, a top and a width but no height, so its own contents must
    // supply that. One label hangs on its first baseline and the other on its last, and both must
    // meet the elapsed label's baseline.
    auto container = UXView::initWithFrame({0, 0, 320, 120});
    auto timeline = VMPlayerTimelineSlider::init();
    // Otherwise the frame's autoresizing mask would become constraints too and conflict with the
    // ones below.
    timeline->setTranslatesAutoresizingMaskIntoConstraints(false);
    timeline->setDuration(75);
    container->addSubview(timeline);
    auto first = UXLabel::initWithFrame({});
    auto last = UXLabel::initWithFrame({});
    std::vector<UXLayoutConstraintRef> ties = {timeline->leadingAnchor().constraintEqualToAnchor(container->leadingAnchor()),
                                               timeline->topAnchor().constraintEqualToAnchor(container->topAnchor(), 10),
                                               timeline->widthAnchor().constraintEqualToConstant(200)};
    for (const auto& label : {first, last}) {
        label->setText("Ada");
        label->setTranslatesAutoresizingMaskIntoConstraints(false);
        container->addSubview(label);
        ties.push_back(label->leadingAnchor().constraintEqualToAnchor(timeline->trailingAnchor(), 8));
    }
    ties.push_back(first->firstBaselineAnchor().constraintEqualToAnchor(timeline->firstBaselineAnchor()));
    ties.push_back(last->lastBaselineAnchor().constraintEqualToAnchor(timeline->lastBaselineAnchor()));
    UXLayoutConstraint::activateConstraints(ties);
    // A single pass on purpose: the baselines have to be right without a second layout to correct
    // them.
    container->layoutIfNeeded();

    const auto& elapsed = *timeline->elapsedTimeLabel();
    ASSERT_GT(elapsed.frame().height(), 0);
    // The label's frame is relative to the timeline, so both offsets and the baseline are added up
    // to get a position in the container.
    const double labels = timeline->frame().y() + elapsed.frame().y() + elapsed.firstBaseline();
    // These two bounds rule out a baseline taken from the timeline's bottom edge or from the
    // slider, which could otherwise line up the outer labels just as neatly at the wrong height.
    EXPECT_LT(labels, timeline->frame().maxY()) << "above the timeline's bottom";
    EXPECT_GT(labels, timeline->frame().y() + timeline->slider()->frame().maxY()) << "below the slider";
    EXPECT_NEAR(first->frame().y() + first->firstBaseline(), labels, 1e-9);
    EXPECT_NEAR(last->frame().y() + last->lastLineBaseline(), labels, 1e-9);
}

// Either the labels or the slider's bottom edge hold up the timeline's lower end, never both,
// since two active sets would compete for its height. Each switch is followed by a layout pass
// before the constraints are read.
TEST_F(VoicemailPlayerViewsTest, TimelineLabelsCanBeSwitchedOffAndOn)
{
    auto timeline = VMPlayerTimelineSlider::init();
    timeline->layoutIfNeeded();
    ASSERT_TRUE(timeline->elapsedTimeLabelFirstBaselineAnchorLayoutConstraint);
    EXPECT_TRUE(timeline->elapsedTimeLabelFirstBaselineAnchorLayoutConstraint->isActive());
    EXPECT_EQ(timeline->elapsedTimeLabelFirstBaselineAnchorLayoutConstraint->constant(), 16);
    EXPECT_EQ(timeline->remainingTimeLabelTrailingAnchorLayoutConstraint->identifier(),
              "remainingTimeLabelTrailingAnchorLayoutConstraint");
    // Does not exist until the labels are first switched off.
    EXPECT_EQ(timeline->sliderBottomAnchorLayoutConstraint, nullptr);

    timeline->setLabelsEnabled(false);
    timeline->layoutIfNeeded();
    EXPECT_EQ(timeline->elapsedTimeLabel()->superview(), nullptr);
    ASSERT_TRUE(timeline->sliderBottomAnchorLayoutConstraint);
    EXPECT_TRUE(timeline->sliderBottomAnchorLayoutConstraint->isActive()) << "the slider's bottom holds the view";
    EXPECT_FALSE(timeline->elapsedTimeLabelFirstBaselineAnchorLayoutConstraint->isActive());
    EXPECT_TRUE(timeline->sliderTopAnchorLayoutConstraint->isActive());

    timeline->setLabelsEnabled(true);
    timeline->layoutIfNeeded();
    EXPECT_EQ(timeline->remainingTimeLabel()->superview(), timeline);
    // The constraint is kept for the next switch and merely made inactive.
    EXPECT_FALSE(timeline->sliderBottomAnchorLayoutConstraint->isActive());
    EXPECT_TRUE(timeline->elapsedTimeLabelFirstBaselineAnchorLayoutConstraint->isActive());
    EXPECT_TRUE(timeline->remainingTimeLabelBottomAnchorLayoutConstraint->isActive());
}

// Calls the slider's callbacks directly, without touches, so end followed by cancel is no real
// gesture, just a check that each is passed on once and in order.
TEST_F(VoicemailPlayerViewsTest, TimelineForwardsScrubbingWithoutTouchingTheLabels)
{
    auto timeline = VMPlayerTimelineSlider::init();
    auto listener = std::make_shared<TimelineListener>();
    timeline->setDelegate(listener);
    timeline->setDuration(10);
    auto shown = labels(*timeline);
    auto& slider = *timeline->slider();
    slider.delegate()->detailSliderTrackingDidBegin(slider);
    // Plays the part of the scrub controller, announcing that the user has reached 4 seconds.
    slider.detailScrubControllerDidChangeValue(*slider.detailScrubController(), 4);
    slider.delegate()->detailSliderTrackingDidEnd(slider);
    slider.delegate()->detailSliderTrackingDidCancel(slider);
    EXPECT_EQ(listener->events, (std::vector<std::string>{"begin", "time 4.000000", "end", "cancel"}));
    // Scrubbing alone does not move the labels. An owner that wants them to follow has to set the
    // elapsed time in answer to the delegate call.
    EXPECT_EQ(labels(*timeline), shown);
}

// Notes both the state asked for and the state the view still has at that moment, which shows
// whether the view asks before it moves.
struct ControlsListener : VMPlayerControlsDelegate {
    std::vector<int64_t> requested;
    VMPlayerControlsView* controls = nullptr;
    std::vector<int64_t> stateWhenAsked;
    void playbackControlsDidRequestState(VMPlayerControlsView& view, int64_t state) override
    {
        requested.push_back(state);
        stateWhenAsked.push_back(view.state());
    }
};

// A tap starts playback from stopped or paused and pauses it when playing. From any other number,
// such as 7 or -1, it falls back to 0, stopped.
TEST_F(VoicemailPlayerViewsTest, ControlsTapTableWithAndWithoutDelegate)
{
    auto play = UXImageVoicemailUI::voicemailPlayButtonImage();
    auto pause = UXImageVoicemailUI::voicemailPauseButtonImage();
    struct Case {
        int64_t from, to;
        // The button shows what the next tap will do, so state 1, playing, carries the pause
        // image.
        UXImageRef image;
    } cases[] = {{0, 1, pause}, {1, 2, play}, {2, 1, pause}, {7, 0, play}, {-1, 0, play}};
    // The state must move the same way without a delegate: the view takes the step itself and the
    // delegate is only told of it.
    for (bool withDelegate : {false, true}) {
        for (const auto& c : cases) {
            auto controls = VMPlayerControlsView::init();
            auto listener = std::make_shared<ControlsListener>();
            if (withDelegate) controls->setDelegate(listener);
            controls->setState(c.from);
            controls->playPauseButton->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
            EXPECT_EQ(controls->state(), c.to) << c.from;
            EXPECT_EQ(controls->playPauseButton->imageForState(UXControlState::Normal), c.image) << c.from;
            if (withDelegate) {
                EXPECT_EQ(listener->requested, std::vector<int64_t>{c.to});
                EXPECT_EQ(listener->stateWhenAsked, std::vector<int64_t>{c.from}) << "asked before moving";
            }
        }
    }
    auto controls = VMPlayerControlsView::init();
    auto other = UXButton::initWithFrame({});
    // Sent from a different button, so the state must stay 0. The view's own button would have
    // moved it to 1.
    controls->playPauseButtonTappedWithEvent(*other, nullptr);
    EXPECT_EQ(controls->state(), 0) << "only the button's own tap counts";
}

TEST_F(VoicemailPlayerViewsTest, ControlsStateImagesAnimationAndObservers)
{
    auto controls = VMPlayerControlsView::init();
    EXPECT_EQ(controls->state(), VMPlayerControlsStateStopped);
    EXPECT_TRUE(controls->isEnabled());
    EXPECT_EQ(controls->playPauseButton->imageForState(UXControlState::Normal), UXImageVoicemailUI::voicemailPlayButtonImage());
    EXPECT_EQ(controls->semanticContentAttribute(), UXSemanticContentAttribute::Playback);

    std::vector<std::pair<int64_t, int64_t>> heard;
    int context = 0;
    auto token = controls->stateObservable().addObserver(&context, [&](const int64_t& old, const int64_t& now, void* c) {
        EXPECT_EQ(c, &context);
        heard.emplace_back(old, now);
    });
    // Forgets earlier animations, so the two records counted below belong to the state changes
    // that follow.
    UXAnimationTesting::clearRecords();
    controls->setStateAnimated(VMPlayerControlsStatePlaying, true);
    // A repeat of the current state: observers hear nothing and no transition is recorded.
    controls->setState(VMPlayerControlsStatePlaying);
    // Unknown numbers are stored and announced like the others, but the button is left without an
    // image.
    controls->setState(5);
    EXPECT_EQ(heard, (std::vector<std::pair<int64_t, int64_t>>{{0, 1}, {1, 5}}));
    EXPECT_EQ(controls->playPauseButton->imageForState(UXControlState::Normal), nullptr) << "no image outside 0 to 2";
    auto records = UXAnimationTesting::records();
    ASSERT_EQ(records.size(), 2u) << "a repeated state runs no transition";
    EXPECT_EQ(records[0].duration, 0.3);
    // A change without animation still runs as a transition, only with duration 0, which is why
    // there are two records and not one.
    EXPECT_EQ(records[1].duration, 0);
    EXPECT_TRUE(UXHasOption(records[0].options, UXViewAnimationOptions::BeginFromCurrentState));
}

TEST_F(VoicemailPlayerViewsTest, ControlsEnablingTintsAndDurationPassesOnOnlyWhenDifferent)
{
    auto controls = VMPlayerControlsView::init();
    controls->setEnabled(false);
    EXPECT_FALSE(controls->playPauseButton->isEnabled());
    EXPECT_FALSE(controls->timelineSlider->isEnabled());
    EXPECT_TRUE(controls->playPauseButton->tintColor()->isEqual(*UXColor::systemGrayColor()));
    EXPECT_TRUE(controls->timelineSlider->tintColor()->isEqual(*UXColor::systemGrayColor()));
    // Red is a marker: a second pass through the disabling code would paint the button grey again.
    controls->playPauseButton->setTintColor(UXColor::redColor());
    controls->setEnabled(false);
    EXPECT_TRUE(controls->playPauseButton->tintColor()->isEqual(*UXColor::redColor())) << "a repeat does nothing";
    controls->setEnabled(true);
    EXPECT_TRUE(controls->playPauseButton->isEnabled());
    EXPECT_TRUE(controls->timelineSlider->tintColor()->isEqual(*UXColor::systemBlueColor()));

    controls->setDuration(0);
    EXPECT_EQ(controls->timelineSlider->elapsedTimeLabel()->text(), "--:--") << "the same duration is not passed on";
    controls->setDuration(20);
    controls->setElapsedTime(5);
    EXPECT_EQ(controls->elapsedTime(), 5);
    // 20 - 5 = 15 seconds remain, so both values have reached the timeline through the controls.
    EXPECT_EQ(controls->timelineSlider->remainingTimeLabel()->text(), "-0:15");
}

// Which set of constraints is built depends on the text size at loading: button and timeline side
// by side at regular sizes, another arrangement at accessibility sizes. The fields keep their
// names in both, so check the anchors and not the name to learn what one ties together.
TEST_F(VoicemailPlayerViewsTest, ControlsLayoutFollowsTheTextSizeAtLoading)
{
    auto regular = VMPlayerControlsView::init();
    regular->layoutIfNeeded();
    ASSERT_TRUE(regular->playPauseButtonLeadingAnchorLayoutConstraint);
    EXPECT_EQ(regular->playPauseButtonLeadingAnchorLayoutConstraint->constant(), 0);
    // Side by side, the button's trailing edge and the timeline's leading edge are joined by one
    // constraint, which both fields refer to. Changing it through one changes it for the other.
    EXPECT_EQ(regular->timelineSliderLeadingAnchorLayoutConstraint, regular->playPauseButtonTrailingAnchorLayoutConstraint);
    EXPECT_EQ(regular->playPauseButtonCenterYAnchorLayoutConstraint->firstAnchor().attribute(), UXLayoutAttribute::CenterY);
    EXPECT_EQ(regular->playPauseButtonWidthAnchorLayoutConstraint->constant(), 34);
    EXPECT_EQ(regular->playPauseButtonHeightAnchorLayoutConstraint->constant(), 38);
    EXPECT_EQ(regular->timelineSliderBottomAnchorLayoutConstraint->identifier(), "timelineSliderBottomAnchorLayoutConstraint");

    // Has to come before the view is created, as the size is read at loading.
    UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryAccessibilityMedium);
    auto large = VMPlayerControlsView::init();
    large->layoutIfNeeded();
    EXPECT_EQ(large->playPauseButtonLeadingAnchorLayoutConstraint->constant(), 27);
    EXPECT_EQ(large->playPauseButtonTrailingAnchorLayoutConstraint->constant(), 7);
    EXPECT_EQ(large->playPauseButtonTrailingAnchorLayoutConstraint->secondAnchor()->attribute(), UXLayoutAttribute::Leading);
    // In this layout the field named for the vertical centre holds a constraint that starts from a
    // top anchor.
    EXPECT_EQ(large->playPauseButtonCenterYAnchorLayoutConstraint->firstAnchor().attribute(), UXLayoutAttribute::Top);
    EXPECT_EQ(large->playPauseButtonTopAnchorLayoutConstraint->constant(), 9);
    // The 9 points are a minimum, so the gap may grow when the contents need more room.
    EXPECT_EQ(large->playPauseButtonTopAnchorLayoutConstraint->relation(), UXLayoutRelation::GreaterThanOrEqual);
}

}  // namespace
