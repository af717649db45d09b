/*
 * Drives a settings-style table whose rows show a person's characteristics and, while editing, two
 * name fields, each backed by a cell that lives as long as the screen. Two sets of values are
 * kept: the last ones known to be stored, and the display values that pickers and cells show. A
 * fetch fills both, a picker change writes just the display value and refreshes the cells, Done
 * pushes display values to the health store and names to the user defaults, and Cancel copies the
 * stored set back over the display set. Pickers must be built before the cells that host them. The
 * flags editing_ and isCancelling_ decide the row count, the saving and whether picker events
 * count.
 */
#include "health/ViewControllers/Profile/QVProfileTableViewController.h"

#include "health/Models/Data/QVUserDefaults.h"
#include "health/QVProfile.h"
#include "health/QVTabBarController.h"
#include "health/Utilities/QVUtilities.h"
#include "health/ViewControllers/Profile/QVProfileSharingTableViewController.h"
#include "platform/core/KQAssert.h"
#include "platform/core/KQException.h"
#include "platform/core/KQFormat.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQBundle.h"
#include "platform/intl/KQLocale.h"
#include "platform/intl/KQLocalizedDate.h"
#include "platform/intl/KQMeasurementFormatters.h"
#include "platform/intl/KQPersonNameComponentsFormatter.h"
#include "platform/intl/KQTimeZone.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/kits/healthinterface/XJErrorTableViewCell.h"
#include "platform/kits/healthinterface/XJHealthInterfaceColors.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/kits/healthinterface/XJManualEntrySupport.h"
#include "platform/notify/KQSystemTimeNotifications.h"
#include "platform/stores/contacts/PCContactStore.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"

KQ_REGISTER_CLASS(QVProfileTableViewController)

namespace {

using Self = QVProfileTableViewController;
using Row = QVProfileRow;

// Raises instead of returning, so the factories that call it need no return value.
[[noreturn]] void unavailable(const char* operation) {
    KQ_RAISE(KQInvalidArgumentException, "The -%@ method is not available on %@", operation, "QVProfileTableViewController");
}

// Each count is also the bound used before indexing the matching key array in the text functions,
// so a new option needs both its key and a higher count. A stored value doubles as its picker row,
// with 0 as the "not set" row.
constexpr int64_t kSexRows = 4, kBloodTypeRows = 9, kSkinTypeRows = 7, kWheelchairRows = 3;

// An empty image hides the bar's shadow; none gives the bar's own back.
UXImageRef noShadow() { return UXImage::imageWithOperations({0, 0}, 1, false, {}); }

}  // namespace

std::shared_ptr<Self> Self::initWithStyle(UXTableViewStyle) { unavailable("initWithStyle:"); }
std::shared_ptr<Self> Self::initWithLayoutNameBundle(std::optional<std::string>, std::shared_ptr<KQObject>) {
    unavailable("initWithLayoutName:bundle:");
}

// The profile must not be null, because its health store is read here. Cells, pickers and header
// do not exist until viewDidLoad, so code that can run earlier has to check for them.
std::shared_ptr<Self> Self::initWithProfile(std::shared_ptr<QVProfile> profile) {
    std::shared_ptr<Self> screen(new Self());
    screen->_initWithStyle(UXTableViewStyle::Grouped);
    screen->profile_ = std::move(profile);
    screen->healthStore_ = screen->profile_->healthStore();
    // Read when the screen is made; rowIdentifierForIndex uses it to decide which name field comes
    // first in edit mode.
    screen->givenNameFirst_ = KQPersonNameComponentsFormatter::_defaultDisplayNameOrder() != 2;
    screen->navigationItem()->setTitle(QVLocalizedString("PROFILE"));
    // The change can arrive before the view has loaded: _updatePickers then returns at its own
    // check, and the table is left alone. After loading, the reload asks again for cells and the
    // footer.
    screen->localeObserver_ = KQNotificationCenter::defaultCenter().addObserver<Self>(
        screen, KQCurrentLocaleDidChangeNotification, nullptr, KQQueue::main(), [](Self& self, const KQNotification&) {
            self._updatePickers();
            if (self.isViewLoaded()) self.tableView()->reloadData();
        });
    return screen;
}

Self::~QVProfileTableViewController() {
    KQNotificationCenter::defaultCenter().removeObserver(localeObserver_);
    KQNotificationCenter::defaultCenter().removeObserver(timeZoneObserver_);
    // The cell is null when the view was never loaded. Otherwise its clear action goes with the
    // screen, even if something else still holds the cell.
    if (birthdateCell_) birthdateCell_->removeClearButtonActions();
}

// The single source of the zone for the date picker and for turning picker dates into components
// and back. If the two sides used different zones, a birthday could move by a day.
std::shared_ptr<KQTimeZone> Self::_timeZone() const { return KQTimeZone::systemTimeZone(); }

// ---- texts

std::string Self::biologicalSexText(int64_t value) {
    static const char* const keys[] = {"BIOLOGICAL_SEX_NOT_SET", "FEMALE", "MALE", "OTHER"};
    // Values outside 0 to 3 read as "not set" rather than running past the array.
    return QVLocalizedString(value >= 0 && value < kSexRows ? keys[value] : keys[0]);
}

