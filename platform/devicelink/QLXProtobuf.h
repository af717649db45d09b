#pragma once
#include "platform/core/KQUUID.h"
// What travels on a device-link service: the protobuf envelope and the
// context an incoming message carries.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

// Delivery context of one incoming message (or of a send result).
class QLXMessageContext : public KQObject {
    KQ_CLASS(QLXMessageContext, KQObject)

public:
    static std::shared_ptr<QLXMessageContext> init() {
        return std::shared_ptr<QLXMessageContext>(new QLXMessageContext());
    }

    // The identifier the sender gave the message.
    const std::string& identifier() const { return identifier_; }
    void setIdentifier(std::string v) { identifier_ = std::move(v); }
    // What an answer to this message must carry as its peer response identifier.
    const std::string& outgoingResponseIdentifier() const { return outgoingResponseIdentifier_; }
    void setOutgoingResponseIdentifier(std::string v) { outgoingResponseIdentifier_ = std::move(v); }
    // The identifier of our own message that this one answers; empty when none.
    const std::string& incomingResponseIdentifier() const { return incomingResponseIdentifier_; }
    void setIncomingResponseIdentifier(std::string v) { incomingResponseIdentifier_ = std::move(v); }
    // Destination identifier of the sending device.
    const std::string& fromID() const { return fromID_; }
    void setFromID(std::string v) { fromID_ = std::move(v); }
    const std::string& senderIdentifier() const { return fromID_; }
    const std::string& serviceIdentifier() const { return serviceIdentifier_; }
    void setServiceIdentifier(std::string v) { serviceIdentifier_ = std::move(v); }
    bool expectsPeerResponse() const { return expectsPeerResponse_; }
    void setExpectsPeerResponse(bool v) { expectsPeerResponse_ = v; }
    // The service the message arrived on and its own identifier there, for a
    // manual acknowledgement (internal).
    const std::string& _serviceName() const { return serviceName_; }
    const KQUUID& _device() const { return device_; }
    void _setOrigin(std::string serviceName, KQUUID device) {
        serviceName_ = std::move(serviceName);
        device_ = device;
    }

    std::string description() const override;

protected:
    QLXMessageContext() = default;

private:
    std::string identifier_;
    std::string outgoingResponseIdentifier_;
    std::string incomingResponseIdentifier_;
    std::string fromID_;
    std::string serviceIdentifier_;
    bool expectsPeerResponse_ = false;
    std::string serviceName_;
    KQUUID device_;
};

// A typed protobuf message: 16-bit type, response flag and the encoded record.
class QLXProtobuf : public KQObject {
    KQ_CLASS(QLXProtobuf, KQObject)

public:
    static std::shared_ptr<QLXProtobuf> init() { return initWithProtobufData({}, 0, false); }
    static std::shared_ptr<QLXProtobuf> initWithProtobufData(KQData data, uint16_t type, bool isResponse) {
        return std::shared_ptr<QLXProtobuf>(new QLXProtobuf(std::move(data), type, isResponse));
    }

    const KQData& data() const { return data_; }
    void setData(KQData v) { data_ = std::move(v); }
    uint16_t type() const { return type_; }
    void setType(uint16_t v) { type_ = v; }
    bool isResponse() const { return isResponse_; }
    void setIsResponse(bool v) { isResponse_ = v; }
    // Set on received messages only.
    const std::shared_ptr<QLXMessageContext>& context() const { return context_; }
    void setContext(std::shared_ptr<QLXMessageContext> v) { context_ = std::move(v); }

    // "<QLXProtobuf: 0x...> type=%u response=%d length=%zu"
    std::string description() const override;
    bool isEqual(const KQObject& other) const override;
    uint64_t hash() const override;
    std::shared_ptr<KQObject> copy() const override;

protected:
    QLXProtobuf(KQData data, uint16_t type, bool isResponse)
        : data_(std::move(data)), type_(type), isResponse_(isResponse) {}

private:
    KQData data_;
    uint16_t type_;
    bool isResponse_;
    std::shared_ptr<QLXMessageContext> context_;
};
