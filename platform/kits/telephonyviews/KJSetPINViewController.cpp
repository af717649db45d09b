/*
 * Runs passcode entry as a state machine: _enterPIN checks the digits against the current stage,
 * stores them and moves on, until a completed entry reaches Saving and goes to the delegate.
 * Saving takes no further entry; resetWithErrorPromptTitle wipes the digits and returns to the
 * first stage. Whether an old-passcode prompt has been set decides which stage that is.
 */
#include "platform/kits/telephonyviews/KJSetPINViewController.h"

#include <algorithm>

#include "platform/core/KQFormat.h"

KQ_REGISTER_CLASS(KJSetPINViewController)

namespace {
// Overwrites the characters before the string lets them go.
void scrub(std::string& text) {
    std::fill(text.begin(), text.end(), '\0');
    text.clear();
}
}  // namespace

std::shared_ptr<KJSetPINViewController> KJSetPINViewController::initForNewPINWithMinLengthMaxLengthConfirmPIN(int64_t minimum,
                                                                                                              int64_t maximum,
                                                                                                              bool confirm) {
    auto screen = std::shared_ptr<KJSetPINViewController>(new KJSetPINViewController());
    // Keeps the range usable: a minimum of 0 becomes 1, and limits of 6 and 3 become 6 and 6.
    screen->minimum_ = std::max<int64_t>(1, minimum);
    screen->maximum_ = std::max(screen->minimum_, maximum);
    screen->confirm_ = confirm;
    return screen;
}

// Covers a screen released in the middle of an entry.
KJSetPINViewController::~KJSetPINViewController() { wipe(); }

void KJSetPINViewController::wipe() {
    scrub(old_);
    scrub(new_);
}

void KJSetPINViewController::setPromptTextForOldPIN(std::string text) {
    oldPrompt_ = std::move(text);
    // The screen starts at NewPIN, so setting this prompt moves it back a stage; once a new
    // passcode awaits confirmation, the stage stays as it is.
    if (stage_ == Stage::NewPIN && new_.empty()) stage_ = Stage::OldPIN;
}

void KJSetPINViewController::startEntry() {
    wipe();
    stage_ = oldPrompt_ ? Stage::OldPIN : Stage::NewPIN;
}

void KJSetPINViewController::resetWithErrorPromptTitle(std::string prompt, std::string title) {
    errorPrompt_ = std::move(prompt);
    errorTitle_ = std::move(title);
    startEntry();
}

std::string KJSetPINViewController::currentPrompt() const {
    // The error outranks the stage's prompt until an accepted entry clears it.
    if (errorPrompt_ && stage_ != Stage::Saving) return *errorPrompt_;
    switch (stage_) {
    case Stage::OldPIN: return oldPrompt_.value_or("");
    case Stage::NewPIN: return newPrompt_;
    case Stage::ConfirmNewPIN: return confirmPrompt_;
    case Stage::Saving: return savingPrompt_;
    case Stage::Cancelled: return "";
    }
    return "";
}

std::string KJSetPINViewController::description() const {
    return KQFormat("<KJSetPINViewController stage %lld, lengths %lld-%lld>", static_cast<long long>(stage_),
                    static_cast<long long>(minimum_), static_cast<long long>(maximum_));
}

bool KJSetPINViewController::_enterPIN(const std::string& digits) {
    if (stage_ == Stage::Saving || stage_ == Stage::Cancelled) return false;
    const bool allDigits = !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (stage_ == Stage::OldPIN) {
        // Only digits are required here: the length limits apply to the new passcode, not to the
        // current one.
        if (!allDigits) return false;
        old_ = digits;
        errorPrompt_.reset();
        stage_ = Stage::NewPIN;
        return true;
    }
    const auto length = static_cast<int64_t>(digits.size());
    if (!allDigits || length < minimum_ || length > maximum_) return false;
    if (stage_ == Stage::NewPIN) {
        new_ = digits;
        errorPrompt_.reset();
        if (confirm_) {
            stage_ = Stage::ConfirmNewPIN;
            return true;
        }
    } else if (digits != new_) {
        // A confirmation that differs starts the new passcode over.
        scrub(new_);
        stage_ = Stage::NewPIN;
        return false;
    }
    // The stage changes before the delegate is called, so a reset made inside the callback is not
    // overwritten afterwards.
    stage_ = Stage::Saving;
    errorPrompt_.reset();
    errorTitle_.reset();
    std::optional<std::string> oldPIN = oldPrompt_ ? std::optional<std::string>(old_) : std::nullopt;
    std::optional<std::string> newPIN = new_;
    // The members are wiped once the local copies exist, and those copies are scrubbed after the
    // call. A delegate that needs the passcodes later must copy them during the callback.
    wipe();
    if (auto d = delegate()) d->setPINViewControllerFinishedSuccessOldPINNewPIN(*this, true, oldPIN, newPIN);
    if (oldPIN) scrub(*oldPIN);
    scrub(*newPIN);
    return true;
}

void KJSetPINViewController::_cancel() {
    // A repeated cancel is not reported again.
    if (stage_ == Stage::Cancelled) return;
    wipe();
    stage_ = Stage::Cancelled;
    if (auto d = delegate()) d->setPINViewControllerFinishedSuccessOldPINNewPIN(*this, false, std::nullopt, std::nullopt);
}
