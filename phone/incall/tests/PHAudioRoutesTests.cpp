#include <gtest/gtest.h>

#include "phone/incall/PHAudioDeviceController.h"
#include "phone/incall/PHAudioRoutingAlertController.h"
#include "phone/incall/PHInCallWait.h"
#include "phone/incall/WXRoute+UI.h"
#include "phone/shared/PHDevice.h"
#include "phone/shared/PHPreferences.h"
#include "platform/kits/telephonyviews/KJAudioRouteGlyphs.h"
#include "platform/media/MDAudioSession.h"
#include "platform/media/MDSystemController.h"
#include "platform/stores/telephony/WXTelephonyTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

using Routes = std::vector<KQDictionary>;

KQDictionary route(const std::string& name, const std::string& uid, bool defaultType = true, bool picked = false) {
    return WXAudioSystemTesting::route(name, uid, defaultType, picked);
}

KQValue pickedAttribute() {
    return MDSystemController::sharedInstance()->attributeForKey(MDController_PickedRouteAttribute);
}

class AudioRoutesTest : public KQTestEnvironment {
protected:
    int routePosts = 0, pickPosts = 0;
    KQObserverToken routeToken, pickToken;
    std::shared_ptr<PHAudioDeviceController> controller;

    void SetUp() override {
        KQTestEnvironment::SetUp();
        auto& center = KQNotificationCenter::defaultCenter();
        routeToken = center.addObserverForName(PHAudioDeviceControllerAudioRoutesChangedNotification, nullptr, nullptr,
                                               [this](const KQNotification&) { ++routePosts; });
        pickToken = center.addObserverForName(PHAudioDeviceControllerPickedRouteChangedNotification, nullptr, nullptr,
                                              [this](const KQNotification&) { ++pickPosts; });
        controller = PHAudioDeviceController::sharedAudioDeviceController();
    }
    void TearDown() override {
        KQNotificationCenter::defaultCenter().removeObserver(routeToken);
        KQNotificationCenter::defaultCenter().removeObserver(pickToken);
        controller.reset();
        KQTestEnvironment::TearDown();
    }
    std::vector<std::string> routeNames() {
        std::vector<std::string> names;
        for (const auto& r : controller->routes()) names.push_back(r->name());
        return names;
    }
};

TEST_F(AudioRoutesTest, WirelessStreamingRoutesAreDroppedOnEveryRead) {
    WXAudioSystemTesting::setBestGuessRoutes({route("Receiver", "r"), route("Brellow", "b", false), route("Speaker", "s")});
    EXPECT_EQ(routeNames(), (std::vector<std::string>{"Receiver", "Speaker"}));
    EXPECT_TRUE(controller->speakerRouteAvailable());
    EXPECT_TRUE(controller->handsetRouteAvailable());
    EXPECT_EQ(log().count("PHAudioDeviceController: Filtering out Brellow audio route until better support is available within the app"),
              3u)
        << "one line per read";
}

TEST_F(AudioRoutesTest, RouteKindsByNameAndType) {
    struct Case {
        std::string name;
        bool defaultType, speaker, handset;
    } cases[] = {
        {"Receiver", false, false, true},
        {"Speaker", true, true, false},
        {"Car", true, false, true},  // a default-type route not named "Speaker"
        {"Headphones", false, false, false},
    };
    for (const auto& c : cases) {
        WXAudioSystemTesting::setBestGuessRoutes({route(c.name, "u", c.defaultType)});
        EXPECT_EQ(controller->speakerRouteAvailable(), c.speaker) << c.name;
        EXPECT_EQ(controller->handsetRouteAvailable(), c.handset) << c.name;
    }
}

TEST_F(AudioRoutesTest, RoutesFollowTheVoicemailCategoryThenTTYThenTheCallsCategory) {
    WXAudioSystemTesting::setBestGuessRoutes({route("Receiver", "guess")});
    WXAudioSystemTesting::setRoutesForCategoryMode("Voicemail", std::nullopt, {route("Speaker", "vm")});
    WXAudioSystemTesting::setRoutesForCategoryMode("PhoneCall", std::string("Video"), {route("Car", "call")});
    EXPECT_EQ(routeNames(), (std::vector<std::string>{"Receiver"})) << "no call: the best guess";

    auto call = WXTelephonyTesting::addCall("+15550100", true, false, WXCallStatus::Active);
    WXTelephonyTesting::changeFacts(call, [](WXCall::Facts& f) {
        f.audioCategory = "PhoneCall";
        f.audioMode = "Video";
    });
    EXPECT_EQ(routeNames(), (std::vector<std::string>{"Car"}));
    WXAudioSystemTesting::setTTY(true, {route("TTY", "tty")});
    EXPECT_EQ(routeNames(), (std::vector<std::string>{"TTY"}));
    ASSERT_TRUE(MDAudioSession::sharedInstance()->setCategory(MDAudioSessionCategoryVoicemail));
    EXPECT_EQ(routeNames(), (std::vector<std::string>{"Speaker"}));
}

