/*
 * Drives the Maps pane against a simulated registry and watch, checking its rows, defaults, pushes
 * and accessor lifetime. The fixture sets up the registry, the watch's copy of the preferences and
 * the pane's bundle, and the tests then change the version or the active watch and let pending
 * work run before they look. Reads and flips go through the rows themselves, so the selector
 * registrations are exercised too.
 */
#include <gtest/gtest.h>

#include "platform/device/KQDeviceTesting.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/prefs/QEJManager.h"
#include "platform/prefs/QEJTesting.h"
#include "settings-panes/VeskaMapsZizaziSettings/VeskaMapsSettingsController.h"
#include "settings-panes/tests/PaneTestSupport.h"

namespace {

using Names = std::vector<std::string>;

class VeskaMapsPaneTest : public PaneTest {
protected:
    // The base set-up comes first. The final runUntilIdle lets work queued by the set-up finish
    // before a test begins.
    void SetUp() override {
        PaneTest::SetUp();
        QEJTesting::installWatchCopy();
        KQBundle::setMainBundle(KQBundle::bundleWithPath(KQ_MAPS_PANE_BUNDLE));
        VXPairedDeviceRegistry::sharedInstance();  // the registry's notifications reach the pane's accessor
        runUntilIdle();
    }
    // Collects identifiers in display order. A group made from a name reports that name, which is
    // why "Turn Alerts" stands among preference keys in the expected lists.
    Names own(VeskaMapsSettingsController& pane) {
        Names out;
        auto rows = pane.applicationGroupSpecifiers();
        for (const auto& row : *rows) out.push_back(row->identifier());
        return out;
    }
    // Writes through an accessor of its own, past VeskaMapsSettingsManager, so no key is pushed.
    // The pane must pick the value up by synchronizing before it reads.
    void store(const std::string& key, const KQValue& value) {
        QEJDomainAccessor::initWithDomain(VeskaMapsDomain)->setObjectForKey(value, key);
    }
    // Asks the row for its value, which runs the getter registered under the row's selector. A key
    // with no row on show gives nil.
    KQValue value(VeskaMapsSettingsController& pane, const std::string& key) {
        auto rows = pane.applicationGroupSpecifiers();
        for (const auto& row : *rows)
            if (row->identifier() == key) return pane.valueForSpecifier(row);
        return {};
    }
};

// The comparison is order-sensitive: transit has to come after the "Show Navigation" group.
const Names kRoutes{"Turn Alerts",          "drivingTurnAlertsEnabled", "dashloDrivingTurnAlertsEnabled",
                                       "walkingTurnAlertsEnabled", "Show Navigation",      "transitTurnAlertsEnabled"};
const Names kLegacy{"Turn Alerts", "turnAlertsEnabled"};

TEST_F(VeskaMapsPaneTest, TheRowsFollowTheActiveWatchsMajorVersion) {
    auto pane = VeskaMapsSettingsController::init();
    EXPECT_EQ(pane->localizedPaneTitle(), "Maps");
    struct Case {
        std::string version;
        Names rows;
    };
    // "5" is the lowest version with route rows and has no dot to split at, "10.0" fails if
    // versions are compared as text, and the last two have no leading number. One pane serves all
    // the cases, so the rows must be chosen per call.
    for (const auto& c : std::vector<Case>{{"4.3.1", kLegacy}, {"5", kRoutes}, {"10.0", kRoutes}, {"", kLegacy}, {"x.1", kLegacy}}) {
        registry->setSystemVersion(watch, c.version);
        runUntilIdle();
        EXPECT_EQ(own(*pane), c.rows) << c.version;
    }
    registry->setActiveDevice(std::nullopt);
    runUntilIdle();
    EXPECT_EQ(own(*pane), kLegacy);
    auto rows = *VeskaMapsSettingsController::init()->applicationGroupSpecifiers();
    EXPECT_EQ(rows[0]->propertyForKey(XTFooterTextGroupKey), KQValue("The watch taps before each turn."));
}

TEST_F(VeskaMapsPaneTest, RouteSwitchesDefaultToTheGeneralSwitchAndEachWritesOnlyItsKey) {
    registry->setSystemVersion(watch, "5.0");
    runUntilIdle();
    auto pane = VeskaMapsSettingsController::init();
    for (const auto& key : {"drivingTurnAlertsEnabled", "dashloDrivingTurnAlertsEnabled", "walkingTurnAlertsEnabled", "transitTurnAlertsEnabled"})
        EXPECT_EQ(value(*pane, key), KQValue(true)) << key;
    EXPECT_EQ(pane->_legacyTurnAlertsEnabled(nullptr), KQValue(true));

    // With the general switch off, the three routes without a value must read false, and so must
    // transit, whose stored text is no boolean.
    store("turnAlertsEnabled", false);
    store("transitTurnAlertsEnabled", "yes");  // not a boolean: the default rules
    for (const auto& key : {"drivingTurnAlertsEnabled", "dashloDrivingTurnAlertsEnabled", "walkingTurnAlertsEnabled", "transitTurnAlertsEnabled"})
        EXPECT_EQ(value(*pane, key), KQValue(false)) << key;

    // Emptied here so that the single entry expected below can come only from the walking flip.
    QEJManager::clearJournal();
    auto rows = pane->applicationGroupSpecifiers();
    for (const auto& row : *rows)
        if (row->identifier() == "walkingTurnAlertsEnabled") {
            // Goes through the row's setter selector, not a direct call, so a mismatch between the
            // registered name and the row's name would fail here.
            ASSERT_TRUE(row->performSetter(true));
        }
    EXPECT_EQ(value(*pane, "walkingTurnAlertsEnabled"), KQValue(true));
    EXPECT_EQ(value(*pane, "drivingTurnAlertsEnabled"), KQValue(false));
    auto journal = QEJManager::journal();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].domain, "com.orvane.VeskaMaps");
    EXPECT_EQ(journal[0].keys, (std::vector<std::string>{"walkingTurnAlertsEnabled"}));
    EXPECT_EQ(QEJTesting::watchDomain(watch, VeskaMapsDomain).get("walkingTurnAlertsEnabled"), KQValue(true));
    EXPECT_TRUE(QEJTesting::watchDomain(watch, VeskaMapsDomain).get("turnAlertsEnabled").isNil());  // never pushed
}

