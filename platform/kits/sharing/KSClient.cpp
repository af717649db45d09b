/*
 * Answers the client's requests from scripted data held in memory and journals them. A request
 * method turns its arguments into a call record, wraps a non-empty completion so that it takes a
 * scripted answer, and passes both to dispatch. There the record is journaled, an answer is picked
 * by operation string, and delivery goes to a queue, either at once or when releaseDeferredAnswers
 * runs. The KSTesting functions fill and read the same process-wide state, so answers, defaults
 * and the queue must be set before the request they are meant for.
 */
#include "platform/kits/sharing/KSClient.h"

#include <deque>
#include <map>
#include <mutex>

#include "platform/core/KQOnceCallback.h"
#include "platform/core/KQShared.h"
#include "platform/kits/sharing/KSConstants.h"
#include "platform/kits/sharing/KSTesting.h"

KQ_REGISTER_CLASS(KSClient)

namespace {

// The mutex guards every other field here. Scripts and defaults are keyed by the exact operation
// string, colons included, so a key that differs in one character is never matched.
struct ClientState {
    std::mutex mutex;
    std::vector<KSTesting::ClientCall> calls;
    std::map<std::string, std::deque<KSTesting::ScriptedAnswer>> scripts;
    std::map<std::string, bool> defaults;
    KQQueueRef completionQueue;
    // Deliveries held back, in the order their calls were made. Each one already carries its queue
    // and its answer.
    std::vector<std::function<void()>> deferred;
};

// Allocated once and never freed, so it stays usable while other statics are being destroyed. The
// reset hook is registered in the same one-time initializer, so it is added once; it empties the
// state in place, and deferred deliveries are dropped without running.
ClientState& state() {
    static ClientState* s = [] {
        auto* made = new ClientState();
        kq::detail::addTestResetHook([made] {
            std::lock_guard lock(made->mutex);
            made->calls.clear();
            made->scripts.clear();
            made->defaults.clear();
            made->completionQueue = nullptr;
            made->deferred.clear();
        });
        return made;
    }();
    return *s;
}

// Made on first use and shared by all clients. The queue is serial, so completions on it run one
// after another.
const KQQueueRef& clientQueue() {
    static const KQQueueRef queue = KQQueue::serial("com.orvane.Kinloop.client");
    return queue;
}

// Journals the call and runs `answer` with its scripted answer on the completion queue.
void dispatch(KSTesting::ClientCall call, std::function<void(const KSTesting::ScriptedAnswer&)> answer) {
    auto& s = state();
    KSTesting::ScriptedAnswer scripted;
    KQQueueRef queue;
    {
        std::lock_guard lock(s.mutex);
        // Copied before the record is moved into the journal, because the lookups below still need
        // the key.
        const std::string operation = call.operation;
        s.calls.push_back(std::move(call));
        auto& script = s.scripts[operation];
        // The default fills in only the value. A scripted answer then replaces the whole struct,
        // so with a default of true and a queued answer whose value is false, the first call gets
        // false and the next one, with the script used up, gets true.
        if (auto fallback = s.defaults.find(operation); fallback != s.defaults.end()) scripted.value = fallback->second;
        if (!script.empty()) {
            scripted = script.front();
            script.pop_front();
        }
        // Chosen at call time and captured by the delivery, so a later setCompletionQueue doesn't
        // redirect an answer that is already deferred.
        queue = s.completionQueue ? s.completionQueue : clientQueue();
    }
    // Comes after the locked block on purpose: a call without a completion is still journaled and
    // still uses up one scripted answer.
    if (!answer) return;
    // An Error answer scripted without an error object gets a generic one, so the completion can
    // tell failure by a non-null error.
    if (scripted.outcome == KSTesting::Outcome::Error && !scripted.error) scripted.error = KQError::make(kKSDomain, 1);
    auto deliver = [queue, scripted, answer = std::move(answer)] { queue->async([scripted, answer] { answer(scripted); }); };
    if (scripted.deferred) {
        std::lock_guard lock(s.mutex);
        s.deferred.push_back(std::move(deliver));
        return;
    }
    deliver();
}

}  // namespace

