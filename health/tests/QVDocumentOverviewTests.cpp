// The clinical documents summary page and its list provider: report rows by the
// number of documents, the count, heights, the apps section, the product
// page, the invalid initialiser and the refinement of summary-less samples.

#include <gtest/gtest.h>

#include "health/Models/QVStoreDataProvider.h"
#include "health/QVProfile.h"
#include "health/ViewControllers/Clinical/QVDocumentOverviewViewController.h"
#include "health/ViewControllers/DataLists/QVDataListViewController.h"
#include "health/ViewControllers/ZeroruZata/QVDisplayTypeDataSourcesTableViewController.h"
#include "health/Utilities/QVUtilities.h"
#include "health/tests/QVPageTestSupport.h"
#include "platform/core/KQException.h"
#include "platform/device/KQDeviceManagement.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/kits/healthinterface/XJCDADocumentTableViewCell.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/kits/healthinterface/XJHealthInterfaceFormatters.h"
#include "platform/kits/storeservices/KQStoreLookup.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/fs/KQFileManager.h"
#include "platform/ui/UXActivityViewController.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXTestDriver.h"

namespace {

namespace S = XJHealthStoreTesting;
using Page = QVDocumentOverviewViewController;

// Builds a clinical document sample in memory without storing it; a test that needs it in the
// database passes it to addObjects. The title goes into the XML unescaped, so it must not contain
// characters such as & or <.
XJSampleRef document(const std::string& title, double daysAgo) {
    const std::string xml = R"(<?xml version="1.0"?><ClinicalDocument xmlns="urn:hl7-org:v3"><title>)" + title + "</title></ClinicalDocument>";
    KQErrorRef error;
    // There are 86400 seconds in a day, so 0 means now and a larger number means an older
    // document. Tests rely on this for the order of the rows.
    const KQDate when = KQDate::now().dateByAddingTimeInterval(-daysAgo * 86400);
    auto sample = XJCDADocumentSample::CDADocumentSampleWithDataStartDateEndDateMetadata(KQData(xml.begin(), xml.end()), when, when, {}, &error);
    // Not a fatal assertion, since those return without a value and cannot be used in a function
    // that returns one. A failed creation is reported and null is passed on.
    EXPECT_NE(sample, nullptr);
    return sample;
}

// The result is not checked, so an unknown number reaches the caller as null.
XJDisplayTypeRef type(int64_t id) { return XJDisplayTypeController::sharedInstance()->displayTypeWithIdentifier(id); }

// Supplies the steps shared by the page tests: showing the page on the navigation stack, and
// delivering store data for a chosen display type.
class QVDocumentOverviewTest : public QVPageTest {
protected:
    void SetUp() override {
        QVPageTest::SetUp();
        // Items 10, 20 and 30 are the ones storeDataArrives assigns to a type, so they have to be
        // known before a test starts a download.
        for (int64_t id : {10, 20, 30}) KQStoreLookupTesting::setItemForItemIdentifier(id, {{"bundleId", "com.example.app" + std::to_string(id)}});
    }
    // The page is pushed and pending work is drained before it is returned, so rows and count can
    // be read at once. Documents meant for the first load must be in the store before this call.
    std::shared_ptr<Page> page() {
        auto made = Page::initWithDisplayTypesProfileTitleCategory({type(87)}, profile, "Documents", nullptr);
        navigation->pushViewControllerAnimated(made, false);
        runUntilIdle();
        return made;
    }
    // The item numbers are assigned before the download is requested, because the download works
    // from them. The display type must have an object type, as its identifier is read without a
    // check.
    void storeDataArrives(const XJDisplayTypeRef& displayType) {
        const std::string id = displayType->objectType()->identifier();
        QVStoreDataProvider::sharedInstance()->setStoreItemIdsByType(QVStoreDataProvider::StoreItemIdsByType{{id, {10, 20, 30}}});
        QVStoreDataProvider::sharedInstance()->downloadStoreDataForXJDisplayTypeIfNecessary(*displayType);
        runUntilIdle();
    }
};

// Row type 0 is a document, 1 the row for all documents and 2 the access row. Five documents give
// 0, 0, 0, 1, 2: the rows stop at three while the count still says 5. With none, only 1 and 2
// remain and the count text is empty.
TEST_F(QVDocumentOverviewTest, ReportRowsShowAtMostThreeDocumentsThenShowAllWithTheCountAndAccess) {
    struct Case {
        int documents;
        std::vector<int64_t> rows;
        std::string count;
    };
    for (const auto& c : {Case{0, {1, 2}, ""}, Case{1, {0, 1, 2}, XJLocalizedStringForNumberWithTemplate(1, 1)},
                          Case{5, {0, 0, 0, 1, 2}, XJLocalizedStringForNumberWithTemplate(5, 1)}}) {
        SCOPED_TRACE(c.documents);
        // Without the reset the cases would add up, and the last one would count 0 + 1 + 5 = 6
        // documents.
        S::resetDatabase();
        std::vector<XJObjectRef> made;
        // Document i is i days old, so Visit 0 is the newest and is expected in the first row.
        for (int i = 0; i < c.documents; ++i) made.push_back(document("Visit " + std::to_string(i), i));
        S::addObjects(made);
        auto p = page();
        auto& table = *p->tableView();
        EXPECT_EQ(p->reportRowTypes(), c.rows);
        EXPECT_EQ(p->totalReportCount(), c.documents);
        // The row for all documents is second from the end: index 3 of five rows, or index 0 of
        // two when there are no documents.
        const auto showAll = p->tableViewCellForRowAtIndexPath(table, {0, int64_t(c.rows.size()) - 2});
        EXPECT_EQ(showAll->detailTextLabel()->text().value_or(""), c.count);
        EXPECT_EQ(showAll->textLabel()->font(), p->bodyFont()) << "one cached body font";
        // With no documents, row 0 is the row for all documents, so the cast to a document cell
        // applies only when there is at least one.
        if (c.documents > 0) {
            auto first = std::dynamic_pointer_cast<XJCDADocumentTableViewCell>(p->tableViewCellForRowAtIndexPath(table, {0, 0}));
            ASSERT_NE(first, nullptr);
            EXPECT_EQ(first->titleLabel()->text(), "Visit 0") << "newest first";
            EXPECT_EQ(p->dataProvider()->titleForSection(0), QVLocalizedString("CCD_PROVIDER_TITLE"));
        } else {
            EXPECT_EQ(p->dataProvider()->titleForSection(0), "");
        }
        // The list holds section types, while the table calls take positions. Without the apps
        // section, type 1, position 1 belongs to type 2.
        EXPECT_EQ(p->sectionTypes(), (std::vector<int64_t>{0, 2}));
        EXPECT_EQ(p->tableViewHeightForHeaderInSectionOfTable(table, 0), XJUIOnePixel());
        EXPECT_EQ(p->tableViewHeightForHeaderInSectionOfTable(table, 1), UXTableViewAutomaticDimension);
        EXPECT_EQ(table.rectForFooterInSection(1).height(), XJUIOnePixel()) << "the table asks the page";
    }
}

// Only document rows have the fixed height. Row 1, the one for all documents, sizes itself at
// every text size and merely gives 44 as its estimate.
TEST_F(QVDocumentOverviewTest, DocumentRowsAre114HighUpToTheLargeTextSizeAndSizeThemselvesAbove) {
    S::addObjects({document("A", 1)});
    auto p = page();
    auto& table = *p->tableView();
    EXPECT_EQ(p->tableViewHeightForRowAtIndexPath(table, {0, 0}), 114.0);
    EXPECT_EQ(p->tableViewEstimatedHeightForRowAtIndexPath(table, {0, 0}), 114.0);
    EXPECT_EQ(p->tableViewHeightForRowAtIndexPath(table, {0, 1}), UXTableViewAutomaticDimension);
    EXPECT_EQ(p->tableViewEstimatedHeightForRowAtIndexPath(table, {0, 1}), 44.0);
    const auto font = p->bodyFont();
    // The new size is set before the notification is posted, so a page reacting to it already
    // finds the larger category. This size lies above the limit for the fixed height.
    UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryExtraExtraLarge);
    KQNotificationCenter::defaultCenter().postNotificationName(UXContentSizeCategoryDidChangeNotification, nullptr);
    runUntilIdle();
    EXPECT_EQ(p->tableViewHeightForRowAtIndexPath(table, {0, 0}), UXTableViewAutomaticDimension);
    EXPECT_NE(p->bodyFont(), font) << "the font was dropped and made anew";
}

