/*
 * Runs the page for one display type: a chart, a group of action rows, an optional row of store
 * apps and an optional description. The table is driven by sections_, a list of sections whose
 * rows are reuse identifiers; viewDidLoad registers the cells and builds that list, and the data
 * source methods look rows up in it. Notifications set up in the initializer reload the table, or
 * insert and remove the apps section as store data arrives. Selecting a row opens a further page,
 * and the list and add-data pages are also recorded as user activity transitions that
 * applyTransitionActivity can replay.
 */
#include "health/ViewControllers/ZeroruZata/QVDisplayTypeDetailViewController.h"

#include <algorithm>

#include "health/InteractiveCharts/QVChartHosts.h"
#include "health/InteractiveCharts/QVInteractiveChartActivityController.h"
#include "health/InteractiveCharts/QVInteractiveChartViewController.h"
#include "health/InteractiveCharts/QVSelectedTimeScopeController.h"
#include "health/Models/Categories/XJDisplayType+QVDataProviders.h"
#include "health/Models/QVStoreDataProvider.h"
#include "health/QVProfile.h"
#include "health/ViewControllers/DataLists/QVDataListViewController.h"
#include "health/ViewControllers/Sources/QVAccessTableViewCell.h"
#include "health/ViewControllers/ZeroruZata/QVDisplayTypeDataSourcesTableViewController.h"
#include "health/ViewControllers/ZeroruZata/QVDisplayTypeDetailCells.h"
#include "health/ViewControllers/ZeroruZata/QVUnitPreferenceViewController.h"
#include "platform/device/KQDeviceManagement.h"
#include "platform/core/KQException.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/intl/KQLocale.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXLabel.h"

namespace {
// These codes are written into an activity by _addActivityForActionNewResponder and read back in
// applyTransitionActivity, so both sides must agree on the numbers.
constexpr int64_t kActionAddData = 1;
constexpr int64_t kActionShowAllData = 2;

// Each identifier has two uses: it stands for the row in sections_ and it is the key under which
// the cell is registered and dequeued.
std::string chartRow() { return QVInteractiveChartTableViewCell::defaultReuseIdentifier(); }
std::string appsRow() { return QVAppSwooshTableViewCell::defaultReuseIdentifier; }
std::string descriptionRow() { return QVDisplayTypeDescriptionTableViewCell::defaultReuseIdentifier(); }

// Marked noreturn so that the initializers calling it need no return statement of their own.
[[noreturn]] void unavailable(const char* operation) {
    KQ_RAISE(KQInvalidArgumentException, "The -%@ method is not available on %@", operation, "QVDisplayTypeDetailViewController");
}
}  // namespace

// Runs registerClass during static initialization. The comma expression yields true just to give
// the constant a value.
[[maybe_unused]] static const bool registered = (QVDisplayTypeDetailViewController::registerClass(), true);

// Enters a factory under the class name, so code holding only that name can build the page from a
// type, category, profile and optional date.
void QVDisplayTypeDetailViewController::registerClass() {
    QVDisplayTypeFactories::registerTypeCategoryDate(
        "QVDisplayTypeDetailViewController",
        [](const XJDisplayTypeRef& type, const XJDisplayCategoryRef& category, const QVProfileRef& profile, const QVOptionalDate& date) {
            return QVDisplayTypeDetailViewController::initWithDisplayTypeDisplayCategoryProfileDisplayDate(type, category, profile, date);
        });
}

// The page cannot work without a display type and a profile, so the initializers that carry
// neither raise.
std::shared_ptr<QVDisplayTypeDetailViewController> QVDisplayTypeDetailViewController::initWithStyle(UXTableViewStyle) {
    unavailable("initWithStyle:");
}
std::shared_ptr<QVDisplayTypeDetailViewController> QVDisplayTypeDetailViewController::initWithLayoutNameBundle(std::optional<std::string>,
                                                                                                               std::shared_ptr<KQObject>) {
    unavailable("initWithLayoutName:bundle:");
}

