#pragma once

// The start-up views while the app waits for the user's calorie goal: a
// black screen with a spinner and, once told that no goal exists yet, the
// splash message (ring icon, the app's name, a message and a learn-more
// link) faded in over it, once. Main thread.

#include <memory>

#include "platform/ui/UXActivityIndicatorView.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXTextView.h"
#include "platform/ui/UXView.h"

class SplashMessageView : public UXView, public UXTextViewDelegate {
    KQ_CLASS(SplashMessageView, UXView)

public:
    static std::shared_ptr<SplashMessageView> initWithFrame(GRRect frame);
    void layoutSubviews() override;
    // Opens the link under the tap with the application and answers false.
    bool textViewShouldInteractWithURLInRangeInteraction(UXTextView& textView, const KQURL& url, UXRange range,
                                                        UXTextItemInteraction interaction) override;

    const std::shared_ptr<UXLabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UXLabel>& messageLabel() const { return messageLabel_; }
    const std::shared_ptr<UXImageView>& fitnessRingView() const { return fitnessRingView_; }
    const std::shared_ptr<UXTextView>& learnMoreTextView() const { return learnMoreTextView_; }

protected:
    SplashMessageView() = default;

private:
    void _build();

    std::shared_ptr<UXLabel> titleLabel_;
    std::shared_ptr<UXLabel> messageLabel_;
    std::shared_ptr<UXImageView> fitnessRingView_;
    std::shared_ptr<UXTextView> learnMoreTextView_;
};

class LoadingView : public UXView {
    KQ_CLASS(LoadingView, UXView)

public:
    static std::shared_ptr<LoadingView> initWithFrame(GRRect frame);
    void showSplashMessageIfNeeded();
    const std::shared_ptr<UXActivityIndicatorView>& indicatorView() const { return indicatorView_; }
    const std::shared_ptr<SplashMessageView>& splashMessageView() const { return splashMessageView_; }

protected:
    LoadingView() = default;

private:
    std::shared_ptr<SplashMessageView> splashMessageView_;
    std::shared_ptr<UXActivityIndicatorView> indicatorView_;
};
