#include "daemons/replysyncd/QCVeskaMessagesProto.h"

using K = WPFieldKind;

const WPFieldTable& VeskaMessagesProtoSyncDeviceSalt::fieldTable() const {
    static const WPFieldTable table{wpField<K::Bytes, &VeskaMessagesProtoSyncDeviceSalt::_deviceSalt>(1, "deviceSalt")};
    return table;
}

const WPFieldTable& VeskaMessagesProtoChatMuteDidChange::fieldTable() const {
    using C = VeskaMessagesProtoChatMuteDidChange;
    static const WPFieldTable table{
        wpField<K::String, &C::_chatGUID>(1, "chatGUID"),
        wpField<K::Double, &C::_unmuteTime>(2, "unmuteTime"),
    };
    return table;
}

const WPFieldTable& VeskaMessagesProtoDidFetchCurrentLocation::fieldTable() const {
    using C = VeskaMessagesProtoDidFetchCurrentLocation;
    static const WPFieldTable table{
        wpField<K::Double, &C::_locationLatitude>(1, "locationLatitude"),
        wpField<K::Double, &C::_locationLongitude>(2, "locationLongitude"),
        wpField<K::Double, &C::_locationAltitude>(3, "locationAltitude"),
        wpField<K::Double, &C::_locationHorizontalAccuracy>(4, "locationHorizontalAccuracy"),
        wpField<K::Double, &C::_locationVerticalAccuracy>(5, "locationVerticalAccuracy"),
        wpField<K::Double, &C::_locationCourse>(6, "locationCourse"),
        wpField<K::Double, &C::_locationSpeed>(7, "locationSpeed"),
        wpField<K::Double, &C::_locationTimestamp>(8, "locationTimestamp"),
        wpField<K::Int32, &C::_errorCode>(9, "errorCode"),
        wpField<K::String, &C::_errorDomain>(10, "errorDomain"),
    };
    return table;
}
