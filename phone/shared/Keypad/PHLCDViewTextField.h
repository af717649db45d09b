#pragma once

// The number display's digits: formatted as they are typed with the cursor
// kept in place, deleted across formatting characters, and put away once
// the cursor reaches the end. Also the display formatting of a dialled
// number for the car-screen displays. Main thread only.

#include <memory>
#include <string>

#include "platform/core/KQCharacterSet.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXControls.h"

class PHLCDViewTextField;

class PHLCDViewTextFieldDelegate {
public:
    virtual ~PHLCDViewTextFieldDelegate() = default;
    virtual void textFieldDidUpdateString(PHLCDViewTextField&, const std::string& text) { (void)text; }
};

class PHLCDViewTextField : public UXTextField {
    KQ_CLASS(PHLCDViewTextField, UXTextField)

public:
    static std::shared_ptr<PHLCDViewTextField> initWithFrame(GRRect frame);
    ~PHLCDViewTextField() override;

    std::shared_ptr<PHLCDViewTextFieldDelegate> lcdViewTextFieldDelegate() const { return lcdDelegate_.lock(); }
    void setLcdViewTextFieldDelegate(std::weak_ptr<PHLCDViewTextFieldDelegate> delegate) {
        lcdDelegate_ = std::move(delegate);
    }
    const KQCharacterSetRef& specialDialerCharacters() const { return specialDialerCharacters_; }
    const std::string& previousTextSuggestion() const { return previousTextSuggestion_; }

    void setText(std::string text) override;
    void replaceRangeWithText(UXTextRange range, const std::string& replacement) override;
    // A delete right after a space, dash or bracket removes the digit before it.
    void deleteBackward() override;
    void reformatText();
    // An empty field passes touches to its superview, so a first tap never edits.
    std::shared_ptr<UXView> hitTestWithEvent(GRPoint point, const UXEvent* event) override;
    bool canPerformActionWithSender(const std::string& action, const std::shared_ptr<KQObject>& sender) const override;
    int64_t lineBreakModeWhenNotEditing() const { return 3; }
    // One line of its font high, empty or not, its text centred on it; its width comes from
    // the display it fills (the layout resolver asks both).
    std::optional<GRSize> _layoutContentSize() const override;
    Baselines _baselinesBelowTopAtHeight(double height) const override;

    void _textFieldDidUpdate();

protected:
    PHLCDViewTextField() = default;

private:
    std::weak_ptr<PHLCDViewTextFieldDelegate> lcdDelegate_;
    KQCharacterSetRef specialDialerCharacters_;
    std::string previousTextSuggestion_;
    KQObserverToken didChange_;
};

// Drops one leading "," or ";", then formats for the network's country when known.
std::string PHFormatDialedNumber(const std::string& number);
