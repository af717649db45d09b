#include <gtest/gtest.h>

#include "companion/shell/ZEBNavigationController.h"
#include "companion/shell/ZEBPillButton.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/stores/walkietalkie/XUSWatchApp.h"
#include "platform/settingskit/XKTScreenValues.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXTestDriver.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/fs/KQBundle.h"
#include "platform/intl/KQLocale.h"
#include "platform/launch/KQInstalledApplications.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/settingskit/XKTColors.h"
#include "platform/ui/UXScreenTesting.h"
#include "platform/ui/UXScrollView.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/VXTestRegistry.h"

namespace {

class ZEBUtilitiesTests : public KQTestEnvironment {
protected:
    void setDefault(const char* key, const KQValue& value) {
        KQUserDefaults::standardUserDefaults()->setObjectForKey(value, key);
    }
    void setAutomation(bool on) {
        KQPreferences::sharedInstance()->setValueForKey(ZEBAutomationHelperDomain, "_ShowInternalAutomationUI", on);
    }
    void setRegistryDefault(const char* key, const KQValue& value) {
        KQPreferences::sharedInstance()->setValueForKey(VXPairedDeviceRegistryPreferencesDomain, key, value);
    }
};

TEST_F(ZEBUtilitiesTests, FlagsOverInternalAutomationAndDefaults) {
    struct Case {
        bool internal, automation;
        bool skipSetup, internalUI, automationUI, cameraTesting, nonAutomation, wristOnly;
        int64_t testingID;
    };
    const Case cases[] = {
        {false, false, false, false, false, false, false, false, 0},
        {false, true, false, false, false, false, false, false, 0},
        {true, false, true, true, false, true, true, true, 7},
        {true, true, true, true, true, false, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "internal " << c.internal << " automation " << c.automation);
        KQDeviceTesting::setInternalInstall(c.internal);
        setAutomation(c.automation);
        for (const char* key : {"SkipSetupFlow", "ZEBEnableInternalUI", "ZEBIsInternalCameraUserTesting",
                                "ZEBWristOnlyUserStudy", "SuppressUIForSim"})
            setDefault(key, true);
        setDefault("ZEBCameraUserTestingID", 7);
        EXPECT_EQ(ZEBShouldSkipSetupFlow(), c.skipSetup);
        EXPECT_EQ(ZEBIsInternalUIEnabled(), c.internalUI);
        EXPECT_EQ(ZEBShouldShowInternalAutomationUI(), c.automationUI);
        EXPECT_EQ(ZEBShouldRunInternalCameraUserTesting(), c.cameraTesting);
        EXPECT_EQ(ZEBIsInternalNonAutomationInstall(), c.nonAutomation);
        EXPECT_EQ(ZEBIsWristOnlyUserStudy(), c.wristOnly);
        EXPECT_EQ(ZEBCurrentCameraUserTestingID(), c.testingID);
        EXPECT_EQ(ZEBIsCameraUserTesting(), c.testingID > 0);
        EXPECT_TRUE(ZEBShouldSuppressUIForSim()) << "plain defaults ignore the build";
    }
    KQDeviceTesting::setInternalInstall(true);
    setAutomation(false);
    setDefault("ZEBCameraUserTestingID", int64_t(0x100000000));  // read as 32 bits: 0
    EXPECT_FALSE(ZEBIsCameraUserTesting());
    KQUserDefaults::standardUserDefaults()->removeObjectForKey("SkipSetupFlow");
    EXPECT_FALSE(ZEBShouldSkipSetupFlow());
}

TEST_F(ZEBUtilitiesTests, MagicSwitchAndLastUnpairReasonFromTheRegistryDomain) {
    EXPECT_TRUE(ZEBIsMagicSwitchEnabled()) << "absent counts as enabled";
    EXPECT_FALSE(ZEBIsLastUnpairReasonThree());
    setRegistryDefault("EnableMagicSwitch", false);
    setRegistryDefault("lastUnpairReason", 3);
    EXPECT_FALSE(ZEBIsMagicSwitchEnabled());
    EXPECT_TRUE(ZEBIsLastUnpairReasonThree());
}

TEST_F(ZEBUtilitiesTests, NoWatchAnswersNoAndAllowsPairing) {
    auto registry = VXTestRegistry::init();
    registry->startListening();
    EXPECT_EQ(ZEBActiveDevice(), nullptr);
    EXPECT_FALSE(ZEBActiveDeviceSupportsSeekwellWatch());
    EXPECT_FALSE(ZEBActiveDeviceSupportsInternalPing());
    EXPECT_FALSE(ZEBDeviceSupportsSeekwellWatch(nullptr));
    EXPECT_FALSE(ZEBDeviceSupportsInitialPropertyExchange(nullptr));
    EXPECT_FALSE(ZEBDeviceSupportsQuickSwitch(nullptr));
    EXPECT_TRUE(ZEBCanPairAnotherWatch());
}

TEST_F(ZEBUtilitiesTests, CanPairAnotherWatch) {
    auto registry = VXTestRegistry::init();
    KQUUID first = registry->addDevice("First", {ZEBCapabilitySeekwell, ZEBCapabilityInternalPing});
    registry->startListening();
    EXPECT_EQ(ZEBActiveDevice()->pairingID(), first);
    EXPECT_TRUE(ZEBActiveDeviceSupportsSeekwellWatch());
    EXPECT_TRUE(ZEBActiveDeviceSupportsInternalPing());

    KQErrorRef error;
    EXPECT_FALSE(ZEBCanPairAnotherWatch(&error)) << "the first watch forbids several";
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), ZEBQuickSwitchPairingErrorDomain);
    EXPECT_EQ(error->code(), ZEBQuickSwitchPairingErrorNotSupported);
    EXPECT_FALSE(ZEBCanPairAnotherWatch()) << "no out-parameter";

    registry->setCapabilities(first, {ZEBCapabilityQuickSwitch});
    error = nullptr;
    EXPECT_TRUE(ZEBCanPairAnotherWatch(&error));
    EXPECT_FALSE(error);
    for (size_t i = 1; i < VXMaxPairedDeviceCount; ++i) registry->addDevice("More");
    EXPECT_FALSE(ZEBCanPairAnotherWatch(&error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), ZEBQuickSwitchPairingErrorMaximumReached);
}

