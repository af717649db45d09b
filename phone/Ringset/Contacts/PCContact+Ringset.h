#pragma once

// Contacts made for callers who are not in the contacts, and the entry of a
// contact that matches a number, address or profile. No state; any thread.

#include <memory>
#include <optional>
#include <string>

#include "platform/stores/contacts/PCContact.h"
#include "platform/stores/telephony/QYRecentCall.h"
#include "platform/stores/telephony/WXHandle.h"
#include "platform/stores/telephony/WXMetadataCache.h"

namespace PCMutableContactRingset {
// Never none: empty without a handle (an empty value makes none); else the handle as its only
// e-mail address, phone number or social profile, and a maps business name
// from the cache as the organisation.
std::shared_ptr<PCMutableContact> contactForHandleIsoCountryCodeMetadataCache(const WXHandleRef& handle,
                                                                             const std::string& isoCountryCode,
                                                                             const WXMetadataCacheRef& cache);
// None when the call has no handle (no caller id, or one of no known type). A phone number from another country
// than the home one is stored in its number-to-dial form.
std::shared_ptr<PCMutableContact> contactForRecentCallMetadataCache(const QYRecentCall& call,
                                                                   const WXMetadataCacheRef& cache);
}  // namespace PCMutableContactRingset

namespace PCContactRingset {
// The last entry that matches, and only when the contact was fetched with
// the entry's key; none otherwise.
std::optional<PCLabeledValue<std::string>> labeledValueForEmailAddress(const PCContact& contact, const std::string& address);
std::optional<PCLabeledValue<PCPhoneNumber>> labeledValueForPhoneNumber(const PCContact& contact,
                                                                         const PCPhoneNumber& number);
std::optional<PCLabeledValue<PCSocialProfile>> labeledValueForSocialProfile(const PCContact& contact,
                                                                             const PCSocialProfile& profile);
}  // namespace PCContactRingset
