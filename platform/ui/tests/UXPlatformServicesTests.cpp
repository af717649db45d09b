#include <gtest/gtest.h>

#include "platform/notify/KQNotificationCenter.h"
#include "platform/plist/KQPlist.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/KQSystemSoundTesting.h"
#include "platform/ui/UXAccessibilityTesting.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXAutomationManager.h"
#include "platform/ui/UXDeviceTesting.h"
#include "platform/ui/UXScreenTesting.h"
#include "platform/ui/UXTestDriver.h"

class UXPlatformServicesTests : public KQTestEnvironment {};

TEST_F(UXPlatformServicesTests, SoundPropertiesAreKeptPerPropertyAndSpecifier)
{
    constexpr uint32_t property = KQFourCharCode("act!");
    EXPECT_EQ(property, 0x61637421u);
    auto sound = KQSystemSoundTesting::bytesOfInt32(1104);
    auto on = KQSystemSoundTesting::bytesOfInt32(1);

    KQSystemSoundTesting::failNextSetProperty(-50);
    EXPECT_EQ(KQSystemSound::setProperty(property, sound, on), -50);
    EXPECT_EQ(KQSystemSoundTesting::propertyValue(property, sound), std::nullopt);
    EXPECT_EQ(KQSystemSound::setProperty(property, sound, on), KQSystemSound::kStatusOK);
    EXPECT_EQ(KQSystemSoundTesting::propertyValue(property, sound), on);
    EXPECT_EQ(KQSystemSoundTesting::propertyValue(property, KQSystemSoundTesting::bytesOfInt32(1105)), std::nullopt);
    EXPECT_EQ(KQSystemSoundTesting::propertyCalls().size(), 2u);

    KQSystemSound::playSystemSound(1104);
    EXPECT_EQ(KQSystemSoundTesting::playedSounds(), (std::vector<uint32_t>{1104}));
}

TEST_F(UXPlatformServicesTests, ScreenReaderStatusChangesAreAnnouncedOnce)
{
    int posts = 0;
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        UXAccessibilityScreenReaderStatusDidChangeNotification, nullptr, nullptr,
        [&](const KQNotification&) { ++posts; });
    EXPECT_FALSE(UXAccessibility::isScreenReaderRunning());
    UXAccessibilityTesting::setScreenReaderRunning(true);
    UXAccessibilityTesting::setScreenReaderRunning(true);
    EXPECT_TRUE(UXAccessibility::isScreenReaderRunning());
    UXAccessibilityTesting::setScreenReaderRunning(false);
    EXPECT_EQ(posts, 2);
    KQNotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(UXPlatformServicesTests, RotationTurnsScreenAndWindowsButNotReferenceBounds)
{
    UXScreenTesting::configureMainScreen({896, 414}, 3);  // given landscape, kept as portrait
    auto screen = UXScreen::mainScreen();
    EXPECT_EQ(screen->referenceBounds(), (GRRect{0, 0, 414, 896}));
    auto window = UXWindow::init();
    window->makeKeyAndVisible();
    EXPECT_TRUE(window->isKeyWindow());

    UXTestDriver::rotate(UXDeviceOrientation::LandscapeLeft);
    EXPECT_EQ(screen->bounds(), (GRRect{0, 0, 896, 414}));
    EXPECT_EQ(window->frame(), (GRRect{0, 0, 896, 414}));
    UXTestDriver::rotate(UXDeviceOrientation::FaceUp);  // lying flat keeps the interface as it was
    EXPECT_EQ(screen->bounds(), (GRRect{0, 0, 896, 414}));
    EXPECT_EQ(UXDevice::currentDevice()->orientation(), UXDeviceOrientation::FaceUp);
    EXPECT_EQ(screen->referenceBounds(), (GRRect{0, 0, 414, 896}));
}

class RecordingDelegate : public KQObject, public UXApplicationDelegate {
    KQ_CLASS(RecordingDelegate, KQObject)

public:
    static std::shared_ptr<RecordingDelegate> make() { return std::shared_ptr<RecordingDelegate>(new RecordingDelegate()); }
    bool applicationDidFinishLaunchingWithOptions(UXApplication&, const KQDictionary&) override
    {
        steps.push_back("launch");
        return true;
    }
    void applicationDidBecomeActive(UXApplication&) override { steps.push_back("active"); }
    void applicationWillResignActive(UXApplication&) override { steps.push_back("resign"); }
    void applicationDidEnterBackground(UXApplication&) override { steps.push_back("background"); }
    void applicationWillEnterForeground(UXApplication&) override { steps.push_back("foreground"); }
    bool applicationWillContinueUserActivityWithType(UXApplication&, const std::string& type) override
    {
        steps.push_back("will continue " + type);
        return type != "refused";
    }
    bool applicationContinueUserActivity(UXApplication&, const UXUserActivity& activity) override
    {
        steps.push_back("continue " + activity.activityType);
        return true;
    }
    std::vector<std::string> steps;

protected:
    RecordingDelegate() = default;
};
KQ_REGISTER_CLASS(RecordingDelegate)

