/*
 * Watches for calendar database changes and turns them into pipes of items to send. A change
 * notification hops to queue_, sets the pending flag and reaches the delegate, unless a multi-save
 * is holding syncs back; the hold-off timer then raises it again. A delta fetch opens a new store,
 * asks for what came after the anchor kept in the tiny store, and attaches a completion to the
 * change set. The anchor moves when that completion runs, so until then another fetch starts from
 * the same place. The timer is touched on the main queue alone.
 */
#include "calendar-sync/ZAVSyncBundle/ZAVChangeObserver.h"

#include "calendar-sync/ZAVSyncBundle/Models/ZAVChangeSet.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVDatabaseFileManager.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVEnvelopeLog.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVEnvironment.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVEventStore.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVTinyStore.h"
#include "calendar-sync/ZAVSyncBundle/ZAVCalendarNotifications.h"
#include "calendar-sync/ZAVSyncBundle/ZAVResultsPipe.h"
#include "calendar-sync/ZAVSyncBundle/ZAVSyncCoordinator.h"
#include "calendar-sync/ZAVSyncBundle/ZAVSyncWindow.h"
#include "platform/dispatch/KQClock.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/launch/KQOSTransaction.h"
#include "platform/notify/KQKelpraCenter.h"
#include "platform/stores/calendar/KQCalendarStore.h"
#include "sync-support/JYWLog.h"

KQ_REGISTER_CLASS(ZAVChangeObserver)

namespace {

const KQLogHandle& phoneLog() { return kq::detail::calendarEnvelopeLog(); }

// A null identifier is logged as an empty string, so the logged list has as many entries as the
// change set.
KQArray obfuscatedIdentifiers(const KQCalendarObjectIDs& ids)
{
    KQArray out;
    for (const auto& id : ids)
        out.add(JYWObfuscate(KQValue(id ? id->stringRepresentation() : std::string())));
    return out;
}

// What a delta fetch and the store's answer share: the answer may come after
// the fetch gave up, and must then leave everything as the fetch returned it.
struct FetchState {
    // Held for the whole of answerChanges and not just around the flags, so a fetch that times out
    // while an answer is being written waits for it to finish.
    std::mutex mutex;
    bool abandoned = false;  // under mutex
    bool answered = false;   // under mutex
    // Starts at zero, so the fetch blocks until the answer signals. An answer that comes before
    // the wait begins leaves a count of one, and the wait returns at once.
    KQSemaphoreRef done = KQSemaphore::create(0);
};

}  // namespace

// A null queue means the main queue. Observing begins last, when the shared pointer owns the
// object and the queues and state are set, because the registrations take weak references and a
// notification may follow at once.
std::shared_ptr<ZAVChangeObserver> ZAVChangeObserver::initWithQueueEnvironment(KQQueueRef queue,
                                                                              const std::shared_ptr<ZAVEnvironment>& environment)
{
    std::shared_ptr<ZAVChangeObserver> observer(new ZAVChangeObserver());
    observer->environment_ = environment;
    observer->queue_ = queue ? std::move(queue) : KQQueue::main();
    observer->keyQueue_ = KQQueue::serial("changeObserver.keyqueue");
    observer->syncState_ = SyncState::Idle;
    observer->beginObservingChanges();
    return observer;
}

ZAVChangeObserver::~ZAVChangeObserver()
{
    // Only the registrations: the timer's block holds the observer weakly
    // and lets go of the timer itself.
    std::lock_guard lock(observingMutex_);
    for (auto& token : observerTokens_)
        KQNotificationCenter::defaultCenter().removeObserver(token);
    if (observingSystemWide_)
        KQKelpraCenter::sharedCenter().removeEveryObserver(this);
}

// Builds the name under which the store tracks changes for this observer, from a fixed prefix and
// the pairing identifier. It runs synchronously on the serial key queue, so it must not be called
// from a block on that queue, where it would deadlock.
std::string ZAVChangeObserver::clientName()
{
    std::string name;
    keyQueue_->sync([&] {
        // The first answer is kept for the observer's life. If the environment or the file manager
        // is missing at that moment, the bare prefix stays the name even when a pairing turns up
        // later.
        if (!clientName_) {
            std::optional<std::string> pairing;
            if (auto environment = environment_.lock())
                if (auto manager = environment->dbFileManager())
                    pairing = manager->pairingID();
            clientName_ = std::string(ZAVChangeObserverClientNamePrefix) + pairing.value_or("");
        }
        name = *clientName_;
    });
    return name;
}

