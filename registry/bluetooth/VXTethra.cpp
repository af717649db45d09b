/*
 * Drives one Bluetooth pairing, as the discovering or the advertising side, from the request to
 * the finish or to recovery. Setters and callbacks store what changed and run update(), which
 * applies the requested mode, builds what that mode needs and releases waiting start blocks. A
 * pairer that succeeds leads on to adding and connecting the device over QLX, while three
 * milestones kept in the context decide when the pairing is finished. Leaving the pairing modes
 * tears everything down and raises pairingGeneration_, by which late completions recognise that
 * their pairing is over. Deferred work goes through KWFactory::queue().
 */
#include "registry/bluetooth/VXTethra.h"

#include <algorithm>
#include <cstdio>

#include "platform/bluetooth/RVDefines.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQString.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/devicelink/QLXLocalPairing.h"
#include "platform/kits/registry/VXPairingError.h"
#include "platform/kits/registry/VXRegistryConstants.h"
#include "platform/notify/KQKelpra.h"
#include "registry/bluetooth/KWTimer.h"
#include "registry/bluetooth/VXAdvertisingPayload.h"
#include "registry/devicelink/VXConcurrentPipeManager.h"
#include "registry/devicelink/VXLogHandles.h"
#include "registry/devicelink/wire/VXPBMessages.h"
#include "registry/statemachine/VXRecoveryStepRemoteUnpair.h"
#include "registry/statemachine/VXRecoverySteps.h"

namespace {

using Mode = VXTethraPairingMode;

constexpr const char* kStateDiscovering = "bluetoothDiscovering";
constexpr const char* kStateAdvertising = "bluetoothAdvertising";
constexpr const char* kStateComplete = "completeBTQLXPairing";
constexpr const char* kJumpToCheckState = "tethraJumpToCheckState";
constexpr const char* kLocalizedRecoveryOptionsKey = "KQLocalizedRecoveryOptions";
// Compared with the whole written value, so a longer write that merely begins with these four
// bytes does not match.
const KQData kPush{'p', 'u', 's', 'h'};

KQLogHandle log() { return VXLogClient(); }


bool isAvailable(const std::shared_ptr<KWResource>& resource) {
    return resource && resource->availability() == KWResourceAvailability::ResourceIsAvailable;
}

// The pairing-start event and the report's pairing type of modes 1-4.
struct ModeStart {
    const char* event;
    uint32_t pairingType;
};
// The modes outside these four give nullopt, which changeMode() takes as the sign to tear down
// instead of starting.
std::optional<ModeStart> startOf(Mode mode) {
    switch (mode) {
        case Mode::DiscoverOOB:
            return ModeStart{"QIPCCompanionOOBPairRequest", 1};
        case Mode::DiscoverPasskey:
            return ModeStart{"QIPCCompanionPasscodePairRequest", 2};
        case Mode::AdvertiseOOB:
            return ModeStart{"QIPCTrovikOOBPairRequest", 1};
        case Mode::AdvertisePasskey:
            return ModeStart{"QIPCTrovikPasscodePairRequest", 2};
        default:
            return std::nullopt;
    }
}

bool isDiscovering(Mode mode) { return mode == Mode::DiscoverOOB || mode == Mode::DiscoverPasskey; }

// Prints a line on standard output as well as the log (the pairing tools read it).
void announce(const std::string& line) {
    KQLogDefault(log(), "%@", line);
    std::printf("%s\n", line.c_str());
    // Standard output to a pipe is block buffered; without the flush a reading tool would see the
    // line late.
    std::fflush(stdout);
}

}  // namespace

// The first update() is queued, not called, so it runs once the shared pointer exists and the
// caller's own step on the queue has had the chance to set a machine or delegate.
std::shared_ptr<VXTethra> VXTethra::initWithFactory(std::shared_ptr<KWFactory> factory) {
    auto tethra = std::shared_ptr<VXTethra>(new VXTethra(std::move(factory)));
    tethra->post([](VXTethra& self) { self.update(); });
    return tethra;
}

void VXTethra::post(std::function<void(VXTethra&)> step) {
    // The queue holds a weak reference, so a pending step does not prolong the object's life and
    // is dropped when the object has gone. While a step runs, the locked pointer keeps the object
    // alive.
    KWFactory::queue()->async([weak = kq::weakSelf(this), step = std::move(step)] {
        if (auto self = weak.lock()) step(*self);
    });
}

// --- Properties -------------------------------------------------------------------

void VXTethra::resetWithMachine(std::shared_ptr<VXStateMachine> machine) {
    KQLogDefault(log(), "Tethra: resetWithMachine (%s)", machine ? "machine" : "nil");
    machine_ = std::move(machine);
    // A new machine inherits the delegate remembered here, if it is still alive. The request for
    // Inactive below then tears down a running pairing; when the mode is Inactive already,
    // changeMode() finds nothing to do.
    if (machine_)
        if (auto delegate = delegate_.lock()) machine_->setDelegate(delegate);
    setPairingMode(Mode::Inactive);
}

// The machine's delegate wins over the one remembered here. Both can be missing, so callers test
// the result before use.
std::shared_ptr<VXStateMachineDelegate> VXTethra::delegate() const {
    if (machine_)
        if (auto delegate = machine_->delegate()) return delegate;
    return delegate_.lock();
}

void VXTethra::setDelegate(std::weak_ptr<VXStateMachineDelegate> delegate) {
    delegate_ = std::move(delegate);
    // An expired or empty delegate is not handed on; the machine then keeps the one it had, and
    // delegate() goes on answering with that.
    if (machine_)
        if (auto d = delegate_.lock()) machine_->setDelegate(d);
}

// The device ID, name, key and passcode live in the context, not here. Without a context the
// getters answer empty and the setters drop the value.
std::optional<KQUUID> VXTethra::vxDeviceUUID() const {
    auto ctx = context();
    return ctx ? ctx->deviceID() : std::nullopt;
}

// Unlike the setters for the name and the key, this one does not run update(); whoever sets the ID
// must see to that where it matters.
void VXTethra::setVxDeviceUUID(const std::optional<KQUUID>& uuid) {
    if (auto ctx = context()) ctx->setDeviceID(uuid);
}

std::optional<std::string> VXTethra::advertisedName() const {
    auto ctx = context();
    return ctx ? ctx->advertisedName() : std::nullopt;
}

void VXTethra::setAdvertisedName(const std::optional<std::string>& name) {
    if (auto ctx = context()) ctx->setAdvertisedName(name);
    update();
}

std::optional<KQData> VXTethra::oobKey() const {
    auto ctx = context();
    return ctx ? ctx->operationOOBKey() : std::nullopt;
}

void VXTethra::setOobKey(const std::optional<KQData>& key) {
    if (auto ctx = context()) ctx->setOperationOOBKey(key);
    update();
}

KQValue VXTethra::passcode() const {
    auto ctx = context();
    return ctx ? ctx->operationPasscode() : KQValue();
}

