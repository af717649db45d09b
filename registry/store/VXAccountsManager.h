#pragma once

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQUnfairLock.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Signs the watch's accounts out before some pairing flows and during
// unpairing. On the phone there is nothing to sign out, so the sign-out
// completes at once; the batch bookkeeping serves callers that wait on it.
class VXAccountsManager : public KQObject {
    KQ_CLASS(VXAccountsManager, KQObject)

public:
    using Completion = std::function<void(const KQErrorRef& error)>;

    static std::shared_ptr<VXAccountsManager> sharedInstance();

    // Calls the completion at once on the caller's thread with no error;
    // `kill` and `queue` matter only where there are accounts to sign out.
    void signOutAccountsWithKillQueueCompletion(bool kill, const KQQueueRef& queue, Completion completion);
    // Forget the last sign-out and hand pending completions the stored error.
    void reset();
    // Mark the sign-out done and hand pending completions the stored error.
    void fireCompletionBlocks();
    // YES when this call started a new batch of pending completions.
    bool _addCompletionBlock(Completion completion);

    bool alreadySignedOut() const;
    void setError(KQErrorRef error);

protected:
    VXAccountsManager() = default;

private:
    void takeAndRun(bool signedOut);

    mutable KQUnfairLock lock_;
    std::optional<std::vector<Completion>> completions_;
    KQErrorRef error_;
    bool alreadySignedOut_ = false;
};
