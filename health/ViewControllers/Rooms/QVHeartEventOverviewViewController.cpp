/*
 * Shows an overview of one kind of heart rate event: the first few samples with a row leading to
 * all of them, a favourite switch, and a description. Two subclasses differ only in the event type
 * they count, high or low heart rate. Samples come from a data provider whose updates lead to
 * _reloadAllData, which fixes the number of visible rows and starts a separate query for the
 * total. Provider updates and query results arrive through callbacks that hop to the main queue
 * and hold the page weakly. The page also reports itself and the step to the full list as user
 * activity, and can replay that step.
 */
#include "health/ViewControllers/Rooms/QVHeartEventOverviewViewController.h"

#include <algorithm>

#include "health/QVProfile.h"
#include "health/Utilities/QVUtilities.h"
#include "health/ViewControllers/DataLists/QVDataListViewController.h"
#include "health/ViewControllers/ZeroruZata/QVDisplayTypeDetailCells.h"
#include "health/ViewControllers/ZeroruZata/QVDisplayTypeDetailViewController.h"
#include "health/Views/TableView Cells/QVDataListViewControllerCell.h"
#include "platform/core/KQAbstractMethod.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/healthinterface/XJHealthInterfaceFormatters.h"
#include "platform/stores/health/XJBehavior.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJHeartRateLog.h"
#include "platform/stores/health/XJQuery.h"

KQ_REGISTER_CLASS(QVHeartEventOverviewViewController)
KQ_REGISTER_CLASS(QVTachycardiaOverviewViewController)
KQ_REGISTER_CLASS(QVBradycardiaOverviewViewController)

namespace {
// Written into the activity by _addActivityForActionNewResponder and compared in
// applyTransitionActivity; both sides must use the same number.
constexpr int64_t kActionShowAll = 1;
constexpr int64_t kNumberTemplate = 1;

// Shared by both factories. make_shared comes first because _initWithDisplayTypeProfile needs an
// object that is already owned.
template <class T>
std::shared_ptr<T> makeOverview(XJDisplayTypeRef displayType, std::shared_ptr<QVProfile> profile) {
    // make_shared needs a public constructor. This local subclass has an implicit one, and it can
    // reach a protected constructor of T.
    struct Made : T {};
    auto page = std::make_shared<Made>();
    page->_initWithDisplayTypeProfile(std::move(displayType), std::move(profile));
    return page;
}

// The value is never read; initialising it is what adds both factories, when this file's static
// objects are set up. Nothing has to call it.
[[maybe_unused]] const bool registered = [] {
    // The factory is looked up by this string, so it must change together with whatever names the
    // page by it.
    QVDisplayTypeFactories::registerTypeProfile("QVTachycardiaOverviewViewController",
                                                [](const XJDisplayTypeRef& type, const QVProfileRef& profile) -> QVPageRef {
                                                    return QVTachycardiaOverviewViewController::initWithDisplayTypeProfile(type, profile);
                                                });
    QVDisplayTypeFactories::registerTypeProfile("QVBradycardiaOverviewViewController",
                                                [](const XJDisplayTypeRef& type, const QVProfileRef& profile) -> QVPageRef {
                                                    return QVBradycardiaOverviewViewController::initWithDisplayTypeProfile(type, profile);
                                                });
    return true;
}();
}  // namespace

std::shared_ptr<QVTachycardiaOverviewViewController> QVTachycardiaOverviewViewController::initWithDisplayTypeProfile(
    XJDisplayTypeRef displayType, std::shared_ptr<QVProfile> profile) {
    return makeOverview<QVTachycardiaOverviewViewController>(std::move(displayType), std::move(profile));
}
// The one point where this page differs from its low heart rate counterpart: it decides which
// samples the total counts.
XJCategoryTypeRef QVTachycardiaOverviewViewController::_heartEventType() const {
    return XJCategoryType::categoryTypeForIdentifier(XJCategoryTypeIdentifierHighHeartRateEvent);
}

