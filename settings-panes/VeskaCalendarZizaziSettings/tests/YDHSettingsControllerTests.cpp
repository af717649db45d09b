#include <gtest/gtest.h>

#include "platform/fs/KQBundle.h"
#include "platform/kits/tones/KQToneManagers.h"
#include "platform/settingskit/XKTColors.h"
#include "platform/settingskit/XTTableCell.h"
#include "platform/stores/bulletins/KQBulletinSectionInfo.h"
#include "platform/stores/calendar/KQCalendarPreferences.h"
#include "platform/ui/UXTestDriver.h"
#include "settings-panes/VeskaCalendarZizaziSettings/YDHCalendarsSelectionController.h"
#include "settings-panes/VeskaCalendarZizaziSettings/YDHSettingsController.h"
#include "settings-panes/VeskaCalendarZizaziSettings/YDHSubsectionSettingsController.h"
#include "settings-panes/calendar-support/VeskaCalendarPreferences.h"
#include "settings-panes/calendar-support/tests/CalendarPaneTest.h"

namespace {

const std::vector<std::string> kSubsectionIDs{
    std::string(CalendarAppIdentifier) + ".bulletin-subsection.upcomingEvents",
    std::string(CalendarAppIdentifier) + ".bulletin-subsection.invitations",
    std::string(CalendarAppIdentifier) + ".bulletin-subsection.Responses",
    std::string(CalendarAppIdentifier) + ".bulletin-subsection.resourceChanges",
};

class YDHSettingsControllerTest : public CalendarPaneTest {
protected:
    void SetUp() override {
        CalendarPaneTest::SetUp();
        // The pane's code is linked in: its texts come from the built bundle's table.
        KQBundle::setMainBundle(KQBundle::bundleWithPath(KQ_CALENDAR_PANE_BUNDLE));
        auto phone = KQBulletinSectionInfo::initWithSectionID(CalendarAppIdentifier);
        const char* names[] = {"Upcoming", "Invitations", "Responses", "Shared"};
        for (size_t i = 0; i < kSubsectionIDs.size(); ++i) {
            auto sub = KQBulletinSectionInfo::initWithSectionID(CalendarAppIdentifier);
            sub->subsectionID = kSubsectionIDs[i];
            sub->displayName = names[i];
            sub->showsInNotificationCenter = i != 1;
            phone->subsections.push_back(sub);
        }
        KQBulletinStore::sharedInstance()->setSectionInfo(phone);
        seedCalendar("Work", "h1");
        seedCalendar("Home", "h2");
        pane = YDHSettingsController::init();
        navigation = UXNavigationController::initWithRootViewController(pane);
    }
    std::vector<std::string> ids() {
        std::vector<std::string> out;
        for (const auto& r : pane->specifiers()) out.push_back(r->identifier());
        return out;
    }
    void tap(const std::string& id) {
        auto row = pane->specifierForID(id);
        ASSERT_TRUE(row) << id;
        ASSERT_TRUE(UXTestDriver::selectRow(*pane->table(), *pane->indexPathForSpecifier(row)));
        runUntilIdle();
    }
    std::vector<QEJSyncRequest> calendarPushes() {
        std::vector<QEJSyncRequest> out;
        for (const auto& r : QEJManager::journal())
            if (r.domain == CalendarAppIdentifier) out.push_back(r);
        return out;
    }
    XTSpecifierRef checkedCalendarRow() {
        return pane->specifierForID(YDHCalendarsMirrorGroupID)->propertyForKey(XTRadioGroupCheckedSpecifierKey).objectAs<XTSpecifier>();
    }

