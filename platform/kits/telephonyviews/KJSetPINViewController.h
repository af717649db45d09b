#pragma once

// The passcode entry screen: the current passcode when a prompt asks for it,
// then a new one of the given lengths, entered twice when confirmation is on,
// then the saving look until its owner moves on or resets it with an error.
// The owner is told once per completed entry, with both passcodes, or once
// with none when the person cancels. The digits live only in this object and
// are wiped once handed over; they are never described or logged. Main
// thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/UXViewController.h"

class KJSetPINViewController;

class KJSetPINViewControllerDelegate {
public:
    virtual ~KJSetPINViewControllerDelegate() = default;
    virtual void setPINViewControllerFinishedSuccessOldPINNewPIN(KJSetPINViewController& screen, bool success,
                                                                 const std::optional<std::string>& oldPIN,
                                                                 const std::optional<std::string>& newPIN) = 0;
};

class KJSetPINViewController : public UXViewController {
    KQ_CLASS(KJSetPINViewController, UXViewController)

public:
    enum class Stage : int64_t { OldPIN = 0, NewPIN = 1, ConfirmNewPIN = 2, Saving = 3, Cancelled = 4 };

    static std::shared_ptr<KJSetPINViewController> initForNewPINWithMinLengthMaxLengthConfirmPIN(int64_t minimum, int64_t maximum,
                                                                                                bool confirm);
    ~KJSetPINViewController() override;

    int64_t minimumLength() const { return minimum_; }
    int64_t maximumLength() const { return maximum_; }
    bool confirmsPIN() const { return confirm_; }
    void setDelegate(const std::shared_ptr<KJSetPINViewControllerDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<KJSetPINViewControllerDelegate> delegate() const { return delegate_.lock(); }
    // A prompt for the current passcode makes the screen ask for it first.
    void setPromptTextForOldPIN(std::string text);
    void setPromptTextForNewPIN(std::string text) { newPrompt_ = std::move(text); }
    void setPromptTextForConfirmingNewPIN(std::string text) { confirmPrompt_ = std::move(text); }
    void setPromptTextForSavingPIN(std::string text) { savingPrompt_ = std::move(text); }
    const std::optional<std::string>& promptTextForOldPIN() const { return oldPrompt_; }
    const std::string& promptTextForNewPIN() const { return newPrompt_; }
    const std::string& promptTextForConfirmingNewPIN() const { return confirmPrompt_; }
    const std::string& promptTextForSavingPIN() const { return savingPrompt_; }
    // Back to the new passcode's entry (the current one, when asked for), showing the error.
    void resetWithErrorPromptTitle(std::string prompt, std::string title);

    Stage stage() const { return stage_; }
    // The prompt on screen: the stage's, or the error's after a reset or a refused entry.
    std::string currentPrompt() const;
    const std::optional<std::string>& errorTitle() const { return errorTitle_; }
    const std::optional<std::string>& errorPrompt() const { return errorPrompt_; }
    std::string description() const override;

    // Test face: the person types these digits and confirms the entry; false when the entry is refused
    // (not digits, a length out of bounds, a confirmation that differs) or the screen takes no entry now.
    bool _enterPIN(const std::string& digits);
    void _cancel();

protected:
    KJSetPINViewController() = default;

private:
    void startEntry();
    void wipe();
    int64_t minimum_ = 4, maximum_ = 4;
    bool confirm_ = true;
    std::weak_ptr<KJSetPINViewControllerDelegate> delegate_;
    std::optional<std::string> oldPrompt_;
    std::string newPrompt_, confirmPrompt_, savingPrompt_;
    std::optional<std::string> errorTitle_, errorPrompt_;
    Stage stage_ = Stage::NewPIN;
    std::string old_, new_;
};