std::shared_ptr<QVDisplayTypeDetailViewController> QVDisplayTypeDetailViewController::initWithDisplayTypeDisplayCategoryProfileDisplayDate(
    XJDisplayTypeRef displayType, XJDisplayCategoryRef displayCategory, std::shared_ptr<QVProfile> profile,
    std::optional<KQDate> displayDate) {
    // The shared pointer has to exist before the second step, because that step calls
    // shared_from_this, which would fail inside a constructor.
    std::shared_ptr<QVDisplayTypeDetailViewController> page(new QVDisplayTypeDetailViewController());
    page->_initWithDisplayTypeDisplayCategoryProfileDisplayDate(std::move(displayType), std::move(displayCategory), std::move(profile),
                                                                std::move(displayDate));
    return page;
}

// Sets the page up in an order that matters: the type and profile are stored first, since the
// observers, the store request and the chart use them. Both must be non-null, as they are
// dereferenced here without a test.
void QVDisplayTypeDetailViewController::_initWithDisplayTypeDisplayCategoryProfileDisplayDate(
    XJDisplayTypeRef displayType, XJDisplayCategoryRef displayCategory, std::shared_ptr<QVProfile> profile,
    std::optional<KQDate> displayDate) {
    auto page = std::static_pointer_cast<QVDisplayTypeDetailViewController>(shared_from_this());
    page->_initWithStyle(UXTableViewStyle::Grouped);
    page->displayType_ = std::move(displayType);
    page->displayCategory_ = std::move(displayCategory);
    page->navigationItem()->setTitle(page->displayType_->displayName());
    page->profile_ = std::move(profile);
    page->availableUnits_ = XJUnitPreferenceControllerAvailableUnitsForDisplayType(*page->displayType_);

    page->profile_->sourceOrderController()->addObserver(page);
    // Observers get a weak reference, so the notification center does not keep the page alive.
    std::weak_ptr<QVDisplayTypeDetailViewController> weak = page;
    auto& center = KQNotificationCenter::defaultCenter();
    using Self = QVDisplayTypeDetailViewController;
    // Registers one action for a notification from any sender, delivered on the main queue, and
    // keeps the token so the destructor can remove it.
    auto observe = [&](const char* name, std::function<void(Self&, const KQNotification&)> action) {
        page->observers_.push_back(center.addObserver<Self>(weak, name, nullptr, KQQueue::main(), std::move(action)));
    };
    observe(KQCurrentLocaleDidChangeNotification, [](Self& self, const KQNotification&) { self._reloadTable(); });
    // Posted on any thread: the main queue delivers it.
    observe(XJUnitPreferenceControllerUnitPreferencesDidChangeNotification, [](Self& self, const KQNotification&) { self._reloadTable(); });
    // Store data comes in two steps: this notice starts the request for the type's data, and the
    // next one, sent when data has been received, may bring in the apps row.
    observe(QVStoreDataProviderTrunksetDataIsAvailableNotification, [](Self& self, const KQNotification&) { self._loadStoreData(); });
    observe(QVStoreDataProviderReceivedStoreDataNotification, [](Self& self, const KQNotification& n) { self._showAppsRowIfNecessary(n); });
    observe(UXContentSizeCategoryDidChangeNotification, [](Self& self, const KQNotification&) {
        // The cached font has the old text size. It must be dropped before the reload, or the unit
        // row would be configured with it again.
        self.bodyFont_ = nullptr;
        self._reloadTable();
    });
    // Whether app installation is allowed can change while the app is in the background, so the
    // apps row is checked again on return.
    observe(UXApplicationDidBecomeActiveNotification, [](Self& self, const KQNotification&) { self.updateAppsSectionIfNecessary(); });
    observe(XJDisplayTypeControllerDisplayTypeStringValuesChangedNotification, [](Self& self, const KQNotification&) {
        // The title is a copy of the name taken at setup, so a reload of the table alone would
        // leave the old name in the bar.
        self.navigationItem()->setTitle(self.displayType_->displayName());
        self._reloadTable();
    });
    page->_loadStoreData();

    // Without a date the chart gets an empty value as its starting point.
    const KQValue initialX = displayDate ? KQValue(*displayDate) : KQValue();
    // An activity summary has a chart controller of its own, which takes no list of types; other
    // types share the general chart with options derived from the type.
    if (page->displayType_->isActivitySummary())
        page->chart_ = QVInteractiveChartActivityController::initWithProfileInitialXValue(page->profile_, initialX);
    else
        page->chart_ = QVInteractiveChartViewController::initWithDisplayTypesProfileInitialXValueOptions(
            {page->displayType_}, page->profile_, initialX, qv_interactiveChartOptions(page->displayType_));
    // The chart's view is hosted in a table cell, but its controller belongs to this page, so it
    // is joined here as a child.
    page->addChildViewController(page->chart_);
}

