#include "platform/kits/passes/QAFCompanionAgentConnection.h"

#include <atomic>

#include "platform/core/KQURL.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/ipc/KQQIPCInterface.h"
#include "platform/ipc/KQQIPCLastingInterface.h"
#include "platform/kits/passes/QAFLogging.h"
#include "platform/kits/passes/QKPass.h"

KQ_REGISTER_CLASS(QAFCompanionAgentConnection)

namespace {

class CompanionAgentRemote : public KQQIPCRemoteProxy<QAFCompanionServerProtocol> {
public:
    void connect() override { call("connect"); }
    void noteWatchOfferDisplayedForPaymentPassWithUniqueID(std::string uniqueID) override {
        call("noteWatchOfferDisplayedForPaymentPassWithUniqueID:", std::move(uniqueID));
    }
    void beginProvisioningFromWatchOfferForPaymentPassWithCompletion(std::shared_ptr<QKPaymentPass> pass,
                                                                     std::function<void(bool, KQErrorRef)> completion) override {
        call("beginProvisioningFromWatchOfferForPaymentPass:withCompletion:", std::move(pass), std::move(completion));
    }
    void noteProvisioningPreflightCompleteWithSuccessErrorCompletion(bool success, KQErrorRef error,
                                                                     std::function<void()> completion) override {
        call("noteProvisioningPreflightCompleteWithSuccess:error:completion:", success, std::move(error),
             std::move(completion));
    }
    void defaultPaymentApplicationForPassWithUniqueIDCompletion(
        std::string uniqueID, std::function<void(std::optional<KQDictionary>)> completion) override {
        call("defaultPaymentApplicationForPassWithUniqueID:completion:", std::move(uniqueID), std::move(completion));
    }
    void setDefaultPaymentApplicationForPassWithUniqueIDCompletion(
        KQDictionary application, std::string uniqueID, std::function<void(std::shared_ptr<QKPaymentPass>)> completion) override {
        call("setDefaultPaymentApplication:forPassWithUniqueID:completion:", std::move(application), std::move(uniqueID),
             std::move(completion));
    }
    void paymentPassUniqueIDs(std::function<void(KQSet)> reply) override {
        call("paymentPassUniqueIDs:", std::move(reply));
    }
    void paymentPassWithUniqueIDReply(std::string uniqueID, std::function<void(std::shared_ptr<QKPaymentPass>)> reply) override {
        call("paymentPassWithUniqueID:reply:", std::move(uniqueID), std::move(reply));
    }
    void paymentPassesWithPrimaryAccountIdentifierCompletion(
        std::string id, std::function<void(std::vector<std::shared_ptr<QKPaymentPass>>)> completion) override {
        call("paymentPassesWithPrimaryAccountIdentifier:completion:", std::move(id), std::move(completion));
    }
    void paymentPassWithDeviceAccountIdentifierCompletion(std::string id,
                                                          std::function<void(std::shared_ptr<QKPaymentPass>)> completion) override {
        call("paymentPassWithDeviceAccountIdentifier:completion:", std::move(id), std::move(completion));
    }
    void savePaymentPassAtURLWithUniqueIDForPairingIDCompletion(std::string url, std::string uniqueID,
                                                                std::optional<KQUUID> pairingID,
                                                                std::function<void(bool)> completion) override {
        call("savePaymentPassAtURL:withUniqueID:forPairingID:completion:", std::move(url), std::move(uniqueID),
             std::move(pairingID), std::move(completion));
    }
    void removePaymentPassWithUniqueIDForPairingIDWaitForConfirmationCompletion(
        std::string uniqueID, std::optional<KQUUID> pairingID, bool wait,
        std::function<void(bool, KQErrorRef)> completion) override {
        call("removePaymentPassWithUniqueID:forPairingID:waitForConfirmation:completion:", std::move(uniqueID),
             std::move(pairingID), wait, std::move(completion));
    }
    void setDefaultCardCompletion(std::optional<std::string> uniqueID, std::function<void(bool)> completion) override {
        call("setDefaultCard:completion:", std::move(uniqueID), std::move(completion));
    }
    void defaultCard(std::function<void(std::optional<std::string>)> reply) override {
        call("defaultCard:", std::move(reply));
    }
    void updateSettingsForPassWithUniqueID(uint64_t settings, std::string uniqueID) override {
        call("updateSettings:forPassWithUniqueID:", settings, std::move(uniqueID));
    }
    void handlePendingUnpairingWithCompletion(std::function<void(KQErrorRef)> completion) override {
        call("handlePendingUnpairingWithCompletion:", std::move(completion));
    }
    void handlePendingNimbrelSignoutWithCompletion(std::function<void()> completion) override {
        call("handlePendingNimbrelSignoutWithCompletion:", std::move(completion));
    }
    void deletePaymentTransactionWithIdentifierPassUniqueIdentifierFromDeviceWithPairingIDCompletion(
        std::string transactionIdentifier, std::string uniqueID, std::optional<KQUUID> pairingID,
        std::function<void(KQErrorRef)> completion) override {
        call("deletePaymentTransactionWithIdentifier:passUniqueIdentifier:fromDeviceWithPairingID:completion:",
             std::move(transactionIdentifier), std::move(uniqueID), std::move(pairingID), std::move(completion));
    }
    void transitStateWithPassUniqueIdentifierPaymentApplicationCompletion(std::string uniqueID, KQDictionary application,
                                                                          std::function<void(KQDictionary)> completion) override {
        call("transitStateWithPassUniqueIdentifier:paymentApplication:completion:", std::move(uniqueID),
             std::move(application), std::move(completion));
    }
    void initiateConsistencyCheckWithCompletion(std::function<void()> completion) override {
        call("initiateConsistencyCheckWithCompletion:", std::move(completion));
    }
    void redownloadAllPaymentPassesWithCompletion(std::function<void()> completion) override {
        call("redownloadAllPaymentPassesWithCompletion:", std::move(completion));
    }
    void markAllAppletsForDeletionWithCompletion(std::function<void(bool, KQErrorRef)> completion) override {
        call("markAllAppletsForDeletionWithCompletion:", std::move(completion));
    }
    void transactionsForPaymentPassWithUniqueIdentifierWithTransactionSourceWithBackingDataLimitCompletion(
        std::string uniqueID, uint64_t source, uint64_t backing, int64_t limit, std::function<void(KQArray)> completion) override {
        call("transactionsForPaymentPassWithUniqueIdentifier:withTransactionSource:withBackingData:limit:completion:",
             std::move(uniqueID), source, backing, limit, std::move(completion));
    }
    void initiateLostModeExitAuthWithCompletion(std::function<void(KQErrorRef)> completion) override {
        call("initiateLostModeExitAuthWithCompletion:", std::move(completion));
    }
    void balancesForPaymentPassWithUniqueIdentifierCompletion(std::string uniqueID,
                                                              std::function<void(KQArray)> completion) override {
        call("balancesForPaymentPassWithUniqueIdentifier:completion:", std::move(uniqueID), std::move(completion));
    }
    void setSharedPaymentWebServiceContextForPairingIDCompletion(KQDictionary context, std::optional<KQUUID> pairingID,
                                                                 std::function<void()> completion) override {
        call("setSharedPaymentWebServiceContext:forPairingID:completion:", std::move(context), std::move(pairingID),
             std::move(completion));
    }
    void sharedPaymentWebServiceContextForPairingIDWithCompletion(
        std::optional<KQUUID> pairingID, std::function<void(std::optional<KQDictionary>)> completion) override {
        call("sharedPaymentWebServiceContextForPairingID:withCompletion:", std::move(pairingID), std::move(completion));
    }
    void setSharedPeerPaymentWebServiceContextForPairingIDCompletion(KQDictionary context, std::optional<KQUUID> pairingID,
                                                                     std::function<void()> completion) override {
        call("setSharedPeerPaymentWebServiceContext:forPairingID:completion:", std::move(context), std::move(pairingID),
             std::move(completion));
    }
    void sharedPeerPaymentWebServiceContextForPairingIDWithCompletion(
        std::optional<KQUUID> pairingID, std::function<void(std::optional<KQDictionary>)> completion) override {
        call("sharedPeerPaymentWebServiceContextForPairingID:withCompletion:", std::move(pairingID), std::move(completion));
    }
    void setPeerPaymentAccountForPairingIDCompletion(KQDictionary account, std::optional<KQUUID> pairingID,
                                                     std::function<void()> completion) override {
        call("setPeerPaymentAccount:forPairingID:completion:", std::move(account), std::move(pairingID), std::move(completion));
    }
    void peerPaymentAccountForPairingIDWithCompletion(std::optional<KQUUID> pairingID,
                                                      std::function<void(std::optional<KQDictionary>)> completion) override {
        call("peerPaymentAccountForPairingID:withCompletion:", std::move(pairingID), std::move(completion));
    }
    void trustedDeviceEnrollmentSignatureWithAccountPRIDSessionDataHandler(
        std::string accountPRID, KQData sessionData,
        std::function<void(std::optional<std::string>, uint64_t, std::optional<KQData>, KQErrorRef)> handler) override {
        call("trustedDeviceEnrollmentSignatureWithAccountPRID:sessionData:handler:", std::move(accountPRID),
             std::move(sessionData), std::move(handler));
    }
};

class CompanionClientRemote : public KQQIPCRemoteProxy<QAFCompanionClientProtocol> {
public:
    void paymentPassWithUniqueIdentifierDidReceiveTransaction(std::string uniqueID, KQDictionary transaction) override {
        call("paymentPassWithUniqueIdentifier:didReceiveTransaction:", std::move(uniqueID), std::move(transaction));
    }
    void paymentPassWithUniqueIdentifierDidRemoveTransactionWithIdentifier(std::string uniqueID, std::string id) override {
        call("paymentPassWithUniqueIdentifier:didRemoveTransactionWithIdentifier:", std::move(uniqueID), std::move(id));
    }
    void paymentPassWithUniqueIdentifierDidUpdateWithTransitPassProperties(std::string uniqueID, KQDictionary p) override {
        call("paymentPassWithUniqueIdentifier:didUpdateWithTransitPassProperties:", std::move(uniqueID), std::move(p));
    }
    void paymentPassWithUniqueIdentifierDidUpdateWithBalances(std::string uniqueID, KQArray balances) override {
        call("paymentPassWithUniqueIdentifier:didUpdateWithBalances:", std::move(uniqueID), std::move(balances));
    }
    void paymentPassWithUniqueIdentifierDidEnableTransactionService(std::string uniqueID, bool enabled) override {
        call("paymentPassWithUniqueIdentifier:didEnableTransactionService:", std::move(uniqueID), enabled);
    }
};

// What the connection exports: the agent's events, handed to the client's
// object while it lives.
class ClientEvents : public QAFCompanionClientProtocol {
public:
    explicit ClientEvents(std::weak_ptr<QAFCompanionClientProtocol> events) : events_(std::move(events)) {}
    void paymentPassWithUniqueIdentifierDidReceiveTransaction(std::string uniqueID, KQDictionary transaction) override {
        if (auto e = events_.lock()) e->paymentPassWithUniqueIdentifierDidReceiveTransaction(uniqueID, transaction);
    }
    void paymentPassWithUniqueIdentifierDidRemoveTransactionWithIdentifier(std::string uniqueID, std::string id) override {
        if (auto e = events_.lock()) e->paymentPassWithUniqueIdentifierDidRemoveTransactionWithIdentifier(uniqueID, id);
    }
    void paymentPassWithUniqueIdentifierDidUpdateWithTransitPassProperties(std::string uniqueID, KQDictionary p) override {
        if (auto e = events_.lock()) e->paymentPassWithUniqueIdentifierDidUpdateWithTransitPassProperties(uniqueID, p);
    }
    void paymentPassWithUniqueIdentifierDidUpdateWithBalances(std::string uniqueID, KQArray balances) override {
        if (auto e = events_.lock()) e->paymentPassWithUniqueIdentifierDidUpdateWithBalances(uniqueID, balances);
    }
    void paymentPassWithUniqueIdentifierDidEnableTransactionService(std::string uniqueID, bool enabled) override {
        if (auto e = events_.lock()) e->paymentPassWithUniqueIdentifierDidEnableTransactionService(uniqueID, enabled);
    }

private:
    std::weak_ptr<QAFCompanionClientProtocol> events_;
};

// The reply or the connection's error, whichever comes first, and only once.
template <class F>
std::shared_ptr<std::function<void(KQErrorRef)>> once(F finish) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    return std::make_shared<std::function<void(KQErrorRef)>>([done, finish = std::move(finish)](KQErrorRef error) {
        if (!done->exchange(true)) finish(error);
    });
}

}  // namespace