std::shared_ptr<QVBradycardiaOverviewViewController> QVBradycardiaOverviewViewController::initWithDisplayTypeProfile(
    XJDisplayTypeRef displayType, std::shared_ptr<QVProfile> profile) {
    return makeOverview<QVBradycardiaOverviewViewController>(std::move(displayType), std::move(profile));
}
XJCategoryTypeRef QVBradycardiaOverviewViewController::_heartEventType() const {
    return XJCategoryType::categoryTypeForIdentifier(XJCategoryTypeIdentifierLowHeartRateEvent);
}

// The base has no event type of its own. A subclass without an override raises as soon as the
// total is counted, not when the page is made.
XJCategoryTypeRef QVHeartEventOverviewViewController::_heartEventType() const {
    KQRaiseAbstractMethod(className(), "_heartEventType");
}

// The display type and the profile must both be set before _makeDataProvider(), which reads them.
// Both are dereferenced here, so neither may be null.
void QVHeartEventOverviewViewController::_initWithDisplayTypeProfile(XJDisplayTypeRef displayType, std::shared_ptr<QVProfile> profile) {
    _initWithStyle(UXTableViewStyle::Grouped);
    displayType_ = std::move(displayType);
    profile_ = std::move(profile);
    navigationItem()->setTitle(displayType_->displayName());
    dataProvider_ = _makeDataProvider();
}

// Called once for this page and again for each full list pushed, so the list gets a provider from
// its own call instead of the page's dataProvider_.
QVDataProviderRef QVHeartEventOverviewViewController::_makeDataProvider() const {
    return qv_listViewControllerDataProviderWithProfileUnitController(displayType_, profile_, profile_->unitController());
}

void QVHeartEventOverviewViewController::viewDidLoad() {
    XJTableViewController::viewDidLoad();
    auto table = tableView();
    table->registerCellFactoryForCellReuseIdentifier(
        [](const std::string& identifier) {
            return QVDataListViewControllerCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Subtitle, identifier);
        },
        "_DataListCellIdentifier");
    table->metrics().estimatedRowHeight = XJTableViewDefaultRowHeight;
    table->metrics().automaticRowHeight = true;
    // Without a provider the page still works: no samples are collected, and the switch and
    // description rows remain.
    if (!dataProvider_) return;
    // The page owns the provider and the provider is handed this handler; a strong capture could
    // keep both alive for good.
    std::weak_ptr<QVHeartEventOverviewViewController> weak = _self();
    dataProvider_->startCollectingDataWithUpdateHandler([weak] {
        // Moves to the main queue before touching the page, whatever queue the provider reports
        // on.
        KQQueue::main()->async([weak] {
            if (auto self = weak.lock()) self->_reloadAllData();
        });
    });
}

void QVHeartEventOverviewViewController::viewDidAppear(bool animated) {
    _updateActivityForViewDidAppear();
    XJTableViewController::viewDidAppear(animated);
}

// Stores the visible count instead of asking the provider on each table call, so row numbers keep
// their meaning until the next reload. Only the provider's section 0 is used, and no provider or
// no sections counts as 0 samples.
void QVHeartEventOverviewViewController::_reloadAllData() {
    const int64_t objects = dataProvider_ && dataProvider_->numberOfSections() > 0 ? int64_t(dataProvider_->numberOfObjectsForSection(0)) : 0;
    visibleSampleCount_ = std::min(objects, kMaximumVisibleSamples);
    _recomputeTotalSampleCount();
    // Shows the samples at once with the previous total; the count query reloads the table again
    // when its answer arrives.
    if (isViewLoaded()) tableView()->reloadData();
}

// The total comes from the health store because the visible count is capped and says nothing about
// how many samples exist.
void QVHeartEventOverviewViewController::_recomputeTotalSampleCount() {
    const auto type = _heartEventType();
    std::weak_ptr<QVHeartEventOverviewViewController> weak = _self();
    auto query = XJSampleCountQuery::initWithSampleTypesPredicateCompletion(
        {type}, std::nullopt,
        [weak, identifier = type->identifier(), className = className()](const std::shared_ptr<XJSampleCountQuery>&, std::optional<std::map<std::string, int64_t>> counts,
                                                KQErrorRef error) {
            if (!counts) {
                // The count stays what it was.
                KQLogError(XJLogHeartRate(), "%{public}@: Error counting heart event samples: %{public}@", className, error);
                return;
            }
            const auto found = counts->find(identifier);
            // A successful answer without an entry for this type means 0 samples, unlike a missing
            // answer, which is an error.
            const int64_t total = found == counts->end() ? 0 : found->second;
            // The total is stored on the main queue, where the table reads it while building
            // cells.
            KQQueue::main()->async([weak, total] {
                auto self = weak.lock();
                if (!self) return;
                self->totalSampleCount_ = total;
                // Reloads only the table. Calling _reloadAllData here would start another count
                // query, whose answer would reload again, without end.
                if (self->isViewLoaded()) self->tableView()->reloadData();
            });
        });
    profile_->healthStore()->executeQuery(query);
}

