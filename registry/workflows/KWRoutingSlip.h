#pragma once

// The registry daemon's saga engine: an ordered list of entries run forward
// one at a time on one serial queue, walked back newest first when a step
// fails or the owner cancels, archived through its owner at every change of
// position or state, and resumed from the archive after a restart.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/archive/KQSecureCoding.h"
#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/dispatch/KQClock.h"
#include "platform/dispatch/KQQueue.h"
#include "registry/workflows/KWTransaction.h"

class KQProgress;
class KWRoutingSlip;
class KWRoutingSlipEntry;
class VXDevice;
class VXOSTransaction;

enum class KWRoutingSlipState : uint64_t {
    NotStarted = 0,  // built, never resumed
    InProcess = 1,   // walking forward or back
    Completed = 2,   // the walk ended, successfully or after rolling back
};

// "NotStarted", "InProcess", "Completed"; "unknown" for anything else.
std::string KWRoutingSlipStateDescription(KWRoutingSlipState state);

inline constexpr const char* KWRoutingSlipErrorDomain = "com.orvane.veskaregistry.kw.KWRoutingSlip";
// The owner cancelled the progress; recorded on the entry that had just succeeded.
inline constexpr int64_t KWRoutingSlipErrorCancelled = 1;
// The entry's transaction class is not known here (an archive from another build).
inline constexpr int64_t KWRoutingSlipErrorNoTransaction = 2;

class KWRoutingSlipDelegate {
public:
    virtual ~KWRoutingSlipDelegate() = default;
    // Synchronous, on the slip's queue: archive the slip now.
    virtual void routingSlipRequestsArchiving(const std::shared_ptr<KWRoutingSlip>& slip) = 0;
    virtual void routingSlipEntryDidCompleteTransaction(const std::shared_ptr<KWRoutingSlip>& slip,
                                                        const std::shared_ptr<KWRoutingSlipEntry>& entry) = 0;
    virtual void routingSlipEntryDidCompleteRollback(const std::shared_ptr<KWRoutingSlip>& slip,
                                                     const std::shared_ptr<KWRoutingSlipEntry>& entry) = 0;
};

class KWStaticServiceRegistry : public KQObject, public KWServiceRegistry {
    KQ_CLASS(KWStaticServiceRegistry, KQObject)

public:
    using Services = std::map<std::string, std::shared_ptr<KQObject>, std::less<>>;

    static std::shared_ptr<KWStaticServiceRegistry> init();
    std::shared_ptr<KQObject> serviceForName(std::string_view name) const override;
    // Registers or replaces; nullptr leaves the name unregistered.
    void addServiceForName(std::shared_ptr<KQObject> service, std::string_view name);
    const Services& services() const { return services_; }
    void setServices(Services services) { services_ = std::move(services); }

protected:
    KWStaticServiceRegistry() = default;

private:
    Services services_;
};

class KWRoutingSlip : public KQObject, public KWTransactionDelegate, public KQSecureCoding {
    KQ_CLASS(KWRoutingSlip, KQObject)

public:
    using Entries = std::vector<std::shared_ptr<KWRoutingSlipEntry>>;
    using EntryMap = std::map<std::string, std::shared_ptr<KWRoutingSlipEntry>, std::less<>>;

    // State NotStarted, index 0; every entry (and its operands) points back here.
    static std::shared_ptr<KWRoutingSlip> initWithRoutingSlipEntries(Entries entries);
    // Raises KQInvalidUnarchiveOperationException on a damaged archive (an
    // index outside the entries, an unknown state), so it yields no slip.
    static std::shared_ptr<KWRoutingSlip> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;
    static bool supportsSecureCoding() { return true; }

    // Iterating a slip iterates its entries in order.
    Entries::const_iterator begin() const { return entries_.begin(); }
    Entries::const_iterator end() const { return entries_.end(); }

    // Time measurement of the running transaction or rollback.
    void startMeasuringTimeWithRequestType(std::string requestType);
    void submitTimeMeasurementWithDeviceReturnCode(const std::shared_ptr<const VXDevice>& device, uint32_t returnCode);
    uint64_t abs_to_nanos(uint64_t ticks) const;
    double abs_to_seconds(uint64_t ticks) const;

    // Starts or resumes the run (owner's queue).
    void resumeWithServiceRegistry(std::shared_ptr<KWServiceRegistry> registry);
    void resume();
    // On the slip's queue, from the running transaction.
    void transactionDidComplete(const std::shared_ptr<KWTransaction>& transaction) override;

