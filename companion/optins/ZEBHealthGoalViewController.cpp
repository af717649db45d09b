/*
 * Lets the user settle a daily move goal and saves it in the health store. The page builds its
 * table controller once, from activity levels worked out of the stored characteristics, and gives
 * it the parent and then the levels before handing it out. From there a tap on a segment or on
 * plus or minus changes the value in the button controller, and continue reads the goal to save
 * from that value, not from the text on screen. Handlers reach back to their controllers through
 * weak pointers, because the controllers own the views that hold those handlers.
 */
#include "companion/optins/ZEBHealthGoalViewController.h"

#include <cmath>

#include "companion/optins/ZEBOptinLog.h"
#include "companion/optins/ZEBOptinViewController.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/intl/KQLocalizedSearch.h"
#include "platform/kits/setupsupport/QDRZizazi.h"
#include "platform/settingskit/XKTColors.h"
#include "platform/settingskit/XKTPillButton.h"
#include "platform/settingskit/XKTScreenValues.h"
#include "platform/settingskit/XKTSetupColors.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXRectIntegral.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(ZEBHealthActivityMoveGoalView)
KQ_REGISTER_CLASS(ZEBHealthActivityMoveGoalCell)
KQ_REGISTER_CLASS(ZEBHealthSegmentedControlCell)
KQ_REGISTER_CLASS(ZEBHealthGoalTableViewController)
KQ_REGISTER_CLASS(ZEBHealthGoalViewController)

namespace {

constexpr const char kTable[] = "HealthLocalizable";
constexpr double kSegmentRowHeight = 44;
constexpr const char kContinueButton[] = "ContinueButton";

// Registers the page during static initialisation; the constant exists to carry that call. The
// activity settings page names its next page by this same string, so the two have to stay equal or
// the hand-over finds no page.
const bool registeredHealthGoal = ZEBRegisterOptinPage<ZEBHealthGoalViewController>(
    "ZEBHealthGoalViewController",
    {ZEBOptinAutomationShape::Buttons, "", "", {{kContinueButton, "", QDRZizaziNextView}}},
    "Rivora goal view controller", nullptr);

std::string optinText(const std::string& key) { return ZEBOptinString(key, kTable); }

double screenWidth() { return UXScreen::mainScreen()->bounds().size.width; }

// Edges worked out from midpoints often fall on fractions, so frames are fitted to the device's
// pixels here. At a scale of 2, an edge at 79.5 points is exactly pixel 159.
GRRect aligned(GRRect rect) { return UXRectIntegralWithScale(rect, KVUIDeviceScale()); }

// The frame stays empty because layoutSubviews measures and places the labels later. Text wider
// than its frame gets a smaller font instead of being cut off.
std::shared_ptr<UXLabel> whiteLabel(double fontSize) {
    auto label = UXLabel::initWithFrame({});
    label->setTextColor(UXColor::whiteColor());
    label->setTextAlignment(UXTextAlignment::Center);
    label->setFont(KVUIDisplayFontOfSize(fontSize));
    label->setAdjustsFontSizeToFitWidth(true);
    return label;
}

std::shared_ptr<UXButton> roundButton(const std::string& glyph) {
    auto button = UXButton::initWithFrame({0, 0, 41, 41});
    button->_setButtonType(UXButtonType::System);
    button->setImageForState(UXImage::imageWithRenderingMode(KVUIImageInBundle(glyph, KVUIBundle()), 2),
                             UXControlState::Normal);
    button->setBackgroundColor(XKTSetupBackgroundColor());
    button->setTintColor(XKTZizaziTintColor());
    // Half the side of the 41 point frame turns the square into a circle, so the two numbers must
    // change together.
    button->setCornerRadius(41.0 / 2);
    button->setOpaque(true);
    button->setAdjustsImageWhenHighlighted(false);
    return button;
}

}  // namespace

// ---- move goal view

