/*
 * Shows a data provider's objects in a grouped table and lets the person delete them, open one or
 * jump to a date. The provider is the model: row counts, texts and cells are read from it on
 * demand, so the table must be told of each removal. Its update handler hops to the main queue,
 * stops the spinner and reloads; scrolling near the end asks it for more. Deleting goes two ways,
 * to the health store for the stored samples and to the provider for the rows on screen, without
 * waiting for the store.
 */
#include "health/ViewControllers/DataLists/QVDataListViewController.h"

#include "health/InteractiveCharts/QVInteractiveChartsMonthViewController.h"
#include "health/Models/Categories/KQDate+QVDataListDataObjectSource.h"
#include "health/Models/Categories/XJDisplayType+QVDataProviders.h"
#include "health/Models/Categories/XJObject+QVDataListDataObjectSource.h"
#include "health/QVProfile.h"
#include "health/Utilities/QVUtilities.h"
#include "health/Views/TableView Cells/QVDataListViewControllerCell.h"
#include "health/Views/TableView Cells/QVDataTableViewCell.h"
#include "health/Views/TableView Cells/QVSpinnerTableViewCell.h"
#include "platform/core/KQFormat.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQBundle.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/intl/KQLocale.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/log/KQLog.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/ui/UXAlertController.h"

KQ_REGISTER_CLASS(QVDataListHeaderView)
KQ_REGISTER_CLASS(QVDataListViewController)

namespace {
constexpr const char kHeaderIdentifier[] = "HeaderView";
constexpr const char kSubtitleCellIdentifier[] = "QVDataListViewControllerCell";
constexpr const char kValueCellIdentifier[] = "QuantityCell";
// The scroll rows of the provider's own cells are offset by this much.
constexpr double kCustomRowScrollOffset = 16;

std::string localized(const std::string& key) {
    return KQBundle::mainBundle()->localizedStringForKey(key, {}, "Quillmere-Localizable");
}

// A page's reload or update may come from any thread.
void onMain(std::function<void()> block) { KQQueue::main()->async(std::move(block)); }
}  // namespace

std::shared_ptr<QVDataListHeaderView> QVDataListHeaderView::initWithReuseIdentifier(std::string reuseIdentifier) {
    std::shared_ptr<QVDataListHeaderView> view(new QVDataListHeaderView());
    view->_initWithReuseIdentifier(std::move(reuseIdentifier));
    return view;
}

GRSize QVDataListHeaderView::sizeThatFits(GRSize size) const {
    GRSize fitted = UXTableViewHeaderFooterView::sizeThatFits(size);
    // Measuring is const but has to mark the view for layout, hence the cast; each measurement
    // therefore leads to a new layout pass.
    const_cast<QVDataListHeaderView*>(this)->setNeedsLayout();
    return fitted;
}

// The dispatch finds the page by name from the start.
[[maybe_unused]] static const bool registered = (QVDataListViewController::registerClass(), true);

// This runs while static objects are initialized, before any page exists. The lambda merely
// forwards its arguments, so no page is built until the factory is called.
void QVDataListViewController::registerClass() {
    QVDisplayTypeFactories::registerDataList("QVDataListViewController",
                                             [](const XJDisplayTypeRef& type, const QVProfileRef& profile, const QVDataProviderRef& provider) {
                                                 return QVDataListViewController::initWithDisplayTypeProfileDataProvider(type, profile, provider);
                                             });
}

