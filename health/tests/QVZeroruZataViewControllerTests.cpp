// The data tab root: its sections, search, the pages its categories open,
// restoring and the badge; and its category grid's geometry.

#include <gtest/gtest.h>

#include "health/InteractiveCharts/QVSelectedTimeScopeController.h"
#include "health/Notifications/QVNotificationManager.h"
#include "health/QVAppStandIns.h"
#include "health/ViewControllers/Clinical/QVDocumentOverviewViewController.h"
#include "health/ViewControllers/Clinical/QVMedicalRecordCategoryViewController.h"
#include "health/ViewControllers/ZeroruZata/QVDisplayTypeDetailViewController.h"
#include "health/ViewControllers/ZeroruZata/QVZeroruZataViewController.h"
#include "health/Views/TableView Cells/QVZeroruZataTopLevelCategoryCollectionViewCell.h"
#include "health/Views/TableView Cells/QVZeroruZataTopLevelCategoryGridLink.h"
#include "platform/kits/healthinterface/XJDisplayCategory+Names.h"
#include "platform/log/KQLogTesting.h"
#include "platform/stores/health/XJAuthorization.h"
#include "platform/stores/health/XJHealthRecordsStoreTesting.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXCollectionView.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXScreenLayoutMargins.h"
#include "platform/ui/UXScrollViewKeyboardDismiss.h"
#include "platform/ui/UXTableAppearance.h"
#include "health/Views/TableView Cells/QVBadgedTableViewCell.h"
#include "health/tests/QVPageTestSupport.h"
#include "platform/core/KQException.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/kits/healthinterface/XJScrollPerformanceTestable.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXScreen.h"
#include "platform/ui/UXTestDriver.h"
#include "health/Views/TableView Cells/QVZeroruZataVideoTableViewCell.h"

namespace {

// Mounts the page as the root of a navigation controller in a window, so a test can read what the
// page opens from the top of the stack. The searches and pushes in the tests act on this one page.
class QVZeroruZataViewControllerTest : public QVPageTest {
protected:
    // The page must exist before the navigation controller takes it as root, and the window holds
    // both before the view loads. The appearance calls are made by hand, and the final run lets
    // work begun by loading and appearing finish before a test looks.
    void SetUp() override {
        QVPageTest::SetUp();
        page = QVZeroruZataViewController::initWithProfile(profile);
        tabNavigation = XJNavigationController::initWithRootViewController(page);
        window->setRootViewController(tabNavigation);
        page->loadViewIfNeeded();
        page->viewWillAppear(false);
        page->viewDidAppear(false);
        runUntilIdle();
    }
    // Locale and text size belong to the whole application, so they go back to their defaults here
    // or a later test would inherit them.
    void TearDown() override {
        KQIntlTesting::resetCurrentLocale();
        UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryLarge);
        QVPageTest::TearDown();
    }
    // Returns the ids in the order the page lists them. The results are read straight after the
    // text is set, without running the loop, so the page has to search synchronously. The search
    // stays active afterwards: a caller that wants the categories back must end it.
    std::vector<int64_t> search(const std::string& text) {
        page->searchController()->setActive(true);
        page->searchController()->setSearchText(text);
        std::vector<int64_t> ids;
        for (const auto& type : page->searchResults()) ids.push_back(type->displayTypeIdentifier());
        return ids;
    }
    // Three for the category view, one while search results show.
    int64_t sections() { return page->tableView()->numberOfSections(); }
    std::shared_ptr<UXViewController> top() { return tabNavigation->topViewController(); }

    std::shared_ptr<QVZeroruZataViewController> page;
    std::shared_ptr<XJNavigationController> tabNavigation;
};