QVDisplayTypeDetailViewController::~QVDisplayTypeDetailViewController() {
    for (const auto& token : observers_) KQNotificationCenter::defaultCenter().removeObserver(token);
    // The controller's set is weak; a freed page has already left it.
}

// Fetched on first use and kept until the text size notification clears it.
UXFontRef QVDisplayTypeDetailViewController::bodyFont() {
    if (!bodyFont_) bodyFont_ = UXFont::preferredFontForTextStyle(UXFontTextStyleBody);
    return bodyFont_;
}

// Notifications can arrive before the view is loaded. There is nothing to reload then, as
// viewDidLoad builds the rows from the current state.
void QVDisplayTypeDetailViewController::_reloadTable() {
    if (isViewLoaded()) tableView()->reloadData();
}

void QVDisplayTypeDetailViewController::viewDidLoad() {
    XJTableViewController::viewDidLoad();
    auto table = tableView();
    table->setContentInset({0, 0, 4, 0});
    table->setBackgroundColor(UXColor::colorWithWhiteAlpha(247.0 / 255.0, 1.0));
    table->metrics().automaticRowHeight = true;
    // Wraps a cell's static initializer as a factory with the Default style. The initializer is
    // captured by value because the table calls the factory long after this method has returned.
    auto registerCell = [&](const std::string& identifier, auto make) {
        table->registerCellFactoryForCellReuseIdentifier([make](const std::string& id) -> std::shared_ptr<UXTableViewCell> {
            return make(UXTableViewCellStyle::Default, id);
        }, identifier);
    };
    registerCell(chartRow(), QVInteractiveChartTableViewCell::initWithStyleReuseIdentifier);
    registerCell(XJFavoriteSwitchTableViewCell::defaultReuseIdentifier(), XJFavoriteSwitchTableViewCell::initWithStyleReuseIdentifier);
    registerCell(QVShowAllDataTableViewCell::defaultReuseIdentifier(), QVShowAllDataTableViewCell::initWithStyleReuseIdentifier);
    registerCell(QVAccessTableViewCell::defaultReuseIdentifier(), QVAccessTableViewCell::initWithStyleReuseIdentifier);
    registerCell(QVUnitTableViewCell::defaultReuseIdentifier(), QVUnitTableViewCell::initWithStyleReuseIdentifier);
    // The apps cell has no initializer taking a style here, so this adapter drops the style and
    // passes a captured copy of the display type.
    registerCell(appsRow(), [type = displayType_](UXTableViewCellStyle, const std::string& id) {
        return QVAppSwooshTableViewCell::initWithDisplayTypeReuseIdentifier(type, id);
    });
    registerCell(descriptionRow(), QVDisplayTypeDescriptionTableViewCell::initWithStyleReuseIdentifier);
    if (displayType_->allowsManualEntry()) {
        // The page holds the button through its navigation item, so a strong capture in the
        // button's action would form a cycle.
        std::weak_ptr<QVDisplayTypeDetailViewController> weak = std::static_pointer_cast<QVDisplayTypeDetailViewController>(shared_from_this());
        navigationItem()->setRightBarButtonItemAnimated(
            UXBarButtonItem::initWithBarButtonSystemItemAction(UXBarButtonSystemItem::Add, [weak](UXBarButtonItem&) {
                if (auto self = weak.lock()) self->_showAddDataVC();
            }),
            false);
    }
    // Builds the row list after the registrations, so every identifier it can hold already has a
    // factory.
    calculateSections();
}

