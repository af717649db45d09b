#pragma once

// The RTT library, the slice the accessibility pane calls: whether the
// phone's telephony supports real-time text, the watch's RTT settings and
// the phone's own. In memory; the test face sets the telephony answer.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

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
    bool ttyShouldBeRealtime() const;
    void setTtyShouldBeRealtime(bool realtime);
    std::string preferredRelayNumber() const;
    void setPreferredRelayNumber(std::string number);
    std::vector<std::string> cannedResponses() const;
    void setCannedResponses(std::vector<std::string> responses);

protected:
    RTTVeskaSettings() = default;

private:
    mutable std::mutex mutex_;
    bool softwareEnabled_ = false;
    bool realtime_ = false;
    std::string relayNumber_;
    std::vector<std::string> cannedResponses_;
};

// The phone's own RTT settings (read only here; the test face sets the relay number).
class RTTSettings : public KQObject {
    KQ_CLASS(RTTSettings, KQObject)

public:
    static std::shared_ptr<RTTSettings> sharedInstance();
    std::string preferredRelayNumber() const;

protected:
    RTTSettings() = default;

private:
    friend void RTTTestingSetPhoneRelayNumber(std::string);
    mutable std::mutex mutex_;
    std::string relayNumber_;
};

// A typed phone number as the current region writes it (as-you-type formatting);
// characters that are no part of a number are dropped.
std::string RTTFormattedPhoneNumber(const std::string& text);

namespace RTTTesting {
// Reset between tests to supported.
void setRTTSupported(bool supported);
void setPhoneRelayNumber(std::string number);
}