std::shared_ptr<QVDataListViewController> QVDataListViewController::initWithDisplayTypeProfileDataProvider(
    XJDisplayTypeRef displayType, std::shared_ptr<QVProfile> profile, std::shared_ptr<QVDataListViewControllerDataProvider> dataProvider) {
    std::shared_ptr<QVDataListViewController> page(new QVDataListViewController());
    page->_initWithStyle(UXTableViewStyle::Grouped);
    page->displayType_ = std::move(displayType);
    page->dataProvider_ = std::move(dataProvider);
    page->profile_ = std::move(profile);
    // The page holds the button items and observer tokens whose handlers use this pointer, so they
    // capture it weakly and do nothing once the page is gone.
    std::weak_ptr<QVDataListViewController> weak = page;
    page->deleteAllButtonItem_ = UXBarButtonItem::initWithTitleStyleAction(
        localized("DELETE_ALL_BUTTON_TITLE"), UXBarButtonItemStyle::Plain, [weak](UXBarButtonItem&) {
            if (auto self = weak.lock()) self->_deleteAllButtonTapped();
        });
    // The style is read once here and used for every cell and for scrolling, while viewDidLoad
    // asks the provider again, so a provider must keep its style constant. Without a provider it
    // is 0.
    page->cellStyle_ = page->dataProvider_ ? page->dataProvider_->cellStyle() : 0;
    page->navigationItem()->setTitle(localized("ALL_DATA_TITLE"));
    // This has to follow the assignment of the provider, which decides between the calendar item
    // and the edit item.
    page->_updateRightBarButtonItems();
    // Both notifications can change how values and dates read, so the whole table is reloaded. The
    // observers are registered for the main queue.
    auto& center = KQNotificationCenter::defaultCenter();
    for (const char* name : {KQCurrentLocaleDidChangeNotification, XJDisplayTypeControllerDisplayTypeStringValuesChangedNotification})
        page->observers_.push_back(center.addObserver<QVDataListViewController>(
            weak, name, nullptr, KQQueue::main(), [](QVDataListViewController& self, const KQNotification&) { self._reloadAllData(); }));
    return page;
}

// The provider is shared and may outlive the page, so it is told to stop collecting rather than
// left to run for a page that no longer exists.
QVDataListViewController::~QVDataListViewController() {
    for (const auto& token : observers_) KQNotificationCenter::defaultCenter().removeObserver(token);
    if (dataProvider_) dataProvider_->stopCollectingData();
}

// The item is created on first use and then kept, so that setEditingAnimated can change its title
// and a reload can enable or disable the same item that is in the bar.
const std::shared_ptr<UXBarButtonItem>& QVDataListViewController::editButtonItem() {
    if (!editButtonItem_) {
        auto weak = kq::weakSelf(this);
        editButtonItem_ = UXBarButtonItem::initWithBarButtonSystemItemAction(UXBarButtonSystemItem::Edit, [weak](UXBarButtonItem&) {
            if (auto self = weak.lock()) self->setEditingAnimated(!self->isEditing(), true);
        });
    }
    return editButtonItem_;
}

// While editing, the left side of the bar holds the delete-all button; afterwards the back item is
// put there again. The edit item is touched only if it has been created, so this also works on a
// page that shows the calendar item.
void QVDataListViewController::setEditingAnimated(bool editing, bool animated) {
    editing_ = editing;
    tableView()->setEditingAnimated(editing, animated);
    if (editButtonItem_) editButtonItem_->setTitle(editing ? "Done" : "Edit");
    navigationItem()->setLeftBarButtonItemAnimated(editing ? deleteAllButtonItem_ : navigationItem()->backBarButtonItem(), animated);
}

void QVDataListViewController::viewDidLoad() {
    XJTableViewController::viewDidLoad();
    // The view is only prepared here. _reloadAllDataScrolledToDate adds it when there is nothing
    // to list and removes it when there is.
    noContentView_ = UXContentUnavailableView::initWithFrameTitleStyle(view()->bounds(), localized("CHART_NO_DATA"), 1);
    auto& table = tableView();
    // Thousands of samples: cells for the rows on screen only, handed on as they scroll away.
    table->setLaysOutVisibleRowsOnly(true);
    // Providers with their own cells set up the table and supply the row heights; the two built-in
    // styles let the rows size themselves and use the default height as an estimate.
    if (dataProvider_ && dataProvider_->cellStyle() == QVDataListCellStyleCustom) {
        dataProvider_->customizeTableView(*table);
        table->metrics().estimatedRowHeight = dataProvider_->customEstimatedCellHeight();
        customRowHeight_ = dataProvider_->customCellHeight();
        // The provider's height may be the automatic-dimension constant instead of a real height;
        // it then switches on self-sizing rows.
        table->metrics().automaticRowHeight = *customRowHeight_ == UXTableViewAutomaticDimension;
    } else {
        table->metrics().estimatedRowHeight = XJTableViewDefaultRowHeight;
        table->metrics().automaticRowHeight = true;
    }
    table->registerHeaderFooterFactoryForReuseIdentifier(
        [](const std::string& identifier) { return QVDataListHeaderView::initWithReuseIdentifier(identifier); }, kHeaderIdentifier);
    // The loading row dequeues this cell without creating one itself when none comes back, so the
    // registration must be in place before the table asks for rows.
    table->registerCellFactoryForCellReuseIdentifier(
        [](const std::string& identifier) { return QVSpinnerTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, identifier); },
        QVSpinnerTableViewCell::defaultReuseIdentifier());
    spinner_ = UXActivityIndicatorView::initWithFrame({});
    spinner_->setActivityIndicatorViewStyle(UXActivityIndicatorViewStyle::Gray);
    spinner_->setHidesWhenStopped(true);
    view()->addSubview(spinner_);
    // The spinner runs until the provider's first update, which stops it in
    // _dataProviderDidUpdate.
    spinner_->startAnimating();
    // Collecting starts last, when the table, the spinner and the empty view exist, because an
    // update uses all three. The page is captured weakly at both steps, as it may go away before
    // the provider calls or before the queued block runs.
    if (dataProvider_) {
        auto weak = kq::weakSelf(this);
        dataProvider_->startCollectingDataWithUpdateHandler([weak] {
            onMain([weak] {
                if (auto self = weak.lock()) self->_dataProviderDidUpdate();
            });
        });
    }
}

