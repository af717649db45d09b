/*
 * Reads the watch's pairing state, active complications and installed apps from the platform's
 * registries and reports each to a weakly held delegate. An attempt goes from start through main
 * and doWork into the subclass's doWorkWithCompletionHandler; a reported error comes back through
 * the handler into retry, which pauses and calls doWork again. A successful attempt posts one
 * block to the main queue that calls the delegate and then finish, so a serial queue moves on only
 * after the delegate has returned. The start-up operation relies on that order to chain the three,
 * running the last two only when the first found a paired watch.
 */
#include "watchapp-connectivity/monitor/JVDOperations.h"

#include <cctype>
#include <mutex>

#include "platform/core/KQException.h"
#include "platform/core/KQFormat.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/kits/appregistry/KQWatchAppRegistry.h"
#include "platform/kits/faces/ZLVActiveComplications.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "watchapp-connectivity/monitor/JVDLogging.h"
#include "watchapp-connectivity/support/JVCompactString.h"


KQ_LOG_HANDLE(JVDLogSystemMonitor, "com.orvane.wristlane", "systemMonitor")

KQ_LOG_HANDLE(JVDLogOperations, "com.orvane.wristlane", "operations")

KQ_LOG_HANDLE(JVDLogDaemon, "com.orvane.wristlane", "daemon")

