// The Sources tab: its sections, the source-list notification, the pages
// it pushes and its user activity.

#include <gtest/gtest.h>

#include "health/QVProfile.h"
#include "health/ViewControllers/Sources/QVAppSourcesListTableViewSection.h"
#include "health/ViewControllers/Sources/QVDeviceSourcesListTableViewSection.h"
#include "health/ViewControllers/Sources/QVSourcesViewController.h"
#include "health/tests/QVDataListTestSupport.h"
#include "platform/launch/KQApplicationTesting.h"
#include "platform/log/KQLogTesting.h"
#include "platform/notify/KQKelpra.h"
#include "platform/notify/KQKelpraTesting.h"
#include "platform/stores/health/XJAuthorization.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXNavigationController.h"

namespace {

using Page = QVSourcesViewController;

// Shows the real page in a window over a fresh store and reads its table the way a user would see
// it. `show` puts the page into a navigation controller and lets the first fetch finish, so tests
// can look at rows at once. Later changes follow one path: put sources into the store, post the
// source-list notification, run until idle, read the first row of each section. Failures and
// activities are read from the captured log and the profile's activity manager.
class QVSourcesViewControllerTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        profile = QVTestKeepProfile(QVProfile::_initWithHealthStore(XJHealthStore::init()));
        profile->userActivityManager()->setRootViewController(std::make_shared<QVTestActivityRoot>());
    }
    // The navigation controller is kept in a member because it owns the page together with the
    // window. A test that wants the page gone must release both as well as the returned pointer.
    std::shared_ptr<Page> show() {
        auto page = Page::initWithProfile(profile);
        navigation = UXNavigationController::initWithRootViewController(page);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        runUntilIdle();
        return page;
    }
    // The source, the authorisation request and the installed application share one bundle
    // identifier: "alpha" becomes "com.example.alpha" in all three.
    static void addApp(const std::string& name) {
        auto source = XJSource::initWithNameBundleIdentifierIsApplication(name, "com.example." + name, true);
        XJHealthStoreTesting::addSource(source);
        XJAuthorizationTesting::addRequest({source, {}, {XJQuantityTypeIdentifierHeartRate}, {}});
        KQApplicationTesting::installApplication(source->bundleIdentifier());
    }
    static std::string firstRow(Page& page, int64_t section = 0) {
        return page.tableView()->cellForRowAtIndexPath({section, 0})->textLabel()->text().value_or("");
    }
    std::shared_ptr<QVProfile> profile;
    std::shared_ptr<UXWindow> window = UXWindow::init();
    std::shared_ptr<UXNavigationController> navigation;
};

TEST_F(QVSourcesViewControllerTest, ASourceListChangeRefetchesTheSectionsUntilThePageIsGone) {
    auto page = show();
    ASSERT_NE(page->sourceListUpdateToken(), KQKelpra::kInvalidToken);
    ASSERT_TRUE(page->tableSections());
    EXPECT_TRUE(std::dynamic_pointer_cast<QVAppSourcesListTableViewSection>((*page->tableSections())[0]));
    ASSERT_EQ(page->tableSections()->size(), 2u);
    EXPECT_TRUE(std::dynamic_pointer_cast<QVDeviceSourcesListTableViewSection>((*page->tableSections())[1]));
    EXPECT_EQ(page->tableView()->titleForHeaderInSection(0), "Apps");
    EXPECT_EQ(page->tableView()->titleForHeaderInSection(1), "Devices");
    // An empty section still has a row 0, which reads "None", so `firstRow` finds a cell even
    // before a source exists.
    EXPECT_EQ(firstRow(*page), "None");
    EXPECT_EQ(firstRow(*page, 1), "None");

    addApp("alpha");
    // Made with the application flag false, which puts it under Devices, while "alpha" goes under
    // Apps. Both are stored before the single post, so one notification has to refresh both
    // sections.
    XJHealthStoreTesting::addSource(XJSource::initWithNameBundleIdentifierIsApplication("Band", "com.example.band", false));
    KQKelpra::post(kXJSourceListDidChangeNotification);
    runUntilIdle();
    EXPECT_EQ(firstRow(*page), "alpha");
    EXPECT_EQ(firstRow(*page, 1), "Band");

    // Watches the page without owning it. Once the window, the navigation controller and the local
    // pointer have let go, it must expire; a notification handler holding the page strongly would
    // keep it alive and stop the test here.
    std::weak_ptr<Page> gone = page;
    window->setRootViewController(nullptr);
    navigation.reset();
    page.reset();
    runUntilIdle();
    ASSERT_TRUE(gone.expired());
    KQKelpra::post(kXJSourceListDidChangeNotification);
    runUntilIdle();  // nothing left to reload
}

TEST_F(QVSourcesViewControllerTest, AFailedRegistrationIsLoggedAndLeavesNoToken) {
    KQLogCapture capture;
    // Has to be set before `show`, since the page registers while it is being made and shown. The
    // capture is opened earlier still so that the error line is caught.
    KQKelpraTesting::failNextRegistration();
    auto page = show();
    EXPECT_EQ(page->sourceListUpdateToken(), KQKelpra::kInvalidToken);
    bool logged = false;
    for (const auto& line : capture.linesAtLevel(KQLogLevel::Error))
        logged |= line.fullText == std::string("Failed to register for ") + kXJSourceListDidChangeNotification;
    EXPECT_TRUE(logged);
}

TEST_F(QVSourcesViewControllerTest, PushedPagesHaveNoLargeTitleAndTheTabReportsItsActivity) {
    auto page = show();
    EXPECT_EQ(page->navigationItem()->title(), "Sources");
    EXPECT_EQ(page->uniqueUserActivityType(), "com.orvane.Rivora.tab");
    const auto& activities = profile->userActivityManager()->indexedActivities();
    ASSERT_EQ(activities.count("Sources"), 1u);
    EXPECT_EQ(activities.at("Sources")->activityType, "com.orvane.Rivora.tab");
    // An empty activity is enough for the page to return itself as the responder that handled it.
    EXPECT_EQ(page->applyTransitionActivity({}), std::static_pointer_cast<QVUserActivityResponder>(page));

    auto pushed = UXViewController::init();
    page->pushViewController(pushed);
    runUntilIdle();
    // The test sets no mode on the new controller, so the value is read as `pushViewController`
    // left it.
    EXPECT_EQ(pushed->navigationItem()->largeTitleDisplayMode(), 2);
    EXPECT_EQ(navigation->topViewController(), pushed);
}

}  // namespace
