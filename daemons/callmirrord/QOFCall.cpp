/*
 * Gathers one or more platform calls into a record and derives the group's status, texts and
 * yes/no answers from them. The init functions and callsFromWXCalls pass their calls through
 * setWXCalls, which drops nulls and fixes the order; answers are then worked out from calls_ on
 * request, with nothing cached. Some questions go to the whole group through every() and any(),
 * others to the front call alone. Resuming and disconnecting are sent to each call in the group.
 * Static lookups turn status, service and support numbers into text.
 */
#include "daemons/callmirrord/QOFCall.h"

#include <algorithm>

#include "platform/core/KQFormat.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/fs/KQBundle.h"
#include "platform/fs/KQRoot.h"
#include "platform/kits/watchphone/QOFSharedUtilities.h"
#include "daemons/callmirrord/QOFDialRequestHelpers.h"

KQ_REGISTER_CLASS(QOFCall)

namespace {

constexpr const char kFrameworkPath[] = "/System/Share/PrivateLibraries/VeskaPhone.library";

// The statuses by their platform numbers.
constexpr int32_t kIdle = 0, kActive = 1, kHeld = 2, kSending = 3, kRinging = 4, kDisconnecting = 5,
                  kDisconnected = 6;

int32_t statusOf(const WXCall& call) { return static_cast<int32_t>(call.status()); }

// True for an empty list, so a question built on it says yes for a record without calls unless the
// caller tests for that, as hasRelaySupport does.
template <class Test>
bool every(const std::vector<WXCallRef>& calls, Test test) {
    return std::all_of(calls.begin(), calls.end(), [&](const WXCallRef& c) { return test(*c); });
}

// False for an empty list, the opposite of every().
template <class Test>
bool any(const std::vector<WXCallRef>& calls, Test test) {
    return std::any_of(calls.begin(), calls.end(), [&](const WXCallRef& c) { return test(*c); });
}

}  // namespace

// The local static is set up once, on first use, and C++ guarantees that this is safe when several
// threads get here together.
const KQLogHandle& QOFLog() {
    static const KQLogHandle handle = qof_general_log();
    return handle;
}

// When the library bundle cannot be opened the key itself is returned, so callers get some text
// and need no error path.
std::string QOFLocalizedString(const std::string& key) {
    auto bundle = KQBundle::bundleWithPath(KQRoot::resolve(kFrameworkPath));
    return bundle ? bundle->localizedStringForKey(key, {}, "") : key;
}

bool qof_isCuplinkCall(const WXCall& call) { return call.provider()->isCuplinkProvider(); }

// Cuplink calls are ruled out first: they never count as failed, whatever their reason. For other
// calls only the listed reasons do, and the list has gaps, so 15, 20 and 21 give false.
bool qof_hasFailed(const WXCall& call) {
    if (qof_isCuplinkCall(call)) return false;
    switch (call.disconnectedReason()) {
    case 8: case 9: case 10: case 11: case 12: case 13: case 14: case 16: case 17: case 18: case 19: case 22:
    case 23: case 24:
        return true;
    default:
        return false;
    }
}

std::string qof_description(const WXCall& call) {
    return KQFormat("%@ isOutgoing: %d, needsManualInCallSounds: %d", call.description(), call.isOutgoing() ? 1 : 0,
                    call.needsManualInCallSounds() ? 1 : 0);
}

// A null call is left out here, which yields a record with no calls and not a null pointer.
std::shared_ptr<QOFCall> QOFCall::initWithWXCall(WXCallRef call) {
    std::vector<WXCallRef> calls;
    if (call) calls.push_back(std::move(call));
    return initWithWXCalls(std::move(calls));
}

std::shared_ptr<QOFCall> QOFCall::initWithWXCalls(std::vector<WXCallRef> calls) {
    // The constructor is protected, so std::make_shared cannot reach it and the object is made
    // with new.
    auto record = std::shared_ptr<QOFCall>(new QOFCall());
    record->setWXCalls(std::move(calls));
    return record;
}

// Removing nulls here is what lets the other methods dereference the entries of calls_ without a
// check. Duplicates stay, and a call given twice makes isConferenced() true.
void QOFCall::setWXCalls(std::vector<WXCallRef> calls) {
    calls.erase(std::remove(calls.begin(), calls.end(), nullptr), calls.end());
    // By identity, so that records over the same calls are equal whatever their order.
    std::sort(calls.begin(), calls.end(), std::less<WXCallRef>());
    calls_ = std::move(calls);
}

// Compares the pointers in order, which works as a set comparison only because setWXCalls has
// sorted both sides. Two different call objects with the same content are unequal.
bool QOFCall::isEqual(const KQObject& other) const {
    auto* record = dynamic_cast<const QOFCall*>(&other);
    return record && record->calls_ == calls_;
}