// MARK: - Observing

void ZAVChangeObserver::beginObservingChanges()
{
    std::lock_guard lock(observingMutex_);
    // The tokens double as the mark that observing has begun, so a second call adds no second set
    // of registrations and each change is handled once.
    if (!observerTokens_.empty())
        return;
    using Member = void (ZAVChangeObserver::*)();
    const std::pair<const char*, Member> inProcess[] = {
        {ZAVDatabaseChangedExternallyNotification, &ZAVChangeObserver::databaseDidChange},
        {ZAVTriggerFullSyncTestingNotification, &ZAVChangeObserver::_triggerFullSync},
        {ZAVTriggerNightlySyncNotification, &ZAVChangeObserver::_triggerNightlySync},
        {ZAVTriggerMigrationSyncCheckNotificaiton, &ZAVChangeObserver::_migrationSync},
        {ZAVChangeLogWasPurged, &ZAVChangeObserver::_changeTrackingWasPurged},
        {ZAVDefaultCalendarChanged, &ZAVChangeObserver::_defaultCalendarChanged},
    };
    for (const auto& [name, member] : inProcess)
        observerTokens_.push_back(KQNotificationCenter::defaultCenter().addObserver<ZAVChangeObserver>(
            weakSelf(), name, nullptr, nullptr,
            [member](ZAVChangeObserver& observer, const KQNotification&) { (observer.*member)(); }));

    const std::pair<const char*, Member> systemWide[] = {
        {KQCalendarSyncClientBeginningMultiSaveNotification, &ZAVChangeObserver::syncBeginning},
        {KQCalendarSyncClientFinishedMultiSaveNotification, &ZAVChangeObserver::syncFinished},
    };
    // These notifications come from other processes and are delivered on a global queue, so their
    // handlers move to queue_ before they touch the sync state. The raw pointer is merely the key
    // for removal; the block itself holds the observer weakly, as a delivery may overlap its end.
    for (const auto& [name, member] : systemWide) {
        std::weak_ptr<ZAVChangeObserver> weak = weakSelf();
        KQKelpraCenter::sharedCenter().addObserver(
            this, name,
            [weak, member](const std::string&) {
                if (auto observer = weak.lock())
                    ((*observer).*member)();
            },
            KQQueue::global());
    }
    observingSystemWide_ = true;
}

// Clears the tokens so that beginObservingChanges can register afresh later, and also drops a
// pending hold-off timer.
void ZAVChangeObserver::stopObservingChanges()
{
    {
        std::lock_guard lock(observingMutex_);
        for (auto& token : observerTokens_)
            KQNotificationCenter::defaultCenter().removeObserver(token);
        observerTokens_.clear();
        if (observingSystemWide_)
            KQKelpraCenter::sharedCenter().removeEveryObserver(this);
        observingSystemWide_ = false;
    }
    invalidateSyncTimer();
}

// MARK: - Announcing changes

void ZAVChangeObserver::databaseDidChange()
{
    // The blocks capture the transaction, so it stays open until the queued work has run and not
    // just until this method returns. The other methods that hop queues do the same.
    auto transaction = KQOSTransaction::create("databaseDidChange");
    auto environment = environment_.lock();
    auto coordinator = environment ? environment->syncCoordinator() : nullptr;
    // A refusal returns before the pending flag is set, so nothing here remembers the request.
    // Without an environment or a coordinator there is nobody to refuse, and the request goes
    // ahead.
    if (coordinator && !coordinator->okToPerformDeltaSync()) {
        KQLogDefault(phoneLog(), "Ignoring delta sync request as sync coordinator says it is not time.");
        return;
    }
    auto self = selfRef();
    queue_->async([self, transaction] {
        self->databaseHasPendingChanges_ = true;
        self->notifyForDatabaseUpdatesIfNeeded();
    });
}