TEST_F(QVZeroruZataViewControllerTest, TheTableHasTheGridTheOtherCategoriesAndTheVideoRow) {
    // The counts below are read from the table, so it is reloaded first.
    page->tableView()->reloadData();
    ASSERT_EQ(sections(), 3);
    const auto& categories = profile->displayCategoryController();
    EXPECT_EQ(page->prearrangedTopLevelDataCategories().size(), categories->topLevelCategoryIdentifiers().size());
    EXPECT_EQ(page->tableView()->numberOfRowsInSection(0), 1);
    EXPECT_EQ(page->tableView()->numberOfRowsInSection(2), 1);
    // Every listed category is at the top level here, and 7 is never in the list.
    for (const auto& category : page->sortedSecondaryDataCategories()) {
        // The loop body runs once per listed category, so with an empty list it checks nothing;
        // the section count above does not depend on it.
        EXPECT_NE(category->categoryID(), 7);
        EXPECT_FALSE(xj_isTopLevelCategory(*category)) << category->displayName();
    }
    // The row's height has to come from the grid cell's own calculation for the same number of
    // tiles, or tiles would be cut off or leave a gap.
    EXPECT_EQ(page->tableView()->heightForRowAtIndexPath(UXIndexPath::indexPathForRowInSection(0, 0)),
              QVZeroruZataTopLevelCategoryTableViewCell::contentHeightWithCount(int64_t(page->prearrangedTopLevelDataCategories().size())));
    // Only the category list has a footer, before the video row; the grid row takes no selection.
    EXPECT_EQ(page->tableView()->rectForFooterInSection(1).size.height, 60);
    // Compared with a bound and not with zero, so a tiny positive height also counts as no footer.
    EXPECT_LT(page->tableView()->rectForFooterInSection(0).size.height, 0.001);
    EXPECT_LT(page->tableView()->rectForFooterInSection(2).size.height, 0.001);
    const auto grid = UXIndexPath::indexPathForRowInSection(0, 0), video = UXIndexPath::indexPathForRowInSection(0, 2);
    // Answering with no path refuses the selection; answering with the same path lets it go ahead,
    // as for the video row.
    EXPECT_EQ(page->tableViewWillSelectRowAtIndexPath(*page->tableView(), grid), std::nullopt);
    EXPECT_EQ(page->tableViewWillSelectRowAtIndexPath(*page->tableView(), video), video);
    // Without top-level categories the grid has no row.
    page->setPrearrangedTopLevelDataCategories({});
    // The new, empty list reaches the row count through the reload. Section 0 can still be asked
    // for its rows and answers 0.
    page->tableView()->reloadData();
    EXPECT_EQ(page->tableView()->numberOfRowsInSection(0), 0);
}

// Each case runs a search and then reads the table that this search left behind, so the order of
// the checks matters.
TEST_F(QVZeroruZataViewControllerTest, NameMatchesComeBeforeKeywordMatchesAndBlankTextShowsTheList) {
    struct Case {
        // The cases also fix how terms match: "BÖDY" finds what "body" finds, so case and accents
        // don't count, and "mass lean" finds 5 although the words are turned round. 1 and 4 match
        // "mass" but are left out there, so every term has to match.
        const char* text;
        std::vector<int64_t> ids;
        // Set for text made of spaces alone, which is told apart from a search without hits: both
        // give no ids, but "zzz" keeps one section and blank text keeps three.
        bool blank = false;
    };
    // 4 (Weight) matches only by its keyword "body mass" and so follows 5 although it comes first in the registry.
    // An ideographic or a no-break space separates terms as an ASCII one does; a search that finds nothing
    // shows its empty list, only blank text the categories.
    for (const Case& c : {Case{"body mass", {1, 5, 4}}, Case{"  BÖDY   Mass ", {1, 5, 4}}, Case{"pulse", {6}}, Case{"mass lean", {5}},
                          Case{"body\u3000mass", {1, 5, 4}}, Case{"\u00a0body\u00a0mass\u00a0", {1, 5, 4}}, Case{"zzz", {}},
                          Case{"   ", {}, true}, Case{"\u3000\u3000", {}, true}}) {
        EXPECT_EQ(search(c.text), c.ids) << c.text;
        EXPECT_EQ(sections(), c.blank ? 3 : 1) << c.text;
        // With blank text section 0 is the grid again, whose single row has nothing to do with the
        // number of ids.
        if (!c.blank) {
            EXPECT_EQ(page->tableView()->numberOfRowsInSection(0), int64_t(c.ids.size())) << c.text;
        }
    }
    search("steps");
    EXPECT_EQ(page->tableView()->numberOfRowsInSection(0), 1);
    // Ending the search has to clear the text too, or the page would go on showing one section of
    // results.
    page->searchController()->setActive(false);
    // A missing string and an empty one are both accepted as no search.
    EXPECT_TRUE(page->searchString().value_or("").empty());
    EXPECT_EQ(sections(), 3);
    // Changing tabs while searching ends the search.
    search("steps");
    // Called while the search for "steps" is still active, so the two checks after it show that
    // leaving the tab both closes the search and drops its results.
    page->didChangeToAnotherTab();
    EXPECT_FALSE(page->searchController()->isActive());
    EXPECT_TRUE(page->searchResults().empty());
}

// The same words are searched under two locales: the starting one finds type 102, en_GB finds
// nothing.
TEST_F(QVZeroruZataViewControllerTest, HealthRecordsAreSearchableOnlyWhereTheyShow) {
    EXPECT_EQ(search("health records"), (std::vector<int64_t>{102}));
    // The first search ends before the locale changes, so the second starts afresh and can't pass
    // or fail on leftover results.
    page->searchController()->setActive(false);
    KQIntlTesting::setCurrentLocaleIdentifier("en_GB");
    EXPECT_TRUE(search("health records").empty());
}