std::shared_ptr<KSClient> KSClient::initWithHealthStore(std::shared_ptr<XJHealthStore> store) {
    auto client = std::shared_ptr<KSClient>(new KSClient());
    client->store_ = std::move(store);
    return client;
}

// Shared path for the requests that name one friend and report plain success. The record is built
// first because it notes whether a completion was given, which can't be read once the completion
// has been moved.
void KSClient::perform(const std::string& operation, const std::string& argument, KSClientCompletion completion,
                       std::string detail) {
    KSTesting::ClientCall call{operation, argument, std::move(detail), static_cast<bool>(completion)};
    std::function<void(const KSTesting::ScriptedAnswer&)> answer;
    if (completion) {
        KQOnceCallback<bool, KQErrorRef> once(std::move(completion), operation);
        answer = [once](const KSTesting::ScriptedAnswer& a) {
            // The error is passed on only for the Error outcome, so one left in a Success answer
            // is dropped. An outcome that is neither of the two gives false with a null error.
            once(a.outcome == KSTesting::Outcome::Success, a.outcome == KSTesting::Outcome::Error ? a.error : nullptr);
        };
    }
    dispatch(std::move(call), std::move(answer));
}

void KSClient::sendInviteRequestToDestinationCallerIDServiceIdentifierCompletion(const std::string& destination,
                                                                               const std::string& callerID,
                                                                               const std::string& serviceIdentifier,
                                                                               KSClientCompletion completion) {
    // Caller ID and service identifier share the detail field, joined by one space: "me" and "svc"
    // are journaled as "me svc".
    KSTesting::ClientCall call{"sendInviteRequestToDestination:callerID:serviceIdentifier:completion:", destination,
                               callerID + " " + serviceIdentifier, static_cast<bool>(completion)};
    std::function<void(const KSTesting::ScriptedAnswer&)> answer;
    if (completion) {
        KQOnceCallback<bool, KQErrorRef> once(std::move(completion), call.operation);
        answer = [once](const KSTesting::ScriptedAnswer& a) {
            once(a.outcome == KSTesting::Outcome::Success, a.outcome == KSTesting::Outcome::Error ? a.error : nullptr);
        };
    }
    dispatch(std::move(call), std::move(answer));
}

void KSClient::setActivityDataVisibleToFriendWithUUIDCompletion(bool visible, const std::string& friendUUID,
                                                                KSClientCompletion completion) {
    // The flag goes into the detail as "1" or "0" and the friend into the argument, so showing
    // data to friend "A" is journaled with argument "A" and detail "1".
    perform("setActivityDataVisible:toFriendWithUUID:completion:", friendUUID, std::move(completion), visible ? "1" : "0");
}

void KSClient::setMuteEnabledForFriendWithUUIDCompletion(bool muted, const std::string& friendUUID, KSClientCompletion completion) {
    perform("setMuteEnabled:forFriendWithUUID:completion:", friendUUID, std::move(completion), muted ? "1" : "0");
}

void KSClient::removeFriendWithUUIDCompletion(const std::string& friendUUID, KSClientCompletion completion) {
    perform("removeFriendWithUUID:completion:", friendUUID, std::move(completion));
}

void KSClient::acceptInviteRequestFromFriendWithUUIDCompletion(const std::string& friendUUID, KSClientCompletion completion) {
    perform("acceptInviteRequestFromFriendWithUUID:completion:", friendUUID, std::move(completion));
}

void KSClient::ignoreInviteRequestFromFriendWithUUIDCompletion(const std::string& friendUUID, KSClientCompletion completion) {
    perform("ignoreInviteRequestFromFriendWithUUID:completion:", friendUUID, std::move(completion));
}

void KSClient::sendWithdrawInviteRequestToFriendWithUUIDCompletion(const std::string& friendUUID, KSClientCompletion completion) {
    perform("sendWithdrawInviteRequestToFriendWithUUID:completion:", friendUUID, std::move(completion));
}

