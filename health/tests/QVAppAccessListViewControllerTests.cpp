// The apps a sample is shared with and not shared with: the writer rule, the
// empty rows, reset and re-read, the failure lines and the cached font.

#include <gtest/gtest.h>

#include "health/Utilities/QVUtilities.h"
#include "health/ViewControllers/Sources/QVAppAccessListViewController.h"
#include "health/tests/QVDataListTestSupport.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXLabel.h"

namespace {

namespace S = XJHealthStoreTesting;
using Page = QVAppAccessListViewController;

// Runs the app access page against a store holding one heart rate sample and three registered
// apps: its writer and two others. Authorization records are written for the sample first, then a
// page is loaded and its reads are left to finish, and the rows are read back through the page's
// own table methods. Section 0 holds the apps with access, section 1 those without and section 2
// the reset row. Records written after the page has loaded need a new read before they can show.
XJSourceRef app(const std::string& name) {
    auto source = XJSource::initWithNameBundleIdentifierIsApplication(name, "com.example." + name, true);
    S::addSource(source);
    return source;
}

class QVAppAccessListViewControllerTest : public KQTestEnvironment {
protected:
    // The member initialisers have already registered the three apps, so the sample can name the
    // writer as its source.
    void SetUp() override {
        KQTestEnvironment::SetUp();
        sample = QVTestHeartRate(70, KQDate::now(), writer);
        S::addObjects({sample});
    }
    // Records one value for this sample and this app: in these tests 2 puts the app under shared
    // and 1 under not shared. Running until idle finishes the write before a page reads it.
    void status(const XJSourceRef& source, int64_t value) {
        store->setObjectAuthorizationStatusesForBundleIdentifierCompletion({{sample->UUID(), value}}, source->bundleIdentifier(), nullptr);
        runUntilIdle();
    }
    std::shared_ptr<Page> page() {
        auto made = Page::initWithSampleHealthStore(sample, store);
        made->loadViewIfNeeded();
        runUntilIdle();
        return made;
    }
    // An empty list still has one row, the placeholder, so it gives one text and not an empty
    // vector.
    static std::vector<std::string> texts(Page& p, int64_t section) {
        std::vector<std::string> out;
        auto& table = *p.tableView();
        for (int64_t r = 0; r < p.tableViewNumberOfRowsInSection(table, section); ++r) out.push_back(p._textForCellAtIndexPath({section, r}));
        return out;
    }
    std::shared_ptr<XJHealthStore> store = XJHealthStore::init();
    XJSourceRef writer = app("Writer"), a = app("Alpha"), b = app("Beta");
    XJSampleRef sample;
};

TEST_F(QVAppAccessListViewControllerTest, RecordsSortAppsIntoSharedAndNotSharedWithTheWriterRule) {
    const std::string none = QVLocalizedString("NO_APPS_TO_SHOW");
    struct Case {
        const char* name;
        std::vector<std::pair<XJSourceRef, int64_t>> records;
        std::vector<std::string> shared, notShared;
    };
    // The writer counts as shared while it has no record, but another app without one appears in
    // neither list. With Alpha at 2 and Beta at 1, section 0 is Alpha and Writer and section 1 is
    // Beta. A writer at 0 drops out of both lists; at 1 it moves to section 1.
    for (const auto& c : {Case{"no records", {}, {"Writer"}, {none}},
                          Case{"A shared, B not", {{a, 2}, {b, 1}}, {"Alpha", "Writer"}, {"Beta"}},
                          Case{"writer 0", {{writer, 0}}, {none}, {none}},
                          Case{"writer 1", {{writer, 1}}, {none}, {"Writer"}}}) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty store, so records don't carry over. The apps and the
        // sample have to be added again, and the sample keeps its UUID.
        S::resetDatabase();
        for (const auto& source : {writer, a, b}) S::addSource(source);
        S::addObjects({sample});
        for (const auto& [source, value] : c.records) status(source, value);
        auto p = page();
        EXPECT_EQ(texts(*p, 0), c.shared);
        EXPECT_EQ(texts(*p, 1), c.notShared);
    }
}

