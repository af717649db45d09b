#pragma once

// The empty state a page shows over its content: a centred title in one of
// the toolkit's styles (0 plain, 1 the large grey title of an empty list),
// its label filling the view's bounds; optionally a message under it and
// one button whose action is a callback (the test face taps it).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/UXLabel.h"
#include "platform/ui/UXView.h"

class UXContentUnavailableView : public UXView {
    KQ_CLASS(UXContentUnavailableView, UXView)

public:
    static std::shared_ptr<UXContentUnavailableView> initWithFrameTitleStyle(GRRect frame, std::string title, int64_t style);
    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    int64_t style() const { return style_; }
    const std::shared_ptr<UXLabel>& titleLabel() const { return label_; }
    // The form with a backdrop choice (recorded only; nothing is drawn behind it).
    static std::shared_ptr<UXContentUnavailableView> initWithFrameTitleStyleIncludeBackdrop(GRRect frame, std::string title,
                                                                                            int64_t style, bool backdrop);
    bool includesBackdrop() const { return backdrop_; }
    const std::string& message() const { return message_; }
    void setMessage(std::string message) { message_ = std::move(message); }
    const std::string& buttonTitle() const { return buttonTitle_; }
    void setButtonTitle(std::string title) { buttonTitle_ = std::move(title); }
    void setButtonAction(std::function<void()> action) { buttonAction_ = std::move(action); }
    // Runs the button's action; false without a button title or action.
    bool _tapButton();

protected:
    UXContentUnavailableView() = default;

private:
    std::string title_;
    int64_t style_ = 0;
    std::shared_ptr<UXLabel> label_;
    bool backdrop_ = false;
    std::string message_, buttonTitle_;
    std::function<void()> buttonAction_;
};
