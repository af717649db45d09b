/*
 * Keeps the record of one Bluetooth peer and drives its pairing. Advertisements and pairing
 * requests refresh the name, signal strength and dates, from which the expiry and display tests
 * are answered. Pairing moves from Idle through WaitForAgent, Connect and StartToPair back to
 * Idle; updateAndEnterState() performs each step and then brings agent, connector and pipe in line
 * with it. Further steps are posted to the engine queue instead of nested. Endings pass through
 * resetInternal(), which informs the pairers, the device info and finally the info's delegate.
 */
#include "registry/bluetooth/KWDevice.h"

#include <mutex>

#include "platform/core/KQDate.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/prefs/KQPreferences.h"
#include "registry/bluetooth/KWCharacteristicWriter.h"
#include "registry/bluetooth/KWDiscoverer.h"
#include "registry/bluetooth/KWFactory.h"
#include "registry/bluetooth/KWPairer.h"
#include "registry/bluetooth/KWPeripheralConnector.h"
#include "registry/bluetooth/KWPeripheralObserver.h"
#include "registry/bluetooth/KWTimer.h"
#include "registry/store/VXDataCollector.h"

namespace {
constexpr const char* kPreferencesDomain = "com.orvane.Preferences";
constexpr const char* kOrvaneWatchTag = "IsOrvaneWatch";
constexpr const char* kRetryCountKey = "btPairingRetryCount";
// Upper limit for a believable reading; anything above it counts as out of range, however strong
// it looks.
constexpr int64_t kMaxRSSI = 20;

// Read once per process (once per test).
struct Thresholds {
    std::mutex mutex;
    std::optional<int64_t> min, prox;
};
Thresholds& thresholds() {
    // Made on first use and never freed, so the pointer held by the reset hook stays valid.
    static Thresholds* made = [] {
        auto* t = new Thresholds();
        kq::detail::addTestResetHook([t] {
            std::lock_guard<std::mutex> lock(t->mutex);
            t->min.reset();
            t->prox.reset();
        });
        return t;
    }();
    return *made;
}
// The slot picks which of the two cached values is meant. The first call stores the preference, or
// the fallback when it is missing or not a number; a later change of the preference goes unnoticed
// until the cache is reset.
int64_t threshold(std::optional<int64_t> Thresholds::*slot, const char* key, int64_t fallback) {
    auto& t = thresholds();
    std::lock_guard<std::mutex> lock(t.mutex);
    if (!(t.*slot)) {
        bool exists = false;
        KQValue value = KQPreferences::sharedInstance()->valueForKey(kPreferencesDomain, key, &exists);
        t.*slot = exists && value.isNumber() ? value.integerValue() : fallback;
    }
    return *(t.*slot);
}

KQErrorRef describedError(const char* domain, int64_t code, const char* description) {
    return KQError::make(domain, code, {{KQLocalizedDescriptionKey, description}});
}

bool isAvailable(const std::shared_ptr<KWResource>& resource) {
    return resource && resource->availability() == KWResourceAvailability::ResourceIsAvailable;
}

void invalidateAndDrop(std::shared_ptr<KWResource>& resource) {
    // The member is emptied before invalidate() runs, so a callback that comes back into the
    // device no longer finds the old resource.
    if (auto r = std::exchange(resource, nullptr)) r->invalidate();
}
}  // namespace

double KWAbsoluteTimeNow() { return KQDate::now().timeIntervalSinceReferenceDate(); }

// --- KWDeviceInfo ------------------------------------------------------------

KWDeviceInfo::KWDeviceInfo(std::shared_ptr<RVPeer> peer) : peer_(std::move(peer)) {
    // Copied because reset() drops peer_ while the identifier must still name the device.
    if (peer_) uuid_ = peer_->identifier();
}

std::shared_ptr<KWDeviceInfo> KWDeviceInfo::initWithPeer(std::shared_ptr<RVPeer> peer) {
    return std::shared_ptr<KWDeviceInfo>(new KWDeviceInfo(std::move(peer)));
}

std::shared_ptr<KWDevice> KWDeviceInfo::newPeripheralDeviceWithAdvertisementDataRSSI(
    const KQDictionary& advertisementData, std::optional<int64_t> RSSI) {
    auto device = KWDevice::newDeviceWithInfoAdvertisementDataRSSI(
        std::static_pointer_cast<KWDeviceInfo>(shared_from_this()), advertisementData, RSSI);
    device_ = device;
    return device;
}

