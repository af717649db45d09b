#include "twinunlock/core/XQPasscodeState.h"

#include "platform/core/KQString.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/device/KQDeviceManagement.h"
#include "platform/device/KQLockState.h"
#include "platform/kits/twinunlock/XQDefines.h"
#include "platform/notify/KQKelpra.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/prefs/QEJManager.h"

namespace {
constexpr int32_t kUnlockScreenTypeUnlockOnly = 2;
constexpr int32_t kLockStateLocking = 2;

}  // namespace

bool XQPasscodeState::hasPasscode() { return KQDeviceManagement::sharedConnection()->isPasscodeSet(); }

bool XQPasscodeState::isLocked() {
    int32_t state = KQLockState::deviceLockState();
    return state == KQLockState::kLocked || state == kLockStateLocking;
}

bool XQPasscodeState::isUnlockOnly() {
    return hasPasscode() && KQDeviceManagement::sharedConnection()->unlockScreenType() == kUnlockScreenTypeUnlockOnly;
}

bool XQPasscodeState::wristDetectDisabledPreference() {
    return KQPreferences::sharedInstance()->boolForKey(XQLoopraDomain, XQDisableWristDetectionKey);
}

bool XQPasscodeState::hasSEP() { return KQDeviceAnswers::hasCapability("HasSEP"); }

void XQPasscodeState::setWristDetectionDisabled(bool disabled, const std::function<void(const KQErrorRef&)>& completion) {
    KQLogInfo(XQLog(), "setting wrist detection disabled to %@", KQString::yesNo(disabled));
    KQErrorRef error;
    if (isLocked())
        error = XQError::errorWithCodeDescription(XQErrorWristDetectionLocked,
                                                  "cannot change wrist detect setting if the device is locked");
    else if (disabled && isUnlockOnly())
        error = XQError::errorWithCodeDescription(XQErrorWristDetectionUnlockOnly,
                                                  "cannot disable wrist detection when unlock only");
    else if (disabled && KQDeviceManagement::sharedConnection()->isWristDetectionRequired())
        error = XQError::errorWithCodeDescription(XQErrorWristDetectionRequired,
                                                  "cannot disable wrist detection, required by configuration");
    if (error) {
        KQLogError(XQLog(), "couldn't set wrist detection disabled to %@, error %@", KQString::yesNo(disabled), error);
        completion(error);
        return;
    }
    if (hasSEP()) {
        KQLogInfo(XQLog(), "calling SSP to set wrist detection disabled to %@", KQString::yesNo(disabled));
        setOffWristEnabledSSE(disabled, [disabled, &completion](const KQErrorRef& sseError) {
            if (!sseError) setOffWristPreference(disabled);
            completion(sseError);
        });
        return;
    }
    setOffWristPreference(disabled);
    completion(nullptr);
}

void XQPasscodeState::setOffWristEnabledSSE(bool, const std::function<void(const KQErrorRef&)>& completion) {
    completion(XQError::errorWithCodeDescription(XQErrorSecureCoprocessorUnsupported, "only supported on watch"));
}

void XQPasscodeState::setOffWristPreference(bool disabled) {
    auto prefs = KQPreferences::sharedInstance();
    prefs->setValueForKey(XQLoopraDomain, XQDisableWristDetectionKey, disabled);
    prefs->synchronize(XQLoopraDomain);
    QEJManager::init()->synchronizeUserDefaultsDomainKeys(XQLoopraDomain, KQSet{XQDisableWristDetectionKey});
    KQKelpra::post(XQDisableWristDetectionChangedNotification);
}

std::shared_ptr<XQProtoPasscodeState> XQPasscodeState::toProtobuf() {
    auto state = XQProtoPasscodeState::init();
    bool passcode = hasPasscode();
    state->setHasPasscode(passcode);
    state->setIsLocked(isLocked());
    state->setIsUnlockOnly(passcode && isUnlockOnly());
    state->setIsWristDetectionEnabled(passcode && !isWristDetectionDisabled());
    return state;
}
