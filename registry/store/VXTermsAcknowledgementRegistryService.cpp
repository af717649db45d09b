#include "registry/store/VXTermsAcknowledgementRegistryService.h"

#include "platform/core/KQShared.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "registry/store/VXTermsAcknowledgementRegistryProxy.h"

std::shared_ptr<VXTermsAcknowledgementRegistryService> VXTermsAcknowledgementRegistryService::sharedInstance() {
    return KQShared<VXTermsAcknowledgementRegistryService>::get([] {
        auto service = std::shared_ptr<VXTermsAcknowledgementRegistryService>(new VXTermsAcknowledgementRegistryService());
        service->server_ = VXQIPCServer::initWithProxyClass(proxyClass(), kq::weakAs<VXQIPCServerDelegate>(service.get()),
                                                            service, service);
        KQLogDefault(vx_daemon_log(), "VXTermsAcknowledgementRegistryService: Listening to %@",
                     std::string(VXTermsAcknowledgementRegistryServiceName));
        return service;
    });
}

const KQClass* VXTermsAcknowledgementRegistryService::proxyClass() { return VXTermsAcknowledgementRegistryProxy::kqClass(); }

void VXTermsAcknowledgementRegistryService::resume() {
    if (server_) server_->resume();
}

std::shared_ptr<VXTermsAcknowledgementRegistryServiceDelegate> VXTermsAcknowledgementRegistryService::delegate() const {
    std::lock_guard lock(mutex_);
    return delegate_.lock();
}

void VXTermsAcknowledgementRegistryService::setDelegate(std::weak_ptr<VXTermsAcknowledgementRegistryServiceDelegate> delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}

void VXTermsAcknowledgementRegistryService::routeEvent(const std::shared_ptr<VXTermsEvent>& event, const KQUUID& pairingID,
                                                       Route then) {
    using Error = VXTermsAcknowledgementRegistryError;
    auto fail = [&then](Error code) { then(VXTermsAcknowledgementRegistry::errorWithEnum(code), KQUUID(), nullptr); };
    std::string name = KQDeviceAnswers::copyAnswer("DeviceName").stringValue();
    std::string serial = KQDeviceAnswers::copyAnswer("SerialNumber").stringValue();
    if (!event || event->displayDeviceName() != name || event->displayDeviceSerialNumber() != serial) {
        fail(Error::WrongDevice);
        return;
    }
    auto owner = delegate();
    if (!owner) {
        fail(Error::ServiceUnavailable);
        return;
    }
    std::weak_ptr<VXTermsAcknowledgementRegistryServiceDelegate> weakOwner = owner;
    owner->termsAcknowledgementServiceGetDeviceMirrorFromDeviceIDBlock(
        pairingID, [weakOwner, then](std::shared_ptr<VXMutableDevice> device, KQDictionary) {
            auto fail = [&then](Error code) { then(VXTermsAcknowledgementRegistry::errorWithEnum(code), KQUUID(), nullptr); };
            KQValue bluetoothID = device ? device->valueForProperty(VXDevicePropertyBluetoothIdentifier) : KQValue();
            if (!device || !device->isActive() || !bluetoothID.isUUID()) {
                fail(Error::NoActiveWatch);
                return;
            }
            auto owner = weakOwner.lock();
            auto relay = owner ? owner->termsAcknowledgementServiceGetRemoteObject() : nullptr;
            if (!relay || !relay->isQLXConnected()) {
                fail(Error::WatchNotConnected);
                return;
            }
            then(nullptr, bluetoothID.uuidValue(), relay);
        });
}

void VXTermsAcknowledgementRegistryService::addForDeviceIDWithCompletion(std::shared_ptr<VXTermsEvent> event, KQUUID pairingID,
                                                                         std::function<void(KQErrorRef)> completion) {
    auto done = [completion = std::move(completion)](KQErrorRef error) {
        if (completion) completion(std::move(error));
    };
    routeEvent(event, pairingID, [event, done](KQErrorRef error, const KQUUID& bluetoothID, const auto& relay) {
        if (error) {
            done(error);
            return;
        }
        relay->addTermsEventToQLXBTUUIDWithResponseBlock(event, bluetoothID, done);
    });
}

void VXTermsAcknowledgementRegistryService::checkForAcknowledgementForDeviceIDWithCompletion(
    std::shared_ptr<VXTermsEvent> event, KQUUID pairingID, std::function<void(bool, KQErrorRef)> completion) {
    auto done = [completion = std::move(completion)](bool accepted, KQErrorRef error) {
        if (completion) completion(accepted, std::move(error));
    };
    routeEvent(event, pairingID, [event, done](KQErrorRef error, const KQUUID& bluetoothID, const auto& relay) {
        if (error) {
            done(false, error);
            return;
        }
        relay->checkTermsEventToQLXBTUUIDWithResponseBlock(event, bluetoothID, done);
    });
}
