/*
 * Shows a form of personal health values, lets the user change them with pickers, and writes them
 * to the health store on Done. The pane's members hold the working copy:
 * _updateUserCharacteristics() fills them from the store, picker callbacks change them, and
 * _writeValues() saves them, while Cancel refills them from the store. The table's allowsSelection
 * flag is the edit state, so rows open a picker only while editing. Cells, pickers and titles are
 * matched by the Row index. Choosing wheelchair use can also raise a question about sharing data,
 * with an explanation screen that leads back to it.
 */
#include "settings-panes/CareSettings/ZOLTCareSettings.h"

#include <algorithm>
#include <cmath>

#include "platform/companionsettings/XKTNotificationAppController.h"
#include "platform/device/KQDeviceManagement.h"
#include "platform/fs/KQBundle.h"
#include "platform/intl/KQLocale.h"
#include "platform/intl/KQLocalizedDate.h"
#include "platform/intl/KQTimeZone.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/log/KQLog.h"
#include "platform/settingskit/XKTColors.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXNavigationController.h"

namespace {

constexpr char kWheelchairRowID[] = "WHEELCHAIR_USE_ID";
constexpr char kWheelchairFooterID[] = "WHEELCHAIR_USE_DESCRIPTION_FOOTER_ID";
// The metric wheel starts at 30 cm in row 0 and has 275 - 30 + 1 = 246 rows, so the default of 162
// cm sits in row 132.
constexpr int64_t kMinHeightCm = 30, kMaxHeightCm = 275, kDefaultHeightCm = 162;
// Feet run from 1 to 9 and inches from 0 to 11, which makes 9 feet 11 inches the tallest height
// the wheels can give.
constexpr int64_t kFeetRows = 9, kInchRows = 12;
// Kept in pounds and converted to the locale's unit when used: 159 pounds come to 72 kilograms
// after rounding.
constexpr double kDefaultWeightPounds = 159;
constexpr int64_t kBirthYearsShown = 150, kDefaultAgeYears = 30;
// Used by position, both for the non-group rows of the row file and for the cells, so the order
// has to match the Row values and the row file.
constexpr const char* kTitles[] = {"BIRTHDATE", "BIOLOGICAL_SEX", "HEIGHT", "WEIGHT", "WHEELCHAIR_USE"};

std::shared_ptr<KQBundle> paneBundle() { return KQBundle::bundleForClass(ZOLTCareSettingsController::kqClass()); }

// Without a bundle the result is an empty string, not the key.
std::string localized(const std::string& key) {
    auto bundle = paneBundle();
    return bundle ? bundle->localizedStringForKey(key, {}, "Localizable") : std::string();
}

KQ_LOG_HANDLE(healthLog, "com.orvane.Rivora", "default")

UXColorRef grey() { return UXColor::colorWithWhiteAlpha(0.56, 1); }
UXColorRef pickerBackground() { return UXColor::colorWithRedGreenBlueAlpha(28 / 255.0, 28 / 255.0, 28 / 255.0, 1); }

// The numbers are the store's values and also the picker's rows, 0 to 3, so no mapping is needed
// between them. Other values read as not set.
std::string sexText(int64_t sex) {
    switch (sex) {
        case 1: return localized("FEMALE");
        case 2: return localized("MALE");
        case 3: return localized("OTHER");
        default: return localized("BIOLOGICAL_SEX_NOT_SET");
    }
}

// As with sexText(), the store's values 0 to 2 double as picker rows. Any other value gives an
// empty text.
std::string wheelchairText(int64_t use) {
    switch (use) {
        case 0: return localized("WHEELCHAIR_NOT_SET");
        case 1: return localized("WHEELCHAIR_NO");
        case 2: return localized("WHEELCHAIR_YES");
        default: return {};
    }
}

// The date formatter of the medium style without time, as the form shows birth dates.
std::string mediumDate(const KQDate& date) {
    return KQLocalizedStringFromDate(date, KQDateFormatterStyle::Medium, KQDateFormatterStyle::None);
}

// A write can fail without an error object; the line is then logged with an empty description, and
// the operation name still tells which write it was.
void logWriteFailure(const char* operation, const KQErrorRef& error) {
    KQLogError(healthLog(), "%@ error: %@", std::string(operation), error ? error->description() : std::string());
}

}  // namespace

// The row cell.

KQ_REGISTER_CLASS(ZOLTCareSettingsTableViewCell)

