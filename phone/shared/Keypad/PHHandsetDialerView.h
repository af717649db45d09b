#pragma once

// The keypad's views: the abstract dialer view every keypad screen builds
// on (number display, pad, call, delete and add-contact buttons), and the
// handset dialer view the Keypad tab shows. No dialing logic lives here.
// Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "phone/incall/PHBottomBarButton.h"
#include "phone/shared/Keypad/PHHandsetDialerLCDView.h"
#include "platform/kits/telephonyviews/KJDialerNumberPad.h"
#include "platform/ui/UXView.h"

class PHAbstractDialerView;

class DialerViewDelegate {
public:
    virtual ~DialerViewDelegate() = default;
    virtual void dialerViewTextDidChange(PHAbstractDialerView&) {}
    virtual void dialerViewStringWasPasted(PHAbstractDialerView&, const std::string& pasted) { (void)pasted; }
    virtual void dialerViewSenderIdentityWasTapped(PHAbstractDialerView&, const std::string& identity) { (void)identity; }
};

class PHAbstractDialerView : public UXView, public DialerLCDFieldDelegate {
    KQ_CLASS(PHAbstractDialerView, UXView)

public:
    ~PHAbstractDialerView() override;

    bool inCallMode() const { return inCallMode_; }
    virtual void setInCallMode(bool inCall);
    const std::shared_ptr<DialerLCDFieldProtocol>& lcdView() const { return lcdView_; }
    // The display when it is the handset one; none on the car screens.
    std::shared_ptr<PHHandsetDialerLCDView> handsetLCDView() const;
    const std::shared_ptr<UXView>& lcdViewAsView() const { return lcdViewAsView_; }
    const std::shared_ptr<UXView>& phonePadView() const { return phonePadView_; }
    std::shared_ptr<DialerViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<DialerViewDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<UXButton>& addContactButton() const { return addContactButton_; }
    const std::shared_ptr<UXButton>& callButton() const { return callButton_; }
    const std::shared_ptr<UXButton>& deleteButton() const { return deleteButton_; }

    // Events of any display but this view's own are dropped.
    void dialerLCDFieldTextDidChange(DialerLCDFieldProtocol& field) override;
    void dialerFieldStringWasPasted(PHHandsetDialerLCDView& field, const std::string& pasted) override;
    void dialerFieldSenderIdentityWasTapped(PHHandsetDialerLCDView& field, const std::string& identity) override;

protected:
    PHAbstractDialerView() = default;
    bool isOwnField(const DialerLCDFieldProtocol& field) const { return lcdView_.get() == &field; }
    // The display, as a view to lay out and as the field the keypad drives.
    template <class Display>
    void setLCDView(const std::shared_ptr<Display>& display) {
        lcdView_ = display;
        lcdViewAsView_ = display;
    }

    bool inCallMode_ = false;
    std::shared_ptr<DialerLCDFieldProtocol> lcdView_;
    std::shared_ptr<UXView> lcdViewAsView_;
    std::shared_ptr<UXView> phonePadView_;
    std::weak_ptr<DialerViewDelegate> delegate_;
    std::shared_ptr<UXButton> addContactButton_;
    std::shared_ptr<UXButton> callButton_;
    std::shared_ptr<UXButton> deleteButton_;
};

class PHHandsetDialerNumberPadButton : public KJNumberPadLightStyleButton {
    KQ_CLASS(PHHandsetDialerNumberPadButton, KJNumberPadLightStyleButton)

public:
    static std::shared_ptr<PHHandsetDialerNumberPadButton> initForCharacter(int64_t character);
    // Tighter rows on the smallest spacing while a voice call is up.
    double verticalPadding() const override;
    bool usesTelephonyGlyphsWhereAvailable() const override { return true; }
    bool usesButtonSaturationFilters() const override { return false; }

protected:
    PHHandsetDialerNumberPadButton() = default;
};

class PHHandsetDialerDeleteButton : public UXButton {
    KQ_CLASS(PHHandsetDialerDeleteButton, UXButton)

public:
    static std::shared_ptr<PHHandsetDialerDeleteButton> init();
    void setHighlighted(bool highlighted) override;
    // One key's square: the image centred in it (the layout resolver asks).
    std::optional<GRSize> _layoutContentSize() const override;

protected:
    PHHandsetDialerDeleteButton() = default;
};

class PHHandsetDialerView : public PHAbstractDialerView {
    KQ_CLASS(PHHandsetDialerView, PHAbstractDialerView)

public:
    // The frame is ignored: the view takes the main screen's bounds.
    static std::shared_ptr<PHHandsetDialerView> initWithFrame(GRRect frame);

    static UXColorRef dialerColor();
    // Inside the video-calling app the pad has digits only; fixed for the process.
    static bool dialerIsNumericOnly();
    static std::string deleteButtonImageName() { return "keypad-delete-arrow"; }

    std::vector<KJNumberPadLightStyleButtonRef> numberPadButtonsForCharacters(const std::vector<int64_t>& characters) const;
    const std::shared_ptr<KJDialerNumberPad>& numberPad() const { return pad_; }
    void setInCallMode(bool inCall) override;
    void setDeleteButtonAlpha(double alpha) override;
    void updateContraintsForStatusBar();
    double _yOffsetForKeypadView() const;
    double _keypadToCallButtonYSpacing() const;

    const UXLayoutConstraintRef& phonePadViewTopConstraint() const { return padTop_; }
    const UXLayoutConstraintRef& callButtonKeypadOffsetConstraint() const { return callOffset_; }
    const std::shared_ptr<UXView>& deleteButtonXView() const { return deleteX_; }
    // The constraints of the view's own layout, for tests.
    const std::vector<UXLayoutConstraintRef>& _layoutConstraints() const { return layout_; }

protected:
    PHHandsetDialerView() = default;

private:
    static const std::vector<int64_t>& padCharacters();
    void createDeleteButtonX();
    void createConstraints();

    std::shared_ptr<KJDialerNumberPad> pad_;
    UXLayoutConstraintRef padTop_;
    UXLayoutConstraintRef callOffset_;
    std::shared_ptr<UXView> deleteX_;
    std::vector<UXLayoutConstraintRef> layout_;
};
