// The record cell factory: what it registers, which row each display item
// type becomes, which of the item's settings each row takes, and the error
// row where no row can be made.

#include <gtest/gtest.h>

#include "health/Views/Clinical/QVMedicalRecordTableViewUtility.h"
#include "health/Views/Clinical/QVMedicalRecordTimelineCells.h"
#include "health/Views/Clinical/QVMedicalRecordTimelineHeaderView.h"
#include "platform/stores/health/XJHealthRecordsStoreTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXLayer.h"

namespace {

// Every test starts from a fresh plain table on which the factory has already registered its
// identifiers. Base set-up runs first, then the table is built, then registration. The tests hand
// that same table back to the factory through cellFor, with items made by item, so a row's look
// can be traced to the item's fields.
class QVMedicalRecordTableViewUtilityTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        table = UXTableView::initWithFrameStyle({0, 0, 375, 600}, UXTableViewStyle::Plain);
        QVMedicalRecordTableViewUtility::registerReuseIdentifiersWithTableView(*table);
    }
    // Account and provider default to null, which suits the row types that need neither; type 11
    // needs both. The account owner argument is null in each call.
    std::shared_ptr<UXTableViewCell> cellFor(const QVMedicalRecordDisplayItem& item, XJClinicalAccountRef account = nullptr,
                                             std::shared_ptr<QVClinicalSourcesDataProvider> provider = nullptr) {
        return QVMedicalRecordTableViewUtility::
            medicalRecordCellWithTableViewDisplayItemClinicalAccountAccountOwnerClinicalDataSourcesProvider(*table, item, account, nullptr,
                                                                                                           provider);
    }
    // The settings are picked to stand out from what a new row has. Separator style 0, for
    // instance, differs from the style 1 that most rows start with, so a value found on the row
    // must have come from the item.
    static QVMedicalRecordDisplayItemRef item(int64_t type) {
        auto made = QVMedicalRecordDisplayItem::init();
        made->displayItemType = type;
        made->placement = QVMedicalRecordCellPlacementLast;
        made->extraTopPadding = true;
        made->separatorStyle = 0;
        made->separatorHidden = false;
        made->separatorInsets = {0, 30, 0, 4};
        made->title = "Title";
        return made;
    }
    std::shared_ptr<UXTableView> table;
};

// The order is pinned at the first, second and last identifiers; the loop then checks that each
// one can be dequeued from the table.
TEST_F(QVMedicalRecordTableViewUtilityTest, RegistersTheHeaderAndFifteenCellIdentifiersInOrder) {
    const auto& identifiers = QVMedicalRecordTableViewUtility::_cellReuseIdentifiers();
    ASSERT_EQ(identifiers.size(), 15u);
    EXPECT_EQ(identifiers.front(), "Cell");
    EXPECT_EQ(identifiers[1], "QVMedicalRecordCategorySectionHeaderCell");
    EXPECT_EQ(identifiers.back(), "QVMedicalRecordDetailSubtitleCell");
    for (const auto& identifier : identifiers) {
        // No cell was queued beforehand, so a non-null result means the identifier was registered.
        // The assertion stops the test before the pointer is used.
        auto cell = table->dequeueReusableCellWithIdentifier(identifier);
        ASSERT_TRUE(cell) << identifier;
        EXPECT_EQ(cell->reuseIdentifier(), identifier);
        // "Cell" is the one identifier that is not also the name of its class, so it is left out
        // of the comparison.
        if (identifier != "Cell") { EXPECT_EQ(cell->className(), identifier); }
    }
    // Headers are registered apart from cells. The cast fails if the identifier is tied to another
    // class.
    auto header = table->dequeueReusableHeaderFooterViewWithIdentifier("QVMedicalRecordTimelineHeaderView");
    EXPECT_TRUE(std::dynamic_pointer_cast<QVMedicalRecordTimelineHeaderView>(header));
}