KQ_LOG_HANDLE(QAFLogGeneral, "com.orvane.passes", "General")

KQ_LOG_HANDLE(QAFLogPayment, "com.orvane.passes", "Payment")

std::shared_ptr<KQQIPCInterface> QAFCompanionServerProtocolInterface() {
    using P = QAFCompanionServerProtocol;
    static const auto& iface = KQQIPCLastingInterface(KQQIPCInterface::interfaceWithProtocol<P, CompanionAgentRemote>(
        "QAFCompanionServerProtocol",
        {
            KQQIPCOperation("connect", &P::connect),
            KQQIPCOperation("noteWatchOfferDisplayedForPaymentPassWithUniqueID:",
                            &P::noteWatchOfferDisplayedForPaymentPassWithUniqueID),
            KQQIPCOperation("beginProvisioningFromWatchOfferForPaymentPass:withCompletion:",
                            &P::beginProvisioningFromWatchOfferForPaymentPassWithCompletion),
            KQQIPCOperation("noteProvisioningPreflightCompleteWithSuccess:error:completion:",
                            &P::noteProvisioningPreflightCompleteWithSuccessErrorCompletion),
            KQQIPCOperation("defaultPaymentApplicationForPassWithUniqueID:completion:",
                            &P::defaultPaymentApplicationForPassWithUniqueIDCompletion),
            KQQIPCOperation("setDefaultPaymentApplication:forPassWithUniqueID:completion:",
                            &P::setDefaultPaymentApplicationForPassWithUniqueIDCompletion),
            KQQIPCOperation("paymentPassUniqueIDs:", &P::paymentPassUniqueIDs),
            KQQIPCOperation("paymentPassWithUniqueID:reply:", &P::paymentPassWithUniqueIDReply),
            KQQIPCOperation("paymentPassesWithPrimaryAccountIdentifier:completion:",
                            &P::paymentPassesWithPrimaryAccountIdentifierCompletion),
            KQQIPCOperation("paymentPassWithDeviceAccountIdentifier:completion:",
                            &P::paymentPassWithDeviceAccountIdentifierCompletion),
            KQQIPCOperation("savePaymentPassAtURL:withUniqueID:forPairingID:completion:",
                            &P::savePaymentPassAtURLWithUniqueIDForPairingIDCompletion),
            KQQIPCOperation("removePaymentPassWithUniqueID:forPairingID:waitForConfirmation:completion:",
                            &P::removePaymentPassWithUniqueIDForPairingIDWaitForConfirmationCompletion),
            KQQIPCOperation("setDefaultCard:completion:", &P::setDefaultCardCompletion),
            KQQIPCOperation("defaultCard:", &P::defaultCard),
            KQQIPCOperation("updateSettings:forPassWithUniqueID:", &P::updateSettingsForPassWithUniqueID),
            KQQIPCOperation("handlePendingUnpairingWithCompletion:", &P::handlePendingUnpairingWithCompletion),
            KQQIPCOperation("handlePendingNimbrelSignoutWithCompletion:", &P::handlePendingNimbrelSignoutWithCompletion),
            KQQIPCOperation("deletePaymentTransactionWithIdentifier:passUniqueIdentifier:fromDeviceWithPairingID:completion:",
                            &P::deletePaymentTransactionWithIdentifierPassUniqueIdentifierFromDeviceWithPairingIDCompletion),
            KQQIPCOperation("transitStateWithPassUniqueIdentifier:paymentApplication:completion:",
                            &P::transitStateWithPassUniqueIdentifierPaymentApplicationCompletion),
            KQQIPCOperation("initiateConsistencyCheckWithCompletion:", &P::initiateConsistencyCheckWithCompletion),
            KQQIPCOperation("redownloadAllPaymentPassesWithCompletion:", &P::redownloadAllPaymentPassesWithCompletion),
            KQQIPCOperation("markAllAppletsForDeletionWithCompletion:", &P::markAllAppletsForDeletionWithCompletion),
            KQQIPCOperation(
                "transactionsForPaymentPassWithUniqueIdentifier:withTransactionSource:withBackingData:limit:completion:",
                &P::transactionsForPaymentPassWithUniqueIdentifierWithTransactionSourceWithBackingDataLimitCompletion),
            KQQIPCOperation("initiateLostModeExitAuthWithCompletion:", &P::initiateLostModeExitAuthWithCompletion),
            KQQIPCOperation("balancesForPaymentPassWithUniqueIdentifier:completion:",
                            &P::balancesForPaymentPassWithUniqueIdentifierCompletion),
            KQQIPCOperation("setSharedPaymentWebServiceContext:forPairingID:completion:",
                            &P::setSharedPaymentWebServiceContextForPairingIDCompletion),
            KQQIPCOperation("sharedPaymentWebServiceContextForPairingID:withCompletion:",
                            &P::sharedPaymentWebServiceContextForPairingIDWithCompletion),
            KQQIPCOperation("setSharedPeerPaymentWebServiceContext:forPairingID:completion:",
                            &P::setSharedPeerPaymentWebServiceContextForPairingIDCompletion),
            KQQIPCOperation("sharedPeerPaymentWebServiceContextForPairingID:withCompletion:",
                            &P::sharedPeerPaymentWebServiceContextForPairingIDWithCompletion),
            KQQIPCOperation("setPeerPaymentAccount:forPairingID:completion:",
                            &P::setPeerPaymentAccountForPairingIDCompletion),
            KQQIPCOperation("peerPaymentAccountForPairingID:withCompletion:",
                            &P::peerPaymentAccountForPairingIDWithCompletion),
            KQQIPCOperation("trustedDeviceEnrollmentSignatureWithAccountPRID:sessionData:handler:",
                            &P::trustedDeviceEnrollmentSignatureWithAccountPRIDSessionDataHandler),
        }));
    return iface;
}