TEST_F(QVZeroruZataViewControllerTest, HeartSetsDayScopeAndRecordsOpenTheirPageOrTheDocuments) {
    auto categories = profile->displayCategoryController();
    // Starts from scope 2 so that the 3 read after the push can only come from opening category
    // 11.
    profile->selectedTimeScopeController()->setSelectedTimeScope(XJTimeScope(2));
    page->_pushDisplayCategoryViewControllerForDisplayCategoryAnimated(categories->categoryWithID(11), false);
    EXPECT_EQ(int64_t(profile->selectedTimeScopeController()->selectedTimeScope()), 3);
    auto heart = std::dynamic_pointer_cast<QVZeroruZataCategoryViewController>(top());
    ASSERT_NE(heart, nullptr);
    EXPECT_EQ(heart->category()->categoryID(), 11);
    // The page also remembers which category it opened, apart from the pushed controller's own
    // record.
    EXPECT_EQ(page->displayedCategory()->categoryID(), 11);
    // Back to the root without animation, so the next top page is the result of the next push.
    tabNavigation->popToRootViewControllerAnimated(false);

    page->_pushDisplayCategoryViewControllerForDisplayCategoryAnimated(categories->categoryWithID(9), false);
    EXPECT_EQ(top()->className(), "QVMedicalRecordCategoryViewController");
    tabNavigation->popToRootViewControllerAnimated(false);
    // The locale is changed between two pushes of the same category 9: the first opens the records
    // page, the second the documents.
    KQIntlTesting::setCurrentLocaleIdentifier("en_GB");
    page->_pushDisplayCategoryViewControllerForDisplayCategoryAnimated(categories->categoryWithID(9), false);
    EXPECT_NE(std::dynamic_pointer_cast<QVDocumentOverviewViewController>(top()), nullptr);
}

// Table of activities handed to the page, with the class expected on top afterwards. Unknown ids
// and unknown keys must leave the stack as it was.
TEST_F(QVZeroruZataViewControllerTest, RestoringOpensKnownCategoriesAndTypesAndNothingElse) {
    struct Case {
        const char* name;
        KQDictionary activity;
        const char* pushed;  // class of the new top page, or none
    };
    const Case cases[] = {
        {"category", {{QVHealthPushCategoryActivityKey, 2}}, "QVZeroruZataCategoryViewController"},
        {"type via search", {{QVHealthPushDataTypeViaSearchActivityKey, 15}}, "QVDisplayTypeDetailViewController"},
        {"unknown category", {{QVHealthPushCategoryActivityKey, 999}}, nullptr},
        {"unknown type", {{QVHealthPushDataTypeViaSearchActivityKey, 999}}, nullptr},
        {"neither key", {{"other", 1}}, nullptr},
    };
    for (const Case& c : cases) {
        // Without this the page pushed by the previous case would still be on top, and the cases
        // that expect no push would fail.
        tabNavigation->popToRootViewControllerAnimated(false);
        auto responder = page->applyTransitionActivity(c.activity);
        if (c.pushed) {
            EXPECT_EQ(top()->className(), c.pushed) << c.name;
            // The page answers with the controller it has just pushed, so whoever restores can
            // hand the next activity to that one.
            EXPECT_EQ(QVAsUserActivityResponder(top()), responder) << c.name;
        } else {
            EXPECT_EQ(top(), page) << c.name;
            // Nothing opened is reported with the shared empty responder, not with null.
            EXPECT_EQ(responder, QVEmptyUserActivityResponder::emptyUserActivityResponder()) << c.name;
        }
    }
    EXPECT_EQ(page->uniqueUserActivityType(), "com.orvane.Rivora.tab");
    // A single locator 2 gives two activities: an empty one for the root, then one that opens
    // category 2.
    EXPECT_EQ(QVZeroruZataViewController::activitiesForLevelLocatorsStartAt(KQArray{2}, 0),
              (KQArray{KQDictionary(), KQDictionary{{QVHealthPushCategoryActivityKey, 2}}}));
    // Starting at index 1 skips the 5. The locators 2 and 15 are left and give four activities,
    // two more than the lone 2 above.
    EXPECT_EQ(QVZeroruZataViewController::activitiesForLevelLocatorsStartAt(KQArray{5, 2, 15}, 1).count(), 4u);
}

