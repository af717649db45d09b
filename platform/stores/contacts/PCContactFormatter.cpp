/*
 * Turns a contact into one line of display text, and also holds the reader of the sort setting and
 * the store's lookup of a single identifier. stringFromContact asks for its style's text first and
 * tries the fallback style if that is empty. Text properties are read through one helper, so a
 * property that was not fetched becomes empty text instead of raising.
 */
#include "platform/stores/contacts/PCContactFormatter.h"

#include "platform/intl/KQPersonNameComponentsFormatter.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/stores/contacts/PCContactStore.h"

KQ_REGISTER_CLASS(PCContactFormatter)

namespace {

// The key check must come before the getter call, which raises for a key that was not fetched.
// `key` and `get` must name the same property, or the check guards the wrong one.
std::string fetched(const PCContact& contact, const char* key, const std::optional<std::string>& (PCContact::*get)() const) {
    if (!contact.isKeyAvailable(key)) return {};
    return (contact.*get)().value_or("");
}

std::string fullName(const PCContact& contact) {
    std::string given = fetched(contact, PCContactGivenNameKey, &PCContact::givenName);
    std::string middle = fetched(contact, PCContactMiddleNameKey, &PCContact::middleName);
    std::string family = fetched(contact, PCContactFamilyNameKey, &PCContact::familyName);
    // With given "Ann", middle "May" and family "Lee", an order of 2 gives "Lee Ann May";
    // otherwise the result is "Ann May Lee".
    bool familyFirst = KQPersonNameComponentsFormatter::_defaultDisplayNameOrder() == 2;
    std::string out;
    const std::vector<std::string> parts = familyFirst ? std::vector<std::string>{family, given, middle}
                                                       : std::vector<std::string>{given, middle, family};
    for (const std::string& part : parts) {
        // Skipping empty parts avoids stray spaces, and a contact with no name at all yields empty
        // text, which sets off the fallback.
        if (part.empty()) continue;
        if (!out.empty()) out += " ";
        out += part;
    }
    return out;
}

std::string fallback(const PCContact& contact) {
    std::string organization = fetched(contact, PCContactOrganizationNameKey, &PCContact::organizationName);
    if (!organization.empty()) return organization;
    if (contact.isKeyAvailable(PCContactPhoneNumbersKey) && !contact.phoneNumbers().empty())
        return contact.phoneNumbers().front().value.stringValue;
    if (contact.isKeyAvailable(PCContactEmailAddressesKey) && !contact.emailAddresses().empty())
        return contact.emailAddresses().front().value;
    return {};
}

std::string styled(const PCContact& contact, int64_t style) {
    if (style == 0) return fullName(contact);
    if (style == -1) return fallback(contact);
    // Other styles give empty text, in step with the empty key list that
    // descriptorForRequiredKeysForStyle returns for them.
    return {};
}

}  // namespace

std::vector<std::string> PCContactFormatter::descriptorForRequiredKeysForStyle(int64_t style) {
    if (style == 0) return {PCContactGivenNameKey, PCContactMiddleNameKey, PCContactFamilyNameKey};
    if (style == -1) return {PCContactOrganizationNameKey, PCContactPhoneNumbersKey, PCContactEmailAddressesKey};
    return {};
}

std::shared_ptr<PCContactFormatter> PCContactFormatter::init() { return std::shared_ptr<PCContactFormatter>(new PCContactFormatter()); }

std::optional<std::string> PCContactFormatter::stringFromContact(const PCContact& contact) const {
    std::string text = styled(contact, style_);
    // Both styles start at 0, so unless the fallback is set to -1 an unnamed contact gives no
    // text.
    if (text.empty() && fallbackStyle_ != style_) text = styled(contact, fallbackStyle_);
    if (text.empty()) return std::nullopt;
    return text;
}

uint32_t KDPersonGetSortOrdering() {
    auto preferences = KQPreferences::sharedInstance();
    KQValue value = preferences->valueForKey(KDPeoplePickerDomain, KDContactsSortOrderKey);
    // An unset or non-numeric preference reads as 0.
    return value.isNumber() ? static_cast<uint32_t>(value.integerValue()) : 0;
}

PCContactRef PCContactStore::unifiedContactWithIdentifierKeysToFetchError(const std::string& identifier,
                                                                         const std::vector<std::string>& keys,
                                                                         KQErrorRef* error) {
    auto request = PCContactFetchRequest::initWithKeysToFetch(keys);
    request->setPredicate(PCContactPredicate::predicateForContactsWithIdentifiers({identifier}));
    PCContactRef found;
    if (!enumerateContactsWithFetchRequestError(request, error, [&](const PCContactRef& contact, bool* stop) {
            found = contact;
            *stop = true;
        }))
        return nullptr;
    // An enumeration that matches nothing still succeeds, so the not-found error has to be made
    // here.
    if (!found && error)
        *error = KQError::errorWithDomain(PCContactStoreErrorDomain, PCContactStoreErrorRecordDoesNotExist, {{"identifier", identifier}});
    return found;
}
