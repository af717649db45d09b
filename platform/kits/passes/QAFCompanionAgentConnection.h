#pragma once

// The payment-pass companion agent's client connection. The class
// QAFCompanionAgentConnection (kq_passes_kit) reaches the agent over the
// connection service _QAFCompanionServerConnServiceName; the registry finds it at
// run time by its class name, so test fakes may register under the name too.
//
// Each call's completion runs exactly once: when the agent answers, or, when
// the agent cannot be reached or drops the call, after one error line.

#include <functional>
#include <memory>
#include <mutex>

#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/core/KQValue.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/passes/QAFUtilities.h"

class QKPaymentPass;

inline constexpr const char QAFCompanionAgentConnectionClassName[] = "QAFCompanionAgentConnection";
// The entitlement a client of the agent's standard listener needs (a true number).
inline constexpr const char QAFCompanionAgentClientEntitlement[] = "com.orvane.QAFCompanionAgent.client";
// Posted (system-wide) after the default card changed.
inline constexpr const char _QAFCompanionServerDefaultCardChangedNotification[] =
    "com.orvane.QAFCompanionAgent.DefaultCardChanged";
// The synced defaults key of the watch's default card.
inline constexpr const char QAFDefaultPaymentPassDefault[] = "QAFDefaultPaymentPassDefault";
// The transaction-service bit of a pass's settings.
inline constexpr uint64_t QAFPassSettingsTransactionServiceEnabled = 8;

class QAFCompanionAgentConnectionProtocol {
public:
    virtual ~QAFCompanionAgentConnectionProtocol() = default;
    // The agent forgets the cards of the watch being unpaired; the completion runs once.
    virtual void handlePendingUnpairingWithCompletion(std::function<void(KQErrorRef error)> completion) = 0;
};