std::string Self::bloodTypeText(int64_t value) {
    static const char* const keys[] = {"BLOOD_TYPE_NOT_SET", "blood_type_a+", "blood_type_a-", "blood_type_b+", "blood_type_b-",
                                       "blood_type_ab+",     "blood_type_ab-", "blood_type_o+", "blood_type_o-"};
    return QVLocalizedString(value >= 0 && value < kBloodTypeRows ? keys[value] : keys[0]);
}

std::string Self::fitzpatrickSkinTypeText(int64_t value) {
    static const char* const keys[] = {"FITZPATRICK_SKIN_TYPE_NOT_SET", "fitzpatrick_skin_type_I",  "fitzpatrick_skin_type_II",
                                       "fitzpatrick_skin_type_III",     "fitzpatrick_skin_type_IV", "fitzpatrick_skin_type_V",
                                       "fitzpatrick_skin_type_VI"};
    // Unlike the sex and blood type texts, a value outside 0 to 6 gives an empty string here, not
    // the "not set" text.
    return value >= 0 && value < kSkinTypeRows ? QVLocalizedString(keys[value]) : std::string();
}

std::string Self::birthdateText(const std::optional<XJDateComponents>& birthdate, const KQDate& now) {
    if (!birthdate) return QVLocalizedString("BIRTHDATE_NOT_SET");
    const XJDateComponents today = XJDateOfBirthComponentsFromDate(now);
    int64_t age = today.year - birthdate->year;
    // The year difference counts one too many until the birthday has come round. Born 15 June
    // 1990, on 14 June 2024: 2024 - 1990 = 34, same month and 14 < 15, so 33. On 15 June the test
    // fails and the age is 34.
    if (today.month < birthdate->month || (today.month == birthdate->month && today.day < birthdate->day)) --age;
    return KQFormat("%@ (%@)", KQLocalizedStringFromDate(XJDateFromDateComponents(*birthdate), KQDateFormatterStyle::Medium, KQDateFormatterStyle::None),
                    KQLocalizedIntegerString(age, KQLocale::currentLocale()));
}

// Supplies the date that the birthdate row starts from when none is set. Each failure (no own
// card, a birthday lacking year, month or day, a date out of range) ends in the default, so the
// caller gets a usable value in every case.
XJDateComponents Self::initialBirthdayValue() {
    const KQDate now = KQDate::now();
    auto store = PCContactStore::init();
    KQErrorRef error;
    PCContactRef card;
    // The fetch asks for the birthday key alone, so no other property of this card may be read
    // here.
    if (auto identifier = store->meContactIdentifier(&error))
        card = store->unifiedContactWithIdentifierKeysToFetchError(*identifier, {PCContactBirthdayKey}, &error);
    if (!card) {
        KQLogDefault(XJLogQuillmere(), "Error getting Me card: %{public}@", error);
    } else if (const auto& birthday = card->birthday(); birthday && birthday->year && birthday->month && birthday->day) {
        const XJDateComponents components{*birthday->year, *birthday->month, *birthday->day};
        const KQDate date = XJDateFromDateComponents(components, _timeZone());
        // Written as two negated "less than" tests, so a date equal to either limit is accepted.
        // The limits match the minimum and maximum set on the date picker.
        if (!(now < date) && !(date < XJDateFromDateComponents(XJMinimumBirthDateComponents(), _timeZone()))) return components;
    }
    return XJDefaultBirthDateComponents(now);
}

// ---- view life

void Self::viewDidLoad() {
    XJTableViewController::viewDidLoad();
    auto table = tableView();
    table->metrics().automaticRowHeight = true;
    table->metrics().estimatedRowHeight = 3 * UXFont::preferredFontForTextStyle(UXFontTextStyleBody)->lineHeight();
    table->setAllowsSelectionDuringEditing(true);
    table->setBackgroundView(nullptr);
    table->setBackgroundColor(UXColor::whiteColor());
    _makeHeader();
    // The screen owns the bar items and they own these closures; a strong capture would make a
    // cycle and the screen would never be freed.
    std::weak_ptr<Self> weak = _self();
    cancelButtonItem_ = UXBarButtonItem::initWithTitleStyleAction(QVLocalizedString("CANCEL"), UXBarButtonItemStyle::Plain, [weak](UXBarButtonItem&) {
        if (auto self = weak.lock()) self->cancelButtonTapped();
    });
    dismissButtonItem_ = UXBarButtonItem::initWithTitleStyleAction(QVLocalizedString("DISMISS"), UXBarButtonItemStyle::Plain, [weak](UXBarButtonItem&) {
        if (auto self = weak.lock()) self->dismissButtonTapped();
    });
    editButtonItem_ = UXBarButtonItem::initWithBarButtonSystemItemAction(UXBarButtonSystemItem::Edit, [weak](UXBarButtonItem& item) {
        auto self = weak.lock();
        if (!self) return;
        self->setEditingAnimated(!self->editing_, true);
        // setEditingAnimated has already flipped editing_, so the title is chosen from the new
        // state. Cancel leaves edit mode without passing through this action and resets the title
        // itself.
        item.setTitle(self->editing_ ? "Done" : "Edit");
    });
    for (const auto& item : {cancelButtonItem_, dismissButtonItem_}) item->setTintColor(XJHealthKeyColor());
    navigationItem()->setLeftBarButtonItemAnimated(dismissButtonItem_, false);
    _makePickers();
    _updatePickers();
    _makeCells();
    _loadName();
    timeZoneObserver_ = KQNotificationCenter::defaultCenter().addObserver<Self>(
        _self(), KQSystemTimeZoneDidChangeNotification, nullptr, KQQueue::main(), [](Self& self, const KQNotification&) {
            // The picker's zone changes first; _updatePickers then converts the stored year, month
            // and day in the new zone, so the wheel keeps showing the same calendar day.
            self.birthdatePicker_->setTimeZone(self._timeZone());
            self._updatePickers();
        });
}

