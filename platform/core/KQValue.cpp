/*
 * Gives dynamic values one order, matching hashes, conversions and a readable text form, and
 * implements the array, dictionary and set built from them. A collection keeps its elements in a
 * shared store: wrapping it in a KQValue or reading it back shares that store, and mutators go
 * through mut(), which clones a store with other holders before changing it. Comparison ranks
 * kinds first, then contents, recursing through nested values, and hashing follows the same rules.
 * A reader asked for a kind that doesn't fit returns a default instead of failing.
 */
#include "platform/core/KQValue.h"

#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <ostream>

#include "platform/core/KQString.h"

using namespace kq::detail;

namespace {

// Both powers of two are exact as doubles. The largest int64_t and uint64_t are not and would
// round up to them, so range checks use >= against these before a cast.
constexpr double kTwo63 = 9223372036854775808.0;
constexpr double kTwo64 = 18446744073709551616.0;

template <class T>
int cmp(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Scrambles the bits so that neighbouring integers get distant hashes. Each step can be undone, so
// different inputs never give the same result.
uint64_t mix(uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// Seed and h play different parts, so the order of the calls matters and [1, 2] and [2, 1]
// normally hash apart.
uint64_t combine(uint64_t seed, uint64_t h) { return mix(seed ^ (h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2))); }

uint64_t fnv(const uint8_t* p, size_t n) {
    uint64_t h = 0xcbf29ce484222325ULL;
    for (size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 0x100000001b3ULL;
    }
    return h;
}

// A number in exact form: t tells which of i, u and d holds it. Turning them all into doubles
// instead would merge integers above 2^53.
struct Number {
    enum { I, U, D } t;
    int64_t i = 0;
    uint64_t u = 0;
    double d = 0;
};

// Compares without converting i to a double, which would round it: 9007199254740993 against
// 9007199254740992.0 gives 1, not 0. The range checks come first because casting an out-of-range
// double to int64_t is undefined.
int compareIntDouble(int64_t i, double d) {
    if (std::isnan(d)) return -1;  // NaN sorts above every number
    if (d >= kTwo63) return -1;
    if (d < -kTwo63) return 1;
    double t = std::trunc(d);
    int c = cmp(i, static_cast<int64_t>(t));
    if (c) return c;
    // The whole parts are equal, so the fraction decides: 3 against 3.5 gives -1, and -3 against
    // -3.5 gives 1.
    double frac = d - t;
    return frac > 0 ? -1 : (frac < 0 ? 1 : 0);
}

int compareUIntDouble(uint64_t u, double d) {
    if (std::isnan(d)) return -1;
    if (d < 0) return 1;
    if (d >= kTwo64) return -1;
    double t = std::trunc(d);
    int c = cmp(u, static_cast<uint64_t>(t));
    if (c) return c;
    // d isn't negative here, so a fraction can only put it above u.
    return d - t > 0 ? -1 : 0;
}

int compareDoubles(double a, double b) {
    bool an = std::isnan(a), bn = std::isnan(b);
    // NaNs equal one another and sort last. cmp() alone would find a NaN equal to every number,
    // which is no usable order.
    if (an || bn) return an == bn ? 0 : (an ? 1 : -1);
    return cmp(a, b);
}

int compareNumbers(const Number& a, const Number& b) {
    switch (a.t) {
        case Number::I:
            if (b.t == Number::I) return cmp(a.i, b.i);
            // A negative integer is below every unsigned one; cast directly, -1 would become the
            // largest uint64_t.
            if (b.t == Number::U) return a.i < 0 ? -1 : cmp(static_cast<uint64_t>(a.i), b.u);
            return compareIntDouble(a.i, b.d);
        case Number::U:
            if (b.t == Number::U) return cmp(a.u, b.u);
            // Swapping the sides and negating reuses the Int case, so the recursion ends after one
            // step.
            if (b.t == Number::I) return -compareNumbers(b, a);
            return compareUIntDouble(a.u, b.d);
        case Number::D:
            if (b.t == Number::D) return compareDoubles(a.d, b.d);
            return -compareNumbers(b, a);
    }
    return 0;
}

// Must agree with compareNumbers: a whole double hashes like the integer it equals, so 1, 1.0 and
// true share one hash, and -0.0 hashes as 0. All NaNs share one value. Fractions, infinities and
// whole numbers out of range hash their bits.
uint64_t hashDouble(double d) {
    if (std::isnan(d)) return 0x7ff8000000000000ULL;
    if (d == std::trunc(d) && d >= -kTwo63 && d < kTwo64) {
        // Negative values go through int64_t because casting a negative double to an unsigned type
        // is undefined. The bits then match those that hash() mixes for the same Int.
        return d < 0 ? mix(static_cast<uint64_t>(static_cast<int64_t>(d))) : mix(static_cast<uint64_t>(d));
    }
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return mix(bits);
}

// Order of kinds; every number kind shares one rank.
int rank(KQValueKind k) {
    switch (k) {
        case KQValueKind::Nil: return 0;
        case KQValueKind::Null: return 1;
        case KQValueKind::Bool:
        case KQValueKind::Int:
        case KQValueKind::UInt:
        case KQValueKind::Double: return 2;
        // The subtraction closes the gap left by the shared number rank. These kinds keep the
        // order of their enumerators, so reordering the enum changes how mixed values sort.
        default: return static_cast<int>(k) - 3;  // String = 3 ...
    }
}

bool needsQuotes(const std::string& s) {
    if (s.empty()) return true;
    for (unsigned char c : s) {
        // Bytes from 0x80 up count as plain, so UTF-8 letters cause no quotes, while a space or
        // '-' does.
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                     c == '$' || c == '.' || c == ':' || c == '/' || c >= 0x80;
        if (!plain) return true;
    }
    return false;
}

std::string quoted(const std::string& s) {
    if (!needsQuotes(s)) return s;
    std::string out = "\"";
    for (char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            default: out += c;
        }
    }
    return out + "\"";
}

std::string doubleText(double d) {
    if (std::isnan(d)) return "nan";
    if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
    char buffer[64];
    // Given no format or precision, to_chars writes the shortest text that reads back as the same
    // double: 0.1 gives "0.1" and 2.0 gives "2". Such text fits well within the buffer.
    auto r = std::to_chars(buffer, buffer + sizeof buffer, d);
    return std::string(buffer, r.ptr);
}

}  // namespace

