#include "twinunlock/passcodescreen/XQPasscodeFlow.h"

#include <algorithm>
#include <cmath>

#include "platform/core/KQDate.h"
#include "platform/device/KQDeviceManagement.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/twinunlock/XQDefines.h"
#include "platform/log/KQLog.h"

KQ_REGISTER_CLASS(XQPasscodeFlow)

namespace {

KQ_LOG_HANDLE(screenLog, "com.orvane.twin-unlock", "PasscodeScreen")

constexpr int64_t kActionChangePasscode = 2;
constexpr int64_t kActionRemovePasscode = 3;
constexpr int64_t kActionUnlockPairing = 4;
constexpr int64_t kActionDisableWristDetection = 5;

std::string text(const char* key) { return KQBundle::mainBundle()->localizedStringForKey(key, {}, "Localizable"); }

const char* promptKey(int64_t action) {
    switch (action) {
    case XQPasscodeFlowEnableOnlyRemoteUnlock: return "ONLY_REMOTE_UNLOCK_PROMPT";
    case kActionChangePasscode: return "REMOTE_ACTION_CHANGE_PASSCODE";
    case kActionRemovePasscode: return "REMOTE_ACTION_REMOVE_PASSCODE";
    case kActionUnlockPairing: return "REMOTE_ACTION_UNLOCK_PAIRING";
    case kActionDisableWristDetection: return "REMOTE_ACTION_WRIST_DETECTION";
    default: return "REMOTE_ACTION_OTHER";
    }
}

void scrub(std::string& secret) {
    std::fill(secret.begin(), secret.end(), '\0');
    secret.clear();
}

// Plain values only: the error travels to the daemon and on to the watch.
KQErrorRef screenError(int64_t code) { return KQError::make(XQPasscodeScreenErrorDomain, code); }

}  // namespace

std::shared_ptr<XQPasscodeFlow> XQPasscodeFlow::initWithAction(int64_t action, std::optional<std::string> existingPasscode,
                                                               std::shared_ptr<XQUserAuthenticationModel> journal,
                                                               Finish finish) {
    auto flow = std::shared_ptr<XQPasscodeFlow>(new XQPasscodeFlow());
    flow->action_ = action;
    flow->journal_ = std::move(journal);
    flow->finish_ = std::move(finish);
    const bool remote = action != XQPasscodeFlowEnableOnlyRemoteUnlock;
    std::string prompt = text(promptKey(action));
    // In only-remote-unlock mode the daemon hands over the passcode it keeps: only the new one is asked for.
    if (action == kActionChangePasscode && existingPasscode) {
        flow->current_ = std::move(*existingPasscode);
        flow->haveCurrent_ = true;
        flow->stage_ = Stage::New;
        prompt = text("ENTER_NEW_PASSCODE");
    }
    flow->entry_ = XQPasscodeEntryViewController::initWithTitlePrompt(
        text(remote ? "REMOTE_ACTION_TITLE" : "ONLY_REMOTE_UNLOCK_TITLE"), prompt);
    flow->entry_->setDelegate(std::static_pointer_cast<XQPasscodeEntryViewControllerDelegate>(flow));
    KQLogDefault(screenLog(), "Passcode screen up for %{public}@", remote ? "remote action " + std::to_string(action)
                                                                          : std::string("only remote unlock"));
    return flow;
}

XQPasscodeFlow::~XQPasscodeFlow() { wipe(); }

void XQPasscodeFlow::wipe() {
    scrub(current_);
    scrub(new_);
    haveCurrent_ = false;
}

// Each entry point keeps the flow alive to its end: finishing lets its owner drop it.
void XQPasscodeFlow::cancel() {
    auto keep = shared_from_this();
    finish(screenError(XQPasscodeScreenErrorCancelled));
}

void XQPasscodeFlow::passcodeEntryDidCancel(XQPasscodeEntryViewController&) {
    cancel();
}

void XQPasscodeFlow::passcodeEntryDidEnterPasscode(XQPasscodeEntryViewController&, const std::string& passcode) {
    auto keep = shared_from_this();
    if (finished_) return;
    switch (stage_) {
    case Stage::Current: return enterCurrent(passcode);
    case Stage::New: return enterNew(passcode);
    case Stage::Confirm: return enterConfirmation(passcode);
    }
}

