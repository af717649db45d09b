#pragma once

// The setup opt-in page: a title, the body's heading and text, an image and
// its buttons, each shown only when its hook answers a text. The suggested
// choice is the page's filled button and the other choices are plain buttons
// beneath it; a notice (XKTSetupOptinNoticeStyle) offers its OK button alone,
// as the filled button. A subclass answers the hooks and acts in the button
// hooks; the confirmation alert hands the confirmed choice to
// applyConfirmedOptin.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/settingskit/ZEBSetupPageViewController.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXLabel.h"

// The kit's regular text font.
UXFontRef XKTRegularFontWithSize(double pointSize);

// The style option of a notice page: its OK button is its one choice (ours; the other options leave the
// page's look as it is).
inline constexpr uint64_t XKTSetupOptinNoticeStyle = 32;

class XKTSetupOptinViewController : public ZEBSetupPageViewController {
    KQ_CLASS(XKTSetupOptinViewController, ZEBSetupPageViewController)

public:
    static std::shared_ptr<XKTSetupOptinViewController> init();

    // The kit's option set of the page's look; the pages pass plain numbers.
    uint64_t style() const { return style_; }
    void setStyle(uint64_t style) { style_ = style; }

    // Texts: none (or empty) leaves the element out.
    virtual std::optional<std::string> titleString() { return std::nullopt; }
    // Styled title; answered instead of titleString.
    virtual UXAttributedStringRef titleAttributedString() { return nullptr; }
    virtual std::optional<std::string> detailTitleString() { return std::nullopt; }
    virtual std::optional<std::string> detailString() { return std::nullopt; }
    // Styled body text; answered instead of detailString.
    virtual UXAttributedStringRef detailAtrributedString() { return nullptr; }
    virtual std::optional<std::string> suggestedButtonTitle() { return std::nullopt; }
    virtual std::optional<std::string> alternateButtonTitle() { return std::nullopt; }
    virtual std::optional<std::string> learnMoreButtonTitle() { return std::nullopt; }
    virtual std::optional<std::string> okayButtonTitle() { return std::nullopt; }
    virtual std::optional<std::string> moreOptionsButtonString() { return std::nullopt; }
    // An image path under the main bundle ("DeviceAssets/Screen-Location").
    virtual std::optional<std::string> imageResource() { return std::nullopt; }
    virtual bool legacyButtonStyles() { return false; }
    virtual bool wantsLightenBlendedScreen() { return false; }
    // Layout, in points (the title's extra distance from the top is the setup page's verticalTitleInset): the
    // texts' and buttons' side padding, the gap between the body text and the image, the least gap above the
    // OK button, and the least gap above the second button when an image stands between it and the body text.
    // The buttons stand at the foot of the page where the texts and the image leave room, else right below them.
    virtual double sidePadding() const { return 16; }
    virtual double imageDetailPadding() const { return 12; }
    virtual double okayButtonTopPadding() const { return 12; }
    virtual double alternateButtonDetailTextPaddingWithImage() const { return 12; }

    // What the buttons send.
    virtual void suggestedButtonPressed() {}
    virtual void alternateButtonPressed() {}
    virtual void learnMoreButtonPressed() {}
    virtual void okayButtonPressed() {}
    virtual void selectedMoreOptions() {}
    virtual void selectedAboutDetail() {}
    virtual void applyConfirmedOptin(bool choice) { (void)choice; }
    virtual void selectedOptinChoice(bool choice) { (void)choice; }

    // Shows the title the hooks answer now (a page whose title follows its state asks after a change).
    void updateTitleLabel();

    // An alert for the opt-in; its confirmation sends applyConfirmedOptin with the choice, cancel nothing.
    void showOptinConfirmationAlertOptinChoice(const std::string& optinName, bool choice);

    // The body's heading (none without detailTitleString) and its text.
    const std::shared_ptr<UXLabel>& detailTitleLabel() const { return detailTitleLabel_; }
    const std::shared_ptr<UXLabel>& detailLabel() const { return detailLabel_; }
    const std::shared_ptr<UXImageView>& imageView() const { return imageView_; }
    // The buttons the hooks asked for (none for a hook without text, and on a notice none but OK).
    const std::shared_ptr<UXButton>& suggestedChoiceButton() const { return suggested_; }
    const std::shared_ptr<UXButton>& alternateChoiceButton() const { return alternate_; }
    const std::shared_ptr<UXButton>& learnMoreButton() const { return learnMore_; }
    const std::shared_ptr<UXButton>& okayButton() const { return okay_; }
    const std::shared_ptr<UXButton>& moreOptionsButton() const { return moreOptions_; }

    void loadView() override;
    void viewDidLayoutSubviews() override;

protected:
    XKTSetupOptinViewController() = default;
    void _initOptinPage() { _initSetupPage(); }

private:
    std::shared_ptr<UXButton> makeButton(const std::optional<std::string>& title, void (XKTSetupOptinViewController::*action)(),
                                         bool filled);

    uint64_t style_ = 0;
    std::shared_ptr<UXLabel> detailTitleLabel_, detailLabel_;
    std::shared_ptr<UXImageView> imageView_;
    std::shared_ptr<UXButton> suggested_, alternate_, learnMore_, okay_, moreOptions_;
};
