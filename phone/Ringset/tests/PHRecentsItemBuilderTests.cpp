/*
 * Checks how a recent call becomes the item shown in the list: title, subtitle, count, glyph, date
 * and line name. The fixture wires a controller to a provider manager and a contact store and
 * prepares a metadata cache. A test seeds contacts, metadata, providers or lines, drains the
 * queues and then asks the controller for the item of a call. Seeding has to come before the item
 * is requested, because a built item is cached until something invalidates it.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "phone/Ringset/Recents/PHRecentsController.h"
#include "phone/Ringset/tests/RecentCallFixture.h"
#include "phone/shared/UXImage+CallwrightAdditions.h"
#include "phone/shared/tests/PhoneTestBundle.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/dispatch/KQDispatchTesting.h"
#include "platform/plist/KQPlist.h"
#include "platform/stores/contacts/PCContactStoreTesting.h"
#include "platform/stores/telephony/WXTelephonyTesting.h"
#include "platform/stores/telephony/WXTelephonyUtilities.h"

namespace {

// Holds the controller with its collaborators, plus helpers that write string tables and seed
// metadata and contacts.
class PHRecentsItemBuilderTest : public PhoneTest {
protected:
    void SetUp() override {
        PhoneTest::SetUp();
        installCallwrightStringTables(root() + "/Applications/Callwright.app");
        controller_ = XNRecentsController::init();
        manager_ = WXCallProviderManager::init();
        controller_->setCallProviderManager(manager_);
        controller_->setContactStore(PCContactStore::init());
        // Created here but not given to the controller. That happens in setMetadata, so tests that
        // skip the helper build their items without a metadata cache.
        cache_ = WXMetadataCache::initWithDataProviders(
            {WXMapsMetadataCacheDataProvider::init(), WXCallDirectoryMetadataCacheDataProvider::init(),
             WXSuggestionsMetadataCacheDataProvider::init(), WXGeoLocationMetadataCacheDataProvider::init()});
        runUntilIdle();
    }
    // The telephony service's table of shared texts.
    void writeTelephonyTable(const std::vector<std::pair<std::string, std::string>>& entries) {
        KQDictionary table;
        for (const auto& [key, text] : entries) table.set(key, KQValue(text));
        std::string folder = root() + WXTelephonyServiceBundlePath + "/Base.lang";
        std::filesystem::create_directories(folder);
        // A fatal assertion in a helper leaves only the helper, so the test goes on after a failed
        // write and its title checks then fail as well.
        ASSERT_TRUE(KQPlist::write(KQValue(table), folder + "/" + WXTelephonyServiceStringTable + ".strings", KQPlistFormat::XML));
    }
    // Metadata answered for the callers, then the cache set on the model.
    void setMetadata(const std::vector<std::tuple<std::string, std::string, std::string>>& answers) {
        // Each answer names the caller, the data provider that knows it and the text. The order of
        // the steps matters: answers are stored, the cache is asked for them, the clock moves on
        // so that the batch runs, and the controller gets the cache when it is already filled.
        for (const auto& [caller, provider, value] : answers) WXTelephonyTesting::setMetadata(caller, provider, value);
        std::vector<WXMetadataDestinationIDRef> ids;
        for (const auto& answer : answers)
            ids.push_back(WXMetadataDestinationID::destinationIDWithDestinationIDCountryCode(std::get<0>(answer), "us"));
        // The identifiers carry the country code us, the same one makeRecentCall gives its calls.
        cache_->updateCacheWithDestinationIDs(ids);
        KQDispatchTesting::advance(1);
        controller_->setMetadataCache(cache_);
        runUntilIdle();
    }
    // An empty label stands for a contact entry without one, which the subtitle test uses to get
    // past the contact step.
    static PCMutableContactRef person(const std::string& given, const std::string& number, std::string label = "mobile") {
        auto contact = PCMutableContact::init();
        contact->setGivenName(given);
        contact->setPhoneNumbers({PCLabeledValue<PCPhoneNumber>::labeledValueWithLabelValue(std::move(label), {number})});
        return contact;
    }
    PHRecentsControllerRef controller_;
    WXCallProviderManagerRef manager_;
    WXMetadataCacheRef cache_;
};

// The title is the first of these that applies: contact name, business name from the metadata,
// network name, caller id for display, and a fixed text. The rows take the sources away one after
// the other.
TEST_F(PHRecentsItemBuilderTest, TitleChain) {
    PCContactStoreTesting::seedContacts({person("Ann", "5550000001")});
    setMetadata({{"5550000002", "WXMapsMetadataCacheDataProvider", "Corner Bakery"},
                 {"b@c.org", "WXMapsMetadataCacheDataProvider", "Not For Mail"}});
    struct Case {
        const char* caller;
        WXHandleType type;
        bool blocked;
        std::optional<std::string> network;
        const char* display;
        const char* title;
    };
    // 5550000002 is titled Corner Bakery as long as the number is shown. With the caller id
    // blocked the business name is skipped and the title falls to Network. With no caller, network
    // name or display text left, the blocked flag chooses between No Caller ID and Unknown Caller.
    const Case cases[] = {
        {"5550000001", WXHandleType::PhoneNumber, false, "Network", "555", "Ann"},
        {"5550000002", WXHandleType::PhoneNumber, false, "Network", "555", "Corner Bakery"},
        // A withheld number, or one that is not a phone number, does not take the business name.
        {"5550000002", WXHandleType::PhoneNumber, true, "Network", "555", "Network"},
        {"b@c.org", WXHandleType::EmailAddress, false, std::nullopt, "b@c.org", "b@c.org"},
        {"5550000003", WXHandleType::PhoneNumber, false, std::nullopt, "(555) 000-0003", "(555) 000-0003"},
        {"", WXHandleType::PhoneNumber, true, std::nullopt, "", "No Caller ID"},
        {"", WXHandleType::PhoneNumber, false, std::nullopt, "", "Unknown Caller"},
    };
    // Numbers the calls so that each row has its own id, since two rows share the caller
    // 5550000002 and built items are cached.
    int n = 0;
    for (const auto& c : cases) {
        auto call = makeRecentCall(std::to_string(n++), c.caller, c.type);
        call->setCallerIdIsBlocked(c.blocked);
        call->setCallerNetworkName(c.network);
        call->setCallerIdForDisplay(c.display);
        auto item = controller_->itemForRecentCall(call);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->localizedTitle(), c.title) << c.caller << " blocked=" << c.blocked;
    }
}

// The format key depends on the number of names: two, three, or three names and a count of the
// others. A table entry may ask for more values than there are, and then the title has to fall
// back instead of reading past the names.
TEST_F(PHRecentsItemBuilderTest, GroupTitlesComeFromTheTelephonyTableAndNeverReadPastTheirNames) {
    writeTelephonyTable({{"%@_AND_%@", "%@ & %@"},
                         {"%@_%@_AND_%@", "%@ %@ %@ %@"},  // one specifier too many
                         {"%@_%@_%@_AND_%@_OTHER", "%@, %@, %@ + %@"}});
    PCContactStoreTesting::seedContacts({person("Ann", "5550000001")});
    auto group = [&](const std::string& id, std::set<QYHandle> handles) {
        // An empty caller id leaves the participants unset in makeRecentCall; the handles of the
        // group are set right after.
        auto call = makeRecentCall(id, "");
        call->setRemoteParticipantHandles(std::move(handles));
        call->setCallerNetworkName("Fallback");
        return controller_->itemForRecentCall(call)->localizedTitle();
    };
    // Dereferences the result directly, so it may be used only with numbers that can be formatted,
    // as the ones below are.
    auto formatted = [](const char* number) { return *WXFormattedPhoneNumber(number, "us"); };
    // The handles are in a std::set, so the names follow the order of the handles and not the
    // order in which they are written here. Ann comes from the contacts; the address without a
    // contact stands for itself.
    EXPECT_EQ(group("two", {{WXHandleType::PhoneNumber, "5550000001"}, {WXHandleType::EmailAddress, "b@c.org"}}),
              "Ann & b@c.org");
    // Five participants give three names and a remainder of 5 - 3 = 2, which fills the last
    // specifier.
    EXPECT_EQ(group("five", {{WXHandleType::PhoneNumber, "5550000011"},
                             {WXHandleType::PhoneNumber, "5550000012"},
                             {WXHandleType::PhoneNumber, "5550000013"},
                             {WXHandleType::PhoneNumber, "5550000014"},
                             {WXHandleType::PhoneNumber, "5550000015"}}),
              formatted("5550000011") + ", " + formatted("5550000012") + ", " + formatted("5550000013") + " + 2");
    // Three names meet the entry with four specifiers, so the format gives no text and the title
    // moves on to the network name.
    EXPECT_EQ(group("three", {{WXHandleType::PhoneNumber, "5550000011"},
                              {WXHandleType::PhoneNumber, "5550000012"},
                              {WXHandleType::PhoneNumber, "5550000013"}}),
              "Fallback")
        << "a format that wants more names than there are gives no text";
}

// For telephony calls the subtitle is the label of the contact entry, then metadata, then Unknown.
// For the other providers it is the provider's name with the kind of media.
TEST_F(PHRecentsItemBuilderTest, SubtitleByProvider) {
    auto chat = WXCallProvider::initWithIdentifier("com.example.chat");
    chat->setLocalizedName("Chat");
    // setProviders takes the whole list, so the new provider is added to a copy of the existing
    // ones to keep telephony among them.
    auto providers = manager_->providers();
    providers.push_back(chat);
    WXTelephonyTesting::setProviders(providers);
    PCContactStoreTesting::seedContacts({person("Ann", "5550000001", "work"), person("Bo", "5550000009", "")});
    setMetadata({{"5550000002", "WXCallDirectoryMetadataCacheDataProvider", "Spam Risk"},
                 {"5550000003", "WXGeoLocationMetadataCacheDataProvider", "Springfield"},
                 {"5550000009", "WXSuggestionsMetadataCacheDataProvider", "Maybe Bo"}});
    runUntilIdle();
    struct Case {
        const char* caller;
        std::string provider;
        QYMediaType media;
        std::optional<std::string> subtitle;
    };
    // The caller 5550000001 has the label work, but it appears only in the telephony row; the same
    // caller with another provider shows the provider's name. Media type 3 is neither audio nor
    // video and gives no subtitle, and neither does a provider the manager does not know.
    const Case cases[] = {
        {"5550000001", kQYServiceProviderTelephony, QYMediaType::Audio, "work"},
        {"5550000002", kQYServiceProviderTelephony, QYMediaType::Audio, "Spam Risk"},
        {"5550000003", kQYServiceProviderTelephony, QYMediaType::Audio, "Springfield"},
        // A contact entry without a label gives way to the metadata.
        {"5550000009", kQYServiceProviderTelephony, QYMediaType::Audio, "Maybe Bo"},
        {"5550000004", kQYServiceProviderTelephony, QYMediaType::Audio, "Unknown"},
        {"5550000001", kQYServiceProviderOcutel, QYMediaType::Video, "Ocutel Video"},
        {"5550000001", kQYServiceProviderOcutel, QYMediaType::Audio, "Ocutel Audio"},
        {"5550000001", "com.example.chat", QYMediaType::Audio, "Chat Audio"},
        {"5550000001", "com.example.chat", QYMediaType::Video, "Chat Video"},
        {"5550000001", "com.example.chat", static_cast<QYMediaType>(3), std::nullopt},
        {"5550000001", "com.example.none", QYMediaType::Audio, std::nullopt},
    };
    int n = 0;
    for (const auto& c : cases) {
        auto call = makeRecentCall(std::to_string(n++), c.caller);
        call->setServiceProvider(c.provider);
        call->setMediaType(c.media);
        EXPECT_EQ(controller_->itemForRecentCall(call)->localizedSubtitle(), c.subtitle) << c.caller << " " << c.provider;
    }
}

TEST_F(PHRecentsItemBuilderTest, CountGlyphDateLineAndCache) {
    auto call = makeRecentCall("a", "5550000001");
    // Twelve empty dictionaries are enough, because the count comes from the number of occurrences
    // and not from their contents.
    call->setCallOccurrences(std::vector<KQDictionary>(12));
    call->setCallStatus(kQYCallStatusCancelled);
    KQUUID line = KQUUID::UUID();
    // Both line identifiers are equal, so the call itself would allow a line name. Its absence
    // below is therefore due to the phone.
    call->setLocalParticipantUUID(line);
    call->setOutgoingLocalParticipantUUID(line);
    auto item = controller_->itemForRecentCall(call);
    EXPECT_EQ(item->localizedCount(), "(12)");
    EXPECT_EQ(item->image(), UXImageRingset::recentsOutgoingAudioCallGlyphImage());
    EXPECT_EQ(item->date(), KQDate(1000));
    EXPECT_FALSE(item->localizedSenderIdentityTitle()) << "not a dual-SIM phone";
    EXPECT_EQ(item->className(), "PHRecentsItem");
    // Compares references: the second request has to return the very same item.
    EXPECT_EQ(controller_->itemForRecentCall(call), item) << "built once until invalidated";
    // This call has no list of occurrences set, so it gets no count text.
    EXPECT_FALSE(controller_->itemForRecentCall(makeRecentCall("b", "5550000001"))->localizedCount());
}

// A line name needs three things at once: a dual-SIM phone, more than one line, and a call whose
// two line identifiers agree. The checks remove the second and the third in turn.
TEST_F(PHRecentsItemBuilderTest, TheLineNameOnlyOnDualSIMWithMoreThanOneLine) {
    // Set before the first item is requested, because this answer decides whether the phone counts
    // as dual-SIM.
    KQDeviceTesting::setAnswer("HWModelStr", KQValue(std::string("dyadix-1-prod")));
    auto first = WXSenderIdentity::initWithUUIDAccountUUID(KQUUID::UUID(), KQUUID::UUID());
    first->setLocalizedShortName("P");
    auto second = WXSenderIdentity::initWithUUIDAccountUUID(KQUUID::UUID(), KQUUID::UUID());
    second->setLocalizedShortName("B");
    // Takes a new id for each call, so that an item cached for an earlier step is not returned for
    // a later one.
    auto item = [&](const std::string& id, std::optional<KQUUID> local, std::optional<KQUUID> outgoing) {
        auto call = makeRecentCall(id, "5550000001");
        call->setLocalParticipantUUID(local);
        call->setOutgoingLocalParticipantUUID(outgoing);
        return controller_->itemForRecentCall(call)->localizedSenderIdentityTitle();
    };
    WXTelephonyTesting::setSenderIdentities({first});
    runUntilIdle();
    // The call already names the second line, but just one identity is registered, so there is
    // nothing to tell apart and no title.
    EXPECT_FALSE(item("one", second->accountUUID(), second->accountUUID())) << "one line in use";
    WXTelephonyTesting::setSenderIdentities({first, second});
    runUntilIdle();
    // The line is found by its account identifier, and its short name B becomes the title.
    EXPECT_EQ(item("two", second->accountUUID(), second->accountUUID()), "B");
    EXPECT_FALSE(item("badge", second->accountUUID(), first->accountUUID())) << "the lines of the call differ";
}

// The failed assertion is written to the log and does not stop the build: an item still comes
// back, only without a subtitle. It must be logged once, although both title and subtitle are
// built.
TEST_F(PHRecentsItemBuilderTest, ACallWithoutServiceProviderHasNoProviderAndNoSubtitle) {
    auto call = makeRecentCall("a", "5550000001");
    call->setServiceProvider("");
    EXPECT_FALSE(controller_->itemForRecentCall(call)->localizedSubtitle());
    EXPECT_EQ(log().count("** WXAssertion failure: Service provider is nil for the specified recent call"), 1u);
}

}  // namespace
