// The recommended-apps table: category identifiers, the checked reading of
// the downloaded file, and the availability notification on a change only.

#include <gtest/gtest.h>

#include "health/Models/QVStoreDataProvider.h"
#include "platform/kits/storeservices/KQStoreServicesLibrary.h"
#include "platform/kits/storeservices/KQStoreServicesTesting.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class QVStoreDataProviderTest : public KQTestEnvironment {};

TEST_F(QVStoreDataProviderTest, CategoriesOneToTwelveHaveFixedIdentifiersAndTypesTheirObjectType) {
    EXPECT_EQ(QVStoreDataProvider::_typeIdentifierForXJDisplayCategoryIdentifier(1), "XJDisplayCategoryIdentifierVitalSigns");
    EXPECT_EQ(QVStoreDataProvider::_typeIdentifierForXJDisplayCategoryIdentifier(9), "XJDisplayCategoryIdentifierZeroruZocuments");
    EXPECT_EQ(QVStoreDataProvider::_typeIdentifierForXJDisplayCategoryIdentifier(11), "XJDisplayCategoryIdentifierHeart");
    EXPECT_EQ(QVStoreDataProvider::_typeIdentifierForXJDisplayCategoryIdentifier(12), "Reserved");
    for (int64_t other : {0, 13, -1}) EXPECT_FALSE(QVStoreDataProvider::_typeIdentifierForXJDisplayCategoryIdentifier(other));
    auto steps = XJDisplayTypeController::sharedInstance()->displayTypeWithIdentifier(15);
    EXPECT_EQ(QVStoreDataProvider::typeIdentifierForXJDisplayType(*steps), steps->objectType()->identifier());
}

TEST_F(QVStoreDataProviderTest, OnlyNonNegativeSixtyFourBitIdentifiersOfTheFileAreKeptInItsOrder) {
    KQArray list{int64_t(42), "17", "017", "-5", int64_t(-5), "12a", "", "99999999999999999999", 3.5, int64_t(42), KQArray{}};
    auto table = QVStoreDataProvider::storeItemIdsFromPropertyList(KQValue(KQDictionary{{"XJQuantityTypeIdentifierStepCount", list},
                                                                                        {"XJDisplayCategoryIdentifierSleep", "not a list"}}));
    ASSERT_TRUE(table);
    EXPECT_EQ(table->at("XJQuantityTypeIdentifierStepCount"), (std::vector<int64_t>{42, 17, 17, 42}));
    EXPECT_FALSE(table->count("XJDisplayCategoryIdentifierSleep"));
    EXPECT_FALSE(QVStoreDataProvider::storeItemIdsFromPropertyList(KQValue(KQArray{})));
}

TEST_F(QVStoreDataProviderTest, AChangedTablePostsTheAvailableNotificationOnce) {
    int posted = 0;
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        QVStoreDataProviderTrunksetDataIsAvailableNotification, nullptr, nullptr, [&](const KQNotification&) { ++posted; });
    auto provider = QVStoreDataProvider::init();
    const QVStoreDataProvider::StoreItemIdsByType table{{"a", {1, 2, 3}}};
    provider->setStoreItemIdsByType(table);
    provider->setStoreItemIdsByType(table);
    EXPECT_EQ(posted, 1);
    provider->setStoreItemIdsByType(QVStoreDataProvider::StoreItemIdsByType{{"a", {1, 2}}});
    EXPECT_EQ(posted, 2);
    // No file: an empty table, and an absent table never counts as equal.
    provider->setStoreItemIdsByType(std::nullopt);
    provider->setStoreItemIdsByType(std::nullopt);
    EXPECT_EQ(posted, 4);
    KQNotificationCenter::defaultCenter().removeObserver(token);
}

}  // namespace

