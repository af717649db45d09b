// Each choice of the setup flow made on its page with a finger, then seen by
// the component that acts on it, read from the store that component reads.

#include <functional>
#include <set>

#include "companion/optins/ZEBDiagnosticsOptinViewController.h"
#include "companion/optins/ZEBHealthChoiceViewController.h"
#include "companion/optins/ZEBHealthGoalViewController.h"
#include "companion/optins/ZEBHealthStatsViewController.h"
#include "companion/optins/ZEBLocationOptinViewController.h"
#include "companion/optins/ZEBTocksetAppsChoiceViewController.h"
#include "companion/optins/ZEBVokraOptinViewController.h"
#include "companion/optins/tests/ZEBOptinTestFixture.h"
#include "companion/settings/general/ZEBGeneralSettingsController.h"
#include "companion/settings/orientation/ZEBTrovikOrientationController.h"
#include "companion/setup/ZEBCrownOrientationChoiceViewController.h"
#include "companion/setup/ZEBSetupFinishedViewController.h"
#include "companion/setup/ZEBTrovikWristSelectionView.h"
#include "platform/companionsettings/XKTSettingsListSupport.h"
#include "platform/device/KQDeviceManagement.h"
#include "platform/device/KQDeviceState.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/kits/assistant/KQAssistant.h"
#include "platform/kits/appconduit/KQAppConduit.h"
#include "platform/kits/appconduit/KQAppConduitTesting.h"
#include "platform/kits/storeservices/KQWatchAppUpdateService.h"
#include "platform/location/KQLocation.h"
#include "platform/location/KQLocationTesting.h"
#include "platform/stores/health/XJCalorieGoal.h"
#include "platform/stores/health/XJCharacteristics.h"
#include "platform/stores/health/XJQuery.h"
#include "platform/ui/UXTestDriver.h"