// Builds the picture and name area and fills the picture from the user's own contact card. The
// header gets its height later, from _resizeHeader.
void Self::_makeHeader() {
    headerView_ = QVProfileHeaderView::initWithFrame({});
    avatarViewController_ = PCAvatarViewController::initWithSettings(PCAvatarViewControllerSettings::defaultSettings());
    headerView_->setAvatarView(avatarViewController_->view());
    // Usual container order: add the child, then tell it that the move is done. Without this the
    // avatar controller would miss the appearance and trait events of its parent.
    addChildViewController(avatarViewController_);
    avatarViewController_->didMoveToParentViewController(_self());
    auto store = PCContactStore::init();
    KQErrorRef error;
    PCContactRef card;
    if (auto identifier = store->meContactIdentifier(&error))
        card = store->unifiedContactWithIdentifierKeysToFetchError(*identifier, PCAvatarViewController::descriptorForRequiredKeys(), &error);
    if (!card) {
        // Having no own card is not an error in itself, so a message is logged just when the store
        // reported one. An empty contact then stands in, so the avatar controller still has
        // something to draw.
        if (error) KQLogInfo(XJLogQuillmere(), "Failed to fetch Me contact in Profile view: %@", error);
        card = PCMutableContact::init();
    }
    avatarViewController_->setContacts({card});
    tableView()->setTableHeaderView(headerView_);
}

// Creates the wheels with no values in them; _updatePickers sets the rows and the date. The four
// option pickers share this screen as data source and delegate and are told apart by pointer.
void Self::_makePickers() {
    birthdatePicker_ = UXDatePicker::init();
    birthdatePicker_->setDatePickerMode(UXDatePickerMode::Date);
    birthdatePicker_->setTimeZone(_timeZone());
    // Limits the wheel to dates that are not in the future at the time the view loads.
    birthdatePicker_->setMaximumDate(KQDate::now());
    birthdatePicker_->setMinimumDate(XJDateFromDateComponents(XJMinimumBirthDateComponents(), _timeZone()));
    std::weak_ptr<Self> weak = _self();
    birthdatePicker_->addActionForControlEvents(
        [weak](UXControl&) {
            if (auto self = weak.lock()) self->birthdateChanged();
        },
        UXControlEvents::ValueChanged);
    for (auto* picker : {&bloodTypePicker_, &biologicalSexPicker_, &fitzpatrickSkinTypePicker_, &wheelchairUsePicker_}) {
        *picker = UXPickerView::init();
        (*picker)->setOpaque(true);
        (*picker)->setBackgroundColor(UXColor::whiteColor());
        (*picker)->setDataSource(_self());
        (*picker)->setDelegate(_self());
    }
}

void Self::_makeCells() {
    // Name cells get no input view from this screen, since they are edited through their text
    // field rather than a picker.
    for (auto* cell : {&firstNameCell_, &lastNameCell_}) {
        *cell = QVProfileEditableTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "QVProfileEditableTableViewCell");
        (*cell)->setSelectionStyle(UXTableViewCellSelectionStyle::None);
    }
    firstNameCell_->setDisplayName(QVLocalizedString("FIRST_NAME"));
    lastNameCell_->setDisplayName(QVLocalizedString("LAST_NAME"));
    // Pairs a pointer to the member with what goes into it, so one loop can create the five cells
    // and assign each to its own field.
    struct Made {
        std::shared_ptr<QVProfileTableViewCell>* cell;
        std::string name;
        std::shared_ptr<UXView> input;
    };
    // The wheelchair row takes its name from the display type rather than a string key. If the
    // lookup finds nothing, the row's name is empty.
    auto wheelchair = profile_->displayTypeController()->displayTypeWithIdentifier(92);
    const Made made[] = {
        {&birthdateCell_, QVLocalizedString("BIRTHDATE"), birthdatePicker_},
        {&biologicalSexCell_, XJHealthFrameworkLocalizedString("BIOLOGICAL_SEX"), biologicalSexPicker_},
        {&bloodTypeCell_, XJHealthFrameworkLocalizedString("BLOOD_TYPE"), bloodTypePicker_},
        {&fitzpatrickSkinTypeCell_, XJHealthFrameworkLocalizedString("FITZPATRICK_SKIN_TYPE"), fitzpatrickSkinTypePicker_},
        {&wheelchairUseCell_, wheelchair ? wheelchair->displayName() : std::string(), wheelchairUsePicker_},
    };
    for (const auto& m : made) {
        *m.cell = QVProfileTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "QVProfileTableViewCell");
        (*m.cell)->setSelectionStyle(UXTableViewCellSelectionStyle::None);
        (*m.cell)->setAccessoryType(UXTableViewCellAccessoryType::DisclosureIndicator);
        (*m.cell)->setDisplayName(m.name);
        // The kit's hosting view fills the keyboard area, so the picker comes up on white edge to edge.
        auto host = XJHostingAreaLayoutView::initWithHostedView(m.input);
        host->setBackgroundColor(UXColor::whiteColor());
        (*m.cell)->setInputView(host);
    }
    std::weak_ptr<Self> weak = _self();
    birthdateCell_->addClearButtonAction([weak] {
        if (auto self = weak.lock()) self->didClearBirthdate();
    });
    _updateCells();
}

