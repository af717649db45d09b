/*
 * Tests the car screen side of the phone app by plugging simulated screens, external devices,
 * voicemail service and calls into it and checking what the shared PHDashloManager builds. Most
 * tests follow one path: launch, connect a car screen, let pending work finish, then walk from the
 * manager to its window, root container, navigation controller and tabbed menu. State set through
 * the testing helpers has to be in place before the step that reads it, which is why several tests
 * write string tables or set the voicemail subscription before launch. Work that finishes later is
 * checked only after the run loop has gone idle.
 */
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "phone/carscreen/PHDashloContainers.h"
#include "phone/carscreen/PHDashloGenericViewControllers.h"
#include "phone/carscreen/PHDashloManager.h"
#include "phone/carscreen/PHDashloPhoneCallContainer.h"
#include "phone/incall/PHInCallViewController.h"
#include "phone/carscreen/PHDashloVoicemailViewController.h"
#include "phone/PhoneTabBarController.h"
#include "phone/Voicemail/PHVoicemailNavigationController.h"
#include "phone/tests/PhoneAppTestSupport.h"
#include "platform/device/KQHIDEventSystemClient.h"
#include "platform/contactsinterface/PCDravelContactsViewControllers.h"
#include "platform/device/RadioSettings.h"
#include "platform/core/KQSessionSteps.h"
#include "platform/fs/KQRoot.h"
#include "platform/media/MDExternalDevice.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/stores/telephony/WXTelephonyTesting.h"
#include "platform/testing/KQPictureCheck.h"
#include "platform/testing/VMTestVoicemailServer.h"
#include "platform/ui/UXApplicationTesting.h"
#include "platform/ui/UXPictureTexts.h"
#include "platform/ui/UXScreenTesting.h"

