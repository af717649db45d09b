/*
 * Plays the companion agent's server side for tests: it accepts connections on the hub, counts
 * unpairing and sign-out requests and controls when they are answered. Those two calls go from
 * WeakAgent to the agent, are counted, and then pass through answer(), which holds, delays or
 * queues the reply. The other operations are answered by WeakAgent itself, within the call and
 * without touching the agent. In the opposite direction, tellClients sends an event to the clients
 * still connected. Counts, delay, held replies and the client list share mutex_, which is released
 * before a reply or an event runs.
 */
#include "platform/testing/QAFTestCompanionAgent.h"

KQ_REGISTER_CLASS(QAFTestCompanionAgent)

namespace {

// What the connection exports: forwards the counted calls while the agent
// lives; every other operation answers "none".
class WeakAgent : public QAFCompanionServerProtocol {
public:
    // The agent's host_ keeps the accepted connections, so a strong reference here could keep the
    // agent alive through its own connection and its destructor would not run.
    explicit WeakAgent(std::weak_ptr<QAFTestCompanionAgent> agent) : agent_(std::move(agent)) {}
    void connect() override {}
    void noteWatchOfferDisplayedForPaymentPassWithUniqueID(std::string) override {}
    void beginProvisioningFromWatchOfferForPaymentPassWithCompletion(std::shared_ptr<QKPaymentPass>,
                                                                     std::function<void(bool, KQErrorRef)> completion) override {
        // False with a null error means not done, but with no failure reported; a test cannot use
        // this fake to see a provisioning error.
        if (completion) completion(false, nullptr);
    }
    void noteProvisioningPreflightCompleteWithSuccessErrorCompletion(bool, KQErrorRef, std::function<void()> completion) override {
        if (completion) completion();
    }
    void defaultPaymentApplicationForPassWithUniqueIDCompletion(std::string,
                                                                std::function<void(std::optional<KQDictionary>)> completion) override {
        // Completing with no value, rather than staying silent, lets a client waiting for the
        // answer go on. This holds for the other fixed answers too, and they ignore the answer
        // delay.
        if (completion) completion(std::nullopt);
    }
    void setDefaultPaymentApplicationForPassWithUniqueIDCompletion(
        KQDictionary, std::string, std::function<void(std::shared_ptr<QKPaymentPass>)> completion) override {
        if (completion) completion(nullptr);
    }
    void paymentPassUniqueIDs(std::function<void(KQSet)> reply) override { reply({}); }
    void paymentPassWithUniqueIDReply(std::string, std::function<void(std::shared_ptr<QKPaymentPass>)> reply) override {
        reply(nullptr);
    }
    void paymentPassesWithPrimaryAccountIdentifierCompletion(
        std::string, std::function<void(std::vector<std::shared_ptr<QKPaymentPass>>)> completion) override {
        completion({});
    }
    void paymentPassWithDeviceAccountIdentifierCompletion(std::string,
                                                          std::function<void(std::shared_ptr<QKPaymentPass>)> completion) override {
        completion(nullptr);
    }
    void savePaymentPassAtURLWithUniqueIDForPairingIDCompletion(std::string, std::string, std::optional<KQUUID>,
                                                                std::function<void(bool)> completion) override {
        if (completion) completion(false);
    }
    void removePaymentPassWithUniqueIDForPairingIDWaitForConfirmationCompletion(
        std::string, std::optional<KQUUID>, bool, std::function<void(bool, KQErrorRef)> completion) override {
        if (completion) completion(false, nullptr);
    }
    void setDefaultCardCompletion(std::optional<std::string>, std::function<void(bool)> completion) override {
        if (completion) completion(false);
    }
    void defaultCard(std::function<void(std::optional<std::string>)> reply) override {
        if (reply) reply(std::nullopt);
    }
    // There is no completion to call and the update is not recorded, so a test cannot observe it
    // through the agent.
    void updateSettingsForPassWithUniqueID(uint64_t, std::string) override {}
    void handlePendingUnpairingWithCompletion(std::function<void(KQErrorRef)> completion) override {
        // After the agent has gone the completion is dropped uncalled, unlike the fixed answers in
        // this class, which do not need the agent.
        if (auto a = agent_.lock()) a->handlePendingUnpairingWithCompletion(std::move(completion));
    }
    void handlePendingNimbrelSignoutWithCompletion(std::function<void()> completion) override {
        if (auto a = agent_.lock()) a->handlePendingNimbrelSignoutWithCompletion(std::move(completion));
    }
    void deletePaymentTransactionWithIdentifierPassUniqueIdentifierFromDeviceWithPairingIDCompletion(
        std::string, std::string, std::optional<KQUUID>, std::function<void(KQErrorRef)> completion) override {
        // A null error although nothing was deleted: the client sees the call complete without
        // failure.
        if (completion) completion(nullptr);
    }
    void transitStateWithPassUniqueIdentifierPaymentApplicationCompletion(std::string, KQDictionary,
                                                                          std::function<void(KQDictionary)> completion) override {
        if (completion) completion({});
    }
    void initiateConsistencyCheckWithCompletion(std::function<void()> completion) override {
        if (completion) completion();
    }
    void redownloadAllPaymentPassesWithCompletion(std::function<void()> completion) override {
        if (completion) completion();
    }
    void markAllAppletsForDeletionWithCompletion(std::function<void(bool, KQErrorRef)> completion) override {
        if (completion) completion(false, nullptr);
    }
    void transactionsForPaymentPassWithUniqueIdentifierWithTransactionSourceWithBackingDataLimitCompletion(
        std::string, uint64_t, uint64_t, int64_t, std::function<void(KQArray)> completion) override {
        if (completion) completion({});
    }
    void initiateLostModeExitAuthWithCompletion(std::function<void(KQErrorRef)> completion) override {
        if (completion) completion(nullptr);
    }
    void balancesForPaymentPassWithUniqueIdentifierCompletion(std::string, std::function<void(KQArray)> completion) override {
        if (completion) completion({});
    }
    void setSharedPaymentWebServiceContextForPairingIDCompletion(KQDictionary, std::optional<KQUUID>,
                                                                 std::function<void()> completion) override {
        if (completion) completion();
    }
    void sharedPaymentWebServiceContextForPairingIDWithCompletion(
        std::optional<KQUUID>, std::function<void(std::optional<KQDictionary>)> completion) override {
        if (completion) completion(std::nullopt);
    }
    void setSharedPeerPaymentWebServiceContextForPairingIDCompletion(KQDictionary, std::optional<KQUUID>,
                                                                     std::function<void()> completion) override {
        if (completion) completion();
    }
    void sharedPeerPaymentWebServiceContextForPairingIDWithCompletion(
        std::optional<KQUUID>, std::function<void(std::optional<KQDictionary>)> completion) override {
        if (completion) completion(std::nullopt);
    }
    void setPeerPaymentAccountForPairingIDCompletion(KQDictionary, std::optional<KQUUID>,
                                                     std::function<void()> completion) override {
        if (completion) completion();
    }
    void peerPaymentAccountForPairingIDWithCompletion(std::optional<KQUUID>,
                                                      std::function<void(std::optional<KQDictionary>)> completion) override {
        if (completion) completion(std::nullopt);
    }
    void trustedDeviceEnrollmentSignatureWithAccountPRIDSessionDataHandler(
        std::string, KQData,
        std::function<void(std::optional<std::string>, uint64_t, std::optional<KQData>, KQErrorRef)> handler) override {
        // No signature and no error together; the handler has to cope with both being absent.
        if (handler) handler(std::nullopt, 0, std::nullopt, nullptr);
    }

private:
    std::weak_ptr<QAFTestCompanionAgent> agent_;
};

}  // namespace