void VXTethra::setPasscode(const KQValue& passcode) {
    if (auto ctx = context()) ctx->setOperationPasscode(passcode);
}

void VXTethra::setPairingMode(Mode mode) {
    // This is a request: the switch itself happens in changeMode() at the head of update(). That
    // keeps pairingMode_ on the old mode until the change can be handled in one place.
    nextPairingMode_ = mode;
    update();
}

void VXTethra::setPairingStrategyAndStyle(VXPairingStrategy strategy, VXTethraPairingStyle style) {
    if (strategy != pairingStrategy_) {
        KQLogDefault(log(), "Tethra: pairing strategy is now %@",
                     VXStringFromPairingStrategy(static_cast<uint64_t>(strategy)).value_or("?"));
        pairingStrategy_ = strategy;
    }
    // Stored even when the strategy stays the same, since the style alone decides in buildRoles()
    // whether an advertising side keeps its key generator.
    pairingStyle_ = style;
    update();
}

VXPairingStrategy VXTethra::pairingStrategyFromAdvertisedName(const std::string& name) {
    // Version 1 gives Simultaneous, 2 and above give Sequential, and 0 or less gives Unknown.
    const int64_t version = VXAdvertisingPairingVersion(name);
    if (version > 1) return VXPairingStrategy::Sequential;
    if (version == 1) return VXPairingStrategy::Simultaneous;
    return VXPairingStrategy::Unknown;
}

// --- The driver ----------------------------------------------------------------------

void VXTethra::update() {
    // Delegate and resource calls made below may let go of the last outside reference, so the
    // object holds itself until the pass is done.
    auto keepAlive = me();
    // First, because the steps after it read pairingMode_. A pass can also run inside another one,
    // as several of the setters used below call update() again; the steps are therefore written to
    // find their work already done.
    changeMode();
    // The range test relies on the four pairing modes lying next to each other in the enumeration,
    // from DiscoverOOB to AdvertisePasskey.
    if (pairingMode_ >= Mode::DiscoverOOB && pairingMode_ <= Mode::AdvertisePasskey) {
        // Without a name no role is built, but the machine is still moved to the discovering or
        // advertising state. setAdvertisedName() runs another pass that catches up.
        if (advertisedName()) {
            buildRoles();
            setUpPairing();
        }
        if (isDiscovering(pairingMode_))
            setStateMachineStateTo(pairers_.empty() ? kStateDiscovering : kStateComplete);
        else
            setStateMachineStateTo(pairers_.empty() ? kStateAdvertising : kStateComplete);
    }
    // Repeated on each pass, because devices found since the last one have not been told whether
    // this pairing uses an out-of-band key.
    if (discoverer_)
        for (const auto& [uuid, device] : discoverer_->devices()) device->setEnableOOBPairing(pairingMode_ == Mode::DiscoverOOB);
    factory_->setAdvertisingName(advertisedName());
    checkReadiness();
}

void VXTethra::changeMode() {
    if (pairingMode_ == nextPairingMode_) return;
    // Assigned before anything is called, so an update() nested in the work below sees equal modes
    // and does not handle the same switch twice.
    pairingMode_ = nextPairingMode_;
    KQLogDefault(log(), "Tethra: Pairing mode changed to %d", static_cast<int>(pairingMode_));
    auto ctx = context();
    if (auto start = startOf(pairingMode_)) {
        if (ctx) {
            ctx->setPairingStartEventName(std::string(start->event));
            if (auto report = ctx->pairingReport()) report->setPairingType(start->pairingType);
        }
        // Going from one pairing mode to another tears nothing down; buildRoles() swaps the roles.
        // The pairing timer, started before the mode is set, survives the switch for the same
        // reason.
        return;
    }
    bool handBack = false;
    if (pairingMode_ == Mode::Finish) {
        auto delegate = this->delegate();
        const auto device = vxDeviceUUID();
        const bool ready = isReady();
        // Finish covers success and failure alike. Activation needs a device ID, all three
        // milestones and no recorded error; anything else starts recovery. failWithPairingError()
        // counts on this branch, as it records an error and asks for Finish without starting
        // recovery itself.
        if (device && ready && ctx && !ctx->pairingError()) {
            if (delegate) {
                // Held weakly, because the activation may complete after the delegate has gone;
                // the clean-up is then skipped.
                std::weak_ptr<VXStateMachineDelegate> weak = delegate;
                delegate->activateDeviceWithCompletion(*device, [weak] {
                    if (auto d = weak.lock()) d->cleanUpDevicesWithCompletion(false, nullptr);
                });
            }
            handBack = true;
        } else {
            KQLogDefault(log(), "Tethra: Not activating because %@ %@ %@ recovering...",
                         KQValue(static_cast<uint64_t>(pairingMode_)), device ? device->UUIDString() : "(none)",
                         KQString::yesNo(ready));
            if (delegate) delegate->startRecovery();
        }
    }
    tearDown(handBack);
}

void VXTethra::tearDown(bool handBack) {
    // Completions captured the old number and compare it before they act. A block that captured 3
    // finds 4 here and returns, so it cannot touch the state of the next pairing.
    ++pairingGeneration_;
    dropPairingTimer();
    auto ctx = context();
    if (ctx) ctx->setPairingStartEventName(std::nullopt);
    didSetPairingStrategy_.clear();
    advertiser_.reset();
    pipe_.reset();
    pipeManager_.reset();
    discoverer_.reset();
    unpairer_.reset();
    generator_.reset();
    concurrentPipeFactory_.reset();
    pairingIsSetUp_ = false;
    firstPairingRequestSent_ = false;
    failure_ = false;
    beginningToPairNotificationSent_ = false;
    haveStartedCreatingPairingDevice_ = false;
    haveFinishedCreatingPairingDevice_ = false;
    pairedBTDeviceUUID_.reset();
    lastBluetoothPairingError_.reset();
    if (ctx) ctx->setIsBluetoothPairComplete(false);
    // Pairers hold us; let them go after this step.
    auto pairers = std::exchange(pairers_, {});
    pairingDevices_.clear();
    // Handing back is for the success path: the machine leaves puppet mode and carries on by
    // itself. After a failure, or on Inactive, it is left in its present state.
    if (handBack) exitPuppetStateMachineMode();
    // Callers still waiting for the start are released although it will not come; otherwise their
    // blocks would sit in the list until some later pairing.
    runStartupBlocks("Tethra: Entering Done/Inactive state calling pending blocks");
    KWFactory::queue()->async([pairers = std::move(pairers)] {});
}