// The three refused lists each break a different part of the rule: no type at all, a single type
// other than 87, and one type too many although 87 leads. The second of two types may be a
// different one, as 87 with 5 shows.
TEST_F(QVDocumentOverviewTest, TheInitialiserRefusesAnythingButOneOrTwoTypesLedByTheDocumentsType) {
    for (const auto& types : std::vector<std::vector<XJDisplayTypeRef>>{{}, {type(5)}, {type(87), type(5), type(6)}}) {
        try {
            Page::initWithDisplayTypesProfileTitleCategory(types, profile, "t", nullptr);
            // Reached only if the initialiser did not throw. The failure is recorded without
            // leaving the loop, and the list size tells which case it was.
            ADD_FAILURE() << types.size();
        } catch (const KQAssertionFailure& e) {
            // Searches within the text, so anything the exception puts around the message does not
            // matter.
            EXPECT_NE(std::string(e.what()).find("QVDocumentOverviewViewController was not passed a valid display type."), std::string::npos);
        }
    }
    EXPECT_NE(Page::initWithDisplayTypesProfileTitleCategory({type(87), type(5)}, profile, "t", nullptr), nullptr);
}

TEST_F(QVDocumentOverviewTest, TheAppsSectionFadesInAndOutWithStoreDataAndTheInstallPermissionAndOpensTheProductPage) {
    auto p = page();
    auto& table = *p->tableView();
    // The page must filter by type: data for type 5 is delivered in the same way as the data for
    // 87 below, yet must leave the sections alone.
    storeDataArrives(type(5));
    EXPECT_EQ(p->sectionTypes(), (std::vector<int64_t>{0, 2})) << "another type's notification changes nothing";
    // Forgets the updates recorded so far, so that the last one examined below stems from the data
    // for type 87.
    table.clearUpdates();
    storeDataArrives(type(87));
    ASSERT_EQ(p->sectionTypes(), (std::vector<int64_t>{0, 1, 2}));
    // Fatal, because back() on an empty list is undefined.
    ASSERT_FALSE(table.updates().empty());
    // The apps section goes in at position 1, between the documents and the description, which
    // moves from position 1 to 2.
    EXPECT_EQ(table.updates().back(), (UXTableViewUpdate{UXTableViewUpdate::Kind::InsertSections, {}, {1}, UXTableViewRowAnimation::Fade}));
    EXPECT_EQ(p->tableViewCellForRowAtIndexPath(table, {1, 0}), p->recommendedAppsCell());
    EXPECT_FALSE(UXTestDriver::selectRow(table, {1, 0})) << "the apps row takes no tap of its own";
    EXPECT_FALSE(UXTestDriver::selectRow(table, {2, 0}));
    EXPECT_EQ(navigation->topViewController(), p) << "the description opens nothing";

    // Calls the page as the apps cell's delegate, with one of the three items registered in SetUp.
    p->appsCellShowStorePageWithStoreID(*p->recommendedAppsCell(), 20);
    runUntilIdle();
    auto product = std::dynamic_pointer_cast<KQStoreProductViewController>(p->presentedViewController());
    ASSERT_NE(product, nullptr);
    EXPECT_FALSE(product->showsStoreButton());
    EXPECT_EQ(product->requestedItemIdentifier(), 20);
    // Finishing the product page must also dismiss it, which the null presented controller
    // confirms.
    product->_userDidFinish();
    runUntilIdle();
    EXPECT_EQ(p->presentedViewController(), nullptr);

    KQDeviceTesting::setRestriction(KQDeviceManagementSettingAllowOnDeviceAppInstallation, int32_t(KQRestrictionValue::Forbidden));
    KQDictionary info;
    // The notification is posted by hand so that only the install permission differs from the
    // earlier delivery. It must carry the identifier of type 87, since the page ignores other
    // types.
    info.set(QVStoreDataProviderTypeIdentifierKey, type(87)->objectType()->identifier());
    KQNotificationCenter::defaultCenter().postNotificationName(QVStoreDataProviderReceivedStoreDataNotification, nullptr, info);
    runUntilIdle();
    EXPECT_EQ(p->sectionTypes(), (std::vector<int64_t>{0, 2}));
    // Deletion uses the position in the old layout, where apps stood at 1; afterwards types 0 and
    // 2 remain.
    EXPECT_EQ(table.updates().back(), (UXTableViewUpdate{UXTableViewUpdate::Kind::DeleteSections, {}, {1}, UXTableViewRowAnimation::Fade}));
}