void QVDataListViewController::_dataProviderDidUpdate() {
    spinner_->stopAnimating();
    // The date is copied into the queued reload, so clearing it on the next line does not lose it.
    // It thus serves one update, and later ones leave the scroll position to the person.
    _reloadAllDataScrolledToDate(scrollToDate_);
    scrollToDate_.reset();
    _updateRightBarButtonItems();
}

// True as soon as one section has an object: section counts of 0, 0 and 3 give true, while
// sections that are all empty give false.
bool QVDataListViewController::_dataProviderEnabled() {
    if (!dataProvider_) return false;
    for (uint64_t section = 0; section < dataProvider_->numberOfSections(); ++section)
        if (dataProvider_->numberOfObjectsForSection(section) > 0) return true;
    return false;
}

// The work is queued even when the caller is already on the main queue, so the table is still
// unchanged when this returns. Each flag is worked out when the block runs and reflects the
// provider at that time.
void QVDataListViewController::_reloadAllDataScrolledToDate(std::optional<KQDate> date) {
    auto weak = kq::weakSelf(this);
    onMain([weak, date] {
        auto self = weak.lock();
        if (!self) return;
        auto& table = self->tableView();
        const bool content = self->_dataProviderEnabled();
        const std::optional<bool> complete = self->dataProvider_ ? self->dataProvider_->hasCompleteDataSet() : std::nullopt;
        // An empty list counts as having no data unless the provider says outright that more is to
        // come. With 0 objects, an answer of false keeps the table enabled, while true or no
        // answer brings up the empty view.
        if (content || (complete && !*complete)) {
            self->noContentView_->removeFromSuperview();
            self->tableEnabled_ = true;
        } else {
            // Editing has to end here, because the edit button is disabled a few lines below and
            // could no longer end it.
            if (self->editing_) self->setEditingAnimated(false, false);
            self->noContentView_->removeFromSuperview();
            self->view()->addSubview(self->noContentView_);
            self->tableEnabled_ = false;
        }
        // The calendar item gets its enabled state when it is created, so it has to be built again
        // whenever the data changes.
        self->_updateRightBarButtonItems();
        table->setScrollEnabled(self->tableEnabled_);
        table->setUserInteractionEnabled(self->tableEnabled_);
        self->editButtonItem()->setEnabled(self->tableEnabled_);
        // The reload comes before any scrolling, so that row positions are taken from the new
        // data.
        table->reloadData();
        if (!date) return;
        const int64_t row = self->_closestRowToDate(*date);
        // Row -1 means that the first section has nothing, and 0 that its first row already
        // matches. Neither needs a scroll; the provider is told that the end is near instead.
        if (row < 1) {
            self->dataProvider_->viewControllerIsNearEndOfScreen();
        } else if (self->cellStyle_ == QVDataListCellStyleCustom) {
            // Custom rows are placed by estimate: with an estimated height of 50, row 10 gives an
            // offset of 10 * 50 - 16 = 484, which leaves a strip of 16 points above the row.
            table->setContentOffset(GRPoint(0, self->dataProvider_->customEstimatedCellHeight() * double(row) - kCustomRowScrollOffset));
        } else {
            // Automatic heights: the row's own rectangle, not an estimate times the row.
            table->_scrollRectToTopAnimated(table->rectForRowAtIndexPath(UXIndexPath::indexPathForRowInSection(row, 0)), false);
        }
    });
}