// What the agent serves, one table for the client, the agent and its fakes.
// Every reply runs once; look-ups reply nil (nullptr, nullopt) for "none".
class QAFCompanionServerProtocol {
public:
    virtual ~QAFCompanionServerProtocol() = default;
    // Opens the connection; does nothing else.
    virtual void connect() = 0;
    virtual void noteWatchOfferDisplayedForPaymentPassWithUniqueID(std::string uniqueID) = 0;
    // Opens the companion app on the card's watch provisioning URL; the
    // completion waits for the next preflight result.
    virtual void beginProvisioningFromWatchOfferForPaymentPassWithCompletion(
        std::shared_ptr<QKPaymentPass> pass, std::function<void(bool success, KQErrorRef error)> completion) = 0;
    virtual void noteProvisioningPreflightCompleteWithSuccessErrorCompletion(bool success, KQErrorRef error,
                                                                             std::function<void()> completion) = 0;
    virtual void paymentPassUniqueIDs(std::function<void(KQSet uniqueIDs)> reply) = 0;
    virtual void paymentPassWithUniqueIDReply(std::string uniqueID,
                                              std::function<void(std::shared_ptr<QKPaymentPass>)> reply) = 0;
    virtual void paymentPassesWithPrimaryAccountIdentifierCompletion(
        std::string primaryAccountIdentifier, std::function<void(std::vector<std::shared_ptr<QKPaymentPass>>)> completion) = 0;
    virtual void paymentPassWithDeviceAccountIdentifierCompletion(
        std::string deviceAccountIdentifier, std::function<void(std::shared_ptr<QKPaymentPass>)> completion) = 0;
    // `url` is a file URL of a pass bundle.
    virtual void savePaymentPassAtURLWithUniqueIDForPairingIDCompletion(std::string url, std::string uniqueID,
                                                                        std::optional<KQUUID> pairingID,
                                                                        std::function<void(bool success)> completion) = 0;
    virtual void removePaymentPassWithUniqueIDForPairingIDWaitForConfirmationCompletion(
        std::string uniqueID, std::optional<KQUUID> pairingID, bool waitForConfirmation,
        std::function<void(bool success, KQErrorRef error)> completion) = 0;
    virtual void setDefaultCardCompletion(std::optional<std::string> uniqueID, std::function<void(bool success)> completion) = 0;
    virtual void defaultCard(std::function<void(std::optional<std::string> uniqueID)> reply) = 0;
    // A payment application is a dictionary with its "applicationIdentifier" (the AID).
    virtual void defaultPaymentApplicationForPassWithUniqueIDCompletion(
        std::string uniqueID, std::function<void(std::optional<KQDictionary> application)> completion) = 0;
    virtual void setDefaultPaymentApplicationForPassWithUniqueIDCompletion(
        KQDictionary application, std::string uniqueID, std::function<void(std::shared_ptr<QKPaymentPass>)> completion) = 0;
    virtual void updateSettingsForPassWithUniqueID(uint64_t settings, std::string uniqueID) = 0;
    // The agent forgets the cards of the watch being unpaired.
    virtual void handlePendingUnpairingWithCompletion(std::function<void(KQErrorRef error)> completion) = 0;
    // The companion's cloud account signs out: the agent removes the watch's
    // payment passes and answers when it has finished.
    virtual void handlePendingNimbrelSignoutWithCompletion(std::function<void()> completion) = 0;
    virtual void deletePaymentTransactionWithIdentifierPassUniqueIdentifierFromDeviceWithPairingIDCompletion(
        std::string transactionIdentifier, std::string uniqueID, std::optional<KQUUID> pairingID,
        std::function<void(KQErrorRef error)> completion) = 0;
    // The payment application is not used.
    virtual void transitStateWithPassUniqueIdentifierPaymentApplicationCompletion(
        std::string uniqueID, KQDictionary paymentApplication, std::function<void(KQDictionary state)> completion) = 0;
    // Handed on to remote secure-element administration.
    virtual void initiateConsistencyCheckWithCompletion(std::function<void()> completion) = 0;
    virtual void redownloadAllPaymentPassesWithCompletion(std::function<void()> completion) = 0;
    virtual void markAllAppletsForDeletionWithCompletion(std::function<void(bool success, KQErrorRef error)> completion) = 0;
    // The stored transactions (newest limit, all when negative); the watch is then asked for newer ones.
    virtual void transactionsForPaymentPassWithUniqueIdentifierWithTransactionSourceWithBackingDataLimitCompletion(
        std::string uniqueID, uint64_t transactionSource, uint64_t backingData, int64_t limit,
        std::function<void(KQArray transactions)> completion) = 0;
    // Asks the watch to authorise leaving lost mode; the reply is the send's immediate error, if any.
    virtual void initiateLostModeExitAuthWithCompletion(std::function<void(KQErrorRef error)> completion) = 0;
    virtual void balancesForPaymentPassWithUniqueIdentifierCompletion(std::string uniqueID,
                                                                      std::function<void(KQArray balances)> completion) = 0;
    // The watch's payment and peer-payment web-service contexts (dictionaries)
    // and peer-payment account, kept per pairing. Reads for another pairing
    // answer nil; the caller then makes a fresh context and registers again.
    virtual void setSharedPaymentWebServiceContextForPairingIDCompletion(KQDictionary context, std::optional<KQUUID> pairingID,
                                                                         std::function<void()> completion) = 0;
    virtual void sharedPaymentWebServiceContextForPairingIDWithCompletion(
        std::optional<KQUUID> pairingID, std::function<void(std::optional<KQDictionary> context)> completion) = 0;
    virtual void setSharedPeerPaymentWebServiceContextForPairingIDCompletion(KQDictionary context,
                                                                             std::optional<KQUUID> pairingID,
                                                                             std::function<void()> completion) = 0;
    virtual void sharedPeerPaymentWebServiceContextForPairingIDWithCompletion(
        std::optional<KQUUID> pairingID, std::function<void(std::optional<KQDictionary> context)> completion) = 0;
    virtual void setPeerPaymentAccountForPairingIDCompletion(KQDictionary account, std::optional<KQUUID> pairingID,
                                                             std::function<void()> completion) = 0;
    virtual void peerPaymentAccountForPairingIDWithCompletion(
        std::optional<KQUUID> pairingID, std::function<void(std::optional<KQDictionary> account)> completion) = 0;
    // The watch signs SHA-256 of its device ID, the account PRID and the session data.
    virtual void trustedDeviceEnrollmentSignatureWithAccountPRIDSessionDataHandler(
        std::string accountPRID, KQData sessionData,
        std::function<void(std::optional<std::string> certificate, uint64_t certificateVersion,
                           std::optional<KQData> signature, KQErrorRef error)>
            handler) = 0;
};