// Rebuilds the whole row list from the type. For a type that can be a favourite, is no activity
// summary, shows units, has a summary text and no apps, the result is three sections: the chart;
// favourite, show all, access and unit; the description.
void QVDisplayTypeDetailViewController::calculateSections() {
    sections_.clear();
    addSectionWithItem(chartRow());
    std::vector<std::string> main;
    if (displayType_->canBecomeFavorite()) main.push_back(XJFavoriteSwitchTableViewCell::defaultReuseIdentifier());
    if (!displayType_->isActivitySummary()) main.push_back(QVShowAllDataTableViewCell::defaultReuseIdentifier());
    main.push_back(QVAccessTableViewCell::defaultReuseIdentifier());
    if (_shouldShowUnitsRow()) main.push_back(QVUnitTableViewCell::defaultReuseIdentifier());
    addSectionWithItems(main);
    if (_shouldShowAppsRow()) addSectionWithItem(appsRow());
    if (!displayType_->summary().empty()) addSectionWithItem(descriptionRow());
    // From here on updateAppsSectionIfNecessary may edit the list and the table.
    sectionsBuilt_ = true;
}

void QVDisplayTypeDetailViewController::addSectionWithItems(const std::vector<std::string>& items) { sections_.push_back(items); }

// Finds where the apps section is or should go: the first section with the apps row or the
// description row. With chart, main and description sections it gives 2, the place just before the
// description. The caller must still check which of the two rows it found.
int64_t QVDisplayTypeDetailViewController::findAppsSectionLocation() const {
    for (size_t i = 0; i < sections_.size(); ++i)
        for (const auto& row : sections_[i])
            if (row == appsRow() || row == descriptionRow()) return int64_t(i);
    return kNotFound;
}

// Needs both store data already held locally and permission to install apps on the device, so the
// row can come and go during the page's life.
bool QVDisplayTypeDetailViewController::_shouldShowAppsRow() const {
    return QVStoreDataProvider::sharedInstance()->hasLocalStoreDataForXJDisplayType(*displayType_) &&
           KQDeviceManagement::sharedConnection()->isOnDeviceAppInstallationAllowed();
}

// Compares the rule with the row list and animates the difference, if there is one. Calling it
// again with nothing changed does nothing, which lets several notifications share it.
void QVDisplayTypeDetailViewController::updateAppsSectionIfNecessary() {
    // Before the view loads there is no model yet; building it takes the rule in.
    if (!sectionsBuilt_) return;
    const bool show = _shouldShowAppsRow();
    const int64_t found = findAppsSectionLocation();
    // Tells the apps row from the description row, since the search above stops at either.
    const bool foundApps = found != kNotFound &&
                           std::find(sections_[size_t(found)].begin(), sections_[size_t(found)].end(), appsRow()) != sections_[size_t(found)].end();
    auto table = tableView();
    if (show && !foundApps) {
        // With neither row present the section goes at the end: for two sections, 0 and 1, the new
        // one gets index 2. Otherwise it takes the found index and pushes the description down.
        const int64_t at = found == kNotFound ? int64_t(sections_.size()) : found;
        // The list changes before the table is told, because the table asks the data source for
        // its new counts during the update and they must agree with the insertion.
        sections_.insert(sections_.begin() + at, {appsRow()});
        table->beginUpdates();
        table->insertSectionsWithRowAnimation({at}, UXTableViewRowAnimation::Fade);
        table->endUpdates();
    } else if (!show && foundApps) {
        // The apps row stands alone in its section, so the whole section goes; as with insertion,
        // the list is changed first.
        sections_.erase(sections_.begin() + found);
        table->beginUpdates();
        table->deleteSectionsWithRowAnimation({found}, UXTableViewRowAnimation::Fade);
        table->endUpdates();
    }
}

