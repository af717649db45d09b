/*
 * Keeps the steps that would undo a pairing in a list mirrored to a database file, and runs them
 * as operations once recovery starts. A serial queue guards the list, flags and path: synchronous
 * calls wait on it and so must not come from it, while internal methods that touch this state
 * assert they are on it. Changes to the list are archived at once. recover() sets the requested
 * flag, writes, makes one operation per step and leaves the waiting to a second queue. Each
 * operation removes its step from list and file when it ends, so an interrupted recovery keeps
 * just the remaining steps.
 */
#include "registry/statemachine/VXRecoveryManager.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>

#include "platform/archive/KQKeyedArchiver.h"
#include "platform/core/KQAssert.h"
#include "platform/core/KQException.h"
#include "platform/core/KQFormat.h"
#include "platform/dispatch/KQOnce.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/fs/KQFileManager.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/log/KQLog.h"
#include "platform/security/KQCrypto.h"
#include "registry/store/VXOSTransaction.h"
#include "registry/store/VXPowerAssertion.h"

namespace {

// For "/a/b/steps" this gives "/a/b"; a file directly under the root and a name without any slash
// both give "/".
std::string parentOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

const char* requestedText(bool requested) { return requested ? "REQUESTED" : "NOT REQUESTED"; }

std::string uuidText(const std::optional<KQUUID>& uuid) { return uuid ? uuid->UUIDString() : std::string("(null)"); }

// The classes a database may name: the array and the step classes known now.
KQClassSet allowedStepClasses() {
    KQClassSet classes{KQValueClasses::array()};
    for (const auto& name : VXRecoveryManager::stepClassNames()) {
        if (const KQClass* cls = KQClass::named(name)) classes.insert(cls);
    }
    return classes;
}

}  // namespace

KQ_REGISTER_SECURE_CODING(VXRecoveryManager)

const std::vector<std::string>& VXRecoveryManager::stepClassNames() {
    // A step class missing from these names is not in the set given to the decoder, so a new class
    // has to be added here before databases holding it can be read back.
    static const std::vector<std::string> names{
        "VXRecoveryStepUnpairBluetooth", "VXRecoveryStepBackup", "VXRecoveryStepRemoteUnpair",
        "VXRecoveryStepDeleteAccounts", "VXRecoveryStepQLXUnpairStart", "VXRecoveryStepQLXUnpairStartQS",
        "VXRecoveryStepTriggerHealthSync", "VXRecoveryStepQLXUnpair", "VXRecoveryStepQLXFinalize",
        "VXRecoveryStepQLXFinalizeQS", "VXRecoveryStepDisableDaemons", "VXRecoveryStepQuarrowReset",
        "VXRecoveryStepNimbrelDeletePaymentCards", "VXRecoveryStepObliterate", "VXRecoveryStepDeletePairingStore",
        "VXRecoveryStepResetNVRAM"};
    return names;
}

// Two queues, because the process queue is blocked for the whole of a recovery while the
// operations need the management queue for their timers and for removing finished steps. On one
// queue the wait would never end.
VXRecoveryManager::VXRecoveryManager()
    : queue_(KQQueue::serial(kQueueLabel)), operationProcessQueue_(KQQueue::serial(kOperationProcessQueueLabel)) {}

VXRecoveryManager::~VXRecoveryManager() {
    if (assertionID_ != 0) VXPowerAssertion::releaseAssertion(assertionID_);
}

std::shared_ptr<VXRecoveryManager> VXRecoveryManager::init() {
    static KQOnce once;
    // The group is registered once per process, before any manager can reach _activate() and ask
    // for an activity by that name.
    once.call([] { VXPowerAssertionActivity::addActivityGroup({kActivityName}); });
    return std::shared_ptr<VXRecoveryManager>(new VXRecoveryManager());
}

std::shared_ptr<VXRecoveryManager> VXRecoveryManager::initWithPath(const std::string& path) {
    auto manager = init();
    manager->path_ = path;
    if (auto bytes = KQFileManager::defaultManager()->contentsAtPath(path)) manager->lastWriteHash_ = KQCrypto::sha256(*bytes);
    return manager;
}