std::shared_ptr<ZOLTCareSettingsTableViewCell> ZOLTCareSettingsTableViewCell::init() {
    auto cell = std::shared_ptr<ZOLTCareSettingsTableViewCell>(new ZOLTCareSettingsTableViewCell());
    cell->_initWithStyleReuseIdentifier(UXTableViewCellStyle::Value1, "");
    cell->detailColor_ = grey();
    // A dark form wherever it is shown: the host's palette may give none.
    cell->setBackgroundColor(XKTForegroundColor());
    cell->textLabel()->setTextColor(UXColor::whiteColor());
    cell->detailTextLabel()->setTextColor(cell->detailColor_);
    // A form row opens its picker; it never shows a tap highlight.
    cell->setSelectionStyle(UXTableViewCellSelectionStyle::None);
    return cell;
}

bool ZOLTCareSettingsTableViewCell::becomeFirstResponder() {
    UXTableViewCell::becomeFirstResponder();
    // Outside a window (not shown yet) the picker is still the one being edited.
    editing_ = true;
    detailColor_ = XKTZizaziTintColor();
    detailTextLabel()->setTextColor(detailColor_);
    return true;
}

// Undoes becomeFirstResponder(): clears the flag and turns the value grey again. The pane calls it
// through _endEditing() on cells that are being edited.
bool ZOLTCareSettingsTableViewCell::resignFirstResponder() {
    UXTableViewCell::resignFirstResponder();
    editing_ = false;
    detailColor_ = grey();
    detailTextLabel()->setTextColor(detailColor_);
    return true;
}

// The explanation screen.

KQ_REGISTER_CLASS(ZOLTTextViewController)

std::shared_ptr<ZOLTTextViewController> ZOLTTextViewController::init() {
    auto page = std::shared_ptr<ZOLTTextViewController>(new ZOLTTextViewController());
    page->text_ = localized("FEEDBACK_WHEELCHAIR_MORE_INFO_DESCRIPTION");
    page->navigationItem()->setTitle(localized("FEEDBACK_WHEELCHAIR_MORE_INFO_TITLE"));
    // The page owns the navigation item and so the button; a strong capture in the button's action
    // would keep the page alive through itself.
    std::weak_ptr<ZOLTTextViewController> weak = page;
    page->navigationItem()->setRightBarButtonItemAnimated(
        UXBarButtonItem::initWithTitleStyleAction(localized("FEEDBACK_WHEELCHAIR_MORE_INFO_DONE"), UXBarButtonItemStyle::Done,
                                                  [weak](UXBarButtonItem&) {
                                                      if (auto self = weak.lock()) self->_done();
                                                  }),
        false);
    return page;
}

void ZOLTTextViewController::setOnDismiss(std::function<void()> block) {
    std::lock_guard lock(mutex_);
    onDismiss_ = std::move(block);
}

// Returns a copy, so the caller runs the block after the mutex is released. A block that sets a
// new one therefore cannot deadlock.
std::function<void()> ZOLTTextViewController::onDismiss() const {
    std::lock_guard lock(mutex_);
    return onDismiss_;
}

void ZOLTTextViewController::loadView() {
    // A read-only body text on white.
    auto label = UXLabel::initWithFrame(GRRect(0, 0, 320, 480));
    label->setText(text_);
    label->setFont(UXFont::preferredFontForTextStyle(UXFontTextStyleBody));
    label->setNumberOfLines(0);
    label->setBackgroundColor(UXColor::whiteColor());
    setView(label);
}

void ZOLTTextViewController::_done() {
    auto navigation = navigationController();
    // Inside a navigation controller that controller is what was presented, so it is the one to
    // dismiss; a page shown by itself dismisses itself.
    auto presented = navigation ? std::static_pointer_cast<UXViewController>(navigation)
                                : std::static_pointer_cast<UXViewController>(shared_from_this());
    // Copied before the dismissal starts, so the completion does not need the page to be alive any
    // more.
    auto then = onDismiss();
    presented->dismissViewControllerAnimatedCompletion(true, [then] {
        if (then) then();
    });
}

// The pane.

KQ_REGISTER_CLASS(ZOLTCareSettingsController)

std::shared_ptr<ZOLTCareSettingsController> ZOLTCareSettingsController::init() {
    auto pane = std::shared_ptr<ZOLTCareSettingsController>(new ZOLTCareSettingsController());
    pane->_initListController();
    pane->healthStore_ = XJHealthStore::init();
    auto device = VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice();
    // Read once, when the pane is made. No paired device counts as no support, and a later change
    // of device needs a new pane.
    pane->deviceSupportsWheelchair_ = device && device->supportsCapability(ZOLTWheelchairCapability);
    return pane;
}

ZOLTCareSettingsController::~ZOLTCareSettingsController() {
    // Both members stay null if the view never loaded, hence the tests.
    if (foregroundObserver_) KQNotificationCenter::defaultCenter().removeObserver(foregroundObserver_);
    if (datePicker_) datePicker_->removeAllActions();
}