namespace {

KQDictionary asset(KQValue compatibility, int64_t content, std::vector<std::string> languages) {
    KQArray list;
    for (const auto& language : languages) list.add(language);
    KQDictionary attributes{{QVAssetAttributeCompatibilityVersion, compatibility}, {QVAssetAttributeContentVersion, content}};
    if (!languages.empty()) attributes.set(QVAssetAttributeLanguages, list);
    return attributes;
}

TEST_F(QVStoreDataProviderTest, TheNewestCompatibleAssetListingTheBestLanguageIsChosen) {
    const std::vector<std::string> english{"en-US"};
    // Content versions 3 and 5 of version 4: 5 wins; version 5 is never used.
    EXPECT_EQ(QVStoreDataProvider::_mostRecentAssetIndexForAppsInHealth(
                  {asset(int64_t(4), 3, {"en"}), asset("4", 5, {"en"}), asset(int64_t(5), 9, {"en"})}, english),
              1u);
    // The newest must list the best language itself.
    EXPECT_FALSE(QVStoreDataProvider::_mostRecentAssetIndexForAppsInHealth({asset(int64_t(4), 3, {"en"}), asset(int64_t(4), 5, {"fr"})},
                                                                          english));
    // The last of equals in list order; no languages at all: none.
    EXPECT_EQ(QVStoreDataProvider::_mostRecentAssetIndexForAppsInHealth({asset(int64_t(4), 5, {"en"}), asset(int64_t(4), 5, {"en"})},
                                                                       english),
              1u);
    EXPECT_FALSE(QVStoreDataProvider::_mostRecentAssetIndexForAppsInHealth({asset(int64_t(4), 5, {})}, english));
}

TEST_F(QVStoreDataProviderTest, TheDownloadTakesCompatibleAssetsOfTheLanguageOrWithoutALanguageList) {
    const auto english = QVStoreDataProvider::_predicateForAppsInHealthAssetForLanguageCode("en");
    const struct {
        const char* name;
        KQDictionary attributes;
        bool taken;
    } cases[] = {
        {"no language list", asset(int64_t(4), 1, {}), true},
        {"a language list holding a variant of the language, in any case", asset(int64_t(4), 1, {"fr", "EN-gb"}), true},
        {"the compatibility version as text", asset("4", 1, {"en"}), true},
        {"other languages only", asset(int64_t(4), 1, {"fr", "de"}), false},
        {"another compatibility version", asset(int64_t(5), 1, {}), false},
        {"no compatibility version", KQDictionary{}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(english(c.attributes), c.taken) << c.name;
}

TEST_F(QVStoreDataProviderTest, StoreResultsFollowTheListsOrderWithoutMissingAppsAndWithDuplicatesKept) {
    EXPECT_EQ(QVStoreDataProvider::_matchOrderOfStoreResultsWithStoreItemIDList({30, 10, 99}, {10, 20, 30, 10}),
              (std::vector<size_t>{1, 0, 1}));
}

}  // namespace

#include "health/Models/Categories/KQDictionary+XJStoreDataAdditions.h"
#include "platform/kits/storeservices/KQStoreLookup.h"

namespace {

constexpr const char kSteps[] = "XJQuantityTypeIdentifierStepCount";

struct Answer {
    int calls = 0;
    QVStoreDataProvider::StoreRecords records;
    KQErrorRef error;
    QVStoreDataProvider::LoadingCompletion completion() {
        return [this](const QVStoreDataProvider::StoreRecords& r, KQErrorRef e) {
            ++calls;
            records = r;
            error = e;
        };
    }
};

class QVStoreLookupTest : public QVStoreDataProviderTest {
protected:
    void SetUp() override {
        QVStoreDataProviderTest::SetUp();
        provider = QVStoreDataProvider::init();
        runUntilIdle();  // the first asset download finds none and leaves an empty table
        token = KQNotificationCenter::defaultCenter().addObserverForName(
            QVStoreDataProviderReceivedStoreDataNotification, nullptr, nullptr, [this](const KQNotification& n) { received.push_back(n.userInfo); });
        for (int64_t id : {10, 20, 30}) KQStoreLookupTesting::setItemForItemIdentifier(id, {{"bundleId", "com.example.app" + std::to_string(id)}});
    }
    void TearDown() override {
        KQNotificationCenter::defaultCenter().removeObserver(token);
        provider.reset();
        QVStoreDataProviderTest::TearDown();
    }
    std::shared_ptr<QVStoreDataProvider> provider;
    std::vector<KQDictionary> received;
    KQObserverToken token;
};

TEST_F(QVStoreLookupTest, ListsOfTwoOrFewerStartNoLookupAndAnswerAtOnce) {
    provider->setStoreItemIdsByType(QVStoreDataProvider::StoreItemIdsByType{{kSteps, {10, 20}}});
    Answer answer, absent;
    provider->_storeDataForIdentifierOnLoadingCompletion(kSteps, answer.completion());
    provider->_storeDataForIdentifierOnLoadingCompletion("unlisted", absent.completion());
    provider->_downloadStoreDataForIdentifierIfNecessary(kSteps);
    EXPECT_EQ(answer.calls, 1);
    EXPECT_EQ(absent.calls, 1);
    EXPECT_TRUE(answer.records.empty());
    EXPECT_FALSE(answer.error);
    EXPECT_TRUE(KQStoreLookupTesting::startedRequests().empty());
}

TEST_F(QVStoreLookupTest, RecordsFollowTheFilesOrderWithTheInstalledFlagAndArePostedAndCached) {
    writeFile("/etc/installed-applications.plist",
              "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>com.example.app30</string></array></plist>");
    provider->setStoreItemIdsByType(QVStoreDataProvider::StoreItemIdsByType{{kSteps, {30, 40, 10, 30}}});
    Answer answer;
    provider->_storeDataForIdentifierOnLoadingCompletion(kSteps, answer.completion());
    EXPECT_FALSE(provider->_hasLocalStoreDataForIdentifier(kSteps));
    runUntilIdle();

    const auto requests = KQStoreLookupTesting::startedRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]->itemIdentifiers(), (std::vector<int64_t>{30, 40, 10, 30}));
    EXPECT_EQ(requests[0]->requestParameters().at(KQStoreLookupParameterProtocolVersion), "2");
    EXPECT_EQ(requests[0]->keyProfile(), KQStoreLookupKeyProfileCompact);
    EXPECT_EQ(requests[0]->resultFilters(), 0xffff);
    EXPECT_EQ(requests[0]->personalizationStyle(), 2);

    ASSERT_EQ(answer.calls, 1);
    EXPECT_FALSE(answer.error);
    std::vector<int64_t> ids;
    std::vector<bool> installed;
    for (const auto& record : answer.records) {
        ids.push_back(XJStoreDataAdditions::xj_storeID(record));
        installed.push_back(XJStoreDataAdditions::xj_isInstalled(record));
    }
    EXPECT_EQ(ids, (std::vector<int64_t>{30, 10, 30}));
    EXPECT_EQ(installed, (std::vector<bool>{true, false, true}));
    // Both lines go to the app's own log.
    std::vector<std::string> appLines;
    for (const auto& line : log().lines("health"))
        if (line.fullText.find("apps from the store") != std::string::npos) appLines.push_back(line.fullText);
    EXPECT_EQ(appLines, (std::vector<std::string>{"Loading 4 apps from the store", "Received 3 apps from the store"}));

    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].count(), 2u);
    EXPECT_EQ(received[0].get(QVStoreDataProviderTypeIdentifierKey).stringValue(), kSteps);
    EXPECT_EQ(received[0].get(QVStoreDataProviderStoreDataKey).arrayValue().count(), 3u);
    EXPECT_TRUE(provider->_hasLocalStoreDataForIdentifier(kSteps));

    // Cached: answered at once, no second lookup, nothing downloaded again.
    Answer again;
    provider->_storeDataForIdentifierOnLoadingCompletion(kSteps, again.completion());
    provider->_downloadStoreDataForIdentifierIfNecessary(kSteps);
    EXPECT_EQ(again.calls, 1);
    EXPECT_EQ(again.records.size(), 3u);
    runUntilIdle();
    EXPECT_EQ(KQStoreLookupTesting::startedRequests().size(), 1u);
    EXPECT_EQ(received.size(), 1u);
}

