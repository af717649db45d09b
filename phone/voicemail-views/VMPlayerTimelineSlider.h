#pragma once

// The timeline of a voicemail player: the scrubbing slider with the elapsed
// time under its leading end and the remaining time under its trailing end
// (the labels can be switched off). It keeps the labels in step with what
// its owner sets and passes the user's scrubbing on in its own terms.
// Main thread only.

#include <memory>
#include <string>

#include "phone/voicemail-views/VMDetailSlider.h"
#include "phone/voicemail-views/VMLayoutSupport.h"
#include "platform/kits/telephonyinterface/KJView.h"
#include "platform/media/MDTimeFormatter.h"
#include "platform/ui/UXLabel.h"

class VMPlayerTimelineSlider;

class VMPlayerTimelineSliderDelegate {
public:
    virtual ~VMPlayerTimelineSliderDelegate() = default;
    virtual void playerTimelineSliderScrubbingDidBegin(VMPlayerTimelineSlider& slider) { (void)slider; }
    virtual void playerTimelineSliderScrubbingDidCancel(VMPlayerTimelineSlider& slider) { (void)slider; }
    virtual void playerTimelineSliderScrubbingDidEnd(VMPlayerTimelineSlider& slider) { (void)slider; }
    virtual void playerTimelineSliderDidChangeElapsedTime(VMPlayerTimelineSlider& slider, double elapsedTime)
    {
        (void)slider;
        (void)elapsedTime;
    }
};

class VMPlayerTimelineSlider : public KJView, public VMDetailSliderDelegate {
    KQ_CLASS(VMPlayerTimelineSlider, KJView)

public:
    static std::shared_ptr<VMPlayerTimelineSlider> init();

    // Made on first use; replaceable.
    const std::shared_ptr<MDTimeFormatter>& timeFormatter();
    void setTimeFormatter(std::shared_ptr<MDTimeFormatter> formatter) { timeFormatter_ = std::move(formatter); }

    std::shared_ptr<VMPlayerTimelineSliderDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<VMPlayerTimelineSliderDelegate>& delegate) { delegate_ = delegate; }

    double duration() const { return slider_->maximumTime(); }
    void setDuration(double duration);
    double elapsedTime() const { return slider_->elapsedTime(); }
    void setElapsedTime(double elapsedTime) { setElapsedTimeAnimated(elapsedTime, false); }
    void setElapsedTimeAnimated(double elapsedTime, bool animated);
    double remainingTime() const { return slider_->maximumTime() - slider_->elapsedTime(); }
    bool labelsEnabled() const { return labelsEnabled_; }
    void setLabelsEnabled(bool enabled);
    void setValueAnimated(double value, bool animated) { slider_->setValueAnimated(value, animated); }
    // A disabled timeline does not scrub: the flag goes on to the slider.
    bool isEnabled() const { return slider_->isEnabled(); }
    void setEnabled(bool enabled) { slider_->setEnabled(enabled); }

    const std::shared_ptr<UXLabel>& elapsedTimeLabel() const { return elapsedTimeLabel_; }
    const std::shared_ptr<UXLabel>& remainingTimeLabel() const { return remainingTimeLabel_; }
    const std::shared_ptr<VMDetailSlider>& slider() const { return slider_; }
    // Baseline alignment with this view uses the labels' baseline: the resolver reads this view's
    // baselines where its own layout places the elapsed time label.
    const std::shared_ptr<UXLabel>& viewForFirstBaselineLayout() const { return elapsedTimeLabel_; }
    const std::shared_ptr<UXLabel>& viewForLastBaselineLayout() const { return elapsedTimeLabel_; }
    Baselines _baselinesBelowTopAtHeight(double height) const override;

    // The formatter's text, or the unknown-duration text for an interval that is not a number.
    std::string localizedStringForTimeIntervalTimeFormatter(double interval, MDTimeFormatter& formatter) const;
    static std::string unknownDurationText();

    double elapsedTimeLabelFirstBaselineAnchorLayoutConstraintConstant() const;
    double remainingTimeLabelFirstBaselineAnchorLayoutConstraintConstant() const;

    UXLayoutConstraintRef sliderBottomAnchorLayoutConstraint, sliderLeadingAnchorLayoutConstraint,
        sliderTopAnchorLayoutConstraint, sliderTrailingAnchorLayoutConstraint, elapsedTimeLabelBottomAnchorLayoutConstraint,
        elapsedTimeLabelLeadingAnchorLayoutConstraint, elapsedTimeLabelFirstBaselineAnchorLayoutConstraint,
        remainingTimeLabelBottomAnchorLayoutConstraint, remainingTimeLabelLeadingAnchorLayoutConstraint,
        remainingTimeLabelFirstBaselineAnchorLayoutConstraint, remainingTimeLabelTrailingAnchorLayoutConstraint;

    void commonInit() override;
    void loadView();
    void loadConstraints() override;
    void loadLabelConstraints();
    void loadAccessibilityConstraints() {}
    void unloadConstraints() override;
    void updateFonts() override;
    void tintColorDidChange();
    void _updateTextColor();

    void detailSliderTrackingDidBegin(VMDetailSlider& slider) override;
    void detailSliderTrackingDidCancel(VMDetailSlider& slider) override;
    void detailSliderTrackingDidEnd(VMDetailSlider& slider) override;
    void detailSliderDidChangeElapsedTime(VMDetailSlider& slider, double elapsedTime) override;

protected:
    VMPlayerTimelineSlider() = default;

private:
    VMTintChangeObserver tintObserver_;
    void updateLabels();
    std::shared_ptr<UXLabel> makeLabel(UXTextAlignment alignment) const;

    std::shared_ptr<MDTimeFormatter> timeFormatter_;
    std::weak_ptr<VMPlayerTimelineSliderDelegate> delegate_;
    bool labelsEnabled_ = true;
    // Placing the label lays this view out, which asks its own edges' baselines again.
    mutable bool placingBaselineLabel_ = false;
    std::shared_ptr<UXLabel> elapsedTimeLabel_, remainingTimeLabel_;
    std::shared_ptr<VMDetailSlider> slider_;
    UXLayoutConstraintRef labelBaselinesConstraint_;
};