// Store data notices arrive for all types. One for another type is ignored, and a type without an
// object type has no identifier to compare, so it stops early.
void QVDisplayTypeDetailViewController::_showAppsRowIfNecessary(const KQNotification& notification) {
    if (!displayType_->objectType()) return;
    if (notification.userInfo.get(QVStoreDataProviderTypeIdentifierKey).stringValue() != displayType_->objectType()->identifier()) return;
    updateAppsSectionIfNecessary();
}

void QVDisplayTypeDetailViewController::_loadStoreData() {
    QVStoreDataProvider::sharedInstance()->downloadStoreDataForXJDisplayTypeIfNecessary(*displayType_);
}

// Takes over the time scope shared through the profile, which another page may have changed. If it
// equals the one applied last, the table is left alone.
void QVDisplayTypeDetailViewController::viewWillAppear(bool animated) {
    XJTableViewController::viewWillAppear(animated);
    auto scopes = profile_->selectedTimeScopeController();
    const XJTimeScope selected = scopes->selectedTimeScope();
    if (selected == appliedTimeScope_) return;
    // Relies on Year to Day being a continuous range of the enum. A scope outside it becomes Day,
    // and the result is written back to the shared controller below, so the other users of the
    // profile see the same choice.
    appliedTimeScope_ = (selected >= XJTimeScopeYear && selected <= XJTimeScopeDay) ? selected : XJTimeScopeDay;
    scopes->setSelectedTimeScope(appliedTimeScope_);
    _reloadTable();
}

void QVDisplayTypeDetailViewController::viewDidAppear(bool animated) {
    // Makes this page the current user activity, with the type's name as title and its keywords;
    // nullopt means no activity dictionary is supplied.
    profile_->userActivityManager()->changeActivityForResponderActivityDictionaryTitleKeywords(
        std::static_pointer_cast<QVDisplayTypeDetailViewController>(shared_from_this()), std::nullopt, displayType_->displayName(),
        displayType_->keywords());
    XJTableViewController::viewDidAppear(animated);
    // Looks for the chart by identifier instead of assuming the first row, so it still finds the
    // row if the sections are arranged differently.
    for (size_t section = 0; section < sections_.size(); ++section)
        for (size_t row = 0; row < sections_[section].size(); ++row)
            if (sections_[section][row] == chartRow())
                QVLayOutChartRow(*tableView(), UXIndexPath::indexPathForRowInSection(int64_t(row), int64_t(section)));
}

// A section outside the list has no rows, so an index that does not match the list gives 0 and not
// a bad access.
int64_t QVDisplayTypeDetailViewController::tableViewNumberOfRowsInSection(UXTableView&, int64_t section) {
    return section >= 0 && section < int64_t(sections_.size()) ? int64_t(sections_[size_t(section)].size()) : 0;
}

std::shared_ptr<UXTableViewCell> QVDisplayTypeDetailViewController::tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    // Uses at(), so a path outside the list throws. The string found there is also the reuse
    // identifier of the cell.
    auto cell = table.dequeueReusableCellWithIdentifier(sections_.at(size_t(path.section)).at(size_t(path.row)));
    _configureCellForTableView(*cell, table);
    return cell;
}