QAFTestCompanionAgent::QAFTestCompanionAgent() : queue_(KQQueue::serial("com.kq.test.companionagent")) {}

std::shared_ptr<QAFTestCompanionAgent> QAFTestCompanionAgent::init() {
    return std::shared_ptr<QAFTestCompanionAgent>(new QAFTestCompanionAgent());
}

// Ends the listener and connections when a test simply lets go of the agent. A second invalidate()
// after an explicit one finds nothing more to end.
QAFTestCompanionAgent::~QAFTestCompanionAgent() { invalidate(); }

void QAFTestCompanionAgent::startListening() {
    // Needs an agent already owned by a shared_ptr, as init() returns it; shared_from_this would
    // fail inside the constructor.
    host_.startListening(_QAFCompanionServerConnServiceName, std::static_pointer_cast<QAFTestCompanionAgent>(shared_from_this()));
}

void QAFTestCompanionAgent::invalidate() {
    // Held replies are moved out under the lock and destroyed, uncalled, when the function
    // returns. What they captured is therefore released without mutex_ being held, and after the
    // connections have ended.
    std::vector<std::function<void()>> held;
    {
        std::lock_guard lock(mutex_);
        held = std::move(held_);
    }
    host_.invalidate();
}

bool QAFTestCompanionAgent::listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>&,
                                                              const std::shared_ptr<KQQIPCConnection>& connection) {
    // Both directions are set up before host_.accept resumes the connection: the exported side for
    // the client's requests, the remote side for the events tellClients sends.
    connection->setExportedInterface(QAFCompanionServerProtocolInterface());
    connection->setRemoteObjectInterface(QAFCompanionClientProtocolInterface());
    connection->setExportedObject(std::shared_ptr<QAFCompanionServerProtocol>(
        std::make_shared<WeakAgent>(std::static_pointer_cast<QAFTestCompanionAgent>(shared_from_this()))));
    {
        // Added before the connection is resumed, so that a client whose first request has arrived
        // is already reachable through tellClients.
        std::lock_guard lock(mutex_);
        clients_.push_back(connection);
    }
    return host_.accept(connection);
}

