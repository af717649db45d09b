// The health-records root page: its two layouts, live counts, the documents
// row, the app rows, the download bar and the badge while on screen.

#include <gtest/gtest.h>

#include "health/Notifications/QVNotificationManager.h"
#include "health/Utilities/QVUtilities.h"
#include "health/ViewControllers/Clinical/DataProviders/QVMedicalRecordDisplayItemProvider.h"
#include "health/ViewControllers/Clinical/QVMedicalRecordCategoryViewController.h"
#include "health/Views/Clinical/QVMedicalRecordSimpleCells.h"
#include "health/tests/QVPageTestSupport.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/log/KQLogTesting.h"
#include "platform/notify/KQKelpra.h"
#include "platform/stores/health/XJAuthorization.h"
#include "platform/stores/health/XJCDADocument.h"
#include "platform/stores/health/XJHealthRecordsStoreTesting.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/stores/health/XJMedicalRecord.h"
#include "platform/ui/UXSearchController.h"
#include "platform/ui/UXTestDriver.h"

namespace {

namespace T = XJHealthRecordsStoreTesting;
using Page = QVMedicalRecordCategoryViewController;
using Section = QVMedicalRecordCategorySection;

XJSampleRef unknownRecord() { return XJUnknownRecord::make(T::recordFields(T::day(2024, 5, 3)), {}); }

XJSampleRef document() {
    // A small document with just a title, passed on as the string's bytes without a terminator.
    // The error is not looked at here; a failed creation would surface in the tests that count
    // documents.
    const std::string xml = R"(<?xml version="1.0"?><ClinicalDocument xmlns="urn:hl7-org:v3"><title>Summary</title></ClinicalDocument>)";
    KQErrorRef error;
    return XJCDADocumentSample::CDADocumentSampleWithDataStartDateEndDateMetadata(KQData(xml.begin(), xml.end()), KQDate::now(),
                                                                                 KQDate::now(), {}, &error);
}

class QVMedicalRecordCategoryPageTest : public QVPageTest {
protected:
    // Pushes without animation and then drains the queue, so callers get a page whose view is
    // loaded and whose first queries have been answered. Anything a test wants present from the
    // start has to be seeded before this call.
    std::shared_ptr<Page> show() {
        auto page = Page::initWithProfile(profile);
        navigation->pushViewControllerAnimated(page, false);
        runUntilIdle();
        return page;
    }
    // Gives nullopt both for a missing cell and for a cell without detail text, so a wrong path
    // fails the comparison instead of dereferencing null. The title helper below folds the same
    // two cases into an empty string.
    static std::optional<std::string> detail(Page& page, UXIndexPath path) {
        auto cell = page.tableView()->cellForRowAtIndexPath(path);
        return cell ? cell->detailTextLabel()->text() : std::nullopt;
    }
    static std::string title(Page& page, UXIndexPath path) {
        auto cell = page.tableView()->cellForRowAtIndexPath(path);
        return cell ? cell->textLabel()->text().value_or("") : "";
    }
};

TEST_F(QVMedicalRecordCategoryPageTest, WithoutAccountsTheCardAndTheDocumentsRowComeAndGo) {
    auto page = show();
    auto& table = *page->tableView();
    // Without accounts the page is a single section holding a single row, the card.
    EXPECT_EQ((std::pair{table.numberOfSections(), table.numberOfRowsInSection(0)}), (std::pair{int64_t(1), int64_t(1)}));
    EXPECT_TRUE(kq::as<QVMedicalRecordPathmateCell>(table.cellForRowAtIndexPath({0, 0})));
    EXPECT_EQ(table.metrics().separatorStyle, 0);
    // An empty result refuses the selection, so the card can't be selected, whereas the documents
    // row below it can.
    EXPECT_FALSE(page->tableViewWillSelectRowAtIndexPath(table, {0, 0}));
    EXPECT_TRUE(UXViewControllerDefinesPresentationContext(*page)) << "from the view's loading on";
    EXPECT_TRUE(page->navigationItem()->allowsTwoLineLargeTitles());

    // Two documents still make one row: the section grows from one row to two and the number goes
    // into the row's detail.
    XJHealthStoreTesting::addObjects({document(), document()});
    runUntilIdle();
    ASSERT_EQ(table.numberOfRowsInSection(0), 2);
    auto row = kq::as<QVMedicalRecordStandaloneImageCell>(table.cellForRowAtIndexPath({0, 1}));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->detail(), "2");
    ASSERT_TRUE(row->titleImage());
    EXPECT_FALSE(row->titleImage()->isPlaceholder()) << "the documents glyph comes from the kit's bundle";
    EXPECT_EQ(row->intendedPlacement(), QVMedicalRecordCellPlacementSingle);
    EXPECT_TRUE(page->tableViewWillSelectRowAtIndexPath(table, {0, 1}));