void VXTethra::buildRoles() {
    // After the first milestone the roles are frozen. bluetoothPairingSucceeded() drops the
    // discoverer and the advertiser, and without this test its own update() would build them
    // again.
    if (hasStartedPairing()) return;
    if (isDiscovering(pairingMode_)) {
        generator_.reset();
        unpairer_.reset();
        advertiser_.reset();
        if (!discoverer_) {
            // An earlier bluetoothPaired() may have left the factory with that one device's UUID,
            // so the list is emptied before a new discoverer is asked for.
            factory_->setDiscovererDeviceUUIDs({});
            factory_->setDiscovererShouldScanForProximity(false);
            discoverer_ = factory_->newDiscovererWithDelegate(kq::weakAs<KWDiscovererDelegate>(this));
        }
        if (!pipeManager_) {
            pipeManager_ = KWScalablePipeManagerManagerFactory::sharedPipeManagerManagerFactory()
                               ->pipeManagerManagerWithNameTypePriority(kEndpointName, 1, 1);
            pipe_ = pipeManager_->newManagerWithDelegate(kq::weakAs<KWResourceOwnerDelegate>(this));
        }
        return;
    }
    discoverer_.reset();
    // The style counts as well as the mode: if the peer of an AdvertiseOOB side writes a record
    // with style 2, the generator goes, the key becomes empty, and the delegate is told of a key
    // of zero bytes.
    if (pairingMode_ == Mode::AdvertisePasskey || pairingStyle_ == VXTethraPairingStyle::Passkey) {
        generator_.reset();
    } else if (!generator_) {
        generator_ = factory_->newKeyGeneratorWithDelegate(kq::weakAs<KWResourceOwnerDelegate>(this));
    }
    const std::optional<KQData> key = generator_ ? generator_->key() : std::nullopt;
    // setOobKey() runs a nested update() that comes back to this test. By then the context holds
    // the new key, both sides are equal and the nested pass goes on, which ends the recursion. The
    // outer pass afterwards finds the members set and creates nothing twice.
    if (oobKey() != key) {
        KQLogDefault(log(), "Tethra: out-of-band key changed (%zu bytes)", key ? key->size() : size_t{0});
        setOobKey(key);
        if (auto delegate = this->delegate()) delegate->sendQIPCOOBKeyChanged(key.value_or(KQData{}));
    }
    if (!unpairer_) unpairer_ = KWMassUnpairer::initWithDelegate(kq::weakAs<KWMassUnpairerDelegate>(this), std::nullopt);
    // Advertising waits for the unpairer to finish and, except in AdvertisePasskey, for the key
    // generator. A pass that comes too early leaves without an advertiser;
    // unpairerDidFinishUnpairingDevices() ends in update(), which tries again.
    if (unpairer_->finished() && (pairingMode_ == Mode::AdvertisePasskey || isAvailable(generator_))) {
        if (!advertiser_) {
            factory_->setAdvertisingName(advertisedName());
            addAdvertisedCharacteristics();
            // A finished Bluetooth pairing leaves the factory with fast advertising off and marked
            // as not available to pair. Both are set back before the next advertiser is created.
            factory_->setFastAdvertising(true);
            factory_->setAdvertiserNotAvailableToPair(false);
            factory_->setDontAdvertiseWithServiceUUID(false);
            advertiser_ = factory_->newAdvertiserWithDelegate(kq::weakAs<KWResourceOwnerDelegate>(this));
        }
        if (!pipeManager_) {
            pipeManager_ = KWScalablePipeManagerManagerFactory::sharedPipeManagerManagerFactory()
                               ->pipeManagerManagerWithNameTypePriority(kEndpointName, 0, 1);
            pipe_ = pipeManager_->newManagerWithDelegate(kq::weakAs<KWResourceOwnerDelegate>(this));
        }
    }
}

void VXTethra::setUpPairing() {
    if (!pairingIsSetUp_ && (advertiser_ || discoverer_)) {
        // Raised before the delegate is called, so an update() re-entered from there does not
        // repeat this once-per-pairing work.
        pairingIsSetUp_ = true;
        if (auto delegate = this->delegate()) {
            addRecoveryStep(VXRecoveryStepObliterate::initWithDeviceRegistryStatePath(
                delegate->_pathToVeskaRegistryStateDirectory()));
            delegate->updateLastUnpairReason(0);
            delegate->deleteUnexpectedQLXPairedDevices();
        }
    }
    // Stops here until a role exists. On the advertising side that can take several passes,
    // because the advertiser has to wait for the unpairer.
    if (!pairingIsSetUp_ || haveStartedCreatingPairingDevice_) return;
    haveStartedCreatingPairingDevice_ = true;
    // The caller has already supplied the device ID in this mode, so no device has to be created
    // and the devices found so far can be looked at straight away.
    if (pairingMode_ == Mode::DiscoverPasskey) {
        replayDisplayableDevices();
        return;
    }
    auto delegate = this->delegate();
    if (!delegate) return;
    const uint64_t pairing = pairingGeneration_;
    delegate->createDeviceFromPairingRequestWithBlock(
        advertisedName().value_or(""), [weak = kq::weakSelf(this), pairing](std::optional<KQUUID> deviceID) {
            auto self = weak.lock();
            // The creation may complete after a teardown; its ID then belongs to a pairing that is
            // over and must not reach the context.
            if (!self || self->pairingGeneration_ != pairing) return;
            self->haveFinishedCreatingPairingDevice_ = true;
            self->setVxDeviceUUID(deviceID);
            self->post([](VXTethra& s) { s.update(); });
            // Devices that showed up before the ID was set were turned away by
            // discovererDeviceDidBecomeDisplayable(), so they are offered again.
            self->replayDisplayableDevices();
        });
}

void VXTethra::replayDisplayableDevices() {
    if (!discoverer_) return;
    post([](VXTethra& self) {
        if (!self.discoverer_) return;
        // The handler called in the loop may lead to discoverer_ being reset; the local pointer
        // keeps the discoverer alive until the loop ends.
        auto discoverer = self.discoverer_;
        for (const auto& device : discoverer->displayableDevices()) self.discovererDeviceDidBecomeDisplayable(discoverer, device);
    });
}

void VXTethra::checkReadiness() {
    // A reported Bluetooth failure counts as ready as well, so callers are not left waiting for a
    // start that may not come.
    bool ready = failure_;
    // With an out-of-band key, the key and the created device are both needed: a key that arrives
    // while the creation is still running does not release the blocks. The passkey modes below
    // need just their discoverer or advertiser.
    if ((pairingMode_ == Mode::DiscoverOOB || pairingMode_ == Mode::AdvertiseOOB) && oobKey() &&
        haveFinishedCreatingPairingDevice_)
        ready = true;
    if (pairingMode_ == Mode::DiscoverPasskey && discoverer_) ready = true;
    if (pairingMode_ == Mode::AdvertisePasskey && advertiser_) ready = true;
    if (!ready) return;
    KQLogDefault(log(), "Tethra: Init complete");
    runStartupBlocks("Tethra: Init complete calling pending blocks");
}

