#include "registry/devicelink/VXRemoteObjectClassC.h"

#include <algorithm>

#include "platform/archive/KQBoxedValue.h"
#include "platform/core/KQDate.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQNumber.h"
#include "platform/kits/registry/VXTermsEvent.h"
#include "registry/devicelink/VXRemoteObjectServiceSupport.h"
#include "registry/devicelink/wire/VXPBMessages.h"

namespace {

constexpr uint16_t kPropertiesChangedType = 2, kPropertyType = 4, kAddTermsType = 7, kCheckTermsType = 8;
constexpr double kTermsTimeout = 10, kTermsResponseTimeout = 30, kTermsAnswerTimeout = 20;

// The whole record crosses: the watch records, or confirms, the very document, its type and date.
std::shared_ptr<VXPBTermsEvent> termsEventToProtobuf(const std::shared_ptr<VXTermsEvent>& event) {
    auto record = VXPBTermsEvent::init();
    if (!event) return record;
    KQData device(16);
    event->deviceID().getUUIDBytes(device.data());
    record->setDeviceID(device);
    record->setDocumentationID(event->documentationID());
    record->setTermsText(KQData(event->termsText().begin(), event->termsText().end()));
    record->setEventType(static_cast<int32_t>(event->eventType()));
    if (event->eventDate() != 0) record->setEventDate(event->eventDate() - kKQTimeIntervalSince1970);
    record->setPresentationReason(event->presentationReason());
    record->setDisplayDeviceName(event->displayDeviceName());
    record->setDisplayDeviceSerialNumber(event->displayDeviceSerialNumber());
    record->setLoggingProcessName(event->loggingProcessName());
    return record;
}

std::shared_ptr<VXTermsEvent> termsEventWithProtobuf(const VXPBTermsEvent& record) {
    const auto device = record.deviceID();
    auto event = device && device->size() == 16 ? VXTermsEvent::initWithDeviceID(KQUUID::fromBytes(device->data()))
                                                : VXTermsEvent::init();
    event->setDocumentationID(record.documentationID().value_or(""));
    if (const auto text = record.termsText()) event->setTermsText(std::string(text->begin(), text->end()));
    event->setEventType(record.eventType());
    if (record.hasEventDate()) event->setEventDate(record.eventDate() + kKQTimeIntervalSince1970);
    event->setPresentationReason(record.presentationReason().value_or(""));
    event->setDisplayDeviceName(record.displayDeviceName().value_or(""));
    event->setDisplayDeviceSerialNumber(record.displayDeviceSerialNumber().value_or(""));
    event->_setLoggingProcessName(record.loggingProcessName().value_or(""));
    return event;
}

std::shared_ptr<VXPBKQError> errorRecord(const KQErrorRef& error) {
    if (!error) return nullptr;
    auto record = VXPBKQError::init();
    record->setDomain(error->domain());
    record->setCode(error->code());
    return record;
}

KQErrorRef errorOfRecord(const VXPBKQError& record) {
    return KQError::make(record.domain().value_or(""), record.code());
}

KQErrorRef noResponseError() { return KQError::make(kVXRemoteObjectNoResponseErrorDomain, 0); }

std::shared_ptr<VXPBNumber> packNumber(const KQValue& value) {
    const std::string code = KQNumber::typeCodeOfValue(value);
    const KQValue n = KQNumber::numberOfValue(value);
    auto number = VXPBNumber::init();
    if (code == "i") {
        number->setInt32Value(static_cast<int32_t>(n.integerValue()));
    } else if (code == "I") {
        number->setInt32Value(static_cast<int32_t>(static_cast<uint32_t>(n.unsignedValue())));
        number->setIsUnsigned(true);
    } else if (code == "q") {
        number->setInt64Value(n.integerValue());
    } else if (code == "Q") {
        number->setInt64Value(static_cast<int64_t>(n.unsignedValue()));
        number->setIsUnsigned(true);
    } else if (code == "s" || code == "S") {
        number->setInt32Value(code == "s" ? static_cast<int16_t>(n.integerValue())
                                          : static_cast<int32_t>(static_cast<uint16_t>(n.unsignedValue())));
        number->setIsShortOrChar(true);
        if (code == "S") number->setIsUnsigned(true);
    } else if (code == "c" || code == "C") {
        number->setInt32Value(code == "c" ? static_cast<int8_t>(n.integerValue())
                                          : static_cast<int32_t>(static_cast<uint8_t>(n.unsignedValue())));
        number->setIsShortOrChar(false);
        if (code == "C") number->setIsUnsigned(true);
    } else if (code == "B") {
        number->setBoolValue(n.boolValue());
    } else if (code == "f") {
        number->setFloatValue(static_cast<float>(n.doubleValue()));
    } else if (code == "d") {
        number->setDoubleValue(n.doubleValue());
    }
    return number;
}

KQValue unpackNumber(const VXPBNumber& number) {
    const bool isUnsigned = number.isUnsigned();
    if (number.hasInt32Value()) {
        const int32_t v = number.int32Value();
        if (number.hasIsShortOrChar()) {
            if (number.isShortOrChar()) {
                return isUnsigned ? KQValue(KQNumber::numberWithUnsignedShort(static_cast<uint16_t>(v)))
                                  : KQValue(KQNumber::numberWithShort(static_cast<int16_t>(v)));
            }
            return isUnsigned ? KQValue(KQNumber::numberWithUnsignedChar(static_cast<uint8_t>(v)))
                              : KQValue(KQNumber::numberWithChar(static_cast<int8_t>(v)));
        }
        return isUnsigned ? KQValue(KQNumber::numberWithUnsignedInt(static_cast<uint32_t>(v)))
                          : KQValue(KQNumber::numberWithInt(v));
    }
    if (number.hasInt64Value())
        return isUnsigned ? KQValue(static_cast<uint64_t>(number.int64Value())) : KQValue(number.int64Value());
    if (number.hasFloatValue()) return KQValue(KQNumber::numberWithFloat(number.floatValue()));
    if (number.hasDoubleValue()) return KQValue(number.doubleValue());
    if (number.hasBoolValue()) return KQValue(number.boolValue());
    return {};
}

// Packs each member; members that pack to none are left out.
template <class Collection>
void packMembers(VXPBPropertyValue& into, const Collection& members) {
    for (const KQValue& member : members)
        if (auto packed = VXRemoteObjectClassC::_packPropertyValue(member)) into.addArrayValues(std::move(packed));
}

}  // namespace

