#pragma once

// The registry's facade over its Bluetooth pairing engine. Told how to pair a
// new watch (the phone discovers or advertises, with an out-of-band key or a
// passkey), it builds the engine roles that way needs, puppets the pairing
// state machine through its Bluetooth states, answers the watch's pairing
// requests, brings up the device link and the watch's pairing store, and
// hands the machine back once Bluetooth pairing, the device-link account and
// device, and the initial properties are all there. Every operation runs on
// the engine queue; every hand-off to the machine, the timer and the waiting
// blocks runs as a step of its own on that queue.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/bluetooth/RVScalablePipeManager.h"
#include "platform/core/KQUUID.h"
#include "platform/core/KQValue.h"
#include "platform/dispatch/KQTimerSource.h"
#include "platform/launch/KQPersistentTimer.h"
#include "registry/bluetooth/KWAdvertiser.h"
#include "registry/bluetooth/KWDiscoverer.h"
#include "registry/bluetooth/KWFactory.h"
#include "registry/bluetooth/KWOOBKeyGenerator.h"
#include "registry/bluetooth/KWPairer.h"
#include "registry/bluetooth/KWScalablePipeManager.h"
#include "registry/bluetooth/VXPairingStrategyRecord.h"
#include "registry/statemachine/VXStateMachine.h"
#include "registry/statemachine/VXStateMachineDelegate.h"
#include "registry/workflows/KWMassUnpairer.h"

class VXConcurrentPipeManager;

enum class VXTethraPairingMode : uint64_t {
    Inactive = 0,
    DiscoverOOB = 1,
    DiscoverPasskey = 2,
    AdvertiseOOB = 3,
    AdvertisePasskey = 4,
    Finish = 5,
};

inline constexpr const char* VXTethraTimerName = "com.orvane.VeskaRegistry.Tethra";
inline constexpr const char* VXTethraBeginningToPairNotification = "com.orvane.veskaregistry.isbeginningtopair";
inline constexpr const char* VXTethraPushCharacteristicUUIDString = "1F9636E6-CA97-4C30-BC5F-C477D6A6CF32";
inline constexpr const char* VXTethraMetadataCharacteristicUUIDString = "E168D473-8EFD-4485-A1FD-B25EDAD4DCE2";