int64_t QVHeartEventOverviewViewController::tableViewNumberOfRowsInSection(UXTableView&, int64_t section) {
    switch (section) {
        // One row more than the samples, for the row that leads to all data. With 2 visible
        // samples there are 3 rows: 0 and 1 are samples, and row 2 is the extra one. With none,
        // row 0 is the extra one.
        case 0: return visibleSampleCount_ + 1;
        case 1:
        case 2: return 1;
        default: return 0;
    }
}

std::shared_ptr<UXTableViewCell> QVHeartEventOverviewViewController::tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    switch (path.section) {
        // Must split rows at the same place as tableViewDidSelectRowAtIndexPath, or a tap would
        // open something other than what the row shows.
        case 0: return path.row < visibleSampleCount_ ? _cellForSampleAtIndexPath(table, path) : _cellForShowAll(table);
        case 1: return _cellForFavoriteSwitch();
        default: return _cellForDescription();
    }
}

// Rows of table section 0 match objects of provider section 0 one to one, so the row number serves
// as the object index.
std::shared_ptr<UXTableViewCell> QVHeartEventOverviewViewController::_cellForSampleAtIndexPath(UXTableView& table, UXIndexPath path) {
    return dataProvider_->customCellForObjectIndexPathTableView(dataProvider_->objectAtIndexForSection(uint64_t(path.row), 0), path, table);
}

std::shared_ptr<UXTableViewCell> QVHeartEventOverviewViewController::_cellForShowAll(UXTableView& table) {
    // Either a recycled cell or a new one, so the text, accessory and detail are set on both
    // paths.
    auto cell = table.dequeueReusableCellWithIdentifier("_PlainCellIdentifier");
    if (!cell) cell = UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Value1, "_PlainCellIdentifier");
    cell->textLabel()->setText(QVLocalizedString("SHOW_ALL_DATA"));
    cell->setAccessoryType(UXTableViewCellAccessoryType::DisclosureIndicator);
    // The number appears only from 1 up. The empty string matters as well: it clears a number left
    // on a recycled cell.
    cell->detailTextLabel()->setText(totalSampleCount_ >= 1 ? XJLocalizedStringForNumberWithTemplate(totalSampleCount_, kNumberTemplate)
                                                            : std::string());
    return cell;
}

// Built anew each time instead of being recycled, so the switch starts from the stored favourite
// state. Flipping it comes back through switchCellValueChanged.
std::shared_ptr<UXTableViewCell> QVHeartEventOverviewViewController::_cellForFavoriteSwitch() {
    auto cell = XJSwitchTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "_AddToFavoriteCellReuseIdentifier");
    cell->setDisplayText(QVLocalizedString("ADD_TO_FAVORITES"));
    cell->setSelectionStyle(UXTableViewCellSelectionStyle::None);
    cell->setOn(_isDisplayTypeFavorited());
    cell->setDelegate(_self());
    return cell;
}

std::shared_ptr<UXTableViewCell> QVHeartEventOverviewViewController::_cellForDescription() {
    // Whether the active paired watch supports motion contexts is asked each time the cell is
    // built, and is passed on as the cell's attribution choice.
    return QVDisplayTypeDescriptionTableViewCell::initWithDisplayTypeShowAttributionTextReuseIdentifier(
        displayType_, _doesActiveWatchSupportHeartRateMotionContexts(), "");
}

bool QVHeartEventOverviewViewController::_isDisplayTypeFavorited() const {
    return profile_->favoriteDisplayTypesController()->displayTypeIsFavorited(displayType_);
}

