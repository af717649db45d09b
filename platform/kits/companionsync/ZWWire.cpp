/*
 * Turns a WireMessage into protobuf bytes and back. encode writes the fields in ascending number
 * order and leaves out those at their default; decode starts from a default WireMessage, so a
 * field that is absent reads as the default it stood for. The kind is not among the bytes: it
 * travels beside them and the caller hands it to decode. Size limits are enforced in decode alone,
 * while encode writes whatever length it is given.
 */
#include "platform/kits/companionsync/ZWWire.h"

#include "platform/plist/KQPlist.h"
#include "platform/proto/WPDataReader.h"
#include "platform/proto/WPDataWriter.h"

namespace kq::companionsync {

namespace {
void writeString(WPDataWriter& w, uint64_t field, const std::string& s) {
    if (s.empty()) return;
    w.writeTag(field, WPWireType::LengthDelimited);
    w.writeLengthDelimited(std::string_view(s));
}
// Flags come through here as 0 or 1, so a false flag takes no bytes.
void writeVarintField(WPDataWriter& w, uint64_t field, uint64_t v) {
    if (!v) return;
    w.writeTag(field, WPWireType::Varint);
    w.writeVarint(v);
}
}  // namespace

KQData encode(const WireMessage& m) {
    WPDataWriter w;
    writeString(w, 1, m.sessionID);
    writeVarintField(w, 2, m.initiatorSends);
    writeVarintField(w, 3, m.reset);
    writeVarintField(w, 4, m.protocolVersion);
    writeVarintField(w, 5, m.maxConcurrent);
    if (!m.metadata.empty()) {
        auto bytes = KQPlist::dataFromValue(KQValue(m.metadata), KQPlistFormat::Binary);
        if (bytes) {
            w.writeTag(6, WPWireType::LengthDelimited);
            w.writeLengthDelimited(bytes->data(), bytes->size());
        }
    }
    writeVarintField(w, 7, m.sequence);
    // Widened through int64_t so that a negative type is sign-extended: -1 goes out as 2^64 - 1,
    // and the matching casts in decode bring back -1.
    writeVarintField(w, 8, uint64_t(int64_t(m.changeType)));
    writeString(w, 9, m.objectIdentifier);
    writeString(w, 10, m.sequencer);
    if (!m.payload.empty()) {
        w.writeTag(11, WPWireType::LengthDelimited);
        w.writeLengthDelimited(m.payload.data(), m.payload.size());
    }
    writeVarintField(w, 12, m.accepted);
    // Zigzag keeps small negative codes short: -128 becomes 255, two varint bytes, where the
    // sign-extended form would take ten.
    if (m.errorCode) {
        w.writeTag(13, WPWireType::Varint);
        w.writeSInt64(m.errorCode);
    }
    writeVarintField(w, 14, m.masterStore);
    if (m.priority) {
        w.writeTag(15, WPWireType::Varint);
        w.writeSInt64(m.priority);
    }
    return w.bytes();
}

// Stops at the first field that fails and returns nothing of the message. A field that comes twice
// keeps its last value, and the order of fields does not matter.
std::optional<WireMessage> decode(uint16_t kind, const KQData& bytes, std::string* why) {
    auto fail = [&](const char* reason) -> std::optional<WireMessage> {
        if (why) *why = reason;
        return std::nullopt;
    };
    // Checked before the cast below, so m.kind holds one of the named kinds, 1 to 7.
    if (kind < uint16_t(WireKind::Start) || kind > uint16_t(WireKind::Data)) return fail("unknown kind");
    WireMessage m;
    m.kind = WireKind(kind);
    WPDataReader r(bytes.data(), bytes.size());
    // The message is already held whole, so a length can never copy more than
    // its bytes; what a field may hold is bounded before it is kept.
    auto bounded = [&](size_t limit, std::vector<uint8_t>& out) {
        out = r.readLengthDelimited();
        return !r.hasError() && out.size() <= limit;
    };
    while (r.hasMoreData()) {
        uint64_t tag = r.readVarint();
        if (r.hasError()) return fail("unreadable tag");
        // The low three bits are the wire type and the rest is the field number: tag 104 is field
        // 13 as a varint (104 >> 3 = 13, 104 & 7 = 0).
        uint64_t field = tag >> 3;
        uint8_t wireType = uint8_t(tag & 7);
        std::vector<uint8_t> raw;
        auto lengthDelimited = [&](size_t limit) {
            return wireType == uint8_t(WPWireType::LengthDelimited) && bounded(limit, raw);
        };
        auto varint = [&](uint64_t& out) {
            if (wireType != uint8_t(WPWireType::Varint)) return false;
            out = r.readVarint();
            return !r.hasError();
        };
        uint64_t v = 0;
        bool ok = true;
        switch (field) {
        case 1: ok = lengthDelimited(kMaxIdentifierLength); m.sessionID.assign(raw.begin(), raw.end()); break;
        case 2: ok = varint(v); m.initiatorSends = v != 0; break;
        case 3: ok = varint(v); m.reset = v != 0; break;
        // The range is checked on the 64-bit value, since narrowing first would turn 2^32 into 0
        // and let it pass.
        case 4: ok = varint(v) && v <= UINT32_MAX; m.protocolVersion = uint32_t(v); break;
        case 5: ok = varint(v) && v <= UINT32_MAX; m.maxConcurrent = uint32_t(v); break;
        case 6: {
            ok = lengthDelimited(kMaxMetadataLength);
            // Leaves the switch before parsing, so metadata over its limit never reaches the
            // property list reader.
            if (!ok) break;
            KQValue value = KQPlist::valueFromData(raw);
            if (!value.isDictionary()) return fail("metadata is not a dictionary");
            m.metadata = value.dictionaryValue();
            break;
        }
        case 7: ok = varint(v); m.sequence = v; break;
        case 8: ok = varint(v); m.changeType = int32_t(int64_t(v)); break;
        case 9: ok = lengthDelimited(kMaxIdentifierLength); m.objectIdentifier.assign(raw.begin(), raw.end()); break;
        case 10: ok = lengthDelimited(kMaxIdentifierLength); m.sequencer.assign(raw.begin(), raw.end()); break;
        case 11: ok = lengthDelimited(kMaxPayloadLength); m.payload = std::move(raw); break;
        case 12: ok = varint(v); m.accepted = v != 0; break;
        case 13: ok = varint(v); m.errorCode = kq::detail::zigZagDecode64(v); break;
        case 14: ok = varint(v); m.masterStore = v != 0; break;
        case 15: ok = varint(v); m.priority = kq::detail::zigZagDecode64(v); break;
        // An unknown field is stepped over by its wire type, so a peer may add fields without
        // breaking this reader.
        default: ok = r.skip(wireType) && !r.hasError(); break;
        }
        if (!ok) return fail("field out of bounds or of the wrong type");
    }
    // Can be judged only after the loop, as field 1 may come last. It holds for every kind, Data
    // included.
    if (m.sessionID.empty()) return fail("no session identifier");
    return m;
}

}  // namespace kq::companionsync