std::shared_ptr<ZEBHealthActivityMoveGoalView> ZEBHealthActivityMoveGoalView::initWithFrameFormattingManager(
    GRRect frame, const std::shared_ptr<KVUIFormattingManager>& formattingManager) {
    auto view = std::shared_ptr<ZEBHealthActivityMoveGoalView>(new ZEBHealthActivityMoveGoalView());
    view->_initWithFrame(frame);
    view->goalLabel_ = whiteLabel(XKTScreenValueGetRelevantValue({80, 93, 103, 103, 103}));
    // Shown until the cell's setMoveGoal writes the first goal.
    view->goalLabel_->setText("300");
    view->energyUnitLabel_ = whiteLabel(XKTScreenValueGetRelevantValue({20, 23, 26, 26, 26}));
    if (formattingManager)
        view->energyUnitLabel_->setText(KQLocalizedUppercaseString(formattingManager->localizedLongActiveEnergyUnitString()));
    view->incrementButton_ = roundButton("ActivitySetup-plusglyph");
    view->decrementButton_ = roundButton("ActivitySetup-minusglyph");
    view->addSubview(view->energyUnitLabel_);
    view->addSubview(view->goalLabel_);
    view->addSubview(view->incrementButton_);
    view->addSubview(view->decrementButton_);
    return view;
}

// Places the buttons first, then the goal between them, then the unit below, since each step reads
// frames set by an earlier one or the bounds alone.
void ZEBHealthActivityMoveGoalView::layoutSubviews() {
    UXView::layoutSubviews();
    const GRRect b = bounds();
    // The cell creates this view with an empty frame. Going on with zero width would put the plus
    // button at 0 - 32 - 41 = -73.
    if (b.isEmpty()) return;
    const double offset = XKTScreenValueGetRelevantValue({58, 68, 75.5, 75.5, 75.5});
    auto centre = [](const std::shared_ptr<UXView>& view, double x, double y) {
        const GRSize s = view->frame().size;
        view->setFrame(aligned({x - s.width / 2, y - s.height / 2, s.width, s.height}));
    };
    const double plusWidth = incrementButton_->frame().size.width, minusWidth = decrementButton_->frame().size.width;
    // Half the button's own width is added so that 32 points is the margin to its outer edge, not
    // to its centre. In a view 320 wide, plus runs from 247 to 288 and minus from 32 to 73.
    centre(incrementButton_, b.maxX() - 32 - plusWidth / 2, b.midY());
    centre(decrementButton_, b.minX() + 32 + minusWidth / 2, b.midY());
    goalLabel_->sizeToFit();
    // The label fills the whole gap between the placed buttons, 247 - 73 = 174 points in the 320
    // wide view. As its text is centred, a new number needs no new layout, and the font shrinks
    // when the number outgrows the gap.
    const double between = incrementButton_->frame().minX() - decrementButton_->frame().maxX();
    const double goalHeight = goalLabel_->frame().size.height;
    goalLabel_->setFrame(aligned({b.midX() - between / 2, b.midY() - goalHeight / 2, between, goalHeight}));
    energyUnitLabel_->sizeToFit();
    const GRSize unit = energyUnitLabel_->frame().size;
    // The unit is centred a fixed offset below the middle and pushed up when it would leave the
    // view. With offset 58, a unit 24 high and a view 130 high, it would start at 65 + 58 - 12 =
    // 111 and end at 135, so it starts at 106 instead.
    double unitY = b.midY() + offset - unit.height / 2;
    if (unitY + unit.height > b.maxY()) unitY = b.maxY() - unit.height;
    energyUnitLabel_->setFrame(aligned({b.midX() - unit.width / 2, unitY, unit.width, unit.height}));
}

// ---- cells

std::shared_ptr<ZEBHealthActivityMoveGoalCell> ZEBHealthActivityMoveGoalCell::initWithFormattingManager(
    std::shared_ptr<KVUIFormattingManager> formattingManager) {
    auto cell = std::shared_ptr<ZEBHealthActivityMoveGoalCell>(new ZEBHealthActivityMoveGoalCell());
    cell->_initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "MoveGoal");
    cell->formattingManager_ = std::move(formattingManager);
    // Takes the manager from the member, because the parameter has just been moved from and is
    // null by now.
    cell->moveGoalView_ = ZEBHealthActivityMoveGoalView::initWithFrameFormattingManager({}, cell->formattingManager_);
    cell->addSubview(cell->moveGoalView_);
    return cell;
}

// Keeps the goal and rewrites the label from the kept copy, as the parameter is empty after the
// move. Without a formatting manager the label is cleared; the goal is still kept.
void ZEBHealthActivityMoveGoalCell::setMoveGoal(XJQuantityRef goal) {
    moveGoal_ = std::move(goal);
    moveGoalView_->goalLabel()->setText(formattingManager_ ? formattingManager_->localizedStringWithActiveEnergy(moveGoal_) : "");
}