// Puts a name in all the places that show it: header, cell value and text field. Value and field
// are set separately, so both must be written or the row could show one name and edit another.
// Used after loading and to roll back a failed save.
void Self::_setNames(const std::string& first, const std::string& last) {
    headerView_->setFirstNameLastName(first, last);
    firstNameCell_->setDisplayValue(first);
    lastNameCell_->setDisplayValue(last);
    firstNameCell_->displayValueTextField()->setText(first);
    lastNameCell_->displayValueTextField()->setText(last);
}

void Self::_loadName() {
    std::weak_ptr<Self> weak = _self();
    profile_->userDefaults()->valueForKeyCallback(kXJQuillmereNameUserDefaultKey, [weak](KQValue value, KQErrorRef) {
        // The defaults may answer on another thread, and the screen may be gone by then. The weak
        // pointer is locked on the main queue, right before the cells are touched.
        KQQueue::main()->async([weak, value] {
            auto self = weak.lock();
            if (!self) return;
            self->editButtonItem_->setEnabled(!UXApplication::sharedApplication()->isRunningInStoreDemoMode());
            // The edit button enters the bar here and not in viewDidLoad, so editing can't be
            // started from it before the stored name has arrived. In store demo mode the button is
            // shown but disabled.
            self->navigationItem()->setRightBarButtonItemAnimated(self->editButtonItem_, false);
            const KQDictionary name = value.dictionaryValue();
            self->firstName_ = name.get(kXJQuillmereFirstNameUserDefaultKey).stringValue();
            self->lastName_ = name.get(kXJQuillmereLastNameUserDefaultKey).stringValue();
            self->_setNames(self->firstName_, self->lastName_);
            self->_resizeHeader();
        });
    });
}

// Reads the characteristics again at each appearance, so changes made elsewhere show up on return.
void Self::viewWillAppear(bool animated) {
    XJTableViewController::viewWillAppear(animated);
    lastContentSizeCategory_ = UXApplication::sharedApplication()->preferredContentSizeCategory();
    std::weak_ptr<Self> weak = _self();
    XJFetchExistingDemographicInformation(healthStore_, [weak](std::optional<XJDemographicInformation> info) {
        auto self = weak.lock();
        // Without an answer the earlier values stay on screen; nothing is reset to "not set".
        if (!self || !info) return;
        // Stored and display values are set together, so right after a fetch Cancel has nothing to
        // undo. A missing object counts as 0, the "not set" row.
        self->birthdate_ = self->birthdateDisplayValue_ = info->dateOfBirth;
        self->biologicalSexObject_ = info->biologicalSex;
        self->bloodTypeObject_ = info->bloodType;
        self->biologicalSexDisplayValue_ = info->biologicalSex ? info->biologicalSex->biologicalSex() : 0;
        self->bloodTypeDisplayValue_ = info->bloodType ? info->bloodType->bloodType() : 0;
        self->fitzpatrickSkinTypeDisplayValue_ = self->storedFitzpatrickSkinType_ =
            info->fitzpatrickSkinType ? info->fitzpatrickSkinType->skinType() : 0;
        self->wheelchairUseDisplayValue_ = self->storedWheelchairUse_ = info->wheelchairUse ? info->wheelchairUse->wheelchairUse() : 0;
        self->_updatePickers();
        self->_updateCells();
        if (self->isViewLoaded()) self->tableView()->reloadData();
    });
    _updatePickers();
    _resizeHeader();
}

void Self::viewDidAppear(bool animated) {
    XJTableViewController::viewDidAppear(animated);
    profile_->userActivityManager()->changeActivityForResponderActivityDictionaryTitleKeywords(_self(), std::nullopt,
                                                                                               navigationItem()->title(), std::nullopt);
}

std::shared_ptr<QVUserActivityResponder> Self::applyTransitionActivity(const KQDictionary&) { return _self(); }