TEST_F(AudioRoutesTest, ASilentAudioSystemCostsTheBoundAndGivesNoRoutes) {
    PHPreferencesSetValueInDomain(PHInCallPlatformAnswerTimeoutKey, KQValue(0.5), std::string(PHPhoneAppPreferencesDomain));
    WXAudioSystemTesting::setRoutesForCategoryMode("Voicemail", std::nullopt, {route("Speaker", "vm")});
    ASSERT_TRUE(MDAudioSession::sharedInstance()->setCategory(MDAudioSessionCategoryVoicemail));
    WXAudioSystemTesting::setSilent(true);
    EXPECT_TRUE(controller->routes().empty());
    EXPECT_TRUE(log().contains("PHAudioDeviceController: No pickable routes for category Voicemail within 0.5 s"));
    WXAudioSystemTesting::setSilent(false);
    EXPECT_EQ(routeNames(), (std::vector<std::string>{"Speaker"}));
}

TEST_F(AudioRoutesTest, PickingByKindAndIdentifier) {
    WXAudioSystemTesting::setBestGuessRoutes({route("Receiver", "r"), route("Speaker", "s1"), route("Speaker", "s2")});
    controller->pickRouteWithUID(std::string(WXCallSourceIdentifierSpeakerRoute));
    EXPECT_EQ(pickedAttribute().dictionaryValue().get(MDController_RouteDescriptionKey_RouteUID).stringValue(), "s1")
        << "the speaker source identifier falls back to the first speaker";
    EXPECT_TRUE(controller->speakerRouteIsPicked());

    controller->pickHandsetRoute();
    EXPECT_TRUE(controller->receiverRouteIsPicked());
    controller->pickRouteWithUID(std::string("s2"));
    EXPECT_EQ(controller->pickedRoute()->get(MDController_RouteDescriptionKey_RouteUID).stringValue(), "s2");
    EXPECT_EQ(pickPosts, 3);

    controller->pickRouteWithUID(std::string("nothing"));
    controller->pickRouteWithUID(std::nullopt);
    EXPECT_EQ(pickPosts, 3) << "no match and no identifier pick nothing";
}

TEST_F(AudioRoutesTest, ClearingForgetsThePickSoRestorePicksNothing) {
    WXAudioSystemTesting::setBestGuessRoutes({route("Speaker", "s")});
    controller->pickSpeakerRoute();
    controller->restorePickedRoute();
    EXPECT_EQ(pickPosts, 2) << "restore picks the remembered route again";
    controller->clearCachedRoutes();
    controller->restorePickedRoute();
    EXPECT_EQ(pickPosts, 2);
    EXPECT_FALSE(controller->pickedRoute());
}

TEST_F(AudioRoutesTest, ARefusedPickIsLoggedPostedAndNotRemembered) {
    WXAudioSystemTesting::setBestGuessRoutes({route("Receiver", "r", true, true), route("Speaker", "s")});
    MDSystemControllerTesting::refuseNextPickedRoute(KQError::make("MDSystemController", 7));
    controller->pickSpeakerRoute();
    EXPECT_EQ(pickPosts, 1);
    ASSERT_EQ(log().linesAtLevel(KQLogLevel::Error).size(), 1u);
    EXPECT_TRUE(log().linesAtLevel(KQLogLevel::Error)[0].fullText.find("PHAudioDeviceController: Error picking new route:") == 0);
    EXPECT_FALSE(controller->pickedRoute());
    controller->restorePickedRoute();
    EXPECT_EQ(pickPosts, 1) << "restore does not replay the refused pick";
    EXPECT_TRUE(controller->receiverRouteIsPicked()) << "the next read refreshes from the routes";
}

