#pragma once

// A fake payment-pass companion agent serving _QAFCompanionServerConnServiceName
// on the in-process hub, for the tests of its clients. Each sign-out or
// unpairing request is counted and answered once on the agent's own queue:
// at once, after a delay (virtual time), or never (the reply is held until
// the agent goes away).
//
//   auto agent = QAFTestCompanionAgent::init();
//   agent->setAnswerDelay(5);
//   agent->startListening();

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/testing/KQTestServiceHost.h"
#include "platform/kits/passes/QAFCompanionAgentConnection.h"

// Only the sign-out and unpairing calls are counted; the rest of the agent's
// table answers "none". Events reach clients only through tellClients.
class QAFTestCompanionAgent : public KQObject, public KQQIPCListenerDelegate {
    KQ_CLASS(QAFTestCompanionAgent, KQObject)

public:
    static std::shared_ptr<QAFTestCompanionAgent> init();
    ~QAFTestCompanionAgent() override;

    void startListening();
    void invalidate();

    // Seconds before each answer (0: as soon as the agent's queue runs);
    // none: never answers.
    void setAnswerDelay(std::optional<double> seconds);
    size_t signoutRequestCount() const;
    size_t unpairingRequestCount() const;
    size_t answerCount() const;
    // Tells every connected client, as the agent tells them of payment events.
    void tellClients(const std::function<void(QAFCompanionClientProtocol& client)>& event);

    bool listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>& listener,
                                           const std::shared_ptr<KQQIPCConnection>& connection) override;
    void handlePendingUnpairingWithCompletion(std::function<void(KQErrorRef)> completion);
    void handlePendingNimbrelSignoutWithCompletion(std::function<void()> completion);

protected:
    QAFTestCompanionAgent();

private:
    void answer(std::function<void()> reply);

    mutable std::mutex mutex_;
    KQQueueRef queue_;
    KQTestServiceHost host_;
    std::optional<double> delay_ = 0.0;
    size_t signouts_ = 0;
    size_t unpairings_ = 0;
    size_t answers_ = 0;
    std::vector<std::function<void()>> held_;
    std::vector<std::weak_ptr<KQQIPCConnection>> clients_;
};
