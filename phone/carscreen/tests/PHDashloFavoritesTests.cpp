/*
 * Runs the favourites list screen in a window and checks what it displays and what happens when a
 * row is chosen. The fixture writes two string tables and registers three call providers before a
 * test builds the screen, because captions are put together from both. Entries then reach the list
 * either through its favourites controller or straight through reloadDataForFavoritesEntries.
 * Results are read back from the table, its cells, the recorded actions and the log, after queued
 * work has been drained where the step needs it.
 */
#include <gtest/gtest.h>

#include "phone/carscreen/PHDashloFavoritesViewController.h"
#include "phone/shared/PHApplicationServices.h"
#include "phone/shared/tests/PhoneTestBundle.h"
#include "platform/ui/UXTabBarController.h"
#include "platform/stores/contacts/PCContactStore.h"
#include "platform/stores/telephony/WXTelephonyTesting.h"
#include "platform/stores/telephony/WXTelephonyUtilities.h"

namespace {
// The number is used twice: as the property's value and, with "lv-" in front, as its identifier,
// which is what the log lines print. Two calls with the same arguments give separately built
// entries with equal content, and the reload test depends on that.
PCFavoritesEntryRef favorite(const std::string& name, const std::string& number, const char* type, const std::string& bundle,
                             std::optional<std::string> label = "mobile") {
    return PCFavoritesEntry::initWithNameProperty(name, {name, PCContactPhoneNumbersKey, "lv-" + number, number, label}, type, bundle);
}

class DashloFavoritesTest : public PhoneTest {
protected:
    void SetUp() override {
        PhoneTest::SetUp();
        // The two provider-name keys contain a literal %@, and so do their values. The provider's
        // localized name is put into the value, which is how "Talk" becomes "Talk Video" for a
        // video entry.
        writeFile("/Applications/Callwright.app/en.lang/Favorites.strings",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                  "<key>FAVORITES_ALERT_ACTION_TITLE_OCUTEL_VIDEO</key><string>Video</string>"
                  "<key>FAVORITES_ALERT_ACTION_TITLE_OCUTEL_AUDIO</key><string>Audio</string>"
                  "<key>FAVORITES_CALL_PROVIDER_NAME_%@_CALL_TYPE_VIDEO</key><string>%@ Video</string>"
                  "<key>FAVORITES_CALL_PROVIDER_NAME_%@_CALL_TYPE_AUDIO</key><string>%@ Audio</string></dict></plist>\n");
        writeFile("/Applications/Callwright.app/en.lang/PHDashlo.strings",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                  "<key>NO FAVORITES</key><string>No Favorites</string></dict></plist>\n");
        auto telephony = WXCallProvider::initWithIdentifier(kQYServiceProviderTelephony);
        auto ocutel = WXCallProvider::initWithIdentifier(kQYServiceProviderOcutel);
        // A favourite carries the bundle identifier, not the provider identifier: entries name
        // com.example.talk while the provider is registered as com.example.talk.provider. An entry
        // whose bundle matches no provider gets no caption.
        auto other = WXCallProvider::initWithIdentifier("com.example.talk.provider");
        other->setBundleIdentifier("com.example.talk");
        other->setLocalizedName("Talk");
        WXTelephonyTesting::setProviders({telephony, ocutel, other});
    }
    void TearDown() override {
        // Dropped before the base class tears down, so the screen does not outlive the environment
        // it was built in.
        window_ = nullptr;
        PhoneTest::TearDown();
    }
    // Callers start from a settled, empty list, since the drain lets work queued by the first
    // appearance finish. The fixture keeps the window, and a test takes the screen off again by
    // setting the window's root controller to null.
    std::shared_ptr<PHDashloFavoritesViewController> shown() {
        auto list = PHDashloFavoritesViewController::init();
        window_ = UXWindow::initWithFrame({0, 0, 800, 480});
        window_->setRootViewController(list);
        window_->makeKeyAndVisible();
        runUntilIdle();
        return list;
    }
    std::shared_ptr<UXWindow> window_;
};

TEST_F(DashloFavoritesTest, TheBannerShowsAtNoRowsAndTheFirstEntryHidesIt) {
    auto list = shown();
    EXPECT_EQ(list->mainTableView()->numberOfRowsInSection(0), 0);
    ASSERT_TRUE(list->noContentBannerView());
    EXPECT_EQ(list->noContentBannerView()->titleString(), std::optional<std::string>("No Favorites"));
    EXPECT_EQ(list->tabBarItem()->badgeValue(), std::nullopt);
    // This entry goes through the favourites controller, so the list hears of it by the change
    // path and needs the drain below before its row count is right.
    list->favoritesController()->addEntry(favorite("Ann", "5550001", PCActionTypeAudioCall, WXBundleIdentifierCallwrightApplication));
    runUntilIdle();
    EXPECT_EQ(list->mainTableView()->numberOfRowsInSection(0), 1);
    EXPECT_FALSE(list->noContentBannerView());
}

TEST_F(DashloFavoritesTest, EqualEntriesReloadNothingAndAChangeWhileHiddenWaitsForTheNextAppearance) {
    auto list = shown();
    auto& table = list->mainTableView();
    std::vector<PCFavoritesEntryRef> one{favorite("Ann", "5550001", PCActionTypeAudioCall, "")};
    list->reloadDataForFavoritesEntries(one);
    table->clearUpdates();
    // A newly built entry in a new vector still counts as unchanged, because entries are compared
    // by content and not by identity.
    list->reloadDataForFavoritesEntries({favorite("Ann", "5550001", PCActionTypeAudioCall, "")});
    EXPECT_TRUE(table->updates().empty());

    // Off screen, new entries replace the old ones at once but the table is left alone. The flag
    // remembers the missing reload, and the next appearance makes it with a single update.
    window_->setRootViewController(nullptr);
    list->reloadDataForFavoritesEntries({favorite("Bob", "5550002", PCActionTypeAudioCall, "")});
    EXPECT_EQ((*list->favoritesEntries())[0]->name(), "Bob") << "applied at once";
    EXPECT_TRUE(table->updates().empty());
    EXPECT_TRUE(list->tableViewReloadIsRequiredOnViewWillAppear());
    window_->setRootViewController(list);
    EXPECT_EQ(table->updates().size(), 1u);
}

TEST_F(DashloFavoritesTest, TheLabelSaysHowTheFavouriteCalls) {
    auto list = shown();
    // Row order matches the expected captions below. Row 0 is a plain phone favourite and shows
    // the contact's own label. Rows 1 and 2 have the default label "mobile", yet the call type
    // wins; rows 3 and 4 add the provider's name; row 5 has no known provider and leaves the text
    // unset, which is not the same as empty.
    list->reloadDataForFavoritesEntries({
        favorite("Ann", "5550001", PCActionTypeAudioCall, WXBundleIdentifierCallwrightApplication, "home"),
        favorite("Bob", "5550002", PCActionTypeVideoCall, WXBundleIdentifierOcutelApplication),
        favorite("Cat", "5550003", PCActionTypeAudioCall, WXBundleIdentifierOcutelApplication),
        favorite("Dan", "5550004", PCActionTypeVideoCall, "com.example.talk"),
        favorite("Eve", "5550005", PCActionTypeAudioCall, "com.example.talk"),
        favorite("Fay", "5550006", PCActionTypeAudioCall, "com.example.unknown"),
    });
    const std::vector<std::optional<std::string>> labels{"home", "Video", "Audio", "Talk Video", "Talk Audio", std::nullopt};
    for (size_t row = 0; row < labels.size(); ++row) {
        auto cell = kq::as<PHDashloFavoritesTableViewCell>(list->mainTableView()->cellForRowAtIndexPath({0, int64_t(row)}));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->phoneNumberTypeLabel()->text(), labels[row]) << row;
    }
}