TEST_F(UXPlatformServicesTests, ApplicationTellsItsDelegateEachLifecycleStep)
{
    auto delegate = RecordingDelegate::make();
    EXPECT_TRUE(UXTestDriver::launch(delegate));
    UXTestDriver::enterBackground();
    EXPECT_EQ(UXApplication::sharedApplication()->applicationState(), UXApplicationState::Background);
    UXTestDriver::enterForeground();
    EXPECT_EQ(delegate->steps, (std::vector<std::string>{"launch", "active", "resign", "background", "foreground",
                                                         "active"}));
    EXPECT_EQ(UXApplication::sharedApplication()->applicationState(), UXApplicationState::Active);
}

TEST_F(UXPlatformServicesTests, AnActivityIsContinuedOnlyAfterTheAppSaysItWillTakeIt)
{
    auto delegate = RecordingDelegate::make();
    ASSERT_TRUE(UXTestDriver::launch(delegate));
    delegate->steps.clear();
    auto app = UXApplication::sharedApplication();
    EXPECT_FALSE(app->_continueUserActivity(UXUserActivity{"refused", {}}));
    EXPECT_TRUE(app->_continueUserActivity(UXUserActivity{"taken", {}}));
    // The restoration-handler form falls back on the plain one.
    EXPECT_EQ(delegate->steps, (std::vector<std::string>{"will continue refused", "will continue taken", "continue taken"}));
}

TEST_F(UXPlatformServicesTests, ApplicationMainMakesTheDelegateByNameAndRunsTheMainLoop)
{
    EXPECT_EQ(UXApplicationMain(0, nullptr, "UXApplication", "NoSuchDelegate"), 1);
    EXPECT_TRUE(log().contains("No application delegate class NoSuchDelegate"));

    int ran = 0;
    KQQueue::main()->async([&] { ++ran; });
    EXPECT_EQ(UXApplicationMain(0, nullptr, "UXApplication", "RecordingDelegate"), 0);  // returns once quiet
    auto delegate = std::dynamic_pointer_cast<RecordingDelegate>(UXApplication::sharedApplication()->delegate());
    ASSERT_TRUE(delegate);
    EXPECT_EQ(delegate->steps, (std::vector<std::string>{"launch", "active"}));
    EXPECT_EQ(ran, 1);
}

TEST_F(UXPlatformServicesTests, TheAutomationTakesOnlyTheActionsOfAShownPathAndWritesDocumentationOnlyWhenAsked)
{
    auto automation = UXAutomationManager::sharedManager();
    EXPECT_FALSE(automation->generateDocumentationFromPageOrder({})) << "not asked for";
    int taps = 0;
    automation->executeBlockFromViewPath({{"done", [&] { ++taps; }}}, "Page:DefaultView");
    EXPECT_FALSE(automation->performActionFromViewPath("cancel", "Page:DefaultView"));
    EXPECT_FALSE(automation->performActionFromViewPath("done", "Other:DefaultView"));
    EXPECT_TRUE(automation->performActionFromViewPath("done", "Page:DefaultView"));
    automation->executeBlockFromViewPath({}, "Page:DefaultView");  // the screen offers nothing now
    EXPECT_FALSE(automation->performActionFromViewPath("done", "Page:DefaultView"));
    EXPECT_EQ(taps, 1);

    // A class that is not loaded is listed without a description; a folder that is missing fails the write.
    automation->registerClassNamed("NoSuchScreen");
    automation->registerClassNamed("NoSuchScreen");
    EXPECT_EQ(automation->registeredClasses(), std::vector<std::string>{"NoSuchScreen"});
    automation->setDocumentationPath(pathUnderRoot("/missing/folder/doc.plist"));
    EXPECT_FALSE(automation->generateDocumentationFromPageOrder({}));
    automation->setDocumentationPath(pathUnderRoot("/doc.plist"));
    ASSERT_TRUE(automation->generateDocumentationFromPageOrder({{"A", "B"}}));
    const KQDictionary written = KQPlist::read(pathUnderRoot("/doc.plist")).dictionaryValue();
    EXPECT_EQ(written.get("pageOrder").dictionaryValue().get("A").stringValue(), "B");
    EXPECT_TRUE(written.get("classes").dictionaryValue().get("NoSuchScreen").dictionaryValue().empty());
}

TEST_F(UXPlatformServicesTests, ProximityIsReportedByTheDeviceOnlyWhileMonitoring)
{
    auto device = UXDevice::currentDevice();
    std::vector<bool> states;
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        UXDeviceProximityStateDidChangeNotification, device.get(), nullptr,
        [&](const KQNotification&) { states.push_back(device->proximityState()); });
    UXDeviceTesting::setProximityState(true);
    EXPECT_FALSE(device->proximityState()) << "not monitoring";
    device->setProximityMonitoringEnabled(true);
    UXDeviceTesting::setProximityState(true);
    UXDeviceTesting::setProximityState(true);
    device->setProximityMonitoringEnabled(false);
    EXPECT_FALSE(device->isProximityMonitoringEnabled());
    EXPECT_EQ(states, (std::vector<bool>{true, false})) << "switching off makes it far";
    KQNotificationCenter::defaultCenter().removeObserver(token);
}