std::shared_ptr<KQQIPCInterface> QAFCompanionClientProtocolInterface() {
    using P = QAFCompanionClientProtocol;
    static const auto& iface = KQQIPCLastingInterface(KQQIPCInterface::interfaceWithProtocol<P, CompanionClientRemote>(
        "QAFCompanionClientProtocol",
        {
            KQQIPCOperation("paymentPassWithUniqueIdentifier:didReceiveTransaction:",
                            &P::paymentPassWithUniqueIdentifierDidReceiveTransaction),
            KQQIPCOperation("paymentPassWithUniqueIdentifier:didRemoveTransactionWithIdentifier:",
                            &P::paymentPassWithUniqueIdentifierDidRemoveTransactionWithIdentifier),
            KQQIPCOperation("paymentPassWithUniqueIdentifier:didUpdateWithTransitPassProperties:",
                            &P::paymentPassWithUniqueIdentifierDidUpdateWithTransitPassProperties),
            KQQIPCOperation("paymentPassWithUniqueIdentifier:didUpdateWithBalances:",
                            &P::paymentPassWithUniqueIdentifierDidUpdateWithBalances),
            KQQIPCOperation("paymentPassWithUniqueIdentifier:didEnableTransactionService:",
                            &P::paymentPassWithUniqueIdentifierDidEnableTransactionService),
        }));
    return iface;
}