void Self::traitCollectionDidChange(const UXTraitCollection& previous) {
    XJTableViewController::traitCollectionDidChange(previous);
    // Traits change for many reasons; the header is measured again only when the text size differs
    // from the one remembered here or in viewWillAppear.
    if (!UXContentSizeCategoryDidChange(lastContentSizeCategory_)) return;
    lastContentSizeCategory_ = UXApplication::sharedApplication()->preferredContentSizeCategory();
    std::weak_ptr<Self> weak = _self();
    KQQueue::main()->async([weak] {
        auto self = weak.lock();
        if (!self || !self->isViewLoaded()) return;
        // The header, the table's, took its new font as the change came down the view tree.
        self->tableView()->beginUpdates();
        self->_resizeHeader();
        self->tableView()->endUpdates();
    });
}

void Self::didMoveToParentViewController(const std::shared_ptr<UXViewController>& parent) {
    XJTableViewController::didMoveToParentViewController(parent);
    // With a null parent, as on removal, or another kind of container, the cast gives null and the
    // bar is left as it is. Becoming the delegate is what brings in the two shadow callbacks
    // below.
    if (auto navigation = std::dynamic_pointer_cast<XJNavigationController>(parent)) {
        navigation->setDelegate(std::static_pointer_cast<UXNavigationControllerDelegate>(_self()));
        navigation->navigationBar()->setShadowImage(noShadow());
        navigation->navigationBar()->setBarTintColor(UXColor::whiteColor());
    }
}

void Self::navigationControllerWillShowViewControllerAnimated(UXNavigationController& navigationController,
                                                              const std::shared_ptr<UXViewController>& shown, bool) {
    if (shown.get() == this) navigationController.navigationBar()->setShadowImage(noShadow());
}

void Self::navigationControllerDidShowViewControllerAnimated(UXNavigationController& navigationController,
                                                             const std::shared_ptr<UXViewController>& shown, bool) {
    if (shown.get() != this) navigationController.navigationBar()->setShadowImage(nullptr);
}

// Measures the header for the table's current width and gives it that height. It has to run again
// whenever the width, the text size, the name or its visibility changes. Callers that change a
// visible table wrap it in beginUpdates and endUpdates so that the rows move along with the new
// height.
void Self::_resizeHeader() {
    if (!headerView_) return;
    const double width = tableView()->bounds().width();
    headerView_->setFrame({0, 0, width, headerView_->sizeThatFits({width, 0}).height});
    headerView_->layoutIfNeeded();
}

// ---- values into pickers and cells

void Self::_updatePickers() {
    if (!birthdatePicker_) return;
    // With no birthdate the wheel keeps its current date; the cell, not the picker, shows that it
    // is not set.
    if (birthdateDisplayValue_) birthdatePicker_->setDateAnimated(XJDateFromDateComponents(*birthdateDisplayValue_, _timeZone()), false);
    biologicalSexPicker_->selectRowInComponentAnimated(biologicalSexDisplayValue_, 0, false);
    bloodTypePicker_->selectRowInComponentAnimated(bloodTypeDisplayValue_, 0, false);
    fitzpatrickSkinTypePicker_->selectRowInComponentAnimated(fitzpatrickSkinTypeDisplayValue_, 0, false);
    wheelchairUsePicker_->selectRowInComponentAnimated(wheelchairUseDisplayValue_, 0, false);
}

// Writes the display values into the cells as text. The name cells are not part of this; _setNames
// and cancelButtonTapped handle them.
void Self::_updateCells() {
    if (!birthdateCell_) return;
    birthdateCell_->setDisplayValue(birthdateText(birthdateDisplayValue_, KQDate::now()));
    biologicalSexCell_->setDisplayValue(biologicalSexText(biologicalSexDisplayValue_));
    bloodTypeCell_->setDisplayValue(bloodTypeText(bloodTypeDisplayValue_));
    fitzpatrickSkinTypeCell_->setDisplayValue(fitzpatrickSkinTypeText(fitzpatrickSkinTypeDisplayValue_));
    wheelchairUseCell_->setDisplayValue(XJWheelchairUseDisplayName(wheelchairUseDisplayValue_));
}

// Returns a reference so that the selection callback can write through it. A picker that matches
// none of the first three is taken for the wheelchair picker, as in the row count and title
// methods; a new picker needs its own test in all three.
int64_t& Self::_displayValueForPicker(const UXPickerView& picker) {
    if (&picker == biologicalSexPicker_.get()) return biologicalSexDisplayValue_;
    if (&picker == bloodTypePicker_.get()) return bloodTypeDisplayValue_;
    if (&picker == fitzpatrickSkinTypePicker_.get()) return fitzpatrickSkinTypeDisplayValue_;
    return wheelchairUseDisplayValue_;
}

int64_t Self::pickerViewNumberOfRowsInComponent(UXPickerView& picker, int64_t) {
    if (&picker == biologicalSexPicker_.get()) return kSexRows;
    if (&picker == bloodTypePicker_.get()) return kBloodTypeRows;
    if (&picker == fitzpatrickSkinTypePicker_.get()) return kSkinTypeRows;
    return kWheelchairRows;
}

// Uses the same text functions as _updateCells, so a wheel row and the cell it fills read alike.
std::string Self::pickerViewTitleForRow(UXPickerView& picker, int64_t row) const {
    if (&picker == biologicalSexPicker_.get()) return biologicalSexText(row);
    if (&picker == bloodTypePicker_.get()) return bloodTypeText(row);
    if (&picker == fitzpatrickSkinTypePicker_.get()) return fitzpatrickSkinTypeText(row);
    return XJWheelchairUseDisplayName(row);
}

