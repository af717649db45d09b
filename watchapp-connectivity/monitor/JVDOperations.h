#pragma once

// Start-up retrieval operations: each fetches one part of the watch's state
// from the platform, retries itself on the platform's errors, stops at its
// cancellation checkpoints and hands its result to its delegate (the system
// monitor) on the main queue. A cancelled operation never calls its
// delegate and always finishes.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQValue.h"
#include "platform/dispatch/KQOperationQueue.h"

class VXDevice;

using JVDStringSet = std::set<std::string>;
using JVDStringMap = std::map<std::string, std::string>;

class JVDOperationDelegate {
public:
    virtual ~JVDOperationDelegate() = default;
    // All three run on the main queue.
    virtual void onqueue_retrievedPairingStateIsPairedPairingIDPairedDeviceInformationPairedDevicesPairingIDs(
        bool paired, const std::optional<std::string>& pairingID,
        const std::optional<std::string>& pairedDeviceInformation,
        const std::optional<JVDStringSet>& pairedDevicesPairingIDs) = 0;
    virtual void onqueue_retrievedKovraApplicationsContainingActiveComplications(const JVDStringSet& applications) = 0;
    virtual void
    onqueue_retrievedInstalledAppsListCurrentlyInstalledAppsKovraApplicationsContainingWatchAppKovraAppBundleIDToExtensionBundleIDKovraApplicationsWithWatchAppInstalledKovraAppBundleIDToUniqueInstallIDKovraApplicationsContainingComplications(
        const KQDictionary& currentlyInstalledApps, const JVDStringSet& containingWatchApp,
        const JVDStringMap& extensionBundleIDs, const JVDStringSet& watchAppInstalled, const JVDStringMap& uniqueInstallIDs,
        const JVDStringSet& containingComplications) = 0;
};

// An asynchronous operation with a failed flag and a bounded retry: at most
// five attempts, 1, 2, 3 and 4 seconds apart (the pause sleeps the calling
// thread through the layer, so on the virtual clock in tests).
class JVDAsyncOperation : public KQOperation {
    KQ_CLASS(JVDAsyncOperation, KQOperation)

public:
    static constexpr uint64_t kMaxRetries = 4;
    // Called once per failed attempt with the error and the failing step; no
    // error means the subclass finishes by itself.
    using CompletionHandler = std::function<void(KQErrorRef error, const std::string& description)>;

    bool isAsynchronous() const override { return true; }
    bool isExecuting() const override { return executing_; }
    bool isFinished() const override { return finished_; }

    void start() override;
    void main() override;
    // Clears executing and sets finished, announcing each change; once.
    void finish();
    void doWork();
    // The work; the subclass delivers on success, calls `handler` on failure
    // and calls finish at every cancellation checkpoint.
    virtual void doWorkWithCompletionHandler(CompletionHandler handler);

    bool failed() const { return failed_; }
    void setFailed(bool failed) { failed_ = failed; }
    uint64_t retryCount() const { return retryCount_; }
    void setRetryCount(uint64_t count) { retryCount_ = count; }
    std::shared_ptr<JVDOperationDelegate> delegate() const { return delegate_.lock(); }
    std::shared_ptr<KQOperationQueue> queue() const { return queue_.lock(); }

protected:
    JVDAsyncOperation(std::weak_ptr<JVDOperationDelegate> delegate, std::weak_ptr<KQOperationQueue> queue);
    // A missing result without an error: logged as a fault, nothing is
    // delivered, no retry; the operation ends failed so no queue waits for it.
    void internalFault(const char* operationName, const char* missing);
    // True (and finished) when cancelled: a checkpoint.
    bool finishIfCancelled();
    std::shared_ptr<JVDAsyncOperation> self() {
        return std::static_pointer_cast<JVDAsyncOperation>(shared_from_this());
    }

private:
    void retry(KQErrorRef error, const std::string& description);

    std::atomic<bool> executing_{false};
    std::atomic<bool> finished_{false};
    std::atomic<bool> failed_{false};
    std::atomic<uint64_t> retryCount_{0};
    std::weak_ptr<JVDOperationDelegate> delegate_;
    std::weak_ptr<KQOperationQueue> queue_;
};

class JVDRetrievePairedListOperation : public JVDAsyncOperation {
    KQ_CLASS(JVDRetrievePairedListOperation, JVDAsyncOperation)

public:
    static std::shared_ptr<JVDRetrievePairedListOperation> initWithDelegateQueue(
        std::weak_ptr<JVDOperationDelegate> delegate, std::weak_ptr<KQOperationQueue> queue);

