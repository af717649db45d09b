#pragma once

// The per-watch list of recovery steps, its database (one keyed archive per
// watch) and the run of a recovery: at most five steps at once, each after
// the steps it depends on, every finished step leaving the database at once.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/archive/KQSecureCoding.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/core/KQValue.h"
#include "platform/dispatch/KQOperationQueue.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQTimerSource.h"
#include "platform/launch/KQPowerAssertion.h"
#include "platform/log/KQLog.h"
#include "registry/statemachine/VXRecoveryStep.h"
#include "registry/statemachine/VXStateMachineDelegate.h"
#include "registry/store/VXDataFileObjects.h"
#include "registry/workflows/KWSagaServices.h"

class VXOSTransaction;
class VXPowerAssertionActivity;
class VXRecoveryManager;

// The owner (the daemon controller). Every operation is optional.
class VXRecoveryManagerDelegate {
public:
    virtual ~VXRecoveryManagerDelegate() = default;
    virtual void recoveryManagerDidBeginRecovery(const std::shared_ptr<VXRecoveryManager>& manager) { (void)manager; }
    virtual void recoveryManagerDidEndRecovery(const std::shared_ptr<VXRecoveryManager>& manager) { (void)manager; }
    virtual void recoveryManagerActiveStateDidChange(const std::shared_ptr<VXRecoveryManager>& manager, bool active) {
        (void)manager;
        (void)active;
    }
};

class VXRecoveryManager : public KQObject,
                          public KQSecureCoding,
                          public VXRecoveryRequesting,
                          public VXMigratableRecoveryManager,
                          public KWSagaMigratingRecoveryManager {
    KQ_CLASS(VXRecoveryManager, KQObject)

public:
    static constexpr const char* kQueueLabel = "com.orvane.veskaregistry.recoverymanager";
    static constexpr const char* kOperationProcessQueueLabel = "com.orvane.veskaregistry.recoverymanager.operationprocess";
    static constexpr const char* kOperationQueueName = "com.orvane.veskaregistry.recoveryoperationqueue";
    static constexpr long kMaxConcurrentSteps = 5;
    static constexpr const char* kActivityName = "recoveryManager";

    // The class names the database may hold besides the array.
    static const std::vector<std::string>& stepClassNames();

    static std::shared_ptr<VXRecoveryManager> init();
    static std::shared_ptr<VXRecoveryManager> initWithPath(const std::string& path);
    static std::shared_ptr<VXRecoveryManager> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;
    // The database at `path`, or a fresh manager for it when there is none
    // or it cannot be decoded. A given pairing ID replaces the stored one.
    static std::shared_ptr<VXRecoveryManager> getManagerWithStatePathDeviceIDForReasons(
        const std::string& path, const std::optional<KQUUID>& deviceID, const std::string& reasons);
    ~VXRecoveryManager() override;

    void setDeviceID(const std::optional<KQUUID>& deviceID);
    std::optional<KQUUID> deviceID() const;

    // Synchronous operations wait on the manager's queue: never call them on it.
    bool shouldMigrateRecoveryManagerQS() override;
    void migrateRecoveryManagerQSWithBTUUID(const KQUUID& bluetoothUUID) override;
    void migrateWithParameters(const KQDictionary& parameters) override;
    void addRecoveryStep(const std::shared_ptr<VXRecoveryStep>& step) override;
    bool containsSteps();
    bool writeRecoveryDatabase();
    bool writeRecoveryDatabaseToPath(const std::string& path);
    bool isRecoveryRequested();
    void setRecoveryRequested(bool requested) override;  // asynchronous
    bool isRecoveryActive();
    void setRecoveryActive(bool active);  // asynchronous
    void recover();                       // asynchronous
    void removeRecoveryStep(const std::shared_ptr<VXRecoveryStep>& step);
    void markStepAsComplete(const std::shared_ptr<VXRecoveryStep>& step);
    void removeRecoveryStepClass(const KQClass* stepClass);
    std::shared_ptr<VXRecoveryStep> objectForKeyedSubscript(const KQClass* stepClass);
    std::string description() const override;
    std::string recoveryStepsPath();
    void setRecoveryStepsPath(const std::string& path) override;
    void adoptStatePath(const std::string& statePath, const std::optional<KQUUID>& deviceID) override;
    // Snapshot of the list, oldest first.
    std::vector<std::shared_ptr<VXRecoveryStep>> recoverySteps();

    void dispatchSyncToDelegateQueue(const std::function<void()>& callback);
    void setDelegate(const std::shared_ptr<VXRecoveryManagerDelegate>& delegate);  // asynchronous
    std::shared_ptr<VXRecoveryManagerDelegate> delegate() const;

    // Queue side.
    bool _writeRecoveryDatabaseToPath(const std::string& path);
    void _createOperations();
    void _startRecoveryOperation();
    void _fireRecoveryManagerDidBeginRecoveryWithDelegate(const std::shared_ptr<VXRecoveryManagerDelegate>& delegate);
    void _fireRecoveryManagerDidEndRecoveryWithDelegate(const std::shared_ptr<VXRecoveryManagerDelegate>& delegate);
    void _stayAwake(bool awake);
    std::string _description() const;

    // Plain accessors, not on the queue: set the delegate queue before the delegate.
    KQQueueRef delegateQueue() const { return delegateQueue_; }
    void setDelegateQueue(KQQueueRef queue) { delegateQueue_ = std::move(queue); }
    const std::string& path() const { return path_; }
    void setPath(std::string path) { path_ = std::move(path); }
    using CompletionBlocks = std::vector<std::function<void()>>;
    const CompletionBlocks& recoveryCompletionBlocks() const { return recoveryCompletionBlocks_; }
    void setRecoveryCompletionBlocks(CompletionBlocks blocks) { recoveryCompletionBlocks_ = std::move(blocks); }
    std::shared_ptr<VXOSTransaction> recoveryTransaction() const { return recoveryTransaction_; }
    void setRecoveryTransaction(std::shared_ptr<VXOSTransaction> t) { recoveryTransaction_ = std::move(t); }

    const KQQueueRef& queue() const { return queue_; }
    const KQQueueRef& operationProcessQueue() const { return operationProcessQueue_; }
    KQPowerAssertionID assertionID() const { return assertionID_; }
    static bool supportsSecureCoding() { return true; }

protected:
    VXRecoveryManager();

private:
    std::shared_ptr<VXRecoveryManager> self() { return std::static_pointer_cast<VXRecoveryManager>(shared_from_this()); }
    void assertNotOnQueue() const;
    template <class T>
    T onQueue(const std::function<T()>& work);
    void _activate();
    // Calls one delegate operation on the delegate queue, waiting for it, between its two log lines.
    void fireDelegate(const std::shared_ptr<VXRecoveryManagerDelegate>& delegate, const char* name,
                      void (VXRecoveryManagerDelegate::*callback)(const std::shared_ptr<VXRecoveryManager>&));
    // Removes the matches, newest first, writing after each removal.
    void _removeStepsMatching(const std::function<bool(const VXRecoveryStep&)>& matches);

    const KQQueueRef queue_;
    const KQQueueRef operationProcessQueue_;
    KQQueueRef delegateQueue_;
    KQPowerAssertionID assertionID_ = 0;
    std::vector<std::shared_ptr<VXRecoveryStep>> recoverySteps_;
    std::shared_ptr<KQOperationQueue> operationQueue_;
    std::optional<KQData> lastWriteHash_;
    std::optional<std::string> lastWritePath_;
    std::shared_ptr<VXPowerAssertionActivity> powerAssertion_;
    std::shared_ptr<VXRecoveryManager> isRecoveryActiveSelf_;
    bool isRecoveryRequested_ = false;
    std::weak_ptr<VXRecoveryManagerDelegate> delegate_;
    mutable std::mutex deviceIDLock_;  // deviceID is set off the queue
    std::optional<KQUUID> deviceID_;
    std::string path_;
    CompletionBlocks recoveryCompletionBlocks_;
    std::shared_ptr<VXOSTransaction> recoveryTransaction_;
};

