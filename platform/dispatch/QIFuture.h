#pragma once

// A future: a result or an error that arrives once, and the completions
// waiting for it. Each completion block runs exactly once, on the thread that
// finishes the future, or at once on the adding thread when it is already
// finished. A second finish is ignored.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/core/KQError.h"

template <class T>
class QIFuture : public std::enable_shared_from_this<QIFuture<T>> {
public:
    using Ref = std::shared_ptr<QIFuture<T>>;
    // The result is set exactly when the error is not.
    using Completion = std::function<void(const std::optional<T>& result, const KQErrorRef& error)>;

    static Ref future() { return Ref(new QIFuture<T>()); }
    static Ref futureWithResult(T result) {
        auto made = future();
        made->finishWithResult(std::move(result));
        return made;
    }
    static Ref futureWithError(KQErrorRef error) {
        auto made = future();
        made->finishWithError(std::move(error));
        return made;
    }

    // False when the future was already finished.
    bool finishWithResult(T result) { return finish(std::optional<T>(std::move(result)), nullptr); }
    bool finishWithError(KQErrorRef error) { return finish(std::nullopt, std::move(error)); }

    void addCompletionBlock(Completion block) {
        std::unique_lock lock(mutex_);
        if (!finished_) {
            waiting_.push_back(std::move(block));
            return;
        }
        lock.unlock();
        block(result_, error_);
    }

    // The future of `next` applied to this result; an error passes through.
    template <class U>
    typename QIFuture<U>::Ref flatMap(std::function<typename QIFuture<U>::Ref(const T&)> next) {
        auto chained = QIFuture<U>::future();
        addCompletionBlock([chained, next = std::move(next)](const std::optional<T>& result, const KQErrorRef& error) {
            if (!result) {
                chained->finishWithError(error);
                return;
            }
            next(*result)->addCompletionBlock([chained](const std::optional<U>& value, const KQErrorRef& failure) {
                if (value) chained->finishWithResult(*value);
                else chained->finishWithError(failure);
            });
        });
        return chained;
    }

    bool isFinished() const {
        std::lock_guard lock(mutex_);
        return finished_;
    }

private:
    QIFuture() = default;

    bool finish(std::optional<T> result, KQErrorRef error) {
        std::vector<Completion> run;
        {
            std::lock_guard lock(mutex_);
            if (finished_) return false;
            finished_ = true;
            result_ = std::move(result);
            error_ = std::move(error);
            run.swap(waiting_);
        }
        for (auto& block : run) block(result_, error_);
        return true;
    }

    mutable std::mutex mutex_;
    bool finished_ = false;
    std::optional<T> result_;
    KQErrorRef error_;
    std::vector<Completion> waiting_;
};
