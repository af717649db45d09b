/*
 * Lists a profile's medical records in groups, for the whole profile, one account or one category,
 * and loads further pages as the user nears the end. The factory fixes the account predicate or
 * the category before the view loads; viewDidLoad builds the display item provider from them and
 * starts collecting. Provider updates and search answers are handled on the main queue and reload
 * the table. On an account page section 0 belongs to the account itself, so table sections run one
 * ahead of provider groups. loadingNextPage_ holds back further page requests while one is
 * outstanding.
 */
#include "health/ViewControllers/Clinical/QVMedicalRecordTimelineViewController.h"

#include <algorithm>

#include "health/QVProfile.h"
#include "health/Utilities/QVUtilities.h"
#include "health/ViewControllers/Clinical/Account/QVClinicalAccountDetailsViewController.h"
#include "health/ViewControllers/Clinical/Account/QVClinicalAccountErrorManager.h"
#include "health/ViewControllers/Clinical/QVMedicalRecordDetailViewController.h"
#include "health/Views/Clinical/QVMedicalRecordTableViewUtility.h"
#include "health/Views/Clinical/QVMedicalRecordTimelineHeaderView.h"
#include "platform/diagnostics/OWDServerConnection.h"
#include "platform/diagnostics/RecordsCategoryInteractionMetricEvent.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/intl/KQLocalizedSearch.h"
#include "platform/log/KQLog.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/stores/health/XJQuery.h"
#include "platform/stores/health/XJSensitiveLogItem.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXContentUnavailableView.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXScrollViewKeyboardDismiss.h"

namespace {

// The account's own category id in the interaction metric.
constexpr int64_t kAccountMetricCategoryId = 11;
constexpr double kAccountHeaderHeight = 23;
constexpr double kFooterHeight = 20;

// Any white space a keyboard types (an ideographic or no-break space too) is trimmed, so that it alone
// clears the search.
std::string trimmedLowercase(const std::string& text) { return KQLocalizedLowercaseString(KQTrimWhiteSpace(text)); }

}  // namespace

// Common part of the three factories. It leaves account and category unset, which is the state of
// a page for the whole profile.
QVMedicalRecordTimelineViewController::Ref QVMedicalRecordTimelineViewController::_make(std::shared_ptr<QVProfile> profile,
                                                                                       bool showInitialSearchBar) {
    KQ_ASSERT_ON_QUEUE(KQQueue::main());
    auto page = Ref(new QVMedicalRecordTimelineViewController());
    page->_initWithStyle(UXTableViewStyle::Plain);
    page->profile_ = std::move(profile);
    page->showSearchBar_ = showInitialSearchBar;
    return page;
}

QVMedicalRecordTimelineViewController::Ref QVMedicalRecordTimelineViewController::initWithProfileShowInitialSearchBar(
    std::shared_ptr<QVProfile> profile, bool showInitialSearchBar) {
    return _make(std::move(profile), showInitialSearchBar);
}

// The account must not be null, as its identifier and title are read here. The predicate has to be
// in place before the view loads, because the provider's first filter is built from it.
QVMedicalRecordTimelineViewController::Ref QVMedicalRecordTimelineViewController::initWithProfileAccountShowInitialSearchBar(
    std::shared_ptr<QVProfile> profile, XJClinicalAccountRef account, bool showInitialSearchBar) {
    auto page = _make(std::move(profile), showInitialSearchBar);
    page->account_ = std::move(account);
    // This flag, not account_, decides whether section 0 is the account section, and with it how
    // sections are mapped to groups.
    page->shouldShowTimelineSource_ = true;
    page->accountPredicate_ = XJQuery::predicateForRecordsFromClinicalAccountIdentifier(page->account_->identifier());
    page->navigationItem()->setTitle(page->account_->title());
    return page;
}

