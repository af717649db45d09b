#pragma once

// The car screen's keypads: the common base of the dialer and the in-call
// keypad (number logic in a DialerController, the limited-keypad banner,
// the car's limited-UI observation), the dialer screen behind the menu's
// Keypad item with its view, number display and green call button, and
// the in-call keypad that sends touch tones. Main thread only; the car's
// limited-UI notification may come from any thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "phone/carscreen/PHDashloGenericCells.h"
#include "phone/carscreen/PHDashloGenericViewControllers.h"
#include "phone/carscreen/PHDashloInCallButtonsView.h"
#include "phone/shared/Keypad/DialerController.h"
#include "phone/shared/Keypad/PHStaticDialerPad.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXPressResponder.h"

class PHDashloGenericDialerViewController : public PHDashloGenericViewController {
    KQ_CLASS(PHDashloGenericDialerViewController, PHDashloGenericViewController)

public:
    std::shared_ptr<DialerController> dialerController() const { return dialerController_; }
    int64_t currentHighlightedControlIndex() const { return currentHighlightedControlIndex_; }
    void setCurrentHighlightedControlIndex(int64_t index) { currentHighlightedControlIndex_ = index; }
    const std::shared_ptr<PHDashloNoContentBannerView>& noContentBannerView() const { return noContentBannerView_; }
    const std::shared_ptr<MDExternalDevice>& dashloExternalDevice() const { return dashloExternalDevice_; }
    bool limitedSoftPhoneKeypad() const { return limitedSoftPhoneKeypad_; }
    bool handlingKeypadPress() const { return handlingKeypadPress_; }

    void viewWillAppear(bool animated) override;
    void limitedUINotification(const KQNotification& notification);
    // Stores the flag and updates the banner on the main queue, after the current event.
    void setLimitedSoftPhoneKeypad(bool limited);
    void postMessageOverlayIfNeeded();

protected:
    PHDashloGenericDialerViewController() = default;
    // The base initialiser, then the car device and its limited-UI observation.
    void _initDashloDialerController();
    // The banner's frame inside the root view.
    virtual GRRect bannerFrame();
    std::shared_ptr<UXView> keypadView() const;
    // The root view of `frame` and the keypad of `dialerType` over it, as child controller; the keypad's view.
    std::shared_ptr<UXView> loadRootAndKeypad(GRRect frame, int32_t dialerType, bool hideDeleteButtonWhenEmpty);

    std::shared_ptr<DialerController> dialerController_;
    int64_t currentHighlightedControlIndex_ = 0;
    std::shared_ptr<PHDashloNoContentBannerView> noContentBannerView_;
    std::shared_ptr<MDExternalDevice> dashloExternalDevice_;
    bool limitedSoftPhoneKeypad_ = false;
    bool handlingKeypadPress_ = false;
};

// The text less its last character (a whole UTF-8 sequence).
std::string PHDashloStringByDroppingLastCharacter(const std::string& text);

// The display of the car dialer: one label, formatted as typed.
class PHDashloDialerLCDView : public UXView, public DialerLCDFieldProtocol {
    KQ_CLASS(PHDashloDialerLCDView, UXView)

public:
    static std::shared_ptr<PHDashloDialerLCDView> initWithFrame(GRRect frame);
    ~PHDashloDialerLCDView() override;

    // The label's text without direction marks at either end.
    std::string text() const override;
    void setTextNeedsFormat(const std::string& text, bool needsFormat) override;
    // A pause never replaces a lone "*", nor a wait a lone "#".
    void insertStringAtCurrentPosition(const std::string& s, bool deletingPreviousCharacter = false) override;
    void deleteCharacter() override;
    void endEditing() override {}
    bool inCallMode() const override { return false; }
    void setInCallMode(bool) override {}
    bool isHighlighted() const override { return false; }
    void setHighlighted(bool) override {}
    std::optional<std::string> name() const { return std::nullopt; }
    void setDelegate(std::weak_ptr<DialerLCDFieldDelegate> delegate) override { delegate_ = std::move(delegate); }
    std::shared_ptr<DialerLCDFieldDelegate> delegate() const { return delegate_.lock(); }
    GRSize intrinsicContentSize() const;
    // The layout's view of that size.
    std::optional<GRSize> _layoutContentSize() const override;