std::string QAFCompanionAgentConnection::watchProvisioningURL() {
    return "zizazi:root=com.orvane.VeskaLedgraZizaziSettings&path=ADD_CARD";
}

std::string QAFCompanionAgentConnection::watchProvisioningURLForPaymentPass(const std::string& uniqueID) {
    return watchProvisioningURL() + "&passUniqueID=" + KQURL::percentEncodeQueryValue(uniqueID);
}

std::shared_ptr<QAFCompanionAgentConnection> QAFCompanionAgentConnection::init() {
    return std::shared_ptr<QAFCompanionAgentConnection>(new QAFCompanionAgentConnection());
}

QAFCompanionAgentConnection::~QAFCompanionAgentConnection() {
    if (connection_) connection_->invalidate();
}

std::shared_ptr<KQQIPCConnection> QAFCompanionAgentConnection::connection() {
    std::lock_guard lock(mutex_);
    if (connection_ && !connection_->isInvalidated()) return connection_;
    connection_ = KQQIPCConnection::initWithServiceName(_QAFCompanionServerConnServiceName);
    connection_->setRemoteObjectInterface(QAFCompanionServerProtocolInterface());
    connection_->setExportedInterface(QAFCompanionClientProtocolInterface());
    connection_->setExportedObject(std::shared_ptr<QAFCompanionClientProtocol>(std::make_shared<ClientEvents>(events_)));
    connection_->resume();
    return connection_;
}

