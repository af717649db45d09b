/*
 * Converts recent-call records to and from dictionaries, compares them through that form, and
 * builds the predicates that filter them. Writing and reading use the same literal key names, so a
 * key changed in one must change in the other. Equality rests on the same dictionary, so a field
 * left out of it would be ignored in comparisons. Each predicate factory pairs a text rendering
 * with a closure that does the actual test; the two are written separately and have to be kept in
 * step.
 */
#include "platform/stores/telephony/QYRecentCall.h"

#include <algorithm>

#include "platform/core/KQFormat.h"

KQ_REGISTER_CLASS(QYRecentCall)

std::shared_ptr<QYRecentCall> QYRecentCall::init() {
    // The constructor is protected, which std::make_shared cannot reach, so the object is created
    // with new inside the class.
    return std::shared_ptr<QYRecentCall>(new QYRecentCall());
}

// Built from the row's own date, duration, status and id; the stored callOccurrences_ list is
// neither read nor changed.
KQDictionary QYRecentCall::occurrence() const {
    return KQDictionary{{kQYCallOccurrenceDateKey, date_},
                        {kQYCallOccurrenceDurationKey, duration_},
                        {kQYCallOccurrenceCallStatusKey, static_cast<uint64_t>(callStatus_)},
                        {kQYCallOccurrenceDataUsageKey, static_cast<int64_t>(0)},
                        {kQYCallOccurrenceUniqueIdKey, uniqueId_}};
}

// Media type comes back as a signed number and call status as an unsigned one, the same types
// dictionaryRepresentation uses. A key not listed here gives an empty value.
KQValue QYRecentCall::valueForKey(const std::string& key) const {
    if (key == "date") return date_;
    if (key == "mediaType") return static_cast<int64_t>(mediaType_);
    if (key == "callStatus") return static_cast<uint64_t>(callStatus_);
    if (key == "read") return read_;
    if (key == "serviceProvider") return serviceProvider_;
    return {};
}

std::shared_ptr<KQObject> QYRecentCall::copy() const {
    return recentCallCopy();
}

std::shared_ptr<QYRecentCall> QYRecentCall::recentCallCopy() const {
    // The implicit copy constructor takes over each field, so a newly added member is copied
    // without a change here.
    return std::shared_ptr<QYRecentCall>(new QYRecentCall(*this));
}

bool QYRecentCall::isEqual(const KQObject& other) const {
    auto* o = dynamic_cast<const QYRecentCall*>(&other);
    // Two separate objects with the same contents are equal. The comparison includes "read" and
    // the occurrence list, so marking a call as read makes it differ from an earlier copy.
    return o && o->dictionaryRepresentation() == dictionaryRepresentation();
}

std::string QYRecentCall::description() const {
    return KQFormat("<QYRecentCall %@ caller=%@ status=%u media=%ld read=%d occurrences=%lu>", uniqueId_, callerId_,
                    callStatus_, static_cast<long>(mediaType_), read_ ? 1 : 0,
                    static_cast<unsigned long>(numberOfOccurrences()));
}

KQDictionary QYRecentCall::dictionaryRepresentation() const {
    // These keys are written even when their value is empty or a default. An empty
    // callerIdForDisplay therefore reads back as empty and does not fall back to the caller id.
    KQDictionary d{{"uniqueId", uniqueId_},
                   {"callerId", callerId_},
                   {"handleType", static_cast<int64_t>(handleType_)},
                   {"callerIdForDisplay", callerIdForDisplay_},
                   {"callerIdIsBlocked", callerIdIsBlocked_},
                   {"isoCountryCode", isoCountryCode_},
                   {"date", date_},
                   {"duration", duration_},
                   {"callStatus", static_cast<uint64_t>(callStatus_)},
                   {"mediaType", static_cast<int64_t>(mediaType_)},
                   {"ttyType", ttyType_},
                   {"serviceProvider", serviceProvider_},
                   {"read", read_}};
    // Unset optionals are left out rather than written as empty, so reading the dictionary back
    // leaves them unset again.
    if (callerNetworkName_) d.set("callerNetworkName", *callerNetworkName_);
    if (callerNetworkFirstName_) d.set("callerNetworkFirstName", *callerNetworkFirstName_);
    if (callerNetworkSecondName_) d.set("callerNetworkSecondName", *callerNetworkSecondName_);
    if (contactIdentifier_) d.set("contactIdentifier", *contactIdentifier_);
    if (localParticipantUUID_) d.set("localParticipantUUID", localParticipantUUID_->UUIDString());
    if (outgoingLocalParticipantUUID_) d.set("outgoingLocalParticipantUUID", outgoingLocalParticipantUUID_->UUIDString());
    if (!remoteParticipantHandles_.empty()) {
        KQArray handles;
        // Handles come out in the set's order, so the order in which they were inserted does not
        // affect the array or isEqual.
        for (const auto& h : remoteParticipantHandles_)
            handles.add(KQDictionary{{"type", static_cast<int64_t>(h.type)}, {"value", h.value}});
        d.set("remoteParticipantHandles", handles);
    }
    if (!callOccurrences_.empty()) d.set("callOccurrences", KQArray(std::vector<KQValue>(callOccurrences_.begin(), callOccurrences_.end())));
    return d;
}

