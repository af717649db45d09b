/*
 * Expands a format string in one pass, copying literal text and replacing conversions with their
 * rendered arguments. formatInto() parses a conversion into a Conversion, and render() chooses a
 * renderer from the conversion letter and the argument's type, falling back to the "%@" text when
 * the two do not match. Numbers are printed by snprintf, but with a pattern rebuilt from the
 * parsed fields and a value already converted to the type that pattern expects. The entry points
 * at the end differ in which outputs they request and whether private arguments are shown.
 */
#include "platform/core/KQFormat.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

using Type = KQFormatArg::Type;

// One parsed conversion. A width or precision of -1 means not given, which differs from precision
// 0: "%.0f" drops the decimals, while "%f" prints six.
struct Conversion {
    std::string flags;
    int width = -1;
    int precision = -1;
    std::string length;  // "hh", "h", "l", "ll", "j", "z", "t", "q", "L" or ""
    char conversion = 0;
    bool isPublic = false;
    bool isPrivate = false;
};

// The pattern must match T, because snprintf cannot check it. The first call also measures: n
// excludes the terminator, so a result of 128 characters does not fit in small and is printed
// again into n + 1 bytes, then trimmed to n.
template <class T>
std::string cformat(const std::string& pattern, T value) {
    char small[128];
    int n = std::snprintf(small, sizeof small, pattern.c_str(), value);
    if (n < 0) return {};
    if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), pattern.c_str(), value);
    big.resize(static_cast<size_t>(n));
    return big;
}

// Takes the length modifier from the caller instead of s.length, since the renderers have already
// widened the value. "%hhd" therefore prints through "%lld", with the narrowing done beforehand by
// signExtend().
std::string printfPattern(const Conversion& s, const char* length, char conversion) {
    std::string out = "%" + s.flags;
    if (s.width >= 0) out += std::to_string(s.width);
    if (s.precision >= 0) out += '.' + std::to_string(s.precision);
    out += length;
    out += conversion;
    return out;
}

// Without a length modifier the argument's own size decides, so "%d" shows a 64-bit integer whole
// instead of its low 32 bits. "L" counts as no modifier here.
unsigned bitsFor(const Conversion& s, const KQFormatArg& a) {
    if (s.length == "hh") return 8;
    if (s.length == "h") return 16;
    if (!s.length.empty() && s.length != "L") return 64;
    return static_cast<unsigned>(a.byteSize() * 8);
}

// The test for 64 is needed because shifting a 64-bit value by 64 is undefined.
uint64_t mask(uint64_t v, unsigned bits) { return bits >= 64 ? v : v & ((uint64_t{1} << bits) - 1); }

// Flipping the sign bit and then subtracting it copies it upwards. For 0xFF in 8 bits, m is 0x80:
// 0xFF ^ 0x80 is 0x7F, and 0x7F - 0x80 is -1.
int64_t signExtend(uint64_t v, unsigned bits) {
    if (bits >= 64) return static_cast<int64_t>(v);
    uint64_t m = uint64_t{1} << (bits - 1);
    v = mask(v, bits);
    return static_cast<int64_t>((v ^ m) - m);
}

std::string shortestDouble(double d) {
    if (std::isnan(d)) return "nan";
    if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
    char buffer[64];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, d);
    return std::string(buffer, r.ptr);
}

std::string hexAddress(const void* p) {
    if (!p) return "0x0";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "0x%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
    return buffer;
}

// The argument as "%@" shows it.
std::string objectText(const KQFormatArg* a) {
    // A conversion with no argument left arrives here as nullptr.
    if (!a) return "(null)";
    switch (a->type()) {
        case Type::Int: return std::to_string(a->intValue());
        case Type::UInt: return std::to_string(a->uintValue());
        case Type::Bool: return a->uintValue() ? "1" : "0";
        case Type::Double: return shortestDouble(a->doubleValue());
        case Type::CString: return a->cString() ? a->cString() : "(null)";
        case Type::String: return std::string(a->string());
        case Type::Value: return a->value()->description();
        case Type::Object: return a->object() ? a->object()->description() : "(null)";
        case Type::Pointer: return hexAddress(a->pointer());
    }
    return {};
}

// A missing argument counts as numeric, so "%d" without one prints 0 while "%@" prints "(null)".
bool isNumeric(const KQFormatArg* a) {
    if (!a) return true;
    switch (a->type()) {
        case Type::Int:
        case Type::UInt:
        case Type::Bool:
        case Type::Double: return true;
        case Type::Value: return a->value()->isNumber();
        default: return false;
    }
}