void ZEBHealthActivityMoveGoalCell::layoutSubviews() {
    UXTableViewCell::layoutSubviews();
    moveGoalView_->setFrame(bounds());
    // Called directly so that the buttons and labels follow the new bounds within the same pass.
    moveGoalView_->layoutSubviews();
}

std::shared_ptr<ZEBHealthSegmentedControlCell> ZEBHealthSegmentedControlCell::initWithStyleReuseIdentifier(
    UXTableViewCellStyle style, std::string reuseIdentifier) {
    auto cell = std::shared_ptr<ZEBHealthSegmentedControlCell>(new ZEBHealthSegmentedControlCell());
    cell->_initWithStyleReuseIdentifier(style, std::move(reuseIdentifier));
    // The position of a title is its only link to a level: segment 0 takes the first entry of the
    // table controller's levels, segment 1 the second, and so on. Reordering the titles means
    // reordering the levels too.
    auto control = UXSegmentedControl::initWithItems(
        {optinText("ACTIVITY_LEVEL_LIGHTLY"), optinText("ACTIVITY_LEVEL_MODERATELY"), optinText("ACTIVITY_LEVEL_HIGHLY")});
    for (auto state : {UXControlState::Normal, UXControlState::Selected})
        control->setTitleFontForState(KVUIDisplayFontOfSize(kTitleFontSize), state);
    control->setBackgroundColor(XKTSetupBackgroundColor());
    control->setTintColor(UXColor::colorWithWhiteAlpha(0.5, 1));  // plain grey, as the page's other named colours
    // Matches setActivityLevels, which starts from the first level.
    control->setSelectedSegmentIndex(0);
    cell->segmentedControl_ = control;
    cell->addSubview(control);
    return cell;
}

// Shrinks the titles until the control fits the cell. Starting from 17 points, a control too wide
// is tried at 16, 15 and on down to 10, being measured again after each change, and the first size
// that fits is kept and centred.
void ZEBHealthSegmentedControlCell::layoutSubviews() {
    UXTableViewCell::layoutSubviews();
    const GRSize cell = bounds().size;
    GRSize fitting = segmentedControl_->sizeThatFits(cell);
    double width = fitting.width;
    for (double size = kTitleFontSize - 1; fitting.width > cell.width; --size) {
        // Reached once 10 points has been tried and is still too wide. The control then takes the
        // cell's width and keeps the height measured last.
        if (size < kSmallestTitleFontSize) {
            width = cell.width;
            break;
        }
        for (auto state : {UXControlState::Normal, UXControlState::Selected})
            segmentedControl_->setTitleFontForState(UXFont::systemFontOfSize(size), state);
        fitting = segmentedControl_->sizeThatFits(cell);
        width = fitting.width;
    }
    segmentedControl_->setFrame(aligned({(cell.width - width) / 2, 0, width, fitting.height}));
}

// ---- table controller

std::shared_ptr<ZEBHealthGoalTableViewController> ZEBHealthGoalTableViewController::initWithFormattingManager(
    std::shared_ptr<KVUIFormattingManager> formattingManager) {
    auto controller = std::shared_ptr<ZEBHealthGoalTableViewController>(new ZEBHealthGoalTableViewController());
    controller->formattingManager_ = std::move(formattingManager);
    return controller;
}

// The table is the controller's whole view, which is what tableView() relies on when it casts
// view().
void ZEBHealthGoalTableViewController::loadView() {
    auto table = UXTableView::initWithFrameStyle(UXScreen::mainScreen()->bounds(), UXTableViewStyle::Grouped);
    auto self = std::static_pointer_cast<ZEBHealthGoalTableViewController>(shared_from_this());
    table->setDataSource(self);
    table->setDelegate(self);
    setView(table);
}

