/*
 * Holds one flag that goes from false to true and stays there; each method asserts the main queue,
 * which is why a plain bool is enough.
 */
#include "health/Utilities/QVCancellationToken.h"

#include "platform/core/KQAssert.h"
#include "platform/dispatch/KQQueue.h"

KQ_REGISTER_CLASS(QVCancellationToken)

std::shared_ptr<QVCancellationToken> QVCancellationToken::init() {
    KQ_ASSERT(KQQueue::current() == KQQueue::main());
    return std::shared_ptr<QVCancellationToken>(new QVCancellationToken());
}

// Cancelling twice is the same as cancelling once.
void QVCancellationToken::cancel() {
    KQ_ASSERT(KQQueue::current() == KQQueue::main());
    cancelled_ = true;
}

void QVCancellationToken::setCancelled(bool cancelled) {
    KQ_ASSERT(KQQueue::current() == KQQueue::main());
    cancelled_ = cancelled_ || cancelled;
}

bool QVCancellationToken::isCancelled() const {
    KQ_ASSERT(KQQueue::current() == KQQueue::main());
    return cancelled_;
}