TEST_F(QVStoreLookupTest, EveryCompletionGivenWhileALookupIsInFlightIsCalledOnce) {
    provider->setStoreItemIdsByType(QVStoreDataProvider::StoreItemIdsByType{{kSteps, {10, 20, 30}}});
    Answer first, second;
    provider->_storeDataForIdentifierOnLoadingCompletion(kSteps, first.completion());
    provider->_storeDataForIdentifierOnLoadingCompletion(kSteps, second.completion());
    provider->_downloadStoreDataForIdentifierIfNecessary(kSteps);
    runUntilIdle();
    EXPECT_EQ(KQStoreLookupTesting::startedRequests().size(), 1u);
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(second.records.size(), 3u);
    EXPECT_EQ(received.size(), 1u);
}

TEST_F(QVStoreLookupTest, AFailedOrEmptyLookupAnswersItsWaitersAndTheNextCallRetries) {
    provider->setStoreItemIdsByType(QVStoreDataProvider::StoreItemIdsByType{{kSteps, {10, 20, 30}}, {"none", {1, 2, 3}}});
    // The store finds nothing: none, no notification, nothing cached.
    Answer empty;
    provider->_storeDataForIdentifierOnLoadingCompletion("none", empty.completion());
    runUntilIdle();
    EXPECT_EQ(empty.calls, 1);
    EXPECT_TRUE(empty.records.empty());
    EXPECT_FALSE(empty.error);

    KQStoreLookupTesting::setLookupError(KQError::errorWithDomain("KQStoreLookupErrorDomain", 1));
    Answer failed, waiter;
    provider->_storeDataForIdentifierOnLoadingCompletion(kSteps, failed.completion());
    provider->_storeDataForIdentifierOnLoadingCompletion(kSteps, waiter.completion());
    runUntilIdle();
    for (const Answer* answer : {&failed, &waiter}) {
        EXPECT_EQ(answer->calls, 1);
        EXPECT_TRUE(answer->records.empty());
        EXPECT_TRUE(answer->error);
    }
    EXPECT_TRUE(log().contains("failed with error"));

    KQStoreLookupTesting::setLookupError(nullptr);
    Answer retried;
    provider->_storeDataForIdentifierOnLoadingCompletion(kSteps, retried.completion());
    runUntilIdle();
    EXPECT_EQ(retried.records.size(), 3u);
    EXPECT_EQ(KQStoreLookupTesting::startedRequests().size(), 3u);
    EXPECT_EQ(received.size(), 1u);
}