// During a hold the pending flag is left as it is, which lets syncTimerFired announce the change
// when the hold ends. The flag is not cleared on announcing either, but by the fetch that follows.
void ZAVChangeObserver::notifyForDatabaseUpdatesIfNeeded()
{
    if (isWaitingOnSync())
        KQLogDefault(phoneLog(), "Sync attempt deferred as dataaccess is busy.");
    else if (databaseHasPendingChanges_)
        notifyForDatabaseUpdates();
    else
        KQLogDefault(phoneLog(), "Sync attempt ignored as there are no pending changes.");
}

void ZAVChangeObserver::notifyForDatabaseUpdates()
{
    if (auto delegate = delegate_.lock())
        delegate->changeObserverDidObserveChanges(*this);
}

// Goes straight to the delegate, past both the pending flag and the multi-save hold.
void ZAVChangeObserver::_sendChangesIfAvailable()
{
    if (auto delegate = delegate_.lock())
        delegate->changeObserverDidObserveChanges(*this);
}

void ZAVChangeObserver::_defaultCalendarChanged()
{
    KQLogDefault(phoneLog(), "Default Calendar Changed");
    databaseDidChange();
}

void ZAVChangeObserver::_triggerFullSync()
{
    if (auto delegate = delegate_.lock())
        delegate->changeObserverDidObserveResetSync(*this);
}

void ZAVChangeObserver::_triggerNightlySync()
{
    if (auto delegate = delegate_.lock())
        delegate->changeObserverDidObserveNightlySync(*this);
}

void ZAVChangeObserver::_migrationSync()
{
    if (auto delegate = delegate_.lock())
        delegate->changeObserverDidObserveMigration(*this);
}

// MARK: - Multi-save hold-off

void ZAVChangeObserver::syncBeginning()
{
    auto transaction = KQOSTransaction::create("syncBeginning");
    auto self = selfRef();
    // The timer is a limit on the hold: if the finishing notification never comes, it still ends
    // the wait. A further beginning during the hold pushes the limit out again.
    queue_->async([self, transaction] {
        self->syncState_ = SyncState::WaitingOnMultiSave;
        self->setSyncTimeout(ZAVChangeObserverMultiSaveHoldOff);
    });
}

void ZAVChangeObserver::syncFinished()
{
    auto transaction = KQOSTransaction::create("syncFinished");
    auto self = selfRef();
    queue_->async([self, transaction] {
        // Ending the hold is left to the timer, moved up to fire now, so a finished and a
        // timed-out multi-save go through the same steps in syncTimerFired. A finish with no hold
        // in force does nothing.
        if (self->syncState_ == SyncState::WaitingOnMultiSave)
            self->setSyncTimeout(0);
    });
}

void ZAVChangeObserver::setSyncTimeout(double seconds)
{
    auto transaction = KQOSTransaction::create("setSyncTimeout:");
    std::weak_ptr<ZAVChangeObserver> weak = weakSelf();
    // Each use of syncTimer_ happens in a block on the main queue, which orders setting, moving
    // and dropping it without a lock.
    KQQueue::main()->async([weak, seconds, transaction] {
        auto self = weak.lock();
        if (!self)
            return;
        // Moving the pending timer keeps it the sole one. A finish during the hold therefore
        // replaces the remaining time with zero; a second timer would leave the old one to fire
        // later. The fire date is a point on the uptime clock, whereas a new timer takes an
        // interval.
        if (self->syncTimer_ && self->syncTimer_->isValid()) {
            self->syncTimer_->setFireDate(KQClock::now(KQClockKind::Uptime) + seconds);
            return;
        }
        self->syncTimer_ = KQTimer::scheduledTimer(seconds, false, [weak](const KQTimerRef&) {
            if (auto observer = weak.lock())
                observer->syncTimerFired();
        });
    });
}