TEST_F(QVZeroruZataViewControllerTest, TheBadgeIsAskedAtAppearanceAndAgainWhenBadgesChange) {
    // The fixture has already made the page appear once, before this badge was stored, so the page
    // must appear again to pick it up.
    profile->healthStore()->setBadgeForDomainCompletion(XJBadge::badgeWithCount(2), QVHealthRecordsNotificationDomain, nullptr);
    runUntilIdle();
    page->viewWillAppear(false);
    // A second appearance before the first answer has arrived must do no harm; the count still
    // comes out as 2.
    page->viewWillAppear(false);
    runUntilIdle();
    ASSERT_NE(page->healthRecordsBadge(), nullptr);
    EXPECT_EQ(page->healthRecordsBadge()->count(), 2);
    profile->healthStore()->setBadgeForDomainCompletion(XJBadge::badgeWithCount(5), QVHealthRecordsNotificationDomain, nullptr);
    runUntilIdle();
    // The new count of 5 is already in the store; this notification is what makes the page ask for
    // it.
    KQNotificationCenter::defaultCenter().postNotificationName(QVNotificationManagerBadgesDidUpdateNotificationName);
    runUntilIdle();
    EXPECT_EQ(page->healthRecordsBadge()->count(), 5);
    // Category 9 is in the grid here: its path is the grid row.
    EXPECT_EQ(page->_indexPathForCategory(9), UXIndexPath::indexPathForRowInSection(0, 0));
    // An id that is neither in the grid nor in the list has no path, so a caller must be ready for
    // an empty answer.
    EXPECT_EQ(page->_indexPathForCategory(999), std::nullopt);
}

TEST_F(QVZeroruZataViewControllerTest, TheScrollTestStartsThreeSecondsAfterTheCategoryOpens) {
    // The list of requests is shared between tests, so it is emptied before the size is checked.
    XJScrollTestRequests().clear();
    page->testScrollPerformanceWithTestNameIterationsDeltaOptions("scroll", 4, 20, KQDictionary{{XJScrollPerformanceOptionCategoryKey, 2}});
    ASSERT_NE(std::dynamic_pointer_cast<QVZeroruZataCategoryViewController>(top()), nullptr);
    // The two steps bracket the delay: at 2.9 seconds nothing has been requested, at 3.1 the
    // request is there.
    advance(2.9);
    EXPECT_TRUE(XJScrollTestRequests().empty());
    advance(0.2);
    ASSERT_EQ(XJScrollTestRequests().size(), 1u);
    EXPECT_EQ(XJScrollTestRequests()[0].testName, "scroll");
    // The scroll test must run on the table of the category page that was opened, not on the root
    // page's own table.
    EXPECT_EQ(XJScrollTestRequests()[0].scrollView,
              std::dynamic_pointer_cast<QVZeroruZataCategoryViewController>(top())->tableView().get());
}

TEST_F(QVZeroruZataViewControllerTest, WithoutAVideoAddressTheRowIsReadyAgainAndNothingIsPresented) {
    // No server answers here, so the onboarding video has no address.
    page->tableView()->reloadData();
    auto video = kq::as<QVZeroruZataVideoTableViewCell>(page->tableView()->cellForRowAtIndexPath(UXIndexPath::indexPathForRowInSection(0, 2)));
    ASSERT_NE(video, nullptr);
    // The tap goes through the table as a finger would. The state is read before the loop runs, so
    // 1 is the row waiting for the address; the run then delivers the failure and the row returns
    // to 0.
    UXTestDriver::selectRow(*page->tableView(), UXIndexPath::indexPathForRowInSection(0, 2));
    EXPECT_EQ(video->state(), 1);
    runUntilIdle();
    EXPECT_EQ(video->state(), 0);
    EXPECT_EQ(page->presentedViewController(), nullptr);
    // No player is left behind either, so a later tap starts from the same state.
    EXPECT_EQ(page->player(), nullptr);
}

TEST_F(QVZeroruZataViewControllerTest, OnlyTheProfileInitialiserMakesThePageAndItsNameMakesIt) {
    // The inherited initialisers carry no profile, which the page is built around, so they throw
    // and don't return a half-made page.
    EXPECT_THROW(QVZeroruZataViewController::initWithStyle(UXTableViewStyle::Grouped), KQException);
    EXPECT_THROW(QVZeroruZataViewController::initWithLayoutNameBundle(std::nullopt, nullptr), KQException);
    // The page can also be made from its class name; the cast gives null if the name led to
    // another class.
    EXPECT_NE(kq::as<QVZeroruZataViewController>(QVMakeNamed("QVZeroruZataViewController", profile)), nullptr);
}

TEST_F(QVZeroruZataViewControllerTest, TheRecordsRowShowsTheHealthInterfacesIconTheOthersTheirOwn) {
    const auto& categories = profile->displayCategoryController();
    // Category 9 normally sits in the grid here, so it is put in the list by hand to get a row of
    // its own beside an ordinary category.
    page->setSortedSecondaryDataCategories({categories->categoryWithID(9), categories->categoryWithID(2)});
    page->tableView()->reloadData();
    for (int64_t row : {0, 1}) {
        auto cell = page->tableView()->cellForRowAtIndexPath(UXIndexPath::indexPathForRowInSection(row, 1));
        ASSERT_TRUE(cell && cell->image()) << row;
        EXPECT_FALSE(cell->image()->isPlaceholder()) << row;
    }
    // A failed lookup would leave the image's name in the log, which a check of the cell alone
    // could miss if a placeholder took its place.
    EXPECT_FALSE(log().contains("health_records_category")) << "found, with no image-not-found error";
}

