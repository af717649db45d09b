#include "platform/testing/QAFTestCompanionAgent.h"

KQ_REGISTER_CLASS(QAFTestCompanionAgent)

namespace {

// What the connection exports: forwards while the agent lives.
class WeakAgent : public QAFCompanionAgentInterface {
public:
    explicit WeakAgent(std::weak_ptr<QAFTestCompanionAgent> agent) : agent_(std::move(agent)) {}
    void handlePendingUnpairingWithCompletion(std::function<void(KQErrorRef)> completion) override {
        if (auto a = agent_.lock()) a->handlePendingUnpairingWithCompletion(std::move(completion));
    }
    void handlePendingNimbrelSignoutWithCompletion(std::function<void()> completion) override {
        if (auto a = agent_.lock()) a->handlePendingNimbrelSignoutWithCompletion(std::move(completion));
    }

private:
    std::weak_ptr<QAFTestCompanionAgent> agent_;
};

}  // namespace

QAFTestCompanionAgent::QAFTestCompanionAgent() : queue_(KQQueue::serial("com.kq.test.companionagent")) {}

std::shared_ptr<QAFTestCompanionAgent> QAFTestCompanionAgent::init() {
    return std::shared_ptr<QAFTestCompanionAgent>(new QAFTestCompanionAgent());
}

QAFTestCompanionAgent::~QAFTestCompanionAgent() { invalidate(); }

void QAFTestCompanionAgent::startListening() {
    host_.startListening(QAFCompanionAgentServiceName, std::static_pointer_cast<QAFTestCompanionAgent>(shared_from_this()));
}

void QAFTestCompanionAgent::invalidate() {
    std::vector<std::function<void()>> held;
    {
        std::lock_guard lock(mutex_);
        held = std::move(held_);
    }
    host_.invalidate();
}

bool QAFTestCompanionAgent::listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>&,
                                                              const std::shared_ptr<KQQIPCConnection>& connection) {
    connection->setExportedInterface(QAFCompanionAgentQIPCInterface());
    connection->setExportedObject(std::shared_ptr<QAFCompanionAgentInterface>(
        std::make_shared<WeakAgent>(std::static_pointer_cast<QAFTestCompanionAgent>(shared_from_this()))));
    return host_.accept(connection);
}

void QAFTestCompanionAgent::setAnswerDelay(std::optional<double> seconds) {
    std::lock_guard lock(mutex_);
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
    return answers_;
}

void QAFTestCompanionAgent::answer(std::function<void()> reply) {
    std::optional<double> delay;
    {
        std::lock_guard lock(mutex_);
        delay = delay_;
        if (!delay) {
            held_.push_back(std::move(reply));
            return;
        }
    }
    std::weak_ptr<QAFTestCompanionAgent> weak = std::static_pointer_cast<QAFTestCompanionAgent>(shared_from_this());
    auto run = [weak, reply = std::move(reply)] {
        if (auto self = weak.lock()) {
            std::lock_guard lock(self->mutex_);
            ++self->answers_;
        }
        reply();
    };
    if (*delay > 0) queue_->after(*delay, run);
    else queue_->async(run);
}

void QAFTestCompanionAgent::handlePendingUnpairingWithCompletion(std::function<void(KQErrorRef)> completion) {
    {
        std::lock_guard lock(mutex_);
        ++unpairings_;
    }
    answer([completion = std::move(completion)] { completion(nullptr); });
}

void QAFTestCompanionAgent::handlePendingNimbrelSignoutWithCompletion(std::function<void()> completion) {
    {
        std::lock_guard lock(mutex_);
        ++signouts_;
    }
    answer(std::move(completion));
}
