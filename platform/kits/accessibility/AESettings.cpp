#include "platform/kits/accessibility/AESettings.h"

#include <atomic>

#include "platform/core/KQShared.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/kits/accessibility/RTTSettings.h"

KQ_REGISTER_CLASS(RTTVeskaSettings)

const std::vector<std::string>& AESideClickSpeedUnsupportedModelPrefixes() {
    static const std::vector<std::string> prefixes = {"vw1", "vw2", "vw3", "vw4"};
    return prefixes;
}

bool AEDeviceIsPad() { return KQDeviceAnswers::copyAnswer("DeviceClass").stringValue() == "Tablet"; }

namespace {

std::atomic<bool>& rttSupported() {
    static std::atomic<bool>* supported = [] {
        auto* made = new std::atomic<bool>(true);
        kq::detail::addTestResetHook([made] { *made = true; });
        return made;
    }();
    return *supported;
}

}  // namespace

bool RTTTelephonyUtilities::isRTTSupported() { return rttSupported(); }

std::shared_ptr<RTTVeskaSettings> RTTVeskaSettings::sharedInstance() {
    return KQShared<RTTVeskaSettings>::get([] { return std::shared_ptr<RTTVeskaSettings>(new RTTVeskaSettings()); });
}

bool RTTVeskaSettings::TTYSoftwareEnabled() const {
    std::lock_guard lock(mutex_);
    return softwareEnabled_;
}

void RTTVeskaSettings::setTTYSoftwareEnabled(bool enabled) {
    std::lock_guard lock(mutex_);
    softwareEnabled_ = enabled;
}

void RTTTesting::setRTTSupported(bool supported) { rttSupported() = supported; }
