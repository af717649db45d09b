/*
 * Checks how a link cell loads its icon lazily, along with the prequeued cells, the search model
 * and the root navigation. CountingLinkCell replaces the icon source and notes how often, and on
 * which thread, it was asked. refreshCellContentsWithSpecifier() starts the loading and
 * runUntilIdle() lets it finish, so checks between the two see the placeholder and checks after it
 * see the icon.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "platform/settingskit/XTLinkCell.h"
#include "platform/settingskit/XTRootNavigationController.h"
#include "platform/settingskit/XTSearchModel.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// Records where its icon was asked for.
class CountingLinkCell : public XTLinkCell {
public:
    static std::shared_ptr<CountingLinkCell> make() {
        // make() runs the cell's own initialiser after construction, as the constructor alone does
        // not set up a table cell.
        auto cell = std::shared_ptr<CountingLinkCell>(new CountingLinkCell());
        cell->_initWithSpecifier(UXTableViewCellStyle::Default, "XTLinkCell", nullptr);
        return cell;
    }
    ~CountingLinkCell() override {
        // The flag lives outside the cell, since it is read after the cell is gone.
        if (endedOnMain) *endedOnMain = KQQueue::main()->isCurrent();
    }
    UXImageRef getLazyIcon() override {
        ++asked;
        // Once set it stays set, so a single call on the main thread is enough to fail the test.
        // The counters are atomic because they are written on the loading thread and read by the
        // test.
        onMain = onMain || KQQueue::main()->isCurrent();
        if (whileAsked) whileAsked();
        return answer;
    }
    std::function<void()> whileAsked;
    std::atomic<bool>* endedOnMain = nullptr;
    UXImageRef answer = UXImage::imageWithOperations(GRSize{29, 29}, 2, false, {});
    std::atomic<int> asked{0};
    std::atomic<bool> onMain{false};
};

class XTLinkCellTests : public KQTestEnvironment {};

XTSpecifierRef paneRow(const std::string& id) {
    auto row = XTSpecifier::init();
    row->setName(id);
    row->setCellType(XTCellType::Link);
    row->setIdentifier(id);
    // Marks the row as having an icon; the row "plain" below lacks this and so loads none.
    row->setPropertyForKey(true, XTBundleHasIconKey);
    return row;
}

TEST_F(XTLinkCellTests, LazyIconLoadsOffTheMainThreadBehindThePlaceholder) {
    auto cell = CountingLinkCell::make();
    auto row = paneRow("com.example.pane");
    cell->refreshCellContentsWithSpecifier(row, {});
    EXPECT_EQ(cell->icon(), XTBlankIconImage());
    // Asking within the call would block the list while it scrolls, so the count must still be 0
    // here.
    EXPECT_EQ(cell->asked, 0);
    runUntilIdle();
    EXPECT_EQ(cell->asked, 1);
    EXPECT_FALSE(cell->onMain);
    EXPECT_EQ(cell->icon(), cell->answer);
    EXPECT_TRUE(cell->iconLoaded());
    // The same row again keeps the loaded icon without asking again.
    cell->refreshCellContentsWithSpecifier(row, {});
    runUntilIdle();
    EXPECT_EQ(cell->asked, 1);
}

// The table lets go of a cell while its icon loads: the loader's reference is the last, and the cell
// still ends on the main thread, where the view machinery it reaches lives.
TEST_F(XTLinkCellTests, ACellDroppedWhileItsIconLoadsEndsOnTheMainThread) {
    auto cell = CountingLinkCell::make();
    std::weak_ptr<CountingLinkCell> weak = cell;
    std::atomic<bool> endedOnMain{false};
    cell->endedOnMain = &endedOnMain;
    // Drops the test's own reference in the middle of the loading. From here the loader's
    // reference has to keep the cell alive, since getLazyIcon() still returns a member of it.
    cell->whileAsked = [&cell] { cell.reset(); };
    cell->refreshCellContentsWithSpecifier(paneRow("com.example.pane"), {});
    runUntilIdle();
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(endedOnMain);
}

TEST_F(XTLinkCellTests, AnIconForARowTheCellNoLongerShowsIsDropped) {
    auto cell = CountingLinkCell::make();
    cell->refreshCellContentsWithSpecifier(paneRow("first"), {});
    auto plain = XTSpecifier::init();
    plain->setName("plain");
    plain->setCellType(XTCellType::Link);
    // The cell moves on to another row before the first icon has arrived. That late icon belongs
    // to "first" and must not appear on "plain".
    cell->refreshCellContentsWithSpecifier(plain, {});
    runUntilIdle();
    EXPECT_NE(cell->icon(), cell->answer);
    EXPECT_FALSE(cell->iconLoaded());
    EXPECT_EQ(cell->lazyIconIdentifier(), "");
    // The lazy icon's identifier is read from the row when asked, so a property set after the
    // refresh counts.
    plain->setPropertyForKey(std::string("com.example.app"), XTLazyIconAppID);
    EXPECT_EQ(cell->lazyIconIdentifier(), "com.example.app");
}

TEST_F(XTLinkCellTests, PrequeuedCellsAreHandedOutThenMadeAnew) {
    EXPECT_EQ(createPrequeuedXTTableCells(3), 3u);
    // The number asked for is a level to fill up to, not an amount to add: with 3 waiting, asking
    // for 2 leaves 3. Four are then taken, one more than were waiting, so the last has to be made
    // on the spot and the next call starts from nothing.
    EXPECT_EQ(createPrequeuedXTTableCells(2), 3u);
    for (int i = 0; i < 4; ++i) EXPECT_NE(XTDequeuePrequeuedLinkCell(), nullptr);
    EXPECT_EQ(createPrequeuedXTTableCells(1), 1u);
}

TEST_F(XTLinkCellTests, SearchModelRecordsChangesInOrder) {
    auto& model = XTSearchModel::sharedInstance();
    model.addRootSpecifier(paneRow("a"));
    model.removeRootSpecifier(paneRow("b"));
    // A null row leaves no record. The model is shared, so the exact comparison also relies on it
    // holding no earlier records.
    model.reloadRootSpecifier(nullptr);
    EXPECT_EQ(model.records(), (std::vector<XTSearchModel::Record>{{XTSearchModel::Change::Add, "a"},
                                                                     {XTSearchModel::Change::Remove, "b"}}));
}

TEST_F(XTLinkCellTests, RootNavigationPopsNestedStacksToTheirRoots) {
    auto root = XTRootNavigationController::init();
    auto nested = UXNavigationController::initWithRootViewController(UXViewController::init());
    root->pushViewControllerAnimated(UXViewController::init(), false);
    root->pushViewControllerAnimated(nested, false);
    nested->pushViewControllerAnimated(UXViewController::init(), false);
    runUntilIdle();
    // Popping the outer stack alone would leave the nested one at two pages, so both counts are
    // checked.
    root->popRecursivelyToRootController();
    runUntilIdle();
    EXPECT_EQ(root->viewControllers().size(), 1u);
    EXPECT_EQ(nested->viewControllers().size(), 1u);
}

}  // namespace
