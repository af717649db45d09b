/*
 * Checks the legacy records at the level of their wire bytes and their convenience accessors. The
 * records are built through setters, serialised, decoded and compared, and several expectations
 * spell out exact bytes, because older watches depend on that encoding. The remaining tests cover
 * defaults of unset fields, date rounding, UUID slots and the zeroing of a date.
 */
#include <gtest/gtest.h>

#include "photos-sync/legacy/ZIVALegacyRecords.h"
#include "photos-sync/library/KQURL+JILExtras.h"
#include "photos-sync/library/KQUUID+Extras.h"
#include "platform/core/KQException.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

using Bytes = std::vector<uint8_t>;
using ZIVALegacyRecordsTest = KQTestEnvironment;

// The bytes of kB are those of kA in reverse, so a swapped or shifted slot cannot pass for the
// right one.
const KQUUID kA = *KQUUID::initWithUUIDString("00112233-4455-6677-8899-AABBCCDDEEFF");
const KQUUID kB = *KQUUID::initWithUUIDString("FFEEDDCC-BBAA-9988-7766-554433221100");

Bytes bytesOf(const WPCodable& m) {
    KQData d = m.data();
    return Bytes(d.begin(), d.end());
}

// Three checks: the decoded record equals the source, encoding it again gives the same bytes, and
// a copy is equal too. The ASSERT leaves just this helper, so the calling test goes on with its
// next record; the name tells which one failed.
template <class T>
void expectRoundTrip(const std::shared_ptr<T>& record, const char* name) {
    auto decoded = T::initWithData(record->data());
    ASSERT_TRUE(decoded) << name;
    EXPECT_TRUE(decoded->isEqual(*record)) << name;
    EXPECT_EQ(bytesOf(*decoded), bytesOf(*record)) << name;
    auto copy = std::static_pointer_cast<T>(record->copy());
    EXPECT_TRUE(copy->isEqual(*record)) << name;
}

// The two lists may differ in length, which the invalidation test uses for a UUID that has no
// date.
std::shared_ptr<ZIVALegacyFullSync> list(const std::vector<KQUUID>& uuids, const std::vector<double>& seconds) {
    auto sync = ZIVALegacyFullSync::init();
    sync->setAssetUUIDArray(uuids);
    std::vector<KQDate> dates;
    for (double s : seconds) dates.push_back(KQDate(s));
    sync->setModificationDatesAsDates(dates);
    return sync;
}

TEST_F(ZIVALegacyRecordsTest, EveryRecordRoundTrips) {
    auto representation = ZIVALegacyAssetRepresentation::init();
    representation->setImage(KQData{1, 2, 3});
    representation->setOrientation(6);
    representation->setScale(2.0f);
    representation->setMetadataDictionary(KQDictionary{{"k", "v"}});
    auto asset = ZIVALegacyAsset::init();
    asset->setIndex(4);
    asset->setUuid(KQUUIDUuidData(kA));
    asset->setCreationDate(-5);
    asset->setModificationDate(7);
    asset->setRepresentation(representation);
    asset->setGlimraVideoExists(true);
    // An explicit false is a present field, unlike an unset one, and has to survive the trip as
    // such.
    asset->setGlimraVideoHidden(false);
    asset->setMetadataDictionary(KQDictionary{{"n", int64_t(1)}});
    auto syncRequest = ZIVALegacySyncRequest::init();
    syncRequest->setLastSyncHash(KQData(16, 9));
    syncRequest->setGlimraSupported(true);
    auto syncResponse = ZIVALegacySyncResponse::init();
    syncResponse->setSync(list({kA, kB}, {1, 2}));
    syncResponse->setSyncRedundant(false);
    auto disk = ZIVALegacyDiskFullRequest::init();
    disk->setMissingPhotosCount(-3);
    auto assetRequest = ZIVALegacyAssetRequest::init();
    assetRequest->setUuid(KQUUIDUuidData(kB));
    assetRequest->setUrl(std::string("vaultrix://asset/asset.JPG?id=x"));
    assetRequest->setIncludeRepresentation(false);
    assetRequest->setProgress(2);
    assetRequest->setProgressTotal(5);
    auto assetResponse = ZIVALegacyAssetResponse::init();
    assetResponse->setAsset(asset);
    auto videoRequest = ZIVALegacyGlimraVideoRequest::init();
    videoRequest->setUuid(KQUUIDUuidData(kA));
    auto videoResponse = ZIVALegacyGlimraVideoResponse::init();
    videoResponse->setSuccess(true);

    expectRoundTrip(representation, "representation");
    expectRoundTrip(asset, "asset");
    expectRoundTrip(syncRequest, "sync request");
    expectRoundTrip(syncResponse, "sync response");
    expectRoundTrip(disk, "disk full");
    expectRoundTrip(assetRequest, "asset request");
    expectRoundTrip(assetResponse, "asset response");
    expectRoundTrip(videoRequest, "video request");
    expectRoundTrip(videoResponse, "video response");
    expectRoundTrip(syncResponse->sync(), "full sync");
    EXPECT_EQ(asset->metadataDictionary(), (KQDictionary{{"n", int64_t(1)}}));
    EXPECT_EQ(representation->metadataDictionary(), (KQDictionary{{"k", "v"}}));
}