// The category must not be null. It later decides the sample types, the extra predicates and
// whether the page can be searched.
QVMedicalRecordTimelineViewController::Ref QVMedicalRecordTimelineViewController::initWithProfileCategoryShowInitialSearchBar(
    std::shared_ptr<QVProfile> profile, QVMedicalRecordCategoryRef category, bool showInitialSearchBar) {
    auto page = _make(std::move(profile), showInitialSearchBar);
    page->category_ = std::move(category);
    page->navigationItem()->setTitle(page->category_->displayName());
    return page;
}

// Stops the timer and the data collection so that neither goes on working for a page that no
// longer exists. Nothing called from here may use weakPage, since shared_from_this has no owner
// left to share with during destruction.
QVMedicalRecordTimelineViewController::~QVMedicalRecordTimelineViewController() {
    if (searchThrottleTimer_) searchThrottleTimer_->invalidate();
    if (displayItemProvider_) displayItemProvider_->stopCollectingData();
    _removeSearchController();
}

// Timers and completion handlers capture this instead of the page and lock it when they run, so
// pending work doesn't prolong the page's life. It works only while a shared_ptr owns the page.
std::weak_ptr<QVMedicalRecordTimelineViewController> QVMedicalRecordTimelineViewController::weakPage() {
    return kq::as<QVMedicalRecordTimelineViewController>(shared_from_this());
}

void QVMedicalRecordTimelineViewController::viewDidLoad() {
    XJTableViewController::viewDidLoad();
    auto& table = *tableView();
    if (shouldShowTimelineSource_) {
        // An existing header's width is kept; otherwise the table's own width is used. Only
        // account pages get this strip of empty space at the top.
        const double width = table.tableHeaderView() ? table.tableHeaderView()->frame().size.width : table.frame().size.width;
        table.setTableHeaderView(UXView::initWithFrame({{0, 0}, {width, kAccountHeaderHeight}}));
    }
    table.setTableFooterView(UXView::initWithFrame({{0, 0}, {0, kFooterHeight}}));
    table.setBackgroundColor(UXColor::groupTableViewBackgroundColor());
    setKeyboardDismissMode(table, UXScrollViewKeyboardDismissMode::OnDrag);
    table.metrics().separatorStyle = 0;
    // A source row with its error, and a record with its detail, are as tall as their texts.
    table.metrics().automaticRowHeight = true;
    table.metrics().estimatedRowHeight = XJTableViewDefaultRowHeight;
    // The cells dequeued in _tableViewSourceCellForRow come from these factories, so both must be
    // registered before the table asks for its first row.
    table.registerCellFactoryForCellReuseIdentifier([](const std::string&) { return QVMedicalRecordTimelineReconnectCell::init(); },
                                                    QVMedicalRecordTimelineReconnectCell::defaultReuseIdentifier());
    table.registerCellFactoryForCellReuseIdentifier([](const std::string&) { return QVMedicalRecordTimelineSourceCell::init(); },
                                                    QVMedicalRecordTimelineSourceCell::defaultReuseIdentifier());
    QVMedicalRecordTableViewUtility::registerReuseIdentifiersWithTableView(table);

    // The provider must exist before collecting starts, because _startCollectingData uses it
    // without a check.
    _setupDisplayItemProvider();
    // With the flag set the search bar is there from the start; without it, the bar waits until
    // the first records have come in.
    if (showSearchBar_) {
        _setupSearchController();
        _installSearchController();
    }
    _postOWDMetricForTimelineCategory();
    _startCollectingData();
}

void QVMedicalRecordTimelineViewController::viewDidAppear(bool animated) {
    _updateActivityForViewDidAppear();
    XJTableViewController::viewDidAppear(animated);
    // From here on the search controller may be added or removed directly by data updates. Before
    // this point _updateTableViewGroups leaves that to the check below.
    viewAppeared_ = true;
    _assertSearchControllerStatus();
}