// Made on first use and kept. viewDidLoad() also takes the locale from it, so the height wheel's
// units and its titles follow the same formatter.
const std::shared_ptr<KQLengthFormatter>& ZOLTCareSettingsController::lengthFormatter() {
    if (!lengthFormatter_) {
        lengthFormatter_ = KQLengthFormatter::init();
        lengthFormatter_->setForPersonHeightUse(true);
    }
    return lengthFormatter_;
}

const std::shared_ptr<KQMassFormatter>& ZOLTCareSettingsController::massFormatter() {
    if (!massFormatter_) {
        massFormatter_ = KQMassFormatter::init();
        massFormatter_->setForPersonMassUse(true);
    }
    return massFormatter_;
}

// Builds the rows once and caches them. A device without wheelchair support loses both the
// wheelchair row and its footer, so no empty group is left behind.
std::vector<XTSpecifierRef> ZOLTCareSettingsController::specifiers() {
    if (hasSpecifiers()) return mutableSpecifiers();
    auto rows = loadSpecifiersFromPlistNameTarget("CareSettings", std::static_pointer_cast<KQObject>(shared_from_this()));
    // Advances only on non-group rows, so groups between them do not shift the titles. The naming
    // goes by position and so runs before any row is removed.
    size_t title = 0;
    for (const auto& row : rows)
        if (!row->isGroup() && title < std::size(kTitles)) row->setName(localized(kTitles[title++]));
    // The iterator is used only in the branch that removes nothing, so erase_if cannot leave it
    // dangling.
    auto footer = std::find_if(rows.begin(), rows.end(), [](const XTSpecifierRef& r) { return r->identifier() == kWheelchairFooterID; });
    if (deviceSupportsWheelchair_) {
        if (footer != rows.end()) (*footer)->setPropertyForKey(KQValue(localized("WHEELCHAIR_USE_DESCRIPTION_FOOTER")), XTFooterTextGroupKey);
    } else {
        std::erase_if(rows, [](const XTSpecifierRef& r) {
            return r->identifier() == kWheelchairRowID || r->identifier() == kWheelchairFooterID;
        });
    }
    mutableSpecifiers() = rows;
    return rows;
}

// The birth date has no UXPickerView and gives null; viewDidLoad() hands that cell the date picker
// instead.
std::shared_ptr<UXPickerView> ZOLTCareSettingsController::picker(Row row) const {
    switch (row) {
        case BiologicalSex: return sexPicker_;
        case Height: return heightPicker_;
        case Weight: return weightPicker_;
        case WheelchairUse: return wheelchairPicker_;
        default: return nullptr;
    }
}