namespace {
// Fixture that adds a car screen and short paths into the manager's objects to the phone app test
// base. The accessors ask the manager afresh on each call, so they give the current objects after
// a disconnect and reconnect.
class DashloManagerTest : public PhoneAppTest {
protected:
    // Connects an 800 by 480 screen with the car idiom and drains pending work, so whatever the
    // connection sets off has settled before the caller checks it. The screen is returned because
    // a test needs that same object to compare with the window's screen or to disconnect it.
    std::shared_ptr<UXScreen> connectCar(int64_t models = 1, int64_t touch = 1) {
        auto screen = UXScreenTesting::connectScreen(UXUserInterfaceIdiomCarScreen, {800, 480}, models, touch);
        runUntilIdle();
        return screen;
    }
    std::shared_ptr<PHDashloManager> manager() { return PHDashloManager::sharedDashloManager(); }
    // Needs a connected car after launch: the root container is null without one, and nothing here
    // checks for that.
    std::shared_ptr<PHDashloMainMenuContainerViewController> menu() {
        return manager()->rootContainerViewController()->mainMenuContainerViewController();
    }
    // Titles come out in the order of the tab controller's view controllers, so an index found in
    // this list is also valid in that one.
    std::vector<std::string> tabTitles() {
        std::vector<std::string> titles;
        for (const auto& c : menu()->selectedViewController()->viewControllers()) titles.push_back(c->tabBarItem()->title());
        return titles;
    }
};

TEST_F(DashloManagerTest, ACarScreenPresentAtLaunchIsAttachedAtOnceAndOtherIdiomsAreIgnored) {
    // The screen with the other idiom is connected first, so a manager that simply took the first
    // extra screen would end up on the 1024 by 768 one and fail the checks below.
    UXScreenTesting::connectScreen(1, {1024, 768}, 0, 0);
    auto car = connectCar();
    launch();
    ASSERT_TRUE(manager()->dashloWindow());
    EXPECT_EQ(manager()->dashloWindow()->screen(), car);
    EXPECT_EQ(manager()->dashloWindow()->bounds().size, (GRSize{800, 480}));
    EXPECT_TRUE(manager()->hardwareControlsBroadcaster());
    EXPECT_TRUE(manager()->dashloNavigationController());
    EXPECT_EQ(manager()->rootContainerViewController()->view()->frame(), (GRRect{0, 0, 800, 480}));

    auto other = UXScreenTesting::connectScreen(0, {1920, 1080}, 0, 0);
    auto window = manager()->dashloWindow();
    EXPECT_EQ(manager()->dashloWindow(), window);
    UXScreenTesting::disconnectScreen(other);
    EXPECT_EQ(manager()->dashloWindow(), window);
}

TEST_F(DashloManagerTest, DisconnectClearsInOrderAndAReconnectMakesNewObjects) {
    launch();
    EXPECT_FALSE(manager()->dashloWindow());
    auto car = connectCar();
    // Weak pointers are used so that the test itself keeps nothing alive. Once the car is gone,
    // each must have expired, which proves more than the manager's accessors returning null: no
    // other object still owns the window, root container or broadcaster.
    std::weak_ptr<UXWindow> window = manager()->dashloWindow();
    std::weak_ptr<PHDashloRootContainerViewController> root = manager()->rootContainerViewController();
    std::weak_ptr<PHDashloHardwareControlsBroadcaster> broadcaster = manager()->hardwareControlsBroadcaster();
    ASSERT_FALSE(window.expired());
    UXScreenTesting::disconnectScreen(car);
    runUntilIdle();
    EXPECT_EQ(logged("Screen did disconnect notification"), 1u);
    EXPECT_EQ(logged("The disconnected screen was the Dashlo window screen, setting our Dashlo window"), 1u);
    EXPECT_FALSE(manager()->dashloWindow());
    EXPECT_FALSE(manager()->hardwareControlsBroadcaster());
    EXPECT_FALSE(manager()->rootContainerViewController());
    EXPECT_TRUE(window.expired());
    EXPECT_TRUE(broadcaster.expired());
    EXPECT_TRUE(root.expired());
    // No event system client may outlive the disconnect. The count of exactly one after the
    // reconnect below shows that clients do not pile up from one connection to the next.
    EXPECT_EQ(KQHIDEventSystemTesting::liveClientCount(), 0u);

    connectCar();
    ASSERT_TRUE(manager()->dashloWindow());
    EXPECT_NE(manager()->dashloWindow().get(), nullptr);
    EXPECT_TRUE(manager()->hardwareControlsBroadcaster());
    EXPECT_EQ(KQHIDEventSystemTesting::liveClientCount(), 1u);
}

// Walks through the near misses before the one case that limits the keypad: no device, a device
// connected with false although it lists the soft keypad, and one connected with true that lists
// only another element. The last device lists two elements, so the keypad must be found even when
// it is not first.
TEST_F(DashloManagerTest, KeypadAccessIsLimitedOnlyByACarThatLimitsTheSoftKeypad) {
    EXPECT_FALSE(PHDashloManager::shouldLimitKeypadAccess());
    MDExternalDeviceTesting::connect(false, {MDExternalDeviceLimitedUIElementSoftPhoneKeypad});
    EXPECT_FALSE(PHDashloManager::shouldLimitKeypadAccess());
    MDExternalDeviceTesting::connect(true, {"MDExternalDeviceLimitedUIElementMusicLists"});
    EXPECT_FALSE(PHDashloManager::shouldLimitKeypadAccess());
    MDExternalDeviceTesting::connect(true, {"MDExternalDeviceLimitedUIElementMusicLists", MDExternalDeviceLimitedUIElementSoftPhoneKeypad});
    EXPECT_TRUE(PHDashloManager::shouldLimitKeypadAccess());
}

TEST_F(DashloManagerTest, TheScreenshotIsAPrivateFileOnlyWithACarScreen) {
    launch();
    const std::string path = PHDashloManager::privateTemporaryDirectory() + "/" + PHDashloScreenshotFileName;
    // Without a car screen the request must leave no file at all, neither in the private directory
    // nor under the plain /tmp name.
    manager()->screenshotDashloScreen();
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(KQRoot::resolve("/tmp/dravel_screenshot.png")));

    connectCar();
    manager()->screenshotDashloScreen();
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries, leaving the permissions: read
    // and write for the owner, nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The car window's views as laid out, not a blank screen.
    auto shot = KQReadPicture(path);
    ASSERT_TRUE(shot && shot->bitmap());
    EXPECT_EQ(shot->bitmap()->width, 800u);
    EXPECT_GT(KQInkPixels(*shot->bitmap(), {0, 0, 800, 480}), 200);
    struct stat folder {};
    ::stat(PHDashloManager::privateTemporaryDirectory().c_str(), &folder);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);

    // A link planted in its place is replaced, never written through.
    std::filesystem::remove(path);
    // The earlier screenshot is removed first because create_symlink fails when the path already
    // exists. The target holds known text, so a write that followed the link would show up as
    // changed content.
    writeFile("/var/owner/target", "keep");
    std::filesystem::create_symlink(KQRoot::resolve("/var/owner/target"), path);
    manager()->screenshotDashloScreen();
    // is_symlink looks at the path itself without following it, so this tells a replaced link from
    // one that merely leads to a regular file.
    EXPECT_FALSE(std::filesystem::is_symlink(path));
    std::ifstream target(KQRoot::resolve("/var/owner/target"));
    std::string kept((std::istreambuf_iterator<char>(target)), {});
    EXPECT_EQ(kept, "keep");
}