void ZEBHealthGoalTableViewController::viewDidLoad() {
    UXViewController::viewDidLoad();
    auto table = tableView();
    headerView_ = ZEBHealthHeaderView::initWithFrame({});
    headerView_->titleLabel()->setText(optinText("SET_UP_GOAL"));
    headerView_->detailLabel()->setText(optinText("DAILY_MOVE_GOAL_DESCRIPTION"));

    continueButton_ = UXButton::initWithFrame({});
    continueButton_->_setButtonType(UXButtonType::System);
    // The parent is read once, here, so it has to be set before the view loads; with none, the
    // button gets no action. The page owns this controller and so the button, hence the weak
    // pointer in the handler, which avoids a cycle.
    if (auto parent = parentController()) {
        std::weak_ptr<ZEBHealthGoalViewController> target = parent;
        continueButton_->addActionForControlEvents(
            [target](UXControl& sender) {
                if (auto page = target.lock()) page->tappedContinue(sender);
            },
            UXControlEvents::TouchUpInside);
    }
    continueButton_->setImageForState(
        XKTPillButtonImage(optinText("SET_MOVE_GOAL"), 1, 0, XKTScreenValueGetRelevantValue({288, 288, 270, 270, 270})),
        UXControlState::Normal);
    continueButton_->setTintColor(UXColor::whiteColor());
    // A direct subview of the table, belonging to no row or footer. Scrolling is switched off
    // below, so it stays where viewDidLayoutSubviews puts it.
    table->addSubview(continueButton_);

    table->setBackgroundColor(UXColor::clearColor());
    table->setTintColor(XKTZizaziTintColor());
    table->setScrollEnabled(false);
    table->setAllowsSelection(false);
    table->metrics().separatorColor = XKTSetupBackgroundColor();
    table->metrics().estimatedRowHeight = 0;
}

void ZEBHealthGoalTableViewController::viewDidLayoutSubviews() {
    UXViewController::viewDidLayoutSubviews();
    // Set on each layout pass because the frame depends on the height of the safe area, which can
    // change with layout.
    continueButton_->setFrame(_continueButtonFrame());
}

// Puts the button's top 86 points above the end of the safe area's height, with 20 points free on
// either side. A safe area 600 high gives a top of 514. _moveGoalCellHeight builds on that top, so
// moving the button also resizes the row.
GRRect ZEBHealthGoalTableViewController::_continueButtonFrame() {
    const double safeHeight = view()->safeAreaLayoutGuide()->layoutFrame().size.height;
    return {20, safeHeight - 86, screenWidth() - 40, ZEBHealthButtonFittingHeight(*continueButton_, screenWidth() - 40)};
}

// Gives the move goal row what is left between the segment row and the continue button. With the
// button's top at 514 and a header 180 high, that is 514 - 180 - 44 = 290.
double ZEBHealthGoalTableViewController::_moveGoalCellHeight() {
    return _continueButtonFrame().minY() - tableViewHeightForHeaderInSectionOfTable(*tableView(), 0).value_or(0) -
           kSegmentRowHeight;
}

// Selecting the first level creates the move goal cell and the button controller, even before the
// table's view exists. An empty list keeps the goal as it is.
void ZEBHealthGoalTableViewController::setActivityLevels(std::vector<XJQuantityRef> levels) {
    activityLevels_ = std::move(levels);
    if (!activityLevels_.empty()) _setActivityLevel(activityLevels_.front());
}

// Any index outside the list gives null, including a negative one; the sign is tested first
// because the cast to size_t would turn -1 into a huge number.
XJQuantityRef ZEBHealthGoalTableViewController::activityLevelForSegmentedControlIndex(int64_t index) const {
    return index >= 0 && size_t(index) < activityLevels_.size() ? activityLevels_[size_t(index)] : nullptr;
}

void ZEBHealthGoalTableViewController::_activityLevelPresetChanged(UXControl& sender) {
    // The cast holds because this is attached to the segmented control alone.
    auto& control = static_cast<UXSegmentedControl&>(sender);
    _setActivityLevel(activityLevelForSegmentedControlIndex(control.selectedSegmentIndex()));
}

void ZEBHealthGoalTableViewController::_setActivityLevel(const XJQuantityRef& level) {
    // Has to come first: _moveGoalCell() is what creates the button controller used two lines
    // below.
    _moveGoalCell()->setMoveGoal(level);
    const double value = level ? level->doubleValueForUnit(*KVUIUnitManager::sharedManager()->userActiveEnergyBurnedUnit()) : 0;
    buttonController_->setValue(std::round(value));  // halves away from zero
}