std::shared_ptr<KWDevice> KWDeviceInfo::newCentralDevice() {
    auto device = KWDevice::newDeviceWithInfo(std::static_pointer_cast<KWDeviceInfo>(shared_from_this()));
    device_ = device;
    return device;
}

void KWDeviceInfo::reset() {
    peripheralFactory_.reset();
    peer_.reset();
    connectors_.reset();
}

bool KWDeviceInfo::isPairing() const {
    auto device = device_.lock();
    return device && device->isPairing();
}

void KWDeviceInfo::deviceDidDeallocate() {
    auto self = std::static_pointer_cast<KWDeviceInfo>(shared_from_this());
    // The delegate hears of it before reset(), while the peer and the connectors are still in
    // place.
    if (auto delegate = delegate_.lock()) delegate->deviceInfoDeviceDidDeallocate(self);
    reset();
}

void KWDeviceInfo::devicePeerDidInvalidate(const std::shared_ptr<RVPeer>& peer) {
    auto self = std::static_pointer_cast<KWDeviceInfo>(shared_from_this());
    // Here the info is cleared first, so the delegate already finds it without factory and
    // connectors.
    if (peer_) reset();
    if (auto delegate = delegate_.lock()) delegate->deviceInfoPeerDidInvalidate(self, peer);
}

void KWDeviceInfo::devicePairingFailure() {
    if (auto delegate = delegate_.lock())
        delegate->deviceInfoPairingFailure(std::static_pointer_cast<KWDeviceInfo>(shared_from_this()));
}

void KWDeviceInfo::devicePairingSuccess() {
    if (auto delegate = delegate_.lock())
        delegate->deviceInfoPairingSuccess(std::static_pointer_cast<KWDeviceInfo>(shared_from_this()));
}

// Created on first use and kept until reset(). Stays null when the peer is not a peripheral or has
// been dropped, so callers must check.
std::shared_ptr<KWPeripheralObserverFactory> KWDeviceInfo::peripheralFactory() {
    if (!peripheralFactory_)
        if (auto peripheral = kq::as<RVPeripheral>(peer_))
            peripheralFactory_ = KWPeripheralObserverFactory::initWithPeripheral(peripheral);
    return peripheralFactory_;
}

std::shared_ptr<KWResource> KWDeviceInfo::newConnectorWithDelegate(std::weak_ptr<KWResourceOwnerDelegate> owner) {
    // No connector is handed out once the device record is gone, as nothing would be left to use
    // it.
    if (device_.expired()) return nullptr;
    if (!connectors_) {
        if (auto factory = peripheralFactory())
            connectors_ = factory->connectorManager();
        else
            connectors_ = KWNullResourceManager::initWithQueue(KWFactory::queue());
    }
    return connectors_->newResourceWithDelegate(std::move(owner));
}

// --- KWDevice ------------------------------------------------------------------

std::shared_ptr<KWDevice> KWDevice::newDeviceWithInfoAdvertisementDataRSSI(std::shared_ptr<KWDeviceInfo> info,
                                                                           const KQDictionary& advertisementData,
                                                                           std::optional<int64_t> RSSI) {
    auto device = std::shared_ptr<KWDevice>(new KWDevice(std::move(info)));
    device->updateWithPeripheralAdvertisementDataRSSI(kq::as<RVPeripheral>(device->peer()), advertisementData, RSSI);
    return device;
}

std::shared_ptr<KWDevice> KWDevice::newDeviceWithInfo(std::shared_ptr<KWDeviceInfo> info) {
    auto device = std::shared_ptr<KWDevice>(new KWDevice(std::move(info)));
    device->updateWithPeer(device->peer());
    return device;
}

KWDevice::~KWDevice() {
    KWCancelTimer(pairingTimer_);
    // The collection drops the info with the record, so long scans do not
    // pile up identities.
    info_->deviceDidDeallocate();
}

int64_t KWDevice::minRSSIInteger() { return threshold(&Thresholds::min, "MinimumRSSIValue", -80); }
int64_t KWDevice::proxRSSIInteger() { return threshold(&Thresholds::prox, "MinimumProxRSSIValue", -53); }

