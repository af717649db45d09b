/*
 * Builds and runs the page on which the user picks which watches to migrate. init makes the table
 * and the Cancel button; viewDidLoad then makes the header and footer and connects the table to
 * the page. The table's request for its one row creates the picker cell, which the page keeps in
 * listCell_, because both the row height and the final selection are read from it. A tap on
 * Continue travels from the button to the footer, from there through a weak delegate to the page,
 * which starts the migration and then reports itself done.
 */
#include "companion/setup/ZEBMigrationChoiceSetupController.h"

#include <algorithm>
#include <cmath>

#include "companion/shell/ZEBLog.h"
#include "platform/companionsettings/XKTMigration.h"
#include "companion/shell/ZEBPreferencesAppController.h"
#include "platform/core/KQClassHooks.h"
#include "platform/fs/KQBundle.h"
#include "platform/log/KQLog.h"
#include "platform/settingskit/XKTPillButton.h"
#include "platform/settingskit/XKTColors.h"
#include "platform/settingskit/XKTScreenValues.h"
#include "platform/settingskit/XKTSetupColors.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXNavigationController.h"

// The class method registered last in this group answers its selector from a static function, so a
// caller can find out whether the page is needed before any page exists.
KQ_REGISTER_CLASS(ZEBMigrationChoiceHeaderView)
KQ_REGISTER_CLASS(ZEBMigrationChoiceFooterView)
KQ_REGISTER_CLASS(ZEBMigrationChoiceDevicePickerViewCell)
KQ_REGISTER_CLASS(ZEBMigrationChoiceSetupController)
KQ_REGISTER_CONFORMANCE(ZEBMigrationChoiceSetupController, XKTPathmateController)
KQ_REGISTER_CLASS_METHOD(ZEBMigrationChoiceSetupController, XKTPathmateControllerNeedsToRunSelector,
                         [](const KQArray&) { return KQValue(ZEBMigrationChoiceSetupController::controllerNeedsToRun()); })

namespace {

// Must be the same at registration in viewDidLoad and at dequeue, or the table has no factory for
// the picker cell.
constexpr char kCellIdentifier[] = "ZEBMigrationChoiceSetupCellID";
// Margin left, right and above each label, and also the gap between the footer text and its
// button.
constexpr double kInset = 14;

std::string localized(const std::string& key) {
    return KQBundle::mainBundle()->localizedStringForKey(key, {}, "Localizable");
}

// Zero lines means no line limit, so long translations wrap; fittedLabelFrame depends on that to
// get a height that grows with the text.
std::shared_ptr<UXLabel> centredLabel(const std::string& key) {
    auto label = UXLabel::initWithFrame({});
    label->setText(localized(key));
    label->setNumberOfLines(0);
    label->setTextColor(XKTTextColor());
    label->setTextAlignment(UXTextAlignment::Center);
    return label;
}

// Shared by layout and measuring, so the height a view reports matches where its label is really
// put. A width of 320 gives a label 292 wide at (14, 14). A view not yet sized has width 0, which
// would give -28; the clamp makes that 0.
GRRect fittedLabelFrame(const UXLabel& label, double width) {
    const double inner = std::max(0.0, width - 2 * kInset);
    return {{kInset, kInset}, {inner, label.sizeThatFits({inner, 0}).height}};
}

}  // namespace

// ---- header

std::shared_ptr<ZEBMigrationChoiceHeaderView> ZEBMigrationChoiceHeaderView::initWithFrame(GRRect frame) {
    // Plain new is used because the constructor is protected, which std::make_shared cannot reach.
    auto view = std::shared_ptr<ZEBMigrationChoiceHeaderView>(new ZEBMigrationChoiceHeaderView());
    view->_initWithFrame(frame);
    view->setBackgroundColor(XKTSetupBackgroundColor());
    view->titleLabel_ = centredLabel("WENLOW_HEADER_TITLE");
    view->titleLabel_->setFont(UXFont::systemFontOfSizeWeight(24, UXFontWeight::Medium));
    view->addSubview(view->titleLabel_);
    return view;
}

void ZEBMigrationChoiceHeaderView::layoutSubviews() {
    UXView::layoutSubviews();
    titleLabel_->setFrame(fittedLabelFrame(*titleLabel_, bounds().size.width));
}

// The proposed size is ignored and the width comes from the current bounds, so the view must have
// its width before the height means anything. A title 58 high gives 14 + 58 + 25 = 97.
GRSize ZEBMigrationChoiceHeaderView::sizeThatFits(GRSize) const {
    const double width = bounds().size.width;
    const GRRect label = fittedLabelFrame(*titleLabel_, width);
    return {width, label.origin.y + label.size.height + 25};
}

// ---- footer

