/*
 * Decides whether a call may be tried under the current radio state, and separately turns a
 * continued user activity into a dial request. PHCanAttemptCall asks the radio, the call
 * capabilities and network reachability afresh on each call, so its answer holds only for that
 * moment. The dial request builder works in stages, with a logged null return at each one that
 * fails: user info, provider identifier, then provider and handle.
 */
#include "phone/Ringset/Calls/PHCanAttemptCall.h"

#include "phone/UXUserActivity+Ringset.h"
#include "phone/shared/PHPreferences.h"
#include "platform/device/RadioSettings.h"
#include "platform/device/WXCallCapabilities.h"
#include "platform/net/KQNetworkReachability.h"

namespace {
// The address that stands for the network as a whole.
constexpr const char kAnyAddress[] = "0.0.0.0";
}

bool PHCanAttemptCall(int64_t dialType, const std::optional<KQUUID>& senderIdentityUUID) {
    // With airplane mode off, neither the capabilities nor the network is consulted.
    if (!RadioSettings::init()->airplaneMode()) return true;
    bool withoutCellular = false;
    if (dialType == static_cast<int64_t>(WXDialType::Emergency)) {
        withoutCellular = senderIdentityUUID
                              ? WXCallCapabilities::canAttemptEmergencyCallsWithoutCellularConnectionWithUUID(*senderIdentityUUID)
                              : WXCallCapabilities::canAttemptEmergencyCallsWithoutCellularConnection();
    } else if (senderIdentityUUID) {
        // A UUID for which no capabilities are found counts as unable; it does not fall back to
        // the device-wide answer used without a UUID.
        auto line = WXCallCapabilities::senderIdentityCapabilitiesWithUUID(*senderIdentityUUID);
        withoutCellular = line && line->canAttemptTelephonyCallsWithoutCellularConnection();
    } else {
        withoutCellular = WXCallCapabilities::canAttemptTelephonyCallsWithoutCellularConnection();
    }
    auto flags = KQNetworkReachabilityGetFlags(kAnyAddress);
    // Absent flags count as unreachable, so a failed query blocks the call in airplane mode.
    bool reachable = flags && (*flags & KQNetworkReachabilityFlagsReachable);
    // Both conditions are needed. With withoutCellular true and reachable false, the call is
    // refused and the warning carries YES, then NO.
    if (withoutCellular && reachable) return true;
    KQLogDefault(PHDefaultLog(),
                 "[WARN] Aborting telephony call, the device is in airplane mode and, cannot make telephony calls while "
                 "in airplane mode (%{public}@) or is not connected to an active Wi-Fi network (%{public}@).",
                 std::string(withoutCellular ? "YES" : "NO"), std::string(reachable ? "YES" : "NO"));
    return false;
}

namespace WXDialRequestRingset {

WXDialRequestRef dialRequestForUserActivityCallProviderManager(const UXUserActivity& activity,
                                                               const WXCallProviderManagerRef& manager) {
    KQLogDefault(PHDefaultLog(), "Attempting to create a dial request for user activity (%@)", activity.activityType);
    if (activity.userInfo.count() == 0) {
        KQLogError(PHDefaultLog(), "User activity does not contains a user info dictionary.");
        return nullptr;
    }
    // The identifier is required even though the service lookup below could find a provider
    // without it.
    auto identifier = UXUserActivityRingset::callProviderIdentifier(activity);
    if (!identifier) {
        KQLogError(PHDefaultLog(), "User activity is missing the required key WXCallUserActivityProviderIdentifierKey.");
        return nullptr;
    }
    WXCallProviderRef provider = manager ? manager->providerWithIdentifier(*identifier) : nullptr;
    // Stays false when the identifier finds the provider; only the lookup by service can set it.
    bool video = false;
    if (!provider && manager)
        provider = manager->providerWithServiceVideo(static_cast<WXCallService>(UXUserActivityRingset::callService(activity)),
                                                     &video);
    auto handle = provider ? UXUserActivityRingset::handle(activity) : nullptr;
    // The identifier can be dereferenced here because its absence has already returned.
    if (!provider || !handle) {
        KQLogError(PHDefaultLog(), "Could not retrieve a call provider for the specified identifier %@.", *identifier);
        return nullptr;
    }
    auto request = WXDialRequest::initWithProvider(provider);
    request->setHandle(handle);
    request->setVideo(video);
    return request;
}

}  // namespace WXDialRequestRingset