// The lower limit is exclusive: with the default of -80, a reading of -80 is out and -79 is in. A
// missing reading counts as 0 and is therefore in range.
bool KWDevice::isInRangeWithRSSI(std::optional<int64_t> RSSI) {
    const int64_t value = RSSI.value_or(0);
    return value <= kMaxRSSI && value > minRSSIInteger();
}

// Same test with the nearer limit: by default -52 is proximate and -53 is not.
bool KWDevice::isProximateWithRSSI(std::optional<int64_t> RSSI) {
    const int64_t value = RSSI.value_or(0);
    return value <= kMaxRSSI && value > proxRSSIInteger();
}

// updateAndEnterState() dereferences the result without a check, so every KWPairingPhase value
// needs a case here.
std::optional<std::string> KWDevice::stringFromPairingPhase(uint64_t phase) {
    switch (phase) {
        case 0:
            return "KWPairingPhaseIdle";
        case 1:
            return "KWPairingPhaseWaitForAgent";
        case 2:
            return "KWPairingPhaseConnect";
        case 3:
            return "KWPairingPhaseStartToPair";
        default:
            return std::nullopt;
    }
}

std::optional<std::string> KWDevice::stringFromRVPairingType(int64_t type) {
    switch (type) {
        case 0:
            return "just works";
        case 1:
            return "passkey display";
        case 2:
            return "passkey entry";
        case 3:
            return "reserved";
        case 4:
            return "numeric comparison";
        case 5:
            return "out-of-band";
        default:
            return std::nullopt;
    }
}

const std::shared_ptr<KWPairerList>& KWDevice::pairers() {
    if (!pairers_)
        pairers_ = KWPairerList::initWithDeviceInfoWithDelegate(info_, kq::weakSelf(this));
    return pairers_;
}

// Asks without creating the list, unlike pairers().
bool KWDevice::hasPairer() const { return pairers_ && pairers_->hasPairer(); }

bool KWDevice::isPeripheral() const { return kq::isKindOf<RVPeripheral>(peer()); }

// Signal strength matters only for peripherals; a central passes on its name alone. Without a
// name, neither kind is shown.
bool KWDevice::displayable() const { return (isInRangeWithRSSI(RSSI_) || !isPeripheral()) && !name_.empty(); }

bool KWDevice::proximate() const { return (isProximateWithRSSI(RSSI_) || !isPeripheral()) && !name_.empty(); }

// A date moves only while its condition holds, so it keeps the last moment the device qualified.
void KWDevice::markDates(double now) {
    if (displayable()) lastDisplayableDate_ = now;
    if (proximate()) lastProximateDate_ = now;
}

void KWDevice::updateWithPeripheralAdvertisementDataRSSI(const std::shared_ptr<RVPeripheral>& peripheral,
                                                         const KQDictionary& advertisementData,
                                                         std::optional<int64_t> RSSI) {
    // A weak advertisement changes nothing at all, not even the dates, so a device moving away
    // ages out.
    if (!isInRangeWithRSSI(RSSI)) return;
    KQValue local = advertisementData.get(RVAdvertisementDataLocalNameKey);
    // The advertised name wins over the one the peripheral object carries.
    name_ = local.isString() ? local.stringValue() : (peripheral ? peripheral->name() : std::string());
    RSSI_ = RSSI;
    const double now = KWAbsoluteTimeNow();
    lastDiscoveredDate_ = now;
    markDates(now);
}

bool KWDevice::updateWithPeer(const std::shared_ptr<RVPeer>& peer) {
    if (auto peripheral = kq::as<RVPeripheral>(peer)) name_ = peripheral->name();
    const double now = KWAbsoluteTimeNow();
    // Stamps the pairing request date, not the discovery date, so such a record expires by
    // kPairingRequestWindow.
    lastPairingRequestDate_ = now;
    markDates(now);
    return true;
}

void KWDevice::setEnableOOBPairing(bool enable) {
    if (enable == enableOOBPairing_) return;
    enableOOBPairing_ = enable;
    // Marks the agent's setting as stale, so the next connectAction() passes on the new value.
    enableOOBPairingIsSet_ = false;
    update();
}