bool QOFCall::isConnected() const { return every(calls_, [](const WXCall& c) { return c.isConnected(); }); }
bool QOFCall::isHostedOnCurrentDevice() const {
    return every(calls_, [](const WXCall& c) { return c.isHostedOnCurrentDevice(); });
}
bool QOFCall::isEmergencyCall() const { return any(calls_, [](const WXCall& c) { return c.isEmergency(); }); }
bool QOFCall::isEmergencySOSCall() const { return any(calls_, [](const WXCall& c) { return c.isSOS(); }); }
bool QOFCall::isCuplinkCall() const { return any(calls_, [](const WXCall& c) { return qof_isCuplinkCall(c); }); }
// The emptiness test is needed because every() alone would report relay support for a record
// without calls.
bool QOFCall::hasRelaySupport() const {
    return !calls_.empty() && every(calls_, [](const WXCall& c) { return c.hasRelaySupport(2); });
}
bool QOFCall::wantsHoldMusic() const { return every(calls_, [](const WXCall& c) { return c.wantsHoldMusic(); }); }
bool QOFCall::hasFailed() const { return any(calls_, [](const WXCall& c) { return qof_hasFailed(c); }); }

std::string QOFCall::displayName() const {
    if (isConferenced()) return QOFLocalizedString("CONFERENCE_CALL");
    return calls_.empty() ? std::string() : calls_.front()->displayName();
}

// A conference shows the duration of its longest-running call. The comparison is strict, so on a
// tie the earlier call is kept; without calls the text is empty.
std::string QOFCall::callDurationString() const {
    WXCallRef longest;
    for (const auto& c : calls_)
        if (!longest || c->callDuration() > longest->callDuration()) longest = c;
    return longest ? longest->callDurationString() : std::string();
}

int32_t QOFCall::status() const { return calls_.empty() ? 0 : statusOf(*calls_.front()); }
int32_t QOFCall::disconnectedReason() const { return calls_.empty() ? 0 : calls_.front()->disconnectedReason(); }
bool QOFCall::isEndpointOnCurrentDevice() const {
    return !calls_.empty() && calls_.front()->isEndpointOnCurrentDevice();
}
int32_t QOFCall::service() const { return calls_.empty() ? 0 : calls_.front()->service(); }

// Services 2 and 3 show the service's own name and ignore the label; otherwise the label, if there
// is one, is put into the localized format.
std::string QOFCall::_outgoingStatusStringWithLabel(const std::optional<std::string>& label) const {
    int32_t s = service();
    if (s == 2 || s == 3) return descriptionForCallService(s);
    if (label) return KQFormat(QOFLocalizedString("CALL_STATUS_CALLING_WITH_LABEL").c_str(), *label);
    return QOFLocalizedString("CALL_STATUS_CALLING");
}

std::string QOFCall::statusString() const {
    std::optional<std::string> label;
    // Only a single call can lend its label, since no one label would fit a whole conference. An
    // empty label counts as none, so the texts below fall back to their general form.
    if (calls_.size() == 1 && !calls_.front()->localizedLabel().empty()) label = calls_.front()->localizedLabel();
    switch (status()) {
    case kIdle:
        return QOFLocalizedString("CALL_STATUS_IDLE");
    case kActive: {
        std::string duration = callDurationString();
        if (!duration.empty()) return duration;
        // Reached when the status is active but there is no duration text yet: an outgoing call
        // still reads as calling, an incoming one as connecting. Using front() is fine here,
        // because a record without calls has status 0 and ends in the idle case.
        return calls_.front()->isOutgoing() ? _outgoingStatusStringWithLabel(label)
                                            : QOFLocalizedString("CALL_CONNECTING");
    }
    case kHeld:
        return QOFLocalizedString("CALL_STATUS_HOLD");
    case kSending:
        return _outgoingStatusStringWithLabel(label);
    case kRinging:
        return label ? *label : descriptionForIncomingCallService(service());
    case kDisconnecting:
        return QOFLocalizedString(wasDeclined() ? "CALL_DECLINED" : "CALL_STATUS_CALL_ENDING");
    case kDisconnected:
        return QOFLocalizedString(wasDeclined() ? "CALL_DECLINED" : "CALL_STATUS_CALL_ENDED");
    default:
        return {};
    }
}

// Offers a redial for a single call only, and null for a conference or an empty record. The alert
// message is set on any request that comes back; it is nullopt unless the disconnect reason is 16.
WXDialRequestRef QOFCall::redialPrompt() const {
    if (calls_.size() != 1) return nullptr;
    auto request = calls_.front()->dialRequestForRedial();
    if (request) setQof_errorAlertMessage(*request, _errorAlertMessageForDisconnectedReason(disconnectedReason()));
    return request;
}

// An incoming call that is disconnecting (5) counts as declined unless it was already connecting.
// In other states the platform's own answer decides. Only the front call is asked.
bool QOFCall::wasDeclined() const {
    auto first = _firstWXCall();
    if (!first) return false;
    if (statusOf(*first) == kDisconnecting && !first->isOutgoing()) return !first->isConnecting();
    return first->isDeclined();
}

void QOFCall::resumeCallFromSource(const std::string& source) const {
    for (const auto& c : calls_) {
        KQLogDefault(QOFLog(), "%{public}@: [[WXCallCenter sharedInstance] unholdCall:] to %@", source, c->description());
        WXCallCenter::sharedInstance()->unholdCall(c);
    }
}

