// The profile sharing screen: apps sorted by name whatever their case, the
// "NONE" row for none or a failed fetch, the status the sharing rule picks,
// the store's refusal of another identity logged, and the footer rule.

#include <gtest/gtest.h>

#include "health/QVProfile.h"
#include "health/Utilities/QVUtilities.h"
#include "health/ViewControllers/Profile/QVProfileSharingTableViewController.h"
#include "health/tests/QVDataListTestSupport.h"
#include "platform/core/KQException.h"
#include "platform/intl/KQLocalizedSearch.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXNavigationController.h"

namespace {

namespace T = XJHealthStoreTesting;
using Page = QVProfileSharingTableViewController;

// One name gives both the display name and a distinct bundle identifier, so app("Writer") becomes
// "com.example.Writer". The bundle identifier is what a logged status write is matched against
// later.
XJSourceRef app(const std::string& name) { return XJSource::initWithNameBundleIdentifierIsApplication(name, "com.example." + name, true); }

class QVProfileSharingTableViewControllerTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
    }
    // The push is not animated and the loop is run until idle, so the page has finished its fetch
    // when this returns. Authorization records and injected failures therefore have to be in place
    // before the call.
    std::shared_ptr<Page> page(const char* type) {
        auto made = Page::initWithProfileCharacteristicType(profile, XJObjectType::typeForIdentifier(type));
        made->navigationItem()->setTitle("Sex");
        navigation->pushViewControllerAnimated(made, false);
        runUntilIdle();
        return made;
    }
    // Asks the page's data source methods directly, so rows count whether or not the table would
    // have them on screen. An app row is a switch cell with its own display text; the "NONE" row
    // is a plain cell, which the cast turns into null, and its text is read instead.
    std::vector<std::string> rowTexts(Page& p) {
        std::vector<std::string> texts;
        auto table = p.tableView();
        for (int64_t row = 0; row < p.tableViewNumberOfRowsInSection(*table, 0); ++row) {
            auto cell = p.tableViewCellForRowAtIndexPath(*table, {0, row});
            auto switchCell = kq::as<XJSwitchTableViewCell>(cell);
            texts.push_back(switchCell ? switchCell->displayText() : cell->text());
        }
        return texts;
    }

    std::shared_ptr<QVProfile> profile = QVTestKeepProfile(QVProfile::_initWithHealthStore(XJHealthStore::init()));
    std::shared_ptr<UXNavigationController> navigation = UXNavigationController::initWithRootViewController(UXViewController::init());
    std::shared_ptr<UXWindow> window = UXWindow::init();
};

// Both ways to an empty list end in the same single row. The second half stores an app that would
// otherwise be listed, so the row there can only come from the failed fetch.
TEST_F(QVProfileSharingTableViewControllerTest, NoAppOrAFailedFetchShowsTheNoneRow) {
    EXPECT_EQ(rowTexts(*page(XJCharacteristicTypeIdentifierBloodType)), std::vector<std::string>{QVLocalizedString("NONE")});

    T::setAuthorizationRecord(app("Runner"), XJCharacteristicTypeIdentifierBloodType, XJAuthorizationStatusReadingAllowed, false, true);
    // Armed before the page is made, because the page asks for authorization while it comes up.
    T::failNext(XJStoreCall::Authorization, T::databaseInaccessibleError());
    EXPECT_EQ(rowTexts(*page(XJCharacteristicTypeIdentifierBloodType)), std::vector<std::string>{QVLocalizedString("NONE")});
}

TEST_F(QVProfileSharingTableViewControllerTest, AppsAreSortedCaseInsensitivelyWithReadSwitches) {
    const char* type = XJCharacteristicTypeIdentifierBiologicalSex;
    T::setAuthorizationRecord(app("zeta"), type, XJAuthorizationStatusReadingAllowed, false, true);
    T::setAuthorizationRecord(app("Alpha"), type, XJAuthorizationStatusNeitherAllowed, false, true);
    T::setAuthorizationRecord(app("beta"), type, XJAuthorizationStatusSharingAndReadingAllowed, true, true);
    auto p = page(type);
    EXPECT_EQ(rowTexts(*p), (std::vector<std::string>{"Alpha", "beta", "zeta"}));
    auto table = p->tableView();
    std::vector<bool> on;
    for (int64_t row = 0; row < 3; ++row) on.push_back(kq::as<XJSwitchTableViewCell>(p->tableViewCellForRowAtIndexPath(*table, {0, row}))->isOn());
    // The switch shows only the reading half of a status: Alpha has neither and is off, zeta may
    // read and is on, and beta is on because it may read as well as share.
    EXPECT_EQ(on, (std::vector<bool>{false, true, true}));
    EXPECT_EQ(p->tableViewTitleForHeaderInSection(*table, 0), KQLocalizedUppercaseString(QVLocalizedString("ALLOW_READ_ACCESS_HEADER")));
    EXPECT_EQ(p->headerView()->iconName(), "sharedata_glyph_me");
    EXPECT_EQ(table->tableHeaderView(), p->headerView()) << "the titled icon heads the table";
    EXPECT_GT(p->headerView()->bounds().height(), 0);
}