std::shared_ptr<VXRecoveryManager> VXRecoveryManager::initWithCoder(KQCoder& coder) {
    auto manager = init();
    KQValue steps = coder.decodeObjectOfClassesForKey(allowedStepClasses(), "recoverySteps");
    for (const KQValue& entry : steps.arrayValue()) {
        auto step = entry.objectAs<VXRecoveryStep>();
        if (!step) throw KQException("KQInvalidUnarchiveOperationException", "recoverySteps holds a value that is no step");
        manager->recoverySteps_.push_back(step);
    }
    // The key says recovering, but the value is the requested flag. Whether a recovery is active
    // is not archived, so a loaded manager never starts out active.
    manager->isRecoveryRequested_ = coder.decodeBoolForKey("isRecovering");
    KQValue deviceID = coder.decodeObjectOfClassForKey(KQValueClasses::uuid(), "deviceID");
    if (deviceID.isUUID()) manager->deviceID_ = deviceID.uuidValue();
    return manager;
}

void VXRecoveryManager::encodeWithCoder(KQCoder& coder) const {
    KQ_ASSERT_ON_QUEUE(queue_);
    KQArray steps;
    for (const auto& step : recoverySteps_) steps.add(KQValue(std::static_pointer_cast<KQObject>(step)));
    coder.encodeObjectForKey(KQValue(steps), "recoverySteps");
    coder.encodeBoolForKey(isRecoveryRequested_, "isRecovering");
    auto id = deviceID();
    if (id) coder.encodeObjectForKey(KQValue(*id), "deviceID");
}

std::shared_ptr<VXRecoveryManager> VXRecoveryManager::getManagerWithStatePathDeviceIDForReasons(
    const std::string& path, const std::optional<KQUUID>& deviceID, const std::string& reasons) {
    KQLogDefault(vx_daemon_log(), "VXRecovery: VXRecoveryManager: +getManagerWithStatePath:%@ forReasons:%@", path, reasons);
    // An empty file is treated like a missing one. A failed decode, whether by error or exception,
    // also falls through to a manager without steps; the unreadable file stays until the next
    // write.
    if (auto bytes = KQFileManager::defaultManager()->contentsAtPath(path); bytes && !bytes->empty()) {
        try {
            KQErrorRef error;
            KQValue root = KQKeyedUnarchiver::unarchivedObjectOfClass(kqClass(), *bytes, &error);
            if (auto manager = root.objectAs<VXRecoveryManager>()) {
                // The path is not archived, so the caller's is set here. A given device ID wins
                // over the archived one; without one the archived ID stays.
                manager->path_ = path;
                if (deviceID) manager->setDeviceID(deviceID);
                KQLogDefault(vx_daemon_log(), "VXRecovery: %{public}@[%p]/%@ existing file %{public}@ loaded",
                             manager->className(), manager.get(), uuidText(manager->deviceID()), path);
                KQLogDefault(vx_daemon_log(), "%@", manager->description());
                return manager;
            }
            if (error) {
                KQLogError(vx_daemon_log(), "VXRecovery: Failed to unarchive with error %{public}@", error->description());
            }
        } catch (const KQException& e) {
            KQLogError(vx_daemon_log(), "VXRecovery: Data loaded; Error unarchiving recovery database: %{public}@ recovering",
                       std::string(e.what()));
        }
    }
    auto manager = initWithPath(path);
    if (deviceID) manager->deviceID_ = deviceID;
    KQLogDefault(vx_daemon_log(), "VXRecovery: %{public}@[%p] no file found at %{public}@; initialized deviceID=%@",
                 manager->className(), manager.get(), path, uuidText(deviceID));
    return manager;
}

// Waiting on a serial queue from one of its own blocks would never return, so this is checked
// before any work is queued.
void VXRecoveryManager::assertNotOnQueue() const {
    KQ_ASSERT_MSG(!queue_->isCurrent(), "%s", "a synchronous recovery-manager call on its own queue");
}

template <class T>
T VXRecoveryManager::onQueue(const std::function<T()>& work) {
    assertNotOnQueue();
    if constexpr (std::is_void_v<T>) {
        queue_->sync(work);
    } else {
        std::optional<T> result;
        queue_->sync([&] { result = work(); });
        return std::move(*result);
    }
}

void VXRecoveryManager::setDeviceID(const std::optional<KQUUID>& deviceID) {
    KQLogDefault(vx_daemon_log(), "VXRecovery: VXRecoveryManager[%p]: deviceID=%@", this, uuidText(deviceID));
    // A lock of its own instead of the queue, because the ID is read both off the queue and on it,
    // by encodeWithCoder and _description, where a synchronous wait would trip the assertion.
    // Setting it writes nothing; the ID reaches the file with the next write.
    std::lock_guard lock(deviceIDLock_);
    deviceID_ = deviceID;
}

