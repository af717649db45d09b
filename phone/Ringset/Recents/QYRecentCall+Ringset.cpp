/*
 * Turns recent calls, participant handles and voicemails into telephony handles and metadata keys,
 * and looks up the contacts behind a call. Two routes lead from a call to a handle and they treat
 * unusual types differently, so they are not interchangeable. The contact lookup builds a
 * predicate first, then queries the store, and the single-contact form takes the first result of
 * the list form. Failures come back as null or an absent optional, with a log line for some of
 * them.
 */
#include "phone/Ringset/Recents/QYRecentCall+Ringset.h"

#include "phone/Ringset/Contacts/PCContact+Ringset.h"
#include "phone/shared/PHPreferences.h"
#include "platform/log/KQLog.h"

namespace QYRecentCallRingset {

WXHandleRef handle(const QYRecentCall& call) {
    if (call.callerId().empty()) return nullptr;
    // There is no default case: a value outside the enumerators falls through to the null return
    // below. handleTypeForRecentCall() makes such a value generic instead.
    switch (call.handleType()) {
    case WXHandleType::Generic:
    case WXHandleType::PhoneNumber:
    case WXHandleType::EmailAddress:
        return WXHandle::initWithTypeValue(call.handleType(), call.callerId());
    case WXHandleType::Unknown:
        KQLogError(PHDefaultLog(), "-[QYRecentCall handleType] returned a value of QYHandleTypeUnknown");
        return WXHandle::handleWithDestinationID(call.callerId());
    }
    return nullptr;
}

bool supportsLocalParticipantBadge(const QYRecentCall& call) {
    // Presence is tested first because the comparison dereferences both values. Two absent UUIDs
    // therefore do not count as equal.
    return call.localParticipantUUID() && call.outgoingLocalParticipantUUID() &&
           *call.localParticipantUUID() == *call.outgoingLocalParticipantUUID();
}

std::optional<std::vector<PCContactRef>> contactsForContactStore(const QYRecentCall& call, const PCContactStoreRef& store,
                                                                 const std::vector<std::string>& keys,
                                                                 const WXHandleRef& given) {
    // A handle given by the caller takes precedence over the one in the call.
    auto predicate = given ? PCContactRingset::predicateForContactsMatchingRecentCall(call, given)
                           : PCContactRingset::predicateForContactsMatchingRecentCall(call);
    if (!predicate) {
        KQLogError(PHDefaultLog(), "Could not retrieve a PCContact predicate for the recent call with handle: %@.",
                   call.callerId());
        return std::nullopt;
    }
    // Checked after the predicate, so a call that yields no predicate is logged even when there is
    // no store.
    if (!store) return std::nullopt;
    KQErrorRef error;
    auto contacts = store->unifiedContactsMatchingPredicateKeysToFetchError(*predicate, keys, &error);
    // A record that does not exist is an ordinary outcome and is not logged. The caller still
    // receives the absent result.
    if (!contacts && error && error->code() != PCContactStoreErrorRecordDoesNotExist)
        KQLogError(PHDefaultLog(), "PCContactStore fetch failed with the following error: %@", error->description());
    return contacts;
}

PCContactRef contactForContactStore(const QYRecentCall& call, const PCContactStoreRef& store,
                                    const std::vector<std::string>& keys, const WXHandleRef& handle) {
    auto contacts = contactsForContactStore(call, store, keys, handle);
    // An absent list and an empty one both become null, so callers of this form cannot tell a
    // failed fetch from no match.
    return contacts && !contacts->empty() ? contacts->front() : nullptr;
}

}  // namespace QYRecentCallRingset

namespace QYHandleRingset {
WXHandleRef tuHandle(const QYHandle& handle) {
    if (handle.value.empty()) return nullptr;
    auto raw = static_cast<int64_t>(handle.type);
    // Works on the raw number so that values beyond the known types are covered too: 1 gives
    // generic, 3 an e-mail address, and 2 or 7 a phone number.
    WXHandleType type = raw <= 1 ? WXHandleType::Generic : raw == 3 ? WXHandleType::EmailAddress : WXHandleType::PhoneNumber;
    return WXHandle::initWithTypeValue(type, handle.value);
}
}  // namespace QYHandleRingset

namespace WXHandleRingset {
WXHandleType handleTypeForRecentCall(const QYRecentCall& call) {
    switch (call.handleType()) {
    case WXHandleType::PhoneNumber: return WXHandleType::PhoneNumber;
    case WXHandleType::EmailAddress: return WXHandleType::EmailAddress;
    case WXHandleType::Unknown:
        // Anything not recognised as an e-mail address counts as a phone number, even if the
        // inference gives generic. Unlike handle(), this logs nothing.
        return WXHandle::inferredTypeForDestinationID(call.callerId()) == WXHandleType::EmailAddress
                   ? WXHandleType::EmailAddress
                   : WXHandleType::PhoneNumber;
    default: return WXHandleType::Generic;
    }
}

WXHandleRef handleForRecentCall(const QYRecentCall& call) {
    if (call.callerId().empty()) return nullptr;
    return WXHandle::initWithTypeValue(handleTypeForRecentCall(call), call.callerId());
}
}  // namespace WXHandleRingset

namespace WXMetadataDestinationIDRingset {
WXMetadataDestinationIDRef destinationIDWithVoicemailMessage(const VMVoicemail& message) {
    return WXMetadataDestinationID::destinationIDWithDestinationIDCountryCode(message.senderDestinationID(),
                                                                              message.senderISOCountryCode());
}
}  // namespace WXMetadataDestinationIDRingset