// Runs one step inside a recovery (see VXRecoveryManager.cpp for the timers).
class VXRecoveryStepOperation : public KQOperation, public VXRecoveryManagerStepDelegate {
    KQ_CLASS(VXRecoveryStepOperation, KQOperation)

public:
    // How long start() may take before the run stops waiting for it.
    static constexpr double kStartTimeout = 20;

    static std::shared_ptr<VXRecoveryStepOperation> initWithRecoveryStepAndManagerAndManagementQueue(
        std::shared_ptr<VXRecoveryStep> step, std::shared_ptr<VXRecoveryManager> manager, KQQueueRef queue);

    void main() override;
    void stepFinished(const std::shared_ptr<VXRecoveryStep>& step) override;

    std::shared_ptr<VXRecoveryStep> step() const;
    void setStep(std::shared_ptr<VXRecoveryStep> step);

protected:
    VXRecoveryStepOperation() = default;

private:
    std::shared_ptr<VXRecoveryStepOperation> self() {
        return std::static_pointer_cast<VXRecoveryStepOperation>(shared_from_this());
    }
    // Logs `format` behind "VXRecovery: <manager>-<class>[<operation>]: ", the tag being part of the format.
    template <class... Args>
    void logLine(KQLogLevel level, std::string_view format, const Args&... args) const;

    KQQueueRef queue_;
    std::shared_ptr<VXRecoveryManager> manager_;
    mutable std::mutex stepLock_;  // step is cleared on the worker, compared on the queue
    std::shared_ptr<VXRecoveryStep> step_;
    // On the management queue only.
    KQTimerSourceRef timer_;
    std::shared_ptr<VXRecoveryStepOperation> retainThyself_;
    bool startTimedOut_ = false;
};