void VXTethra::runStartupBlocks(const char* why) {
    if (startupBlocks_.empty()) return;
    KQLogDefault(log(), "%{public}s", why);
    // The list is emptied before the blocks are queued, so a block runs once although update()
    // comes by here many times. Queuing keeps callers' code out of the middle of a pass.
    auto blocks = std::exchange(startupBlocks_, {});
    KWFactory::queue()->async([blocks = std::move(blocks)] {
        for (const auto& block : blocks) block();
    });
}

// --- Start operations -------------------------------------------------------------

void VXTethra::discoverAndPairWithAdvertisedNameAndOOBKey(const std::string& name, const KQData& key) {
    if (!pairers_.empty()) return;
    // The setters that follow each run update(), so their order matters: deadline, strategy, style
    // and name are in place before the mode switch builds the roles. The key may come last, since
    // checkReadiness() waits for it.
    setPairingTimer();
    setPairingStrategyAndStyle(pairingStrategyFromAdvertisedName(name), VXTethraPairingStyle::OOB);
    setAdvertisedName(name);
    setPairingMode(Mode::DiscoverOOB);
    setOobKey(key);
    if (auto delegate = this->delegate()) delegate->sendQIPCOOBKeyChanged(key);
}

void VXTethra::discoverAndPairWithAdvertisedNameAndDeviceID(const std::string& name, const KQUUID& deviceID) {
    if (!pairers_.empty()) return;
    setPairingTimer();
    setPairingStrategyAndStyle(pairingStrategyFromAdvertisedName(name), VXTethraPairingStyle::Passkey);
    // Must be set before the mode: switching to DiscoverPasskey replays the known devices, and
    // without an ID they would be turned away.
    setVxDeviceUUID(deviceID);
    setAdvertisedName(name);
    setPairingMode(Mode::DiscoverPasskey);
}

void VXTethra::advertiseAndPairWithAdvertisedNameAndPairingModeWithGetStartedBlock(const std::string& name, Mode mode,
                                                                                  std::function<void()> block) {
    // Kept even when a pairer is already at work and the request is otherwise ignored; the
    // update() at the end then releases the block if the running pairing is ready.
    if (block) startupBlocks_.push_back(std::move(block));
    if (pairers_.empty()) {
        // Simultaneous is the starting value on this side. The peer can replace it by writing a
        // strategy record, which arrives in advertiserReceivedData().
        setPairingStrategyAndStyle(VXPairingStrategy::Simultaneous, mode == Mode::AdvertiseOOB
                                                                        ? VXTethraPairingStyle::OOB
                                                                        : VXTethraPairingStyle::Passkey);
        setAdvertisedName(name);
        setPairingMode(mode);
    }
    update();
}

// --- Milestones ------------------------------------------------------------------------

bool VXTethra::isReady() const {
    auto ctx = context();
    if (!ctx) return false;
    KQLogDefault(log(), "Tethra: bluetooth paired %@ account and device %@ properties %@",
                 KQString::yesNo(ctx->isBluetoothPairComplete()), KQString::yesNo(ctx->QLXAccountAndDevicePresent()),
                 KQString::yesNo(ctx->isInitialPropertiesReceived()));
    return ctx->isBluetoothPairComplete() && ctx->QLXAccountAndDevicePresent() && ctx->isInitialPropertiesReceived();
}

// One milestone is enough here, whereas isReady() wants all three. With just the Bluetooth pairing
// complete, this is true and isReady() false: new requests are refused while the rest is awaited.
bool VXTethra::hasStartedPairing() const {
    auto ctx = context();
    return ctx && (ctx->isBluetoothPairComplete() || ctx->QLXAccountAndDevicePresent() ||
                   ctx->isInitialPropertiesReceived());
}

// The three milestone methods below end here, so they may come in any order and the last one to
// arrive asks for Finish.
void VXTethra::maybeFinish() {
    const bool ready = isReady();
    KQLogDefault(log(), "Tethra: ready %@", KQString::yesNo(ready));
    if (ready) setPairingMode(Mode::Finish);
}

void VXTethra::bluetoothPaired(const KQUUID& bluetoothID) {
    auto ctx = context();
    if (!ctx || ctx->isBluetoothPairComplete()) return;
    ctx->setIsBluetoothPairComplete(true);
    // Stored before maybeFinish(), which may tear down and clear it again.
    // bluetoothPairingSucceeded() reads an empty value as a sign that this has happened.
    pairedBTDeviceUUID_ = bluetoothID;
    if (discoverer_) {
        discoverer_.reset();
        factory_->setDiscovererDeviceUUIDs({bluetoothID});
    }
    maybeFinish();
}

void VXTethra::accountAndDeviceReady() {
    auto ctx = context();
    if (!ctx || ctx->QLXAccountAndDevicePresent()) return;
    ctx->setQLXAccountAndDevicePresent(true);
    maybeFinish();
}

void VXTethra::propertiesReceived() {
    auto ctx = context();
    if (!ctx || ctx->isInitialPropertiesReceived()) return;
    ctx->setIsInitialPropertiesReceived(true);
    maybeFinish();
}

// --- Puppet control, timers, errors --------------------------------------------------

void VXTethra::setStateMachineStateTo(const std::string& stateName) {
    // Posted, because update() asks for a state in the middle of its pass. The machine is looked
    // up when the step runs and may have been replaced or removed by then.
    post([stateName](VXTethra& self) {
        if (self.machine_) self.machine_->setPuppetStateWithDelegate(stateName, self.me());
    });
}

void VXTethra::exitPuppetStateMachineMode() {
    post([](VXTethra& self) {
        if (self.machine_) self.machine_->exitPuppetModeWithEvent(kJumpToCheckState);
    });
}

void VXTethra::stateMachineDidReceiveEvent(const std::shared_ptr<VXStateMachine>&, const std::string& event) {
    static const std::map<std::string, int64_t> kErrors = {
        {"initialPropertiesSendFailure", 22}, {"diskFull", 27}, {"QIPCAbortPairing", 29}};
    auto found = kErrors.find(event);
    auto ctx = context();
    if (found == kErrors.end() || !ctx) return;
    // The first error stays. A "diskFull" event sets 27 on a context without an error, but does
    // not replace, say, a 13 recorded earlier; recovery and Finish follow either way.
    if (!ctx->pairingError()) ctx->setPairingError(vxGetPairingError(found->second));
    if (ctx->pairingError()) {
        if (auto delegate = this->delegate()) delegate->startRecovery();
        setPairingMode(Mode::Finish);
    }
}

void VXTethra::armPairingTimer(double seconds) {
    dropPairingTimer();
    timer_ = KQPersistentTimer::initWithTimeInterval(seconds, VXTethraTimerName,
                                                     [weak = kq::weakSelf(this)](const KQPersistentTimerRef&) {
                                                         if (auto self = weak.lock()) self->timeout();
                                                     });
    timer_->setMinimumEarlyFireProportion(1.0);
    timer_->scheduleInQueue(KWFactory::queue());
}

