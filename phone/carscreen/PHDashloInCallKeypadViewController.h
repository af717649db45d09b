#pragma once

// The car screen's touch-tone keypad during a call: a dark bar with
// "BACK" and "END" over a pad whose keys are played into the call, and the
// digits sent so far. An in-call host presents it; it dismisses itself.
// Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "phone/carscreen/PHDashloDialerViewController.h"

// The digits sent, unformatted; pauses, waits and "+" are never shown.
class PHDashloInCallDialerLCDView : public UXView, public DialerLCDFieldProtocol {
    KQ_CLASS(PHDashloInCallDialerLCDView, UXView)

public:
    static std::shared_ptr<PHDashloInCallDialerLCDView> initWithFrame(GRRect frame);

    std::string text() const override { return mainNumberLabel_->text().value_or(""); }
    void setTextNeedsFormat(const std::string& text, bool needsFormat) override;
    void insertStringAtCurrentPosition(const std::string& s, bool deletingPreviousCharacter = false) override;
    void deleteCharacter() override;
    bool inCallMode() const override { return false; }
    void setInCallMode(bool) override {}
    bool isHighlighted() const override { return false; }
    void setHighlighted(bool) override {}
    void setDelegate(std::weak_ptr<DialerLCDFieldDelegate>) override {}
    // Baselines of this view are its digits'.
    const std::shared_ptr<UXLabel>& viewForLastBaselineLayout() const { return mainNumberLabel_; }
    GRSize intrinsicContentSize() const { return {200, 68}; }

    const std::shared_ptr<UXLabel>& mainNumberLabel() const { return mainNumberLabel_; }
    void setMainNumberLabel(std::shared_ptr<UXLabel> label) { mainNumberLabel_ = std::move(label); }

protected:
    PHDashloInCallDialerLCDView() = default;

private:
    std::shared_ptr<UXLabel> mainNumberLabel_;
};

class PHDashloInCallDialerView : public PHAbstractDialerView {
    KQ_CLASS(PHDashloInCallDialerView, PHAbstractDialerView)

public:
    // The frame is ignored: 147 × 180 at the origin.
    static std::shared_ptr<PHDashloInCallDialerView> initWithFrame(GRRect frame);
    static std::shared_ptr<PHDashloInCallDialerView> init() { return initWithFrame({}); }
    std::shared_ptr<PHDashloInCallDialerLCDView> inCallLCDView() const;
    const std::vector<UXLayoutConstraintRef>& _layoutConstraints() const { return layout_; }

protected:
    PHDashloInCallDialerView() = default;

private:
    std::vector<UXLayoutConstraintRef> layout_;
};

class PHDashloInCallKeypadViewController : public PHDashloGenericDialerViewController {
    KQ_CLASS(PHDashloInCallKeypadViewController, PHDashloGenericDialerViewController)

public:
    static std::shared_ptr<PHDashloInCallKeypadViewController> init();

    void loadView() override;
    // Adds the focus guides when the screen is driven by a hardware control.
    void traitCollectionDidChange(const UXTraitCollection& previous) override;
    void backButtonTapped(UXControl&);
    void endButtonTapped(UXControl&);
    void hardwareControlEventNotification(const KQNotification& notification) override;
    std::vector<std::shared_ptr<UXResponder>> preferredFocusEnvironments() override;

    const std::shared_ptr<UXButton>& backButton() const { return backButton_; }
    void setBackButton(std::shared_ptr<UXButton> button) { backButton_ = std::move(button); }
    const std::shared_ptr<UXButton>& endButton() const { return endButton_; }
    void setEndButton(std::shared_ptr<UXButton> button) { endButton_ = std::move(button); }
    const std::shared_ptr<UXView>& fakeNavigationBar() const { return fakeNavigationBar_; }
    void setFakeNavigationBar(std::shared_ptr<UXView> bar) { fakeNavigationBar_ = std::move(bar); }
    // The root view's constraints on the two buttons, and the focus guides added so far.
    const std::vector<UXLayoutConstraintRef>& _buttonConstraints() const { return buttonConstraints_; }
    const std::vector<std::shared_ptr<UXLayoutGuide>>& focusGuides() const { return guides_; }
    // The screen's interaction models read for the focus guides (a bit set).
    static bool usesFocusGuides(int64_t interactionModels);

protected:
    PHDashloInCallKeypadViewController() = default;
    GRRect bannerFrame() override;

private:
    std::shared_ptr<UXButton> makeBarButton(const std::string& titleKey, UXColorRef normalColor, UXTextAlignment alignment,
                                            void (PHDashloInCallKeypadViewController::*action)(UXControl&));

    std::shared_ptr<UXButton> backButton_, endButton_;
    std::shared_ptr<UXView> fakeNavigationBar_;
    std::vector<UXLayoutConstraintRef> buttonConstraints_;
    std::vector<std::shared_ptr<UXLayoutGuide>> guides_;
};