// Pads a text conversion to the width; precision cuts it.
std::string padText(std::string text, const Conversion& s) {
    if (s.precision >= 0 && text.size() > static_cast<size_t>(s.precision)) {
        // Precision counts bytes, so the cut may land inside a UTF-8 character and moves back to
        // its start. "é" is C3 A9: with precision 1 the cut falls on A9, steps back to 0 and
        // leaves an empty text.
        size_t cut = static_cast<size_t>(s.precision);
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // keep whole characters
        text.resize(cut);
    }
    // Width counts bytes too: the two-byte "é" in width 3 gets one space. The fill is spaces even
    // with the '0' flag.
    if (s.width > 0 && text.size() < static_cast<size_t>(s.width)) {
        std::string fill(static_cast<size_t>(s.width) - text.size(), ' ');
        text = s.flags.find('-') != std::string::npos ? text + fill : fill + text;
    }
    return text;
}

// Encodes a code point as UTF-8, for example 0x20AC as E2 82 AC. Values above 0x10FFFF become the
// replacement character U+FFFD.
std::string utf8(uint64_t cp) {
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp <= 0x10FFFF) {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += "\xEF\xBF\xBD";
    }
    return out;
}

std::string renderSigned(const Conversion& s, const KQFormatArg* a) {
    int64_t v = 0;
    if (a) {
        switch (a->type()) {
            case Type::Int: v = signExtend(static_cast<uint64_t>(a->intValue()), bitsFor(s, *a)); break;
            case Type::UInt:
            case Type::Bool: v = signExtend(a->uintValue(), bitsFor(s, *a)); break;
            // Goes through KQValue so that a plain double is converted by the same integerValue()
            // as a KQValue argument.
            case Type::Double: v = KQValue(a->doubleValue()).integerValue(); break;
            case Type::Value: v = a->value()->integerValue(); break;
            default: break;
        }
    }
    return cformat(printfPattern(s, "ll", s.conversion == 'i' ? 'd' : s.conversion), static_cast<long long>(v));
}

std::string renderUnsigned(const Conversion& s, const KQFormatArg* a) {
    uint64_t v = 0;
    if (a) {
        switch (a->type()) {
            // Masking removes the sign extension from when the argument was stored in 64 bits: a
            // 32-bit -1 prints as ffffffff with "%x", but as sixteen f digits with "%lx".
            case Type::Int: v = mask(static_cast<uint64_t>(a->intValue()), bitsFor(s, *a)); break;
            case Type::UInt:
            case Type::Bool: v = mask(a->uintValue(), bitsFor(s, *a)); break;
            case Type::Double: v = KQValue(a->doubleValue()).unsignedValue(); break;
            case Type::Value: v = a->value()->unsignedValue(); break;
            case Type::Pointer: v = reinterpret_cast<uintptr_t>(a->pointer()); break;
            default: break;
        }
    }
    return cformat(printfPattern(s, "ll", s.conversion), static_cast<unsigned long long>(v));
}

std::string renderDouble(const Conversion& s, const KQFormatArg* a) {
    double v = 0;
    if (a) {
        switch (a->type()) {
            case Type::Int: v = static_cast<double>(a->intValue()); break;
            case Type::UInt:
            case Type::Bool: v = static_cast<double>(a->uintValue()); break;
            case Type::Double: v = a->doubleValue(); break;
            case Type::Value: v = a->value()->doubleValue(); break;
            default: break;
        }
    }
    // The length stays empty because v is a double; passing on an "L" would make snprintf read a
    // long double.
    return cformat(printfPattern(s, "", s.conversion), v);
}

std::string renderPointer(const Conversion& s, const KQFormatArg* a) {
    const void* p = nullptr;
    if (a) {
        switch (a->type()) {
            case Type::Pointer: p = a->pointer(); break;
            case Type::Object: p = a->object(); break;
            case Type::CString: p = a->cString(); break;
            case Type::Int:
            case Type::UInt: p = reinterpret_cast<const void*>(static_cast<uintptr_t>(a->uintValue())); break;
            default: break;
        }
    }
    Conversion plain = s;
    // padText() would treat a precision as a cut and shorten the address.
    plain.precision = -1;
    return padText(hexAddress(p), plain);
}

