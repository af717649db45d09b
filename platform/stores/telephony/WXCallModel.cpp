/*
 * Answers questions about the call centre from one shared Facts, guarded by its mutex, and finds
 * calls by scanning the centre's current calls. The setters change a fact under the lock, release
 * it and then post the change notification.
 */
#include "platform/stores/telephony/WXCallModel.h"

#include <map>
#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/notify/KQNotificationCenter.h"

namespace {
struct Facts {
    std::mutex mutex;
    bool holdAndAnswer = false;
    std::map<std::string, WXCallModel> models;  // by the call's identifier
};
Facts& facts() {
    return *KQShared<Facts>::get([] { return std::make_shared<Facts>(); });
}
void posted() { KQNotificationCenter::defaultCenter().postNotificationName(WXCallModelChangedNotification); }
}  // namespace

bool WXCallCenterIsHoldAndAnswerAllowed(const WXCallCenter&) {
    std::lock_guard lock(facts().mutex);
    return facts().holdAndAnswer;
}

WXCallRef WXCallCenterCallWithStatus(const WXCallCenter& center, WXCallStatus status) {
    for (const auto& call : center.currentCalls())
        if (call->status() == status) return call;
    return nullptr;
}

WXCallRef WXCallCenterIncomingCall(const WXCallCenter& center) {
    for (const auto& call : center.currentCalls())
        if (call->isIncoming() && call->status() == WXCallStatus::Ringing) return call;
    return nullptr;
}

WXCallModel WXCallModelOfCall(const WXCall& call) {
    std::lock_guard lock(facts().mutex);
    auto found = facts().models.find(call.uniqueProxyIdentifier());
    // A call without a stored model gets a default one, so sending to voicemail reads as
    // unsupported.
    return found == facts().models.end() ? WXCallModel{} : found->second;
}

void WXCallModelTesting::setHoldAndAnswerAllowed(bool allowed) {
    {
        std::lock_guard lock(facts().mutex);
        facts().holdAndAnswer = allowed;
    }
    // Posted after the lock's scope ends: an observer that reads a fact during the post would
    // otherwise block on the mutex, which is not recursive.
    posted();
}

void WXCallModelTesting::setModel(const WXCall& call, WXCallModel model) {
    {
        std::lock_guard lock(facts().mutex);
        facts().models[call.uniqueProxyIdentifier()] = model;
    }
    posted();
}