// The pickers are made before the cells, because each cell takes its picker as input view. The
// units and weight bounds worked out after that are needed before values from the store can be
// shown.
void ZOLTCareSettingsController::viewDidLoad() {
    XTListController::viewDidLoad();
    table()->setBackgroundColor(XKTBackgroundColor());
    table()->metrics().separatorColor = XKTSeparatorColor();
    table()->setEditingAnimated(false, false);
    // Selection off means viewing. isEditingForm() and _toggleEdit() read this flag, and there is
    // no second one to keep in step.
    table()->setAllowsSelection(false);
    _setViewingButtons();

    std::weak_ptr<ZOLTCareSettingsController> weak = std::static_pointer_cast<ZOLTCareSettingsController>(shared_from_this());
    auto zone = KQTimeZone::systemTimeZone();
    KQDate now = KQDate::now();
    datePicker_ = UXDatePicker::init();
    datePicker_->setDatePickerMode(UXDatePickerMode::Date);
    datePicker_->setTimeZone(zone);
    // Limits the date to the span from 1 January, 150 years back, up to now. With a current year
    // of 2030 the first date is 1 January 1880.
    datePicker_->setMaximumDate(now);
    XJDateComponents today = XJDateOfBirthComponentsFromDate(now, zone);
    datePicker_->setMinimumDate(XJDateFromDateComponents({today.year - kBirthYearsShown, 1, 1}, zone));
    datePicker_->setBackgroundColor(pickerBackground());
    datePicker_->addActionForControlEvents(
        [weak](UXControl& sender) {
            auto self = weak.lock();
            auto picker = dynamic_cast<UXDatePicker*>(&sender);
            if (self && picker) self->birthdateChanged(*picker);
        },
        UXControlEvents::ValueChanged);
    auto source = std::static_pointer_cast<ZOLTCareSettingsController>(shared_from_this());
    // The four wheels share the pane as data source and delegate. The callbacks tell them apart by
    // address through _rowOfPicker(), so a new wheel has to be added there as well.
    auto makePicker = [&] {
        auto picker = UXPickerView::init();
        picker->setDataSource(std::static_pointer_cast<UXPickerViewDataSource>(source));
        picker->setDelegate(std::static_pointer_cast<UXPickerViewDelegate>(source));
        picker->setShowsSelectionIndicator(true);
        picker->setBackgroundColor(pickerBackground());
        return picker;
    };
    sexPicker_ = makePicker();
    heightPicker_ = makePicker();
    weightPicker_ = makePicker();
    wheelchairPicker_ = makePicker();
    // Cells are fixed, one for each Row value, and are made even for a row the device does not
    // show. The row count decides what appears.
    for (int64_t row = 0; row < RowCount; ++row) {
        auto cell = ZOLTCareSettingsTableViewCell::init();
        cell->setText(localized(kTitles[row]));
        cell->setInputView(row == BirthDate ? std::static_pointer_cast<UXView>(datePicker_)
                                            : std::static_pointer_cast<UXView>(picker(Row(row))));
        cells_[size_t(row)] = cell;
    }

    auto locale = lengthFormatter()->locale();
    // No locale counts as metric.
    isMetricLocale_ = !locale || locale->usesMetricSystem();
    minWeightQuantity_ = XJQuantity::quantityWithUnitDoubleValue(XJUnit::poundUnit(), 1);
    maxWeightQuantity_ = XJQuantity::quantityWithUnitDoubleValue(XJUnit::poundUnit(), 1000);
    // Asks the formatter which unit it picks for a person's weight. The 2 kilograms are only a
    // probe and the returned text is dropped; kilograms remain if the call leaves the variable
    // alone.
    KQMassFormatterUnit used = KQMassFormatterUnit::Kilogram;
    massFormatter()->unitStringFromKilogramsUsedUnit(2, &used);
    localeWeightUnit_ = XJUnit::unitFromMassFormatterUnit(used);
    // The wheel moves in whole locale units, so its bounds are rounded too. In pounds they are 1
    // and 1000; in kilograms the upper one is 453.59, rounded to 454.
    minWeightInLocaleUnit_ = std::llround(minWeightQuantity_->doubleValueForUnit(*localeWeightUnit_));
    maxWeightInLocaleUnit_ = std::llround(maxWeightQuantity_->doubleValueForUnit(*localeWeightUnit_));

    // Values can change in the store while the app is in the background, so coming back reads them
    // again. The weak capture keeps the observer from holding the pane.
    foregroundObserver_ = KQNotificationCenter::defaultCenter().addObserverForName(
        UXApplicationWillEnterForegroundNotification, nullptr, KQQueue::main(), [weak](const KQNotification&) {
            if (auto self = weak.lock()) self->applicationWillEnterForeground();
        });
}

void ZOLTCareSettingsController::viewWillAppear(bool animated) {
    XTListController::viewWillAppear(animated);
    // Placeholder text until the refresh below fills in the values. The null test covers cells
    // that are not made yet.
    for (const auto& cell : cells_)
        if (cell) cell->setDetailText(localized("LOADING"));
    _updateUserCharacteristics();
}

// Closes an open picker when the pane goes away. Nothing is written here; saving happens only
// through Done.
void ZOLTCareSettingsController::viewWillDisappear(bool animated) {
    XTListController::viewWillDisappear(animated);
    _endEditing();
    selectedCell_.reset();
}

void ZOLTCareSettingsController::applicationWillEnterForeground() { _updateUserCharacteristics(); }

bool ZOLTCareSettingsController::isEditingForm() const {
    // The const_cast is there because this method is const and table() is not; nothing is
    // modified.
    return const_cast<ZOLTCareSettingsController*>(this)->table()->allowsSelection();
}

// Installs Edit and removes Cancel. It runs at load and again after Done and Cancel, so each way
// out of editing ends with the same buttons.
void ZOLTCareSettingsController::_setViewingButtons() {
    std::weak_ptr<ZOLTCareSettingsController> weak = std::static_pointer_cast<ZOLTCareSettingsController>(shared_from_this());
    navigationItem()->setRightBarButtonItemAnimated(
        UXBarButtonItem::initWithTitleStyleAction(localized("EDIT_BUTTON"), UXBarButtonItemStyle::Plain,
                                                  [weak](UXBarButtonItem&) {
                                                      if (auto self = weak.lock()) self->_toggleEdit();
                                                  }),
        false);
    navigationItem()->setLeftBarButtonItemAnimated(nullptr, false);
}

void ZOLTCareSettingsController::_endEditing() {
    for (const auto& cell : cells_)
        if (cell && cell->isEditingValue()) cell->resignFirstResponder();
}

// Reading the store.