TEST_F(DashloManagerTest, TheMenuHasFourOrFiveTabsWithTitlesAndStartingBadges) {
    writeFile("/Applications/Callwright.app/en.lang/PHDashlo.strings",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
              "<key>CONTACTS</key><string>Contacts</string><key>PHONE</key><string>Phone</string></dict></plist>\n");
    launch();
    connectCar();
    // The lists and the dialer come by class name; a class that is not there is skipped with a line.
    auto titles = tabTitles();
    // The qualified call skips the menu's own navigationItem, which hands back the selected tab's
    // item once there are tabs, and reaches the base class item whose title comes from the PHONE
    // key.
    EXPECT_EQ(menu()->UXViewController::navigationItem()->title(), "Phone") << "the menu's own item";
    for (const auto& item : menu()->rootViewControllerDictionaries()) EXPECT_TRUE(item.controllerInstance);
    EXPECT_NE(std::find(titles.begin(), titles.end(), "Contacts"), titles.end());
    auto contacts = menu()->selectedViewController()->viewControllers()[static_cast<size_t>(
        std::find(titles.begin(), titles.end(), "Contacts") - titles.begin())];
    EXPECT_EQ(contacts->tabBarItem()->badgeValue(), std::nullopt);
    EXPECT_EQ(contacts->navigationItem()->title(), "Contacts");
    EXPECT_EQ(PHDashloLocalizedString("NO_SUCH_CAR_SCREEN_KEY"), "") << "a key the table lacks gives no text";

    // A menu built after launch lists five entries, while the next test builds one without
    // launching and gets four, so the list depends on the state of the app at the time of init.
    EXPECT_EQ(PHDashloMainMenuContainerViewController::init()->rootViewControllerDictionaries().size(), 5u);
}

TEST_F(DashloManagerTest, WithVoicemailHiddenTheMenuHasFourItems) {
    // Before the phone app launches there is no app to show voicemail.
    ASSERT_TRUE(PHShouldHideVoicemailUI());
    std::vector<std::string> names;
    auto menu = PHDashloMainMenuContainerViewController::init();
    for (const auto& item : menu->rootViewControllerDictionaries())
        names.push_back(item.controllerName);
    // Comparing whole vectors fixes the order of the entries as well as which ones are present.
    EXPECT_EQ(names, (std::vector<std::string>{"PHDashloFavoritesViewController", "PHDashloRecentsViewController",
                                               "PCDravelContactsListViewController", "PHDashloDialerViewController"}));
}

TEST_F(DashloManagerTest, TheNavigationBarHidesAtTheMenuAndShowsOnAPushWithItsAnimation) {
    launch();
    connectCar();
    auto navigation = manager()->dashloNavigationController();
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    EXPECT_FALSE(navigation->_lastBarChangeAnimated());
    // The push is animated and the later pop is not, so the bar's flag has to go from false to
    // true and back to false. A flag that was fixed, or left over from the previous change, would
    // fail one of the checks.
    navigation->pushViewControllerAnimated(UXViewController::init(), true);
    runUntilIdle();
    EXPECT_FALSE(navigation->isNavigationBarHidden());
    EXPECT_TRUE(navigation->_lastBarChangeAnimated());
    EXPECT_EQ(logged("-> Showing the navigation bar."), 1u);
    navigation->popViewControllerAnimated(false);
    runUntilIdle();
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    EXPECT_FALSE(navigation->_lastBarChangeAnimated());
    EXPECT_EQ(logged("-> Hiding the navigation bar."), 1u);
    EXPECT_EQ(manager()->rootContainerViewController()->preferredFocusEnvironments(),
              std::vector<std::shared_ptr<UXResponder>>{navigation});
}