// Finds the first row of section 0 whose end day begins at or before the date, which relies on the
// newest objects coming first. For 10 June at midnight and rows ending on 12 June, 10 June at
// 15:00 and 8 June, it returns 1. Objects without an end date are passed over. If nothing matches,
// the last row is returned, which is -1 for an empty section.
int64_t QVDataListViewController::_closestRowToDate(const KQDate& date) {
    if (!dataProvider_ || dataProvider_->numberOfSections() == 0) return -1;
    const int64_t count = int64_t(dataProvider_->numberOfObjectsForSection(0));
    auto calendar = KQGregorianCalendar::currentCalendar();
    for (int64_t index = 0; index < count; ++index) {
        auto object = dataProvider_->objectAtIndexForSection(uint64_t(index), 0);
        const std::optional<KQDate> end = qv_endDateForDataObject(object.get());
        // The start of the end day is compared, not the end itself; otherwise a sample from the
        // afternoon of the chosen day would count as too late for a date at midnight.
        if (end && calendar->startOfDayForDate(*end) <= date) return index;
    }
    return count - 1;
}

void QVDataListViewController::_updateRightBarButtonItems() { navigationItem()->setRightBarButtonItemAnimated(_rightBarButtonItem(), false); }

std::shared_ptr<UXBarButtonItem> QVDataListViewController::_rightBarButtonItem() {
    // No answer from the provider counts as no calendar, and the edit item is used.
    const std::optional<bool> calendar = dataProvider_ ? dataProvider_->calendarDateSelectorVisible() : std::nullopt;
    if (calendar && *calendar) {
        auto weak = kq::weakSelf(this);
        auto item = UXBarButtonItem::initWithTitleStyleAction(localized("CALENDAR"), UXBarButtonItemStyle::Plain, [weak](UXBarButtonItem&) {
            if (auto self = weak.lock()) self->_calendarDateSelectorButtonTapped();
        });
        item->setEnabled(_dataProviderEnabled());
        return item;
    }
    return editButtonItem();
}

// ---- table

int64_t QVDataListViewController::numberOfSectionsInTableView(UXTableView&) {
    return dataProvider_ ? int64_t(dataProvider_->numberOfSections()) : 0;
}

// Adds a loading row after the last section's objects while the provider reports more to come.
// With 20 objects there, the section has 21 rows and row 20 is the loading row. An empty last
// section gets none, nor does a provider that gives no answer on completeness.
int64_t QVDataListViewController::tableViewNumberOfRowsInSection(UXTableView&, int64_t section) {
    if (!dataProvider_ || section < 0) return 0;
    int64_t rows = int64_t(dataProvider_->numberOfObjectsForSection(uint64_t(section)));
    const bool last = uint64_t(section) + 1 == dataProvider_->numberOfSections();
    const std::optional<bool> complete = dataProvider_->hasCompleteDataSet();
    if (last && rows > 0 && complete && !*complete) ++rows;
    return rows;
}

// The counterpart of the extra row in the row count: a row at or past the object count has no
// object behind it. Callers must test this before they ask the provider for the object at a path.
bool QVDataListViewController::_isLoadingRow(UXIndexPath path) {
    return dataProvider_ && path.row >= int64_t(dataProvider_->numberOfObjectsForSection(uint64_t(path.section)));
}

