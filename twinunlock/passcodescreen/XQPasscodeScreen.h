#pragma once

// The phone's passcode screen for paired unlock. It attaches to twinunlockd
// as its passcode screen, so the watch's remote actions that need the
// phone's passcode are carried out through it, and it is a client of the
// daemon, through which the person turns only remote unlock on and off.
// One request at a time: a second remote action while one is shown is
// answered at once as busy. Each request is answered once, also when the
// daemon's connection ends under it. Main thread, but for the daemon's
// calls, which come on the connection's queue and move to the main queue.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/kits/twinunlock/XQUnlockServer.h"
#include "platform/ui/UXViewController.h"
#include "twinunlock/core/XQUserAuthenticationJournal.h"
#include "twinunlock/passcodescreen/XQPasscodeFlow.h"

class XQPasscodeScreen : public KQObject,
                         public XQPasscodeScreenServer,
                         public XQUnlockClient,
                         public XQUserAuthenticationModelDelegate {
    KQ_CLASS(XQPasscodeScreen, KQObject)

public:
    // `presenter` answers the controller an entry page is presented over.
    static std::shared_ptr<XQPasscodeScreen> initWithPresenter(std::function<std::shared_ptr<UXViewController>()> presenter);
    ~XQPasscodeScreen() override;

    // Opens both connections to the daemon (starting it when needed).
    void attach();
    // The person's own requests: turning on asks for the current passcode first.
    void requestEnableOnlyRemoteUnlock();
    void requestDisableOnlyRemoteUnlock();

    // Whether only remote unlock is on: the phone's own answer at launch, then each change the
    // daemon reports done. The settings page offers the one change it can make.
    bool isOnlyRemoteUnlockOn() const { return onlyRemoteUnlock_; }
    // The line the settings page shows: what the daemon last answered. The handler hears each
    // new line, after the state above has followed it.
    const std::string& status() const { return status_; }
    void setStatusHandler(std::function<void(const std::string&)> handler) { statusHandler_ = std::move(handler); }
    const std::shared_ptr<XQPasscodeFlow>& activeFlow() const { return flow_; }
    const std::shared_ptr<XQUserAuthenticationModel>& journal() const { return journal_; }

    // ---- XQPasscodeScreenServer (the daemon's requests)
    void requestRemoteActionTypeExistingPasscodeCompletion(int64_t action, int64_t passcodeType,
                                                          std::optional<std::string> existingPasscode,
                                                          std::function<void(KQValue, KQErrorRef)> completion) override;
    // ---- XQUnlockClient (the daemon's answers)
    void didEnableOnlyRemoteUnlockError(bool success, KQErrorRef error) override;
    void didDisableOnlyRemoteUnlockError(bool success, KQErrorRef error) override;
    // ---- the lockout journal
    void deviceLockStateMayHaveChangedForModel(XQUserAuthenticationModel&) override {}
    void deviceLockModelRequestsDeviceWipe(XQUserAuthenticationModel&) override;

protected:
    XQPasscodeScreen() = default;

private:
    void show(std::shared_ptr<XQPasscodeFlow> flow);
    void close(const std::shared_ptr<XQPasscodeFlow>& flow, std::function<void()> then);
    void setStatus(const char* key);
    std::shared_ptr<XQPasscodeScreen> self();

    std::function<std::shared_ptr<UXViewController>()> presenter_;
    std::shared_ptr<XQUserAuthenticationModel> journal_;
    std::shared_ptr<XQPasscodeScreenConnection> screenConnection_;
    std::shared_ptr<XQUnlockConnection> clientConnection_;
    std::shared_ptr<XQPasscodeFlow> flow_;
    std::shared_ptr<UXViewController> shown_;
    std::string status_;
    bool onlyRemoteUnlock_ = false;
    std::function<void(const std::string&)> statusHandler_;
};
