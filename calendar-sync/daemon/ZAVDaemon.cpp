/*
 * Turns launch events, calendar store changes, session requests and a retry activity into calls on
 * the sync controller or into in-process notifications. Launch events arrive on one serial queue
 * and are handled on a second, whose first job waits for the device's first unlock, so they line
 * up behind it. A semaphore is the gate: after the unlock each caller that passes puts the signal
 * back, and the controller is started once. The daemon holds its environment weakly and looks it
 * up when needed, so startServing keeps the environment in a static.
 */
#include "calendar-sync/daemon/ZAVDaemon.h"

#include <csignal>
#include <cstdlib>

#include "calendar-sync/ZAVSyncBundle/Models/ZAVDatabaseFileManager.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVEnvelopeLog.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVEnvironment.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVPreferencesObserver.h"
#include "calendar-sync/ZAVSyncBundle/ZAVCalendarNotifications.h"
#include "calendar-sync/ZAVSyncBundle/ZAVSyncController.h"
#include "calendar-sync/ZAVSyncBundle/ZAVSyncCoordinator.h"
#include "calendar-sync/ZAVSyncBundle/ZAVSyncWindow.h"
#include "calendar-sync/ZAVSyncBundle/ZAVRPCEndpoint.h"
#include "platform/core/KQDate.h"
#include "platform/devicelink/QLXSocketLink.h"
#include "platform/device/KQLockState.h"
#include "platform/launch/KQActivityScheduler.h"
#include "platform/launch/KQDaemonRuntime.h"
#include "platform/launch/KQLaunchEvents.h"
#include "platform/launch/KQOSTransaction.h"
#include "platform/notify/KQKelpra.h"
#include "platform/stores/calendar/KQCalendarStore.h"
#include "sync-support/JYWLog.h"

KQ_REGISTER_CLASS(ZAVDaemon)

namespace {

const KQLogHandle& phoneLog() { return kq::detail::calendarEnvelopeLog(); }

// The daemon-wide facilities, for the life of the process.
void makeLogFacilities()
{
    // Function-local statics are made on the first call and reused after that, so another daemon
    // in the same process shares these two facilities.
    static const auto phone = JYWLog::facilityWithSubsystemCategory("com.orvane.datebooksync", "phone");
    static const auto ics = JYWLog::facilityWithSubsystemCategory("com.orvane.datebooksync", "ics");
    (void)phone, (void)ics;
}

// A device without a passcode counts as available at once; otherwise it must have been unlocked at
// least once since boot, and being locked again now does not matter.
bool protectedDataAvailable()
{
    return KQLockState::deviceLockState() == KQLockState::kNoPasscode || KQLockState::unlockedSinceBoot() == 1;
}

}  // namespace

// The order of the steps matters: the gate exists before a job can wait on it, the unlock job goes
// first onto the daemon queue, and the observers are registered before the coordinator is asked
// for, so its start and reunion requests find a receiver.
std::shared_ptr<ZAVDaemon> ZAVDaemon::initWithEnvironment(const std::shared_ptr<ZAVEnvironment>& environment)
{
    std::shared_ptr<ZAVDaemon> self(new ZAVDaemon());
    self->environment_ = environment;
    makeLogFacilities();
    // Starts at zero, so the gate is closed until _blockUntilUnlock signals it.
    self->unlocked_ = KQSemaphore::create(0);
    KQLogDefault(phoneLog(), ZAVDaemonVersionLine);
    auto pairing = environment->dbFileManager()->pairingID();
    KQLogDefault(phoneLog(), "Pairing ID: %{public}@", pairing ? KQValue(*pairing) : KQValue());
    KQLogDefault(phoneLog(), "Pre prefs observer init");
    self->preferencesObserver_ = ZAVPreferencesObserver::init();
    KQLogDefault(phoneLog(), "Post prefs observer init");
    self->daemonQueue_ = KQQueue::serial("com.orvane.datebooksyncd.daemon");
    std::weak_ptr<ZAVDaemon> weak = self;
    // The job holds a weak reference while it waits in the queue, so queuing it does not keep the
    // daemon alive; once it runs, the locked reference does, even through a long wait for the
    // unlock.
    self->daemonQueue_->async([weak] {
        if (auto daemon = weak.lock())
            daemon->_blockUntilUnlock();
    });
    self->notificationQueue_ = KQQueue::serial("com.orvane.datebooksyncd.notifications");
    self->_registerForNotifications();
    environment->syncCoordinator();
    self->_registerForQipcActivity();
    return self;
}

