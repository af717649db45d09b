/*
 * Shows the activity characteristics as an editable table and stores them before the move goal
 * page follows. A care settings data source supplies the rows and holds the edits, while the table
 * controller styles the cells, tracks which one is being edited and shows Done and Cancel
 * meanwhile. Continue commits the edited settings and then calls the parent page, which names the
 * next page. After a kept edit, the user may also be asked about sharing wheelchair data.
 */
#include "companion/optins/ZEBHealthStatsViewController.h"

#include "companion/optins/ZEBOptinLog.h"
#include "companion/optins/ZEBOptinViewController.h"
#include "companion/settings/ZEBAboutTextViewController.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/device/KQDeviceManagement.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/setupsupport/QDRZizazi.h"
#include "platform/settingskit/XKTColors.h"
#include "platform/settingskit/XKTPillButton.h"
#include "platform/settingskit/XKTScreenValues.h"
#include "platform/settingskit/XKTSetupOptinViewController.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(ZEBHealthStatsTableViewController)
KQ_REGISTER_CLASS(ZEBHealthStatsViewController)

namespace {

constexpr const char kTable[] = "HealthLocalizable";

// Registers the page during static initialisation. The next page is named here for automation and
// again in the page's tappedContinue, so a rename has to reach both places and the goal page's own
// registration.
const bool registeredHealthStats = ZEBRegisterOptinPage<ZEBHealthStatsViewController>(
    "ZEBHealthStatsViewController",
    {ZEBOptinAutomationShape::Buttons, "", "", {{"ContinueButton", "ZEBHealthGoalViewController", QDRZizaziDefaultView}}},
    "Rivora view controller", nullptr);

std::string healthText(const std::string& key) { return ZEBOptinString(key, kTable); }
// Falls back to the bare key when the framework's bundle can't be found, so a button still has
// some title.
std::string fitnessText(const std::string& key) {
    auto bundle = KVUIBundle();
    return bundle ? bundle->localizedStringForKey(key, {}, "Localizable") : key;
}

double screenWidth() { return UXScreen::mainScreen()->bounds().size.width; }

// Title and header are keys, looked up here. A caller that needs to act once the text is closed
// passes onDismiss; otherwise the plain presentation is used.
void presentAbout(const std::shared_ptr<UXViewController>& over, const std::string& title, const std::string& header,
                  std::function<void()> onDismiss = nullptr) {
    auto about = ZEBAboutTextViewController::init();
    about->setTitleString(healthText(title));
    about->setHeaderString(healthText(header));
    if (onDismiss)
        about->presentWithControllerOnDismiss(over, std::move(onDismiss));
    else
        about->presentWithController(over);
}

}  // namespace

std::shared_ptr<ZEBHealthStatsTableViewController> ZEBHealthStatsTableViewController::initWithStyle(UXTableViewStyle) {
    auto controller = std::shared_ptr<ZEBHealthStatsTableViewController>(new ZEBHealthStatsTableViewController());
    auto settings = FIActivitySettingsController::init();
    // Loads the stored values before the data source receives the settings, so that the rows start
    // from what is already known.
    settings->populateExistingCharacteristics();
    auto watch = ZEBActiveDevice();
    // With no active watch the wheelchair row is left out, the same as for a watch without the
    // capability.
    controller->showWheelchair_ = watch && watch->supportsCapability(ZEBCapabilityWheelchair);
    controller->careSettingsDataSource_ =
        KVUICareSettingsDataSource::initWithActivitySettingsControllerShowWheelchair(settings, controller->showWheelchair_);
    return controller;
}

