#include "platform/kits/passes/QKSecureElementConsistencyChecker.h"

#include <mutex>

#include "platform/dispatch/KQQueue.h"

namespace {

struct Journal {
    std::mutex mutex;
    std::vector<std::string> entries;
};
Journal& journal() {
    static auto* j = new Journal;
    return *j;
}
void note(std::string entry) {
    std::lock_guard lock(journal().mutex);
    journal().entries.push_back(std::move(entry));
}

}  // namespace

std::shared_ptr<QKSecureElementConsistencyChecker> QKSecureElementConsistencyChecker::initWithPaymentWebServiceDelegate(
    std::shared_ptr<QKPaymentWebService> webService, std::weak_ptr<QKSecureElementConsistencyCheckerDelegate> delegate) {
    std::shared_ptr<QKSecureElementConsistencyChecker> checker(new QKSecureElementConsistencyChecker());
    checker->webService_ = std::move(webService);
    checker->delegate_ = std::move(delegate);
    return checker;
}

void QKSecureElementConsistencyChecker::startWithCompletion(std::function<void()> completion) {
    note("start");
    // The checker lives until its check has finished.
    auto self = std::static_pointer_cast<QKSecureElementConsistencyChecker>(shared_from_this());
    KQQueue::main()->async([self, completion = std::move(completion)] {
        if (completion) completion();
    });
}

void QKSecureElementConsistencyChecker::_rescheduleWithBackoff() { note("rescheduleWithBackoff"); }

std::vector<std::string> QKSecureElementConsistencyChecker::_journal() {
    std::lock_guard lock(journal().mutex);
    return journal().entries;
}

void QKSecureElementConsistencyChecker::_clearJournal() {
    std::lock_guard lock(journal().mutex);
    journal().entries.clear();
}