namespace {
// A date in the future is outside too, so setting the clock back cannot keep a record alive. An
// age equal to the window is still inside.
bool outside(double date, double now, double window) { return date > now || now - date > window; }
}  // namespace

// Pairing and connected devices do not expire while they have a peer. Otherwise a zero date means
// "never happened" and is skipped, unless both are zero.
bool KWDevice::isExpired() {
    if (!peer()) return true;
    if (isPairing()) return false;
    const double now = KWAbsoluteTimeNow();
    if (KWPeripheralConnectorManagerFactory::sharedConnectorManagerFactory()->isConnected(uuid())) {
        // Renewed while connected, so the discovery window starts counting only after the
        // connection ends.
        lastDiscoveredDate_ = now;
        return false;
    }
    if (lastDiscoveredDate_ == 0 && lastPairingRequestDate_ == 0) return true;
    if (lastDiscoveredDate_ != 0 && outside(lastDiscoveredDate_, now, kDiscoveryWindow)) return true;
    if (lastPairingRequestDate_ != 0 && outside(lastPairingRequestDate_, now, kPairingRequestWindow)) return true;
    return false;
}

// Builds on isExpired() and adds the display date; isProximateExpired() adds one more date in
// turn. An expired record is therefore expired in all three senses.
bool KWDevice::isDisplayabilityExpired() {
    if (isExpired()) return true;
    if (isPairing()) return false;
    return lastDisplayableDate_ == 0 || outside(lastDisplayableDate_, KWAbsoluteTimeNow(), kDiscoveryWindow);
}

bool KWDevice::isProximateExpired() {
    if (isDisplayabilityExpired()) return true;
    if (isPairing()) return false;
    return lastProximateDate_ == 0 || outside(lastProximateDate_, KWAbsoluteTimeNow(), kDiscoveryWindow);
}

std::shared_ptr<KWPeripheralObserver> KWDevice::newObserverWithDelegate(std::weak_ptr<RVPeripheralDelegate> delegate) {
    auto factory = info_->peripheralFactory();
    return factory ? factory->newObserverWithDelegate(std::move(delegate)) : nullptr;
}

void KWDevice::writeData(const KQData& data, std::function<void()> begin,
                         std::function<void(const KQErrorRef&)> completion) {
    auto writer = KWCharacteristicWriter::initWithPeripheral(
        newObserverWithDelegate({}), KWPairingServiceUUID(),
        *KQUUID::initWithUUIDString(KWPairingCharacteristicUUIDString));
    // The completion holds the writer until the write is finished; the queue
    // lets go of it then, and so nobody else need keep it.
    writer->writeData(data, std::move(begin), [writer, completion = std::move(completion)](const KQErrorRef& error) {
        if (completion) completion(error);
    });
}

std::shared_ptr<KWPairer> KWDevice::newPairerWithDelegate(std::weak_ptr<KWPairerDelegate> delegate) {
    return newPairerWithDelegateWithParameters(std::move(delegate), std::nullopt);
}

std::shared_ptr<KWPairer> KWDevice::newPairerWithDelegateWithParameters(std::weak_ptr<KWPairerDelegate> delegate,
                                                                        std::optional<KQDictionary> parameters) {
    // One pairer at a time: a second request gets null until the first has left the list.
    if (hasPairer()) {
        KQLogError(VXLogKWLibrary(), "newPairer called when pairing or ending pairing");
        return nullptr;
    }
    auto pairer = pairers()->newPairerWithDelegateWithParameters(std::move(delegate), std::move(parameters));
    // Pairing begins in a later step, so the caller holds its pairer before any phase changes. The
    // step tests isPairing() again because something else may have started pairing in between.
    if (pairer && !isPairing())
        post([](KWDevice& device) {
            if (!device.isPairing()) device.updateAndEnterState(KWPairingPhase::WaitForAgent);
        });
    return pairer;
}

// The block holds the device strongly, so it lives until the step has run. Posting also lets the
// current phase change finish before the next one begins.
void KWDevice::post(std::function<void(KWDevice&)> step) {
    KWFactory::queue()->async([self = std::static_pointer_cast<KWDevice>(shared_from_this()), step = std::move(step)] {
        step(*self);
    });
}

bool KWDevice::forThisPeer(const std::shared_ptr<RVPeer>& peer) const { return peer && peer->identifier() == uuid(); }