// ---- packing

KQDate VXRemoteObjectClassC::_getSunriseDate() {
    return KQDate::dateWithTimeIntervalSinceReferenceDate(431222400.0);  // 2014-09-01 00:00 UTC
}

std::shared_ptr<VXPBPropertiesChanged> VXRemoteObjectClassC::packPropertiesThisIsAllOfThem(const KQDictionary& properties,
                                                                                           bool thisIsAllOfThem) {
    if (properties.empty() && !thisIsAllOfThem) return nullptr;
    auto record = VXPBPropertiesChanged::init();
    record->setThisIsAllOfThem(thisIsAllOfThem);
    // Stamped whatever the clock says; the receiving side does not read it.
    record->setBornOn(VXRemoteObjectNow());
    std::vector<std::shared_ptr<VXPBProperty>> packed;
    for (const auto& [name, value] : properties) packed.push_back(_packPropertyWithValue(name, value));
    record->setProperties(std::move(packed));
    return record;
}

std::shared_ptr<VXPBProperty> VXRemoteObjectClassC::_packPropertyWithValue(const KQValue& name, const KQValue& value) {
    auto property = VXPBProperty::init();
    property->setName(name.stringValue());
    property->setValue(_packPropertyValue(value));
    return property;
}

std::shared_ptr<VXPBPropertyValue> VXRemoteObjectClassC::_packPropertyValue(const KQValue& value) {
    if (value.isNil() || value.isNull()) return nullptr;
    if (!KQNumber::typeCodeOfValue(value).empty()) {
        auto packed = VXPBPropertyValue::init();
        packed->setNumberValue(packNumber(value));
        return packed;
    }
    if (auto boxed = value.objectAs<KQBoxedValue>()) {
        auto packed = VXPBPropertyValue::init();
        if (auto size = boxed->sizeValue()) {
            auto wire = VXPBSize::init();
            wire->setWidth(static_cast<float>(size->first));
            wire->setHeight(static_cast<float>(size->second));
            packed->setSizeValue(std::move(wire));
        }
        return packed;
    }
    auto packed = VXPBPropertyValue::init();
    switch (value.kind()) {
        case KQValueKind::String: packed->setStringValue(value.stringValue()); return packed;
        case KQValueKind::UUID: {
            const KQUUID uuid = value.uuidValue();
            const auto& bytes = uuid.bytes();
            packed->setUUIDValue(KQData(bytes.begin(), bytes.end()));
            return packed;
        }
        case KQValueKind::Data: packed->setDataValue(value.dataValue()); return packed;
        case KQValueKind::Array: packMembers(*packed, value.arrayValue()); return packed;
        case KQValueKind::Set:
            packMembers(*packed, value.setValue());
            packed->setIsSet(true);
            return packed;
        case KQValueKind::Dictionary:
            for (const auto& [key, object] : value.dictionaryValue()) {
                auto packedKey = _packPropertyValue(key);
                auto packedObject = _packPropertyValue(object);
                if (!packedKey || !packedObject) continue;
                packedObject->setDictionaryKey(std::move(packedKey));
                packed->addArrayValues(std::move(packedObject));
            }
            return packed;
        default: return nullptr;
    }
}

