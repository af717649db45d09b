#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/core/KQFormat.h"
#include "registry/devicelink/wire/tests/WireSamples.h"

using namespace wiretest;

namespace {

constexpr uint64_t kMultiplier = 2654435761u;

std::shared_ptr<VXPBSwitchRecord> switchRecord(int32_t index) {
    auto r = VXPBSwitchRecord::init();
    r->setSwitchIndex(index);
    return r;
}

std::vector<int32_t> indexes(const VXPBSwitchRecordCollection& c) {
    std::vector<int32_t> result;
    for (const auto& r : c.records()) result.push_back(r->switchIndex());
    return result;
}

std::vector<std::string> sortedKeys(const KQDictionary& d) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : d) keys.push_back(key.stringValue());
    return keys;
}

}  // namespace

TEST(VXWireRecord, EveryFullRecordRoundTripsAndCopiesDeeply) {
    for (const auto& sample : wireSamples()) {
        SCOPED_TRACE(sample.name);
        auto full = sample.makeFull();
        EXPECT_EQ(full->className(), sample.name);
        auto decoded = sample.makeEmpty();
        ASSERT_TRUE(decoded->readFromData(full->data()));
        EXPECT_TRUE(decoded->isEqual(*full));
        EXPECT_EQ(decoded->hash(), full->hash());

        auto copy = std::static_pointer_cast<WPCodable>(full->copy());
        EXPECT_NE(copy.get(), full.get());
        EXPECT_TRUE(copy->isEqual(*full));
        EXPECT_EQ(sortedKeys(full->dictionaryRepresentation()), sample.keys);
    }
}

TEST(VXWireRecord, EqualityNeedsTheExactClass) {
    // Two responses with the same layout and the same value.
    auto setKey = VXPBMigrationSetKeyResponse::init();
    setKey->setErrorCode(3);
    auto migration = VXPBMigrationResponse::init();
    migration->setErrorCode(3);
    EXPECT_EQ(setKey->data(), migration->data());
    EXPECT_FALSE(setKey->isEqual(*migration));
    EXPECT_FALSE(VXPBPropertyRequest::init()->isEqual(*VXPBDeviceWillUnpairResponse::init()));
    EXPECT_TRUE(VXPBPropertyRequest::init()->isEqual(*VXPBPropertyRequest::init()));
}

TEST(VXWireRecord, PresentAndNoDiffersFromAbsent) {
    auto present = VXPBDeviceWillUnpairRequest::init();
    present->setAdvertisedName("w");
    present->setShouldObliterate(false);
    auto absent = VXPBDeviceWillUnpairRequest::init();
    absent->setAdvertisedName("w");
    EXPECT_FALSE(present->isEqual(*absent));
    EXPECT_FALSE(absent->isEqual(*present));

    // Clearing the presence bit alone makes them equal again; the getter keeps the value.
    present->setShouldObliterate(true);
    present->setHasShouldObliterate(false);
    EXPECT_TRUE(present->shouldObliterate());
    EXPECT_TRUE(present->isEqual(*absent));

    // An unset optional string is not an empty one.
    auto empty = VXPBMigratedAwayRequest::init();
    empty->setAdvertisedName("");
    EXPECT_FALSE(empty->isEqual(*VXPBMigratedAwayRequest::init()));
}

TEST(VXWireRecord, NaNEqualsNothing) {
    auto ping = VXPBPingRequest::init();
    ping->setTimeout(std::numeric_limits<double>::quiet_NaN());
    EXPECT_FALSE(ping->isEqual(*ping));
    EXPECT_FALSE(ping->isEqual(*ping->copy()));

    auto record = VXPBSwitchRecord::init();
    record->setDateTimeInterval(std::nan(""));
    EXPECT_FALSE(record->isEqual(*record->copy()));
}

TEST(VXWireRecord, HashFollowsTheMultiplierRule) {
    auto mode = VXPBPairingModeRequest::init();
    mode->setPairingMode(1);
    auto twoFields = VXPBPairingModeRequest::init();
    twoFields->setPairingMode(1);
    twoFields->setPhonePairingProtocolVersionMax(2);
    auto negative = VXPBKQError::init();
    negative->setCode(-1);
    auto ping = VXPBPingRequest::init();
    ping->setTimeout(120);
    auto roundsUp = VXPBSwitchRecord::init();
    roundsUp->setDateTimeInterval(0.75);  // r = 1, p - r < 0
    auto negativeFraction = VXPBSwitchRecord::init();
    negativeFraction->setDateTimeInterval(-0.25);  // |d| used: r = 0, p - r = 0.25
    auto yes = VXPBMigrationRequest::init();
    yes->setShouldCancel(true);

    struct Case {
        const char* what;
        std::shared_ptr<WPCodable> record;
        uint64_t expected;
    };
    const std::vector<Case> cases = {
        {"pairing mode 1 alone", mode, kMultiplier},
        {"terms are combined by exclusive or", twoFields, kMultiplier ^ (2 * kMultiplier)},
        {"int64 -1 widened with its sign", negative, static_cast<uint64_t>(-1) * kMultiplier},
        {"whole double", ping, 120 * kMultiplier},
        {"value rounded up adds no fraction", roundsUp, kMultiplier},
        {"fraction of |d| adds its 64-bit scaled part", negativeFraction, uint64_t{1} << 62},
        {"bool YES", yes, kMultiplier},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.record->hash(), c.expected);
    }

    auto third = VXPBSwitchRecord::init();
    third->setDateTimeInterval(2.25);  // r = 2, p - r = 0.25
    EXPECT_EQ(third->hash(), 2 * kMultiplier + (uint64_t{1} << 62));
}

