#pragma once

// The playback row of a voicemail message: a play / pause button and the
// timeline. It shows the state its owner sets and, on a tap, asks its
// delegate for the next one and moves there at once; it plays nothing
// itself. The state is observable. Main thread only.

#include <cstdint>
#include <memory>

#include "phone/voicemail-views/VMPlayerTimelineSlider.h"
#include "platform/core/KQObservable.h"
#include "platform/kits/telephonyinterface/KJView.h"
#include "platform/ui/UXButton.h"

inline constexpr int64_t VMPlayerControlsStateStopped = 0;
inline constexpr int64_t VMPlayerControlsStatePlaying = 1;
inline constexpr int64_t VMPlayerControlsStatePaused = 2;

class VMPlayerControlsView;

class VMPlayerControlsDelegate {
public:
    virtual ~VMPlayerControlsDelegate() = default;
    virtual void playbackControlsDidRequestState(VMPlayerControlsView& controls, int64_t state)
    {
        (void)controls;
        (void)state;
    }
};

class VMPlayerControlsView : public KJView {
    KQ_CLASS(VMPlayerControlsView, KJView)

public:
    static std::shared_ptr<VMPlayerControlsView> init() { return initWithFrame({}); }
    static std::shared_ptr<VMPlayerControlsView> initWithFrame(GRRect frame);
    static constexpr double kTransitionDuration = 0.3;

    std::shared_ptr<UXButton> playPauseButton;
    std::shared_ptr<VMPlayerTimelineSlider> timelineSlider;
    UXLayoutConstraintRef playPauseButtonBottomAnchorLayoutConstraint, playPauseButtonCenterYAnchorLayoutConstraint,
        playPauseButtonHeightAnchorLayoutConstraint, playPauseButtonLeadingAnchorLayoutConstraint,
        playPauseButtonTopAnchorLayoutConstraint, playPauseButtonTrailingAnchorLayoutConstraint,
        playPauseButtonWidthAnchorLayoutConstraint, timelineSliderBottomAnchorLayoutConstraint,
        timelineSliderLeadingAnchorLayoutConstraint, timelineSliderTrailingAnchorLayoutConstraint;

    double playPauseButtonHeightAnchorLayoutConstraintConstant() const { return 38; }
    double playPauseButtonWidthAnchorLayoutConstraintConstant() const { return 34; }
    double playPauseButtonLeadingAnchorConstraintAccessibilityConstant() const { return 27; }
    double timelineSliderLeadingAnchorConstraintAccessibilityConstant() const { return 7; }
    double timelineSliderTopAnchorConstraintAccessibilityConstant() const { return 9; }

    std::shared_ptr<VMPlayerControlsDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<VMPlayerControlsDelegate>& delegate) { delegate_ = delegate; }

    double duration() const { return timelineSlider->duration(); }
    // Passed on only when it differs from the timeline's.
    void setDuration(double duration);
    double elapsedTime() const { return timelineSlider->elapsedTime(); }
    void setElapsedTime(double elapsedTime) { timelineSlider->setElapsedTime(elapsedTime); }
    void setElapsedTimeAnimated(double elapsedTime, bool animated)
    {
        timelineSlider->setElapsedTimeAnimated(elapsedTime, animated);
    }
    bool isEnabled() const { return enabled_; }
    // Tints the button and the timeline blue (enabled) or grey.
    void setEnabled(bool enabled);

    int64_t state() const { return state_.get(); }
    void setState(int64_t state) { setStateAnimated(state, false); }
    void setStateAnimated(int64_t state, bool animated);
    // Observers hear every change of the state, after it.
    KQObservable<int64_t>& stateObservable() { return state_; }

    void playPauseButtonTappedWithEvent(UXControl& sender, const UXEvent* event);
    void transitionToStateAnimated(int64_t state, bool animated);

    void commonInit() override;
    void loadSubviews();
    void loadConstraints() override;
    void updateConstraintsConstants() override;

protected:
    VMPlayerControlsView() = default;

private:
    std::weak_ptr<VMPlayerControlsDelegate> delegate_;
    bool enabled_ = true;
    KQObservable<int64_t> state_{VMPlayerControlsStateStopped};
};
