#pragma once

// The class-C device-link service: device properties both ways and the terms
// events of the terms service (it is that service's relay to the watch).
//
// Properties travel as VXPBProperty records. Numbers keep their width: a
// KQNumber packs by its type code and plain values as 64-bit, bool or double;
// numbers of 32 bits and less (and floats) unpack as KQNumber, the others as
// plain values.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQValue.h"
#include "registry/devicelink/VXRemoteObjectService.h"
#include "registry/devicelink/VXTermsEventRelay.h"

class VXRemoteObjectClassC;
class VXPBProperty;
class VXPBPropertyValue;
class VXPBPropertiesChanged;

class VXRemoteObjectClassCDelegate {
public:
    virtual ~VXRemoteObjectClassCDelegate() = default;
    virtual void remoteObjectReceivedPropertyChanges(const std::shared_ptr<VXRemoteObjectClassC>& service,
                                                     const KQDictionary& properties, bool isAllProperties,
                                                     const std::optional<KQUUID>& fromQLXBTUUID) = 0;
    virtual void remoteObjectReceivedPropertyRequest(const std::shared_ptr<VXRemoteObjectClassC>& service,
                                                     const VXRemoteObjectMessageRef& requestIdentifier,
                                                     const std::optional<KQUUID>& fromQLXBTUUID) = 0;
    virtual void remoteObjectReceivedAddTermsEvent(const std::shared_ptr<VXRemoteObjectClassC>& service,
                                                   const std::shared_ptr<VXTermsEvent>& event,
                                                   const std::optional<KQUUID>& fromQLXBTUUID,
                                                   std::function<void(const KQErrorRef&)> response) = 0;
    virtual void remoteObjectReceivedCheckTermsEvent(const std::shared_ptr<VXRemoteObjectClassC>& service,
                                                     const std::shared_ptr<VXTermsEvent>& event,
                                                     const std::optional<KQUUID>& fromQLXBTUUID,
                                                     std::function<void(bool, const KQErrorRef&)> response) = 0;
};

class VXRemoteObjectClassC : public VXRemoteObjectService<VXRemoteObjectClassCDelegate>, public VXTermsEventRelay {
    KQ_CLASS(VXRemoteObjectClassC, VXRemoteObject)

public:
    using SentBlock = std::function<void(bool sent)>;
    // The watch's properties, or none.
    using PropertiesBlock = std::function<void(const std::optional<KQDictionary>& properties)>;
    static constexpr const char* kServiceName = "com.orvane.private.meltra.bluetoothregistryclassc";

    template <class D>
    static std::shared_ptr<VXRemoteObjectClassC> initWithDelegateAndQueue(const std::shared_ptr<D>& delegate,
                                                                          KQQueueRef queue) {
        return _makeService<VXRemoteObjectClassC>(kServiceName, false, delegate, std::move(queue));
    }

    void registerProtobufHandlers() override;

    void qlxHandlePropertiesChanged(const VXRemoteObjectMessageRef& message);
    void qlxHandlePropertyRequest(const VXRemoteObjectMessageRef& message);
    void qlxHandleAddTermsEvent(const VXRemoteObjectMessageRef& message);
    void qlxHandleCheckTermsEvent(const VXRemoteObjectMessageRef& message);

    void sendPropertyChangesIsAllPropertiesToQLXBTUUIDWithSentBlock(const KQDictionary& changes, bool isAll,
                                                                    const KQUUID& uuid, SentBlock sent);
    void sendPropertyRequestWithTimeoutToQLXBTUUIDWithResponseBlock(std::optional<double> timeout, const KQUUID& uuid,
                                                                    PropertiesBlock response);
    void sendPropertyResponseWithTimeout(std::optional<double> timeout, const KQDictionary& properties,
                                         const VXRemoteObjectMessageRef& requestIdentifier, SentBlock sent);

    // ---- the terms relay
    bool isQLXConnected() override { return VXRemoteObject::isQLXConnected(); }
    void addTermsEventToQLXBTUUIDWithResponseBlock(const std::shared_ptr<VXTermsEvent>& event, const KQUUID& uuid,
                                                   std::function<void(KQErrorRef)> response) override;
    void checkTermsEventToQLXBTUUIDWithResponseBlock(const std::shared_ptr<VXTermsEvent>& event, const KQUUID& uuid,
                                                     std::function<void(bool, KQErrorRef)> response) override;

    // ---- packing (pure; the tables of the property records)
    static std::shared_ptr<VXPBPropertiesChanged> packPropertiesThisIsAllOfThem(const KQDictionary& properties,
                                                                                bool thisIsAllOfThem);
    static std::shared_ptr<VXPBProperty> _packPropertyWithValue(const KQValue& name, const KQValue& value);
    static std::shared_ptr<VXPBPropertyValue> _packPropertyValue(const KQValue& value);
    static KQDictionary _unpackProperties(const std::vector<std::shared_ptr<VXPBProperty>>& properties);
    static KQValue _unpackPropertyValue(const std::shared_ptr<VXPBPropertyValue>& value);
    static KQValue _unpackPropertyName(const std::shared_ptr<VXPBProperty>& property, std::string* name);
    // 1 September 2014, the earliest date a property stamp can carry.
    static KQDate _getSunriseDate();

protected:
    friend class VXRemoteObject;
    VXRemoteObjectClassC(const std::string& name, bool alwaysConnected, KQQueueRef queue,
                         std::weak_ptr<VXRemoteObjectDelegate> delegate)
        : VXRemoteObjectService(name, alwaysConnected, std::move(queue), std::move(delegate)) {}

private:
    std::shared_ptr<VXRemoteObjectClassC> self() {
        return std::static_pointer_cast<VXRemoteObjectClassC>(shared_from_this());
    }
    // Decodes a terms request and hands its event to `deliver` on the client queue; a request that
    // does not decode or carries no event is dropped.
    template <class Request, class Deliver>
    void _deliverTermsRequest(const VXRemoteObjectMessageRef& message, Deliver deliver);

};