TEST_F(AudioRoutesTest, ARouteChangeClearsTheCacheBeforePosting) {
    WXAudioSystemTesting::setBestGuessRoutes({route("Speaker", "s")});
    controller->pickSpeakerRoute();
    bool clearedAtPost = false;
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        PHAudioDeviceControllerAudioRoutesChangedNotification, nullptr, nullptr,
        [&](const KQNotification&) { clearedAtPost = !controller->pickedRoute(); });
    WXAudioSystemTesting::postRoutesChanged();
    runUntilIdle();
    KQNotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(routePosts, 1);
    EXPECT_TRUE(clearedAtPost);
}

// The sheet's data source and delegate in one.
class Picker : public PHAudioRoutingAlertDataSource, public PHAudioRoutingAlertDelegate {
public:
    std::vector<WXRouteRef> routes;
    std::optional<std::string> muteTitle;
    std::vector<std::string> told;

    std::vector<WXRouteRef> routesForAudioRoutingAlertController(PHAudioRoutingAlertController&) override { return routes; }
    std::string hideActionTitleForAudioRoutingAlertController(PHAudioRoutingAlertController&) override { return "Hide"; }
    std::optional<std::string> muteActionTitleForAudioRoutingAlertController(PHAudioRoutingAlertController&) override
    {
        return muteTitle;
    }
    void audioRoutingAlertControllerDidSelectRoute(PHAudioRoutingAlertController&, const WXRouteRef& r) override
    {
        told.push_back("select " + r->name());
    }
    void audioRoutingAlertControllerDidToggleMute(PHAudioRoutingAlertController&, bool muted) override
    {
        told.push_back(muted ? "mute 1" : "mute 0");
    }
    void audioRoutingAlertControllerDidDismiss(PHAudioRoutingAlertController&) override { told.push_back("dismiss"); }
};

class RouteSheetTest : public KQTestEnvironment {
protected:
    std::shared_ptr<Picker> picker = std::make_shared<Picker>();
    void SetUp() override {
        KQTestEnvironment::SetUp();
        picker->routes = {WXAudioRoute::initWithDictionary(route("Receiver", "r", true, true)),
                          WXAudioRoute::initWithDictionary(route("Speaker", "s")),
                          WXAudioRoute::initWithDictionary(route("", "nameless"))};
        picker->muteTitle = "Mute";
    }
    std::shared_ptr<PHAudioRoutingAlertController> sheet(int64_t style) {
        return PHAudioRoutingAlertController::alertControllerWithCallStyleDataSourceDelegate(style, picker, picker);
    }
    static std::vector<std::string> titles(const UXAlertController& alert) {
        std::vector<std::string> t;
        for (const auto& a : alert.actions()) t.push_back(a->title() + (a->isChecked() ? "*" : ""));
        return t;
    }
};

TEST_F(RouteSheetTest, TheMuteRowOnlyForCallStyleTwoWithATitle) {
    EXPECT_EQ(titles(*sheet(2)), (std::vector<std::string>{"Receiver*", "Speaker", "Mute", "Hide"}));
    EXPECT_EQ(titles(*sheet(3)), (std::vector<std::string>{"Receiver*", "Speaker", "Hide"}));
    picker->muteTitle.reset();
    EXPECT_EQ(titles(*sheet(2)), (std::vector<std::string>{"Receiver*", "Speaker", "Hide"}));
    EXPECT_TRUE(log().contains("[WARN] Unable to create alert action for route")) << "the nameless route has no row";
    EXPECT_EQ(sheet(2)->actionTitled("Hide")->style(), UXAlertActionStyle::Cancel);
}

TEST_F(RouteSheetTest, SelectingARouteMovesTheCheckAndLeavesMute) {
    auto call = WXTelephonyTesting::addCall("+15550100", true, false, WXCallStatus::Active);
    call->setUplinkMuted(true);
    auto alert = sheet(2);
    EXPECT_EQ(titles(*alert), (std::vector<std::string>{"Receiver*", "Speaker", "Mute*", "Hide"}));
    ASSERT_TRUE(alert->_tapActionTitled("Speaker"));
    EXPECT_EQ(titles(*alert), (std::vector<std::string>{"Receiver", "Speaker*", "Mute*", "Hide"}));

    ASSERT_TRUE(alert->_tapActionTitled("Mute"));
    EXPECT_EQ(titles(*alert), (std::vector<std::string>{"Receiver", "Speaker*", "Mute", "Hide"}))
        << "the row shows the new state; muting itself is the delegate's";
    EXPECT_TRUE(call->isUplinkMuted());
    ASSERT_TRUE(alert->_tapActionTitled("Hide"));
    EXPECT_EQ(picker->told, (std::vector<std::string>{"select Speaker", "mute 0", "dismiss"}));
}

