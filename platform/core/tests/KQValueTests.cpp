/*
 * Pins down how KQValue and its collections behave: which kind a constructor picks, how numbers of
 * different kinds compare and hash, how accessors convert, and how arrays, dictionaries and sets
 * order, copy and print. The tests share no fixture: each builds its own values, so they can run
 * in any order. Wide rules are checked through tables walked by one loop, narrow ones by single
 * expectations. Equality, hashing and ordering are tested together because keys and members depend
 * on all three agreeing. The last test covers the string helpers by themselves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/core/KQError.h"
#include "platform/core/KQString.h"
#include "platform/core/KQValue.h"

namespace {

// A lookup answers a copy: assigning to it would change nothing, so it does not compile.
static_assert(!std::is_assignable_v<decltype(std::declval<KQDictionary&>()[KQValue("key")]), KQValue>);
// The array subscript keeps the same rule as the dictionary's; changing an element goes through
// set().
static_assert(!std::is_assignable_v<decltype(std::declval<KQArray&>()[0]), KQValue>);
// Tried with a const char* because a KQValue can be built from one, so an implicit conversion
// could otherwise let the assignment through.
static_assert(!std::is_assignable_v<decltype(std::declval<KQDictionary&>().get(KQValue("key"))), const char*>);
// The counterpart of the checks above: a named KQValue stays assignable. Without it they would
// also pass if KQValue had no assignment at all.
static_assert(std::is_assignable_v<KQValue&, KQValue> && std::is_assignable_v<KQValue&, const KQValue&>);

// Each row pairs a constructor argument with the kind it must give. Integer width is dropped but
// signedness is kept, so int8_t{-1} is Int and uint8_t{1} is UInt, not a character. A null const
// char* and an empty object pointer become Nil rather than an empty String or Object.
TEST(KQValue, ConstructorsPickTheKindOfTheirArgument) {
    struct Case {
        KQValue value;
        KQValueKind kind;
    } cases[] = {
        {KQValue(), KQValueKind::Nil},
        {KQValue::null(), KQValueKind::Null},
        {KQValue(true), KQValueKind::Bool},
        {KQValue(int8_t{-1}), KQValueKind::Int},
        {KQValue(int32_t{7}), KQValueKind::Int},
        {KQValue(int64_t{7}), KQValueKind::Int},
        {KQValue(uint8_t{1}), KQValueKind::UInt},
        {KQValue(uint32_t{7}), KQValueKind::UInt},
        {KQValue(uint64_t{7}), KQValueKind::UInt},
        {KQValue(1.5), KQValueKind::Double},
        {KQValue(1.5f), KQValueKind::Double},
        {KQValue("text"), KQValueKind::String},  // a literal must not become a bool
        {KQValue(std::string("text")), KQValueKind::String},
        {KQValue(static_cast<const char*>(nullptr)), KQValueKind::Nil},
        {KQValue(KQData{1, 2}), KQValueKind::Data},
        {KQValue(KQDate(5)), KQValueKind::Date},
        {KQValue(KQUUID()), KQValueKind::UUID},
        {KQValue(KQArray()), KQValueKind::Array},
        {KQValue(KQDictionary()), KQValueKind::Dictionary},
        {KQValue(KQSet()), KQValueKind::Set},
        {KQValue(KQError::make("D", 1)), KQValueKind::Object},
        {KQValue(std::shared_ptr<KQObject>()), KQValueKind::Nil},
    };
    // All rows fail at this same line, so the value's description is what tells them apart.
    for (const auto& c : cases) EXPECT_EQ(c.value.kind(), c.kind) << c.value.description();
}

// Null is a value that a dictionary stores under its key, while Nil stands for no value. A lookup
// that answers Null therefore found the key, and one that answers Nil did not.
TEST(KQValue, NullMarkerIsNotNil) {
    KQDictionary d;
    d.set("marker", KQValue::null());
    EXPECT_TRUE(d.contains("marker"));
    EXPECT_TRUE(d.get("marker").isNull());
    EXPECT_FALSE(d.get("marker").isNil());
    EXPECT_TRUE(d.get("missing").isNil());
    EXPECT_NE(KQValue::null(), KQValue());
    EXPECT_EQ(KQValue::null(), KQValue::null());
}

TEST(KQValue, NumbersKeepTheirKindButCompareNumerically) {
    EXPECT_EQ(KQValue(int64_t{1}), KQValue(uint64_t{1}));
    EXPECT_EQ(KQValue(int64_t{1}), KQValue(1.0));
    EXPECT_EQ(KQValue(true), KQValue(1));
    EXPECT_NE(KQValue(1), KQValue(1.5));
    // Converted to uint64_t, -1 becomes 18446744073709551615, the very number on the right, so a
    // plain C++ comparison would call these equal. The sign has to be looked at first.
    EXPECT_NE(KQValue(-1), KQValue(std::numeric_limits<uint64_t>::max()));
    EXPECT_LT(KQValue(-1), KQValue(uint64_t{0}));
    // The left side is 2^63 - 1, which rounds up to 2^63 when converted to double. Comparing both
    // as doubles would find them equal instead of ordered.
    EXPECT_LT(KQValue(std::numeric_limits<int64_t>::max()), KQValue(9223372036854775808.0));
    // Both numbers lie above the int64_t range, so neither can be compared through a signed
    // integer without changing its value.
    EXPECT_LT(KQValue(uint64_t{1} << 63), KQValue(std::numeric_limits<uint64_t>::max()));
    EXPECT_NE(KQValue(1), KQValue("1"));  // a string is never a number
    // Equal numbers of different kinds hash alike, so they meet as keys.
    EXPECT_EQ(KQValue(3).hash(), KQValue(3u).hash());
    EXPECT_EQ(KQValue(3).hash(), KQValue(3.0).hash());
    // The second set finds the entry made by the first, since 3 and 3u are equal as keys; the
    // count stays at 1.
    KQDictionary d;
    d.set(KQValue(3), "int");
    d.set(KQValue(3u), "uint");
    EXPECT_EQ(d.count(), 1u);
    // ... while the stored kind survives.
    EXPECT_TRUE(KQValue(uint32_t{3}).isUnsigned());
    EXPECT_TRUE(KQValue(int32_t{3}).isSigned());
    EXPECT_TRUE(KQValue(false).isBool());
}

// Under plain double comparison NaN equals nothing, itself included, so a set could neither merge
// two of them nor find one again. KQValue treats NaN as equal to NaN: three inserts leave two
// members, NaN and 1.0.
TEST(KQValue, NaNIsOrderedSoContainersStaySound) {
    double nan = std::numeric_limits<double>::quiet_NaN();
    KQSet s{KQValue(nan), KQValue(nan), KQValue(1.0)};
    EXPECT_EQ(s.count(), 2u);
    EXPECT_TRUE(s.contains(KQValue(nan)));
}

// The rows with std::nullopt tell "no finite number" apart from 0. A boolean gives none although
// it compares equal to 1, and the string "4" gives none because its text is not parsed here.
TEST(KQValue, AFiniteNumberIsANumberThatIsNeitherABooleanNorInfiniteNorNaN) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const std::pair<KQValue, std::optional<double>> cases[] = {
        {KQValue(3), 3.0},        {KQValue(uint64_t(7)), 7.0}, {KQValue(-2.5), -2.5}, {KQValue(true), std::nullopt},
        {KQValue(nan), std::nullopt}, {KQValue(-inf), std::nullopt}, {KQValue("4"), std::nullopt}, {KQValue(), std::nullopt},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(value.finiteNumberValue(), expected) << value;
}

// Doubles are cut towards zero, so 2.9 reads as 2 and -2.9 as -2. Strings skip leading blanks and
// use the number they start with: "  42abc" reads as 42. Words such as "YES" count only for
// boolValue and are 0 as numbers, and "000" is false while "007" is true. Twenty nines exceed
// int64_t, so the integer stops at its maximum while the double gives 1e20.
TEST(KQValue, AccessorsFollowThePlatformReadingRules) {
    struct Case {
        KQValue value;
        bool b;
        int64_t i;
        double d;
    } cases[] = {
        {KQValue(0), false, 0, 0},
        {KQValue(-2), true, -2, -2},
        {KQValue(2.9), true, 2, 2.9},
        {KQValue(-2.9), true, -2, -2.9},
        {KQValue(true), true, 1, 1},
        {KQValue("YES"), true, 0, 0},
        {KQValue("true"), true, 0, 0},
        {KQValue("no"), false, 0, 0},
        {KQValue("  42abc"), true, 42, 42},
        {KQValue("-17"), true, -17, -17},
        {KQValue("007"), true, 7, 7},
        {KQValue("000"), false, 0, 0},
        {KQValue("3.25"), true, 3, 3.25},
        {KQValue("abc"), false, 0, 0},
        {KQValue("99999999999999999999"), true, std::numeric_limits<int64_t>::max(), 1e20},
        {KQValue(), false, 0, 0},
        {KQValue::null(), false, 0, 0},
        {KQValue(KQArray{1}), false, 0, 0},
    };
    for (const auto& c : cases) {
        // Names the row for all three expectations below, which would otherwise fail without
        // saying which value was read.
        SCOPED_TRACE(c.value.description());
        EXPECT_EQ(c.value.boolValue(), c.b);
        EXPECT_EQ(c.value.integerValue(), c.i);
        EXPECT_DOUBLE_EQ(c.value.doubleValue(), c.d);
    }
    // Casting an out-of-range double or a NaN to an integer is undefined in C++, so integerValue
    // has to handle both before any cast: too large gives the maximum, NaN gives 0.
    EXPECT_EQ(KQValue(1e300).integerValue(), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(KQValue(std::nan("")).integerValue(), 0);
    EXPECT_EQ(KQValue(uint64_t{18446744073709551615u}).unsignedValue(), 18446744073709551615u);
    EXPECT_EQ(KQValue(42).stringValue(), "42");
    // Asking a value for a type it does not hold gives that type's empty value, not a failure.
    EXPECT_EQ(KQValue(KQArray()).stringValue(), "");
    EXPECT_TRUE(KQValue(5).dictionaryValue().empty());
}

// Null comes first, then numbers, then strings. Numbers sort together by value whatever their
// kind, so the double 2.5 precedes the integer 10, and the empty string precedes "a". Output that
// walks a dictionary relies on this order not following insertion.
TEST(KQValue, DictionaryEnumeratesInKindThenValueOrder) {
    KQDictionary d;
    d.set("b", 1);
    d.set(KQValue(10), "ten");
    d.set("a", 2);
    d.set(KQValue(2.5), "two and a half");
    d.set(KQValue::null(), "null");
    d.set("", "empty");
    std::vector<std::string> keys;
    for (const auto& [key, value] : d) keys.push_back(key.description());
    EXPECT_EQ(keys, (std::vector<std::string>{"<null>", "2.5", "10", "", "a", "b"}));
    // allKeys follows the same order as iteration, counted from 0: <null>, 2.5, 10, the empty
    // string, then "a" at index 4.
    EXPECT_EQ(d.allKeys().get(4), KQValue("a"));
}

// Because set never stores a Nil value, a Nil answer from get can be read as "no such key".
TEST(KQValue, DictionarySetNilRemovesAndNilKeyIsIgnored) {
    KQDictionary d{{"k", 1}};
    d.set(KQValue(), 5);
    EXPECT_EQ(d.count(), 1u);
    d.set("k", KQValue());
    EXPECT_TRUE(d.empty());
}

// Copies may share storage until one of them is changed; the change must then show only in the
// copy that was edited. The dictionary is boxed before the edits so that the KQValue is checked as
// a third holder.
TEST(KQValue, CollectionsCopyOnWrite) {
    KQDictionary original{{"k", 1}};
    KQValue boxed(original);
    KQDictionary copy = original;
    copy.set("k", 2);
    copy.set("extra", true);
    EXPECT_EQ(original.get("k"), KQValue(1));
    EXPECT_EQ(original.count(), 1u);
    EXPECT_EQ(boxed.dictionaryValue().count(), 1u);

    KQDictionary fromValue = boxed.dictionaryValue();
    fromValue.remove("k");
    EXPECT_EQ(boxed.dictionaryValue().get("k"), KQValue(1));  // the value stays immutable

    KQArray a{1, 2};
    KQArray b = a;
    b.add(3);
    b.set(0, "first");
    EXPECT_EQ(a, (KQArray{1, 2}));
    EXPECT_EQ(b, (KQArray{"first", 2, 3}));
    // The argument is the array being grown. Its elements must be taken as they stood before the
    // call: following the moving end would never finish, and growing the storage could invalidate
    // what is being read.
    a.append(a);
    EXPECT_EQ(a, (KQArray{1, 2, 1, 2}));

    KQSet s{1, 2};
    KQSet t = s;
    t.remove(1);
    EXPECT_TRUE(s.contains(1));
    EXPECT_FALSE(t.contains(1));
}

// Index 5 is past the end of a one-element array: set does not grow it and removeAt does nothing.
// Only the insert takes effect, which leaves {1, 9}.
TEST(KQValue, ArrayOutOfRangeGivesNilAndMutationsAreIgnored) {
    KQArray a{1};
    EXPECT_TRUE(a.get(5).isNil());
    a.set(5, 2);
    a.removeAt(5);
    a.insert(9, 100);  // clamped to the end
    EXPECT_EQ(a, (KQArray{1, 9}));
    EXPECT_EQ(a.indexOf(9), 1u);
}

TEST(KQValue, CollectionsCompareMemberByMember) {
    EXPECT_EQ(KQValue(KQArray{1, "a"}), KQValue(KQArray{1u, "a"}));
    EXPECT_NE(KQValue(KQArray{1, "a"}), KQValue(KQArray{"a", 1}));
    // The two dictionaries differ in insertion order and in a nested 2 against 2.0, yet must be
    // equal, because members are compared by the numeric rule at every depth. Equal collections
    // must also hash alike to work as keys.
    KQDictionary x{{"a", KQArray{1}}, {"b", KQDictionary{{"c", 2}}}};
    KQDictionary y{{"b", KQDictionary{{"c", 2.0}}}, {"a", KQArray{1}}};
    EXPECT_EQ(x, y);
    EXPECT_EQ(KQValue(x).hash(), KQValue(y).hash());
    EXPECT_EQ(KQValue(KQArray()), KQValue(KQArray{}));
    // Being empty is not enough to be equal: the kinds must match as well.
    EXPECT_NE(KQValue(KQArray()), KQValue(KQDictionary()));
}

// The sides alternate, so a never filled collection is tried on both the left and the right of the
// comparison.
TEST(KQValue, NeverFilledAndEmptiedCollectionsAreEqual) {
    KQArray array{1};
    array.removeAt(0);
    KQDictionary dictionary{{"a", 1}};
    dictionary.remove("a");
    KQSet set{1};
    set.remove(1);
    EXPECT_EQ(KQValue(KQArray()), KQValue(array));
    EXPECT_EQ(KQValue(dictionary), KQValue(KQDictionary()));
    EXPECT_EQ(KQValue(KQSet()), KQValue(set));
}

// a and b hold two separate error objects with the same domain and code, so comparing pointers
// would fail here. c differs in its code alone.
TEST(KQValue, ObjectsCompareByIsEqual) {
    KQValue a(KQError::make("D", 4));
    KQValue b(KQError::make("D", 4));
    KQValue c(KQError::make("D", 5));
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(a.objectAs<const KQError>()->code(), 4);
}

// Fixed expected numbers catch a change of algorithm that equality tests would miss. The last line
// shows that a string value hashes exactly as its bytes do, with nothing mixed in for its kind.
TEST(KQValue, StringHashIsFnv1a64OfTheBytes) {
    EXPECT_EQ(KQString::stringHash(""), 0xcbf29ce484222325ULL);
    EXPECT_EQ(KQString::stringHash("a"), 0xaf63dc4c8601ec8cULL);
    EXPECT_EQ(KQString::stringHash("foobar"), 0x85944171f73967e8ULL);
    EXPECT_EQ(KQValue("foobar").hash(), 0x85944171f73967e8ULL);
}

// Keys print in sorted order, not in the order they were set. Data is grouped by four bytes, a
// boolean prints as 1, and KQDate(0) is the start of 2001. A string with a space is quoted inside
// a collection but printed bare when it is the whole value.
TEST(KQValue, DescriptionIsStablePlistLikeText) {
    KQDictionary d;
    d.set("name", "two words");
    d.set("count", 3u);
    d.set("list", KQArray{1, 2.5, KQValue::null()});
    d.set("blob", KQData{0xde, 0xad, 0xbe, 0xef, 0x01});
    d.set("when", KQDate(0));
    d.set("flag", true);
    d.set("empty", KQDictionary());
    EXPECT_EQ(KQValue(d).description(),
              "{\n"
              "    blob = <deadbeef 01>;\n"
              "    count = 3;\n"
              "    empty = {\n"
              "    };\n"
              "    flag = 1;\n"
              "    list = (\n"
              "        1,\n"
              "        2.5,\n"
              "        <null>\n"
              "    );\n"
              "    name = \"two words\";\n"
              "    when = 2001-01-01 00:00:00 +0000;\n"
              "}");
    EXPECT_EQ(KQValue("plain text").description(), "plain text");
    // Nil prints as (null), while the stored Null marker prints as <null>, so the two can be told
    // apart in logs.
    EXPECT_EQ(KQValue().description(), "(null)");
    EXPECT_EQ(KQValue(KQSet{2, 1}).description(), "{(\n    1,\n    2\n)}");
}

TEST(KQString, HelpersCountAndSplitAsDocumented) {
    EXPECT_EQ(KQString::utf16Length("abc"), 3u);
    EXPECT_EQ(KQString::utf16Length("\xC3\xA9"), 1u);          // é
    EXPECT_EQ(KQString::utf16Length("\xF0\x9F\x98\x80"), 2u);  // one emoji, a surrogate pair
    // Two separators in a row yield an empty piece, so the positions of later fields do not shift.
    EXPECT_EQ(KQString::split("a,,b", ","), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(KQString::join({"a", "b"}, ", "), "a, b");
    EXPECT_EQ(KQString::lowercase("AbC\xC3\x89"), "abc\xC3\x89");  // ASCII only, no locale
    EXPECT_TRUE(KQString::isValidUTF8("caf\xC3\xA9"));
    EXPECT_FALSE(KQString::isValidUTF8("\xC0\x80"));  // overlong
    EXPECT_FALSE(KQString::isValidUTF8("\xED\xA0\x80"));  // surrogate
    EXPECT_EQ(KQString::parseInteger("-12"), -12);
    // parseInteger wants the whole string to be a number, unlike integerValue, which accepts a
    // leading number and ignores the rest.
    EXPECT_EQ(KQString::parseInteger("12x"), std::nullopt);
}

}  // namespace