// Brings the navigation item into line with navigationSearchController_ once the page is on
// screen. The two can differ because updates that came in before the page appeared changed only
// the member.
void QVMedicalRecordTimelineViewController::_assertSearchControllerStatus() {
    const auto& item = navigationItem();
    if (navigationSearchController_ && !UXNavigationItemSearchController(*item)) {
        _installSearchController();
    } else if (!navigationSearchController_ && UXNavigationItemSearchController(*item)) {
        // The bar was installed in viewDidLoad, but the first data turned out to be empty and the
        // controller was dropped. The bar is collapsed first and taken off the navigation item
        // only when that has finished.
        auto weak = weakPage();
        UXNavigationItemCollapseSearchPalette(item, QVMedicalRecordTimelineSearchPaletteCollapseSeconds, [weak] {
            if (auto page = weak.lock()) page->_uninstallSearchController();
        });
    }
    // _setupSearchController turned hiding off so that the bar starts out visible; from now on it
    // may scroll away.
    UXNavigationItemSetHidesSearchBarWhenScrolling(item, true);
}

void QVMedicalRecordTimelineViewController::_setupDisplayItemProvider() {
    // Stays unset without a category, so the provider gets no extra predicates.
    std::optional<QVMedicalRecordCategory::Predicates> additional;
    if (category_) additional = category_->additionalPredicatesForCategory();
    displayItemProvider_ = QVMedicalRecordDisplayItemProvider::initWithProfileDisplayItemOptionsSampleTypesFilterAdditionalPredicatesSortDescriptors(
        profile_, category_ ? 2 : 0, _sampleTypesToDisplay(), _filterFromCurrentPredicates(), std::move(additional),
        {KQSortDescriptor{"sortDate.date", false}});
}

// Combines what the page is limited to with what the user searches for. On an account page a
// search gives two parts joined by "and", so hits stay within the account; when the search is
// cleared, the account predicate is returned alone. With neither part there is no filter.
KQOptionalPredicate QVMedicalRecordTimelineViewController::_filterFromCurrentPredicates() const {
    std::vector<KQPredicate> parts;
    if (accountPredicate_) parts.push_back(*accountPredicate_);
    if (searchPredicate_) parts.push_back(*searchPredicate_);
    if (parts.empty()) return std::nullopt;
    if (parts.size() == 1) return parts.front();
    return KQPredicate::andPredicateWithSubpredicates(parts);
}

// A category's own types win. Without a category, or with one that names no types, the result is
// the supported types less those of the unknown category: with A, B and C supported and C unknown,
// it is A and B.
std::vector<XJObjectTypeRef> QVMedicalRecordTimelineViewController::_sampleTypesToDisplay() const {
    if (category_ && !category_->sampleTypes().empty()) return category_->sampleTypes();
    std::vector<XJObjectTypeRef> types;
    const auto& unknown = QVMedicalRecordDisplayItemProvider::unknownRecordCategory()->sampleTypes();
    for (const auto& type : QVMedicalRecordDisplayItemProvider::allSupportedSampleTypes()) {
        // Compared by isEqual, since the two lists may hold different objects for the same type.
        const bool isUnknown = std::any_of(unknown.begin(), unknown.end(), [&](const XJObjectTypeRef& u) { return u->isEqual(*type); });
        if (!isUnknown) types.push_back(type);
    }
    return types;
}

void QVMedicalRecordTimelineViewController::_startCollectingData() {
    // Counts the initial load as a page request, so scrolling can't ask for another page before
    // the first update has come in.
    loadingNextPage_ = true;
    auto weak = weakPage();
    // The handler runs for every update and ends in _updateTableViewGroups, which asserts the main
    // queue, so the provider has to call it there.
    displayItemProvider_->startCollectingDataWithUpdateHandler([weak] {
        auto page = weak.lock();
        if (!page) return;
        page->loadingNextPage_ = false;
        page->_updateTableViewGroups();
    });
}

