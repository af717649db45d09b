/*
 * Builds stand-alone contacts from a handle or a recent call, and looks up single entries in
 * existing contacts. For a recent call, the handle is made first, then the country is settled and
 * a foreign number converted, and the result goes through the same builder that plain handles use.
 * The three labelled-value lookups share one template and differ in the key, the accessor and the
 * comparison they hand it.
 */
#include "phone/Ringset/Contacts/PCContact+Ringset.h"

#include "platform/stores/contacts/PCPhoneNumberMatching.h"
#include "platform/stores/telephony/WXTelephonyCenter.h"
#include "platform/stores/telephony/WXTelephonyUtilities.h"

namespace PCMutableContactRingset {

std::shared_ptr<PCMutableContact> contactForHandleIsoCountryCodeMetadataCache(const WXHandleRef& handle,
                                                                             const std::string& isoCountryCode,
                                                                             const WXMetadataCacheRef& cache) {
    auto contact = PCMutableContact::init();
    // Callers get an empty contact here, not null, so they need no null check.
    if (!handle || handle->value().empty()) return contact;
    const std::string& value = handle->value();
    // The cache is optional, and a miss at either the entry or the business name just leaves the
    // organisation unset.
    if (cache) {
        auto destination = WXMetadataDestinationID::destinationIDWithDestinationIDCountryCode(value, isoCountryCode);
        if (auto entry = cache->metadataForDestinationID(*destination))
            if (auto business = entry->metadataForProvider<WXMapsMetadataCacheDataProvider>())
                contact->setOrganizationName(*business);
    }
    // The handle's type picks the one field that is filled, always without a label. For other
    // types the contact holds at most the organisation name.
    switch (handle->type()) {
        case WXHandleType::PhoneNumber:
            contact->setPhoneNumbers({PCLabeledValue<PCPhoneNumber>::labeledValueWithLabelValue(std::nullopt, {value})});
            break;
        case WXHandleType::Generic: {
            PCSocialProfile profile;
            profile.username = value;
            contact->setSocialProfiles({PCLabeledValue<PCSocialProfile>::labeledValueWithLabelValue(std::nullopt, profile)});
            break;
        }
        case WXHandleType::EmailAddress:
            contact->setEmailAddresses({PCLabeledValue<std::string>::labeledValueWithLabelValue(std::nullopt, value)});
            break;
        default: break;
    }
    return contact;
}

std::shared_ptr<PCMutableContact> contactForRecentCallMetadataCache(const QYRecentCall& call,
                                                                   const WXMetadataCacheRef& cache) {
    auto handle = WXHandle::initWithTypeValue(call.handleType(), call.callerId());
    // Unlike the builder below, this function can return null, and callers must check for it.
    if (!handle) return nullptr;
    std::string country = call.isoCountryCode();
    if (handle->type() == WXHandleType::PhoneNumber) {
        // A country recorded on the call wins; one is worked out only for phone numbers that lack
        // it.
        if (country.empty()) {
            // One matching status bit is enough to pass true: a missed call does, while a call
            // with none of these three bits passes false.
            constexpr uint32_t outgoingOrMissed =
                kQYCallStatusConnectedOutgoing | kQYCallStatusAnsweredElsewhere | kQYCallStatusMissed;
            country = WXCountryCodeForIncomingCall((call.callStatus() & outgoingOrMissed) != 0);
        }
        std::string home = WXHomeCountryCode();
        // With country "fr" and home "us" the number is converted; with "us" and "us", or with no
        // country known, it stays as recorded. The codes are compared as plain strings, so
        // differing case would count as a different country.
        if (!country.empty() && country != home) {
            bool changed = false;
            auto converted = WXHandle::initWithTypeValue(
                handle->type(), WXNumberToDial(handle->value(), country, home, KQDictionary(), &changed));
            // If no handle can be made from the converted number, the original one is kept, so
            // handle is never null past this point.
            if (converted) handle = converted;
        }
    }
    return contactForHandleIsoCountryCodeMetadataCache(handle, country, cache);
}

}  // namespace PCMutableContactRingset

namespace PCContactRingset {

namespace {
// Scans the whole list without stopping, so a later match replaces an earlier one: if the first
// and third entries match, the third is returned. The result is a copy and does not depend on the
// contact's lifetime.
template <class V, class Match>
std::optional<PCLabeledValue<V>> lastMatch(const PCContact& contact, const char* key,
                                           const std::vector<PCLabeledValue<V>>& (PCContact::*values)() const,
                                           Match match) {
    // The key is checked before the accessor is called, so a property that was not fetched is
    // never read.
    if (!contact.isKeyAvailable(key)) return std::nullopt;
    std::optional<PCLabeledValue<V>> found;
    for (const auto& entry : (contact.*values)())
        if (match(entry.value)) found = entry;
    return found;
}
}  // namespace

std::optional<PCLabeledValue<std::string>> labeledValueForEmailAddress(const PCContact& contact, const std::string& address) {
    return lastMatch(contact, PCContactEmailAddressesKey, &PCContact::emailAddresses,
                     [&](const std::string& value) { return value == address; });
}

std::optional<PCLabeledValue<PCPhoneNumber>> labeledValueForPhoneNumber(const PCContact& contact,
                                                                         const PCPhoneNumber& number) {
    // Phone numbers are compared by likeness, where e-mail addresses and profiles must be equal.
    return lastMatch(contact, PCContactPhoneNumbersKey, &PCContact::phoneNumbers,
                     [&](const PCPhoneNumber& value) { return PCPhoneNumberIsLike(value, number); });
}

std::optional<PCLabeledValue<PCSocialProfile>> labeledValueForSocialProfile(const PCContact& contact,
                                                                             const PCSocialProfile& profile) {
    return lastMatch(contact, PCContactSocialProfilesKey, &PCContact::socialProfiles,
                     [&](const PCSocialProfile& value) { return value == profile; });
}

}  // namespace PCContactRingset