UXAttributedStringRef Self::pickerViewAttributedTitleForRowForComponent(UXPickerView& picker, int64_t row, int64_t) {
    return UXAttributedString::initWithString(pickerViewTitleForRow(picker, row));
}

void Self::pickerViewDidSelectRowInComponent(UXPickerView& picker, int64_t row, int64_t) {
    // A wheel may still be turning when Cancel is tapped. The flag stays set until the next edit
    // begins, so a late report can't overwrite the restored value.
    if (isCancelling_) return;
    _displayValueForPicker(picker) = row;
    _updateCells();
}

void Self::birthdateChanged() {
    if (isCancelling_) return;
    // Reduces the picker's moment to year, month and day in the picker's own zone.
    birthdateDisplayValue_ = XJDateOfBirthComponentsFromDate(birthdatePicker_->date(), _timeZone());
    _updateCells();
}

// Leaves the birthdate empty, which Done then hands to the store as no date. Closing the row also
// matters: tapping it again starts over from initialBirthdayValue.
void Self::didClearBirthdate() {
    birthdateDisplayValue_.reset();
    _updateCells();
    _resetSelectedCell();
}

// ---- rows

QVProfileRow Self::rowIdentifierForIndex(int64_t index) const {
    if (!editing_) {
        KQ_ASSERT_MSG(index >= 0 && index < 5, "Invalid row index %ld in Profile view!", index);
        // Outside edit mode the two name rows are missing, so indexes shift by two: index 0 is
        // Birthdate (2) and index 4 is WheelchairUse (6).
        return Row(index + 2);
    }
    KQ_ASSERT_MSG(index >= 0 && index < 7, "Invalid row index %ld in Profile view!", index);
    if (index >= 2) return Row(index);
    // The comparison swaps the names when needed. With givenNameFirst_ true, index 0 gives
    // FirstName and index 1 LastName; with it false, index 0 compares true with false and gives
    // LastName.
    return (index == 0) == givenNameFirst_ ? Row::FirstName : Row::LastName;
}

// Returns the field itself, which is null until viewDidLoad has made the cells. The static empty
// pointer gives the reference something to bind to for a value outside the enum.
const std::shared_ptr<QVProfileTableViewCell>& Self::cellForRow(Row row) const {
    static const std::shared_ptr<QVProfileTableViewCell> none;
    switch (row) {
        case Row::FirstName: return firstNameCell_;
        case Row::LastName: return lastNameCell_;
        case Row::Birthdate: return birthdateCell_;
        case Row::BiologicalSex: return biologicalSexCell_;
        case Row::BloodType: return bloodTypeCell_;
        case Row::SkinType: return fitzpatrickSkinTypeCell_;
        case Row::WheelchairUse: return wheelchairUseCell_;
    }
    return none;
}

const std::shared_ptr<UXPickerView>& Self::pickerForRow(Row row) const {
    static const std::shared_ptr<UXPickerView> none;
    switch (row) {
        case Row::BiologicalSex: return biologicalSexPicker_;
        case Row::BloodType: return bloodTypePicker_;
        case Row::SkinType: return fitzpatrickSkinTypePicker_;
        case Row::WheelchairUse: return wheelchairUsePicker_;
        // The name rows have no picker, and the birthdate uses a UXDatePicker, which is a
        // different type and has its own accessor.
        default: return none;
    }
}

QVProfileRow Self::_rowForCell(const std::shared_ptr<QVProfileTableViewCell>& cell) const {
    for (int64_t row = 0; row <= 6; ++row)
        if (cellForRow(Row(row)) == cell) return Row(row);
    return Row::FirstName;
}

int64_t Self::tableViewNumberOfRowsInSection(UXTableView&, int64_t section) {
    if (section == 1) return 1;
    // Must agree with the rows that setEditingAnimated inserts or deletes, so editing_ has to
    // change before the table update is closed.
    return editing_ ? 7 : 5;
}

std::shared_ptr<UXTableViewCell> Self::tableViewCellForRowAtIndexPath(UXTableView&, UXIndexPath path) {
    if (path.section == 1) {
        auto cell = UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "exportButton");
        cell->setText(QVLocalizedString("EXPORT_TITLE"));
        cell->textLabel()->setText(cell->text());
        cell->textLabel()->setFont(UXFont::preferredFontForTextStyle(UXFontTextStyleBody));
        cell->textLabel()->setTextColor(XJHealthKeyColor());
        return cell;
    }
    if (path.section == 0) {
        // These cells are kept and handed out again, not made per request, since they hold the
        // edited text and the input views. The arrow appears outside edit mode, where a tap opens
        // the sharing screen.
        const auto& cell = cellForRow(rowIdentifierForIndex(path.row));
        if (cell) {
            cell->setAccessoryType(editing_ || !cell->inputView() ? UXTableViewCellAccessoryType::None
                                                                  : UXTableViewCellAccessoryType::DisclosureIndicator);
            return cell;
        }
    }
    // Reached for a section other than 0 and 1, or when the row's cell has not been made.
    return XJErrorTableViewCell::initWithClassName("QVProfileTableViewController");
}