void VXTethra::dropPairingTimer() {
    // A null timer_ is read elsewhere as no deadline running: requestStep() then arms one, and
    // pairerCompletedWithError() gives up instead of waiting for another attempt.
    if (auto timer = std::exchange(timer_, nullptr)) timer->invalidate();
}

void VXTethra::setPairingTimer() {
    // A timer already running keeps its deadline, so repeated start requests do not extend it.
    if (!timer_) armPairingTimer(kPairingTimeout);
}

void VXTethra::timeout() {
    post([](VXTethra& self) {
        // Cleared first: setPairingError() chooses no code while a timer is set, and a pairer
        // still at work must find it null to end the pairing on its next failure.
        self.timer_.reset();
        KQLogError(log(), "Timeout trying to Tethra");
        auto ctx = self.context();
        // A pairer in progress is not cut off at the deadline. If it fails,
        // pairerCompletedWithError() ends the pairing; if it succeeds, a new timer is armed for
        // the link.
        if (!self.pairers_.empty() && !(ctx && ctx->isBluetoothPairComplete())) {
            KQLogDefault(log(), "In the middle of pairing. Will cancel after next failure.");
            return;
        }
        self.setPairingError();
        if (auto delegate = self.delegate()) delegate->startRecovery();
        self.setPairingMode(Mode::Finish);
    });
}

void VXTethra::setPairingError() {
    auto ctx = context();
    if (!ctx || ctx->pairingError()) return;
    // The code tells how far the pairing got; 0 means record nothing. Paired without the account
    // gives 13, with the account but no properties 14. Before that, a running timer gives 0, an
    // earlier Bluetooth error 7 and a discoverer that got no such error 32.
    int64_t code = 0;
    if (ctx->isBluetoothPairComplete()) {
        if (!ctx->QLXAccountAndDevicePresent())
            code = 13;
        else if (!ctx->isInitialPropertiesReceived())
            code = 14;
    } else if (timer_) {
        code = 0;
    } else if (lastBluetoothPairingError_) {
        code = 7;
    } else if (discoverer_) {
        code = 32;
    }
    if (code == 0) return;
    KQErrorRef error = vxGetPairingError(code);
    if (code == 7) {
        // Changed in a local dictionary and put into a new error with the same domain and code.
        KQDictionary info = error->userInfo();
        info.set(kLocalizedRecoveryOptionsKey, "Bluetooth pairing with the watch failed");
        error = KQError::make(error->domain(), error->code(), info);
    }
    ctx->setPairingError(error);
}

void VXTethra::failWithPairingError(int64_t code) {
    // Replaces an error recorded earlier, unlike setPairingError(), which leaves an existing one
    // alone.
    if (auto ctx = context()) ctx->setPairingError(vxGetPairingError(code));
    setPairingMode(Mode::Finish);
}

void VXTethra::setTimerDuration(double seconds, std::function<void()> block) {
    // One timer at a time: a new call cancels the one before, and a call with an empty block does
    // nothing but cancel.
    KWCancelTimer(currentTimer_);
    if (!block) return;
    currentTimer_ = KWStartTimer(KWFactory::queue(), seconds, 0, 0, [weak = kq::weakSelf(this), block] {
        auto self = weak.lock();
        if (!self) return;
        // Cancelled before the block runs, because the block may call setTimerDuration() again and
        // the new timer must not be the one cancelled.
        KWCancelTimer(self->currentTimer_);
        block();
    });
}

void VXTethra::addRecoveryStep(const std::shared_ptr<VXRecoveryStep>& step) {
    auto delegate = this->delegate();
    if (!delegate) return;
    // Without a delegate or a recovery manager the step is silently dropped.
    if (auto manager = delegate->sharedRecoveryManager()) manager->addRecoveryStep(step);
}

// --- Advertised characteristics -------------------------------------------------------

KQData VXTethra::_getPairingExtendedMetadata() {
    auto metadata = VXPBWatchPairingExtendedMetadata::init();
    const KQValue productType = KQDeviceAnswers::copyAnswer(KQDeviceAnswerProductType);
    // An answer that is missing leaves its field unset, so the reader can tell unknown from empty.
    if (!productType.isNil()) metadata->setProductType(productType.stringValue());
    const KQValue chipID = KQDeviceAnswers::copyAnswer(KQDeviceAnswerChipID);
    if (!chipID.isNil()) metadata->setChipID(static_cast<int32_t>(chipID.integerValue()));
    metadata->setPostFailsafeObliteration(postFailsafeObliteration_);
    KQLogDefault(log(), "Received request for pairing extended metadata %@", metadata->description());
    return metadata->data();
}

void VXTethra::addAdvertisedCharacteristics() {
    // Read and written before pairing, so neither can ask for encryption:
    // any nearby device may trigger the set-up push and read the metadata.
    factory_->addAdvertisedCharacteristic(
        *KQUUID::initWithUUIDString(VXTethraPushCharacteristicUUIDString), false, nullptr,
        [](const KQData& data, KWAdvertiserWriteCompletion reply) {
            KQLogDefault(log(), "Received request to push from bluetooth characteristic with data: %@", KQValue(data));
            if (data == kPush) {
                KQLogDefault(log(), "Sending push notification to Setup");
                KQKelpra::post(VXWatchSetupPushKelpraNotification);
                reply(true);
            } else {
                KQLogDefault(log(), "Unknown push contents, NOT sending push notification to Setup");
                reply(false);
            }
        });
    factory_->addAdvertisedCharacteristic(*KQUUID::initWithUUIDString(VXTethraMetadataCharacteristicUUIDString), false,
                                          [weak = kq::weakSelf(this)](KWAdvertiserReadCompletion reply) {
                                              // The reader gets a reply even when the object has
                                              // gone, namely one without data.
                                              auto self = weak.lock();
                                              reply(self ? std::optional<KQData>(self->_getPairingExtendedMetadata())
                                                         : std::nullopt);
                                          },
                                          nullptr);
}

// --- Discovering -------------------------------------------------------------------------

void VXTethra::discovererDeviceDidBecomeDisplayable(const std::shared_ptr<KWDiscoverer>&,
                                                    const std::shared_ptr<KWDevice>& device) {
    // Devices that come before the ID is known are dropped here and offered again by
    // replayDisplayableDevices().
    if (hasStartedPairing() || !vxDeviceUUID() || !device) return;
    // Unpairing comes before pairing. If a device had an old pairing, it is reset and found anew,
    // and comes through here a second time; now there is nothing left to unpair, and
    // unpairerDidFinishUnpairingDevices() pairs with it.
    if (!advertisedName() || device->name() != *advertisedName() || !device->isPeripheral()) return;
    announce(KQFormat("VXTethra: Discovered device %@, unpairing", device->name()));
    // It keeps itself alive until it has reported.
    KWMassUnpairer::initWithDelegate(kq::weakAs<KWMassUnpairerDelegate>(this), std::set<KQUUID>{device->uuid()});
}

