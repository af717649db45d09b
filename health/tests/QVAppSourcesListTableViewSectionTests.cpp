// The apps section of the Sources tab: its rows for the apps that asked,
// the page each row opens, late icons and failed fetches.

#include <gtest/gtest.h>

#include <filesystem>

#include "health/QVProfile.h"
#include "health/ViewControllers/Sources/QVAppSourcesListTableViewSection.h"
#include "health/ViewControllers/Sources/QVAuthorizationSettingsViewController.h"
#include "health/ViewControllers/Sources/QVSourceMessageViewController.h"
#include "health/ViewControllers/Sources/QVUninstalledAppSourcesViewController.h"
#include "health/tests/QVDataListTestSupport.h"
#include "health/tests/QVSectionTestSupport.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/kits/healthinterface/XJHealthInterfaceTesting.h"
#include "platform/kits/healthinterface/XJSourceAuthorizationPages.h"
#include "platform/launch/KQApplicationTesting.h"
#include "platform/stores/health/XJAuthorization.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/stores/health/XJMedicalRecord.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXLabel.h"
#include "health/Views/TableView Cells/QVSpinnerTableViewCell.h"

namespace {

class Section : public QVAppSourcesListTableViewSection {};

using Owner = QVTestSectionOwner;

class QVAppSourcesListTableViewSectionTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        installLibraryBundles();
        owner->setProfile(QVTestKeepProfile(QVProfile::_initWithHealthStore(XJHealthStore::init())));
        section->initWithDelegateAtSection(owner, 0);
    }
    XJSourceRef app(const std::string& name, bool installed, std::vector<std::string> share = {XJQuantityTypeIdentifierHeartRate},
                    std::vector<std::string> clinical = {}) {
        auto source = XJSource::initWithNameBundleIdentifierIsApplication(name, "com.example." + name, true);
        XJHealthStoreTesting::addSource(source);
        XJAuthorizationTesting::addRequest({source, {}, std::move(share), std::move(clinical)});
        if (installed) KQApplicationTesting::installApplication(source->bundleIdentifier());
        return source;
    }
    void fetch() {
        section->reloadSources();
        runUntilIdle();
    }
    std::vector<std::string> rows() { return QVTestSectionRowTexts(*section, *owner->table); }
    std::shared_ptr<UXTableViewCell> select(uint64_t row, std::optional<bool>* deselect = nullptr) {
        auto cell = section->cellForRowTable(row, *owner->table);
        section->didSelectRowRepresentedByCellWithCompletion(row, cell, [deselect](bool d, bool) {
            if (deselect) *deselect = d;
        });
        return cell;
    }
    std::shared_ptr<Owner> owner = std::make_shared<Owner>();
    std::shared_ptr<Section> section = std::make_shared<Section>();
};