std::optional<std::string> Self::tableViewTitleForFooterInSection(UXTableView&, int64_t section) {
    if (section != 0) return std::nullopt;
    return QVLocalizedString(KQBundle::modelSpecificLocalizedStringKeyForKey("PROFILE_WHEELCHAIR_MOTION_FOOTER"));
}

void Self::_resetSelectedCell() {
    if (!selectedCell_) return;
    // selectedCell_ is emptied before the cell is called, so a nested call caused by giving up the
    // keyboard returns at once. The local pointer keeps the cell alive until the end.
    auto cell = std::move(selectedCell_);
    selectedCell_.reset();
    cell->setShouldUseSelectedColorForDisplayValue(false);
    cell->setShouldDisplayClearButtonDuringEditing(false);
    cell->resignFirstResponder();
}

// A tap means three things: section 1 starts the export, a characteristic outside edit mode opens
// its sharing screen, and a row in edit mode opens or closes its input.
void Self::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    if (path.section == 1) {
        table.deselectRowAtIndexPathAnimated(path, true);
        _exportTapped();
        return;
    }
    const Row row = rowIdentifierForIndex(path.row);
    auto cell = cellForRow(row);
    if (!editing_) {
        table.deselectRowAtIndexPathAnimated(path, true);
        static const std::map<Row, const char*> types = {
            {Row::Birthdate, XJCharacteristicTypeIdentifierDateOfBirth},
            {Row::BiologicalSex, XJCharacteristicTypeIdentifierBiologicalSex},
            {Row::BloodType, XJCharacteristicTypeIdentifierBloodType},
            {Row::SkinType, XJCharacteristicTypeIdentifierFitzpatrickSkinType},
            {Row::WheelchairUse, XJCharacteristicTypeIdentifierWheelchairUse},
        };
        auto type = types.find(row);
        // Pushing needs a navigation controller; without one the tap has no effect beyond the
        // deselection.
        if (type == types.end() || !navigationController()) return;
        auto sharing = QVProfileSharingTableViewController::initWithProfileCharacteristicType(profile_, XJObjectType::typeForIdentifier(type->second));
        sharing->navigationItem()->setTitle(cell->displayName());
        navigationController()->pushViewControllerAnimated(sharing, true);
        return;
    }
    table.deselectRowAtIndexPathAnimated(path, false);
    // Copied before the reset clears it. If the tapped cell was already the selected one, the
    // method stops after closing it, so a second tap works as a toggle.
    const auto previous = selectedCell_;
    _resetSelectedCell();
    if (cell == previous) return;
    cell->setShouldUseSelectedColorForDisplayValue(true);
    selectedCell_ = cell;
    if (cell == birthdateCell_) {
        if (!birthdateDisplayValue_) {
            // The suggested date becomes the display value at once, without the wheel being moved.
            // Done will therefore store it unless the user clears it or cancels.
            birthdateDisplayValue_ = initialBirthdayValue();
            _updatePickers();
            _updateCells();
        }
        cell->setShouldDisplayClearButtonDuringEditing(true);
    }
    // Comes last, so the picker already stands on the right date when the cell's input view
    // appears.
    cell->becomeFirstResponder();
}

void Self::_exportTapped() {
    // The screen sits in a navigation controller presented over the tab bar.
    std::shared_ptr<UXViewController> at = _self();
    while (at) {
        if (auto tabs = std::dynamic_pointer_cast<QVTabBarController>(at)) {
            tabs->verifyExportWithPresentingViewController(_self());
            return;
        }
        // Containment is followed before presentation: from this screen to its navigation
        // controller, then, if that has no parent, to whoever presented it. The loop ends at the
        // tab bar or when neither exists.
        at = at->parentViewController() ? at->parentViewController() : at->presentingViewController();
    }
    KQLogError(XJLogQuillmere(), "No tab bar controller to export from");
}

// ---- edit mode

void Self::setEditingAnimated(bool editing, bool animated) {
    if (editing == editing_) return;
    auto table = tableView();
    if (editing) {
        // Picker events count again from here; the flag may still be set from an earlier Cancel.
        isCancelling_ = false;
        // Set before the insertion, so the table finds 5 + 2 = 7 rows when the update closes.
        editing_ = true;
        navigationItem()->setLeftBarButtonItemAnimated(cancelButtonItem_, animated);
        for (int64_t row = 0; row <= 6; ++row) cellForRow(Row(row))->setEditingAnimated(true, animated);
        table->beginUpdates();
        table->insertRowsAtIndexPathsWithRowAnimation({{0, 0}, {0, 1}}, UXTableViewRowAnimation::Fade);
        // The names now have rows of their own, so the header drops them and shrinks. Doing it
        // inside the update lets rows and header change together.
        headerView_->setNameHidden(true);
        _resizeHeader();
        table->endUpdates();
        return;
    }
    _resetSelectedCell();
    navigationItem()->setLeftBarButtonItemAnimated(dismissButtonItem_, animated);
    // Cancel reaches this method too, with the flag set and the display values already restored,
    // so nothing is written.
    if (!isCancelling_) _saveEdits();
    // Changed before the deletion, so the table finds 7 - 2 = 5 rows when the update closes.
    editing_ = false;
    for (int64_t row = 0; row <= 6; ++row) cellForRow(Row(row))->setEditingAnimated(false, animated);
    table->beginUpdates();
    table->deleteRowsAtIndexPathsWithRowAnimation({{0, 0}, {0, 1}}, UXTableViewRowAnimation::None);
    headerView_->setNameHidden(false);
    _resizeHeader();
    table->endUpdates();
}