void ZAVChangeObserver::syncTimerFired()
{
    auto transaction = KQOSTransaction::create("syncTimerFired:");
    auto self = selfRef();
    queue_->async([self, transaction] {
        // The state is checked on queue_, where it is also set, so a firing that arrives after the
        // hold has ended changes nothing.
        if (self->syncState_ != SyncState::WaitingOnMultiSave)
            return;
        self->syncState_ = SyncState::Idle;
        self->invalidateSyncTimer();
        KQLogDefault(phoneLog(), "Multi-save finished; pending changes: %d", self->databaseHasPendingChanges_ ? 1 : 0);
        // Uses databaseDidChange and not the delegate directly, so the coordinator is asked again.
        // The state went back to idle first, because the block queued there checks whether a sync
        // must still wait.
        if (self->databaseHasPendingChanges_)
            self->databaseDidChange();
    });
}

void ZAVChangeObserver::invalidateSyncTimer()
{
    auto transaction = KQOSTransaction::create("invalidateSyncTimer");
    std::weak_ptr<ZAVChangeObserver> weak = weakSelf();
    KQQueue::main()->async([weak, transaction] {
        if (auto self = weak.lock()) {
            if (self->syncTimer_)
                self->syncTimer_->invalidate();
            self->syncTimer_.reset();
        }
    });
}

// MARK: - Anchor and default calendars

std::shared_ptr<ZAVTinyStore> ZAVChangeObserver::tinyStore() const
{
    auto environment = environment_.lock();
    return environment ? environment->tinyStore() : nullptr;
}

// Answers -1 both when no number was ever stored and when there is no tiny store. fetchChanges
// takes -1 as having no point to start from.
int64_t ZAVChangeObserver::lastSequenceNumber()
{
    auto store = tinyStore();
    return store ? store->getIntegerValueForKeyDefault(ZAVChangeObserverSequenceKey, -1) : -1;
}

void ZAVChangeObserver::setLastSequenceNumber(int64_t number)
{
    KQLogDefault(phoneLog(), "Setting anchor sequence number: %lld", static_cast<long long>(number));
    if (auto store = tinyStore())
        store->setIntegerValueForKey(number, ZAVChangeObserverSequenceKey);
}

// Used after a full sync to set the anchor to the number read before it. A lower number is logged
// but accepted: with an anchor of 50 and a number of 40, the store is marked up to 40 and the
// anchor becomes 40.
void ZAVChangeObserver::moveChangeNumberStore(int64_t number, const std::shared_ptr<KQCalendarStore>& store)
{
    const int64_t anchor = lastSequenceNumber();
    if (number < anchor)
        KQLogDefault(phoneLog(), "It's kinda weird but I'm rolling the changelog sequence number back.");
    // An unchanged number skips the store as well, so nothing is marked as consumed in that case.
    if (number == anchor)
        return;
    // A missing store skips the marking, yet the anchor still moves.
    if (store)
        store->markChangedObjectIDsConsumedUpToToken(number);
    setLastSequenceNumber(number);
    KQLogDefault(phoneLog(), "Moved stored change number from %lld to %lld", static_cast<long long>(anchor),
                 static_cast<long long>(number));
}

std::optional<std::string> ZAVChangeObserver::storedString(const char* key) const
{
    auto store = tinyStore();
    return store ? store->getStringValueForKeyDefault(key, std::nullopt) : std::nullopt;
}

void ZAVChangeObserver::storeString(const std::optional<std::string>& value, const char* key) const
{
    if (auto store = tinyStore())
        store->setStringValueForKey(value, key);
}

// What is kept here is the default calendar for new events: answerChanges compares it with
// defaultCalendarForNewEvents and writes it back through the setter below, which uses the same
// key. Getter and setter must keep sharing that key.
std::optional<std::string> ZAVChangeObserver::previousDefaultTaskCalendar()
{
    return storedString(ZAVChangeObserverDefaultEventCalendarKey);
}

void ZAVChangeObserver::setPreviousDefaultTaskCalendar(const std::optional<std::string>& identifier)
{
    storeString(identifier, ZAVChangeObserverDefaultEventCalendarKey);
}

// Likewise holds the default calendar for new reminders, compared with
// defaultCalendarForNewReminders in answerChanges.
std::optional<std::string> ZAVChangeObserver::previousDefaultEventCalendar()
{
    return storedString(ZAVChangeObserverDefaultReminderCalendarKey);
}

