#pragma once

// The agent's remote administration of the watch's secure element: it holds
// the watch's payment web service and target device, keeps the retired
// ".remoteadmin" device-link service, hands what the watch reports about
// transactions, applet states and balances to its delegate, forwards the
// agent's requests to the target device and sends the payment option
// defaults once the phone is unlocked.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQValue.h"
#include "platform/devicelink/QLXService.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/passes/QAFCompanionTargetDevices.h"
#include "platform/kits/passes/QKPaymentWebService.h"
#include "platform/kits/passes/QKSecureElementConsistencyChecker.h"
#include "pass-agent/remoteadmin/QAFRemoteAdminTasks.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/prefs/QEJDomainAccessor.h"

class QAWCompanionPaymentPassDatabase;

inline constexpr const char* QAFRemoteAdminQueueLabel = "com.orvane.QAFCompanionAgent.RemoteAdminQueue";
inline constexpr const char* QAFSecureElementAppletsQueueLabel = "SecureElementAppletsQueue";
inline constexpr const char* QAFRemoteAdminConnServiceName = "com.orvane.private.meltra.ledgra.remoteadmin";
inline constexpr uint16_t QAFRemoteAdminPerformRequestType = 1;
inline constexpr uint16_t QAFRemoteAdminAvailabilityRequestType = 2;
// YES while payment option defaults wait for the phone to be unlocked.
inline constexpr const char* QAFNeedsPaymentOptionsDefault = "NeedsPaymentOptionsDefault";
// Phone-side setting (seconds, in QAFDefaultsDomain): how long TSM
// synchronisation and card deletion wait for the watch; 300 when unset.
inline constexpr const char* QAFTargetDeviceWaitTimeoutKey = "RemoteAdminTargetDeviceWaitTimeout";
inline constexpr double QAFDefaultTargetDeviceWaitTimeout = 300;
// Scheduled work: the client name (kept as the stored tasks spell it) and task identifiers.
inline constexpr const char* QAFRemoteAdminTaskClientName = "QAFRmoteAdminConnectionServiceAgent";
inline constexpr const char* QAFConsistencyCheckTaskIdentifier = "ConsistencyCheck";
inline constexpr const char* QAFBrennockReregisterTaskIdentifier = "BrennockReregister";
inline constexpr const char* QAFMigrationReregisterTaskIdentifier = "MigrationReregister";
// YES once the one-time re-registration is done or not needed (QAFDefaultsDomain).
inline constexpr const char* QAFPerformedBrennockRegistrationIfNeededKey = "PerformedBrennockRegistrationIfNeeded";
// The watch's background URL session.
inline constexpr const char* QAFBackgroundSessionIdentifier = "com.orvane.QAFCompanionAgent";
// The credential type transactions from the watch are saved with.
inline constexpr int64_t QAFWatchTransactionPaymentCredentialType = 103;

// The companion agent: what arrives for the watch's payment passes.
class QAFRemoteAdminConnectionServiceAgentDelegate {
public:
    virtual ~QAFRemoteAdminConnectionServiceAgentDelegate() = default;
    virtual void paymentPassWithUniqueIdentifierDidReceiveTransaction(const std::string& uniqueID,
                                                                      const KQDictionary& transaction) = 0;
    virtual void paymentPassWithUniqueIdentifierDidRemoveTransactionWithIdentifier(const std::string& uniqueID,
                                                                                   const std::string& identifier) = 0;
    virtual void paymentPassWithUniqueIdentifierDidUpdateWithTransitAppletState(const std::string& uniqueID,
                                                                                const KQDictionary& state) = 0;
    virtual void paymentPassWithUniqueIdentifierDidUpdateWithBalances(const std::string& uniqueID,
                                                                      const KQArray& balances) = 0;
    virtual void didReceivePaymentSetupRequestForApplicationName(const std::string& name) = 0;
    virtual void didReceiveCheckCompanionPeerPaymentState() = 0;
};