// Uses the same shared unit manager as _setActivityLevel, so a number put in there comes out in
// the same unit. Before the button controller exists the goal is 0.
XJQuantityRef ZEBHealthGoalTableViewController::currentMoveGoal() const {
    return XJQuantity::quantityWithUnitDoubleValue(KVUIUnitManager::sharedManager()->userActiveEnergyBurnedUnit(),
                                                   buttonController_ ? buttonController_->value() : 0);
}

// Rebuilds the goal from the button controller's value and shows it, which is how plus and minus
// reach the label.
void ZEBHealthGoalTableViewController::_buttonControllerDidUpdate() { _moveGoalCell()->setMoveGoal(currentMoveGoal()); }

// Creates the cell and its button controller together on the first call and returns the same cell
// afterwards. The controller is wired to this one cell's buttons, so a second cell would show
// buttons that do nothing. It calls shared_from_this(), so it can't run from the constructor.
const std::shared_ptr<ZEBHealthActivityMoveGoalCell>& ZEBHealthGoalTableViewController::_moveGoalCell() {
    if (moveGoalCell_) return moveGoalCell_;
    moveGoalCell_ = ZEBHealthActivityMoveGoalCell::initWithFormattingManager(formattingManager_);
    moveGoalCell_->setBackgroundColor(XKTSetupBackgroundColor());
    buttonController_ = KVUIValueAdjustmentButtonController::init();
    buttonController_->setIncrementButtonDecrementButton(moveGoalCell_->incrementButton(), moveGoalCell_->decrementButton());
    auto units = formattingManager_ ? formattingManager_->unitManager() : nullptr;
    // The bounds and the step come from the same unit manager, so that all three are in one unit.
    buttonController_->setMinValue(KVUIMininumMoveGoalInUserUnit(units));
    buttonController_->setMaxValue(KVUIMaximumMoveGoalInUserUnit(units));
    const double step = KVUIMoveGoalValueIncrementInUserUnit(units);
    buttonController_->setMinumumStepValueIncrement(step);
    buttonController_->setValueStepIncremement(step);
    std::weak_ptr<ZEBHealthGoalTableViewController> weak =
        std::static_pointer_cast<ZEBHealthGoalTableViewController>(shared_from_this());
    // The button controller belongs to this object, so a strong pointer in its handler would keep
    // both alive for good.
    buttonController_->setValueUpdateHandler([weak] {
        if (auto self = weak.lock()) self->_buttonControllerDidUpdate();
    });
    return moveGoalCell_;
}

// Built once and kept, so the user's chosen segment survives when the table asks for the row
// again. The handler is weak for the same reason as the button controller's.
const std::shared_ptr<ZEBHealthSegmentedControlCell>& ZEBHealthGoalTableViewController::_segmentedControlCell() {
    if (segmentedControlCell_) return segmentedControlCell_;
    segmentedControlCell_ = ZEBHealthSegmentedControlCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default,
                                                                                        "SegmentedControl");
    segmentedControlCell_->textLabel()->setTextColor(XKTTextColor());
    segmentedControlCell_->setBackgroundColor(XKTSetupBackgroundColor());
    segmentedControlCell_->setTintColor(XKTAccessoryColor());
    std::weak_ptr<ZEBHealthGoalTableViewController> weak =
        std::static_pointer_cast<ZEBHealthGoalTableViewController>(shared_from_this());
    segmentedControlCell_->segmentedControl()->addActionForControlEvents(
        [weak](UXControl& sender) {
            if (auto self = weak.lock()) self->_activityLevelPresetChanged(sender);
        },
        UXControlEvents::ValueChanged);
    return segmentedControlCell_;
}

int64_t ZEBHealthGoalTableViewController::tableViewNumberOfRowsInSection(UXTableView&, int64_t) { return 2; }

std::shared_ptr<UXTableViewCell> ZEBHealthGoalTableViewController::tableViewCellForRowAtIndexPath(UXTableView&,
                                                                                                  UXIndexPath path) {
    // Row 0 is the segments and the other row the goal; tableViewHeightForRowAtIndexPath relies on
    // the same order.
    if (path.row == 0) return _segmentedControlCell();
    return _moveGoalCell();
}

std::optional<double> ZEBHealthGoalTableViewController::tableViewHeightForRowAtIndexPath(UXTableView&, UXIndexPath path) {
    return path.row == 0 ? kSegmentRowHeight : _moveGoalCellHeight();
}