void ZAVChangeObserver::setPreviousDefaultEventCalendar(const std::optional<std::string>& identifier)
{
    storeString(identifier, ZAVChangeObserverDefaultReminderCalendarKey);
}

// MARK: - Fetching

std::shared_ptr<KQCalendarStore> ZAVChangeObserver::_freshStoreAndChangeNumber(int64_t* changeNumber)
{
    auto client = KQChangeTrackingClient::clientWithCustomClientIdentifier(clientName());
    auto store = KQCalendarStore::initWithOptionsPathChangeTrackingClientEnablePropertyModificationLogging(
        ZAVEventStoreConnectionOptions, "", client, false);
    if (!store)
        return nullptr;
    KQErrorRef error;
    const int64_t number = store->registerForDetailedChangeTracking(&error);
    if (changeNumber)
        *changeNumber = number;
    return store;
}

// Collects what changed since the anchor and has the controller wrap it. After a time-out the
// change set is still empty and not truncated, has no completion, and leaves the anchor and the
// pending flag as they were, so a later fetch can ask again.
std::shared_ptr<ZAVResultsPipe> ZAVChangeObserver::fetchChanges()
{
    auto changeSet = ZAVChangeSet::init();
    auto controller = databaseController();
    KQLogDefault(phoneLog(), "Reverting database for external change.");
    changeSet->setTruncated(false);
    const int64_t anchor = lastSequenceNumber();
    if (anchor == -1) {
        KQLogDefault(phoneLog(), "Pulled -1 from lastSequenceNumber.");
        // The first missing anchor marks the set truncated, to bring on a corrective sync. Further
        // ones give an empty set instead, so that waiting for that sync does not ask for another.
        // The mark is cleared once a fetch finds a usable anchor.
        if (sawSeqnoFailure_) {
            KQLogDefault(phoneLog(), "Saw sequence number failure already. Still waiting for corrective sync to complete.");
            databaseHasPendingChanges_ = false;
        } else {
            sawSeqnoFailure_ = true;
            changeSet->setTruncated(true);
        }
    } else if (!_fetchChangesIntoFromInside(changeSet, anchor, controller)) {
        KQLogError(phoneLog(), "Timed out trying to fetch changes from database.");
    }
    if (!controller)
        return nullptr;
    return controller->wrappersForChangeSet(changeSet);
}

// Turns the store's callback into a blocking call with a time limit. It returns true if the answer
// was delivered, even just after the limit, and false if there is no store or the answer is given
// up.
bool ZAVChangeObserver::_fetchChangesIntoFromInside(const std::shared_ptr<ZAVChangeSet>& changeSet, int64_t anchor,
                                                    const std::shared_ptr<ZAVEventStore>&)
{
    sawSeqnoFailure_ = false;
    auto store = _freshStoreAndChangeNumber(nullptr);
    if (!store) {
        KQLogError(phoneLog(), "fetchChanges: no calendar store to ask.");
        return false;
    }
    auto state = std::make_shared<FetchState>();
    std::weak_ptr<ZAVChangeObserver> weak = weakSelf();
    // The handler captures the store, so the connection lives until it answers, even if this
    // method has already returned. The observer is held weakly, and if it is gone the answer still
    // signals but leaves the change set alone.
    store->fetchChangedObjectIDsSinceTokenResultHandler(
        anchor, [weak, state, changeSet, anchor, store](bool truncated, int64_t current, const KQCalendarObjectIDs& inserts,
                                                        const KQCalendarObjectIDs& updates,
                                                        const KQCalendarObjectIDs& deletes) {
            std::lock_guard lock(state->mutex);
            if (state->abandoned) {
                KQLogError(phoneLog(), "fetchChanges: the database answered after the fetch gave up; answer dropped.");
                return;
            }
            if (auto self = weak.lock())
                self->answerChanges(changeSet, anchor, store, truncated, current, inserts, updates, deletes);
            state->answered = true;
            state->done->signal();
        });
    // The wait happens without the mutex, since the handler needs it to deliver its answer.
    if (state->done->wait(ZAVChangeObserverFetchTimeout))
        return true;
    // Either the handler gets the lock first and its answer counts, or abandoned is set first and
    // the answer is dropped. The change set is thus never written after the caller has it back.
    std::lock_guard lock(state->mutex);
    if (state->answered)  // it came between the time-out and the lock
        return true;
    state->abandoned = true;
    KQLogError(phoneLog(), "fetchChanges: Timeout out waiting for database to respond.");
    return false;
}

