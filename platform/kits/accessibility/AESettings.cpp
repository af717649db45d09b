#include "platform/kits/accessibility/AESettings.h"

#include <atomic>

#include "platform/core/KQShared.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/kits/accessibility/RTTSettings.h"

KQ_REGISTER_CLASS(RTTVeskaSettings)
KQ_REGISTER_CLASS(RTTSettings)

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

bool RTTVeskaSettings::ttyShouldBeRealtime() const {
    std::lock_guard lock(mutex_);
    return realtime_;
}

void RTTVeskaSettings::setTtyShouldBeRealtime(bool realtime) {
    std::lock_guard lock(mutex_);
    realtime_ = realtime;
}

std::string RTTVeskaSettings::preferredRelayNumber() const {
    std::lock_guard lock(mutex_);
    return relayNumber_;
}

void RTTVeskaSettings::setPreferredRelayNumber(std::string number) {
    std::lock_guard lock(mutex_);
    relayNumber_ = std::move(number);
}

std::vector<std::string> RTTVeskaSettings::cannedResponses() const {
    std::lock_guard lock(mutex_);
    return cannedResponses_;
}

void RTTVeskaSettings::setCannedResponses(std::vector<std::string> responses) {
    std::lock_guard lock(mutex_);
    cannedResponses_ = std::move(responses);
}

std::shared_ptr<RTTSettings> RTTSettings::sharedInstance() {
    return KQShared<RTTSettings>::get([] { return std::shared_ptr<RTTSettings>(new RTTSettings()); });
}

std::string RTTSettings::preferredRelayNumber() const {
    std::lock_guard lock(mutex_);
    return relayNumber_;
}

void RTTTestingSetPhoneRelayNumber(std::string number) {
    auto settings = RTTSettings::sharedInstance();
    std::lock_guard lock(settings->mutex_);
    settings->relayNumber_ = std::move(number);
}

void RTTTesting::setRTTSupported(bool supported) { rttSupported() = supported; }
void RTTTesting::setPhoneRelayNumber(std::string number) { RTTTestingSetPhoneRelayNumber(std::move(number)); }