void ZOLTCareSettingsController::_updateUserCharacteristics() {
    // The pickers and cells are made together in viewDidLoad(); before that there is nothing to
    // fill.
    if (!cells_[0]) return;
    KQErrorRef error;
    auto weight = healthStore_->_bodyMassCharacteristicQuantityWithError(&error);
    if (error) KQLogError(healthLog(), "Failed to get body mass characteristic: %@", error->description());
    // The value decides, not the error: a quantity is used even when an error was logged beside
    // it.
    if (weight) {
        weight_ = weight;
        _showWeight(*weight);
    } else {
        // A pick the store never took is dropped with its text, or the next Done would write it unseen.
        weight_.reset();
        cell(Weight)->setDetailText(localized("WEIGHT_NOT_SET"));
    }

    error = nullptr;
    auto height = healthStore_->_heightCharacteristicQuantityWithError(&error);
    if (error) KQLogError(healthLog(), "Failed to get height characteristic: %@", error->description());
    if (height) {
        height_ = height;
        _showHeight();
        _selectHeightRowsFor(*height);
    } else {
        height_.reset();
        cell(Height)->setDetailText(localized("HEIGHT_NOT_SET"));
    }

    error = nullptr;
    auto sex = healthStore_->biologicalSexWithError(&error);
    if (!sex && error) KQLogError(healthLog(), "[ZOLT] Failed to get biological sex: %@", error->description());
    // 0 is the not set value, and also row 0 of the wheel, so a missing object needs no case of
    // its own.
    biologicalSex_ = sex ? sex->biologicalSex() : 0;
    cell(BiologicalSex)->setDetailText(sexText(biologicalSex_));
    sexPicker_->selectRowInComponentAnimated(biologicalSex_, 0, false);

    error = nullptr;
    // Assigned directly, so a missing value clears an earlier one and _writeValues() then leaves
    // the birth date alone.
    dateOfBirth_ = healthStore_->dateOfBirthComponentsWithError(&error);
    if (!dateOfBirth_ && error) KQLogError(healthLog(), "[ZOLT] Failed to get date of birth: %@", error->description());
    if (dateOfBirth_) {
        _showDateOfBirth();
        // Components become a date in the picker's own time zone. Another zone could move the
        // birthday to the day before or after.
        datePicker_->setDateAnimated(XJDateFromDateComponents(*dateOfBirth_, datePicker_->timeZone()), false);
    } else {
        cell(BirthDate)->setDetailText(localized("BIRTHDATE_NOT_SET"));
    }

    error = nullptr;
    auto wheelchair = healthStore_->wheelchairUseWithError(&error);
    if (!wheelchair && error) KQLogError(healthLog(), "[ZOLT] Failed to get Wheelchair Condition: %@", error->description());
    wheelchairUse_ = wheelchair ? wheelchair->wheelchairUse() : 0;
    cell(WheelchairUse)->setDetailText(wheelchairText(wheelchairUse_));
    wheelchairPicker_->selectRowInComponentAnimated(wheelchairUse_, 0, false);
}

// Needs height_ to be set, as it is dereferenced without a test. The value is passed in
// centimeters for metric and other locales alike; the shared formatter makes the text.
void ZOLTCareSettingsController::_showHeight() {
    double cm = height_->doubleValueForUnit(*XJUnit::meterUnitWithMetricPrefixCenti());
    cell(Height)->setDetailText(XJPersonHeightFormatter::sharedFormatter()->localizedStringFromHeightInCentimeters(cm));
}

// Turns only the wheels and leaves the text and height_ alone, so it can also show a default that
// has not been chosen. In a metric locale 180 cm selects row 180 - 30 = 150, and heights beyond
// the range stop at its ends.
void ZOLTCareSettingsController::_selectHeightRowsFor(const XJQuantity& height) {
    if (isMetricLocale_) {
        int64_t cm = std::clamp<int64_t>(std::llround(height.doubleValueForUnit(*XJUnit::meterUnitWithMetricPrefixCenti())),
                                         kMinHeightCm, kMaxHeightCm);
        heightPicker_->selectRowInComponentAnimated(cm - kMinHeightCm, 0, false);
        return;
    }
    // Rounds to whole inches before splitting, so 71.6 inches become 72, which is 6 feet 0, and
    // never 5 feet 12. 64 inches give 5 feet 4, that is row 4 in both wheels, since the feet wheel
    // starts at 1.
    int64_t inches = std::llround(height.doubleValueForUnit(*XJUnit::inchUnit()));
    int64_t feet = inches / 12;
    heightPicker_->selectRowInComponentAnimated(std::clamp<int64_t>(feet, 1, kFeetRows) - 1, 0, false);
    heightPicker_->selectRowInComponentAnimated(std::min<int64_t>(inches - 12 * feet, kInchRows - 1), 1, false);
}

