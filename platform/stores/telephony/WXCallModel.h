#pragma once

// What in-call screens read of the call centre beyond its calls: whether
// holding and answering is allowed, the call of a status, the ringing call
// and the model of a call (what its provider supports). A change of these
// facts posts WXCallModelChangedNotification on the default centre. The
// facts are set by the telephony service, here by its test face.

#include "platform/stores/telephony/WXCallCenter.h"

inline constexpr const char WXCallModelChangedNotification[] = "WXCallModelChangedNotification";

struct WXCallModel {
    bool supportsSendingToVoicemail = false;
};

bool WXCallCenterIsHoldAndAnswerAllowed(const WXCallCenter& center);
// The first current call with that status; none without one.
WXCallRef WXCallCenterCallWithStatus(const WXCallCenter& center, WXCallStatus status);
// The ringing incoming call; none without one.
WXCallRef WXCallCenterIncomingCall(const WXCallCenter& center);
WXCallModel WXCallModelOfCall(const WXCall& call);

struct WXCallModelTesting {
    // Both post WXCallModelChangedNotification.
    static void setHoldAndAnswerAllowed(bool allowed);
    static void setModel(const WXCall& call, WXCallModel model);
};