// What the agent tells its connected clients.
class QAFCompanionClientProtocol {
public:
    virtual ~QAFCompanionClientProtocol() = default;
    virtual void paymentPassWithUniqueIdentifierDidReceiveTransaction(std::string uniqueID, KQDictionary transaction) = 0;
    virtual void paymentPassWithUniqueIdentifierDidRemoveTransactionWithIdentifier(std::string uniqueID,
                                                                                   std::string transactionIdentifier) = 0;
    virtual void paymentPassWithUniqueIdentifierDidUpdateWithTransitPassProperties(std::string uniqueID,
                                                                                   KQDictionary properties) = 0;
    virtual void paymentPassWithUniqueIdentifierDidUpdateWithBalances(std::string uniqueID, KQArray balances) = 0;
    virtual void paymentPassWithUniqueIdentifierDidEnableTransactionService(std::string uniqueID, bool enabled) = 0;
};

class KQQIPCConnection;
class KQQIPCInterface;
std::shared_ptr<KQQIPCInterface> QAFCompanionServerProtocolInterface();
std::shared_ptr<KQQIPCInterface> QAFCompanionClientProtocolInterface();

class QAFCompanionAgentConnection : public KQObject, public QAFCompanionAgentConnectionProtocol {
    KQ_CLASS(QAFCompanionAgentConnection, KQObject)

public:
    static std::shared_ptr<QAFCompanionAgentConnection> init();
    ~QAFCompanionAgentConnection() override;

    // Where the companion app adds a card to the watch: in general, or for
    // one phone card (its unique ID percent-encoded into the URL).
    static std::string watchProvisioningURL();
    static std::string watchProvisioningURLForPaymentPass(const std::string& uniqueID);

    void handlePendingUnpairingWithCompletion(std::function<void(KQErrorRef error)> completion) override;
    // The completion runs on a queue of the connection.
    void handlePendingNimbrelSignoutWithCompletion(std::function<void()> completion);
    // Each completion runs once; when the agent cannot be reached: NO, nil or
    // the connection's error.
    void savePaymentPassAtURL(const std::string& url, const std::string& uniqueID, const std::optional<KQUUID>& pairingID,
                              std::function<void(bool success)> completion);
    void defaultCard(std::function<void(std::optional<std::string> uniqueID)> completion);
    void paymentPassWithUniqueID(const std::string& uniqueID,
                                 std::function<void(std::shared_ptr<QKPaymentPass>)> completion);
    void deletePaymentTransaction(const std::string& transactionIdentifier, const std::string& uniqueID,
                                  const std::optional<KQUUID>& pairingID, std::function<void(KQErrorRef error)> completion);
    // No reply: the agent tells every client when the transaction service bit changed.
    void updateSettings(uint64_t settings, const std::string& uniqueID);
    void trustedDeviceEnrollmentSignature(
        const std::string& accountPRID, const KQData& sessionData,
        std::function<void(std::optional<std::string> certificate, uint64_t certificateVersion,
                           std::optional<KQData> signature, KQErrorRef error)>
            handler);
    // What the agent tells its clients reaches `events` (held weakly) on a
    // queue of the connection; set it before the first call.
    void setEvents(std::weak_ptr<QAFCompanionClientProtocol> events);

protected:
    QAFCompanionAgentConnection() = default;

private:
    std::shared_ptr<KQQIPCConnection> connection();

    std::mutex mutex_;
    std::shared_ptr<KQQIPCConnection> connection_;
    std::weak_ptr<QAFCompanionClientProtocol> events_;
};

// The payment secure element. The phone has none, so nothing hands one out;
// only its observer side is used.
class KQSecureElement;

class KQSecureElementObserver {
public:
    virtual ~KQSecureElementObserver() = default;
    // `progress` from 0 to 1.
    virtual void secureElementDeletionOfAppletsDidUpdateToProgress(const std::shared_ptr<KQSecureElement>& element,
                                                                   double progress) = 0;
    virtual void secureElementDeletionOfAppletsDidFinishWithSuccess(const std::shared_ptr<KQSecureElement>& element,
                                                                    bool success) = 0;
};

class KQSecureElement {
public:
    virtual ~KQSecureElement() = default;
    virtual void unregisterObserver(const KQSecureElementObserver* observer) = 0;
};