// Replaces a running timer, so the full time counts again from this call. The block holds the
// device weakly and so does not prolong its life.
void KWDevice::resetPairingTimeout(double seconds) {
    KWCancelTimer(pairingTimer_);
    pairingTimeout_ = seconds;
    pairingTimer_ = KWStartTimer(KWFactory::queue(), seconds, 0, 0, [KQ_WEAK_SELF] {
        auto self = weakSelf.lock();
        if (!self) return;
        KWCancelTimer(self->pairingTimer_);
        self->cancelPairingWithError(KQError::make(KWRadveltErrorDomain, 123, {{"string", "pairing timeout"}}));
    });
}

void KWDevice::connectAction() {
    if (isPeripheral()) {
        // The agent is told once; the flag is cleared again when the setting changes or a new
        // agent is made.
        if (!enableOOBPairingIsSet_) {
            enableOOBPairingIsSet_ = true;
            if (auto agent = agent_ ? agent_->agent() : nullptr)
                agent->setOOBPairingEnabledForPeer(enableOOBPairing_, peer());
        }
        pairingConnector_ = info_->newConnectorWithDelegate(kq::weakAs<KWResourceOwnerDelegate>(this));
    } else {
        // A central gets a placeholder resource, so the availability check before StartToPair
        // needs no separate case for it.
        pairingConnector_ =
            KWFactory::sharedFactory()->newNullResourceWithDelegate(kq::weakAs<KWResourceOwnerDelegate>(this));
    }
}

void KWDevice::startAction() {
    // Only a peripheral is asked to pair from this side; for a central the phase changes without
    // any action.
    if (!isPeripheral()) return;
    if (auto agent = agent_ ? agent_->agent() : nullptr) agent->pairPeer(peer());
    pairers()->pairerDidBeginToPair();
}