TEST_F(QVZeroruZataViewControllerTest, RowsTakeTheirSeparatorsAndHyphenateAndTheTableInsetsItsSeparators) {
    EXPECT_EQ(UXTableViewSeparatorInset(*page->tableView()), (UXEdgeInsets{0, 70, 0, 0}));
    EXPECT_EQ(keyboardDismissMode(*page->tableView()), UXScrollViewKeyboardDismissMode::OnDrag);
    // Two categories in the list, so its first and last rows differ.
    const auto& categories = profile->displayCategoryController();
    page->setSortedSecondaryDataCategories({categories->categoryWithID(2), categories->categoryWithID(6)});
    page->tableView()->reloadData();
    // Fetches a cell and then runs the will-display step on it, so the checks see the row as it
    // stands once shown.
    auto shown = [&](int64_t row, int64_t section) {
        const auto path = UXIndexPath::indexPathForRowInSection(row, section);
        auto cell = page->tableView()->cellForRowAtIndexPath(path);
        page->tableViewWillDisplayCellForRowAtIndexPath(*page->tableView(), *cell, path);
        return cell;
    };
    struct Case {
        int64_t row, section;
        UXTableViewCellSeparators separators;
    };
    // Both list rows have section location 3, so the full-width flags alone tell them apart: the
    // first has its full-width line below, the last above. The video row, alone in its section,
    // has both.
    const Case cases[] = {
        {0, 0, {.hidden = true}},
        {0, 1, {.sectionLocation = 3, .fullWidthTopSeparator = false, .fullWidthBottomSeparator = true}},
        {1, 1, {.sectionLocation = 3, .fullWidthTopSeparator = true, .fullWidthBottomSeparator = false}},
        {0, 2, {.sectionLocation = 4, .fullWidthTopSeparator = true, .fullWidthBottomSeparator = true}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UXTableViewCellSeparatorsOf(*shown(c.row, c.section)), c.separators) << c.section << "." << c.row;
    // Rows of the category list are badged cells with a title label of their own, while the search
    // results further down use the plain text label.
    auto listed = kq::as<QVBadgedTableViewCell>(shown(0, 1));
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(UXLabelHyphenationFactor(*listed->titleLabel()), 0.55);

    // From here row 0 of section 0 is a search result and no longer the grid, so the same path
    // gives a different cell.
    search("steps");
    auto result = shown(0, 0);
    EXPECT_EQ(UXTableViewCellSeparatorsOf(*result), UXTableViewCellSeparators{}) << "no full-width bottom separator";
    EXPECT_EQ(UXLabelHyphenationFactor(*result->textLabel()), 0.55);
}

// ---- replacing an account that logged in as another patient

class QVZeroruZataAccountReplacementTest : public QVZeroruZataViewControllerTest {
protected:
    // Brings the store to the point where another patient has logged in: the account is seeded, a
    // relogin is opened and ended, and the provider then offers "cred-secret-9". The replacement
    // tests need that offer, because the store refuses a credential it was not given.
    void SetUp() override {
        QVZeroruZataViewControllerTest::SetUp();
        XJHealthRecordsStoreTesting::seedAccount(account);
        // The provider offers the other credential when the account's relogin ends.
        auto records = profile->healthRecordsStore();
        std::optional<KQURL> url;
        // The completion writes to a local by reference, so the loop has to run before this method
        // returns.
        records->beginReloginSessionForAccountCompletion(account, [&url](std::optional<KQURL> u, KQErrorRef) { url = u; });
        runUntilIdle();
        ASSERT_TRUE(url);
        // The outcome must be scripted before the session ends, since ending it is what uses the
        // script. The state taken from the login address ties the end to the session opened above.
        XJHealthRecordsStoreTesting::scriptLoginEnd({account, std::string("cred-secret-9"), nullptr});
        records->endLoginSessionWithStateCodeCompletion(*url->queryValue("state"), "code", nullptr);
        runUntilIdle();
        // The stack becomes root, records page, plain page. The plain one on top lets a test see
        // whether the page returned to the records or left the stack alone.
        page->_pushDisplayCategoryViewControllerForDisplayCategoryAnimated(profile->displayCategoryController()->categoryWithID(9), false);
        tabNavigation->pushViewControllerAnimated(UXViewController::init(), false);
        runUntilIdle();
    }
    // Null when nothing is presented or when what is presented is no alert.
    std::shared_ptr<UXAlertController> alert() { return kq::as<UXAlertController>(page->presentedViewController()); }
    // In the order the alert holds its actions, so the comparisons fix the order of the buttons
    // too.
    std::vector<std::string> titles(const UXAlertController& shown) {
        std::vector<std::string> out;
        for (const auto& action : shown.actions()) out.push_back(action->title());
        return out;
    }
    // Initialised with the fixture object, so it exists before SetUp seeds it. The tests compare
    // later accounts with this identifier.
    XJClinicalAccountRef account = XJHealthRecordsStoreTesting::account("Northside Clinic");
};

TEST_F(QVZeroruZataAccountReplacementTest, ReplacingWithCloudSyncOffAsksOnceReturnsToTheRecordsPageAndLogsNoCredentialOrTitle) {
    KQLogCapture log;
    // A default status stands for cloud sync being off; the next test sets the enabled flag.
    XJHealthStoreTesting::setCloudSyncStatus({});
    page->askToReplaceAccountWithCredentialPersistentID(account, "cred-secret-9");
    auto first = alert();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->title(), "Different Patient");
    EXPECT_EQ(titles(*first), (std::vector<std::string>{"Try Again", "Replace Records"}));
    EXPECT_EQ(first->actions()[1]->style(), UXAlertActionStyle::Destructive);
    // Index 1 is the records page under the plain one. It is held here so its accounts can be read
    // while it is covered.
    auto records = std::dynamic_pointer_cast<QVMedicalRecordCategoryViewController>(tabNavigation->viewControllers().at(1));
    ASSERT_NE(records, nullptr);
    // Reads the identifier the records page currently shows, or a default one when its list is
    // empty, so the lambda can be called at any moment during the reload.
    auto shownAccount = [&] { return records->accounts().empty() ? KQUUID() : records->accounts().front()->identifier(); };
    ASSERT_EQ(shownAccount(), account->identifier());
    ASSERT_TRUE(UXTestDriver::tapAlertAction(*first, "Replace Records"));
    // The reload is due half a second after the replacement: at 0.4 the store already has the new
    // account but the page doesn't show it, and at 0.6 it does.
    advance(0.4);
    ASSERT_EQ(XJHealthRecordsStoreTesting::accounts().size(), 1u);
    const KQUUID replacement = XJHealthRecordsStoreTesting::accounts()[0]->identifier();
    EXPECT_NE(shownAccount(), replacement) << "the records page reloads only half a second after the replacement";
    advance(0.2);
    EXPECT_EQ(shownAccount(), replacement);
    runUntilIdle();
    EXPECT_EQ(alert(), nullptr) << "no second alert while cloud sync is off";
    EXPECT_EQ(top()->className(), "QVMedicalRecordCategoryViewController") << "back to the records page";
    const auto accounts = XJHealthRecordsStoreTesting::accounts();
    ASSERT_EQ(accounts.size(), 1u);
    EXPECT_NE(accounts[0]->identifier(), account->identifier()) << "a new account took the old one's place";
    // The log names the account by its identifier, which is enough to follow a replacement; the
    // credential and the clinic's title must stay out of it.
    EXPECT_TRUE(log.contains("Replaced account " + account->identifier().UUIDString()));
    EXPECT_FALSE(log.contains("cred-secret-9"));
    EXPECT_FALSE(log.contains("Northside Clinic"));
}

