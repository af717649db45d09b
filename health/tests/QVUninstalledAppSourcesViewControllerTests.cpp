// The uninstalled apps page: the apps that asked for access and are gone,
// refetched at every appearance, closed when none is left, rows with their
// own names and icons.

#include <gtest/gtest.h>

#include "health/QVProfile.h"
#include "health/ViewControllers/Sources/QVStoredDataByCategoryViewController.h"
#include "health/ViewControllers/Sources/QVUninstalledAppSourcesViewController.h"
#include "health/tests/QVPageTestSupport.h"
#include "platform/kits/healthinterface/XJHealthInterfaceTesting.h"
#include "platform/launch/KQApplicationTesting.h"
#include "platform/stores/health/XJAuthorization.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXLabel.h"

namespace {

namespace S = XJHealthStoreTesting;
using Page = QVUninstalledAppSourcesViewController;

// The tests build their situation from simulated sources, access requests and installed
// applications, then push the page and let the pending work finish, so the list is filled before
// names() reads it. Sources and installed apps have to be in place before page() runs, because a
// later change shows only at another appearance. Cell and selection calls go straight to the page
// with its own table. Delayed answers need advance(), which lets a test act between an icon
// request and its arrival.
class QVUninstalledAppSourcesViewControllerTest : public QVPageTest {
protected:
    // The bundle identifier is derived from the name: "alpha" becomes com.example.alpha, the
    // string that installApplication and setAppIcon must be given to reach the same app. With
    // asked false the source is added without an access request.
    XJSourceRef app(const std::string& name, bool asked = true) {
        auto source = XJSource::initWithNameBundleIdentifierIsApplication(name, "com.example." + name, true);
        S::addSource(source);
        if (asked) XJAuthorizationTesting::addRequest({source, {XJQuantityTypeIdentifierHeartRate}, {}, {}});
        return source;
    }
    // The profile is set before the push, since the appearance that the push causes already
    // fetches the list.
    std::shared_ptr<Page> page() {
        auto made = Page::init();
        made->setProfile(profile);
        navigation->pushViewControllerAnimated(made, false);
        runUntilIdle();
        return made;
    }
    static std::vector<std::string> names(Page& p) {
        std::vector<std::string> out;
        for (const auto& s : p.uninstalledSources()) out.push_back(s->name());
        return out;
    }
};

TEST_F(QVUninstalledAppSourcesViewControllerTest, OnlyGoneAppsAreListedAndAReinstalledOneLeavesAtTheNextAppearance) {
    auto alpha = app("alpha"), beta = app("beta"), kept = app("kept");
    // The device differs from the apps in two ways: it is no application and no access request is
    // added for it.
    auto device = XJSource::initWithNameBundleIdentifierIsApplication("Scale", "com.example.scale", false);
    S::addSource(device);
    KQApplicationTesting::installApplication("com.example.kept");
    auto p = page();
    EXPECT_EQ(names(*p), (std::vector<std::string>{"alpha", "beta"}));
    auto& table = *p->tableView();
    auto row = std::dynamic_pointer_cast<QVUninstalledAppSourcesViewCell>(p->tableViewCellForRowAtIndexPath(table, {0, 1}));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->textLabel()->text(), "beta");
    EXPECT_EQ(row->accessoryType(), UXTableViewCellAccessoryType::DisclosureIndicator);

    p->tableViewDidSelectRowAtIndexPath(table, {0, 0});
    runUntilIdle();
    auto stored = std::dynamic_pointer_cast<QVSourceStoredDataViewController>(navigation->topViewController());
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->source()->name(), "alpha");
    // alpha is installed while its stored data covers the page, so the list changes only once the
    // pop makes the page appear again.
    KQApplicationTesting::installApplication("com.example.alpha");
    navigation->popViewControllerAnimated(false);
    runUntilIdle();
    EXPECT_EQ(names(*p), (std::vector<std::string>{"beta"})) << "refetched at the appearance";

    KQApplicationTesting::installApplication("com.example.beta");
    // The page is still on top, so no navigation would trigger an appearance and it is called by
    // hand. The list goes from beta to empty.
    p->viewWillAppear(false);
    runUntilIdle();
    EXPECT_NE(navigation->topViewController(), p) << "none left: the page closed itself";
}

TEST_F(QVUninstalledAppSourcesViewControllerTest, ALateIconForAReusedRowIsDropped) {
    auto alpha = app("alpha"), beta = app("beta");
    auto icon = UXImage::imageWithOperations({29, 29}, 2, false, {});
    // Icons answer a moment later.
    XJHealthInterfaceTesting::setAppIcon("com.example.alpha", icon);
    auto p = page();
    auto& table = *p->tableView();
    auto row = std::dynamic_pointer_cast<QVUninstalledAppSourcesViewCell>(p->tableViewCellForRowAtIndexPath(table, {0, 0}));
    ASSERT_NE(row, nullptr);
    // The cell was filled for alpha at row 0 and its icon is still on the way, so the answer
    // belongs to a source the cell no longer shows.
    row->setSource(beta);  // reused for another app before alpha's icon arrives
    advance(1);
    EXPECT_EQ(row->imageView()->image(), nullptr);
    // A cell that keeps alpha gets the icon after the same wait, which shows that the empty image
    // above comes from the change of source.
    auto own = std::dynamic_pointer_cast<QVUninstalledAppSourcesViewCell>(p->tableViewCellForRowAtIndexPath(table, {0, 0}));
    advance(1);
    EXPECT_EQ(own->imageView()->image(), icon);
}

}  // namespace
