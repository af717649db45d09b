// The peer's flows that change how this device is unlocked: unlock pairing,
// entering and leaving only-remote-unlock mode, and the watch's remote actions.

#include <memory>

#include "platform/core/KQOnceCallback.h"
#include "platform/core/KQString.h"
#include "platform/device/KQDeviceManagement.h"
#include "platform/device/KQUnlockPairingManager.h"
#include "platform/devicelink/QLXDefines.h"
#include "platform/kits/twinunlock/XQDefines.h"
#include "platform/security/KQCrypto.h"
#include "twinunlock/core/XQPasscodeState.h"
#include "twinunlock/core/XQPeer.h"

namespace {


constexpr size_t kRandomPasscodeBytes = 64;

enum RemoteAction : int64_t {
    kActionUseExistingPasscode = 2,
    kActionRemovePasscode = 3,
    kActionUnlockPairing = 4,
    kActionDisableWristDetection = 5,
    kActionEnableWristDetection = 6,
};

bool changePasscode(const std::string& from, const std::string& to, KQErrorRef* error = nullptr) {
    return KQDeviceManagement::sharedConnection()->changePasscodeFromTo(from, to, error);
}

}  // namespace

// ---- unlock pairing

void XQPeer::pairForUnlockWithPasscode(const std::string& passcode, XQCompletion completion) {
    if (XQPasscodeState::isLocked()) {
        KQLogError(XQLog(), "Attempted to pair while passcode locked");
        return notifyPairResult(false, error(XQPeerErrorLocked), completion);
    }
    if (!KQDeviceManagement::sharedConnection()->unlockDeviceWithPasscode(passcode, nullptr)) {
        KQLogError(XQLog(), "Attempted to pair with incorrect passcode");
        return notifyPairResult(false, error(XQPeerErrorPasscodeRejected), completion);
    }
    KQLogDefault(XQLog(), "Starting unlock pair");
    std::weak_ptr<XQPeer> weak = std::static_pointer_cast<XQPeer>(shared_from_this());
    KQUnlockPairingManager::sharedInstance()->enableUnlockWithDevice(
        QLXDefaultPairedDevice, {}, passcode, [weak, completion](bool success, const KQErrorRef& e) {
            if (auto self = weak.lock()) self->notifyPairResult(success, e, completion);
        });
}

void XQPeer::notifyPairResult(bool success, const KQErrorRef& failure, const XQCompletion& handler) {
    if (success) KQLogDefault(XQLog(), "successfully paired for unlocking");
    else KQLogError(XQLog(), "failed to pair for unlocking: %@", failure);
    if (auto delegate = delegate_.lock()) delegate->peerDidPairForUnlockError(*this, success, failure);
    if (handler) handler(failure);
}

// ---- the random passcode

std::string XQPeer::passcodeStringFromPasscodeData(const KQData& blob) {
    return std::string(XQRandomPasscodePrefix) + KQCrypto::base64Encode(blob);
}

std::optional<std::string> XQPeer::createAndStoreNewPasscodeWithCurrentPasscode(const std::string& current) {
    auto bytes = KQCrypto::secureRandomBytes(kRandomPasscodeBytes);
    if (!bytes) {
        KQLogError(XQLog(), "FAILED to generate random passcode");
        return std::nullopt;
    }
    std::string passcode = passcodeStringFromPasscodeData(*bytes);
    KQLogDefault(XQLog(), "Generated random passcode of length %@.", std::to_string(passcode.size()));
    if (!changePasscode(current, passcode)) {
        KQLogError(XQLog(), "FAILED to change passcode");
        return std::nullopt;
    }
    KQLogDefault(XQLog(), "Successfully changed to random passcode; storing");
    if (keyStore_->storePasscodeBlob(*bytes, XQUnlockOnlyPasscodeLabel)) {
        KQLogDefault(XQLog(), "Successfully stored random passcode");
        return passcode;
    }
    KQLogError(XQLog(), "FAILED to store new passcode! Bailing back to old one");
    if (!changePasscode(passcode, current))
        KQLogError(XQLog(), "FAILED to change passcode back! SOMETHING IS HORRIBLY WRONG");
    return std::nullopt;
}

std::optional<std::string> XQPeer::retrieveUnlockOnlyPasscode() {
    auto blob = keyStore_->getPasscodeBlobWithLabel(XQUnlockOnlyPasscodeLabel);
    if (!blob) return std::nullopt;
    return passcodeStringFromPasscodeData(*blob);
}

// ---- entering only-remote-unlock mode

void XQPeer::enableOnlyRemoteUnlockWithPasscode(const std::string& passcode, XQCompletion completion) {
    auto management = KQDeviceManagement::sharedConnection();
    if (XQPasscodeState::isLocked()) return completion(error(XQPeerErrorLocked));
    if (!management->isPasscodeModificationAllowed()) return completion(error(XQPeerErrorPasscodeChangesNotAllowed));
    if (!management->unlockDeviceWithPasscode(passcode, nullptr)) return completion(error(XQPeerErrorPasscodeRejected));
    enableWristDetectBeforeEnableOnlyRemoteUnlockWithPasscode(passcode, std::move(completion));
}