namespace {

// A test here is a round trip: a page or bare view goes into one shared window, a tap lands on its
// button, the page reports to `engine`, and the choice is then read back through the accessor its
// readers use. `app`, `watch`, `registry` and `engine` come from ZEBOptinTest.
class ZEBSetupChoicesTest : public ZEBOptinTest {
protected:
    // The base must go first, because `app` and `watch` belong to it. The paired watch is then
    // made the app's active one before a test builds a page.
    void SetUp() override {
        ZEBOptinTest::SetUp();
        app->updateActiveWatch(VXPairedDeviceRegistry::sharedInstance()->deviceForPairingID(watch));
    }
    // The window goes while what the base set up is still standing. It is null in a test that
    // never taps, such as the wheelchair one, which drives its table directly.
    void TearDown() override {
        if (window) window->removeFromSuperview();
        window.reset();
        ZEBOptinTest::TearDown();
    }
    // A finger on the button where the page shows it.
    void tap(const std::shared_ptr<UXViewController>& page, const std::shared_ptr<UXButton>& button) {
        // A fatal assertion leaves only this helper. The test that called it runs on to its own
        // next check.
        ASSERT_TRUE(page);
        tap(page->view(), button);
    }
    // Takes a plain view as well as a controller's, which the wrist selection needs because it is
    // a view without a page around it.
    void tap(const std::shared_ptr<UXView>& shown, const std::shared_ptr<UXButton>& button) {
        ASSERT_TRUE(button);
        // Made at the first tap and kept for the rest of the test. Its size is the 375 by 667 that
        // the tests give their pages, so a page fills it exactly.
        if (!window) {
            window = UXWindow::init();
            window->setFrame({{0, 0}, {375, 667}});
            window->makeKeyAndVisible();
        }
        // One view at a time is in the window, so a page left from an earlier pass cannot lie over
        // the button and take the tap. A second tap on the same view leaves it where it is.
        if (shown->superview().get() != window.get()) {
            for (const auto& other : window->subviews()) other->removeFromSuperview();
            window->addSubview(shown);
        }
        // Layout comes before the conversion, since a button's frame means nothing until its page
        // has been laid out.
        UXTestDriver::layout(*window);
        // A frame is in the coordinates of the superview, so the superview does the converting. A
        // 100 by 40 button at (20, 300) in a container at (0, 64) becomes (20, 364) in the window,
        // and the finger goes to (70, 384).
        const GRRect where = button->superview()->convertRectToView(button->frame(), window.get());
        UXTestDriver::tap({where.midX(), where.midY()});
        // Work that the tap queued is finished here, so callers can check `engine->calls` or look
        // for an alert on their next line.
        runUntilIdle();
    }
    // Null until the first tap.
    std::shared_ptr<UXWindow> window;
};

// The watch's app records: one already on it, one it can take, one that needs a newer phone build first
// and one it cannot run.
class ZEBWatchAppsChoiceFlowTests : public ZEBSetupChoicesTest {
protected:
    // The base has already made the watch active, but without the app migration capability. The
    // registry change is let through first, and the watch is then handed to the app again from a
    // newly fetched record.
    void SetUp() override {
        ZEBSetupChoicesTest::SetUp();
        registry->setCapabilities(watch, {XKTAppMigrationCapabilityKey});
        runUntilIdle();
        app->updateActiveWatch(VXPairedDeviceRegistry::sharedInstance()->deviceForPairingID(watch));
    }
    // Runs before every case, because "install all" leaves Maps installed while the next case
    // expects to find only Mail there.
    void seedApps() {
        using State = KQAppConduitInstallState;
        // Old and Big are NotInstalled just like Maps. Only the extra key on each record tells
        // them apart, and "install all" must leave both alone.
        KQDictionary needsUpdate = KQAppConduitTesting::record("com.example.old", "Old", State::NotInstalled);
        needsUpdate.set(KQAppConduitArchitectureCompatibilityKey, int64_t(2));
        KQDictionary cannotRun = KQAppConduitTesting::record("com.example.big", "Big", State::NotInstalled);
        cannotRun.set(KQAppConduitIsCompatibleKey, false);
        // The outer keys are the watch apps' identifiers and the records carry the phone apps'.
        // installedApps() returns the outer ones, while the finished page's update request names
        // the inner one, "com.example.old".
        KQAppConduitTesting::setApplications(
            watch.UUIDString(), KQDictionary{{"com.example.mail.tocksetapp", KQAppConduitTesting::record("com.example.mail", "Mail", State::Installed)},
                                             {"com.example.maps.tocksetapp", KQAppConduitTesting::record("com.example.maps", "Maps", State::NotInstalled)},
                                             {"com.example.old.tocksetapp", needsUpdate},
                                             {"com.example.big.tocksetapp", cannotRun}});
    }
    // Asks the device connection instead of the page, so the answer is the installer's view of the
    // watch. An answer without apps gives an empty set.
    std::set<std::string> installedApps() {
        std::set<std::string> installed;
        // Tells an empty list from an answer that never came. Both would leave `installed` empty,
        // and a case could then fail for a misleading reason.
        auto done = std::make_shared<bool>(false);
        KQAppConduitDeviceConnection::sharedDeviceConnection()->fetchInstalledApplicationsWithDeviceWithErrorCompletion(
            device(), [&installed, done](const std::optional<KQDictionary>& apps, const KQErrorRef&) {
                for (const auto& [id, record] : apps.value_or(KQDictionary()))
                    if (record.dictionaryValue().get(KQAppConduitServerStatusKey).integerValue() == int64_t(KQAppConduitInstallState::Installed))
                        installed.insert(id.stringValue());
                *done = true;
            });
        // The completion may arrive later, so the queue is drained before the flag and the set are
        // used.
        runUntilIdle();
        EXPECT_TRUE(*done);
        return installed;
    }
    VXPairedDeviceRegistry::DeviceRef device() { return VXPairedDeviceRegistry::sharedInstance()->deviceForPairingID(watch); }
};

// Each case follows one choice through three readers in turn: the installer's records, the
// finished page's update requests and the General pane's switch. "later" and "install all" differ
// only in what is installed now; "more options" also turns automatic installs off and asks for no
// update.
TEST_F(ZEBWatchAppsChoiceFlowTests, EachChoiceReachesTheInstallerTheFinishedPageAndTheGeneralPane) {
    struct Case {
        const char* button;
        std::set<std::string> installed;
        bool alwaysInstall;
        size_t updates;  // the finished page's requests for newer phone builds
    };
    const Case cases[] = {
        {"install all", {"com.example.mail.tocksetapp", "com.example.maps.tocksetapp"}, true, 1},
        {"later", {"com.example.mail.tocksetapp"}, true, 1},
        {"more options", {"com.example.mail.tocksetapp"}, false, 0},
    };
    // The request list grows over the whole loop, so each case is measured from the previous
    // total. The totals run 1, then 2, then still 2 after "more options".
    size_t updatesBefore = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        seedApps();
        // The opposite of what the choice sets, so the General pane shows the choice and not what was there.
        KQAppConduitDeviceConnection::sharedDeviceConnection()->setAlwaysInstallForDevice(!c.alwaysInstall, device());
        // The engine is shared by the cases, and the check after the tap compares the whole list.
        // One "done" must come from this page, and a second would fail.
        engine->calls.clear();
        auto page = show<ZEBTocksetAppsChoiceViewController>();
        const std::string button = c.button;
        tap(page, button == "install all" ? page->suggestedChoiceButton()
                  : button == "later"     ? page->alternateChoiceButton()
                                          : page->moreOptionsButton());
        EXPECT_EQ(engine->calls, std::vector<std::string>{"done"});
        EXPECT_EQ(installedApps(), c.installed);

        // The finished page gets its view and settles before the pairing notification is posted,
        // because a notification reaches only observers that are already registered.
        auto finished = ZEBSetupFinishedViewController::init();
        finished->setDelegate(engine);
        finished->view()->setFrame({0, 0, 375, 667});
        runUntilIdle();
        KQNotificationCenter::defaultCenter().postNotificationName(VXPairedDeviceRegistryDeviceDidPairNotification);
        runUntilIdle();
        const auto requests = KQWatchAppUpdateServiceTesting::requests();
        // Fatal, because back() below needs at least one entry. With the total confirmed and
        // `c.updates` nonzero, the list cannot be empty.
        ASSERT_EQ(requests.size(), updatesBefore + c.updates);
        if (c.updates) {
            EXPECT_EQ(requests.back(), "com.example.old auto");
        }
        updatesBefore = requests.size();

        // A new pane is built after the choice, so its switch has to come from the stored setting
        // and not from something an older pane remembered.
        auto general = ZEBGeneralSettingsController::init();
        runUntilIdle();
        EXPECT_EQ(general->automaticDownloadsEnabled(nullptr).boolValue(), c.alwaysInstall);
    }
}

