/*
 * Keeps a snapshot of call records in two lists, together with the source of the change, and
 * answers questions about them by scanning the lists on request. initWithCalls fills the lists and
 * the source; copyWithCallsPassingTest and the builder for mock records both go through it. The
 * status tests rely on QOFCall, which reports its front call's status for a conference. log()
 * prints the whole snapshot, then its records and prompts one by one. The mock call at the end
 * overrides single answers of a proxy call and passes the rest on to its base class.
 */
#include "daemons/callmirrord/QOFCallConfiguration.h"

#include <algorithm>

#include "daemons/callmirrord/QOFDialRequestHelpers.h"
#include "daemons/callmirrord/QOFStateManager.h"
#include "platform/core/KQFormat.h"
#include "platform/dispatch/KQClock.h"

KQ_REGISTER_CLASS(QOFCallConfigurationChangeSource)
KQ_REGISTER_CLASS(QOFCallConfiguration)
KQ_REGISTER_CLASS(QOFMockWXProxyCall)

namespace {

// Keeps the order of the input. Records are dereferenced without a check, so the lists must hold
// no null entries; QOFCall::callsFromWXCalls produces none.
std::vector<QOFCallRef> passing(const std::vector<QOFCallRef>& calls, const std::function<bool(const QOFCall&)>& test) {
    std::vector<QOFCallRef> out;
    for (const auto& c : calls)
        if (test(*c)) out.push_back(c);
    return out;
}

// The first match in list order wins, and null means that no record has the status.
QOFCallRef firstWithStatus(const std::vector<QOFCallRef>& calls, int32_t status) {
    for (const auto& c : calls)
        if (c->status() == status) return c;
    return nullptr;
}

std::string describe(const QOFCallRef& record) { return record ? record->description() : std::string("(null)"); }

// Puts each record on a line of its own inside parentheses; an empty list prints as "()".
std::string describe(const std::vector<QOFCallRef>& records) {
    std::string text = "(";
    for (const auto& r : records) text += '\n' + r->description();
    return text + ")";
}

}  // namespace

// ---- change source

std::shared_ptr<QOFCallConfigurationChangeSource> QOFCallConfigurationChangeSource::initWithType(int64_t type,
                                                                                               KQValue payload) {
    auto source = std::shared_ptr<QOFCallConfigurationChangeSource>(new QOFCallConfigurationChangeSource());
    source->type_ = type;
    source->payload_ = std::move(payload);
    return source;
}

std::shared_ptr<QOFCallConfigurationChangeSource> QOFCallConfigurationChangeSource::initWithNotification(
    const KQNotification& notification) {
    // The notification is wrapped in an object first, so that it can travel as the payload value
    // like a plain text does.
    return initWithType(Notification, KQValue(QOFChangeNotification::initWithNotification(notification)));
}

std::shared_ptr<QOFChangeNotification> QOFChangeNotification::initWithNotification(KQNotification notification) {
    auto held = std::shared_ptr<QOFChangeNotification>(new QOFChangeNotification());
    held->notification_ = std::move(notification);
    return held;
}

std::shared_ptr<QOFCallConfigurationChangeSource> QOFCallConfigurationChangeSource::initWithString(
    const std::string& text) {
    return initWithType(Text, text);
}

std::shared_ptr<QOFCallConfigurationChangeSource> QOFCallConfigurationChangeSource::initWithUTF8String(
    const char* text) {
    // Building a std::string from a null pointer is undefined, so null is turned into an empty
    // text here.
    return initWithString(text ? text : "");
}

// A string payload is printed as it is, other payloads through their own description. Only the
// UXTrigger type gets a prefix: the text "reload" prints as "UXTrigger: reload" there and as plain
// "reload" for the Text type.
std::string QOFCallConfigurationChangeSource::description() const {
    std::string payload = payload_.isString() ? payload_.stringValue() : payload_.description();
    if (type_ == UXTrigger) return KQFormat("UXTrigger: %@", payload);
    return payload;
}

// ---- snapshot

std::shared_ptr<QOFCallConfiguration> QOFCallConfiguration::initWithCalls(
    std::vector<QOFCallRef> calls, std::vector<QOFCallRef> callsOnDefaultPairedDevice,
    QOFCallConfigurationChangeSourceRef source) {
    // Only the two lists and the source are set here; the ended call, the hand-offs and the
    // prompts that _log() prints keep their initial values.
    auto configuration = std::shared_ptr<QOFCallConfiguration>(new QOFCallConfiguration());
    configuration->calls_ = std::move(calls);
    configuration->callsOnDefaultPairedDevice_ = std::move(callsOnDefaultPairedDevice);
    configuration->source_ = std::move(source);
    return configuration;
}

