// Trait changes travel down a window: each controller hears its own first, then the views of its
// tree, down into the views a table holds outside the tree.

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXTableView.h"
#include "platform/ui/UXTestDriver.h"
#include "platform/ui/UXViewController.h"

namespace {

using Log = std::vector<std::string>;

// "name L>XXL": who heard a change, and the text size of the previous traits and of its own now.
std::string entry(const std::string& name, const UXTraitCollection& previous, const UXTraitCollection& now)
{
    const auto size = [](const std::string& category) {
        const std::string prefix = "UXContentSizeCategory";
        return category.rfind(prefix, 0) == 0 ? category.substr(prefix.size()) : category;
    };
    return name + " " + size(previous.preferredContentSizeCategory) + ">" + size(now.preferredContentSizeCategory);
}

// A view or a row that notes each trait change it hears.
template <class Base>
class Noting : public Base {
public:
    static std::shared_ptr<Noting> make(Log* log, std::string name)
    {
        auto made = std::shared_ptr<Noting>(new Noting());
        if constexpr (std::is_base_of_v<UXTableViewCell, Base>)
            made->_initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "row");
        else
            made->_initWithFrame({0, 0, 100, 40});
        made->log_ = log;
        made->name_ = std::move(name);
        return made;
    }
    void traitCollectionDidChange(const UXTraitCollection& previous) override
    {
        Base::traitCollectionDidChange(previous);
        log_->push_back(entry(name_, previous, this->traitCollection()));
    }

private:
    Log* log_ = nullptr;
    std::string name_;
};
using NotingView = Noting<UXView>;
using NotingCell = Noting<UXTableViewCell>;

class NotingController : public UXViewController {
    KQ_CLASS(NotingController, UXViewController)

public:
    static std::shared_ptr<NotingController> make(Log* log, std::string name)
    {
        auto controller = std::shared_ptr<NotingController>(new NotingController());
        controller->log_ = log;
        controller->name_ = std::move(name);
        return controller;
    }
    void loadView() override { setView(NotingView::make(log_, name_ + ".view")); }
    void traitCollectionDidChange(const UXTraitCollection& previous) override
    {
        log_->push_back(entry(name_, previous, traitCollection()));
    }

private:
    NotingController() = default;
    Log* log_ = nullptr;
    std::string name_;
};

// Two rows with noting cells (the first with an accessory view) under a noting section header.
class Rows : public UXTableViewDataSource, public UXTableViewDelegate {
public:
    explicit Rows(Log* log) : log_(log) {}
    int64_t numberOfSectionsInTableView(UXTableView&) override { return 1; }
    int64_t tableViewNumberOfRowsInSection(UXTableView&, int64_t) override { return 2; }
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView&, UXIndexPath path) override
    {
        auto cell = NotingCell::make(log_, "row" + std::to_string(path.row));
        if (path.row == 0) cell->setAccessoryView(NotingView::make(log_, "row0.accessory"));
        return cell;
    }
    std::shared_ptr<UXView> tableViewViewForHeaderInSection(UXTableView&, int64_t) override
    {
        return NotingView::make(log_, "section0");
    }
    std::optional<double> tableViewHeightForHeaderInSectionOfTable(UXTableView&, int64_t) override { return 30; }

private:
    Log* log_;
};

class UXTraitChangeTest : public KQTestEnvironment {
protected:
    void SetUp() override
    {
        KQTestEnvironment::SetUp();
        app_ = UXApplication::sharedApplication();
        window_ = UXWindow::initWithFrame({0, 0, 375, 667});
        root_ = NotingController::make(&log_, "root");
        window_->setRootViewController(root_);
        window_->makeKeyAndVisible();
    }

    std::shared_ptr<UXApplication> app_;
    std::shared_ptr<UXWindow> window_;
    std::shared_ptr<NotingController> root_;
    Log log_;
};

TEST_F(UXTraitChangeTest, ATextSizeChangeReachesEveryViewAfterItsController)
{
    // root.view ─ outer ─ inner ─ child.view (a child controller's) ─ child.leaf
    //           ├ given.view (a child controller's, given to it)
    //           └ a table: its header view, two made rows (one with an accessory view), a section header
    auto outer = NotingView::make(&log_, "outer");
    auto inner = NotingView::make(&log_, "inner");
    root_->view()->addSubview(outer);
    outer->addSubview(inner);
    auto child = NotingController::make(&log_, "child");
    root_->addChildViewController(child);
    inner->addSubview(child->view());
    child->didMoveToParentViewController(root_);
    child->view()->addSubview(NotingView::make(&log_, "child.leaf"));

    // A controller whose view is given to it rather than loaded hears the change as well.
    auto given = NotingController::make(&log_, "given");
    given->setView(NotingView::make(&log_, "given.view"));
    root_->addChildViewController(given);
    root_->view()->addSubview(given->view());
    given->didMoveToParentViewController(root_);

    auto rows = std::make_shared<Rows>(&log_);
    auto table = UXTableView::initWithFrameStyle({0, 100, 375, 400}, UXTableViewStyle::Plain);
    table->setDataSource(rows);
    table->setDelegate(rows);
    table->setTableHeaderView(NotingView::make(&log_, "tableHeader"));
    root_->view()->addSubview(table);
    table->reloadData();
    ASSERT_TRUE(table->cellForRowAtIndexPath({0, 0}) && table->cellForRowAtIndexPath({0, 1}));
    ASSERT_TRUE(table->headerViewForSection(0));
    // A view out of every window hears nothing.
    auto away = NotingView::make(&log_, "away");

    app_->_setPreferredContentSizeCategory(UXContentSizeCategoryExtraExtraLarge);
    EXPECT_EQ(log_, (Log{"root L>XXL", "root.view L>XXL", "outer L>XXL", "inner L>XXL", "child L>XXL",
                         "child.view L>XXL", "child.leaf L>XXL", "given L>XXL", "given.view L>XXL", "tableHeader L>XXL", "row0 L>XXL",
                         "row0.accessory L>XXL", "row1 L>XXL", "section0 L>XXL"}));

    log_.clear();
    app_->_setPreferredContentSizeCategory(UXContentSizeCategoryExtraExtraLarge);
    EXPECT_TRUE(log_.empty()) << "the same size again is no change";
    app_->_setPreferredContentSizeCategory(UXContentSizeCategoryAccessibilityLarge);
    ASSERT_EQ(log_.size(), 14u);
    EXPECT_EQ(log_.front(), "root XXL>AccessibilityL");
}