// Another program reads the choice afresh: nothing this process keeps of it in memory is left.
void asAnotherProcess() {
    kq::detail::resetDeviceManagement();
    KQLocationTesting::reset();
}

// The opt-in pages that store a yes or a no where programs other than the app read it: the weather and
// health apps and the backup daemon (location, diagnostics), the assistant's services (dictation), the
// route page on a later setup.
TEST_F(ZEBSetupChoicesTest, EachOptinAnswerIsReadWhereItsReadersLook) {
    // The readers return a KQValue so that booleans and enum values fit one column of the table.
    // An enum goes in as int64_t here and in `expected`, so that like is compared with like.
    auto services = [] { return KQValue(KQLocationManager::locationServicesEnabled()); };
    auto route = [] { return KQValue(int64_t(KQLocationManager::authorizationStatusForBundle(ZEBWatchWorkoutLocationBundle))); };
    auto faces = [] { return KQValue(int64_t(KQLocationManager::authorizationStatusForBundle(ZEBWatchFacesLocationBundle))); };
    // Fetches the shared connection inside the lambda. It runs after asAnotherProcess(), so it
    // must not hold a connection taken before that reset.
    auto diagnostics = [] {
        return KQValue(int64_t(KQDeviceManagement::sharedConnection()->effectiveBoolValueForSetting(
            KQDeviceManagementSettingAllowDiagnosticSubmission)));
    };
    auto dictation = [] { return KQValue(KQDictationConnection::dictationIsEnabled()); };
    struct Case {
        const char* page;
        bool accept;
        std::function<KQValue()> read;
        KQValue expected;
    };
    // The location page has two rows for a yes because that one answer is read in two places: the
    // switch for location services and the authorization of the watch faces bundle.
    const Case cases[] = {
        {"ZEBLocationOptinViewController", true, services, KQValue(true)},
        {"ZEBLocationOptinViewController", true, faces, KQValue(int64_t(KQAuthorizationStatus::AuthorizedWhenInUse))},
        {"ZEBLocationOptinViewController", false, services, KQValue(false)},
        {"ZEBFitnessRouteOptinViewController", true, route, KQValue(int64_t(KQAuthorizationStatus::AuthorizedWhenInUse))},
        {"ZEBFitnessRouteOptinViewController", false, route, KQValue(int64_t(KQAuthorizationStatus::Denied))},
        {"ZEBDiagnosticsOptinViewController", true, diagnostics, KQValue(int64_t(KQRestrictionValue::Allowed))},
        {"ZEBDiagnosticsOptinViewController", false, diagnostics, KQValue(int64_t(KQRestrictionValue::Forbidden))},
        {"ZEBDictationOptinViewController", true, dictation, KQValue(true)},
        {"ZEBDictationOptinViewController", false, dictation, KQValue(false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.page) + (c.accept ? " yes" : " no"));
        // Each starts from the other answer, so what is read is this choice's.
        KQLocationManager::setLocationServicesEnabled(!c.accept);
        KQAssistantPreferences::sharedPreferences().setDictationIsEnabled(!c.accept);
        engine->calls.clear();
        // Pages are made from their class names, so the table needs no type for each. The cast
        // then checks the one thing the loop relies on, that every page is a
        // ZEBOptinViewController with the two choice buttons.
        const KQClass* pageClass = KQClass::named(c.page);
        ASSERT_TRUE(pageClass);
        auto page = std::dynamic_pointer_cast<ZEBOptinViewController>(pageClass->create());
        ASSERT_TRUE(page);
        page->setDelegate(engine);
        page->view()->setFrame({0, 0, 375, 667});
        tap(page, c.accept ? page->suggestedChoiceButton() : page->alternateChoiceButton());
        // Some pages ask again after a yes, and the rest skip this block. The alert's last action
        // is the one that goes through with the yes, and "done" is expected only after it.
        if (auto alert = alertOver(page)) {
            ASSERT_TRUE(c.accept) << "only a yes is confirmed";
            ASSERT_TRUE(UXTestDriver::tapAlertAction(*alert, alert->actions().back()->title()));
            runUntilIdle();
        }
        EXPECT_EQ(engine->calls, std::vector<std::string>{"done"});
        // Must stand between the choice and the read. Without it a page that changed only the
        // state in memory would pass.
        asAnotherProcess();
        EXPECT_EQ(c.read(), c.expected);
    }
}

