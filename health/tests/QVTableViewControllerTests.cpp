// Section-based tables: sections made in class order and forwarded to,
// selections gated and never redirected, heights always automatic, a section
// reload that switches animations for itself only.

#include <gtest/gtest.h>

#include "health/QVProfile.h"
#include "health/ViewControllers/QVTableViewController.h"
#include "platform/core/KQException.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXNavigationController.h"

namespace {

// The log that RowsSection's overrides append to, in call order, so a test can compare a whole run
// of calls at once. The static outlives a single test, so the fixture's SetUp empties it;
// otherwise entries of an earlier test would break the exact comparison.
std::vector<std::string>& journal() {
    static std::vector<std::string> calls;
    return calls;
}

class RowsSection : public QVTableViewSection {
    KQ_CLASS(RowsSection, QVTableViewSection)

public:
    uint64_t rows = 2;
    std::optional<int64_t> answer;
    // An empty answer is itself one of the cases, so emptiness cannot mean "not set". This flag
    // decides instead: while it is false, willSelectRow hands back the row it was given.
    bool useAnswer = false;
    int completions = 0;
    // Kept so that a test can finish the selection later, at a time and on a queue of its
    // choosing. It is empty until a row has been chosen.
    SelectionCompletion lastCompletion;

    void setUpWithTableViewController(const std::shared_ptr<QVTableViewController>&) override {
        journal().push_back("setUp " + std::to_string(section()));
    }
    void viewWillAppear(bool) override { journal().push_back("appear " + std::to_string(section())); }
    void applicationWillEnterForeground() override { journal().push_back("foreground " + std::to_string(section())); }
    void applicationDidEnterBackground() override { journal().push_back("background " + std::to_string(section())); }
    uint64_t numberOfRows() override { return rows; }
    std::optional<std::string> titleForHeader() override { return "header " + std::to_string(section()); }
    // The value depends on the row, so a forwarded estimate also proves which row was asked for:
    // row 1 gives 61.
    double estimatedHeightForRow(uint64_t row) override { return 60.0 + static_cast<double>(row); }
    // A height unlike any other here. If the table ever used it, the check for the automatic
    // dimension would fail with 123.
    double heightForRow(uint64_t) override { return 123; }
    std::shared_ptr<UXTableViewCell> cellForRowTable(uint64_t row, UXTableView&) override {
        return UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "row" + std::to_string(row));
    }
    std::optional<int64_t> willSelectRow(std::optional<int64_t> row) override { return useAnswer ? answer : row; }
    void didSelectRowRepresentedByCellWithCompletion(uint64_t, const std::shared_ptr<UXTableViewCell>&,
                                                     SelectionCompletion completion) override {
        lastCompletion = std::move(completion);
    }

protected:
    RowsSection() = default;
};

// Keeps every base behaviour.
class BaseSection : public QVTableViewSection {
    KQ_CLASS(BaseSection, QVTableViewSection)

public:
    // Starts at zero because the base cell method raises. A test that wants a row sets this first.
    uint64_t rows = 0;
    uint64_t numberOfRows() override { return rows; }

protected:
    BaseSection() = default;
};

KQ_REGISTER_CLASS(RowsSection)
KQ_REGISTER_CLASS(BaseSection)

class TwoSectionsController : public QVHealthTableViewController {
    KQ_CLASS(TwoSectionsController, QVHealthTableViewController)

public:
    static std::shared_ptr<TwoSectionsController> make() {
        // The constructor is protected, so std::make_shared could not reach it. Construction and
        // initialisation are therefore two steps, and the controller is ready only after the
        // second.
        auto c = std::shared_ptr<TwoSectionsController>(new TwoSectionsController());
        c->_initWithStyleProfile(UXTableViewStyle::Grouped, nullptr);
        return c;
    }
    // The position in this list becomes the section number: RowsSection is 0 and BaseSection is 1.
    // The tests index by these numbers, so reordering the list breaks them.
    std::vector<const KQClass*> classes = {RowsSection::kqClass(), BaseSection::kqClass()};
    std::vector<const KQClass*> tableViewSectionClasses() const override { return classes; }

protected:
    TwoSectionsController() = default;
};

class QVTableViewControllerTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        journal().clear();
    }
    template <class T>
    std::shared_ptr<T> section(const std::shared_ptr<QVTableViewController>& c, size_t i) {
        // Needs a loaded view, since the list of sections does not exist before that. The result
        // is null when the section at that index is of another class.
        return std::dynamic_pointer_cast<T>((*c->tableSections())[i]);
    }
    void post(const char* name) { KQNotificationCenter::defaultCenter().postNotificationName(name, nullptr); }
};

