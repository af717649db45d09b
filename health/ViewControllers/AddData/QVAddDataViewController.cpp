/*
 * Runs a data entry form: it lays the cells of manual entry items out in table sections, then
 * saves the health objects built from them. A subclass supplies the items and the objects, and the
 * versions of those two methods here only raise. Loading the view makes the bar buttons and then
 * builds two parallel structures, the cells by section and a map from index path to item, which
 * must be replaced together. A tap on the add button runs validation, if needed a question to the
 * user, the save, and a return to the main queue that closes the form or reports the error. The
 * add button's enabled state is the guard against overlapping saves along that path.
 */
#include "health/ViewControllers/AddData/QVAddDataViewController.h"

#include "health/QVProfile.h"
#include "health/Utilities/QVUtilities.h"
#include "platform/core/KQAbstractMethod.h"
#include "platform/core/KQException.h"
#include "platform/core/KQFormat.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/healthinterface/XJHealthInterfaceColors.h"
#include "platform/log/KQLog.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXFont.h"

KQ_REGISTER_CLASS(QVAddDataViewController)

namespace {
// Raises, naming the refused initializer. Being noreturn, it lets both initializers below end
// without returning a pointer.
[[noreturn]] void notAvailable(const char* operation) {
    KQ_RAISE(KQInvalidArgumentException, "The -%@ method is not available on %@", operation, "QVAddDataViewController");
}
}  // namespace

std::shared_ptr<QVAddDataViewController> QVAddDataViewController::initWithStyle(UXTableViewStyle) { notAvailable("initWithStyle:"); }

std::shared_ptr<QVAddDataViewController> QVAddDataViewController::initWithLayoutNameBundle(std::optional<std::string>,
                                                                                         std::shared_ptr<KQBundle>) {
    notAvailable("initWithLayoutName:bundle:");
}

void QVAddDataViewController::_initWithDisplayTypeProfileUnitControllerInitialStartDate(
    XJDisplayTypeRef displayType, std::shared_ptr<QVProfile> profile, std::shared_ptr<XJUnitPreferenceController> units,
    std::optional<KQDate> initialStartDate) {
    _initWithStyle(UXTableViewStyle::Grouped);
    displayType_ = std::move(displayType);
    profile_ = std::move(profile);
    unitController_ = std::move(units);
    initialStartDate_ = initialStartDate;
    // Tests the member because the parameter was moved from above. Without a display type the
    // title is left untouched.
    if (displayType_) navigationItem()->setTitle(displayType_->displayName());
}

// Called once per section for each build of the cells. An override may put null entries in the
// list; they take up no row.
std::vector<QVAddDataManualEntryItemRef> QVAddDataViewController::manualEntryItemsForSection(int64_t) {
    KQRaiseAbstractMethod(className(), "manualEntryItemsForSection:");
}

std::vector<XJObjectRef> QVAddDataViewController::generateXJObjects() { KQRaiseAbstractMethod(className(), "generateXJObjects"); }

// The save step below hands the objects on as they are, so this flag reaches them only if
// generateXJObjects puts it there.
KQDictionary QVAddDataViewController::defaultMetadata() { return KQDictionary{{KQValue(XJMetadataKeyWasUserEntered), KQValue(true)}}; }

// The objects are generated anew on each call, so a retry after a failed save does not reuse the
// earlier ones.
void QVAddDataViewController::saveXJObjectWithCompletion(SaveCompletion completion) {
    profile_->healthStore()->saveObjectsWithCompletion(generateXJObjects(), std::move(completion));
}

// False until viewDidLoad has made the button. The setter is likewise ignored before then, so an
// early request to disable saving is not remembered.
bool QVAddDataViewController::savingEnabled() const { return addButton_ && addButton_->isEnabled(); }

void QVAddDataViewController::setSavingEnabled(bool enabled) {
    if (addButton_) addButton_->setEnabled(enabled);
}

void QVAddDataViewController::viewDidLoad() {
    XJTableViewController::viewDidLoad();
    tableView()->metrics().estimatedRowHeight = 44;
    tableView()->metrics().automaticRowHeight = true;
    // This controller owns the buttons and the buttons own their actions; a strong capture would
    // form a cycle and keep the form alive.
    std::weak_ptr<QVAddDataViewController> weak = kq::weakSelf(this);
    cancelButton_ = UXBarButtonItem::initWithTitleStyleAction(QVLocalizedString("CANCEL"), UXBarButtonItemStyle::Plain,
                                                              [weak](UXBarButtonItem&) {
                                                                  if (auto self = weak.lock()) self->cancelButtonTapped();
                                                              });
    cancelButton_->setTintColor(XJHealthKeyColor());
    navigationItem()->setLeftBarButtonItemAnimated(cancelButton_, false);
    addButton_ = UXBarButtonItem::initWithTitleStyleAction(QVLocalizedString("ADD"), UXBarButtonItemStyle::Plain,
                                                           [weak](UXBarButtonItem&) {
                                                               if (auto self = weak.lock()) self->addButtonTapped();
                                                           });
    // A plain button with a bold title: the bar greys it while it is disabled.
    addButton_->setNormalTitleFont(UXFont::systemFontOfSizeWeight(17, UXFontWeight::Bold));
    addButton_->setTintColor(XJHealthKeyColor());
    navigationItem()->setRightBarButtonItemAnimated(addButton_, false);
    // Comes after the add button exists, so an item list that disables saving while it is being
    // built takes effect.
    _loadTableViewCellsBySectionIfNecessary();
}

