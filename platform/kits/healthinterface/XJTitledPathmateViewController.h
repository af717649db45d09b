#pragma once

// The kit's titled first-run page: a title image, a title, an optional body
// text, further views under it, a stack of bottom-anchored buttons and an
// optional link button. A page supplies them through the hooks and hears a
// button tap by its index in bottomAnchoredButtons. Main thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXLayoutConstraint.h"
#include "platform/ui/UXTextView.h"

class XJTitledPathmateViewController : public XJViewController {
    KQ_CLASS(XJTitledPathmateViewController, XJViewController)

public:
    // ---- hooks
    virtual UXImageRef titleImage() const { return nullptr; }
    virtual std::string titleString() const { return {}; }
    virtual std::optional<std::string> bodyString() const { return std::nullopt; }
    virtual UXTextAlignment bodyTextAlignment() const { return UXTextAlignment::Center; }
    // The page may mark up its body (bold phrases and the like).
    virtual void updateBodyTextAttributesWithMutableString(UXMutableAttributedString& body) const { (void)body; }
    virtual std::vector<std::shared_ptr<UXView>> subsequentViews() const { return {}; }
    virtual std::vector<std::string> bottomAnchoredButtons() const { return {}; }
    virtual void buttonAtIndexTapped(int64_t index) { (void)index; }
    virtual std::optional<std::string> linkButtonTitle() const { return std::nullopt; }
    virtual void linkButtonTapped() {}
    virtual bool shouldHideNavigationBar() const { return false; }
    virtual bool shouldCustomizeNavigationBar() const { return true; }

    // A container for one of the subsequent views that keeps at least
    // `insets` around it, the view centred across; sized to the view and the insets.
    static std::shared_ptr<UXView> embeddedViewWithMinimumEdgeInsets(const std::shared_ptr<UXView>& view, UXEdgeInsets insets);

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    const std::shared_ptr<UXLabel>& titleLabel() const { return titleLabel_; }
    // The page's title image over its title; none when the page gives no image.
    const std::shared_ptr<UXImageView>& titleImageView() const { return titleImageView_; }
    const std::shared_ptr<UXTextView>& bodyTextView() const { return bodyTextView_; }
    // The made bottom-anchored buttons, in the order of bottomAnchoredButtons.
    const std::vector<std::shared_ptr<UXButton>>& buttons() const { return buttons_; }
    const std::shared_ptr<UXButton>& linkButton() const { return linkButton_; }

protected:
    XJTitledPathmateViewController() = default;

private:
    static constexpr double kSideMargin = 16, kTopMargin = 24, kTitleToBody = 16, kBottomMargin = 40;
    static constexpr double kButtonHeight = 50, kButtonSpacing = 10, kLinkHeight = 44;
    // A title image is shown at its size, up to this side, with this gap under it.
    static constexpr double kTitleImageSide = 80, kTitleImageToTitle = 12;
    void _layOutColumn();

    std::shared_ptr<UXLabel> titleLabel_;
    std::shared_ptr<UXImageView> titleImageView_;
    std::vector<std::shared_ptr<UXView>> subsequentViews_;
    std::shared_ptr<UXTextView> bodyTextView_;
    std::vector<std::shared_ptr<UXButton>> buttons_;
    std::shared_ptr<UXButton> linkButton_;
};