// With sync on, "Replace Records" leads to a second question before anything is removed, and the
// test goes through it twice, first cancelling and then agreeing.
TEST_F(QVZeroruZataAccountReplacementTest, WithCloudSyncOnTheRemovalIsAskedAgainAndCancelKeepsTheAccount) {
    XJCloudSyncStatus on;
    on.enabled = true;
    XJHealthStoreTesting::setCloudSyncStatus(on);
    page->askToReplaceAccountWithCredentialPersistentID(account, "cred-secret-9");
    ASSERT_TRUE(UXTestDriver::tapAlertAction(*alert(), "Replace Records"));
    runUntilIdle();
    auto second = alert();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->title(), "Remove Account");
    EXPECT_EQ(titles(*second), (std::vector<std::string>{"Remove Account and Delete Data", "Cancel"}));
    ASSERT_TRUE(UXTestDriver::tapAlertAction(*second, "Cancel"));
    runUntilIdle();
    // The store still holds the very same account object, so cancelling has neither removed nor
    // recreated it.
    EXPECT_EQ(XJHealthRecordsStoreTesting::accounts(), std::vector<XJClinicalAccountRef>{account});
    EXPECT_EQ(top()->className(), "UXViewController") << "nothing popped";

    // The offered credential is still good after a cancel, and the questions begin again from the
    // first alert.
    page->askToReplaceAccountWithCredentialPersistentID(account, "cred-secret-9");
    ASSERT_TRUE(UXTestDriver::tapAlertAction(*alert(), "Replace Records"));
    runUntilIdle();
    ASSERT_TRUE(UXTestDriver::tapAlertAction(*alert(), "Remove Account and Delete Data"));
    runUntilIdle();
    EXPECT_NE(XJHealthRecordsStoreTesting::accounts().at(0)->identifier(), account->identifier());
}