// Fills a cell according to its class. Show-all and access cells match no branch and keep what
// their initializers gave them. Cells are reused, so a branch has to set whatever an earlier use
// may have left different.
void QVDisplayTypeDetailViewController::_configureCellForTableView(UXTableViewCell& cell, UXTableView&) {
    if (auto* chart = kq::as<QVInteractiveChartTableViewCell>(&cell)) {
        chart->setMarginMode(2);
        chart->setSelectionStyle(UXTableViewCellSelectionStyle::None);
        // The page has one chart, and its view is handed to whichever cell now shows the row, so a
        // reload does not build a new chart.
        chart->setHostedView(chart_->view());
    } else if (auto* apps = kq::as<QVAppSwooshTableViewCell>(&cell)) {
        apps->setDisplayType(displayType_);
        apps->setDelegate(std::static_pointer_cast<QVDisplayTypeDetailViewController>(shared_from_this()));
        // The store items may arrive after the table has dropped the cell; the weak pointer then
        // makes the completion do nothing.
        std::weak_ptr<QVAppSwooshTableViewCell> weakCell = std::static_pointer_cast<QVAppSwooshTableViewCell>(apps->shared_from_this());
        QVStoreDataProvider::sharedInstance()->storeDataForXJDisplayTypeOnLoadingCompletion(
            *displayType_, [weakCell](const std::vector<KQDictionary>& items, KQErrorRef) {
                if (auto held = weakCell.lock()) held->setStoreItems(items);
            });
    } else if (auto* description = kq::as<QVDisplayTypeDescriptionTableViewCell>(&cell)) {
        description->setDisplayType(displayType_);
    } else if (auto* favorite = kq::as<XJFavoriteSwitchTableViewCell>(&cell)) {
        // On a new cell this call has no visible effect, since the type is still null; the next
        // call completes the pair and sets the switch.
        favorite->setFavoriteDisplayTypesController(profile_->favoriteDisplayTypesController());
        favorite->setDisplayType(displayType_);
    } else if (auto* unit = kq::as<QVUnitTableViewCell>(&cell)) {
        // Both branches set the arrow and the selection style, because a reused cell keeps the
        // values of its last use.
        if (_canSelectUnitsRow()) {
            unit->setAccessoryType(UXTableViewCellAccessoryType::DisclosureIndicator);
            unit->setSelectionStyle(UXTableViewCellSelectionStyle::Default);
        } else {
            unit->setAccessoryType(UXTableViewCellAccessoryType::None);
            unit->setSelectionStyle(UXTableViewCellSelectionStyle::None);
        }
        unit->setDetailText(_selectedUnitCellText());
        unit->detailTextLabel()->setText(unit->detailText());
        unit->textLabel()->setFont(bodyFont());
        unit->detailTextLabel()->setFont(bodyFont());
    }
}

// Asks the unit controller each time instead of caching the name, so the reload after a unit
// change shows the new unit.
std::string QVDisplayTypeDetailViewController::_selectedUnitCellText() const {
    return profile_->unitController()->localizedLongDisplayNameForDisplayType(*displayType_);
}

std::optional<double> QVDisplayTypeDetailViewController::tableViewEstimatedHeightForRowAtIndexPath(UXTableView&, UXIndexPath path) {
    // The bounds are tested as signed numbers before the casts; a negative index cast to size_t
    // would become a huge one.
    const bool inRange = path.section >= 0 && path.section < int64_t(sections_.size()) && path.row >= 0 &&
                         path.row < int64_t(sections_[size_t(path.section)].size());
    // Uses the cell's own minimum height, since a description needs more room than a plain row.
    if (inRange && sections_[size_t(path.section)][size_t(path.row)] == descriptionRow())
        return QVDisplayTypeDescriptionTableViewCell::minimumHeight();
    // The chart row is as tall as the chart's view asks, not a plain row: at a row's height its graph has none.
    if (inRange && sections_[size_t(path.section)][size_t(path.row)] == chartRow() && chart_ && chart_->view())
        return std::max(XJTableViewDefaultRowHeight, chart_->view()->sizeThatFits({0, 0}).height);
    // Covers the plain rows, paths outside the list, and a chart row whose chart or view does not
    // exist yet.
    return XJTableViewDefaultRowHeight;
}

// The test for an empty section must come before front(), which is undefined on an empty vector.
bool QVDisplayTypeDetailViewController::_sectionLeadsWithChart(int64_t section) const {
    return section >= 0 && section < int64_t(sections_.size()) && !sections_[size_t(section)].empty() &&
           sections_[size_t(section)].front() == chartRow();
}

std::optional<double> QVDisplayTypeDetailViewController::tableViewHeightForHeaderInSectionOfTable(UXTableView&, int64_t section) {
    return _sectionLeadsWithChart(section) ? XJUIOnePixel() : UXTableViewAutomaticDimension;
}

