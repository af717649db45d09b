/*
 * Pins down the text KQFormat produces for printf conversions, for %@ on values and objects, for
 * positional arguments and for brace annotations, mostly by comparing with an exact expected
 * string. The privacy test goes through two more entry points: KQFormatBoth returns the full and
 * the redacted text from one call, and KQFormatWithPrivacy picks one of them by its first
 * argument. Arguments that are missing or do not fit their conversion must still give some text.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "platform/core/KQError.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQURL.h"

namespace {

// Its fixed description lets the %@ cases compare whole strings, which an address in the text
// would prevent.
class Widget : public KQObject {
    KQ_CLASS(Widget, KQObject)
public:
    static std::shared_ptr<Widget> init() { return std::shared_ptr<Widget>(new Widget()); }
    std::string description() const override { return "<Widget 7>"; }
};

// Without a length modifier the argument keeps its own width, so INT64_MIN prints in full through
// %d. With hh it is narrowed: 300 mod 256 is 44, and 255 read as a signed char is -1. 2.25 is an
// exact tie and rounds to the even digit, hence 2.2.
TEST(KQFormat, PrintfConversions) {
    struct Case {
        std::string got;
        std::string expected;
    } cases[] = {
        {KQFormat("%d|%i|%u", -5, 6, 7u), "-5|6|7"},
        {KQFormat("%ld %lu %lld %llu", -1L, 2UL, -3LL, 4ULL), "-1 2 -3 4"},
        {KQFormat("%zu %tu", size_t{9}, std::ptrdiff_t{10}), "9 10"},
        {KQFormat("%x %X %o", 255, 255, 8), "ff FF 10"},
        {KQFormat("%04x|%08lx|%#x", 0xab, 0xbeefUL, 16), "00ab|0000beef|0x10"},
        {KQFormat("%x", -1), "ffffffff"},            // an int's own width
        {KQFormat("%llx", int64_t{-1}), "ffffffffffffffff"},
        {KQFormat("%hhu %hhd", 300, 255), "44 -1"},   // length modifiers truncate
        {KQFormat("%f|%.2f|%1.1f", 1.5, 3.14159, 2.25), "1.500000|3.14|2.2"},
        {KQFormat("%e|%g|%g", 12345.678, 0.0001, 1e20), "1.234568e+04|0.0001|1e+20"},
        {KQFormat("%5d|%-5d|%+d|% d|%05d", 42, 42, 42, 42, -42), "   42|42   |+42| 42|-0042"},
        {KQFormat("%*d|%-*d|%.*f", 4, 7, 3, 8, 1, 2.56), "   7|8  |2.6"},
        {KQFormat("%s|%.2s|%6s|%-6s|", "abc", "abc", "abc", "abc"), "abc|ab|   abc|abc   |"},
        {KQFormat("%s", static_cast<const char*>(nullptr)), "(null)"},
        {KQFormat("%c%c", 'o', 'k'), "ok"},
        {KQFormat("100%% done"), "100% done"},
        {KQFormat("%d%%", 50), "50%"},
        {KQFormat("%d", true), "1"},
        {KQFormat("%u", uint64_t{18446744073709551615u}), "18446744073709551615"},
        {KQFormat("%d", INT64_MIN), "-9223372036854775808"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

// Three kinds of nothing print as (null): an empty KQValue, an empty shared pointer and nullptr.
// KQValue::null() is a value of its own and prints <null>. A widget gives the same text as a
// shared pointer, a raw pointer or a reference. Inside a collection a string with a space is
// quoted, while the plain key k is not.
TEST(KQFormat, ObjectConversionDescribesValuesAndObjects) {
    auto widget = Widget::init();
    std::shared_ptr<Widget> none;
    KQDictionary d{{"k", 1}};
    struct Case {
        std::string got;
        std::string expected;
    } cases[] = {
        {KQFormat("%@", std::string("text")), "text"},
        {KQFormat("%@", "literal"), "literal"},
        {KQFormat("%@", KQValue("value text")), "value text"},
        {KQFormat("%@", KQValue(12)), "12"},
        {KQFormat("%@", KQValue(1.25)), "1.25"},
        {KQFormat("%@", KQValue()), "(null)"},
        {KQFormat("%@", KQValue::null()), "<null>"},
        {KQFormat("%@", widget), "<Widget 7>"},
        {KQFormat("%@", none), "(null)"},
        {KQFormat("%@", nullptr), "(null)"},
        {KQFormat("%@", *widget), "<Widget 7>"},
        {KQFormat("%@", widget.get()), "<Widget 7>"},
        {KQFormat("%@", d), "{\n    k = 1;\n}"},
        {KQFormat("%@", KQArray{"a b"}), "(\n    \"a b\"\n)"},
        {KQFormat("%@", KQUUID()), "00000000-0000-0000-0000-000000000000"},
        {KQFormat("[%8@]", std::string("ab")), "[      ab]"},
        {KQFormat("%@", *KQURL::URLWithString("zizazi:root=General")), "zizazi:root=General"},
        {KQFormat("%@", KQDate(0)), "2001-01-01 00:00:00 +0000"},
        {KQFormat("%@", KQError::make("Dom", 3)), "Error Domain=Dom Code=3 \"The operation couldn\u2019t be completed. (Dom error 3.)\""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

// Addresses change from run to run, so the test checks the prefix and that two spellings of one
// pointer agree.
TEST(KQFormat, PointersPrintAsHexAddresses) {
    int x = 0;
    std::string text = KQFormat("%p", static_cast<const void*>(&x));
    EXPECT_EQ(text.rfind("0x", 0), 0u);
    EXPECT_EQ(text, KQFormat("%p", &x));
    EXPECT_EQ(KQFormat("%p", static_cast<const void*>(nullptr)), "0x0");
    auto widget = Widget::init();
    // A shared pointer prints the address of the object it owns, not that of the pointer variable.
    EXPECT_EQ(KQFormat("%p", widget), KQFormat("%p", static_cast<const void*>(widget.get())));
}

TEST(KQFormat, PositionalArgumentsPickByNumber) {
    EXPECT_EQ(KQFormat("%2$@ before %1$@", std::string("one"), std::string("two")), "two before one");
    EXPECT_EQ(KQFormat("%1$d-%1$d-%2$s", 7, "x"), "7-7-x");
    // Width 5, zero padding and one decimal still apply after the position: 3.14159 becomes 3.1,
    // then 003.1. The first argument is skipped.
    EXPECT_EQ(KQFormat("%2$05.1f", 0, 3.14159), "003.1");
}

// An annotation changes nothing in the plain text. Even %{BOOL}d prints true as 1, like an
// ordinary %d.
TEST(KQFormat, AnnotationsAreStrippedInPlainFormatting) {
    EXPECT_EQ(KQFormat("%{public}@ %{private}@ %{public}s %{public}d %{BOOL}d %{public, name=x}u",
                       std::string("a"), std::string("b"), "c", 4, true, 5u),
              "a b c 4 1 5");
    // The annotation comes before the position number.
    EXPECT_EQ(KQFormat("%{public}1$@", std::string("x")), "x");
}

TEST(KQFormat, PrivacyRedactsStringsAndObjectsWithoutPublic) {
    auto widget = Widget::init();
    // Pairs each default with its override: strings and objects are hidden unless marked public,
    // while integers and pointers are shown unless marked private.
    const char* fmt = "%@ %{public}@ %s %{public}s %d %{private}d %@ %{public}@ %p";
    int x = 0;
    KQFormatResult both = KQFormatBoth(fmt, std::string("secret"), std::string("shown"), "cstr", "pub", 12, 13,
                                       widget, widget, static_cast<const void*>(&x));
    EXPECT_EQ(both.text, KQFormat(fmt, std::string("secret"), std::string("shown"), "cstr", "pub", 12, 13, widget,
                                  widget, static_cast<const void*>(&x)));
    std::string address = KQFormat("%p", static_cast<const void*>(&x));
    EXPECT_EQ(both.publicText, "<private> shown <private> pub 12 <private> <private> <Widget 7> " + address);
    // The conversion decides: the number 5 is hidden because it goes through %@, while 6 through
    // %u stays visible.
    EXPECT_EQ(KQFormatWithPrivacy(false, "%@ %u", KQValue(5), 6u), "<private> 6");
    EXPECT_EQ(KQFormatWithPrivacy(true, "%@ %u", KQValue(5), 6u), "5 6");
}

// The conversion adapts to the argument it gets: text passed to %d prints as text, and 2.9 is cut
// to 2, not rounded. A missing argument counts as nil for %@ and as 0 for %d.
TEST(KQFormat, MismatchedOrMissingArgumentsRenderBestEffort) {
    EXPECT_EQ(KQFormat("%d", std::string("text")), "text");
    EXPECT_EQ(KQFormat("%s", 42), "42");
    EXPECT_EQ(KQFormat("%f", 2), "2.000000");
    EXPECT_EQ(KQFormat("%d", 2.9), "2");
    EXPECT_EQ(KQFormat("%d", KQValue(8u)), "8");
    EXPECT_EQ(KQFormat("%@ and %d"), "(null) and 0");
    // %n still uses up its argument, so %d prints 6 and not 5.
    EXPECT_EQ(KQFormat("%n|%d", 5, 6), "|6");  // %n never writes
    EXPECT_EQ(KQFormat("100%"), "100%");
    EXPECT_EQ(KQFormat("%y%d", 1), "%y1");
    // Position 9 lies past the single argument and reads as missing, which %d renders as 0.
    EXPECT_EQ(KQFormat("%9$d", 1), "0");
}

}  // namespace
