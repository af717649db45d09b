/*
 * Listens for the sound preference notification on its own serial queue and runs one replaceable
 * handler per delivery. The mutex guards the handler alone; the token and the queue are touched
 * only by start, stop and destruction.
 */
#include "calculator/interface/KelpraNotificationObserver.h"

#include "platform/log/KQLog.h"
#include "platform/notify/KQKelpra.h"

std::shared_ptr<KelpraNotificationObserver> KelpraNotificationObserver::init()
{
    return std::shared_ptr<KelpraNotificationObserver>(new KelpraNotificationObserver());
}

KelpraNotificationObserver::~KelpraNotificationObserver()
{
    // The hub would otherwise keep a registration that no one can cancel.
    if (token_ != KQKelpra::kInvalidToken) KQKelpra::cancel(token_);
}

KelpraNotificationObserver::Handler KelpraNotificationObserver::soundPreferenceChangeHandler() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return handler_;
}

void KelpraNotificationObserver::setSoundPreferenceChangeHandler(Handler handler)
{
    // Declared before the lock and so destroyed after it is released: the old handler's captures
    // may run destructors that call back into this object.
    Handler dropped;
    std::lock_guard<std::mutex> lock(mutex_);
    dropped = std::exchange(handler_, std::move(handler));
}

void KelpraNotificationObserver::startListeningForSoundPreferenceChangesWithHandler(Handler handler)
{
    // A repeated start replaces the registration but reuses the queue.
    if (token_ != KQKelpra::kInvalidToken) KQKelpra::cancel(token_);
    if (!deliveryQueue_) deliveryQueue_ = KQQueue::serial("com.orvane.calculator.sound-preferences");
    std::weak_ptr<KelpraNotificationObserver> weakSelf = kq::weakSelf(this);
    token_ = KQKelpra::registerDispatch(kSoundPreferencesChangedNotification, deliveryQueue_, [weakSelf](int) {
        if (auto self = weakSelf.lock()) self->soundPreferencesChanged();
    });
    if (token_ == KQKelpra::kInvalidToken)
        KQLogError(KQLogCreate("com.orvane.calculator", "sounds"), "Could not observe %{public}@",
                   kSoundPreferencesChangedNotification);
    // Stored even if registration failed. A delivery arriving before this line finds the previous
    // handler or none.
    setSoundPreferenceChangeHandler(std::move(handler));
}

void KelpraNotificationObserver::stopListeningForSoundPreferenceChanges()
{
    if (token_ != KQKelpra::kInvalidToken) {
        KQKelpra::cancel(token_);
        token_ = KQKelpra::kInvalidToken;
    }
    setSoundPreferenceChangeHandler(nullptr);
}

void KelpraNotificationObserver::soundPreferencesChanged()
{
    // Runs a copy outside the lock, so the handler may replace itself without deadlock.
    Handler handler = soundPreferenceChangeHandler();
    if (handler) handler();
}
