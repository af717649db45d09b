#include <gtest/gtest.h>

#include "platform/device/KQDeviceAnswerNames.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/kits/telephonyinterface/KJFavoritesController.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/contacts/PCContactStoreTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

PCFavoritesEntryRef entry(const std::string& contact, const std::string& number, const char* type = PCActionTypeAudioCall,
                          std::optional<std::string> label = "mobile") {
    return PCFavoritesEntry::initWithNameProperty(contact, {contact, PCContactPhoneNumbersKey, "lv-" + number, number, label},
                                                  type, "com.orvane.callwright");
}

class FavoritesTest : public KQTestEnvironment {};

TEST_F(FavoritesTest, EditsAreStoredAndPostedWithTheControllerAsObject) {
    auto controller = KJFavoritesController::initWithPrefetchCount(12);
    auto other = KJFavoritesController::initWithPrefetchCount(12);
    std::vector<const KQObject*> senders;
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        KJFavoritesControllerFavoritesEntriesDidChangeNotification, nullptr, nullptr,
        [&](const KQNotification& n) { senders.push_back(n.object); });
    EXPECT_TRUE(controller->favoritesEntries().empty());
    EXPECT_TRUE(controller->addEntry(entry("a", "111")));
    EXPECT_TRUE(controller->addEntry(entry("b", "222")));
    EXPECT_FALSE(controller->addEntry(entry("a", "111"))) << "an equal entry is not added twice";
    controller->moveEntryAtIndexToIndex(1, 0);
    controller->moveEntryAtIndexToIndex(0, 5);  // out of range: nothing
    EXPECT_EQ(controller->favoritesEntries()[0]->name(), "b");
    runUntilIdle();
    EXPECT_EQ(std::count(senders.begin(), senders.end(), controller.get()), 3);
    EXPECT_GE(std::count(senders.begin(), senders.end(), other.get()), 1) << "other controllers follow the store";
    ASSERT_EQ(other->favoritesEntries().size(), 2u);
    EXPECT_EQ(other->favoritesEntries()[0]->name(), "b");

    controller->removeEntriesAtIndexes({0, 0, 7});
    ASSERT_EQ(controller->favoritesEntries().size(), 1u);
    EXPECT_EQ(KJFavoritesController::initWithPrefetchCount(0)->favoritesEntries().size(), 1u) << "stored";
    KQNotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(FavoritesTest, CanAddUntilTheMaximumAndPrefetchesTheFirstEntries) {
    std::vector<PCFavoritesEntryRef> many;
    for (size_t i = 0; i < KJFavoritesMaximumEntryCount; ++i) many.push_back(entry("c" + std::to_string(i), std::to_string(i)));
    ASSERT_TRUE(PCFavoritesSaveEntries(many));
    auto controller = KJFavoritesController::initWithPrefetchCount(12);
    EXPECT_FALSE(controller->canAddEntry());
    EXPECT_FALSE(controller->addEntry(entry("x", "9")));
    EXPECT_EQ(KJFavoritesControllerTesting::prefetchedContactIdentifiers(*controller).size(), 12u);
}

TEST_F(FavoritesTest, TransportNamesEqualityAndActions) {
    auto controller = KJFavoritesController::initWithPrefetchCount(0);
    EXPECT_EQ(controller->transportNameForFavoritesEntry(*entry("a", "1")), "mobile");
    EXPECT_EQ(controller->transportNameForFavoritesEntry(*entry("a", "1", PCActionTypeAudioCall, std::nullopt)), "voice");
    EXPECT_EQ(controller->transportNameForFavoritesEntry(*entry("a", "1", PCActionTypeVideoCall)), "video");
    EXPECT_FALSE(entry("a", "1")->isEqual(*entry("a", "1", PCActionTypeVideoCall)));
    EXPECT_TRUE(entry("a", "1")->isEqual(*entry("a", "1", PCActionTypeAudioCall, "home"))) << "the label is not identity";

    std::optional<bool> started;
    bool onMain = true;
    entry("a", "1")->performActionWithCompletion([&](bool ok) {
        started = ok;
        onMain = KQQueue::main()->isCurrent();
    });
    runUntilIdle();
    EXPECT_EQ(started, true);
    EXPECT_FALSE(onMain);
    EXPECT_EQ(PCFavoritesTesting::performedActions(), std::vector<std::string>{"AudioCall 1"});
}

TEST_F(FavoritesTest, NoContactsAccessMeansNoStore) {
    PCFavoritesTesting::setAuthorizationStatus(PCAuthorizationStatus::Denied);
    auto controller = KJFavoritesController::initWithPrefetchCount(12);
    EXPECT_FALSE(controller->contactStore());
    EXPECT_FALSE(controller->contactForFavoritesEntry(*entry("a", "1")));
}

TEST_F(FavoritesTest, VoicemailHiddenOnlyWithoutABaseband) {
    EXPECT_FALSE(KJShouldHideVoicemailUI());
    KQDeviceTesting::setAnswer(KQDeviceAnswerHasBaseband, false);
    EXPECT_TRUE(KJShouldHideVoicemailUI());
}

}  // namespace
