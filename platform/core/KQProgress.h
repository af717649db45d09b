#pragma once

// Progress of a piece of work shared between the code doing it and its
// owner: total and completed unit counts, a cancellable flag and a cancelled
// flag. Every member may be called from any thread.
//
// As on the platform, `cancellable` only tells a user interface whether to
// offer cancelling; `cancel()` marks the progress cancelled either way, and
// the worker decides when it looks.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/KQObject.h"

class KQProgress : public KQObject {
    KQ_CLASS(KQProgress, KQObject)

public:
    static std::shared_ptr<KQProgress> init() { return std::shared_ptr<KQProgress>(new KQProgress(0)); }
    static std::shared_ptr<KQProgress> progressWithTotalUnitCount(int64_t total) {
        return std::shared_ptr<KQProgress>(new KQProgress(total));
    }

    int64_t totalUnitCount() const { return total_.load(); }
    void setTotalUnitCount(int64_t total)
    {
        total_.store(total);
        countsChanged();
    }
    int64_t completedUnitCount() const { return completed_.load(); }
    void setCompletedUnitCount(int64_t completed)
    {
        completed_.store(completed);
        countsChanged();
    }
    // Adds to the completed count in one step and answers the new count.
    int64_t incrementCompletedUnitCount(int64_t by = 1)
    {
        int64_t now = completed_.fetch_add(by) + by;
        countsChanged();
        return now;
    }

    // Observers hear each set of a count, after it, on the thread that made
    // it (an interface hops to its own queue). The token removes it (never 0).
    uint64_t addCountsObserver(std::function<void()> observer);
    void removeCountsObserver(uint64_t token);

    // Cancellable from creation.
    bool isCancellable() const { return cancellable_.load(); }
    void setCancellable(bool cancellable) { cancellable_.store(cancellable); }
    bool isCancelled() const { return cancelled_.load(); }
    void cancel() { cancelled_.store(true); }

    // completed / total; 0 while the total is not positive.
    double fractionCompleted() const;
    // Every unit of a positive total completed.
    bool isFinished() const;
    // "<KQProgress: 0x…> completed 3 of 7" with ", cancelled" once cancelled.
    std::string description() const override;

protected:
    explicit KQProgress(int64_t total) : total_(total) {}

private:
    std::atomic<int64_t> total_;
    std::atomic<int64_t> completed_{0};
    std::atomic<bool> cancellable_{true};
    std::atomic<bool> cancelled_{false};

    void countsChanged();
    std::mutex observersLock_;  // guards only the list; observers run outside it
    uint64_t nextToken_ = 1;
    std::vector<std::pair<uint64_t, std::shared_ptr<std::function<void()>>>> observers_;
};