TEST_F(QVTableViewControllerTest, ABaseControllerHasNoSectionsAndHearsTheApplicationQuietly) {
    auto controller = QVTableViewController::initWithStyle(UXTableViewStyle::Plain);
    // Before the view loads there is no list at all; afterwards there is a list, which is empty
    // here. The two states are checked apart.
    EXPECT_FALSE(controller->tableSections());
    // Posted while the list of sections is still absent, so forwarding has to cope with that. The
    // second notification below meets the empty list instead.
    post(UXApplicationWillEnterForegroundNotification);
    controller->loadViewIfNeeded();
    ASSERT_TRUE(controller->tableSections());
    EXPECT_TRUE(controller->tableSections()->empty());
    EXPECT_EQ(controller->tableView()->numberOfSections(), 0);
    EXPECT_EQ(controller->tableView()->metrics().estimatedRowHeight, 44);
    post(UXApplicationDidEnterBackgroundNotification);
    runUntilIdle();
}

TEST_F(QVTableViewControllerTest, PushingAPageAlreadyOnTheStackGoesBackToIt) {
    auto controller = QVTableViewController::initWithStyle(UXTableViewStyle::Plain);
    auto navigation = UXNavigationController::initWithRootViewController(controller);
    auto window = UXWindow::init();
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    auto first = UXViewController::init(), second = UXViewController::init();
    controller->pushViewController(first);
    controller->pushViewController(second);
    runUntilIdle();
    ASSERT_EQ(navigation->viewControllers().size(), 3u);
    // Here the stack is the root, first and second. Pushing the top page again must leave all
    // three in place.
    controller->pushViewController(second);  // already on top
    runUntilIdle();
    EXPECT_EQ(navigation->viewControllers().size(), 3u);
    // The page lies one below the top, so going back to it drops second: three controllers become
    // two, the root and first.
    controller->pushViewController(first);
    runUntilIdle();
    EXPECT_EQ(navigation->topViewController(), first);
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
}

TEST_F(QVTableViewControllerTest, SectionsAreMadeInClassOrderAndHearEverythingInOrder) {
    auto controller = TwoSectionsController::make();
    controller->loadViewIfNeeded();
    ASSERT_EQ(controller->tableSections()->size(), 2u);
    auto rows = section<RowsSection>(controller, 0);
    auto base = section<BaseSection>(controller, 1);
    // Both pointers are dereferenced from here on, so a section of the wrong class must end the
    // test now.
    ASSERT_TRUE(rows && base);
    EXPECT_EQ(rows->section(), 0u);
    EXPECT_EQ(base->section(), 1u);
    // The controller is cast to the delegate interface first, so that both sides are pointers of
    // the same type.
    EXPECT_EQ(rows->delegate(), std::dynamic_pointer_cast<QVTableViewSectionDelegate>(controller));
    controller->viewWillAppear(false);
    post(UXApplicationWillEnterForegroundNotification);
    post(UXApplicationDidEnterBackgroundNotification);
    runUntilIdle();
    // BaseSection overrides none of these calls and so leaves no entries. "setUp 0" also shows
    // that a section knows its number by the time it is set up.
    EXPECT_EQ(journal(), (std::vector<std::string>{"setUp 0", "appear 0", "foreground 0", "background 0"}));

    auto& table = *controller->tableView();
    EXPECT_EQ(table.numberOfRowsInSection(0), 2);
    EXPECT_EQ(table.titleForHeaderInSection(0), "header 0");
    // BaseSection keeps the inherited header method, which gives no title.
    EXPECT_EQ(table.titleForHeaderInSection(1), std::nullopt);
    EXPECT_EQ(table.cellForRowAtIndexPath({0, 1})->reuseIdentifier(), "row1");
    EXPECT_EQ(controller->indexPathForCell(*table.cellForRowAtIndexPath({0, 1})), (UXIndexPath{0, 1}));
    // Heights: the section's estimate, never its height.
    EXPECT_EQ(table.estimatedHeightForRowAtIndexPath({0, 1}), 61);
    // This section has no rows, but the estimate can still be asked for directly and falls back to
    // the default height.
    EXPECT_EQ(table.estimatedHeightForRowAtIndexPath({1, 0}), XJTableViewDefaultRowHeight);
    EXPECT_EQ(table.heightForRowAtIndexPath({0, 0}), UXTableViewAutomaticDimension);
}

TEST_F(QVTableViewControllerTest, TheBaseCellRaisesOnlyOnceARowShows) {
    auto controller = TwoSectionsController::make();
    controller->loadViewIfNeeded();
    auto& table = *controller->tableView();
    EXPECT_EQ(table.numberOfRowsInSection(1), 0);
    auto base = section<BaseSection>(controller, 1);
    base->rows = 1;
    // The table goes on with the count it has until it is reloaded, so the new row has to be
    // announced before its cell is requested.
    controller->reloadTable();
    try {
        table.cellForRowAtIndexPath({1, 0});
        // Reached only if the call above returned normally; without it a missing exception would
        // pass unnoticed.
        FAIL() << "no exception";
    } catch (const KQException& e) {
        EXPECT_EQ(e.name(), KQInternalInconsistencyException);
        EXPECT_EQ(e.reason(), "Must be subclassed.");
    }
}

