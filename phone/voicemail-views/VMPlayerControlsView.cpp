/*
 * Builds and lays out a play/pause button and a timeline slider, and keeps the button's image in
 * step with an observable state. A tap works out the next state, asks the delegate for it and then
 * applies it through the same setter the owner uses. That setter stores the state and, if it
 * changed, hands over to the transition that swaps the image. Subviews must exist before the
 * duration, elapsed time, enabled state or constraints are touched, because those paths
 * dereference them unchecked.
 */
#include "phone/voicemail-views/VMPlayerControlsView.h"

#include "phone/voicemail-views/VMLayoutSupport.h"
#include "phone/voicemail-views/VMVoicemailFontsAndImages.h"

KQ_REGISTER_CLASS(VMPlayerControlsView)

std::shared_ptr<VMPlayerControlsView> VMPlayerControlsView::initWithFrame(GRRect frame)
{
    // The view needs a shared_ptr owner before its setup runs, because loadSubviews calls
    // shared_from_this.
    auto view = std::shared_ptr<VMPlayerControlsView>(new VMPlayerControlsView());
    view->_initWithFrame(frame);
    return view;
}

void VMPlayerControlsView::commonInit()
{
    KJView::commonInit();
    enabled_ = true;
    loadSubviews();
}

void VMPlayerControlsView::loadSubviews()
{
    // The view owns the button and the button keeps the action, so a strong capture would form a
    // cycle and the view would not be freed.
    std::weak_ptr<VMPlayerControlsView> weak = std::static_pointer_cast<VMPlayerControlsView>(shared_from_this());
    playPauseButton = UXButton::initWithFrame({});
    playPauseButton->setBackgroundColor(UXColor::clearColor());
    playPauseButton->setTintColor(UXColor::systemBlueColor());
    playPauseButton->setTranslatesAutoresizingMaskIntoConstraints(false);
    playPauseButton->addActionForControlEvents(
        [weak](UXControl& sender) {
            if (auto self = weak.lock()) self->playPauseButtonTappedWithEvent(sender, nullptr);
        },
        UXControlEvents::TouchUpInside);
    // The button resists both stretching and squeezing at 1000 on both axes. Along axis 0 the
    // slider below has only 250 and 750, so it is the one that gives way and takes up the spare
    // length.
    for (int axis : {0, 1}) {
        playPauseButton->setContentCompressionResistancePriorityForAxis(1000, axis);
        playPauseButton->setContentHuggingPriorityForAxis(1000, axis);
    }
    // Matches the initial stopped state. No transition runs for that state, as setting it again
    // counts as no change, so the image has to be set here.
    playPauseButton->setImageForState(UXImageVoicemailUI::voicemailPlayButtonImage(), UXControlState::Normal);
    addSubview(playPauseButton);

    timelineSlider = VMPlayerTimelineSlider::init();
    timelineSlider->setBackgroundColor(UXColor::clearColor());
    timelineSlider->setTranslatesAutoresizingMaskIntoConstraints(false);
    timelineSlider->setContentCompressionResistancePriorityForAxis(750, 0);
    timelineSlider->setContentCompressionResistancePriorityForAxis(1000, 1);
    timelineSlider->setContentHuggingPriorityForAxis(250, 0);
    timelineSlider->setContentHuggingPriorityForAxis(1000, 1);
    addSubview(timelineSlider);

    setSemanticContentAttribute(UXSemanticContentAttribute::Playback);
}

