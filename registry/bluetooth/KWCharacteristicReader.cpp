#include "registry/bluetooth/KWCharacteristicReader.h"

#include "platform/bluetooth/RVDefines.h"
#include "registry/bluetooth/KWCentralManager.h"
#include "registry/bluetooth/KWFactory.h"
#include "registry/bluetooth/KWPeripheralObserver.h"
#include "registry/bluetooth/KWTimer.h"

namespace {
using State = KWCharacteristicReaderState;

bool isReaderError(const KQErrorRef& error, int64_t code) {
    return error && error->domain() == KWCharacteristicReaderErrorDomain && error->code() == code;
}
}  // namespace

KWCharacteristicReader::KWCharacteristicReader(std::weak_ptr<KWCharacteristicReaderDelegate> delegate, double timeout,
                                               std::shared_ptr<KWPeripheralObserver> peripheral,
                                               const KQUUID& serviceUUID, const KQUUID& characteristicUUID)
    : KWCharacteristicClient(std::move(peripheral), serviceUUID, characteristicUUID),
      delegate_(std::move(delegate)),
      timeout_(timeout) {
    KQLogDefault(VXLogKWLife(), "init %@[%p]", std::string("KWCharacteristicReader"), static_cast<const void*>(this));
}

KWCharacteristicReader::~KWCharacteristicReader() {
    KQLogDefault(VXLogKWLife(), "dealloc %@[%p]", std::string("KWCharacteristicReader"), static_cast<const void*>(this));
    KWCancelTimer(timer_);
}

std::shared_ptr<KWCharacteristicReader> KWCharacteristicReader::initWithDelegate(
    std::weak_ptr<KWCharacteristicReaderDelegate> delegate, std::shared_ptr<KWPeripheralObserver> peripheral,
    const KQUUID& serviceUUID, const KQUUID& characteristicUUID) {
    return initWithDelegateTimeout(std::move(delegate), kDefaultTimeout, std::move(peripheral), serviceUUID,
                                   characteristicUUID);
}

std::shared_ptr<KWCharacteristicReader> KWCharacteristicReader::initWithDelegateTimeout(
    std::weak_ptr<KWCharacteristicReaderDelegate> delegate, double timeout,
    std::shared_ptr<KWPeripheralObserver> peripheral, const KQUUID& serviceUUID, const KQUUID& characteristicUUID) {
    std::shared_ptr<KWCharacteristicReader> reader(new KWCharacteristicReader(
        std::move(delegate), timeout, std::move(peripheral), serviceUUID, characteristicUUID));
    reader->startClient();
    return reader;
}

std::string KWCharacteristicReader::stringForKWCharacteristicReaderState(uint64_t state) {
    return stateName("KWCharacteristicReaderState", state, "Reading");
}

void KWCharacteristicReader::setState(State state) {
    if (state != state_) {
        logStateChange("KWCharacteristicReader", "Reading", state_, state);
        state_ = state;
    }
    updateStateWithNewState(state);
}

void KWCharacteristicReader::updateStateWithNewState(State state) {
    switch (state) {
    case State::Idle:
        KWCancelTimer(timer_);
        clearSearch();
        connector_.reset();
        waitingForRead_ = false;
        break;
    case State::Connecting:
        if (!timer_)
            timer_ = KWStartTimer(KWFactory::queue(), timeout_, 0, 0, [KQ_WEAK_SELF] {
                auto self = weakSelf.lock();
                if (!self) return;
                self->timer_.reset();
                self->readTimedOut();
            });
        takeConnector();
        clearSearch();
        waitingForRead_ = false;
        break;
    case State::DiscoverServices:
        if (isAvailable(peripheral_)) {
            discoverServices();
            setState(State::WaitingForServices);
        }
        break;
    case State::DiscoverNextCharacteristics:
        if (isAvailable(peripheral_) && discoverNextCharacteristics()) setState(State::WaitingForCharacteristics);
        break;
    case State::Reading:
        if (isAvailable(peripheral_) && !waitingForRead_) {
            waitingForRead_ = true;
            read();
        }
        break;
    case State::WaitingForServices:
    case State::WaitingForCharacteristics:
        break;
    }
}

void KWCharacteristicReader::read() {
    if (auto p = platformPeripheral(); p && characteristic_) p->readValueForCharacteristic(characteristic_);
}