TEST_F(QVStoreLookupTest, WithoutTheStoreLibraryNoLookupStartsAndRecordsReadAsEmpty) {
    const KQDictionary record{{"name", "Pedometer"}, {"id", int64_t(7)},
                              {"artwork", KQArray{KQDictionary{{"url", "https://img.example/{w}.{f}"}}}}};
    // Only the artwork class missing: names read, images do not.
    KQStoreServicesTesting::setClassAvailable(KQStoreArtworkClassName, false);
    EXPECT_EQ(XJStoreDataAdditions::xj_title(record), "Pedometer");
    EXPECT_FALSE(XJStoreDataAdditions::xj_bestImageURLForWidth(record, 60));
    EXPECT_FALSE(XJStoreDataAdditions::xj_bestCircularImageURLForWidth(record, 60));

    KQStoreServicesTesting::setLibraryAvailable(false);
    provider->setStoreItemIdsByType(QVStoreDataProvider::StoreItemIdsByType{{kSteps, {10, 20, 30}}});
    Answer first, second;
    provider->_storeDataForIdentifierOnLoadingCompletion(kSteps, first.completion());
    provider->_storeDataForIdentifierOnLoadingCompletion(kSteps, second.completion());
    runUntilIdle();
    for (const Answer* answer : {&first, &second}) {
        EXPECT_EQ(answer->calls, 1);
        EXPECT_TRUE(answer->records.empty());
        ASSERT_TRUE(answer->error);
        EXPECT_EQ(answer->error->code(), KQStoreServicesErrorLibraryUnavailable);
    }
    EXPECT_TRUE(KQStoreLookupTesting::startedRequests().empty());
    EXPECT_TRUE(received.empty());
    // Each missing class is reported once.
    EXPECT_EQ(log().count("Unable to find class KQStoreLookupRequest"), 1u);
    EXPECT_EQ(log().count("Unable to find class KQStoreArtwork"), 1u);
}