std::optional<KQUUID> VXRecoveryManager::deviceID() const {
    std::lock_guard lock(deviceIDLock_);
    return deviceID_;
}

bool VXRecoveryManager::shouldMigrateRecoveryManagerQS() {
    return onQueue<bool>([this] {
        return std::any_of(recoverySteps_.begin(), recoverySteps_.end(),
                           [](const auto& step) { return step->respondsToMigrateWithDictionary(); });
    });
}

void VXRecoveryManager::migrateRecoveryManagerQSWithBTUUID(const KQUUID& bluetoothUUID) {
    migrateWithParameters(KQDictionary{{"bluetoothUUID", bluetoothUUID}});
}

void VXRecoveryManager::migrateWithParameters(const KQDictionary& parameters) {
    onQueue<void>([&] {
        bool changed = false;
        for (auto& step : recoverySteps_) {
            if (!step->respondsToMigrateWithDictionary()) continue;
            // Three answers are told apart: nil means nothing changed, a step takes the old one's
            // place at the same position, and any other value means the step was altered but
            // stays. However many change, there is one write at the end.
            KQValue answer = step->migrateWithDictionary(parameters);
            if (answer.isNil()) continue;
            changed = true;
            if (auto replacement = answer.objectAs<VXRecoveryStep>()) step = replacement;
        }
        if (changed) _writeRecoveryDatabaseToPath(path_);
    });
}

void VXRecoveryManager::dispatchSyncToDelegateQueue(const std::function<void()>& callback) {
    if (!delegateQueue_) {
        callback();
        return;
    }
    KQ_ASSERT_MSG(!delegateQueue_->isCurrent(), "%s", "a wait for the delegate queue on the delegate queue");
    delegateQueue_->sync(callback);
}

void VXRecoveryManager::setDelegate(const std::shared_ptr<VXRecoveryManagerDelegate>& delegate) {
    std::weak_ptr<VXRecoveryManagerDelegate> weak = delegate;
    // Set asynchronously, yet a recover() called afterwards from the same thread already sees it,
    // since both are queued in order on the same serial queue. The manager holds the delegate
    // weakly.
    auto me = self();
    queue_->async([me, weak] { me->delegate_ = weak; });
}

std::shared_ptr<VXRecoveryManagerDelegate> VXRecoveryManager::delegate() const { return delegate_.lock(); }

void VXRecoveryManager::addRecoveryStep(const std::shared_ptr<VXRecoveryStep>& step) {
    if (!step) return;
    onQueue<void>([&] {
        // Once recovery is requested the list can only shrink, so a late caller adds nothing that
        // no operation would run.
        if (isRecoveryRequested_) {
            KQLogDefault(vx_daemon_log(), "VXRecovery: [%p] ignoring, because recovery has begun", this);
            return;
        }
        for (const auto& listed : recoverySteps_) {
            if (step->isEqual(*listed)) {
                KQLogDefault(vx_daemon_log(), "VXRecovery: %{public}@[%p] not adding recovery step %{public}@, already in list",
                             className(), this, step->description());
                return;
            }
        }
        KQLogDefault(vx_daemon_log(), "VXRecovery: %{public}@[%p] adding recovery step %{public}@", className(), this,
                     step->description());
        recoverySteps_.push_back(step);
        _writeRecoveryDatabaseToPath(path_);
    });
}

bool VXRecoveryManager::containsSteps() {
    return onQueue<bool>([this] { return !recoverySteps_.empty(); });
}

std::vector<std::shared_ptr<VXRecoveryStep>> VXRecoveryManager::recoverySteps() {
    return onQueue<std::vector<std::shared_ptr<VXRecoveryStep>>>([this] { return recoverySteps_; });
}