// The menu's navigation item is the selected tab's, so a screen pushed over it names that tab as the way back.
TEST_F(DashloManagerTest, AScreenPushedOverTheMenuNamesTheSelectedTabAsTheWayBack) {
    writeFile("/Applications/Callwright.app/en.lang/PHDashlo.strings",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
              "<key>FAVORITES</key><string>Favorites</string><key>RECENTS</key><string>Recents</string>"
              "<key>PHONE</key><string>Phone</string></dict></plist>\n");
    launch();
    connectCar();
    auto tabs = menu()->selectedViewController();
    ASSERT_TRUE(tabs->_tapTabAtIndex(1));
    // Compares addresses: the menu must return the very item the tab owns, not a copy with the
    // same title.
    EXPECT_EQ(menu()->navigationItem().get(), tabs->viewControllers()[1]->navigationItem().get());
    auto navigation = manager()->dashloNavigationController();
    navigation->pushViewControllerAnimated(UXViewController::init(), false);
    runUntilIdle();
    // Stays empty if the bar has no back text, and then the comparison with "Recents" fails
    // instead of passing by accident.
    std::optional<std::string> back;
    for (const auto& text : UXNavigationControllerBarTextsForPicture(*navigation, "navigation"))
        if (text.role == "back") back = text.text;
    EXPECT_EQ(back, "Recents");

    // With no tabs yet there is no selected item to pass on, so the menu has to fall back to the
    // base class item.
    auto fresh = PHDashloMainMenuContainerViewController::init();
    EXPECT_EQ(fresh->navigationItem().get(), fresh->UXViewController::navigationItem().get()) << "its own before it has tabs";
}

TEST_F(DashloManagerTest, ATablePushOfTheContactsBrowserPushesItsTopController) {
    launch();
    connectCar();
    auto browser = PCDravelContactsBrowserViewController::init();
    // Taken by reference, so that putting the browser into the first entry changes the menu's own
    // list, which the table and the selection below then use.
    auto& items = menu()->rootViewControllerDictionaries();
    ASSERT_FALSE(items.empty());
    items[0].controllerInstance = browser;
    // A separate table is enough here: the menu serves as its data source, and the selection is
    // delivered by calling the delegate method directly.
    auto table = UXTableView::initWithFrameStyle({0, 0, 400, 240}, UXTableViewStyle::Plain);
    table->setDataSource(std::static_pointer_cast<UXTableViewDataSource>(menu()));
    table->reloadData();
    auto cell = kq::as<PHDashloHardwareMenuTableViewCell>(table->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->reuseIdentifier(), "PHDashloMainMenuContainerViewController");
    EXPECT_EQ(cell->mainLabel()->text(), items[0].title);
    // Remembered before the selection, so the check does not depend on what the browser still
    // holds after its top controller has been pushed elsewhere.
    auto list = browser->topViewController();
    menu()->tableViewDidSelectRowAtIndexPath(*table, {0, 0});
    runUntilIdle();
    EXPECT_EQ(manager()->dashloNavigationController()->topViewController(), list);
    // The chosen row is still highlighted once the push has finished.
    EXPECT_EQ(table->_indexPathsForHighlightedRows(), std::vector<UXIndexPath>{(UXIndexPath{0, 0})});
}

// Covers the answers of the tab selection hook. An unrelated controller may be selected; the
// voicemail list without visual voicemail is refused and one URL is opened instead; in airplane
// mode the same list is allowed; with the subscription back it is allowed as well.
TEST_F(DashloManagerTest, WithoutVisualVoicemailTheVoicemailTabDialsAndIsRefusedOnlyWhenTheCallStarts) {
    auto server = VMTestVoicemailServer::install();
    server->setSubscribed(false);
    launch();
    connectCar();
    auto tabs = menu()->selectedViewController();
    EXPECT_TRUE(menu()->tabBarControllerShouldSelectViewController(*tabs, UXViewController::init()));
    std::shared_ptr<UXViewController> list = PHDashloVoicemailViewController::init();
    // The count is taken beforehand and compared as a difference, so URLs opened earlier do not
    // matter. The new one is looked for only after the idle run.
    const size_t before = UXApplicationTesting::openedURLs().size();
    EXPECT_FALSE(menu()->tabBarControllerShouldSelectViewController(*tabs, list));
    EXPECT_EQ(logged("Dashlo Voicemail Tab Selected, but visual voicemail is not available. Calling voicemail instead."), 1u);
    runUntilIdle();
    EXPECT_EQ(UXApplicationTesting::openedURLs().size(), before + 1);
    RadioSettings::init()->setAirplaneMode(true);
    EXPECT_TRUE(menu()->tabBarControllerShouldSelectViewController(*tabs, list));
    RadioSettings::init()->setAirplaneMode(false);
    runUntilIdle();
    server->setSubscribed(true);
    EXPECT_TRUE(menu()->tabBarControllerShouldSelectViewController(*tabs, list));
}
TEST_F(DashloManagerTest, TheCarVoicemailBadgeIsThePhonesVoicemailTabBadge) {
    PhoneSetBaseViewControllerMaker({});
    launch();
    // The badge belongs to a tab of the phone's own tab bar, so the base view controller has to be
    // a PhoneTabBarController. Both casts are asserted because the rest of the test dereferences
    // their results.
    auto tabs = kq::as<PhoneTabBarController>(app_->rootViewController()->baseViewController());
    ASSERT_TRUE(tabs);
    auto tab = kq::as<PHVoicemailNavigationController>(tabs->viewControllerForTabViewType(PhoneTabViewTypeVoicemail));
    ASSERT_TRUE(tab);
    // Without visual voicemail the tab's badge is the carrier's indicator.
    WXTelephonyTesting::setVoicemailIndicator(true, 4);
    // The badge is invalidated and then read with the result thrown away; the read is there for
    // its effect, and the idle run lets the change reach the car's voicemail manager.
    tab->_invalidateBadge();
    (void)tab->badge();
    runUntilIdle();
    EXPECT_EQ(PHDashloVoicemailManager::sharedVoicemailManager()->badgeString(), std::optional<std::string>("4"));
    WXTelephonyTesting::setVoicemailIndicator(false, 0);
    tab->_invalidateBadge();
    (void)tab->badge();
    runUntilIdle();
    // With the indicator off, the badge must be absent altogether, not the text "0".
    EXPECT_EQ(PHDashloVoicemailManager::sharedVoicemailManager()->badgeString(), std::nullopt);
}

