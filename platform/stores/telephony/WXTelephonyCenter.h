#pragma once

// The cellular telephony centre: a notification centre of its own (beside
// the in-process and the system-wide ones) for SIM and carrier events, and
// the carrier's answers (voicemail indicator, the device's own number,
// country codes).
//
// Observers register as a group (an observer identity) with a callback and a
// suspension behaviour; while the centre is suspended, deliver-immediately
// observers are still told and drop observers miss the event. Callbacks run
// asynchronously on the delivery queue (the main queue unless set).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/core/KQValue.h"
#include "platform/dispatch/KQQueue.h"

inline constexpr const char WXTelephonyCenterNewSIMInsertedNotification[] = "WXTelephonyCenterNewSIMInsertedNotification";
inline constexpr const char WXTelephonyCenterVoicemailIndicatorChangedNotification[] =
    "WXTelephonyCenterVoicemailIndicatorChangedNotification";
// The carrier's settings were replaced (a new carrier or a settings update).
inline constexpr const char WXTelephonyCenterNewCarrierSettingsNotification[] = "WXTelephonyCenterNewCarrierSettingsNotification";

enum class WXTelephonyCenterSuspensionBehavior : int { Drop = 1, DeliverImmediately = 4 };

using WXTelephonyCenterCallback =
    std::function<void(const std::string& name, const KQValue& object, const KQDictionary& userInfo)>;

void WXAddTelephonyCenterObserver(const void* observer, const std::string& name, WXTelephonyCenterCallback callback,
                                  WXTelephonyCenterSuspensionBehavior behavior);
void WXRemoveTelephonyCenterObserver(const void* observer, const std::string& name);
void WXRemoveEveryTelephonyCenterObserver(const void* observer);
// None restores the main queue.
void WXTelephonyCenterSetDeliveryQueue(KQQueueRef queue);
void WXTelephonyCenterSetSuspended(bool suspended);
void WXTelephonyCenterPostNotification(const std::string& name, const KQValue& object = {},
                                       const KQDictionary& userInfo = {});

// The carrier's message-waiting indicator: whether it is available, and its
// count (negative when the carrier reports no number).
bool TLIndicatorsCopyVoicemailStatus(bool* available, int32_t* count);

// The device's own number on its first line; none when the carrier gave none.
// It is the telephony service's setting "SubscriberNumber" (domain
// "com.kq.telephony"; an empty text: the carrier gave none), else
// WXDefaultSubscriberNumber; a headless seed or the test face replaces both.
std::optional<std::string> WXCopyMobileSubscriberNumber();
// The preference domain of the telephony service's settings.
inline constexpr const char WXTelephonySettingsDomain[] = "com.kq.telephony";
inline constexpr const char WXSubscriberNumberSettingKey[] = "SubscriberNumber";
// In the range kept for fiction, so it never names a real line.
inline constexpr const char WXDefaultSubscriberNumber[] = "+1 202 555 0100";
// ISO codes, lower case; none when unknown.
std::optional<std::string> WXNetworkCountryCode();
std::string WXHomeCountryCode();
std::string WXCountryCodeForIncomingCall(bool outgoingOrMissed);