// Each call is ended through its own call center, whereas resumeCallFromSource uses the shared
// one.
void QOFCall::disconnectWithReason(int32_t reason, const std::string& source) const {
    for (const auto& c : calls_) {
        KQLogDefault(QOFLog(), "%{public}@: [call callCenter] disconnectCall: %@ withReason: %d", source, c->description(),
                     reason);
        c->callCenter()->disconnectCall(c, reason);
    }
}

void QOFCall::logWithReason(const std::string& reason, bool indented) const {
    std::string indent = indented ? "\t" : "";
    KQLogDefault(QOFLog(), "%{public}@%{public}@ QOFCall %p status: %{public}@", indent, reason, static_cast<const void*>(this),
                 descriptionForCallStatus(status()));
    for (const auto& c : calls_) KQLogDefault(QOFLog(), "%{public}@\t%@", indent, qof_description(*c));
}

std::string QOFCall::description() const {
    std::string text = KQFormat("QOFCall %p: status: %@\n", static_cast<const void*>(this),
                                descriptionForCallStatus(status()));
    for (const auto& c : calls_) text += KQFormat("\t%@\n", qof_description(*c));
    return text;
}

// Conferenced calls are collected and become one record at the end of the list, after the single
// ones. For x, conf1, y, conf2 the result is [x], [y], [conf1, conf2]. Null calls are skipped.
std::vector<QOFCallRef> QOFCall::callsFromWXCalls(const std::vector<WXCallRef>& calls) {
    std::vector<QOFCallRef> records;
    std::vector<WXCallRef> conference;
    for (const auto& c : calls) {
        if (!c) continue;
        if (c->isConferenced()) conference.push_back(c);
        else records.push_back(initWithWXCall(c));
    }
    if (!conference.empty()) records.push_back(initWithWXCalls(conference));
    return records;
}

// Picks the record that matters most by rank: a ringing one (7) wins over a held one (4),
// whichever comes first. On equal ranks the earlier record stays, null entries are passed over,
// and an empty list gives null.
QOFCallRef QOFCall::currentCallFromCalls(const std::vector<QOFCallRef>& calls) {
    auto rank = [](const QOFCall& record) {
        switch (record.status()) {
        case kRinging: return 7;
        case kSending: return 6;
        case kActive: return 5;
        case kHeld: return 4;
        case kIdle: return 3;
        case kDisconnecting: return 2;
        default: return 1;
        }
    };
    QOFCallRef best;
    for (const auto& record : calls)
        if (record && (!best || rank(*record) > rank(*best))) best = record;
    return best;
}

// A service outside 1 to 3 has no key, so the device is not asked and the answer is 0.
int32_t QOFCall::callSupportForService(int32_t service) {
    const char* key = service == 1 ? "telephonyCallSupport"
                      : service == 2 ? "ocutelAudioCallSupport"
                      : service == 3 ? "ocutelVideoCallSupport"
                                     : nullptr;
    return key ? static_cast<int32_t>(KQDeviceAnswers::copyAnswer(key).integerValue()) : 0;
}

std::string QOFCall::descriptionForIncomingCallService(int32_t service) {
    if (service == 2 || service == 3) return descriptionForCallService(service);
    return QOFLocalizedString("INCOMING_CALL");
}

std::string QOFCall::descriptionForCallService(int32_t service) {
    // The number is the index into the table, so the order of the keys must not change. Anything
    // outside 0 to 3 gives an empty string.
    static const char* const keys[] = {"CALL_SERVICE_UNKNOWN", "CALL_SERVICE_TELEPHONY", "CALL_SERVICE_OCUTEL_AUDIO",
                                       "CALL_SERVICE_OCUTEL_VIDEO"};
    return service >= 0 && service < 4 ? QOFLocalizedString(keys[service]) : std::string();
}

std::string QOFCall::descriptionForCallStatus(int32_t status) {
    static const char* const names[] = {"WXCallStatusIdle",    "WXCallStatusActive",  "WXCallStatusHeld",
                                        "WXCallStatusSending", "WXCallStatusRinging", "WXCallStatusDisconnecting",
                                        "WXCallStatusDisconnected"};
    return status >= 0 && status < 7 ? names[status] : std::string();
}

std::string QOFCall::descriptionForCallSupport(int32_t support) {
    static const char* const names[] = {"WXCallSupportNone", "WXCallSupportRelayingState",
                                        "WXCallSupportRelayingAudioOrVideo", "WXCallSupportHosting"};
    return support >= 0 && support < 4 ? names[support] : std::string();
}

// Reason 16 is the only one with a message; nullopt tells redialPrompt's request that there is
// nothing to show.
std::optional<std::string> QOFCall::_errorAlertMessageForDisconnectedReason(int32_t reason) {
    if (reason == 16) return QOFLocalizedString("CALL_FAILED_CLIENT_DEVICE_BUSY");
    return std::nullopt;
}
