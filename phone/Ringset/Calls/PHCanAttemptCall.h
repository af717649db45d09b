#pragma once

// Whether a call may be attempted now, and the dial request a continued
// call-history activity describes.

#include <cstdint>
#include <optional>

#include "platform/core/KQUUID.h"
#include "platform/stores/telephony/WXCallProvider.h"
#include "platform/stores/telephony/WXDialRequest.h"
#include "platform/ui/UXUserActivity.h"

// True outside airplane mode (a fresh radio-settings object is asked). In
// airplane mode only when calls of that dial type can go without a cellular
// connection (emergency for dial type 1, telephony otherwise; the sender
// identity's line when a UUID is given) and the network is reachable;
// otherwise a warning and false.
bool PHCanAttemptCall(int64_t dialType, const std::optional<KQUUID>& senderIdentityUUID);

namespace WXDialRequestRingset {
// The request for the activity's provider (by identifier, else by its call
// service, which also says whether it is video) and handle; none, with an
// error line, when the activity lacks them.
WXDialRequestRef dialRequestForUserActivityCallProviderManager(const UXUserActivity& activity,
                                                               const WXCallProviderManagerRef& manager);
}  // namespace WXDialRequestRingset
