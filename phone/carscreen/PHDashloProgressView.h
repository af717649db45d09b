#pragma once

// The thin playback bar of the car screen with the elapsed and remaining
// times outside its two ends; the owner writes the two times.

#include <memory>
#include <optional>

#include "platform/ui/UXLabel.h"
#include "platform/ui/UXView.h"

class PHDashloProgressView : public UXView {
    KQ_CLASS(PHDashloProgressView, UXView)

public:
    static std::shared_ptr<PHDashloProgressView> initWithFrame(GRRect frame);
    double progress() const { return progress_; }
    // Clamped to 0…1; a value that is no number gives 1.
    void setProgress(double progress);
    void layoutSubviews() override;
    GRSize intrinsicContentSize() const { return {272, 20}; }
    std::optional<GRSize> _layoutContentSize() const override { return intrinsicContentSize(); }
    const std::shared_ptr<UXLabel>& elapsedLabel() const { return elapsedLabel_; }
    const std::shared_ptr<UXLabel>& remainingLabel() const { return remainingLabel_; }
    const std::shared_ptr<UXView>& trackLayer() const { return track_; }
    const std::shared_ptr<UXView>& indicatorLayer() const { return indicator_; }

protected:
    PHDashloProgressView() = default;

private:
    double progress_ = 0;
    std::shared_ptr<UXLabel> elapsedLabel_, remainingLabel_;
    std::shared_ptr<UXView> track_, indicator_;
};