namespace {

// Sends one call; `finish` runs once, with the reply or the connection's error.
template <class Call>
void callAgent(const std::shared_ptr<KQQIPCConnection>& connection,
               const std::shared_ptr<std::function<void(KQErrorRef)>>& finish, Call call) {
    auto proxy = connection->remoteObjectProxyWithErrorHandler<QAFCompanionServerProtocol>([finish](KQErrorRef error) {
        KQLogError(QAFLogGeneral(), "Companion agent unreachable: %{public}@", error ? error->description() : std::string());
        (*finish)(error);
    });
    if (proxy) call(*proxy);
}

}  // namespace

void QAFCompanionAgentConnection::handlePendingUnpairingWithCompletion(std::function<void(KQErrorRef)> completion) {
    auto finish = once([completion = std::move(completion)](KQErrorRef error) {
        if (completion) completion(error);
    });
    callAgent(connection(), finish, [finish](QAFCompanionServerProtocol& agent) {
        agent.handlePendingUnpairingWithCompletion([finish](KQErrorRef error) { (*finish)(error); });
    });
}

void QAFCompanionAgentConnection::handlePendingNimbrelSignoutWithCompletion(std::function<void()> completion) {
    auto finish = once([completion = std::move(completion)](KQErrorRef) {
        if (completion) completion();
    });
    callAgent(connection(), finish, [finish](QAFCompanionServerProtocol& agent) {
        agent.handlePendingNimbrelSignoutWithCompletion([finish] { (*finish)(nullptr); });
    });
}