// The chart's header is one blank title in its one-pixel band; other sections have none (the workouts page
// names its routes' section).
std::optional<std::string> QVDisplayTypeDetailViewController::tableViewTitleForHeaderInSection(UXTableView&, int64_t section) {
    // The title is a space and not an empty string, so the section still counts as having a
    // header.
    if (_sectionLeadsWithChart(section)) return std::string(" ");
    return std::nullopt;
}

// Clears the highlight first, then chooses the page to open from the cell itself. The table has no
// cell for a row that is not on screen, and the tap is then dropped.
void QVDisplayTypeDetailViewController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    table.deselectRowAtIndexPathAnimated(path, true);
    auto cell = table.cellForRowAtIndexPath(path);
    if (!cell) return;
    // Compares the identifier and not the class, so a subclass of this cell registered under
    // another identifier does not open the full list.
    if (cell->reuseIdentifier() == QVShowAllDataTableViewCell::defaultReuseIdentifier()) {
        _showAllDataVC();
    } else if (kq::as<QVUnitTableViewCell>(cell.get())) {
        // The unit row can be shown without being selectable; _configureCellForTableView hides its
        // arrow by the same test, so the two agree.
        if (!_canSelectUnitsRow()) return;
        auto unitPage = QVUnitPreferenceViewController::initWithUnitsDisplayTypeUnitController(availableUnits_, displayType_,
                                                                                               profile_->unitController());
        // A unit change that needs confirmation gets a page of its own, presented inside a new
        // navigation controller. Other unit pages are pushed on the present one, and without a
        // navigation controller nothing opens.
        if (displayType_->unitPreferencesRequireChangeConfirmation()) {
            unitPage->setRequiresChangeConfirmation(true);
            presentViewControllerAnimatedCompletion(XJNavigationController::initWithRootViewController(unitPage), true, nullptr);
        } else if (auto navigation = navigationController()) {
            navigation->pushViewControllerAnimated(unitPage, true);
        }
    } else if (kq::as<QVAccessTableViewCell>(cell.get())) {
        // The category is looked up from the type's identifier and not taken from
        // displayCategory_, so it does not depend on the category the page was opened with.
        auto category = profile_->displayCategoryController()->categoryWithID(displayType_->categoryIdentifier());
        auto sources = QVDisplayTypeDataSourcesTableViewController::initWithDisplayTypeDisplayCategorySourceOrderControllerProfile(
            displayType_, category, profile_->sourceOrderController(), profile_);
        if (auto navigation = navigationController()) navigation->pushViewControllerAnimated(sources, true);
    }
}

// Shared by the row tap and by applyTransitionActivity. The list is returned so that a replay can
// carry on from it.
std::shared_ptr<UXViewController> QVDisplayTypeDetailViewController::_showAllDataVC() {
    auto provider = qv_listViewControllerDataProviderWithProfileUnitControllerIsHierarchical(
        displayType_, profile_, profile_->unitController(), displayType_->showAllDataHierarchically());
    auto list = QVDataListViewController::initWithDisplayTypeProfileDataProvider(displayType_, profile_, provider);
    // Recorded before the push, while this page is still the one being left.
    _addActivityForActionNewResponder(kActionShowAllData, list);
    if (auto navigation = navigationController()) navigation->pushViewControllerAnimated(list, true);
    return list;
}

