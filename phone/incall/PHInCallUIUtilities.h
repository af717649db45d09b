#pragma once

// Small shared helpers of the in-call screens: placing one view against
// another and centring it in its parent, the questions the screens ask of a
// call, the interface orientation of a device orientation, and the home
// screen's lock state.

#include <cstdint>

#include "platform/launch/KQExtensionRegistry.h"
#include "platform/stores/telephony/WXCallCenter.h"
#include "platform/ui/UXView.h"

// Reported as the class's assertion failures ("** WXAssertion failure: …").
inline constexpr const char PHInCallUIUtilitiesNoWindowAssertion[] = "The window must not be nil to abut views within it.";

namespace UXViewPHInCallUIUtilities {
// Edge 2 (left): the view's right edge moves to the other's left edge; edge 8 (right): its left
// edge to the other's right edge; by whole points, halves away from zero. Any other edge: identity.
GRAffineTransform transformToAbutToEdgeOfView(const UXView& view, uint64_t edge, const UXView& other);
double xOriginForCenterOfSuperview(const UXView& view);
double yOriginForCenterOfSuperview(const UXView& view);
}  // namespace UXViewPHInCallUIUtilities

namespace WXCallPHUIUtilities {
inline constexpr const char kSendMessageIntent[] = "IXSendMessageIntent";
bool disconnectedReasonRequiresCallBackUI(const WXCall& call);
bool disconnectedReasonRequiresCallFailureUI(const WXCall& call);
bool shouldPlayInCallSounds(const WXCall& call);
bool hasSendMessageCapability(const WXCallRef& call);
bool supportsSendMessageIntent(const WXCall& call);
bool hasSendCustomMessageCapability(const WXCallRef& call);
// Looked up once per call (the registry's answer awaited within the in-call bound); none
// for the system provider, a provider without a bundle URL, or a failed lookup.
KQExtensionRef sendMessageIntentExtension(const WXCallRef& call);
}  // namespace WXCallPHUIUtilities

inline constexpr const char PHPlinthorLockStateNotification[] = "com.orvane.plinthor.lockstate";
inline constexpr const char PHPlinthorPasscodeLockedNotification[] = "com.orvane.plinthor.passcodeLockedOrBlocked";

class PHInCallUIUtilities {
public:
    // 2, 3 and 4 unchanged; 1 (portrait) for every other value.
    static int64_t interfaceOrientationForDeviceOrientation(int64_t orientation);
    // NO until the check-only registration succeeds (retried on each call), then the state is not 0.
    static bool isPlinthorLocked();
    static bool isPlinthorPasscodeLocked();
};
