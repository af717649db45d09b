#pragma once

// The connectivity daemon's wire messages, shared with its peer on the
// watch. Every field is optional; a scalar has a presence flag, a bytes or
// string field is present when it holds a value. Reading, writing, copy,
// merge, equality, hash and the dictionary run over each class's field
// table (the protobuf runtime's rules).

#include <cstdint>

#include "platform/proto/WPFieldAccessors.h"

// A Boolean whose absence reads as `absent` (the receiver's default).
#define JVD_BOOL_DEFAULT_FIELD(name, Cap, absent)                   \
public:                                                             \
    bool name() const { return _##name.has ? _##name.value : absent; } \
    void set##Cap(bool v) { _##name.set(v); }                       \
    bool has##Cap() const { return _##name.has; }                   \
    void setHas##Cap(bool v) { _##name.has = v; }                   \
                                                                    \
private:                                                            \
    WPOptional<bool> _##name;                                       \
                                                                    \
public:

// Type 1: an app's message. Absent `isInUse` reads true.
class JVDProtoMessageRequest : public WPRequest {
    KQ_CLASS(JVDProtoMessageRequest, WPRequest)
    WP_MESSAGE_FACTORIES(JVDProtoMessageRequest)
    const WPFieldTable& fieldTable() const override;

    WP_SCALAR_FIELD(uint32_t, version, Version)
    WP_BYTES_FIELD(clientData, ClientData)
    WP_SCALAR_FIELD(bool, expectsResponse, ExpectsResponse)
    WP_SCALAR_FIELD(bool, dictionaryMessage, DictionaryMessage)
    JVD_BOOL_DEFAULT_FIELD(isInUse, IsInUse, true)

protected:
    JVDProtoMessageRequest() = default;
};

// Type 2: an app's reply; `errorCode` only when the reply carries an error.
class JVDProtoMessageResponse : public WPCodable {
    KQ_CLASS(JVDProtoMessageResponse, WPCodable)
    WP_MESSAGE_FACTORIES(JVDProtoMessageResponse)
    const WPFieldTable& fieldTable() const override;

    WP_SCALAR_FIELD(uint32_t, version, Version)
    WP_BYTES_FIELD(clientData, ClientData)
    WP_SCALAR_FIELD(uint32_t, errorCode, ErrorCode)
    WP_SCALAR_FIELD(bool, dictionaryMessage, DictionaryMessage)

protected:
    JVDProtoMessageResponse() = default;
};

// Type 3: an app's application context.
class JVDProtoApplicationContext : public WPCodable {
    KQ_CLASS(JVDProtoApplicationContext, WPCodable)
    WP_MESSAGE_FACTORIES(JVDProtoApplicationContext)
    const WPFieldTable& fieldTable() const override;

    WP_SCALAR_FIELD(uint32_t, version, Version)
    WP_BYTES_FIELD(clientData, ClientData)

protected:
    JVDProtoApplicationContext() = default;
};

// The messages whose type number is the whole message.
#define JVD_VERSION_ONLY_MESSAGE(Name, Base)             \
    class Name : public Base {                           \
        KQ_CLASS(Name, Base)                             \
        WP_MESSAGE_FACTORIES(Name)                       \
        const WPFieldTable& fieldTable() const override; \
                                                         \
        WP_SCALAR_FIELD(uint32_t, version, Version)      \
                                                         \
    protected:                                           \
        Name() = default;                                \
    };

JVD_VERSION_ONLY_MESSAGE(JVDProtoDaemonStartedUp, WPCodable)          // type 4
JVD_VERSION_ONLY_MESSAGE(JVDProtoFirstUnlockRequest, WPRequest)       // type 11
JVD_VERSION_ONLY_MESSAGE(JVDProtoTwinSyncComplicationsStarted, WPCodable)  // type 15
JVD_VERSION_ONLY_MESSAGE(JVDProtoInstalledAppsChanged, WPCodable)     // type 17

// Type 5: a property list whose root is an array of the watch-side
// counterpart clients' communication IDs.
class JVDProtoDaemonClientsInformation : public WPCodable {
    KQ_CLASS(JVDProtoDaemonClientsInformation, WPCodable)
    WP_MESSAGE_FACTORIES(JVDProtoDaemonClientsInformation)
    const WPFieldTable& fieldTable() const override;

    WP_SCALAR_FIELD(uint32_t, version, Version)
    WP_BYTES_FIELD(informationData, InformationData)

protected:
    JVDProtoDaemonClientsInformation() = default;
};

// Type 10: absent `firstUnlocked` reads false.
class JVDProtoFirstUnlockState : public WPCodable {
    KQ_CLASS(JVDProtoFirstUnlockState, WPCodable)
    WP_MESSAGE_FACTORIES(JVDProtoFirstUnlockState)
    const WPFieldTable& fieldTable() const override;

    WP_SCALAR_FIELD(uint32_t, version, Version)
    WP_SCALAR_FIELD(bool, firstUnlocked, FirstUnlocked)

protected:
    JVDProtoFirstUnlockState() = default;
};

// Type 12: a receiver records the state only when present.
class JVDProtoFirstUnlockAck : public WPCodable {
    KQ_CLASS(JVDProtoFirstUnlockAck, WPCodable)
    WP_MESSAGE_FACTORIES(JVDProtoFirstUnlockAck)
    const WPFieldTable& fieldTable() const override;

    WP_SCALAR_FIELD(uint32_t, version, Version)
    WP_SCALAR_FIELD(bool, acknowledgedState, AcknowledgedState)

protected:
    JVDProtoFirstUnlockAck() = default;
};

// Type 16: absent `success` reads true.
class JVDProtoTwinSyncComplicationsStartedAck : public WPCodable {
    KQ_CLASS(JVDProtoTwinSyncComplicationsStartedAck, WPCodable)
    WP_MESSAGE_FACTORIES(JVDProtoTwinSyncComplicationsStartedAck)
    const WPFieldTable& fieldTable() const override;

    WP_SCALAR_FIELD(uint32_t, version, Version)
    JVD_BOOL_DEFAULT_FIELD(success, Success, true)

protected:
    JVDProtoTwinSyncComplicationsStartedAck() = default;
};

// Defined with the family; no payload type carries it.
class JVDProtoComplicationPing : public WPCodable {
    KQ_CLASS(JVDProtoComplicationPing, WPCodable)
    WP_MESSAGE_FACTORIES(JVDProtoComplicationPing)
    const WPFieldTable& fieldTable() const override;

    WP_SCALAR_FIELD(uint32_t, version, Version)
    WP_STRING_FIELD(communicationID, CommunicationID)

protected:
    JVDProtoComplicationPing() = default;
};