void ZOLTCareSettingsController::_showWeight(const XJQuantity& weight) {
    int64_t whole = std::llround(weight.doubleValueForUnit(*localeWeightUnit_));
    if (whole == 0) return;
    cell(Weight)->setDetailText(
        massFormatter()->stringFromValueUnit(double(whole), XJUnit::massFormatterUnitFromUnit(*localeWeightUnit_)));
    // Only the wheel is limited to its range; the text above shows the weight as it is.
    weightPicker_->selectRowInComponentAnimated(
        std::clamp(whole, minWeightInLocaleUnit_, maxWeightInLocaleUnit_) - minWeightInLocaleUnit_, 0, false);
}

void ZOLTCareSettingsController::_showDateOfBirth() {
    cell(BirthDate)->setDetailText(mediumDate(XJDateFromDateComponents(*dateOfBirth_, datePicker_->timeZone())));
}

// The table.

int64_t ZOLTCareSettingsController::tableViewNumberOfRowsInSection(UXTableView& table, int64_t section) {
    // The base's count follows the remaining specifiers, so removing the wheelchair specifier also
    // hides the fifth cell.
    return XTListController::tableViewNumberOfRowsInSection(table, section);
}

// Returns the pane's own cells instead of reused ones, since they carry the input views and the
// edit state. A path outside the form gets a plain empty cell.
std::shared_ptr<UXTableViewCell> ZOLTCareSettingsController::tableViewCellForRowAtIndexPath(UXTableView&, UXIndexPath path) {
    if (path.section == 0 && path.row >= 0 && path.row < RowCount && cells_[size_t(path.row)]) return cells_[size_t(path.row)];
    return UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "DEFAULT_REUSE_ID");
}

// Opens the tapped row's picker and closes the one that was open. Tapping the open row again just
// closes it.
void ZOLTCareSettingsController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    table.deselectRowAtIndexPathAnimated(path, true);
    if (path.section != 0 || path.row < 0 || path.row >= RowCount) return;
    // Taken before the reset, as it is what tells a second tap on the same row from a tap on
    // another.
    auto previous = selectedCell_.lock();
    _endEditing();
    selectedCell_.reset();
    auto tapped = cells_[size_t(path.row)];
    if (!tapped || tapped == previous) return;
    selectedCell_ = tapped;
    // Runs before the cell becomes first responder, so the wheel already stands at its starting
    // place when it appears.
    _applyDefaultsForRow(Row(path.row));
    tapped->becomeFirstResponder();
}

// Gives an unset value a sensible starting place on its wheel. It does not assign height_, weight_
// or dateOfBirth_, so a row that was only opened is not written as if it had been chosen.
void ZOLTCareSettingsController::_applyDefaultsForRow(Row row) {
    if (row == Height && !height_)
        _selectHeightRowsFor(*XJQuantity::quantityWithUnitDoubleValue(XJUnit::meterUnitWithMetricPrefixCenti(), kDefaultHeightCm));
    if (row == Weight && !weight_) {
        auto pounds = XJQuantity::quantityWithUnitDoubleValue(XJUnit::poundUnit(), kDefaultWeightPounds);
        // In pounds, with a lower bound of 1, the default of 159 lands in row 158.
        weightPicker_->selectRowInComponentAnimated(
            std::llround(pounds->doubleValueForUnit(*localeWeightUnit_)) - minWeightInLocaleUnit_, 0, false);
    }
    if (row == BirthDate && !dateOfBirth_) {
        auto zone = datePicker_->timeZone();
        XJDateComponents today = XJDateOfBirthComponentsFromDate(KQDate::now(), zone);
        today.year -= kDefaultAgeYears;
        if (today.month == 2 && today.day == 29) today.day = 28;  // no such day thirty years back
        datePicker_->setDateAnimated(XJDateFromDateComponents(today, zone), false);
    }
}

// The pickers.

int64_t ZOLTCareSettingsController::_rowOfPicker(const UXPickerView& picker) const {
    if (&picker == sexPicker_.get()) return BiologicalSex;
    if (&picker == heightPicker_.get()) return Height;
    if (&picker == weightPicker_.get()) return Weight;
    if (&picker == wheelchairPicker_.get()) return WheelchairUse;
    return -1;
}

int64_t ZOLTCareSettingsController::numberOfComponentsInPickerView(UXPickerView& picker) {
    // Feet and inches need two wheels; everything else has one.
    return _rowOfPicker(picker) == Height && !isMetricLocale_ ? 2 : 1;
}

int64_t ZOLTCareSettingsController::pickerViewNumberOfRowsInComponent(UXPickerView& picker, int64_t component) {
    switch (_rowOfPicker(picker)) {
        // Has to match the values that sexText() knows, 0 to 3; the same holds for the 3 below and
        // wheelchairText().
        case BiologicalSex: return 4;
        case Height:
            if (isMetricLocale_) return kMaxHeightCm - kMinHeightCm + 1;
            return component == 0 ? kFeetRows : kInchRows;
        case Weight: return maxWeightInLocaleUnit_ - minWeightInLocaleUnit_ + 1;
        case WheelchairUse: return 3;
        default: return 0;
    }
}

