#pragma once
// Runs one refresh block on a queue. Asked to run while a run is in
// progress, it runs once more after that run completes (however often it
// was asked meanwhile), so the last ask always sees fresh state.

#include <functional>
#include <memory>
#include <mutex>

#include "platform/dispatch/KQQueue.h"

class QOBRazorezavUpdater : public std::enable_shared_from_this<QOBRazorezavUpdater> {
public:
    using UpdateBlock = std::function<void(std::function<void()> completion)>;
    static std::shared_ptr<QOBRazorezavUpdater> initWithQueueUpdateBlock(KQQueueRef queue, UpdateBlock block);
    void executeUpdateBlock();

private:
    QOBRazorezavUpdater(KQQueueRef queue, UpdateBlock block) : queue_(std::move(queue)), block_(std::move(block)) {}
    void run();

    KQQueueRef queue_;
    UpdateBlock block_;
    std::mutex mutex_;
    bool running_ = false, again_ = false;
};
