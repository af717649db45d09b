#pragma once

// The messages family's wire records. replysyncd sends two of them (the
// salt, type 0; the removal of dynamic dictionaries, type 3); the other three
// are carried for the watch side and other messaging components and have no
// type number here.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/proto/WPCodable.h"
#include "platform/proto/WPFieldAccessors.h"

inline constexpr uint16_t QCSyncDeviceSaltMessageType = 0;
inline constexpr uint16_t QCRemoveDynamicDictionariesMessageType = 3;

class VeskaMessagesProtoSyncDeviceSalt : public WPCodable {
    KQ_CLASS(VeskaMessagesProtoSyncDeviceSalt, WPCodable)
    WP_MESSAGE_FACTORIES(VeskaMessagesProtoSyncDeviceSalt)
    WP_BYTES_FIELD(deviceSalt, DeviceSalt)

public:
    const WPFieldTable& fieldTable() const override;

protected:
    VeskaMessagesProtoSyncDeviceSalt() = default;
};

// No fields: the payload is empty.
class VeskaMessagesProtoRemoveDynamicDictionaries : public WPCodable {
    KQ_CLASS(VeskaMessagesProtoRemoveDynamicDictionaries, WPCodable)
    WP_MESSAGE_FACTORIES(VeskaMessagesProtoRemoveDynamicDictionaries)

protected:
    VeskaMessagesProtoRemoveDynamicDictionaries() = default;
};

class VeskaMessagesProtoChatMuteDidChange : public WPCodable {
    KQ_CLASS(VeskaMessagesProtoChatMuteDidChange, WPCodable)
    WP_MESSAGE_FACTORIES(VeskaMessagesProtoChatMuteDidChange)
    WP_STRING_FIELD(chatGUID, ChatGUID)
    WP_SCALAR_FIELD(double, unmuteTime, UnmuteTime)

public:
    const WPFieldTable& fieldTable() const override;

protected:
    VeskaMessagesProtoChatMuteDidChange() = default;
};

// No fields: a request for the current location.
class VeskaMessagesProtoFetchCurrentLocation : public WPCodable {
    KQ_CLASS(VeskaMessagesProtoFetchCurrentLocation, WPCodable)
    WP_MESSAGE_FACTORIES(VeskaMessagesProtoFetchCurrentLocation)

protected:
    VeskaMessagesProtoFetchCurrentLocation() = default;
};

class VeskaMessagesProtoDidFetchCurrentLocation : public WPCodable {
    KQ_CLASS(VeskaMessagesProtoDidFetchCurrentLocation, WPCodable)
    WP_MESSAGE_FACTORIES(VeskaMessagesProtoDidFetchCurrentLocation)
    WP_SCALAR_FIELD(double, locationLatitude, LocationLatitude)
    WP_SCALAR_FIELD(double, locationLongitude, LocationLongitude)
    WP_SCALAR_FIELD(double, locationAltitude, LocationAltitude)
    WP_SCALAR_FIELD(double, locationHorizontalAccuracy, LocationHorizontalAccuracy)
    WP_SCALAR_FIELD(double, locationVerticalAccuracy, LocationVerticalAccuracy)
    WP_SCALAR_FIELD(double, locationCourse, LocationCourse)
    WP_SCALAR_FIELD(double, locationSpeed, LocationSpeed)
    WP_SCALAR_FIELD(double, locationTimestamp, LocationTimestamp)
    WP_SCALAR_FIELD(int32_t, errorCode, ErrorCode)
    WP_STRING_FIELD(errorDomain, ErrorDomain)

public:
    const WPFieldTable& fieldTable() const override;

protected:
    VeskaMessagesProtoDidFetchCurrentLocation() = default;
};