ZAVDaemon::~ZAVDaemon()
{
    for (auto& token : observerTokens_)
        KQNotificationCenter::defaultCenter().removeObserver(token);
    // Launch handlers are kept per stream and not by token, so they are cleared by setting null
    // ones.
    KQLaunchEvents::setHandler(KQLaunchMatchingStream, nullptr, nullptr);
    KQLaunchEvents::setHandler(ZAVDeviceLinkLaunchStream, nullptr, nullptr);
}

// MARK: - The first-unlock gate

void ZAVDaemon::_blockUntilUnlock()
{
    bool available = protectedDataAvailable();
    KQLogDefault(phoneLog(), "Protected data available: %d", available ? 1 : 0);
    if (!available) {
        // A separate semaphore for the notification alone; the lambda keeps its own reference, so
        // a late signal still finds it.
        auto unlock = KQSemaphore::create(0);
        const int token = KQKelpra::registerDispatch(KQFirstUnlockNotification, KQQueue::global(),
                                                     [unlock](int) { unlock->signal(); });
        if (token == KQKelpra::kInvalidToken) {
            KQLogDefault(phoneLog(), "Failed to register for first unlock notification; continuing anyway");
        } else {
            // The unlock may have come between the first test and the registration.
            if (!protectedDataAvailable()) {
                KQLogDefault(phoneLog(), "Waiting for first unlock");
                // An unlock after the second test is not lost: the handler is already registered,
                // and the semaphore holds its signal until this wait takes it.
                unlock->wait();
                KQLogDefault(phoneLog(), "Got first unlock notification");
            }
            KQKelpra::cancel(token);
        }
    }
    // Signalled before the start below, which waits on the same semaphore and would otherwise run
    // into its timeout on this very queue.
    unlocked_->signal();
    startSyncControllerIfNeeded();
}

// Returns true when the gate is open, whether or not this call was the one that started the
// controller. While the gate is shut it blocks the caller for up to ZAVFirstUnlockGateTimeout and
// then returns false without starting anything.
bool ZAVDaemon::startSyncControllerIfNeeded()
{
    if (!unlocked_->wait(ZAVFirstUnlockGateTimeout)) {
        KQLogError(phoneLog(), "ZAVSyncController NOT started.");
        return false;
    }
    // Puts back the signal just taken, so the semaphore acts as a door that stays open; without
    // this, the next caller would wait for a signal that does not come again.
    unlocked_->signal();
    // Callers can pass the gate from different threads at the same time, so the single start rests
    // on call_once and not on a plain flag.
    std::call_once(controllerStarted_, [this] {
        if (auto environment = environment_.lock())
            environment->syncController()->start();
    });
    return true;
}

// MARK: - Notifications and launch events

void ZAVDaemon::_registerForNotifications()
{
    auto& center = KQNotificationCenter::defaultCenter();
    std::weak_ptr<ZAVDaemon> weak = selfRef();
    observerTokens_.push_back(center.addObserver<ZAVDaemon>(weak, ZAVSyncCoordinator::receivedStartSyncNotificationString(),
                                                            nullptr, nullptr,
                                                            [](ZAVDaemon& d, const KQNotification&) { d.didReceiveStartSyncCommand(); }));
    observerTokens_.push_back(center.addObserver<ZAVDaemon>(weak, ZAVSyncCoordinator::receivedReunionSyncNotificationString(),
                                                            nullptr, nullptr,
                                                            [](ZAVDaemon& d, const KQNotification&) { d.didReceiveReunionSyncCommand(); }));
    // A change announced inside the process ends in the same notification as the launch event for
    // a changed database, but without trying to start the controller first.
    observerTokens_.push_back(center.addObserver<ZAVDaemon>(weak, KQCalendarStoreChangedNotification, nullptr, nullptr,
                                                            [](ZAVDaemon& d, const KQNotification&) { d._databaseChangedExternally(); }));
    // A device-link wake-up, of the sync or the mutation service, is the "QLX" row.
    KQLaunchEvents::setHandler(ZAVDeviceLinkLaunchStream, notificationQueue_, [weak](KQValue) {
        if (auto daemon = weak.lock()) {
            // The transaction is made before the hand-over and captured by the job, so it lasts
            // until the job on the daemon queue has run. The same holds in the handler below.
            auto transaction = KQOSTransaction::create("HandleNotifications");
            daemon->daemonQueue_->async([daemon, transaction] { daemon->handleLaunchEventNamed(ZAVQLXLaunchEvent); });
        }
    });
    KQLaunchEvents::setHandler(KQLaunchMatchingStream, notificationQueue_, [weak](KQValue event) {
        auto daemon = weak.lock();
        if (!daemon)
            return;
        const std::string name = event.dictionaryValue().objectForKey(KQLaunchEventNameKey).stringValue();
        KQLogDefault(phoneLog(), "Beginning QIPC transaction for com.orvane.tollerd.matching notification named %{public}@", name);
        auto transaction = KQOSTransaction::create("HandleNotifications");
        // From here on the daemon is held strongly, so a queued event is still handled if its last
        // other owner lets go.
        daemon->daemonQueue_->async([daemon, name, transaction] {
            daemon->handleLaunchEventNamed(name);
            KQLogDefault(phoneLog(), "Ending QIPC transaction for com.orvane.tollerd.matching notification named %{public}@", name);
        });
    });
    KQLogDefault(phoneLog(), "Registered for notifications.");
}