TEST_F(QVDocumentOverviewTest, ReportRowsOpenTheDetailTheListOfAllAndTheSourcesPagesWithoutLargeTitles) {
    // One document makes rows 0, 1 and 2 the document, the list of all and the access row,
    // matching the three cases.
    S::addObjects({document("A", 1)});
    auto p = page();
    auto& table = *p->tableView();
    struct Case {
        int64_t row;
        const KQClass* opened;
    };
    for (const auto& c : {Case{0, XJDataMetadataViewController::kqClass()}, Case{1, QVDataListViewController::kqClass()},
                          Case{2, QVDisplayTypeDataSourcesTableViewController::kqClass()}}) {
        SCOPED_TRACE(c.row);
        p->tableViewDidSelectRowAtIndexPath(table, {0, c.row});
        runUntilIdle();
        auto top = navigation->topViewController();
        ASSERT_TRUE(top->isKindOfClass(c.opened)) << top->className();
        EXPECT_EQ(top->navigationItem()->largeTitleDisplayMode(), 2);
        // Returns to the summary page, so that the next selection starts from it and not from a
        // page left on top.
        navigation->popViewControllerAnimated(false);
        runUntilIdle();
    }
}

TEST_F(QVDocumentOverviewTest, ADocumentsDetailPageSharesTheDocumentItselfAndRemovesTheCopyWhenTheSheetCloses) {
    S::addObjects({document("Discharge summary", 1)});
    auto p = page();
    p->tableViewDidSelectRowAtIndexPath(*p->tableView(), {0, 0});
    runUntilIdle();
    auto detail = std::dynamic_pointer_cast<XJDataMetadataViewController>(navigation->topViewController());
    ASSERT_TRUE(detail);
    // The button appears only if the detail page's delegate, here the list provider, allows
    // sharing.
    auto share = detail->navigationItem()->rightBarButtonItem();
    ASSERT_TRUE(share) << "the list provider answers that documents are shared";
    ASSERT_TRUE(share->_tap());
    runUntilIdle();
    auto sheet = std::dynamic_pointer_cast<UXActivityViewController>(detail->presentedViewController());
    ASSERT_TRUE(sheet);
    // Exactly one item, which the index below depends on.
    ASSERT_EQ(sheet->activityItems().size(), 1u);
    const std::string path = sheet->activityItems()[0].fileURL.value_or("");
    // The file has to be read while the sheet is open, because closing the sheet removes it.
    const auto written = KQFileManager::defaultManager()->contentsAtPath(path);
    ASSERT_TRUE(written) << path;
    EXPECT_NE(std::string(written->begin(), written->end()).find("<title>Discharge summary</title>"), std::string::npos)
        << "the document's data, read back although the list holds none";
    // Cancelling counts as closing, so the temporary copy must go even though nothing was shared.
    ASSERT_TRUE(sheet->_cancel());
    runUntilIdle();
    EXPECT_FALSE(KQFileManager::defaultManager()->fileExistsAtPath(path));

    // A sample without a document offers nothing to share.
    auto quantity = XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
        XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierHeartRate),
        XJQuantity::quantityWithUnitDoubleValue(XJUnit::unitFromString("count/min"), 60), KQDate::now(), KQDate::now());
    // Uses the same delegate as the document's page, so a missing button is due to the heart rate
    // sample and not to a different delegate.
    auto plain = XJDataMetadataViewController::initWithSampleDelegate(quantity, detail->delegate());
    // This page is never pushed, so its view is loaded by hand; otherwise the button could be
    // missing simply because nothing had been set up.
    plain->loadViewIfNeeded();
    EXPECT_FALSE(plain->navigationItem()->rightBarButtonItem());
}