// Chooses between two arrangements, then adds the size and outer-edge constraints they share. The
// same fields are filled in both cases, so a field's name does not always tell which anchors it
// joins.
void VMPlayerControlsView::loadConstraints()
{
    UXButton& button = *playPauseButton;
    VMPlayerTimelineSlider& slider = *timelineSlider;
    bool accessibility = isAccessiblityConstraintsEnabled();
    if (accessibility) {
        // The slider goes below the button. The button starts 27 from the leading edge and the
        // slider 7 further in, at 34. With the button at the top and 38 high, the slider's top is
        // at least 38 + 9 = 47 down.
        playPauseButtonLeadingAnchorLayoutConstraint =
            button.leadingAnchor().constraintEqualToAnchor(leadingAnchor(), playPauseButtonLeadingAnchorConstraintAccessibilityConstant());
        playPauseButtonTrailingAnchorLayoutConstraint = slider.leadingAnchor().constraintEqualToAnchor(
            button.leadingAnchor(), timelineSliderLeadingAnchorConstraintAccessibilityConstant());
        // In this arrangement the centre-Y field pins the button's top to the view's top, and the
        // trailing field above joins the two leading edges.
        playPauseButtonCenterYAnchorLayoutConstraint = button.topAnchor().constraintEqualToAnchor(topAnchor());
        playPauseButtonTopAnchorLayoutConstraint = slider.topAnchor().constraintGreaterThanOrEqualToAnchor(
            button.bottomAnchor(), timelineSliderTopAnchorConstraintAccessibilityConstant());
    } else {
        // The button and slider share a row. The button is 34 wide and starts at the leading edge,
        // so the slider starts at 34, with their vertical centres aligned.
        playPauseButtonLeadingAnchorLayoutConstraint = button.leadingAnchor().constraintEqualToAnchor(leadingAnchor());
        playPauseButtonTrailingAnchorLayoutConstraint = slider.leadingAnchor().constraintEqualToAnchor(button.trailingAnchor());
        playPauseButtonCenterYAnchorLayoutConstraint = button.centerYAnchor().constraintEqualToAnchor(slider.centerYAnchor());
        playPauseButtonTopAnchorLayoutConstraint = slider.topAnchor().constraintGreaterThanOrEqualToAnchor(topAnchor());
    }
    VMNamedConstraint(playPauseButtonLeadingAnchorLayoutConstraint, "playPauseButtonLeadingAnchorLayoutConstraint");
    VMNamedConstraint(playPauseButtonTrailingAnchorLayoutConstraint, "playPauseButtonTrailingAnchorLayoutConstraint");
    // A second name for the constraint just built, not a new one. Changing its constant through
    // either field moves the same edge, and the activation list needs it only once.
    timelineSliderLeadingAnchorLayoutConstraint = playPauseButtonTrailingAnchorLayoutConstraint;
    playPauseButtonWidthAnchorLayoutConstraint =
        VMNamedConstraint(button.widthAnchor().constraintEqualToConstant(playPauseButtonWidthAnchorLayoutConstraintConstant()),
              "playPauseButtonWidthAnchorLayoutConstraint");
    VMNamedConstraint(playPauseButtonCenterYAnchorLayoutConstraint, "playPauseButtonCenterYAnchorLayoutConstraint");
    playPauseButtonHeightAnchorLayoutConstraint =
        VMNamedConstraint(button.heightAnchor().constraintEqualToConstant(playPauseButtonHeightAnchorLayoutConstraintConstant()),
              "playPauseButtonHeightAnchorLayoutConstraint");
    VMNamedConstraint(playPauseButtonTopAnchorLayoutConstraint, "playPauseButtonTopAnchorLayoutConstraint");
    // The view's bottom must lie at or below the button's, and a similar rule further down covers
    // the slider, so the view has to be tall enough for whichever reaches lower.
    playPauseButtonBottomAnchorLayoutConstraint = VMNamedConstraint(
        bottomAnchor().constraintGreaterThanOrEqualToAnchor(button.bottomAnchor()), "playPauseButtonBottomAnchorLayoutConstraint");
    timelineSliderTrailingAnchorLayoutConstraint = VMNamedConstraint(
        trailingAnchor().constraintEqualToAnchor(slider.trailingAnchor()), "timelineSliderTrailingAnchorLayoutConstraint");
    timelineSliderBottomAnchorLayoutConstraint = VMNamedConstraint(
        bottomAnchor().constraintGreaterThanOrEqualToAnchor(slider.bottomAnchor()), "timelineSliderBottomAnchorLayoutConstraint");
    UXLayoutConstraint::activateConstraints(
        {playPauseButtonLeadingAnchorLayoutConstraint, playPauseButtonTrailingAnchorLayoutConstraint,
         playPauseButtonWidthAnchorLayoutConstraint, playPauseButtonCenterYAnchorLayoutConstraint,
         playPauseButtonHeightAnchorLayoutConstraint, playPauseButtonTopAnchorLayoutConstraint,
         playPauseButtonBottomAnchorLayoutConstraint, timelineSliderTrailingAnchorLayoutConstraint,
         timelineSliderBottomAnchorLayoutConstraint});
    KJView::loadConstraints();
}

