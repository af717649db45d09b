/*
 * Decides whether an unpair may go on, asking the user only when stored value is flagged and there
 * is a controller to present on. The flag and the record of devices asked about sit in one
 * process-wide state behind a mutex, which the testing functions read and change. The answer
 * arrives through the completion, either before the call returns or later from an alert button.
 */
#include "platform/companionsettings/XKTOrvanePayLocallyStoredValueManager.h"

#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/log/KQLog.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXViewController.h"

namespace {

KQ_LOG_HANDLE(storedValueLog, "com.orvane.companionsettings", "storedvalue")

struct StoredValueState {
    // Guards both fields below; every access in this code takes it first.
    std::mutex mutex;
    bool holds = false;
    std::vector<std::string> asked;
};

StoredValueState& state() {
    // Created on first use, which the language makes thread-safe for a local static, and never
    // deleted, so it stays valid while the process exits.
    static StoredValueState* s = [] {
        auto* made = new StoredValueState();
        // Registered along with the state, hence only once. The hook must not run inside this
        // initializer, since reset calls state() and would enter it again.
        kq::detail::addTestResetHook([] { XKTOrvanePayLocallyStoredValueTesting::reset(); });
        return made;
    }();
    return *s;
}

}  // namespace

void XKTOrvanePayLocallyStoredValueManager::presentOrvanePayLocallyStoredValueOfflineWarningIfNeededInControllerForPairedDeviceWithCompletion(
    const std::shared_ptr<UXViewController>& controller, const VXPairedDeviceRegistry::DeviceRef& device,
    std::function<void(bool)> completion) {
    // The flag is copied under the lock and used after its release. The completion may call the
    // testing functions, which take the same non-recursive mutex and would deadlock if it were
    // still held.
    bool holds = false;
    {
        std::lock_guard lock(state().mutex);
        auto id = device ? device->pairingID() : std::nullopt;
        // Every call is recorded, whether or not a warning follows. A null device or one without a
        // pairing ID adds an empty string, so the entries still match the calls one to one.
        state().asked.push_back(id ? id->UUIDString() : std::string());
        holds = state().holds;
    }
    // With no controller there is no way to ask, so the answer is to go on, as it is when nothing
    // is stored.
    if (!holds || !controller) {
        if (completion) completion(true);
        return;
    }
    KQLogDefault(storedValueLog(), "Warning before the unpair: the watch holds stored payment value");
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
        "Stored Value on This Watch", "Balances stored on this watch cannot be used while it is offline after you unpair it.",
        UXAlertControllerStyle::Alert);
    // Each handler keeps its own copy of the completion, because the buttons are tapped after this
    // function has returned.
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler("Cancel", UXAlertActionStyle::Cancel, [completion](UXAlertAction&) {
        if (completion) completion(false);
    }));
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler("Continue", UXAlertActionStyle::Default, [completion](UXAlertAction&) {
        if (completion) completion(true);
    }));
    controller->presentViewControllerAnimatedCompletion(alert, true, nullptr);
}

namespace XKTOrvanePayLocallyStoredValueTesting {

std::vector<std::string> askedDevices() {
    std::lock_guard lock(state().mutex);
    // Returns a copy made under the lock, so the caller can go through it while further devices
    // are recorded.
    return state().asked;
}

void setHoldsStoredValue(bool holds) {
    std::lock_guard lock(state().mutex);
    state().holds = holds;
}

void reset() {
    std::lock_guard lock(state().mutex);
    state().holds = false;
    state().asked.clear();
}

}  // namespace XKTOrvanePayLocallyStoredValueTesting
