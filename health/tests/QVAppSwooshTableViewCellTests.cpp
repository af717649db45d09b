// The apps row: a display type's row has a header, a category's has none;
// it takes the provider's deliveries for its own identifier only and passes
// taps to its delegate.

#include <gtest/gtest.h>

#include "health/Models/QVStoreDataProvider.h"
#include "health/ViewControllers/Sources/QVAppSwooshTableViewCell.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXCollectionView.h"
#include "platform/ui/UXCollectionViewFlowLayout.h"

namespace {

class QVAppSwooshTableViewCellTest : public KQTestEnvironment {};

// Keeps the ids in the order of the taps, so a test can check both which app was asked for and how
// often.
struct Delegate : QVAppSwooshTableViewCellDelegate {
    std::vector<int64_t> storeIDs;
    void appsCellShowStorePageWithStoreID(QVAppSwooshTableViewCell&, int64_t storeID) override { storeIDs.push_back(storeID); }
};

// Posts records with ids 1 to count through the default notification centre, as a delivery for one
// type identifier. The row must exist before the call. The tests read its items straight
// afterwards without running the loop, so the row takes them during the post.
void deliver(const std::string& identifier, int count) {
    KQArray records;
    for (int id = 1; id <= count; ++id) records.add(KQDictionary{{"id", int64_t(id)}});
    KQNotificationCenter::defaultCenter().postNotificationName(
        QVStoreDataProviderReceivedStoreDataNotification, nullptr,
        KQDictionary{{QVStoreDataProviderTypeIdentifierKey, identifier}, {QVStoreDataProviderStoreDataKey, records}});
}

TEST_F(QVAppSwooshTableViewCellTest, ACategoryRowHasNoHeaderAndTakesOnlyItsOwnDeliveries) {
    auto sleep = XJDisplayCategoryController::sharedInstance()->categoryWithID(5);
    ASSERT_TRUE(sleep);
    auto row = QVAppSwooshTableViewCell::initWithCategoryReuseIdentifier(sleep, QVAppSwooshTableViewCell::defaultReuseIdentifier);
    EXPECT_EQ(row->displayMode(), 0u);
    EXPECT_FALSE(row->headerLabel());
    // Without a header label the text has nowhere to go: the call is harmless and the getter still
    // gives an empty string.
    row->setHeaderText("ignored");
    EXPECT_EQ(row->headerText(), "");

    // The foreign delivery goes first, while the row is still empty, so a single record taken from
    // it would show.
    deliver("XJDisplayCategoryIdentifierFitness", 3);
    EXPECT_TRUE(row->storeItems().empty());
    // The row's items obey the strip's cap: 25 records are delivered and 20 are kept.
    deliver("XJDisplayCategoryIdentifierSleep", 25);
    EXPECT_EQ(row->storeItems().size(), 20u);
}

TEST_F(QVAppSwooshTableViewCellTest, ADisplayTypeRowHasAHeaderAndPassesTapsToItsDelegate) {
    auto steps = XJDisplayTypeController::sharedInstance()->displayTypeWithIdentifier(15);
    auto row = QVAppSwooshTableViewCell::initWithDisplayTypeReuseIdentifier(steps, QVAppSwooshTableViewCell::defaultReuseIdentifier);
    ASSERT_TRUE(row->headerLabel());
    EXPECT_TRUE(row->headerLabel()->text());
    row->setHeaderText("Apps for steps");
    EXPECT_EQ(row->headerLabel()->text(), "Apps for steps");
    // The 60 is the icon and the 74 what display mode 1 adds around it, so the row is 134 points
    // plus the header's baseline offset.
    EXPECT_DOUBLE_EQ(row->contentHeight(), row->_headerBaselineOffsetFromTop() + 60 + 74);

    auto delegate = std::make_shared<Delegate>();
    row->setDelegate(delegate);
    deliver(QVStoreDataProvider::typeIdentifierForXJDisplayType(*steps), 3);
    ASSERT_EQ(row->storeItems().size(), 3u);
    // The delivered ids count from 1, so index 2 is the app with id 3.
    row->strip()->selectItemAtIndex(2);
    EXPECT_EQ(delegate->storeIDs, (std::vector<int64_t>{3}));
}

TEST_F(QVAppSwooshTableViewCellTest, NewMarginsReachTheStripsInsetsAndTheSeparatorAtTheNextConstraintPass) {
    auto sleep = XJDisplayCategoryController::sharedInstance()->categoryWithID(5);
    auto row = QVAppSwooshTableViewCell::initWithCategoryReuseIdentifier(sleep, QVAppSwooshTableViewCell::defaultReuseIdentifier);
    auto margins = row->contentView()->directionalLayoutMargins();
    // Three different values, 31, 37 and 29, tell the sources apart: the content view's margins
    // feed the strip's insets, the row's own leading margin feeds the separator.
    margins.leading = 31;
    margins.trailing = 37;
    row->contentView()->setDirectionalLayoutMargins(margins);
    auto rowMargins = row->directionalLayoutMargins();
    rowMargins.leading = 29;
    row->setDirectionalLayoutMargins(rowMargins);
    // The margins are copied during the constraint pass, so one is requested here and the layout
    // call then runs it.
    row->setNeedsUpdateConstraints();
    row->layoutIfNeeded();
    auto layout = std::dynamic_pointer_cast<UXCollectionViewFlowLayout>(
        std::static_pointer_cast<UXCollectionView>(row->strip()->view())->collectionViewLayout());
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->sectionInset.left, 31);
    EXPECT_EQ(layout->sectionInset.right, 37);
    EXPECT_EQ(row->separatorInset().left, 29);
}

}  // namespace