void KSClient::sendCompetitionRequestToFriendWithUUIDCompletion(const std::string& friendUUID, KSClientCompletion completion) {
    perform("sendCompetitionRequestToFriendWithUUID:completion:", friendUUID, std::move(completion));
}

void KSClient::acceptCompetitionRequestFromFriendWithUUIDCompletion(const std::string& friendUUID, KSClientCompletion completion) {
    perform("acceptCompetitionRequestFromFriendWithUUID:completion:", friendUUID, std::move(completion));
}

void KSClient::ignoreCompetitionRequestFromFriendWithUUIDCompletion(const std::string& friendUUID, KSClientCompletion completion) {
    perform("ignoreCompetitionRequestFromFriendWithUUID:completion:", friendUUID, std::move(completion));
}

void KSClient::cirrockAccountStatusWithCompletion(KSAccountStatusCompletion completion) {
    KSTesting::ClientCall call{"cirrockAccountStatusWithCompletion:", {}, {}, static_cast<bool>(completion)};
    std::function<void(const KSTesting::ScriptedAnswer&)> answer;
    if (completion) {
        KQOnceCallback<bool, bool, KQErrorRef> once(std::move(completion), call.operation);
        answer = [once](const KSTesting::ScriptedAnswer& a) {
            const bool success = a.outcome == KSTesting::Outcome::Success;
            // The account counts as active only if the request succeeded: a failed answer with
            // value true still reports false, false.
            once(success && a.value, success, a.outcome == KSTesting::Outcome::Error ? a.error : nullptr);
        };
    }
    dispatch(std::move(call), std::move(answer));
}

void KSClient::hasMultipleDevicesSharingDataForSnapshotIndexWithCompletion(int64_t snapshotIndex,
                                                                          KSMultipleDevicesCompletion completion) {
    // The index is journaled in decimal, so a test compares the argument with a string such as
    // "42".
    KSTesting::ClientCall call{"hasMultipleDevicesSharingDataForSnapshotIndex:completion:", std::to_string(snapshotIndex), {},
                               static_cast<bool>(completion)};
    std::function<void(const KSTesting::ScriptedAnswer&)> answer;
    if (completion) {
        KQOnceCallback<bool, KQErrorRef> once(std::move(completion), call.operation);
        answer = [once](const KSTesting::ScriptedAnswer& a) {
            const bool success = a.outcome == KSTesting::Outcome::Success;
            // There is no separate success flag here, so a false value can mean either one device
            // or a failure; the error tells them apart.
            once(success && a.value, a.outcome == KSTesting::Outcome::Error ? a.error : nullptr);
        };
    }
    dispatch(std::move(call), std::move(answer));
}

// Returns a copy taken under the lock, so the caller can walk it while further calls are being
// journaled.
std::vector<KSTesting::ClientCall> KSTesting::clientCalls() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.calls;
}

// Answers for one operation queue up and are used first in, first out, one per call.
void KSTesting::scriptAnswer(const std::string& operation, ScriptedAnswer answer) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.scripts[operation].push_back(std::move(answer));
}

// Stays in force for every unscripted call of the operation until it is replaced or the state is
// reset.
void KSTesting::setDefaultAnswerValue(const std::string& operation, bool value) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.defaults[operation] = value;
}

// Null brings back the client's own queue. Only calls made afterwards are affected.
void KSTesting::setCompletionQueue(KQQueueRef queue) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.completionQueue = std::move(queue);
}

void KSTesting::releaseDeferredAnswers() {
    auto& s = state();
    std::vector<std::function<void()>> pending;
    {
        std::lock_guard lock(s.mutex);
        // Swapping the list out lets the deliveries run without the lock. The mutex isn't
        // recursive, so a completion that made a new request while it was held could deadlock; an
        // answer deferred during the loop waits for the next release.
        pending.swap(s.deferred);
    }
    for (auto& deliver : pending) deliver();
}
