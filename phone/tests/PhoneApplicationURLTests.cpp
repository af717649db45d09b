/*
 * Sends links, quick actions, voicemail requests and continued activities to the phone application
 * and checks where each one ends: a dial request, a call on the fake tab bar, a new call, or a
 * refusal. The outcome often depends on enhanced voicemail, which _setLaunchedToTest(true) turns
 * on, so several tests give the same input with it off and on. Results are read from the opened
 * URLs, the log and tabBar_->calls. These build up during a test, so the numbers expected are
 * running totals.
 */
#include "phone/shared/PHApplicationServices.h"
#include "phone/tests/PhoneAppTestSupport.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/device/RadioSettings.h"
#include "platform/device/WXCallCapabilities.h"
#include "platform/stores/telephony/WXCallCenter.h"
#include "platform/stores/telephony/WXTelephonyTesting.h"
#include "platform/stores/telephony/WXTelephonyUtilities.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXApplicationTesting.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXLayer.h"

namespace {

// A data source with a fixed row count for whatever section is asked, enough to give a table no
// rows or a few.
class Rows : public UXTableViewDataSource {
public:
    explicit Rows(int64_t count) : count_(count) {}
    int64_t tableViewNumberOfRowsInSection(UXTableView&, int64_t) override { return count_; }
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView&, UXIndexPath) override {
        return UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "row");
    }

private:
    int64_t count_;
};

class PhoneApplicationURLTests : public PhoneAppTest {
protected:
    // Returns an optional so that a missing answer equals neither true nor false and fails either
    // comparison. The title is filler; the type selects the action.
    std::optional<bool> quickAction(const std::string& type) {
        auto item = UXApplicationShortcutItem::initWithTypeLocalizedTitle(type, "t");
        return app_->_performShortcutItem(*item);
    }
    static size_t voicemailDials() {
        size_t n = 0;
        // rfind with position 0 can match only at the start, so the scheme must open the URL. The
        // second condition keeps dial requests of other types out of the count.
        for (const auto& url : UXApplicationTesting::openedURLs())
            if (url.rfind(std::string(WXDialRequestURLScheme) + ":", 0) == 0 && url.find("dialType=2") != std::string::npos) ++n;
        return n;
    }
};

TEST_F(PhoneApplicationURLTests, AVoicemailLinkWithoutVisualVoicemailDialsTheVoicemailNumber) {
    launch();
    // The spellings differ in case and in what follows the scheme, and each must lead to the same
    // dial request.
    for (const char* link : {"vmshow:", "VMSHOW:42", "VmShow://1?number=5551234"}) {
        EXPECT_TRUE(app_->_openURL(*KQURL::URLWithString(link)));
        runUntilIdle();
    }
    EXPECT_EQ(voicemailDials(), 3u);
    // Nothing of the link reaches the request.
    for (const auto& url : UXApplicationTesting::openedURLs()) EXPECT_EQ(url.find("5551234"), std::string::npos) << url;
    // Without enhanced voicemail the links must not reach the tab bar at all, which would record
    // them as "url ...".
    EXPECT_TRUE(std::none_of(tabBar_->calls.begin(), tabBar_->calls.end(),
                             [](const std::string& c) { return c.rfind("url", 0) == 0; }));
    EXPECT_EQ(logged("applicationOpenURL <private>"), 3u) << "links carry numbers";

    app_->_setLaunchedToTest(true);
    // Half transparent beforehand, so the value of 1 checked below can only come from handling the
    // links.
    app_->rootViewController()->view()->setAlpha(0.5);
    app_->_openURL(*KQURL::URLWithString("VMSHOW:42"));
    app_->_openURL(*KQURL::URLWithString("callwright-recents:"));
    runUntilIdle();
    // Unchanged from before: with enhanced voicemail the same link goes to the tab bar and no
    // number is dialled.
    EXPECT_EQ(voicemailDials(), 3u);
    EXPECT_EQ(app_->rootViewController()->view()->alpha(), 1);
    // Compares just the last two records, because launch has already left earlier ones.
    EXPECT_EQ(std::vector<std::string>(tabBar_->calls.end() - 2, tabBar_->calls.end()),
              (std::vector<std::string>{"url VMSHOW:42", "url callwright-recents:"}));
}