void ZEBHealthStatsTableViewController::loadView() {
    const double width = screenWidth();
    auto table = UXTableView::initWithFrameStyle(UXScreen::mainScreen()->bounds(), UXTableViewStyle::Grouped);
    auto self = std::static_pointer_cast<ZEBHealthStatsTableViewController>(shared_from_this());
    // The handlers below are held by buttons that this controller owns, so they capture the weak
    // pointer to avoid a cycle.
    std::weak_ptr<ZEBHealthStatsTableViewController> weak = self;
    setView(table);

    headerView_ = ZEBHealthHeaderView::initWithFrame({});
    headerView_->titleLabel()->setText(healthText("SET_UP_ACTIVITY"));
    headerView_->detailLabel()->setText(healthText("SET_UP_ACTIVITY_DETAIL"));
    // Measured and framed before the table receives it, as the header's height comes from its
    // wrapped texts.
    const GRSize headerSize = headerView_->sizeThatFits({width, 0});
    headerView_->setFrame({0, 0, headerSize.width, headerSize.height});
    table->setTableHeaderView(headerView_);

    // Without the wheelchair setting the footer stays null, and the two footer methods below then
    // answer no view and a height of 0.
    if (showWheelchair_) {
        sectionFooterView_ = UXButton::initWithFrame({});
        sectionFooterView_->_setButtonType(UXButtonType::System);
        sectionFooterView_->setTitleForState(healthText("ABOUT_WHEELCHAIR_USE_BUTTON_TITLE"), UXControlState::Normal);
        sectionFooterView_->setTitleColorForState(table->accessibilityHigherContrastTintColorForColor(XKTZizaziTintColor()),
                                                  UXControlState::Normal);
        sectionFooterView_->titleLabel()->setFont(XKTRegularFontWithSize(XKTScreenValueGetRelevantValue({15, 16, 16, 16, 16})));
        sectionFooterView_->addActionForControlEvents(
            [weak](UXControl& sender) {
                if (auto me = weak.lock()) me->tappedAboutWheelchairUse(sender);
            },
            UXControlEvents::TouchUpInside);
    }

    continueButton_ = UXButton::initWithFrame({});
    continueButton_->_setButtonType(UXButtonType::System);
    continueButton_->addActionForControlEvents(
        [weak](UXControl& sender) {
            if (auto me = weak.lock()) me->tappedContinue(sender);
        },
        UXControlEvents::TouchUpInside);
    continueButton_->setImageForState(
        XKTPillButtonImage(healthText("CONTINUE_SET_UP"), 1, 0, XKTScreenValueGetRelevantValue({288, 288, 270, 270, 270})),
        UXControlState::Normal);
    continueButton_->setTintColor(UXColor::whiteColor());
    const double buttonHeight = ZEBHealthButtonFittingHeight(*continueButton_, width - 40);
    // The footer is 26 points taller than the button, which leaves that much room above it. A
    // button 50 high sits from 26 to 76 in a footer 76 high.
    auto footer = UXView::initWithFrame({0, 0, width, buttonHeight + 26});
    continueButton_->setFrame({20, 26, width - 40, buttonHeight});
    footer->addSubview(continueButton_);
    table->setTableFooterView(footer);

    table->setDataSource(self);
    table->setDelegate(self);
    table->setAlwaysBounceVertical(false);
    table->metrics().separatorColor = XKTSeparatorColor();
    table->metrics().estimatedRowHeight = 0;
    table->setBackgroundColor(UXColor::clearColor());
    table->setTintColor(XKTZizaziTintColor());
}

int64_t ZEBHealthStatsTableViewController::tableViewNumberOfRowsInSection(UXTableView& table, int64_t section) {
    return careSettingsDataSource_->tableViewNumberOfRowsInSection(table, section);
}

// Takes the cell from the data source and puts the set-up colours on top. A null cell is passed on
// untouched.
std::shared_ptr<UXTableViewCell> ZEBHealthStatsTableViewController::tableViewCellForRowAtIndexPath(UXTableView& table,
                                                                                                   UXIndexPath path) {
    auto cell = careSettingsDataSource_->tableViewCellForRowAtIndexPath(table, path);
    if (!cell) return cell;
    cell->textLabel()->setTextColor(XKTTextColor());
    cell->setBackgroundColor(XKTForegroundColor());
    // Not each cell has an accessory, hence the test.
    if (cell->accessoryView()) cell->accessoryView()->setTintColor(XKTAccessoryColor());
    auto highlight = UXView::initWithFrame({});
    highlight->setBackgroundColor(XKTCellHightlightColor());
    cell->setSelectedBackgroundView(highlight);
    return cell;
}

