#include "photos-sync/library/ZIVALibraryRecords.h"

#include "platform/core/KQException.h"
#include "platform/testing/KQTestEnvironment.h"
#include "photos-sync/library/KQData+Extras.h"
#include "photos-sync/library/KQURL+JILExtras.h"
#include "photos-sync/library/KQUUID+Extras.h"
#include "platform/stores/photos/PXObject.h"

namespace {

using Bytes = std::vector<uint8_t>;
using ZIVALibraryRecordsTest = KQTestEnvironment;

Bytes bytesOf(const WPCodable& m) {
    KQData d = m.data();
    return Bytes(d.begin(), d.end());
}

const KQUUID kUUID = *KQUUID::initWithUUIDString("00112233-4455-6677-8899-AABBCCDDEEFF");

std::shared_ptr<ZIVALibrary> sampleLibrary() {
    auto library = ZIVALibrary::init();
    for (int i = 0; i < 2; ++i) {
        auto asset = ZIVAAsset::init();
        asset->setUuidAsUUID(KQUUID::random());
        asset->setDate(1000 * (i + 1));
        library->addAssets(asset);
    }
    auto collection = ZIVAAssetCollection::init();
    collection->setUuidAsUUID(kUUID);
    collection->addAssetIndexes(1);
    collection->addAssetIndexes(0);
    collection->setTitle("Summer");
    collection->setKeyAssetUUIDAsUUID(library->assetsAtIndex(1)->uuidAsUUID());
    library->addAssetCollections(collection);
    return library;
}

}  // namespace

TEST_F(ZIVALibraryRecordsTest, EveryRecordRoundTripsAndCopiesDeeply) {
    auto request = ZIVASyncRequest::init();
    request->setLibrary(sampleLibrary());
    auto map = ZIVACollectionTargetMap::init();
    auto entry = ZIVACollectionTargetMapEntry::init();
    entry->setUuidAsUUID(kUUID);
    entry->setCollectionTarget(static_cast<int32_t>(ZIVACollectionTarget::Memories));
    map->addCollectionTargetMapEntries(entry);
    request->setCollectionTargetMap(map);
    auto back = ZIVASyncRequest::initWithData(request->data());
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isEqual(*request));
    EXPECT_EQ(back->hash(), request->hash());

    auto response = ZIVASyncResponse::init();
    response->setLibrary(sampleLibrary());
    auto responseBack = ZIVASyncResponse::initWithData(response->data());
    ASSERT_TRUE(responseBack);
    EXPECT_TRUE(responseBack->isEqual(*response));

    auto copy = std::static_pointer_cast<ZIVASyncRequest>(request->copy());
    EXPECT_TRUE(copy->isEqual(*request));
    EXPECT_NE(copy->library(), request->library());  // deep
    copy->library()->assetCollectionsAtIndex(0)->setTitle("Winter");
    EXPECT_EQ(*request->library()->assetCollectionsAtIndex(0)->title(), "Summer");
}

TEST_F(ZIVALibraryRecordsTest, FieldsAreWrittenInOrderOnlyWhenPresentAndIndexesUnpacked) {
    auto asset = ZIVAAsset::init();
    EXPECT_TRUE(bytesOf(*asset).empty());
    asset->setDate(-1);
    asset->setUuid(KQData{0xaa});
    EXPECT_EQ(bytesOf(*asset), (Bytes{0x0a, 0x01, 0xaa, 0x11, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}));

    auto collection = ZIVAAssetCollection::init();
    collection->addAssetIndexes(3);
    collection->addAssetIndexes(300);
    EXPECT_EQ(bytesOf(*collection), (Bytes{0x10, 0x03, 0x10, 0xac, 0x02}));
    auto packed = ZIVAAssetCollection::initWithData(KQData{0x12, 0x03, 0x03, 0xac, 0x02});
    ASSERT_TRUE(packed);
    EXPECT_EQ(packed->assetIndexes(), (std::vector<int32_t>{3, 300}));
    EXPECT_EQ(bytesOf(*packed), bytesOf(*collection));
}