// Runs on the daemon queue when called from the launch handlers. The branches differ in what they
// do when the controller cannot start: testing and migration requests are given up, while store
// changes are still announced.
void ZAVDaemon::handleLaunchEventNamed(const std::string& name)
{
    auto environment = environment_.lock();
    if (!environment)
        return;
    if (name == KQCalendarDatabaseChangedNotification) {
        startSyncControllerIfNeededAndPossible();
        _databaseChangedExternally();
    } else if (name == ZAVQLXLaunchEvent) {
        KQLogDefault(phoneLog(), "Launched from QLX");
        startSyncControllerIfNeeded();
    } else if (name == ZAVFullSyncTestingLaunchEvent) {
        // The notification goes out only after a successful start; otherwise the request is logged
        // as ignored and is not kept for later.
        if (startSyncControllerIfNeeded()) {
            KQLogDefault(phoneLog(), "Triggering full sync for testing notification %{public}@", name);
            _triggerFullSync();
        } else {
            KQLogDefault(phoneLog(), "Class C locked, full sync request ignored");
        }
    } else if (name == ZAVForceLaunchEvent) {
        // Clears the retry state without passing the unlock gate and without starting the
        // controller.
        environment->syncController()->clearRetryState();
    } else if (name == ZAVMigrationDidFinishLaunchEvent) {
        if (startSyncControllerIfNeeded()) {
            KQLogDefault(phoneLog(), "Thinking about a migration sync.");
            _triggerMigrationSync();
        }
    } else if (name == ZAVSignificantTimeChangeLaunchEvent && !ZAVIsWatchSide()) {
        // Passing false asks for the stored window and not a fresh one, so the time test below
        // measures from when that window was made.
        auto window = ZAVSyncWindow::initForFullSyncTinyStore(false, environment->tinyStore());
        // The time test comes first, so an ignored time change neither waits at the gate nor
        // starts the controller. With 30 don't-sync days, a window made on day 0 means that day 10
        // is ignored and day 31 syncs.
        if (window->shouldSyncBasedOnTime(KQDate::now().timeIntervalSinceReferenceDate()) && startSyncControllerIfNeeded()) {
            KQLogDefault(phoneLog(), "SignificantTimeChange incremental sync");
            _triggerNightlySync();
        } else {
            KQLogDefault(phoneLog(), "SignificantTimeChange ignored");
        }
    } else if (name == KQCalendarChangeTrackingClientPurgedNotification) {
        startSyncControllerIfNeededAndPossible();
        // The daemon is given as the sender here, whereas _databaseChangedExternally posts without
        // one.
        KQNotificationCenter::defaultCenter().postNotificationName(ZAVChangeLogWasPurged, this);
    } else if (name == KQCalendarDefaultCalendarChangedNotification) {
        startSyncControllerIfNeededAndPossible();
        KQNotificationCenter::defaultCenter().postNotificationName(ZAVDefaultCalendarChanged, this);
    } else {
        // Takes the names not matched above. On the watch side that includes the significant time
        // change, since its branch also requires the other side.
        KQLogDefault(phoneLog(), "Calling pref observer for notification: %{public}@", name);
        preferencesObserver_->handleKelpraNotificationOfName(name);
    }
}

// The observed preferences are sent out again before the controller is started and told to sync,
// so that order has to stay. The full sync is then requested whatever the start returned, which
// leaves the request with the controller even if the gate timed out.
void ZAVDaemon::didReceiveStartSyncCommand()
{
    KQLogDefault(phoneLog(), "Received full sync command from ZAVSyncCoordinator.");
    preferencesObserver_->rebroadcastAllObservedNotifications();
    KQLogDefault(phoneLog(), "Prefs synced. Starting sync controller.");
    startSyncControllerIfNeeded();
    if (auto environment = environment_.lock())
        environment->syncController()->setNeedsFullSync();
}

