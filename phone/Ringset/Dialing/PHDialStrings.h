#pragma once

// The dial-string rules the keypad applies before the telephony service
// sees a number: service codes sent at once, the field-test code, the
// pause characters, and the dial requests made from a provider and a handle
// or from a recent call. No state; any thread.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/KQCharacterSet.h"
#include "platform/stores/telephony/QYRecentCall.h"
#include "platform/stores/telephony/WXCallProvider.h"
#include "platform/stores/telephony/WXDialRequest.h"
#include "platform/stores/telephony/WXHandle.h"

// The code that opens the field-test application in place of dialling, and its setting.
inline constexpr const char PHFieldTestAccessCodeDefault[] = "*7264#90818#*";
inline constexpr const char PHFieldTestAccessCodeKey[] = "PHFieldTestAccessCode";
inline constexpr const char PHFieldTestInternalApplication[] = "com.orvane.FTMInternal";
inline constexpr const char PHFieldTestApplication[] = "com.orvane.fieldtest";
inline constexpr const char PHBasebandChipsetAnswer[] = "BasebandChipset";

// Whether `text` (the released key already appended) is a PIN change or
// unblock code, or the identity code, that the keypad sends at once.
bool PHShouldAutoDialString(const std::string& text, char16_t lastCharacter);
bool PHIsAirplaneModeEnabled();
// Opens the field-test application when `text`, white space removed, is the code; true when it asked.
bool PHLaunchFieldTestIfNeeded(const std::string& text);

namespace KQCharacterSetPause {
// "," and ";".
std::shared_ptr<const KQCharacterSet> pauseCharacterSet();
// "*" and "#".
std::shared_ptr<const KQCharacterSet> starAndOctothorpeCharacterSet();
}  // namespace KQCharacterSetPause

namespace WXDialRequestRingset {
// None, with an error line naming the supported types, when the provider does not take the handle's type.
WXDialRequestRef dialRequestForCallProviderHandle(const WXCallProviderRef& provider, const WXHandleRef& handle);
WXDialRequestRef dialRequestForRecentCallCallProviderManager(const QYRecentCall& call,
                                                             const WXCallProviderManagerRef& manager);
// Whether the request's digits are an emergency number on the line, and (in
// airplane mode) the line can place such a call without a cellular connection.
bool canMakeEmergencyCallForDialRequestSenderIdentityClient(const WXDialRequest& request,
                                                            const WXSenderIdentityRef& identity,
                                                            const WXSenderIdentityClient& client);
// A copy of `request`, made an emergency request on its own account's line
// or else the first prioritised line that can place it; `request` is never changed.
WXDialRequestRef dialRequestByResolvingDialTypeUsingSenderIdentityClient(const WXDialRequest& request,
                                                                        const WXSenderIdentityClient& client);
// 0 → 1, 1 → 2, 2 → 3, anything else → 0.
WXDialRequestTTYType dialRequestTTYTypeForRecentCallTTYType(int64_t ttyType);
}  // namespace WXDialRequestRingset