void VXTethra::unpairerDidFinishUnpairingDevices(const std::shared_ptr<KWMassUnpairer>& unpairer,
                                                 const std::set<KQUUID>& unpaired) {
    failure_ = false;
    for (const auto& uuid : unpaired) {
        announce(KQFormat("VXTethra: Unpaired %@", uuid.UUIDString()));
        // On the advertising side there is no device to reset; the update() at the end is what
        // matters there, as it can now create the advertiser.
        if (!discoverer_) continue;
        auto devices = discoverer_->devices();
        // Found anew once it shows itself again.
        if (auto it = devices.find(uuid); it != devices.end()) it->second->reset();
    }
    // The unpairer made in buildRoles() was given no set of devices, so this part concerns those
    // started for particular devices.
    if (discoverer_ && unpairer && unpairer->requestedUUIDs()) {
        // A copy of the map: pairing runs further code, and the iterators here stay valid whatever
        // the discoverer does to its own list.
        auto devices = discoverer_->devices();
        for (const auto& uuid : *unpairer->requestedUUIDs()) {
            if (unpaired.count(uuid)) continue;
            if (auto it = devices.find(uuid); it != devices.end()) pairWithDevice(it->second);
        }
    }
    announce("VXTethra: Unpair complete");
    update();
}

void VXTethra::discovererBluetoothMayHaveFailed(const std::shared_ptr<KWDiscoverer>&) {
    if (hasStartedPairing()) return;
    // Makes checkReadiness() release the waiting blocks. A finished unpairing clears the flag
    // again.
    failure_ = true;
    update();
}

void VXTethra::pairWithDevice(const std::shared_ptr<KWDevice>& device) {
    if (hasStartedPairing() || !device) return;
    device->setEnableOOBPairing(pairingMode_ == Mode::DiscoverOOB);
    KQLogDefault(log(), "Beginning pairing strategy %@",
                 VXStringFromPairingStrategy(static_cast<uint64_t>(pairingStrategy_)).value_or("?"));
    // Simultaneous needs no record. For the others the record is written first, unless this device
    // already took the same strategy in this pairing, as on a retry. Sequential with an
    // out-of-band key goes out as the letters VXPS followed by the bytes 2 and 1.
    auto written = didSetPairingStrategy_.find(device->uuid());
    if (pairingStrategy_ == VXPairingStrategy::Simultaneous ||
        (written != didSetPairingStrategy_.end() && written->second == pairingStrategy_)) {
        askForPairer(device);
        return;
    }
    // Captured, so that what is noted on completion is the strategy that was written, even if
    // pairingStrategy_ has changed meanwhile.
    const VXPairingStrategy strategy = pairingStrategy_;
    const uint64_t pairing = pairingGeneration_;
    device->writeData(
        VXDataFromPairingStrategyAndStyle(strategy, pairingStyle_),
        [weak = kq::weakSelf(this)] {
            auto self = weak.lock();
            if (self && self->pairingStyle_ != VXTethraPairingStyle::Passkey) self->sendBeginningToPairNotification();
        },
        [weak = kq::weakSelf(this), device, strategy, pairing](const KQErrorRef& error) {
            auto self = weak.lock();
            if (!self || self->pairingGeneration_ != pairing) return;
            // A failed write does not stop the pairing. It is merely not noted, so the next
            // attempt with this device writes the record again.
            if (error)
                KQLogError(log(), "BT Characteristic write failed to %@ with error %@", device->description(), error);
            else
                self->didSetPairingStrategy_[device->uuid()] = strategy;
            self->askForPairer(device);
        });
}

void VXTethra::askForPairer(const std::shared_ptr<KWDevice>& device) {
    // Asked again, since a milestone may have come in while the write was under way.
    if (hasStartedPairing()) return;
    std::shared_ptr<KWPairer> pairer;
    if (pairingStrategy_ == VXPairingStrategy::Simultaneous)
        pairer = device->newPairerWithDelegateWithParameters(
            kq::weakAs<KWPairerDelegate>(this), KQDictionary{{"bluetoothTimeout", kSimultaneousBluetoothTimeout}});
    else
        pairer = device->newPairerWithDelegate(kq::weakAs<KWPairerDelegate>(this));
    keepPairer(pairer);
}

void VXTethra::keepPairer(const std::shared_ptr<KWPairer>& pairer) {
    if (!pairer) {
        KQLogError(log(), "Tethra: the device gave no pairer");
        return;
    }
    // pairers_ and pairingDevices_ run in parallel: an index means the same pairing in both, so
    // they must grow and shrink together. With a pairer in the list, update() moves the machine to
    // the completing state.
    pairers_.push_back(pairer);
    pairingDevices_.push_back(pairer->device());
    update();
}

void VXTethra::removePairer(const std::shared_ptr<KWPairer>& pairer) {
    for (size_t i = 0; i < pairers_.size(); ++i) {
        if (pairers_[i] != pairer) continue;
        pairers_.erase(pairers_.begin() + static_cast<std::ptrdiff_t>(i));
        pairingDevices_.erase(pairingDevices_.begin() + static_cast<std::ptrdiff_t>(i));
        return;
    }
}

// --- Advertising ----------------------------------------------------------------------------

void VXTethra::advertiserReceivedData(const std::shared_ptr<KWAdvertiser>&, const KQData& data) {
    KQLogDefault(log(), "Received pairing switch modes data via Bluetooth characteristic: %@", KQValue(data));
    // The strategy is fixed once a pairer exists, because endpoints are chosen by it.
    if (!pairers_.empty()) return;
    VXTethraPairingStyle style = VXTethraPairingStyle::None;
    const VXPairingStrategy strategy = VXPairingStrategyFromDataAndStyle(data, &style);
    // Style byte 1 sends the notification at once. Style byte 2 holds it back until
    // bluetoothPairingSucceeded().
    if (style != VXTethraPairingStyle::Passkey) sendBeginningToPairNotification();
    KQLogDefault(log(), "Setting pairing strategy to %d", static_cast<int>(strategy));
    setPairingStrategyAndStyle(strategy, style);
}

void VXTethra::advertiserReceivedPairingRequestForDevice(const std::shared_ptr<KWAdvertiser>&,
                                                         const std::shared_ptr<KWDevice>& device) {
    if (hasStartedPairing() || !device) return;
    KQLogDefault(log(), "VXTethra: Beginning pairing strategy %@",
                 VXStringFromPairingStrategy(static_cast<uint64_t>(pairingStrategy_)).value_or("?"));
    keepPairer(device->newPairerWithDelegate(kq::weakAs<KWPairerDelegate>(this)));
}

// --- Pairers ---------------------------------------------------------------------------------

void VXTethra::sendBeginningToPairNotification() {
    // Several paths lead here; the flag lets one notification through per pairing and is lowered
    // in tearDown().
    if (beginningToPairNotificationSent_) return;
    beginningToPairNotificationSent_ = true;
    KQKelpra::post(VXTethraBeginningToPairNotification);
}

