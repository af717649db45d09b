/*
 * Runs protobuf-style messages from a table of field rows: decoding, encoding, copying, merging,
 * comparing and hashing all go through the operations each row carries. Decoding looks a row up by
 * the field number in the tag, while the other operations walk the rows in ascending number. Row
 * operations cast the message to its concrete class, so methods that take two messages compare
 * their classes first. Nested messages come back into the same methods, bounded by a length mark
 * when read.
 */
#include "platform/proto/WPCodable.h"

#include <algorithm>

#include "platform/core/KQAssert.h"
#include "platform/core/KQFormat.h"

WPFieldTable::WPFieldTable(std::vector<WPField> fields) : _fields(std::move(fields)) {
    // Must be taken before the sort. The templated constructor pairs row types in declared order
    // with the stored rows by index, which holds only if sorting moves nothing.
    _declaredInOrder = std::is_sorted(_fields.begin(), _fields.end(),
                                      [](const WPField& a, const WPField& b) { return a.number < b.number; });
    // Stability keeps rows that share a number in declared order, which decides which of them a
    // lookup finds.
    std::stable_sort(_fields.begin(), _fields.end(),
                     [](const WPField& a, const WPField& b) { return a.number < b.number; });
    // Small field numbers index their row directly; the first row of a number wins, as the search finds it.
    for (size_t i = _fields.size(); i-- > 0;)
        if (_fields[i].number < kDirect && i < 255) _direct[_fields[i].number] = static_cast<uint8_t>(i + 1);
}

// Serves numbers from 64 up, as smaller ones are settled by the direct index. The bound is the
// first row not below the number, so it needs the equality check: with rows 70 and 90, a search
// for 80 stops at 90 and yields null.
const WPField* WPFieldTable::findBySearch(uint64_t number) const {
    auto it = std::lower_bound(_fields.begin(), _fields.end(), number,
                               [](const WPField& f, uint64_t n) { return f.number < n; });
    return it != _fields.end() && it->number == number ? &*it : nullptr;
}

const WPFieldTable& WPCodable::fieldTable() const {
    static const WPFieldTable empty{};
    return empty;
}

std::shared_ptr<WPCodable> WPCodable::makeEmpty() const { return std::shared_ptr<WPCodable>(new WPCodable()); }

bool WPCodable::readFrom(WPDataReader& reader) {
    const WPFieldTable& table = fieldTable();
    while (reader.hasMoreData() && !reader.hasError()) {
        uint64_t tag = reader.readVarint();
        if (reader.hasError()) break;
        // The low three bits are the wire type and the rest the field number: tag 18 is field 2
        // with wire type 2.
        auto wireType = static_cast<uint8_t>(tag & 7);
        // An end-group tag finishes this message as a success, even if bytes remain.
        if (wireType == static_cast<uint8_t>(WPWireType::EndGroup)) break;
        // The wire type of a known field is not checked: it is read as its kind.
        if (const WPField* field = table.find(tag >> 3)) {
            if (!field->read(*this, *field, reader, wireType)) return false;
        } else if (!reader.skip(wireType)) {
            return false;
        }
    }
    // Number, string and bytes rows return true even when the reader fails, so their errors
    // surface only here.
    return !reader.hasError();
}

void WPFieldTable::writeEach(const WPCodable& message, WPDataWriter& writer) const {
    for (const WPField& field : _fields) field.write(message, field, writer);
}

void WPCodable::writeTo(WPDataWriter& writer) const { fieldTable().write(*this, writer); }

void WPCodable::copyTo(WPCodable& other) const {
    // The row operations cast both sides without a check, so a message of another class must be
    // turned away before the loop.
    if (!kq::detail::sameClass(*this, other)) return;
    for (const WPField& field : fieldTable().fields()) field.ops->copyTo(*this, other, field);
}

void WPCodable::mergeFrom(const WPCodable& other) {
    if (!kq::detail::sameClass(*this, other)) return;
    if (&other == this) {
        // Appending a list to itself would read what it writes.
        auto snapshot = std::static_pointer_cast<WPCodable>(other.copy());
        // Recurses just once, since the snapshot is a different object.
        mergeFrom(*snapshot);
        return;
    }
    for (const WPField& field : fieldTable().fields()) field.ops->merge(other, *this, field);
}

KQDictionary WPCodable::dictionaryRepresentation() const {
    KQDictionary dictionary;
    for (const WPField& field : fieldTable().fields()) {
        KQValue value = field.ops->dictionaryValue(*this, field);
        if (!value.isNil()) dictionary.set(KQValue(field.key), value);
    }
    return dictionary;
}