// Fills the change set from the store's answer. The updates list is taken by value, because
// changed default calendars are added to it.
void ZAVChangeObserver::answerChanges(const std::shared_ptr<ZAVChangeSet>& changeSet, int64_t anchor,
                                      const std::shared_ptr<KQCalendarStore>& store, bool truncated, int64_t current,
                                      const KQCalendarObjectIDs& inserts, KQCalendarObjectIDs updates,
                                      const KQCalendarObjectIDs& deletes)
{
    changeSet->setTruncated(truncated);
    KQLogDefault(phoneLog(), "Previous sequence number: %lld, current sequence number: %lld",
                 static_cast<long long>(anchor), static_cast<long long>(current));
    // For example, an anchor of 500 against a current number of 20 means the log was restarted, so
    // the changes after 500 cannot be told from it.
    if (current < anchor) {
        KQLogDefault(phoneLog(), "Change log numbers went backward, forcing full sync (phone only)");
        changeSet->setTruncated(true);
    }
    // A truncated set gets no lists and no completion, so the anchor and the stored default
    // calendars stay as they are. The pending flag is cleared because the changes can no longer be
    // fetched piece by piece.
    if (changeSet->truncated()) {
        KQLogDefault(phoneLog(), "Change log truncated");
        databaseHasPendingChanges_ = false;
        return;
    }

    const auto storedEvents = previousDefaultTaskCalendar();
    const auto storedReminders = previousDefaultEventCalendar();
    auto forEvents = store->defaultCalendarForNewEvents();
    auto forReminders = store->defaultCalendarForNewReminders();
    // A missing default calendar counts as unchanged, so the stored identifier is kept. With a
    // calendar but nothing stored, as on a first fetch, it counts as changed and is sent.
    auto changed = [](const std::shared_ptr<KQCalendar>& calendar, const std::optional<std::string>& stored) {
        return calendar && !(stored && *stored == calendar->calendarIdentifier());
    };
    const bool eventsChanged = changed(forEvents, storedEvents);
    const bool remindersChanged = changed(forReminders, storedReminders);
    // The store always hands over an updates list (empty when nothing was
    // updated), so a changed default calendar always joins it.
    if (eventsChanged)
        updates.push_back(forEvents->objectID());
    if (remindersChanged)
        updates.push_back(forReminders->objectID());

    changeSet->setInserts(inserts);
    changeSet->setUpdates(updates);
    changeSet->setDeletes(deletes);
    changeSet->setChangeNumber(current);
    changeSet->setTruncated(false);
    if (changeSet->isEmpty())
        KQLogDefault(phoneLog(), "Change set is empty.");
    else
        KQLogDefault(phoneLog(), "Change set: inserts %@, updates %@, deletes %@", obfuscatedIdentifiers(inserts),
                     obfuscatedIdentifiers(updates), obfuscatedIdentifiers(deletes));

    std::weak_ptr<ZAVChangeObserver> weak = weakSelf();
    // Copied now, so the completion records the default calendars this set carried, even if the
    // user picks others before it runs.
    std::optional<std::string> eventsIdentifier = eventsChanged ? forEvents->calendarIdentifier() : std::nullopt;
    std::optional<std::string> remindersIdentifier = remindersChanged ? forReminders->calendarIdentifier() : std::nullopt;
    // Everything that would make the changes count as delivered waits in this block. It keeps the
    // store alive for the marking and does nothing once the observer is gone.
    changeSet->setCompletion([weak, store, current, deletes, eventsChanged, remindersChanged, eventsIdentifier,
                              remindersIdentifier] {
        auto self = weak.lock();
        if (!self)
            return;
        store->markChangedObjectIDsConsumedUpToToken(current);
        self->setLastSequenceNumber(current);
        // The row mappings go last because a deleted record is named to the other side through its
        // mapping; removed sooner, the deletion could not be expressed. Committing follows the
        // removal so that it is saved.
        if (!deletes.empty())
            if (auto controller = self->databaseController()) {
                controller->removeIdentifiersForDeletedRecordIDs(deletes);
                controller->commitRecordMap();
            }
        if (eventsChanged)
            self->setPreviousDefaultTaskCalendar(eventsIdentifier);
        if (remindersChanged)
            self->setPreviousDefaultEventCalendar(remindersIdentifier);
    });
    databaseHasPendingChanges_ = false;
}