// Must stay the inverse of the arithmetic in pickerViewDidSelectRowInComponent(): the title of a
// row has to name the value that picking it stores. Row 0 reads 30 cm on the metric wheel, 1 foot
// on the feet wheel and 0 inches on the inch wheel.
UXAttributedStringRef ZOLTCareSettingsController::pickerViewAttributedTitleForRowForComponent(UXPickerView& picker,
                                                                                            int64_t row, int64_t component) {
    std::string title;
    switch (_rowOfPicker(picker)) {
        case BiologicalSex: title = sexText(row); break;
        case Height:
            if (isMetricLocale_) title = lengthFormatter()->stringFromCentimeters(double(row + kMinHeightCm));
            else title = component == 0 ? KQLocalizedIntegerString(row + 1, nullptr) + "\u2032"
                                        : KQLocalizedIntegerString(row, nullptr) + "\u2033";
            break;
        case Weight:
            title = massFormatter()->stringFromValueUnit(double(minWeightInLocaleUnit_ + row),
                                                         XJUnit::massFormatterUnitFromUnit(*localeWeightUnit_));
            break;
        case WheelchairUse: title = wheelchairText(row); break;
        default: return nullptr;
    }
    UXTextAttributes attributes;
    attributes.foregroundColor = grey();
    return UXAttributedString::initWithString(title, attributes);
}

// Puts a pick into the working copy and the row's text. The store is not touched until Done.
void ZOLTCareSettingsController::pickerViewDidSelectRowInComponent(UXPickerView& picker, int64_t row, int64_t) {
    switch (_rowOfPicker(picker)) {
        case BiologicalSex:
            biologicalSex_ = row;
            cell(BiologicalSex)->setDetailText(sexText(row));
            break;
        case Height: {
            if (isMetricLocale_) {
                height_ = XJQuantity::quantityWithUnitDoubleValue(XJUnit::meterUnitWithMetricPrefixCenti(),
                                                                 double(heightPicker_->selectedRowInComponent(0) + kMinHeightCm));
            } else {
                // The callback reports one wheel, but the height needs both, so the rows are read
                // from the picker. Rows 4 and 4 give (4 + 1) * 12 + 4 = 64 inches.
                int64_t inches = (heightPicker_->selectedRowInComponent(0) + 1) * 12 + heightPicker_->selectedRowInComponent(1);
                height_ = XJQuantity::quantityWithUnitDoubleValue(XJUnit::inchUnit(), double(inches));
            }
            _showHeight();
            break;
        }
        case Weight:
            // Stored in the locale's unit; the quantity carries that unit with it, so later
            // readers can convert.
            weight_ = XJQuantity::quantityWithUnitDoubleValue(localeWeightUnit_, double(minWeightInLocaleUnit_ + row));
            _showWeight(*weight_);
            break;
        case WheelchairUse:
            // Landing on the current value must not mark a change, as the flag leads to a write
            // and possibly to the data question.
            if (row == wheelchairUse_) break;
            wheelchairUseChanged_ = true;
            wheelchairUse_ = row;
            cell(WheelchairUse)->setDetailText(wheelchairText(row));
            break;
        default: break;
    }
}

void ZOLTCareSettingsController::birthdateChanged(UXDatePicker& picker) {
    // Uses the picker's time zone, the same one that _showDateOfBirth() uses to turn the
    // components back into a date.
    dateOfBirth_ = XJDateOfBirthComponentsFromDate(picker.date(), picker.timeZone());
    _showDateOfBirth();
}

// Edit, done and cancel.

void ZOLTCareSettingsController::_toggleEdit() {
    bool editing = !table()->allowsSelection();
    table()->setAllowsSelection(editing);
    if (editing) {
        std::weak_ptr<ZOLTCareSettingsController> weak = std::static_pointer_cast<ZOLTCareSettingsController>(shared_from_this());
        navigationItem()->setRightBarButtonItemAnimated(
            UXBarButtonItem::initWithTitleStyleAction(localized("DONE_BUTTON"), UXBarButtonItemStyle::Done,
                                                      [weak](UXBarButtonItem&) {
                                                          if (auto self = weak.lock()) self->_toggleEdit();
                                                      }),
            false);
        navigationItem()->setLeftBarButtonItemAnimated(
            UXBarButtonItem::initWithTitleStyleAction(localized("CANCEL_BUTTON"), UXBarButtonItemStyle::Plain,
                                                      [weak](UXBarButtonItem&) {
                                                          if (auto self = weak.lock()) self->_cancel();
                                                      }),
            false);
        return;
    }
    _endEditing();
    selectedCell_.reset();
    _writeValues();
    _setViewingButtons();
}

