// The filter picker: the workout stack it builds from names and keys, its
// rows and marked row, the choice and Done reports, and leaving the screen.

#include <gtest/gtest.h>

#include "fitness/tests/FitnessPresenter.h"
#include "fitness/tests/FitnessTestBundle.h"
#include "fitness/workouts/QYFilterPickerViewController.h"
#include "platform/fs/KQBundle.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXLabel.h"

namespace {

// Stands in for the picker's owner: it keeps each choice with its index in arrival order and
// counts cancels, so a test can check repeats and order as well as the last value.
struct RecordingPickerDelegate : QYFilterPickerDelegate {
    std::vector<std::pair<std::shared_ptr<QYFilterPickerItem>, int64_t>> choices;
    int cancels = 0;
    void filterPickerDidSelectFilterItemAtIndex(QYFilterPickerViewController&, const std::shared_ptr<QYFilterPickerItem>& item,
                                                int64_t index) override {
        choices.emplace_back(item, index);
    }
    void filterPickerDidCancel(QYFilterPickerViewController&) override { ++cancels; }
};

class FilterPickerTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        // The title test expects "Filter", which is this entry's text. If the install fails, the
        // fatal assertion leaves SetUp before the listener exists, and gtest then skips the test
        // body.
        ASSERT_TRUE(installFitnessTestBundle(root(), {{"Localizable", KQDictionary{{"WORKOUT_FILTER", "Filter"}}}}));
        listener = std::make_shared<RecordingPickerDelegate>();
    }
    void TearDown() override {
        // The main bundle is process-wide, so it is cleared here; otherwise a later test could
        // still look up strings in this test's bundle.
        KQBundle::setMainBundle(nullptr);
        KQTestEnvironment::TearDown();
    }
    // Makes a new object on every call, so two keys with the same activity type can match only by
    // value, not by address. The marking cases rely on this.
    static QYWorkoutTypeKeyRef key(uint64_t activityType) {
        auto made = QYWorkoutTypeKey::init();
        made->setActivityType(activityType);
        return made;
    }
    // Builds the whole navigation stack through the factory and returns the picker at its top with
    // its view loaded, so the table can be queried at once. Names come from positions, so three
    // keys give "Type 0", "Type 1" and "Type 2". The result is null if the top controller is not a
    // picker, which is why callers assert it before use.
    std::shared_ptr<QYFilterPickerViewController> stack(const std::vector<QYWorkoutTypeKeyRef>& keys, QYWorkoutTypeKeyRef current) {
        std::vector<std::string> names;
        for (size_t i = 0; i < keys.size(); ++i) names.push_back("Type " + std::to_string(i));
        // The stack goes into a member, not a local, so it outlives this call and the dismissal
        // test can present it.
        navigation = QYFilterPickerViewController::createFilterViewControllerStackForWorkoutsWithWorkoutNamesWorkoutTypeKeysCurrentlySelectedKeyDelegate(
            names, keys, std::move(current), listener);
        auto picker = kq::as<QYFilterPickerViewController>(navigation->topViewController());
        if (picker) picker->loadViewIfNeeded();
        return picker;
    }
    // Expected table updates, one ReloadRows entry per row in the order given: {1, 2} means two
    // updates with one index path each, not one update with two paths. The comparison is therefore
    // sensitive to order and to grouping.
    static std::vector<UXTableViewUpdate> reloadsOf(std::vector<int64_t> rows) {
        std::vector<UXTableViewUpdate> updates;
        for (auto row : rows)
            updates.push_back({UXTableViewUpdate::Kind::ReloadRows, {UXIndexPath::indexPathForRowInSection(row, 0)}, {}, UXTableViewRowAnimation::None});
        return updates;
    }
    // A missing colour matches nothing, not even another missing colour, so a view whose colour
    // was not set fails the check instead of crashing it.
    static bool sameColor(const UXColorRef& a, const UXColorRef& b) { return a && b && a->isEqual(*b); }

    std::shared_ptr<RecordingPickerDelegate> listener;
    std::shared_ptr<UXNavigationController> navigation;
};