// The session's in-call host names each call as the phone's in-call page does and says where it is: calling while it
// goes out, then its running time on the clock from when it first connected, on hold while held.
TEST_F(DashloManagerTest, TheSessionsInCallHostSaysWhoIsCalledAndWhereTheCallIs) {
    // String tables and network country are set up before launch, as the expected texts and the
    // way the number is written rest on them.
    installCallwrightStringTables(root() + "/Applications/Callwright.app");
    WXTelephonyTesting::setNetworkCountryCode("us");
    launch();
    connectCar(3, 2);
    auto call = WXTelephonyTesting::addCall("+12025550143", true, false, WXCallStatus::Sending);
    runUntilIdle();
    auto step = KQSessionSteps::handlerFor("carInCall");
    ASSERT_TRUE(step);
    // An empty result is what the step must return here; the in-call host is looked for only after
    // the run loop has settled.
    ASSERT_EQ((*step)(KQDictionary{{KQValue("show"), KQValue("calls")}}), std::nullopt);
    runUntilIdle();
    auto host = manager()->rootContainerViewController()->presentedViewController();
    ASSERT_TRUE(host);
    std::shared_ptr<PHDashloPhoneCallContainer> container;
    for (const auto& view : host->view()->subviews())
        if (auto found = kq::as<PHDashloPhoneCallContainer>(view)) container = found;
    ASSERT_TRUE(container);
    ASSERT_EQ(container->visibleCells().size(), 1u);
    // This one cell is kept through all the steps below, so each status change and clock tick has
    // to update its labels in place.
    auto cell = container->visibleCells()[0];
    EXPECT_EQ(cell->mainLabel()->text(), PHInCallViewController::calleeTextForCall(*call, PhoneApplication::contactStore()));
    EXPECT_NE(cell->mainLabel()->text(), "+12025550143") << "the number as the phone writes it";

    // One move in the call's life: an empty status leaves the call as it is, and seconds is how
    // far the clock moves after the status has been applied.
    struct Step {
        std::optional<WXCallStatus> status;
        double seconds;
        const char* subtitle;
    };
    // The running time carries on across a hold. The call connects at 0:00, five seconds later
    // shows 0:05, is held with no time passing, and after becoming active again for 60 seconds
    // shows 5 + 60 = 65 seconds, which is 1:05. A clock restarted on resuming would show 1:00.
    const Step steps[] = {
        {std::nullopt, 0, "calling…"},   {WXCallStatus::Active, 0, "0:00"},  {std::nullopt, 5, "0:05"},
        {WXCallStatus::Held, 0, "on hold"}, {WXCallStatus::Active, 60, "1:05"},
    };
    for (const auto& s : steps) {
        if (s.status) WXTelephonyTesting::setCallStatus(call, *s.status);
        runUntilIdle();
        if (s.seconds > 0) advance(s.seconds);
        EXPECT_EQ(cell->subtitleLabel()->text(), s.subtitle) << s.seconds;
    }
    WXTelephonyTesting::endCall(call, 0);
    runUntilIdle();
}

}  // namespace
