#pragma once

// The thin bar the voicemail list lays over its bottom while messages are
// being transcribed: a title over a progress bar whose observed progress
// the owner sets. Main thread only.

#include <memory>

#include "platform/kits/telephonyinterface/KJView.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXScrollView.h"

class VMMessageTranscriptionProgressView : public KJView {
    KQ_CLASS(VMMessageTranscriptionProgressView, KJView)

public:
    static std::shared_ptr<VMMessageTranscriptionProgressView> initWithFrame(GRRect frame);

    std::shared_ptr<UXLabel> titleLabel;
    std::shared_ptr<UXProgressView> progressView;
    const std::shared_ptr<UXView>& foregroundView() const { return foregroundView_; }
    UXLayoutConstraintRef foregroundViewLeadingAnchorLayoutConstraint, foregroundViewTrailingAnchorLayoutConstraint,
        foregroundViewTopAnchorLayoutConstraint, foregroundViewBottomAnchorLayoutConstraint,
        titleLabelCenterXLayoutConstraint, titleLabelTrailingLayoutConstraint, titleLabelLeadingLayoutConstraint,
        titleLabelFirstBaselineLayoutConstraint, progressViewCenterXLayoutConstraint, progressViewLeadingLayoutConstraint,
        progressViewTrailingLayoutConstraint, progressViewBottomLayoutConstraint;
    double titleLabelFirstBaselineLayoutConstraintConstant() const;

    void commonInit() override;
    void loadConstraints() override;
    void unloadConstraints() override;
    void updateConstraintsConstants() override;

protected:
    VMMessageTranscriptionProgressView() = default;

private:
    std::shared_ptr<UXView> foregroundView_;
};
