#include "twinsync/core/XTDWatchSyncStateObserver.h"

#include <cmath>

#include "platform/kits/twinsync/XTYDefines.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/prefs/QEJManager.h"

KQ_REGISTER_CLASS(XTDWatchSyncStateObserver)

namespace {

template <class T>
bool differs(const std::shared_ptr<T>& a, const std::shared_ptr<T>& b) {
    if (!a || !b) return bool(a) != bool(b);
    return !a->isEqual(*b);
}

}  // namespace

std::shared_ptr<XTDWatchSyncStateObserver> XTDWatchSyncStateObserver::init() {
    auto observer = std::shared_ptr<XTDWatchSyncStateObserver>(new XTDWatchSyncStateObserver());
    observer->preferencesManager_ = QEJManager::init();
    XTDScheduler::sharedScheduler()->addSchedulerObserver(observer);
    return observer;
}

XTYWatchSyncProgressState XTDWatchSyncStateObserver::_watchSyncProgressStateFromSyncSession(
    const XTYSyncSessionRef& session) {
    switch (session->syncSessionState()) {
        case XTYSyncSessionState::NotStarted: return XTYWatchSyncProgressState::Inactive;
        case XTYSyncSessionState::Running: return XTYWatchSyncProgressState::Active;
        case XTYSyncSessionState::Complete: return XTYWatchSyncProgressState::Complete;
    }
    return XTYWatchSyncProgressState::Unknown;
}

XTYWatchSyncSessionType XTDWatchSyncStateObserver::_watchSyncSessionTypeFromSyncSession(const XTYSyncSessionRef& session) {
    return session->syncSessionType() == XTYSyncSessionType::Reunion ? XTYWatchSyncSessionType::Reunion
                                                                     : XTYWatchSyncSessionType::Full;
}

std::shared_ptr<XTYWatchSyncState> XTDWatchSyncStateObserver::_watchSyncStateFromSyncSession(
    const XTYSyncSessionRef& session) {
    const auto type = session->syncSessionType();
    if (type != XTYSyncSessionType::Initial && type != XTYSyncSessionType::Migration)
        return XTYWatchSyncState::initWithActivityLabelGlobalProgressSyncProgressState(
            std::nullopt, 100, uint64_t(XTYWatchSyncProgressState::Complete));
    std::optional<std::string> label;
    if (auto first = session->firstIncompleteActivity()) label = first->label();
    const auto state = _watchSyncProgressStateFromSyncSession(session);
    const int64_t progress = state == XTYWatchSyncProgressState::Complete
                                 ? 100
                                 : int64_t(std::llround(session->sessionProgress() * 100));
    return XTYWatchSyncState::initWithActivityLabelGlobalProgressSyncProgressState(label, progress, uint64_t(state));
}

std::shared_ptr<XTYWatchSyncClientState> XTDWatchSyncStateObserver::_watchSyncClientStateFromSyncSession(
    const XTYSyncSessionRef& session) {
    const auto state = _watchSyncProgressStateFromSyncSession(session);
    const uint64_t type = uint64_t(_watchSyncSessionTypeFromSyncSession(session));
    const bool migration = session->syncSessionType() == XTYSyncSessionType::Migration;
    if (state != XTYWatchSyncProgressState::Active)
        return XTYWatchSyncClientState::initWithSyncSessionStateSyncSessionTypeMigrationSyncActivitiesCompletedActivities(
            uint64_t(state), type, migration, std::nullopt, std::nullopt);
    XTYWatchSyncClientState::Labels active;
    if (auto first = session->firstIncompleteActivity()) active = std::vector<std::string>{first->label()};
    std::vector<std::string> completed;
    for (const auto& a : session->completedActivities()) completed.push_back(a->label());
    return XTYWatchSyncClientState::initWithSyncSessionStateSyncSessionTypeMigrationSyncActivitiesCompletedActivities(
        uint64_t(state), type, migration, active, completed);
}

void XTDWatchSyncStateObserver::_updateWithSyncStateAndSyncClientState(
    const std::shared_ptr<XTYWatchSyncState>& state, const std::shared_ptr<XTYWatchSyncClientState>& clientState) {
    KQSet changed;
    // The active watch of this moment, like every synced-domain client.
    auto accessor = QEJDomainAccessor::initWithDomain(XTYTwinSyncDomainName);
    if (differs(state, syncState_)) {
        changed.add(XTYWatchSyncStateKey);
        syncState_ = state;
        if (accessor) accessor->setObjectForKey(state ? KQValue(state->plistRepresentation()) : KQValue(), XTYWatchSyncStateKey);
    }
    if (differs(clientState, syncClientState_)) {
        changed.add(XTYWatchSyncClientStateKey);
        syncClientState_ = clientState;
        if (accessor)
            accessor->setObjectForKey(clientState ? KQValue(clientState->plistRepresentation()) : KQValue(),
                                      XTYWatchSyncClientStateKey);
    }
    if (changed.empty()) return;
    if (accessor) accessor->synchronize();
    preferencesManager_->synchronizeVeskaDomainKeys(XTYTwinSyncDomainName, changed);
}

void XTDWatchSyncStateObserver::_updateStateWithSyncSession(const XTYSyncSessionRef& session) {
    if (!session) return;
    _updateWithSyncStateAndSyncClientState(_watchSyncStateFromSyncSession(session),
                                           _watchSyncClientStateFromSyncSession(session));
}

void XTDWatchSyncStateObserver::schedulerDidUpdateSyncSessionWithUpdate(const std::shared_ptr<XTDScheduler>&,
                                                                        const std::shared_ptr<XTYSyncSessionUpdate>& update) {
    _updateStateWithSyncSession(update->updatedSession());
}