namespace {

// POSIX "resource temporarily unavailable".
constexpr int64_t kPOSIXEAGAIN = 35;

// An entry of another type gives nullopt, just as an unusable one would, so callers need one test
// before they use the text.
std::optional<std::string> stringEntry(const KQDictionary& info, const char* key) {
    KQValue value = info.get(KQValue(key));
    if (!value.isString()) return std::nullopt;
    return value.stringValue();
}

// A version or status stored as a string is not converted: it gives nullopt, and the caller's
// numeric comparison is skipped.
std::optional<int64_t> integerEntry(const KQDictionary& info, const char* key) {
    KQValue value = info.get(KQValue(key));
    if (!value.isNumber()) return std::nullopt;
    return value.integerValue();
}

// Lets callers look up keys without a type check: a value that is not a dictionary becomes an
// empty one, in which each look-up then misses.
KQDictionary dictionaryOf(const KQValue& value) { return value.isDictionary() ? value.dictionaryValue() : KQDictionary(); }

std::string upper(std::string text) {
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char can hold for bytes above 127.
    for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The block is queued rather than run in place, so the caller returns before delivery. Blocks must
// therefore own what they use, which is why they capture a shared pointer to the operation and
// copies of the results.
void onMain(std::function<void()> block) { KQQueue::main()->async(std::move(block)); }

}  // namespace

std::shared_ptr<KQOperationQueue> newSerialOperationQueue() {
    auto queue = KQOperationQueue::init(KQQoS::Utility);
    queue->setMaxConcurrentOperationCount(1);
    return queue;
}

// ---- JVDAsyncOperation

JVDAsyncOperation::JVDAsyncOperation(std::weak_ptr<JVDOperationDelegate> delegate, std::weak_ptr<KQOperationQueue> queue)
    : delegate_(std::move(delegate)), queue_(std::move(queue)) {}

void JVDAsyncOperation::start() {
    if (isCancelled()) {
        // A cancelled operation still has to announce that it finished, or a queue waiting for it
        // would never drain. Executing was never set here, so finish announces only isFinished.
        finish();
        return;
    }
    // Executing is set before the work starts, so that a run that finishes
    // inside main never ends both finished and executing.
    executing_ = true;
    didChangeValueForKey("isExecuting");
    main();
}

void JVDAsyncOperation::finish() {
    if (finished_) return;
    // The exchange reads and clears the flag in one step, so isExecuting is announced only if the
    // operation had really started. A second call to finish returns above and announces nothing.
    if (executing_.exchange(false)) didChangeValueForKey("isExecuting");
    finished_ = true;
    didChangeValueForKey("isFinished");
}

void JVDAsyncOperation::main() { doWork(); }

void JVDAsyncOperation::doWork() {
    if (finishIfCancelled()) return;
    // The handler holds the operation weakly, so a stored handler does not keep it alive; if the
    // operation is gone when the handler is called, the error is dropped. Asynchronous subclasses
    // capture a strong pointer next to the handler to stay alive until their reply arrives.
    std::weak_ptr<JVDAsyncOperation> weak = self();
    doWorkWithCompletionHandler([weak](KQErrorRef error, const std::string& description) {
        if (auto operation = weak.lock()) operation->retry(std::move(error), description);
    });
}

void JVDAsyncOperation::doWorkWithCompletionHandler(CompletionHandler) {
    KQ_RAISE(KQInternalInconsistencyException, "Subclass %@ must override %@", className(),
             std::string("doWorkWithCompletionHandler:"));
}

bool JVDAsyncOperation::finishIfCancelled() {
    if (!isCancelled()) return false;
    finish();
    return true;
}

// Runs on whichever thread called the handler and blocks it during the pause. With kMaxRetries at
// 4, failures one to four wait 1, 2, 3 and 4 seconds and start again; the fifth finds the count at
// 4 and ends the operation as failed, after 10 seconds of pauses in all.
void JVDAsyncOperation::retry(KQErrorRef error, const std::string& description) {
    if (finishIfCancelled()) return;
    // Returns without finishing, so a subclass that passes no error must call finish itself, or
    // its queue keeps waiting.
    if (!error) return;
    KQLogError(JVDLogOperations(), "%{public}@ due to %{public}@", description, error->description());
    if (retryCount_ == kMaxRetries) {
        KQLogError(JVDLogOperations(), "error %{public}@. Already retried max times", description);
        failed_ = true;
        finish();
        return;
    }
    uint64_t count = ++retryCount_;
    // Nothing signals this new semaphore, so the wait always runs to its timeout and serves as a
    // plain pause. A cancellation during it is noticed only afterwards, by the checkpoint at the
    // top of doWork.
    KQSemaphore::create(0)->wait(static_cast<double>(count));
    doWork();
}

void JVDAsyncOperation::internalFault(const char* operationName, const char* missing) {
    KQLogFault(JVDLogOperations(), "EXCEPTION: %s", KQFormat("%s: %s cannot be nil.", operationName, missing));
    // The flag is set before finish, so that whoever is woken by the finished state already reads
    // the failure.
    failed_ = true;
    finish();
}

// ---- JVDRetrievePairedListOperation

std::shared_ptr<JVDRetrievePairedListOperation> JVDRetrievePairedListOperation::initWithDelegateQueue(
    std::weak_ptr<JVDOperationDelegate> delegate, std::weak_ptr<KQOperationQueue> queue) {
    // The constructor is protected, so make_shared cannot reach it. The object must be owned by a
    // shared_ptr from the start because self() depends on shared_from_this.
    return std::shared_ptr<JVDRetrievePairedListOperation>(
        new JVDRetrievePairedListOperation(std::move(delegate), std::move(queue)));
}

std::string JVDRetrievePairedListOperation::pairedDeviceInformationForDevice(const std::shared_ptr<const VXDevice>& device) {
    auto property = [&device](const char* key) { return VXDeviceValueForProperty(device, key); };
    std::string kind = property(VXDevicePropertyIsInternalInstall).boolValue() ? "Internal" : "Production";
    std::string model = KQFormat("%@ (%@)", property(VXDevicePropertyHWModelString), property(VXDevicePropertyProductType));
    std::string system = KQFormat("%@ %@ (%@)", property(VXDevicePropertySystemName),
                                  property(VXDevicePropertySystemVersion), property(VXDevicePropertySystemBuildVersion));
    return KQFormat("%@: %@, %@, ", kind, model, system) + KQFormat("\"%@\"", property(VXDevicePropertyName));
}

JVDRetrievePairedListOperation::RegistryAnswer JVDRetrievePairedListOperation::askRegistry() {
    auto registry = VXPairedDeviceRegistry::sharedInstance();
    RegistryAnswer answer;
    answer.active = registry->getActivePairedDevice();
    answer.paired = registry->getPairedDevices();
    return answer;
}

// Takes the active watch and the paired list as two separate registry answers and accepts them
// only if they agree. No active watch is a valid result: paired is false and the three optionals
// are delivered empty, even if the list holds devices.
void JVDRetrievePairedListOperation::doWorkWithCompletionHandler(CompletionHandler handler) {
    static constexpr const char* kName = "-[JVDRetrievePairedListOperation doWorkWithCompletionHandler:]";
    KQLogDefault(JVDLogOperations(), "%s", kName);
    if (finishIfCancelled()) return;
    auto [active, devices] = askRegistry();

    bool paired = false;
    std::optional<std::string> pairingID;
    std::optional<std::string> information;
    std::optional<JVDStringSet> pairingIDs;
    if (active) {
        // An active watch matches a listed one by equality or by identifier. The test that
        // activeID is present matters, because two missing identifiers would otherwise compare
        // equal and match unrelated devices.
        auto activeID = active->pairingID();
        bool contained = false;
        for (const auto& device : devices)
            if (device && (device->isEqual(*active) || (activeID && device->pairingID() == activeID))) contained = true;
        if (!contained) {
            if (finishIfCancelled()) return;
            // The two answers can disagree for a moment, for example active A with a list holding
            // only B. Reporting this as EAGAIN sends it through retry, and the next attempt asks
            // for both again.
            handler(KQError::make(KQPOSIXErrorDomain, kPOSIXEAGAIN), "getPairedDevices does not contain getActivePairedDevice");
            return;
        }
        if (finishIfCancelled()) return;
        // A listed watch without an identifier is a registry fault: a retry would only ask again.
        if (!activeID) return internalFault(kName, "pairingID");
        paired = true;
        pairingID = activeID->UUIDString();
        information = pairedDeviceInformationForDevice(active);
        pairingIDs.emplace();
        for (const auto& device : devices) {
            if (finishIfCancelled()) return;
            auto id = device ? device->pairingID() : std::nullopt;
            // One listed device that is null or has no identifier ends the whole operation as
            // failed, so the delegate never gets a partial set. The matching loop above merely
            // skips null devices.
            if (!id) return internalFault(kName, "pairingID");
            pairingIDs->insert(id->UUIDString());
        }
    }
    // Stored before the main-queue block that finishes the operation, so the start-up sequence can
    // read it once its queue has drained. After a failure or an early cancellation it keeps its
    // initial false, and the later steps are skipped.
    paired_ = paired;
    auto operation = std::static_pointer_cast<JVDRetrievePairedListOperation>(self());
    // Cancellation is tested again here because it may arrive between posting and running. The
    // call to finish stands outside that test, so the operation ends even when it is cancelled or
    // the delegate is gone.
    onMain([operation, paired, pairingID, information, pairingIDs] {
        if (!operation->isCancelled())
            if (auto delegate = operation->delegate())
                delegate->onqueue_retrievedPairingStateIsPairedPairingIDPairedDeviceInformationPairedDevicesPairingIDs(
                    paired, pairingID, information, pairingIDs);
        operation->finish();
    });
}

// ---- JVDRetrieveInstalledAppsListOperation

std::shared_ptr<JVDRetrieveInstalledAppsListOperation> JVDRetrieveInstalledAppsListOperation::initWithDelegateQueue(
    std::weak_ptr<JVDOperationDelegate> delegate, std::weak_ptr<KQOperationQueue> queue) {
    return std::shared_ptr<JVDRetrieveInstalledAppsListOperation>(
        new JVDRetrieveInstalledAppsListOperation(std::move(delegate), std::move(queue)));
}

// Runs two fetches in sequence: applications first, then complications, which can only be mapped
// to phone apps with the first answer. An error in either one goes to the same handler, so a
// failed complications fetch repeats the applications fetch as well.
void JVDRetrieveInstalledAppsListOperation::doWorkWithCompletionHandler(CompletionHandler handler) {
    KQLogDefault(JVDLogOperations(), "%s", "-[JVDRetrieveInstalledAppsListOperation doWorkWithCompletionHandler:]");
    if (finishIfCancelled()) return;
    auto operation = std::static_pointer_cast<JVDRetrieveInstalledAppsListOperation>(self());
    KQWatchAppRegistryDeviceConnection::sharedDeviceConnection()->fetchInstalledApplicationsForPairedDeviceCompletion(
        nullptr, [operation, handler](std::optional<KQDictionary> information, KQErrorRef error) {
            // Moves the work off the registry's callback thread, since the handler may sleep there
            // for up to 4 seconds in retry. The strong operation pointer keeps the object alive
            // across both hops.
            KQQueue::global(KQQoS::Default)->async([operation, handler, information = std::move(information), error] {
                operation->fetchedApplications(information, error, handler);
            });
        });
}

void JVDRetrieveInstalledAppsListOperation::fetchedApplications(std::optional<KQDictionary> information,
                                                                KQErrorRef error, CompletionHandler handler) {
    if (finishIfCancelled()) return;
    if (error) {
        handler(error, "fetchInstalledApplicationsWithErrorCompletion");
        return;
    }
    if (!information) {
        // No error and no data gives retry nothing to act on, so the operation is ended here
        // instead of calling the handler.
        internalFault("-[JVDRetrieveInstalledAppsListOperation doWorkWithCompletionHandler:]",
                      "installedApplicationsInformation");
        return;
    }
    InstalledApplications lists;
    // Capturing the local lists by reference works only because the callee calls its handler
    // before it returns; a deferred call would write to a dead variable.
    updateInstalledApplicationsInformationWithCompletionHandler(
        *information, [&lists](const InstalledApplications& result) { lists = result; });
    if (finishIfCancelled()) return;
    auto operation = std::static_pointer_cast<JVDRetrieveInstalledAppsListOperation>(self());
    // The application dictionary and the lists derived from it travel with this request, so the
    // complications are matched against the same snapshot that is later delivered.
    KQWatchAppRegistryDeviceConnection::sharedDeviceConnection()->fetchInstalledComplicationsForPairedDeviceCompletion(
        nullptr, [operation, handler, applications = *information, lists](std::optional<KQDictionary> complications,
                                                                          KQErrorRef error) {
            KQQueue::global(KQQoS::Default)->async([operation, handler, applications, lists,
                                                    complications = std::move(complications), error] {
                operation->fetchedComplications(applications, lists, complications, error, handler);
            });
        });
}

void JVDRetrieveInstalledAppsListOperation::fetchedComplications(KQDictionary applications, InstalledApplications lists,
                                                                 std::optional<KQDictionary> complications,
                                                                 KQErrorRef error, CompletionHandler handler) {
    if (finishIfCancelled()) return;
    if (error) {
        handler(error, "fetchInstalledComplicationsWithErrorCompletion");
        return;
    }
    if (!complications) {
        internalFault("-[JVDRetrieveInstalledAppsListOperation doWorkWithCompletionHandler:]", "complicationsInfo");
        return;
    }
    if (finishIfCancelled()) return;
    JVDStringSet complicationApps =
        updateInstalledComplicationsInformationWithCurrentInstalledApplicationsInformation(*complications, applications);
    auto operation = std::static_pointer_cast<JVDRetrieveInstalledAppsListOperation>(self());
    // All lists go out in one delegate call, so the delegate never sees new applications paired
    // with old complications.
    onMain([operation, applications, lists, complicationApps] {
        if (!operation->isCancelled())
            if (auto delegate = operation->delegate())
                delegate
                    ->onqueue_retrievedInstalledAppsListCurrentlyInstalledAppsKovraApplicationsContainingWatchAppKovraAppBundleIDToExtensionBundleIDKovraApplicationsWithWatchAppInstalledKovraAppBundleIDToUniqueInstallIDKovraApplicationsContainingComplications(
                        applications, lists.containingWatchApp, lists.extensionBundleIDs, lists.watchAppInstalled,
                        lists.uniqueInstallIDs, complicationApps);
        operation->finish();
    });
}

// Turns entries keyed by watch app into lists keyed by the containing phone app. For example, kit
// version 2, container "a", status 2 and unique ID "ab12" puts "a" in both sets and maps it to
// "AB12"; with status 1 it would be only in containingWatchApp. If two watch apps name the same
// container, the one visited last supplies the map values.
void JVDRetrieveInstalledAppsListOperation::updateInstalledApplicationsInformationWithCompletionHandler(
    const KQDictionary& installedApplicationsInformation, const std::function<void(const InstalledApplications&)>& handler) {
    InstalledApplications lists;
    KQLogDefault(JVDLogOperations(), "App info %d", static_cast<int>(installedApplicationsInformation.count()));
    for (const auto& [watchAppBundleID, value] : installedApplicationsInformation) {
        (void)watchAppBundleID;
        KQDictionary info = dictionaryOf(value);
        KQLogDefault(JVDLogOperations(), "app info: %{public}@", JVCompactStringFromCollection(value));
        auto kitVersion = integerEntry(info, KQWatchAppInfoKitVersionKey);
        // Entries with a missing or non-numeric kit version, or one of 1 or less, are left out of
        // all four lists.
        if (!kitVersion || *kitVersion <= 1) continue;
        auto phoneApp = stringEntry(info, KQWatchAppInfoContainerBundleIDKey);
        if (!phoneApp) continue;
        if (auto extension = stringEntry(info, KQWatchAppInfoPlugInBundleIDKey))
            lists.extensionBundleIDs[*phoneApp] = *extension;
        else
            KQLogError(JVDLogOperations(), "error getting extension bundle ID for Kovra app bundle ID %{public}@", *phoneApp);
        // Reached even when the extension identifier is missing, so a phone app can be in this set
        // without an entry in extensionBundleIDs.
        lists.containingWatchApp.insert(*phoneApp);
        auto status = integerEntry(info, KQWatchAppInfoInstallStatusKey);
        if (status && (*status == 2 || *status == 3)) {
            // The unique ID is required as well as the status: without one the app is not listed
            // as installed. Each member of watchAppInstalled therefore has an entry in
            // uniqueInstallIDs.
            if (auto uniqueID = stringEntry(info, KQWatchAppInfoUniqueIDKey)) {
                std::string id = upper(*uniqueID);
                lists.watchAppInstalled.insert(*phoneApp);
                lists.uniqueInstallIDs[*phoneApp] = id;
                KQLogDefault(JVDLogOperations(), "unique ID %{public}@, for bundle id %{public}@", id, *phoneApp);
            }
        }
    }
    handler(lists);
}

// Joins the two dictionaries on the watch app's bundle ID; only the keys of the complications
// matter. Several watch apps with one container collapse into a single result. The kit version is
// not checked here, so the result may name a phone app that is absent from containingWatchApp.
JVDStringSet JVDRetrieveInstalledAppsListOperation::updateInstalledComplicationsInformationWithCurrentInstalledApplicationsInformation(
    const KQDictionary& complicationsInformation, const KQDictionary& installedApplicationsInformation) {
    KQLogDefault(JVDLogOperations(), "%{public}@", JVCompactStringFromCollection(KQValue(complicationsInformation)));
    JVDStringSet result;
    for (const auto& [key, value] : complicationsInformation) {
        (void)value;
        KQValue appInfo = installedApplicationsInformation.get(key);
        if (auto phoneApp = stringEntry(dictionaryOf(appInfo), KQWatchAppInfoContainerBundleIDKey)) {
            result.insert(*phoneApp);
        } else {
            // An unknown watch app ends up here too, because a value that is not a dictionary
            // reads as an empty one. It is logged and skipped, and the rest are still returned.
            KQLogError(JVDLogOperations(),
                       "error getting Kovra app bundle ID for watch app bundle ID %{public}@ in appInfo %{public}@",
                       key.isString() ? key.stringValue() : KQFormat("%@", key), JVCompactStringFromCollection(appInfo));
        }
    }
    return result;
}

// ---- JVDRetrieveActiveComplicationsOperation

std::shared_ptr<JVDRetrieveActiveComplicationsOperation> JVDRetrieveActiveComplicationsOperation::initWithDelegateQueue(
    std::weak_ptr<JVDOperationDelegate> delegate, std::weak_ptr<KQOperationQueue> queue) {
    return std::shared_ptr<JVDRetrieveActiveComplicationsOperation>(
        new JVDRetrieveActiveComplicationsOperation(std::move(delegate), std::move(queue)));
}

namespace {

// One look-up shared by the waiter and the registry's answer; once the
// waiter gives up, a late answer touches nothing.
struct LookUp {
    // Guards abandoned and phoneApp, which the registry's callback and the waiting operation may
    // touch at the same time.
    std::mutex mutex;
    bool abandoned = false;
    std::optional<std::string> phoneApp;
    // Starts at zero, so the waiter blocks until the callback signals or the time runs out.
    KQSemaphoreRef answered = KQSemaphore::create(0);
};

}  // namespace

// Resolves the watch apps one after another on the operation's own thread, blocking for each
// answer. Each look-up can take the full 3 seconds, so five unanswered ones would hold the queue
// for about 15 seconds. The handler is unused because an unresolved app is dropped rather than
// retried.
void JVDRetrieveActiveComplicationsOperation::doWorkWithCompletionHandler(CompletionHandler) {
    KQLogDefault(JVDLogOperations(), "%s", "-[JVDRetrieveActiveComplicationsOperation doWorkWithCompletionHandler:]");
    if (finishIfCancelled()) return;
    JVDStringSet result;
    auto connection = KQWatchAppRegistryDeviceConnection::sharedDeviceConnection();
    for (const auto& watchAppBundleID : ZLVActiveComplicationsFromActivePairedDevice()) {
        // Cancellation is checked between look-ups only, so it can take up to one full wait to
        // have an effect.
        if (finishIfCancelled()) return;
        if (watchAppBundleID.empty()) continue;
        // Shared with the callback because a late answer can arrive after this iteration has
        // ended; the callback's copy keeps the mutex and semaphore alive until then.
        auto lookUp = std::make_shared<LookUp>();
        connection->fetchInfoForApplicationWithBundleIDForPairedDeviceCompletion(
            watchAppBundleID, nullptr, [lookUp, watchAppBundleID](std::optional<KQDictionary> info, KQErrorRef error) {
                std::lock_guard lock(lookUp->mutex);
                if (lookUp->abandoned) return;
                if (info) {
                    lookUp->phoneApp = stringEntry(*info, KQWatchAppInfoContainerBundleIDKey);
                } else {
                    KQLogError(JVDLogOperations(),
                               "error getting Kovra app bundle ID for watch app bundle ID %{public}@ (%{public}@)",
                               watchAppBundleID, error ? error->description() : std::string("(null)"));
                }
                // Signalled for failed look-ups too, so that an error releases the waiter at once
                // instead of costing the full wait.
                lookUp->answered->signal();
            });
        lookUp->answered->wait(kLookUpWaitSeconds);
        // The wait's result is not needed: whatever phoneApp holds once the lock is taken decides.
        // An answer that slips in after the timeout but before this lock still counts; a later one
        // sees abandoned and returns.
        std::lock_guard lock(lookUp->mutex);
        lookUp->abandoned = true;
        if (lookUp->phoneApp) result.insert(*lookUp->phoneApp);
    }
    if (finishIfCancelled()) return;
    auto operation = std::static_pointer_cast<JVDRetrieveActiveComplicationsOperation>(self());
    onMain([operation, result] {
        if (!operation->isCancelled())
            if (auto delegate = operation->delegate())
                delegate->onqueue_retrievedKovraApplicationsContainingActiveComplications(result);
        operation->finish();
    });
}

// ---- JVDRetrieveInitialStateOperation

std::shared_ptr<JVDRetrieveInitialStateOperation> JVDRetrieveInitialStateOperation::initWithDelegate(
    std::weak_ptr<JVDOperationDelegate> delegate) {
    auto operation = std::shared_ptr<JVDRetrieveInitialStateOperation>(new JVDRetrieveInitialStateOperation());
    operation->delegate_ = std::move(delegate);
    // This queue is separate from the one that runs the start-up operation itself, so main can
    // wait for it to drain without waiting for itself.
    operation->operationQueue_ = newSerialOperationQueue();
    return operation;
}

// Must not run on the main queue: it blocks until its operations finish, and a successful one
// finishes in a block on that queue, so both would wait for each other.
void JVDRetrieveInitialStateOperation::main() {
    KQLogDefault(JVDLogOperations(), "%s", "-[JVDRetrieveInitialStateOperation main]");
    // Accepts null because the last two operations are never created when no watch is paired.
    auto className = [](const std::shared_ptr<KQOperation>& operation) {
        return operation ? operation->className() : std::string("(null)");
    };
    auto paired = JVDRetrievePairedListOperation::initWithDelegateQueue(delegate_, operationQueue_);
    operationQueue_->addOperation(paired);
    operationQueue_->waitUntilAllOperationsAreFinished();
    KQLogDefault(KQLogDefaultHandle(), "pairedListOperation: %s", className(paired));

    std::shared_ptr<JVDRetrieveActiveComplicationsOperation> active;
    std::shared_ptr<JVDRetrieveInstalledAppsListOperation> installed;
    // The drained queue guarantees that the first operation has ended, so this value is final.
    // False covers no active watch as well as a failed retrieval; failed_ below tells them apart.
    if (paired->paired()) {
        active = JVDRetrieveActiveComplicationsOperation::initWithDelegateQueue(delegate_, operationQueue_);
        installed = JVDRetrieveInstalledAppsListOperation::initWithDelegateQueue(delegate_, operationQueue_);
        // On the serial queue made at creation, the active complications are delivered before the
        // installed-apps fetch begins. The delegate thus hears pairing first, active complications
        // second and installed apps last.
        operationQueue_->addOperation(active);
        operationQueue_->addOperation(installed);
        operationQueue_->waitUntilAllOperationsAreFinished();
    }
    KQLogDefault(KQLogDefaultHandle(), "pairedListOperation2: %s", className(paired));
    KQLogDefault(KQLogDefaultHandle(), "activeComplicationsOperation: %s", className(active));
    KQLogDefault(KQLogDefaultHandle(), "installedAppsListOperation: %s", className(installed));
    // Operations that were not created count as not failed, so an unpaired phone is a success. One
    // failed step marks the whole sequence as failed, although results from the other steps may
    // already have been delivered.
    failed_ = paired->failed() || (active && active->failed()) || (installed && installed->failed());
}