TEST_F(FilterPickerTest, TheStackPairsNamesWithKeysAndMarksTheCurrentKey) {
    struct Case {
        const char* name;
        std::vector<uint64_t> types;
        std::optional<uint64_t> current;
        int64_t marked;
    };
    // With types 0, 37, 37 and current 37 the expected mark is 2, not 1: a later match replaces an
    // earlier one. A null current key marks row 0, but only when there is a row to mark.
    const Case cases[] = {
        {"nil marks the first", {0, 37, 13}, std::nullopt, 0},
        {"an equal key, not the same object", {0, 37, 13}, 13, 2},
        {"several equal keys: the last", {0, 37, 37}, 37, 2},
        {"no match marks nothing", {0, 37}, 52, QYFilterPickerViewController::kNotFound},
        {"no names marks nothing", {}, std::nullopt, QYFilterPickerViewController::kNotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QYWorkoutTypeKeyRef> keys;
        for (auto type : c.types) keys.push_back(key(type));
        // The current key is made afresh here and is not taken from the list, so a mark can only
        // come from comparing key values.
        auto picker = stack(keys, c.current ? key(*c.current) : nullptr);
        ASSERT_TRUE(picker);
        EXPECT_EQ(picker->indexOfCurrentlySelectedItem(), c.marked);
        EXPECT_EQ(picker->delegate(), listener);
        ASSERT_EQ(picker->filterItems().size(), keys.size());
        for (size_t i = 0; i < keys.size(); ++i) {
            EXPECT_EQ(picker->filterItems()[i]->title(), "Type " + std::to_string(i));
            // Each item has to hand back the key that was passed in at the same position, since
            // this is how a chosen row leads back to its workout type.
            EXPECT_EQ(picker->filterItems()[i]->associatedObject(), keys[i]);
        }
        ASSERT_EQ(picker->tableView()->numberOfRowsInSection(0), int64_t(keys.size()));
        // Every row is checked, not just the marked one, so a second checkmark fails too. With
        // kNotFound no row index equals the expected mark, and all rows must show none.
        for (size_t i = 0; i < keys.size(); ++i)
            EXPECT_EQ(picker->tableView()->cellForRowAtIndexPath({0, int64_t(i)})->accessoryType(),
                      int64_t(i) == c.marked ? UXTableViewCellAccessoryType::Checkmark : UXTableViewCellAccessoryType::None);
    }
}

TEST_F(FilterPickerTest, RowsAndBarsLookAsDesigned) {
    auto picker = stack({key(0), key(37)}, nullptr);
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->navigationItem()->title(), "Filter");
    EXPECT_EQ(picker->tableView()->style(), UXTableViewStyle::Grouped);
    EXPECT_TRUE(sameColor(picker->view()->backgroundColor(), UXColor::blackColor()));
    ASSERT_TRUE(picker->tableView()->tableFooterView());
    EXPECT_EQ(picker->tableView()->tableFooterView()->frame().size.height, 0);
    auto done = picker->navigationItem()->leftBarButtonItem();
    ASSERT_TRUE(done);
    EXPECT_EQ(done->systemItem(), UXBarButtonSystemItem::Done);
    ASSERT_TRUE(done->normalTitleFont());
    EXPECT_EQ(done->normalTitleFont()->fontDescriptor().pointSize, 16);

    auto cell = picker->tableView()->cellForRowAtIndexPath({0, 1});
    EXPECT_EQ(cell->textLabel()->text(), "Type 1");
    EXPECT_TRUE(sameColor(cell->textLabel()->textColor(), UXColor::whiteColor()));
    EXPECT_TRUE(sameColor(cell->backgroundColor(), UXColor::colorWithWhiteAlpha(28.0 / 255.0, 1)));
    ASSERT_TRUE(cell->selectedBackgroundView());
    EXPECT_TRUE(sameColor(cell->selectedBackgroundView()->backgroundColor(), UXColor::colorWithWhiteAlpha(1, 0.1)));

    auto item = QYFilterPickerItem::initWithTitleAssociatedObject("Name", nullptr);
    // This initialiser takes the title from its caller, so "Sort By" replaces the localized
    // "Filter". Its current item is looked up among the items themselves, unlike the workout keys
    // above, which match by value.
    auto titled = QYFilterPickerViewController::initWithFilterItemsCurrentlySelectedItemTitle(
        {item}, QYFilterPickerItem::initWithTitleAssociatedObject("Name", nullptr), "Sort By");
    titled->loadViewIfNeeded();
    EXPECT_EQ(titled->navigationItem()->title(), "Sort By");
    EXPECT_EQ(titled->indexOfCurrentlySelectedItem(), QYFilterPickerViewController::kNotFound)
        << "an equal item that is not among the items marks nothing";
}

