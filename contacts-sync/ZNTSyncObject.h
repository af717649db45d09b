#pragma once

// Outgoing contacts changes: each turns itself into one numbered envelope
// for the watch when the sending session asks for its bytes.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/kits/companionsync/ZWChange.h"
#include "platform/stores/contacts/PCContact.h"

class ZNTContactsReality;

// Options keys of createProtobufWithOptions.
inline constexpr const char ZNTSyncOptionEncoding[] = "encoding";
inline constexpr const char ZNTSyncOptionRemote[] = "remote";
inline constexpr const char ZNTEncodingVCard[] = "vCard";
inline constexpr const char ZNTEncodingFast[] = "fast";
inline constexpr const char ZNTEncodingPbuf[] = "pbuf";

class ZNTSerializable {
public:
    virtual ~ZNTSerializable() = default;
    // The encoded envelope, or none when the object cannot be encoded.
    virtual std::optional<KQData> createProtobufWithOptions(const KQDictionary& options) = 0;
};

class ZNTDiffableObject : public ZWChange, public ZNTSerializable {
public:
    // True when both describe the same state.
    virtual bool matches(const ZNTDiffableObject& other) const = 0;
    virtual void setChangeType(int64_t changeType) = 0;
};
using ZNTDiffableObjectRef = std::shared_ptr<ZNTDiffableObject>;

class ZNTSyncObject : public KQObject, public ZNTDiffableObject {
    KQ_CLASS(ZNTSyncObject, KQObject)

public:
    std::optional<KQData> createProtobufWithOptions(const KQDictionary& options) override;
    bool matches(const ZNTDiffableObject& other) const override;
    std::string objectIdentifier() const override { return {}; }
    std::string sequencer() const override { return {}; }
    int32_t changeType() const override { return static_cast<int32_t>(changeType_); }
    void setChangeType(int64_t changeType) override { changeType_ = changeType; }

    // The process's next packet number: the first has bit 31 set over random
    // lower bits, the next ones count up modulo 2^31.
    static uint32_t sequenceNumber();
    // Hands the last number out again.
    static void oops();
    // Numbers handed out and not given back so far; a sender compares it around an
    // offer to see whether the refused change took a number.
    static uint64_t numbersHandedOut();

protected:
    ZNTSyncObject() = default;
    // Takes the envelope's packet number and sets its send time; the number is returned for the log.
    static uint32_t stampEnvelope(class ZNTPBSyncObject& envelope);
    // Stamps the envelope, logs its number and answers its bytes.
    static KQData finishEnvelope(class ZNTPBSyncObject& envelope);

private:
    int64_t changeType_ = 0;
};

namespace kq::detail {
// Tests: the counter back to "nothing handed out", and the source of the first number.
void resetPacketCounter();
void setPacketCounterRandomSource(uint32_t (*source)());
}  // namespace kq::detail

class ZNTContactsPortableKey : public KQObject {
    KQ_CLASS(ZNTContactsPortableKey, KQObject)

public:
    static std::shared_ptr<ZNTContactsPortableKey> initWithGuid(std::optional<std::string> guid);

    // The stored text, or a new "FAKE-<uuid>" on every call when it is none or empty.
    std::string guid() const;
    void setGuid(std::optional<std::string> guid) { guid_ = std::move(guid); }
    // Keys without a guid are never equal, not even to themselves.
    bool isEqualPortableKey(const ZNTContactsPortableKey& other) const;
    bool isEqual(const KQObject& other) const override;
    uint64_t hash() const override;
    std::string description() const override;

protected:
    ZNTContactsPortableKey() = default;

private:
    static std::string _fakeUuidIfNeeded(const std::optional<std::string>& guid);
    std::optional<std::string> guid_;
};
using ZNTContactsPortableKeyRef = std::shared_ptr<ZNTContactsPortableKey>;

class ZNTContactsSyncObject : public ZNTSyncObject {
    KQ_CLASS(ZNTContactsSyncObject, ZNTSyncObject)

public:
    // `person` needs its identifier and modification date; `reality` is unused.
    static std::shared_ptr<ZNTContactsSyncObject> initWithRealityKeyPersonIsMe(const ZNTContactsReality* reality,
                                                                               ZNTContactsPortableKeyRef key,
                                                                               const PCContact& person, bool isMe);
    static void clearMeCardSet();

    std::string objectIdentifier() const override { return portableKey_->guid(); }
    // Fetches the record again on a store handle of its own.
    std::optional<KQData> createProtobufWithOptions(const KQDictionary& options) override;
    std::string description() const override { return portableKey_->guid(); }

    const ZNTContactsPortableKeyRef& portableKey() const { return portableKey_; }
    uint64_t hashVal() const { return hashVal_; }
    void setHashVal(uint64_t value) { hashVal_ = value; }

    // The keys a fetch for the encoding reads.
    static std::vector<std::string> keysToFetchForEncoding(const std::string& encoding);

protected:
    ZNTContactsSyncObject() = default;

private:
    ZNTContactsPortableKeyRef portableKey_;
    uint64_t hashVal_ = 0;
};
using ZNTContactsSyncObjectRef = std::shared_ptr<ZNTContactsSyncObject>;