std::shared_ptr<UXTableViewCell> QVDataListViewController::tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    if (_isLoadingRow(path)) {
        // The provider may supply its own loading cell; a null result falls back to the spinner
        // cell.
        if (auto cell = dataProvider_->customLoadingCellForRowAtIndexPathTableView(path, table)) return cell;
        return table.dequeueReusableCellWithIdentifier(QVSpinnerTableViewCell::defaultReuseIdentifier());
    }
    auto object = dataProvider_->objectAtIndexForSection(uint64_t(path.row), uint64_t(path.section));
    if (cellStyle_ == QVDataListCellStyleCustom) return dataProvider_->customCellForObjectIndexPathTableView(object, path, table);
    if (cellStyle_ == QVDataListCellStyleSubtitle) {
        std::shared_ptr<QVDataListViewControllerCell> cell =
            std::dynamic_pointer_cast<QVDataListViewControllerCell>(table.dequeueReusableCellWithIdentifier(kSubtitleCellIdentifier));
        // No factory is registered here for this identifier, so the cell is created when there is
        // none to reuse or when the reused one is of another class. The value cell below does the
        // same.
        if (!cell) cell = QVDataListViewControllerCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Subtitle, kSubtitleCellIdentifier);
        cell->titleTextLabel()->setText(dataProvider_->textForObject(object));
        cell->subtitleTextLabel()->setText(dataProvider_->secondaryTextForObject(object));
        cell->iconImageView()->setImage(_sourceIconForObject(object));
        return cell;
    }
    std::shared_ptr<QVDataTableViewCell> cell =
        std::dynamic_pointer_cast<QVDataTableViewCell>(table.dequeueReusableCellWithIdentifier(kValueCellIdentifier));
    if (!cell) cell = QVDataTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Value1, kValueCellIdentifier);
    cell->setAccessoryType(UXTableViewCellAccessoryType::DisclosureIndicator);
    XJSourceRef source = qv_sourceForDataObject(object.get());
    // The source must be set before the icon is requested, because the completion compares the
    // cell's source with the bundle identifier it was started for.
    cell->setSource(source);
    // Application icons are loaded with a completion, and a missing icon leaves the image view as
    // it is. Sources that are not applications, or have no bundle identifier, get their icon at
    // once.
    if (source && source->_isApplication() && !source->bundleIdentifier().empty()) {
        const std::string bundle = source->bundleIdentifier();
        std::weak_ptr<QVDataTableViewCell> weakCell = cell;
        XJAppImageManager::sharedImageManager()->loadAppIconForIdentifierOnCompletion(bundle, [weakCell, bundle](std::shared_ptr<const UXImage> icon) {
            if (!icon) return;
            onMain([weakCell, bundle, icon] {
                auto cell = weakCell.lock();
                // The cell may show another row by now.
                if (cell && cell->source() && cell->source()->bundleIdentifier() == bundle) cell->imageView()->setImage(icon);
            });
        });
    } else {
        cell->imageView()->setImage(_sourceIconForObject(object));
    }
    cell->setDisplayValue(dataProvider_->textForObject(object));
    cell->setDateString(dataProvider_->secondaryTextForObject(object));
    cell->setDisplayValueAdjustsFontSizeToFitWidth(dataProvider_->textAdjustsFontSizeToFitWidth());
    return cell;
}

// Tries the most specific icon first. The Bluetooth icon needs display type 6, a local-device
// source that is no application, and a device whose own identifier differs from the source's. If
// that icon is missing, the search goes on: a connected gym device comes next, then the source.
UXImageRef QVDataListViewController::_sourceIconForObject(const std::shared_ptr<const KQObject>& object) const {
    XJSourceRef source = qv_sourceForDataObject(object.get());
    XJDeviceRef device = qv_deviceForDataObject(object.get());
    if (displayType_ && displayType_->displayTypeIdentifier() == 6 && source && !source->_isApplication() && source->isLocalDevice() &&
        device && !device->localIdentifier().empty() && source->bundleIdentifier() != device->localIdentifier()) {
        if (auto icon = QVIconForBluetooth()) return icon;
    }
    if (device && device->isConnectedGymDevice()) return QVIconForDevice(device);
    return QVIconForSource(source);
}

std::optional<std::string> QVDataListViewController::tableViewTitleForHeaderInSection(UXTableView&, int64_t section) {
    if (!dataProvider_ || section < 0) return std::nullopt;
    return dataProvider_->titleForSection(uint64_t(section));
}

std::shared_ptr<UXView> QVDataListViewController::tableViewViewForHeaderInSection(UXTableView& table, int64_t section) {
    auto header = table.dequeueReusableHeaderFooterViewWithIdentifier(kHeaderIdentifier);
    if (header && dataProvider_ && section >= 0) header->textLabel()->setText(dataProvider_->titleForSection(uint64_t(section)));
    return header;
}

bool QVDataListViewController::tableViewCanEditRowAtIndexPath(UXTableView&, UXIndexPath path) {
    // The loading row is never editable, whatever the provider answers.
    if (!dataProvider_ || _isLoadingRow(path)) return false;
    const std::optional<bool> answer = dataProvider_->canEditRowAtIndexPath(path);
    // A provider that gives no answer leaves the row editable.
    return answer.value_or(true);
}