void VXTethra::pairerDidBeginToPair(const std::shared_ptr<KWPairer>&) {
    if (pairingStyle_ != VXTethraPairingStyle::Passkey) sendBeginningToPairNotification();
}

void VXTethra::requestStep(const std::shared_ptr<KWPairer>& pairer) {
    auto delegate = this->delegate();
    const auto device = vxDeviceUUID();
    if (delegate && device) {
        delegate->setPairingIDForBluetoothID(*device, pairer->device()->uuid());
        delegate->sendQIPCBTPairRequestMessageWithCompletion(*device, nullptr);
    }
    // The advertising side starts without a timer and gets its deadline here, with the first
    // request. A discovering side keeps the one already running.
    if (!timer_) armPairingTimer(kRequestTimeout);
    if (delegate) delegate->updateVXMutableDeviceFromKWDeviceWithVXUUIDWithBlock(pairer->device(), device, nullptr);
    if (!firstPairingRequestSent_) {
        firstPairingRequestSent_ = true;
        if (delegate)
            addRecoveryStep(
                VXRecoveryStepObliterate::initWithDeviceRegistryStatePath(delegate->_pathToVeskaRegistryStateDirectory()));
    }
}

void VXTethra::pairerRequestWithTypePasskey(const std::shared_ptr<KWPairer>& pairer, int64_t type,
                                            std::optional<uint32_t> passkey) {
    if (!pairer) return;
    KQLogDefault(log(), "Tethra: pairing request of type %ld (passkey %{public}s)", static_cast<long>(type),
                 passkey ? "given" : "none");
    // A request after the first milestone is refused outright, so a second peer cannot disturb a
    // pairing under way.
    if (hasStartedPairing()) {
        pairer->respondWithTypeAcceptData(type, false, {});
        return;
    }
    // The reference passed in may point into pairers_, which the update() calls below can change;
    // the copy keeps the pairer alive until the answer is given.
    const auto keep = pairer;
    if (type == static_cast<int64_t>(RVPairingType::PasskeyDisplay) ||
        type == static_cast<int64_t>(RVPairingType::PasskeyEntry)) {
        // A passkey request is not answered here. The delegate is asked for the passcode, with an
        // empty text if the pairer gave none, and respondWithPasscode() answers later.
        setPairingStrategyAndStyle(pairingStrategy_, VXTethraPairingStyle::Passkey);
        requestStep(keep);
        if (auto delegate = this->delegate())
            if (auto device = vxDeviceUUID())
                delegate->sendQIPCDeviceNeedsPasscodeMessagePasscode(*device, passkey ? std::to_string(*passkey) : "");
        return;
    }
    if (type == static_cast<int64_t>(RVPairingType::OutOfBand)) {
        // Copied before the setter below, whose update() may put another key into the context.
        const auto key = oobKey();
        if (!key) {
            KQLogError(log(), "Tethra: out-of-band request without a key, not answering");
            return;
        }
        setPairingStrategyAndStyle(pairingStrategy_, VXTethraPairingStyle::OOB);
        requestStep(keep);
        keep->respondWithTypeAcceptData(type, true, KQDictionary{{RVPairingDataOOBTKKey, *key}});
    }
}

void VXTethra::respondWithPasscode(uint32_t passcode) {
    // A copy, because an answer may complete a pairer and removePairer() would then change the
    // list during the loop.
    const auto pairers = pairers_;
    for (const auto& pairer : pairers)
        pairer->respondWithTypeAcceptData(static_cast<int64_t>(RVPairingType::PasskeyEntry), true,
                                          KQDictionary{{RVPairingDataPasskeyKey, passcode}});
}

std::shared_ptr<KWResource> VXTethra::pairerNewEndpointWithDelegate(const std::shared_ptr<KWPairer>& pairer,
                                                                    std::weak_ptr<KWResourceOwnerDelegate> owner) {
    std::shared_ptr<KWResource> endpoint;
    auto ctx = context();
    // A null endpoint is a regular result here: after the Bluetooth pairing is complete, and with
    // an unknown strategy, none is made.
    if (ctx && ctx->isBluetoothPairComplete()) {
        // none
    } else if (pairingStrategy_ == VXPairingStrategy::Unknown) {
        KQLogError(log(), "Unknown pairing strategy, not able to return an endpoint resource");
    } else if (pairingStrategy_ == VXPairingStrategy::Simultaneous) {
        // The concurrent factory is made once per pairing and serves one endpoint; while it
        // exists, a further Simultaneous request gets null. tearDown() clears it for the next
        // pairing.
        if (!concurrentPipeFactory_ && pairer && pairer->device()) {
            concurrentPipeFactory_ = VXConcurrentPipeManager::initWithQueue(KWFactory::queue());
            const KQUUID uuid = pairer->device()->uuid();
            if (auto delegate = this->delegate())
                if (auto device = vxDeviceUUID()) delegate->setPairingIDForBluetoothID(*device, uuid);
            endpoint = concurrentPipeFactory_->newQLXPairingToUUIDOobKeyWithDelegate(uuid, oobKey(), std::move(owner));
        }
    } else {
        // The other known strategy connects later, in connectStep(), so its pairer receives a
        // resource from a null manager in place of a pipe.
        if (!pairingPipeFactory_) pairingPipeFactory_ = KWNullResourceManager::initWithQueue(KWFactory::queue());
        endpoint = pairingPipeFactory_->newResourceWithDelegate(std::move(owner));
    }
    if (!endpoint) KQLogError(log(), "Nil pipe endpoint resource!");
    return endpoint;
}

void VXTethra::unpairGhost(const KQErrorRef& error) {
    const std::string earlier = error->userInfo().get(RVErrorEarlierPeerIdentifierKey).stringValue();
    auto ghost = KQUUID::initWithUUIDString(earlier);
    KQLogDefault(log(), "Tethra: BT returned already paired error for device %@. Ghost device UUID is: %@",
                 error->description(), earlier);
    // A missing or malformed identifier ends it here. Otherwise the ghost is unpaired from
    // Bluetooth, and if the registry knows a paired device for that identifier, that device is
    // unpaired as well.
    if (!ghost) return;
    KWMassUnpairer::initWithDelegate(kq::weakAs<KWMassUnpairerDelegate>(this), std::set<KQUUID>{*ghost});
    auto delegate = this->delegate();
    if (!delegate) return;
    std::weak_ptr<VXStateMachineDelegate> weak = delegate;
    delegate->getPairedPairingIDForBluetoothIDCompletion(*ghost, [weak, ghost](std::optional<KQUUID> pairingID) {
        if (!pairingID) return;
        KQLogDefault(log(), "Tethra: Ghost device UUID %@ matches paired VX device %@", ghost->UUIDString(),
                     pairingID->UUIDString());
        if (auto d = weak.lock()) d->unpairVXDeviceWithDeviceID(*pairingID);
    });
}