class QAFRemoteAdminConnectionServiceAgent : public KQObject,
                                             public QLXServiceDelegate,
                                             public QAFPaymentWebServiceCompanionTargetDeviceDelegate,
                                             public QKPaymentWebServiceBackgroundDelegate,
                                             public QKSecureElementConsistencyCheckerDelegate {
    KQ_CLASS(QAFRemoteAdminConnectionServiceAgent, KQObject)

public:
    // A nil database is a programming error: the assertion aborts.
    static std::shared_ptr<QAFRemoteAdminConnectionServiceAgent> initWithCompanionPaymentPassDatabase(
        std::shared_ptr<QAWCompanionPaymentPassDatabase> database);
    ~QAFRemoteAdminConnectionServiceAgent() override;

    void setDelegate(std::weak_ptr<QAFRemoteAdminConnectionServiceAgentDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<QAFRemoteAdminConnectionServiceAgentDelegate> delegate() const { return delegate_.lock(); }
    QLXServiceRef remoteAdminService() const { return remoteAdminService_; }
    std::shared_ptr<QKPaymentWebService> webService() const;
    std::shared_ptr<QAFPaymentWebServiceCompanionTargetDevice> targetDevice() const { return targetDevice_; }
    KQQueueRef remoteAdminQueue() const { return remoteAdminQueue_; }
    std::shared_ptr<QAWCompanionPaymentPassDatabase> companionPaymentPassDatabase() const;
    KQQueueRef secureElementAppletsQueue() const { return secureElementAppletsQueue_; }
    int32_t lockStateToken() const { return lockStateToken_; }
    std::shared_ptr<QEJDomainAccessor> domainAccessor() const { return domainAccessor_; }

    // Requests of the agent and its clients.
    void sendWebServiceContextToWatch() override;
    void showPaymentSetupForAppDisplayName(const std::string& name) override;
    void checkCompanionPeerPaymentRegistrationState() override;
    void sendPaymentOptionsDefaultsToWatch() override;
    void handlePaymentOptionsDefaultsChanged();
    void retrieveTransactionsForPassWithUniqueID(const std::string& uniqueID);
    void handleDeletePaymentTransactionWithIdentifierPassUniqueIdentifier(const std::string& transaction,
                                                                          const std::string& uniqueID);
    void markAllAppletsForDeletionWithCompletion(QAFPaymentWebServiceCompanionTargetDevice::SuccessCompletion completion);
    void handleDeletionForPaymentPassWithUniqueIDCompletion(const std::string& uniqueID, std::function<void(bool)> completion);
    void handlePreferredAIDForPassWithUniqueIDCompletion(const std::string& aid, const std::string& uniqueID,
                                                         std::function<void(bool)> completion);
    void handleCompanionPeerPaymentRegistration();
    void dumpRemoteLogsWithCompletion(std::function<void()> completion);

    // Consistency check: the completion reports whether the check started and ran.
    void performConsistencyCheckWithCompletion(std::function<void(bool success, KQErrorRef error)> completion);
    void initiateConsistencyCheckWithCompletion(std::function<void()> completion);
    // Checker delegate; the applet list is read and written on secureElementAppletsQueue.
    KQArray secureElementApplets() override;
    void setSecureElementApplets(KQArray applets);
    KQArray secureElementCards() { return secureElementApplets(); }
    KQArray paymentApplications() override;
    std::vector<std::shared_ptr<QKPaymentPass>> paymentPasses() override;
    std::vector<std::string> secureElementIDs() const;
    // Both block their caller (never the main queue) until the watch answered
    // or the wait timed out; a time-out answers NO.
    bool synchronizeWithTSM() override;
    bool deleteCardsWithAIDs(const std::vector<std::string>& aids) override;

    // Scheduled consistency checks (asynchronous on the main queue).
    void connect();
    void scheduleConsistencyCheckPluggedIn(KQDate date, bool pluggedIn) override;
    void _scheduleConsistencyCheckPluggedInResetBackoffLevel(KQDate date, bool pluggedIn, bool reset);

    // The watch's web service: its context files, push token, the contexts of
    // the watch and of clients, unregistration, deprovisioning, peer payment.
    bool webServiceNeedsConfiguration();
    void configurePaymentServiceWithCompletion(std::function<void(bool)> completion);
    void _savePaymentWebServiceContext();
    void _savePaymentWebServiceBackgroundContext();
    void archiveWebServiceContext(const KQDictionary& context) override;
    void archiveWebServiceBackgroundContext(const KQDictionary& context) override;
    void handlePushToken(const std::string& token) override;
    void handlePaymentWebServiceContextFromWatch(const KQDictionary& context) override;
    void handleUpdatedSharedPaymentWebServiceContext(const KQDictionary& context);
    KQDictionary sharedPaymentWebServiceContext();
    void handlePreconditionNotMetWithUniqueIDsPreconditionDescriptionShouldUnregister(
        const std::vector<std::string>& uniqueIDs, const std::string& description, bool shouldUnregister) override;
    void _unregisterWebServiceWithDiagnosticReasonCompletion(const std::string& reason, std::function<void()> completion);
    void handlePendingUnpairingWithCompletion(std::function<void()> completion);
    void handlePendingNimbrelSignoutWithCompletion(std::function<void()> completion);
    void deprovisionPass(const std::shared_ptr<QKPaymentPass>& pass);
    void updateRegionSupportIfNecessary();
    void handleUpdatedPeerPaymentWebServiceContextAccount(const KQDictionary& context, const KQValue& account) override;

    // Background downloads for the watch.
    void _setupBackgroundWebServiceWithCompletion(std::function<void()> completion);
    void handleDownloadAllPaymentPasses() override;
    void handleUpdatePaymentPassWithTypeIdentifier(const std::string& typeIdentifier) override;
    void _updatePassWithTypeIdentifier(const std::string& typeIdentifier);
    void redownloadAllPaymentPassesWithCompletion(std::function<void()> completion);
    void handleTrovikAddedPaymentPass(const std::shared_ptr<QKPaymentPass>& pass);
    void paymentWebServiceDidDownloadPass(const std::shared_ptr<QKPaymentWebService>& service,
                                          const std::shared_ptr<QKPaymentPass>& pass) override;
    void paymentWebServiceDidDownloadPassRemoteAssetsCompletion(const std::shared_ptr<QKPaymentWebService>& service,
                                                               const std::shared_ptr<QKPaymentPass>& pass,
                                                               std::function<void()> completion) override;
    void paymentWebServiceDidDownloadSerialNumbersForInstalledPassesInRegion(const std::shared_ptr<QKPaymentWebService>& service,
                                                                            const std::vector<std::string>& serialNumbers,
                                                                            const std::string& region) override;
    void paymentWebServiceBackgroundSessionDidBecomeInvalid(const std::shared_ptr<QKPaymentWebService>& service) override;
    // Runs on the main queue synchronously: never call it there.
    void didDownloadPaymentPass(const std::shared_ptr<QKPaymentPass>& pass) override;
    // Suffix -> screen scale: the phone's ("") and the watch's.
    static KQDictionary remoteAssetSizes();

    // The re-registration programmes.
    void handleCompanionMigration();
    void _checkBrennockReregistrationState();
    void _checkCompanionMigrationReregistrationState();
    void _scheduleBrennockReregisterForDate(KQDate date);
    void _scheduleMigrationReregisterForDate(KQDate date);
    void _handleBrennockReregisterTask();
    void _handleMigrationReregisterTask();
    void _markBrennockReregisterComplete();

    // What the watch and the server report (target device delegate, main queue).
    void handlePreferredAIDForPassWithUniqueID(const std::string& aid, const std::string& uniqueID) override;
    void handlePaymentTransactionsAppletStatesForUniqueIDs(const KQArray& transactions, const KQDictionary& appletStates,
                                                           const std::vector<std::string>& uniqueIDs) override;
    void handleAppletStateForUniqueID(const KQDictionary& state, const std::string& uniqueID) override;
    void handleRemoveTransactionsWithIdentifiers(const std::vector<std::string>& identifiers) override;
    void handleBalanceUpdateForUniqueID(const KQArray& balances, const std::string& uniqueID) override;
    // YES only while protected data is available and the watch holds no payment pass.
    void setNewAuthRandom(std::function<void(bool)> completion) override;

    // Device-link delegate: only logged.
    void serviceActiveAccountsChanged(const QLXServiceRef& service, const std::vector<QLXAccountRef>& accounts) override;
    void serviceAccountIdentifierDidSendWithSuccessError(const QLXServiceRef& service, const QLXAccountRef& account,
                                                         const std::string& identifier, bool success,
                                                         const KQErrorRef& error) override;
    void serviceAccountIncomingUnhandledProtobufFromIDContext(const QLXServiceRef& service, const QLXAccountRef& account,
                                                              const QLXProtobufRef& protobuf, const std::string& fromID,
                                                              const QLXMessageContextRef& context) override;

protected:
    QAFRemoteAdminConnectionServiceAgent() = default;

private:
    void remoteAdminPerformRequest(const QLXProtobufRef& protobuf);
    void remoteAdminAvailabilityRequest(const QLXProtobufRef& protobuf);
    void _handleUpdatedTransitAppletStateForPassWithUniqueID(const KQDictionary& state, const std::string& uniqueID);
    void _handleKeybagStatusChanged();
    double targetDeviceWaitTimeout() const;
    void _handleBackgroundTask(const std::string& identifier, const QAFRemoteAdminTask& task);
    void scheduleReregisterTask(const std::string& identifier, KQDate date);
    void storePeerPaymentContextAndAccount(const std::optional<KQDictionary>& context, const KQValue& account);
    std::shared_ptr<QAFRemoteAdminConnectionServiceAgent> self();

    QLXServiceRef remoteAdminService_;
    std::shared_ptr<QKPaymentWebService> webService_;  // under mutex_
    std::shared_ptr<QAFPaymentWebServiceCompanionTargetDevice> targetDevice_;
    KQQueueRef remoteAdminQueue_;
    std::shared_ptr<QAWCompanionPaymentPassDatabase> companionPaymentPassDatabase_;  // read under mutex_
    mutable std::mutex mutex_;
    KQQueueRef secureElementAppletsQueue_;
    KQArray secureElementApplets_;             // on secureElementAppletsQueue_
    std::vector<std::string> secureElementIDs_;  // under mutex_
    int32_t lockStateToken_ = -1;
    std::shared_ptr<QEJDomainAccessor> domainAccessor_;
    std::weak_ptr<QAFRemoteAdminConnectionServiceAgentDelegate> delegate_;
    KQObserverToken databaseChangedToken_{};
};