void QVDataListViewController::tableViewCommitEditingStyleForRowAtIndexPath(UXTableView& table, UXTableViewCellEditingStyle style,
                                                                             UXIndexPath path) {
    // Editability is tested again at the commit, which also keeps the loading row from reaching
    // the deletion code.
    if (style != UXTableViewCellEditingStyle::Delete || !tableViewCanEditRowAtIndexPath(table, path)) return;
    // Where samples can have associated ones, the person first chooses what to delete. The row
    // stays until then, and cancelling leaves everything as it was.
    if (displayType_ && displayType_->supportsAssociatedSamples()) {
        auto weak = kq::weakSelf(this);
        _deleteAssociatedSamplesConfirmationPluralDeleteBlock(false, [weak, path](uint64_t options) {
            if (auto self = weak.lock()) self->_deleteRowAtIndexPathWithOptions(path, options);
        });
        return;
    }
    _deleteRowAtIndexPathWithOptions(path, QVDataListDeleteObjectOnly);
}

// Deletes one row in two steps: the store is asked to delete the object, and the row leaves the
// provider and the table at once, without waiting for the outcome.
void QVDataListViewController::_deleteRowAtIndexPathWithOptions(UXIndexPath path, uint64_t options) {
    auto weak = kq::weakSelf(this);
    // The store deletion must be requested before the provider drops the object; afterwards the
    // same path would name the following row or none.
    dataProvider_->deleteObjectsAtIndexPathHealthStoreOptionsCompletion(
        path, profile_ ? profile_->healthStore() : nullptr, options, [weak](bool success, KQErrorRef) {
            onMain([weak, success] {
                auto self = weak.lock();
                // Success needs no reload, as the row has already gone, unless it was the last
                // one: then the reload brings up the empty view. After a failure the table is read
                // again from the provider.
                if (self && (!success || !self->_dataProviderEnabled())) self->_reloadAllData();
            });
        });
    // The table's update has to match what the provider did. Deleting one of three rows removes
    // that row; if the provider drops a section along with its only row, the whole section must
    // go, or the section counts would disagree.
    bool sectionRemoved = false;
    dataProvider_->removeObjectAtIndexForSectionSectionRemoved(uint64_t(path.row), uint64_t(path.section), &sectionRemoved);
    if (sectionRemoved)
        tableView()->deleteSectionsWithRowAnimation({path.section}, UXTableViewRowAnimation::Fade);
    else
        tableView()->deleteRowsAtIndexPathsWithRowAnimation({path}, UXTableViewRowAnimation::Fade);
}

// Asks whether associated samples should go too and passes the answer to the block as an option.
// The block is not called on cancel, and the plural flag changes only the wording.
void QVDataListViewController::_deleteAssociatedSamplesConfirmationPluralDeleteBlock(bool plural,
                                                                                    std::function<void(uint64_t options)> deleteBlock) {
    auto sheet = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
        localized("DELETE_ALL_ASSOCIATED_TITLE"),
        localized(plural ? "DELETE_ALL_ASSOCIATED_MESSAGE_PLURAL" : "DELETE_ALL_ASSOCIATED_MESSAGE"), UXAlertControllerStyle::ActionSheet);
    sheet->addAction(UXAlertAction::actionWithTitleStyleHandler(localized("CANCEL"), UXAlertActionStyle::Cancel, nullptr));
    sheet->addAction(UXAlertAction::actionWithTitleStyleHandler(
        localized(plural ? "DELETE_ALL_ASSOCIATED_YES_PLURAL" : "DELETE_ALL_ASSOCIATED_YES"), UXAlertActionStyle::Destructive,
        [deleteBlock](UXAlertAction&) { deleteBlock(QVDataListDeleteWithAssociatedSamples); }));
    sheet->addAction(UXAlertAction::actionWithTitleStyleHandler(
        localized(plural ? "DELETE_ALL_ASSOCIATED_NO_PLURAL" : "DELETE_ALL_ASSOCIATED_NO"), UXAlertActionStyle::Default,
        [deleteBlock](UXAlertAction&) { deleteBlock(QVDataListDeleteObjectOnly); }));
    presentViewControllerAnimatedCompletion(sheet, true, nullptr);
}