TEST_F(QVAppSourcesListTableViewSectionTest, RowsFollowTheInstalledAppsAndTheUninstalledRow) {
    EXPECT_EQ(section->numberOfRows(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<QVSpinnerTableViewCell>(section->cellForRowTable(0, *owner->table))) << "loading";

    fetch();
    ASSERT_EQ(rows(), (std::vector<std::string>{"None"})) << "no app ever asked";
    std::optional<bool> deselect;
    auto none = select(0, &deselect);
    EXPECT_EQ(none->selectionStyle(), UXTableViewCellSelectionStyle::None);
    EXPECT_TRUE(UXColorEqual(none->textLabel()->textColor(), UXColor::lightGrayColor()));
    EXPECT_TRUE(owner->pushed.empty());
    EXPECT_EQ(deselect, true);

    app("gone", false);
    fetch();
    ASSERT_EQ(rows(), (std::vector<std::string>{"Uninstalled Apps"})) << "every app uninstalled";
    select(0, &deselect);
    ASSERT_EQ(owner->pushed.size(), 1u);
    auto uninstalled = std::dynamic_pointer_cast<QVUninstalledAppSourcesViewController>(owner->pushed[0]);
    ASSERT_TRUE(uninstalled);
    EXPECT_EQ(uninstalled->navigationItem()->title(), "Uninstalled Apps");
    EXPECT_EQ(uninstalled->profile(), owner->profile());
    EXPECT_EQ(deselect, false);

    app("alpha", true);
    app("beta", true);
    fetch();
    EXPECT_EQ(rows(), (std::vector<std::string>{"alpha", "beta", "Uninstalled Apps"})) << "store order, gone apps behind one row";

    KQApplicationTesting::installApplication("com.example.gone");
    fetch();
    EXPECT_EQ(rows(), (std::vector<std::string>{"gone", "alpha", "beta"}));
}

TEST_F(QVAppSourcesListTableViewSectionTest, AFailedFetchKeepsTheRows) {
    app("alpha", true);
    fetch();
    const int reloads = owner->reloads;
    XJAuthorizationTesting::failNextFetch(KQError::errorWithDomain("test", 1));
    fetch();
    EXPECT_EQ(rows(), (std::vector<std::string>{"alpha"}));
    EXPECT_EQ(owner->reloads, reloads);
}

TEST_F(QVAppSourcesListTableViewSectionTest, EachAppOpensThePageForWhatItAskedFor) {
    const std::string record = XJClinicalType::conditionRecordType()->identifier();
    struct Case {
        const char* name;
        std::vector<std::string> share, clinical;
        const KQClass* page;
    };
    const Case cases[] = {
        {"data", {XJQuantityTypeIdentifierHeartRate}, {}, QVAuthorizationSettingsViewController::kqClass()},
        {"records", {}, {record}, XJClinicalAuthorizationSettingsViewController::kqClass()},
        {"both", {XJQuantityTypeIdentifierHeartRate}, {record}, XJSourceAuthorizationFamilyViewController::kqClass()},
        {"neither", {}, {}, QVAuthorizationSettingsViewController::kqClass()},
    };
    for (const auto& c : cases) {
        auto source = app(c.name, true, c.share, c.clinical);
        KQApplicationTesting::setInfoDictionary(source->bundleIdentifier(),
                                                {{XJHealthShareUsageDescriptionKey, "reads %@ %n"},
                                                 {XJHealthUpdateUsageDescriptionKey, "writes"},
                                                 {XJHealthResearchStudyUsageDescriptionKey, "for a study"},
                                                 {XJHealthClinicalHealthRecordsShareUsageDescriptionKey, "records text"}});
        auto page = section->_viewControllerForSelectedSource(source);
        ASSERT_TRUE(page) << c.name;
        EXPECT_EQ(page->objectClass(), c.page) << c.name;
        ASSERT_TRUE(section->settingsViewController()) << c.name;
        EXPECT_EQ(section->settingsViewController()->source(), source);
        EXPECT_EQ(section->settingsViewController()->shareUsageDescription(), "reads %@ %n") << "kept as plain text";
        EXPECT_EQ(section->settingsViewController()->readUsageDescription(), "writes");
        EXPECT_EQ(section->settingsViewController()->researchStudyUsageDescription(), "for a study");
        if (auto family = std::dynamic_pointer_cast<XJSourceAuthorizationFamilyViewController>(page)) {
            EXPECT_EQ(family->zeroruZataAuthorizationSettingsViewController, section->settingsViewController());
            ASSERT_TRUE(family->clinicalAuthorizationSettingsViewController);
            EXPECT_EQ(family->clinicalAuthorizationSettingsViewController->context()->readUsageDescription(), "records text");
            EXPECT_EQ(family->clinicalAuthorizationSettingsViewController->context()->source(), source);
        }
    }
}

TEST_F(QVAppSourcesListTableViewSectionTest, TheJoinedPageOpensBothPagesAndTheRecordsPageFlipsEachRecordType) {
    const std::string condition = XJClinicalType::conditionRecordType()->identifier();
    const std::string allergy = XJClinicalType::allergyRecordType()->identifier();
    auto source = app("both", true, {XJQuantityTypeIdentifierHeartRate}, {condition, allergy});
    KQApplicationTesting::setInfoDictionary(source->bundleIdentifier(), {{XJHealthClinicalHealthRecordsShareUsageDescriptionKey, "why"}});
    auto family = std::dynamic_pointer_cast<XJSourceAuthorizationFamilyViewController>(section->_viewControllerForSelectedSource(source));
    ASSERT_TRUE(family);
    auto navigation = UXNavigationController::initWithRootViewController(family);
    auto& table = *family->tableView();
    ASSERT_EQ(family->tableViewNumberOfRowsInSection(table, 0), 2);
    EXPECT_EQ(family->tableViewCellForRowAtIndexPath(table, {0, 0})->textLabel()->text(), "Health Data");
    EXPECT_EQ(family->tableViewCellForRowAtIndexPath(table, {0, 1})->textLabel()->text(), "Health Records");
    for (int64_t row : {0, 1}) {
        family->tableViewDidSelectRowAtIndexPath(table, {0, row});
        runUntilIdle();
        const std::shared_ptr<UXViewController> expected =
            row == 0 ? std::shared_ptr<UXViewController>(family->zeroruZataAuthorizationSettingsViewController)
                     : std::shared_ptr<UXViewController>(family->clinicalAuthorizationSettingsViewController);
        EXPECT_EQ(navigation->topViewController(), expected) << row;
        navigation->popViewControllerAnimated(false);
        runUntilIdle();
    }

    // The records page: the usage text, then a checked row per asked type; a tap flips and stores that one.
    auto records = family->clinicalAuthorizationSettingsViewController;
    auto& list = *records->tableView();
    ASSERT_EQ(records->numberOfSectionsInTableView(list), 2);
    EXPECT_EQ(records->tableViewCellForRowAtIndexPath(list, {0, 0})->textLabel()->text(), "why");
    ASSERT_EQ(records->tableViewNumberOfRowsInSection(list, 1), 2);
    auto checked = [&](int64_t row) {
        return records->tableViewCellForRowAtIndexPath(list, {1, row})->accessoryType() == UXTableViewCellAccessoryType::Checkmark;
    };
    EXPECT_EQ(records->tableViewCellForRowAtIndexPath(list, {1, 0})->textLabel()->text(), condition);
    const bool before = checked(1);
    records->tableViewDidSelectRowAtIndexPath(list, {1, 1});
    EXPECT_NE(checked(1), before);
    ASSERT_FALSE(XJAuthorizationTesting::commits().empty());
    EXPECT_EQ(XJAuthorizationTesting::commits().back().type, allergy);
    EXPECT_EQ(XJAuthorizationTesting::commits().back().enabled, !before);
    records->tableViewDidSelectRowAtIndexPath(list, {0, 0});
    EXPECT_EQ(checked(1), !before) << "the usage text is not a switch";
}

TEST_F(QVAppSourcesListTableViewSectionTest, ANonAppOrAnUnreadableBundleOpensTheMessagePage) {
    auto device = XJSource::initWithNameBundleIdentifierIsApplication("Scale", "com.example.scale", false);
    auto absent = XJSource::initWithNameBundleIdentifierIsApplication("Absent", "com.example.absent", true);
    for (const auto& source : {device, absent}) {
        auto page = std::dynamic_pointer_cast<QVSourceMessageViewController>(section->_viewControllerForSelectedSource(source));
        ASSERT_TRUE(page) << source->name();
        EXPECT_FALSE(section->settingsViewController());
    }
    KQErrorRef error;
    EXPECT_FALSE(xjui_fetchAppBundleWithError(*absent, &error));
    EXPECT_TRUE(error);
}

TEST_F(QVAppSourcesListTableViewSectionTest, ALateIconForAReusedCellIsDropped) {
    auto alpha = app("alpha", true), beta = app("beta", true);
    fetch();
    auto icon = UXImage::imageWithOperations({29, 29}, 2, false, {});
    XJHealthInterfaceTesting::setAppIcon("com.example.alpha", icon);  // answers a moment later
    auto cell = std::dynamic_pointer_cast<QVAppSourcesListTableViewSectionCell>(section->cellForRowTable(0, *owner->table));
    ASSERT_TRUE(cell);
    cell->setSource(beta);  // reused for another app before alpha's icon came
    advance(1);
    EXPECT_EQ(cell->imageView()->image(), nullptr);
    auto own = section->cellForRowTable(0, *owner->table);
    advance(1);
    EXPECT_EQ(own->imageView()->image(), icon);
}

}  // namespace