// Presents the form for adding data in its own navigation controller and returns it, or returns
// null without showing anything when the type offers no form. It is a free function taking the
// presenter, so other pages can use it too.
std::shared_ptr<UXViewController> QVPresentAddDataForm(UXViewController& presenter, const XJDisplayTypeRef& displayType,
                                                       const std::shared_ptr<QVProfile>& profile,
                                                       const std::function<void(const std::shared_ptr<UXViewController>&)>& willShow) {
    auto form = qv_addDataViewControllerWithProfileUnitControllerInitialStartDate(displayType, profile, profile->unitController(), KQDate::now());
    if (!form) return nullptr;
    auto navigation = XJNavigationController::initWithRootViewController(form);
    // Has to run before recording is turned off below, because the page's callback records the
    // transition to the form.
    if (willShow) willShow(form);
    auto activities = profile->userActivityManager();
    // Recording stays off while the form is being presented, so appearance calls made during the
    // animation leave no activity. The completion turns it on again and repeats viewDidAppear,
    // this time letting the form register itself.
    activities->setRecordActivities(false);
    // The form may be gone by the time the completion runs; recording is turned on again in either
    // case.
    std::weak_ptr<UXViewController> weakForm = form;
    presenter.presentViewControllerAnimatedCompletion(navigation, true, [activities, weakForm] {
        activities->setRecordActivities(true);
        if (auto shown = weakForm.lock()) shown->viewDidAppear(false);
    });
    return form;
}

std::shared_ptr<UXViewController> QVDisplayTypeDetailViewController::_showAddDataVC() {
    // Capturing this is enough, since the callback is called before QVPresentAddDataForm returns
    // and is not stored there.
    return QVPresentAddDataForm(*this, displayType_, profile_,
                                [this](const std::shared_ptr<UXViewController>& form) { _addActivityForActionNewResponder(kActionAddData, form); });
}

// Records the step from this page to the new one as a dictionary with a single action code, the
// form applyTransitionActivity reads.
void QVDisplayTypeDetailViewController::_addActivityForActionNewResponder(int64_t action, const std::shared_ptr<UXViewController>& page) {
    KQDictionary transition;
    transition.set(QVDisplayActionActivityKey, action);
    profile_->userActivityManager()->transitionActivityForResponderNewResponderTransitionDictionary(
        std::static_pointer_cast<QVDisplayTypeDetailViewController>(shared_from_this()), QVAsUserActivityResponder(page), transition);
}

// Replays a recorded step and gives back the responder for the next one. Action 2, for example,
// opens the full list and returns it; an unknown action opens nothing.
std::shared_ptr<QVUserActivityResponder> QVDisplayTypeDetailViewController::applyTransitionActivity(const KQDictionary& activity) {
    const int64_t action = activity.get(QVDisplayActionActivityKey).integerValue();
    std::shared_ptr<UXViewController> opened;
    if (action == kActionAddData) opened = _showAddDataVC();
    else if (action == kActionShowAllData) opened = _showAllDataVC();
    // When nothing was opened, or the opened page is no activity responder, the page answers with
    // itself, so the result is not null.
    if (auto responder = opened ? QVAsUserActivityResponder(opened) : nullptr) return responder;
    return std::static_pointer_cast<QVDisplayTypeDetailViewController>(shared_from_this());
}

// Called by the apps cell, whose delegate is set to this page when the cell is configured.
void QVDisplayTypeDetailViewController::appsCellShowStorePageWithStoreID(QVAppSwooshTableViewCell&, int64_t storeID) {
    _displayAppWithStoreID(storeID);
}

void QVDisplayTypeDetailViewController::_displayAppWithStoreID(int64_t storeID) {
    auto sheet = KQStoreProductViewController::init();
    // Needed for closing the sheet: productViewControllerDidFinish below is where it gets
    // dismissed.
    sheet->setDelegate(std::static_pointer_cast<QVDisplayTypeDetailViewController>(shared_from_this()));
    sheet->setShowsStoreButton(false);
    KQDictionary parameters;
    parameters.set(KQStoreProductParameterItemIdentifier, storeID);
    // Loading is started without a completion, and the sheet is presented at once instead of
    // waiting for the product.
    sheet->loadProductWithParametersCompletionBlock(parameters, nullptr);
    presentViewControllerAnimatedCompletion(sheet, true, nullptr);
}

// The page presented the sheet, so it is also the one to dismiss it.
void QVDisplayTypeDetailViewController::productViewControllerDidFinish(KQStoreProductViewController&) {
    dismissViewControllerAnimatedCompletion(true, nullptr);
}