TEST_F(ZEBUtilitiesTests, WatchSwitchingAvailability) {
    auto registry = VXTestRegistry::init();
    KQUUID first = registry->addDevice("First");
    registry->setSystemVersion(first, "2.2");
    registry->publishStatus(first, 2, 4);
    registry->startListening();
    EXPECT_FALSE(ZEBIsWatchSwitchingAvailable()) << "one watch";

    KQUUID second = registry->addDevice("Second");  // now the active one
    registry->setSystemVersion(second, "2.1.9");
    registry->publishStatus(second, 2, 4);
    EXPECT_FALSE(ZEBIsWatchSwitchingAvailable()) << "one watch below 2.2.0";
    registry->setSystemVersion(second, "2.2.0");
    EXPECT_TRUE(ZEBIsWatchSwitchingAvailable()) << "absent EnableMagicSwitch counts as enabled";
    registry->publishStatus(second, 2, 3);
    EXPECT_FALSE(ZEBIsWatchSwitchingAvailable()) << "compatibility other than 4";
    registry->publishStatus(second, 2, 4);
    setRegistryDefault("EnableMagicSwitch", false);
    EXPECT_FALSE(ZEBIsWatchSwitchingAvailable());
}

TEST_F(ZEBUtilitiesTests, UpdateBookkeepingRemovesAStaleBuild) {
    auto registry = VXTestRegistry::init();
    KQUUID watch = registry->addDevice("Watch");
    registry->setProperty(watch, VXDevicePropertySystemBuildVersion, "15A100");
    registry->startListening();
    auto device = [] { return ZEBActiveDevice(); };
    EXPECT_FALSE(ZEBIsWatchUpdateInProgress(device()));
    EXPECT_FALSE(ZEBIsWatchUpdateInProgress(nullptr));
    ZEBRecordBuildWatchIsUpdatingFrom(device());
    EXPECT_TRUE(ZEBIsWatchUpdateInProgress(device()));

    registry->setProperty(watch, VXDevicePropertySystemBuildVersion, "15A200");
    EXPECT_FALSE(ZEBIsWatchUpdateInProgress(device())) << "the update finished";
    auto domain = QEJDomainAccessor::initWithDomainPairingIDPairingDataStore(kZizaziDomain, watch,
                                                                              registry->pairingDataStorePath(watch));
    domain->synchronize();
    EXPECT_FALSE(domain->stringForKey(ZEBBuildWatchIsUpdatingFromKey)) << "the stale build is removed";
    ZEBClearBuildWatchIsUpdatingFrom(nullptr);
}

