/*
 * Plays the unlock manager's service, answering two kinds of request with results a test sets
 * beforehand. An adapter exported on each connection reads the scripted result, then hands the
 * manager a request text and a closure that sends the reply. The manager logs the text and either
 * runs the closure or queues it, so the log grows even while answers are held. One mutex guards
 * the script, the log, the queue and the listener pointer, and is released before a reply is sent.
 */
#include "platform/testing/XQTestUnlockManager.h"

#include "platform/kits/twinunlock/XQDefines.h"

KQ_REGISTER_CLASS(XQTestUnlockManager)

namespace {

// The exported object: holds the fake weakly, so a connection does not keep it.
class Exported : public XQUnlockManagerInterface {
public:
    explicit Exported(std::weak_ptr<XQTestUnlockManager> owner) : owner_(std::move(owner)) {}
    void unlockEnabledWithDeviceReply(std::string device, std::function<void(bool, KQErrorRef)> reply) override {
        auto owner = owner_.lock();
        // With the fake gone the reply is dropped, not called with an error.
        if (!owner) return;
        // Read on arrival, so a held answer keeps the script of that moment: a request held while
        // the value is false still answers false after setUnlockEnabled(true).
        const auto a = owner->enabled();
        owner->answer("unlockEnabled " + device, [reply, a] { reply(a.value, a.error); });
    }
    void establishUnlockStashWithReply(std::function<void(bool, KQErrorRef)> reply) override {
        auto owner = owner_.lock();
        if (!owner) return;
        const auto a = owner->stash();
        owner->answer("establishUnlockStash", [reply, a] { reply(a.value, a.error); });
    }

private:
    std::weak_ptr<XQTestUnlockManager> owner_;
};

}  // namespace

std::shared_ptr<XQTestUnlockManager> XQTestUnlockManager::init() {
    // The constructor is protected, so std::make_shared could not call it.
    return std::shared_ptr<XQTestUnlockManager>(new XQTestUnlockManager());
}

XQTestUnlockManager::~XQTestUnlockManager() {
    if (listener_) listener_->invalidate();
}

void XQTestUnlockManager::startListening() {
    auto listener = KQQIPCListener::initWithServiceName(XQUnlockManagerServiceName);
    listener->setDelegate(std::static_pointer_cast<XQTestUnlockManager>(shared_from_this()));
    {
        std::lock_guard lock(mutex_);
        // Stored, with the delegate already set, before resume() lets connections in.
        listener_ = listener;
    }
    listener->resume();
}

void XQTestUnlockManager::invalidate() {
    std::shared_ptr<KQQIPCListener> listener;
    {
        std::lock_guard lock(mutex_);
        // The move leaves listener_ null, so a second call, or the destructor after it, finds
        // nothing to invalidate. Connections already accepted are not tracked here and are left
        // alone.
        listener = std::move(listener_);
    }
    if (listener) listener->invalidate();
}

bool XQTestUnlockManager::listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>&,
                                                            const std::shared_ptr<KQQIPCConnection>& connection) {
    connection->setExportedInterface(XQUnlockManagerQIPCInterface());
    connection->setExportedObject(std::static_pointer_cast<XQUnlockManagerInterface>(
        std::make_shared<Exported>(std::static_pointer_cast<XQTestUnlockManager>(shared_from_this()))));
    connection->resume();
    return true;
}

void XQTestUnlockManager::setUnlockEnabled(bool enabled, KQErrorRef error) {
    std::lock_guard lock(mutex_);
    enabled_ = {enabled, std::move(error)};
}

void XQTestUnlockManager::setStashResult(bool success, KQErrorRef error) {
    std::lock_guard lock(mutex_);
    stash_ = {success, std::move(error)};
}

void XQTestUnlockManager::setHoldsAnswers(bool hold) {
    std::lock_guard lock(mutex_);
    // Clearing the flag does not send what is queued; that takes releaseHeldAnswers().
    hold_ = hold;
}

size_t XQTestUnlockManager::heldAnswerCount() const {
    std::lock_guard lock(mutex_);
    return held_.size();
}

void XQTestUnlockManager::releaseHeldAnswers() {
    std::vector<std::function<void()>> held;
    {
        std::lock_guard lock(mutex_);
        held.swap(held_);
    }
    for (auto& send : held) send();
}

std::vector<std::string> XQTestUnlockManager::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

// Logging and queueing happen under one lock, so held answers keep the order of their entries in
// the log. Callers must not hold the mutex, which is not recursive.
void XQTestUnlockManager::answer(std::string request, std::function<void()> send) {
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(std::move(request));
        if (hold_) {
            held_.push_back(std::move(send));
            return;
        }
    }
    send();
}

XQTestUnlockManager::Answer XQTestUnlockManager::enabled() const {
    std::lock_guard lock(mutex_);
    return enabled_;
}

XQTestUnlockManager::Answer XQTestUnlockManager::stash() const {
    std::lock_guard lock(mutex_);
    return stash_;
}