std::shared_ptr<QYRecentCall> QYRecentCall::recentCallWithDictionaryRepresentation(const KQDictionary& d) {
    KQValue uniqueId = d.get("uniqueId");
    // A missing, non-string or empty id refuses the whole record. Other fields of the wrong type
    // fall back to a default or an inferred value instead.
    if (!uniqueId.isString() || uniqueId.stringValue().empty()) return nullptr;
    auto call = init();
    call->uniqueId_ = uniqueId.stringValue();
    // Gives the fallback when the key is missing or holds something other than a string; an empty
    // string counts as present.
    auto str = [&](const char* key, std::string fallback = {}) {
        KQValue v = d.get(key);
        return v.isString() ? v.stringValue() : fallback;
    };
    auto optStr = [&](const char* key) -> std::optional<std::string> {
        KQValue v = d.get(key);
        if (!v.isString()) return std::nullopt;
        return v.stringValue();
    };
    auto uuid = [&](const char* key) -> std::optional<KQUUID> {
        auto text = optStr(key);
        return text ? KQUUID::initWithUUIDString(*text) : std::nullopt;
    };
    call->callerId_ = str("callerId");
    // The caller id must already be set, since it is the display text when none was stored. The
    // handle type inference further down depends on it as well.
    call->callerIdForDisplay_ = str("callerIdForDisplay", call->callerId_);
    call->isoCountryCode_ = str("isoCountryCode");
    call->serviceProvider_ = str("serviceProvider", kQYServiceProviderTelephony);
    call->callerNetworkName_ = optStr("callerNetworkName");
    call->callerNetworkFirstName_ = optStr("callerNetworkFirstName");
    call->callerNetworkSecondName_ = optStr("callerNetworkSecondName");
    call->contactIdentifier_ = optStr("contactIdentifier");
    call->localParticipantUUID_ = uuid("localParticipantUUID");
    call->outgoingLocalParticipantUUID_ = uuid("outgoingLocalParticipantUUID");
    // A stored type wins; without an integer one the type is inferred from the caller id.
    if (KQValue v = d.get("handleType"); v.isInteger()) call->handleType_ = static_cast<WXHandleType>(v.integerValue());
    else call->handleType_ = WXHandle::inferredTypeForDestinationID(call->callerId_);
    if (KQValue v = d.get("callerIdIsBlocked"); v.isBool()) call->callerIdIsBlocked_ = v.boolValue();
    // Accepts a date value or a plain number of seconds since the reference date. With neither,
    // the date stays as init left it.
    if (KQValue v = d.get("date"); v.isDate()) call->date_ = v.dateValue();
    else if (v.isNumber()) call->date_ = KQDate::dateWithTimeIntervalSinceReferenceDate(v.doubleValue());
    if (KQValue v = d.get("duration"); v.isNumber()) call->duration_ = v.doubleValue();
    if (KQValue v = d.get("callStatus"); v.isInteger()) call->callStatus_ = static_cast<uint32_t>(v.unsignedValue());
    if (KQValue v = d.get("mediaType"); v.isInteger()) call->mediaType_ = static_cast<QYMediaType>(v.integerValue());
    if (KQValue v = d.get("ttyType"); v.isInteger()) call->ttyType_ = v.integerValue();
    // Must come after callStatus is read, because the fallback uses it. Without a stored flag,
    // status 4 (missed) gives unread, and status 1 (connected incoming) gives read.
    if (KQValue v = d.get("read"); v.isBool() || v.isInteger()) call->read_ = v.boolValue();
    else call->read_ = !(call->callStatus_ & kQYCallStatusMissed);
    for (const KQValue& h : d.get("remoteParticipantHandles").arrayValue()) {
        KQDictionary hd = h.dictionaryValue();
        // An entry without a string "value" is dropped without failing the record, and equal
        // handles collapse into one in the set.
        if (hd.get("value").isString())
            call->remoteParticipantHandles_.insert(
                QYHandle{static_cast<WXHandleType>(hd.get("type").integerValue()), hd.get("value").stringValue()});
    }
    // Occurrences are kept in the order given; they are neither sorted nor checked against the
    // row's own date and status.
    for (const KQValue& o : d.get("callOccurrences").arrayValue()) call->callOccurrences_.push_back(o.dictionaryValue());
    return call;
}