TEST_F(FilterPickerTest, ATapReloadsTheOldAndNewMarkedRowsThenReportsAndDoneReportsCancel) {
    // Key 52 is not among 0, 37 and 13, so the picker starts with no marked row and the first tap
    // has no old row to reload.
    auto picker = stack({key(0), key(37), key(13)}, key(52));
    ASSERT_TRUE(picker);
    auto table = picker->tableView();
    // Updates recorded so far are dropped before each tap, so each comparison sees that tap's
    // reloads alone.
    table->clearUpdates();
    ASSERT_TRUE(table->_selectRow({0, 1}));
    EXPECT_EQ(table->updates(), reloadsOf({1})) << "no marked row before: only the tapped one";
    // The tapped row does not stay selected; the checkmark alone shows the choice.
    EXPECT_FALSE(table->indexPathForSelectedRow());

    table->clearUpdates();
    ASSERT_TRUE(table->_selectRow({0, 2}));
    // The old row comes first and the new one second: row 1 loses its checkmark and row 2 gains
    // it.
    EXPECT_EQ(table->updates(), reloadsOf({1, 2}));
    table->clearUpdates();
    ASSERT_TRUE(table->_selectRow({0, 2}));
    // Old and new row are both 2 here, and the row is still reloaded twice; the picker does not
    // treat a tap on the marked row as a special case.
    EXPECT_EQ(table->updates(), reloadsOf({2, 2}));
    ASSERT_EQ(listener->choices.size(), 3u);
    EXPECT_EQ(listener->choices[0], std::make_pair(picker->filterItems()[1], int64_t(1)));
    EXPECT_EQ(listener->choices[2], std::make_pair(picker->filterItems()[2], int64_t(2))) << "the marked row is reported again";
    EXPECT_EQ(picker->indexOfCurrentlySelectedItem(), 2);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 2})->accessoryType(), UXTableViewCellAccessoryType::Checkmark);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 1})->accessoryType(), UXTableViewCellAccessoryType::None);

    // Done is reported as a cancel, even though choices were made before it; the choices
    // themselves were already reported tap by tap.
    EXPECT_TRUE(picker->navigationItem()->leftBarButtonItem()->_tap());
    EXPECT_EQ(listener->cancels, 1);
}

TEST_F(FilterPickerTest, ItNeverDismissesItselfOnEventsButDoesWhenItDisappearsStillPresented) {
    auto picker = stack({key(0), key(37)}, nullptr);
    ASSERT_TRUE(picker);
    auto host = makeFitnessPresenter();
    auto presenter = host.controller;
    presenter->presentViewControllerAnimatedCompletion(navigation, false, {});
    // Lets the presentation finish, so the check below sees a settled state and later changes can
    // only come from the picker.
    runUntilIdle();
    ASSERT_EQ(presenter->presentedViewController(), navigation);

    // Both events only reach the delegate. Closing the picker is left to whoever presented it, so
    // the stack must still be up after the queue drains.
    picker->tableView()->_selectRow({0, 1});
    picker->navigationItem()->leftBarButtonItem()->_tap();
    runUntilIdle();
    EXPECT_EQ(presenter->presentedViewController(), navigation);

    // Called by hand to play the view leaving the screen while its stack is still presented; in
    // that state the picker dismisses the stack itself.
    picker->viewDidDisappear(false);
    runUntilIdle();
    EXPECT_FALSE(presenter->presentedViewController());
    picker->viewDidDisappear(false);  // no longer presented: nothing to dismiss
    runUntilIdle();
}

}  // namespace
