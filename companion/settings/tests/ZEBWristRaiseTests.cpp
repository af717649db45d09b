/*
 * Checks which rows the wrist raise pane shows for a watch's capabilities, which choices stored
 * values select, and what a tap writes, pushes and redraws. Each test starts its own watch, since
 * the capabilities given there decide the groups. Stored values are written through a separate
 * accessor before a pane is created, and results are read from the specifiers, the push journal
 * and the table's recorded updates.
 */
#include <gtest/gtest.h>

#include "companion/settings/tests/ZEBSettingsListTestSupport.h"
#include "companion/settings/wake/ZEBWristRaiseController.h"
#include "platform/companionsettings/XKTSettingsListSupport.h"

namespace {

class ZEBWristRaiseTests : public ZEBSettingsListTestBase {
protected:
    void SetUp() override {
        ZEBSettingsListTestBase::SetUp();
        QEJManager::clearJournal();
    }
    // Writes as another owner of the domain would. The tests create their pane after this call, so
    // the value is in place when the rows are built.
    void store(const char* domain, const char* key, const KQValue& value) {
        auto accessor = QEJDomainAccessor::initWithDomainOrNoWatch(domain);
        accessor->setObjectForKey(value, key);
        accessor->synchronize();
    }
    // An empty result means that the group is missing or that it has no checked row.
    static std::string checked(const std::shared_ptr<ZEBWristRaiseController>& pane, const std::string& group) {
        for (const auto& row : pane->specifiers())
            if (row->isGroup() && row->identifier() == group)
                if (auto item = row->propertyForKey(XTRadioGroupCheckedSpecifierKey).objectAs<XTSpecifier>()) return item->identifier();
        return {};
    }
    // Tells two cases apart: "none" for a group that is not in the list, an empty string for a
    // group without a footer.
    static std::string footer(const std::shared_ptr<ZEBWristRaiseController>& pane, const std::string& group) {
        for (const auto& row : pane->specifiers())
            if (row->isGroup() && row->identifier() == group) return row->propertyForKey(XTFooterTextGroupKey).stringValue();
        return "none";
    }
    // Gives one entry per key and leaves out the value, so a request with two keys shows up as two
    // entries.
    static std::vector<std::string> pushes() {
        std::vector<std::string> out;
        for (const auto& request : QEJManager::journal())
            for (const auto& key : request.keys) out.push_back(request.domain + " " + key);
        return out;
    }
};

TEST_F(ZEBWristRaiseTests, DefaultsWithNothingStoredOnAWatchWithEveryCapability) {
    startWatch({ZEBRotateToWakeCapability, ZEBAutoLaunchCapability, XKTBacklightAwakeExtendUUID, XKTAppStickinessBehaviorUUID});
    auto pane = ZEBWristRaiseController::init();
    const auto rows = pane->specifiers();
    for (const char* id : {"WAKE_SCREEN_ON_WRIST_RAISE_SWITCH_ID", "WAKE_SCREEN_ON_CROWN_UP_SWITCH_ID", "AUTO_LAUNCH_MEDIA"})
        EXPECT_TRUE(pane->valueForSpecifier(pane->specifierForID(id)).boolValue()) << id;
    EXPECT_EQ(checked(pane, "APP_STICKINESS_GROUP_ID"), "EIGHT_MINUTE_WINDOW_ID");
    // The eight-minute row is checked as the default, but the footer needs a stored time.
    EXPECT_EQ(footer(pane, "APP_STICKINESS_GROUP_ID"), "") << "nothing stored: no footer";
    EXPECT_EQ(checked(pane, "ON_TAP_GROUP_ID"), "SHORT_WAKE_ID");
    // With the stickiness capability the app stickiness group takes the place of this one.
    EXPECT_FALSE(has(rows, "[ON_WRIST_RAISE_GROUP_ID]"));
}

TEST_F(ZEBWristRaiseTests, CapabilitiesDecideTheRowsAndStoredValuesTheChecks) {
    startWatch();
    struct Case {
        int64_t autoScreenOff;
        const char* tap;
    };
    store("com.orvane.veska", "viewOnWakeDisabled", true);
    auto pane = ZEBWristRaiseController::init();
    auto rows = pane->specifiers();
    EXPECT_FALSE(has(rows, "WAKE_SCREEN_ON_CROWN_UP_SWITCH_ID"));
    EXPECT_FALSE(has(rows, "AUTO_LAUNCH_MEDIA"));
    EXPECT_FALSE(has(rows, "[ON_TAP_GROUP_ID]")) << "no backlight-extend capability";
    EXPECT_EQ(checked(pane, "ON_WRIST_RAISE_GROUP_ID"), "ALLOW_PERSISTENT_APPS_ID");
    EXPECT_EQ(footer(pane, "ON_WRIST_RAISE_GROUP_ID"), "The last activity shows again.");

    // The capabilities change under a running watch; the idle run lets that settle before new
    // panes are built.
    registry->setCapabilities(*watch->pairingID(), {XKTBacklightAwakeExtendUUID, XKTAppStickinessBehaviorUUID});
    runUntilIdle();
    // Pins the boundary: 15 seconds still counts as the short wake and 16 is already the long one.
    // Each value gets a new pane, so the check is computed from what was just stored.
    for (const Case& c : {Case{15, "SHORT_WAKE_ID"}, Case{16, "LONG_WAKE_ID"}, Case{70, "LONG_WAKE_ID"}}) {
        store("com.orvane.system.prefs", "AutoScreenOffSeconds", c.autoScreenOff);
        EXPECT_EQ(checked(ZEBWristRaiseController::init(), "ON_TAP_GROUP_ID"), c.tap) << c.autoScreenOff;
    }
    // 120 seconds matches no row, so the check falls back to eight minutes, yet the footer still
    // names the two minutes that are stored.
    store("com.orvane.veska", "OnWakeTimeoutSeconds", int64_t(120));
    auto two = ZEBWristRaiseController::init();
    EXPECT_EQ(checked(two, "APP_STICKINESS_GROUP_ID"), "EIGHT_MINUTE_WINDOW_ID");
    EXPECT_EQ(footer(two, "APP_STICKINESS_GROUP_ID"), "The last app shows within two minutes.");
    // 45 seconds has neither a row nor a footer text, so both fall back.
    store("com.orvane.veska", "OnWakeTimeoutSeconds", int64_t(45));
    auto odd = ZEBWristRaiseController::init();
    EXPECT_EQ(checked(odd, "APP_STICKINESS_GROUP_ID"), "EIGHT_MINUTE_WINDOW_ID");
    EXPECT_EQ(footer(odd, "APP_STICKINESS_GROUP_ID"), "");
}

TEST_F(ZEBWristRaiseTests, EachRadioTapWritesPushesOneKeyAndRedrawsItsGroupInOneBatch) {
    struct Case {
        const char* row;
        const char* group;
        const char* push;
        bool animated;  // only the stickiness choice animates its group
    };
    constexpr const char* kStickiness = "com.orvane.veska OnWakeTimeoutSeconds";
    constexpr const char* kTap = "com.orvane.system.prefs AutoScreenOffSeconds";
    constexpr const char* kViewOnWake = "com.orvane.veska viewOnWakeDisabled";
    auto shownPane = [] {
        auto pane = ZEBWristRaiseController::init();
        // The taps below need a table that records its updates, so the view is loaded first.
        pane->loadViewIfNeeded();
        // Wrist raise is switched on explicitly so that its dependent group is there to tap. The
        // push this makes is dropped when tapEach clears the journal.
        pane->dataSource()->setActivateOnWristRaiseValueSpecifier(true, pane->specifierForID("WAKE_SCREEN_ON_WRIST_RAISE_SWITCH_ID"));
        return pane;
    };
    auto tapEach = [](const std::shared_ptr<ZEBWristRaiseController>& pane, const std::vector<Case>& cases) {
        // Counted once before all taps, so the final comparison covers the whole series.
        const int reloads = pane->fullReloads();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.row);
            auto row = pane->specifierForID(c.row);
            // ASSERT_TRUE returns from the lambda alone: a missing row ends this series of taps,
            // and the test goes on after it.
            ASSERT_TRUE(row);
            QEJManager::clearJournal();
            pane->table()->clearUpdates();
            pane->tableViewDidSelectRowAtIndexPath(*pane->table(), *pane->indexPathForSpecifier(row));
            // Read right after the tap with no idle run between, so the write, the push and the
            // redraw must happen within the tap itself.
            EXPECT_EQ(pushes(), std::vector<std::string>{c.push});
            EXPECT_EQ(checked(pane, c.group), c.row);
            // Collects the reloads that name just the tapped row's section. Comparing with a list
            // of one catches a missing redraw, a repeated one and a wrong animation.
            std::vector<UXTableViewRowAnimation> sections;
            for (const auto& update : pane->table()->updates())
                if (update.kind == UXTableViewUpdate::Kind::ReloadSections && update.sections.size() == 1 &&
                    update.sections[0] == pane->indexPathForSpecifier(row)->section)
                    sections.push_back(update.animation);
            EXPECT_EQ(sections, std::vector<UXTableViewRowAnimation>{c.animated ? UXTableViewRowAnimation::Fade
                                                                                  : UXTableViewRowAnimation::None})
                << "the group is redrawn once";
        }
        EXPECT_EQ(pane->fullReloads(), reloads) << "a batch, never the whole list";
    };
    startWatch({XKTBacklightAwakeExtendUUID, XKTAppStickinessBehaviorUUID});
    auto pane = shownPane();
    // Starts with a row other than the default, so the second tap has to move the check back to
    // eight minutes. The series ends on one hour, which the footer check after it relies on.
    tapEach(pane, {
        {"APP_STICKS_IN_SESSION_ID", "APP_STICKINESS_GROUP_ID", kStickiness, true},
        {"EIGHT_MINUTE_WINDOW_ID", "APP_STICKINESS_GROUP_ID", kStickiness, true},
        {"ALWAYS_SHOW_WATCH_FACE_NO_STICKINESS_ID", "APP_STICKINESS_GROUP_ID", kStickiness, true},
        {"ONE_HOUR_WINDOW_ID", "APP_STICKINESS_GROUP_ID", kStickiness, true},
        {"SHORT_WAKE_ID", "ON_TAP_GROUP_ID", kTap, false},
        {"LONG_WAKE_ID", "ON_TAP_GROUP_ID", kTap, false},
    });
    EXPECT_EQ(footer(pane, "APP_STICKINESS_GROUP_ID"), "The last app shows within an hour.");
    // Without the stickiness choice the group of the wrist raise offers the face or the last activity.
    registry->setCapabilities(*watch->pairingID(), {});
    runUntilIdle();
    tapEach(shownPane(), {
        {"ALWAYS_SHOW_WATCH_FACE_ID", "ON_WRIST_RAISE_GROUP_ID", kViewOnWake, false},
        {"ALLOW_PERSISTENT_APPS_ID", "ON_WRIST_RAISE_GROUP_ID", kViewOnWake, false},
    });
}