// Null is a value that collections can hold, unlike nil, which KQDictionary::set takes as a
// removal.
KQValue KQValue::null() {
    KQValue v;
    v.v_ = NullTag{};
    return v;
}

KQValue::KQValue(const char* s) {
    // A null pointer leaves the value as default-constructed.
    if (s) v_ = std::make_shared<const std::string>(s);
}
KQValue::KQValue(std::string s) : v_(std::make_shared<const std::string>(std::move(s))) {}
KQValue::KQValue(std::string_view s) : v_(std::make_shared<const std::string>(s)) {}
KQValue::KQValue(KQData data) : v_(std::make_shared<const KQData>(std::move(data))) {}
// Shares the collection's store instead of copying elements. That pointer is null for a
// never-filled collection, so code reading v_ directly must allow for it.
KQValue::KQValue(const KQArray& array) : v_(array.p_) {}
KQValue::KQValue(const KQDictionary& dictionary) : v_(dictionary.p_) {}
KQValue::KQValue(const KQSet& set) : v_(set.p_) {}
KQValue::KQValue(std::shared_ptr<KQObject> object) {
    // A null object is not stored; compare(), hash() and describe() rely on this when they
    // dereference the pointer.
    if (object) v_ = std::move(object);
}

bool KQValue::isNumber() const {
    switch (kind()) {
        case Kind::Bool:
        case Kind::Int:
        case Kind::UInt:
        case Kind::Double: return true;
        default: return false;
    }
}