// Adjusts everything that depends on whether there are records: the rows, the "no data" background
// and the search bar.
void QVMedicalRecordTimelineViewController::_updateTableViewGroups() {
    KQ_ASSERT_ON_QUEUE(KQQueue::main());
    const int64_t groups = displayItemProvider_->numberOfGroups();
    auto& table = *tableView();
    table.reloadData();
    if (groups < 1) {
        table.setBackgroundView(UXContentUnavailableView::initWithFrameTitleStyle({}, QVLocalizedString("CHART_NO_DATA"), 1));
        // A search without hits also gives zero groups, but then the bar must stay so that the
        // user can change the query. Search is taken away only when there is nothing to search.
        if (!searchPredicate_) {
            navigationSearchController_ = nullptr;
            medicalRecordSearchController_ = nullptr;
            // Before the page has appeared only the members are cleared;
            // _assertSearchControllerStatus removes the bar later.
            if (viewAppeared_) _uninstallSearchController();
        }
        return;
    }
    table.setBackgroundView(nullptr);
    // Does nothing if the navigation item already has a search controller, so repeated updates
    // don't replace the one in use.
    _setupSearchController();
    if (viewAppeared_) _installSearchController();
    // A list shorter than the table may never be scrolled, so the next page is requested here.
    // With 300 points of content in a table 600 high, a page is requested, and its update repeats
    // the test.
    if (UXTableViewContentHeight(table) < table.frame().size.height && !loadingNextPage_) {
        loadingNextPage_ = true;
        displayItemProvider_->requestDataOfNextPage();
    }
}

void QVMedicalRecordTimelineViewController::_postOWDMetricForCategoryType(uint32_t type) {
    // Copied out here so that the completion needs no page and the event is posted even if the
    // page has closed meanwhile.
    const bool accountPage = shouldShowTimelineSource_;
    const int64_t categoryType = category_ ? category_->categoryType() : 0;
    profile_->healthStore()->fetchDaemonPreferenceForKeyCompletion(
        kXJSettingsUserDefaultClinicalDataCollectionOptInKey, [type, accountPage, categoryType](KQValue value, KQErrorRef) {
            auto event = RecordsCategoryInteractionMetricEvent::init();
            event->setType(type);
            // The category id is added only when the stored opt-in preference is 1. In every other
            // case, including a missing value, the event goes out with its type alone.
            if (!value.isNil() && !value.isNull() && value.integerValue() == 1)
                event->setCategoryId(accountPage ? kAccountMetricCategoryId : OWDCategoryIDForCategoryType(categoryType));
            OWDPostMetric(RecordsCategoryInteractionMetricIdentifier, event);
        });
}

void QVMedicalRecordTimelineViewController::updateSearchResultsForSearchController(UXSearchController&) {
    // Each change restarts the wait, so a burst of typing leads to one query, run after the last
    // change.
    if (searchThrottleTimer_) searchThrottleTimer_->invalidate();
    auto weak = weakPage();
    searchThrottleTimer_ = KQTimer::scheduledTimer(QVMedicalRecordTimelineSearchThrottleSeconds, false, [weak](const KQTimerRef&) {
        if (auto page = weak.lock()) page->_searchControllerHasQueryChange();
    });
}