std::vector<QOFCallRef> QOFCallConfiguration::callsEnding() const {
    return passing(calls_, [](const QOFCall& c) { return c.status() == 5; });
}
// A disconnected record (6) that failed is left out here and is found through callsFailed()
// instead, so no record is in both lists.
std::vector<QOFCallRef> QOFCallConfiguration::callsEnded() const {
    return passing(calls_, [](const QOFCall& c) { return c.status() == 6 && !c.hasFailed(); });
}
std::vector<QOFCallRef> QOFCallConfiguration::callsNotDeclined() const {
    return passing(calls_, [](const QOFCall& c) { return !c.wasDeclined(); });
}
// Looks at the disconnect reasons and not at the status, so a record that is still disconnecting
// (5) can appear both here and in callsEnding(). One failed call is enough for a conference to
// count.
std::vector<QOFCallRef> QOFCallConfiguration::callsFailed() const {
    return passing(calls_, [](const QOFCall& c) { return c.hasFailed(); });
}
QOFCallRef QOFCallConfiguration::incomingCall() const { return firstWithStatus(calls_, 4); }
QOFCallRef QOFCallConfiguration::activeCall() const { return firstWithStatus(calls_, 1); }
QOFCallRef QOFCallConfiguration::sendingCall() const { return firstWithStatus(calls_, 3); }

// Searches the paired device's list, not calls_. A conference qualifies only when all its calls
// want hold music, as wantsHoldMusic() asks every one of them.
QOFCallRef QOFCallConfiguration::callToAnswerOnPhone() const {
    for (const auto& c : callsOnDefaultPairedDevice_)
        if (c->wantsHoldMusic()) return c;
    return nullptr;
}

std::string QOFCallConfiguration::description() const {
    return KQFormat("%@, incoming %@, calls %@, callsOnDefaultPairedDevice %@, callToAnswerOnPhone %@",
                    KQFormat("<QOFCallConfiguration: %p>", static_cast<const void*>(this)), describe(incomingCall()),
                    describe(calls_), describe(callsOnDefaultPairedDevice_), describe(callToAnswerOnPhone()));
}

bool QOFCallConfiguration::hasEmergencyCall() const {
    return std::any_of(calls_.begin(), calls_.end(), [](const QOFCallRef& c) { return c->isEmergencyCall(); });
}
bool QOFCallConfiguration::hasEmergencySOSCall() const {
    return std::any_of(calls_.begin(), calls_.end(), [](const QOFCallRef& c) { return c->isEmergencySOSCall(); });
}
// Both conditions must hold for the same record: an active SOS call beside an ordinary
// disconnected one gives false.
bool QOFCallConfiguration::hasDisconnectedEmergencySOSCall() const {
    return std::any_of(calls_.begin(), calls_.end(),
                       [](const QOFCallRef& c) { return c->isEmergencySOSCall() && c->status() == 6; });
}
// Looks inside the records, because QOFCall::isHostedOnCurrentDevice() needs every call to be
// hosted here. A conference with one hosted call and one that is not gives true here but false
// there.
bool QOFCallConfiguration::hasHostedCall() const {
    return std::any_of(calls_.begin(), calls_.end(), [](const QOFCallRef& c) {
        const auto& calls = c->WXCalls();
        return std::any_of(calls.begin(), calls.end(), [](const WXCallRef& w) { return w->isHostedOnCurrentDevice(); });
    });
}

void QOFCallConfiguration::disconnectAllCallsWithSource(const std::string& source) const {
    for (const auto& c : calls_) {
        // A record that is already disconnecting is not asked a second time.
        if (c->status() == 5) continue;
        // A ringing record (4) is ended with reason 2, the others with 0.
        c->disconnectWithReason(c->status() == 4 ? 2 : 0, source);
    }
}

// Filters both lists with the same test and shares the source with the original. Since the copy
// comes from initWithCalls, the ended call, the hand-offs and the prompts are not carried over.
std::shared_ptr<QOFCallConfiguration> QOFCallConfiguration::copyWithCallsPassingTest(
    const std::function<bool(const QOFCall&)>& test) const {
    return initWithCalls(passing(calls_, test), passing(callsOnDefaultPairedDevice_, test), source_);
}

// Single records and prompts that are null are skipped, so only what the snapshot has is printed.
// A record can appear twice, for example as incomingCall and again under its number in calls_.
void QOFCallConfiguration::_log() const {
    auto logRecord = [](const QOFCallRef& record, const std::string& reason) {
        if (record) record->logWithReason(reason, true);
    };
    auto logRequest = [](const WXDialRequestRef& request, const std::string& reason) {
        if (request) qof_logWithReason(*request, reason, true);
    };
    logRecord(incomingCall(), "incomingCall");
    logRecord(callToAnswerOnPhone(), "callToAnswerOnPhone");
    logRecord(callEnded_, "callEnded");
    logRecord(callHandingOff_, "callHandingOff");
    logRecord(callHandingOffToTrovik_, "callHandingOffToTrovik");
    logRequest(dialPrompt_, "dialPrompt");
    logRequest(redialPrompt_, "redialPrompt");
    for (size_t i = 0; i < calls_.size(); ++i) calls_[i]->logWithReason(KQFormat("call #%d ", int(i)), true);
    for (size_t i = 0; i < callsOnDefaultPairedDevice_.size(); ++i)
        callsOnDefaultPairedDevice_[i]->logWithReason(KQFormat("callOnDefaultPairedDevice #%d ", int(i)), true);
}

