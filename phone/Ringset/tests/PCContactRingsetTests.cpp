/*
 * Checks how contacts are made from handles and recent calls, and how a number or address is found
 * again among a contact's labelled values. The metadata case first fills a cache through the test
 * provider and runs the queued work before reading it. Expected foreign numbers are computed with
 * the dialling conversion itself, so the test does not depend on the home country of the machine.
 * The last cases fix the matching rules: which of several matches is returned, and which spellings
 * of a number count as alike.
 */
#include <gtest/gtest.h>

#include "phone/Ringset/Contacts/PCContact+Ringset.h"
#include "phone/shared/tests/PhoneTestBundle.h"
#include "platform/dispatch/KQDispatchTesting.h"
#include "platform/stores/contacts/PCPhoneNumberMatching.h"
#include "platform/stores/telephony/WXTelephonyCenter.h"
#include "platform/stores/telephony/WXTelephonyTesting.h"
#include "platform/stores/telephony/WXTelephonyUtilities.h"

namespace {

class PCContactRingsetTest : public PhoneTest {};

using PCMutableContactRingset::contactForHandleIsoCountryCodeMetadataCache;

TEST_F(PCContactRingsetTest, HandleBecomesTheOnlyValueOfItsKind) {
    // The counts are the expected sizes of the three lists, so a value that also landed in a
    // second list would fail.
    struct Case { WXHandleType type; size_t phones, mails, profiles; };
    for (auto c : {Case{WXHandleType::PhoneNumber, 1, 0, 0}, Case{WXHandleType::EmailAddress, 0, 1, 0},
                   Case{WXHandleType::Generic, 0, 0, 1}}) {
        // The text is the same for each case, which shows that the handle's type, not the look of
        // the value, picks the list.
        auto contact = contactForHandleIsoCountryCodeMetadataCache(WXHandle::initWithTypeValue(c.type, "x5551234"), "us",
                                                                   nullptr);
        ASSERT_NE(contact, nullptr);
        EXPECT_EQ(contact->phoneNumbers().size(), c.phones);
        EXPECT_EQ(contact->emailAddresses().size(), c.mails);
        EXPECT_EQ(contact->socialProfiles().size(), c.profiles);
    }
    auto profile = contactForHandleIsoCountryCodeMetadataCache(WXHandle::initWithTypeValue(WXHandleType::Generic, "ann"),
                                                               "us", nullptr);
    EXPECT_EQ(profile->socialProfiles()[0].value.username, "ann");
    // The profile made from a generic handle carries no label.
    EXPECT_FALSE(profile->socialProfiles()[0].label);
}

TEST_F(PCContactRingsetTest, EmptyValueGivesAnEmptyContactAndABusinessNameBecomesTheOrganisation) {
    // The metadata has to be in place before the cache is asked to update.
    WXTelephonyTesting::setMetadata("5551234", "WXMapsMetadataCacheDataProvider", "Corner Bakery");
    auto cache = WXMetadataCache::initWithDataProviders({WXMapsMetadataCacheDataProvider::init()});
    cache->updateCacheWithDestinationIDs({WXMetadataDestinationID::destinationIDWithDestinationIDCountryCode("5551234", "us")});
    // The update finishes later: test time is moved on and the queue drained, so the name can be
    // read from the cache below.
    KQDispatchTesting::advance(1);
    runUntilIdle();
    // An empty value makes no handle.
    auto empty = contactForHandleIsoCountryCodeMetadataCache(WXHandle::initWithTypeValue(WXHandleType::PhoneNumber, ""),
                                                             "us", cache);
    EXPECT_TRUE(empty->phoneNumbers().empty());
    // The cache holds a name for 5551234 only, so a contact without a number must not pick it up.
    EXPECT_FALSE(empty->organizationName());
    auto business = contactForHandleIsoCountryCodeMetadataCache(
        WXHandle::initWithTypeValue(WXHandleType::PhoneNumber, "5551234"), "us", cache);
    EXPECT_EQ(business->organizationName(), "Corner Bakery");
}

TEST_F(PCContactRingsetTest, RecentCallNumbersFromAbroadAreConverted) {
    auto call = QYRecentCall::init();
    // The call has no caller id yet, so there is nothing to make a contact from.
    EXPECT_EQ(PCMutableContactRingset::contactForRecentCallMetadataCache(*call, nullptr), nullptr);
    call->setCallerId("5551234");
    call->setHandleType(WXHandleType::PhoneNumber);
    // Read at run time, so the first half tests a domestic call whatever the home country is.
    std::string home = WXHomeCountryCode();
    call->setIsoCountryCode(home);
    auto local = PCMutableContactRingset::contactForRecentCallMetadataCache(*call, nullptr);
    ASSERT_EQ(local->phoneNumbers().size(), 1u);
    // A number from the home country is kept as it was dialled, with no prefix added.
    EXPECT_EQ(local->phoneNumbers()[0].value.stringValue, "5551234");

    // Chosen to differ from home: with home "gb" the call comes from "fr", otherwise from "gb".
    std::string abroad = home == "gb" ? "fr" : "gb";
    call->setCallerId("07700900123");
    call->setIsoCountryCode(abroad);
    bool changed = false;
    // The same conversion with empty options gives the expected text. The flag is only needed for
    // the call and is not checked.
    std::string expected = WXNumberToDial("07700900123", abroad, home, KQDictionary(), &changed);
    auto foreign = PCMutableContactRingset::contactForRecentCallMetadataCache(*call, nullptr);
    ASSERT_EQ(foreign->phoneNumbers().size(), 1u);
    EXPECT_EQ(foreign->phoneNumbers()[0].value.stringValue, expected);
}

TEST_F(PCContactRingsetTest, LastMatchWinsAndAnUnfetchedKeyMatchesNothing) {
    auto contact = PCMutableContact::init();
    // The first two entries are the same number in international and national form, so both match
    // the search below and only the order decides.
    auto first = PCLabeledValue<PCPhoneNumber>::labeledValueWithLabelValue("home", {"+44 7700 900123"});
    auto second = PCLabeledValue<PCPhoneNumber>::labeledValueWithLabelValue("work", {"07700 900123"});
    auto other = PCLabeledValue<PCPhoneNumber>::labeledValueWithLabelValue("mobile", {"555 1234"});
    contact->setPhoneNumbers({first, second, other});
    contact->setEmailAddresses({PCLabeledValue<std::string>::labeledValueWithLabelValue("home", "a@b.example")});
    auto found = PCContactRingset::labeledValueForPhoneNumber(*contact, {"+447700900123"});
    ASSERT_TRUE(found);
    // The label tells the two matches apart: "home" comes first in the list, "work" is the later
    // one and wins.
    EXPECT_EQ(found->label, "work");
    // "555 1234" ends in these digits, but a short tail is not enough for a match.
    EXPECT_FALSE(PCContactRingset::labeledValueForPhoneNumber(*contact, {"1234"}));
    EXPECT_TRUE(PCContactRingset::labeledValueForEmailAddress(*contact, "a@b.example"));
    // Addresses are compared with case, unlike phone numbers, whose spacing and prefix may differ.
    EXPECT_FALSE(PCContactRingset::labeledValueForEmailAddress(*contact, "A@b.example"));

    // The copy holds the e-mail key alone. Asking it for phone numbers must give no match and must
    // not fail, while the fetched key still works.
    auto withoutPhones = contact->copyWithKeys({PCContactEmailAddressesKey});
    EXPECT_FALSE(PCContactRingset::labeledValueForPhoneNumber(*withoutPhones, {"+447700900123"}));
    EXPECT_TRUE(PCContactRingset::labeledValueForEmailAddress(*withoutPhones, "a@b.example"));
}

TEST_F(PCContactRingsetTest, PhoneNumbersAlikeAcrossForms) {
    // Pairs cover a country code against a national prefix, punctuation, a short number inside a
    // longer one, a differing last digit, and two empty strings, which do not count as alike.
    struct Case { const char* a; const char* b; bool alike; };
    const Case cases[] = {
        {"+44 7700 900123", "07700900123", true}, {"(555) 123-4567", "+1 555 123 4567", true},
        {"5551234", "5551234", true},             {"1234", "91234", false},
        {"5551234", "5551235", false},            {"", "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(PCPhoneNumberIsLike({c.a}, {c.b}), c.alike) << c.a << " ~ " << c.b;
}

}  // namespace