TEST_F(ZEBUtilitiesTests, TheLastRangeOfALinkIgnoresCaseInEveryScriptAndCountsUTF16Units) {
    struct Case {
        const char* text;
        const char* needle;
        std::optional<UXRange> range;
    };
    const Case cases[] = {
        {"Privacy first. Read about privacy", "PRIVACY", UXRange{26, 7}},  // the last one
        {"Lire la POLITIQUE DE CONFIDENTIALIT\xC3\x89", "politique de confidentialit\xC3\xA9", UXRange{8, 28}},
        {"Zo\xC3\xAB \xF0\x9F\x98\x80 \xC3\x89" "clair", "\xC3\xA9" "CLAIR", UXRange{7, 6}},  // ë one unit, 😀 two
        {"\xCE\xA3\xCE\x97\xCE\x9C\xCE\x95\xCE\x99\xCE\xA9\xCE\xA3\xCE\x97", "\xCF\x83\xCE\xB7\xCE\xBC", UXRange{0, 3}},  // ΣΗΜΕΙΩΣΗ / σημ
        {"Learn more", "privacy", std::nullopt},
        {"Learn more", "", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ZEBLastRangeOfStringIgnoringCase(c.text, c.needle), c.range) << c.text;
}

TEST_F(ZEBUtilitiesTests, LinksCarryTheLocaleQueryAndHonourOverrides) {
    KQBundle::setPreferredLanguages({"fr"});
    KQLocale::setCurrentLocaleIdentifier("fr_CA");
    EXPECT_EQ(ZEBURLStringWithLocaleQuery("https://x.example"), "https://x.example/?country=CA&lang=fr");
    EXPECT_EQ(ZEBWatchMarketingURL(),
              std::string("https://") + ZEBHelpSiteHost + "/help/watch-app/learn-more/?country=CA&lang=fr");
    EXPECT_EQ(ZEBLearnMoreURL(), std::string("http://") + ZEBHelpSiteHost + "/help/watch-app/guided-tours/?country=CA&lang=fr");
    EXPECT_TRUE(log().contains("watchMarketing link"));

    KQBundle::setPreferredLanguages({"x y"});
    EXPECT_EQ(ZEBURLStringWithLocaleQuery("b"), "b/?country=CA&lang=x%20y");

    KQLocale::setCurrentLocaleIdentifier("fr");
    EXPECT_EQ(ZEBURLStringWithLocaleQuery("https://x.example"), "https://x.example") << "no region";

    setDefault("ZEBOrvaneWatchLinkURLOverride", "https://override.example/page");
    setDefault("ZEBLearnMoreLinkURLOverride", 12);
    EXPECT_EQ(ZEBWatchMarketingURL(), "https://override.example/page");
    EXPECT_EQ(ZEBLearnMoreURL(), std::string("http://") + ZEBHelpSiteHost + "/help/watch-app/guided-tours")
        << "an override that is no text is ignored";
}

TEST_F(ZEBUtilitiesTests, BetaTestingLinks) {
    EXPECT_FALSE(ZEBIsBetaTestingAppInstalled());
    EXPECT_FALSE(ZEBBetaTestingInstallURL("com.example.app")) << "unknown app";
    KQInstalledApplicationsTesting::install({ZEBBetaTestingBundleIdentifier, std::nullopt, false});
    KQInstalledApplicationsTesting::install({"com.example.app", "123456", true});
    KQInstalledApplicationsTesting::install({"com.example.nostore", std::nullopt, false});
    KQInstalledApplicationsTesting::install({"com.example.forged", "1/../../x?y", false});
    EXPECT_TRUE(ZEBIsBetaTestingAppInstalled());
    EXPECT_EQ(ZEBBetaTestingInstallURL("com.example.app"),
              std::string(ZEBBetaTestingURLScheme) + "://" + ZEBBetaTestingURLHost + "/v1/app/123456?action=installWatchApp");
    EXPECT_FALSE(ZEBBetaTestingInstallURL("com.example.nostore"));
    EXPECT_FALSE(ZEBBetaTestingInstallURL("com.example.forged")) << "item identifiers are digits only";
    EXPECT_TRUE(ZEBIsBetaApp("com.example.app"));
    EXPECT_FALSE(ZEBIsBetaApp("com.example.nostore"));
    EXPECT_FALSE(ZEBIsBetaApp("com.example.none"));
    EXPECT_NE(ZEBBetaTestingStoreURL().find(ZEBBetaTestingStoreItemIdentifier), std::string::npos);
}

TEST_F(ZEBUtilitiesTests, ImagesAndScreenTests) {
    auto image = ZEBImageWithColor(UXColor::redColor());
    EXPECT_EQ(image->size().width, 1);
    ASSERT_EQ(image->operations().size(), 1u);
    EXPECT_TRUE(image->operations()[0].color->isEqual(*UXColor::redColor()));
    EXPECT_EQ(ZEBClearImage(), ZEBClearImage()) << "made once";
    EXPECT_NEAR(ZEBNavigationBarBackgroundImage()->operations()[0].color->alpha(), 0.99, 1e-9);

    auto bar = UXNavigationBar::init();
    ZEBStyleSetupNavigationBar(bar);
    EXPECT_EQ(bar->barStyle(), 1);
    EXPECT_EQ(bar->shadowImage(), ZEBClearImage());
    EXPECT_EQ(bar->backgroundImageForBarMetrics(0), ZEBNavigationBarBackgroundImage());
    EXPECT_TRUE(bar->tintColor()->isEqual(*XKTTintColor()));
    EXPECT_TRUE(ZEBSeparatorImage()->operations()[0].color->isEqual(*XKTSeparatorColor()));
    const std::string& script = ZEBFarpaneTextStyleScript();
    const size_t span = script.find("'SPAN'"), paragraph = script.find("'P'");
    ASSERT_NE(span, std::string::npos);
    ASSERT_NE(paragraph, std::string::npos);
    EXPECT_LT(span, paragraph);
    const std::string colour = "style.color = 'rgba(255, 255, 255, 1)'";
    EXPECT_NE(script.find(colour, span), std::string::npos);
    EXPECT_NE(script.find(colour, paragraph), std::string::npos);

    EXPECT_FALSE(ZEBIsReferenceScreenHeight736());
    EXPECT_TRUE(ZEBIsTallScreenBelowScale3()) << "the default 667-point screen at scale 2";
    // The 736 test reads the screen's portrait height, the tall test its bounds as turned.
    struct Screen {
        GRSize portrait;
        double scale;
        UXDeviceOrientation orientation;
        bool height736, tallBelowScale3;
    };
    const Screen screens[] = {
        {{414, 736}, 3, UXDeviceOrientation::Portrait, true, false},
        {{414, 736}, 3, UXDeviceOrientation::LandscapeLeft, true, false},
        {{375, 667}, 2, UXDeviceOrientation::LandscapeRight, false, false},
        {{320, 568}, 2, UXDeviceOrientation::Portrait, false, false},
    };
    for (const Screen& screen : screens) {
        SCOPED_TRACE(std::to_string(int(screen.portrait.height)) + " orientation " + std::to_string(int(screen.orientation)));
        UXScreenTesting::configureMainScreen(screen.portrait, screen.scale);
        UXTestDriver::rotate(screen.orientation);
        EXPECT_EQ(ZEBIsReferenceScreenHeight736(), screen.height736);
        EXPECT_EQ(ZEBIsTallScreenBelowScale3(), screen.tallBelowScale3);
        UXTestDriver::rotate(UXDeviceOrientation::Portrait);
    }
}

TEST_F(ZEBUtilitiesTests, ResourceNamesAndUserAgent) {
    EXPECT_EQ(ZEBDeviceAssetPath("Case"), "DeviceAssets/Case");
    for (int64_t edition : {0, 1, 3}) EXPECT_EQ(ZEBEditionResourceName("Face", edition), "Face");
    EXPECT_EQ(ZEBEditionResourceName("Face", 2), "Face-laurex");

    KQDeviceTesting::setAnswer("ProductVersion", "17.1");
    KQDeviceTesting::setAnswer("BuildVersion", "");
    EXPECT_EQ(ZEBSetupUserAgent(), "Kovra 17.1 1A001a  Setup Assistant");
    KQDeviceTesting::setAnswer("ProductVersion", "18.0");
    EXPECT_EQ(ZEBSetupUserAgent(), "Kovra 17.1 1A001a  Setup Assistant") << "made once per process";
}

}  // namespace