void KWCharacteristicReader::invalidate() {
    invalidated_ = true;
    update();
}

void KWCharacteristicReader::update() {
    if (tornDown_) return;
    if (!invalidated_ && !delegate_.expired()) {
        if (isAvailable(central_)) {
            if (!isAvailable(connector_)) {
                if (state_ != State::Connecting) setState(State::Connecting);
                return;
            }
            if (auto next = nextSearchState(state_)) setState(*next);
        } else if (state_ != State::Idle) {
            setState(State::Idle);
        }
        return;
    }
    KQErrorRef error;
    if (invalidated_ && !delegate_.expired()) error = makeError(KWCharacteristicReaderErrorDomain, 666, "Reader invalidated");
    readFinished(error, std::nullopt);
    setState(State::Idle);
    tornDown_ = true;
    dropResources();
}

void KWCharacteristicReader::readTimedOut() {
    readFinished(makeError(KWCharacteristicReaderErrorDomain, 555, "Timeout reading from Bluetooth characteristic"), std::nullopt);
}

void KWCharacteristicReader::readFinished(const KQErrorRef& error, const std::optional<KQData>& data) {
    if (error)
        KQLogError(VXLogKWLibrary(), "KWCharacteristicReader read failed: %@", error->description());
    else
        KQLogDefault(VXLogKWLibrary(), "KWCharacteristicReader read finished with %@",
                     data ? std::to_string(data->size()) + " bytes" : std::string("no data"));
    const int64_t earlier = readAttemptCounter_++;
    waitingForRead_ = false;
    // The time-out is final: counting it among the swallowed failures would
    // leave a read that never answers hanging for ever.
    if (!error || earlier > 2 || isReaderError(error, 555)) {
        KWCancelTimer(timer_);
        auto delegate = std::exchange(delegate_, {}).lock();
        if (!delegate) return;
        auto self = std::static_pointer_cast<KWCharacteristicReader>(shared_from_this());
        KWFactory::queue()->async([delegate, self, error, data] {
            if (error)
                delegate->characteristicReaderDidFailWithError(self, error);
            else
                delegate->characteristicReaderDidRead(self, data);
        });
        return;
    }
    // A swallowed failure starts the exchange again while the timer runs on.
    if (!invalidated_ && !delegate_.expired() && !tornDown_) {
        setState(State::Connecting);
        update();
    }
}

void KWCharacteristicReader::peripheralDidDiscoverServices(const std::shared_ptr<RVPeripheral>& peripheral,
                                                           const KQErrorRef& error) {
    if (!isObservedPeripheral(peripheral) || state_ != State::WaitingForServices) return;
    if (error) {
        setState(State::Connecting);
    } else {
        if (!collectServices(peripheral)) {
            KQLogDefault(VXLogKWLibrary(), "Did not find service");
            readFinished(nullptr, std::nullopt);
        }
    }
    update();
}

void KWCharacteristicReader::peripheralDidDiscoverCharacteristicsForServiceError(
    const std::shared_ptr<RVPeripheral>& peripheral, const std::shared_ptr<RVService>& service,
    const KQErrorRef& error) {
    if (!isObservedPeripheral(peripheral) || state_ != State::WaitingForCharacteristics) return;
    if (error) {
        setState(State::Connecting);
    } else {
        if (!findCharacteristic(service)) {
            if (!services_.empty()) {
                setState(State::DiscoverNextCharacteristics);
            } else {
                KQLogDefault(VXLogKWLibrary(), "Did not find characteristic");
                readFinished(nullptr, std::nullopt);
            }
        }
    }
    update();
}

void KWCharacteristicReader::peripheralDidUpdateValueForCharacteristicError(
    const std::shared_ptr<RVPeripheral>& peripheral, const std::shared_ptr<RVCharacteristic>& characteristic,
    const KQErrorRef& error) {
    if (!isObservedPeripheral(peripheral) || delegate_.expired() || state_ != State::Reading || !characteristic ||
        !characteristic_ || characteristic->UUID() != characteristic_->UUID())
        return;
    if (asksToReconnect(error)) {
        setState(State::Connecting);
        update();
        return;
    }
    readFinished(error, characteristic->value());
}