TEST(VXWireRecord, AllAbsentRecordsHashToZero) {
    for (const auto& sample : wireSamples()) {
        SCOPED_TRACE(sample.name);
        auto empty = sample.makeEmpty();
        EXPECT_EQ(empty->hash(), 0u);
    }
}

TEST(VXWireRecord, CopyToSharesAndReplacesListsOnlyWhenNotEmpty) {
    auto target = VXPBSwitchRecordCollection::init();
    target->addRecords(switchRecord(1));
    target->addRecords(switchRecord(2));

    VXPBSwitchRecordCollection::init()->copyTo(*target);
    EXPECT_EQ(indexes(*target), (std::vector<int32_t>{1, 2}));

    auto source = VXPBSwitchRecordCollection::init();
    source->addRecords(switchRecord(9));
    source->copyTo(*target);
    EXPECT_EQ(indexes(*target), (std::vector<int32_t>{9}));
    EXPECT_EQ(target->recordsAtIndex(0).get(), source->recordsAtIndex(0).get());
}

TEST(VXWireRecord, CopyToWritesRequiredFieldsAlwaysAndOptionalOnesWhenPresent) {
    auto target = VXPBPairingModeRequest::init();
    target->setPairingMode(3);
    target->setWatchPairingProtocolVersion(8);
    auto source = VXPBPairingModeRequest::init();
    source->setPhonePairingProtocolVersionMin(1);
    source->copyTo(*target);
    EXPECT_EQ(target->pairingMode(), 0);
    EXPECT_TRUE(target->hasWatchPairingProtocolVersion());
    EXPECT_EQ(target->watchPairingProtocolVersion(), 8);
    EXPECT_TRUE(target->hasPhonePairingProtocolVersionMin());

    // Into a record of another class nothing happens.
    auto other = VXPBMigrationResponse::init();
    auto setKey = VXPBMigrationSetKeyResponse::init();
    setKey->setErrorCode(4);
    setKey->copyTo(*other);
    EXPECT_FALSE(other->hasErrorCode());
}

