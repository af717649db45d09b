#pragma once

// The engine's view of the phone's calendar database: it learns that the
// database changed, holds the news back while another sync client saves many
// items, and tells its delegate (the sync controller) that a delta, reset,
// nightly or migration sync is due. When a session starts it answers what to
// send: the changes since the anchor (a change-log sequence number kept in
// the pairing's tiny store), every item of a fresh window, or the items of a
// fresh window the watch does not have yet.
//
// Sequence numbers stay 64-bit throughout; the tiny store keeps them as
// integers, so anchors written before read back unchanged.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQRunLoop.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/calendar/KQCalendarObjectID.h"

class KQCalendarStore;
class ZAVChangeSet;
class ZAVEnvironment;
class ZAVEventStore;
class ZAVResultsPipe;
class ZAVTinyStore;
class ZAVChangeObserver;

inline constexpr const char ZAVChangeObserverClientNamePrefix[] = "com.orvane.datebooksync.changeobserver.";
inline constexpr const char ZAVChangeObserverSequenceKey[] = "com.orvane.datebooksync.changeobserver.sequencenumber";
// The default calendar for new events is kept under "taskCalendarId" and the
// one for new reminders under "eventCalendarId": the names look swapped, but
// they are the keys the stored preferences already hold, so they stay.
inline constexpr const char ZAVChangeObserverDefaultEventCalendarKey[] = "taskCalendarId";
inline constexpr const char ZAVChangeObserverDefaultReminderCalendarKey[] = "eventCalendarId";
inline constexpr double ZAVChangeObserverMultiSaveHoldOff = 240;
inline constexpr double ZAVChangeObserverFetchTimeout = 1200;

class ZAVChangeObserverDelegate {
public:
    virtual ~ZAVChangeObserverDelegate() = default;
    virtual void changeObserverDidObserveChanges(ZAVChangeObserver& observer) = 0;
    virtual void changeObserverDidObserveNightlySync(ZAVChangeObserver& observer) = 0;
    virtual void changeObserverDidObserveResetSync(ZAVChangeObserver& observer) = 0;
    virtual void changeObserverDidObserveMigration(ZAVChangeObserver& observer) = 0;
};

class ZAVChangeObserver : public KQObject {
    KQ_CLASS(ZAVChangeObserver, KQObject)

public:
    enum class SyncState : int32_t { Idle = 1, WaitingOnMultiSave = 2 };

    // `queue` nil: the main queue. Starts observing at once.
    static std::shared_ptr<ZAVChangeObserver> initWithQueueEnvironment(KQQueueRef queue,
                                                                      const std::shared_ptr<ZAVEnvironment>& environment);
    ~ZAVChangeObserver() override;

    std::shared_ptr<ZAVEventStore> weakDatabaseController() const { return controller_.lock(); }
    void setWeakDatabaseController(const std::shared_ptr<ZAVEventStore>& controller) { controller_ = controller; }
    std::shared_ptr<ZAVEventStore> databaseController() const { return weakDatabaseController(); }
    std::shared_ptr<ZAVChangeObserverDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<ZAVChangeObserverDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<ZAVEnvironment> environment() const { return environment_.lock(); }
    const KQQueueRef& queue() const { return queue_; }

    // "com.orvane.datebooksync.changeobserver." and the pairing's UUID, made
    // once (on the key queue) and kept; the UUID part is empty while no
    // pairing is known.
    std::string clientName();
    bool isWaitingOnSync() const { return syncState_.load() == SyncState::WaitingOnMultiSave; }
    bool hasPendingChanges() const { return databaseHasPendingChanges_.load(); }

    void databaseDidChange();
    void notifyForDatabaseUpdatesIfNeeded();
    void notifyForDatabaseUpdates();
    // Tells the delegate, without any test.
    void _sendChangesIfAvailable();

    // Block the caller; the delta fetch waits at most 1200 s for the store.
    std::shared_ptr<ZAVResultsPipe> fetchChanges();
    std::shared_ptr<ZAVResultsPipe> fetchEverything();
    std::shared_ptr<ZAVResultsPipe> fetchNightly();

    // -1 when none.
    int64_t lastSequenceNumber();
    void setLastSequenceNumber(int64_t number);
    void moveChangeNumberStore(int64_t number, const std::shared_ptr<KQCalendarStore>& store);
    std::optional<std::string> previousDefaultTaskCalendar();
    void setPreviousDefaultTaskCalendar(const std::optional<std::string>& identifier);
    std::optional<std::string> previousDefaultEventCalendar();
    void setPreviousDefaultEventCalendar(const std::optional<std::string>& identifier);

    void syncBeginning();
    void syncFinished();
    void syncTimerFired();
    void setSyncTimeout(double seconds);
    void invalidateSyncTimer();

    void _triggerFullSync();
    void _triggerNightlySync();
    void _migrationSync();
    void _changeTrackingWasPurged();
    void _defaultCalendarChanged();

    // A new connection of the observer's change-tracking client, registered
    // for change tracking; `changeNumber` gets the current sequence number.
    std::shared_ptr<KQCalendarStore> _freshStoreAndChangeNumber(int64_t* changeNumber);
    // Whether the store answered in time; a late answer changes nothing.
    bool _fetchChangesIntoFromInside(const std::shared_ptr<ZAVChangeSet>& changeSet, int64_t anchor,
                                     const std::shared_ptr<ZAVEventStore>& controller);

    void beginObservingChanges();
    void stopObservingChanges();

protected:
    ZAVChangeObserver() = default;

private:
    std::shared_ptr<ZAVChangeObserver> selfRef() { return std::static_pointer_cast<ZAVChangeObserver>(shared_from_this()); }
    std::weak_ptr<ZAVChangeObserver> weakSelf() { return selfRef(); }
    std::shared_ptr<ZAVTinyStore> tinyStore() const;
    std::optional<std::string> storedString(const char* key) const;
    void storeString(const std::optional<std::string>& value, const char* key) const;
    void answerChanges(const std::shared_ptr<ZAVChangeSet>& changeSet, int64_t anchor,
                       const std::shared_ptr<KQCalendarStore>& store, bool truncated, int64_t current,
                       const KQCalendarObjectIDs& inserts, KQCalendarObjectIDs updates,
                       const KQCalendarObjectIDs& deletes);

    std::atomic<bool> databaseHasPendingChanges_{false};
    KQQueueRef queue_;
    KQQueueRef keyQueue_;
    std::atomic<bool> sawSeqnoFailure_{false};
    KQTimerRef syncTimer_;  // main queue only
    std::atomic<SyncState> syncState_{SyncState::Idle};
    std::optional<std::string> clientName_;  // key queue only
    std::weak_ptr<ZAVEnvironment> environment_;
    std::weak_ptr<ZAVChangeObserverDelegate> delegate_;
    std::weak_ptr<ZAVEventStore> controller_;
    std::mutex observingMutex_;
    std::vector<KQObserverToken> observerTokens_;  // under observingMutex_
    bool observingSystemWide_ = false;             // under observingMutex_
};