// Works in two parts. A new phase first runs its entry action; then, also without a phase change,
// the resources are compared with what the phase needs. Called with no phase or the current one,
// it does only the second part.
void KWDevice::updateAndEnterState(std::optional<KWPairingPhase> phase) {
    using P = KWPairingPhase;
    // Dropping the self-reference below must not end this step.
    auto keepAlive = shared_from_this();
    if (phase && *phase != phase_) {
        const P next = *phase;
        KQLogDefault(VXLogKWLibrary(), "%@: %{public}@ -> %{public}@", description(),
                     *stringFromPairingPhase(static_cast<uint64_t>(phase_)),
                     *stringFromPairingPhase(static_cast<uint64_t>(next)));
        // Leaving Idle starts the one timer that covers the whole pairing, whichever phase comes
        // first. With out-of-band pairing enabled and bluetoothTimeout given as 45, it is 45
        // seconds; without out-of-band pairing that parameter is ignored.
        if (phase_ == P::Idle) {
            double timeout = kPairingTimeout;
            if (enableOOBPairing_) {
                KQValue given = parameters_ ? parameters_->get("bluetoothTimeout") : KQValue();
                timeout = given.isNumber() ? given.doubleValue() : kOOBPairingTimeout;
            }
            resetPairingTimeout(timeout);
            if (next == P::Connect) connectAction();
            if (next == P::StartToPair) startAction();
        } else {
            switch (next) {
                case P::Connect:
                    connectAction();
                    break;
                case P::StartToPair:
                    startAction();
                    break;
                case P::Idle:
                    KWCancelTimer(pairingTimer_);
                    endingPairing_ = true;
                    // phase_ changes only after the switch, so resetInternal() still sees the
                    // phase being left.
                    resetInternal();
                    break;
                case P::WaitForAgent:
                    break;
            }
        }
        phase_ = next;
    }

    const bool pairer = hasPairer();
    // The device keeps itself alive while it is pairing or has a pairer, and lets go when neither
    // holds. Every path to the end must reach this point or resetInternal(), or the cycle would
    // keep it forever.
    if (isPairing() || pairer)
        me_ = std::static_pointer_cast<KWDevice>(keepAlive);
    else
        me_.reset();
    if (!pairer) {
        invalidateAndDrop(pairingConnector_);
        invalidateAndDrop(pipe_);
    }
    if (phase_ != P::Idle) {
        // The pipe is made before Connect, which later waits for it to become available. If none
        // can be made, the pairing is cancelled in a later step with error 777.
        if (pairer && !pipe_ && phase_ != P::Connect) {
            pipe_ = pairers()->pairerNewEndpointWithDelegate(kq::weakAs<KWResourceOwnerDelegate>(this));
            if (!pipe_) {
                auto error = describedError(KWTethraErrorDomain, 777, "Pipe creation failed");
                post([error](KWDevice& device) { device.cancelPairingWithError(error); });
            }
        }
        if (!pairer) invalidateAndDrop(pipe_);
        if (!agent_) {
            // A new agent knows nothing of the out-of-band setting, so it has to be told again.
            enableOOBPairingIsSet_ = false;
            agent_ = KWFactory::sharedFactory()->agentManager()->newAgentWithDelegateFromCentral(
                kq::weakAs<KWResourceOwnerDelegate>(this), isPeripheral());
        }
        const bool agentAvailable = isAvailable(agent_);
        // Losing the agent is fatal only once pairing with the peer has begun; in earlier phases
        // the device waits for the agent to come back.
        if (!agentAvailable && phase_ == P::StartToPair) {
            pairingError_ = describedError(KWTethraErrorDomain, 727, "Bluetooth restarted");
            post([](KWDevice& device) { device.cancelPairingWithError(device.pairingError_); });
        }
        // Moves on by one phase at a time: the agent alone is enough to enter Connect, while
        // StartToPair also needs the pipe and the connector.
        if (agentAvailable) {
            if (phase_ == P::WaitForAgent)
                post([](KWDevice& device) { device.updateAndEnterState(P::Connect); });
            else if (phase_ == P::Connect && isAvailable(pipe_) && isAvailable(pairingConnector_))
                post([](KWDevice& device) { device.updateAndEnterState(P::StartToPair); });
        }
        if (phase_ == P::StartToPair) pairers()->update();
    } else {
        agent_.reset();
        if (!pairer) pipe_.reset();
    }
    if (pairer) {
        // A request that came too early waits here until there are both a pairer and an agent. The
        // flag is cleared before posting, so it is delivered once, and the block carries its own
        // copy of the type and passkey.
        if (isAvailable(agent_) && pendingPairingRequest_) {
            pendingPairingRequest_ = false;
            post([type = lastPairingRequestType_, passkey = lastPairingRequestPasskey_](KWDevice& device) {
                device.pairers()->pairerRequestWithTypePasskey(type, passkey);
            });
        }
    } else if (isPairing()) {
        auto error =
            describedError(KWRegistryErrorDomain, 4567, "Pairing aborted because the KWPairer object deallocated");
        post([error](KWDevice& device) { device.cancelPairingWithError(error); });
    }
}

void KWDevice::forceDisconnectConnector() {
    // The cast leaves other resources, such as a central's placeholder, untouched.
    if (auto connector = kq::as<KWPeripheralConnector>(pairingConnector_)) {
        connector->setPeripheralConnectorShouldForceDisconnect();
        connector->peripheralWasInvalidated();
    }
}

void KWDevice::dropConnectorAndPipe() {
    invalidateAndDrop(pairingConnector_);
    invalidateAndDrop(pipe_);
}

// Ends the pairing for both outcomes; a null error means success. Calls while idle or already
// ending are ignored, so the first outcome stands.
void KWDevice::cancelPairingWithError(const KQErrorRef& error) {
    if (endingPairing_ || phase_ == KWPairingPhase::Idle) return;
    auto keepAlive = shared_from_this();
    if (error)
        KQLogError(VXLogKWLibrary(), "%@: pairing ends with error %{public}@", description(), error);
    else
        KQLogDefault(VXLogKWLibrary(), "%@: pairing succeeded", description());
    pairingError_ = error;
    // Set before the connector is forced down, so callbacks from that cannot end the pairing a
    // second time.
    endingPairing_ = true;
    if (error) {
        VXDataCollector::createSharedInstance()->incrementCounterForKey(kRetryCountKey);
        forceDisconnectConnector();
    } else if (isPeripheral()) {
        // The peer is tagged through the agent when there is one, otherwise directly.
        if (auto agent = agent_ ? agent_->agent() : nullptr)
            agent->tagPeer(peer(), kOrvaneWatchTag);
        else
            peer()->tag(kOrvaneWatchTag);
    }
    updateAndEnterState(KWPairingPhase::Idle);
}