// Goes through two refusals, airplane mode and no provider, with one successful dial between them.
TEST_F(PhoneApplicationURLTests, VoicemailDiallingRefusalsLogAndAnswerNo) {
    launch();
    RadioSettings::init()->setAirplaneMode(true);
    EXPECT_FALSE(app_->dialVoicemail());
    EXPECT_EQ(logged("Aborting voicemail call, the device is in airplane mode"), 1u);
    EXPECT_EQ(logged("[WARN] Aborting telephony call"), 1u);
    auto alert = kq::as<UXAlertController>(app_->rootViewController()->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), std::optional<std::string>("Cannot Make Call"));
    // The alert is dismissed without animation and the queue is run, so it is out of the way for
    // the attempts that follow.
    app_->rootViewController()->dismissViewControllerAnimatedCompletion(false, {});
    runUntilIdle();

    // Calls over Wi-Fi while the network is there.
    WXCallCapabilitiesTesting::setCanAttemptCallsWithoutCellularConnection(true, false);
    // Airplane mode is still on here. The call goes through because calls without a cellular
    // connection are now possible.
    EXPECT_TRUE(app_->dialVoicemail());
    // Switched off so that the next refusal can only come from the empty list of providers.
    RadioSettings::init()->setAirplaneMode(false);

    WXTelephonyTesting::setProviders({});
    EXPECT_FALSE(app_->dialVoicemail());
    EXPECT_EQ(logged("Could not initiate a voicemail call due to an invalid dial request"), 1u);
    runUntilIdle();
    // Of the three attempts, only the one over Wi-Fi became a dial request.
    EXPECT_EQ(voicemailDials(), 1u);
}

TEST_F(PhoneApplicationURLTests, QuickActionsSwitchTabsThroughTheTabBar) {
    launch();
    // Gives the current tab a presented controller, so the first quick action has something to
    // dismiss.
    tabBar_->selected = UXViewController::init();
    auto presented = UXViewController::init();
    tabBar_->selected->presentViewControllerAnimatedCompletion(presented, false, {});
    runUntilIdle();
    // Transactions are counted for the process, so the check at the end uses the difference from
    // this value.
    int committed = UXTransaction::committedCount();
    EXPECT_EQ(quickAction(PHShortcutItemTypeCreateContact), true);
    EXPECT_FALSE(tabBar_->selected->presentedViewController()) << "what the tab showed is dismissed first";
    EXPECT_EQ(quickAction(PHShortcutItemTypeSearchContacts), true);
    EXPECT_EQ(quickAction(PHShortcutItemTypeVoicemail), false) << "no visual voicemail";
    EXPECT_EQ(logged("Voicemail shortcut was selected, but enhanced voicemail is unavailable"), 1u);
    // An unknown type is answered with no and leaves no record on the tab bar.
    EXPECT_EQ(quickAction("com.orvane.callwright.unknown"), false);
    app_->_setLaunchedToTest(true);
    EXPECT_EQ(quickAction(PHShortcutItemTypeVoicemail), true);
    // Creating and searching contacts both go to tab 3, and voicemail goes to tab 5. The two
    // refused actions appear nowhere in the list.
    EXPECT_EQ(tabBar_->calls, (std::vector<std::string>{"reset", "tab 3", "add contact none", "tab 3", "pop", "search", "tab 5"}));
    // Three commits, matching the three accepted actions.
    EXPECT_EQ(UXTransaction::committedCount() - committed, 3);
}

TEST_F(PhoneApplicationURLTests, TheRecentsQuickActionScrollsOnlyAListWithRows) {
    launch();
    // An empty list has no row 0 to scroll to, so the action must switch the tab, answer yes and
    // leave the table alone. With three rows it scrolls to the first.
    for (int64_t rows : {0, 3}) {
        auto source = std::make_shared<Rows>(rows);
        tabBar_->table = UXTableView::initWithFrameStyle({0, 0, 375, 600}, UXTableViewStyle::Plain);
        tabBar_->table->setDataSource(source);
        tabBar_->table->reloadData();
        EXPECT_EQ(quickAction(PHShortcutItemTypeRecents), true);
        EXPECT_EQ(tabBar_->tab, 2);
        auto scrolled = tabBar_->table->lastScrolledRow();
        EXPECT_EQ(scrolled.has_value(), rows > 0) << rows;
        if (scrolled) {
            EXPECT_EQ(scrolled->first, (UXIndexPath{0, 0}));
            EXPECT_EQ(scrolled->second, 1) << "at the top";
        }
    }
}