// The wheelchair-data answer of the health details page: the care settings pane and later setups read it.
TEST_F(ZEBSetupChoicesTest, TheWheelchairDataAnswerIsReadWhereTheCareSettingsLook) {
    // The capability and the person's details are in place, and the queue is drained, before the
    // page is built from them.
    registry->setCapabilities(watch, {ZEBCapabilityWheelchair});
    XJHealthStoreTesting::setCharacteristics({.biologicalSex = 1, .heightInCentimeters = 170, .bodyMassInKilograms = 60});
    runUntilIdle();
    for (bool allow : {true, false}) {
        SCOPED_TRACE(allow ? "allow" : "deny");
        // Cleared for each pass, so hasWheelchairDataSubmissionAllowedBeenSet() can be true only
        // through this pass's answer and not through the one before.
        KQDeviceTesting::clearRestriction(KQDeviceManagementSettingAllowWheelchairDataSubmission);
        auto page = show<ZEBHealthStatsViewController>();
        auto table = std::dynamic_pointer_cast<ZEBHealthStatsTableViewController>(page->viewController());
        ASSERT_TRUE(table);
        table->view();
        ASSERT_TRUE(UXTestDriver::selectRow(*table->tableView(), {0, 4}));
        table->careSettingsDataSource()->editedSettingsController()->setWheelchairUse(2);
        // Leaving the page with a wheelchair answer edited in is what brings up the alert. The
        // edit and this call are made directly, without a finger.
        table->_done();
        auto alert = alertOver(table);
        ASSERT_TRUE(alert);
        // The choice is made by position: the first action allows and the third denies. A change
        // in the alert's order would break this line.
        ASSERT_TRUE(UXTestDriver::tapAlertAction(*alert, alert->actions()[allow ? 0 : 2]->title()));
        runUntilIdle();
        asAnotherProcess();
        auto profile = KQDeviceManagement::sharedConnection();
        // Both questions are needed for the deny pass: a false from the second alone could also
        // mean that no answer was stored.
        EXPECT_TRUE(profile->hasWheelchairDataSubmissionAllowedBeenSet());
        EXPECT_EQ(profile->isWheelchairDataSubmissionAllowed(), allow);
    }
}