void QVMedicalRecordTimelineViewController::_searchControllerHasQueryChange() {
    KQ_ASSERT_ON_QUEUE(KQQueue::main());
    const std::string query = navigationSearchController_ ? trimmedLowercase(navigationSearchController_->searchBar()->text()) : "";
    // Recorded before either branch, so clearing the field also invalidates a search under way: an
    // answer for "abc" finds an empty current query and is dropped.
    currentQuery_ = query;
    if (query.empty()) {
        // With the search part gone, the filter falls back to the account predicate, or to none.
        searchPredicate_ = std::nullopt;
        displayItemProvider_->setFilter(_filterFromCurrentPredicates());
        tableView()->reloadData();
        return;
    }
    if (!medicalRecordSearchController_) return;
    auto weak = weakPage();
    medicalRecordSearchController_->searchMedicalRecordUUIDsWithQueryCompletion(query, [weak, query](std::optional<std::vector<KQUUID>> uuids) {
        // No list means the search gave no answer, and the current filter stays. An empty list is
        // an answer, and still sets a search predicate.
        if (!uuids) return;
        auto predicate = XJQuery::predicateForObjectsWithUUIDs(*uuids);
        // The page and the table are touched only on the main queue, and currentQuery_ is compared
        // there too, where it is written.
        KQQueue::main()->async([weak, query, predicate] {
            auto page = weak.lock();
            // An answer to a query the user has since changed would show the wrong records.
            if (!page || page->currentQuery_ != query) return;
            page->searchPredicate_ = predicate;
            page->displayItemProvider_->setFilter(page->_filterFromCurrentPredicates());
            page->tableView()->reloadData();
        });
    });
}

// Creates the two search objects but doesn't show them; _installSearchController puts the bar on
// the navigation item.
void QVMedicalRecordTimelineViewController::_setupSearchController() {
    if (UXNavigationItemSearchController(*navigationItem())) return;
    // This category has no search. navigationSearchController_ then stays null, and the install
    // that follows sets a null controller on the navigation item, which leaves it without a bar.
    if (category_ && category_->categoryType() == QVMedicalRecordCategoryTypeOtherRecords) return;
    medicalRecordSearchController_ =
        XJMedicalRecordSearchController::initWithHealthStoreHealthRecordsStore(profile_->healthStore(), profile_->healthRecordsStore());
    navigationSearchController_ = UXSearchController::initWithSearchResultsController(nullptr);
    auto self = kq::as<QVMedicalRecordTimelineViewController>(shared_from_this());
    navigationSearchController_->setDelegate(std::static_pointer_cast<UXSearchControllerDelegate>(self));
    navigationSearchController_->setSearchResultsUpdater(std::static_pointer_cast<UXSearchResultsUpdating>(self));
    // Results appear in this same table, as no separate results controller was given, so the table
    // must not be covered during a search.
    navigationSearchController_->setObscuresBackgroundDuringPresentation(false);
    UXViewControllerSetDefinesPresentationContext(*this, true);
    UXNavigationItemSetHidesSearchBarWhenScrolling(navigationItem(), false);
}

void QVMedicalRecordTimelineViewController::_removeSearchController() {
    // A missing record search controller means that search was never set up or has already been
    // dropped.
    if (!medicalRecordSearchController_) return;
    medicalRecordSearchController_ = nullptr;
    _uninstallSearchController();
}

void QVMedicalRecordTimelineViewController::_installSearchController() {
    // A controller already in place is left alone, so callers may call this on every update.
    if (!UXNavigationItemSearchController(*navigationItem())) UXNavigationItemSetSearchController(navigationItem(), navigationSearchController_);
}

void QVMedicalRecordTimelineViewController::_uninstallSearchController() {
    if (UXNavigationItemSearchController(*navigationItem())) UXNavigationItemSetSearchController(navigationItem(), nullptr);
}

// True just for the account's row at the top; the reconnect row below it is in the same section
// but doesn't count.
bool QVMedicalRecordTimelineViewController::_indexPathIsSourceCell(UXIndexPath path) const {
    return shouldShowTimelineSource_ && path.section == 0 && path.row == 0;
}

// Only account pages set account_, so this is false on all others.
bool QVMedicalRecordTimelineViewController::_shouldShowReconnectCell() const { return account_ && account_->hasErrorState(); }

int64_t QVMedicalRecordTimelineViewController::numberOfSectionsInTableView(UXTableView&) {
    // The table may ask before viewDidLoad has made the provider; that counts as zero groups. With
    // three groups, an account page has four sections and other pages have three.
    return (displayItemProvider_ ? displayItemProvider_->numberOfGroups() : 0) + (shouldShowTimelineSource_ ? 1 : 0);
}