KQDictionary VXRemoteObjectClassC::_unpackProperties(const std::vector<std::shared_ptr<VXPBProperty>>& properties) {
    KQDictionary result;
    for (const auto& property : properties) {
        std::string name;
        KQValue value = _unpackPropertyName(property, &name);
        if (property && property->hasName()) result.set(name, std::move(value));  // nil removes
    }
    return result;
}

KQValue VXRemoteObjectClassC::_unpackPropertyName(const std::shared_ptr<VXPBProperty>& property, std::string* name) {
    if (!property) return {};
    if (name) *name = property->name().value_or("");
    return _unpackPropertyValue(property->value());
}

KQValue VXRemoteObjectClassC::_unpackPropertyValue(const std::shared_ptr<VXPBPropertyValue>& value) {
    if (!value) return {};
    if (value->hasNumberValue()) return unpackNumber(*value->numberValue());
    if (value->hasSizeValue())
        return KQValue(KQBoxedValue::valueWithSize(value->sizeValue()->width(), value->sizeValue()->height()));
    if (value->hasStringValue()) return KQValue(*value->stringValue());
    if (value->hasUUIDValue()) {
        const KQData& bytes = *value->uUIDValue();
        if (bytes.size() < 16) return {};
        return KQValue(KQUUID::fromBytes(bytes.data()));
    }
    if (value->hasDataValue()) return KQValue(*value->dataValue());
    const auto& elements = value->arrayValues();
    if (elements.empty()) return {};
    if (elements.front()->hasDictionaryKey()) {
        KQDictionary dictionary;
        for (const auto& element : elements) {
            KQValue key = _unpackPropertyValue(element->dictionaryKey());
            if (key.isNil()) continue;
            dictionary.set(key, _unpackPropertyValue(element));
        }
        return dictionary.empty() ? KQValue() : KQValue(dictionary);
    }
    if (value->isSet()) {
        KQSet set;
        for (const auto& element : elements) set.add(_unpackPropertyValue(element));
        return set.empty() ? KQValue() : KQValue(set);
    }
    KQArray array;
    for (const auto& element : elements)
        if (KQValue v = _unpackPropertyValue(element); !v.isNil()) array.add(std::move(v));
    return array.empty() ? KQValue() : KQValue(array);
}

