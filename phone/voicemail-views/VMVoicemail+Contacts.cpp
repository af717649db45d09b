/*
 * Finds the contact behind a voicemail's sender number and turns it into the name and label that a
 * view can show. The name and label functions each go through the two-argument lookup, which
 * passes the keys both of them read to the three-argument one. No result is kept between calls, so
 * asking for both texts queries the store twice.
 */
#include "phone/voicemail-views/VMVoicemail+Contacts.h"

#include "platform/intl/KQPhoneNumber.h"
#include "platform/stores/contacts/PCContactFormatter.h"
#include "platform/stores/contacts/PCPhoneNumberMatching.h"

namespace {

std::vector<std::string> nameAndNumberKeys()
{
    // The formatter names the keys its own style needs; the phone numbers come on top because
    // displayLabelUsingContactStore walks them.
    auto keys = PCContactFormatter::descriptorForRequiredKeysForStyle(0);
    keys.push_back(PCContactPhoneNumbersKey);
    return keys;
}

}  // namespace

PCContactRef contactUsingContactStore(const VMVoicemail& message, const PCContactStoreRef& store,
                                      const std::vector<std::string>& keys)
{
    if (!store || message.senderDestinationID().empty()) return nullptr;
    KQErrorRef error;
    auto found = store->unifiedContactsMatchingPredicateKeysToFetchError(
        PCContactPredicate::predicateForContactsMatchingPhoneNumber({message.senderDestinationID()}), keys, &error);
    // A failed fetch and an empty result both end as null, and of several matches the first one is
    // taken.
    return found && !found->empty() ? found->front() : nullptr;
}

PCContactRef contactUsingContactStore(const VMVoicemail& message, const PCContactStoreRef& store)
{
    return contactUsingContactStore(message, store, nameAndNumberKeys());
}

std::string displayNameUsingContactStore(const VMVoicemail& message, const PCContactStoreRef& store)
{
    if (auto contact = contactUsingContactStore(message, store))
        if (auto name = PCContactFormatter::init()->stringFromContact(*contact)) return *name;
    // Also reached when a contact was found but the formatter has no name for it.
    return TNCreateFormattedStringWithCountry(message.senderDestinationID(), message.senderISOCountryCode())
        .value_or(message.senderDestinationID());
}

std::string displayLabelUsingContactStore(const VMVoicemail& message, const PCContactStoreRef& store)
{
    auto contact = contactUsingContactStore(message, store);
    if (!contact) return "";
    for (const auto& number : contact->phoneNumbers())
        if (PCPhoneNumberIsLike(number.value, {message.senderDestinationID()}))
            return PCLabeledValueLocalizedDisplayStringForLabelPropertyName(number.label, PCContactPhoneNumbersKey);
    return "";
}