void QOFCallConfiguration::log(const std::shared_ptr<QOFCallConfiguration>& configuration, const std::string& reason) {
    // The reason is the caller's own format with the snapshot as its one argument.
    KQLogDefault(QOFLog(), "%@", KQFormat(reason.c_str(), configuration ? configuration->description() : "(null)"));
    if (configuration) configuration->_log();
    else KQLogDefault(QOFLog(), "\t<none>");
    KQLogDefault(QOFLog(), "");
}

// Builds a snapshot from mock calls, where an empty name means no such record. The records come
// out as incoming, active, outgoing, held, which is not the order of the parameters. The SOS flag
// goes to every mock made, and the paired device's list stays empty, so callToAnswerOnPhone()
// gives null.
std::shared_ptr<QOFCallConfiguration> QOFCallConfiguration::callConfigurationWithIncomingCallOverrideName(
    const std::string& incomingName, int32_t incomingStatus, const std::string& activeName, int32_t activeStatus,
    int32_t activeDisconnectedReason, const std::string& heldName, int32_t heldStatus,
    const std::string& outgoingName, int32_t outgoingStatus, bool isSOS, QOFCallConfigurationChangeSourceRef source) {
    std::vector<QOFCallRef> records;
    auto mock = [&](const std::string& name, int32_t status) {
        auto call = QOFMockWXProxyCall::init();
        call->setMockDisplayName(name);
        // A status of 0 cannot be mocked: the mock takes 0 as not set and asks its base class.
        call->setMockStatus(status);
        call->setMockDestinationID("123456789");
        call->setMockService(1);
        call->setMockSOS(isSOS);
        return call;
    };
    if (!incomingName.empty()) records.push_back(QOFCall::initWithWXCall(mock(incomingName, incomingStatus)));
    if (!activeName.empty()) {
        auto call = mock(activeName, activeStatus);
        call->setMockDisconnectedReason(activeDisconnectedReason);
        call->setMockStartTime(KQClock::now(KQClockKind::Wall));
        auto provider = QOFStateManager::sharedCallCenter()->providerManager()->telephonyProvider();
        // The active mock carries a redial request for the same number as its destination, so
        // redialPrompt() on this record has something to return; a disconnected reason of 16 also
        // gives that request an alert message.
        auto request = WXDialRequest::initWithProvider(provider);
        request->setHandle(WXHandle::initWithTypeValue(WXHandleType::PhoneNumber, "123456789"));
        call->setMockDialRequestForRedial(request);
        records.push_back(QOFCall::initWithWXCall(call));
    }
    if (!outgoingName.empty()) {
        auto call = mock(outgoingName, outgoingStatus);
        call->setMockOutgoing(true);
        records.push_back(QOFCall::initWithWXCall(call));
    }
    if (!heldName.empty()) {
        auto call = mock(heldName, heldStatus);
        // Held and active mocks get the current time as their start; incoming and outgoing ones
        // keep the base class's.
        call->setMockStartTime(KQClock::now(KQClockKind::Wall));
        records.push_back(QOFCall::initWithWXCall(call));
    }
    return initWithCalls(std::move(records), {}, std::move(source));
}

// ---- mock call

std::shared_ptr<QOFMockWXProxyCall> QOFMockWXProxyCall::init() {
    return std::shared_ptr<QOFMockWXProxyCall>(new QOFMockWXProxyCall());
}

// An empty mock text counts as not set, so a mock cannot force an empty name over the base class's
// answer.
std::string QOFMockWXProxyCall::displayName() const {
    return mockDisplayName_.empty() ? WXProxyCall::displayName() : mockDisplayName_;
}
std::string QOFMockWXProxyCall::destinationID() const {
    return mockDestinationID_.empty() ? WXProxyCall::destinationID() : mockDestinationID_;
}
// Zero means not set in the numeric overrides: a mocked 4 is returned as ringing, while 0 falls
// through to the proxy's own status.
WXCallStatus QOFMockWXProxyCall::status() const {
    return mockStatus_ ? static_cast<WXCallStatus>(mockStatus_) : WXProxyCall::status();
}
int32_t QOFMockWXProxyCall::service() const { return mockService_ ? mockService_ : WXProxyCall::service(); }
double QOFMockWXProxyCall::startTime() const { return mockStartTime_ != 0 ? mockStartTime_ : WXProxyCall::startTime(); }
int32_t QOFMockWXProxyCall::disconnectedReason() const {
    return mockDisconnectedReason_ ? mockDisconnectedReason_ : WXProxyCall::disconnectedReason();
}
// The flags are combined with "or", so a mock can turn an answer to true but never a true base
// answer to false.
bool QOFMockWXProxyCall::isOutgoing() const { return mockOutgoing_ || WXProxyCall::isOutgoing(); }
bool QOFMockWXProxyCall::isSOS() const { return mockSOS_ || WXProxyCall::isSOS(); }
WXDialRequestRef QOFMockWXProxyCall::dialRequestForRedial() const {
    return mockDialRequestForRedial_ ? mockDialRequestForRedial_ : WXProxyCall::dialRequestForRedial();
}
