#pragma once

// The controller's facade over the Bluetooth pairing engine: exactly the
// operations the controller asks of it. The binary uses `VXTethraAdapter`
// over the engine's own facade; `VXTethraPlaceholder` keeps what it is given
// and never pairs.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/KQUUID.h"
#include "platform/core/KQValue.h"

class KWFactory;
class VXStateMachine;
class VXStateMachineDelegate;
class VXTethra;

class VXTethraFacade {
public:
    virtual ~VXTethraFacade() = default;

    virtual void setPostFailsafeObliteration(bool enabled) = 0;
    // Keeps the machine (none detaches it) and leaves pairing mode.
    virtual void resetWithMachine(std::shared_ptr<VXStateMachine> machine) = 0;
    virtual void accountAndDeviceReady() = 0;
    virtual void propertiesReceived() = 0;
    virtual void discoverAndPairWithAdvertisedNameAndOOBKey(const std::string& advertisedName,
                                                            const KQData& oobKey) = 0;
    virtual void discoverAndPairWithAdvertisedNameAndDeviceID(const std::string& advertisedName,
                                                              const KQUUID& pairingID) = 0;
    // Pairing mode 3 (out-of-band) or 4 (passcode); the block runs once advertising has started.
    virtual void advertiseAndPairWithAdvertisedNameAndPairingModeWithGetStartedBlock(
        const std::string& advertisedName, int64_t pairingMode, std::function<void()> getStarted) = 0;
    // While the engine holds a pairer.
    virtual bool isPairing() = 0;
    virtual void respondWithPasscode(const std::string& passcode) = 0;
    // Who the machines it is given report to.
    virtual void setDelegate(std::weak_ptr<VXStateMachineDelegate> delegate) { (void)delegate; }
};

// The engine's facade. Its operations run on the engine queue, which is the
// registry daemon queue the controller calls from.
class VXTethraAdapter : public VXTethraFacade {
public:
    explicit VXTethraAdapter(std::shared_ptr<VXTethra> tethra) : tethra_(std::move(tethra)) {}

    void setPostFailsafeObliteration(bool enabled) override;
    void resetWithMachine(std::shared_ptr<VXStateMachine> machine) override;
    void accountAndDeviceReady() override;
    void propertiesReceived() override;
    void discoverAndPairWithAdvertisedNameAndOOBKey(const std::string& advertisedName, const KQData& oobKey) override;
    void discoverAndPairWithAdvertisedNameAndDeviceID(const std::string& advertisedName, const KQUUID& pairingID) override;
    void advertiseAndPairWithAdvertisedNameAndPairingModeWithGetStartedBlock(const std::string& advertisedName,
                                                                             int64_t pairingMode,
                                                                             std::function<void()> getStarted) override;
    bool isPairing() override;
    // A passkey is digits only; anything else is not passed on.
    void respondWithPasscode(const std::string& passcode) override;
    void setDelegate(std::weak_ptr<VXStateMachineDelegate> delegate) override;

    const std::shared_ptr<VXTethra>& tethra() const { return tethra_; }

private:
    std::shared_ptr<VXTethra> tethra_;
};

// No pairing engine behind it: it stores the flag, the machine and the
// get-started blocks, holds no pairer and so answers no pairing.
class VXTethraPlaceholder : public VXTethraFacade {
public:
    explicit VXTethraPlaceholder(std::shared_ptr<KWFactory> factory) : factory_(std::move(factory)) {}

    void setPostFailsafeObliteration(bool enabled) override { postFailsafeObliteration_ = enabled; }
    void resetWithMachine(std::shared_ptr<VXStateMachine> machine) override;
    void accountAndDeviceReady() override {}
    void propertiesReceived() override {}
    void discoverAndPairWithAdvertisedNameAndOOBKey(const std::string&, const KQData&) override {}
    void discoverAndPairWithAdvertisedNameAndDeviceID(const std::string&, const KQUUID&) override {}
    void advertiseAndPairWithAdvertisedNameAndPairingModeWithGetStartedBlock(const std::string&, int64_t,
                                                                             std::function<void()> getStarted) override {
        if (getStarted) getStartedBlocks_.push_back(std::move(getStarted));
    }
    bool isPairing() override { return false; }
    void respondWithPasscode(const std::string&) override {}

    bool postFailsafeObliteration() const { return postFailsafeObliteration_; }
    const std::shared_ptr<VXStateMachine>& machine() const { return machine_; }
    int64_t pairingMode() const { return pairingMode_; }

private:
    std::shared_ptr<KWFactory> factory_;
    std::shared_ptr<VXStateMachine> machine_;
    std::vector<std::function<void()>> getStartedBlocks_;
    bool postFailsafeObliteration_ = false;
    int64_t pairingMode_ = 0;
};