// Saves the working copy value by value. Each write has its own error and a failure is only
// logged, so one refused value does not hold back the rest. Unset birth date, height and weight
// are skipped, while the sex is written even when it is 0.
void ZOLTCareSettingsController::_writeValues() {
    KQErrorRef error;
    if (!healthStore_->_setBiologicalSexError(biologicalSex_, &error)) logWriteFailure("_setBiologicalSex:error:", error);
    if (dateOfBirth_) {
        error = nullptr;
        if (!healthStore_->_setDateOfBirthComponentsError(*dateOfBirth_, &error))
            logWriteFailure("_setDateOfBirthComponents:error:", error);
    }
    // Height and weight failures are logged like the others; the next refresh shows what the store holds.
    if (height_) {
        error = nullptr;
        if (!healthStore_->_setHeightCharacteristicQuantity(height_, &error))
            logWriteFailure("_setHeightCharacteristicQuantity:", error);
    }
    if (weight_) {
        error = nullptr;
        if (!healthStore_->_setBodyMassCharacteristicQuantity(weight_, &error))
            logWriteFailure("_setBodyMassCharacteristicQuantity:", error);
    }
    if (wheelchairUseChanged_) {
        // Reads wheelchairUse_, not the store, so it can run ahead of the write below.
        _requestWheelchairDiagnosticsSubmissionIfNecessary();
        error = nullptr;
        if (!healthStore_->_setWheelchairUseError(wheelchairUse_, &error)) logWriteFailure("_setWheelchairUse:error:", error);
        wheelchairUseChanged_ = false;
    }
}

// Drops the picks by reading the store again, then leaves edit mode. _writeValues() is not called
// on this path.
void ZOLTCareSettingsController::_cancel() {
    _endEditing();
    selectedCell_.reset();
    _updateUserCharacteristics();
    table()->setEditingAnimated(false, false);
    table()->setAllowsSelection(false);
    _setViewingButtons();
}

// Asks about sharing wheelchair data only when the use is 2, meaning yes, diagnostic submission is
// allowed, and no answer has been recorded yet.
void ZOLTCareSettingsController::_requestWheelchairDiagnosticsSubmissionIfNecessary() {
    auto management = KQDeviceManagement::sharedConnection();
    if (wheelchairUse_ != 2 || !management->isDiagnosticSubmissionAllowed() ||
        management->hasWheelchairDataSubmissionAllowedBeenSet())
        return;
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
        localized("FEEDBACK_WHEELCHAIR_TITLE"), localized("FEEDBACK_WHEELCHAIR_DESCRIPTION"), UXAlertControllerStyle::Alert);
    std::weak_ptr<ZOLTCareSettingsController> weak = std::static_pointer_cast<ZOLTCareSettingsController>(shared_from_this());
    // Allow and Deny capture nothing, so an answer is recorded even if the pane has gone by then.
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(
        localized("FEEDBACK_WHEELCHAIR_ALLOW"), UXAlertActionStyle::Default,
        [](UXAlertAction&) { KQDeviceManagement::sharedConnection()->setWheelchairDataSubmissionAllowed(true); }));
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(
        localized("FEEDBACK_WHEELCHAIR_MORE_INFO"), UXAlertActionStyle::Default, [weak](UXAlertAction&) {
            auto self = weak.lock();
            if (!self) return;
            auto explanation = ZOLTTextViewController::init();
            // More info records no answer, so when the explanation closes the same conditions are
            // tested again and the question returns. The weak capture makes this a no-op once the
            // pane is gone.
            explanation->setOnDismiss([weak] {
                if (auto again = weak.lock()) again->_requestWheelchairDiagnosticsSubmissionIfNecessary();
            });
            auto windows = UXApplication::sharedApplication()->windows();
            // Presents from the first window's root controller, and falls back to the pane when
            // there is no window or the window has no root.
            std::shared_ptr<UXViewController> root = windows.empty() ? nullptr : windows.front()->rootViewController();
            if (!root) root = self;
            // Wrapped in a navigation controller, which gives the explanation a bar for its Done
            // button; _done() dismisses that wrapper.
            root->presentViewControllerAnimatedCompletion(UXNavigationController::initWithRootViewController(explanation),
                                                          true, nullptr);
        }));
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(
        localized("FEEDBACK_WHEELCHAIR_DENY"), UXAlertActionStyle::Default,
        [](UXAlertAction&) { KQDeviceManagement::sharedConnection()->setWheelchairDataSubmissionAllowed(false); }));
    presentViewControllerAnimatedCompletion(alert, true, nullptr);
}
