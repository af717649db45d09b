#pragma once
// One change of a companion-sync session, and the serializer that turns
// changes into bytes and back.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/kits/companionsync/ZWDefines.h"

class ZWChange {
public:
    virtual ~ZWChange() = default;
    virtual std::string objectIdentifier() const = 0;
    virtual std::string sequencer() const { return {}; }
    virtual int32_t changeType() const = 0;  // ZWChangeType
};
using ZWChangeRef = std::shared_ptr<ZWChange>;

// A change as plain values; what the watch-side peer and tests use.
class ZWPlainChange : public ZWChange {
public:
    ZWPlainChange(std::string identifier, int32_t type, KQData bytes = {}, std::string sequencer = {})
        : identifier_(std::move(identifier)), sequencer_(std::move(sequencer)), type_(type), bytes_(std::move(bytes)) {}
    std::string objectIdentifier() const override { return identifier_; }
    std::string sequencer() const override { return sequencer_; }
    int32_t changeType() const override { return type_; }
    const KQData& bytes() const { return bytes_; }

private:
    std::string identifier_;
    std::string sequencer_;
    int32_t type_;
    KQData bytes_;
};

// A deletion: only the identifier of the object it removes.
class ZWDeletedObject : public ZWChange {
public:
    explicit ZWDeletedObject(std::string identifier) : identifier_(std::move(identifier)) {}
    std::string objectIdentifier() const override { return identifier_; }
    int32_t changeType() const override { return ZWChangeTypeDelete; }

private:
    std::string identifier_;
};

class ZWChangeSerializer {
public:
    virtual ~ZWChangeSerializer() = default;
    virtual KQData dataFromChange(const ZWChangeRef& change) = 0;
    // None when the bytes make no change; the session then skips them.
    virtual ZWChangeRef changeFromDataOfType(const KQData& data, int32_t changeType) = 0;
    // Sessions with a peer of an older protocol version use this pair.
    virtual KQData encodeZWChangeForBackwardCompatibilityProtocolVersion(const ZWChangeRef& change,
                                                                          uint32_t protocolVersion) {
        (void)protocolVersion;
        return dataFromChange(change);
    }
    virtual ZWChangeRef decodeChangeDataFromProtocolVersionOfType(const KQData& data, uint32_t protocolVersion,
                                                                   int32_t changeType) {
        (void)protocolVersion;
        return changeFromDataOfType(data, changeType);
    }
};
using ZWChangeSerializerRef = std::shared_ptr<ZWChangeSerializer>;