    const std::shared_ptr<UXLabel>& mainNumberLabel() const { return mainNumberLabel_; }
    void setMainNumberLabel(std::shared_ptr<UXLabel> label) { mainNumberLabel_ = std::move(label); }

protected:
    PHDashloDialerLCDView() = default;

private:
    std::shared_ptr<UXLabel> mainNumberLabel_;
    std::weak_ptr<DialerLCDFieldDelegate> delegate_;
};

// The round green call button; focus shows as its selected look.
class PHDashloDialerCircleButton : public UXButton {
    KQ_CLASS(PHDashloDialerCircleButton, UXButton)

public:
    static std::shared_ptr<PHDashloDialerCircleButton> init();
    using Circle = PHDashloInCallButtonRing::Circle;
    // What drawRect paints, in order (the glyph lies on top).
    std::vector<Circle> drawnCircles() const;
    void drawRect(GRRect rect) override;
    // Its content is the 52-point circle it draws, whatever its glyph's size.
    std::optional<GRSize> _layoutContentSize() const override { return GRSize{52, 52}; }
    void setSelected(bool selected) override;
    void setHighlighted(bool highlighted) override;
    // Every state shows the image flat in white.
    void setImageForState(UXImageRef image, UXControlState state);
    void didUpdateFocusInContext(const UXFocusUpdateContext& context);

protected:
    PHDashloDialerCircleButton() = default;
};

class PHDashloDialerView : public PHAbstractDialerView {
    KQ_CLASS(PHDashloDialerView, PHAbstractDialerView)

public:
    // The frame is ignored: 360 × 180 at the origin.
    static std::shared_ptr<PHDashloDialerView> initWithFrame(GRRect frame);
    static std::shared_ptr<PHDashloDialerView> init() { return initWithFrame({}); }
    // The pad's twelve keys, then the call and delete buttons; not looping.
    std::vector<UXFocusLinearMovementSequenceRef> _linearFocusMovementSequences() const;

    std::shared_ptr<PHDashloDialerLCDView> dashloLCDView() const;
    std::shared_ptr<PHStaticDialerPad> pad() const;
    const std::shared_ptr<UXView>& containerView() const { return container_; }
    // The layout's constraints in table order, and the two focus guides.
    const std::vector<UXLayoutConstraintRef>& _layoutConstraints() const { return layout_; }
    const std::vector<std::shared_ptr<UXLayoutGuide>>& focusGuides() const { return guides_; }

protected:
    PHDashloDialerView() = default;

private:
    void build();

    std::shared_ptr<UXView> container_;
    std::vector<UXLayoutConstraintRef> layout_;
    std::vector<std::shared_ptr<UXLayoutGuide>> guides_;
};

class PHDashloDialerViewController : public PHDashloGenericDialerViewController, public UXPressResponder {
    KQ_CLASS(PHDashloDialerViewController, PHDashloGenericDialerViewController)

public:
    static std::shared_ptr<PHDashloDialerViewController> init();

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void deleteButtonHide(const KQNotification& notification);
    bool _viewControllerWasSelected() override { return PHDashloGenericDialerViewController::_viewControllerWasSelected(); }
    void _noOpGestureAction(UXGestureRecognizer&) {}
    void callButtonPressed(UXGestureRecognizer& recognizer);
    void deleteButtonPressed(UXGestureRecognizer& recognizer);
    void pressesBeganWithEvent(const UXPressSet& presses, const UXPressesEvent* event) override;
    void pressesEndedWithEvent(const UXPressSet& presses, const UXPressesEvent* event) override;
    void pressesCancelledWithEvent(const UXPressSet& presses, const UXPressesEvent* event) override;
    void hardwareControlEventNotification(const KQNotification& notification) override;
    std::vector<std::shared_ptr<UXResponder>> preferredFocusEnvironments() override;

protected:
    PHDashloDialerViewController() = default;

private:
    void placeCallOrRestore();
    // Arrows go to the window one at a time; what is left goes to the base.
    void handlePresses(UXPressPhase phase, const UXPressSet& presses, const UXPressesEvent* event);
};
