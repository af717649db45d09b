/*
 * Loads the built settings pane and the built notification plug-in and checks how they behave from
 * outside. The first test delivers bulletins under each mix of watch version, override and
 * bulletin kind, and compares the forwarding decision and the log with a rule computed in the
 * test. The second checks that each bundle has its own copy of the support classes and that their
 * log lines land in the expected categories. Both clear the log before an action, so that the
 * checks see only what that action wrote.
 */
#include <gtest/gtest.h>

#include "platform/fs/KQBundle.h"
#include "platform/settingskit/XTListController.h"
#include "platform/stores/bulletins/DUVPingSubscriber.h"
#include "platform/ui/UXTestDriver.h"
#include "platform/calendarinterface/KQCalendarChooser.h"
#include "platform/prefs/KQUserDefaults.h"
#include "settings-panes/calendar-support/VeskaCalendarPreferences.h"
#include "settings-panes/calendar-support/tests/CalendarPaneTest.h"

namespace {

// Nothing of the two bundles is linked in: each load brings its own code.
class CalendarBundleLoadingTest : public CalendarPaneTest {
protected:
    // The watch's OS version ("" for no active watch) and the override in the calendar app's defaults.
    void setWatch(const std::string& version, std::optional<bool> override) {
        if (version.empty()) {
            registry->setActiveDevice(std::nullopt);
        } else {
            registry->setActiveDevice(watch);
            registry->setSystemVersion(watch, version);
        }
        // Set on every call, also when there is no override, so that a true or false from an
        // earlier combination does not carry over into the next.
        KQUserDefaults::initWithSuiteName(VeskaCalendarAppDefaultsDomain)
            ->setObjectForKey(override ? KQValue(*override) : KQValue(), "EnableTTLOnWatch");
        // Device changes are observed on the main queue, so the queue has to drain before a
        // bulletin is delivered; otherwise the decision could still rest on the previous watch.
        runUntilIdle();
    }
};


TEST_F(CalendarBundleLoadingTest, TheBuiltPlugInSuppressesTimeToLeaveOnlyForAWatchThatMakesItsOwn) {
    auto harness = DUVPingSubscriberHarness::init();
    KQErrorRef error;
    auto subscriber = harness->loadPlugInAtPath(KQ_CALENDAR_PLUGIN_BUNDLE, &error);
    ASSERT_TRUE(subscriber) << (error ? error->description() : "");
    EXPECT_EQ(subscriber->className(), "VeskaCalendarPingSubscriber");
    EXPECT_EQ(subscriber->subscribedSectionIDs(), std::vector<std::string>{CalendarAppIdentifier});
    EXPECT_TRUE(log().contains("pingSubscriber did load; current ttlRemoteForwardingEnabledForWatch: 0"));

    int n = 0;
    // Three versions, three override states and two bulletin kinds make 18 deliveries.
    for (const std::string version : {"", "4.2", "5.0"})
        for (std::optional<bool> override : {std::optional<bool>(), std::optional<bool>(true), std::optional<bool>(false)})
            for (bool ttl : {true, false}) {
                setWatch(version, override);
                // Cleared after setWatch(), because the loop at the end requires every remaining
                // line to be in "alerts_ttl", and lines from the device change would count too.
                log().clear();
                // The override wins over the version, and without one only "5.0" counts. So "4.2"
                // with override true suppresses a time-to-leave bulletin, while "5.0" with
                // override false allows it.
                bool watchMakesItsOwn = override.value_or(version == "5.0");
                bool suppressed = ttl && watchMakesItsOwn;
                // Every delivery gets a new identifier, b1 to b18, so the identity check further
                // down is tied to this round's bulletin.
                auto made = harness->deliverBulletin(calendarBulletin("b" + std::to_string(++n), ttl));
                // Fatal, because made[0] is read next and would be out of range on an empty
                // result.
                ASSERT_EQ(made.size(), 1u);
                SCOPED_TRACE("watch " + version + " override " + (override ? std::to_string(*override) : "none") +
                             (ttl ? " ttl" : " ordinary"));
                EXPECT_EQ(made[0].forwardType, suppressed ? DUVForwardTypeSuppress : DUVForwardTypeAllow);
                // The log prints forwarding as 1 or 0, the opposite of watchMakesItsOwn;
                // std::to_string on a bool gives the same digits.
                EXPECT_TRUE(log().containsLine("remoteTTLForwardingEnabled: " + std::to_string(!watchMakesItsOwn) +
                                               ", bulletinIsTTL: " + std::to_string(ttl) +
                                               " -> action: " + (suppressed ? "Suppress" : "Allow")));
                EXPECT_TRUE(log().containsLine("Asked ttlRemoteForwardingEnabledForWatch; returning " +
                                               std::to_string(!watchMakesItsOwn)));
                // The bulletin's identity is logged, never its text.
                EXPECT_TRUE(log().contains("pingSubscriber received bulletin: b" + std::to_string(n)));
                EXPECT_FALSE(log().contains("dentist"));
                for (const auto& line : log().lines()) EXPECT_EQ(line.category, "alerts_ttl");
            }
}

TEST_F(CalendarBundleLoadingTest, EachBundleCarriesItsOwnSupportModuleAndLogsToItsCategories) {
    KQErrorRef error;
    auto pane = KQBundle::loadedBundleAtPath(KQ_CALENDAR_PANE_BUNDLE, KQBundleKindPane, &error);
    ASSERT_TRUE(pane) << (error ? error->description() : "");
    auto harness = DUVPingSubscriberHarness::init();
    auto subscriber = harness->loadPlugInAtPath(KQ_CALENDAR_PLUGIN_BUNDLE, &error);
    ASSERT_TRUE(subscriber) << (error ? error->description() : "");
    // Finds the plug-in's bundle through the class of the loaded subscriber, since the harness
    // returns the subscriber and not the bundle.
    auto plugin = KQBundle::bundleForClass(subscriber->objectClass());
    ASSERT_TRUE(plugin);
    EXPECT_NE(plugin, pane);

    const KQClass* inPane = pane->classNamed("VeskaCalendarPreferences");
    const KQClass* inPlugin = plugin->classNamed("VeskaCalendarPreferences");
    ASSERT_TRUE(inPane && inPlugin);
    // The two classes share a name but must be separate objects, each owned by the bundle that
    // registered it. One shared class would mean one bundle was running the other's code.
    EXPECT_NE(inPane, inPlugin);
    EXPECT_EQ(inPane->owner(), pane.get());
    EXPECT_EQ(inPlugin->owner(), plugin.get());

    auto page = std::dynamic_pointer_cast<XTListController>(pane->makePrincipalObject(&error));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->localizedPaneTitle(), "Calendar");
    auto custom = page->specifierForID("CALENDARS_CUSTOM_ID");
    ASSERT_TRUE(custom);
    log().clear();
    ASSERT_TRUE(UXTestDriver::selectRow(*page->table(), *page->indexPathForSpecifier(custom)));
    runUntilIdle();
    // Choosing the custom row must store an empty array, not leave the key absent: the empty array
    // marks a custom choice that hides no calendar, while an absent key would still mirror the
    // phone.
    EXPECT_EQ(QEJTesting::watchDomain(watch, CalendarAppIdentifier).get("CustomDeselectedCalendarHashes"), KQValue(KQArray{}));
    EXPECT_TRUE(log().containsLine("YDHSettingsController: Set Using Custom Calendars: 1"));
    for (const auto& line : log().lines("selected_calendars")) EXPECT_EQ(line.subsystem, "com.orvane.VeskaCalendar");

    // Drops the lines from the pane, so the last two checks judge the plug-in alone. Delivering a
    // bulletin must write to "alerts_ttl" and leave "selected_calendars" empty.
    log().clear();
    auto bulletin = KQBulletin::initWithSectionIDBulletinID(CalendarAppIdentifier, "b1");
    EXPECT_EQ(harness->deliverBulletin(bulletin).at(0).forwardType, DUVForwardTypeAllow);
    EXPECT_FALSE(log().lines("alerts_ttl").empty());
    EXPECT_TRUE(log().lines("selected_calendars").empty());
}

}  // namespace