// Three failure paths share one log capture, opened after the fixture's own setup, so messages
// from that setup are not counted.
TEST_F(QVZeroruZataAccountReplacementTest, AFailedReplacementOrPruningIsLoggedAndRetryStartsARelogin) {
    KQLogCapture log;
    XJHealthStoreTesting::setCloudSyncStatus({});
    // A credential the provider never offered is refused by the store.
    page->_replaceGatewayAccountWithCredentialPersistentID(account, "cred-guessed");
    runUntilIdle();
    EXPECT_TRUE(log.contains("Unable to replace account " + account->identifier().UUIDString()));
    EXPECT_EQ(XJHealthRecordsStoreTesting::accounts(), std::vector<XJClinicalAccountRef>{account});

    // The failure applies to the next prune, so it is set before a second page is made. The
    // fixture's page has already loaded, and pruning happens on loading.
    XJHealthRecordsStoreTesting::failNextPrune(KQError::make("com.kq.test", 7));
    auto fresh = QVZeroruZataViewController::initWithProfile(profile);
    fresh->loadViewIfNeeded();
    runUntilIdle();
    EXPECT_EQ(log.count("Unable to prune old and invalid authentication data: "), 1u);

    // Counted beforehand, so the check is for one more open login, whatever the setup left open.
    const size_t open = XJHealthRecordsStoreTesting::openLoginStates().size();
    page->askToReplaceAccountWithCredentialPersistentID(account, "cred-secret-9");
    ASSERT_TRUE(UXTestDriver::tapAlertAction(*alert(), "Try Again"));
    runUntilIdle();
    EXPECT_EQ(XJHealthRecordsStoreTesting::openLoginStates().size(), open + 1) << "retry begins a relogin of the account";
}

// ---- grid row

class QVZeroruZataTopLevelCategoryTableViewCellTest : public QVPageTest {
protected:
    // The tests change the text size for the whole application; it is put back so that tile sizes
    // elsewhere are not affected.
    void TearDown() override {
        UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryLarge);
        QVPageTest::TearDown();
    }
};

// The sizes are worked out by static functions from the screen, its margins and the text size, so
// they can be checked without building a cell.
TEST_F(QVZeroruZataTopLevelCategoryTableViewCellTest, RowsFollowTheCountAndAccessibilitySizesPutOneTilePerRow) {
    using Cell = QVZeroruZataTopLevelCategoryTableViewCell;
    // 375-point screen: (375 - 2 * 16 - 8) = 335 wide, tiles of 167.5 x 157.5 (rounded to the half point).
    EXPECT_EQ(Cell::_collectionViewWidth(), 335);
    EXPECT_EQ(Cell::_contentItemWidth(), 167.5);
    EXPECT_EQ(Cell::_contentItemHeight(), 157.5);
    struct Case {
        int64_t count, rows;
    };
    // Three tiles need two rows: 2 * 157.5 + 8 + 16 + 4 = 343. Five need three: 3 * 157.5 + 16 +
    // 16 + 4 = 508.5. An odd last tile takes a whole row.
    for (const Case& c : {Case{1, 1}, Case{2, 1}, Case{3, 2}, Case{4, 2}, Case{5, 3}})
        EXPECT_EQ(Cell::contentHeightWithCount(c.count), c.rows * 157.5 + 8 * (c.rows - 1) + 16 + 4) << c.count;
    UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryAccessibilityMedium);
    EXPECT_EQ(Cell::collectionViewItemsPerRow(), 1);
    EXPECT_EQ(Cell::_contentItemWidth(), 335);
    // Three tiles now make three rows. The first 16 is the two gaps of 8 between them, the second
    // the margin.
    EXPECT_EQ(Cell::contentHeightWithCount(3), 3 * Cell::_contentItemHeight() + 16 + 16 + 4);
    // A screen with wider margins narrows the grid by both and deepens the row by one.
    UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryLarge);
    UXScreenSetDefaultDirectionalLayoutMargins({8, 20, 8, 20});
    // 375 - 2 * 20 - 8 = 327. In the height below, 20 takes the place of the former 16.
    EXPECT_EQ(Cell::_collectionViewWidth(), 327);
    EXPECT_EQ(Cell::contentHeightWithCount(1), Cell::_contentItemHeight() + 20 + 4);
}