TEST_F(DashloFavoritesTest, SelectingAlwaysPlacesAnAudioCallAndOtherActionsLogTheirLine) {
    auto list = shown();
    list->reloadDataForFavoritesEntries({
        favorite("Ann", "5550001", PCActionTypeAudioCall, WXBundleIdentifierCallwrightApplication),
        favorite("Bob", "5550002", PCActionTypeVideoCall, WXBundleIdentifierOcutelApplication),
        favorite("Cat", "5550003", PCActionTypeMessage, WXBundleIdentifierCallwrightApplication),
    });
    list->tableViewDidSelectRowAtIndexPath(*list->mainTableView(), {0, 0});
    list->programmaticallySelectRowAtIndexPath({0, 1});
    // Neither of these two selections dials, so the recorded actions stop at two. Row 9 lies past
    // the three entries and leaves the index path warning.
    list->programmaticallySelectRowAtIndexPath({0, 2});
    list->programmaticallySelectRowAtIndexPath({0, 9});
    runUntilIdle();
    EXPECT_EQ(PCFavoritesTesting::performedActions(), (std::vector<std::string>{"AudioCall 5550001", "AudioCall 5550002"}));
    auto audio = list->audioFavoritesEntryForFavoritesEntry((*list->favoritesEntries())[1]);
    // The audio entry keeps the bundle and the contact property of the video favourite, so the
    // call goes through the same provider to the same number.
    EXPECT_EQ(audio->bundleIdentifier(), WXBundleIdentifierOcutelApplication);
    EXPECT_EQ(audio->contactProperty(), (*list->favoritesEntries())[1]->contactProperty());
    EXPECT_EQ(log().count("Could not perform dial, the required audio favorite is nil."), 1u);
    EXPECT_EQ(log().count("[WARN] Could not retrieve a favorite at index path (<0, 9>)."), 1u);
    EXPECT_EQ(log().count("Retrieving an audio favorite for favorite (lv-5550002)."), 1u);
    // Log lines may name a favourite by its identifier, but the contact's name must not appear in
    // them.
    for (const auto& line : log().texts()) EXPECT_EQ(line.find("Bob"), std::string::npos) << line;
}
}  // namespace