TEST_F(RouteSheetTest, RowsHoldTheSheetWeakly) {
    auto action = sheet(2)->actionTitled("Speaker");
    ASSERT_TRUE(action);
    action->_runHandler();
    EXPECT_TRUE(picker->told.empty());
}

WXRouteRef routeWith(const std::function<void(KQDictionary&)>& change) {
    KQDictionary d = route("Other", "u", false);
    change(d);
    return WXAudioRoute::initWithDictionary(d);
}

class RouteGlyphsTest : public KQTestEnvironment {};

TEST_F(RouteGlyphsTest, TheFirstThatAppliesPaintedWhite) {
    using namespace KJAudioRouteGlyphs;
    auto set = [](const char* key, KQValue v) { return [=](KQDictionary& d) { d.set(key, v); }; };
    struct Case {
        const char* what;
        WXRouteRef route;
        UXImageRef glyph;
    } cases[] = {
        {"device type", routeWith([&](KQDictionary& d) {
             d.set(MDController_RouteDescriptionKey_DeviceType, KQValue(int64_t(3)));
             d.set(MDController_RouteDescriptionKey_IsCarAudio, KQValue(true));
         }), routeGlyphForDeviceType(3)},
        {"car", routeWith(set(MDController_RouteDescriptionKey_IsCarAudio, KQValue(true))), carAudioGlyph()},
        {"preferred", routeWith([&](KQDictionary& d) {
             d.set(MDController_RouteDescriptionKey_IsPreferred, KQValue(true));
             d.set(MDController_RouteDescriptionKey_IsBluetooth, KQValue(true));
         }), routeGlyphForDeviceType(1)},
        {"bluetooth", routeWith(set(MDController_RouteDescriptionKey_IsBluetooth, KQValue(true))), bluetoothGlyph()},
        {"speaker", routeWith(set(MDController_RouteDescriptionKey_MDAudioRouteName, KQValue("Speaker"))), speakerGlyph()},
        {"bluetooth LE", routeWith(set(MDController_RouteDescriptionKey_IsBluetoothLE, KQValue(true))), headphonesGlyph()},
        {"nothing", routeWith([](KQDictionary&) {}), nullptr},
    };
    for (const auto& c : cases) {
        UXImageRef got = WXRouteUI::audioRouteGlyph(*c.route);
        if (!c.glyph) {
            EXPECT_FALSE(got) << c.what;
            continue;
        }
        ASSERT_TRUE(got) << c.what;
        ASSERT_EQ(got->operations().size(), 2u) << c.what;
        EXPECT_TRUE(got->operations()[0].color->isEqual(*UXColor::whiteColor())) << c.what;
        EXPECT_EQ(got->operations()[1].image, c.glyph) << c.what;
    }
    auto receiver = WXRouteUI::audioRouteGlyph(*WXAudioRoute::initWithDictionary(route("Receiver", "r")));
    ASSERT_TRUE(receiver);
    EXPECT_EQ(receiver->operations()[1].image, routeGlyphNamed(PHDevice::currentDevice()->audioRouteGlyphImage()));
    MDSystemControllerTesting::setHeadphoneJackConnected(true);
    auto jack = WXRouteUI::audioRouteGlyph(*routeWith([](KQDictionary&) {}));
    ASSERT_TRUE(jack);
    EXPECT_EQ(jack->operations()[1].image, headphonesGlyph());
}

TEST_F(RouteGlyphsTest, AudioControlGlyphsAndAuxiliaryRoutes) {
    auto speaker = WXAudioRoute::initWithDictionary(route("Speaker", "s"));
    auto receiver = WXAudioRoute::initWithDictionary(route("Receiver", "r", false));
    auto defaultRoute = WXAudioRoute::initWithDictionary(route("Car", "c", true));
    auto other = WXAudioRoute::initWithDictionary(route("Headset", "h", false));
    EXPECT_FALSE(WXRouteUI::isAuxiliary(*speaker));
    EXPECT_FALSE(WXRouteUI::isAuxiliary(*receiver));
    EXPECT_FALSE(WXRouteUI::isAuxiliary(*defaultRoute));
    EXPECT_TRUE(WXRouteUI::isAuxiliary(*other));
    EXPECT_EQ(WXRouteUI::audioControlsGlyph(*other), KJAudioRouteGlyphs::bluetoothAudioControlGlyph());
    EXPECT_FALSE(WXRouteUI::audioControlsGlyph(*defaultRoute));
}

}  // namespace