bool VXRecoveryManager::_writeRecoveryDatabaseToPath(const std::string& path) {
    KQ_ASSERT_ON_QUEUE(queue_);
    KQLogError(vx_daemon_log(), "VXRecovery: VXRecoveryManager[%p]: Archiving recovery manager for %@ to path %@ recovery is %s",
               this, uuidText(deviceID()), path_, requestedText(isRecoveryRequested_));
    auto files = KQFileManager::defaultManager();
    // With no steps and no request there is nothing to restore, so the file goes. A request
    // without steps is still written, as the flag has to outlive a restart. The forgotten hash
    // makes the next archive count as changed.
    if (recoverySteps_.empty() && !isRecoveryRequested_) {
        // The file written to goes, not the manager's own: the two differ while
        // a database is written elsewhere.
        files->removeItemAtPath(path);
        lastWriteHash_.reset();
        lastWritePath_ = path;
        return true;
    }
    std::optional<KQData> bytes;
    try {
        bytes = KQKeyedArchiver::archivedDataWithRootObject(KQValue(std::static_pointer_cast<KQObject>(self())));
    } catch (const KQException& e) {
        KQLogError(vx_daemon_log(), "VXRecovery: Error archiving recovery database: %{public}@", std::string(e.what()));
    }
    if (!bytes) {
        KQLogError(vx_daemon_log(), "VXRecovery: VXRecoveryManager[%p]: Couldn't archive recovery database to memory path=%{public}@",
                   this, path);
        return false;
    }
    KQData digest = KQCrypto::sha256(*bytes);
    // Path and hash must both match. Writing the same content to A, then B, then A again therefore
    // writes three times, as the last path is B when A comes round again.
    if (lastWritePath_ == path && lastWriteHash_ == digest) {
        KQLogError(vx_daemon_log(), "VXRecovery: VXRecoveryManager[%p]: Recovery manager has not changed", this);
        return true;
    }
    KQLogError(vx_daemon_log(), "VXRecovery: Recovery manager has actually changed, so writing");
    KQErrorRef error;
    if (!files->createDirectoryAtPath(parentOf(path), true, KQDictionary{{KQFilePosixPermissions, int64_t(0700)}}, &error)) {
        KQLogError(vx_daemon_log(), "VXRecovery: Failed to create directory %{public}@: %{public}@", path,
                   error ? error->description() : std::string());
        return false;
    }
    if (!files->writeData(*bytes, path, KQDataWritingAtomic | KQDataWritingFileProtectionNone, &error)) {
        KQLogError(vx_daemon_log(), "VXRecovery: Failed to write recovery database %{public}@ to %{public}@",
                   error ? error->description() : std::string(), path);
        return false;
    }
    // Later atomic writes keep the mode of the file they replace.
    ::chmod(path.c_str(), 0600);
    // Recorded only after a successful write: after a failed one the old values stay, so the next
    // call does not mistake the content for saved.
    lastWriteHash_ = digest;
    lastWritePath_ = path;
    return true;
}

bool VXRecoveryManager::writeRecoveryDatabase() {
    return onQueue<bool>([this] { return _writeRecoveryDatabaseToPath(path_); });
}

bool VXRecoveryManager::writeRecoveryDatabaseToPath(const std::string& path) {
    return onQueue<bool>([&] { return _writeRecoveryDatabaseToPath(path); });
}

bool VXRecoveryManager::isRecoveryRequested() {
    return onQueue<bool>([this] { return isRecoveryRequested_; });
}

void VXRecoveryManager::setRecoveryRequested(bool requested) {
    KQLogError(vx_daemon_log(), "VXRecovery: VXRecoveryManager[%p]: Setting isRecoveryRequested=%s", this,
               requestedText(requested));
    auto me = self();
    // The caller returns before the change is made, but calls queued later see it. Withdrawing the
    // request with no steps listed makes the write remove the file.
    queue_->async([me, requested] {
        me->isRecoveryRequested_ = requested;
        me->_writeRecoveryDatabaseToPath(me->path_);
    });
}

bool VXRecoveryManager::isRecoveryActive() {
    return onQueue<bool>([this] { return isRecoveryActiveSelf_ != nullptr; });
}

void VXRecoveryManager::setRecoveryActive(bool active) {
    KQLogError(vx_daemon_log(), "VXRecovery: VXRecoveryManager[%p]: Setting isRecoveryActive=%s", this,
               active ? "ACTIVE" : "NOT ACTIVE");
    // Turning it off only logs. A run ends its own active state once all operations are finished.
    if (!active) return;
    auto me = self();
    queue_->async([me] { me->_activate(); });
}

