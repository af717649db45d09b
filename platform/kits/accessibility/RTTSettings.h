#pragma once

// The RTT library, the slice the accessibility pane calls: whether the
// phone's telephony supports real-time text, the watch's RTT settings and
// the phone's own. In memory; the test face sets the telephony answer.

#include <memory>
#include <mutex>
#include <string>

#include "platform/core/KQObject.h"

class RTTTelephonyUtilities {
public:
    static bool isRTTSupported();
};

class RTTVeskaSettings : public KQObject {
    KQ_CLASS(RTTVeskaSettings, KQObject)

public:
    static std::shared_ptr<RTTVeskaSettings> sharedInstance();
    bool TTYSoftwareEnabled() const;
    void setTTYSoftwareEnabled(bool enabled);

protected:
    RTTVeskaSettings() = default;

private:
    mutable std::mutex mutex_;
    bool softwareEnabled_ = false;
};

namespace RTTTesting {
// Reset between tests to supported.
void setRTTSupported(bool supported);
}
