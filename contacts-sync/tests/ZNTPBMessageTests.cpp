/*
 * Checks the messages exchanged with the watch at the level of their bytes, their presence flags
 * and their object sharing. Several tests use hand-written wire bytes, in which a tag is the field
 * number times eight plus the wire type. Others build a message, write it, read it back and
 * compare by isEqual, hash or dictionary. Conversion to and from store contacts, packet numbering
 * and the hash of a send time are covered too. A last test feeds altered and random bytes to the
 * readers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "contacts-sync/PCFastArchive.h"
#include "contacts-sync/ZNTPBSyncObject.h"
#include "contacts-sync/ZNTSyncObject.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

using Bytes = std::vector<uint8_t>;
Bytes bytesOf(const WPCodable& m) { return m.data(); }

std::shared_ptr<ZNTPBLabeledString> labeled(std::string label, std::string value) {
    auto s = ZNTPBLabeledString::init();
    s->setLabel(std::move(label));
    s->setValue(std::move(value));
    return s;
}

// A contact with strings, nested messages and repeated fields, used for the round trip, for
// sharing and copying, and as a seed for the altered input. The birthday is left unset, so a test
// that needs one adds its own.
std::shared_ptr<ZNTPBContact> fullContact() {
    auto c = ZNTPBContact::init();
    c->setIdentifier(std::string("id"));
    c->setGivenName(std::string("Zoë"));
    // Set but empty, so the round trip also covers a string that is present with length zero.
    c->setNote(std::string(""));
    auto date = ZNTPBDate::init();
    date->setCalendar(7);
    date->setYear(5780);
    date->setIsLeapMonth(true);
    c->setNonGregorianBirthday(date);
    auto alert = ZNTPBAlert::init();
    alert->setSound(std::string("bell"));
    alert->setIgnoreMute(true);
    c->setCallAlert(alert);
    c->addPhoneNumbers(labeled("_$!<Mobile>!$_", "1"));
    c->addPhoneNumbers(labeled("w", "2"));
    c->addUrls(labeled("u", "http://x"));
    c->addEmails(labeled("e", "a@b"));
    auto address = ZNTPBPostalAddress::init();
    address->setISOCountryCode(std::string("NZ"));
    c->addAddresses(address);
    c->setPreferredChannel(std::string("ch"));
    return c;
}

TEST(ZNTPBMessages, EmptyMessagesWriteNothingAndReadBackEmpty) {
    // The date belongs here because its calendar reads as 1 even when unset; that default must not
    // reach the wire.
    for (auto message : std::vector<std::shared_ptr<WPCodable>>{ZNTPBContact::init(), ZNTPBDate::init(),
                                                                 ZNTPBKDSyncObject::init(), ZNTPBSyncObject::init()})
        EXPECT_TRUE(bytesOf(*message).empty()) << message->className();
    // Zero bytes are a valid message with no fields, not a failed read.
    auto read = ZNTPBContact::initWithData({});
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->hasPhoneNumbersList());
    EXPECT_FALSE(read->hasIdentifier());
    EXPECT_TRUE(read->isEqual(*ZNTPBContact::init()));
}

TEST(ZNTPBMessages, AFullContactRoundTripsAndUnknownFieldsAreDropped) {
    auto c = fullContact();
    Bytes wire = bytesOf(*c);
    auto back = ZNTPBContact::initWithData(wire);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isEqual(*c));
    EXPECT_EQ(back->hash(), c->hash());

    // Field 29 is not the contact's: skipped, and gone once written again.
    Bytes extended = wire;
    // The tag is 29 * 8 + 2 = 234, which as a varint is EA 01. The length 2 and the two letters
    // follow.
    extended.insert(extended.end(), {0xEA, 0x01, 0x02, 'h', 'i'});
    auto skipped = ZNTPBContact::initWithData(extended);
    ASSERT_TRUE(skipped);
    EXPECT_EQ(bytesOf(*skipped), wire);
}

TEST(ZNTPBMessages, RepeatedOccurrencesReplaceOrAppendAsTheyShould) {
    // givenName twice; birthday twice (year, then month only); two phone numbers.
    const Bytes wire{0x1A, 0x01, 'a', 0x1A, 0x01, 'b',  0x6A, 0x02, 0x20, 0x05, 0x6A, 0x02, 0x28,
                     0x03, 0xC2, 0x01, 0x03, 0x12, 0x01, '1', 0xC2, 0x01, 0x03, 0x12, 0x01, '2'};
    auto c = ZNTPBContact::initWithData(wire);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->givenName(), "b");
    ASSERT_TRUE(c->birthday());
    // Unlike the usual protobuf rule, which merges repeated occurrences of a nested message, the
    // second birthday replaces the first as a whole.
    EXPECT_FALSE(c->birthday()->hasYear());  // nothing of the first date is kept
    EXPECT_EQ(c->birthday()->month(), 3);
    ASSERT_EQ(c->phoneNumbersCount(), 2u);
    EXPECT_EQ(c->phoneNumbersAtIndex(1)->value(), "2");

    WPDataReader again(wire.data(), wire.size());
    // Reading into a contact that already holds values does not clear it first, so the two numbers
    // in the bytes join the two already there.
    ASSERT_TRUE(ZNTPBContactReadFrom(*c, again));
    EXPECT_EQ(c->phoneNumbersCount(), 4u);  // a second read appends
}

TEST(ZNTPBMessages, DatesFollowTheirPresenceRules) {
    auto d = ZNTPBDate::init();
    EXPECT_EQ(d->calendar(), 1);
    EXPECT_FALSE(d->hasCalendar());
    d->setYear(1999);
    // 20 is field 4 as a varint. 1999 is 15 * 128 + 79, so the low part is written as 4F with the
    // top bit set, CF, and then 0F.
    EXPECT_EQ(bytesOf(*d), (Bytes{0x20, 0xCF, 0x0F}));  // no field 1
    EXPECT_TRUE(d->dictionaryRepresentation().get("calendar").isNil());

    // Any nonzero varint reads as true. The 2 is not kept, so writing gives the plain 1.
    auto leap = ZNTPBDate::initWithData(Bytes{0x10, 0x02});
    ASSERT_TRUE(leap);
    EXPECT_TRUE(leap->isLeapMonth());
    EXPECT_EQ(bytesOf(*leap), (Bytes{0x10, 0x01}));

    auto other = ZNTPBDate::init();
    const uint64_t emptyHash = other->hash();
    // Clearing the flag leaves the stored number alone, so year() still gives 1999. Bytes,
    // dictionary, equality and hash all go by the flag and treat the date as empty.
    d->setHasYear(false);
    EXPECT_EQ(d->year(), 1999);
    EXPECT_TRUE(bytesOf(*d).empty());
    EXPECT_TRUE(d->dictionaryRepresentation().get("year").isNil());
    EXPECT_TRUE(d->isEqual(*other));
    EXPECT_EQ(d->hash(), emptyHash);

    other->setYear(0);
    EXPECT_FALSE(other->isEqual(*ZNTPBDate::init()));  // year 0 is a year

    auto named = ZNTPBDate::init();
    named->setCalendar(5);
    EXPECT_EQ(named->dictionaryRepresentation().get("calendar"), KQValue("ETHIOPICAMETEMIHRET"));
    // A number without a name turns into text that shows it. In the other direction the match is
    // case-sensitive, and a name not found gives 1, the same as the default calendar.
    EXPECT_EQ(ZNTPBDate::calendarAsString(42), "(unknown: 42)");
    EXPECT_EQ(ZNTPBDate::StringAsCalendar("HEBREW"), 7);
    EXPECT_EQ(ZNTPBDate::StringAsCalendar("hebrew"), 1);
}

TEST(ZNTPBMessages, AnEmptiedListDiffersFromNoListAndDictionariesShowListsAsNamed) {
    auto cleared = ZNTPBContact::init();
    cleared->addPhoneNumbers(labeled("l", "v"));
    // Clearing empties the list but does not remove it. Both contacts write the same bytes, yet
    // isEqual tells them apart, so equal bytes do not imply equal messages.
    cleared->clearPhoneNumbers();
    auto fresh = ZNTPBContact::init();
    EXPECT_EQ(bytesOf(*cleared), bytesOf(*fresh));
    EXPECT_FALSE(cleared->isEqual(*fresh));
    EXPECT_TRUE(cleared->dictionaryRepresentation().get("phoneNumbers").isNil());

    auto record = ZNTPBKDSyncObject::init();
    record->addGroupName("g");
    record->clearGroupNames();
    record->addLinkTo(ZNTPBLinkTo::init());
    record->clearLinkTos();
    KQDictionary d = record->dictionaryRepresentation();
    // The dictionary treats lists in two ways: groupName appears even when empty, while linkTo and
    // phoneNumbers appear only with at least one element.
    EXPECT_EQ(d.get("groupName"), KQValue(KQArray()));  // shown while the list exists
    EXPECT_TRUE(d.get("linkTo").isNil());
    EXPECT_FALSE(record->isEqual(*ZNTPBKDSyncObject::init()));

    auto favourites = ZNTPBFavoritesSyncObject::init();
    EXPECT_TRUE(favourites->dictionaryRepresentation().get("entry").isNil());
    favourites->addEntry(ZNTPBFavoritesEntry::init());
    EXPECT_EQ(favourites->dictionaryRepresentation().get("entry").arrayValue().count(), 1u);

    auto address = ZNTPBPostalAddress::init();
    address->setISOCountryCode(std::string("NZ"));
    EXPECT_EQ(address->dictionaryRepresentation().get("ISOCountryCode"), KQValue("NZ"));
}

TEST(ZNTPBMessages, MergeSharesCopyToSharesAndCopyCopies) {
    auto source = fullContact();
    auto birthday = ZNTPBDate::init();
    birthday->setYear(2000);
    source->setBirthday(birthday);
    auto merged = ZNTPBContact::init();
    // Merging hands over the pointer to the nested date, so a later change made through either
    // contact shows in both.
    merged->mergeFrom(*source);
    EXPECT_EQ(merged->birthday(), source->birthday());  // the same object
    source->birthday()->setMonth(4);
    EXPECT_EQ(merged->birthday()->month(), 4);

    auto target = ZNTPBContact::init();
    target->addPhoneNumbers(labeled("old", "0"));
    source->copyTo(*target);
    // copyTo replaces the list: the old number is gone, leaving two instead of three. The elements
    // themselves are shared with the source.
    ASSERT_EQ(target->phoneNumbersCount(), 2u);
    EXPECT_EQ(target->phoneNumbersAtIndex(0), source->phoneNumbersAtIndex(0));

    // copy() duplicates nested messages and list elements as well, so the result equals the source
    // but can be changed on its own.
    auto copied = std::static_pointer_cast<ZNTPBContact>(source->copy());
    EXPECT_TRUE(copied->isEqual(*source));
    EXPECT_NE(copied->phoneNumbersAtIndex(0), source->phoneNumbersAtIndex(0));
    EXPECT_NE(copied->birthday(), source->birthday());
}

TEST(ZNTPBMessages, StoreContactsConvertBothWays) {
    auto store = PCMutableContact::initWithIdentifier("S");
    store->setGivenName(std::string("Ann"));
    // The components run era, year, month, day. This birthday has neither era nor year, the usual
    // case of someone who gives only 30 April.
    store->setBirthday(PCDateComponents{std::nullopt, std::nullopt, 4, 30});
    store->setNonGregorianBirthday(PCDateComponents{2, 40, 3, 1, true, std::string("chinese")});
    store->setPhoneNumbers({PCLabeledValue<PCPhoneNumber>::labeledValueWithLabelValue("a", {"1"}),
                            PCLabeledValue<PCPhoneNumber>::labeledValueWithLabelValue(std::nullopt, {"2"})});
    store->setPostalAddresses({PCLabeledValue<PCPostalAddress>::labeledValueWithLabelValue(
        "home", PCPostalAddress{"s", "c", std::nullopt, "pc", "co", "IS", "sub", "adm"})});
    store->setCallAlert(PCActivityAlert{std::string("tone"), std::nullopt, true});

    auto message = ZNTPBContact::toPBContact(*store);
    ASSERT_TRUE(message->birthday());
    EXPECT_EQ(message->birthday()->calendar(), 1);
    // A missing year is sent as an explicit -1, while a missing era is simply left out. On the way
    // back -1 becomes no year again.
    EXPECT_TRUE(message->birthday()->hasYear());
    EXPECT_EQ(message->birthday()->year(), -1);  // undefined travels as -1
    EXPECT_FALSE(message->birthday()->hasEra());
    EXPECT_EQ(message->nonGregorianBirthday()->calendar(), 3);
    EXPECT_FALSE(message->hasUrlsList());  // no URLs: no field 25

    auto back = message->toContact();
    EXPECT_EQ(back->identifier(), "S");
    EXPECT_EQ(back->givenName(), "Ann");
    EXPECT_EQ(back->birthday()->year, std::nullopt);
    EXPECT_EQ(back->birthday()->month, 4);
    EXPECT_EQ(back->nonGregorianBirthday(), store->nonGregorianBirthday());
    ASSERT_EQ(back->phoneNumbers().size(), 2u);
    for (size_t i = 0; i < 2; ++i) EXPECT_TRUE(back->phoneNumbers()[i].sameLabelAndValue(store->phoneNumbers()[i]));
    EXPECT_TRUE(back->postalAddresses()[0].sameLabelAndValue(store->postalAddresses()[0]));
    EXPECT_EQ(back->callAlert(), store->callAlert());
    EXPECT_TRUE(back->urlAddresses().empty());

    // A calendar the table lacks travels as 0; a birthday's calendar value is ignored on the way in.
    store->setNonGregorianBirthday(PCDateComponents{std::nullopt, 1, 1, 1, false, std::string("martian")});
    EXPECT_EQ(ZNTPBContact::toPBContact(*store)->nonGregorianBirthday()->calendar(), 0);
    auto odd = ZNTPBContact::init();
    auto date = ZNTPBDate::init();
    // Calendar 5 on a plain birthday has no effect: the result is Gregorian in any case, and only
    // nonGregorianBirthday carries a calendar of its own.
    date->setCalendar(5);
    date->setYear(-1);
    odd->setBirthday(date);
    EXPECT_EQ(odd->toContact()->birthday()->calendar, PCCalendarGregorian);
    EXPECT_EQ(odd->toContact()->birthday()->year, std::nullopt);
}

TEST(ZNTPBMessages, EnvelopesCarryPacketNumbersAndSendTimes) {
    auto empty = ZNTPBSyncObject::initWithData({});
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->hasKdSyncObject() || empty->hasSequenceNumber() || empty->hasSendTimestamp());
    // Without a send time there is nothing to subtract, and -1 stands for unknown.
    EXPECT_EQ(empty->transitTime(1000), -1);

    // The counter is shared by the whole process. After a reset the next number is drawn from the
    // random source, which is fixed here so that the values can be predicted.
    kq::detail::resetPacketCounter();
    kq::detail::setPacketCounterRandomSource([] { return 0x12345678u; });
    auto first = ZNTPBSyncObject::init();
    first->setSequenceNumber(int32_t(ZNTSyncObject::sequenceNumber()));
    // The first number after a start has its top bit set, which marks a fresh count and makes it
    // negative as an int32. Negative values are extended to 64 bits on the wire, hence ten bytes.
    // The following number is plain again.
    EXPECT_LT(first->sequenceNumber(), 0);
    EXPECT_EQ(bytesOf(*first).size(), 11u);  // tag and a ten-byte varint
    EXPECT_EQ(ZNTSyncObject::sequenceNumber(), 0x12345679u);
    // Removes the fixed source so that later tests do not draw from it.
    kq::detail::setPacketCounterRandomSource(nullptr);

    ZNTPacketNumberCheck check;
    EXPECT_TRUE(check.receive(first->sequenceNumber()));
    EXPECT_TRUE(check.receive(0x12345679));
    // A gap is reported once. The number received still becomes the new reference, so 0x12345701
    // right after it is in order.
    EXPECT_FALSE(check.receive(0x12345700));
    EXPECT_TRUE(check.receive(0x12345701));
    EXPECT_FALSE(check.receive(0x7FFFFFFE));
    EXPECT_TRUE(check.receive(int32_t(0x7FFFFFFF)));
    // The count has 31 bits, because the top one is the start mark; 0 is therefore the successor
    // of 0x7FFFFFFF.
    EXPECT_TRUE(check.receive(0));  // the count wraps
    EXPECT_TRUE(check.receive(int32_t(0x80000000u | 77)));  // a restarted sender is never out of sequence

    // A send time cut short fails the read; its presence is already set.
    auto cut = ZNTPBSyncObject::init();
    // 31 is field 6 with a fixed width of eight bytes, but only three follow.
    Bytes shortTime{0x31, 0x00, 0x00, 0x00};
    WPDataReader shortReader(shortTime.data(), shortTime.size());
    EXPECT_FALSE(ZNTPBSyncObjectReadFrom(*cut, shortReader));
    EXPECT_TRUE(cut->hasSendTimestamp());

    // The double hash: integer part rounds half up, only a positive fraction adds a term.
    auto a = ZNTPBSyncObject::init(), b = ZNTPBSyncObject::init();
    a->setSendTimestamp(2.25);
    b->setSendTimestamp(2.75);
    // 2.25 rounds to 2 and leaves 0.25, which is scaled by 2 to the 64th and added. 2.75 rounds to
    // 3 and leaves -0.25, so nothing is added.
    EXPECT_EQ(a->hash(), uint64_t{2} * 2654435761u + uint64_t(std::ldexp(0.25, 64)));
    EXPECT_EQ(b->hash(), uint64_t{3} * 2654435761u);
}

TEST(ZNTPBMessages, TheThreeEncodingsDifferOnlyInTheirPayloadField) {
    auto contact = PCMutableContact::initWithIdentifier("R");
    contact->setGivenName(std::string("Rae"));
    // Everything but the payload is identical between the records, so any other difference in
    // their dictionaries comes from the choice of encoding.
    auto make = [&](int encoding) {
        auto record = ZNTPBKDSyncObject::init();
        record->setGuid(std::string("R"));
        record->setIsMe(false);
        record->setModDate(10.5);
        record->setLinkGuid(std::string("L"));
        if (encoding == 0) record->setVcardData(KQDataWithString("BEGIN:VCARD"));
        if (encoding == 1) record->setFastEncodingData(PCFSSerialize(*contact));
        if (encoding == 2) record->setPb(ZNTPBContact::toPBContact(*contact));
        return record;
    };
    for (int encoding = 0; encoding < 3; ++encoding) {
        auto record = make(encoding);
        EXPECT_EQ(record->hasVcardData(), encoding == 0);
        EXPECT_EQ(record->hasFastEncodingData(), encoding == 1);
        EXPECT_EQ(record->hasPb(), encoding == 2);
        // Takes the dictionary by value, so the keys are removed from a copy. What remains is
        // compared with the record of encoding 0.
        auto withoutPayload = [](KQDictionary d) {
            for (const char* key : {"vcardData", "fastEncodingData", "pb"}) d.remove(key);
            return d;
        };
        EXPECT_EQ(withoutPayload(record->dictionaryRepresentation()),
                  withoutPayload(make(0)->dictionaryRepresentation()));
        auto envelope = ZNTPBSyncObject::init();
        envelope->setKdSyncObject(record);
        auto back = ZNTPBSyncObject::initWithData(envelope->data());
        ASSERT_TRUE(back);
        EXPECT_TRUE(back->isEqual(*envelope));
    }
}

// Bytes from the watch: every reader ends with a message or a failure, never a crash or an over-read.
TEST(ZNTPBMessages, RandomAndMutatedInputNeverCrashesTheReaders) {
    auto envelope = ZNTPBSyncObject::init();
    auto record = ZNTPBKDSyncObject::init();
    record->setPb(fullContact());
    record->addLinkTo(ZNTPBLinkTo::init());
    envelope->setKdSyncObject(record);
    envelope->setSendTimestamp(1.5);
    const Bytes seed = bytesOf(*envelope);
    // The fixed seed makes every run produce the same inputs, so a failing one can be reached
    // again.
    std::mt19937 random(1227);
    int read = 0;
    for (int i = 0; i < 20000; ++i) {
        Bytes input;
        if (i % 2 == 0) {
            input = seed;
            // One to four bytes are overwritten before the input may be cut. The order matters:
            // the cut can leave nothing, and a remainder by a size of zero is undefined.
            for (int flips = 1 + int(random() % 4); flips > 0; --flips) input[random() % input.size()] = uint8_t(random());
            if (random() % 3 == 0) input.resize(random() % input.size());
        } else {
            input.resize(random() % 48);
            for (auto& byte : input) byte = uint8_t(random());
        }
        // Both readers get the same bytes, so the contact reader also meets data laid out for an
        // envelope.
        read += ZNTPBSyncObject::initWithData(input) != nullptr;
        read += ZNTPBContact::initWithData(input) != nullptr;
    }
    // Guards the test itself: if every input were refused at once, the loop would hardly exercise
    // the readers.
    EXPECT_GT(read, 0);
}

}  // namespace