std::shared_ptr<ZEBMigrationChoiceFooterView> ZEBMigrationChoiceFooterView::initWithFrame(GRRect frame) {
    auto view = std::shared_ptr<ZEBMigrationChoiceFooterView>(new ZEBMigrationChoiceFooterView());
    view->_initWithFrame(frame);
    view->setBackgroundColor(XKTSetupBackgroundColor());
    view->descriptionLabel_ = centredLabel("WENLOW_FOOTER_DESCRIPTION");
    // The kit's pill with its title drawn on it, as the other setup pills that name it; the button is its size.
    auto pill = XKTPillButtonImage(localized("WENLOW_CONTINUE_BUTTON"), 1, 0,
                                   XKTScreenValueGetRelevantValue({288, 288, 270, 270, 270}));
    // The image decides the button's size, and layoutFor later keeps that size and only moves the
    // button. If no image could be made, the button is empty at zero size instead of dereferencing
    // null.
    view->continueButton_ = UXButton::initWithFrame({{0, 0}, pill ? pill->size() : GRSize{}});
    view->continueButton_->setImageForState(pill, UXControlState::Normal);
    view->continueButton_->setTintColor(UXColor::whiteColor());
    // The view owns the button and the button holds this action, so a strong capture would form a
    // cycle and neither would be freed.
    std::weak_ptr<ZEBMigrationChoiceFooterView> weak = view;
    view->continueButton_->addActionForControlEvents(
        [weak](UXControl&) {
            if (auto self = weak.lock()) self->tappedContinue();
        },
        UXControlEvents::TouchUpInside);
    view->addSubview(view->descriptionLabel_);
    view->addSubview(view->continueButton_);
    return view;
}

// Gives the button's frame below the text, centred and rounded down to a whole x. With width 375,
// a 288 wide button and a label 40 high, x is 43.5 floored to 43 and y is 14 + 40 + 14 = 68.
GRRect ZEBMigrationChoiceFooterView::layoutFor(double width) const {
    const GRRect label = fittedLabelFrame(*descriptionLabel_, width);
    const GRSize button = continueButton_->frame().size;
    return {{std::floor(float((width - button.width) / 2)), label.origin.y + label.size.height + kInset}, button};
}

void ZEBMigrationChoiceFooterView::layoutSubviews() {
    UXView::layoutSubviews();
    descriptionLabel_->setFrame(fittedLabelFrame(*descriptionLabel_, bounds().size.width));
    continueButton_->setFrame(layoutFor(bounds().size.width));
}

// Ends exactly at the button's lower edge, with no margin added beneath it. It uses layoutFor as
// layoutSubviews does, so a change to the spacing there reaches both.
GRSize ZEBMigrationChoiceFooterView::sizeThatFits(GRSize) const {
    const double width = bounds().size.width;
    const GRRect button = layoutFor(width);
    return {width, button.origin.y + button.size.height};
}

// The delegate is held weakly, so a tap that comes after the page has gone does nothing.
void ZEBMigrationChoiceFooterView::tappedContinue() {
    if (auto d = delegate_.lock()) d->userTappedContinue(*this);
}

// ---- picker cell

std::shared_ptr<ZEBMigrationChoiceDevicePickerViewCell> ZEBMigrationChoiceDevicePickerViewCell::initWithStyleReuseIdentifier(
    UXTableViewCellStyle style, std::string identifier) {
    auto cell = std::shared_ptr<ZEBMigrationChoiceDevicePickerViewCell>(new ZEBMigrationChoiceDevicePickerViewCell());
    cell->_initWithStyleReuseIdentifier(style, std::move(identifier));
    cell->picker_ = XKTMultipleWatchMigrationView::initWithFrameAndStyle({}, 1);
    // The device list is read once, when the cell is made; nothing in this class refreshes it
    // afterwards.
    cell->picker_->setMigratableDevices(XKTMigrationDevices());
    cell->addSubview(cell->picker_);
    return cell;
}

// The picker takes the size it asks for itself, not the cell's bounds, so it can be taller than a
// row that has been capped at kMaxRowHeight.
void ZEBMigrationChoiceDevicePickerViewCell::layoutSubviews() {
    UXTableViewCell::layoutSubviews();
    picker_->setFrame({{0, 0}, picker_->sizeThatFits({})});
}

GRSize ZEBMigrationChoiceDevicePickerViewCell::sizeThatFits(GRSize size) const { return picker_->sizeThatFits(size); }

// ---- page

bool ZEBMigrationChoiceSetupController::controllerNeedsToRun() { return XKTMigrationDevices().size() > 1; }

