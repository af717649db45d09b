#pragma once

// Greeting requests inside the daemon: the manager takes them from the
// per-client controllers and hands them to the carrier data source, which
// answers the capability questions from the carrier bundle and passes fetches
// and saves to the carrier services controller. The data source's greeting
// cache is the only source of change notices, which travel asynchronously to
// the manager's queue and on to each delegate's own queue.

#include <map>
#include <memory>

#include "platform/dispatch/KQUnfairLock.h"
#include "platform/kits/voicemail/VMGreetingProtocols.h"
#include "platform/kits/voicemail/VMManager.h"
#include "platform/kits/voicemail/VMTelephonyClients.h"
#include "voicemail/Daemon/VMCarrierServicesController.h"

class ZOVCarrierGreetingDataSource : public KQObject, public VMGreetingDataSource {
    KQ_CLASS(ZOVCarrierGreetingDataSource, KQObject)

public:
    // Not available: raises KQInvalidArgumentException.
    static std::shared_ptr<ZOVCarrierGreetingDataSource> init();
    static std::shared_ptr<ZOVCarrierGreetingDataSource> initWithServicesController(
        VMCarrierServicesControllerRef controller);

    bool isGreetingChangeSupportedForAccountUUID(const KQUUID& account) override;
    double maximumGreetingDurationForAccountUUID(const KQUUID& account) override;
    void greetingForAccountUUIDCompletion(const KQUUID& account, FetchCompletion completion) override;
    void setGreetingForAccountUUIDCompletion(const VMVoicemailGreetingRef& greeting, const KQUUID& account,
                                             SaveCompletion completion) override;

    VMVoicemailGreetingRef greetingForUUID(const KQUUID& account);
    void setGreetingForUUID(const VMVoicemailGreetingRef& greeting, const KQUUID& account);
    void notifyDelegateGreetingWillChangeForAccountUUID(const KQUUID& account);
    void notifyDelegateGreetingDidChangeForAccountUUID(const KQUUID& account);

    std::shared_ptr<VMGreetingDataSourceDelegate> delegate();
    void setDelegate(const std::shared_ptr<VMGreetingDataSourceDelegate>& delegate);
    VMOperationQueueRef delegateQueue();
    void setDelegateQueue(const VMOperationQueueRef& queue);
    // A missing callback is a programming error.
    void performAtomicAccessorBlock(const std::function<void()>& block);

    const KQQueueRef& queue() const { return queue_; }
    std::map<KQUUID, VMVoicemailGreetingRef> greetingsByUUID();
    const VMCarrierServicesControllerRef& carrierServicesController() const { return controller_; }
    const std::shared_ptr<VMTelephonyCarrierBundleClient>& telephonyCarrierBundleClient() const { return bundleClient_; }
    const std::shared_ptr<VMTelephonySubscriptionClient>& telephonySubscriptionClient() const {
        return subscriptionClient_;
    }

protected:
    ZOVCarrierGreetingDataSource() = default;

private:
    QTQIPCServiceSubscriptionContextRef subscriptionForAccount(const KQUUID& account) const;
    void notify(const KQUUID& account, bool didChange);

    KQUnfairLock accessorLock_;
    std::weak_ptr<VMGreetingDataSourceDelegate> delegate_;
    std::weak_ptr<VMOperationQueue> delegateQueue_;
    std::map<KQUUID, VMVoicemailGreetingRef> greetingsByUUID_;
    KQQueueRef queue_;
    VMCarrierServicesControllerRef controller_;
    std::shared_ptr<VMTelephonyCarrierBundleClient> bundleClient_;
    std::shared_ptr<VMTelephonySubscriptionClient> subscriptionClient_;
};

class VMGreetingManager : public VMManager {
    KQ_CLASS(VMGreetingManager, VMManager)

protected:
    using VMManager::VMManager;
};

class ZOVGreetingManager : public VMGreetingManager, public VMGreetingDataSourceDelegate {
    KQ_CLASS(ZOVGreetingManager, VMGreetingManager)

public:
    static std::shared_ptr<ZOVGreetingManager> initWithDataSource(std::shared_ptr<ZOVCarrierGreetingDataSource> dataSource);
    void addDelegateQueue(const std::shared_ptr<VMGreetingManagerDelegate>& delegate, KQQueueRef queue);

    bool isGreetingChangeSupportedForAccountUUID(const KQUUID& account);
    double maximumGreetingDurationForAccountUUID(const KQUUID& account);
    void greetingForAccountUUIDCompletion(const KQUUID& account, VMGreetingDataSource::FetchCompletion completion);
    void setGreetingForAccountUUIDCompletion(const VMVoicemailGreetingRef& greeting, const KQUUID& account,
                                             VMGreetingDataSource::SaveCompletion completion);

    void greetingDataSourceGreetingWillChangeForAccountUUID(const std::shared_ptr<VMGreetingDataSource>& dataSource,
                                                            const KQUUID& account) override;
    void greetingDataSourceGreetingDidChangeForAccountUUID(const std::shared_ptr<VMGreetingDataSource>& dataSource,
                                                           const KQUUID& account) override;

    const std::shared_ptr<ZOVCarrierGreetingDataSource>& dataSource() const { return dataSource_; }
    const VMOperationQueueRef& dataSourceDelegateQueue() const { return dataSourceDelegateQueue_; }

protected:
    ZOVGreetingManager() : VMGreetingManager("ZOVGreetingManager") {}

private:
    void fanOut(const std::shared_ptr<VMGreetingDataSource>& dataSource, const KQUUID& account, bool didChange);
    std::shared_ptr<ZOVCarrierGreetingDataSource> dataSource_;
    VMOperationQueueRef dataSourceDelegateQueue_;
};