std::string render(const Conversion& s, const KQFormatArg* a) {
    switch (s.conversion) {
        case 'd':
        case 'i':
            return isNumeric(a) ? renderSigned(s, a) : padText(objectText(a), s);
        case 'u':
        case 'o':
        case 'x':
        case 'X':
            return isNumeric(a) || (a && a->type() == Type::Pointer) ? renderUnsigned(s, a) : padText(objectText(a), s);
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            return isNumeric(a) ? renderDouble(s, a) : padText(objectText(a), s);
        case 'c':
        case 'C': {
            if (!a || !(a->type() == Type::Int || a->type() == Type::UInt)) return padText(objectText(a), s);
            // A negative char was sign-extended when stored. Masking to its own size turns -61
            // back into 0xC3 instead of a huge code point.
            uint64_t cp = a->type() == Type::Int ? mask(static_cast<uint64_t>(a->intValue()), a->byteSize() * 8)
                                                 : a->uintValue();
            // "%c" keeps the low byte, while "%C" takes the whole code point: 0x20AC gives U+00AC
            // with the first and the euro sign with the second.
            if (s.conversion == 'c') cp &= 0xFF;
            Conversion plain = s;
            plain.precision = -1;
            return padText(utf8(cp), plain);
        }
        case 's':
        case 'S':
        case '@': return padText(objectText(a), s);
        case 'p': return renderPointer(s, a);
        case 'n': return {};  // never writes through an argument
    }
    return {};
}

// An explicit private mark wins over a public one. Unmarked text, values and objects are private;
// unmarked integers, bools, doubles and pointers are not.
bool isPrivateArg(const KQFormatArg* a, const Conversion& s) {
    if (s.isPrivate) return true;
    if (s.isPublic || !a) return false;
    switch (a->type()) {
        case Type::CString:
        case Type::String:
        case Type::Value:
        case Type::Object: return true;
        default: return false;
    }
}

// Reads a "{...}" list if one starts at j. Words it does not know, such as BOOL, are skipped
// without effect. When the closing brace is missing, j stays put, and the caller then writes the
// text out as it stands.
void readAnnotation(std::string_view fmt, size_t& j, Conversion& s) {
    if (j >= fmt.size() || fmt[j] != '{') return;
    size_t close = fmt.find('}', j);
    if (close == std::string_view::npos) return;
    std::string_view body = fmt.substr(j + 1, close - j - 1);
    size_t start = 0;
    while (start <= body.size()) {
        size_t comma = body.find(',', start);
        std::string_view word = body.substr(start, comma == std::string_view::npos ? body.npos : comma - start);
        while (!word.empty() && word.front() == ' ') word.remove_prefix(1);
        while (!word.empty() && word.back() == ' ') word.remove_suffix(1);
        if (word == "public") s.isPublic = true;
        if (word == "private" || word == "sensitive" || word.starts_with("mask.")) s.isPrivate = true;
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    j = close + 1;
}

// Leaves out untouched when there are no digits, so an absent width stays -1.
bool readNumber(std::string_view fmt, size_t& j, int& out) {
    size_t start = j;
    int n = 0;
    while (j < fmt.size() && fmt[j] >= '0' && fmt[j] <= '9') {
        // Stops growing at six digits to avoid int overflow, yet still consumes the rest:
        // "1234567" gives 123456.
        if (n < 100000) n = n * 10 + (fmt[j] - '0');
        ++j;
    }
    if (j == start) return false;
    out = n;
    return true;
}

// Either output may be null. An argument is rendered once and the text serves both outputs, so
// they differ only where a private argument is replaced.
void formatInto(std::string_view fmt, std::span<const KQFormatArg> args, std::string* full, std::string* redacted,
                bool showPrivate) {
    size_t next = 0;
    auto argAt = [&](size_t index) -> const KQFormatArg* { return index < args.size() ? &args[index] : nullptr; };
    auto emit = [&](std::string_view text) {
        if (full) full->append(text);
        if (redacted) redacted->append(text);
    };
    size_t i = 0;
    while (i < fmt.size()) {
        size_t pct = fmt.find('%', i);
        if (pct == std::string_view::npos) {
            emit(fmt.substr(i));
            break;
        }
        emit(fmt.substr(i, pct - i));
        size_t j = pct + 1;
        if (j < fmt.size() && fmt[j] == '%') {
            emit("%");
            i = j + 1;
            continue;
        }
        Conversion s;
        readAnnotation(fmt, j, s);
        std::optional<size_t> position;
        {
            // Reads ahead with a copy of j, because the digits may be a width: in "%5d" no '$'
            // follows, so j stays on the 5 and the width is read later.
            size_t k = j;
            int n = 0;
            if (readNumber(fmt, k, n) && k < fmt.size() && fmt[k] == '$' && n > 0) {
                position = static_cast<size_t>(n - 1);
                j = k + 1;
            }
        }
        // Looks again so that the annotation may stand on either side of the position, as in
        // "%{public}2$@" and "%2${public}@".
        readAnnotation(fmt, j, s);
        while (j < fmt.size() && std::strchr("-+ #0'", fmt[j])) {
            if (fmt[j] != '\'' && s.flags.find(fmt[j]) == std::string::npos) s.flags += fmt[j];  // grouping is locale-bound
            ++j;
        }
        if (j < fmt.size() && fmt[j] == '*') {
            ++j;
            // A '*' uses up an argument ahead of the one being converted, so "%*d" takes two.
            const KQFormatArg* w = argAt(next++);
            int64_t width = w ? KQValue(w->intValue()).integerValue() : 0;
            if (w && w->type() != Type::Int) width = static_cast<int64_t>(w->uintValue());
            // As in printf, a negative width asks for left alignment: -6 becomes the '-' flag with
            // width 6.
            if (width < 0) {
                if (s.flags.find('-') == std::string::npos) s.flags += '-';
                width = -width;
            }
            s.width = static_cast<int>(std::min<int64_t>(width, 100000));
        } else {
            readNumber(fmt, j, s.width);
        }
        if (j < fmt.size() && fmt[j] == '.') {
            ++j;
            if (j < fmt.size() && fmt[j] == '*') {
                ++j;
                const KQFormatArg* p = argAt(next++);
                int64_t precision = p ? (p->type() == Type::Int ? p->intValue() : static_cast<int64_t>(p->uintValue())) : 0;
                // A negative precision from an argument counts as not given.
                s.precision = precision < 0 ? -1 : static_cast<int>(std::min<int64_t>(precision, 100000));
            } else if (!readNumber(fmt, j, s.precision)) {
                // A lone dot means precision 0, as in C.
                s.precision = 0;
            }
        }
        // Two-letter modifiers come before their one-letter prefixes; otherwise "%hhd" would match
        // "h" and stop at the second h.
        for (std::string_view len : {"hh", "ll", "h", "l", "q", "L", "j", "z", "t"}) {
            if (fmt.substr(j).starts_with(len)) {
                s.length = std::string(len);
                j += len.size();
                break;
            }
        }
        if (j >= fmt.size() || !std::strchr("diouxXeEfFgGaAcCsSp@n", fmt[j])) {
            // Not a conversion: keep the text as written.
            size_t end = std::min(j + 1, fmt.size());
            // A format that ends inside a conversion, such as "%5", has j at its end, and the min
            // above keeps the copied range within the string.
            emit(fmt.substr(pct, end - pct));
            i = end;
            continue;
        }
        s.conversion = fmt[j];
        i = j + 1;
        size_t index = position ? *position : next;
        // A positional argument also moves the running index: in "%2$@ %@" the second conversion
        // takes the third argument.
        next = index + 1;
        const KQFormatArg* a = argAt(index);
        std::string text = render(s, a);
        if (full) full->append(text);
        // The marker replaces the whole rendering, padding included, so the length of a private
        // text does not show either.
        if (redacted) redacted->append(!showPrivate && isPrivateArg(a, s) ? std::string("<private>") : text);
    }
}

}  // namespace

