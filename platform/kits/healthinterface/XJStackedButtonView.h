#pragma once

// The kit's stack of full-width buttons at the foot of a card or page, over
// a blur that the owner shows while content scrolls beneath it, with an
// optional footer text below the buttons. Buttons are 50 points high, 8
// apart, inside 16 points at the top and 24 at the bottom; a footer adds its
// line height and 8 points. The view's height constraint carries that
// height. Main thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/UXButton.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXVisualEffectView.h"

class XJStackedButtonView;

class XJStackedButtonViewDelegate {
public:
    virtual ~XJStackedButtonViewDelegate() = default;
    virtual void stackedButtonViewDidTapButtonAtIndex(XJStackedButtonView& view, int64_t index) = 0;
};

// 0 a plain (text) button, 1 the filled, prominent one.
inline constexpr int64_t XJStackedButtonStylePlain = 0;
inline constexpr int64_t XJStackedButtonStyleFilled = 1;

class XJStackedButtonView : public UXView {
    KQ_CLASS(XJStackedButtonView, UXView)

public:
    static constexpr double kButtonHeight = 50, kButtonSpacing = 8, kTopInset = 16, kBottomInset = 24;

    // One button per title, each with the style of the same index (plain when missing).
    static std::shared_ptr<XJStackedButtonView> stackedButtonViewWithTitlesButtonStylesFooterTextFooterTextAlignmentDelegate(
        const std::vector<std::string>& titles, const std::vector<int64_t>& styles, std::optional<std::string> footerText,
        UXTextAlignment footerTextAlignment, std::weak_ptr<XJStackedButtonViewDelegate> delegate);

    const std::vector<std::shared_ptr<UXButton>>& buttons() const { return buttons_; }
    const std::vector<int64_t>& buttonStyles() const { return styles_; }
    const std::shared_ptr<UXLabel>& footerLabel() const { return footer_; }
    std::shared_ptr<XJStackedButtonViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<XJStackedButtonViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // The blur behind the buttons; shown unless hidden.
    const std::shared_ptr<UXVisualEffectView>& blurView() const { return blur_; }
    bool isBlurHidden() const;
    void setBlurHidden(bool hidden);
    // The blur spans `view`'s width rather than the buttons' (kept as data).
    void alignBlurViewHorizontallyToView(const std::shared_ptr<UXView>& view) { blurAlignment_ = view; }
    std::shared_ptr<UXView> blurAlignmentView() const { return blurAlignment_.lock(); }

    // The height the stack needs.
    double preferredHeight() const;
    void layoutSubviews() override;

protected:
    XJStackedButtonView() = default;

private:
    std::vector<std::shared_ptr<UXButton>> buttons_;
    std::vector<int64_t> styles_;
    std::shared_ptr<UXLabel> footer_;
    std::shared_ptr<UXVisualEffectView> blur_;
    std::weak_ptr<XJStackedButtonViewDelegate> delegate_;
    std::weak_ptr<UXView> blurAlignment_;
};