namespace {

TEST_F(ZEBUtilitiesTests, WalkieTalkieReadsTheWatchsDomainAndAnAbsentKeyAsInstalled) {
    KQUUID watch;
    auto registry = VXTestRegistry::initListeningWithWatch(watch);
    EXPECT_TRUE(ZEBIsWalkieTalkieAppInstalled()) << "absent key";
    auto domain = QEJDomainAccessor::initWithDomain(XUSSettingsDomain);
    ASSERT_NE(domain, nullptr);
    domain->setBoolForKey(false, XUSWatchAppInstalledKey);
    EXPECT_FALSE(ZEBIsWalkieTalkieAppInstalled());
    domain->setBoolForKey(true, XUSWatchAppInstalledKey);
    EXPECT_TRUE(ZEBIsWalkieTalkieAppInstalled());
    EXPECT_TRUE(log().contains("BOOL ZEBIsWalkieTalkieAppInstalled() returning YES (keyExists=YES isWalkieTalkieInstalled=YES)"));
}

TEST_F(ZEBUtilitiesTests, SwitchDuringUpdateWarningRunsItsCompletionFromOK) {
    auto presenter = UXViewController::init();
    int completions = 0;
    ZEBPresentSwitchDuringUpdateWarning(presenter, [&] { ++completions; });
    auto alert = std::dynamic_pointer_cast<UXAlertController>(presenter->presentedViewController());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->preferredStyle(), UXAlertControllerStyle::Alert);
    EXPECT_EQ(alert->title(), std::optional<std::string>("Switching Watches"));
    EXPECT_EQ(alert->message(), std::optional<std::string>("Watches cannot be switched while a software update is in progress."));
    ASSERT_EQ(alert->actions().size(), 1u);
    EXPECT_EQ(alert->actions()[0]->style(), UXAlertActionStyle::Default);
    EXPECT_TRUE(UXTestDriver::tapAlertAction(*alert, "OK"));
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(log().contains("Presenting 'switch during update warning' alert"));
    // No completion is fine too.
    ZEBPresentSwitchDuringUpdateWarning(UXViewController::init());
}

