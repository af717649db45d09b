#pragma once

// One voicemail message's transcript: a title, the transcript text (or a
// status line) with a spinning indicator while the message is being
// transcribed, and a feedback line whose links report the user's rating to
// the delegate. Everything shown comes from its view model. A reported
// rating turns the feedback line into a thank-you without links until the
// next refresh. Main thread only.

#include <cstdint>
#include <memory>

#include "phone/voicemail-views/VMMessageTranscriptViewModel.h"
#include "phone/voicemail-views/VMLayoutSupport.h"
#include "platform/kits/telephonyinterface/KJView.h"
#include "platform/ui/UXActivityIndicatorView.h"
#include "platform/ui/UXGestureRecognizer.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXTextView.h"

enum class VMMessageTranscriptFeedback : uint64_t { Neutral = 0, Negative = 1, Positive = 2 };

class VMMessageTranscriptView;

class VMMessageTranscriptViewDelegate {
public:
    virtual ~VMMessageTranscriptViewDelegate() = default;
    // A two-finger tap on the view (internal builds only), in any state.
    virtual void messageTranscriptViewDidReceiveTapGesture(VMMessageTranscriptView& view,
                                                           UXTapGestureRecognizer& recognizer) = 0;
    virtual void messageTranscriptViewDidReportFeedback(VMMessageTranscriptView& view, uint64_t feedback) = 0;
};

class VMMessageTranscriptView : public KJView, public UXTextViewDelegate, public VMTranscriptTintColorDelegate {
    KQ_CLASS(VMMessageTranscriptView, KJView)

public:
    static std::shared_ptr<VMMessageTranscriptView> init();

    std::shared_ptr<UXTextView> feedbackTextView;
    std::shared_ptr<UXLabel> titleLabel;
    std::shared_ptr<UXTextView> textView;
    std::shared_ptr<UXActivityIndicatorView> indicatorView;
    std::shared_ptr<UXTapGestureRecognizer> twoFingerTapRecognizer;
    UXLayoutConstraintRef indicatorViewTopLayoutConstraint, indicatorViewCenterXLayoutConstraint,
        titleLabelTopLayoutConstraint, titleLabelFirstBaselineLayoutConstraint, titleLabelLeadingLayoutConstraint,
        titleLabelTrailingLayoutConstraint, textViewLeadingLayoutConstraint, textViewTrailingLayoutConstraint,
        textViewFirstBaselineLayoutConstraint, textViewLastBaselineLayoutConstraint,
        textViewFirstBaselineWithoutAccessoryViewsLayoutConstraint, textViewBottomLayoutConstraint,
        feedbackTextViewCenterXLayoutConstraint, feedbackTextViewLeadingLayoutConstraint,
        feedbackTextViewTrailingLayoutConstraint, feedbackTextViewBottomLayoutConstraint,
        feedbackTextViewTopLayoutConstraint;

    double indicatorViewTopLayoutConstraintConstant() const { return 22; }
    double titleLabelFirstBaselineLayoutConstraintConstant() const;
    double textViewFirstBaselineLayoutConstraintConstant() const;
    double textViewLastBaselineLayoutConstraintConstant() const;
    double textViewLineHeight() const;

    std::shared_ptr<VMMessageTranscriptViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<VMMessageTranscriptViewDelegate>& delegate) { delegate_ = delegate; }
    const std::shared_ptr<VMMessageTranscriptViewModel>& viewModel() const { return viewModel_; }
    // The very model again does nothing.
    void setViewModel(const std::shared_ptr<VMMessageTranscriptViewModel>& viewModel);
    bool hideAccessoryViews() const { return hideAccessoryViews_; }
    void setHideAccessoryViews(bool hide);

    bool shouldShowFeedbackTextView() const;
    void _refreshAttributedText();
    void handleFeedbackTextViewTapGesture(UXTapGestureRecognizer& recognizer);
    void handleTextViewTapGesture(UXTapGestureRecognizer& recognizer);
    void openFeedbackURL(const KQURL& url);
    // Reports the link as feedback and answers no: the platform never opens it.
    bool textViewShouldInteractWithURLInRangeInteraction(UXTextView& textView, const KQURL& url, UXRange range,
                                                         UXTextItemInteraction interaction) override;
    UXColorRef _accessibilityHigherContrastTintColorForColor(const UXColorRef& color) override;

    void commonInit() override;
    void loadConstraints() override;
    void updateConstraintsConstants() override;
    void tintColorDidChange();

protected:
    VMMessageTranscriptView() = default;

private:
    VMTintChangeObserver tintObserver_;
    void applyTitlePriorities();
    void applyTextPriorities();

    std::weak_ptr<VMMessageTranscriptViewDelegate> delegate_;
    std::shared_ptr<VMMessageTranscriptViewModel> viewModel_;
    bool hideAccessoryViews_ = false;
};