TEST_F(UXTraitChangeTest, ARotationReachesTheViewsWithThePreviousSizeClasses)
{
    auto seen = std::make_shared<std::vector<UXTraitCollection>>();
    class Watching : public UXView {
    public:
        explicit Watching(std::shared_ptr<std::vector<UXTraitCollection>> seen) : seen_(std::move(seen)) {}
        void traitCollectionDidChange(const UXTraitCollection& previous) override
        {
            seen_->push_back(previous);
            seen_->push_back(traitCollection());
        }
        std::shared_ptr<std::vector<UXTraitCollection>> seen_;
    };
    auto view = std::make_shared<Watching>(seen);
    root_->view()->addSubview(view);
    UXTestDriver::rotate(UXDeviceOrientation::LandscapeRight);
    ASSERT_EQ(seen->size(), 2u);
    EXPECT_EQ((*seen)[0].verticalSizeClass, UXUserInterfaceSizeClass::Regular);
    EXPECT_EQ((*seen)[1].verticalSizeClass, UXUserInterfaceSizeClass::Compact);
    EXPECT_EQ((*seen)[1].preferredContentSizeCategory, app_->preferredContentSizeCategory());
    EXPECT_EQ(root_->traitCollection(), (*seen)[1]);
}

// A row sized by its content: a label in the body style, which its cell re-fonts on a text-size change.
class BodyCell : public UXTableViewCell {
    KQ_CLASS(BodyCell, UXTableViewCell)

public:
    static std::shared_ptr<BodyCell> make()
    {
        auto cell = std::shared_ptr<BodyCell>(new BodyCell());
        cell->_initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "body");
        cell->label_ = UXLabel::initWithFrame({});
        cell->label_->setText("Steps");
        cell->label_->setFont(UXFont::preferredFontForTextStyle(UXFontTextStyleBody));
        cell->label_->setTranslatesAutoresizingMaskIntoConstraints(false);
        const auto& content = cell->contentView();
        content->addSubview(cell->label_);
        UXLayoutConstraint::activateConstraints({
            cell->label_->topAnchor().constraintEqualToAnchor(content->topAnchor(), 10),
            cell->label_->bottomAnchor().constraintEqualToAnchor(content->bottomAnchor(), -10),
            cell->label_->leadingAnchor().constraintEqualToAnchor(content->leadingAnchor(), 16),
        });
        return cell;
    }
    void traitCollectionDidChange(const UXTraitCollection& previous) override
    {
        UXTableViewCell::traitCollectionDidChange(previous);
        label_->setFont(UXFont::preferredFontForTextStyle(UXFontTextStyleBody));
    }

private:
    BodyCell() = default;
    std::shared_ptr<UXLabel> label_;
};

class BodyRows : public UXTableViewDataSource, public UXTableViewDelegate {
public:
    int64_t numberOfSectionsInTableView(UXTableView&) override { return 1; }
    int64_t tableViewNumberOfRowsInSection(UXTableView&, int64_t) override { return 1; }
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView&, UXIndexPath) override
    {
        return BodyCell::make();
    }
    std::optional<double> tableViewHeightForRowAtIndexPath(UXTableView&, UXIndexPath) override
    {
        return UXTableViewAutomaticDimension;
    }
};

TEST_F(UXTraitChangeTest, RowsThatSizeThemselvesAreMeasuredAgainAtTheNewSize)
{
    auto rows = std::make_shared<BodyRows>();
    auto table = UXTableView::initWithFrameStyle({0, 0, 375, 600}, UXTableViewStyle::Plain);
    table->setDataSource(rows);
    table->setDelegate(rows);
    root_->view()->addSubview(table);
    table->reloadData();
    const double before = table->rectForRowAtIndexPath({0, 0}).height();
    app_->_setPreferredContentSizeCategory(UXContentSizeCategoryAccessibilityExtraLarge);
    EXPECT_GT(table->rectForRowAtIndexPath({0, 0}).height(), before + 20);
}

}  // namespace
