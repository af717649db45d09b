/*
 * Declares the page and the three views it is put together from. The header and footer measure
 * themselves from their own width, while the cell takes its size from the picker inside it. The
 * page acts as data source and delegate of its table and as delegate of the footer, so row
 * requests and the Continue tap all arrive at one object. Its factories return shared_ptr, which
 * the page relies on when it hands itself out as a delegate.
 */
#pragma once

// The migration choice of setup: with more than one watch that can move to
// this phone, a one-row table whose row is the settings kit's watch picker;
// Continue migrates the ticked watches, Cancel leaves setup not complete.

#include <memory>

#include "companion/setup/ZEBPathmateController.h"
#include "platform/companionsettings/XKTMultipleWatchMigrationView.h"
#include "platform/ui/UXTableView.h"
#include "platform/ui/UXTableViewHighlighting.h"
#include "platform/ui/UXViewController.h"

// A declaration is enough for the shared_ptr members here; the implementation includes the full
// headers.
class UXButton;
class UXLabel;

// Draws the title above the picker; its height follows the wrapped text at the current width.
class ZEBMigrationChoiceHeaderView : public UXView {
    KQ_CLASS(ZEBMigrationChoiceHeaderView, UXView)

public:
    static std::shared_ptr<ZEBMigrationChoiceHeaderView> initWithFrame(GRRect frame);
    const std::shared_ptr<UXLabel>& titleLabel() const { return titleLabel_; }
    GRSize sizeThatFits(GRSize size) const override;
    void layoutSubviews() override;

protected:
    ZEBMigrationChoiceHeaderView() = default;

private:
    std::shared_ptr<UXLabel> titleLabel_;
};

// Declared ahead because the delegate below names the footer in its method, while the footer in
// turn holds a delegate.
class ZEBMigrationChoiceFooterView;
class ZEBMigrationChoiceFooterDelegate {
public:
    virtual ~ZEBMigrationChoiceFooterDelegate() = default;
    virtual void userTappedContinue(ZEBMigrationChoiceFooterView& footer) = 0;
};

// Holds the explanation and the Continue button, and knows nothing of the selection: it only
// passes the tap on.
class ZEBMigrationChoiceFooterView : public UXView {
    KQ_CLASS(ZEBMigrationChoiceFooterView, UXView)

public:
    static std::shared_ptr<ZEBMigrationChoiceFooterView> initWithFrame(GRRect frame);
    // Kept weakly because the page owns the footer; a strong reference would keep both alive for
    // good.
    void setDelegate(std::weak_ptr<ZEBMigrationChoiceFooterDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<UXButton>& continueButton() const { return continueButton_; }
    GRSize sizeThatFits(GRSize size) const override;
    void layoutSubviews() override;
    void tappedContinue();

protected:
    ZEBMigrationChoiceFooterView() = default;

private:
    // Returns the frame of the button alone, placed under the text for the given width; layout and
    // measuring both use it.
    GRRect layoutFor(double width) const;
    std::weak_ptr<ZEBMigrationChoiceFooterDelegate> delegate_;
    std::shared_ptr<UXLabel> descriptionLabel_;
    std::shared_ptr<UXButton> continueButton_;
};

// Wraps the picker in a table cell and exposes it, so the page can read the ticked watches
// straight from it.
class ZEBMigrationChoiceDevicePickerViewCell : public UXTableViewCell {
    KQ_CLASS(ZEBMigrationChoiceDevicePickerViewCell, UXTableViewCell)

public:
    static std::shared_ptr<ZEBMigrationChoiceDevicePickerViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                              std::string identifier);
    const std::shared_ptr<XKTMultipleWatchMigrationView>& migrationPickerView() const { return picker_; }
    GRSize sizeThatFits(GRSize size) const override;
    void layoutSubviews() override;

protected:
    ZEBMigrationChoiceDevicePickerViewCell() = default;

private:
    std::shared_ptr<XKTMultipleWatchMigrationView> picker_;
};

class ZEBMigrationChoiceSetupController : public UXViewController,
                                          public ZEBPathmateController,
                                          public UXTableViewDataSource,
                                          public UXTableViewDelegate,
                                          public UXTableViewHighlightDelegate,
                                          public ZEBMigrationChoiceFooterDelegate {
    KQ_CLASS(ZEBMigrationChoiceSetupController, UXViewController)

public:
    // Upper limit for the picker row; smaller pickers keep their own height.
    static constexpr double kMaxRowHeight = 300;
    static std::shared_ptr<ZEBMigrationChoiceSetupController> init();
    // True from two migratable watches upwards; with none or one there is nothing to choose
    // between.
    static bool controllerNeedsToRun();

    void loadView() override;
    void viewDidLoad() override;
    int64_t tableViewNumberOfRowsInSection(UXTableView& table, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::shared_ptr<UXView> tableViewViewForHeaderInSection(UXTableView& table, int64_t section) override;
    std::shared_ptr<UXView> tableViewViewForFooterInSection(UXTableView& table, int64_t section) override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    // The picker row is a container of its own controls, not something to choose.
    bool tableViewShouldHighlightRowAtIndexPath(UXTableView&, UXIndexPath) override { return false; }
    void userTappedContinue(ZEBMigrationChoiceFooterView& footer) override;
    void controllerCancelled();

    const std::shared_ptr<UXTableView>& tableView() const { return tableView_; }
    const std::shared_ptr<ZEBMigrationChoiceHeaderView>& headerView() const { return headerView_; }
    const std::shared_ptr<ZEBMigrationChoiceFooterView>& footerView() const { return footerView_; }
    const std::shared_ptr<ZEBMigrationChoiceDevicePickerViewCell>& listCell() const { return listCell_; }

protected:
    ZEBMigrationChoiceSetupController() = default;

private:
    std::shared_ptr<UXTableView> tableView_;
    // Both this and the footer are null until viewDidLoad has run.
    std::shared_ptr<ZEBMigrationChoiceHeaderView> headerView_;
    std::shared_ptr<ZEBMigrationChoiceFooterView> footerView_;
    // Null until the table first asks for its row, so its users check it before reading height or
    // selection.
    std::shared_ptr<ZEBMigrationChoiceDevicePickerViewCell> listCell_;
};