// Types 1 and 11 are absent from the table because they need a brandable object or an account and
// have tests of their own.
TEST_F(QVMedicalRecordTableViewUtilityTest, EachRowTakesOnlyTheSettingsItsTypeAllows) {
    struct Case {
        int64_t type;
        const char* cell;
        // padding says whether the item's extraTopPadding reaches the row; dash says whether the
        // row takes the item's separator style and visibility.
        bool padding, dash;
    };
    const Case cases[] = {
        {2, "QVMedicalRecordCategorySectionHeaderCell", true, true},
        {3, "QVMedicalRecordCategoryMinimizedSectionHeaderCell", true, true},
        {4, "QVMedicalRecordTimelineContentDetailCell", true, true},
        {5, "QVMedicalRecordTimelineContentSubtitleCell", true, true},
        {6, "QVMedicalRecordTimelineValueCell", false, true},
        {7, "QVMedicalRecordReferenceRangeViewCell", false, true},
        {8, "QVMedicalRecordTimelineAppendixCell", true, true},
        {9, "QVMedicalRecordTimelinePanelTitleCell", true, true},
        {10, "QVMedicalRecordSectionHeaderCell", true, true},
        {12, "QVMedicalRecordStandaloneCell", true, false},
        {13, "QVMedicalRecordDetailTitleCell", true, true},
        {14, "QVMedicalRecordDetailSubtitleCell", true, true},
    };
    // The item asks for the same things in each pass, so any difference between rows comes from
    // the type. Type 6 is asked for extra padding yet reads false; type 12 is asked for a visible
    // style-0 separator yet keeps a hidden one of style 1.
    for (const auto& c : cases) {
        auto cell = std::dynamic_pointer_cast<QVMedicalRecordGroupableCell>(cellFor(*item(c.type)));
        ASSERT_TRUE(cell) << c.type;
        EXPECT_EQ(cell->className(), c.cell);
        EXPECT_EQ(cell->intendedPlacement(), QVMedicalRecordCellPlacementLast) << c.type;
        EXPECT_EQ(cell->separatorInsets(), (QVMedicalRecordSeparatorInsets{0, 30, 0, 4})) << c.type;
        EXPECT_EQ(cell->extraTopPadding(), c.padding) << c.type;
        // A section header shows its own style-0 separator from set-up; others start hidden with style 1.
        if (c.type != 10) { EXPECT_EQ(cell->separatorView()->dashStyle(), c.dash ? 0 : 1) << c.type; }
        EXPECT_EQ(!cell->separatorView()->isHidden(), c.dash || c.type == 10) << c.type;
    }
    auto titled = std::dynamic_pointer_cast<QVMedicalRecordTimelineContentSubtitleCell>(cellFor(*item(5)));
    EXPECT_EQ(titled->title(), "Title");
}

// Type 1 is the exception to the placement rule: the item says Last, the row must say Floating.
TEST_F(QVMedicalRecordTableViewUtilityTest, AProviderTitleRowIsAlwaysFloating) {
    auto titleItem = item(1);
    // The item's own title is "Title", so reading "Kept Clinic" on the row shows that the text
    // came from the brandable object.
    titleItem->brandableObject = XJHealthRecordsStoreTesting::account("Kept Clinic");
    auto cell = std::dynamic_pointer_cast<QVMedicalRecordTimelineProviderTitleCell>(cellFor(*titleItem));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->intendedPlacement(), QVMedicalRecordCellPlacementFloating);
    EXPECT_EQ(cell->title(), "Kept Clinic");
    // The item's own placement (Last) leaves nothing on the row: its corners are a floating row's.
    auto floating = QVMedicalRecordTimelineProviderTitleCell::init();
    floating->setIntendedPlacement(QVMedicalRecordCellPlacementFloating);
    const auto& pill = *cell->pillBackgroundView()->layer();
    const auto& plain = *floating->pillBackgroundView()->layer();
    // The corners are compared with those of a reference cell rather than with fixed numbers, so
    // the test still holds if the floating look is restyled.
    EXPECT_EQ(pill.cornerRadius(), plain.cornerRadius());
    EXPECT_EQ(pill.maskedCorners(), plain.maskedCorners());
}

// Two kinds of failure end in the same error row: a type outside 1 to 14, and an account row that
// lacks its account or its provider. The factory still returns a cell, so the table has something
// to show.
TEST_F(QVMedicalRecordTableViewUtilityTest, RowsThatCannotBeMadeAreTheErrorRowNamingTheFactory) {
    auto records = XJHealthRecordsStore::initWithHealthStore(XJHealthStore::init());
    auto provider = QVClinicalSourcesDataProvider::initWithHealthRecordsStore(records);
    auto account = XJHealthRecordsStoreTesting::account("Kept Clinic");
    const std::pair<std::shared_ptr<UXTableViewCell>, const char*> made[] = {
        {cellFor(*item(0)), "type 0"},
        {cellFor(*item(15)), "unknown type"},
        {cellFor(*item(-3)), "negative type"},
        {cellFor(*item(11), nullptr, provider), "account row without account"},
        {cellFor(*item(11), account, nullptr), "account row without provider"},
    };
    for (const auto& [cell, name] : made) {
        auto error = std::dynamic_pointer_cast<XJErrorTableViewCell>(cell);
        ASSERT_TRUE(error) << name;
        // The error row carries the name of the class that made it, which leads a maintainer from
        // the row on screen to the factory.
        EXPECT_EQ(error->madeByClassName(), "QVMedicalRecordTableViewUtility") << name;
    }
    // With both account and provider present the same type 11 gives a real row, so the two
    // failures above come from the missing argument and not from the type.
    auto brand = std::dynamic_pointer_cast<QVMedicalRecordBrandCell>(cellFor(*item(11), account, provider));
    ASSERT_TRUE(brand);
    EXPECT_EQ(brand->brandTitleLabel()->text(), "Kept Clinic");
    // The item asked for a visible separator and it stays hidden, while the extra padding is
    // taken: of those two settings, the account row accepts one.
    EXPECT_TRUE(brand->separatorView()->isHidden()) << "the account row keeps its own separator";
    EXPECT_TRUE(brand->extraTopPadding());
}

}  // namespace