TEST_F(ZIVALegacyRecordsTest, UnsetValuesReadAsTheirDefaultsWithoutBeingWritten) {
    auto request = ZIVALegacyAssetRequest::init();
    EXPECT_TRUE(request->includeRepresentation());
    // Reading gives the default of true, yet the field does not count as present, so nothing is
    // written for it.
    EXPECT_FALSE(request->hasIncludeRepresentation());
    EXPECT_EQ(request->progress(), 0u);
    auto representation = ZIVALegacyAssetRepresentation::init();
    EXPECT_EQ(representation->scale(), 1.0f);
    EXPECT_TRUE(bytesOf(*request).empty());
    EXPECT_TRUE(bytesOf(*representation).empty());
    request->setIncludeRepresentation(false);
    // 0x18 is field 3 as a varint, followed by 0. The false must be written, since a reader that
    // finds no field would assume true.
    EXPECT_EQ(bytesOf(*request), (Bytes{0x18, 0x00}));
    EXPECT_FALSE(ZIVALegacyGlimraVideoResponse::init()->success());
    EXPECT_FALSE(ZIVALegacySyncResponse::init()->hasSyncRedundant());

    // Field 1 of a photo record is not used: it is skipped.
    auto asset = ZIVALegacyAsset::initWithData(KQData{0x08, 0x05, 0x10, 0x03});
    // 0x08 0x05 is field 1 with the value 5, and 0x10 0x03 is field 2, the index, with the value
    // 3. Encoding again yields just the second pair, so the skipped field is not carried along.
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->index(), 3);
    EXPECT_EQ(bytesOf(*asset), (Bytes{0x10, 0x03}));
    EXPECT_FALSE(asset->metadataDictionary());
    asset->setMetadata(KQData{1, 2, 3});
    // Bytes that are no archive give none, as absent metadata does, but they also leave a log
    // line.
    EXPECT_FALSE(asset->metadataDictionary());
    EXPECT_TRUE(log().contains("Failed to unarchive protocol dictionary: "));
}

TEST_F(ZIVALegacyRecordsTest, TheDateListIsWrittenPackedAndReadEitherWay) {
    auto three = list({kA, kB, kA}, {0.001, 0.002, -0.003});
    Bytes bytes = bytesOf(*three);
    // Key and length, three UUIDs of 16 bytes, key and length again, then three dates of 8 bytes.
    // Checking the size first keeps the indexing below within the vector.
    ASSERT_GE(bytes.size(), 2u + 48 + 2 + 24);
    const size_t at = 2 + 48;
    // 0x12 is field 2 with a length-delimited value, the packed form, and the length is 3 * 8 =
    // 24.
    EXPECT_EQ(bytes[at], 0x12);
    EXPECT_EQ(bytes[at + 1], 24);
    // 0.001 s is 1 ms, stored as a 64-bit number with its lowest byte first.
    EXPECT_EQ(Bytes(bytes.begin() + at + 2, bytes.begin() + at + 10), (Bytes{1, 0, 0, 0, 0, 0, 0, 0}));

    // The same list sent one element at a time (key 0x11, eight bytes each).
    KQData single(bytes.begin(), bytes.begin() + at);
    for (int64_t v : {int64_t(1), int64_t(2), int64_t(-3)}) {
        single.push_back(0x11);
        // The cast to unsigned keeps the two's complement bits, so -3 becomes 0xFD followed by
        // seven 0xFF bytes.
        for (int i = 0; i < 8; ++i) single.push_back(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i)));
    }
    auto decoded = ZIVALegacyFullSync::initWithData(single);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->isEqual(*three));
    // Whichever form was read, the list is written packed again.
    EXPECT_EQ(bytesOf(*decoded), bytes);

    auto empty = list({}, {});
    // Setting an empty UUID list still makes the field present with length 0, whereas an empty
    // date list writes no bytes.
    EXPECT_EQ(bytesOf(*empty), (Bytes{0x0A, 0x00}));
    EXPECT_FALSE(empty->modificationDatesAsDates());
    EXPECT_EQ(empty->assetsCount(), 0u);
    EXPECT_EQ(empty->dictionaryRepresentation(), (KQDictionary{{"uuids", KQData()}, {"modificationDate", KQArray()}}));
    EXPECT_EQ(three->dictionaryRepresentation().get("modificationDate"),
              KQValue(KQArray{int64_t(1), int64_t(2), int64_t(-3)}));

    try {
        // Index 3 equals the count, the first value out of range.
        three->modificationDateAtIndex(3);
        ADD_FAILURE() << "no range error";
    } catch (const KQException& e) {
        EXPECT_EQ(e.reason(), "idx (3) is out of range (3)");
    }
}