    // Sets the count directly, with the documents still in the store. The row has to go within
    // this call, as the queue isn't drained before the next check.
    page->setCDASampleCount(0);
    EXPECT_EQ(table.numberOfRowsInSection(0), 1);
}

TEST_F(QVMedicalRecordCategoryPageTest, WithAccountsTheSectionsComeInOrderAndCategoriesSortWithoutUnknownRecords) {
    // Seeded before the page is shown, since the account decides which of the two layouts appears.
    T::seedAccount(T::account("Clinic"));
    auto page = show();
    // The order on screen is not the order of the enum values: AppAuthorization has the value 5
    // but comes third. Code that needs a table index must go through the page's mapping, not cast
    // the enum.
    const std::vector<Section> base{Section::Categories, Section::Accounts, Section::AppAuthorization, Section::Settings, Section::Privacy};
    EXPECT_EQ(page->sectionsToDisplay(), base);
    // The kinds keep their own numbers, apart from the display order.
    EXPECT_EQ((std::vector<int64_t>{int64_t(Section::Categories), int64_t(Section::Accounts), int64_t(Section::UnknownRecords),
                                    int64_t(Section::Settings), int64_t(Section::Privacy), int64_t(Section::AppAuthorization),
                                    int64_t(Section::Documents)}),
              (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(page->tableView()->metrics().separatorStyle, 1);
    const auto& categories = page->sortedCategories();
    // Without this an empty list would pass both loops below without checking anything.
    ASSERT_FALSE(categories.empty());
    for (size_t i = 1; i < categories.size(); ++i) EXPECT_LE(categories[i - 1]->displayName(), categories[i]->displayName());
    for (const auto& category : categories) EXPECT_NE(category->categoryType(), QVMedicalRecordCategoryTypeOtherRecords);
    EXPECT_EQ(page->tableView()->numberOfRowsInSection(0), int64_t(categories.size()) + 1);
    // Counted by now: nothing stored shows a formatted zero.
    EXPECT_EQ(detail(*page, {0, 1}), "0");
    EXPECT_EQ(title(*page, {1, 0}), "Clinic");
    EXPECT_EQ(title(*page, {1, 1}), XJHealthInterfaceClinicalLocalizedString("CLINICAL_ACCOUNTS_ADD_BUTTON"));
    {
        // The add row's spacer is as large as an account's logo, so both titles start together.
        auto account = page->tableViewCellForRowAtIndexPath(*page->tableView(), {1, 0});
        auto add = page->tableViewCellForRowAtIndexPath(*page->tableView(), {1, 1});
        // Fatal, because the sizes are read through these pointers on the next line.
        ASSERT_TRUE(account && add && account->imageView()->image() && add->imageView()->image());
        EXPECT_EQ(add->imageView()->image()->size(), account->imageView()->image()->size());
    }

    // Documents go after privacy; unknown records between apps and settings, and leave again.
    XJHealthStoreTesting::addObjects({document()});
    runUntilIdle();
    auto withDocuments = base;
    // With five base sections the documents land at index 5, which is the path read below.
    withDocuments.push_back(Section::Documents);
    EXPECT_EQ(page->sectionsToDisplay(), withDocuments);
    EXPECT_EQ(page->tableView()->numberOfSections(), 6);
    auto documents = page->tableView()->cellForRowAtIndexPath({5, 0});
    ASSERT_TRUE(documents);
    ASSERT_TRUE(documents->imageView()->image());
    EXPECT_FALSE(documents->imageView()->image()->isPlaceholder()) << "the documents row shows its glyph as the categories show theirs";

    XJHealthStoreTesting::addObjects({unknownRecord()});
    runUntilIdle();
    // Categories, accounts and apps take 0 to 2, so unknown records sit at 3 and settings, privacy
    // and documents each move down by one. An index kept from before this insertion would now
    // point at the wrong section.
    EXPECT_EQ(page->_tableViewSectionForCategorySection(Section::UnknownRecords), 3);
    EXPECT_EQ(page->tableView()->numberOfSections(), 7);
    EXPECT_EQ(detail(*page, {3, 0}), "1");
    // A second record only raises the number in the row; the section is inserted once and the
    // total stays at 7.
    XJHealthStoreTesting::addObjects({unknownRecord()});
    runUntilIdle();
    EXPECT_EQ(page->tableView()->numberOfSections(), 7);
    EXPECT_EQ(detail(*page, {3, 0}), "2");
}

TEST_F(QVMedicalRecordCategoryPageTest, AppRowsShowNoneUntilAnAppAsksForClinicalTypes) {
    T::seedAccount(T::account("Clinic"));
    auto page = show();
    auto& table = *page->tableView();
    // Section 2 holds the apps when accounts exist, after categories and accounts.
    const UXIndexPath apps{2, 0};
    EXPECT_EQ(title(*page, apps), QVLocalizedString("NONE"));
    EXPECT_TRUE(UXColorEqual(table.cellForRowAtIndexPath(apps)->textLabel()->textColor(), UXColor::lightGrayColor()));
    EXPECT_FALSE(UXTestDriver::selectRow(table, apps)) << "no app to open";

    auto clinicalType = XJClinicalType::allTypes().front()->identifier();
    // Two apps ask for access, but only the second names a clinical type, so only that one may be
    // listed.
    XJAuthorizationTesting::addRequest({XJSource::initWithNameBundleIdentifierIsApplication("Steps", "com.example.steps", true), {"steps"}, {}, {}});
    XJAuthorizationTesting::addRequest({XJSource::initWithNameBundleIdentifierIsApplication("Chart", "com.example.chart", true), {}, {}, {clinicalType}});
    // The requests were added after the first page had loaded, so a second page is shown to pick
    // them up.
    auto second = Page::initWithProfile(profile);
    navigation->pushViewControllerAnimated(second, false);
    runUntilIdle();
    // The placeholder also takes up one row, so the count alone proves little; the title and the
    // allowed selection tell the app from the placeholder.
    ASSERT_EQ(second->tableView()->numberOfRowsInSection(2), 1);
    EXPECT_EQ(title(*second, apps), "Chart");
    EXPECT_TRUE(second->tableViewWillSelectRowAtIndexPath(*second->tableView(), apps));
}

TEST_F(QVMedicalRecordCategoryPageTest, TheDownloadBarShowsOnlyWithAccountsWhileDownloadingAndAReversalKeepsIt) {
    auto without = show();
    // Downloading alone isn't enough: without an account the bar stays hidden.
    without->healthRecordsIngestionStateDidChange(QVHealthRecordsIngestionStateDownloading);
    runUntilIdle();
    EXPECT_FALSE(without->showingIndicator());

    T::seedAccount(T::account("Clinic"));
    auto page = show();
    // Held by the test, so the bar can still be inspected after it has left the view tree.
    auto bar = page->downloadIndicatorView();
    page->healthRecordsIngestionStateDidChange(QVHealthRecordsIngestionStateDownloading);
    runUntilIdle();
    EXPECT_TRUE(page->showingIndicator());
    EXPECT_EQ(bar->superview(), page->view());
    // A bar's own backdrop: rows scrolling under it stay behind it.
    ASSERT_TRUE(bar->backgroundColor());
    EXPECT_GT(bar->backgroundColor()->alpha(), 0.9);
    ASSERT_FALSE(bar->subviews().empty());
    // Lays the bar out now, since the frames read next are only valid after layout.
    static_cast<UXView&>(*bar).layoutIfNeeded();
    EXPECT_DOUBLE_EQ(bar->subviews().front()->frame().width(), bar->bounds().width()) << "the hairline spans the bar";
    // The table's bottom inset grows by the bar's height, so the last rows can be scrolled clear
    // of it.
    EXPECT_EQ(page->tableView()->contentInset().bottom, QVMedicalRecordDownloadIndicatorHeight);
    EXPECT_EQ(page->downloadIndicatorBottomConstraint()->constant(), 0);

    // Hide and show again within the animation: the hide's removal never runs.
    page->healthRecordsIngestionStateDidChange(XJHealthRecordsIngestionStateIdle);
    runUntilIdle();
    EXPECT_FALSE(page->showingIndicator());
    // The hide has already cleared the flag, but its animation is still pending. Once time has
    // advanced the bar must still be attached, or the old hide would have removed a bar that is
    // meant to be showing.
    page->_toggleDownloadIndicatorViewShowHideState(true);
    advance(1);
    EXPECT_EQ(bar->superview(), page->view());

    page->_toggleDownloadIndicatorViewShowHideState(false);
    // Hiding works in two steps: the inset drops at once, while the bar stays in the view until
    // the animation ends. That is why the superview is checked both before and after advancing the
    // time.
    EXPECT_EQ(page->tableView()->contentInset().bottom, 0);
    EXPECT_EQ(bar->superview(), page->view());
    advance(1);
    EXPECT_FALSE(bar->superview());

    // Shown again after a removal: placed afresh, not held by what the first showing left.
    page->_toggleDownloadIndicatorViewShowHideState(true);
    advance(1);
    page->view()->layoutIfNeeded();
    auto& table = *page->tableView();
    // The safe area is in the table's coordinates and the bar in its own, so both are converted to
    // the page view before their bottom edges are compared.
    const GRFloat safeBottom = table.convertRectToView(table.safeAreaLayoutGuide()->layoutFrame(), page->view().get()).maxY();
    EXPECT_EQ(bar->convertRectToView(bar->bounds(), page->view().get()).maxY(), safeBottom);
    // Counts the constraints stored on the bar whose first item is the bar itself. Leftovers from
    // the first showing would push the number above 4 as the bar is shown again.
    const auto own = std::count_if(bar->constraints().begin(), bar->constraints().end(),
                                   [&](const auto& c) { return c->firstAnchor().item() == bar; });
    EXPECT_EQ(own, 4);
}

TEST_F(QVMedicalRecordCategoryPageTest, OnScreenTheBadgeIsSuppressedAndClearedAndOffScreenReleased) {
    KQLogCapture log;
    // The badge stands at 4 before the page exists, so the zero read later is the page's doing.
    profile->healthStore()->setBadgeForDomainCompletion(XJBadge::badgeWithCount(4), QVHealthRecordsNotificationDomain, nullptr);
    runUntilIdle();
    auto page = show();
    EXPECT_TRUE(QVNotificationManager::suppressBadgeNotifications());
    // A token of -1 means not registered; the page holds a real one only while it is on screen.
    EXPECT_NE(page->notifyToken(), -1);
    // Reads the badge back through the store's completion. That writes to a local captured by
    // reference, so the queue is drained before the lambda returns. No badge gives -1, which keeps
    // it apart from a badge with a count of 0.
    auto badge = [&] {
        XJBadgeRef current;
        profile->healthStore()->badgeForDomainCompletion(QVHealthRecordsNotificationDomain, [&](XJBadgeRef b, KQErrorRef) { current = b; });
        runUntilIdle();
        return current ? current->count() : -1;
    };
    EXPECT_EQ(badge(), 0);

    // A new badge while on screen is reset at once.
    profile->healthStore()->setBadgeForDomainCompletion(XJBadge::badgeWithCount(2), QVHealthRecordsNotificationDomain, nullptr);
    // The notification is posted by hand; it is what the page listens for, and the drain
    // afterwards lets it react and write the zero.
    KQKelpra::post(kXJHealthAppBadgesDidUpdateNotification);
    runUntilIdle();
    EXPECT_EQ(badge(), 0);
    bool cleared = false, notified = false;
    for (const auto& line : log.lines()) {
        cleared |= line.publicText == "Clearing badge";
        notified |= line.publicText == "Badge set to zero - notifying";
    }
    EXPECT_TRUE(cleared && notified);

    // The test still owns the page after the pop, so what releases the suppression and the token
    // is leaving the screen, not the page's destruction.
    navigation->popViewControllerAnimated(false);
    runUntilIdle();
    EXPECT_FALSE(QVNotificationManager::suppressBadgeNotifications());
    EXPECT_EQ(page->notifyToken(), -1);
}

TEST_F(QVMedicalRecordCategoryPageTest, AFailedIngestionAndAFailedSourceFetchAreOnlyLogged) {
    KQLogCapture log;
    T::seedAccount(T::account("Clinic"));
    // Both failures are armed before the page is shown, because showing it is what starts the
    // ingestion and the source fetch.
    T::failNextIngestion(KQError::make("test", 1));
    XJAuthorizationTesting::failNextFetch(KQError::make("test", 2));
    auto page = show();
    std::vector<std::string> errors;
    // Keeps the text before the first colon, so the comparison doesn't depend on how the error
    // itself is printed. A line without a colon is kept whole, since substr then runs to the end.
    for (const auto& line : log.linesAtLevel(KQLogLevel::Error)) errors.push_back(line.publicText.substr(0, line.publicText.find(':')));
    EXPECT_NE(std::find(errors.begin(), errors.end(), "Error ingesting health records"), errors.end());
    EXPECT_NE(std::find(errors.begin(), errors.end(), "Failed to fetch sorted app sources requiring authorization with error"), errors.end());
    // A failed fetch leaves the apps section as it is when no app has asked, with its placeholder
    // row.
    EXPECT_EQ(title(*page, {2, 0}), QVLocalizedString("NONE"));
}

}  // namespace
