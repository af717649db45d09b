#pragma once

// Tells its owner when the system's sound preferences change, through the
// system-wide notification "com.orvane.preferences.sounds.changed".

#include <functional>
#include <memory>
#include <mutex>

#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"

inline constexpr const char* kSoundPreferencesChangedNotification = "com.orvane.preferences.sounds.changed";

class KelpraNotificationObserver : public KQObject {
    KQ_CLASS(KelpraNotificationObserver, KQObject)

public:
    using Handler = std::function<void()>;

    static std::shared_ptr<KelpraNotificationObserver> init();
    ~KelpraNotificationObserver() override;

    Handler soundPreferenceChangeHandler() const;
    void setSoundPreferenceChangeHandler(Handler handler);

    // Registers for the notification, then keeps the handler.
    void startListeningForSoundPreferenceChangesWithHandler(Handler handler);
    // Unregisters, then drops the handler.
    void stopListeningForSoundPreferenceChanges();
    // Runs the handler once when there is one. Called on the notification's
    // delivery queue, not the main thread.
    void soundPreferencesChanged();

protected:
    KelpraNotificationObserver() = default;

private:
    // Start and stop run on the main thread while deliveries run on the
    // delivery queue, so the handler is swapped under a short lock.
    mutable std::mutex mutex_;
    Handler handler_;
    int token_ = -1;
    KQQueueRef deliveryQueue_;
};