TEST_F(VeskaMapsPaneTest, BuildInfoShowsOnlyOnAnInternalInstall) {
    registry->setSystemVersion(watch, "5.0");
    runUntilIdle();
    EXPECT_FALSE(VeskaMapsSettingsController::init()->buildInfoGroup());  // nothing stored
    store("Build_Info", "21S100");
    // The build string is stored by now, so the install flag alone keeps the group hidden.
    KQDeviceTesting::setInternalInstall(false);
    auto pane = VeskaMapsSettingsController::init();
    EXPECT_FALSE(pane->buildInfoGroup());
    EXPECT_EQ(own(*pane), kRoutes);
    KQDeviceTesting::setInternalInstall(true);
    // A new pane is needed, because the group is decided while init builds the rows.
    pane = VeskaMapsSettingsController::init();
    ASSERT_TRUE(pane->buildInfoGroup());
    EXPECT_EQ(own(*pane).back(), "Build Info:");
    EXPECT_EQ(pane->buildInfoGroup()->propertyForKey(XTFooterTextGroupKey), KQValue("21S100"));
    // Takes the override back so it does not carry over into later tests.
    KQDeviceTesting::setInternalInstall(std::nullopt);
}

TEST_F(VeskaMapsPaneTest, AnUnpairOrASwitchOfTheActiveWatchGivesAFreshAccessor) {
    auto first = QEJDomainAccessorVeskaMapsDomainAccessor();
    EXPECT_EQ(QEJDomainAccessorVeskaMapsDomainAccessor(), first);
    KQUUID second = registry->addDevice("Second");
    registry->setActiveDevice(second);
    // The accessor is dropped in answer to a notification, so pending work must run before the
    // next fetch.
    runUntilIdle();
    auto afterSwitch = QEJDomainAccessorVeskaMapsDomainAccessor();
    EXPECT_NE(afterSwitch, first);
    EXPECT_EQ(afterSwitch->pairingID(), second);
    // The write must land on the second watch alone; the first one's copy stays without the key.
    VeskaMapsSettingsManager::setBoolForKey(false, "walkingTurnAlertsEnabled");
    EXPECT_EQ(QEJTesting::watchDomain(second, VeskaMapsDomain).get("walkingTurnAlertsEnabled"), KQValue(false));
    EXPECT_TRUE(QEJTesting::watchDomain(watch, VeskaMapsDomain).get("walkingTurnAlertsEnabled").isNil());

    registry->removeDevice(second);
    runUntilIdle();
    EXPECT_NE(QEJDomainAccessorVeskaMapsDomainAccessor(), afterSwitch);
}

}  // namespace
