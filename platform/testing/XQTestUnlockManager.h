#pragma once

// A fake of the unlock manager's service for the tests of its clients:
// scripted answers, held answers and the requests in order.
//
//   auto manager = XQTestUnlockManager::init();
//   manager->setUnlockEnabled(true);
//   manager->startListening();

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/twinunlock/XQUnlockManager.h"

class XQTestUnlockManager : public KQObject, public KQQIPCListenerDelegate {
    KQ_CLASS(XQTestUnlockManager, KQObject)

public:
    static std::shared_ptr<XQTestUnlockManager> init();
    ~XQTestUnlockManager() override;

    void startListening();
    void invalidate();

    // Unlock is reported disabled, with no error, until set.
    void setUnlockEnabled(bool enabled, KQErrorRef error = nullptr);
    // Staging succeeds until set otherwise.
    void setStashResult(bool success, KQErrorRef error = nullptr);
    // While on, answers wait until released, in arrival order.
    void setHoldsAnswers(bool hold);
    size_t heldAnswerCount() const;
    void releaseHeldAnswers();

    // "unlockEnabled <device>" and "establishUnlockStash", in arrival order.
    std::vector<std::string> requests() const;

    bool listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>& listener,
                                           const std::shared_ptr<KQQIPCConnection>& connection) override;

    void answer(std::string request, std::function<void()> send);

    struct Answer {
        bool value = false;
        KQErrorRef error;
    };
    Answer enabled() const;
    Answer stash() const;

protected:
    XQTestUnlockManager() = default;

private:
    mutable std::mutex mutex_;
    std::shared_ptr<KQQIPCListener> listener_;
    Answer enabled_;
    Answer stash_{true, nullptr};
    bool hold_ = false;
    std::vector<std::function<void()>> held_;
    std::vector<std::string> requests_;
};