// ---- handlers

void VXRemoteObjectClassC::registerProtobufHandlers() {
    setConnectedProtobufActionForIncomingRequestsOfType(
        VXSelector::make("qlxHandlePropertiesChanged:", &VXRemoteObjectClassC::qlxHandlePropertiesChanged),
        kPropertiesChangedType);
    setConnectedProtobufActionForIncomingResponsesOfType(std::nullopt, kPropertyType);
    setConnectedProtobufActionForIncomingRequestsOfType(
        VXSelector::make("qlxHandlePropertyRequest:", &VXRemoteObjectClassC::qlxHandlePropertyRequest), kPropertyType);
    setConnectedProtobufActionForIncomingResponsesOfType(std::nullopt, kAddTermsType);
    setConnectedProtobufActionForIncomingRequestsOfType(
        VXSelector::make("qlxHandleAddTermsEvent:", &VXRemoteObjectClassC::qlxHandleAddTermsEvent), kAddTermsType);
    setConnectedProtobufActionForIncomingResponsesOfType(std::nullopt, kCheckTermsType);
    setConnectedProtobufActionForIncomingRequestsOfType(
        VXSelector::make("qlxHandleCheckTermsEvent:", &VXRemoteObjectClassC::qlxHandleCheckTermsEvent), kCheckTermsType);
}

void VXRemoteObjectClassC::qlxHandlePropertiesChanged(const VXRemoteObjectMessageRef& message) {
    auto record = VXDecodeRecord<VXPBPropertiesChanged>(message, serviceName());
    if (!record) return;
    KQDictionary properties = _unpackProperties(record->properties());
    auto weakDelegate = serviceDelegate_;
    auto service = self();
    const bool isAll = record->thisIsAllOfThem();
    clientQueue()->async([weakDelegate, service, properties, isAll, message] {
        if (auto delegate = weakDelegate.lock())
            delegate->remoteObjectReceivedPropertyChanges(service, properties, isAll, message->qlxBTUUID());
    });
}

void VXRemoteObjectClassC::qlxHandlePropertyRequest(const VXRemoteObjectMessageRef& message) {
    if (!VXDecodeRecord<VXPBPropertyRequest>(message, serviceName())) return;
    auto weakDelegate = serviceDelegate_;
    auto service = self();
    clientQueue()->async([weakDelegate, service, message] {
        if (auto delegate = weakDelegate.lock())
            delegate->remoteObjectReceivedPropertyRequest(service, message, message->qlxBTUUID());
    });
}

template <class Request, class Deliver>
void VXRemoteObjectClassC::_deliverTermsRequest(const VXRemoteObjectMessageRef& message, Deliver deliver) {
    auto request = VXDecodeRecord<Request>(message, serviceName());
    if (!request || !request->hasEvent()) return;
    auto event = termsEventWithProtobuf(*request->event());
    auto weakDelegate = serviceDelegate_;
    std::weak_ptr<VXRemoteObjectClassC> weakService = self();
    clientQueue()->async([weakDelegate, weakService, event, message, deliver] {
        auto delegate = weakDelegate.lock();
        auto service = weakService.lock();
        if (delegate && service) deliver(*delegate, service, event, message);
    });
}

namespace {
// The answer to one of the watch's terms requests, once the delegate has decided.
template <class Response>
void sendTermsResponse(const std::weak_ptr<VXRemoteObjectClassC>& weakService, const VXRemoteObjectMessageRef& request,
                       uint16_t type, const Response& response, const char* what) {
    auto service = weakService.lock();
    if (!service) return;
    service->sendResponseTypeWithRequestWithTimeoutWithDescriptionOnlyOneForPriorityDidSend(
        response, type, request, kTermsAnswerTimeout, KQFormat("%@ response: (%@)", what, response.description()),
        std::nullopt, kVXRemoteObjectDefaultPriority, nullptr);
}
}  // namespace