TEST_F(QVAppAccessListViewControllerTest, LayoutHeadersRowsAndResetWithoutConfirmationThenOneReRead) {
    status(a, 2);
    auto p = page();
    auto& table = *p->tableView();
    EXPECT_EQ(p->numberOfSectionsInTableView(table), 3);
    EXPECT_EQ(p->tableViewTitleForHeaderInSection(table, 0), QVLocalizedString("CCD_SHARED_WITH_APP"));
    EXPECT_EQ(p->tableViewTitleForHeaderInSection(table, 1), QVLocalizedString("CCD_NOT_SHARED_WITH_APP"));
    EXPECT_EQ(p->tableViewTitleForHeaderInSection(table, 2), std::nullopt);
    EXPECT_EQ(p->_identifierForCellInSection(0, 0), "QVAppAccessListAppCell");
    // Only Alpha has a record and the writer is shared by default, so section 1 is empty and shows
    // the placeholder cell.
    EXPECT_EQ(p->_identifierForCellInSection(1, 0), "QVAppAccessListNoneCell");
    EXPECT_EQ(p->_identifierForCellInSection(2, 0), "QVAppAccessListResetAllCell");
    EXPECT_EQ(p->_imageForCellAtIndexPath({2, 0}), nullptr);
    auto reset = p->tableViewCellForRowAtIndexPath(table, {2, 0});
    EXPECT_EQ(reset->textLabel()->text(), QVLocalizedString("RESET_SHARING"));
    EXPECT_EQ(reset->selectionStyle(), UXTableViewCellSelectionStyle::Default);
    EXPECT_EQ(p->tableViewCellForRowAtIndexPath(table, {0, 0})->selectionStyle(), UXTableViewCellSelectionStyle::None);

    p->tableViewDidSelectRowAtIndexPath(table, {0, 0});
    runUntilIdle();
    EXPECT_EQ(texts(*p, 0), (std::vector<std::string>{"Alpha", "Writer"})) << "an app row does nothing";
    p->tableViewDidSelectRowAtIndexPath(table, {2, 0});
    runUntilIdle();
    // Alpha's record is gone, while the writer stays because having no record counts as shared for
    // it.
    EXPECT_EQ(texts(*p, 0), (std::vector<std::string>{"Writer"})) << "reset at once, then read again";
}

TEST_F(QVAppAccessListViewControllerTest, FailuresAreLoggedByUUIDOnTheAuthorizationLogAndKeepTheLists) {
    status(a, 2);
    auto p = page();
    // Each armed failure covers one authorization call, so it is set again before the reset.
    // Running until idle in between lets the refresh use up the first one.
    S::failNext(XJStoreCall::Authorization, S::databaseInaccessibleError());
    p->_refreshAppAuthorizationData();
    runUntilIdle();
    S::failNext(XJStoreCall::Authorization, S::databaseInaccessibleError());
    p->resetAccess();
    runUntilIdle();
    // The lists from the first successful load remain; neither failure empties them.
    EXPECT_EQ(texts(*p, 0), (std::vector<std::string>{"Alpha", "Writer"}));
    const auto lines = log().linesAtLevel(KQLogLevel::Error);
    ASSERT_EQ(lines.size(), 2u);
    const std::string uuid = sample->UUID().UUIDString();
    // Position 0 means the line starts with this text, not merely contains it.
    EXPECT_EQ(lines[0].fullText.find("Failed to retrieve authorization records for sample: " + uuid + " with error: "), 0u) << lines[0].fullText;
    EXPECT_EQ(lines[1].fullText.find("Failed to reset authorization for sample: " + uuid + " with error: "), 0u) << lines[1].fullText;
    // The UUID is in the full text but must be absent from the public text.
    EXPECT_EQ(lines[0].publicText.find(uuid), std::string::npos) << "object arguments stay private";
    EXPECT_EQ(lines[0].category, "authorization");
}

TEST_F(QVAppAccessListViewControllerTest, ATextSizeChangeDropsTheCachedFont) {
    auto p = page();
    const auto font = p->bodyFont();
    // Two calls without a change give the same font object, which shows the cache before the test
    // drops it.
    EXPECT_EQ(p->bodyFont(), font);
    UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryExtraExtraLarge);
    // Posted by hand after the category changes, so the page is told; the next call then has to
    // return a different font.
    KQNotificationCenter::defaultCenter().postNotificationName(UXContentSizeCategoryDidChangeNotification, nullptr);
    runUntilIdle();
    EXPECT_NE(p->bodyFont(), font);
}

}  // namespace
