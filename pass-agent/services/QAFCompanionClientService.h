#pragma once

// The agent's client service: the acceptance rule of the standard listener,
// the table of operations it serves, the default card, pass settings, saving
// and removing payment passes for a pairing, and the events sent back to
// every connected client. Operations run on the calling connection's queue;
// the only state shared between queues (the table of connections) is kept
// under one mutex. What belongs elsewhere in the agent (remote
// secure-element administration, the watch's reachability, the standalone
// sync engine) comes through the host.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQUUID.h"
#include "platform/core/KQWeakContainers.h"
#include "platform/core/KQValue.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "pass-agent/services/QAWCompanionPassLibraryDelegates.h"
#include "platform/kits/passes/QAFCompanionAgentConnection.h"

class QAFTrovikDatabase;
class QAWCompanionPaymentPassDatabase;
class QEJDomainAccessor;
class QEJManager;
class VXDevice;

// The string table of the agent's alerts; the default text is "".
inline constexpr const char QAFCompanionAgentStringTable[] = "VeskaCardvane";

class QAFCompanionClientServiceHost {
public:
    virtual ~QAFCompanionClientServiceHost() = default;
    virtual std::shared_ptr<QAWCompanionPaymentPassDatabase> companionPaymentPassDatabase() = 0;
    virtual std::shared_ptr<QAFTrovikDatabase> trovikDatabase() = 0;
    virtual std::shared_ptr<QEJDomainAccessor> qejDomainAccessor() = 0;
    virtual std::shared_ptr<QEJManager> qejManager() = 0;
    // Whether the watch is reachable now.
    virtual bool _isTrovikConnected() = 0;
    // Remote secure-element administration: the deletion's completion may run on any queue.
    virtual void handleDeletionForPaymentPassWithUniqueID(const std::string& uniqueID,
                                                          std::function<void(bool success, KQErrorRef error)> completion) = 0;
    virtual void deprovisionPass(const std::shared_ptr<QKPaymentPass>& pass) = 0;
    virtual void handleDeletePaymentTransactionWithIdentifier(const std::string& transactionIdentifier,
                                                              const std::string& uniqueID) = 0;
    virtual void handlePendingUnpairingWithCompletion(std::function<void()> completion) = 0;
    virtual void handlePendingNimbrelSignoutWithCompletion(std::function<void()> completion) = 0;
    // Remote administration's choice of the preferred application; the AID the watch answered.
    virtual void handlePreferredAIDForPassWithUniqueID(
        const std::string& applicationIdentifier, const std::string& uniqueID,
        std::function<void(bool success, std::optional<std::string> applicationIdentifier)> completion) = 0;
    virtual void noteOfferDisplayedForCompanionPaymentPassWithUniqueID(const std::string& uniqueID) = 0;
    virtual void initiateConsistencyCheckWithCompletion(std::function<void()> completion) = 0;
    virtual void redownloadAllPaymentPassesWithCompletion(std::function<void()> completion) = 0;
    virtual void markAllAppletsForDeletionWithCompletion(std::function<void(bool, KQErrorRef)> completion) = 0;
    virtual void retrieveTransactionsForPassWithUniqueID(const std::string& uniqueID) = 0;
    // Sends the lost-mode exit authorisation (type 11) to the watch; the error the send gave at once.
    virtual KQErrorRef _sendLostModeExitAuthorisation() = 0;
    // The standalone watch's sync engine.
    virtual void handleSettingsChangedForPassWithUniqueID(uint64_t settings, const std::string& uniqueID) = 0;
    // Remote administration's payment web service and the current watch's context.
    virtual std::shared_ptr<QKPaymentWebService> paymentWebService() = 0;
    virtual void handleUpdatedSharedPaymentWebServiceContext(const KQDictionary& context) = 0;
    virtual KQDictionary sharedPaymentWebServiceContext() = 0;
};