int64_t QVMedicalRecordTimelineViewController::_numberOfRowsInTimelineSectionSource() const { return _shouldShowReconnectCell() ? 2 : 1; }

int64_t QVMedicalRecordTimelineViewController::tableViewNumberOfRowsInSection(UXTableView&, int64_t section) {
    // Answered without the provider, which knows nothing of the account section.
    if (shouldShowTimelineSource_ && section == 0) return _numberOfRowsInTimelineSectionSource();
    return displayItemProvider_->numberOfDisplayItemsForGroupAtIndex(_adjustedSectionForSection(section));
}

// Builds the rows of section 0: row 0 is the account, and any other row is the reconnect cell,
// which exists only while the account has an error.
std::shared_ptr<UXTableViewCell> QVMedicalRecordTimelineViewController::_tableViewSourceCellForRow(UXTableView& table, int64_t row) {
    auto self = kq::as<QVMedicalRecordTimelineViewController>(shared_from_this());
    if (row == 0) {
        auto cell = kq::as<QVMedicalRecordTimelineSourceCell>(
            table.dequeueReusableCellWithIdentifier(QVMedicalRecordTimelineSourceCell::defaultReuseIdentifier()));
        // With an error the account cell is the first of two and the reconnect cell the last;
        // without one it stands alone. This has to agree with
        // _numberOfRowsInTimelineSectionSource.
        cell->setIntendedPlacement(_shouldShowReconnectCell() ? QVMedicalRecordCellPlacementFirst : QVMedicalRecordCellPlacementSingle);
        cell->setBrandableDataProvider(account_->gateway(), profile_->clinicalSourcesDataProvider());
        cell->setConnectionError(account_->hasErrorState());
        return cell;
    }
    auto cell = kq::as<QVMedicalRecordTimelineReconnectCell>(
        table.dequeueReusableCellWithIdentifier(QVMedicalRecordTimelineReconnectCell::defaultReuseIdentifier()));
    cell->setIntendedPlacement(QVMedicalRecordCellPlacementLast);
    if (cell->reconnectButton())
        cell->reconnectButton()->addTargetActionForControlEvents(self, &QVMedicalRecordTimelineViewController::_connectGateway,
                                                                 UXControlEvents::TouchUpInside);
    if (cell->troubleConnectingButton())
        cell->troubleConnectingButton()->addTargetActionForControlEvents(self, &QVMedicalRecordTimelineViewController::_troubleConnecting,
                                                                         UXControlEvents::TouchUpInside);
    return cell;
}

std::shared_ptr<UXTableViewCell> QVMedicalRecordTimelineViewController::tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    // Must come before the index is adjusted, since section 0 would turn into group -1.
    if (shouldShowTimelineSource_ && path.section == 0) return _tableViewSourceCellForRow(table, path.row);
    const auto adjusted = _adjustedIndexPathForIndexPath(path);
    auto item = displayItemProvider_->displayItemForIndexPath(adjusted.section, adjusted.row);
    if (!item) return nullptr;
    // No account, owner or sources provider is passed here, unlike on the record detail page.
    return QVMedicalRecordTableViewUtility::medicalRecordCellWithTableViewDisplayItemClinicalAccountAccountOwnerClinicalDataSourcesProvider(
        table, *item, nullptr, nullptr, nullptr);
}

std::shared_ptr<UXView> QVMedicalRecordTimelineViewController::tableViewViewForHeaderInSection(UXTableView& table, int64_t section) {
    if (shouldShowTimelineSource_ && section == 0) return nullptr;
    auto header = kq::as<QVMedicalRecordTimelineHeaderView>(
        table.dequeueReusableHeaderFooterViewWithIdentifier(QVMedicalRecordTimelineHeaderView::defaultReuseIdentifier()));
    if (!header) return nullptr;
    const int64_t group = _adjustedSectionForSection(section);
    header->setTitle(displayItemProvider_->titleForGroupAtIndex(group));
    header->setSubtitle(displayItemProvider_->subtitleForGroupAtIndex(group));
    return header;
}