void VXRecoveryManager::_activate() {
    KQ_ASSERT_ON_QUEUE(queue_);
    if (isRecoveryActiveSelf_) return;
    // The flag is set before the write, so the file already records the recovery if the process
    // ends midway. The reference to itself keeps the manager alive for the run and doubles as the
    // active flag.
    isRecoveryRequested_ = true;
    isRecoveryActiveSelf_ = self();
    if (auto delegate = delegate_.lock(); delegate && delegateQueue_) {
        auto me = self();
        // Asynchronous, because the delegate may ask the manager something: such calls wait for
        // the management queue, which is busy until _activate() returns. Waiting for the delegate
        // here would then block both.
        delegateQueue_->async([me, delegate] {
            KQLogDefault(vx_daemon_log(), "VXRecovery: VXRecoveryManager[%p]: calling recoveryManager:activeStateDidChange:",
                         me.get());
            delegate->recoveryManagerActiveStateDidChange(me, true);
            KQLogDefault(vx_daemon_log(), "VXRecovery: VXRecoveryManager[%p]: recoveryManager:activeStateDidChange: finished",
                         me.get());
        });
    }
    _writeRecoveryDatabaseToPath(path_);
    powerAssertion_ = VXPowerAssertionActivity::activityWithName(kActivityName);
    _createOperations();
    _startRecoveryOperation();
}

void VXRecoveryManager::_createOperations() {
    KQ_ASSERT_ON_QUEUE(queue_);
    operationQueue_ = KQOperationQueue::init(KQQoS::Default);
    // Suspended until the delegate has been told that recovery begins; _startRecoveryOperation
    // releases it.
    operationQueue_->setSuspended(true);
    operationQueue_->setName(kOperationQueueName);
    operationQueue_->setMaxConcurrentOperationCount(kMaxConcurrentSteps);
    std::vector<std::shared_ptr<VXRecoveryStepOperation>> operations;
    // Newest first, undoing in reverse: steps added as A, B, C give operations C, B, A.
    for (auto it = recoverySteps_.rbegin(); it != recoverySteps_.rend(); ++it) {
        KQLogDefault(vx_daemon_log(), "VXRecovery: VXRecoveryManager[%p]: Creating operation for %{public}@", this,
                     (*it)->description());
        operations.push_back(VXRecoveryStepOperation::initWithRecoveryStepAndManagerAndManagementQueue(*it, self(), queue_));
    }
    for (const auto& operation : operations) {
        auto step = operation->step();
        auto dependencies = step->dependencies();
        if (!dependencies) continue;
        std::string names;
        for (const KQClass* cls : *dependencies) names += (names.empty() ? "" : ", ") + cls->name();
        KQLogDefault(vx_daemon_log(), "VXRecovery: VXRecoveryManager[%p]: Adding dependencies {(%{public}@)} for %{public}@",
                     this, names, step->description());
        for (const KQClass* cls : *dependencies) {
            // The search runs over the newest-first list, so of several steps of that class or a
            // subclass the one added last is waited for. A class with no listed step adds no
            // dependency.
            auto first = std::find_if(operations.begin(), operations.end(), [cls](const auto& candidate) {
                return candidate->step()->isKindOfClass(cls);
            });
            if (first != operations.end()) operation->addDependency(*first);
        }
    }
    for (const auto& operation : operations) operationQueue_->addOperation(operation);
}

void VXRecoveryManager::_startRecoveryOperation() {
    KQ_ASSERT_MSG(!operationProcessQueue_->isCurrent(), "%s", "a recovery started from its own process queue");
    auto me = self();
    auto operations = operationQueue_;
    operationProcessQueue_->async([me, operations] {
        // Runs on the process queue, with the management queue free, so the delegate can call the
        // manager from its callback. The operations stay held until that callback returns.
        me->_fireRecoveryManagerDidBeginRecoveryWithDelegate(me->delegate_.lock());
        operations->setSuspended(false);
        operations->waitUntilAllOperationsAreFinished();
        me->_fireRecoveryManagerDidEndRecoveryWithDelegate(me->delegate_.lock());
        me->queue_->async([me] {
            // Back on the management queue, where these fields belong. The requested flag stays
            // set, so the file remains and additions are ignored until
            // setRecoveryRequested(false). The block's own reference keeps the manager alive past
            // the last reset.
            me->powerAssertion_.reset();
            me->recoveryTransaction_.reset();
            me->operationQueue_.reset();
            me->isRecoveryActiveSelf_.reset();
        });
    });
}

void VXRecoveryManager::_fireRecoveryManagerDidBeginRecoveryWithDelegate(
    const std::shared_ptr<VXRecoveryManagerDelegate>& delegate) {
    fireDelegate(delegate, "recoveryManagerDidBeginRecovery:", &VXRecoveryManagerDelegate::recoveryManagerDidBeginRecovery);
}

void VXRecoveryManager::_fireRecoveryManagerDidEndRecoveryWithDelegate(
    const std::shared_ptr<VXRecoveryManagerDelegate>& delegate) {
    fireDelegate(delegate, "recoveryManagerDidEndRecovery:", &VXRecoveryManagerDelegate::recoveryManagerDidEndRecovery);
}