class VXTethra : public KQObject,
                 public KWAdvertiserDelegate,
                 public KWDiscovererDelegate,
                 public KWPairerDelegate,
                 public KWOOBKeyGeneratorDelegate,
                 public KWMassUnpairerDelegate,
                 public KWResourceOwnerDelegate,
                 public VXStateMachinePuppetDelegate,
                 public RVScalablePipeManagerDelegate {
    KQ_CLASS(VXTethra, KQObject)

public:
    static constexpr double kPairingTimeout = 90;
    static constexpr double kRequestTimeout = 80;
    static constexpr double kLinkTimeout = 120;
    static constexpr double kSimultaneousBluetoothTimeout = 35;
    static constexpr const char* kEndpointName = "com.orvane.kw";

    // On the engine queue.
    static std::shared_ptr<VXTethra> initWithFactory(std::shared_ptr<KWFactory> factory);

    const std::shared_ptr<KWFactory>& factory() const { return factory_; }
    const std::shared_ptr<VXStateMachine>& machine() const { return machine_; }
    // Binds another machine (none while recovery runs) and goes inactive.
    void resetWithMachine(std::shared_ptr<VXStateMachine> machine);
    std::shared_ptr<VXStateMachineDelegate> delegate() const;
    void setDelegate(std::weak_ptr<VXStateMachineDelegate> delegate);

    // Kept in the machine's pairing context.
    std::optional<KQUUID> vxDeviceUUID() const;
    void setVxDeviceUUID(const std::optional<KQUUID>& uuid);
    std::optional<std::string> advertisedName() const;
    void setAdvertisedName(const std::optional<std::string>& name);
    std::optional<KQData> oobKey() const;
    void setOobKey(const std::optional<KQData>& key);
    KQValue passcode() const;
    void setPasscode(const KQValue& passcode);

    VXTethraPairingMode pairingMode() const { return pairingMode_; }
    // Only requests the change; `update` makes it.
    void setPairingMode(VXTethraPairingMode mode);
    VXPairingStrategy pairingStrategy() const { return pairingStrategy_; }
    VXTethraPairingStyle pairingStyle() const { return pairingStyle_; }
    void setPairingStrategyAndStyle(VXPairingStrategy strategy, VXTethraPairingStyle style);

    void update();

    // Start operations; ignored while a pairer is at work (the block is kept).
    void discoverAndPairWithAdvertisedNameAndOOBKey(const std::string& name, const KQData& key);
    void discoverAndPairWithAdvertisedNameAndDeviceID(const std::string& name, const KQUUID& deviceID);
    void advertiseAndPairWithAdvertisedNameAndPairingModeWithGetStartedBlock(const std::string& name,
                                                                            VXTethraPairingMode mode,
                                                                            std::function<void()> block);
    // The user's passkey for every pairer at work.
    void respondWithPasscode(uint32_t passcode);

    // Milestones.
    void bluetoothPaired(const KQUUID& bluetoothID);
    void accountAndDeviceReady();
    void propertiesReceived();
    bool isReady() const;
    bool hasStartedPairing() const;
    bool isPairing() const { return !pairers_.empty(); }

    // The encoded extended pairing metadata of this phone.
    KQData _getPairingExtendedMetadata();
    void setStateMachineStateTo(const std::string& stateName);
    void exitPuppetStateMachineMode();
    void setPairingTimer();
    void setPairingError();
    // One-shot timer on the engine queue; without a block only cancels.
    void setTimerDuration(double seconds, std::function<void()> block);
    void pairWithDevice(const std::shared_ptr<KWDevice>& device);
    void sendBeginningToPairNotification();

    static VXPairingStrategy pairingStrategyFromAdvertisedName(const std::string& name);

    bool postFailsafeObliteration() const { return postFailsafeObliteration_; }
    void setPostFailsafeObliteration(bool flag) { postFailsafeObliteration_ = flag; }
    const std::shared_ptr<KWDiscoverer>& discoverer() const { return discoverer_; }
    const std::shared_ptr<KWAdvertiser>& advertiser() const { return advertiser_; }
    const std::shared_ptr<KWOOBKeyGenerator>& generator() const { return generator_; }
    const std::shared_ptr<KWMassUnpairer>& unpairer() const { return unpairer_; }
    const std::shared_ptr<KWScalablePipeManagerManager>& pipeManager() const { return pipeManager_; }
    const std::shared_ptr<KWScalablePipeManager>& pipe() const { return pipe_; }
    const std::vector<std::shared_ptr<KWPairer>>& pairers() const { return pairers_; }
    const std::vector<std::shared_ptr<KWDevice>>& pairingDevices() const { return pairingDevices_; }
    bool haveStartedCreatingPairingDevice() const { return haveStartedCreatingPairingDevice_; }
    bool haveFinishedCreatingPairingDevice() const { return haveFinishedCreatingPairingDevice_; }
    bool pairingTimerRunning() const { return timer_ != nullptr; }

    // Engine callbacks.
    void resourceAvailabilityDidChange(const std::shared_ptr<KWResource>&) override { update(); }
    void unpairerDidFinishUnpairingDevices(const std::shared_ptr<KWMassUnpairer>& unpairer,
                                           const std::set<KQUUID>& unpaired) override;
    void unpairerBluetoothMayHaveFailed(const std::shared_ptr<KWMassUnpairer>&) override { update(); }
    void discovererDeviceDidBecomeDisplayable(const std::shared_ptr<KWDiscoverer>& discoverer,
                                              const std::shared_ptr<KWDevice>& device) override;
    void discovererBluetoothMayHaveFailed(const std::shared_ptr<KWDiscoverer>&) override;
    void discovererBluetoothIsWorking(const std::shared_ptr<KWDiscoverer>&) override { failure_ = false; }
    void advertiserDeviceDidAppear(const std::shared_ptr<KWAdvertiser>&, const std::shared_ptr<KWDevice>&) override {
        update();
    }
    void advertiserReceivedPairingRequestForDevice(const std::shared_ptr<KWAdvertiser>&,
                                                   const std::shared_ptr<KWDevice>& device) override;
    void advertiserReceivedData(const std::shared_ptr<KWAdvertiser>&, const KQData& data) override;
    void generatorUpdatedKey(const std::shared_ptr<KWOOBKeyGenerator>&) override { update(); }
    void pairerRequestWithTypePasskey(const std::shared_ptr<KWPairer>& pairer, int64_t type,
                                      std::optional<uint32_t> passkey) override;
    void pairerCompletedWithError(const std::shared_ptr<KWPairer>& pairer, const KQErrorRef& error) override;
    std::shared_ptr<KWResource> pairerNewEndpointWithDelegate(const std::shared_ptr<KWPairer>& pairer,
                                                              std::weak_ptr<KWResourceOwnerDelegate> owner) override;
    void pairerDidBeginToPair(const std::shared_ptr<KWPairer>&) override;
    void stateMachineDidReceiveEvent(const std::shared_ptr<VXStateMachine>& machine, const std::string& event) override;

protected:
    explicit VXTethra(std::shared_ptr<KWFactory> factory) : factory_(std::move(factory)) {}

private:
    std::shared_ptr<VXStateMachineState> context() const { return machine_ ? machine_->state() : nullptr; }
    std::shared_ptr<VXTethra> me() { return std::static_pointer_cast<VXTethra>(shared_from_this()); }
    void post(std::function<void(VXTethra&)> step);
    void changeMode();
    void tearDown(bool handBack);
    void buildRoles();
    void setUpPairing();
    void replayDisplayableDevices();
    void checkReadiness();
    void runStartupBlocks(const char* why);
    void armPairingTimer(double seconds);
    void dropPairingTimer();
    void timeout();
    void addRecoveryStep(const std::shared_ptr<VXRecoveryStep>& step);
    void addAdvertisedCharacteristics();
    void askForPairer(const std::shared_ptr<KWDevice>& device);
    void keepPairer(const std::shared_ptr<KWPairer>& pairer);
    void removePairer(const std::shared_ptr<KWPairer>& pairer);
    void requestStep(const std::shared_ptr<KWPairer>& pairer);
    void bluetoothPairingSucceeded(const std::shared_ptr<KWPairer>& pairer);
    void connectStep(uint64_t pairing, const KQErrorRef& error);
    void failWithPairingError(int64_t code);
    void maybeFinish();
    void unpairGhost(const KQErrorRef& error);

    std::shared_ptr<KWFactory> factory_;
    std::shared_ptr<VXStateMachine> machine_;
    std::weak_ptr<VXStateMachineDelegate> delegate_;
    VXTethraPairingMode pairingMode_ = VXTethraPairingMode::Inactive;
    VXTethraPairingMode nextPairingMode_ = VXTethraPairingMode::Inactive;
    VXPairingStrategy pairingStrategy_ = VXPairingStrategy::Unknown;
    VXTethraPairingStyle pairingStyle_ = VXTethraPairingStyle::None;
    std::shared_ptr<KWDiscoverer> discoverer_;
    std::shared_ptr<KWAdvertiser> advertiser_;
    std::shared_ptr<KWOOBKeyGenerator> generator_;
    std::shared_ptr<KWMassUnpairer> unpairer_;
    std::shared_ptr<KWScalablePipeManagerManager> pipeManager_;
    std::shared_ptr<KWScalablePipeManager> pipe_;
    std::vector<std::shared_ptr<KWPairer>> pairers_;
    std::vector<std::shared_ptr<KWDevice>> pairingDevices_;
    bool haveStartedCreatingPairingDevice_ = false;
    bool haveFinishedCreatingPairingDevice_ = false;
    bool postFailsafeObliteration_ = false;
    bool pairingIsSetUp_ = false;
    bool firstPairingRequestSent_ = false;
    std::optional<KQUUID> pairedBTDeviceUUID_;
    KQPersistentTimerRef timer_;
    KQTimerSourceRef currentTimer_;
    std::vector<std::function<void()>> startupBlocks_;
    bool failure_ = false;
    std::shared_ptr<KWNullResourceManager> pairingPipeFactory_;
    std::shared_ptr<VXConcurrentPipeManager> concurrentPipeFactory_;
    std::map<KQUUID, VXPairingStrategy> didSetPairingStrategy_;
    bool beginningToPairNotificationSent_ = false;
    KQErrorRef lastBluetoothPairingError_;
    // Bumped at every tear-down, so answers of a pairing that ended are dropped.
    uint64_t pairingGeneration_ = 0;
};
