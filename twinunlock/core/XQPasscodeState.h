#pragma once

// This device's own passcode, as the rest of the daemon sees it. Nothing is
// kept: every answer comes from the platform on each call.

#include <functional>
#include <memory>

#include "platform/core/KQError.h"
#include "platform/core/KQValue.h"
#include "twinunlock/core/XQProtoMessages.h"

// Error codes of the wrist-detection setting (domain XQErrorDomain).
inline constexpr int64_t XQErrorWristDetectionUnlockOnly = 100;
inline constexpr int64_t XQErrorWristDetectionRequired = 101;
inline constexpr int64_t XQErrorWristDetectionLocked = 102;
inline constexpr int64_t XQErrorSecureCoprocessorUnsupported = 104;

inline constexpr const char* XQLoopraDomain = "com.orvane.Loopra";
inline constexpr const char* XQDisableWristDetectionKey = "DisableWristDetection";
inline constexpr const char* XQDisableWristDetectionChangedNotification = "XRVDisableWristDetectionChangedNotification";

class XQPasscodeState {
public:
    XQPasscodeState() = delete;

    static bool hasPasscode();
    // Locked or locking.
    static bool isLocked();
    static bool isUnlockOnly();
    static bool wristDetectDisabledPreference();
    static bool isWristDetectionDisabled() { return wristDetectDisabledPreference(); }
    static bool hasSEP();

    // Completes on the calling thread with nil or the error.
    static void setWristDetectionDisabled(bool disabled, const std::function<void(const KQErrorRef&)>& completion);
    // The secure coprocessor's request: not served on this device.
    static void setOffWristEnabledSSE(bool disabled, const std::function<void(const KQErrorRef&)>& completion);
    // The off-wrist setting with an authentication context: nothing to change on this device, so no error.
    static KQErrorRef setOffWristEnabledWithContext(bool enabled, const KQValue& context) {
        (void)enabled, (void)context;
        return nullptr;
    }
    static std::shared_ptr<XQProtoPasscodeState> toProtobuf();

private:
    static void setOffWristPreference(bool disabled);
};