TEST_F(ZEBUtilitiesTests, PillButtonMetricsFollowTheScreenClass) {
    struct Case {
        XKTScreenClass screen;
        double fontSize;
    };
    for (const Case& c : {Case{XKTScreenClass::Compact, 15}, Case{XKTScreenClass::Regular, 16}}) {
        XKTSetScreenClass(c.screen);
        auto button = UXButton::initWithFrame({{12, 30}, {10, 10}});
        zeb_setTitlePillButtonWidth(*button, "Continue", 120);
        EXPECT_EQ(button->titleForState(UXControlState::Highlighted), std::optional<std::string>("Continue"));
        EXPECT_EQ(button->titleLabel()->text(), std::optional<std::string>("Continue"));
        EXPECT_TRUE(button->titleLabel()->adjustsFontSizeToFitWidth());
        EXPECT_EQ(button->titleLabel()->textAlignment(), UXTextAlignment::Center);
        EXPECT_EQ(button->titleEdgeInsets(), (UXEdgeInsets{0, 4, 0, 4}));
        EXPECT_EQ(button->titleLabel()->font()->pointSize(), c.fontSize);
        auto pill = button->backgroundImageForState(UXControlState::Normal);
        ASSERT_NE(pill, nullptr);
        EXPECT_EQ(pill->size().width, 120);
        EXPECT_EQ(button->frame(), (GRRect{{12, 30}, pill->size()}));
    }
}

TEST_F(ZEBUtilitiesTests, TheAppsNavigationControllerUsesPlainTransitions) {
    auto root = UXViewController::init();
    auto navigation = ZEBNavigationController::initWithRootViewController(root);
    EXPECT_FALSE(navigation->_usesTransitionController());
    EXPECT_EQ(navigation->topViewController(), root);
    EXPECT_TRUE(UXNavigationController::initWithRootViewController(nullptr)->_usesTransitionController());
}

}  // namespace