bool XQPasscodeFlow::check(const std::string& passcode) {
    if (journal_->isPermanentlyBlocked()) {
        KQLogError(screenLog(), "Passcode entry is blocked for good; the request ends");
        finish(screenError(XQPasscodeScreenErrorBlocked));
        return false;
    }
    if (journal_->isTemporarilyBlocked()) {
        const double left = journal_->timeUntilUnblockedSinceReferenceDate() - KQDate::now().timeIntervalSinceReferenceDate();
        const auto minutes = static_cast<int64_t>(std::max(1.0, std::ceil(left / 60)));
        entry_->setErrorText(KQBundle::mainBundle()->localizedStringWithFormat("TRY_AGAIN_IN_%@_MINUTES", "Localizable",
                                                                              std::to_string(minutes)));
        return false;
    }
    journal_->notePasscodeEntryBegan();
    bool passed = false;
    KQErrorRef failure;
    journal_->performPasswordTest([&](bool& ok) {
        ok = KQDeviceManagement::sharedConnection()->unlockDeviceWithPasscode(passcode, &failure);
        passed = ok;
    });
    if (passed) {
        journal_->notePasscodeUnlockSucceeded();
        return true;
    }
    journal_->notePasscodeUnlockFailedWithError(failure);
    KQLogDefault(screenLog(), "A wrong passcode was entered");
    if (journal_->isPermanentlyBlocked()) {
        finish(screenError(XQPasscodeScreenErrorBlocked));
        return false;
    }
    entry_->setErrorText(text("WRONG_PASSCODE"));
    return false;
}

void XQPasscodeFlow::enterCurrent(const std::string& passcode) {
    if (!check(passcode)) return;
    if (action_ == kActionChangePasscode) {
        current_ = passcode;
        haveCurrent_ = true;
        stage_ = Stage::New;
        entry_->setPrompt(text("ENTER_NEW_PASSCODE"));
        return;
    }
    if (action_ == kActionRemovePasscode) {
        current_ = passcode;
        haveCurrent_ = true;
        return changePasscode("");
    }
    current_ = passcode;
    haveCurrent_ = true;
    finish(nullptr);
}

void XQPasscodeFlow::enterNew(const std::string& passcode) {
    if (passcode.empty()) {
        entry_->setErrorText(text("PASSCODE_EMPTY"));
        return;
    }
    new_ = passcode;
    stage_ = Stage::Confirm;
    entry_->setPrompt(text("CONFIRM_NEW_PASSCODE"));
}

void XQPasscodeFlow::enterConfirmation(const std::string& passcode) {
    if (passcode != new_) {
        scrub(new_);
        stage_ = Stage::New;
        entry_->setPrompt(text("ENTER_NEW_PASSCODE"));
        entry_->setErrorText(text("PASSCODES_DID_NOT_MATCH"));
        return;
    }
    std::string to = new_;
    changePasscode(to);
    scrub(to);
}

void XQPasscodeFlow::changePasscode(const std::string& to) {
    KQErrorRef error;
    if (!KQDeviceManagement::sharedConnection()->changePasscodeFromTo(current_, to, &error)) {
        KQLogError(screenLog(), "Changing the passcode failed: %@", error);
        return finish(screenError(XQPasscodeScreenErrorChangeFailed));
    }
    KQLogDefault(screenLog(), "%{public}@", std::string(to.empty() ? "Passcode removed" : "Passcode changed"));
    finish(nullptr);
}

void XQPasscodeFlow::finish(const KQErrorRef& error) {
    if (finished_) return;
    finished_ = true;
    if (entry_) entry_->setEntryEnabled(false);
    auto done = std::move(finish_);
    finish_ = nullptr;
    std::string handed = !error && haveCurrent_ && action_ == XQPasscodeFlowEnableOnlyRemoteUnlock ? current_ : std::string();
    wipe();
    if (error) KQLogDefault(screenLog(), "Passcode request ended: %@", error);
    else KQLogDefault(screenLog(), "Passcode request done");
    if (done) done(error, handed);
    scrub(handed);
}
