/*
 * Turns a frame into tagged bytes and back, in the protobuf wire layout: a varint tag holding
 * field number and wire type, then the value. encodeFrame writes the fields in a fixed order and
 * leaves out most that hold their default; decodeFrame takes them in whatever order they come,
 * skips fields it doesn't know and gives up at the first error. Metadata goes through the
 * recursive pair encodeValue and decodeValue, where a nested value sits in a length-delimited
 * block of its own. The two directions share no state, just the field numbers below.
 */
#include "platform/devicelink/QLXFrame.h"


#include "platform/core/KQDate.h"
#include "platform/core/KQUUID.h"
#include "platform/proto/WPDataReader.h"
#include "platform/proto/WPDataWriter.h"

namespace kq::detail {
namespace {

// Frame fields.
enum : uint64_t {
    // A tag is the number shifted left by three plus the wire type, so kPayload as
    // length-delimited is 9 * 8 + 2 = 74. Both ends must agree on these numbers: a renumbered
    // field would be skipped or read as another one.
    kKind = 1,
    kService = 2,
    kIdentifier = 3,
    kType = 4,
    kIsResponse = 5,
    kPeerResponseIdentifier = 6,
    kExpectsPeerResponse = 7,
    kPriority = 8,
    kPayload = 9,
    kResourceName = 10,
    kMetadata = 11,
    kSubService = 12,
};

// Value fields: the kind, one scalar, or repeated members / entries.
enum : uint64_t {
    // The wire type of kValueScalar tells how to read it: varint, fixed 64-bit or
    // length-delimited. kEntryKey and kEntryValue can reuse 1 and 2 because they appear just
    // inside the block of a kValueEntry.
    kValueKind = 1,
    kValueScalar = 2,
    kValueMember = 3,
    kValueEntry = 4,
    kEntryKey = 1,
    kEntryValue = 2,
};

// Writes the field for empty bytes too; encodeFrame tests for an empty payload itself.
void writeBytes(WPDataWriter& w, uint64_t field, const KQData& bytes) {
    w.writeTag(field, WPWireType::LengthDelimited);
    w.writeLengthDelimited(bytes.data(), bytes.size());
}

// An empty string is left out, and a default frame reads it back as empty. String values in
// metadata don't use this helper, since decodeValue refuses a String without its scalar.
void writeString(WPDataWriter& w, uint64_t field, const std::string& text) {
    if (text.empty()) return;
    w.writeTag(field, WPWireType::LengthDelimited);
    w.writeLengthDelimited(text);
}

void writeVarintField(WPDataWriter& w, uint64_t field, uint64_t value) {
    w.writeTag(field, WPWireType::Varint);
    w.writeVarint(value);
}

// Declared ahead because encodeValue and writeNested call each other for containers.
bool encodeValue(WPDataWriter& w, const KQValue& value);

// The length goes before the content, so the value is first encoded into a buffer of its own. On
// failure the caller's writer may already hold earlier members, so the false must travel up and
// the whole output be given up.
bool writeNested(WPDataWriter& w, uint64_t field, const KQValue& value) {
    WPDataWriter inner;
    if (!encodeValue(inner, value)) return false;
    w.writeTag(field, WPWireType::LengthDelimited);
    w.writeLengthDelimited(inner.bytes().data(), inner.length());
    return true;
}

bool encodeValue(WPDataWriter& w, const KQValue& value) {
    // The number of the KQValueKind enumerator itself goes on the wire, so reordering that enum
    // would change what the other side reads.
    writeVarintField(w, kValueKind, static_cast<uint64_t>(value.kind()));
    switch (value.kind()) {
        case KQValueKind::Nil:
        case KQValueKind::Null:
            return true;
        case KQValueKind::Bool:
            writeVarintField(w, kValueScalar, value.boolValue() ? 1 : 0);
            return true;
        case KQValueKind::Int:
            // A negative number travels as its two's complement: -1 becomes 2^64 - 1, ten varint
            // bytes, and decodeValue casts it back.
            writeVarintField(w, kValueScalar, static_cast<uint64_t>(value.integerValue()));
            return true;
        case KQValueKind::UInt:
            writeVarintField(w, kValueScalar, value.unsignedValue());
            return true;
        case KQValueKind::Double:
            w.writeTag(kValueScalar, WPWireType::Fixed64);
            w.writeDouble(value.doubleValue());
            return true;
        case KQValueKind::Date:
            w.writeTag(kValueScalar, WPWireType::Fixed64);
            // Has the same form as a Double; the kind written before tells them apart.
            w.writeDouble(value.dateValue().timeIntervalSinceReferenceDate());
            return true;
        case KQValueKind::String:
            // Written even when the text is empty, because decodeValue needs the scalar to be
            // there.
            w.writeTag(kValueScalar, WPWireType::LengthDelimited);
            w.writeLengthDelimited(value.stringValue());
            return true;
        case KQValueKind::Data:
            writeBytes(w, kValueScalar, value.dataValue());
            return true;
        case KQValueKind::UUID: {
            const KQUUID::Bytes b = value.uuidValue().bytes();
            w.writeTag(kValueScalar, WPWireType::LengthDelimited);
            w.writeLengthDelimited(b.data(), b.size());
            return true;
        }
        case KQValueKind::Array:
            for (const auto& member : value.arrayValue())
                if (!writeNested(w, kValueMember, member)) return false;
            return true;
        case KQValueKind::Set:
            for (const auto& member : value.setValue())
                if (!writeNested(w, kValueMember, member)) return false;
            return true;
        case KQValueKind::Dictionary:
            // Keys are encoded as full values, so a dictionary may have keys that are not strings.
            for (const auto& [key, member] : value.dictionaryValue()) {
                WPDataWriter entry;
                if (!writeNested(entry, kEntryKey, key) || !writeNested(entry, kEntryValue, member)) return false;
                w.writeTag(kValueEntry, WPWireType::LengthDelimited);
                w.writeLengthDelimited(entry.bytes().data(), entry.length());
            }
            return true;
        case KQValueKind::Object:
            // One object at any depth fails the whole value: the false passes up through each
            // writeNested until encodeFrame answers nullopt.
            return false;  // objects stay in their process
    }
    return false;
}

std::optional<KQValue> decodeValue(WPDataReader& r);

// Reads one length-delimited nested value at the reader's position.
std::optional<KQValue> readNested(WPDataReader& r) {
    // The mark confines the reader to this value's length, so the loop in decodeValue stops at the
    // end of the block instead of running into the field after it.
    const uint64_t length = r.readVarint();
    WPDataReader::Mark mark;
    if (r.hasError() || !r.placeMark(length, mark)) return std::nullopt;
    auto value = decodeValue(r);
    // Lifts the limit again so the caller's loop can go on with the next field.
    r.recallMark(mark);
    if (r.hasError()) return std::nullopt;
    return value;
}

// Collects the fields first and builds the value by its kind at the end, so the kind need not come
// first. Of a repeated scalar of the same wire type the last one counts. An empty result means
// failure; a decoded Nil is a KQValue that holds nothing.
std::optional<KQValue> decodeValue(WPDataReader& r) {
    std::optional<uint64_t> kind;
    std::optional<uint64_t> varint;
    std::optional<double> real;
    std::optional<KQData> bytes;
    std::vector<KQValue> members;
    std::vector<std::pair<KQValue, KQValue>> entries;
    while (r.hasMoreData()) {
        const uint64_t tag = r.readVarint();
        if (r.hasError()) return std::nullopt;
        // Tag 18, for example, is field 2 (18 >> 3) with wire type 2 (18 & 7): a length-delimited
        // scalar.
        const uint64_t field = tag >> 3;
        const auto wire = static_cast<uint8_t>(tag & 7);
        if (field == kValueKind && wire == 0) {
            kind = r.readVarint();
        } else if (field == kValueScalar && wire == 0) {
            varint = r.readVarint();
        } else if (field == kValueScalar && wire == 1) {
            real = r.readDouble();
        } else if (field == kValueScalar && wire == 2) {
            bytes = r.readLengthDelimited();
        } else if (field == kValueMember && wire == 2) {
            auto member = readNested(r);
            if (!member) return std::nullopt;
            members.push_back(std::move(*member));
        } else if (field == kValueEntry && wire == 2) {
            const uint64_t length = r.readVarint();
            WPDataReader::Mark mark;
            if (r.hasError() || !r.placeMark(length, mark)) return std::nullopt;
            std::optional<KQValue> key, member;
            while (r.hasMoreData()) {
                const uint64_t entryTag = r.readVarint();
                // Stricter than the outer loop: a field in an entry that isn't length-delimited
                // fails the value, while an unknown one that is gets skipped.
                if (r.hasError() || (entryTag & 7) != 2) return std::nullopt;
                if ((entryTag >> 3) == kEntryKey) key = readNested(r);
                else if ((entryTag >> 3) == kEntryValue) member = readNested(r);
                else if (!r.skip(2)) return std::nullopt;
                if (r.hasError()) return std::nullopt;
            }
            r.recallMark(mark);
            // Also catches a half that readNested refused without a reader error, such as a value
            // of unknown kind.
            if (!key || !member) return std::nullopt;
            entries.emplace_back(std::move(*key), std::move(*member));
        } else if (!r.skip(wire)) {
            return std::nullopt;
        }
        if (r.hasError()) return std::nullopt;
    }
    if (!kind) return std::nullopt;
    switch (static_cast<KQValueKind>(*kind)) {
        case KQValueKind::Nil:
            return KQValue();
        case KQValueKind::Null:
            return KQValue::null();
        case KQValueKind::Bool:
            if (!varint) return std::nullopt;
            return KQValue(*varint != 0);
        case KQValueKind::Int:
            if (!varint) return std::nullopt;
            return KQValue(static_cast<int64_t>(*varint));
        case KQValueKind::UInt:
            if (!varint) return std::nullopt;
            return KQValue(*varint);
        case KQValueKind::Double:
            if (!real) return std::nullopt;
            return KQValue(*real);
        case KQValueKind::Date:
            if (!real) return std::nullopt;
            return KQValue(KQDate(*real));
        case KQValueKind::String:
            // Text that isn't valid UTF-8 is refused here, so no such String value comes out of
            // the decoder.
            if (!bytes || !isValidUTF8(bytes->data(), bytes->size())) return std::nullopt;
            return KQValue(std::string(bytes->begin(), bytes->end()));
        case KQValueKind::Data:
            // Missing bytes mean empty data here, unlike for a String.
            return KQValue(bytes ? *bytes : KQData{});
        case KQValueKind::UUID:
            // fromBytes gets a bare pointer without a length, so the size has to be checked first.
            if (!bytes || bytes->size() != 16) return std::nullopt;
            return KQValue(KQUUID::fromBytes(bytes->data()));
        case KQValueKind::Array:
            return KQValue(KQArray(std::move(members)));
        case KQValueKind::Set: {
            KQSet set;
            for (auto& m : members) set.add(std::move(m));
            return KQValue(set);
        }
        case KQValueKind::Dictionary: {
            KQDictionary dict;
            for (auto& [k, v] : entries) dict.set(k, std::move(v));
            return KQValue(dict);
        }
        case KQValueKind::Object:
            return std::nullopt;
    }
    // A kind number that matches no case above ends here as a failure.
    return std::nullopt;
}

}  // namespace

// Kind and type are written even at their defaults. An Ack for service "svc" and identifier "a1"
// takes 13 bytes: 2 for the kind, 5 for the service, 4 for the identifier and 2 for type 0.
std::optional<KQData> encodeFrame(const QLXFrame& frame) {
    WPDataWriter w;
    writeVarintField(w, kKind, static_cast<uint64_t>(frame.kind));
    writeString(w, kService, frame.service);
    writeString(w, kIdentifier, frame.identifier);
    writeVarintField(w, kType, frame.type);
    if (frame.isResponse) writeVarintField(w, kIsResponse, 1);
    writeString(w, kPeerResponseIdentifier, frame.peerResponseIdentifier);
    if (frame.expectsPeerResponse) writeVarintField(w, kExpectsPeerResponse, 1);
    // A negative priority is kept by the same cast as an Int value, at the cost of ten bytes.
    if (frame.priority != 0) writeVarintField(w, kPriority, static_cast<uint64_t>(frame.priority));
    if (!frame.payload.empty()) writeBytes(w, kPayload, frame.payload);
    writeString(w, kResourceName, frame.resourceName);
    if (!frame.metadata.empty() && !writeNested(w, kMetadata, KQValue(frame.metadata))) return std::nullopt;
    writeString(w, kSubService, frame.subService);
    return w.takeBytes();
}

// Absent fields keep the defaults of QLXFrame, and of a repeated field the last one counts. Empty
// input fails, because the kind is required.
std::optional<QLXFrame> decodeFrame(const KQData& bytes) {
    WPDataReader r(bytes);
    QLXFrame frame;
    bool haveKind = false;
    while (r.hasMoreData()) {
        const uint64_t tag = r.readVarint();
        if (r.hasError()) return std::nullopt;
        const uint64_t field = tag >> 3;
        const auto wire = static_cast<uint8_t>(tag & 7);
        // A known field with the wrong wire type matches no branch below and is skipped like an
        // unknown one.
        const bool varint = wire == 0;
        const bool delimited = wire == 2;
        if (field == kKind && varint) {
            const uint64_t k = r.readVarint();
            // Checked before the cast, so the rest of the code meets just the four kinds of
            // QLXFrameKind. A new kind has to raise this bound too.
            if (k < 1 || k > 4) return std::nullopt;
            frame.kind = static_cast<QLXFrameKind>(k);
            haveKind = true;
        } else if (field == kService && delimited) {
            frame.service = r.readString();
        } else if (field == kIdentifier && delimited) {
            frame.identifier = r.readString();
        } else if (field == kType && varint) {
            const uint64_t t = r.readVarint();
            // Checked before narrowing: 65536 would otherwise turn into type 0.
            if (t > 0xFFFF) return std::nullopt;
            frame.type = static_cast<uint16_t>(t);
        } else if (field == kIsResponse && varint) {
            frame.isResponse = r.readVarint() != 0;
        } else if (field == kPeerResponseIdentifier && delimited) {
            frame.peerResponseIdentifier = r.readString();
        } else if (field == kExpectsPeerResponse && varint) {
            frame.expectsPeerResponse = r.readVarint() != 0;
        } else if (field == kPriority && varint) {
            frame.priority = static_cast<int64_t>(r.readVarint());
        } else if (field == kPayload && delimited) {
            frame.payload = r.readLengthDelimited();
        } else if (field == kResourceName && delimited) {
            frame.resourceName = r.readString();
        } else if (field == kSubService && delimited) {
            frame.subService = r.readString();
        } else if (field == kMetadata && delimited) {
            auto value = readNested(r);
            // readNested can refuse a value while the reader itself has no error, so its result is
            // tested here as well.
            if (!value || !value->isDictionary()) return std::nullopt;
            frame.metadata = value->dictionaryValue();
        } else if (!r.skip(wire)) {
            return std::nullopt;
        }
        // Catches a truncated value from whichever branch ran, before the next tag is read.
        if (r.hasError()) return std::nullopt;
    }
    if (!haveKind) return std::nullopt;
    return frame;
}

}  // namespace kq::detail
