/*
 * Plays a scripted list of requests against a checker's delegate and records what happened. Script
 * and journal are process-wide, behind one mutex, and shared by all checkers. Starting a check
 * copies the script, runs it on a serial queue where each request becomes one journal entry, and
 * then hands the completion to the main queue. The script must therefore be set before the check
 * is started.
 */
#include "platform/kits/passes/QKSecureElementConsistencyChecker.h"

#include <mutex>
#include <sstream>

#include "platform/dispatch/KQQueue.h"
#include "platform/kits/passes/QKPass.h"

namespace {

struct Journal {
    std::mutex mutex;
    std::vector<std::string> entries;
    std::vector<std::string> requests;
};
// Never freed, so a check still running on its queue at process exit does not touch a destroyed
// journal.
Journal& journal() {
    static auto* j = new Journal;
    return *j;
}
void note(std::string entry) {
    std::lock_guard lock(journal().mutex);
    journal().entries.push_back(std::move(entry));
}

// Splits on whitespace and drops empty pieces, so blank text gives an empty list, which the caller
// must test before reading the first word.
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

const char* yes(bool b) { return b ? "YES" : "NO"; }

// One scripted request of the delegate, as its journal entry.
std::string perform(QKSecureElementConsistencyCheckerDelegate& delegate, const std::string& request) {
    const std::vector<std::string> w = words(request);
    if (w.empty()) return "delegate (empty)";
    const std::string& name = w[0];
    if (name == "secureElementApplets") return "delegate secureElementApplets " + std::to_string(delegate.secureElementApplets().count());
    if (name == "paymentApplications") return "delegate paymentApplications " + std::to_string(delegate.paymentApplications().count());
    if (name == "paymentPasses") return "delegate paymentPasses " + std::to_string(delegate.paymentPasses().size());
    if (name == "synchronizeWithTSM") return std::string("delegate synchronizeWithTSM ") + yes(delegate.synchronizeWithTSM());
    // The words after the name are the identifiers: "deleteCardsWithAIDs A1 A2" passes {"A1",
    // "A2"}, and the name alone passes an empty list.
    if (name == "deleteCardsWithAIDs")
        return "delegate " + request + " " + yes(delegate.deleteCardsWithAIDs(std::vector<std::string>(w.begin() + 1, w.end())));
    // "scheduleConsistencyCheck 60 YES" asks for a date 60 seconds from now with pluggedIn true; a
    // third word other than "YES" means false. With any other word count the request is journalled
    // as unknown.
    if (name == "scheduleConsistencyCheck" && w.size() == 3) {
        delegate.scheduleConsistencyCheckPluggedIn(KQDate::now().dateByAddingTimeInterval(std::stod(w[1])), w[2] == "YES");
        return "delegate " + request;
    }
    return "delegate unknown " + request;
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
    std::vector<std::string> requests;
    {
        std::lock_guard lock(journal().mutex);
        // Copied so that the lock is free while the delegate runs: note() takes the same
        // non-recursive mutex and would deadlock otherwise.
        requests = journal().requests;
    }
    // The checker lives until its check has finished.
    auto self = std::static_pointer_cast<QKSecureElementConsistencyChecker>(shared_from_this());
    // Both paths end here, so the completion is queued on the main queue even when there is
    // nothing to do. An empty completion is allowed.
    auto finish = [self, completion = std::move(completion)] {
        KQQueue::main()->async([self, completion] {
            if (completion) completion();
        });
    };
    if (requests.empty()) {
        finish();
        return;
    }
    // The blocking requests must not run on the main queue, which answers them.
    KQQueue::serial("com.orvane.passes.consistencychecker")->async([self, requests, finish] {
        for (const auto& request : requests) {
            // The weak delegate is locked anew for each request, which keeps it alive for that
            // call only. Once it is gone the remaining requests are dropped, but the check still
            // finishes.
            auto delegate = self->delegate();
            if (!delegate) break;
            note(perform(*delegate, request));
        }
        finish();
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
    journal().requests.clear();
}

void QKSecureElementConsistencyChecker::_setDelegateRequests(std::vector<std::string> requests) {
    std::lock_guard lock(journal().mutex);
    // Replaces the earlier script rather than adding to it; a check already started keeps its own
    // copy.
    journal().requests = std::move(requests);
}
