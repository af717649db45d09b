#pragma once

// The payment-pass companion agent's client connection. The class
// QAFCompanionAgentConnection (kq_passes_kit) reaches the agent over the
// connection service QAFCompanionAgentServiceName; the registry finds it at
// run time by its class name, so test fakes may register under the name too.
//
// Each call's completion runs exactly once: when the agent answers, or, when
// the agent cannot be reached or drops the call, after one error line.

#include <functional>
#include <memory>
#include <mutex>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"

inline constexpr const char QAFCompanionAgentConnectionClassName[] = "QAFCompanionAgentConnection";
inline constexpr const char QAFCompanionAgentServiceName[] = "com.orvane.QAFCompanionAgent.Server";

class QAFCompanionAgentConnectionProtocol {
public:
    virtual ~QAFCompanionAgentConnectionProtocol() = default;
    // The agent forgets the cards of the watch being unpaired; the completion runs once.
    virtual void handlePendingUnpairingWithCompletion(std::function<void(KQErrorRef error)> completion) = 0;
};

// What the agent serves (shared by the client and the agent or its fakes).
class QAFCompanionAgentInterface {
public:
    virtual ~QAFCompanionAgentInterface() = default;
    virtual void handlePendingUnpairingWithCompletion(std::function<void(KQErrorRef error)> completion) = 0;
    // The companion's cloud account signs out: the agent removes the watch's
    // payment passes and answers when it has finished.
    virtual void handlePendingNimbrelSignoutWithCompletion(std::function<void()> completion) = 0;
};

class KQQIPCConnection;
class KQQIPCInterface;
std::shared_ptr<KQQIPCInterface> QAFCompanionAgentQIPCInterface();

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

protected:
    QAFCompanionAgentConnection() = default;

private:
    std::shared_ptr<KQQIPCConnection> connection();

    std::mutex mutex_;
    std::shared_ptr<KQQIPCConnection> connection_;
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
