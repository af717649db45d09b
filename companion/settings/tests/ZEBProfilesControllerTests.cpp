/*
 * Checks the pane that lists the configuration profiles of a watch: how general settings lead to
 * it, and what it shows while waiting, with profiles, without any, and after a failure. The
 * watch's answer is scripted before the pane is opened, since opening it starts the request. The
 * answer arrives once runUntilIdle() has run, so rows are read again after that.
 */
#include <gtest/gtest.h>

#include "companion/settings/general/ZEBGeneralSettingsController.h"
#include "companion/settings/profiles/ZEBProfilesController.h"
#include "companion/settings/tests/ZEBSettingsListTestSupport.h"
#include "platform/kits/watchsettings/JUSManager.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXNavigationController.h"

namespace {

// A null argument leaves its key out instead of storing an empty string, which lets a test build
// an entry that lacks a field.
KQDictionary profile(const char* identifier, const char* name, const char* organization) {
    KQDictionary out;
    if (identifier) out.set(kJUSProfileIdentifierKey, identifier);
    if (name) out.set(kJUSProfileNameKey, name);
    if (organization) out.set(kJUSProfileOrganizationKey, organization);
    return out;
}

class ZEBProfilesControllerTests : public ZEBSettingsListTestBase {
protected:
    // Pushes the pane on top of a plain root, so a failed fetch has a controller to pop back to.
    // Each call replaces nav_, which afterwards belongs to the newest pane only.
    std::shared_ptr<ZEBProfilesController> open() {
        auto pane = ZEBProfilesController::init();
        nav_ = UXNavigationController::initWithRootViewController(XTListController::init());
        nav_->pushViewControllerAnimated(pane, false);
        pane->specifiers();
        return pane;
    }
    static std::string value(const XTSpecifierRef& row) { return row->performGetter().stringValue(); }
    std::shared_ptr<UXNavigationController> nav_;
};

TEST_F(ZEBProfilesControllerTests, TheGeneralRowOpensThePaneWhichListsTheWatchsProfiles) {
    startWatch();
    auto general = ZEBGeneralSettingsController::init();
    general->specifiers();
    auto row = general->specifierForID("PROFILES");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->name(), "Profiles");
    // This only makes the controller for the row; nothing is pushed. The pane examined below is a
    // separate one, opened after the answer has been scripted.
    ASSERT_TRUE(kq::as<ZEBProfilesController>(general->controllerForSpecifier(row)));

    JUSManagerTesting::scriptAnswer(
        JUSMessageProfilesInfo,
        KQDictionary{{kJUSProfilesKey, KQArray{profile("com.example.wifi", "Office Wi-Fi", "Example Ltd"),
                                               // No name: the identifier stands in; no identifier: not a profile.
                                               profile("com.example.vpn", nullptr, nullptr),
                                               profile(nullptr, "Orphan", "Nobody")}}});
    auto pane = open();
    EXPECT_EQ(pane->navigationItem()->title(), "Profiles");
    runUntilIdle();
    const auto rows = pane->specifiers();
    EXPECT_EQ(ids(rows), (std::vector<std::string>{"[ProfilesGroup]", "profile.com.example.wifi", "profile.com.example.vpn"}));
    EXPECT_EQ(rows[0]->name(), "Configuration Profiles");
    // The footer is set only for an empty list, so with profiles present the property is not a
    // string at all.
    EXPECT_FALSE(rows[0]->propertyForKey(XTFooterTextGroupKey).isString());
    EXPECT_EQ(rows[1]->name(), "Office Wi-Fi");
    EXPECT_EQ(value(rows[1]), "Example Ltd");
    EXPECT_EQ(rows[2]->name(), "com.example.vpn");
    // A profile without an organization reads as an empty value, and its row is still listed.
    EXPECT_EQ(value(rows[2]), "");
}

TEST_F(ZEBProfilesControllerTests, ASpinnerWaitsForTheWatchThenNoProfilesSaySoAndAFailureAlertsAndPops) {
    startWatch();
    JUSManagerTesting::setTimeout(5);
    // Nothing scripted and nothing on the link: still waiting.
    auto waiting = open();
    ASSERT_EQ(waiting->specifiers().size(), 2u);
    EXPECT_EQ(waiting->specifiers()[1]->cellType(), XTCellType::Spinner);

    // Hands the answer straight to the handler. A list that is present but empty, without an
    // error, means there are no profiles: the spinner row goes and the group gains its footer.
    waiting->handleProfilesInfoError(KQDictionary{{kJUSProfilesKey, KQArray{}}}, nullptr);
    const auto empty = waiting->specifiers();
    EXPECT_EQ(ids(empty), (std::vector<std::string>{"[ProfilesGroup]"}));
    EXPECT_EQ(empty[0]->propertyForKey(XTFooterTextGroupKey).stringValue(),
              "No configuration profiles are installed on this watch.");

    JUSManagerTesting::scriptAnswer(JUSMessageProfilesInfo, std::nullopt, KQError::errorWithDomain(JUSErrorDomain, 1));
    auto failed = open();
    runUntilIdle();
    // A failure also counts as fetched while the spinner row stays, so this flag does not mean
    // that there are profiles to show.
    EXPECT_TRUE(failed->hasFetchedProfiles());
    EXPECT_EQ(failed->specifiers()[1]->cellType(), XTCellType::Spinner);
    auto alert = kq::as<UXAlertController>(failed->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_NE(alert->message().value_or("").find("Profiles Loading"), std::string::npos);
    ASSERT_TRUE(alert->_tapActionTitled("OK"));
    runUntilIdle();
    // Pressing OK is what leads to the pop, so the top of the stack is compared only after the
    // queue has run.
    EXPECT_NE(nav_->topViewController(), failed);
}

}  // namespace