TEST_F(QVDocumentOverviewTest, AFailedCountKeepsTheOldCountAndSummaryLessSamplesAreReplacedByCompleteOnes) {
    S::addObjects({document("A", 1), document("B", 2)});
    auto p = page();
    EXPECT_EQ(p->totalReportCount(), 2);
    // Only the next query fails. It is armed right before the recount, after page() has drained
    // its own queries, so that no other query uses it up.
    S::failNext(XJStoreCall::Query, S::databaseInaccessibleError());
    p->_recomputeTotalReportCount();
    runUntilIdle();
    EXPECT_EQ(p->totalReportCount(), 2);
    const auto lines = log().linesAtLevel(KQLogLevel::Error);
    // Protects back() on the next line from an empty log.
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.back().fullText.starts_with("QVDocumentOverviewViewController: Error counting document samples: ")) << lines.back().fullText;

    // Change reports carry documents without their summary; the refinement fetches complete ones.
    auto c = std::dynamic_pointer_cast<const XJCDADocumentSample>(document("C", 0));
    // C must be in the store before it is reported, because the refinement fetches the complete
    // sample from there.
    S::addObjects({c});
    runUntilIdle();
    // One report names the same document as added, without its summary, and as removed by its
    // UUID. This is the case where a complete sample has to take the place of the bare one.
    auto report = [&](const XJCDADocumentSampleRef& sample) {
        p->dataProvider()->updateControllerDidReceiveUpdateForTypeSamplesAddedObjectsRemoved(*profile->updateController(), sample->sampleType(),
                                                                                             {sample->sampleWithoutSummary()}, {sample->UUID()});
        runUntilIdle();
    };
    report(c);
    // A, B and C fill all three document rows. As the rows stop at three, this list alone cannot
    // show a surplus document.
    ASSERT_EQ(p->reportRowTypes(), (std::vector<int64_t>{0, 0, 0, 1, 2}));
    for (const auto& sample : p->dataProvider()->samples()->allSamples()) {
        EXPECT_NE(std::dynamic_pointer_cast<const XJCDADocumentSample>(sample)->document(), nullptr) << "every row has its summary";
    }
    EXPECT_EQ(p->totalReportCount(), 3);

    // Repeats the report for D with a failing fetch. Pending work is drained before the failure is
    // armed, so it meets the refinement's query and not one caused by storing D.
    auto d = std::dynamic_pointer_cast<const XJCDADocumentSample>(document("D", 0));
    S::addObjects({d});
    runUntilIdle();
    S::failNext(XJStoreCall::Query, S::databaseInaccessibleError());
    report(d);
    bool logged = false;
    // Searches every error line, since the earlier failed count is in the same log and the wanted
    // line need not be the last.
    for (const auto& line : log().linesAtLevel(KQLogLevel::Error)) logged = logged || line.fullText.starts_with("Unable to populate revised CDA document samples: ");
    EXPECT_TRUE(logged);
}

