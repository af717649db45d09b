#include "registry/daemon/VXTethraFacade.h"

#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/log/KQLog.h"
#include <charconv>

#include "registry/bluetooth/VXTethra.h"
#include "registry/statemachine/VXStateMachine.h"

void VXTethraPlaceholder::resetWithMachine(std::shared_ptr<VXStateMachine> machine) {
    machine_ = std::move(machine);
    pairingMode_ = 0;
    KQLogDefault(vx_daemon_log(), "Tethra: resetWithMachine (%s)", machine_ ? "machine" : "nil");
}

void VXTethraAdapter::setPostFailsafeObliteration(bool enabled) { tethra_->setPostFailsafeObliteration(enabled); }
void VXTethraAdapter::resetWithMachine(std::shared_ptr<VXStateMachine> machine) {
    tethra_->resetWithMachine(std::move(machine));
}
void VXTethraAdapter::accountAndDeviceReady() { tethra_->accountAndDeviceReady(); }
void VXTethraAdapter::propertiesReceived() { tethra_->propertiesReceived(); }
void VXTethraAdapter::discoverAndPairWithAdvertisedNameAndOOBKey(const std::string& advertisedName,
                                                                 const KQData& oobKey) {
    tethra_->discoverAndPairWithAdvertisedNameAndOOBKey(advertisedName, oobKey);
}
void VXTethraAdapter::discoverAndPairWithAdvertisedNameAndDeviceID(const std::string& advertisedName,
                                                                   const KQUUID& pairingID) {
    tethra_->discoverAndPairWithAdvertisedNameAndDeviceID(advertisedName, pairingID);
}
void VXTethraAdapter::advertiseAndPairWithAdvertisedNameAndPairingModeWithGetStartedBlock(
    const std::string& advertisedName, int64_t pairingMode, std::function<void()> getStarted) {
    tethra_->advertiseAndPairWithAdvertisedNameAndPairingModeWithGetStartedBlock(
        advertisedName, static_cast<VXTethraPairingMode>(pairingMode), std::move(getStarted));
}
bool VXTethraAdapter::isPairing() { return tethra_->isPairing(); }
void VXTethraAdapter::respondWithPasscode(const std::string& passcode) {
    uint32_t passkey = 0;
    const auto* end = passcode.data() + passcode.size();
    const auto [stop, error] = std::from_chars(passcode.data(), end, passkey);
    if (passcode.empty() || error != std::errc() || stop != end) {
        KQLogError(vx_daemon_log(), "Tethra: a passcode that is not a number is not passed on");
        return;
    }
    tethra_->respondWithPasscode(passkey);
}
void VXTethraAdapter::setDelegate(std::weak_ptr<VXStateMachineDelegate> delegate) {
    tethra_->setDelegate(std::move(delegate));
}
