#pragma once

// The daemon's voicemail accounts, one per subscription whose carrier offers
// visual voicemail: built from the subscriptions, the carrier's parameter
// file of each account and the carrier's voicemail-state notices; the manager
// fans every real change out to its delegates on their own queues.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dispatch/KQUnfairLock.h"
#include "platform/kits/voicemail/VMAccountProtocols.h"
#include "platform/kits/voicemail/VMManager.h"
#include "platform/kits/voicemail/VMMutableAccount.h"
#include "platform/kits/voicemail/VMTelephonyClients.h"
#include "platform/kits/voicemail/VVService.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/telephony/QTVoicemailInfo.h"
#include "voicemail/Daemon/VMCarrierServicesController.h"

inline constexpr const auto& kZOVAccountParametersFileName = kVVAccountParametersFileName;
// Largest parameter file read.
inline constexpr size_t kZOVAccountParametersMaximumBytes = kVVAccountParametersMaximumBytes;

// The carrier notice an info carries; none without a name.
std::optional<QTVoicemailNotification> vmaild_notification(const QTVoicemailInfoType& info);

class ZOVCarrierAccountDataSource : public KQObject,
                                    public VMAccountDataSource,
                                    public VMTelephonySubscriptionClientDelegate,
                                    public QTCarrierTelephonyClientDelegate {
    KQ_CLASS(ZOVCarrierAccountDataSource, KQObject)

public:
    // Not available: raises KQInvalidArgumentException.
    static std::shared_ptr<ZOVCarrierAccountDataSource> init();
    static std::shared_ptr<ZOVCarrierAccountDataSource> initWithServicesController(
        VMCarrierServicesControllerRef controller);
    ~ZOVCarrierAccountDataSource() override;

    std::vector<VMMutableAccountRef> accounts();
    void setAccounts(const std::vector<VMMutableAccountRef>& accounts);
    void setAccountForUUID(const VMMutableAccountRef& account, const KQUUID& uuid);
    std::shared_ptr<VMAccountDataSourceDelegate> delegate();
    void setDelegate(const std::shared_ptr<VMAccountDataSourceDelegate>& delegate);
    VMOperationQueueRef delegateQueue();
    void setDelegateQueue(const VMOperationQueueRef& queue);
    void performAtomicAccessorBlock(const std::function<void()>& block);
    void notifyDelegateAccountsDidChange();

    void updateAccounts();
    // The state and login a carrier parameter file (or its change notice) gives the account.
    static void updateAccountWithDictionary(VMMutableAccount& account, const KQDictionary& parameters);
    static std::string accountFileURLForUUID(const KQUUID& uuid);

    bool isPasscodeChangeSupportedForAccountUUID(const KQUUID& account);
    int64_t minimumPasscodeLengthForAccountUUID(const KQUUID& account);
    int64_t maximumPasscodeLengthForAccountUUID(const KQUUID& account);
    void setPasscodeForAccountUUIDCompletion(const std::string& passcode, const KQUUID& account,
                                             VVService::PasscodeCompletion completion);

    void subscriptionsChangedForTelephonyClient(const std::shared_ptr<VMTelephonySubscriptionClient>& client) override;
    void voicemailInfoAvailableNotificationVoicemailInfo(const QTQIPCServiceSubscriptionContextRef& context,
                                                         const KQDictionary& info) override;
    void handleVMCarrierIMAPParametersChangedNotification(const KQNotification& notification);

    const KQQueueRef& queue() const { return queue_; }
    const VMCarrierServicesControllerRef& carrierServicesController() const { return controller_; }
    const std::shared_ptr<VMTelephonyCarrierBundleClient>& telephonyCarrierBundleClient() const { return bundleClient_; }
    const std::shared_ptr<VMTelephonySubscriptionClient>& telephonySubscriptionClient() const {
        return subscriptionClient_;
    }
    const QTCarrierTelephonyClientRef& telephonyVoicemailClient() const { return voicemailClient_; }

protected:
    ZOVCarrierAccountDataSource() = default;

private:
    VMMutableAccountRef freshAccount(const QTQIPCServiceSubscriptionContextRef& subscription, const KQUUID& uuid) const;
    void notifyLocked();

    KQUnfairLock accessorLock_;
    std::vector<VMMutableAccountRef> accounts_;
    std::weak_ptr<VMAccountDataSourceDelegate> delegate_;
    std::weak_ptr<VMOperationQueue> delegateQueue_;
    KQQueueRef queue_;
    VMCarrierServicesControllerRef controller_;
    std::shared_ptr<VMTelephonyCarrierBundleClient> bundleClient_;
    std::shared_ptr<VMTelephonySubscriptionClient> subscriptionClient_;
    QTCarrierTelephonyClientRef voicemailClient_;
    KQObserverToken parametersObserver_;
};

class ZOVAccountManager : public VMManager, public VMAccountDataSourceDelegate {
    KQ_CLASS(ZOVAccountManager, VMManager)

public:
    static std::shared_ptr<ZOVAccountManager> initWithDataSource(std::shared_ptr<ZOVCarrierAccountDataSource> dataSource);
    void addDelegateQueue(const std::shared_ptr<VMAccountManagerDelegate>& delegate, KQQueueRef queue);

    std::vector<VMMutableAccountRef> accounts();
    bool isPasscodeChangeSupportedForAccountUUID(const KQUUID& account);
    int64_t minimumPasscodeLengthForAccountUUID(const KQUUID& account);
    int64_t maximumPasscodeLengthForAccountUUID(const KQUUID& account);
    void setPasscodeForAccountUUIDCompletion(const std::string& passcode, const KQUUID& account,
                                             VVService::PasscodeCompletion completion);

    void accountsDidChangeForAccountDataSource(const std::shared_ptr<VMAccountDataSource>& dataSource) override;

    const std::shared_ptr<ZOVCarrierAccountDataSource>& dataSource() const { return dataSource_; }
    const VMOperationQueueRef& dataSourceDelegateQueue() const { return dataSourceDelegateQueue_; }

protected:
    ZOVAccountManager() : VMManager("ZOVAccountManager") {}

private:
    std::shared_ptr<ZOVCarrierAccountDataSource> dataSource_;
    VMOperationQueueRef dataSourceDelegateQueue_;
};
