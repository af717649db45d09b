#include "phone/Ringset/Recents/QYRecentCall+Ringset.h"

#include <algorithm>

#include "phone/Ringset/Contacts/PCContact+Ringset.h"
#include "phone/shared/PHPreferences.h"
#include "platform/stores/contacts/PCPhoneNumberMatching.h"
#include "platform/log/KQLog.h"

namespace QYRecentCallRingset {

WXHandleRef handle(const QYRecentCall& call) {
    if (call.callerId().empty()) return nullptr;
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
    return call.localParticipantUUID() && call.outgoingLocalParticipantUUID() &&
           *call.localParticipantUUID() == *call.outgoingLocalParticipantUUID();
}

namespace {
// What the store's matching fetch selects: the contact's own entry of the
// handle's kind, alike across number forms for phone numbers.
bool matches(const PCContact& contact, const WXHandle& handle) {
    switch (handle.type()) {
    case WXHandleType::EmailAddress:
        return std::any_of(contact.emailAddresses().begin(), contact.emailAddresses().end(),
                           [&](const auto& entry) { return entry.value == handle.value(); });
    case WXHandleType::PhoneNumber:
        return std::any_of(contact.phoneNumbers().begin(), contact.phoneNumbers().end(), [&](const auto& entry) {
            return PCPhoneNumberIsLike(entry.value, PCPhoneNumber{handle.value()});
        });
    case WXHandleType::Generic:
        return std::any_of(contact.socialProfiles().begin(), contact.socialProfiles().end(),
                           [&](const auto& entry) { return entry.value.username == handle.value(); });
    default:
        return false;
    }
}

const char* matchingKey(WXHandleType type) {
    switch (type) {
    case WXHandleType::EmailAddress: return PCContactEmailAddressesKey;
    case WXHandleType::PhoneNumber: return PCContactPhoneNumbersKey;
    case WXHandleType::Generic: return PCContactSocialProfilesKey;
    default: return nullptr;
    }
}
}  // namespace

std::optional<std::vector<PCContactRef>> contactsForContactStore(const QYRecentCall& call, const PCContactStoreRef& store,
                                                                 const std::vector<std::string>& keys,
                                                                 const WXHandleRef& given) {
    WXHandleRef target = given ? given : handle(call);
    const char* key = target ? matchingKey(target->type()) : nullptr;
    if (!key) {
        KQLogError(PHDefaultLog(), "Could not retrieve a PCContact predicate for the recent call with handle: %@.",
                   call.callerId());
        return std::nullopt;
    }
    if (!store) return std::nullopt;
    std::vector<std::string> fetchKeys = keys;
    if (std::find(fetchKeys.begin(), fetchKeys.end(), key) == fetchKeys.end()) fetchKeys.push_back(key);
    auto request = PCContactFetchRequest::initWithKeysToFetch(fetchKeys);
    std::vector<PCContactRef> found;
    KQErrorRef error;
    bool fetched = store->enumerateContactsWithFetchRequestError(request, &error, [&](const PCContactRef& contact, bool*) {
        if (contact && matches(*contact, *target)) found.push_back(contact);
    });
    if (!fetched) {
        if (!error || error->code() != PCContactStoreErrorRecordDoesNotExist)
            KQLogError(PHDefaultLog(), "PCContactStore fetch failed with the following error: %@",
                       error ? error->description() : std::string("(null)"));
        return std::nullopt;
    }
    return found;
}

PCContactRef contactForContactStore(const QYRecentCall& call, const PCContactStoreRef& store,
                                    const std::vector<std::string>& keys, const WXHandleRef& handle) {
    auto contacts = contactsForContactStore(call, store, keys, handle);
    return contacts && !contacts->empty() ? contacts->front() : nullptr;
}

}  // namespace QYRecentCallRingset

namespace QYHandleRingset {
WXHandleRef tuHandle(const QYHandle& handle) {
    if (handle.value.empty()) return nullptr;
    auto raw = static_cast<int64_t>(handle.type);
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
