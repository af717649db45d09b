#pragma once
// Names and values of the companion-sync service shared by the phone side
// and the watch-side peer.

#include <cstdint>

inline constexpr const char* ZWErrorDomain = "ZWErrorDomain";
// The peer stopped answering within a time-out.
inline constexpr int64_t ZWErrorCodeTimedOut = 2007;
// Both ends started a session at once and this end gave way.
inline constexpr int64_t ZWErrorCodeLostCollision = 2023;
// The watch could not be reached (no paired watch, or the link refused the message).
inline constexpr int64_t ZWErrorCodeDeviceUnavailable = 23;
inline constexpr int64_t ZWErrorCodeCancelled = -128;
// Codes of our own.
inline constexpr int64_t ZWErrorCodeStopped = 1001;        // the session delegate answered "stop"
inline constexpr int64_t ZWErrorCodeChangeRefused = 1002;  // the receiver refused a change
inline constexpr int64_t ZWErrorCodeMalformed = 1003;      // a message of the peer could not be read
inline constexpr int64_t ZWErrorCodeSessionRefused = 1004; // the other end declined the session
inline constexpr int64_t ZWErrorCodeNotResumed = 1005;     // no paired watch to resume for
inline constexpr int64_t ZWErrorCodeUnknownSession = 1006; // the peer holds no such session (it restarted since)

// Options of ZWService::initWithServicePriorityAsMasterStoreOptions.
inline constexpr const char* ZWServiceOptionDiskBufferProtectionClass = "ZWServiceOptionDiskBufferProtectionClass";

// Posted in process (object: none) when the targeted watch's system
// information, such as its build version, changed.
inline constexpr const char* ZWDeviceOSInfoDidChangeNotification = "ZWDeviceOSInfoDidChangeNotification";

enum ZWChangeType : int32_t {
    ZWChangeTypeAdd = 1,
    ZWChangeTypeUpdate = 2,
    ZWChangeTypeDelete = 3,
};

// Answers of ZWSessionDelegate::syncSessionEnqueueChangesError.
enum ZWEnqueueChangesResult : int32_t {
    ZWEnqueueChangesResultMore = 1,
    ZWEnqueueChangesResultDone = 2,
    ZWEnqueueChangesResultStop = 3,
};

// The session protocol version this kit speaks; a peer may speak an older one.
inline constexpr uint32_t ZWCurrentProtocolVersion = 2;