std::shared_ptr<UXView> ZEBHealthGoalTableViewController::tableViewViewForHeaderInSection(UXTableView&, int64_t) {
    return headerView_;
}

// Measures the header and also sets its frame, so _moveGoalCellHeight, which calls this, does both
// too. The height is 0 until viewDidLoad has made the header.
std::optional<double> ZEBHealthGoalTableViewController::tableViewHeightForHeaderInSectionOfTable(UXTableView&, int64_t) {
    if (!headerView_) return 0.0;
    const GRSize size = headerView_->sizeThatFits({screenWidth(), 0});
    headerView_->setFrame({0, 0, size.width, size.height});
    return size.height;
}

// ---- page

std::shared_ptr<ZEBHealthGoalViewController> ZEBHealthGoalViewController::init() {
    auto page = std::shared_ptr<ZEBHealthGoalViewController>(new ZEBHealthGoalViewController());
    page->_initSetupPage();
    return page;
}

const std::shared_ptr<XJHealthStore>& ZEBHealthGoalViewController::healthStore() {
    if (!healthStore_) healthStore_ = XJHealthStore::init();
    return healthStore_;
}

// Creates the health store on the way if need be, so the formatter's unit manager and the rest of
// the page share one store.
const std::shared_ptr<KVUIFormattingManager>& ZEBHealthGoalViewController::_formattingManager() {
    if (!formattingManager_)
        formattingManager_ = KVUIFormattingManager::initWithUnitManager(KVUIUnitManager::initWithHealthStore(healthStore()));
    return formattingManager_;
}

// Reads the characteristics, turns them into a basal metabolic rate and that into the levels. This
// happens on the first call only; later calls return the same controller with the goal the user
// has reached so far.
std::shared_ptr<UXViewController> ZEBHealthGoalViewController::viewController() {
    if (tableViewController_) return tableViewController_;
    auto settings = FIActivitySettingsController::initWithHealthStore(healthStore());
    settings->populateExistingCharacteristics();
    const double rate = KVUIBasalMetabolicRate(settings->biologicalSex(), settings->weight(), settings->leanBodyMass(),
                                               settings->height(), settings->dateOfBirth(), settings->wheelchairUse());
    auto levels = KVUIActivityLevelsForBMR(_formattingManager(), rate);
    tableViewController_ = ZEBHealthGoalTableViewController::initWithFormattingManager(_formattingManager());
    // Comes before the controller is handed out, since its viewDidLoad looks for the parent when
    // it wires the continue button.
    tableViewController_->setParentController(std::static_pointer_cast<ZEBHealthGoalViewController>(shared_from_this()));
    tableViewController_->setActivityLevels(std::move(levels));
    return tableViewController_;
}

// Saves first and then finishes the page, whatever the outcome of the save. If the table was never
// built there is no goal to save and the page just finishes.
void ZEBHealthGoalViewController::tappedContinue(UXControl&) {
    if (tableViewController_) _storeMoveGoal(tableViewController_->currentMoveGoal());
    ZEBPathmateFinish(*this, shared_from_this());
}

// Turns the asynchronous save into a blocking one: the completion signals the semaphore and the
// caller waits for it, five seconds at most. The completion therefore has to arrive on another
// thread, as this one is held up meanwhile.
void ZEBHealthGoalViewController::_storeMoveGoal(const XJQuantityRef& goal) {
    // Shared with the completion, which may come after the wait gave up.
    auto saved = KQSemaphore::create(0);
    // The completion captures the semaphore by value and nothing of the page, so it can still run
    // after this method has returned.
    KVUIWeeklyGoalModel::initWithHealthStore(healthStore())
        ->saveNewWeeklyGoalForDateCompletion(goal, KQDate::now(), [saved](bool success, KQErrorRef error) {
            if (!success)
                KQLogError(zeb_health_log(), "Saving weekly goal failed with error %@",
                           error ? error->description() : std::string("(none)"));
            // Signalled on failure as well, or a failed save would hold the user for the full five
            // seconds.
            saved->signal();
        });
    if (!saved->wait(kSaveTimeout)) KQLogFault(zeb_health_log(), "Saving weekly goal timed out");
    // Set after a good save, a failed one and a timeout alike.
    KVUISetNeedsActivityRingExplanation(true);
}