std::optional<double> QVMedicalRecordTimelineViewController::tableViewHeightForHeaderInSectionOfTable(UXTableView&, int64_t section) {
    if (shouldShowTimelineSource_ && section == 0) return 0.0;
    // Automatic: the header view's own fitting height, so that a wrapping subtitle is not cut off.
    return std::nullopt;
}

bool QVMedicalRecordTimelineViewController::tableViewShouldHighlightRowAtIndexPath(UXTableView&, UXIndexPath path) {
    // Of the account section only the account row lights up by touch; the reconnect row is lit by
    // the callback below.
    if (shouldShowTimelineSource_ && path.section == 0) return _indexPathIsSourceCell(path);
    const auto adjusted = _adjustedIndexPathForIndexPath(path);
    auto item = displayItemProvider_->displayItemForIndexPath(adjusted.section, adjusted.row);
    // Types 4 to 7 open a record and type 8 expands a summary, so both react to touch: 5 and 8 are
    // highlighted, 3 is not.
    return item && (_displayItemShouldBeTappable(*item) || item->displayItemType == 8);
}

// The account row and the reconnect row light up together, so the pair looks like one cell. The
// unhighlight callback must undo exactly what is done here.
void QVMedicalRecordTimelineViewController::tableViewDidHighlightRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    if (_indexPathIsSourceCell(path) && _shouldShowReconnectCell())
        table._highlightRowAtIndexPathAnimatedScrollPosition(_indexPathForReconnectCell(), false, 0);
}

void QVMedicalRecordTimelineViewController::tableViewDidUnhighlightRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    if (_indexPathIsSourceCell(path) && _shouldShowReconnectCell()) table._unhighlightRowAtIndexPathAnimated(_indexPathForReconnectCell(), false);
}

std::optional<UXIndexPath> QVMedicalRecordTimelineViewController::tableViewWillSelectRowAtIndexPath(UXTableView&, UXIndexPath path) {
    // The reconnect row is worked through its buttons and can't be selected itself. Otherwise a
    // tap beside a button would open the account page.
    if (shouldShowTimelineSource_ && _shouldShowReconnectCell() && path.section == 0 && path.row == 1) return std::nullopt;
    return path;
}

void QVMedicalRecordTimelineViewController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    table.deselectRowAtIndexPathAnimated(path, true);
    auto navigation = navigationController();
    if (shouldShowTimelineSource_ && path.section == 0) {
        if (navigation) navigation->pushViewControllerAnimated(QVClinicalAccountDetailsViewController::initWithProfileAccount(profile_, account_), true);
        return;
    }
    const auto adjusted = _adjustedIndexPathForIndexPath(path);
    auto item = displayItemProvider_->displayItemForIndexPath(adjusted.section, adjusted.row);
    if (!item) return;
    // What happens depends on the item's contents: an item with a record opens the detail page
    // whatever its type.
    if (item->medicalRecord) {
        auto detail = QVMedicalRecordDetailViewController::initWithProfileMedicalRecord(profile_, item->medicalRecord);
        // The back item belongs to this page but is shown by the page pushed next, so it has to be
        // set before the push.
        if (shouldShowTimelineSource_)
            navigationItem()->setBackBarButtonItem(
                UXBarButtonItem::initWithTitleStyleAction(QVLocalizedString("BACK"), UXBarButtonItemStyle::Plain, nullptr));
        if (navigation) navigation->pushViewControllerAnimated(detail, true);
        _postOWDMetricForDetailCategory();
    } else if (item->displayItemType == 8) {
        // The item refers to its summary weakly; if that has gone, the tap does nothing. The
        // summary itself brings out the records it had left off.
        if (auto summary = item->categorySummary.lock()) summary->showTruncatedRecords();
    }
}