    std::shared_ptr<YDHSettingsController> pane;
    std::shared_ptr<UXNavigationController> navigation;
};

TEST_F(YDHSettingsControllerTest, TheCalendarsGroupNeedsAWatchOnThreeOrLater) {
    for (const char* version : {"2.2", "3.0", "5.0"}) {
        registry->setSystemVersion(watch, version);
        pane->reloadSpecifiers();
        std::vector<std::string> expected{XKTMirrorGroupID, XKTMirrorOptionID, XKTCustomOptionID};
        if (std::string(version) != "2.2")
            expected.insert(expected.end(), {YDHCalendarsMirrorGroupID, YDHCalendarsMirrorSwitchID, YDHCalendarsMirrorSwitchCustomID});
        EXPECT_EQ(ids(), expected) << version;
    }
    EXPECT_EQ(pane->specifierForID(XKTMirrorGroupID)->name(), "Notifications");
    EXPECT_EQ(pane->localizedPaneTitle(), "Calendar");
    EXPECT_EQ(pane->applicationBundleIdentifier(), CalendarAppIdentifier);
    EXPECT_EQ(checkedCalendarRow()->identifier(), YDHCalendarsMirrorSwitchID);
    EXPECT_EQ(pane->specifierForID(YDHCalendarsMirrorSwitchCustomID)->propertyForKey(XTHidesDisclosureIndicatorKey), KQValue(true));
    // Shows alerts; the invitations are kept out of the notification centre on the phone.
    EXPECT_EQ(pane->specifierForID(XKTMirrorGroupID)->propertyForKey(XTFooterTextGroupKey),
              KQValue("Show Alerts\nUpcoming: On\nInvitations: Off\nResponses: On\nShared: On"));
}

TEST_F(YDHSettingsControllerTest, SwitchingToCustomSeedsFromThePhoneAndTheMirrorRowWhileMirroringWritesNothing) {
    QEJManager::clearJournal();
    tap(YDHCalendarsMirrorSwitchID);
    EXPECT_TRUE(calendarPushes().empty());
    EXPECT_FALSE(pane->usingCustomCalendars());

    struct Case {
        std::optional<KQArray> phone;
        KQArray seeded;
    };
    for (const auto& c : std::vector<Case>{{std::nullopt, KQArray{}}, {KQArray{"h2"}, KQArray{"h2"}}}) {
        KQCalendarPreferences::sharedPreferences()->setDeselectedCalendarSyncHashes(c.phone);
        QEJManager::clearJournal();
        tap(YDHCalendarsMirrorSwitchCustomID);
        EXPECT_TRUE(pane->usingCustomCalendars());
        EXPECT_EQ(VeskaCalendarPreferences::sharedPreferences()->customDeselectedCalendarHashes(), c.seeded);
        ASSERT_EQ(calendarPushes().size(), 1u);
        EXPECT_EQ(calendarPushes()[0].keys, std::vector<std::string>{"CustomDeselectedCalendarHashes"});
        EXPECT_EQ(checkedCalendarRow()->identifier(), YDHCalendarsMirrorSwitchCustomID);
        // The chooser page is presented modally, seeded with what the watch shows.
        auto selection = kq::as<YDHCalendarsSelectionController>(pane->presentedViewController());
        ASSERT_TRUE(selection);
        std::vector<std::string> shown{"Work"};
        if (c.seeded.empty()) shown.push_back("Home");
        EXPECT_EQ(titles(selection->model()->selectedCalendars()), shown);
        selection->dismiss();
        runUntilIdle();
        tap(YDHCalendarsMirrorSwitchID);
        EXPECT_FALSE(pane->usingCustomCalendars());
        EXPECT_EQ(checkedCalendarRow()->identifier(), YDHCalendarsMirrorSwitchID);
    }
}

TEST_F(YDHSettingsControllerTest, DoneWithNothingSelectedHidesEveryEventCalendar) {
    tap(YDHCalendarsMirrorSwitchCustomID);
    auto selection = kq::as<YDHCalendarsSelectionController>(pane->presentedViewController());
    ASSERT_TRUE(selection);
    selection->loadViewIfNeeded();
    auto chooser = selection->chooser();
    ASSERT_TRUE(chooser);
    EXPECT_EQ(selection->embeddedNavigationController()->topViewController(), chooser);
    EXPECT_TRUE(UXColorEqual(selection->embeddedNavigationController()->navigationBar()->titleTextAttributes().foregroundColor,
                             XKTTextColor()));
    EXPECT_TRUE(chooser->showsDoneButton());
    EXPECT_FALSE(chooser->showDetailAccessories());
    EXPECT_TRUE(chooser->disableCalendarEditing());
    EXPECT_EQ(chooser->styleProvider()->cellSelectedBackgroundViewClass(), CalendarChooserBackgroundView::kqClass());
    // A selected row stands out from the rows around it.
    EXPECT_TRUE(UXColorEqual(CalendarChooserBackgroundView::init()->backgroundColor(), XKTCellHightlightColor()));
    EXPECT_FALSE(UXColorEqual(XKTCellHightlightColor(), chooser->styleProvider()->cellBackgroundColor()));
    EXPECT_TRUE(UXColorEqual(chooser->styleProvider()->cellSeparatorColor(), XKTSeparatorColor()));
    EXPECT_EQ(selection->supportedInterfaceOrientations(), 2);
    EXPECT_TRUE(UXColorEqual(selection->view()->tintColor(), XKTZizaziTintColor()));
    for (const auto& calendar : chooser->calendars()) chooser->toggleCalendar(calendar);
    EXPECT_TRUE(selection->model()->selectedCalendars().empty());
    QEJManager::clearJournal();
    ASSERT_TRUE(chooser->navigationItem()->rightBarButtonItem()->_tap());
    runUntilIdle();
    EXPECT_EQ(VeskaCalendarPreferences::sharedPreferences()->customDeselectedCalendarHashes(), (KQArray{"h1", "h2"}));
    EXPECT_EQ(calendarPushes().size(), 1u);
    EXPECT_FALSE(pane->presentedViewController());
    EXPECT_TRUE(log().contains("YDHCalendarsSelectionController calendarChooserDidFinish"));
}

TEST_F(YDHSettingsControllerTest, MirroringSetsEverySubsectionsToneAndVibrationPolicy) {
    auto tones = KQToneManager::sharedToneManager();
    auto vibrations = KQVibrationManager::sharedVibrationManager();
    for (const auto& [option, policy] : std::vector<std::pair<std::string, int64_t>>{{XKTCustomOptionID, 3}, {XKTMirrorOptionID, 0}}) {
        tap(option);
        for (const auto& id : kSubsectionIDs) {
            EXPECT_EQ(tones->_currentToneWatchAlertPolicyForAlertTypeAccountIdentifier(10, id), policy) << option;
            EXPECT_EQ(vibrations->_currentVibrationWatchAlertPolicyForAlertTypeAccountIdentifier(10, id), policy) << option;
        }
    }
}

TEST_F(YDHSettingsControllerTest, ASubsectionPageShowsSoundAndVibrationOnlyWhileItsAlertsShow) {
    tap(XKTCustomOptionID);
    EXPECT_EQ(ids(), (std::vector<std::string>{XKTMirrorGroupID, XKTMirrorOptionID, XKTCustomOptionID,
                                               YDHNotificationsSubsectionsGroupID, "Upcoming Events", "Invitations",
                                               "Invitee Responses", "Shared Calendar Alerts", YDHCalendarsMirrorGroupID,
                                               YDHCalendarsMirrorSwitchID, YDHCalendarsMirrorSwitchCustomID}));
    auto upcoming = pane->specifierForID("Upcoming Events");
    EXPECT_EQ(upcoming->cellType(), XTCellType::LinkList);
    EXPECT_EQ(pane->valueForSpecifier(upcoming), KQValue("On"));
    tap("Upcoming Events");
    auto page = kq::as<YDHSubsectionSettingsController>(navigation->topViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->_subsectionId(), kSubsectionIDs[0]);
    auto names = [&] {
        std::vector<std::string> out;
        for (const auto& r : page->specifiers()) out.push_back(r->name());
        return out;
    };
    EXPECT_EQ(names(), (std::vector<std::string>{"Show Upcoming Event Alerts", "", "Sound", "Haptic"}));
    EXPECT_EQ(page->valueForSpecifier(page->specifiers()[2]), KQValue(0));  // the custom choice set policy 3

    page->specifiers()[2]->performSetter(true);
    EXPECT_EQ(KQToneManager::sharedToneManager()->_currentToneWatchAlertPolicyForAlertTypeAccountIdentifier(10, kSubsectionIDs[0]), 1);
    EXPECT_EQ(page->valueForSpecifier(page->specifiers()[2]), KQValue(1));
    page->specifiers()[3]->performSetter(false);
    EXPECT_EQ(KQVibrationManager::sharedVibrationManager()->_currentVibrationWatchAlertPolicyForAlertTypeAccountIdentifier(10, kSubsectionIDs[0]), 2);

    auto cell = kq::as<XTControlTableCell>(page->table()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(cell);
    UXTestDriver::toggleSwitch(*cell->switchControl());
    EXPECT_EQ(names(), (std::vector<std::string>{"Show Upcoming Event Alerts", ""}));
    EXPECT_FALSE(pane->showAlertsForSubsectionId(kSubsectionIDs[0]));
    EXPECT_EQ(pane->valueForSpecifier(pane->specifierForID("Upcoming Events")), KQValue("Off"));
    // Stored in the watch's section state.
    auto stored = QEJTesting::watchDomain(watch, XKTBulletinSettingsDomain).get(CalendarAppIdentifier).dictionaryValue();
    EXPECT_EQ(stored.get("section").dictionaryValue().get("subsections").arrayValue().get(0).dictionaryValue().get("allowsNotifications"),
              KQValue(false));
    // An unknown subsection reads off and is not written.
    pane->setShowAlertsForSubsectionId(true, "unknown");
    EXPECT_FALSE(pane->showAlertsForSubsectionId("unknown"));
}

}  // namespace