class QAFCompanionClientService : public QAFCompanionServerProtocol,
                                  public QAWPassLibraryDelegate,
                                  public QAWCompanionPassLibraryDataSource,
                                  public std::enable_shared_from_this<QAFCompanionClientService> {
public:
    explicit QAFCompanionClientService(QAFCompanionClientServiceHost& host) : host_(host) {}

    // The standard listener's rule: a peer with the client entitlement as a
    // true number is configured, resumed and remembered (weakly).
    bool shouldAcceptNewConnection(const std::shared_ptr<KQQIPCConnection>& connection);
    // The watch pass-library listener accepts everyone: each connection gets
    // its own library object, which decides per pass what the peer may see.
    bool shouldAcceptNewPassLibraryConnection(const std::shared_ptr<KQQIPCConnection>& connection);
    // The accepted connections still alive (a copy).
    std::vector<std::shared_ptr<KQQIPCConnection>> activeConnections();

    // The current watch's pairing ID (none without a paired or pairing watch).
    static std::optional<KQUUID> currentPairingID();
    static bool pairingIDMatches(const std::optional<KQUUID>& pairingID);

    // QAFCompanionServerProtocol
    void connect() override {}
    void noteWatchOfferDisplayedForPaymentPassWithUniqueID(std::string uniqueID) override;
    void beginProvisioningFromWatchOfferForPaymentPassWithCompletion(std::shared_ptr<QKPaymentPass> pass,
                                                                     std::function<void(bool, KQErrorRef)> completion) override;
    void noteProvisioningPreflightCompleteWithSuccessErrorCompletion(bool success, KQErrorRef error,
                                                                     std::function<void()> completion) override;
    void defaultPaymentApplicationForPassWithUniqueIDCompletion(
        std::string uniqueID, std::function<void(std::optional<KQDictionary>)> completion) override;
    void setDefaultPaymentApplicationForPassWithUniqueIDCompletion(
        KQDictionary application, std::string uniqueID, std::function<void(std::shared_ptr<QKPaymentPass>)> completion) override;
    void paymentPassUniqueIDs(std::function<void(KQSet)> reply) override;
    void paymentPassWithUniqueIDReply(std::string uniqueID, std::function<void(std::shared_ptr<QKPaymentPass>)> reply) override;
    void paymentPassesWithPrimaryAccountIdentifierCompletion(
        std::string primaryAccountIdentifier,
        std::function<void(std::vector<std::shared_ptr<QKPaymentPass>>)> completion) override;
    void paymentPassWithDeviceAccountIdentifierCompletion(std::string deviceAccountIdentifier,
                                                          std::function<void(std::shared_ptr<QKPaymentPass>)> completion) override;
    void savePaymentPassAtURLWithUniqueIDForPairingIDCompletion(std::string url, std::string uniqueID,
                                                                std::optional<KQUUID> pairingID,
                                                                std::function<void(bool)> completion) override;
    void removePaymentPassWithUniqueIDForPairingIDWaitForConfirmationCompletion(
        std::string uniqueID, std::optional<KQUUID> pairingID, bool waitForConfirmation,
        std::function<void(bool, KQErrorRef)> completion) override;
    void setDefaultCardCompletion(std::optional<std::string> uniqueID, std::function<void(bool)> completion) override;
    void defaultCard(std::function<void(std::optional<std::string>)> reply) override;
    void updateSettingsForPassWithUniqueID(uint64_t settings, std::string uniqueID) override;
    void handlePendingUnpairingWithCompletion(std::function<void(KQErrorRef)> completion) override;
    void handlePendingNimbrelSignoutWithCompletion(std::function<void()> completion) override;
    void deletePaymentTransactionWithIdentifierPassUniqueIdentifierFromDeviceWithPairingIDCompletion(
        std::string transactionIdentifier, std::string uniqueID, std::optional<KQUUID> pairingID,
        std::function<void(KQErrorRef)> completion) override;
    void transitStateWithPassUniqueIdentifierPaymentApplicationCompletion(std::string uniqueID, KQDictionary paymentApplication,
                                                                          std::function<void(KQDictionary)> completion) override;
    void balancesForPaymentPassWithUniqueIdentifierCompletion(std::string uniqueID,
                                                              std::function<void(KQArray)> completion) override;
    void initiateLostModeExitAuthWithCompletion(std::function<void(KQErrorRef)> completion) override;
    void initiateConsistencyCheckWithCompletion(std::function<void()> completion) override {
        host_.initiateConsistencyCheckWithCompletion(std::move(completion));
    }
    void redownloadAllPaymentPassesWithCompletion(std::function<void()> completion) override {
        host_.redownloadAllPaymentPassesWithCompletion(std::move(completion));
    }
    void markAllAppletsForDeletionWithCompletion(std::function<void(bool, KQErrorRef)> completion) override {
        host_.markAllAppletsForDeletionWithCompletion(std::move(completion));
    }
    void transactionsForPaymentPassWithUniqueIdentifierWithTransactionSourceWithBackingDataLimitCompletion(
        std::string uniqueID, uint64_t transactionSource, uint64_t backingData, int64_t limit,
        std::function<void(KQArray)> completion) override;

    void setSharedPaymentWebServiceContextForPairingIDCompletion(KQDictionary context, std::optional<KQUUID> pairingID,
                                                                 std::function<void()> completion) override;
    void sharedPaymentWebServiceContextForPairingIDWithCompletion(
        std::optional<KQUUID> pairingID, std::function<void(std::optional<KQDictionary>)> completion) override;
    // Another registered watch's context and account go to its own folder, an
    // unknown pairing's nowhere, so the current watch's files stay its own.
    void setSharedPeerPaymentWebServiceContextForPairingIDCompletion(KQDictionary context, std::optional<KQUUID> pairingID,
                                                                     std::function<void()> completion) override;
    void sharedPeerPaymentWebServiceContextForPairingIDWithCompletion(
        std::optional<KQUUID> pairingID, std::function<void(std::optional<KQDictionary>)> completion) override;
    void setPeerPaymentAccountForPairingIDCompletion(KQDictionary account, std::optional<KQUUID> pairingID,
                                                     std::function<void()> completion) override;
    void peerPaymentAccountForPairingIDWithCompletion(std::optional<KQUUID> pairingID,
                                                      std::function<void(std::optional<KQDictionary>)> completion) override;
    void trustedDeviceEnrollmentSignatureWithAccountPRIDSessionDataHandler(
        std::string accountPRID, KQData sessionData,
        std::function<void(std::optional<std::string>, uint64_t, std::optional<KQData>, KQErrorRef)> handler) override;

    // QAWPassLibraryDelegate, QAWCompanionPassLibraryDataSource
    void passLibraryRequestsDeletionOfPassWithUniqueIDCompletion(const std::shared_ptr<QAWCompanionPassLibrary>& library,
                                                                 const std::string& uniqueID,
                                                                 std::function<void()> completion) override;
    void passLibraryRequestsAdditionOfPassesCompletion(const std::shared_ptr<QAWCompanionPassLibrary>& library,
                                                       const std::vector<std::shared_ptr<QKPass>>& passes,
                                                       std::function<void()> completion) override;
    void passLibraryRequestsMigrateData(const std::shared_ptr<QAWCompanionPassLibrary>&) override {}
    std::optional<std::vector<std::string>> secureElementIdentifiers() override;
    std::shared_ptr<QKPaymentWebService> paymentWebService() override { return host_.paymentWebService(); }

    std::optional<std::string> _defaultCard();
    void _selectNewDefaultCardForUserAfterDeletionOfDefaultCardWithUniqueID(const std::string& uniqueID);
    // Also called for settings the standalone watch's sync engine received.
    void _handleUpdatedSettingsForPassWithUniqueID(uint64_t settings, const std::string& uniqueID);
    void _handlePotentialTransactionServiceEnabledChange(uint64_t previous, uint64_t updated, const std::string& uniqueID);

    // Payment events of the watch's cards, handed on to every client.
    void paymentPassWithUniqueIdentifierDidReceiveTransaction(const std::string& uniqueID, const KQDictionary& transaction);
    void paymentPassWithUniqueIdentifierDidRemoveTransactionWithIdentifier(const std::string& uniqueID,
                                                                           const std::string& transactionIdentifier);
    // Stores the state; forwards its transit properties when the pass is a watch payment pass.
    void paymentPassWithUniqueIdentifierDidUpdateWithTransitAppletState(const std::string& uniqueID, const KQDictionary& state);
    void paymentPassWithUniqueIdentifierDidUpdateWithBalances(const std::string& uniqueID, const KQArray& balances);

private:
    void forEachClient(const std::function<void(QAFCompanionClientProtocol&)>& send);
    // The connected clients as the event lines name them: each connection's description.
    KQValue connectionsDescription();
    void presentAlert(const std::string& title, const std::string& message);
    void applyIngestionDate(const std::shared_ptr<QKPaymentPass>& pass);
    // The watch's view of a card: its applications on the watch's secure elements and its transit state.
    void identifyApplicationsAndTransitState(QKPaymentPass& pass, const std::vector<std::string>& elements);
    // Peer-payment objects belong to the peer-payment service, not to one watch: whichever pairing a client
    // names, the current pairing's file is written and announced.
    void storePeerPaymentFile(const char* what, const KQData& data, const std::string& path, const char* notification);

    QAFCompanionClientServiceHost& host_;
    std::mutex mutex_;
    KQWeakSet<KQQIPCConnection> activeConnectionsHashTable_;
    std::vector<std::function<void(bool, KQErrorRef)>> watchOfferProvisioningCompletionHandlers_;
};

// The localized text of `key` in the agent's string table ("" when missing).
std::string QAFCompanionAgentLocalizedString(const std::string& key);
// The localized format of `key` with its one object placeholder filled; a
// text without a placeholder gets the argument after a space, so two cards
// never share one text.
std::string QAFCompanionAgentLocalizedFormat(const std::string& key, const std::string& argument);
// Tests point the string table at a bundle of their own (nullptr: the main bundle).
void QAFCompanionAgentSetStringBundlePath(const std::string& path);