// str_ and value_ may point into the source argument itself. They are redirected to this object's
// own text_ and owned_, or they would dangle once the source is gone. Pointers to memory outside
// the argument are copied as they are and stay borrowed.
KQFormatArg& KQFormatArg::operator=(const KQFormatArg& other) {
    if (this == &other) return *this;
    type_ = other.type_;
    width_ = other.width_;
    // Copies the union's bytes, whichever member is in use, without a switch on the type.
    std::memcpy(static_cast<void*>(&u_), &other.u_, sizeof u_);
    owned_ = other.owned_;
    text_ = other.text_;
    str_ = other.str_.data() == other.text_.data() && !other.text_.empty() ? std::string_view(text_) : other.str_;
    keep_ = other.keep_;
    if (type_ == Type::Value && other.value_ == &other.owned_) value_ = &owned_;
    return *this;
}

namespace kq::detail {

// Requests just the full text, so privacy marks are parsed but have no effect.
std::string formatArgs(std::string_view format, std::span<const KQFormatArg> args) {
    std::string out;
    formatInto(format, args, &out, nullptr, true);
    return out;
}

// Fills both texts in a single pass, so an argument's description is not computed twice.
KQFormatResult formatArgsWithPrivacy(std::string_view format, std::span<const KQFormatArg> args) {
    KQFormatResult result;
    formatInto(format, args, &result.text, &result.publicText, false);
    return result;
}

// With showPrivate the result equals that of formatArgs().
std::string formatArgsRedacted(std::string_view format, std::span<const KQFormatArg> args, bool showPrivate) {
    std::string out;
    formatInto(format, args, nullptr, &out, showPrivate);
    return out;
}

}  // namespace kq::detail