TEST_F(PhoneApplicationURLTests, TheVoicemailShortcutIsAddedAndRemovedOnce) {
    // Set before launch(), since the launch already refreshes the shortcuts, as the "unchanged"
    // message shows.
    KQDeviceTesting::setAnswer(UXDeviceAnswerPressureSensitiveScreen, KQValue(true));
    launch();
    EXPECT_EQ(logged("Voicemail application shortcut unchanged"), 1u);
    EXPECT_TRUE(app_->shortcutItems().empty());
    app_->_setLaunchedToTest(true);
    // Called twice on purpose: the second refresh must find the shortcut present, leaving one item
    // and one log line.
    app_->refreshDynamicApplicationShortcuts();
    app_->refreshDynamicApplicationShortcuts();
    runUntilIdle();
    ASSERT_EQ(app_->shortcutItems().size(), 1u);
    const auto& item = *app_->shortcutItems()[0];
    EXPECT_EQ(item.type(), PHShortcutItemTypeVoicemail);
    EXPECT_EQ(item.icon()->templateImageName(), "VoicemailShortcutIcon");
    // Loads the icon by the name the shortcut carries, from the phone application's own resources,
    // so a renamed or missing image fails here.
    auto icon = UXImage::imageNamedInBundleScale(item.icon()->templateImageName(),
                                                 KQBundle::bundleWithPath(KQ_TEST_CALLWRIGHT_RESOURCES), 2);
    ASSERT_TRUE(icon);
    EXPECT_FALSE(icon->isPlaceholder()) << "the phone app ships the icon it names";
    EXPECT_FALSE(item.localizedSubtitle());
    EXPECT_EQ(logged("Adding voicemail application shortcut"), 1u);
    app_->_setLaunchedToTest(false);
    // The removal is set off by the subscription notification and not by a direct call, which
    // shows that the application listens for it.
    KQNotificationCenter::defaultCenter().postNotificationName(VMVoicemailSubscriptionStateStatusChangedNotification);
    runUntilIdle();
    EXPECT_TRUE(app_->shortcutItems().empty());
    EXPECT_EQ(logged("Removing voicemail application shortcut"), 1u);
}

TEST_F(PhoneApplicationURLTests, ACallHistoryActivityAnswersYesOnlyWhenACallResults) {
    launch();
    // Takes the dictionary by value, so info can be reused and later stripped of a key without
    // affecting activities already made.
    auto history = [](KQDictionary info) { return UXUserActivity(WXCallPhoneAppHistoryActivityType, std::move(info)); };
    KQDictionary info{{KQValue(WXCallUserActivityProviderIdentifierKey), KQValue(kQYServiceProviderTelephony)},
                      {KQValue(WXCallUserActivityDestinationIDKey), KQValue("+15551234567")}};
    EXPECT_TRUE(app_->_continueUserActivity(history(info)));
    ASSERT_EQ(WXCallCenter::sharedInstance()->currentCalls().size(), 1u);
    // The next activity has the same contents as the accepted one, so the changed answer comes
    // from the refused dial and not from the input.
    WXTelephonyTesting::refuseNextDial();
    EXPECT_FALSE(app_->_continueUserActivity(history(info)));
    info.remove(KQValue(WXCallUserActivityProviderIdentifierKey));
    EXPECT_FALSE(app_->_continueUserActivity(history(info)));
    EXPECT_EQ(logged("User activity is missing the required key WXCallUserActivityProviderIdentifierKey."), 1u);
    // An activity with no information at all is refused as well and starts no call.
    EXPECT_FALSE(app_->_continueUserActivity(history({})));
    // Four activities so far, one accepted and three refused: the message is logged whatever the
    // outcome, with the type hidden.
    EXPECT_EQ(logged("Activity continuity - Will continue with type = <private>"), 4u);

    // Any other type is the tab bar's.
    tabBar_->continues = true;
    // The answer is the one the tab bar gives, set to yes just above.
    EXPECT_TRUE(app_->_continueUserActivity(UXUserActivity("com.orvane.callwright.card", {})));
    EXPECT_EQ(tabBar_->calls.back(), "continue com.orvane.callwright.card");
}

}  // namespace