// Writes the names as one dictionary under one key, then each characteristic separately. There is
// no common transaction: one value can fail while the others are kept.
void Self::_saveEdits() {
    const std::string first = firstNameCell_->displayValue(), last = lastNameCell_->displayValue();
    // The header shows the new name before the defaults have answered. firstName_ and lastName_
    // change on success alone, so on failure they still hold the old name for _setNames to put
    // back.
    headerView_->setFirstNameLastName(first, last);
    const KQDictionary name{{kXJQuillmereFirstNameUserDefaultKey, first}, {kXJQuillmereLastNameUserDefaultKey, last}};
    std::weak_ptr<Self> weak = _self();
    profile_->userDefaults()->setValueForKeyCompletion(name, kXJQuillmereNameUserDefaultKey, [weak, first, last, name](bool success, KQErrorRef error) {
        KQQueue::main()->async([weak, first, last, name, success, error] {
            auto self = weak.lock();
            if (!self) return;
            if (success) {
                self->firstName_ = first;
                self->lastName_ = last;
                return;
            }
            self->_setNames(self->firstName_, self->lastName_);
            KQLogError(XJLogQuillmere(), "Error setting name dictionary to %@: %{public}@", name, error);
        });
    });
    KQErrorRef ignored;
    // After a successful write the object is read back from the store, because Cancel takes its
    // value from it. If the write fails, the earlier object stays as the one to return to.
    if (healthStore_->_setBiologicalSexError(biologicalSexDisplayValue_, nullptr)) biologicalSexObject_ = healthStore_->biologicalSexWithError(&ignored);
    if (healthStore_->_setBloodTypeError(bloodTypeDisplayValue_, nullptr)) bloodTypeObject_ = healthStore_->bloodTypeWithError(&ignored);
    if (healthStore_->_setDateOfBirthComponentsError(birthdateDisplayValue_, nullptr))
        birthdate_ = healthStore_->dateOfBirthComponentsWithError(&ignored);
    // Skin type and wheelchair use are read from the wheel itself, not from the last reported
    // selection. They are remembered as plain numbers, updated when the write succeeds.
    fitzpatrickSkinTypeDisplayValue_ = fitzpatrickSkinTypePicker_->selectedRowInComponent(0);
    KQErrorRef error;
    if (healthStore_->_setFitzpatrickSkinTypeError(fitzpatrickSkinTypeDisplayValue_, &error))
        storedFitzpatrickSkinType_ = fitzpatrickSkinTypeDisplayValue_;
    else
        KQLogError(XJLogQuillmere(), "Error setting Fitzpatrick skin type: %@", error);
    wheelchairUseDisplayValue_ = wheelchairUsePicker_->selectedRowInComponent(0);
    if (healthStore_->_setWheelchairUseError(wheelchairUseDisplayValue_, &error))
        storedWheelchairUse_ = wheelchairUseDisplayValue_;
    else
        KQLogError(XJLogQuillmere(), "Error setting wheelchair use: %@", error);
}

void Self::cancelButtonTapped() {
    // Must be set before anything else: it keeps picker events from altering the values being
    // restored and makes setEditingAnimated skip the save.
    isCancelling_ = true;
    birthdateDisplayValue_ = birthdate_;
    biologicalSexDisplayValue_ = biologicalSexObject_ ? biologicalSexObject_->biologicalSex() : 0;
    bloodTypeDisplayValue_ = bloodTypeObject_ ? bloodTypeObject_->bloodType() : 0;
    fitzpatrickSkinTypeDisplayValue_ = storedFitzpatrickSkinType_;
    wheelchairUseDisplayValue_ = storedWheelchairUse_;
    // Drops typed names from the cells and their text fields. The header needs no change, since
    // edited names reach it through _saveEdits, which is not run here.
    firstNameCell_->setDisplayValue(firstName_);
    lastNameCell_->setDisplayValue(lastName_);
    firstNameCell_->displayValueTextField()->setText(firstName_);
    lastNameCell_->displayValueTextField()->setText(lastName_);
    _updatePickers();
    _updateCells();
    setEditingAnimated(false, true);
    editButtonItem_->setTitle("Edit");
}

void Self::dismissButtonTapped() {
    // Dismisses the navigation controller when there is one, as the whole stack was presented;
    // otherwise the screen itself.
    auto presented = navigationController() ? std::static_pointer_cast<UXViewController>(navigationController()) : _self();
    presented->dismissViewControllerAnimatedCompletion(true, nullptr);
}