TEST_F(QVStoreDataProviderTest, WithoutTheLookupItemClassARecordReadsAsEmpty) {
    KQStoreServicesTesting::setClassAvailable(KQStoreLookupItemClassName, false);
    const KQDictionary record{{"name", "Pedometer"}, {"id", int64_t(7)}, {"bundleId", "com.example.pedometer"}};
    EXPECT_EQ(XJStoreDataAdditions::xj_title(record), "");
    EXPECT_EQ(XJStoreDataAdditions::xj_bundleId(record), "");
    EXPECT_EQ(XJStoreDataAdditions::xj_storeID(record), 0);
    EXPECT_EQ(log().count("Unable to find class KQStoreLookupItem"), 1u);
}

TEST_F(QVStoreDataProviderTest, RecordAccessorsReadTheLookupDictionaryCheckingEveryType) {
    const KQDictionary priced{{"name", "Pedometer"},
                              {"bundleId", "com.example.pedometer"},
                              {"id", int64_t(7)},
                              {"genreNames", KQArray{"Health", int64_t(3)}},
                              {"offers", KQArray{KQDictionary{{"price", 1.99}, {"formattedPrice", "$1.99"}}}},
                              {"artwork", KQArray{KQDictionary{{"url", "https://img.example/{w}x{h}.{f}"}}}},
                              {"circularArtwork", KQDictionary{{"url", "https://img.example/round/{w}.{f}"}}}};
    EXPECT_EQ(XJStoreDataAdditions::xj_title(priced), "Pedometer");
    EXPECT_EQ(XJStoreDataAdditions::xj_bundleId(priced), "com.example.pedometer");
    EXPECT_EQ(XJStoreDataAdditions::xj_storeID(priced), 7);
    EXPECT_EQ(XJStoreDataAdditions::xj_categories(priced), (std::vector<std::string>{"Health"}));
    EXPECT_EQ(XJStoreDataAdditions::xj_priceFormatted(priced), "$1.99");
    EXPECT_EQ(XJStoreDataAdditions::xj_bestImageURLForWidth(priced, 60), "https://img.example/60x60.png");
    // One dictionary under "circularArtwork" is one artwork.
    EXPECT_EQ(XJStoreDataAdditions::_xj_circularArtwork(priced).size(), 1u);
    EXPECT_EQ(XJStoreDataAdditions::xj_bestCircularImageURLForWidth(priced, 40), "https://img.example/round/40.png");
    EXPECT_FALSE(XJStoreDataAdditions::xj_isInstalled(priced));

    struct Case {
        KQDictionary record;
        bool hasPrice;
        size_t circular;
    };
    const Case cases[] = {
        {{{"offers", KQArray{KQDictionary{{"price", 0}, {"formattedPrice", "Free"}}}}}, false, 0},
        {{{"offers", "not offers"}, {"circularArtwork", KQArray{KQDictionary{}, "x", KQDictionary{}}}}, false, 2},
        {{{"id", "7"}, {"circularArtwork", "not artwork"}}, false, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(XJStoreDataAdditions::xj_priceFormatted(c.record).has_value(), c.hasPrice);
        EXPECT_EQ(XJStoreDataAdditions::_xj_circularArtwork(c.record).size(), c.circular);
        EXPECT_EQ(XJStoreDataAdditions::xj_storeID(c.record), 0);
        EXPECT_FALSE(XJStoreDataAdditions::xj_bestImageURLForWidth(c.record, 60));
    }
}

}  // namespace

#include "platform/intl/KQIntlTesting.h"
#include "platform/net/KQAssetsTesting.h"