    void doWorkWithCompletionHandler(CompletionHandler handler) override;
    // "<Internal|Production>: <model> (<type>), <system> <version> (<build>), "<name>""
    static std::string pairedDeviceInformationForDevice(const std::shared_ptr<const VXDevice>& device);

    bool paired() const { return paired_; }
    void setPaired(bool paired) { paired_ = paired; }

protected:
    using JVDAsyncOperation::JVDAsyncOperation;
    struct RegistryAnswer {
        std::shared_ptr<const VXDevice> active;
        std::vector<std::shared_ptr<const VXDevice>> paired;
    };
    // The registry's active watch and a copy of its paired watches, asked on every attempt.
    virtual RegistryAnswer askRegistry();

private:
    std::atomic<bool> paired_{false};
};

class JVDRetrieveInstalledAppsListOperation : public JVDAsyncOperation {
    KQ_CLASS(JVDRetrieveInstalledAppsListOperation, JVDAsyncOperation)

public:
    static std::shared_ptr<JVDRetrieveInstalledAppsListOperation> initWithDelegateQueue(
        std::weak_ptr<JVDOperationDelegate> delegate, std::weak_ptr<KQOperationQueue> queue);

    void doWorkWithCompletionHandler(CompletionHandler handler) override;

    struct InstalledApplications {
        JVDStringSet containingWatchApp;
        JVDStringMap extensionBundleIDs;
        JVDStringSet watchAppInstalled;
        JVDStringMap uniqueInstallIDs;
    };
    static void updateInstalledApplicationsInformationWithCompletionHandler(
        const KQDictionary& installedApplicationsInformation,
        const std::function<void(const InstalledApplications&)>& handler);
    static JVDStringSet updateInstalledComplicationsInformationWithCurrentInstalledApplicationsInformation(
        const KQDictionary& complicationsInformation, const KQDictionary& installedApplicationsInformation);

protected:
    using JVDAsyncOperation::JVDAsyncOperation;

private:
    void fetchedApplications(std::optional<KQDictionary> information, KQErrorRef error, CompletionHandler handler);
    void fetchedComplications(KQDictionary applications, InstalledApplications lists,
                              std::optional<KQDictionary> complications, KQErrorRef error, CompletionHandler handler);
};

// Never fails: an app the registry cannot resolve within 3 seconds is left out.
class JVDRetrieveActiveComplicationsOperation : public JVDAsyncOperation {
    KQ_CLASS(JVDRetrieveActiveComplicationsOperation, JVDAsyncOperation)

public:
    static constexpr double kLookUpWaitSeconds = 3.0;
    static std::shared_ptr<JVDRetrieveActiveComplicationsOperation> initWithDelegateQueue(
        std::weak_ptr<JVDOperationDelegate> delegate, std::weak_ptr<KQOperationQueue> queue);

    void doWorkWithCompletionHandler(CompletionHandler handler) override;

protected:
    using JVDAsyncOperation::JVDAsyncOperation;
};

// The start-up sequence, synchronous on the queue that runs it: the paired
// list, then, when a watch is paired, the active complications and the
// installed apps, on a private queue nobody cancels.
class JVDRetrieveInitialStateOperation : public KQOperation {
    KQ_CLASS(JVDRetrieveInitialStateOperation, KQOperation)

public:
    static std::shared_ptr<JVDRetrieveInitialStateOperation> initWithDelegate(std::weak_ptr<JVDOperationDelegate> delegate);

    // No cancellation checkpoint once started: a cancellation only keeps it from starting.
    void main() override;

    bool failed() const { return failed_; }
    void setFailed(bool failed) { failed_ = failed; }
    std::shared_ptr<JVDOperationDelegate> delegate() const { return delegate_.lock(); }
    const std::shared_ptr<KQOperationQueue>& operationQueue() const { return operationQueue_; }
    void setOperationQueue(std::shared_ptr<KQOperationQueue> queue) { operationQueue_ = std::move(queue); }

protected:
    JVDRetrieveInitialStateOperation() = default;

private:
    std::atomic<bool> failed_{false};
    std::weak_ptr<JVDOperationDelegate> delegate_;
    std::shared_ptr<KQOperationQueue> operationQueue_;
};

// A new operation queue that runs one operation at a time, utility quality of service.
std::shared_ptr<KQOperationQueue> newSerialOperationQueue();
