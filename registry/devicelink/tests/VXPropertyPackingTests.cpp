/*
 * Checks how property values are packed into wire messages and unpacked again. Most checks either
 * send a dictionary through real bytes with roundTrip, or look at the packed fields of one value
 * directly. Together they fix which field a number uses, how collections nest, and which values
 * come back as absent keys. The last test covers change sets with no properties.
 */
#include <gtest/gtest.h>

#include "platform/archive/KQBoxedValue.h"
#include "platform/core/KQNumber.h"
#include "platform/testing/KQTestEnvironment.h"
#include "registry/devicelink/VXRemoteObjectClassC.h"
#include "registry/devicelink/wire/VXPBMessages.h"

namespace {

using C = VXRemoteObjectClassC;

class VXPropertyPackingTest : public KQTestEnvironment {
protected:
    // Through the wire bytes, as the watch would send it back.
    static KQDictionary roundTrip(const KQDictionary& properties) {
        // Passing true makes an empty dictionary pack as well; with false the result would be null
        // and the next line would dereference it.
        auto packed = C::packPropertiesThisIsAllOfThem(properties, true);
        auto decoded = VXPBPropertiesChanged::initWithData(packed->data());
        EXPECT_NE(decoded, nullptr);
        // A failed decode has been reported above; the empty dictionary lets the test go on
        // without a null access.
        return decoded ? C::_unpackProperties(decoded->properties()) : KQDictionary{};
    }
    // Gives null both when the value does not pack and when it packs as something other than a
    // number.
    static std::shared_ptr<VXPBNumber> numberOf(const KQValue& value) {
        auto packed = C::_packPropertyValue(value);
        return packed ? packed->numberValue() : nullptr;
    }
};

TEST_F(VXPropertyPackingTest, EveryNumberKindTravelsInItsFieldAndComesBackTheSameKind) {
    struct Case {
        const char* name;
        KQValue value;
        // What the packed number must show: which integer field is set, whether the short-or-char
        // flag is present, its value, and signedness. Presence and value are separate because the
        // flag has three meanings: absent for other kinds, true for short, false for char.
        bool int32, int64, shortOrCharPresent, shortOrChar, isUnsigned;
    };
    // The row for 4000000000 matters because it is above the signed 32-bit maximum of 2147483647
    // and still travels in the 32-bit field, marked unsigned. Bool, float and double must leave
    // both integer fields unset.
    const Case cases[] = {
        {"int", KQNumber::numberWithInt(-7), true, false, false, false, false},
        {"unsigned int", KQNumber::numberWithUnsignedInt(4000000000u), true, false, false, false, true},
        {"long long", KQValue(int64_t(-1) << 40), false, true, false, false, false},
        {"unsigned long long", KQValue(~uint64_t(0)), false, true, false, false, true},
        {"short", KQNumber::numberWithShort(-300), true, false, true, true, false},
        {"unsigned short", KQNumber::numberWithUnsignedShort(65000), true, false, true, true, true},
        {"char", KQNumber::numberWithChar(-56), true, false, true, false, false},
        {"unsigned char", KQNumber::numberWithUnsignedChar(200), true, false, true, false, true},
        {"bool", KQValue(true), false, false, false, false, false},
        {"float", KQNumber::numberWithFloat(1.5f), false, false, false, false, false},
        {"double", KQValue(2.25), false, false, false, false, false},
    };
    KQDictionary all;
    for (const Case& c : cases) {
        auto number = numberOf(c.value);
        ASSERT_NE(number, nullptr) << c.name;
        EXPECT_EQ(number->hasInt32Value(), c.int32) << c.name;
        EXPECT_EQ(number->hasInt64Value(), c.int64) << c.name;
        EXPECT_EQ(number->hasIsShortOrChar(), c.shortOrCharPresent) << c.name;
        // For the other kinds the flag is absent, so its value is not looked at.
        if (c.shortOrCharPresent) {
            EXPECT_EQ(number->isShortOrChar(), c.shortOrChar) << c.name;
        }
        EXPECT_EQ(number->isUnsigned(), c.isUnsigned) << c.name;
        all.set(c.name, c.value);
    }
    const KQDictionary back = roundTrip(all);
    ASSERT_EQ(back.count(), all.count());
    for (const Case& c : cases) {
        const KQValue got = back.get(c.name);
        // The kind is compared apart from the value, since a 200 that came back as an int could
        // equal the original unsigned char and hide a lost type.
        EXPECT_EQ(KQNumber::typeCodeOfValue(got), KQNumber::typeCodeOfValue(c.value)) << c.name;
        EXPECT_EQ(KQNumber::numberOfValue(got), KQNumber::numberOfValue(c.value)) << c.name;
    }
    // 200 and -56 share the same 8-bit pattern. Each must be widened by its own signedness: 200
    // must not turn into -56, nor -56 into 200.
    EXPECT_EQ(numberOf(KQNumber::numberWithUnsignedChar(200))->int32Value(), 200);
    EXPECT_EQ(numberOf(KQNumber::numberWithChar(-56))->int32Value(), -56);
}

TEST_F(VXPropertyPackingTest, CollectionsSizesAndPlainKindsRoundTrip) {
    const KQUUID uuid = KQUUID::random();
    const KQDictionary properties{
        {"string", KQValue("text")},
        {"uuid", KQValue(uuid)},
        {"data", KQValue(KQData{1, 2, 3})},
        {"size", KQValue(KQBoxedValue::valueWithSize(3.5, 4.25))},
        {"array", KQValue(KQArray{KQValue("a"), KQValue(int64_t(5))})},
        {"set", KQValue(KQSet{KQValue("x"), KQValue("y"), KQValue("z")})},
        {"dictionary", KQValue(KQDictionary{{"k", KQValue("v")}, {"n", KQValue(int64_t(9))}})},
    };
    const KQDictionary back = roundTrip(properties);
    EXPECT_EQ(back, properties);
    // Sets and arrays both travel as array values, so the isSet mark is what brings the set back
    // as a set.
    EXPECT_TRUE(back.get("set").isSet());

    auto set = C::_packPropertyValue(properties.get("set"));
    EXPECT_TRUE(set->isSet());
    EXPECT_EQ(set->arrayValuesCount(), 3u);
    // A dictionary element carries its key beside its value.
    auto dictionary = C::_packPropertyValue(KQValue(KQDictionary{{"a", KQValue(KQNumber::numberWithInt(1))}}));
    // Stops the test here if the count is wrong, because the next line indexes the first element.
    ASSERT_EQ(dictionary->arrayValuesCount(), 1u);
    const auto& element = dictionary->arrayValuesAtIndex(0);
    ASSERT_TRUE(element->hasDictionaryKey());
    EXPECT_EQ(element->dictionaryKey()->stringValue(), "a");
    EXPECT_EQ(element->numberValue()->int32Value(), 1);
    EXPECT_TRUE(element->numberValue()->hasInt32Value());
}

TEST_F(VXPropertyPackingTest, NothingValuesAndUnsupportedKindsTravelAsAbsent) {
    // The null object and empty collections unpack as absent keys; other sizes of boxed value stay empty values.
    const KQDictionary properties{{"null", KQValue::null()},
                                  {"empty", KQValue(KQArray{})},
                                  {"emptySet", KQValue(KQSet{})},
                                  {"onlyNulls", KQValue(KQArray{KQValue::null()})},
                                  {"date", KQValue(KQDate::now())},
                                  {"kept", KQValue("yes")}};
    auto packed = C::packPropertiesThisIsAllOfThem(properties, true);
    // Packing still lists all six names; it is unpacking that leaves the names without a usable
    // value out.
    ASSERT_EQ(packed->properties().size(), properties.count());
    for (const auto& property : packed->properties()) {
        if (*property->name() == "null" || *property->name() == "date") {
            EXPECT_FALSE(property->hasValue()) << *property->name();
        }
    }
    // "onlyNulls" is gone too: its single null element unpacks to nothing, which leaves an array
    // as empty as the one in "empty".
    EXPECT_EQ(roundTrip(properties), (KQDictionary{{"kept", KQValue("yes")}}));
    auto other = C::_packPropertyValue(KQValue(KQBoxedValue::initWithBytesObjCType(KQData{1}, "{Other=c}")));
    // A boxed value that is not a size still gives a packed value, only without the size field,
    // unlike null and the date, which have no value at all.
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(other->hasSizeValue());
    // An absent value removes a name set earlier in the list.
    auto first = C::_packPropertyWithValue("name", KQValue("first"));
    auto second = C::_packPropertyWithValue("name", KQValue::null());
    // Entries are applied in list order: "name" is set to "first" and then removed by the second
    // entry, so nothing is left.
    EXPECT_TRUE(C::_unpackProperties({first, second}).empty());
}

TEST_F(VXPropertyPackingTest, AnEmptyChangeSetPacksOnlyWhenItIsAllOfThem) {
    // An empty partial change says nothing, so there is no message. An empty full set does say
    // something, namely that there are no properties, and so it is packed with its flag and its
    // bornOn field.
    EXPECT_EQ(C::packPropertiesThisIsAllOfThem({}, false), nullptr);
    auto all = C::packPropertiesThisIsAllOfThem({}, true);
    ASSERT_NE(all, nullptr);
    EXPECT_TRUE(all->thisIsAllOfThem());
    EXPECT_TRUE(all->properties().empty());
    EXPECT_TRUE(all->hasBornOn());
}

}  // namespace