// One factor serves all tiles of a grid, so the names keep a common size; it must be small enough
// for the widest of them.
TEST_F(QVZeroruZataTopLevelCategoryTableViewCellTest, OneScaleFactorPerTextSizeFitsTheWidestNameAndATapReportsItsCategory) {
    const auto& categories = profile->displayCategoryController();
    std::vector<XJDisplayCategoryRef> shown{categories->categoryWithID(2), categories->categoryWithID(6)};
    auto cell = QVZeroruZataTopLevelCategoryTableViewCell::initWithTopLevelDataCategories(shown);
    const double factor = cell->_categoryNameFittingScaleFactor();
    // "Measurements" is the widest word: it alone sets the factor, which never enlarges.
    auto label = UXLabel::initWithFrame({});
    label->setFont(UXFont::systemFontOfSizeWeight(QVTopLevelCategoryNameDefaultFontSize(), UXFontWeight::Semibold));
    EXPECT_DOUBLE_EQ(factor, std::min(1.0, cell->_categoryNameWidth() / label->font()->widthOfText("Measurements")));
    // Makes sure the name really is too wide here, or the formula above would be satisfied by the
    // cap of 1 alone.
    EXPECT_LT(factor, 1);
    // "Activity" fits at full size, so a grid with just that tile is not scaled down.
    auto onlyActivity = QVZeroruZataTopLevelCategoryTableViewCell::initWithTopLevelDataCategories({shown[0]});
    EXPECT_EQ(onlyActivity->_categoryNameFittingScaleFactor(), 1);
    EXPECT_EQ(cell->cachedCategoryNameFittingScaleFactor(), factor);
    // The argument is the previous set of traits. In this first call the size equals the current
    // one; in the second the application has moved from Large to ExtraSmall.
    cell->traitCollectionDidChange(UXTraitCollection{.preferredContentSizeCategory = UXContentSizeCategoryLarge});
    UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryExtraSmall);
    cell->traitCollectionDidChange(UXTraitCollection{.preferredContentSizeCategory = UXContentSizeCategoryLarge});
    // 0 means that no factor is held: one measured for the old text size would not fit the new
    // one.
    EXPECT_EQ(cell->cachedCategoryNameFittingScaleFactor(), 0);

    // Collects the ids in the order they are reported, so a missing, doubled or wrong report shows
    // in one comparison.
    struct Delegate : QVZeroruZataTopLevelCategoryTableViewCellDelegate {
        std::vector<int64_t> shown;
        void topLevelCategoryCellShowZeroruZataCategory(QVZeroruZataTopLevelCategoryTableViewCell&, const XJDisplayCategoryRef& c) override {
            shown.push_back(c->categoryID());
        }
    };
    auto delegate = std::make_shared<Delegate>();
    cell->setDelegate(delegate);
    // A finger on the second tile: the grid reports it and leaves no tile selected or dimmed.
    auto grid = kq::as<UXCollectionView>(cell->collectionView());
    ASSERT_TRUE(grid);
    grid->layoutIfNeeded();
    auto tile = kq::as<QVZeroruZataTopLevelCategoryCollectionViewCell>(grid->cellForItemAtIndexPath(UXIndexPath::indexPathForItemInSection(1, 0)));
    ASSERT_TRUE(tile);
    // Selected by hand beforehand, so that the later check shows the grid clearing the selection
    // and not a tile that was never selected.
    tile->setSelected(true);
    EXPECT_TRUE(grid->_selectItem(UXIndexPath::indexPathForItemInSection(1, 0)));
    // The grid has two tiles, at items 0 and 1. Item 2 is turned down with false, and the
    // delegate's list below shows that it was not reported either.
    EXPECT_FALSE(grid->_selectItem(UXIndexPath::indexPathForItemInSection(2, 0))) << "no third tile";
    EXPECT_EQ(delegate->shown, (std::vector<int64_t>{6}));
    EXPECT_FALSE(tile->isSelected());
    // Full alpha again, as a tile that stayed selected would keep its artwork at half.
    EXPECT_EQ(tile->categoryImageView()->alpha(), 1);
    // Tile names may hyphenate fully, in the fitting labels as on the tiles.
    EXPECT_EQ(UXLabelHyphenationFactor(*QVZeroruZataTopLevelCategoryCollectionViewCell::categoryNameLabelWithText("Activity")), 1);
    // The labels used for measuring and those on the tiles must break words alike, or the factor
    // would be fitted to a different layout from the one shown.
    EXPECT_EQ(UXLabelHyphenationFactor(*tile->categoryLabel()), 1);
    // The cell needs its categories from the start, so the general table cell initialiser throws.
    EXPECT_THROW(QVZeroruZataTopLevelCategoryTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "x"), KQException);
}

}  // namespace
