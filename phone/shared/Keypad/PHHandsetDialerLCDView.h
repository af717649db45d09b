#pragma once

// The strip above the handset keypad: the typed number, formatted as it is
// typed, with the contact's name or the "add number" button under it, and
// a copy and paste menu. The keypad drives it through the dialer view; it
// reports pastes and the delete key's opacity back to its delegate. Main
// thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "phone/shared/Keypad/DialerLCDFieldProtocol.h"
#include "phone/shared/Keypad/PHLCDViewTextField.h"
#include "platform/kits/telephonyviews/KJPillView.h"
#include "platform/stores/telephony/WXCallProvider.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXLayoutConstraint.h"

class PHHandsetDialerLCDView : public UXView,
                               public DialerLCDFieldProtocol,
                               public PHLCDViewTextFieldDelegate,
                               public UXTextFieldDelegate,
                               public KJPillViewDelegate {
    KQ_CLASS(PHHandsetDialerLCDView, UXView)

public:
    static std::shared_ptr<PHHandsetDialerLCDView> initWithFrameForDialerType(GRRect frame, int32_t dialerType);
    ~PHHandsetDialerLCDView() override;

    // The typed number without direction marks: every reader of the number uses this.
    std::string text() const override;
    // The field formats every text it is given, so the flag changes nothing here.
    void setTextNeedsFormat(const std::string& text, bool needsFormat) override;
    // Shows the name alone; the label is not shown.
    void setTextNeedsFormatNameLabel(const std::string& text, bool needsFormat, const std::optional<std::string>& name,
                                     const std::optional<std::string>& label) override;
    void setNameNumberLabel(const std::optional<std::string>& name, const std::optional<std::string>& label,
                            bool suggestion = false) override;

    void insertStringAtCurrentPosition(const std::string& s, bool deletingPreviousCharacter = false) override;
    bool shouldInsertStringAtCurrentPosition(const std::string& s, bool deletingPreviousCharacter) const;
    void deleteCharacter() override;
    void endEditing() override;

    bool inCallMode() const override { return inCallMode_; }
    void setInCallMode(bool inCall) override;
    GRSize intrinsicContentSize() const;
    // How many times the number field's horizontal constraints were built.
    int64_t _horizontalConstraintBuilds() const { return horizontalBuilds_; }

    // Menu and pasteboard.
    bool canBecomeFirstResponder() const override { return true; }
    bool resignFirstResponder() override;
    bool canPerformActionWithSender(const std::string& action, const std::shared_ptr<KQObject>& sender) const override;
    // The menu's Copy and Paste land here.
    bool performActionWithSender(const std::string& action, const std::shared_ptr<KQObject>& sender) override;
    void copy();
    // The object's own copy stays callable beside the menu's copy action.
    using KQObject::copy;
    void paste();
    void handleTapGesture();
    bool isMenuVisible() const;
    void _makeCalloutVisible(bool visible);

    // The field's editing answers.
    // An empty display never shows a cursor.
    bool textFieldShouldBeginEditing(UXTextField&) override { return !text().empty(); }
    void textFieldDidBeginEditing();
    void textFieldDidEndEditing();
    void textFieldDidUpdateString(PHLCDViewTextField&, const std::string& text) override;
    void textFieldDidPasteString(const std::optional<std::string>& pasted);
    void addContactPressed(UXControl&);

    // The line pill: none removes it; an identity names it (made the first time).
    void setSenderIdentity(const WXSenderIdentityRef& identity) override;
    void pillViewWasTapped(KJPillView& pill) override;
    const std::shared_ptr<KJPillView>& pillView() const { return pillView_; }

    const std::shared_ptr<PHLCDViewTextField>& numberTextField() const { return numberTextField_; }
    const std::shared_ptr<UXLabel>& contactLabel() const { return contactLabel_; }
    const std::shared_ptr<UXButton>& addContactButton() const { return addContactButton_; }
    const std::vector<UXLayoutConstraintRef>& numberLabelHorizontalConstraints() const { return horizontal_; }
    std::shared_ptr<DialerLCDFieldDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<DialerLCDFieldDelegate> delegate) override { delegate_ = std::move(delegate); }
    int32_t dialerType() const { return dialerType_; }
    bool isHighlighted() const override { return highlighted_; }
    void setHighlighted(bool highlighted) override { highlighted_ = highlighted; }
    bool addContactButtonVisible() const { return addContactButtonVisible_; }
    bool deleteButtonVisible() const { return deleteButtonVisible_; }

    static double addNumberFontSize();
    static double spacingBetweenNumberBaselineAndNameBaseline();
    double numberLabelMaximumFontSize() const;
    // The number's font shrinks to fit the display's width down to this size.
    static double numberLabelMinimumFontSize() { return 25; }
    double nameAndLabelFontSize() const;
    UXAttributedStringRef attributedStringForName(const std::string& name, const std::optional<std::string>& label) const;

protected:
    PHHandsetDialerLCDView() = default;

private:
    void updateAddAndDeleteButton(const std::string& text, const std::optional<std::string>& name,
                                  const std::optional<std::string>& label, bool animated);
    void rebuildHorizontalConstraints();
    void applyNumberFont();

    std::shared_ptr<PHLCDViewTextField> numberTextField_;
    std::shared_ptr<UXLabel> contactLabel_;
    std::shared_ptr<UXButton> addContactButton_;
    std::shared_ptr<KJPillView> pillView_;
    std::vector<UXLayoutConstraintRef> horizontal_;
    std::weak_ptr<DialerLCDFieldDelegate> delegate_;
    KQObserverToken menuDidHide_;
    int32_t dialerType_ = 0;
    bool inCallMode_ = false;
    bool highlighted_ = false;
    bool addContactButtonVisible_ = false;
    bool deleteButtonVisible_ = false;
    int64_t horizontalBuilds_ = 0;
};
