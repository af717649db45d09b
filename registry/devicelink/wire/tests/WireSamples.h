#pragma once

// One fully filled record of every wire class, with the tags and dictionary
// keys its encoding must show. Shared by the record and fuzz tests.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "registry/devicelink/wire/VXPBMessages.h"

namespace wiretest {

using Bytes = std::vector<uint8_t>;

inline KQData data(std::initializer_list<uint8_t> bytes) { return KQData(bytes); }

inline Bytes bytesOf(const WPCodable& record) {
    KQData encoded = record.data();
    return Bytes(encoded.begin(), encoded.end());
}

struct WireSample {
    std::string name;
    std::function<std::shared_ptr<WPCodable>()> makeEmpty;
    std::function<std::shared_ptr<WPCodable>()> makeFull;
    Bytes tags;                     // the tag byte of each field of the full record, in order
    std::vector<std::string> keys;  // its dictionary keys, sorted
};

inline std::shared_ptr<VXPBTermsEvent> termsEvent(const std::string& documentationID) {
    auto event = VXPBTermsEvent::init();
    event->setDeviceID(data({0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D,
                             0x1E, 0x1F}));
    event->setDocumentationID(documentationID);
    event->setTermsText(KQDataWithString("terms"));
    event->setEventType(4);
    event->setEventDate(800000000.5);
    event->setPresentationReason("Requested by Install Tonight");
    event->setDisplayDeviceName("Phone");
    event->setDisplayDeviceSerialNumber("SN1");
    event->setLoggingProcessName("settings");
    return event;
}

inline std::shared_ptr<VXPBKQError> error(int64_t code, const std::string& domain) {
    auto e = VXPBKQError::init();
    e->setCode(code);
    e->setDomain(domain);
    return e;
}

inline std::shared_ptr<VXPBPropertyValue> stringValue(const std::string& text) {
    auto v = VXPBPropertyValue::init();
    v->setStringValue(text);
    return v;
}

inline std::shared_ptr<VXPBProperty> property(const std::string& name, std::shared_ptr<VXPBPropertyValue> value) {
    auto p = VXPBProperty::init();
    p->setName(name);
    p->setValue(std::move(value));
    return p;
}

inline std::shared_ptr<VXPBNumber> fullNumber() {
    auto n = VXPBNumber::init();
    n->setInt32Value(-56);
    n->setInt64Value(-2);
    n->setIsUnsigned(true);
    n->setIsShortOrChar(false);
    n->setBoolValue(true);
    n->setFloatValue(1.5f);
    n->setDoubleValue(-0.25);
    return n;
}

inline std::shared_ptr<VXPBSize> size(float width, float height) {
    auto s = VXPBSize::init();
    s->setWidth(width);
    s->setHeight(height);
    return s;
}

// A value with every field set, including a dictionary-shaped element list.
inline std::shared_ptr<VXPBPropertyValue> fullValue() {
    auto v = VXPBPropertyValue::init();
    v->setNumberValue(fullNumber());
    v->setSizeValue(size(2.0f, 3.5f));
    v->setStringValue("s");
    v->setUUIDValue(data({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
    v->setDataValue(data({0xDE, 0xAD}));
    auto element = stringValue("value");
    element->setDictionaryKey(stringValue("key"));
    v->addArrayValues(element);
    v->addArrayValues(stringValue("second"));
    v->setIsSet(false);
    v->setDictionaryKey(stringValue("outer"));
    return v;
}

template <class T>
std::function<std::shared_ptr<WPCodable>()> emptyOf() {
    return [] { return T::init(); };
}

inline std::vector<WireSample> wireSamples() {
    std::vector<WireSample> samples;
    auto add = [&](std::string name, auto makeEmpty, std::function<std::shared_ptr<WPCodable>()> full, Bytes tags,
                   std::vector<std::string> keys) {
        samples.push_back({std::move(name), makeEmpty, std::move(full), std::move(tags), std::move(keys)});
    };

    add("VXPBPairingModeRequest", emptyOf<VXPBPairingModeRequest>(), [] {
        auto r = VXPBPairingModeRequest::init();
        r->setPairingMode(4);
        r->setPhonePairingProtocolVersionMax(7);
        r->setWatchPairingProtocolVersion(6);
        r->setPhonePairingProtocolVersionMin(1);
        return r;
    }, {0x08, 0x10, 0x18, 0x20},
        {"pairingMode", "phonePairingProtocolVersionMax", "phonePairingProtocolVersionMin", "watchPairingProtocolVersion"});
    add("VXPBPairingModeResponse", emptyOf<VXPBPairingModeResponse>(), [] {
        auto r = VXPBPairingModeResponse::init();
        r->setSuccess(true);
        return r;
    }, {0x08}, {"success"});
    add("VXPBDeviceWillUnpairRequest", emptyOf<VXPBDeviceWillUnpairRequest>(), [] {
        auto r = VXPBDeviceWillUnpairRequest::init();
        r->setShouldPreserveESim(true);  // set out of order: encoding follows field numbers
        r->setAdvertisedName("Watch 1234");
        r->setShouldObliterate(false);
        r->setPairingFailureCode(-3);
        r->setAbortReason("user cancelled");
        r->setShouldBrick(true);
        return r;
    }, {0x0A, 0x10, 0x18, 0x22, 0x28, 0x30},
        {"abortReason", "advertisedName", "pairingFailureCode", "shouldBrick", "shouldObliterate", "shouldPreserveESim"});
    add("VXPBDeviceWillUnpairResponse", emptyOf<VXPBDeviceWillUnpairResponse>(),
        [] { return VXPBDeviceWillUnpairResponse::init(); }, {}, {});
    add("VXPBPingRequest", emptyOf<VXPBPingRequest>(), [] {
        auto r = VXPBPingRequest::init();
        r->setResponseQLXPriority(300);
        r->setTimeout(120);
        r->setPingType(1);
        r->setPayload(data({1, 2, 3}));
        return r;
    }, {0x08, 0x11, 0x18, 0x22}, {"payload", "pingType", "responseQLXPriority", "timeout"});
    add("VXPBPingResponse", emptyOf<VXPBPingResponse>(), [] {
        auto r = VXPBPingResponse::init();
        r->setResponseDate(789.25);
        r->setPayload(data({9}));
        return r;
    }, {0x09, 0x12}, {"payload", "responseDate"});
    add("VXPBPropertiesChanged", emptyOf<VXPBPropertiesChanged>(), [] {
        auto r = VXPBPropertiesChanged::init();
        r->setThisIsAllOfThem(true);
        r->addProperties(property("a", stringValue("x")));
        r->addProperties(property("b", nullptr));
        r->setBornOn(12.5);
        return r;
    }, {0x08, 0x12, 0x12, 0x19}, {"bornOn", "properties", "thisIsAllOfThem"});
    add("VXPBPropertyRequest", emptyOf<VXPBPropertyRequest>(), [] { return VXPBPropertyRequest::init(); }, {}, {});
    add("VXPBPropertyResponse", emptyOf<VXPBPropertyResponse>(), [] {
        auto r = VXPBPropertyResponse::init();
        r->addProperties(property("full", fullValue()));
        return r;
    }, {0x0A}, {"properties"});
    add("VXPBAddTermsEventRequest", emptyOf<VXPBAddTermsEventRequest>(), [] {
        auto r = VXPBAddTermsEventRequest::init();
        r->setEvent(termsEvent("doc"));
        return r;
    }, {0x0A}, {"event"});
    add("VXPBAddTermsEventResponse", emptyOf<VXPBAddTermsEventResponse>(), [] {
        auto r = VXPBAddTermsEventResponse::init();
        r->setError(error(9, "com.orvane.terms"));
        return r;
    }, {0x0A}, {"error"});
    add("VXPBCheckTermsEventRequest", emptyOf<VXPBCheckTermsEventRequest>(), [] {
        auto r = VXPBCheckTermsEventRequest::init();
        r->setEvent(termsEvent("doc"));
        return r;
    }, {0x0A}, {"event"});
    add("VXPBCheckTermsEventResponse", emptyOf<VXPBCheckTermsEventResponse>(), [] {
        auto r = VXPBCheckTermsEventResponse::init();
        r->setAcknowledged(true);
        r->setError(error(-4, "d"));
        return r;
    }, {0x08, 0x12}, {"acknowledged", "error"});
    add("VXPBWatchMigrationCompletionRequest", emptyOf<VXPBWatchMigrationCompletionRequest>(), [] {
        auto r = VXPBWatchMigrationCompletionRequest::init();
        r->setStatus(1);
        return r;
    }, {0x08}, {"status"});
    add("VXPBMigrationSetKeyRequest", emptyOf<VXPBMigrationSetKeyRequest>(), [] {
        auto r = VXPBMigrationSetKeyRequest::init();
        r->setKey(data({0xAA, 0xBB}));
        r->setRevision(5);
        return r;
    }, {0x0A, 0x10}, {"key", "revision"});
    add("VXPBMigrationSetKeyResponse", emptyOf<VXPBMigrationSetKeyResponse>(), [] {
        auto r = VXPBMigrationSetKeyResponse::init();
        r->setErrorCode(2);
        return r;
    }, {0x08}, {"errorCode"});
    add("VXPBMigrationRequest", emptyOf<VXPBMigrationRequest>(), [] {
        auto r = VXPBMigrationRequest::init();
        r->setShouldCancel(true);
        return r;
    }, {0x08}, {"shouldCancel"});
    add("VXPBMigrationResponse", emptyOf<VXPBMigrationResponse>(), [] {
        auto r = VXPBMigrationResponse::init();
        r->setErrorCode(-1);
        return r;
    }, {0x08}, {"errorCode"});
    add("VXPBMigratedAwayRequest", emptyOf<VXPBMigratedAwayRequest>(), [] {
        auto r = VXPBMigratedAwayRequest::init();
        r->setAdvertisedName("Watch 99");
        return r;
    }, {0x0A}, {"advertisedName"});
    add("VXPBMigrationKeyForKeychain", emptyOf<VXPBMigrationKeyForKeychain>(), [] {
        auto r = VXPBMigrationKeyForKeychain::init();
        r->setKey(data({1, 2, 3, 4}));
        r->setKeyVersion(0x7FFFFFFF);
        return r;
    }, {0x0A, 0x10}, {"key", "keyVersion"});
    add("VXPBBTMigrationCiphertext", emptyOf<VXPBBTMigrationCiphertext>(), [] {
        auto r = VXPBBTMigrationCiphertext::init();
        r->setSalt(data({1, 2, 3, 4, 5, 6, 7, 8}));
        r->setCiphertext(data({0xC0, 0xFF, 0xEE}));
        return r;
    }, {0x0A, 0x12}, {"ciphertext", "salt"});
    add("VXPBBTMigrationOOBRead", emptyOf<VXPBBTMigrationOOBRead>(), [] {
        auto r = VXPBBTMigrationOOBRead::init();
        r->setOobKey(data({0x0B}));
        r->setChallenge(KQData(32, 0x5C));
        r->setErrorCode(3);
        r->setErrorIsFatal(true);
        return r;
    }, {0x0A, 0x12, 0x18, 0x20}, {"challenge", "errorCode", "errorIsFatal", "oobKey"});
    add("VXPBBTMigrationChallengeWrite", emptyOf<VXPBBTMigrationChallengeWrite>(), [] {
        auto r = VXPBBTMigrationChallengeWrite::init();
        r->setChallenge(KQData(32, 0x5C));
        r->setEncryptedPhoneName(data({0x0A, 0x00}));
        return r;
    }, {0x0A, 0x12}, {"challenge", "encryptedPhoneName"});
    add("VXPBSwitchRecord", emptyOf<VXPBSwitchRecord>(), [] {
        auto r = VXPBSwitchRecord::init();
        r->setDeviceIDBytes(data({1, 2}));
        r->setDateTimeInterval(1.5);
        r->setSwitchIndex(7);
        return r;
    }, {0x0A, 0x11, 0x18}, {"dateTimeInterval", "deviceIDBytes", "switchIndex"});
    add("VXPBSwitchRecordCollection", emptyOf<VXPBSwitchRecordCollection>(), [] {
        auto r = VXPBSwitchRecordCollection::init();
        auto first = VXPBSwitchRecord::init();
        first->setSwitchIndex(1);
        auto second = VXPBSwitchRecord::init();
        second->setDeviceIDBytes(data({7}));
        r->addRecords(first);
        r->addRecords(second);
        return r;
    }, {0x0A, 0x0A}, {"records"});
    add("VXPBWatchPairingExtendedMetadata", emptyOf<VXPBWatchPairingExtendedMetadata>(), [] {
        auto r = VXPBWatchPairingExtendedMetadata::init();
        r->setProductType("Wrist67,11");
        r->setChipID(0xB2D6);
        r->setPostFailsafeObliteration(false);
        return r;
    }, {0x0A, 0x10, 0x18}, {"chipID", "postFailsafeObliteration", "productType"});
    add("VXPBKQError", emptyOf<VXPBKQError>(), [] { return error(5, "x"); }, {0x08, 0x12}, {"code", "domain"});

    // Records whose layout is ours to fix.
    add("VXPBProperty", emptyOf<VXPBProperty>(), [] { return property("n", stringValue("v")); }, {0x0A, 0x12},
        {"name", "value"});
    add("VXPBPropertyValue", emptyOf<VXPBPropertyValue>(), [] { return fullValue(); },
        {0x0A, 0x12, 0x1A, 0x22, 0x2A, 0x32, 0x32, 0x38, 0x42},
        {"arrayValues", "dataValue", "dictionaryKey", "isSet", "numberValue", "sizeValue", "stringValue", "uUIDValue"});
    add("VXPBNumber", emptyOf<VXPBNumber>(), [] { return fullNumber(); }, {0x08, 0x10, 0x18, 0x20, 0x28, 0x35, 0x39},
        {"boolValue", "doubleValue", "floatValue", "int32Value", "int64Value", "isShortOrChar", "isUnsigned"});
    add("VXPBSize", emptyOf<VXPBSize>(), [] { return size(1.0f, 2.0f); }, {0x0D, 0x15}, {"height", "width"});
    add("VXPBTermsEvent", emptyOf<VXPBTermsEvent>(), [] { return termsEvent("doc"); },
        {0x0A, 0x12, 0x1A, 0x20, 0x29, 0x32, 0x3A, 0x42, 0x4A},
        {"deviceID", "displayDeviceName", "displayDeviceSerialNumber", "documentationID", "eventDate", "eventType",
         "loggingProcessName", "presentationReason", "termsText"});
    return samples;
}

}  // namespace wiretest