void VXRecoveryManager::fireDelegate(const std::shared_ptr<VXRecoveryManagerDelegate>& delegate, const char* name,
                                     void (VXRecoveryManagerDelegate::*callback)(const std::shared_ptr<VXRecoveryManager>&)) {
    if (!delegate) return;
    auto me = self();
    dispatchSyncToDelegateQueue([&] {
        // The operation's name is part of the format, so the public log keeps it.
        const void* manager = this;
        KQLogDefault(vx_daemon_log(), "VXRecovery: VXRecoveryManager[%p]: calling " + std::string(name), manager);
        ((*delegate).*callback)(me);
        KQLogDefault(vx_daemon_log(), "VXRecovery: VXRecoveryManager[%p]: " + std::string(name) + " finished", manager);
    });
}

void VXRecoveryManager::recover() {
    KQLogDefault(vx_daemon_log(), "VXRecovery: VXRecoveryManager[%p]: recover", this);
    auto me = self();
    queue_->async([me] {
        KQLogDefault(vx_daemon_log(), "%@", me->_description());
        me->recoveryTransaction_ = VXOSTransaction::transactionWithName("recovery");
        KQLogError(vx_daemon_log(), "VXRecovery: VXRecoveryManager[%p]: Setting isRecoveryActive=%s", me.get(), "ACTIVE");
        me->_activate();
    });
}

void VXRecoveryManager::_stayAwake(bool awake) {
    KQ_ASSERT_ON_QUEUE(queue_);
    if (!awake) {
        if (assertionID_ != 0) KQPowerAssertion::release(assertionID_);
        assertionID_ = 0;
        return;
    }
    // At most one assertion is held, and 0 stands for none. If creation fails the ID stays 0, so a
    // later call tries again.
    if (assertionID_ != 0) return;
    KQPowerAssertionID identifier = 0;
    KQPowerAssertion::createWithProperties(
        KQDictionary{{KQPowerAssertionTypeKey, KQPowerAssertionTypeNoIdleSleep},
                     {KQPowerAssertionNameKey, "com.orvane.veskaregistryd.recoverymanager"},
                     {"AssertLevel", int64_t(255)}},
        &identifier);
    assertionID_ = identifier;
    if (assertionID_ == 0) KQLogError(vx_daemon_log(), "VXRecovery: _stayAwake called, power assertion failed");
}

void VXRecoveryManager::_removeStepsMatching(const std::function<bool(const VXRecoveryStep&)>& matches) {
    KQ_ASSERT_ON_QUEUE(queue_);
    // Backwards, so erasing an entry does not shift those still to be visited: with three steps
    // and a match at index 2, the next looked at is still index 1. Each removal is written at
    // once, and taking out the last step of an unrequested manager deletes the file.
    for (size_t i = recoverySteps_.size(); i-- > 0;) {
        if (!matches(*recoverySteps_[i])) continue;
        recoverySteps_.erase(recoverySteps_.begin() + static_cast<long>(i));
        _writeRecoveryDatabaseToPath(path_);
    }
}

void VXRecoveryManager::removeRecoveryStep(const std::shared_ptr<VXRecoveryStep>& step) {
    if (!step) return;
    onQueue<void>([&] {
        // A requested recovery keeps its steps; only markStepAsComplete, which has no such check,
        // may still take them out.
        if (isRecoveryRequested_) return;
        _removeStepsMatching([&](const VXRecoveryStep& listed) { return listed.isEqual(*step); });
    });
}

void VXRecoveryManager::markStepAsComplete(const std::shared_ptr<VXRecoveryStep>& step) {
    if (!step) return;
    onQueue<void>([&] { _removeStepsMatching([&](const VXRecoveryStep& listed) { return listed.isEqual(*step); }); });
}

void VXRecoveryManager::removeRecoveryStepClass(const KQClass* stepClass) {
    if (!stepClass) return;
    onQueue<void>([&] {
        if (isRecoveryRequested_) return;
        _removeStepsMatching([&](const VXRecoveryStep& listed) { return listed.isKindOfClass(stepClass); });
    });
}

std::shared_ptr<VXRecoveryStep> VXRecoveryManager::objectForKeyedSubscript(const KQClass* stepClass) {
    return onQueue<std::shared_ptr<VXRecoveryStep>>([&]() -> std::shared_ptr<VXRecoveryStep> {
        // Searched from the end, so the step added last wins; null when no step is of that class.
        for (auto it = recoverySteps_.rbegin(); it != recoverySteps_.rend(); ++it) {
            if ((*it)->isKindOfClass(stepClass)) return *it;
        }
        return nullptr;
    });
}

