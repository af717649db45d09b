/*
 * Exercises the partner app's cell and the settings page that leads with it. The cell's button
 * follows three things: callbacks about purchase, installation and availability, the app
 * installation restriction, and the list of installed apps. The page reads the same list to decide
 * whether to offer its switch. Tests change the situation by rewriting the list file, so a cell or
 * page has to be refreshed, made or asked for its rows after the change.
 */
#include <gtest/gtest.h>

#include "companion/settings/tests/ZEBSettingsListTestSupport.h"
#include "companion/update-and-apps/ZEBHandmoteAppListController.h"
#include "companion/update-and-apps/ZEBLaurexAppCell.h"
#include "platform/device/KQDeviceManagement.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/kits/storeservices/KQStoreLookup.h"
#include "platform/ui/UXTestDriver.h"

namespace {

using Mode = ZEBAppInstallButtonMode;

class ZEBLaurexTests : public ZEBSettingsListTestBase {
protected:
    void partnerInstalled() {
        writeFile("/etc/installed-applications.plist", "");
        KQArray apps{KQDictionary{{"BundleIdentifier", ZEBLaurexAppBundleID()}}};
        ASSERT_TRUE(KQPlist::write(apps, pathUnderRoot("/etc/installed-applications.plist"), KQPlistFormat::XML));
    }
    // The 320 by 74 frame is what the positions in the layout check are worked out from.
    static std::shared_ptr<ZEBLaurexAppCell> cell() {
        auto made = ZEBLaurexAppCell::initWithStyleReuseIdentifierSpecifier(UXTableViewCellStyle::Default, "laurex", XTSpecifier::init());
        made->setFrame({0, 0, 320, 74});
        return made;
    }
};

TEST_F(ZEBLaurexTests, TheButtonFollowsTheInstallationAndTheRestriction) {
    auto row = cell();
    EXPECT_EQ(row->getButton()->mode(), Mode::Install);
    struct Step {
        std::function<void(ZEBLaurexAppCell&)> callback;
        Mode mode;
    };
    // One cell runs through the steps in order, so a step starts from the mode the one before it
    // left. A failed begin has to bring Installing back to Install, and a failed completion brings
    // Installed back to Install. Availability 1 offers the app and 2 makes it unavailable.
    for (const Step& step : std::vector<Step>{
             {[](ZEBLaurexAppCell& c) { c.didInitiatePurchase(); }, Mode::Installing},
             {[](ZEBLaurexAppCell& c) { c.didBeginInstallationWithSuccess(true); }, Mode::Installing},
             {[](ZEBLaurexAppCell& c) { c.didBeginInstallationWithSuccess(false); }, Mode::Install},
             {[](ZEBLaurexAppCell& c) { c.appIsAvailableStateDidChange(1); }, Mode::Install},
             {[](ZEBLaurexAppCell& c) { c.didCompleteInstallationWithSuccess(true); }, Mode::Installed},
             {[](ZEBLaurexAppCell& c) { c.didCompleteInstallationWithSuccess(false); }, Mode::Install},
             {[](ZEBLaurexAppCell& c) { c.appIsAvailableStateDidChange(2); }, Mode::Unavailable},
         }) {
        step.callback(*row);
        EXPECT_EQ(row->getButton()->mode(), step.mode);
    }
    KQDeviceTesting::setRestriction(KQDeviceManagementSettingAllowAppInstallation, 2);
    // The mode asked for is Install, but the restriction at 2 overrides it: the button turns
    // Unavailable and cannot be pressed.
    row->setModeAnimated(Mode::Install, false);
    EXPECT_EQ(row->getButton()->mode(), Mode::Unavailable);
    EXPECT_FALSE(row->getButton()->isEnabled());

    row->layoutSubviews();
    // The icon ends at 10 + 55 = 65 and a gap of 10 puts the title at 75. The button ends 10
    // points short of the 320 width, at 310, and takes the full height of 74.
    EXPECT_EQ(row->iconView()->frame(), (GRRect{10, 10, 55, 55}));
    ASSERT_TRUE(row->iconView()->image());
    EXPECT_FALSE(row->iconView()->image()->isPlaceholder()) << "the partner phone app's icon ships with the app";
    EXPECT_EQ(row->appTitleLabel()->frame().origin.x, 75);
    const GRRect button = row->getButton()->frame();
    EXPECT_EQ(button.origin.x + button.size.width, 310);
    EXPECT_EQ(button.size.height, 74);
}

TEST_F(ZEBLaurexTests, TheStoreIsAskedOnlyWhileThePartnerAppIsMissing) {
    partnerInstalled();
    auto installed = cell();
    installed->refreshCellContentsWithSpecifier(installed->specifier(), KQValue());
    runUntilIdle();
    EXPECT_EQ(installed->getButton()->mode(), Mode::Installed);
    // The Installed mode has to come from the list of installed apps; the absence of a request
    // shows that the store had no part in it.
    EXPECT_TRUE(KQStoreLookupTesting::startedRequests().empty());

    // An empty list makes the partner app missing for the next cell, which then asks the store
    // once.
    writeFile("/etc/installed-applications.plist", "");
    auto missing = cell();
    missing->refreshCellContentsWithSpecifier(missing->specifier(), KQValue());
    runUntilIdle();
    EXPECT_EQ(KQStoreLookupTesting::startedRequests().size(), 1u);
    EXPECT_EQ(missing->getButton()->mode(), Mode::Unavailable) << "the store does not offer it";
    EXPECT_TRUE(log().contains("App Available In Current Store: 0"));
}

TEST_F(ZEBLaurexTests, ThePartnerPageLeadsWithTheAppRowAndOffersTheSwitchOnlyOnceInstalled) {
    startWatch();
    auto row = XTSpecifier::init();
    row->setIdentifier("LAUREX_ROW_ID");
    // State 2 is one in which the page of another app shows the switch, so its absence below comes
    // from the missing partner app.
    row->setPropertyForKey(int64_t(2), ZEBHandmoteInstallationState);
    auto page = ZEBLaurexSettingsViewController::init();
    page->setSpecifier(row);
    auto rows = page->specifiers();
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[0]->identifier(), "LAUREX_INSTALL_GROUP");
    EXPECT_EQ(rows[1]->propertyForKey(XTCellClassKey).stringValue(), "ZEBLaurexAppCell");
    EXPECT_EQ(rows[1]->propertyForKey(XTTableCellHeightKey).doubleValue(), 74);
    EXPECT_FALSE(page->specifierForID("SHOWS_ON_TROVIK")) << "the partner phone app is missing";
    EXPECT_TRUE(std::dynamic_pointer_cast<ZEBLaurexAppCell>(page->cellForSpecifier(rows[1])));
    partnerInstalled();
    // The page decides on the switch while it builds its rows, so they are asked for again after
    // the list changed.
    page->specifiers();
    EXPECT_TRUE(page->specifierForID("SHOWS_ON_TROVIK"));
    EXPECT_FALSE(UXTestDriver::selectRow(*page->table(), *page->indexPathForSpecifier(page->specifierForID("SHOWS_ON_TROVIK"))))
        << "no row of the partner page highlights, so none takes a tap";
    // A refused selection must not leave a selected row behind either.
    EXPECT_FALSE(page->table()->indexPathForSelectedRow());
}

}  // namespace
