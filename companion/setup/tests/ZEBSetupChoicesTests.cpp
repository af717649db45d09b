// Each choice of the setup flow made on its page with a finger, then seen by
// the component that acts on it, read from the store that component reads.

#include <set>

#include "companion/optins/ZEBTocksetAppsChoiceViewController.h"
#include "companion/optins/tests/ZEBOptinTestFixture.h"
#include "companion/settings/general/ZEBGeneralSettingsController.h"
#include "companion/setup/ZEBSetupFinishedViewController.h"
#include "platform/companionsettings/XKTSettingsListSupport.h"
#include "platform/kits/appconduit/KQAppConduit.h"
#include "platform/kits/appconduit/KQAppConduitTesting.h"
#include "platform/kits/storeservices/KQWatchAppUpdateService.h"
#include "platform/ui/UXTestDriver.h"

namespace {

class ZEBSetupChoicesTest : public ZEBOptinTest {
protected:
    void SetUp() override {
        ZEBOptinTest::SetUp();
        app->updateActiveWatch(VXPairedDeviceRegistry::sharedInstance()->deviceForPairingID(watch));
    }
    void TearDown() override {
        if (window) window->removeFromSuperview();
        window.reset();
        ZEBOptinTest::TearDown();
    }
    // A finger on the button where the page shows it.
    void tap(const std::shared_ptr<XKTSetupOptinViewController>& page, const std::shared_ptr<UXButton>& button) {
        ASSERT_TRUE(button);
        if (!window) {
            window = UXWindow::init();
            window->setFrame({{0, 0}, {375, 667}});
            window->makeKeyAndVisible();
        }
        for (const auto& shown : window->subviews()) shown->removeFromSuperview();
        window->addSubview(page->view());
        UXTestDriver::layout(*window);
        const GRRect shown = button->superview()->convertRectToView(button->frame(), window.get());
        UXTestDriver::tap({shown.midX(), shown.midY()});
        runUntilIdle();
    }
    std::shared_ptr<UXWindow> window;
};

// The watch's app records: one already on it, one it can take, one that needs a newer phone build first
// and one it cannot run.
class ZEBWatchAppsChoiceFlowTests : public ZEBSetupChoicesTest {
protected:
    void SetUp() override {
        ZEBSetupChoicesTest::SetUp();
        registry->setCapabilities(watch, {XKTAppMigrationCapabilityKey});
        runUntilIdle();
        app->updateActiveWatch(VXPairedDeviceRegistry::sharedInstance()->deviceForPairingID(watch));
    }
    void seedApps() {
        using State = KQAppConduitInstallState;
        KQDictionary needsUpdate = KQAppConduitTesting::record("com.example.old", "Old", State::NotInstalled);
        needsUpdate.set(KQAppConduitArchitectureCompatibilityKey, int64_t(2));
        KQDictionary cannotRun = KQAppConduitTesting::record("com.example.big", "Big", State::NotInstalled);
        cannotRun.set(KQAppConduitIsCompatibleKey, false);
        KQAppConduitTesting::setApplications(
            watch.UUIDString(), KQDictionary{{"com.example.mail.tocksetapp", KQAppConduitTesting::record("com.example.mail", "Mail", State::Installed)},
                                             {"com.example.maps.tocksetapp", KQAppConduitTesting::record("com.example.maps", "Maps", State::NotInstalled)},
                                             {"com.example.old.tocksetapp", needsUpdate},
                                             {"com.example.big.tocksetapp", cannotRun}});
    }
    std::set<std::string> installedApps() {
        std::set<std::string> installed;
        auto done = std::make_shared<bool>(false);
        KQAppConduitDeviceConnection::sharedDeviceConnection()->fetchInstalledApplicationsWithDeviceWithErrorCompletion(
            device(), [&installed, done](const std::optional<KQDictionary>& apps, const KQErrorRef&) {
                for (const auto& [id, record] : apps.value_or(KQDictionary()))
                    if (record.dictionaryValue().get(KQAppConduitServerStatusKey).integerValue() == int64_t(KQAppConduitInstallState::Installed))
                        installed.insert(id.stringValue());
                *done = true;
            });
        runUntilIdle();
        EXPECT_TRUE(*done);
        return installed;
    }
    VXPairedDeviceRegistry::DeviceRef device() { return VXPairedDeviceRegistry::sharedInstance()->deviceForPairingID(watch); }
};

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
    size_t updatesBefore = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        seedApps();
        // The opposite of what the choice sets, so the General pane shows the choice and not what was there.
        KQAppConduitDeviceConnection::sharedDeviceConnection()->setAlwaysInstallForDevice(!c.alwaysInstall, device());
        engine->calls.clear();
        auto page = show<ZEBTocksetAppsChoiceViewController>();
        const std::string button = c.button;
        tap(page, button == "install all" ? page->suggestedChoiceButton()
                  : button == "later"     ? page->alternateChoiceButton()
                                          : page->moreOptionsButton());
        EXPECT_EQ(engine->calls, std::vector<std::string>{"done"});
        EXPECT_EQ(installedApps(), c.installed);

        auto finished = ZEBSetupFinishedViewController::init();
        finished->setDelegate(engine);
        finished->view()->setFrame({0, 0, 375, 667});
        runUntilIdle();
        KQNotificationCenter::defaultCenter().postNotificationName(VXPairedDeviceRegistryDeviceDidPairNotification);
        runUntilIdle();
        const auto requests = KQWatchAppUpdateServiceTesting::requests();
        ASSERT_EQ(requests.size(), updatesBefore + c.updates);
        if (c.updates) EXPECT_EQ(requests.back(), "com.example.old auto");
        updatesBefore = requests.size();

        auto general = ZEBGeneralSettingsController::init();
        runUntilIdle();
        EXPECT_EQ(general->automaticDownloadsEnabled(nullptr).boolValue(), c.alwaysInstall);
    }
}

}  // namespace
