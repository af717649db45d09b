/*
 * The message classes carry no encoding code of their own: each fieldTable() ties wire numbers and
 * dictionary names to members, and the inherited WPCodable operations work from that. A member
 * left out of its table would be lost to writing, copying and comparing alike. Each table is a
 * function-local static, built on first use and then shared by all instances of the class.
 */
#include "watchapp-connectivity/messages/JVDProtoMessages.h"

#include <array>

#include "watchapp-connectivity/messages/JVDPayloadSendType.h"

// A new message class needs its own line here: the round-trip test creates instances from the
// class name alone, through KQClass::named.
KQ_REGISTER_CLASS(JVDProtoMessageRequest)
KQ_REGISTER_CLASS(JVDProtoMessageResponse)
KQ_REGISTER_CLASS(JVDProtoApplicationContext)
KQ_REGISTER_CLASS(JVDProtoDaemonStartedUp)
KQ_REGISTER_CLASS(JVDProtoDaemonClientsInformation)
KQ_REGISTER_CLASS(JVDProtoFirstUnlockState)
KQ_REGISTER_CLASS(JVDProtoFirstUnlockRequest)
KQ_REGISTER_CLASS(JVDProtoFirstUnlockAck)
KQ_REGISTER_CLASS(JVDProtoTwinSyncComplicationsStarted)
KQ_REGISTER_CLASS(JVDProtoTwinSyncComplicationsStartedAck)
KQ_REGISTER_CLASS(JVDProtoInstalledAppsChanged)
KQ_REGISTER_CLASS(JVDProtoComplicationPing)

std::string descriptionFromPayloadSendType(uint32_t type) {
    // Indexed by type minus 1; the empty entries have no name.
    static constexpr std::array<const char*, 17> names = {
        "Request", "Response", "ApplicationContext", "DaemonStarted", "DaemonsClientsInformation", nullptr, nullptr,
        nullptr, "UserInfoComplication", "FirstUnlockState", "FirstUnlockRequest", "FirstUnlockAck", nullptr, nullptr,
        "TwinSyncComplicationsStarted", "TwinSyncComplicationsStartedAck", "InstalledAppsUpdated",
    };
    if (type == 0 || type > names.size() || !names[type - 1]) return "UNKNOWN";
    return names[type - 1];
}

using K = WPFieldKind;

const WPFieldTable& JVDProtoMessageRequest::fieldTable() const {
    using R = JVDProtoMessageRequest;
    // The default of true for an absent isInUse lives in its accessor, not here, so an unset
    // isInUse is left out of the bytes although it reads true.
    static const WPFieldTable table{
        wpField<K::UInt32, &R::_version>(1, "version"),
        wpField<K::Bytes, &R::_clientData>(2, "clientData"),
        wpField<K::Bool, &R::_expectsResponse>(3, "expectsResponse"),
        wpField<K::Bool, &R::_dictionaryMessage>(4, "dictionaryMessage"),
        wpField<K::Bool, &R::_isInUse>(5, "isInUse"),
    };
    return table;
}

const WPFieldTable& JVDProtoMessageResponse::fieldTable() const {
    using R = JVDProtoMessageResponse;
    // Number 3 is an error code here but a Boolean in the request, so the bytes can be read
    // correctly only once the class is known.
    static const WPFieldTable table{
        wpField<K::UInt32, &R::_version>(1, "version"),
        wpField<K::Bytes, &R::_clientData>(2, "clientData"),
        wpField<K::UInt32, &R::_errorCode>(3, "errorCode"),
        wpField<K::Bool, &R::_dictionaryMessage>(4, "dictionaryMessage"),
    };
    return table;
}

const WPFieldTable& JVDProtoApplicationContext::fieldTable() const {
    using R = JVDProtoApplicationContext;
    static const WPFieldTable table{
        wpField<K::UInt32, &R::_version>(1, "version"),
        wpField<K::Bytes, &R::_clientData>(2, "clientData"),
    };
    return table;
}

// The expansion relies on the alias K above, so the macro must be used below it. With version set
// to 1 such a message is the two bytes 08 01; with it unset, no bytes at all.
#define JVD_VERSION_ONLY_TABLE(Name)                                                    \
    const WPFieldTable& Name::fieldTable() const {                                      \
        static const WPFieldTable table{wpField<K::UInt32, &Name::_version>(1, "version")}; \
        return table;                                                                   \
    }

JVD_VERSION_ONLY_TABLE(JVDProtoDaemonStartedUp)
JVD_VERSION_ONLY_TABLE(JVDProtoFirstUnlockRequest)
JVD_VERSION_ONLY_TABLE(JVDProtoTwinSyncComplicationsStarted)
JVD_VERSION_ONLY_TABLE(JVDProtoInstalledAppsChanged)

const WPFieldTable& JVDProtoDaemonClientsInformation::fieldTable() const {
    using R = JVDProtoDaemonClientsInformation;
    // The property list is plain bytes at this level; nothing in the table checks its content.
    static const WPFieldTable table{
        wpField<K::UInt32, &R::_version>(1, "version"),
        wpField<K::Bytes, &R::_informationData>(2, "informationData"),
    };
    return table;
}

const WPFieldTable& JVDProtoFirstUnlockState::fieldTable() const {
    using R = JVDProtoFirstUnlockState;
    static const WPFieldTable table{
        wpField<K::UInt32, &R::_version>(1, "version"),
        wpField<K::Bool, &R::_firstUnlocked>(2, "firstUnlocked"),
    };
    return table;
}

const WPFieldTable& JVDProtoFirstUnlockAck::fieldTable() const {
    using R = JVDProtoFirstUnlockAck;
    // Presence matters as much as the value: a state of false that was set is written as 10 00, an
    // unset one not at all.
    static const WPFieldTable table{
        wpField<K::UInt32, &R::_version>(1, "version"),
        wpField<K::Bool, &R::_acknowledgedState>(2, "acknowledgedState"),
    };
    return table;
}

const WPFieldTable& JVDProtoTwinSyncComplicationsStartedAck::fieldTable() const {
    using R = JVDProtoTwinSyncComplicationsStartedAck;
    // As with isInUse, the accessor supplies true for an absent success, so a failure has to be
    // set explicitly to reach the peer.
    static const WPFieldTable table{
        wpField<K::UInt32, &R::_version>(1, "version"),
        wpField<K::Bool, &R::_success>(2, "success"),
    };
    return table;
}

const WPFieldTable& JVDProtoComplicationPing::fieldTable() const {
    using R = JVDProtoComplicationPing;
    static const WPFieldTable table{
        wpField<K::UInt32, &R::_version>(1, "version"),
        wpField<K::String, &R::_communicationID>(2, "communicationID"),
    };
    return table;
}