void QVDataListViewController::_deleteAllButtonTapped() {
    auto weak = kq::weakSelf(this);
    // The associated-samples sheet serves as the confirmation here, so the plain one below is used
    // only for types without such samples.
    if (displayType_ && displayType_->supportsAssociatedSamples()) {
        _deleteAssociatedSamplesConfirmationPluralDeleteBlock(true, [weak](uint64_t options) {
            if (auto self = weak.lock()) self->_deleteAllWithOptions(options);
        });
        return;
    }
    auto sheet = UXAlertController::alertControllerWithTitleMessagePreferredStyle(localized("DELETE_ALL_CONFIRMATION_TITLE"), std::nullopt,
                                                                                  UXAlertControllerStyle::ActionSheet);
    sheet->addAction(UXAlertAction::actionWithTitleStyleHandler(localized("CANCEL"), UXAlertActionStyle::Cancel, nullptr));
    sheet->addAction(UXAlertAction::actionWithTitleStyleHandler(localized("DELETE_ALL_BUTTON_TITLE"), UXAlertActionStyle::Destructive,
                                                                [weak](UXAlertAction&) {
                                                                    if (auto self = weak.lock()) self->_deleteAllWithOptions(QVDataListDeleteObjectOnly);
                                                                }));
    presentViewControllerAnimatedCompletion(sheet, true, nullptr);
}

// Display type 100 also covers heartbeat series, which are stored under a type of their own and
// would otherwise remain after a delete-all. Without a display type the list is empty.
std::vector<XJObjectTypeRef> QVDataListViewController::_sampleTypesForDeleteAll() const {
    std::vector<XJObjectTypeRef> types;
    if (displayType_ && displayType_->sampleType()) types.push_back(displayType_->sampleType());
    if (displayType_ && displayType_->displayTypeIdentifier() == 100) types.push_back(XJSeriesType::heartbeatSeriesType());
    return types;
}

void QVDataListViewController::_deleteAllWithOptions(uint64_t options) {
    const auto types = _sampleTypesForDeleteAll();
    // Both bits, as for one row: "yes, with the associated samples" is done.
    const uint64_t storeOptions = options & 3;
    auto store = profile_ ? profile_->healthStore() : nullptr;
    auto weak = kq::weakSelf(this);
    // Shared by the completions below. They may finish after the page has gone, so it is held
    // weakly, and the reload is sent to the main queue.
    auto reload = [weak] {
        onMain([weak] {
            if (auto self = weak.lock()) self->_reloadAllData();
        });
    };
    if (store) {
        // With a predicate, the deletion is limited to matching samples and made type by type, so
        // each type reports its own failure. Without one, a single request covers all the types.
        if (auto predicate = dataProvider_->defaultQueryPredicate()) {
            for (const auto& type : types)
                store->deleteObjectsOfTypePredicateOptionsWithCompletion(
                    type, predicate, storeOptions, [type, predicate, reload](bool success, int64_t, KQErrorRef error) {
                        if (success) return;
                        KQLogError(XJLogLegacy(), "Error deleting samples of type %{public}@ with predicate %@: %@", type->identifier(),
                                   predicate->predicateFormat(), error ? error->description() : std::string());
                        reload();
                    });
        } else {
            std::string names;
            // The names are joined ahead of the request for use in the failure message; two types
            // give "a, b", with no separator in front of the first.
            for (const auto& type : types) names += (names.empty() ? "" : ", ") + type->identifier();
            store->deleteAllSamplesWithTypesSourceBundleIdentifierOptionsCompletion(
                types, std::nullopt, storeOptions, [names, reload](bool success, KQErrorRef error) {
                    if (success) return;
                    KQLogError(XJLogLegacy(), "Error deleting samples of types %{public}@: %@", names,
                               error ? error->description() : std::string());
                    reload();
                });
        }
    }
    // The rows go at once, while the store may still be deleting; its completions therefore act
    // only on failure. Without a store, just the provider's data is cleared.
    dataProvider_->deleteAllData();
    setEditingAnimated(false, true);
    _reloadAllData();
}

void QVDataListViewController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    if (_isLoadingRow(path)) return;
    // The provider may have no page for a row; the row is then simply deselected.
    if (auto page = dataProvider_->viewControllerForItemAtIndexPath(path))
        if (auto navigation = navigationController()) navigation->pushViewControllerAnimated(page, true);
    table.deselectRowAtIndexPathAnimated(path, true);
}

// ---- calendar and dates

