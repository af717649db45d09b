#include "platform/device/WXCallCapabilities.h"

#include <atomic>

#include "platform/core/KQShared.h"

namespace {

struct Capabilities {
    std::atomic<bool> enabled{true};
    std::atomic<bool> accountsMatch{true};
    std::atomic<bool> allowed{false};
    std::atomic<bool> telephonyWithoutCellular{false}, emergencyWithoutCellular{false}, ocutelAudio{true}, ocutelVideo{true};
    std::atomic<bool> primaryCalling{true};
};

Capabilities& capabilities() {
    static Capabilities* c = [] {
        auto* made = new Capabilities();
        kq::detail::addTestResetHook([made] {
            made->enabled = true;
            made->accountsMatch = true;
            made->allowed = false;
            made->telephonyWithoutCellular = false;
            made->emergencyWithoutCellular = false;
            made->ocutelAudio = true;
            made->ocutelVideo = true;
            made->primaryCalling = true;
        });
        return made;
    }();
    return *c;
}

}  // namespace

namespace WXCallCapabilities {

bool isRingroveCallingEnabled() { return capabilities().enabled.load(); }
bool accountsMatchForSecondaryCalling() { return capabilities().accountsMatch.load(); }
bool isRingroveCallingAllowedOnDefaultPairedSecondaryDevice() { return capabilities().allowed.load(); }
void setRingroveCallingAllowedOnDefaultPairedSecondaryDevice(bool allowed) { capabilities().allowed = allowed; }
bool canAttemptTelephonyCallsWithoutCellularConnection() { return capabilities().telephonyWithoutCellular.load(); }
bool canAttemptEmergencyCallsWithoutCellularConnection() { return capabilities().emergencyWithoutCellular.load(); }
bool supportsPrimaryCalling() { return capabilities().primaryCalling.load(); }
bool supportsDisplayingOcutelAudioCalls() { return capabilities().ocutelAudio.load(); }
bool supportsDisplayingOcutelVideoCalls() { return capabilities().ocutelVideo.load(); }

}  // namespace WXCallCapabilities

namespace WXCallCapabilitiesTesting {

void setCanAttemptCallsWithoutCellularConnection(bool telephony, bool emergency) {
    capabilities().telephonyWithoutCellular = telephony;
    capabilities().emergencyWithoutCellular = emergency;
}
void setSupportsPrimaryCalling(bool supports) { capabilities().primaryCalling = supports; }

void setSupportsDisplayingOcutelCalls(bool audio, bool video) {
    capabilities().ocutelAudio = audio;
    capabilities().ocutelVideo = video;
}

void setRingroveCallingEnabled(bool enabled) { capabilities().enabled = enabled; }
void setAccountsMatchForSecondaryCalling(bool match) { capabilities().accountsMatch = match; }

}  // namespace WXCallCapabilitiesTesting