// Asks each section for its items and joins their cells in order, recording which item owns each
// row. Cells are shared with the items, not copied, so what is typed into a cell is seen by its
// item.
void QVAddDataViewController::_loadTableViewCellsBySectionIfNecessary() {
    // Tests whether the lists were built, not whether they hold anything: a form with zero
    // sections counts as loaded.
    if (tableViewCellsBySection_) return;
    std::vector<QVManualEntryCells> sections;
    std::map<UXIndexPath, QVAddDataManualEntryItemRef> items;
    const int64_t count = numberOfSections();
    for (int64_t section = 0; section < count; ++section) {
        QVManualEntryCells cells;
        int64_t row = 0;
        for (const auto& item : manualEntryItemsForSection(section)) {
            if (!item) continue;
            const auto& itemCells = item->tableViewCells();
            cells.insert(cells.end(), itemCells.begin(), itemCells.end());
            // An item may span several rows. With a first item of one cell and a second of two,
            // row 0 maps to the first, rows 1 and 2 both map to the second, and the next item
            // starts at row 3.
            for (size_t k = 0; k < itemCells.size(); ++k) items[{section, row + int64_t(k)}] = item;
            row += int64_t(itemCells.size());
        }
        sections.push_back(std::move(cells));
    }
    tableViewCellsBySection_ = std::move(sections);
    manualEntryItems_ = std::move(items);
}

// The reset is needed because the loader returns early while lists exist. Items keep their cells,
// so an item returned again brings back the same cells, while a new one starts fresh. With reload
// false the caller must bring the table up to date itself.
void QVAddDataViewController::reloadManualEntryItemsAndReloadTableView(bool reload) {
    tableViewCellsBySection_.reset();
    manualEntryItems_.clear();
    _loadTableViewCellsBySectionIfNecessary();
    if (reload) tableView()->reloadData();
}

QVAddDataManualEntryItemRef QVAddDataViewController::_manualEntryItemAtIndexPath(UXIndexPath path) const {
    auto it = manualEntryItems_.find(path);
    return it == manualEntryItems_.end() ? nullptr : it->second;
}

// Counts the built lists instead of asking numberOfSections again, so the answer matches the cells
// even if that number has changed since the build.
int64_t QVAddDataViewController::numberOfSectionsInTableView(UXTableView&) {
    return tableViewCellsBySection_ ? int64_t(tableViewCellsBySection_->size()) : 0;
}

int64_t QVAddDataViewController::tableViewNumberOfRowsInSection(UXTableView&, int64_t section) {
    if (!tableViewCellsBySection_ || section < 0 || section >= int64_t(tableViewCellsBySection_->size())) return 0;
    return int64_t((*tableViewCellsBySection_)[size_t(section)].size());
}

std::shared_ptr<UXTableViewCell> QVAddDataViewController::tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    // An unknown section reports zero rows, so this one test also covers a bad section. A section
    // of three cells accepts rows 0 to 2.
    if (path.row < 0 || path.row >= tableViewNumberOfRowsInSection(table, path.section)) return nullptr;
    // Cells are not recycled: the same row gives the same cell until the next rebuild, so its
    // content survives scrolling.
    return (*tableViewCellsBySection_)[size_t(path.section)][size_t(path.row)];
}

void QVAddDataViewController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    table.deselectRowAtIndexPathAnimated(path, true);
    auto cell = tableViewCellForRowAtIndexPath(table, path);
    auto item = _manualEntryItemAtIndexPath(path);
    // The cell is passed along because an item with several rows needs to know which one was
    // tapped.
    if (cell && item) item->cellForItemTapped(*cell);
}

void QVAddDataViewController::viewDidAppear(bool animated) {
    XJTableViewController::viewDidAppear(animated);
    _updateActivityForViewDidAppear();
    // Happens on every appearance, so editing also starts again when the form comes back into
    // view.
    if (auto item = defaultEditingItem()) item->beginEditing();
}