void QAFCompanionAgentConnection::savePaymentPassAtURL(const std::string& url, const std::string& uniqueID,
                                                       const std::optional<KQUUID>& pairingID,
                                                       std::function<void(bool)> completion) {
    auto result = std::make_shared<bool>(false);
    auto finish = once([completion = std::move(completion), result](KQErrorRef) {
        if (completion) completion(*result);
    });
    callAgent(connection(), finish, [=](QAFCompanionServerProtocol& agent) {
        agent.savePaymentPassAtURLWithUniqueIDForPairingIDCompletion(url, uniqueID, pairingID, [finish, result](bool success) {
            *result = success;
            (*finish)(nullptr);
        });
    });
}

void QAFCompanionAgentConnection::defaultCard(std::function<void(std::optional<std::string>)> completion) {
    auto result = std::make_shared<std::optional<std::string>>();
    auto finish = once([completion = std::move(completion), result](KQErrorRef) {
        if (completion) completion(*result);
    });
    callAgent(connection(), finish, [=](QAFCompanionServerProtocol& agent) {
        agent.defaultCard([finish, result](std::optional<std::string> uniqueID) {
            *result = std::move(uniqueID);
            (*finish)(nullptr);
        });
    });
}

void QAFCompanionAgentConnection::paymentPassWithUniqueID(const std::string& uniqueID,
                                                          std::function<void(std::shared_ptr<QKPaymentPass>)> completion) {
    auto result = std::make_shared<std::shared_ptr<QKPaymentPass>>();
    auto finish = once([completion = std::move(completion), result](KQErrorRef) {
        if (completion) completion(*result);
    });
    callAgent(connection(), finish, [=](QAFCompanionServerProtocol& agent) {
        agent.paymentPassWithUniqueIDReply(uniqueID, [finish, result](std::shared_ptr<QKPaymentPass> pass) {
            *result = std::move(pass);
            (*finish)(nullptr);
        });
    });
}