// The switch changes the reading half of a status and keeps the sharing half as it stands. Turning
// Writer off leaves sharing alone, and turning it on again gives both. Revoked was asked to share
// but holds reading only, so on gives it back reading and never sharing.
TEST_F(QVProfileSharingTableViewControllerTest, TheSwitchWritesBySharingRuleAndAFailureIsOnlyLogged) {
    const char* type = XJCharacteristicTypeIdentifierBiologicalSex;
    auto writer = app("Writer"), reader = app("Reader"), revoked = app("Revoked");
    T::setAuthorizationRecord(writer, type, XJAuthorizationStatusSharingAndReadingAllowed, true, true);
    T::setAuthorizationRecord(reader, type, XJAuthorizationStatusReadingAllowed, false, true);
    T::setAuthorizationRecord(revoked, type, XJAuthorizationStatusReadingAllowed, true, true);  // asked to write, not allowed
    auto p = page(type);
    // The cases run in order on one page, so each starts from what the one before left. Writer
    // ends its pair with sharing and reading, the state the refused write below starts from.
    struct Case {
        XJSourceRef source;
        bool on;
        int64_t written;
    } cases[] = {
        {writer, false, XJAuthorizationStatusSharingAllowed},
        {writer, true, XJAuthorizationStatusSharingAndReadingAllowed},
        {reader, false, XJAuthorizationStatusNeitherAllowed},
        {revoked, false, XJAuthorizationStatusNeitherAllowed},
        {revoked, true, XJAuthorizationStatusReadingAllowed},
    };
    auto table = p->tableView();
    for (const auto& c : cases) {
        const auto& sources = p->characteristicSharingSources();
        // The page lists its sources in row order, so the position of a source in that list is
        // also its row in section 0.
        const auto row = std::find_if(sources.begin(), sources.end(), [&](const XJSourceRef& s) { return s->isEqual(*c.source); }) - sources.begin();
        auto cell = kq::as<XJSwitchTableViewCell>(table->cellForRowAtIndexPath({0, row}));
        ASSERT_TRUE(cell);
        // The handler takes the new value as an argument, so the test calls it directly and need
        // not flip the switch in the cell.
        p->switchCellValueChanged(*cell, c.on);
        runUntilIdle();
        EXPECT_EQ(p->recordForSource(c.source)->status(), c.written) << c.source->name() << " " << c.on;
        ASSERT_FALSE(T::statusWrites().empty());
        EXPECT_EQ(T::statusWrites().back().bundleIdentifier, c.source->bundleIdentifier());
        // The whole map is compared: a write carries the status of this one type and no other.
        EXPECT_EQ(T::statusWrites().back().statuses, (std::map<std::string, int64_t>{{type, c.written}}));
    }

    // From here the store sees another caller and refuses the write. Row 2 is Writer because the
    // names sort as Reader, Revoked, Writer.
    T::setCallerBundleIdentifier("com.example.intruder");
    auto cell = kq::as<XJSwitchTableViewCell>(table->cellForRowAtIndexPath({0, 2}));  // Writer
    p->switchCellValueChanged(*cell, false);
    runUntilIdle();
    EXPECT_EQ(log().count("Error setting authorization for "), 1u);
    // The page's record has moved from sharing and reading to sharing only although the store
    // refused, so the record is changed without waiting for the reply and is not rolled back.
    EXPECT_EQ(p->recordForSource(writer)->status(), XJAuthorizationStatusSharingAllowed) << "the new value stays";
}

TEST_F(QVProfileSharingTableViewControllerTest, NoFooterWithoutASummaryAndTheExplanationNamesTheType) {
    // The registry gives sex a display type without a summary; blood type has none at all.
    struct Case {
        const char* type;
        std::string name;
    } cases[] = {{XJCharacteristicTypeIdentifierBiologicalSex, ""}, {XJCharacteristicTypeIdentifierBloodType, "Blood Type"}};
    for (const auto& c : cases) {
        auto p = page(c.type);
        EXPECT_FALSE(p->footerView()) << c.type;
        EXPECT_FALSE(p->tableView()->tableFooterView()) << c.type;
        // The explanation takes the embedded name from the display type where there is one, as for
        // sex. Blood type has no display type, so the name in the case stands in for it.
        const std::string name = p->displayType() ? p->displayType()->embeddedDisplayName() : c.name;
        EXPECT_EQ(p->tableViewTitleForFooterInSection(*p->tableView(), 0), KQFormat(QVLocalizedString("DATA_TYPE_SHARING_EXPLANATION"), name));
    }
    // The page cannot work without a profile and a characteristic type, so the initialiser that
    // takes only a table style throws.
    EXPECT_THROW(Page::initWithStyle(UXTableViewStyle::Grouped), KQException);
}

}  // namespace
