#pragma once

// The call centre's change notifications besides the status and video-call
// changes (WXCallCenter.h). Each is posted on the default centre, on the main queue,
// with the call as object.

#include "platform/stores/telephony/WXCallCenter.h"

inline constexpr const char WXCallCenterCallCrossDeviceStateChangedNotification[] =
    "WXCallCenterCallCrossDeviceStateChangedNotification";
inline constexpr const char WXCallCenterCallWantsHoldMusicChangedNotification[] =
    "WXCallCenterCallWantsHoldMusicChangedNotification";
inline constexpr const char WXCallCenterCallerIDChangedNotification[] = "WXCallCenterCallerIDChangedNotification";
inline constexpr const char WXCallShouldSuppressRingingChangedNotification[] =
    "WXCallShouldSuppressRingingChangedNotification";
inline constexpr const char WXCallCapabilitiesOcutelAvailabilityChangedNotification[] =
    "WXCallCapabilitiesOcutelAvailabilityChangedNotification";
inline constexpr const char WXCallCenterCallConnectedNotification[] = "WXCallCenterCallConnectedNotification";
inline constexpr const char WXCallIsUplinkMutedChangedNotification[] = "WXCallIsUplinkMutedChangedNotification";
inline constexpr const char WXCallRemoteUplinkMutedChangedNotification[] = "WXCallRemoteUplinkMutedChangedNotification";
inline constexpr const char WXCallSupportsTTYWithVoiceChangedNotification[] =
    "WXCallSupportsTTYWithVoiceChangedNotification";
inline constexpr const char WXCallTTYTypeChangedNotification[] = "WXCallTTYTypeChangedNotification";

// Posts `name` for the call on the main queue (the test face's other changes).
void WXCallCenterPostCallNotification(const char* name, const WXCallRef& call);
