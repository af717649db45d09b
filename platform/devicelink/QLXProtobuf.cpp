/*
 * Prints the message context and prints, compares, hashes and copies the protobuf envelope.
 */
#include "platform/devicelink/QLXProtobuf.h"

#include "platform/core/KQFormat.h"

KQ_REGISTER_CLASS(QLXMessageContext)
KQ_REGISTER_CLASS(QLXProtobuf)

std::string QLXMessageContext::description() const {
    return KQFormat("%@ identifier=%@ outgoingResponseIdentifier=%@ incomingResponseIdentifier=%@ fromID=%@",
                    KQObject::description(), identifier_, outgoingResponseIdentifier_, incomingResponseIdentifier_,
                    fromID_);
}

std::string QLXProtobuf::description() const {
    return KQFormat("%@ type=%u response=%d length=%zu", KQObject::description(), static_cast<unsigned>(type_),
                    isResponse_ ? 1 : 0, data_.size());
}

// The context is left out, so the same message received twice compares equal; hash must use the
// same three fields.
bool QLXProtobuf::isEqual(const KQObject& other) const {
    auto* o = kq::as<const QLXProtobuf>(&other);
    return o && o->type_ == type_ && o->isResponse_ == isResponse_ && o->data_ == data_;
}

uint64_t QLXProtobuf::hash() const {
    // The response flag sits just above the 16-bit type: type 5 contributes 5 as a request and
    // 0x10005 as a response.
    uint64_t h = 1469598103934665603ull ^ type_ ^ (isResponse_ ? 0x10000u : 0u);
    for (uint8_t b : data_) h = (h ^ b) * 1099511628211ull;
    return h;
}

std::shared_ptr<KQObject> QLXProtobuf::copy() const {
    auto c = initWithProtobufData(data_, type_, isResponse_);
    // The copy shares the context object with the original.
    c->context_ = context_;
    return c;
}
