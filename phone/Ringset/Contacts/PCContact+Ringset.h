#pragma once

// Contacts made for callers who are not in the contacts, and the entry of a
// contact that matches a number, address or profile. No state; any thread.

#include <memory>
#include <optional>
#include <string>

#include "platform/stores/contacts/PCContact.h"
#include "platform/stores/contacts/PCContactStore.h"
#include "platform/stores/telephony/QYRecentCall.h"
#include "platform/stores/telephony/WXHandle.h"
#include "platform/stores/telephony/WXMetadataCache.h"

namespace PCMutableContactRingset {
// Never none: empty without a handle or for an empty value; else the newest
// suggestion for it (when the cache has a suggestions provider) or a new
// contact, with the handle as its only e-mail address, phone number or
// social profile and a maps business name from the cache as the organisation.
std::shared_ptr<PCMutableContact> contactForHandleIsoCountryCodeMetadataCache(const WXHandleRef& handle,
                                                                             const std::string& isoCountryCode,
                                                                             const WXMetadataCacheRef& cache);
// A mutable copy of the newest suggested contact for the handle, asked of the
// cache's first suggestions provider only; an organisation when the maps
// provider names a business. None otherwise.
std::shared_ptr<PCMutableContact> suggestedContactForHandleIsoCountryCodeMetadataCache(const WXHandleRef& handle,
                                                                                      const std::string& isoCountryCode,
                                                                                      const WXMetadataCacheRef& cache);
// None when the call has no caller id. A phone number from another country
// than the home one is stored in its number-to-dial form; the network's first
// and second names become the given and family names.
std::shared_ptr<PCMutableContact> contactForRecentCallMetadataCache(const QYRecentCall& call,
                                                                   const WXMetadataCacheRef& cache);
}  // namespace PCMutableContactRingset

namespace PCContactRingset {
// Contacts with an entry matching the handle: its e-mail address, its phone
// number (alike across forms) or its user name as a social profile. None,
// with an error line, when the number or profile cannot be formed, and for
// handles of other types.
std::optional<PCContactPredicate> predicateForContactsMatchingHandleIsoCountryCode(const WXHandleRef& handle,
                                                                                  const std::string& isoCountryCode);
// The same for `handle`, else the call's own handle, with the call's country.
std::optional<PCContactPredicate> predicateForContactsMatchingRecentCall(const QYRecentCall& call,
                                                                        const WXHandleRef& handle = nullptr);

// The last entry that matches, and only when the contact was fetched with
// the entry's key; none otherwise. Suggested e-mail addresses and phone
// numbers are passed over; suggested social profiles are not.
std::optional<PCLabeledValue<std::string>> labeledValueForEmailAddress(const PCContact& contact, const std::string& address);
std::optional<PCLabeledValue<PCPhoneNumber>> labeledValueForPhoneNumber(const PCContact& contact,
                                                                         const PCPhoneNumber& number);
std::optional<PCLabeledValue<PCSocialProfile>> labeledValueForSocialProfile(const PCContact& contact,
                                                                             const PCSocialProfile& profile);
}  // namespace PCContactRingset