namespace {

std::string appsFile(const std::string& type, const std::vector<int64_t>& ids) {
    std::string xml = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>" + type + "</key><array>";
    for (int64_t id : ids) xml += "<integer>" + std::to_string(id) + "</integer>";
    return xml + "</array></dict></plist>";
}

std::vector<std::string> journalIds(const std::string& kind) {
    std::vector<std::string> ids;
    for (const auto& entry : KQAssetsTesting::journal(kind)) ids.push_back(entry.type + "/" + entry.assetId);
    return ids;
}

TEST_F(QVStoreDataProviderTest, TheNewestCompatibleAssetForTheLanguageIsDownloadedReadAndTheOlderPurged) {
    const std::string type = QVAppsInHealthAssetType;
    KQAssetsTesting::seedInstalledAsset(type, "old", asset(int64_t(4), 3, {"en"}), {{QVAppsInHealthFileName, appsFile(kSteps, {1, 2, 3})}});
    KQAssetsTesting::seedInstalledAsset("com.example.other", "foreign", asset(int64_t(4), 1, {"en"}));
    KQAssetsTesting::publishAsset(type, "new", asset("4", 5, {"en"}), {{QVAppsInHealthFileName, appsFile(kSteps, {4, 5, 6})}});
    KQAssetsTesting::publishAsset(type, "future", asset(int64_t(5), 9, {"en"}), {{QVAppsInHealthFileName, appsFile(kSteps, {7, 8, 9})}});
    KQAssetsTesting::publishAsset(type, "french", asset(int64_t(4), 6, {"fr"}), {{QVAppsInHealthFileName, appsFile(kSteps, {10, 11, 12})}});
    int available = 0;
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        QVStoreDataProviderTrunksetDataIsAvailableNotification, nullptr, nullptr, [&](const KQNotification&) { ++available; });

    auto provider = QVStoreDataProvider::init();
    runUntilIdle();
    EXPECT_EQ(journalIds("download"), (std::vector<std::string>{type + "/new"}));
    ASSERT_TRUE(provider->storeItemIdsByType());
    EXPECT_EQ(provider->storeItemIdsByType()->at(kSteps), (std::vector<int64_t>{4, 5, 6}));
    EXPECT_EQ(available, 1);
    // Only installed assets of this type, other than the one in use, go.
    EXPECT_EQ(journalIds("purge"), (std::vector<std::string>{type + "/old"}));
    const auto options = KQAssetsTesting::journal("download").front().options;
    EXPECT_TRUE(options.allowsCellularAccess);
    EXPECT_FALSE(options.discretionary);

    // Cache records, then change the language: a new download, a new table, the records kept.
    for (int64_t id : {4, 5, 6}) KQStoreLookupTesting::setItemForItemIdentifier(id, {});
    provider->_downloadStoreDataForIdentifierIfNecessary(kSteps);
    runUntilIdle();
    ASSERT_TRUE(provider->_hasLocalStoreDataForIdentifier(kSteps));
    KQIntlTesting::setPreferredLanguages({"fr"});
    KQIntlTesting::setCurrentLocaleIdentifier("fr_FR");
    runUntilIdle();
    EXPECT_EQ(journalIds("download"), (std::vector<std::string>{type + "/new", type + "/french"}));
    EXPECT_EQ(provider->storeItemIdsByType()->at(kSteps), (std::vector<int64_t>{10, 11, 12}));
    EXPECT_GT(available, 1);  // each of the two settings posts a locale change
    EXPECT_TRUE(provider->_hasLocalStoreDataForIdentifier(kSteps));
    EXPECT_EQ(KQStoreLookupTesting::startedRequests().size(), 1u);

    // A failed query purges nothing.
    const size_t purges = KQAssetsTesting::journal("purge").size();
    KQAssetsTesting::failNextQuery(KQAssetResultFailed);
    provider->purgeOldAppsInHealthAssets();
    EXPECT_TRUE(log().contains("Failed to get assets to purge error"));
    EXPECT_EQ(KQAssetsTesting::journal("purge").size(), purges);
    KQNotificationCenter::defaultCenter().removeObserver(token);
}

}  // namespace