// Common end of a cancelled and a reset pairing. The pending error is taken out, so it cannot leak
// into the next attempt.
void KWDevice::resetInternal() {
    KWCancelTimer(pairingTimer_);
    const bool wasPairing = isPairing();
    KQErrorRef error = std::exchange(pairingError_, nullptr);
    // Only a failure tears down the connection here. After a success it stays until no pairer is
    // left, when updateAndEnterState() drops it.
    if (error) {
        forceDisconnectConnector();
        dropConnectorAndPipe();
    }
    pendingPairingRequest_ = false;
    // With all dates at zero, the record counts as expired until it is seen again, unless it is
    // connected.
    lastDiscoveredDate_ = lastDisplayableDate_ = lastProximateDate_ = lastPairingRequestDate_ = 0;
    endingPairing_ = false;
    me_.reset();
    // The pairers are told first, because the next call makes the info drop its peer and
    // connectors.
    if (wasPairing) pairers()->pairerCompletedWithError(error);
    info_->devicePeerDidInvalidate(peer());
    if (wasPairing)
        post([error](KWDevice& device) {
            if (error)
                device.info_->devicePairingFailure();
            else
                device.info_->devicePairingSuccess();
        });
}

void KWDevice::reset() {
    auto keepAlive = shared_from_this();
    // An error already recorded is kept, as it tells more than the general reset error.
    if (!pairingError_)
        pairingError_ = KQError::make(KWTethraResetErrorDomain, 555, {{"localizedString", "KWPairer reset"}});
    // Goes to Idle directly, without the steps of updateAndEnterState(), so the connector and the
    // pipe are dropped here by hand.
    phase_ = KWPairingPhase::Idle;
    endingPairing_ = true;
    forceDisconnectConnector();
    dropConnectorAndPipe();
    resetInternal();
}

void KWDevice::pairerListDidBecomeEmpty() {
    KQLogDefault(VXLogKWLibrary(), "%@: pairer list became empty", description());
    update();
}

void KWDevice::pairerListDidBecomeNonEmpty() {
    KQLogDefault(VXLogKWLibrary(), "%@: pairer list became non-empty", description());
    update();
}

void KWDevice::resourceAvailabilityDidChange(const std::shared_ptr<KWResource>&) { update(); }

void KWDevice::pairingAgentPeerDidRequestPairingTypePasskey(const std::shared_ptr<RVPairingAgent>&,
                                                            const std::shared_ptr<RVPeer>& peer, RVPairingType type,
                                                            std::optional<uint32_t> passkey) {
    // Requests for other peers are ignored. The newest request replaces one not yet delivered, and
    // the fields are filled before update() so that it can pass them on.
    if (!forThisPeer(peer)) return;
    lastPairingRequestDate_ = KWAbsoluteTimeNow();
    pendingPairingRequest_ = true;
    lastPairingRequestType_ = static_cast<int64_t>(type);
    lastPairingRequestPasskey_ = passkey;
    update();
}

void KWDevice::pairingAgentPeerDidCompletePairing(const std::shared_ptr<RVPairingAgent>&,
                                                  const std::shared_ptr<RVPeer>& peer) {
    if (forThisPeer(peer)) cancelPairingWithError(nullptr);
}

void KWDevice::pairingAgentPeerDidFailToCompletePairingError(const std::shared_ptr<RVPairingAgent>&,
                                                             const std::shared_ptr<RVPeer>& peer,
                                                             const KQErrorRef& error) {
    if (forThisPeer(peer)) cancelPairingWithError(error);
}

// Two records are equal when their identifiers are, whatever their names or phases.
bool KWDevice::isEqual(const KQObject& other) const {
    if (this == &other) return true;
    auto* device = dynamic_cast<const KWDevice*>(&other);
    return device && device->uuid() == uuid();
}

// Built from the identifier alone, as equal devices must have equal hashes.
uint64_t KWDevice::hash() const { return uuid().hash() + 31; }

std::string KWDevice::description() const {
    return KQFormat("%@[%p] %@ name=%@", className(), static_cast<const void*>(this), uuid().UUIDString(), name_);
}
