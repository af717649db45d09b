#pragma once

// The two lock-state registrations the migration key pusher and the auto
// trigger keep while they have work: the home screen's lock state and the key
// vault's lock status, each delivered on the owner's queue.

#include <functional>
#include <string>

#include "platform/dispatch/KQQueue.h"

class KWLockStateWatch {
public:
    // `owner` starts each log line ("KWMigrationKeyPusher").
    explicit KWLockStateWatch(std::string owner) : owner_(std::move(owner)) {}
    ~KWLockStateWatch() { cancel(); }
    KWLockStateWatch(const KWLockStateWatch&) = delete;
    KWLockStateWatch& operator=(const KWLockStateWatch&) = delete;

    // Registers what is not registered yet; each delivery is logged and calls `changed`. A failed
    // registration logs its failure text (a format taking the returned code) and stays unregistered.
    void registerOn(const KQQueueRef& queue, const std::function<void()>& changed, const char* uiFailure,
                    const char* keyvaultFailure);
    void cancel();
    bool isRegistered() const { return ui_ != -1 || keyvault_ != -1; }
    // YES without the home-screen registration or when its state is 0; a failed read counts as unlocked.
    bool isUIUnlocked() const;

private:
    std::string owner_;
    int ui_ = -1;
    int keyvault_ = -1;
};