void XQPeer::enableWristDetectBeforeEnableOnlyRemoteUnlockWithPasscode(const std::string& passcode,
                                                                       XQCompletion completion) {
    if (XQPasscodeState::isWristDetectionDisabled()) {
        KQErrorRef failure;
        XQPasscodeState::setWristDetectionDisabled(false, [&failure](const KQErrorRef& e) { failure = e; });
        if (failure) {
            KQLogError(XQLog(), "could not enable wrist detection %{public}@", failure);
            return completion(failure);
        }
        KQLogDefault(XQLog(), "wrist detection enabled by user");
    } else {
        KQLogDefault(XQLog(), "wrist detection already enabled");
    }
    completeEnableOnlyRemoteUnlockWithPasscode(passcode, std::move(completion));
}

void XQPeer::completeEnableOnlyRemoteUnlockWithPasscode(const std::string& passcode, XQCompletion completion) {
    std::string used = passcode;
    bool replaced = false;
    if (passcode.empty()) {
        KQLogDefault(XQLog(), "replacing empty passcode");
        auto made = createAndStoreNewPasscodeWithCurrentPasscode(passcode);
        if (!made) return completion(error(XQPeerErrorNoPasscode));
        used = *made;
        replaced = true;
    }
    std::weak_ptr<XQPeer> weak = std::static_pointer_cast<XQPeer>(shared_from_this());
    auto manager = KQUnlockPairingManager::sharedInstance();
    manager->enableUnlockWithDevice(
        QLXDefaultPairedDevice, {}, used,
        [weak, passcode, used, replaced, completion, manager](bool success, const KQErrorRef& e) {
            auto self = weak.lock();
            if (!self) return;
            KQLogDefault(XQLog(), "enableUnlockWithDevice returned success %@ %@ in state %@", KQString::yesNo(success), e,
                         KQString::yesNo(replaced));
            if (success && !replaced) {
                auto second = self->createAndStoreNewPasscodeWithCurrentPasscode(passcode);
                if (!second) return completion(error(XQPeerErrorNoPasscode));
                manager->enableUnlockWithDevice(
                    QLXDefaultPairedDevice, {}, *second,
                    [weak, passcode, second = *second, replaced, completion](bool ok, const KQErrorRef& e2) {
                        auto self = weak.lock();
                        if (!self) return;
                        KQLogDefault(XQLog(), "Resetting passcode state = %@", KQString::yesNo(replaced));
                        self->finishEnable(ok, e2, passcode, second, completion);
                    });
                return;
            }
            if (!success) KQLogDefault(XQLog(), "Resetting passcode state = %@", KQString::yesNo(replaced));
            self->finishEnable(success, e, passcode, used, completion);
        });
}

void XQPeer::finishEnable(bool success, const KQErrorRef& failure, const std::string& oldPasscode,
                          const std::string& newPasscode, const XQCompletion& completion) {
    if (success) {
        KQLogDefault(XQLog(), "Unlock pairing succeeded; notifying other device of new state");
        notifyCurrentStateReliably(true, [](const KQErrorRef& e) {
            if (e) KQLogError(XQLog(), "ERROR notifying paired device that we’re in only-remote-unlock mode: %@", e);
        });
        return completion(nullptr);
    }
    KQLogError(XQLog(), "Unlock pairing with new passcode FAILED (%@), bailing back to the old one", failure);
    if (changePasscode(newPasscode, oldPasscode))
        KQLogDefault(XQLog(), "Successfully changed passcode back. You are now at least no worse off than you were.");
    else KQLogError(XQLog(), "FAILED to change passcode back! SOMETHING IS EVEN MORE HORRIBLY WRONG.");
    // The random passcode is no longer the device's: its blob must not outlive it.
    if (newPasscode != oldPasscode) keyStore_->deletePasscodeBlobWithLabel(XQUnlockOnlyPasscodeLabel);
    completion(failure);
}

// ---- leaving only-remote-unlock mode

void XQPeer::disableOnlyRemoteUnlockWithCompletionHandler(XQCompletion completion) {
    if (XQPasscodeState::isLocked()) return completion(error(XQPeerErrorLocked));
    if (!KQDeviceManagement::sharedConnection()->isPasscodeModificationAllowed())
        return completion(error(XQPeerErrorPasscodeChangesNotAllowed));
    auto stored = retrieveUnlockOnlyPasscode();
    if (!stored) {
        KQLogError(XQLog(), "FAILED to find passcode entry in keychain!");
        return completion(error(XQPeerErrorNoPasscode));
    }
    KQErrorRef failure;
    if (!changePasscode(*stored, "", &failure)) {
        KQLogError(XQLog(), "FAILED to change passcode back!");
        return completion(failure);
    }
    keyStore_->deletePasscodeBlobWithLabel(XQUnlockOnlyPasscodeLabel);
    KQUnlockPairingManager::sharedInstance()->disableUnlockWithDevice(QLXDefaultPairedDevice);
    notifyCurrentStateReliably(true, [](const KQErrorRef& e) {
        if (e) KQLogError(XQLog(), "ERROR notifying paired device that we’re out of only-remote-unlock mode: %@", e);
    });
    completion(nullptr);
}