bool KQValue::boolValue() const {
    switch (kind()) {
        case Kind::Bool: return std::get<bool>(v_);
        case Kind::Int: return std::get<int64_t>(v_) != 0;
        case Kind::UInt: return std::get<uint64_t>(v_) != 0;
        // Tests the number itself, so 0.5 is true although integerValue() gives 0 for it.
        case Kind::Double: return std::get<double>(v_) != 0;
        case Kind::String: return KQString::boolValue(*std::get<std::shared_ptr<const std::string>>(v_));
        default: return false;
    }
}

int64_t KQValue::integerValue() const {
    switch (kind()) {
        case Kind::Bool: return std::get<bool>(v_) ? 1 : 0;
        case Kind::Int: return std::get<int64_t>(v_);
        // Wraps instead of saturating: 2^64 - 1 reads as -1.
        case Kind::UInt: return static_cast<int64_t>(std::get<uint64_t>(v_));
        case Kind::Double: {
            double d = std::get<double>(v_);
            // NaN and out-of-range values are settled first because the cast is undefined for
            // them. The rest is cut toward zero, so -1.5 gives -1.
            if (std::isnan(d)) return 0;
            if (d >= kTwo63) return std::numeric_limits<int64_t>::max();
            if (d < -kTwo63) return std::numeric_limits<int64_t>::min();
            return static_cast<int64_t>(d);
        }
        case Kind::String: return KQString::integerValue(*std::get<std::shared_ptr<const std::string>>(v_));
        default: return 0;
    }
}

uint64_t KQValue::unsignedValue() const {
    switch (kind()) {
        case Kind::UInt: return std::get<uint64_t>(v_);
        case Kind::Double: {
            double d = std::get<double>(v_);
            if (std::isnan(d)) return 0;
            if (d >= kTwo64) return std::numeric_limits<uint64_t>::max();
            // Negative doubles wrap as negative integers do: -1.5 becomes -1 and then 2^64 - 1.
            if (d < 0) return static_cast<uint64_t>(integerValue());
            return static_cast<uint64_t>(d);
        }
        case Kind::String: return KQString::unsignedValue(*std::get<std::shared_ptr<const std::string>>(v_));
        default: return static_cast<uint64_t>(integerValue());
    }
}

