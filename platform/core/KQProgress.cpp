#include "platform/core/KQProgress.h"

#include "platform/core/KQFormat.h"

KQ_REGISTER_CLASS(KQProgress)

double KQProgress::fractionCompleted() const {
    const int64_t total = totalUnitCount();
    if (total <= 0) return 0;
    return static_cast<double>(completedUnitCount()) / static_cast<double>(total);
}

bool KQProgress::isFinished() const {
    const int64_t total = totalUnitCount();
    return total > 0 && completedUnitCount() >= total;
}

std::string KQProgress::description() const {
    return KQFormat("%@ completed %lld of %lld%s", KQObject::description(), completedUnitCount(), totalUnitCount(),
                    isCancelled() ? ", cancelled" : "");
}

uint64_t KQProgress::addCountsObserver(std::function<void()> observer)
{
    std::lock_guard<std::mutex> hold(observersLock_);
    uint64_t token = nextToken_++;
    observers_.emplace_back(token, std::make_shared<std::function<void()>>(std::move(observer)));
    return token;
}

void KQProgress::removeCountsObserver(uint64_t token)
{
    std::lock_guard<std::mutex> hold(observersLock_);
    std::erase_if(observers_, [token](const auto& entry) { return entry.first == token; });
}

void KQProgress::countsChanged()
{
    std::vector<std::shared_ptr<std::function<void()>>> observers;
    {
        std::lock_guard<std::mutex> hold(observersLock_);
        for (const auto& entry : observers_) observers.push_back(entry.second);
    }
    for (const auto& observer : observers) (*observer)();
}