std::shared_ptr<KQObject> WPCodable::copy() const {
    auto result = makeEmpty();
    // A class without WP_MESSAGE_FACTORIES would copy into its base class.
    KQ_ASSERT(result && kq::detail::sameClass(*result, *this));
    for (const WPField& field : fieldTable().fields()) field.ops->deepCopy(*this, *result, field);
    return result;
}

bool WPCodable::isEqual(const KQObject& other) const {
    if (!kq::detail::sameClass(*this, other)) return false;
    const auto& message = static_cast<const WPCodable&>(other);
    for (const WPField& field : fieldTable().fields())
        if (!field.ops->equal(*this, message, field)) return false;
    return true;
}

// Equal messages hash equal, but collisions are easy: two integer fields that both hold 5 cancel
// to 0, and lists contribute their length, not their elements.
uint64_t WPCodable::hash() const {
    uint64_t result = 0;
    for (const WPField& field : fieldTable().fields()) result ^= field.ops->hash(*this, field);
    return result;
}

std::string WPCodable::description() const {
    return KQFormat("%@ %@", KQObject::description(), KQValue(dictionaryRepresentation()));
}

KQData WPCodable::data() const {
    // Encoded into a buffer kept per thread, so the result is the only
    // allocation; a message whose writeTo asks for data() again gets its own.
    thread_local WPDataWriter scratch;
    thread_local bool scratchBusy = false;
    if (scratchBusy) {
        WPDataWriter writer;
        writeTo(writer);
        return writer.takeBytes();
    }
    scratchBusy = true;
    scratch.clear();
    try {
        writeTo(scratch);
    } catch (...) {
        // Left set, the flag would send every later call on this thread to a fresh writer.
        scratchBusy = false;
        throw;
    }
    scratchBusy = false;
    KQData result(scratch.data(), scratch.data() + scratch.length());
    // A rare huge message does not pin its buffer for the thread's life.
    if (scratch.capacity() > (1u << 20)) scratch = WPDataWriter();
    return result;
}

bool WPCodable::readFromData(const KQData& bytes) {
    WPDataReader reader(bytes.data(), bytes.size());
    return readFrom(reader);
}

namespace kq::detail {

// Hashes the magnitude, so 0.0 and -0.0, which compare equal, agree. The nearest integer is
// multiplied, and a positive remainder is added scaled by 2^64: 2.25 gives 2 times the multiplier
// plus 2^62. For 2.75 the remainder from 3 is negative and dropped, so it hashes like 3.0.
uint64_t hashDouble(double d) {
    double p = std::fabs(d);
    // Infinity and NaN have no integer to convert, so they end here.
    if (!std::isfinite(p)) return 0;
    double r = std::floor(p + 0.5);
    uint64_t result = static_cast<uint64_t>(std::fmod(r, 18446744073709551616.0)) * kWPHashMultiplier;
    double fraction = (p - r) * 18446744073709551616.0;
    if (fraction > 0) result += static_cast<uint64_t>(fraction);
    return result;
}

// Invalid UTF-8 does not flag the reader, so the message goes on being read. A single string field
// then becomes unset, even if an earlier occurrence had filled it, and a list skips the entry.
std::optional<std::string> readText(WPDataReader& r) {
    const uint8_t* p = nullptr;
    size_t count = 0;
    if (!r.readLengthDelimitedView(p, count) || !isValidUTF8(p, count)) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(p), count);
}

KQData readBytes(WPDataReader& r) { return KQData(r.readLengthDelimited()); }

bool readMessage(WPDataReader& r, WPCodable& message) {
    uint64_t length = r.readVarint();
    WPDataReader::Mark mark;
    if (r.hasError() || !r.placeMark(length, mark)) return false;
    bool ok = message.readFrom(r);
    // Recalled on failure too, so the outer reader gets its own limit back. A length of 0 is a
    // valid message with no fields set.
    r.recallMark(mark);
    return ok;
}

uint64_t hashString(const std::string& s) { return KQValue(s).hash(); }

uint64_t hashBytes(const KQData& d) { return KQValue(d).hash(); }

// Compares dynamic types exactly, so a subclass does not match its base.
bool sameClass(const WPCodable& a, const KQObject& b) { return typeid(a) == typeid(b); }

// An empty list adds 0, the same as an absent one, though equality can tell them apart.
uint64_t hashList(size_t count) { return count; }

}  // namespace kq::detail