std::shared_ptr<UXView> ZEBHealthStatsTableViewController::tableViewViewForFooterInSection(UXTableView&, int64_t) {
    return sectionFooterView_;
}

std::optional<double> ZEBHealthStatsTableViewController::tableViewHeightForFooterInSectionOfTable(UXTableView&, int64_t) {
    // Must follow the view returned above: with no footer button no height is reserved.
    return sectionFooterView_ ? ZEBHealthButtonFittingHeight(*sectionFooterView_, screenWidth()) : 0.0;
}

// Drives the editing. A null selectedCell_ means that no editing is going on: the first tap starts
// it, a tap on another row moves it there, and a second tap on the same row ends it with the
// changes kept.
void ZEBHealthStatsTableViewController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    table.deselectRowAtIndexPathAnimated(path, true);
    // Asks the data source directly, as no styling is needed here. The comparison below is by
    // pointer, so it depends on the data source returning the same cell object for a row each
    // time.
    auto cell = careSettingsDataSource_->tableViewCellForRowAtIndexPath(table, path);
    if (!cell) return;
    if (cell == selectedCell_) {
        selectedCell_.reset();
        _endEditingAndDiscardChanges(false);
        return;
    }
    if (selectedCell_) {
        // The old cell gives up the input and the data source hears of it before the new cell
        // takes over. The bar buttons are already up in this case, so _startEdit isn't called
        // again.
        selectedCell_->resignFirstResponder();
        careSettingsDataSource_->cellDidResignFirstResponder(selectedCell_);
    } else {
        _startEdit();
    }
    cell->becomeFirstResponder();
    careSettingsDataSource_->cellDidBecomeFirstResponder(cell);
    selectedCell_ = cell;
}

// Opens one editing session, which may span several rows, and puts Done and Cancel in the
// navigation bar for as long as it lasts.
void ZEBHealthStatsTableViewController::_startEdit() {
    std::weak_ptr<ZEBHealthStatsTableViewController> weak =
        std::static_pointer_cast<ZEBHealthStatsTableViewController>(shared_from_this());
    navigationItem()->setRightBarButtonItemAnimated(
        UXBarButtonItem::initWithTitleStyleAction(fitnessText("DONE_BUTTON"), UXBarButtonItemStyle::Done,
                                                  [weak](UXBarButtonItem&) {
                                                      if (auto me = weak.lock()) me->_done();
                                                  }),
        false);
    navigationItem()->setLeftBarButtonItemAnimated(
        UXBarButtonItem::initWithTitleStyleAction(fitnessText("CANCEL_BUTTON"), UXBarButtonItemStyle::Plain,
                                                  [weak](UXBarButtonItem&) {
                                                      if (auto me = weak.lock()) me->_cancel();
                                                  }),
        false);
    careSettingsDataSource_->startEditing();
}

void ZEBHealthStatsTableViewController::_done() { _endEditingAndDiscardChanges(false); }
void ZEBHealthStatsTableViewController::_cancel() { _endEditingAndDiscardChanges(true); }

// Common end for Done, Cancel and the second tap; the flag decides whether the data source drops
// or keeps the edits. Clearing selectedCell_ makes the next tap start a new session.
void ZEBHealthStatsTableViewController::_endEditingAndDiscardChanges(bool discard) {
    if (selectedCell_) selectedCell_->resignFirstResponder();
    selectedCell_.reset();
    navigationItem()->setRightBarButtonItemAnimated(nullptr, false);
    navigationItem()->setLeftBarButtonItemAnimated(nullptr, false);
    careSettingsDataSource_->endEditingAndDiscardChanges(discard);
    // Checked after endEditingAndDiscardChanges, so that the settings already hold the finished
    // edit. Cancelling doesn't lead to the question.
    if (!discard && careSettingsDataSource_->editedSettingsController()->wheelchairUse() == 2)
        _requestWheelchairDiagnosticsSubmissionIfNecessary();
}

