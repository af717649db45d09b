#include <gtest/gtest.h>

#include <thread>

#include "phone/Voicemail/XNVoicemailController.h"
#include "phone/Voicemail/tests/VoicemailTabTestSupport.h"
#include "phone/Ringset/Recents/PHRecentsController.h"
#include "platform/core/KQException.h"
#include "platform/intl/KQLocale.h"
#include "platform/stores/contacts/PCContactStoreTesting.h"
#include "platform/stores/telephony/WXTelephonyTesting.h"
#include "platform/stores/telephony/WXTelephonyUtilities.h"
#include "platform/ui/UXApplication.h"

namespace {

class XNVoicemailControllerTest : public VoicemailTabTest {
protected:
    XNVoicemailControllerRef makeController() {
        manager_ = VMVoicemailManager::init();
        auto controller = XNVoicemailController::initWithManagerContactStore(manager_, PCContactStore::init());
        auto& center = KQNotificationCenter::defaultCenter();
        for (auto [name, counter] : {std::pair{XNVoicemailControllerMessagesDidChangeNotification, &changes_},
                                     std::pair{XNVoicemailControllerUnreadMessageCountDidChangeNotification, &unread_}})
            center.addObserverForName(name, controller.get(), nullptr, [counter](const KQNotification&) { ++*counter; });
        return controller;
    }
    static void seedAnn() {
        auto ann = PCMutableContact::init();
        ann->setGivenName("Ann");
        ann->setFamilyName("Lee");
        ann->setPhoneNumbers({PCLabeledValue<PCPhoneNumber>::labeledValueWithLabelValue("work", {"+1 650 555 0100"})});
        PCContactStoreTesting::seedContacts({ann});
    }
    VMVoicemailManagerRef manager_;
    int changes_ = 0, unread_ = 0;
};

TEST_F(XNVoicemailControllerTest, QueueLabelFirstLoadAndAnnouncementsByIdentityOnMain) {
    server->addVoicemail(record(1, "6505550100"));
    server->addVoicemail(record(2, "6505550199"));
    runUntilIdle();
    auto controller = makeController();
    EXPECT_EQ(controller->serialDispatchQueue()->label(), "com.orvane.callwright.XNVoicemailController.serialDispatchQueue");
    EXPECT_EQ(controller->serialDispatchQueue()->qos(), KQQoS::Background);
    ASSERT_EQ(controller->messages()->size(), 2u) << "a read waits behind the set-up";
    EXPECT_FALSE(controller->isSetupRequired());
    runUntilIdle();
    EXPECT_EQ(changes_, 0) << "the first load is announced to nobody";

    auto held = controller->messages();
    controller->setMessages(held);
    runUntilIdle();
    EXPECT_EQ(changes_, 0) << "the very array held";
    controller->setMessages(std::make_shared<const std::vector<VMVoicemailRef>>(*held));
    controller->messages();
    EXPECT_EQ(changes_, 0) << "posted later, never from the caller's stack";
    runUntilIdle();
    EXPECT_EQ(changes_, 1) << "a new array of the same messages";

    for (uint64_t count : {0, 3, 3}) controller->setUnreadMessageCount(count);
    runUntilIdle();
    EXPECT_EQ(unread_, 1);
    EXPECT_EQ(controller->unreadMessageCount(), 3u);

    server->addVoicemail(record(3, "6505550142"));
    runUntilIdle();
    EXPECT_EQ(controller->messages()->size(), 3u);
    EXPECT_EQ(changes_, 2);
    EXPECT_TRUE(log().contains("XNVoicemailController is handling <VMVoicemailVoicemailsChangedNotification>"));
    EXPECT_THROW(XNVoicemailController::init(), KQException);
}

TEST_F(XNVoicemailControllerTest, TitleAndSubtitleChains) {
    seedAnn();
    WXTelephonyTesting::setMetadata("6505550142", "WXSuggestionsMetadataCacheDataProvider", "Maybe: Bob");
    WXTelephonyTesting::setMetadata("6505550142", "WXGeoLocationMetadataCacheDataProvider", "Palo Alto, CA");
    WXTelephonyTesting::setMetadata("6505550177", "WXGeoLocationMetadataCacheDataProvider", "Menlo Park, CA");
    WXTelephonyTesting::setMetadata("6505550177", "WXCallDirectoryMetadataCacheDataProvider", "Clinic");
    auto cache = WXMetadataCache::initWithDataProviders(
        {WXCallDirectoryMetadataCacheDataProvider::init(), WXSuggestionsMetadataCacheDataProvider::init(),
         WXGeoLocationMetadataCacheDataProvider::init()});
    cache->updateCacheWithDestinationIDs(
        {WXMetadataDestinationID::destinationIDWithDestinationIDCountryCode("6505550142", "us"),
         WXMetadataDestinationID::destinationIDWithDestinationIDCountryCode("6505550177", "us")});
    advance(1);
    auto controller = makeController();
    controller->setMetadataCache(cache);

    struct Case {
        const char* sender;
        const char* iso;
        std::string title, subtitle;
    };
    std::string formatted = WXFormattedPhoneNumber("6505550142", "us").value_or("?");
    const Case cases[] = {
        {"", "us", "Unknown", "unknown"},
        {"6505550142", "", "Unknown", "Maybe: Bob"},
        {"6505550142", "us", formatted, "Maybe: Bob"},
        {"6505550177", "us", WXFormattedPhoneNumber("6505550177", "us").value_or("?"), "Clinic"},
        {"6505550100", "us", "Ann Lee", "work"},
        {"6505550111", "us", WXFormattedPhoneNumber("6505550111", "us").value_or("?"),
         "unknown"},
    };
    uint64_t id = 10;
    for (const auto& c : cases) {
        auto message = VMVoicemail::voicemailWithRecord(record(++id, c.sender, c.iso));
        EXPECT_EQ(controller->localizedTitleForMessage(message), c.title) << c.sender << "/" << c.iso;
        EXPECT_EQ(controller->localizedSubtitleForMessage(message), c.subtitle) << c.sender << "/" << c.iso;
    }
    EXPECT_NE(formatted, "6505550142") << "the number is shown in its national form";
    EXPECT_FALSE(controller->contactCache().find("")) << "an empty sender is never cached";
}

TEST_F(XNVoicemailControllerTest, CachesFollowTheInvalidationTable) {
    seedAnn();
    auto controller = makeController();
    auto first = VMVoicemail::voicemailWithRecord(record(1, "6505550100"));
    auto second = VMVoicemail::voicemailWithRecord(record(2, "6505550100"));
    auto stranger = VMVoicemail::voicemailWithRecord(record(3, "6505550111"));
    size_t before = PCContactStoreTesting::fetchJournal().size();
    controller->loadLocalizedTitlesForMessages({first, second, stranger, stranger});
    EXPECT_EQ(PCContactStoreTesting::fetchJournal().size(), before + 2) << "one fetch per number, a miss included";
    EXPECT_FALSE(log().contains("PCContactStore fetch failed")) << "no record (code 200) is not an error";
    runUntilIdle();
    changes_ = 0;

    auto keyOf = [](const VMVoicemailRef& m) { return std::to_string(m->identifier()); };
    struct Event {
        const char* name;
        std::function<void()> post;
        bool contacts, titles, subtitles;
    };
    auto& center = KQNotificationCenter::defaultCenter();
    const Event events[] = {
        {"locale", [&] { center.postNotificationName(KQCurrentLocaleDidChangeNotification); }, true, false, true},
        {"metadata", [&] { center.postNotificationName(WXMetadataCacheDidFinishUpdatingNotification); }, true, false, false},
        {"providers",
         [&] {
             auto providers = WXCallProviderManager::init();
             controller->setCallProviderManager(providers);
             runUntilIdle();
             WXTelephonyTesting::setProviders(providers->providers());
         },
         true, false, false},
        {"contacts", [&] { center.postNotificationName(PCContactStoreDidChangeNotification); }, false, false, false},
    };
    for (const auto& event : events) {
        controller->loadLocalizedTitlesForMessages({first});
        int announced = changes_;
        event.post();
        runUntilIdle();
        EXPECT_EQ(changes_, announced + 1) << event.name;
        controller->serialDispatchQueue()->sync([&] {
            EXPECT_EQ(controller->contactCache().find("6505550100").has_value(), event.contacts) << event.name;
            EXPECT_EQ(controller->localizedTitleCache().find(keyOf(first)).has_value(), event.titles) << event.name;
            EXPECT_EQ(controller->localizedSubtitleCache().find(keyOf(first)).has_value(), event.subtitles) << event.name;
        });
    }
    size_t afterChange = PCContactStoreTesting::fetchJournal().size();
    controller->localizedTitleForMessage(second);
    EXPECT_EQ(PCContactStoreTesting::fetchJournal().size(), afterChange + 1) << "searched again after contacts changed";

    PCContactStoreTesting::failNextFetch(KQError::errorWithDomain(PCContactStoreErrorDomain, 1));
    center.postNotificationName(PCContactStoreDidChangeNotification);
    runUntilIdle();
    controller->localizedTitleForMessage(first);
    EXPECT_TRUE(log().contains("PCContactStore fetch failed with the following error"));
}

TEST_F(XNVoicemailControllerTest, OperationsReachTheManagerInCallOrderAndTestsRunOnTheCaller) {
    for (uint64_t id : {1, 2, 3}) server->addVoicemail(record(id, "6505550100", "us", id == 3 ? kVMFlagTrashed : 0));
    runUntilIdle();
    auto controller = makeController();
    auto all = *controller->messages();
    ASSERT_EQ(all.size(), 3u);

    auto caller = std::this_thread::get_id();
    int asked = 0;
    auto trashed = controller->messagesPassingTest([&](const VMVoicemailRef& m) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        ++asked;
        return m->isTrashed();
    });
    EXPECT_EQ(asked, 3);
    ASSERT_EQ(trashed.size(), 1u);
    EXPECT_EQ(trashed[0]->identifier(), 3u);
    EXPECT_EQ(controller->messagesPassingTest([](const VMVoicemailRef&) { return true; }), all);
    EXPECT_EQ(controller->messageForIdentifier(2)->identifier(), 2u);
    EXPECT_FALSE(controller->messageForIdentifier(99));

    controller->trashMessages({all[0]});
    controller->moveMessagesToInbox({trashed[0]});
    controller->markMessagesAsRead({all[1]});
    controller->deleteMessages({all[1]});
    runUntilIdle();
    auto journal = server->journal();
    ASSERT_EQ(journal.size(), 4u);
    EXPECT_EQ(journal[0].rfind("flag 1 ", 0), 0u) << journal[0];
    EXPECT_EQ(journal[1].rfind("flag 3 ", 0), 0u) << journal[1];
    EXPECT_EQ(journal[2].rfind("flag 2 ", 0), 0u) << journal[2];
    EXPECT_NE(journal[3].find("2"), std::string::npos) << journal[3];

    int asks = 0;
    KQNotificationCenter::defaultCenter().addObserverForName(
        VMVoicemailSubscriptionStateStatusChangedNotification, nullptr, nullptr, [&](const KQNotification&) { ++asks; });
    KQNotificationCenter::defaultCenter().postNotificationName(UXApplicationWillEnterForegroundNotification);
    runUntilIdle();
    EXPECT_EQ(asks, 1) << "the manager was asked to send its state";
}

}  // namespace
