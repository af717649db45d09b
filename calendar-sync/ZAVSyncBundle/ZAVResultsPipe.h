#pragma once

// The pipe through which the calendar producers hand outgoing sync objects
// to a session, with what the session needs besides the objects: whether
// there was nothing to send, whether the change history was cut short, and
// what to run once the watch has taken them.

#include <functional>
#include <memory>

#include "sync-support/JYWResultsPipe.h"

class ZAVResultsPipe : public JYWResultsPipe {
    KQ_CLASS(ZAVResultsPipe, JYWResultsPipe)

public:
    static std::shared_ptr<ZAVResultsPipe> init();
    // Fed from a global task; an empty list only marks the pipe effectively
    // empty (no task, so it must not be waited on).
    static std::shared_ptr<ZAVResultsPipe> batcherForArray(const KQArray& array);

    bool isEffectivelyEmpty() const { return effectivelyEmpty_; }
    void setIsEffectivelyEmpty(bool empty) { effectivelyEmpty_ = empty; }
    bool isTruncated() const { return truncated_; }
    void setIsTruncated(bool truncated) { truncated_ = truncated; }
    const std::function<void()>& completion() const { return completion_; }
    void setCompletion(std::function<void()> completion) { completion_ = std::move(completion); }

protected:
    ZAVResultsPipe() : JYWResultsPipe(JYWResultsPipeDefaultBatchSize) {}

private:
    bool effectivelyEmpty_ = false;
    bool truncated_ = false;
    std::function<void()> completion_;
};