TEST_F(QVTableViewControllerTest, SelectionIsAllowedOrRefusedNeverRedirected) {
    auto controller = TwoSectionsController::make();
    controller->loadViewIfNeeded();
    auto& table = *controller->tableView();
    auto rows = section<RowsSection>(controller, 0);
    rows->useAnswer = true;
    // Two refusals for a tap on row 1: no row at all, and row 0. The second would be a redirect,
    // and it must select neither row 0 nor row 1.
    for (std::optional<int64_t> answer : {std::optional<int64_t>{}, std::optional<int64_t>{0}}) {
        rows->answer = answer;
        EXPECT_FALSE(table._selectRow({0, 1})) << "answer " << answer.value_or(-1);
        EXPECT_FALSE(table.indexPathForSelectedRow());
    }
    // Only an answer equal to the tapped row lets the selection through.
    rows->answer = 1;
    EXPECT_TRUE(table._selectRow({0, 1}));
    // Calling an empty std::function throws, so its presence is settled before it is used.
    ASSERT_TRUE(rows->lastCompletion);

    // Deselection is queued on the main queue, from any queue.
    KQQueue::global()->async([completion = rows->lastCompletion] { completion(true, false); });
    // The completion runs on another queue and only queues the deselection, so the selection can
    // be checked only once everything has run.
    runUntilIdle();
    EXPECT_FALSE(table.indexPathForSelectedRow());
    table._selectRow({0, 1});
    // With false as its first argument the completion leaves the row selected; the call above
    // passed true and cleared it.
    rows->lastCompletion(false, false);
    runUntilIdle();
    EXPECT_EQ(table.indexPathForSelectedRow(), (UXIndexPath{0, 1}));
}

TEST_F(QVTableViewControllerTest, TheBaseSectionNeverCompletesASelection) {
    auto controller = TwoSectionsController::make();
    controller->loadViewIfNeeded();
    section<BaseSection>(controller, 1)->rows = 1;
    auto base = std::dynamic_pointer_cast<BaseSection>((*controller->tableSections())[1]);
    bool called = false;
    // Called on the section directly, with no cell, so the table plays no part. The flag would
    // turn true if the base method ran the completion.
    base->didSelectRowRepresentedByCellWithCompletion(0, nullptr, [&](bool, bool) { called = true; });
    EXPECT_FALSE(called);
    EXPECT_EQ(base->willSelectRow(3), 3);
}

TEST_F(QVTableViewControllerTest, ASectionReloadSwitchesAnimationsForItselfOnly) {
    auto controller = TwoSectionsController::make();
    controller->loadViewIfNeeded();
    auto& table = *controller->tableView();
    auto rows = section<RowsSection>(controller, 0);
    for (bool enabled : {true, false})
        for (bool animated : {true, false}) {
            SCOPED_TRACE(std::to_string(enabled) + "/" + std::to_string(animated));
            UXView::setAnimationsEnabled(enabled);
            // Drops what earlier rounds recorded, so entry 0 below belongs to this reload.
            table.clearUpdates();
            rows->reloadAnimated(animated);
            ASSERT_EQ(table.updates().size(), 1u);
            EXPECT_EQ(table.updates()[0],
                      (UXTableViewUpdate{UXTableViewUpdate::Kind::ReloadSections, {}, {0}, UXTableViewRowAnimation::None}));
            // This is the switch as it stood when the update was recorded. The row animation is
            // None in all four rounds, so only the switch tells an animated reload from a plain
            // one.
            EXPECT_EQ(table.updatesAnimationsEnabled()[0], animated);
            // The global switch must be back at its earlier value, also when the reload needed the
            // opposite one.
            EXPECT_EQ(UXView::areAnimationsEnabled(), enabled);
        }
}

TEST_F(QVTableViewControllerTest, AHealthTableKeepsItsProfile) {
    auto profile = QVProfile::_initWithHealthStore(XJHealthStore::init());
    // The vector is allocated and never deleted, so the profile stays alive until the process ends
    // and its destructor does not run at exit.
    static auto* forLife = new std::vector<std::shared_ptr<QVProfile>>{profile};
    (void)forLife;
    auto controller = QVHealthTableViewController::initWithStyleProfile(UXTableViewStyle::Grouped, profile);
    EXPECT_EQ(controller->profile(), profile);
    EXPECT_EQ(controller->style(), UXTableViewStyle::Grouped);
}

}  // namespace