TEST(VXWireRecord, MergeAppendsListsAndTakesPresentFields) {
    auto mine = VXPBSwitchRecordCollection::init();
    mine->addRecords(switchRecord(1));
    mine->addRecords(switchRecord(2));
    auto theirs = VXPBSwitchRecordCollection::init();
    theirs->addRecords(switchRecord(3));
    theirs->addRecords(switchRecord(4));
    mine->mergeFrom(*theirs);
    EXPECT_EQ(indexes(*mine), (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(indexes(*theirs), (std::vector<int32_t>{3, 4}));

    auto changed = VXPBPropertiesChanged::init();
    changed->setThisIsAllOfThem(true);
    changed->setBornOn(5);
    changed->addProperties(property("a", nullptr));
    auto update = VXPBPropertiesChanged::init();
    update->addProperties(property("b", nullptr));
    changed->mergeFrom(*update);
    EXPECT_FALSE(changed->thisIsAllOfThem());  // required: taken always
    EXPECT_EQ(changed->bornOn(), 5.0);
    ASSERT_EQ(changed->propertiesCount(), 2u);
    EXPECT_EQ(changed->propertiesAtIndex(1)->name(), "b");

    auto unpair = VXPBDeviceWillUnpairRequest::init();
    unpair->setAdvertisedName("kept");
    auto flags = VXPBDeviceWillUnpairRequest::init();
    flags->setShouldBrick(false);
    unpair->mergeFrom(*flags);
    EXPECT_EQ(unpair->advertisedName(), "kept");  // a required string only when set in the other
    EXPECT_TRUE(unpair->hasShouldBrick());
}

TEST(VXWireRecord, MergeFoldsTheOthersNestedErrorIntoOurs) {
    auto mine = VXPBCheckTermsEventResponse::init();
    mine->setError(error(1, "mine"));
    auto codeOnly = VXPBKQError::init();
    codeOnly->setCode(7);
    auto theirs = VXPBCheckTermsEventResponse::init();
    theirs->setAcknowledged(true);
    theirs->setError(codeOnly);
    mine->mergeFrom(*theirs);
    EXPECT_TRUE(mine->acknowledged());
    EXPECT_EQ(mine->error()->code(), 7);
    EXPECT_EQ(mine->error()->domain(), "mine");

    // Without an error of our own we take theirs.
    auto bare = VXPBAddTermsEventResponse::init();
    auto withError = VXPBAddTermsEventResponse::init();
    withError->setError(codeOnly);
    bare->mergeFrom(*withError);
    EXPECT_EQ(bare->error().get(), codeOnly.get());
}

TEST(VXWireRecord, DictionaryHoldsPresentFieldsWithTheirValueKinds) {
    const KQDictionary errorDictionary = error(5, "x")->dictionaryRepresentation();
    EXPECT_TRUE(errorDictionary.get("code").isSigned());
    EXPECT_EQ(errorDictionary.get("code").integerValue(), 5);
    EXPECT_EQ(errorDictionary.get("domain"), KQValue("x"));

    auto changed = VXPBPropertiesChanged::init();
    changed->setThisIsAllOfThem(true);
    KQDictionary d = changed->dictionaryRepresentation();
    EXPECT_EQ(sortedKeys(d), (std::vector<std::string>{"thisIsAllOfThem"}));
    EXPECT_TRUE(d.get("thisIsAllOfThem").isBool());
    changed->setBornOn(1.5);
    changed->addProperties(property("n", stringValue("v")));
    d = changed->dictionaryRepresentation();
    EXPECT_TRUE(d.get("bornOn").isDouble());
    ASSERT_TRUE(d.get("properties").isArray());
    EXPECT_EQ(d.get("properties").arrayValue().get(0),
              KQValue(KQDictionary{{"name", "n"}, {"value", KQDictionary{{"stringValue", "v"}}}}));

    EXPECT_TRUE(VXPBSwitchRecordCollection::init()->dictionaryRepresentation().empty());
    EXPECT_TRUE(VXPBDeviceWillUnpairResponse::init()->dictionaryRepresentation().empty());

    // Required fields always appear, even never set.
    const KQDictionary ping = VXPBPingRequest::init()->dictionaryRepresentation();
    EXPECT_EQ(sortedKeys(ping), (std::vector<std::string>{"pingType", "responseQLXPriority", "timeout"}));
    EXPECT_TRUE(ping.get("timeout").isDouble());

    auto key = VXPBMigrationSetKeyRequest::init();
    key->setKey(data({1, 2}));
    EXPECT_EQ(key->dictionaryRepresentation().get("key"), KQValue(data({1, 2})));
}

TEST(VXWireRecord, DescriptionIsTheBaseDescriptionAndTheDictionary) {
    auto e = error(5, "x");
    const std::string text = e->description();
    EXPECT_EQ(text.rfind("<VXPBKQError: 0x", 0), 0u);
    const std::string dictionary = KQValue(e->dictionaryRepresentation()).description();
    ASSERT_GE(text.size(), dictionary.size());
    EXPECT_EQ(text.substr(text.size() - dictionary.size() - 1), " " + dictionary);
}

TEST(VXWireRecord, RequestsDeriveFromTheRequestBaseWithoutTypeHooks) {
    for (const auto& sample : wireSamples()) {
        SCOPED_TRACE(sample.name);
        auto record = sample.makeEmpty();
        const bool isRequest = sample.name.ends_with("Request");
        auto request = std::dynamic_pointer_cast<WPRequest>(record);
        EXPECT_EQ(request != nullptr, isRequest);
        if (request) {
            EXPECT_EQ(request->requestTypeCode(), 0u);
            EXPECT_EQ(request->responseClass(), nullptr);
        }
        // Registered by name, so services can make them from a class.
        const KQClass* cls = KQClass::named(sample.name);
        ASSERT_NE(cls, nullptr);
        EXPECT_TRUE(cls->create()->isMemberOfClass(record->objectClass()));
    }
}

TEST(VXWireRecord, ListOperationsAndElementTypes) {
    EXPECT_EQ(VXPBPropertiesChanged::propertiesType(), VXPBProperty::kqClass());
    EXPECT_EQ(VXPBPropertyResponse::propertiesType(), VXPBProperty::kqClass());
    EXPECT_EQ(VXPBSwitchRecordCollection::recordsType(), VXPBSwitchRecord::kqClass());

    auto collection = VXPBSwitchRecordCollection::init();
    EXPECT_EQ(collection->recordsCount(), 0u);
    collection->addRecords(switchRecord(1));
    collection->setRecords({switchRecord(5), switchRecord(6)});
    EXPECT_EQ(indexes(*collection), (std::vector<int32_t>{5, 6}));
    collection->clearRecords();
    EXPECT_EQ(collection->recordsCount(), 0u);
    EXPECT_TRUE(collection->isEqual(*VXPBSwitchRecordCollection::init()));
}
