/*
 * Splits the page between two controllers: an outer page that the setup flow deals with, and an
 * inner one that serves as the table's data source and delegate and keeps the edit state and the
 * views. The outer page owns the inner one through a shared pointer and the inner one points back
 * weakly, so the two do not keep each other alive. Each has its own tappedContinue, and
 * parentController() is the way from the table to the page.
 */
#pragma once

// The health details page: the body characteristics the activity goals come
// from, edited inline one row at a time (Done keeps, Cancel discards), the
// wheelchair data consent after keeping wheelchair use yes, and continue,
// which commits the edits and moves on to the move goal page.

#include <memory>

#include "companion/optins/ZEBHealthHeaderView.h"
#include "companion/setup/ZEBPathmateController.h"
#include "platform/kits/fitnessinterface/KVUIActivitySetup.h"
#include "platform/settingskit/ZEBSetupPageViewController.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXTableView.h"

inline constexpr const char ZEBCapabilityWheelchair[] = "E5E86144-6C47-4545-8F52-A5D468C1DA85";

// Named ahead of its definition because the table controller holds a weak pointer to the page,
// while the page in turn owns the table controller.
class ZEBHealthStatsViewController;

class ZEBHealthStatsTableViewController : public UXViewController, public UXTableViewDataSource, public UXTableViewDelegate {
    KQ_CLASS(ZEBHealthStatsTableViewController, UXViewController)

public:
    static std::shared_ptr<ZEBHealthStatsTableViewController> initWithStyle(UXTableViewStyle style);
    void loadView() override;
    // Null if the view is not a UXTableView, because the cast is checked at run time.
    std::shared_ptr<UXTableView> tableView() { return std::dynamic_pointer_cast<UXTableView>(view()); }

    int64_t tableViewNumberOfRowsInSection(UXTableView& table, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::shared_ptr<UXView> tableViewViewForFooterInSection(UXTableView& table, int64_t section) override;
    std::optional<double> tableViewHeightForFooterInSectionOfTable(UXTableView& table, int64_t section) override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;

    void _startEdit();
    void _cancel();
    void _done();
    void _endEditingAndDiscardChanges(bool discard);
    void _requestWheelchairDiagnosticsSubmissionIfNecessary();
    void tappedContinue(UXControl& sender);
    void tappedAboutWheelchairUse(UXControl& sender);

    const std::shared_ptr<KVUICareSettingsDataSource>& careSettingsDataSource() const { return careSettingsDataSource_; }
    const std::shared_ptr<UXTableViewCell>& selectedCell() const { return selectedCell_; }
    bool showWheelchair() const { return showWheelchair_; }
    const std::shared_ptr<ZEBHealthHeaderView>& headerView() const { return headerView_; }
    const std::shared_ptr<UXButton>& sectionFooterView() const { return sectionFooterView_; }
    const std::shared_ptr<UXButton>& continueButton() const { return continueButton_; }
    // Empty until setParentController has been called, and again once the page is destroyed, so
    // test the result before use.
    std::shared_ptr<ZEBHealthStatsViewController> parentController() const { return parentController_.lock(); }
    void setParentController(const std::shared_ptr<ZEBHealthStatsViewController>& parent) { parentController_ = parent; }

protected:
    // Out of reach of outside code, so a table comes from initWithStyle and is held by a
    // shared_ptr from the start.
    ZEBHealthStatsTableViewController() = default;

private:
    std::shared_ptr<KVUICareSettingsDataSource> careSettingsDataSource_;
    std::shared_ptr<UXTableViewCell> selectedCell_;
    bool showWheelchair_ = false;
    std::shared_ptr<ZEBHealthHeaderView> headerView_;
    std::shared_ptr<UXButton> sectionFooterView_;
    std::shared_ptr<UXButton> continueButton_;
    std::weak_ptr<ZEBHealthStatsViewController> parentController_;
};

class ZEBHealthStatsViewController : public ZEBSetupPageViewController, public ZEBPathmateController {
    KQ_CLASS(ZEBHealthStatsViewController, ZEBSetupPageViewController)

public:
    static std::shared_ptr<ZEBHealthStatsViewController> init();
    // Holds a value, false, and so differs from an empty optional; testing the optional itself
    // gives true.
    std::optional<bool> holdBeforeDisplaying() const override { return false; }
    bool answersViewController() const override { return true; }
    // The table, made on first use.
    std::shared_ptr<UXViewController> viewController() override;
    // Returns the stored pointer without making the table, so it is null until viewController()
    // has run.
    const std::shared_ptr<ZEBHealthStatsTableViewController>& tableViewController() const { return tableViewController_; }
    void tappedContinue(UXControl& sender);

protected:
    ZEBHealthStatsViewController() = default;

private:
    std::shared_ptr<ZEBHealthStatsTableViewController> tableViewController_;
};