void QVDataListViewController::_calendarDateSelectorButtonTapped() {
    // The month view opens at the current date, not at the row on screen. It gets this page's
    // sample type, color and predicate, so that it covers the same data as the list.
    auto month = QVInteractiveChartsMonthViewController::initWithProfileDate(profile_, KQDate::now());
    if (displayType_) {
        month->setSampleType(displayType_->sampleType());
        if (profile_ && profile_->displayCategoryController())
            month->setSampleColor(displayType_->colorWithDisplayCategoryController(*profile_->displayCategoryController()));
    }
    month->setAdditionalSamplePredicate(dataProvider_->defaultQueryPredicate());
    // The delegate is weak, and the chosen day comes back through
    // monthViewControllerDidSelectDate.
    month->setDelegate(kq::weakAs<QVTodayMonthViewControllerDelegate>(this));
    presentViewControllerAnimatedCompletion(XJNavigationController::initWithRootViewController(month), true, nullptr);
}

void QVDataListViewController::monthViewControllerDidSelectDate(UXViewController&, const KQDate& date) {
    resetDataAndScrollToDate(date);
    dismissViewControllerAnimatedCompletion(true, nullptr);
}

void QVDataListViewController::resetDataAndScrollToDate(const KQDate& date) {
    // The date is stored before the provider is asked, because its next update consumes it in
    // _dataProviderDidUpdate, once the data is there to scroll to. It is also kept when the
    // provider cannot load by date, and then applies to whichever update comes next.
    scrollToDate_ = date;
    if (!dataProvider_ || !dataProvider_->respondsToViewControllerWantsDataIncludingDate()) return;
    dataProvider_->viewControllerWantsDataIncludingDate(date);
    // The spinner is created in viewDidLoad, so it is missing if a date is requested before the
    // view has loaded.
    if (spinner_) spinner_->startAnimating();
    _reloadAllData();
}

void QVDataListViewController::scrollViewDidScroll(UXScrollView& scrollView) {
    // A table keeps no content size of its own: its rows and headers stacked are its content.
    auto* table = dynamic_cast<UXTableView*>(&scrollView);
    const double content = table ? UXTableViewContentHeight(*table) : scrollView.contentSize().height;
    // This is the content left below the visible part. With a content height of 5000, an offset of
    // 3600 and a frame of 800, 600 remain; that is less than a screen of 800, so the provider is
    // told. This repeats on each scroll event near the end, so the provider must cope with
    // repeated calls.
    const double remaining = content - (scrollView.contentOffset().y + scrollView.frame().height());
    if (remaining < view()->bounds().height() && dataProvider_) dataProvider_->viewControllerIsNearEndOfScreen();
}

void QVDataListViewController::viewWillLayoutSubviews() {
    const GRRect bounds = view()->bounds();
    // No navigation or tab bar of their own here: both count as zero height.
    if (spinner_) spinner_->setCenter(GRPoint(bounds.width() / 2, bounds.height() / 2));
    if (noContentView_) {
        const UXEdgeInsets safe = view()->safeAreaInsets();
        // The frame gives the view its size and the center then shifts it to the middle of the
        // safe area. With a height of 800 and insets of 20 and 34, the center lies at 400 - 27 =
        // 373.
        noContentView_->setFrame(bounds);
        noContentView_->setCenter(GRPoint(bounds.width() / 2, bounds.height() / 2 - (safe.top + safe.bottom) / 2));
    }
}

// Reports the page as the current user activity, titled with the display type's name. This waits
// until the page is on screen, and without a profile or activity manager nothing is reported.
void QVDataListViewController::viewDidAppear(bool animated) {
    XJTableViewController::viewDidAppear(animated);
    if (!profile_ || !profile_->userActivityManager()) return;
    const std::string title = KQFormat(localized("SHOW_ALL_DATA_UA_FORMAT"), displayType_ ? displayType_->displayName() : std::string());
    profile_->userActivityManager()->changeActivityForResponderActivityDictionaryTitleKeywords(
        kq::weakAs<QVUserActivityResponder>(this).lock(), std::nullopt, title, std::nullopt);
}

// The page answers as the responder itself, whatever the dictionary holds, and opens nothing
// further.
std::shared_ptr<QVUserActivityResponder> QVDataListViewController::applyTransitionActivity(const KQDictionary&) {
    return kq::weakAs<QVUserActivityResponder>(this).lock();
}