// The move goal: the activity app finds it, and a later setup does not ask for one again.
TEST_F(ZEBSetupChoicesTest, TheMoveGoalIsFoundByTheActivityAppAndALaterSetup) {
    registry->setCapabilities(watch, {ZEBCapabilityRivora});
    runUntilIdle();
    // Asked before and after the goal is set. The change from true to false is what shows that a
    // later setup leaves the question out.
    EXPECT_TRUE(ZEBHealthChoiceViewController::controllerNeedsToRun()) << "no goal yet";
    auto page = show<ZEBHealthGoalViewController>();
    auto table = std::dynamic_pointer_cast<ZEBHealthGoalTableViewController>(page->viewController());
    ASSERT_TRUE(table);
    table->view()->setFrame({0, 0, 375, 667});
    table->viewDidLayoutSubviews();
    // No goal is entered first, so the page's starting value is what gets stored.
    tap(table, table->continueButton());
    EXPECT_EQ(engine->calls, std::vector<std::string>{"done"});

    // Three outcomes stay apart: no value if the handler never ran, 0 if it ran without samples,
    // and 1 for the single goal expected.
    std::optional<size_t> goals;
    auto query = XJAnchoredObjectQuery::initWithTypePredicateAnchorLimitResultsHandler(
        XJCalorieGoalType(), std::nullopt, std::nullopt, 0,
        [&goals](const std::shared_ptr<XJAnchoredObjectQuery>&, std::optional<std::vector<XJSampleRef>> samples,
                 std::optional<std::vector<XJDeletedObject>>, std::optional<XJQueryAnchor>, KQErrorRef) {
            goals = samples ? samples->size() : 0;
        });
    // The query runs on a store object of its own, so the goal has to be found in what store
    // objects share, not in the one the page used.
    XJHealthStore::init()->executeQuery(query);
    runUntilIdle();
    EXPECT_EQ(goals, std::optional<size_t>(1));
    EXPECT_FALSE(ZEBHealthChoiceViewController::controllerNeedsToRun());
}

// The crown and wrist choices of the post-pairing pages: the orientation settings show them.
TEST_F(ZEBSetupChoicesTest, TheCrownAndWristChoicesAreWhatTheOrientationSettingsShow) {
    // Builds a new pane on each call, so the answer comes from the stored setting. specifiers()
    // goes first so that the rows exist when one is looked up by its ID. A missing row or a group
    // with nothing checked gives an empty string, which fails the comparison without touching a
    // null pointer.
    auto checked = [](const char* group) {
        auto pane = ZEBTrovikOrientationController::init();
        pane->specifiers();
        auto row = pane->specifierForID(group);
        auto chosen = row ? row->propertyForKey(XTRadioGroupCheckedSpecifierKey).objectAs<XTSpecifier>() : nullptr;
        return chosen ? chosen->identifier() : std::string();
    };
    // Going through both sides proves that a choice is stored: whatever the setting was before, it
    // cannot match both passes, and the right pass has to replace the left one.
    for (bool right : {false, true}) {
        SCOPED_TRACE(right ? "right" : "left");
        auto crown = ZEBCrownOrientationChoiceViewController::init();
        crown->setDelegate(engine);
        crown->view()->setFrame({0, 0, 375, 667});
        crown->viewDidLoad();
        runUntilIdle();
        tap(crown, right ? crown->rightCrownButton() : crown->leftCrownButton());
        EXPECT_EQ(checked("ORIENTATION_CHOICE_ID"), right ? "DOVRA_ON_RIGHT_ID" : "DOVRA_ON_LEFT_ID");

        auto wrist = ZEBTrovikWristSelectionView::initWithFrame({0, 0, 375, 667});
        // The wrist choice is made in mode 4, which the view reaches here by way of mode 3.
        // Neither step is animated, so the buttons are in place before the tap is aimed.
        wrist->setModeAnimated(3, false);
        wrist->setModeAnimated(4, false);
        tap(wrist, right ? wrist->rightButton() : wrist->leftButton());
        EXPECT_EQ(checked("WRIST_CHOICE_ID"), right ? "RIGHT_HAND_ID" : "LEFT_HAND_ID");
        EXPECT_EQ(ZEBTrovikOrientationController::wristChoice(), right ? "Right" : "Left");
    }
}

}  // namespace