TEST_F(ZIVALegacyRecordsTest, DatesRoundHalvesAwayFromZeroAndConvertBack) {
    struct Case {
        double seconds;
        int64_t stored;
    } cases[] = {{0.0005, 1}, {-0.0005, -1}, {0.0015, 2}, {-978307200.0, -978307200000}};
    // In milliseconds the first three are 0.5, -0.5 and 1.5, which become 1, -1 and 2; rounding
    // halves to even would give 0 for the first two. The single date and the list have to agree.
    for (const Case& c : cases) {
        auto asset = ZIVALegacyAsset::init();
        asset->setModificationDateAsDate(KQDate(c.seconds));
        EXPECT_EQ(asset->modificationDate(), c.stored) << c.seconds;
        EXPECT_EQ(list({kA}, {c.seconds})->modificationDateAtIndex(0), c.stored) << c.seconds;
    }
    auto asset = ZIVALegacyAsset::init();
    asset->setCreationDateAsDate(KQDate(2.5));
    EXPECT_EQ(asset->creationDateAsDate(), KQDate(2.5));
    asset->setCreationDateAsDate(std::nullopt);
    EXPECT_FALSE(asset->creationDateAsDate());
    EXPECT_EQ(asset->creationDate(), 2500);  // the stored number stays
    // One date of 0 is a real entry, so the result is a list and not none.
    EXPECT_EQ(list({kA}, {0})->modificationDatesAsDates(), (std::vector<KQDate>{KQDate(0)}));
}

TEST_F(ZIVALegacyRecordsTest, UUIDSlotsIgnoreATrailingPartAndURLsNameTheirUUIDs) {
    auto sync = ZIVALegacyFullSync::init();
    KQData bytes = KQUUIDUuidData(kA);
    KQData b = KQUUIDUuidData(kB);
    bytes.insert(bytes.end(), b.begin(), b.end());
    bytes.push_back(0x7F);
    sync->setUuids(bytes);
    // 33 bytes hold two whole slots of 16; the odd last byte is ignored.
    EXPECT_EQ(sync->assetsCount(), 2u);
    EXPECT_EQ(sync->assetUUIDArray(), (std::vector<KQUUID>{kA, kB}));
    ASSERT_EQ(sync->assetURLs().size(), 2u);
    EXPECT_EQ(KQURLJil_assetUUIDObj(sync->assetURLs()[1]), kB);

    sync->setAssetURLs({*KQURLJil_assetURLForUUID(kB.UUIDString()), *KQURL::URLWithString("other://asset?id=x")});
    // The URL without a UUID keeps its slot, so later slots stay in line with their dates by
    // index.
    EXPECT_EQ(sync->assetsCount(), 2u);
    EXPECT_EQ(sync->assetUUIDArray()[0], kB);
    EXPECT_EQ(KQData(sync->uuids()->begin() + 16, sync->uuids()->end()), KQData(16, 0));
}

TEST_F(ZIVALegacyRecordsTest, InvalidatingADateZeroesOnlyTheFirstMatchWithinTheDateList) {
    const KQUUID absent = KQUUID::random();
    struct Case {
        const char* name;
        std::vector<KQUUID> uuids;
        std::vector<double> dates;
        KQUUID target;
        std::vector<int64_t> after;
    } cases[] = {
        {"first of two", {kA, kB, kA}, {1, 2, 3}, kA, {0, 2000, 3000}},
        {"second", {kA, kB}, {1, 2}, kB, {1000, 0}},
        {"not listed", {kA, kB}, {1, 2}, absent, {1000, 2000}},
        {"past the dates", {kA, kB}, {1}, kB, {1000}},
    };
    // In the first case kA sits in slots 0 and 2, and just date 0 is zeroed. In the last, kB sits
    // in slot 1 while the list has a single date, so nothing changes and the list does not grow.
    for (const Case& c : cases) {
        auto sync = list(c.uuids, c.dates);
        sync->invalidateDateForAssetWithUUID(c.target);
        EXPECT_EQ(sync->modificationDates(), c.after) << c.name;
    }
}

}  // namespace