void QVMedicalRecordTimelineViewController::scrollViewWillBeginDragging(UXTableView&) {
    // Covers a drag that starts before viewDidAppear has turned hiding on, or after a newly
    // created search controller has turned it off again.
    if (!UXNavigationItemHidesSearchBarWhenScrolling(*navigationItem())) UXNavigationItemSetHidesSearchBarWhenScrolling(navigationItem(), true);
}

void QVMedicalRecordTimelineViewController::scrollViewDidScroll(UXTableView& table) {
    const double y = table.contentOffset().y;
    const double h = table.frame().size.height;
    const double H = UXTableViewContentHeight(table);
    const double V = view()->frame().size.height;
    // Asks for more when less than one view height of content is left below the visible part. With
    // H = 2000, h = 600 and V = 600, y = 700 leaves 700 and nothing happens, while y = 900 leaves
    // 500 and requests a page. The flag limits this to one request until the next update clears
    // it.
    if (H - (y + h) < V && !loadingNextPage_) {
        loadingNextPage_ = true;
        displayItemProvider_->requestDataOfNextPage();
    }
}

UXIndexPath QVMedicalRecordTimelineViewController::_adjustedIndexPathForIndexPath(UXIndexPath path) const {
    return {_adjustedSectionForSection(path.section), path.row};
}

// Turns a table section into a provider group: on an account page section 1 is group 0, elsewhere
// the numbers are the same. Callers must deal with the account section first, because 0 would give
// -1.
int64_t QVMedicalRecordTimelineViewController::_adjustedSectionForSection(int64_t section) const {
    return shouldShowTimelineSource_ ? section - 1 : section;
}

void QVMedicalRecordTimelineViewController::_connectGateway(UXControl&) {
    // Reached from the reconnect cell, which is shown only when account_ is set, so there is no
    // null check here.
    QVClinicalAccountErrorManager::reloginAccount(account_, profile_->clinicalSourcesDataProvider());
}

void QVMedicalRecordTimelineViewController::_troubleConnecting(UXControl&) {
    // The account, its gateway and the gateway's address may each be missing; all three cases end
    // in the same log line and nothing is opened.
    const auto gateway = account_ ? account_->gateway() : nullptr;
    const auto text = gateway ? gateway->informationURL() : std::nullopt;
    if (!text) {
        KQLogError(XJLogQuillmere(), "Error: gateway info URL is nil");
        return;
    }
    const std::string address = *text;
    // The handler owns a copy of the address because it can run after this method has returned. In
    // the log it is wrapped as a sensitive item.
    QVOpenProviderInformationURL(address, [address](bool success) {
        if (!success) KQLogError(XJLogQuillmere(), "Error: failed to open gateway info URL %@", XJSensitiveLogItem::itemWithText(address));
    });
}

bool QVMedicalRecordTimelineViewController::_displayItemShouldBeTappable(const QVMedicalRecordDisplayItem& item) {
    return item.displayItemType >= 4 && item.displayItemType <= 7;
}

void QVMedicalRecordTimelineViewController::_updateActivityForViewDidAppear() {
    // Account pages don't report themselves as the current user activity; the other pages do,
    // under their title.
    if (account_) return;
    profile_->userActivityManager()->changeActivityForResponderActivityDictionaryTitleKeywords(
        kq::as<QVMedicalRecordTimelineViewController>(shared_from_this()), std::nullopt, navigationItem()->title(), std::nullopt);
}

void QVMedicalRecordTimelineViewController::applyChangeActivity(const KQDictionary&) {}

std::shared_ptr<QVUserActivityResponder> QVMedicalRecordTimelineViewController::applyTransitionActivity(const KQDictionary&) {
    // The page answers for the transition itself and passes it on to no other responder.
    return kq::as<QVMedicalRecordTimelineViewController>(shared_from_this());
}
