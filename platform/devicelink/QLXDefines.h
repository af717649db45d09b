#pragma once
// Constants of the device link: send options, destinations, priorities,
// time-outs and error codes.

#include <cstdint>

// Send option keys (values in the options dictionary of every send).
inline constexpr const char* QLXSendMessageOptionTimeoutKey = "QLXSendMessageOptionTimeout";  // seconds (number)
inline constexpr const char* QLXSendMessageOptionExpectsPeerResponseKey = "QLXSendMessageOptionExpectsPeerResponse";
// Identifier of the request that this message answers (a string).
inline constexpr const char* QLXSendMessageOptionPeerResponseIdentifierKey =
    "QLXSendMessageOptionPeerResponseIdentifier";
// At most one waiting message per (service, key); a newer one replaces it.
inline constexpr const char* QLXSendMessageOptionQueueOneIdentifierKey = "QLXSendMessageOptionQueueOneIdentifier";
// The send result follows the hand-over to the link, without waiting for the peer.
inline constexpr const char* QLXSendMessageOptionFireAndForgetKey = "QLXSendMessageOptionFireAndForget";
inline constexpr const char* QLXSendMessageOptionNonWakingKey = "QLXSendMessageOptionNonWaking";
inline constexpr const char* QLXSendMessageOptionNonCloudWakingKey = "QLXSendMessageOptionNonCloudWaking";
inline constexpr const char* QLXSendMessageOptionAllowCloudDeliveryKey = "QLXSendMessageOptionAllowCloudDelivery";
inline constexpr const char* QLXSendMessageOptionForceLocalDeliveryKey = "QLXSendMessageOptionForceLocalDelivery";
inline constexpr const char* QLXSendMessageOptionLocalDeliveryKey = "QLXSendMessageOptionLocalDelivery";
inline constexpr const char* QLXSendMessageOptionEncryptPayloadKey = "QLXSendMessageOptionEncryptPayload";
inline constexpr const char* QLXSendMessageOptionCompressPayloadKey = "QLXSendMessageOptionCompressPayload";
inline constexpr const char* QLXSendMessageOptionBypassCoupraKey = "QLXSendMessageOptionBypassCoupra";
inline constexpr const char* QLXSendMessageOptionCoupraIdentifiersOverrideKey =
    "QLXSendMessageOptionCoupraIdentifiersOverride";
inline constexpr const char* QLXSendMessageOptionEnforceRemoteTimeoutsKey = "QLXSendMessageOptionEnforceRemoteTimeouts";
inline constexpr const char* QLXSendMessageOptionWantsProgress = "QLXSendMessageOptionWantsProgress";
inline constexpr const char* QLXSendMessageOptionWantsClientAcknowledgementKey =
    "QLXSendMessageOptionWantsClientAcknowledgement";
inline constexpr const char* QLXSendMessageOptionSubServiceKey = "QLXSendMessageOptionSubService";
inline constexpr const char* QLXSendMessageOptionUUIDKey = "QLXSendMessageOptionUUID";
// Traffic classifiers of a message (array of strings); used when unmatched traffic is dropped.
inline constexpr const char* QLXSendMessageOptionTrafficClassifiersKey = "QLXSendMessageOptionTrafficClassifiers";

// Longest time a message is kept trying (seconds); also the default.
inline constexpr double QLXMaxMessageTimeout = 1209600.0;

// The destination that means "the default paired device at delivery time".
inline constexpr const char* QLXDefaultPairedDevice = "qlx:default-paired-device";

// Message priorities: a higher number leaves first.
inline constexpr int64_t QLXPrioritySync = 100;
inline constexpr int64_t QLXPriorityDefault = 200;
inline constexpr int64_t QLXPriorityUrgent = 300;

// Metadata key under which a resource's file name travels.
inline constexpr const char* QLXResourceNameMetadataKey = "qlx.resourceName";

// Errors of the device-link layer.
inline constexpr const char* QLXErrorDomain = "QLXErrorDomain";
enum QLXErrorCode : int64_t {
    QLXErrorInvalidArguments = 1,
    QLXErrorUnknownDevice = 2,
    QLXErrorDeviceRemoved = 3,      // the device was unpaired or forgotten while the message waited
    QLXErrorEncodingFailed = 4,     // metadata that cannot cross the link
    QLXErrorTrafficDropped = 5,     // dropped as unmatched traffic
    QLXErrorNoConnectedDevice = 18, // no device was reachable for the message
    QLXErrorRemoteTimedOut = 23,    // the peer gave up on the message before it was done
    QLXErrorMessageReplaced = 24,   // a newer message with the same queue-one identifier took its place
    QLXErrorPayloadTooLarge = 27,   // more than the link carries in one message
    QLXErrorMessageTimedOut = 32,   // not delivered before its time-out; callers pause sends on it
    QLXErrorTransferExpired = 38,   // a resource transfer ran out of time
    QLXErrorMessageCancelled = 40,  // the sender cancelled it before it left (ours)
    QLXErrorMessageDropped = 41,    // pushed out, the oldest first, of what waits for an out-of-reach watch (ours)
};

// Errors of sending to a destination.
inline constexpr const char* QLXSendErrorDomain = "QLXSendErrorDomain";
enum QLXSendErrorCode : int64_t {
    QLXSendErrorDestinationUnreachable = 1,  // no such destination
};