TEST_F(ZEBWristRaiseTests, WristRaiseAddsOrRemovesItsGroupInOneBatchWithoutAFullReload) {
    startWatch();
    // The stored key is the inverse of the switch: true disallows the gesture, so the pane starts
    // with wrist raise off and without the group.
    store("com.orvane.Loopra", "kDisallowWakeGestureSetting", true);
    auto pane = ZEBWristRaiseController::init();
    EXPECT_FALSE(has(pane->specifiers(), "[ON_WRIST_RAISE_GROUP_ID]"));
    const int reloads = pane->fullReloads();
    auto wrist = pane->specifierForID("WAKE_SCREEN_ON_WRIST_RAISE_SWITCH_ID");
    pane->dataSource()->setActivateOnWristRaiseValueSpecifier(true, wrist);
    EXPECT_EQ(ids(pane->specifiers()), (std::vector<std::string>{"[]", "WAKE_SCREEN_ON_WRIST_RAISE_SWITCH_ID", "[ON_WRIST_RAISE_GROUP_ID]",
                                                                 "ALLOW_PERSISTENT_APPS_ID", "ALWAYS_SHOW_WATCH_FACE_ID"}));
    // Read before the switch goes off again, so exactly one push belongs to the first change.
    EXPECT_EQ(pushes(), std::vector<std::string>{"com.orvane.Loopra kDisallowWakeGestureSetting"});
    pane->dataSource()->setActivateOnWristRaiseValueSpecifier(false, wrist);
    // Switching off must take out the group header together with both of its rows, which leaves
    // the list as it began.
    EXPECT_EQ(ids(pane->specifiers()), (std::vector<std::string>{"[]", "WAKE_SCREEN_ON_WRIST_RAISE_SWITCH_ID"}));
    EXPECT_EQ(pane->fullReloads(), reloads) << "batch updates only";
}

}  // namespace
