#include "registry/bluetooth/KWCharacteristicClient.h"

#include "platform/bluetooth/RVDefines.h"
#include "registry/bluetooth/KWCentralManager.h"
#include "registry/bluetooth/KWFactory.h"
#include "registry/bluetooth/KWPeripheralObserver.h"

KWCharacteristicClient::KWCharacteristicClient(std::shared_ptr<KWPeripheralObserver> peripheral,
                                               const KQUUID& serviceUUID, const KQUUID& characteristicUUID)
    : peripheral_(std::move(peripheral)), serviceUUID_(serviceUUID), characteristicUUID_(characteristicUUID) {}

KWCharacteristicClient::~KWCharacteristicClient() { dropResources(); }

std::string KWCharacteristicClient::stateName(const char* type, uint64_t state, const char* lastState) {
    static const char* const names[] = {"Idle", "Connecting", "DiscoverServices", "WaitingForServices",
                                        "DiscoverNextCharacteristics", "WaitingForCharacteristics"};
    if (state < std::size(names)) return std::string(type) + names[state];
    if (state == std::size(names)) return std::string(type) + lastState;
    return std::string(type) + " unknown";
}

void KWCharacteristicClient::logStateChange(const char* client, const char* lastState, KWCharacteristicClientState from,
                                            KWCharacteristicClientState to) {
    const std::string type = std::string(client) + "State";
    KQLogDefault(VXLogKWLibrary(), "%@ %@ -> %@", std::string(client), stateName(type.c_str(), uint64_t(from), lastState),
                 stateName(type.c_str(), uint64_t(to), lastState));
}

bool KWCharacteristicClient::asksToReconnect(const KQErrorRef& error) {
    return error && error->domain() == RVATTErrorDomain && error->code() == RVATTErrorRetryAfterReconnect;
}

std::optional<KWCharacteristicClientState> KWCharacteristicClient::nextSearchState(KWCharacteristicClientState state) {
    using State = KWCharacteristicClientState;
    switch (state) {
    case State::Idle:
        return State::Connecting;
    case State::Connecting:
        return State::DiscoverServices;
    case State::WaitingForServices:
        if (!services_.empty()) return State::DiscoverNextCharacteristics;
        break;
    case State::WaitingForCharacteristics:
        if (characteristic_) {
            services_.clear();
            return State::Reading;  // the exchange: reading or writing
        }
        break;
    default:
        break;
    }
    return std::nullopt;
}

KQErrorRef KWCharacteristicClient::makeError(const char* domain, int64_t code, const char* description) {
    return KQError::errorWithDomain(domain, code, {{KQLocalizedDescriptionKey, std::string(description)}});
}

void KWCharacteristicClient::startClient() {
    central_ = KWFactory::sharedFactory()->agentManager()->newCentralManagerWithDelegate(
        kq::weakAs<KWResourceOwnerDelegate>(this));
    if (peripheral_) peripheral_->setDelegate(kq::weakAs<RVPeripheralDelegate>(this));
    KWFactory::queue()->async([KQ_WEAK_SELF] {
        if (auto self = weakSelf.lock()) self->update();
    });
}

void KWCharacteristicClient::takeConnector() {
    if (!connector_ && peripheral_)
        connector_ = peripheral_->newConnectorWithDelegate(kq::weakAs<KWResourceOwnerDelegate>(this));
}

void KWCharacteristicClient::dropResources() {
    for (auto* resource :
         {static_cast<KWResource*>(central_.get()), static_cast<KWResource*>(peripheral_.get()), connector_.get()})
        if (resource) resource->invalidate();
    central_.reset();
    peripheral_.reset();
    connector_.reset();
}

std::shared_ptr<RVPeripheral> KWCharacteristicClient::platformPeripheral() const {
    return peripheral_ ? peripheral_->peripheral() : nullptr;
}

bool KWCharacteristicClient::isObservedPeripheral(const std::shared_ptr<RVPeripheral>& peripheral) const {
    auto observed = platformPeripheral();
    return peripheral && observed && peripheral->identifier() == observed->identifier();
}

void KWCharacteristicClient::discoverServices() {
    if (auto p = platformPeripheral()) p->discoverServices(std::vector<KQUUID>{serviceUUID_});
}

bool KWCharacteristicClient::discoverNextCharacteristics() {
    if (services_.empty()) return false;
    auto service = services_.front();
    services_.erase(services_.begin());
    if (auto p = platformPeripheral())
        p->discoverCharacteristicsForService(std::vector<KQUUID>{characteristicUUID_}, service);
    return true;
}

bool KWCharacteristicClient::collectServices(const std::shared_ptr<RVPeripheral>& peripheral) {
    for (const auto& service : peripheral->services())
        if (service->UUID() == serviceUUID_) services_.push_back(service);
    return !services_.empty();
}

bool KWCharacteristicClient::findCharacteristic(const std::shared_ptr<RVService>& service) {
    if (service)
        for (const auto& characteristic : service->characteristics())
            if (characteristic->UUID() == characteristicUUID_) {
                characteristic_ = characteristic;
                return true;
            }
    return false;
}
