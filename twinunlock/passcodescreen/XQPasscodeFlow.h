#pragma once

// What one passcode request asks of the person, on one entry page. A remote
// action from the watch (its action number and the existing passcode the
// daemon hands over) or this phone's own request to turn on only remote
// unlock. What each action needs:
//   2 change the phone's passcode: the current one (unless the daemon handed
//     it over), then a new one twice; the passcode is changed here
//   3 remove the phone's passcode: the current one; the passcode is removed here
//   4 unlock pairing, 5 turning wrist detection off, and any other: the current
//     passcode, which the daemon then acts on
//   turning on only remote unlock: the current passcode, handed to the finish
// The current passcode is checked against the device's passcode through the
// lockout journal: every failure counts, a blocked entry waits and a
// permanent block ends the request. The flow finishes once: with no error, a
// cancel, a block or a failed change. Passcodes are held only while needed,
// overwritten afterwards and never logged. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "twinunlock/core/XQUserAuthenticationJournal.h"
#include "twinunlock/passcodescreen/XQPasscodeEntryViewController.h"

// Errors the passcode screen answers with (domain and codes ours).
inline constexpr const char* XQPasscodeScreenErrorDomain = "com.orvane.twin-unlock.passcode-screen";
enum : int64_t {
    XQPasscodeScreenErrorCancelled = 1,
    XQPasscodeScreenErrorBlocked = 2,
    XQPasscodeScreenErrorChangeFailed = 3,
    XQPasscodeScreenErrorBusy = 4,
};

// The request that is no remote action: the person turns on only remote unlock.
inline constexpr int64_t XQPasscodeFlowEnableOnlyRemoteUnlock = -1;

class XQPasscodeFlow : public KQObject, public XQPasscodeEntryViewControllerDelegate {
    KQ_CLASS(XQPasscodeFlow, KQObject)

public:
    // The checked current passcode goes with a success (empty when none was asked); it is overwritten after the call.
    using Finish = std::function<void(const KQErrorRef& error, const std::string& passcode)>;

    static std::shared_ptr<XQPasscodeFlow> initWithAction(int64_t action, std::optional<std::string> existingPasscode,
                                                          std::shared_ptr<XQUserAuthenticationModel> journal, Finish finish);
    ~XQPasscodeFlow() override;

    int64_t action() const { return action_; }
    const std::shared_ptr<XQPasscodeEntryViewController>& entry() const { return entry_; }
    bool isFinished() const { return finished_; }
    // Ends the flow as cancelled (the daemon went away, the app leaves).
    void cancel();

    void passcodeEntryDidEnterPasscode(XQPasscodeEntryViewController& entry, const std::string& passcode) override;
    void passcodeEntryDidCancel(XQPasscodeEntryViewController& entry) override;

protected:
    XQPasscodeFlow() = default;

private:
    enum class Stage { Current, New, Confirm };
    // True when the passcode is the device's; otherwise the entry shows why, or the flow ends blocked.
    bool check(const std::string& passcode);
    void enterCurrent(const std::string& passcode);
    void enterNew(const std::string& passcode);
    void enterConfirmation(const std::string& passcode);
    void changePasscode(const std::string& to);
    void finish(const KQErrorRef& error);
    void wipe();

    int64_t action_ = 0;
    Stage stage_ = Stage::Current;
    std::shared_ptr<XQUserAuthenticationModel> journal_;
    Finish finish_;
    bool finished_ = false;
    std::string current_, new_;
    bool haveCurrent_ = false;
    std::shared_ptr<XQPasscodeEntryViewController> entry_;
};