// Builds the pipe for a full sync: the record map is emptied and filled again while the items are
// read, and the anchor is set when the pipe completes.
std::shared_ptr<ZAVResultsPipe> ZAVChangeObserver::fetchEverything()
{
    int64_t number = -1;
    // The number is read before the items. A change made while they are being read has a higher
    // number, so the next delta fetch reports it; a number read afterwards could skip it.
    auto store = _freshStoreAndChangeNumber(&number);
    auto controller = databaseController();
    auto environment = environment_.lock();
    // Checked before the purge, so a failed start leaves the existing record map whole.
    if (!controller || !environment)
        return nullptr;
    controller->purgeRecordMap();
    controller->startMappingEntities();
    auto window = ZAVSyncWindow::initForFullSyncTinyStore(true, environment->tinyStore());
    auto pipe = controller->allItemsWithEventFilterTaskWindow(ZAVEventFilter::Sendable, window);
    std::weak_ptr<ZAVChangeObserver> weak = weakSelf();
    std::weak_ptr<ZAVEventStore> weakController = controller;
    // Mapping stays open until the pipe completes, since items are mapped as they are read, and
    // the map is committed after it is closed. Observer and controller are held weakly and handled
    // apart, so the loss of one does not stop the other's part.
    pipe->setCompletion([weak, weakController, store, number] {
        if (auto self = weak.lock())
            self->moveChangeNumberStore(number, store);
        if (auto c = weakController.lock()) {
            c->endMappingEntities();
            c->commitRecordMap();
        }
    });
    pipe->setIsTruncated(false);
    return pipe;
}

// Like the full fetch, but it keeps the record map and asks for items that have no mapping yet. It
// leaves the anchor alone, so a delta fetch still reports everything after the old one.
std::shared_ptr<ZAVResultsPipe> ZAVChangeObserver::fetchNightly()
{
    auto controller = databaseController();
    auto environment = environment_.lock();
    if (!controller || !environment)
        return nullptr;
    controller->startMappingEntities();
    auto window = ZAVSyncWindow::initForFullSyncTinyStore(true, environment->tinyStore());
    auto pipe = controller->allItemsWithEventFilterTaskWindow(ZAVEventFilter::Unmapped, window);
    std::weak_ptr<ZAVEventStore> weakController = controller;
    // The seen map is swept last, after the mappings gathered in this pass have been closed and
    // committed.
    pipe->setCompletion([weakController] {
        if (auto c = weakController.lock()) {
            c->endMappingEntities();
            c->commitRecordMap();
            c->sweepSeenMap();
        }
    });
    pipe->setIsTruncated(false);
    return pipe;
}

// Registers again and compares the number received with the anchor. With an anchor of 120 and a
// new number of 120 nothing was lost; with any other number the changes since the anchor can't be
// relied on, and a full sync is requested.
void ZAVChangeObserver::_changeTrackingWasPurged()
{
    int64_t current = -1;
    _freshStoreAndChangeNumber(&current);
    if (current == lastSequenceNumber()) {
        KQLogDefault(phoneLog(), "Purge didn't seem to affect us.");
    } else {
        KQLogDefault(phoneLog(), "Looks like we were purged. Full sync coming up.");
        _triggerFullSync();
    }
    KQLogDefault(phoneLog(), "Registered for change tracking, seqNo: %lld", static_cast<long long>(current));
}
