#include "phone/Ringset/Contacts/PCContact+Ringset.h"

#include <algorithm>

#include "phone/Ringset/Recents/QYRecentCall+Ringset.h"
#include "phone/shared/PHPreferences.h"
#include "platform/stores/contacts/PCPhoneNumberMatching.h"
#include "platform/stores/telephony/WXTelephonyCenter.h"
#include "platform/stores/telephony/WXTelephonyUtilities.h"

namespace {

std::optional<std::string> businessName(const WXMetadataCacheRef& cache, const std::string& value, const std::string& iso) {
    if (!cache) return std::nullopt;
    auto entry = cache->metadataForDestinationID(*WXMetadataDestinationID::destinationIDWithDestinationIDCountryCode(value, iso));
    auto name = entry ? entry->metadataForProvider<WXMapsMetadataCacheDataProvider>() : std::nullopt;
    if (name && name->empty()) return std::nullopt;
    return name;
}

// The contacts store's form of a number: none when it holds no digit.
std::optional<PCPhoneNumber> phoneNumberWithDigits(const std::string& digits) {
    if (std::none_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    return PCPhoneNumber{digits};
}

}  // namespace

namespace PCMutableContactRingset {

std::shared_ptr<PCMutableContact> contactForHandleIsoCountryCodeMetadataCache(const WXHandleRef& handle,
                                                                             const std::string& isoCountryCode,
                                                                             const WXMetadataCacheRef& cache) {
    auto contact = PCMutableContact::init();
    if (!handle || handle->value().empty()) return contact;
    const std::string& value = handle->value();
    if (cache) {
        if (auto suggested = suggestedContactForHandleIsoCountryCodeMetadataCache(handle, isoCountryCode, cache))
            contact = suggested;
        if (auto business = businessName(cache, value, isoCountryCode)) contact->setOrganizationName(*business);
    }
    switch (handle->type()) {
        case WXHandleType::PhoneNumber:
            if (auto number = phoneNumberWithDigits(value))
                contact->setPhoneNumbers({PCLabeledValue<PCPhoneNumber>::labeledValueWithLabelValue(std::nullopt, *number)});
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

std::shared_ptr<PCMutableContact> suggestedContactForHandleIsoCountryCodeMetadataCache(const WXHandleRef& handle,
                                                                                      const std::string& isoCountryCode,
                                                                                      const WXMetadataCacheRef& cache) {
    if (!handle || !cache) return nullptr;
    const auto& providers = cache->dataProviders();
    bool hasSuggestions = std::any_of(providers.begin(), providers.end(), [](const auto& provider) {
        return std::dynamic_pointer_cast<WXSuggestionsMetadataCacheDataProvider>(provider) != nullptr;
    });
    if (!hasSuggestions) return nullptr;
    auto suggested = WXSuggestionsMetadataCacheDataProvider::newestSuggestedContactForDestinationID(handle->value());
    if (!suggested) return nullptr;
    auto copy = suggested->mutableCopy();
    if (auto business = businessName(cache, handle->value(), isoCountryCode)) {
        copy->setContactType(PCContactType::Organization);
        copy->setOrganizationName(*business);
    }
    return copy;
}

std::shared_ptr<PCMutableContact> contactForRecentCallMetadataCache(const QYRecentCall& call,
                                                                   const WXMetadataCacheRef& cache) {
    auto handle = WXHandleRingset::handleForRecentCall(call);
    if (!handle) return nullptr;
    std::string country = call.isoCountryCode();
    if (handle->type() == WXHandleType::PhoneNumber) {
        if (country.empty()) {
            constexpr uint32_t outgoingOrMissed =
                kQYCallStatusConnectedOutgoing | kQYCallStatusAnsweredElsewhere | kQYCallStatusMissed;
            country = WXCountryCodeForIncomingCall((call.callStatus() & outgoingOrMissed) != 0);
        }
        std::string home = WXHomeCountryCode();
        if (!country.empty() && country != home) {
            bool changed = false;
            auto converted = WXHandle::initWithTypeValue(
                handle->type(), WXNumberToDial(handle->value(), country, home, KQDictionary(), &changed));
            if (converted) handle = converted;
        }
    }
    auto contact = contactForHandleIsoCountryCodeMetadataCache(handle, country, cache);
    if (call.callerNetworkFirstName() && !call.callerNetworkFirstName()->empty())
        contact->setGivenName(call.callerNetworkFirstName());
    if (call.callerNetworkSecondName() && !call.callerNetworkSecondName()->empty())
        contact->setFamilyName(call.callerNetworkSecondName());
    return contact;
}

}  // namespace PCMutableContactRingset

namespace PCContactRingset {

std::optional<PCContactPredicate> predicateForContactsMatchingHandleIsoCountryCode(const WXHandleRef& handle,
                                                                                  const std::string&) {
    if (!handle) return std::nullopt;
    switch (handle->type()) {
        case WXHandleType::EmailAddress:
            return PCContactPredicate::predicateForContactsMatchingEmailAddress(handle->value());
        case WXHandleType::PhoneNumber:
            if (auto number = phoneNumberWithDigits(handle->value()))
                return PCContactPredicate::predicateForContactsMatchingPhoneNumber(*number);
            KQLogError(PHDefaultLog(), "Could not create a telephone number predicate for the handle: %@", handle->value());
            return std::nullopt;
        case WXHandleType::Generic: {
            if (handle->value().empty()) {
                KQLogError(PHDefaultLog(), "Could not create a social profile predicate for the handle: %@", handle->value());
                return std::nullopt;
            }
            PCSocialProfile profile;
            profile.username = handle->value();
            return PCContactPredicate::predicateForContactsMatchingSocialProfile(profile);
        }
        default: return std::nullopt;
    }
}

std::optional<PCContactPredicate> predicateForContactsMatchingRecentCall(const QYRecentCall& call, const WXHandleRef& handle) {
    WXHandleRef target = handle ? handle : QYRecentCallRingset::handle(call);
    if (!target) return std::nullopt;
    return predicateForContactsMatchingHandleIsoCountryCode(target, call.isoCountryCode());
}

namespace {
template <class V, class Match>
std::optional<PCLabeledValue<V>> lastMatch(const PCContact& contact, const char* key,
                                           const std::vector<PCLabeledValue<V>>& (PCContact::*values)() const,
                                           bool skipSuggestions, Match match) {
    if (!contact.isKeyAvailable(key)) return std::nullopt;
    std::optional<PCLabeledValue<V>> found;
    for (const auto& entry : (contact.*values)())
        if (!(skipSuggestions && entry.isSuggested) && match(entry.value)) found = entry;
    return found;
}
}  // namespace

std::optional<PCLabeledValue<std::string>> labeledValueForEmailAddress(const PCContact& contact, const std::string& address) {
    return lastMatch(contact, PCContactEmailAddressesKey, &PCContact::emailAddresses, true,
                     [&](const std::string& value) { return value == address; });
}

std::optional<PCLabeledValue<PCPhoneNumber>> labeledValueForPhoneNumber(const PCContact& contact,
                                                                         const PCPhoneNumber& number) {
    return lastMatch(contact, PCContactPhoneNumbersKey, &PCContact::phoneNumbers, true,
                     [&](const PCPhoneNumber& value) { return PCPhoneNumberIsLike(value, number); });
}

std::optional<PCLabeledValue<PCSocialProfile>> labeledValueForSocialProfile(const PCContact& contact,
                                                                             const PCSocialProfile& profile) {
    return lastMatch(contact, PCContactSocialProfilesKey, &PCContact::socialProfiles, false,
                     [&](const PCSocialProfile& value) { return value == profile; });
}

}  // namespace PCContactRingset