std::string VXRecoveryManager::_description() const {
    KQ_ASSERT_ON_QUEUE(queue_);
    std::string text = KQFormat("VXRecoveryManager[%p]: %@\n", this, uuidText(deviceID()));
    // Numbers count down to match the queueing order: three steps are listed as 3, 2, 1, and the
    // last added, number 1, is the first to get an operation.
    size_t number = recoverySteps_.size();
    for (size_t i = 0; i < recoverySteps_.size(); ++i, --number) {
        if (i > 0) text += "\n";
        text += KQFormat("%ld %@", static_cast<long>(number), recoverySteps_[i]->description());
    }
    return text;
}

std::string VXRecoveryManager::description() const {
    KQ_ASSERT_MSG(!queue_->isCurrent(), "%s", "a synchronous recovery-manager call on its own queue");
    std::string text;
    queue_->sync([&] { text = _description(); });
    return text;
}

std::string VXRecoveryManager::recoveryStepsPath() {
    return onQueue<std::string>([this] { return path_; });
}

void VXRecoveryManager::setRecoveryStepsPath(const std::string& path) {
    onQueue<void>([&] {
        if (path == path_) return;
        auto files = KQFileManager::defaultManager();
        // Whenever a file is there, also for a requested manager without
        // steps, so the requested flag moves with the database.
        if (!files->fileExistsAtPath(path_)) {
            path_ = path;
            return;
        }
        KQErrorRef error;
        files->createDirectoryAtPath(parentOf(path), true, KQDictionary{{KQFilePosixPermissions, int64_t(0700)}}, nullptr);
        // Whatever lies at the target could block the move, so it goes first. path_ changes only
        // if the move succeeds; otherwise the manager goes on with the old path.
        files->removeItemAtPath(path);
        if (files->moveItemAtPath(path_, path, &error)) {
            path_ = path;
        } else {
            KQLogError(vx_daemon_log(), "VXRecovery: Failed to move recovery steps: %{public}@ to %{public}@",
                       error ? error->description() : std::string(), path_);
        }
    });
}

void VXRecoveryManager::adoptStatePath(const std::string& statePath, const std::optional<KQUUID>& deviceID) {
    // Only the path changes: unlike setRecoveryStepsPath no file is moved or written, so the list
    // reaches the new path with the next write.
    onQueue<void>([&] { path_ = statePath; });
    if (deviceID) setDeviceID(deviceID);
}

// ---- VXRecoveryStepOperation

std::shared_ptr<VXRecoveryStepOperation> VXRecoveryStepOperation::initWithRecoveryStepAndManagerAndManagementQueue(
    std::shared_ptr<VXRecoveryStep> step, std::shared_ptr<VXRecoveryManager> manager, KQQueueRef queue) {
    auto operation = std::shared_ptr<VXRecoveryStepOperation>(new VXRecoveryStepOperation());
    operation->step_ = std::move(step);
    operation->manager_ = std::move(manager);
    operation->queue_ = std::move(queue);
    return operation;
}

std::shared_ptr<VXRecoveryStep> VXRecoveryStepOperation::step() const {
    // Locked, because main() clears the step on its own thread while stepFinished compares it on
    // the management queue.
    std::lock_guard lock(stepLock_);
    return step_;
}

void VXRecoveryStepOperation::setStep(std::shared_ptr<VXRecoveryStep> step) {
    std::lock_guard lock(stepLock_);
    step_ = std::move(step);
}

template <class... Args>
void VXRecoveryStepOperation::logLine(KQLogLevel level, std::string_view format, const Args&... args) const {
    const std::string tagged = "VXRecovery: %p-%@[%p]: " + std::string(format);
    KQLogWrite(vx_daemon_log(), level, tagged, static_cast<const void*>(manager_.get()), className(),
               static_cast<const void*>(this), args...);
}

