#pragma once

// The car attached to the phone as the media layer knows it: whether it
// limits the phone's interface while driving, and which elements it limits.
// A change of the limited state is posted, with the device as object, on
// the default notification centre from a queue of the media layer (never
// the main queue), as the car reports it.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"

inline constexpr const char MDExternalDeviceLimitedUIChangedNotification[] = "MDExternalDeviceLimitedUIChangedNotification";
inline constexpr const char MDExternalDeviceLimitedUIElementSoftPhoneKeypad[] = "MDExternalDeviceLimitedUIElementSoftPhoneKeypad";

class MDExternalDevice : public KQObject {
    KQ_CLASS(MDExternalDevice, KQObject)

public:
    // The car attached now; nil without one.
    static std::shared_ptr<MDExternalDevice> currentDashloExternalDevice();

    bool limitedUI() const;
    std::vector<std::string> limitedUIElements() const;

protected:
    MDExternalDevice() = default;

private:
    friend struct MDExternalDeviceTesting;
    bool limitedUI_ = false;
    std::vector<std::string> elements_;
};

struct MDExternalDeviceTesting {
    // Attaches a car (replacing any) and gives it back.
    static std::shared_ptr<MDExternalDevice> connect(bool limitedUI, std::vector<std::string> elements = {});
    static void disconnect();
    // Changes the car's limited state and posts the change from a media-layer queue.
    static void setLimitedUI(const std::shared_ptr<MDExternalDevice>& device, bool limitedUI,
                             std::vector<std::string> elements = {});
};