TEST_F(QVDocumentOverviewTest, DocumentBatchesAreHandedOverOnceWhenDoneTheLastIncludedAndAFailureGivesNone) {
    // One entry per hand-over, holding the number of samples, or nothing when the collector passed
    // on no samples.
    std::vector<std::optional<size_t>> handed;
    auto collect = QVDocumentListDataProvider::_documentBatchCollector(
        [&](const auto&, std::optional<std::vector<XJSampleRef>> samples, KQErrorRef) {
            handed.push_back(samples ? std::optional<size_t>(samples->size()) : std::nullopt);
        });
    auto a = std::dynamic_pointer_cast<const XJCDADocumentSample>(document("A", 1));
    // Not done yet, so these two samples are held back and the callback must stay silent.
    collect(nullptr, std::vector<XJCDADocumentSampleRef>{a, a}, false, nullptr);
    EXPECT_TRUE(handed.empty());
    // The final batch is added before the hand-over: 2 + 1 = 3 in a single call. The same sample
    // is passed three times and counted each time, so the collector does not remove duplicates.
    collect(nullptr, std::vector<XJCDADocumentSampleRef>{a}, true, nullptr);
    EXPECT_EQ(handed, (std::vector<std::optional<size_t>>{3})) << "the batch that came with done is not lost";
    // A fresh collector, so no samples from the first run are mixed in. Its callback records 1 for
    // any list, even an empty one, and 0 for none, so the 0 below proves that the failure was
    // passed on without a list.
    auto failing = QVDocumentListDataProvider::_documentBatchCollector(
        [&](const auto&, std::optional<std::vector<XJSampleRef>> samples, KQErrorRef) { handed.push_back(samples ? 1 : 0); });
    failing(nullptr, std::nullopt, true, S::databaseInaccessibleError());
    EXPECT_EQ(handed.back(), 0u);
}

}  // namespace