// ---- remote actions

void XQPeer::startRemoteAction(const QLXProtobufRef& protobuf) {
    logProtobuf(protobuf);
    const std::string requestID = protobuf->context()->outgoingResponseIdentifier();
    if (XQPasscodeState::isLocked()) {
        sendResultOfMessage(XQMessageStartRemoteAction, requestID, false, error(XQPeerErrorLocked));
        return;
    }
    auto record = XQProtoStartRemoteAction::initWithData(protobuf->data());
    if (!record) {
        KQLogError(XQLog(), "Could not decode the remote action record");
        return;
    }
    const int64_t action = record->actionID();
    const int64_t passcodeType = record->passcodeType();
    auto showScreen = std::make_shared<bool>(true);
    const std::string described = record->description();

    std::weak_ptr<XQPeer> weak = std::static_pointer_cast<XQPeer>(shared_from_this());
    auto report = [weak, requestID, described](const KQErrorRef& e) {
        auto self = weak.lock();
        if (!self) return;
        if (e) KQLogError(XQLog(), "remote action %@ complete, error = %@", described, e);
        else KQLogInfo(XQLog(), "remote action %@ complete", described);
        self->sendResultOfMessage(XQMessageStartRemoteAction, requestID, !e, e);
    };
    KQOnceCallback<KQValue, KQErrorRef> finish(
        [showScreen, action, report](KQValue, KQErrorRef e) {
            *showScreen = false;
            if (e || XQPasscodeState::hasSEP() || action != kActionDisableWristDetection) return report(e);
            XQPasscodeState::setWristDetectionDisabled(true, report);
        },
        "remote action");
    XQRemoteActionCompletion F = [finish](const KQValue& v, const KQErrorRef& e) { finish(v, e); };

    switch (action) {
    case kActionUnlockPairing: {
        KQLogInfo(XQLog(), "unlock pairing requested %@", described);
        if (!(XQPasscodeState::isWristDetectionDisabled() && XQPasscodeState::hasSEP()))
            KQLogInfo(XQLog(), "wrist detection enabled prior to unlock pairing or device without SSP");
        KQLogInfo(XQLog(), "wrist detection prepared, putting up passcode screen for unlock pairing");
        *showScreen = false;
        if (auto delegate = delegate_.lock())
            delegate->peerRemoteDeviceRequestsRemoteAction(
                *this, action, passcodeType, std::nullopt, [F](const KQValue& v, const KQErrorRef& e) {
                    KQErrorRef result = e;
                    if (!result) {
                        result = XQPasscodeState::setOffWristEnabledWithContext(false, v);
                        KQLogInfo(XQLog(), "enabled wrist detection, error %@", result);
                    }
                    F(v, result);
                });
        break;
    }
    case kActionDisableWristDetection:
        if (XQPasscodeState::hasSEP()) {
            KQLogInfo(XQLog(), "on new hardware, not putting up passcode screen for disabling the wrist detect");
            *showScreen = false;
            XQPasscodeState::setWristDetectionDisabled(true, [F](const KQErrorRef& e) {
                KQLogInfo(XQLog(), "wrist detection disabled");
                F(KQValue(), e);
            });
        }
        break;
    case kActionEnableWristDetection:
        *showScreen = false;
        XQPasscodeState::setWristDetectionDisabled(false, [F](const KQErrorRef& e) {
            KQLogInfo(XQLog(), "wrist detection enabled");
            F(KQValue(), e);
        });
        break;
    default:
        break;
    }

    std::optional<std::string> existing;
    if (*showScreen && XQPasscodeState::isUnlockOnly()) {
        if (!KQDeviceManagement::sharedConnection()->isPasscodeModificationAllowed()) {
            F(KQValue(), error(XQPeerErrorPasscodeChangesNotAllowed));
        } else if (action == kActionUseExistingPasscode) {
            existing = retrieveUnlockOnlyPasscode();
        } else if (action == kActionRemovePasscode) {
            disableOnlyRemoteUnlockWithCompletionHandler([F](const KQErrorRef& e) {
                if (e) KQLogError(XQLog(), "Failed to remove existing passcode: %@", e);
                F(KQValue(), e);
            });
        }
    }
    if (*showScreen) {
        KQLogInfo(XQLog(), "putting up passcode screen");
        if (auto delegate = delegate_.lock())
            delegate->peerRemoteDeviceRequestsRemoteAction(*this, action, passcodeType, existing, F);
    }
}