// Asks for consent only if diagnostics may be submitted at all and no answer has been recorded
// yet. Both allow and deny record one, so later edits don't bring the question back.
void ZEBHealthStatsTableViewController::_requestWheelchairDiagnosticsSubmissionIfNecessary() {
    auto profile = KQDeviceManagement::sharedConnection();
    if (!profile->isDiagnosticSubmissionAllowed() || profile->hasWheelchairDataSubmissionAllowedBeenSet()) return;
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
        healthText("FEEDBACK_WHEELCHAIR_TITLE"), healthText("FEEDBACK_WHEELCHAIR_DESCRIPTION"), UXAlertControllerStyle::Alert);
    std::weak_ptr<ZEBHealthStatsTableViewController> weak =
        std::static_pointer_cast<ZEBHealthStatsTableViewController>(shared_from_this());
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(
        healthText("FEEDBACK_WHEELCHAIR_ALLOW"), UXAlertActionStyle::Default,
        [](UXAlertAction&) { KQDeviceManagement::sharedConnection()->setWheelchairDataSubmissionAllowed(true); }));
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(
        healthText("FEEDBACK_WHEELCHAIR_MORE_INFO"), UXAlertActionStyle::Default, [weak](UXAlertAction&) {
            auto me = weak.lock();
            if (!me) return;
            // Reading more is not an answer, so closing the text runs the whole method again: the
            // conditions are checked once more and the alert returns. The callback captures the
            // weak pointer and not me, so the open text doesn't keep this controller alive.
            presentAbout(me, "FEEDBACK_WHEELCHAIR_MORE_INFO_TITLE", "FEEDBACK_WHEELCHAIR_MORE_INFO_DESCRIPTION", [weak] {
                if (auto again = weak.lock()) again->_requestWheelchairDiagnosticsSubmissionIfNecessary();
            });
        }));
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(
        healthText("FEEDBACK_WHEELCHAIR_DENY"), UXAlertActionStyle::Default,
        [](UXAlertAction&) { KQDeviceManagement::sharedConnection()->setWheelchairDataSubmissionAllowed(false); }));
    presentViewControllerAnimatedCompletion(alert, true, nullptr);
}

void ZEBHealthStatsTableViewController::tappedAboutWheelchairUse(UXControl&) {
    presentAbout(std::static_pointer_cast<UXViewController>(shared_from_this()), "ABOUT_WHEELCHAIR_USE_TITLE",
                 "ABOUT_WHEELCHAIR_USE_DESCRIPTION");
}

// Commits before moving on because the goal page reads the stored characteristics to work out its
// levels. A failed commit is logged and the set-up still goes on to the next page.
void ZEBHealthStatsTableViewController::tappedContinue(UXControl& sender) {
    KQErrorRef error;
    if (!careSettingsDataSource_->editedSettingsController()->commmitWithError(&error))
        KQLogError(zeb_health_log(), "Committing the activity settings failed with error %@",
                   error ? error->description() : std::string("(none)"));
    // Does nothing when the page is gone, as the parent is held only while it lives.
    if (auto parent = parentController()) parent->tappedContinue(sender);
}

std::shared_ptr<ZEBHealthStatsViewController> ZEBHealthStatsViewController::init() {
    auto page = std::shared_ptr<ZEBHealthStatsViewController>(new ZEBHealthStatsViewController());
    page->_initSetupPage();
    return page;
}

// Builds the table controller on the first call and sets its parent right away, since continue
// reaches the page through it. Later calls return the same controller along with any edits made.
std::shared_ptr<UXViewController> ZEBHealthStatsViewController::viewController() {
    if (!tableViewController_) {
        tableViewController_ = ZEBHealthStatsTableViewController::initWithStyle(UXTableViewStyle::Grouped);
        tableViewController_->setParentController(std::static_pointer_cast<ZEBHealthStatsViewController>(shared_from_this()));
    }
    return tableViewController_;
}

void ZEBHealthStatsViewController::tappedContinue(UXControl&) {
    // The next page is looked up by its registered name, so this code needs no include of the goal
    // page's header.
    ZEBPathmateFinish(*this, shared_from_this(), ZEBOptinPageClassNamed("ZEBHealthGoalViewController"));
}
