/*
 * Relays the paired-sync coordinator's callbacks into the process. A begin callback stores the
 * session, then posts a notification if it is an initial or reunion sync; an invalidate callback
 * clears it. Restriction changes are copied into a shadow, which okToPerformDeltaSync reads
 * without going back to the coordinator. Session and shadow have separate locks, so neither path
 * waits for the other.
 */
#include "calendar-sync/ZAVSyncBundle/ZAVSyncCoordinator.h"

#include "calendar-sync/ZAVSyncBundle/Models/ZAVEnvelopeLog.h"
#include "platform/notify/KQNotificationCenter.h"

KQ_REGISTER_CLASS(ZAVSyncCoordinator)

namespace {
const KQLogHandle& phoneLog() { return kq::detail::calendarEnvelopeLog(); }
constexpr const char kSourceFile[] = "ZAVSyncCoordinator.cpp";
}  // namespace

std::shared_ptr<ZAVSyncCoordinator> ZAVSyncCoordinator::initWithEnvironment(std::weak_ptr<ZAVEnvironment> environment) {
    auto self = std::shared_ptr<ZAVSyncCoordinator>(new ZAVSyncCoordinator());
    self->environment_ = std::move(environment);
    self->syncCoordinator_ = XTYSyncCoordinator::syncCoordinatorWithServiceName(ZAVSyncCoordinatorServiceName);
    {
        // Seeded before the delegate is attached, so this write cannot overwrite a newer value
        // from a change callback.
        KQUnfairLockGuard guard(self->shadowLock_);
        self->syncRestrictionShadow_ = static_cast<uint64_t>(self->syncCoordinator_->syncRestriction());
    }
    // Handed over weakly because this object owns the coordinator; a strong reference back could
    // keep both alive.
    self->syncCoordinator_->setDelegate(std::weak_ptr<XTYSyncCoordinatorDelegate>(self));
    KQLogDefault(phoneLog(), "ZAVSyncCoordinator initialized %@", self->syncCoordinator_->description());
    return self;
}

bool ZAVSyncCoordinator::okToPerformDeltaSync() {
    uint64_t shadow;
    {
        KQUnfairLockGuard guard(shadowLock_);
        shadow = syncRestrictionShadow_;
    }
    // Written on both outcomes: a shadow of 1 sets the flag and returns false, a shadow of 0
    // clears it and returns true.
    hasDeferredChanges_ = shadow != 0;
    return shadow == 0;
}

std::shared_ptr<XTYServiceSyncSession> ZAVSyncCoordinator::session() const {
    std::lock_guard lock(sessionMutex_);
    return session_;
}

void ZAVSyncCoordinator::setSession(std::shared_ptr<XTYServiceSyncSession> session) {
    std::lock_guard lock(sessionMutex_);
    session_ = std::move(session);
}

void ZAVSyncCoordinator::syncCoordinatorBeginSyncSession(const std::shared_ptr<XTYSyncCoordinator>&,
                                                         const std::shared_ptr<XTYServiceSyncSession>& session) {
    KQLogDefault(phoneLog(), "%{public}s:%d %s --mark--", kSourceFile, __LINE__,
                 "-[ZAVSyncCoordinator syncCoordinator:beginSyncSession:]");
    // Stored before posting, so an observer that asks for session() finds this one.
    setSession(session);
    const char* name = nullptr;
    // A null session is treated as Migration, which has no notification name, so nothing is
    // posted.
    switch (session ? session->syncSessionType() : XTYSyncSessionType::Migration) {
        case XTYSyncSessionType::Initial: name = receivedStartSyncNotificationString(); break;
        case XTYSyncSessionType::Reunion: name = receivedReunionSyncNotificationString(); break;
        default: break;
    }
    if (name) KQNotificationCenter::defaultCenter().postNotificationName(name, this);
}

void ZAVSyncCoordinator::syncCoordinatorDidInvalidateSyncSession(const std::shared_ptr<XTYSyncCoordinator>&,
                                                                 const std::shared_ptr<XTYServiceSyncSession>&) {
    KQLogDefault(phoneLog(), "%{public}s:%d %s --mark--", kSourceFile, __LINE__,
                 "-[ZAVSyncCoordinator syncCoordinator:didInvalidateSyncSession:]");
    setSession(nullptr);
}

void ZAVSyncCoordinator::syncCoordinatorDidChangeSyncRestriction(const std::shared_ptr<XTYSyncCoordinator>& coordinator) {
    // Falls back to the held coordinator when the callback brings none; with neither, the shadow
    // becomes 0.
    const auto& client = coordinator ? coordinator : syncCoordinator_;
    KQUnfairLockGuard guard(shadowLock_);
    syncRestrictionShadow_ = client ? static_cast<uint64_t>(client->syncRestriction()) : 0;
    KQLogDefault(phoneLog(), "Restriction is now %{public}s", syncRestrictionShadow_ != 0 ? "LimitPush" : "None");
}