void VMPlayerControlsView::updateConstraintsConstants()
{
    KJView::updateConstraintsConstants();
    // The constraint fields are null until loadConstraints has run, hence the checks. Only the
    // button's height and width are refreshed here; the offsets 27, 7 and 9 are read when the
    // constraints are built.
    if (playPauseButtonHeightAnchorLayoutConstraint)
        playPauseButtonHeightAnchorLayoutConstraint->setConstant(playPauseButtonHeightAnchorLayoutConstraintConstant());
    if (playPauseButtonWidthAnchorLayoutConstraint)
        playPauseButtonWidthAnchorLayoutConstraint->setConstant(playPauseButtonWidthAnchorLayoutConstraintConstant());
}

void VMPlayerControlsView::setDuration(double duration)
{
    // A not-a-number duration, such as the player controller gives without an item, compares
    // unequal to everything and so is passed on each time.
    if (duration != timelineSlider->duration()) timelineSlider->setDuration(duration);
}

void VMPlayerControlsView::setEnabled(bool enabled)
{
    // An unchanged value returns early, so the tints are applied only on a real switch between
    // enabled and disabled.
    if (enabled == enabled_) return;
    enabled_ = enabled;
    UXColorRef color = enabled ? UXColor::systemBlueColor() : UXColor::systemGrayColor();
    playPauseButton->setEnabled(enabled);
    playPauseButton->setTintColor(color);
    timelineSlider->setEnabled(enabled);
    timelineSlider->setTintColor(color);
}

void VMPlayerControlsView::playPauseButtonTappedWithEvent(UXControl& sender, const UXEvent* event)
{
    (void)event;
    // The method is public and can be called with any control, but only the view's own button
    // counts.
    if (&sender != playPauseButton.get()) return;
    // From stopped (0) or paused (2) a tap requests playing (1), and from playing it requests
    // paused. Any other value falls back to stopped, so a tap never requests stopped from one of
    // the three known states.
    int64_t requested = VMPlayerControlsStateStopped;
    switch (state()) {
    case VMPlayerControlsStateStopped:
    case VMPlayerControlsStatePaused:
        requested = VMPlayerControlsStatePlaying;
        break;
    case VMPlayerControlsStatePlaying:
        requested = VMPlayerControlsStatePaused;
        break;
    default:
        break;
    }
    // The delegate is asked first, while state() still returns the old value. The requested state
    // is applied afterwards whether or not there is a delegate, and also replaces any other state
    // the delegate set during the call.
    if (auto delegate = delegate_.lock()) delegate->playbackControlsDidRequestState(*this, requested);
    setState(requested);
}

// The delegate is not called from here, so an owner can push the player's state into the view
// without getting a request back. An unchanged state starts no transition.
void VMPlayerControlsView::setStateAnimated(int64_t state, bool animated)
{
    if (!state_.set(state)) return;
    transitionToStateAnimated(state, animated);
}

// Changes only the button's image and does not store the state; use setStateAnimated to keep the
// two together. A state other than the three known ones yields a null image.
void VMPlayerControlsView::transitionToStateAnimated(int64_t state, bool animated)
{
    UXImageRef image = state == VMPlayerControlsStateStopped || state == VMPlayerControlsStatePaused
                           ? UXImageVoicemailUI::voicemailPlayButtonImage()
                       : state == VMPlayerControlsStatePlaying ? UXImageVoicemailUI::voicemailPauseButtonImage()
                                                               : nullptr;
    std::weak_ptr<VMPlayerControlsView> weak = std::static_pointer_cast<VMPlayerControlsView>(shared_from_this());
    // Without animation the same block runs with a duration of 0, so both cases share one path.
    // The view is captured weakly, so the pending block does not keep it alive.
    UXView::animateWithDurationDelayOptions(animated ? kTransitionDuration : 0, 0,
                                            UXViewAnimationOptions::BeginFromCurrentState, [weak, image] {
                                                if (auto self = weak.lock())
                                                    self->playPauseButton->setImageForState(image, UXControlState::Normal);
                                            });
}
