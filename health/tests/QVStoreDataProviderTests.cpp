// The recommended-apps table: category identifiers, the checked reading of
// the downloaded file, and the availability notification on a change only.

#include <gtest/gtest.h>

#include "health/Models/QVStoreDataProvider.h"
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

TEST_F(QVStoreDataProviderTest, StoreResultsFollowTheListsOrderWithoutMissingAppsAndWithDuplicatesKept) {
    EXPECT_EQ(QVStoreDataProvider::_matchOrderOfStoreResultsWithStoreItemIDList({30, 10, 99}, {10, 20, 30, 10}),
              (std::vector<size_t>{1, 0, 1}));
}

}  // namespace