bool QVHeartEventOverviewViewController::_doesActiveWatchSupportHeartRateMotionContexts() {
    return XJBehavior::activePairedWatchSupportsHeartRateMotionContexts();
}

// Three outcomes: none for other sections or without a provider, an empty string when the provider
// has no sections yet, and otherwise the title of the provider's first section.
std::optional<std::string> QVHeartEventOverviewViewController::tableViewTitleForHeaderInSection(UXTableView&, int64_t section) {
    if (section != 0 || !dataProvider_) return std::nullopt;
    return dataProvider_->numberOfSections() > 0 ? std::optional<std::string>(dataProvider_->titleForSection(0)) : std::string();
}

std::shared_ptr<UXView> QVHeartEventOverviewViewController::tableViewViewForHeaderInSection(UXTableView&, int64_t section) {
    return section == 0 ? UXTableViewHeaderFooterView::initWithReuseIdentifier("") : nullptr;
}

// Taps on the switch and description sections do nothing here. In section 0, a row at or past the
// visible count is the extra row.
void QVHeartEventOverviewViewController::tableViewDidSelectRowAtIndexPath(UXTableView&, UXIndexPath path) {
    if (path.section != 0) return;
    if (path.row >= visibleSampleCount_) _pushShowAllViewController();
    else _pushSampleDetailViewControllerForIndexPath(path);
}

// Used for a tap and for replaying an activity. The list is returned even when there is no
// navigation controller to push it, so a returned page is not proof that it is on screen.
std::shared_ptr<UXViewController> QVHeartEventOverviewViewController::_pushShowAllViewController() {
    auto list = QVDataListViewController::initWithDisplayTypeProfileDataProvider(displayType_, profile_, _makeDataProvider());
    _addActivityForActionNewResponder(kActionShowAll, list);
    if (auto navigation = navigationController()) navigation->pushViewControllerAnimated(list, true);
    return list;
}

// The table's path goes to the provider unchanged, which works because samples sit in section 0 on
// both sides. Nothing is pushed if the provider has no page for the item.
void QVHeartEventOverviewViewController::_pushSampleDetailViewControllerForIndexPath(UXIndexPath path) {
    auto page = dataProvider_->viewControllerForItemAtIndexPath(path);
    if (auto navigation = navigationController(); page && navigation) navigation->pushViewControllerAnimated(page, true);
}

// Writes straight to the favourites controller and keeps no copy, so the next build of the switch
// cell reads the same source.
void QVHeartEventOverviewViewController::switchCellValueChanged(XJSwitchTableViewCell&, bool value) {
    profile_->favoriteDisplayTypesController()->setIsFavoritedDisplayType(value, displayType_);
}

// Runs on each appearance, so coming back from a pushed page makes this page the current activity
// again.
void QVHeartEventOverviewViewController::_updateActivityForViewDidAppear() {
    profile_->userActivityManager()->changeActivityForResponderActivityDictionaryTitleKeywords(_self(), std::nullopt,
                                                                                            displayType_->displayName(), displayType_->keywords());
}

// Describes the step from this page to the new one as a dictionary with a single entry, the action
// number that applyTransitionActivity looks for.
void QVHeartEventOverviewViewController::_addActivityForActionNewResponder(int64_t action, const std::shared_ptr<UXViewController>& responder) {
    KQDictionary transition;
    transition.set(QVDisplayActionActivityKey, action);
    profile_->userActivityManager()->transitionActivityForResponderNewResponderTransitionDictionary(
        _self(), QVAsUserActivityResponder(responder), transition);
}

// Replays a recorded step and returns the responder that should take the next one. Action 1 pushes
// the full list and returns it. Another action leaves this page in charge, and so does a list that
// is not an activity responder, although it has been pushed by then.
std::shared_ptr<QVUserActivityResponder> QVHeartEventOverviewViewController::applyTransitionActivity(const KQDictionary& activity) {
    if (activity.get(QVDisplayActionActivityKey).integerValue() == kActionShowAll)
        if (auto responder = QVAsUserActivityResponder(_pushShowAllViewController())) return responder;
    return _self();
}