    // The entry at the index; nullptr when the index is outside the entries.
    std::shared_ptr<KWRoutingSlipEntry> currentEntry() const;
    // The transaction now running; nullptr between transactions.
    const std::shared_ptr<KWTransaction>& transaction() const { return transaction_; }

    void setTransactionIndex(int64_t index);
    bool incrementCurrentTransactionIndex();
    bool decrementCurrentTransactionIndex();
    bool updateCurrentTransactionIndex();

    // Sends routingSlipRequestsArchiving to the delegate, synchronously.
    void persist();
    void setState(KWRoutingSlipState state);
    void printDescription() const;
    std::shared_ptr<KWRoutingSlipEntry> objectForKeyedSubscript(std::string_view entryName) const;

    const Entries& entries() const { return entries_; }
    const EntryMap& entryMap() const { return entryMap_; }
    const std::shared_ptr<KWServiceRegistry>& serviceRegistry() const { return serviceRegistry_; }
    void setServiceRegistry(std::shared_ptr<KWServiceRegistry> registry) { serviceRegistry_ = std::move(registry); }
    bool progressUpdatedForRollback() const { return progressUpdatedForRollback_; }
    void setProgressUpdatedForRollback(bool updated) { progressUpdatedForRollback_ = updated; }
    const std::string& requestType() const { return requestType_; }
    void setRequestType(std::string requestType) { requestType_ = std::move(requestType); }
    KQTimebase timebaseInfo() const { return timebaseInfo_; }
    void setTimebaseInfo(KQTimebase timebase) { timebaseInfo_ = timebase; }
    double startTime() const { return startTime_; }
    void setStartTime(double startTime) { startTime_ = startTime; }
    bool submitted() const { return submitted_; }
    void setSubmitted(bool submitted) { submitted_ = submitted; }
    const std::shared_ptr<VXOSTransaction>& osTransaction() const { return osTransaction_; }
    void setOsTransaction(std::shared_ptr<VXOSTransaction> transaction) { osTransaction_ = std::move(transaction); }
    // Entry index to every transaction object made in this process.
    const std::map<int64_t, std::shared_ptr<KWTransaction>>& transactionReferences() const {
        return transactionReferences_;
    }
    std::shared_ptr<KWRoutingSlipDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<KWRoutingSlipDelegate> delegate) { delegate_ = std::move(delegate); }
    int64_t transactionIndex() const { return transactionIndex_; }
    bool didFail() const { return didFail_; }
    void setDidFail(bool didFail) { didFail_ = didFail; }
    KWRoutingSlipState state() const { return state_; }
    // Optional; without one every progress update is skipped.
    const std::shared_ptr<KQProgress>& progress() const { return progress_; }
    void setProgress(std::shared_ptr<KQProgress> progress) { progress_ = std::move(progress); }
    const KQQueueRef& queue() const { return queue_; }
    void setQueue(KQQueueRef queue) { queue_ = std::move(queue); }

protected:
    KWRoutingSlip() = default;

private:
    std::shared_ptr<KWRoutingSlip> self();
    // The running transaction, else the one that ran this index before,
    // else a new one (with the slip as its delegate).
    std::shared_ptr<KWTransaction> takeTransaction();
    void beginCurrentEntry(bool checkCanRollback);
    // Steps after a transaction (or a missing one) ended.
    void completeCurrentEntry();
    void completeSlip();

    Entries entries_;
    EntryMap entryMap_;
    std::shared_ptr<KWTransaction> transaction_;
    std::shared_ptr<KWServiceRegistry> serviceRegistry_;
    bool progressUpdatedForRollback_ = false;
    std::string requestType_;
    KQTimebase timebaseInfo_{0, 0};
    double startTime_ = 0;
    bool submitted_ = false;
    std::shared_ptr<VXOSTransaction> osTransaction_;
    std::map<int64_t, std::shared_ptr<KWTransaction>> transactionReferences_;
    std::weak_ptr<KWRoutingSlipDelegate> delegate_;
    int64_t transactionIndex_ = 0;
    bool didFail_ = false;
    KWRoutingSlipState state_ = KWRoutingSlipState::NotStarted;
    std::shared_ptr<KQProgress> progress_;
    KQQueueRef queue_;
    // An entry without a transaction is completing; counts as running.
    bool completingWithoutTransaction_ = false;
};