// Ends editing in every entry cell without tracking which one is active; cells of other kinds fail
// the cast and are passed over.
void QVAddDataViewController::viewWillDisappear(bool animated) {
    XJTableViewController::viewWillDisappear(animated);
    if (!tableViewCellsBySection_) return;
    for (const auto& section : *tableViewCellsBySection_)
        for (const auto& cell : section)
            if (auto entry = kq::as<QVManualDataEntryTableViewCell>(cell)) entry->endEditing();
}

void QVAddDataViewController::_updateActivityForViewDidAppear() {
    if (!profile_ || !profile_->userActivityManager()) return;
    const std::string title =
        KQFormat(QVLocalizedString("MANUAL_ENTRY_UA_FORMAT"), QVLocalizedString("LOG"), displayType_ ? displayType_->displayName() : "");
    profile_->userActivityManager()->changeActivityForResponderActivityDictionaryTitleKeywords(
        kq::weakAs<QVUserActivityResponder>(this).lock(), std::nullopt, title, std::nullopt);
}

std::shared_ptr<QVUserActivityResponder> QVAddDataViewController::applyTransitionActivity(const KQDictionary&) {
    return kq::weakAs<QVUserActivityResponder>(this).lock();
}

void QVAddDataViewController::_dismissForm() {
    // Presented inside a navigation controller: the presented one is the container.
    std::shared_ptr<UXViewController> presented = std::static_pointer_cast<UXViewController>(shared_from_this());
    // Climbs until it reaches a controller that was itself presented. A form inside a presented
    // navigation controller has no presenter of its own, so the loop moves up one step and stops
    // there. If nothing was presented, it ends at the outermost container.
    for (auto parent = parentViewController(); parent && !presented->presentingViewController(); parent = parent->parentViewController())
        presented = parent;
    presented->dismissViewControllerAnimatedCompletion(true, nullptr);
}

void QVAddDataViewController::cancelButtonTapped() { _dismissForm(); }

// The button comes back on in two places: when the user cancels the range alert and when a save
// fails. A validation override must therefore call its completion, or the button stays disabled.
void QVAddDataViewController::addButtonTapped() {
    // A second tap before the answer must not start a second save.
    setSavingEnabled(false);
    std::weak_ptr<QVAddDataViewController> weak = kq::weakSelf(this);
    validateDataWithCompletion([weak](bool valid, std::optional<std::string> message) {
        auto self = weak.lock();
        if (!self) return;
        if (valid)
            self->_dataValidated();
        else
            self->_showValidationAlertWithErrorString(message);
    });
}

// A failed validation is a warning, not a refusal: confirming saves the same input. The button
// stays disabled on that path, since a save is about to start.
void QVAddDataViewController::_showValidationAlertWithErrorString(const std::optional<std::string>& message) {
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(QVLocalizedString("OUT_OF_RANGE_ALERT_TITLE"), message,
                                                                                 UXAlertControllerStyle::Alert);
    std::weak_ptr<QVAddDataViewController> weak = kq::weakSelf(this);
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(QVLocalizedString("OUT_OF_RANGE_ALERT_CONFIRM"), UXAlertActionStyle::Default,
                                                                [weak](UXAlertAction&) {
                                                                    if (auto self = weak.lock()) self->_dataValidated();
                                                                }));
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(QVLocalizedString("OUT_OF_RANGE_ALERT_CANCEL"), UXAlertActionStyle::Cancel,
                                                                [weak](UXAlertAction&) {
                                                                    if (auto self = weak.lock()) self->setSavingEnabled(true);
                                                                }));
    presentViewControllerAnimatedCompletion(alert, true, nullptr);
}

void QVAddDataViewController::_dataValidated() {
    // The completion keeps the form alive until it has run; the store answers on its own queue.
    auto self = std::static_pointer_cast<QVAddDataViewController>(shared_from_this());
    saveXJObjectWithCompletion([self](bool success, KQErrorRef error) {
        if (!success) KQLogError(XJLogLegacy(), "%@: Error saving XJObjects: %@", self->className(), error);
        // The alert and the dismissal must run on the main queue. The block holds its own
        // reference, so the form outlives the store's callback until this has run.
        KQQueue::main()->async([self, success, error] {
            if (success)
                self->_dismissForm();
            else
                self->_saveDidFailWithError(error);
        });
    });
}

// Must run on the main queue. A null error gives an alert with a title and no message.
void QVAddDataViewController::_saveDidFailWithError(const KQErrorRef& error) {
    // What the user entered stays on screen, so they can try again or cancel.
    setSavingEnabled(true);
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
        QVLocalizedString("SAVE_FAILED_ALERT_TITLE"), error ? std::optional(error->localizedDescription()) : std::nullopt,
        UXAlertControllerStyle::Alert);
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(QVLocalizedString("SAVE_FAILED_ALERT_DISMISS"), UXAlertActionStyle::Cancel,
                                                                nullptr));
    presentViewControllerAnimatedCompletion(alert, true, nullptr);
}