namespace {

// Wraps each item in a KQValue so a whole list can be rendered through one "%@".
KQArray arrayOf(const auto& items) {
    KQArray a;
    for (const auto& i : items) a.add(KQValue(i));
    return a;
}

}  // namespace

// The comparison is strict: a call dated exactly at the cut-off does not pass. The date is
// captured by value, so the predicate can outlive the caller's variable.
QYPredicate QYPredicate::predicateForRecentCallsGreaterThanDate(KQDate date) {
    return {KQFormat("(date > %@)", KQValue(date)), [date](const QYRecentCall& c) { return c.date() > date; }};
}

// The closure keeps its own copy of the list. An empty list matches no call.
QYPredicate QYPredicate::predicateForRecentCallsMatchingAnyMediaTypes(const std::vector<int64_t>& types) {
    return {KQFormat("(mediaType IN %@)", KQValue(arrayOf(types))), [types](const QYRecentCall& c) {
                return std::find(types.begin(), types.end(), static_cast<int64_t>(c.mediaType())) != types.end();
            }};
}

// Compares the whole status, not single bits: asking for 3 (kQYCallStatusConnected) does not match
// a call whose status is 1 or 2.
QYPredicate QYPredicate::predicateForRecentCallsMatchingCallStatus(uint32_t status) {
    return {KQFormat("(callStatus == %@)", KQValue(static_cast<uint64_t>(status))),
            [status](const QYRecentCall& c) { return c.callStatus() == status; }};
}

QYPredicate QYPredicate::predicateForRecentCallsMatchingRead(bool read) {
    // The flag is rendered as 1 or 0, while the closure compares the bool itself.
    return {KQFormat("(read == %@)", KQValue(static_cast<int64_t>(read ? 1 : 0))),
            [read](const QYRecentCall& c) { return c.read() == read; }};
}

QYPredicate QYPredicate::predicateForRecentCallsMatchingServiceProvider(const std::string& provider) {
    return {KQFormat("(serviceProvider == %@)", provider),
            [provider](const QYRecentCall& c) { return c.serviceProvider() == provider; }};
}

// A provider must equal one of the listed strings in full; an empty list lets no call through.
QYPredicate QYPredicate::predicateForRecentCallsMatchingServiceProviders(const std::vector<std::string>& providers) {
    return {KQFormat("(serviceProvider IN %@)", KQValue(arrayOf(providers))), [providers](const QYRecentCall& c) {
                return std::find(providers.begin(), providers.end(), c.serviceProvider()) != providers.end();
            }};
}

// Rejects a call when both conditions hold, so video calls of that provider and audio calls of
// other providers still pass. The 1 in the text is QYMediaType::Audio and has to follow that enum.
QYPredicate QYPredicate::predicateForFilteringOutOcutelAudioCalls() {
    return {KQFormat("!(mediaType == %@ && serviceProvider == %@)", KQValue(static_cast<int64_t>(1)),
                     std::string(kQYServiceProviderOcutel)),
            [](const QYRecentCall& c) {
                return !(c.mediaType() == QYMediaType::Audio && c.serviceProvider() == kQYServiceProviderOcutel);
            }};
}
