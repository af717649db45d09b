/*
 * Checks that a tap on a wrist or crown row both stores the choice and pushes it to the watch, and
 * that the pane follows changes made outside it. Taps go in through the table delegate; results
 * are read from the radio group's checked row and from the push journal. The journal is reached
 * through static calls, so it is cleared before pushes are counted.
 */
#include <gtest/gtest.h>

#include "companion/settings/orientation/ZEBTrovikOrientationController.h"
#include "companion/settings/tests/ZEBSettingsListTestSupport.h"
#include "platform/notify/KQKelpra.h"

namespace {

class ZEBTrovikOrientationTests : public ZEBSettingsListTestBase {
protected:
    void SetUp() override {
        ZEBSettingsListTestBase::SetUp();
        startWatch();
        // Cleared after startWatch, so nothing logged while the watch starts counts as a push of
        // the test.
        QEJManager::clearJournal();
    }
    static std::string checked(const std::shared_ptr<ZEBTrovikOrientationController>& pane, const std::string& group) {
        auto row = pane->specifierForID(group)->propertyForKey(XTRadioGroupCheckedSpecifierKey).objectAs<XTSpecifier>();
        return row ? row->identifier() : std::string();
    }
    void tap(const std::shared_ptr<ZEBTrovikOrientationController>& pane, const std::string& id) {
        pane->tableViewDidSelectRowAtIndexPath(*pane->table(), *pane->indexPathForSpecifier(pane->specifierForID(id)));
        runUntilIdle();
    }
    // Joins all keys of a request but prints the value of the first alone, so a push of two keys
    // would show both names and fail the one-key comparison.
    static std::vector<std::string> pushes() {
        std::vector<std::string> out;
        for (const auto& request : QEJManager::journal()) {
            std::string keys;
            for (const auto& key : request.keys) keys += (keys.empty() ? "" : ",") + key;
            out.push_back(request.domain + " " + keys + "=" + request.values.get(request.keys.front()).description());
        }
        return out;
    }
};

TEST_F(ZEBTrovikOrientationTests, NothingStoredMeansLeftWristCrownOnTheRight) {
    auto pane = ZEBTrovikOrientationController::init();
    pane->specifiers();
    EXPECT_EQ(checked(pane, "WRIST_CHOICE_ID"), "LEFT_HAND_ID");
    EXPECT_EQ(checked(pane, "ORIENTATION_CHOICE_ID"), "DOVRA_ON_RIGHT_ID");
    EXPECT_EQ(ZEBTrovikOrientationController::wristChoice(), "Left");
}

TEST_F(ZEBTrovikOrientationTests, EachChoiceStoresAndPushesItsOneKeyEvenWhenAlreadyChecked) {
    auto pane = ZEBTrovikOrientationController::init();
    pane->specifiers();
    struct Case {
        const char* row;
        const char* push;
        const char* wrist;
        const char* crown;
    };
    // The cases run in order on one pane, so each builds on the state before it: the second
    // repeats a checked row and must still push, and the third moves the crown while the wrist
    // stays right.
    const Case cases[] = {
        {"RIGHT_HAND_ID", "com.orvane.veska wornOnRightArm=1", "RIGHT_HAND_ID", "DOVRA_ON_RIGHT_ID"},
        {"RIGHT_HAND_ID", "com.orvane.veska wornOnRightArm=1", "RIGHT_HAND_ID", "DOVRA_ON_RIGHT_ID"},
        {"DOVRA_ON_LEFT_ID", "com.orvane.veska invertUI=1", "RIGHT_HAND_ID", "DOVRA_ON_LEFT_ID"},
        {"LEFT_HAND_ID", "com.orvane.veska wornOnRightArm=0", "LEFT_HAND_ID", "DOVRA_ON_LEFT_ID"},
        {"DOVRA_ON_RIGHT_ID", "com.orvane.veska invertUI=0", "LEFT_HAND_ID", "DOVRA_ON_RIGHT_ID"},
    };
    for (const auto& c : cases) {
        QEJManager::clearJournal();
        tap(pane, c.row);
        EXPECT_EQ(pushes(), std::vector<std::string>{c.push}) << c.row;
        EXPECT_EQ(checked(pane, "WRIST_CHOICE_ID"), c.wrist) << c.row;
        EXPECT_EQ(checked(pane, "ORIENTATION_CHOICE_ID"), c.crown) << c.row;
    }
    tap(pane, "RIGHT_HAND_ID");
    EXPECT_EQ(ZEBTrovikOrientationController::wristChoice(), "Right");
}

TEST_F(ZEBTrovikOrientationTests, TheWatchsChangeRebuildsTheRowsAndAnUnpairDropsTheAccessor) {
    auto pane = ZEBTrovikOrientationController::init();
    pane->specifiers();
    auto accessor = pane->domainAccessor();
    ASSERT_TRUE(accessor);
    // A second accessor writes the value, so the pane can learn of it only through the
    // notification posted below.
    auto other = QEJDomainAccessor::initWithDomainOrNoWatch(ZEBVeskaDomain);
    other->setBoolForKey(true, ZEBWornOnRightArmKey);
    other->synchronize();
    KQKelpra::post(ZEBVeskaOrientationSettingChangedNotification);
    runUntilIdle();
    EXPECT_EQ(checked(pane, "WRIST_CHOICE_ID"), "RIGHT_HAND_ID");

    KQNotificationCenter::defaultCenter().postNotificationName(VXPairedDeviceRegistryDeviceDidUnpairNotification);
    runUntilIdle();
    // The old accessor is still held here, so a new one cannot reuse its address and pass for it.
    EXPECT_NE(pane->domainAccessor(), accessor) << "made again on next use";
}

}  // namespace
