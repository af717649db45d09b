#pragma once

// The media-system controller: system attributes of audio routing. Routes
// are described by dictionaries under the MDController_RouteDescriptionKey_…
// keys; the picked route is an attribute that may be set (the platform may
// refuse) and read.

#include <memory>
#include <mutex>
#include <string>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

// Route description keys.
inline constexpr const char MDController_RouteDescriptionKey_RouteUID[] = "RouteUID";
inline constexpr const char MDController_RouteDescriptionKey_RouteCurrentlyPicked[] = "RouteCurrentlyPicked";
inline constexpr const char MDController_RouteDescriptionKey_MDAudioRouteName[] = "AudioRouteName";
inline constexpr const char MDController_RouteDescriptionKey_RouteType[] = "RouteType";
inline constexpr const char MDController_RouteDescriptionKey_RouteName[] = "RouteName";
// Our own: device type (integer), car audio, preferred, Bluetooth, Bluetooth LE (booleans).
inline constexpr const char MDController_RouteDescriptionKey_DeviceType[] = "DeviceType";
inline constexpr const char MDController_RouteDescriptionKey_IsCarAudio[] = "IsCarAudio";
inline constexpr const char MDController_RouteDescriptionKey_IsPreferred[] = "IsPreferred";
inline constexpr const char MDController_RouteDescriptionKey_IsBluetooth[] = "IsBluetooth";
inline constexpr const char MDController_RouteDescriptionKey_IsBluetoothLE[] = "IsBluetoothLE";

inline constexpr const char MDController_PickableRouteType_Default[] = "Default";
inline constexpr const char MDController_PickableRouteType_Wireless[] = "Wireless";

// Attributes.
inline constexpr const char MDController_PickedRouteAttribute[] = "PickedRoute";
inline constexpr const char MDSystemController_HeadphoneJackIsConnectedAttribute[] = "HeadphoneJackIsConnected";

class MDSystemController : public KQObject {
    KQ_CLASS(MDSystemController, KQObject)

public:
    static std::shared_ptr<MDSystemController> sharedInstance();

    // Nil for an attribute never set.
    KQValue attributeForKey(const std::string& key) const;
    // False with the error when the platform refuses (the attribute keeps its value).
    bool setAttributeForKeyError(const KQValue& value, const std::string& key, KQErrorRef* error);

protected:
    MDSystemController() = default;

private:
    friend struct MDSystemControllerTesting;
    mutable std::mutex mutex_;
    KQDictionary attributes_;
    KQErrorRef refuseNextPick_;
};

struct MDSystemControllerTesting {
    // The next set of the picked-route attribute fails with this error.
    static void refuseNextPickedRoute(KQErrorRef error);
    static void setHeadphoneJackConnected(bool connected);
};