std::shared_ptr<ZEBMigrationChoiceSetupController> ZEBMigrationChoiceSetupController::init() {
    auto page = std::shared_ptr<ZEBMigrationChoiceSetupController>(new ZEBMigrationChoiceSetupController());
    page->tableView_ = UXTableView::initWithFrameStyle({}, UXTableViewStyle::Grouped);
    page->tableView_->setAlwaysBounceVertical(false);
    // The page owns its navigation item and, through it, this button, so the action must not own
    // the page in return.
    std::weak_ptr<ZEBMigrationChoiceSetupController> weak = page;
    page->navigationItem()->setRightBarButtonItemAnimated(
        UXBarButtonItem::initWithTitleStyleAction(localized("CANCEL"), UXBarButtonItemStyle::Plain,
                                                  [weak](UXBarButtonItem&) {
                                                      if (auto self = weak.lock()) self->controllerCancelled();
                                                  }),
        false);
    return page;
}

// The table itself is the page's view, with no container around it.
void ZEBMigrationChoiceSetupController::loadView() { setView(tableView_); }

// The header and footer are made before the page becomes the table's delegate, so they are there
// when the table first asks for them. shared_from_this needs the page to be owned by a shared_ptr
// already, which init ensures.
void ZEBMigrationChoiceSetupController::viewDidLoad() {
    UXViewController::viewDidLoad();
    tableView_->registerCellFactoryForCellReuseIdentifier(
        [](const std::string& identifier) {
            return ZEBMigrationChoiceDevicePickerViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default,
                                                                                        identifier);
        },
        kCellIdentifier);
    headerView_ = ZEBMigrationChoiceHeaderView::initWithFrame({});
    footerView_ = ZEBMigrationChoiceFooterView::initWithFrame({});
    footerView_->setUserInteractionEnabled(true);
    auto self = std::static_pointer_cast<ZEBMigrationChoiceSetupController>(shared_from_this());
    footerView_->setDelegate(self);
    tableView_->metrics().separatorColor = XKTSeparatorColor();
    tableView_->setBackgroundColor(UXColor::clearColor());
    tableView_->setTintColor(XKTZizaziTintColor());
    tableView_->setDelegate(std::static_pointer_cast<UXTableViewDelegate>(self));
    tableView_->setDataSource(std::static_pointer_cast<UXTableViewDataSource>(self));
}

int64_t ZEBMigrationChoiceSetupController::tableViewNumberOfRowsInSection(UXTableView&, int64_t) { return 1; }

std::shared_ptr<UXTableViewCell> ZEBMigrationChoiceSetupController::tableViewCellForRowAtIndexPath(UXTableView& table,
                                                                                                   UXIndexPath) {
    // Remembered for the height and for Continue. A cell of another class would make the cast, and
    // so listCell_, null.
    listCell_ = std::dynamic_pointer_cast<ZEBMigrationChoiceDevicePickerViewCell>(
        table.dequeueReusableCellWithIdentifier(kCellIdentifier));
    return listCell_;
}

// Measuring needs the picker, so no height is offered until the cell has been made. A picker 180
// high gets a row of 180, one of 420 gets 300.
std::optional<double> ZEBMigrationChoiceSetupController::tableViewHeightForRowAtIndexPath(UXTableView&, UXIndexPath) {
    if (!listCell_) return std::nullopt;
    return std::min(kMaxRowHeight, listCell_->sizeThatFits({}).height);
}

std::shared_ptr<UXView> ZEBMigrationChoiceSetupController::tableViewViewForHeaderInSection(UXTableView&, int64_t) {
    return headerView_;
}

std::shared_ptr<UXView> ZEBMigrationChoiceSetupController::tableViewViewForFooterInSection(UXTableView&, int64_t) {
    return footerView_;
}

void ZEBMigrationChoiceSetupController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    table.deselectRowAtIndexPathAnimated(path, true);
}

// Without a cell the selection is empty, and the page still goes on. The migration call comes
// before the done report, and nothing it might return is looked at here.
void ZEBMigrationChoiceSetupController::userTappedContinue(ZEBMigrationChoiceFooterView&) {
    const auto selected = listCell_ ? listCell_->migrationPickerView()->selectedMigrationDevices()
                                    : XKTMultipleWatchMigrationView::Devices{};
    KQLogDefault(zeb_log(), "Migrating %lu chosen watches", selected.size());
    XKTMigrateDevices(selected);
    if (auto d = delegate()) d->pathmateControllerDone(shared_from_this());
}

// Leaves through the app controller and does not call pathmateControllerDone, so the page's
// delegate never hears of a finished step. Without a shared app controller nothing happens.
void ZEBMigrationChoiceSetupController::controllerCancelled() {
    if (auto app = ZEBPreferencesAppController::shared()) app->dismissSetupFlowCompleteAnimated(false, true);
}