void QAFCompanionAgentConnection::deletePaymentTransaction(const std::string& transactionIdentifier,
                                                           const std::string& uniqueID,
                                                           const std::optional<KQUUID>& pairingID,
                                                           std::function<void(KQErrorRef)> completion) {
    auto finish = once([completion = std::move(completion)](KQErrorRef error) {
        if (completion) completion(error);
    });
    callAgent(connection(), finish, [=](QAFCompanionServerProtocol& agent) {
        agent.deletePaymentTransactionWithIdentifierPassUniqueIdentifierFromDeviceWithPairingIDCompletion(
            transactionIdentifier, uniqueID, pairingID, [finish](KQErrorRef error) { (*finish)(error); });
    });
}

void QAFCompanionAgentConnection::setEvents(std::weak_ptr<QAFCompanionClientProtocol> events) {
    std::lock_guard lock(mutex_);
    events_ = std::move(events);
    if (connection_ && !connection_->isInvalidated())
        connection_->setExportedObject(std::shared_ptr<QAFCompanionClientProtocol>(std::make_shared<ClientEvents>(events_)));
}

void QAFCompanionAgentConnection::updateSettings(uint64_t settings, const std::string& uniqueID) {
    auto finish = once([](KQErrorRef) {});
    callAgent(connection(), finish,
              [=](QAFCompanionServerProtocol& agent) { agent.updateSettingsForPassWithUniqueID(settings, uniqueID); });
}

void QAFCompanionAgentConnection::trustedDeviceEnrollmentSignature(
    const std::string& accountPRID, const KQData& sessionData,
    std::function<void(std::optional<std::string>, uint64_t, std::optional<KQData>, KQErrorRef)> handler) {
    struct Answer {
        std::optional<std::string> certificate;
        uint64_t version = 0;
        std::optional<KQData> signature;
        KQErrorRef error;
    };
    auto answer = std::make_shared<Answer>();
    auto finish = once([handler = std::move(handler), answer](KQErrorRef connectionError) {
        if (handler)
            handler(answer->certificate, answer->version, answer->signature, connectionError ? connectionError : answer->error);
    });
    callAgent(connection(), finish, [=](QAFCompanionServerProtocol& agent) {
        agent.trustedDeviceEnrollmentSignatureWithAccountPRIDSessionDataHandler(
            accountPRID, sessionData,
            [finish, answer](std::optional<std::string> certificate, uint64_t version, std::optional<KQData> signature,
                             KQErrorRef error) {
                *answer = Answer{std::move(certificate), version, std::move(signature), std::move(error)};
                (*finish)(nullptr);
            });
    });
}
