#include "swrelay/Shared/QWZTransaction.h"

#include "platform/dispatch/KQUnfairLock.h"

namespace {

KQUnfairLock gLock;
int32_t gOpenCount = 0;  // guarded by gLock

}  // namespace

std::shared_ptr<QWZTransaction> QWZTransaction::initWithName(const std::string& name) {
    auto transaction = KQOSTransaction::create(name);
    auto wrapper = std::shared_ptr<QWZTransaction>(new QWZTransaction());
    KQUnfairLockGuard guard(gLock);
    wrapper->transaction_ = std::move(transaction);
    ++gOpenCount;
    return wrapper;
}

QWZTransaction::~QWZTransaction() { invalidate(); }

void QWZTransaction::invalidate() {
    std::shared_ptr<KQOSTransaction> released;
    {
        KQUnfairLockGuard guard(gLock);
        if (!transaction_) return;
        --gOpenCount;
        released = std::move(transaction_);
        transaction_.reset();
    }
    // Released outside the lock: the registry of live transactions has a lock of its own.
}

std::shared_ptr<KQOSTransaction> QWZTransaction::transaction() const {
    KQUnfairLockGuard guard(gLock);
    return transaction_;
}

int32_t QWZTransaction::openCount() {
    KQUnfairLockGuard guard(gLock);
    return gOpenCount;
}