TEST_F(ZIVALibraryRecordsTest, ReadingSkipsUnknownFieldsAndFailsWholeOnABadNestedRecordOrShortDate) {
    struct Case {
        const char* what;
        Bytes bytes;
        bool ok;
    };
    const std::vector<Case> cases{
        {"an unknown field is skipped", {0x3a, 0x01, 0x00, 0x0a, 0x00}, true},
        {"wire type 4 ends the message", {0x0a, 0x00, 0x0c, 0xff}, true},
        {"a failing nested record fails the whole decode", {0x0a, 0x03, 0x0a, 0x7f, 0x00}, false},
        {"a short date fails", {0x0a, 0x03, 0x11, 0x01, 0x02}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(ZIVALibrary::initWithData(KQData(c.bytes)) != nullptr, c.ok) << c.what;
    auto withEnd = ZIVALibrary::initWithData(KQData{0x0a, 0x00, 0x0c, 0xff});
    ASSERT_TRUE(withEnd);
    EXPECT_EQ(withEnd->assetsCount(), 1u);
}

TEST_F(ZIVALibraryRecordsTest, UUIDAndDateConversions) {
    auto asset = ZIVAAsset::init();
    for (size_t size : {15u, 17u}) {
        asset->setUuid(KQData(size, 1));
        EXPECT_FALSE(asset->uuidAsUUID()) << size;
    }
    asset->setUuidAsUUID(kUUID);
    EXPECT_EQ(*asset->uuid(), KQUUIDUuidData(kUUID));
    EXPECT_EQ(asset->uuid()->front(), 0x00);
    EXPECT_EQ(asset->uuid()->back(), 0xff);
    EXPECT_EQ(asset->uuidAsUUID(), kUUID);
    asset->setUuidAsUUID(std::nullopt);
    EXPECT_FALSE(asset->hasUuid());

    const std::vector<std::pair<double, int64_t>> dates{{0.0005, 1}, {-0.0005, -1}, {0.0004, 0}, {1.25, 1250}, {-2.5, -2500}};
    for (const auto& [seconds, millis] : dates) {
        asset->setDateAsDate(KQDate(seconds));
        EXPECT_EQ(asset->date(), millis) << seconds;
    }
    asset->setDateAsDate(std::nullopt);
    EXPECT_FALSE(asset->dateAsDate());
    EXPECT_EQ(asset->date(), -2500);  // the stale value stays
    asset->setDate(1500);
    EXPECT_EQ(asset->dateAsDate(), KQDate(1.5));

    auto entry = ZIVACollectionTargetMapEntry::init();
    EXPECT_FALSE(entry->hasCollectionTarget());
    EXPECT_EQ(entry->collectionTarget(), 0);
    EXPECT_FALSE(KQUUIDUuidWithData(KQData(16, 0)) == std::nullopt);
}

TEST_F(ZIVALibraryRecordsTest, DictionariesAndTheIndexRangeError) {
    EXPECT_TRUE(ZIVALibrary::init()->dictionaryRepresentation().empty());
    auto collection = ZIVAAssetCollection::init();
    KQDictionary expected{{KQValue("assetIndexes"), KQValue(KQArray())}};
    EXPECT_EQ(KQValue(collection->dictionaryRepresentation()), KQValue(expected));
    try {
        collection->assetIndexesAtIndex(0);
        FAIL() << "no exception";
    } catch (const KQException& e) {
        EXPECT_EQ(e.name(), KQRangeException);
        EXPECT_EQ(e.reason(), "idx (0) is out of range (0)");
    }
    int32_t plain[] = {4, 5, 6};
    collection->setAssetIndexesCount(plain, 3);
    EXPECT_EQ(collection->assetIndexesAtIndex(2), 6);
    auto library = sampleLibrary();
    auto dictionary = library->dictionaryRepresentation();
    EXPECT_EQ(dictionary.get(KQValue("assets")).arrayValue().count(), 2u);
    EXPECT_NE(library->description().find("Summer"), std::string::npos);

    // Merge appends repeated fields and merges nested records.
    auto other = ZIVALibrary::init();
    other->addAssets(ZIVAAsset::init());
    library->mergeFrom(*other);
    EXPECT_EQ(library->assetsCount(), 3u);
}

TEST_F(ZIVALibraryRecordsTest, DigestsComparesBytesAndShortDataIsTheZeroDigest) {
    KQData abc{'a', 'b', 'c'};
    ZIVAMD5Digest digest = KQDataMd5sum(abc);
    const std::array<uint8_t, 16> expected{0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                                           0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};
    EXPECT_EQ(digest.bytes, expected);
    KQData asData(expected.begin(), expected.end());
    EXPECT_TRUE(ZIVAMD5DigestsEqual(ZIVAMD5DigestFromData(asData), digest));
    ZIVAMD5Digest zero = ZIVAMD5DigestFromData(KQData(15, 7));
    EXPECT_EQ(zero.bytes, (std::array<uint8_t, 16>{}));
    EXPECT_FALSE(ZIVAMD5DigestsEqual(zero, digest));
}

TEST_F(ZIVALibraryRecordsTest, LegacyAssetURLs) {
    auto url = [](const char* text) { return *KQURL::URLWithString(text); };
    auto params = KQURLJil_queryParams(url("vaultrix://asset/a.JPG?id=X&ext=JPG&broken"));
    ASSERT_TRUE(params);
    EXPECT_EQ(params->count(), 2u);
    EXPECT_EQ(params->get(KQValue("ext")), KQValue("JPG"));
    EXPECT_EQ(KQURLJil_queryParams(url("vaultrix://asset/a?a=b=c"))->count(), 0u);
    EXPECT_FALSE(KQURLJil_queryParams(url("vaultrix://asset/a")));
    EXPECT_EQ(KQURLJil_queryParams(url("vaultrix://a/b?k=1&k=2"))->get(KQValue("k")), KQValue("2"));
    EXPECT_EQ(KQURLJil_queryParams(url("vaultrix://a/b?k=%41%42&bad=%4"))->get(KQValue("k")), KQValue("AB"));
    EXPECT_FALSE(KQURLJil_queryParams(url("vaultrix://a/b?k=%41%42&bad=%4"))->contains(KQValue("bad")));
    EXPECT_FALSE(KQURLJil_assetUUID(url("https://asset/a?id=X")));
    EXPECT_EQ(KQURLJil_launchAction(url("vaultrix://asset/a?id=X")), "asset");

    std::string text = kUUID.UUIDString();
    auto asset = KQURLJil_assetURLForUUID(text);
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->absoluteString(), "vaultrix://asset/asset.JPG?id=" + text + "&ext=JPG");
    EXPECT_EQ(KQURLJil_assetUUIDObj(*asset), kUUID);
}

TEST_F(ZIVALibraryRecordsTest, AnAssetRecordTakesTheAssetsUUIDAndItsNewestDate) {
    const std::string text = kUUID.UUIDString();
    auto both = ZIVAAsset::initWithAsset(*PXAsset::initWithUUID(text, KQDate(1.0), KQDate(2.5)));
    EXPECT_EQ(both->uuidAsUUID(), kUUID);
    EXPECT_EQ(both->date(), 2500);
    EXPECT_EQ(ZIVAAsset::initWithAsset(*PXAsset::initWithUUID(text, KQDate(1.0)))->date(), 1000);
    auto none = ZIVAAsset::initWithAsset(*PXAsset::initWithUUID(text));
    EXPECT_FALSE(none->hasDate());
    EXPECT_EQ(none->localIdentifier(), PXAsset::localIdentifierWithUUID(text));
    EXPECT_EQ(PXObject::uuidFromLocalIdentifier(none->localIdentifier()), text);
    EXPECT_FALSE(ZIVAAsset::initWithAsset(*PXAsset::initWithUUID("not-a-uuid"))->hasUuid());
    auto entry = ZIVACollectionTargetMapEntry::init();
    EXPECT_EQ(entry->localIdentifier(), "");
    entry->setUuidAsUUID(kUUID);
    EXPECT_EQ(entry->localIdentifier(), PXAsset::localIdentifierWithUUID(text));
}
