#pragma once

// One passcode entry: a title, a prompt, an error line, a secure field and
// OK and Cancel. OK hands the typed text to the delegate and clears the
// field; the delegate decides what follows (a new prompt, an error, or the
// end). The text lives only in the field until it is handed over, and is
// never described, logged or reported. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/UXButton.h"
#include "platform/ui/UXControls.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXViewController.h"

class XQPasscodeEntryViewController;

// A button in the system's tinted style, as the passcode screen's pages show theirs.
std::shared_ptr<UXButton> XQPasscodeSystemButton(const std::string& title, GRRect frame);

class XQPasscodeEntryViewControllerDelegate {
public:
    virtual ~XQPasscodeEntryViewControllerDelegate() = default;
    virtual void passcodeEntryDidEnterPasscode(XQPasscodeEntryViewController& entry, const std::string& passcode) = 0;
    virtual void passcodeEntryDidCancel(XQPasscodeEntryViewController& entry) = 0;
};

class XQPasscodeEntryViewController : public UXViewController {
    KQ_CLASS(XQPasscodeEntryViewController, UXViewController)

public:
    static std::shared_ptr<XQPasscodeEntryViewController> initWithTitlePrompt(std::string title, std::string prompt);

    void setDelegate(std::weak_ptr<XQPasscodeEntryViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::string& prompt() const { return prompt_; }
    // A new prompt clears the error line.
    void setPrompt(std::string prompt);
    const std::optional<std::string>& errorText() const { return error_; }
    void setErrorText(std::optional<std::string> text);
    // While off, OK does nothing (a blocked passcode, a request under way).
    bool isEntryEnabled() const { return enabled_; }
    void setEntryEnabled(bool enabled);

    void loadView() override;
    void viewDidAppear(bool animated) override;
    std::string description() const override;

    const std::shared_ptr<UXTextField>& passcodeField() const { return field_; }
    const std::shared_ptr<UXButton>& okButton() const { return ok_; }
    const std::shared_ptr<UXButton>& cancelButton() const { return cancel_; }

    // Test face: the person types `text` into the field (replacing it) and presses OK; false when the entry takes none now.
    bool _enter(const std::string& text);
    void _cancel();

protected:
    XQPasscodeEntryViewController() = default;

private:
    void okPressed(UXControl&);
    void cancelPressed(UXControl&);
    void refresh();

    std::weak_ptr<XQPasscodeEntryViewControllerDelegate> delegate_;
    std::string title_, prompt_;
    std::optional<std::string> error_;
    bool enabled_ = true;
    std::shared_ptr<UXLabel> promptLabel_, errorLabel_;
    std::shared_ptr<UXTextField> field_;
    std::shared_ptr<UXButton> ok_, cancel_;
};