void VXTethra::pairerCompletedWithError(const std::shared_ptr<KWPairer>& pairerRef, const KQErrorRef& error) {
    const auto pairer = pairerRef;  // the list may hold the only other reference
    auto keepAlive = me();
    auto ctx = context();
    // Once Bluetooth is paired the outcome of any other pairer no longer counts, not even an
    // error; the pairer is just removed.
    if (ctx && ctx->isBluetoothPairComplete()) {
        removePairer(pairer);
        return;
    }
    if (error) {
        // Kept for setPairingError(), which turns it into code 7 if the pairing is given up.
        lastBluetoothPairingError_ = error;
        removePairer(pairer);
        if (discoverer_) discoverer_->clear();
        if (error->domain() == RVInternalErrorDomain && error->code() == RVInternalErrorAlreadyPaired) unpairGhost(error);
        // While the timer runs, a failure is not final: the device may show itself and be tried
        // again. With the deadline past, this failure ends the pairing.
        if (!timer_) {
            setPairingError();
            if (auto delegate = this->delegate()) delegate->startRecovery();
            setPairingMode(Mode::Finish);
        }
        return;
    }
    if (hasStartedPairing()) return;
    bluetoothPairingSucceeded(pairer);
}

void VXTethra::bluetoothPairingSucceeded(const std::shared_ptr<KWPairer>& pairer) {
    auto device = pairer->device();
    bluetoothPaired(device->uuid());
    // bluetoothPaired() may have supplied the last missing milestone. Finish has then already torn
    // everything down, and going on would arm a timer and start a link for a pairing that is over.
    if (pairingMode_ == Mode::Finish || !pairedBTDeviceUUID_) return;  // already finished and torn down
    const KQUUID bluetoothID = *pairedBTDeviceUUID_;
    sendBeginningToPairNotification();
    auto delegate = this->delegate();
    const auto deviceID = vxDeviceUUID();
    if (delegate && deviceID) delegate->setPairingIDForBluetoothID(*deviceID, bluetoothID);
    KQLogDefault(log(), "Tethra: Paired to BT device %@", bluetoothID.UUIDString());

    // Replaces whatever time was left by a full period for the steps over QLX.
    armPairingTimer(kLinkTimeout);
    // Other pairers are let go; both lists are set together to keep their indexes equal.
    pairers_ = {pairer};
    pairingDevices_ = {device};

    unpairer_.reset();
    discoverer_.reset();
    auto advertiserManager = factory_->advertiserManager();
    advertiser_.reset();
    factory_->setFastAdvertising(false);
    factory_->setAdvertiserNotAvailableToPair(true);
    advertiserManager->setName(std::nullopt);

    addRecoveryStep(VXRecoveryStepUnpairBluetooth::initWithPairedBluetoothDeviceID(bluetoothID));
    if (delegate && deviceID) delegate->activateDeviceWithCompletion(*deviceID, nullptr);
    update();
    if (delegate) delegate->updateVXMutableDeviceFromKWDeviceWithVXUUIDWithBlock(device, deviceID, nullptr);
    // In place before the device is added over QLX, so recovery has the step whichever way that
    // call ends.
    addRecoveryStep(VXRecoveryStepQLXUnpair::initWithPairedBluetoothDeviceID(bluetoothID));

    // Read after the update() above and passed along, so connectStep() can tell whether a teardown
    // came in between.
    const uint64_t pairing = pairingGeneration_;
    // Simultaneous goes straight to connecting, with no error to report. The other strategies
    // first add the device and connect from the completion.
    if (pairingStrategy_ == VXPairingStrategy::Simultaneous) {
        connectStep(pairing, nullptr);
        return;
    }
    KQLogDefault(log(), "Calling QLX QLXLocalPairingAddPairedDevice %@", bluetoothID.UUIDString());
    QLXLocalPairingAddPairedDevice(
        bluetoothID,
        [weak = kq::weakSelf(this), pairing, bluetoothID](KQErrorRef error) {
            KQLogDefault(log(), "QLX QLXLocalPairingAddPairedDeviceWithInfo %@ completed with error %@",
                         bluetoothID.UUIDString(), error);
            if (auto self = weak.lock()) self->connectStep(pairing, error);
        },
        KWFactory::queue());
}

void VXTethra::connectStep(uint64_t pairing, const KQErrorRef& error) {
    // Reached from an asynchronous completion as well, so the pairing may be over or the device ID
    // cleared by now.
    if (pairing != pairingGeneration_ || !pairedBTDeviceUUID_) return;
    generator_.reset();
    if (error) {
        failWithPairingError(33);
        return;
    }
    const KQUUID bluetoothID = *pairedBTDeviceUUID_;
    addRecoveryStep(VXRecoveryStepQLXUnpairStartQS::initWithPairedBluetoothDeviceID(bluetoothID));
    KQLogDefault(log(), "Calling QLX QLXLocalPairingConnectPairedDevice %@", bluetoothID.UUIDString());
    QLXLocalPairingConnectPairedDevice(
        bluetoothID,
        [weak = kq::weakSelf(this), pairing, bluetoothID](KQErrorRef error) {
            KQLogDefault(log(), "QLX QLXLocalPairingConnectPairedDevice %@ completed with error %@",
                         bluetoothID.UUIDString(), error);
            auto self = weak.lock();
            // Checked anew after each asynchronous hop, here and in the store completion below,
            // since a timeout or an abort can tear down between any two of them.
            if (!self || pairing != self->pairingGeneration_) return;
            if (error) {
                self->failWithPairingError(33);
                return;
            }
            self->addRecoveryStep(
                VXRecoveryStepRemoteUnpair::initWithAdvertisedNameAndPairedBluetoothDeviceID(self->advertisedName(), bluetoothID));
            self->addRecoveryStep(VXRecoveryStepDeletePairingStore::initWithPairedVXDeviceID(self->vxDeviceUUID()));
            auto delegate = self->delegate();
            const auto deviceID = self->vxDeviceUUID();
            // The pairing store is made for a device ID by the delegate; lacking either, the
            // pairing fails with the same code as a store that could not be made.
            if (!delegate || !deviceID) {
                self->failWithPairingError(27);
                return;
            }
            delegate->createLocalPairingStoreAndNotifyPairingBeginningWithBlock(
                *deviceID, true, [weak, pairing](bool made) {
                    auto self = weak.lock();
                    if (!self || pairing != self->pairingGeneration_) return;
                    if (!made) {
                        self->failWithPairingError(27);
                        return;
                    }
                    KQLogDefault(log(), "Tethra calling connectQLXDuringPairing");
                    if (auto d = self->delegate()) d->connectQLXDuringPairing();
                    // Finishes at once if all milestones are in. If one is missing, its own method
                    // finishes later through maybeFinish().
                    if (self->isReady()) self->setPairingMode(Mode::Finish);
                });
        },
        KWFactory::queue());
}
