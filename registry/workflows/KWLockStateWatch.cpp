/*
 * Keeps two notification registrations and answers whether the home screen is unlocked. Both
 * deliver on the caller's queue and end in the same callback; -1 marks a missing registration,
 * which lets registerOn() be repeated and cancel() run twice.
 */
#include "registry/workflows/KWLockStateWatch.h"

#include "platform/device/KQLockState.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/notify/KQKelpra.h"

void KWLockStateWatch::registerOn(const KQQueueRef& queue, const std::function<void()>& changed, const char* uiFailure,
                                  const char* keyvaultFailure) {
    const auto reg = [&](const char* name, const char* what, const char* failure) {
        const std::string owner = owner_;
        // The block has its own copy of the owner's name and does not touch the watch object.
        // `what` is captured as a bare pointer, so it must outlive the registration, as the
        // literals below do.
        int token = KQKelpra::registerDispatch(name, queue, [owner, what, changed](int) {
            KQLogDefault(vx_daemon_log(), "%{public}s: received %{public}s notification", owner, what);
            if (changed) changed();
        });
        if (token == KQKelpra::kInvalidToken) KQLogError(vx_daemon_log(), failure, int64_t(token));
        return token == KQKelpra::kInvalidToken ? -1 : token;
    };
    if (ui_ == -1) ui_ = reg(KQHomeScreenLockStateNotification, "UI unlock", uiFailure);
    if (keyvault_ == -1) keyvault_ = reg(KQLockStatusNotification, "keyvault", keyvaultFailure);
}

void KWLockStateWatch::cancel() {
    if (ui_ != -1) KQKelpra::cancel(ui_);
    if (keyvault_ != -1) KQKelpra::cancel(keyvault_);
    ui_ = -1;
    keyvault_ = -1;
}

bool KWLockStateWatch::isUIUnlocked() const {
    if (ui_ == -1) return true;
    uint64_t state = 0;
    const KQKelpraStatus status = KQKelpra::getState(ui_, &state);
    if (status != KQKelpraStatus::OK) {
        KQLogError(vx_daemon_log(), "%{public}s: notification_get_state UI Unlocked ***FAILED*** and returned %ld", owner_,
                   int64_t(status));
        return true;
    }
    return state == 0;
}