void VXRemoteObjectClassC::qlxHandleAddTermsEvent(const VXRemoteObjectMessageRef& message) {
    _deliverTermsRequest<VXPBAddTermsEventRequest>(
        message, [](VXRemoteObjectClassCDelegate& delegate, const std::shared_ptr<VXRemoteObjectClassC>& service,
                    const std::shared_ptr<VXTermsEvent>& event, const VXRemoteObjectMessageRef& message) {
            std::weak_ptr<VXRemoteObjectClassC> weakService = service;
            delegate.remoteObjectReceivedAddTermsEvent(service, event, message->qlxBTUUID(),
                                                       [weakService, message](const KQErrorRef& error) {
                auto response = VXPBAddTermsEventResponse::init();
                response->setError(errorRecord(error));
                sendTermsResponse(weakService, message, kAddTermsType, *response, "addTermsEvent");
            });
        });
}

void VXRemoteObjectClassC::qlxHandleCheckTermsEvent(const VXRemoteObjectMessageRef& message) {
    _deliverTermsRequest<VXPBCheckTermsEventRequest>(
        message, [](VXRemoteObjectClassCDelegate& delegate, const std::shared_ptr<VXRemoteObjectClassC>& service,
                    const std::shared_ptr<VXTermsEvent>& event, const VXRemoteObjectMessageRef& message) {
            std::weak_ptr<VXRemoteObjectClassC> weakService = service;
            delegate.remoteObjectReceivedCheckTermsEvent(service, event, message->qlxBTUUID(),
                                                         [weakService, message](bool acknowledged, const KQErrorRef& error) {
                auto response = VXPBCheckTermsEventResponse::init();
                response->setAcknowledged(acknowledged);
                response->setError(errorRecord(error));
                sendTermsResponse(weakService, message, kCheckTermsType, *response, "checkTermsEvent");
            });
        });
}

// ---- sends

void VXRemoteObjectClassC::sendPropertyChangesIsAllPropertiesToQLXBTUUIDWithSentBlock(const KQDictionary& changes,
                                                                                      bool isAll, const KQUUID& uuid,
                                                                                      SentBlock sent) {
    auto record = packPropertiesThisIsAllOfThem(changes, isAll);
    if (!record) {
        if (sent) clientQueue()->async([sent] { sent(true); });
        return;
    }
    sendRequestTypeWithTimeoutWithResponseTimeoutWithDescriptionOnlyOneForPriorityToQLXBTUUIDDidSendAndResponse(
        *record, kPropertiesChangedType, std::nullopt, std::nullopt, std::string("Property Update"), std::nullopt,
        kVXRemoteObjectDefaultPriority, uuid,
        [sent](const KQErrorRef& error) {
            if (sent) sent(error == nullptr);
        },
        nullptr);
}

void VXRemoteObjectClassC::sendPropertyRequestWithTimeoutToQLXBTUUIDWithResponseBlock(std::optional<double> timeout,
                                                                                      const KQUUID& uuid,
                                                                                      PropertiesBlock response) {
    auto request = VXPBPropertyRequest::init();
    auto once = std::make_shared<VXRemoteObjectOnce>();
    std::weak_ptr<VXRemoteObjectClassC> weakService = self();
    sendRequestTypeWithTimeoutWithResponseTimeoutWithDescriptionOnlyOneForPriorityToQLXBTUUIDDidSendAndResponse(
        *request, kPropertyType, timeout, timeout, std::string("Property request"), std::nullopt,
        kVXRemoteObjectDefaultPriority, uuid,
        [once, response](const KQErrorRef& error) {
            if (!error) return;
            once->sendFailed = true;
            if (response) response(std::nullopt);
        },
        [once, response, weakService](const VXRemoteObjectMessageRef& answer) {
            if (once->sendFailed || !response) return;
            auto service = weakService.lock();
            std::shared_ptr<VXPBPropertyResponse> record;
            if (answer && service) record = VXDecodeRecord<VXPBPropertyResponse>(answer, service->serviceName());
            if (!record) {
                response(std::nullopt);
                return;
            }
            response(_unpackProperties(record->properties()));
        });
}

