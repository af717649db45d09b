// Session steps of the passcode screen:
//   {"step": "passcodeEnter", "text": "1234"}  types the text into the passcode entry on screen and
//       presses OK; logs "Passcode entry: <what the entry shows now>" (never the text)
//   {"step": "passcodeCancel"}  presses Cancel on the passcode entry on screen
//   {"step": "onlyRemoteUnlock", "on": true}  presses the settings page's button to turn only remote
//       unlock on (its passcode entry follows) or off; refused when the page offers the other change
//   {"step": "unlockStatus", "text": "…", "seconds": 30}  waits (in real time, at most the seconds)
//       until the settings page's status line reads the text

#include "platform/core/KQSessionSteps.h"
#include "platform/log/KQLog.h"
#include "platform/ui/UXSessionWait.h"
#include "twinunlock/passcodescreen/XQPasscodeScreenAppDelegate.h"

namespace {

using StepError = std::optional<std::string>;

KQ_LOG_HANDLE(stepsLog, "com.orvane.twin-unlock", "PasscodeScreen")

std::shared_ptr<XQPasscodeScreenAppDelegate> appDelegate() {
    auto app = UXApplication::sharedApplication();
    return app ? std::dynamic_pointer_cast<XQPasscodeScreenAppDelegate>(app->delegate()) : nullptr;
}

std::shared_ptr<XQPasscodeEntryViewController> shownEntry() {
    auto delegate = appDelegate();
    auto flow = delegate && delegate->screen() ? delegate->screen()->activeFlow() : nullptr;
    return flow && !flow->isFinished() ? flow->entry() : nullptr;
}

StepError passcodeEnter(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"text"})) return unknown;
    StepError error;
    auto typed = KQSessionSteps::string(arguments, "text", error);
    if (error) return error;
    if (!typed) return std::string("give the \"text\" to type");
    auto entry = shownEntry();
    if (!entry) return std::string("no passcode entry is shown");
    if (!entry->_enter(*typed)) return std::string("the passcode entry takes no passcode now");
    auto still = shownEntry();
    KQLogDefault(stepsLog(), "Passcode entry: %{public}@",
                 still ? still->prompt() + (still->errorText() ? " / " + *still->errorText() : std::string()) : std::string("closed"));
    return std::nullopt;
}

StepError passcodeCancel(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {})) return unknown;
    auto entry = shownEntry();
    if (!entry) return std::string("no passcode entry is shown");
    entry->_cancel();
    return std::nullopt;
}

StepError onlyRemoteUnlock(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"on"})) return unknown;
    KQValue on = arguments.get(KQValue("on"));
    if (!on.isBool()) return std::string("\"on\" must be true or false");
    auto delegate = appDelegate();
    if (!delegate || !delegate->settings()) return std::string("the passcode screen has not launched");
    delegate->settings()->loadViewIfNeeded();
    if (delegate->screen()->isOnlyRemoteUnlockOn() == on.boolValue())
        return std::string(on.boolValue() ? "only remote unlock is on already: the page offers to turn it off"
                                          : "only remote unlock is off already: the page offers to turn it on");
    delegate->settings()->button()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    return std::nullopt;
}

StepError unlockStatus(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"text", "seconds"})) return unknown;
    StepError error;
    auto wanted = KQSessionSteps::string(arguments, "text", error);
    auto seconds = KQSessionSteps::number(arguments, "seconds", 30, error);
    if (error) return error;
    if (!wanted) return std::string("give the \"text\" to wait for");
    if (*seconds < 0 || *seconds > 120) return std::string("\"seconds\" must lie between 0 and 120");
    auto delegate = appDelegate();
    if (!delegate || !delegate->screen()) return std::string("the passcode screen has not launched");
    auto screen = delegate->screen();
    if (UXSessionRunInRealTimeUntil(*seconds, [&] { return screen->status() == *wanted; })) return std::nullopt;
    return "the status still reads \"" + screen->status() + "\"";
}

const bool kRegistered = [] {
    KQSessionSteps::registerStep("passcodeEnter", "types \"text\" into the passcode entry on screen and presses OK", passcodeEnter);
    KQSessionSteps::registerStep("passcodeCancel", "presses Cancel on the passcode entry on screen", passcodeCancel);
    KQSessionSteps::registerStep("onlyRemoteUnlock", "turns only remote unlock on or off (\"on\") on the settings page", onlyRemoteUnlock);
    KQSessionSteps::registerStep("unlockStatus", "waits until the settings page's status line reads \"text\"", unlockStatus);
    return true;
}();

}  // namespace