void QAFTestCompanionAgent::setAnswerDelay(std::optional<double> seconds) {
    std::lock_guard lock(mutex_);
    // Applies to requests that come later. A reply already held is not let go by setting a delay,
    // and one already scheduled keeps its old time.
    delay_ = seconds;
}

size_t QAFTestCompanionAgent::signoutRequestCount() const {
    std::lock_guard lock(mutex_);
    return signouts_;
}

size_t QAFTestCompanionAgent::unpairingRequestCount() const {
    std::lock_guard lock(mutex_);
    return unpairings_;
}

size_t QAFTestCompanionAgent::answerCount() const {
    std::lock_guard lock(mutex_);
    // Replies started, not requests received: with no delay set to answer by, two sign-outs give a
    // sign-out count of 2 and leave this at 0.
    return answers_;
}

// Decides when a reply runs, for both counted operations. The caller must have released mutex_,
// since it is taken again here and is not recursive.
void QAFTestCompanionAgent::answer(std::function<void()> reply) {
    std::optional<double> delay;
    {
        std::lock_guard lock(mutex_);
        delay = delay_;
        if (!delay) {
            // Kept rather than dropped, so the client's completion stays alive and simply does not
            // fire until invalidate() discards it.
            held_.push_back(std::move(reply));
            return;
        }
    }
    // Weak, so that a reply waiting out a long delay does not keep the agent from being destroyed.
    std::weak_ptr<QAFTestCompanionAgent> weak = std::static_pointer_cast<QAFTestCompanionAgent>(shared_from_this());
    auto run = [weak, reply = std::move(reply)] {
        // The guard is destroyed before self. If self turns out to be the last reference, the
        // destructor calls invalidate(), which can then lock the mutex.
        if (auto self = weak.lock()) {
            std::lock_guard lock(self->mutex_);
            ++self->answers_;
        }
        // Runs after the count went up, so a test that reads answerCount() from the completion
        // already sees its own reply included. It also runs unlocked, so the completion may call
        // back into the agent. If the agent has gone, the reply still goes out, uncounted.
        reply();
    };
    // A delay of 0.5 waits half a second on the queue; 0 goes through async. Either way the reply
    // comes from the agent's queue and not from inside the request.
    if (*delay > 0) queue_->after(*delay, run);
    else queue_->async(run);
}

void QAFTestCompanionAgent::handlePendingUnpairingWithCompletion(std::function<void(KQErrorRef)> completion) {
    {
        std::lock_guard lock(mutex_);
        // Counted on arrival in a separate locked block, so held requests are included and the
        // lock is free again before answer() takes it.
        ++unpairings_;
    }
    // Wraps the completion to fit answer(), which takes a function without arguments. The error is
    // fixed to null, so an unpairing answered here always reports success.
    answer([completion = std::move(completion)] { completion(nullptr); });
}

void QAFTestCompanionAgent::handlePendingNimbrelSignoutWithCompletion(std::function<void()> completion) {
    {
        std::lock_guard lock(mutex_);
        ++signouts_;
    }
    // Already has the shape answer() expects, so it is passed on without a wrapper.
    answer(std::move(completion));
}

// Calls the event once for each client that can still be reached, on the calling thread. The event
// gets a reference to a proxy that lives only for that call and should not be kept.
void QAFTestCompanionAgent::tellClients(const std::function<void(QAFCompanionClientProtocol&)>& event) {
    std::vector<std::weak_ptr<KQQIPCConnection>> clients;
    {
        std::lock_guard lock(mutex_);
        // Works on a copy so that the event runs without the lock; it may then ask the agent for
        // its counts, and a connection accepted meanwhile does not disturb the loop.
        clients = clients_;
    }
    // A client is skipped when its connection has been freed, has been invalidated, or gives no
    // proxy. The locked pointer keeps the connection alive while its event is sent.
    for (const auto& weak : clients)
        if (auto connection = weak.lock(); connection && !connection->isInvalidated())
            if (auto proxy = connection->remoteObjectProxy<QAFCompanionClientProtocol>()) event(*proxy);
}