void VXRemoteObjectClassC::sendPropertyResponseWithTimeout(std::optional<double> timeout, const KQDictionary& properties,
                                                           const VXRemoteObjectMessageRef& requestIdentifier,
                                                           SentBlock sent) {
    auto packed = packPropertiesThisIsAllOfThem(properties, true);
    auto response = VXPBPropertyResponse::init();
    response->setProperties(packed->properties());
    sendResponseTypeWithRequestWithTimeoutWithDescriptionOnlyOneForPriorityDidSend(
        *response, kPropertyType, requestIdentifier, timeout, std::string("property response"), std::nullopt,
        kVXRemoteObjectDefaultPriority, [sent](const KQErrorRef& error) {
            if (sent) sent(error == nullptr);
        });
}

namespace {
// Sends a terms request; `failed` gets a failed send, `answered` the decoded answer or none when the
// watch did not answer (or answered with bytes that do not decode). Only one of them runs, once.
template <class Response>
void sendTermsRequest(VXRemoteObject& service, const WPCodable& request, uint16_t type, const char* description,
                      const KQUUID& uuid, std::function<void(const KQErrorRef&)> failed,
                      std::function<void(const std::shared_ptr<Response>&)> answered) {
    auto once = std::make_shared<VXRemoteObjectOnce>();
    const std::string name = service.serviceName();
    service.sendRequestTypeWithTimeoutWithResponseTimeoutWithDescriptionOnlyOneForPriorityToQLXBTUUIDDidSendAndResponse(
        request, type, kTermsTimeout, kTermsResponseTimeout, std::string(description), std::nullopt,
        kVXRemoteObjectDefaultPriority, uuid,
        [once, failed](const KQErrorRef& error) {
            if (!error) return;
            once->sendFailed = true;
            failed(error);
        },
        [once, answered, name](const VXRemoteObjectMessageRef& answer) {
            if (once->sendFailed) return;
            answered(answer ? VXDecodeRecord<Response>(answer, name) : nullptr);
        });
}
}  // namespace

void VXRemoteObjectClassC::addTermsEventToQLXBTUUIDWithResponseBlock(const std::shared_ptr<VXTermsEvent>& event,
                                                                     const KQUUID& uuid,
                                                                     std::function<void(KQErrorRef)> response) {
    if (!response) response = [](KQErrorRef) {};
    auto request = VXPBAddTermsEventRequest::init();
    request->setEvent(termsEventToProtobuf(event));
    sendTermsRequest<VXPBAddTermsEventResponse>(
        *this, *request, kAddTermsType, "addTermsEvent", uuid, [response](const KQErrorRef& e) { response(e); },
        [response](const std::shared_ptr<VXPBAddTermsEventResponse>& record) {
            if (!record) return response(noResponseError());
            response(record->hasError() ? errorOfRecord(*record->error()) : nullptr);
        });
}

void VXRemoteObjectClassC::checkTermsEventToQLXBTUUIDWithResponseBlock(const std::shared_ptr<VXTermsEvent>& event,
                                                                       const KQUUID& uuid,
                                                                       std::function<void(bool, KQErrorRef)> response) {
    if (!response) response = [](bool, KQErrorRef) {};
    auto request = VXPBCheckTermsEventRequest::init();
    request->setEvent(termsEventToProtobuf(event));
    sendTermsRequest<VXPBCheckTermsEventResponse>(
        *this, *request, kCheckTermsType, "checkTermsEvent", uuid,
        [response](const KQErrorRef& e) { response(false, e); },
        [response](const std::shared_ptr<VXPBCheckTermsEventResponse>& record) {
            if (!record) return response(false, noResponseError());
            if (record->hasError()) return response(false, errorOfRecord(*record->error()));
            response(record->acknowledged(), nullptr);
        });
}