// Blocks the operation's thread until the step has reported, finished inside start or run out of
// time. Two timers guard it in turn: one for start itself, then one for the time start asks for.
// Their handlers and stepFinished all run on the management queue, so after the setup here the
// timer and self-reference are touched from one place.
void VXRecoveryStepOperation::main() {
    auto step = this->step();
    if (!step) return;
    auto me = self();
    const std::string name = className();
    // Keeps the operation alive while a report is awaited; its absence later tells the start
    // timer's cancel handler that the report has come.
    retainThyself_ = me;
    auto stepQueue = KQQueue::serial("com.orvane.recoverymanager.step." + name);
    auto semaphore = KQSemaphore::create(0);
    // Written on the step queue; read by the start timer's cancel, which a report from inside start can bring first.
    auto interval = std::make_shared<std::atomic<double>>(0);

    auto startTimer = KQTimerSource::create(queue_, KQClockKind::Uptime, kStartTimeout, 0, 0);
    startTimer->setEventHandler([me, semaphore, step] {
        me->timer_.reset();
        // Lets main() go on although start has not returned. The flag tells the cancel handler,
        // which runs when start returns at last, to do nothing more.
        me->startTimedOut_ = true;
        semaphore->signal();
        me->logLine(KQLogLevel::Error, "step start timed out: %{public}@", step->description());
    });
    startTimer->setCancelHandler([me, semaphore, step, interval, name] {
        if (me->startTimedOut_) {
            // Nothing waits any more: a late answer arms no time-out of its own.
            me->retainThyself_.reset();
            return;
        }
        // A result of 30 arms a second timer of 30 and leaves main() waiting; 0 or less means the
        // step finished inside start. A report that came first has cleared retainThyself_, so no
        // timer is armed even for 30.
        if (interval->load() > 0 && me->retainThyself_) {
            auto timeout = KQTimerSource::create(me->queue_, KQClockKind::Uptime, interval->load(), 0, 0);
            timeout->setEventHandler([me, semaphore, step, name] {
                me->timer_.reset();
                semaphore->signal();
                me->logLine(KQLogLevel::Error, "Timeout on step %{public}@", step->description());
                me->retainThyself_.reset();
                if (step->respondsToTimeoutHandler()) {
                    me->logLine(KQLogLevel::Default, "Executing timeoutHandler for: %{public}@", step->description());
                    // On a queue of its own, so a slow handler does not hold up the management
                    // queue or the next steps.
                    KQQueue::serial("com.orvane.recoverymanager.timeout." + name)->async([step] { step->timeoutHandler(); });
                } else {
                    me->logLine(KQLogLevel::Default, "No timeoutHandler for: %{public}@", step->description());
                }
            });
            // Cancelled only by stepFinished, so this is the normal end of a step that outlasts
            // start.
            timeout->setCancelHandler([me, semaphore, step] {
                me->timer_.reset();
                semaphore->signal();
                me->logLine(KQLogLevel::Default, "step completed after start: %{public}@", step->description());
            });
            timeout->resume();
            me->timer_ = timeout;
        } else {
            me->timer_.reset();
            semaphore->signal();
            me->logLine(KQLogLevel::Default, "step completed in start: %{public}@", step->description());
            me->retainThyself_.reset();
        }
    });

    queue_->async([me, startTimer, stepQueue, step, interval] {
        // The timer is running and stored before start is queued, so even an immediate
        // stepFinished has a timer to cancel.
        startTimer->resume();
        me->timer_ = startTimer;
        stepQueue->async([me, startTimer, step, interval] {
            me->logLine(KQLogLevel::Default, "Calling step: %{public}@", step->description());
            // Stored before the cancel, whose handler reads it. start runs on its own queue, where
            // it may take its time or call the manager synchronously.
            interval->store(step->start(me));
            startTimer->cancel();
        });
    });

    semaphore->wait();
    // The step leaves the list and file however it ended, time-outs included, so it is not tried
    // again after a restart.
    manager_->markStepAsComplete(step);
    if (step->respondsToInvalidate()) {
        logLine(KQLogLevel::Default, "Executing invalidate for: %{public}@", step->description());
        KQQueue::serial("com.orvane.recoverymanager.invalidate." + name)->async([step] { step->invalidate(); });
    }
    // From here on a late stepFinished finds no step to match and is ignored.
    setStep(nullptr);
}

void VXRecoveryStepOperation::stepFinished(const std::shared_ptr<VXRecoveryStep>& step) {
    logLine(KQLogLevel::Default, "step finished called by %@", step ? step->className() : std::string("(null)"));
    auto me = self();
    queue_->async([me, step] {
        if (!step || step != me->step()) return;
        // Cancels whichever timer is current. Clearing the reference in the same block means the
        // start timer's cancel handler, which runs later on this queue, sees the report as
        // received.
        if (me->timer_) me->timer_->cancel();
        me->retainThyself_.reset();
    });
}