std::optional<double> KQValue::finiteNumberValue() const {
    // Flags, numeric text and dates give nullopt here, even though doubleValue() would read them.
    if (!isNumber() || isBool()) return std::nullopt;
    const double value = doubleValue();
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

double KQValue::doubleValue() const {
    switch (kind()) {
        case Kind::Bool: return std::get<bool>(v_) ? 1.0 : 0.0;
        case Kind::Int: return static_cast<double>(std::get<int64_t>(v_));
        case Kind::UInt: return static_cast<double>(std::get<uint64_t>(v_));
        case Kind::Double: return std::get<double>(v_);
        case Kind::String: return KQString::doubleValue(*std::get<std::shared_ptr<const std::string>>(v_));
        case Kind::Date: return std::get<KQDate>(v_).timeIntervalSinceReferenceDate();
        default: return 0;
    }
}

std::string KQValue::stringValue() const {
    switch (kind()) {
        case Kind::String: return *std::get<std::shared_ptr<const std::string>>(v_);
        case Kind::Bool:
        case Kind::Int:
        case Kind::UInt:
        case Kind::Double:
        case Kind::UUID: return description();
        // Dates, data and collections end up here with empty text; description() does write them
        // out.
        default: return {};
    }
}

// The pointer isn't owned: it is valid while some value still shares the string. Other kinds give
// nullptr.
const std::string* KQValue::stringPointer() const {
    return isString() ? std::get<std::shared_ptr<const std::string>>(v_).get() : nullptr;
}

KQData KQValue::dataValue() const { return isData() ? *std::get<std::shared_ptr<const KQData>>(v_) : KQData(); }

// Shares ownership, so the bytes can outlive this value; dataValue() copies them instead.
std::shared_ptr<const KQData> KQValue::dataPointer() const {
    return isData() ? std::get<std::shared_ptr<const KQData>>(v_) : nullptr;
}

KQDate KQValue::dateValue() const { return isDate() ? std::get<KQDate>(v_) : KQDate(); }
KQUUID KQValue::uuidValue() const { return isUUID() ? std::get<KQUUID>(v_) : KQUUID(); }

KQArray KQValue::arrayValue() const {
    // The result shares this value's store, so changing it makes mut() clone first and leaves the
    // value as it was.
    return isArray() ? KQArray(std::get<std::shared_ptr<ArrayStore>>(v_)) : KQArray();
}
KQDictionary KQValue::dictionaryValue() const {
    return isDictionary() ? KQDictionary(std::get<std::shared_ptr<DictionaryStore>>(v_)) : KQDictionary();
}
KQSet KQValue::setValue() const { return isSet() ? KQSet(std::get<std::shared_ptr<SetStore>>(v_)) : KQSet(); }
std::shared_ptr<KQObject> KQValue::objectValue() const {
    return isObject() ? std::get<std::shared_ptr<KQObject>>(v_) : nullptr;
}

namespace {
Number numberOf(const KQValue& v) {
    Number n{};
    switch (v.kind()) {
        case KQValueKind::Bool:
        case KQValueKind::Int:
            // Bool joins the integers, which makes true compare equal to 1.
            n.t = Number::I;
            n.i = v.integerValue();
            break;
        case KQValueKind::UInt:
            n.t = Number::U;
            n.u = v.unsignedValue();
            break;
        default:
            n.t = Number::D;
            n.d = v.doubleValue();
    }
    return n;
}

// Returns the first difference in iteration order, taking pairs by key and then by value. The end
// of the shorter range also ends the loop with 0, so callers must compare sizes first. For sets
// and dictionaries it relies on equal contents being walked in the same order.
template <class Range>
int compareRanges(const Range& a, const Range& b) {
    auto ia = a.begin(), ib = b.begin();
    for (; ia != a.end() && ib != b.end(); ++ia, ++ib) {
        if constexpr (requires { ia->first; }) {
            if (int c = ia->first.compare(ib->first)) return c;
            if (int c = ia->second.compare(ib->second)) return c;
        } else {
            if (int c = ia->compare(*ib)) return c;
        }
    }
    return 0;
}

template <class Store>
size_t sizeOf(const std::shared_ptr<Store>& p) {
    return p ? p->size() : 0;
}
}  // namespace

int KQValue::compare(const KQValue& other) const {
    const int ra = rank(kind()), rb = rank(other.kind());
    // From here on both values have the same kind, or both are numbers, so the std::get calls on
    // other.v_ find the alternative they name.
    if (ra != rb) return ra < rb ? -1 : 1;
    switch (kind()) {
        case Kind::Nil:
        case Kind::Null: return 0;
        case Kind::Bool:
        case Kind::Int:
        case Kind::UInt:
        case Kind::Double: return compareNumbers(numberOf(*this), numberOf(other));
        case Kind::String: {
            int c = std::get<std::shared_ptr<const std::string>>(v_)->compare(
                *std::get<std::shared_ptr<const std::string>>(other.v_));
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
        case Kind::Data: {
            const KQData& a = *std::get<std::shared_ptr<const KQData>>(v_);
            const KQData& b = *std::get<std::shared_ptr<const KQData>>(other.v_);
            // Length comes before content, unlike for strings: the single byte FF sorts before 00
            // 00.
            if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
            // memcmp must not be given null pointers, which an empty buffer may have.
            int c = a.empty() ? 0 : std::memcmp(a.data(), b.data(), a.size());
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
        case Kind::Date:
            return compareDoubles(std::get<KQDate>(v_).timeIntervalSinceReferenceDate(),
                                  std::get<KQDate>(other.v_).timeIntervalSinceReferenceDate());
        case Kind::UUID: return cmp(std::get<KQUUID>(v_), std::get<KQUUID>(other.v_));
        case Kind::Array: {
            const auto& a = std::get<std::shared_ptr<ArrayStore>>(v_);
            const auto& b = std::get<std::shared_ptr<ArrayStore>>(other.v_);
            // The same store, or no store on both sides, needs no walk.
            if (a == b) return 0;
            // Size decides first, so [9] sorts before [1, 1].
            if (int c = cmp(sizeOf(a), sizeOf(b))) return c;
            // A never-filled collection has no store at all.
            if (sizeOf(a) == 0) return 0;
            return compareRanges(*a, *b);
        }
        case Kind::Dictionary: {
            const auto& a = std::get<std::shared_ptr<DictionaryStore>>(v_);
            const auto& b = std::get<std::shared_ptr<DictionaryStore>>(other.v_);
            if (a == b) return 0;
            if (int c = cmp(sizeOf(a), sizeOf(b))) return c;
            // A never-filled collection has no store at all.
            if (sizeOf(a) == 0) return 0;
            return compareRanges(*a, *b);
        }
        case Kind::Set: {
            const auto& a = std::get<std::shared_ptr<SetStore>>(v_);
            const auto& b = std::get<std::shared_ptr<SetStore>>(other.v_);
            if (a == b) return 0;
            if (int c = cmp(sizeOf(a), sizeOf(b))) return c;
            // A never-filled collection has no store at all.
            if (sizeOf(a) == 0) return 0;
            return compareRanges(*a, *b);
        }
        case Kind::Object: {
            const auto& a = std::get<std::shared_ptr<KQObject>>(v_);
            const auto& b = std::get<std::shared_ptr<KQObject>>(other.v_);
            // The object's own isEqual decides equality. The steps after it only put unequal
            // objects in some order and end with the address, so two of them never compare as 0.
            // That last step can differ from run to run.
            if (a == b || a->isEqual(*b)) return 0;
            if (int c = cmp(a->className(), b->className())) return c;
            if (int c = cmp(a->hash(), b->hash())) return c;
            return cmp(reinterpret_cast<uintptr_t>(a.get()), reinterpret_cast<uintptr_t>(b.get()));
        }
    }
    return 0;
}

// Values for which compare() gives 0 must hash alike. For objects this needs their hash() to agree
// with their isEqual().
uint64_t KQValue::hash() const {
    switch (kind()) {
        case Kind::Nil: return 0;
        case Kind::Null: return 0x6e756c6cULL;
        case Kind::Bool:
        case Kind::Int: return mix(static_cast<uint64_t>(integerValue()));
        case Kind::UInt: return mix(std::get<uint64_t>(v_));
        case Kind::Double: return hashDouble(std::get<double>(v_));
        case Kind::String: return KQString::stringHash(*std::get<std::shared_ptr<const std::string>>(v_));
        case Kind::Data: {
            const KQData& d = *std::get<std::shared_ptr<const KQData>>(v_);
            return fnv(d.data(), d.size());
        }
        // The extra bits keep a date apart from a number with the same double value.
        case Kind::Date: return hashDouble(std::get<KQDate>(v_).timeIntervalSinceReferenceDate()) ^ 0xda7e;
        case Kind::UUID: return std::get<KQUUID>(v_).hash();
        case Kind::Array: {
            // Each collection kind starts from its own number, so an empty array, dictionary and
            // set hash differently.
            uint64_t h = mix(0xa);
            // The temporary from arrayValue() lives until the loop ends and turns a null store
            // into an empty walk.
            for (const KQValue& e : arrayValue()) h = combine(h, e.hash());
            return h;
        }
        case Kind::Dictionary: {
            uint64_t h = mix(0xd);
            for (const auto& [k, e] : dictionaryValue()) h = combine(combine(h, k.hash()), e.hash());
            return h;
        }
        case Kind::Set: {
            uint64_t h = mix(0x5);
            for (const KQValue& e : setValue()) h = combine(h, e.hash());
            return h;
        }
        case Kind::Object: return std::get<std::shared_ptr<KQObject>>(v_)->hash();
    }
    return 0;
}

namespace {

void describe(const KQValue& v, std::string& out, int indent, bool top);

void pad(std::string& out, int indent) { out.append(static_cast<size_t>(indent) * 4, ' '); }

// Appends the text of v to out, with indent counted in levels of four spaces. The caller has
// already placed the first line, so a case pads only the lines it starts itself. top is true just
// for the outermost value, whose string is written bare; nested strings go through quoted().
void describe(const KQValue& v, std::string& out, int indent, bool top) {
    switch (v.kind()) {
        case KQValueKind::Nil: out += "(null)"; return;
        case KQValueKind::Null: out += "<null>"; return;
        case KQValueKind::Bool: out += v.boolValue() ? "1" : "0"; return;
        case KQValueKind::Int: out += std::to_string(v.integerValue()); return;
        case KQValueKind::UInt: out += std::to_string(v.unsignedValue()); return;
        case KQValueKind::Double: out += doubleText(v.doubleValue()); return;
        case KQValueKind::String: out += top ? *v.stringPointer() : quoted(*v.stringPointer()); return;
        case KQValueKind::Data: {
            auto d = v.dataPointer();
            static const char* digits = "0123456789abcdef";
            out += '<';
            for (size_t i = 0; i < d->size(); ++i) {
                // Groups the bytes by four: 01 02 03 04 05 gives <01020304 05>.
                if (i && i % 4 == 0) out += ' ';
                out += digits[(*d)[i] >> 4];
                out += digits[(*d)[i] & 0xF];
            }
            out += '>';
            return;
        }
        case KQValueKind::Date: out += v.dateValue().description(); return;
        case KQValueKind::UUID: out += v.uuidValue().UUIDString(); return;
        case KQValueKind::Array:
        case KQValueKind::Set: {
            bool isSet = v.isSet();
            out += isSet ? "{(\n" : "(\n";
            size_t i = 0, n = isSet ? v.setValue().count() : v.arrayValue().count();
            auto item = [&](const KQValue& e) {
                pad(out, indent + 1);
                describe(e, out, indent + 1, false);
                // i counts the items written, so a comma follows each one but the last. An empty
                // array prints its two brackets on separate lines.
                out += ++i < n ? ",\n" : "\n";
            };
            if (isSet) {
                for (const KQValue& e : v.setValue()) item(e);
            } else {
                for (const KQValue& e : v.arrayValue()) item(e);
            }
            pad(out, indent);
            out += isSet ? ")}" : ")";
            return;
        }
        case KQValueKind::Dictionary: {
            out += "{\n";
            for (const auto& [k, e] : v.dictionaryValue()) {
                pad(out, indent + 1);
                describe(k, out, indent + 1, false);
                out += " = ";
                describe(e, out, indent + 1, false);
                out += ";\n";
            }
            pad(out, indent);
            out += "}";
            return;
        }
        case KQValueKind::Object: {
            // Multi-line descriptions of nested objects follow the nesting.
            std::string text = v.objectValue()->description();
            if (indent == 0) {
                out += text;
            } else {
                // Pads what follows each line break; the first line already stands where the
                // caller put it.
                out += KQString::replaceAll(text, "\n", '\n' + std::string(static_cast<size_t>(indent) * 4, ' '));
            }
            return;
        }
    }
}

}  // namespace

std::string KQValue::description() const {
    std::string out;
    describe(*this, out, 0, true);
    return out;
}

// ---- KQArray

KQArray::KQArray(std::initializer_list<KQValue> values) {
    // An empty list makes no store. An array emptied later keeps an empty one, and compare()
    // treats both alike because it goes by size.
    if (values.size()) p_ = std::make_shared<ArrayStore>(values);
}
KQArray::KQArray(std::vector<KQValue> values) {
    if (!values.empty()) p_ = std::make_shared<ArrayStore>(std::move(values));
}

// Makes the store on first use and clones one that has other holders, so a change is not seen
// through copies or through a KQValue that wraps the array. This also keeps an array added to
// itself from forming a cycle: the added value holds the old store, and the clone is what changes.
ArrayStore& KQArray::mut() {
    if (!p_) {
        p_ = std::make_shared<ArrayStore>();
    } else if (p_.use_count() > 1) {
        p_ = std::make_shared<ArrayStore>(*p_);
    }
    return *p_;
}

// An index out of range gives a default value.
KQValue KQArray::get(size_t index) const { return p_ && index < p_->size() ? (*p_)[index] : KQValue(); }

bool KQArray::contains(const KQValue& value) const { return indexOf(value).has_value(); }

std::optional<size_t> KQArray::indexOf(const KQValue& value) const {
    for (size_t i = 0; i < count(); ++i)
        if ((*p_)[i] == value) return i;
    return std::nullopt;
}

void KQArray::add(KQValue value) { mut().push_back(std::move(value)); }

void KQArray::insert(KQValue value, size_t index) {
    auto& v = mut();
    // An index past the end is brought down to the size, so the value is appended.
    v.insert(v.begin() + static_cast<std::ptrdiff_t>(std::min(index, v.size())), std::move(value));
}

void KQArray::set(size_t index, KQValue value) {
    // The range test comes before mut(), so a call that changes nothing clones no store. It never
    // grows the array.
    if (index < count()) mut()[index] = std::move(value);
}

void KQArray::removeAt(size_t index) {
    if (index < count()) {
        auto& v = mut();
        v.erase(v.begin() + static_cast<std::ptrdiff_t>(index));
    }
}

void KQArray::remove(const KQValue& value) {
    if (!contains(value)) return;
    // Drops every equal element, not just the first.
    std::erase(mut(), value);
}

void KQArray::append(const KQArray& other) {
    if (other.empty()) return;
    auto copy = other.values();  // other may be *this
    auto& v = mut();
    // Growing the vector may move its elements and invalidate iterators into it, hence the
    // separate copy as the source.
    v.insert(v.end(), copy.begin(), copy.end());
}

const std::vector<KQValue>& KQArray::values() const {
    // Never destroyed, so the reference also stays valid during exit.
    static const ArrayStore* empty = new ArrayStore();
    return p_ ? *p_ : *empty;
}
KQArray::const_iterator KQArray::begin() const { return values().begin(); }
KQArray::const_iterator KQArray::end() const { return values().end(); }

bool KQArray::isEqual(const KQArray& other) const { return KQValue(*this) == KQValue(other); }

// ---- KQDictionary

namespace {
const DictionaryStore& emptyDictionary() {
    static const DictionaryStore* e = new DictionaryStore();
    return *e;
}
const SetStore& emptySet() {
    static const SetStore* e = new SetStore();
    return *e;
}
}  // namespace

KQDictionary::KQDictionary(std::initializer_list<std::pair<const KQValue, KQValue>> entries) {
    // Going through set() applies its rules: a later duplicate key replaces the earlier value, and
    // a nil value leaves its key out.
    for (const auto& [k, v] : entries) set(k, v);
}

DictionaryStore& KQDictionary::mut() {
    if (!p_) {
        p_ = std::make_shared<DictionaryStore>();
    } else if (p_.use_count() > 1) {
        p_ = std::make_shared<DictionaryStore>(*p_);
    }
    return *p_;
}

KQValue KQDictionary::get(const KQValue& key) const {
    if (!p_) return {};
    auto it = p_->find(key);
    return it == p_->end() ? KQValue() : it->second;
}

bool KQDictionary::contains(const KQValue& key) const { return p_ && p_->count(key); }

void KQDictionary::set(const KQValue& key, KQValue value) {
    if (key.isNil()) return;
    // Nil is never stored; assigning it removes the key. A key that must be present without
    // content needs KQValue::null().
    if (value.isNil()) {
        remove(key);
        return;
    }
    mut().insert_or_assign(key, std::move(value));
}

void KQDictionary::remove(const KQValue& key) {
    // Testing first avoids cloning a shared store, or making a new one, for nothing.
    if (contains(key)) mut().erase(key);
}

void KQDictionary::addEntries(const KQDictionary& other) {
    KQDictionary copy = other;  // other may be *this
    // The copy holds the old store, so when both sides are one dictionary the first set() clones
    // and the loop keeps walking the old entries. For keys on both sides, the value from other
    // wins.
    for (const auto& [k, v] : copy) set(k, v);
}

// Keys come in iteration order, as the values do in allValues(), so the two arrays match by index.
KQArray KQDictionary::allKeys() const {
    KQArray keys;
    for (const auto& entry : *this) keys.add(entry.first);
    return keys;
}

KQArray KQDictionary::allValues() const {
    KQArray values;
    for (const auto& entry : *this) values.add(entry.second);
    return values;
}

// begin() and end() must fall back on the same empty store, since iterators from different
// containers can't be compared.
KQDictionary::const_iterator KQDictionary::begin() const { return p_ ? p_->cbegin() : emptyDictionary().cbegin(); }
KQDictionary::const_iterator KQDictionary::end() const { return p_ ? p_->cend() : emptyDictionary().cend(); }

bool KQDictionary::isEqual(const KQDictionary& other) const { return KQValue(*this) == KQValue(other); }

// ---- KQSet

KQSet::KQSet(std::initializer_list<KQValue> values) {
    for (const auto& v : values) add(v);
}

SetStore& KQSet::mut() {
    if (!p_) {
        p_ = std::make_shared<SetStore>();
    } else if (p_.use_count() > 1) {
        p_ = std::make_shared<SetStore>(*p_);
    }
    return *p_;
}

bool KQSet::contains(const KQValue& value) const { return p_ && p_->count(value); }

void KQSet::add(KQValue value) {
    // A value already present returns before mut(), so adding it again clones nothing.
    if (value.isNil() || contains(value)) return;
    mut().insert(std::move(value));
}

void KQSet::remove(const KQValue& value) {
    if (contains(value)) mut().erase(value);
}

void KQSet::unionWith(const KQSet& other) {
    KQSet copy = other;
    // If other is this very set, each add() finds its value and returns early.
    for (const auto& v : copy) add(v);
}

KQArray KQSet::allObjects() const {
    KQArray all;
    for (const auto& v : *this) all.add(v);
    return all;
}

KQSet::const_iterator KQSet::begin() const { return p_ ? p_->cbegin() : emptySet().cbegin(); }
KQSet::const_iterator KQSet::end() const { return p_ ? p_->cend() : emptySet().cend(); }

bool KQSet::isEqual(const KQSet& other) const { return KQValue(*this) == KQValue(other); }

// ---- data helpers

KQData KQDataWithString(std::string_view text) { return KQData(text.begin(), text.end()); }

// Copies the bytes as they are, zero bytes included, without checking that they form UTF-8.
std::string KQStringWithData(const KQData& data) { return std::string(data.begin(), data.end()); }

// Writes no brackets or gaps, unlike the description of a data value: 0A FF gives "0aff".
std::string KQDataHexString(const KQData& data) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(data.size() * 2);
    for (uint8_t b : data) {
        out += digits[b >> 4];
        out += digits[b & 0xF];
    }
    return out;
}

std::ostream& operator<<(std::ostream& out, const KQValue& value) { return out << value.description(); }
std::ostream& operator<<(std::ostream& out, const KQArray& value) { return out << value.description(); }
std::ostream& operator<<(std::ostream& out, const KQDictionary& value) { return out << value.description(); }
std::ostream& operator<<(std::ostream& out, const KQSet& value) { return out << value.description(); }