// Follows the same steps as the full sync command and differs in the request left with the
// controller.
void ZAVDaemon::didReceiveReunionSyncCommand()
{
    KQLogDefault(phoneLog(), "Received reunion sync command.");
    preferencesObserver_->rebroadcastAllObservedNotifications();
    KQLogDefault(phoneLog(), "Prefs synced. Starting sync controller.");
    startSyncControllerIfNeeded();
    if (auto environment = environment_.lock())
        environment->syncController()->setNeedsReunionSync();
}

void ZAVDaemon::_databaseChangedExternally()
{
    KQNotificationCenter::defaultCenter().postNotificationName(ZAVDatabaseChangedExternallyNotification);
}

void ZAVDaemon::_triggerFullSync()
{
    KQNotificationCenter::defaultCenter().postNotificationName(ZAVTriggerFullSyncTestingNotification);
}

void ZAVDaemon::_triggerNightlySync()
{
    KQNotificationCenter::defaultCenter().postNotificationName(ZAVTriggerNightlySyncNotification);
}

void ZAVDaemon::_triggerMigrationSync()
{
    KQNotificationCenter::defaultCenter().postNotificationName(ZAVTriggerMigrationSyncCheckNotificaiton);
}

// MARK: - The retry activity

void ZAVDaemon::_registerForQipcActivity()
{
    std::weak_ptr<ZAVDaemon> weak = selfRef();
    KQActivityScheduler::registerActivity(ZAVRetryActivityIdentifier, KQActivityCheckIn, [weak](const KQActivityRef& activity) {
        auto daemon = weak.lock();
        if (!daemon)
            return;
        const KQActivityState state = activity->state();
        const KQValue criteria = activity->copyCriteria();
        KQLogDefault(phoneLog(), "Retry: fetched QIPC_ACTIVITY_STATE: %d", static_cast<int>(state));
        auto transaction = KQOSTransaction::create("qipc_activity");
        if (state == KQActivityState::Run) {
            // The activity is moved to Continue before the work is queued, because the work
            // outlives this handler. If that is refused, nothing is queued and no retry is posted.
            if (!activity->setState(KQActivityState::Continue)) {
                KQLogError(phoneLog(), "Retry: Cannot set QIPC_ACTIVITY_STATE to continue.");
                return;
            }
            // Captures the activity and the transaction as well as the daemon, so all three last
            // until the retry has been announced.
            daemon->daemonQueue_->async([daemon, activity, transaction] {
                daemon->startSyncControllerIfNeededAndPossible();
                KQNotificationCenter::defaultCenter().postNotificationName(ZAVRetrySyncNotification, daemon.get());
                // Set last, after the controller start and the notification; the post announces
                // the retry, and Done does not wait for a sync begun in response.
                activity->setState(KQActivityState::Done);
            });
        } else if (criteria.isNil()) {
            // Goes through the daemon queue as well, so during the wait for the first unlock the
            // scheduling waits too.
            daemon->daemonQueue_->async([daemon, transaction] {
                if (auto environment = daemon->environment())
                    environment->syncController()->scheduleRetry();
            });
        }
    });
    KQLogDefault(phoneLog(), "Registered for QIPC activities. All the fun ones, anyway.");
}

// MARK: - Signals

void ZAVDaemon::installSignalHandlers()
{
    KQDaemonRuntime::setTerminationHandler([] {
        KQLogDefault(phoneLog(), "SignalHandler, SIGTERM");
        KQDaemonRuntime::exitNow(0);
    });
    // Static, so the signal source outlives this function and stays in place for the life of the
    // process.
    static KQSignalSourceRef quit = KQSignalSource::create(SIGQUIT, KQQueue::main(), [] {
        KQLogDefault(phoneLog(), "SignalHandler, SIGQUIT");
        KQDaemonRuntime::exitWhenClean();
    });
    static KQSignalSourceRef dump = KQSignalSource::create(SIGUSR1, KQQueue::main(), [] {
        KQLogError(KQLogDefaultHandle(), "Manually triggered state dump");
    });
    quit->resume();
    dump->resume();
}

// Signal handlers and the link come first, because building the daemon already asks for the sync
// coordinator and registers for events.
void ZAVDaemon::startServing()
{
    installSignalHandlers();
    // The socket link is tried only when the runtime uses sockets. A failed install is logged, and
    // the daemon carries on without a reachable watch.
    if (KQDaemonRuntime::usesSockets() && !QLXSocketLink::install({ZAVSyncServiceName, ZAVMutationServiceName}))
        KQLogError(phoneLog(), "No watch simulator: the watch cannot be reached");
    // This static reference keeps the environment alive for the whole process; with the daemon's
    // weak one alone, later lookups would find nothing.
    static std::shared_ptr<ZAVEnvironment> environment = ZAVEnvironment::init();
    environment->setDaemon(initWithEnvironment(environment));
}
