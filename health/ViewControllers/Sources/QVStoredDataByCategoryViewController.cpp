/*
 * Shows the kinds of health data stored for one source or device, grouped by category, and lets
 * the user delete them. The base page runs one sample type query at load, reduces the answer to
 * categories and draws waiting, no-data, category and delete rows from that state. Subclasses
 * supply the predicate, the name and the deletion; the phone page, and the watch page once the
 * watch is found paired, put a privacy row in front and shift the base's section numbers by one. A
 * confirmed deletion closes the page first, so failures are reported through the navigation
 * controller it left.
 */
#include "health/ViewControllers/Sources/QVStoredDataByCategoryViewController.h"

#include <algorithm>

#include "health/Models/Categories/XJDisplayType+QVDataProviders.h"
#include "health/QVProfile.h"
#include "health/Utilities/QVUtilities.h"
#include "health/ViewControllers/DataLists/QVDataListViewController.h"
#include "health/ViewControllers/DataLists/QVDataListViewControllerDataProvider.h"
#include "health/Views/TableView Cells/QVSpinnerTableViewCell.h"
#include "platform/core/KQAssert.h"
#include "platform/kits/healthinterface/XJClinicalRecordsUI.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/launch/AWApplicationWorkspace.h"
#include "platform/log/KQLog.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/fs/KQBundle.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/stores/health/XJPairedDevices.h"
#include "platform/stores/health/XJQuery.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXLayoutConstraint.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXTableAppearance.h"

KQ_REGISTER_CLASS(QVStoredDataCategory)
KQ_REGISTER_CLASS(QVStoredDataCategoryTableViewCell)
KQ_REGISTER_CLASS(QVStoredDataByCategoryViewController)
KQ_REGISTER_CLASS(QVSourceStoredDataViewController)
KQ_REGISTER_CLASS(QVLocalDeviceStoredDataViewController)
KQ_REGISTER_CLASS(QVDeviceStoredDataViewController)
KQ_REGISTER_CLASS(QVWatchStoredDataViewController)

namespace {

std::string UI(const std::string& key) { return XJHealthInterfaceLocalizedString(key); }

// The names shown are data: they only ever fill the format's placeholder.
std::string withName(const std::string& formatKey, const std::string& name) { return KQFormat(UI(formatKey), name); }

void reportMissing(const char* operation) {
    KQHandleInternalInconsistency(KQFormat("%s must be implemented by a concrete stored data page", operation));
}

}  // namespace

// ---- row

std::shared_ptr<QVStoredDataCategoryTableViewCell> QVStoredDataCategoryTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                                                   std::string identifier) {
    std::shared_ptr<QVStoredDataCategoryTableViewCell> cell(new QVStoredDataCategoryTableViewCell());
    cell->_initWithStyleReuseIdentifier(style, std::move(identifier));
    return cell;
}

// A null type clears the text, so a reused cell does not keep the name of its last row. The stored
// type is what a tap on the row later opens.
void QVStoredDataCategoryTableViewCell::setDisplayType(XJDisplayTypeRef displayType) {
    displayType_ = std::move(displayType);
    textLabel()->setText(displayType_ ? displayType_->displayName() : std::string());
}

// ---- base page

void QVStoredDataByCategoryViewController::_initStoredDataPage() {
    _initWithStyle(UXTableViewStyle::Grouped);
}

QVStoredDataByCategoryViewController::~QVStoredDataByCategoryViewController() {
    for (const auto& token : observers_) KQNotificationCenter::defaultCenter().removeObserver(token);
}

// The empty predicate returned here names no source or device; presentDeleteConfirmation asserts
// against it before deleting.
KQPredicate QVStoredDataByCategoryViewController::storedDataPredicate() {
    reportMissing("storedDataPredicate");
    return KQPredicate();
}
std::string QVStoredDataByCategoryViewController::storedDataDisplayName() {
    reportMissing("storedDataDisplayName");
    return {};
}
bool QVStoredDataByCategoryViewController::shouldShowDeleteAllDataButton() {
    reportMissing("shouldShowDeleteAllDataButton");
    return false;
}
void QVStoredDataByCategoryViewController::deleteAllStoredData() { reportMissing("deleteAllStoredData"); }

// The profile, and the source or device that the subclass's predicate is built from, must be set
// before the view loads, because the title and the query are both made here.
void QVStoredDataByCategoryViewController::viewDidLoad() {
    XJTableViewController::viewDidLoad();
    KQ_ASSERT_MSG(profile_ != nullptr, "Invalid parameter not satisfying: %s", "self.profile");
    navigationItem()->setTitle(storedDataDisplayName());
    const double estimated = bodyFont()->_scaledValueForValue(XJTableViewDefaultRowHeight);
    tableView()->metrics().estimatedRowHeight = estimated;
    tableView()->metrics().automaticRowHeight = true;
    // The observers and the query handler share this weak pointer, so a page closed before the
    // answer arrives can go away and the late answer is dropped.
    std::weak_ptr<QVStoredDataByCategoryViewController> weak = std::static_pointer_cast<QVStoredDataByCategoryViewController>(shared_from_this());
    auto& center = KQNotificationCenter::defaultCenter();
    observers_.push_back(center.addObserver<QVStoredDataByCategoryViewController>(
        weak, XJDisplayTypeControllerDisplayTypeStringValuesChangedNotification, nullptr, KQQueue::main(),
        [](QVStoredDataByCategoryViewController& page, const KQNotification&) { page.tableView()->reloadData(); }));
    observers_.push_back(center.addObserver<QVStoredDataByCategoryViewController>(
        weak, UXContentSizeCategoryDidChangeNotification, nullptr, KQQueue::main(),
        [](QVStoredDataByCategoryViewController& page, const KQNotification&) { page._contentSizeCategoryDidChange(); }));
    auto query = _XJSampleTypeQuery::initWithPredicateResultsHandler(
        storedDataPredicate(), [weak](const std::shared_ptr<_XJSampleTypeQuery>&, std::optional<std::vector<XJSampleTypeRef>> types, KQErrorRef error) {
            KQQueue::main()->async([weak, types = std::move(types), error] {
                // No list means the query failed, which is logged. An empty list is a valid answer
                // and leads to the no-data row.
                if (!types) {
                    KQLogError(XJLogDefault(), "_XJSampleTypeQuery failed with error: %@", error);
                    return;
                }
                if (auto page = weak.lock()) page->handleSamplesQueryResults(*types);
            });
        });
    profile_->healthStore()->executeQuery(query);
}

void QVStoredDataByCategoryViewController::handleSamplesQueryResults(std::vector<XJSampleTypeRef> sampleTypes) {
    // The full list is kept beside the reduced one: deletion works from the captured types, which
    // may include some that have no row here.
    captured_ = std::move(sampleTypes);
    categories_ = reduceCategoriesForCapturedSampleTypes(captured_);
    // Switches the table methods from the waiting row to the results, so it is set after the
    // categories are in place and before the reload.
    queryReturned_ = true;
    tableView()->reloadData();
}

// Walks the catalogue rather than the query's answer, so sections and rows follow the catalogue's
// order and a category without data gets no section. If category A offers a1 and a2, B offers b1,
// and the query returned b1 and a2, the result is A with a2, then B with b1. A returned type that
// no display type refers to is left out.
std::vector<QVStoredDataCategoryRef> QVStoredDataByCategoryViewController::reduceCategoriesForCapturedSampleTypes(
    const std::vector<XJSampleTypeRef>& sampleTypes) {
    std::vector<QVStoredDataCategoryRef> result;
    const auto types = XJDisplayTypeController::sharedInstance();
    for (const auto& category : XJDisplayCategoryController::sharedInstance()->allDisplayCategories()) {
        for (const auto& displayType : types->displayTypesForCategoryIdentifier(category->categoryID())) {
            const auto sampleType = displayType->sampleType();
            if (!sampleType || std::ranges::find(sampleTypes, sampleType) == sampleTypes.end()) continue;
            auto entry = std::ranges::find_if(result, [&](const QVStoredDataCategoryRef& c) { return c->category == category; });
            if (entry == result.end()) {
                auto made = QVStoredDataCategory::init();
                made->category = category;
                result.push_back(made);
                // push_back may move the vector's storage, so the iterator is taken afresh after
                // it.
                entry = result.end() - 1;
            }
            (*entry)->displayTypes.push_back(displayType);
        }
    }
    return result;
}

UXFontRef QVStoredDataByCategoryViewController::bodyFont() {
    // Made on first use and then shared by the rows and the row height estimate.
    if (!bodyFont_) bodyFont_ = xj_preferredFontForTextStyle(UXFontTextStyleBody);
    return bodyFont_;
}

// Until the answer comes there is one section for the waiting row. After it, an empty result still
// takes one section for the no-data row: 0 categories with a delete button make 2 sections, 3
// categories with one make 4.
int64_t QVStoredDataByCategoryViewController::numberOfSectionsInTableView(UXTableView&) {
    if (!queryReturned_) return 1;
    return std::max<int64_t>(int64_t(categories_.size()), 1) + (shouldShowDeleteAllDataButton() ? 1 : 0);
}

int64_t QVStoredDataByCategoryViewController::tableViewNumberOfRowsInSection(UXTableView&, int64_t section) {
    // The waiting, no-data and delete sections have one row each, so whatever is not a category
    // section falls through to 1.
    if (queryReturned_ && section >= 0 && section < int64_t(categories_.size())) return int64_t(categories_[size_t(section)]->displayTypes.size());
    return 1;
}

std::optional<std::string> QVStoredDataByCategoryViewController::tableViewTitleForHeaderInSection(UXTableView&, int64_t section) {
    if (!queryReturned_) return section == 0 ? std::optional<std::string>(" ") : std::nullopt;
    if (section >= 0 && section < int64_t(categories_.size())) return categories_[size_t(section)]->category->displayName();
    return std::nullopt;
}

// The tests depend on their order: waiting, then a category section, then a section other than 0,
// which is the delete row, and last section 0, which is left for the no-data row. With 3
// categories section 3 is the delete row; with none, section 0 is the no-data row and section 1
// the delete row.
std::shared_ptr<UXTableViewCell> QVStoredDataByCategoryViewController::tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    // Reuses a cell with this identifier or makes a plain one. The delete and no-data rows use
    // separate identifiers, so the tinted and grey text colours and the selection style do not
    // carry over between them.
    auto make = [&](const char* identifier) {
        auto cell = table.dequeueReusableCellWithIdentifier(identifier);
        return cell ? cell : UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, identifier);
    };
    const auto n = int64_t(categories_.size());
    if (!queryReturned_) {
        auto cell = table.dequeueReusableCellWithIdentifier(QVStoredDataWaitingCellIdentifier);
        if (!cell) cell = QVSpinnerTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, QVStoredDataWaitingCellIdentifier);
        cell->textLabel()->setFont(bodyFont());
        return cell;
    }
    if (path.section < n) {
        // The dynamic cast turns a missing or differently typed cell into null, and both cases get
        // a new cell.
        auto cell = std::dynamic_pointer_cast<QVStoredDataCategoryTableViewCell>(table.dequeueReusableCellWithIdentifier(QVStoredDataTypeCellIdentifier));
        if (!cell) cell = QVStoredDataCategoryTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, QVStoredDataTypeCellIdentifier);
        cell->textLabel()->setFont(bodyFont());
        // Long type names break inside their words before they run to a third line.
        UXLabelSetHyphenationFactor(*cell->textLabel(), 0.45);
        cell->setAccessoryType(UXTableViewCellAccessoryType::DisclosureIndicator);
        cell->setDisplayType(categories_[size_t(path.section)]->displayTypes.at(size_t(path.row)));
        return cell;
    }
    if (path.section != 0) {
        auto cell = make(QVStoredDataDeleteAllCellIdentifier);
        cell->textLabel()->setTextColor(view()->tintColor() ? view()->tintColor() : UXColor::systemBlueColor());
        cell->textLabel()->setNumberOfLines(0);
        cell->textLabel()->setFont(bodyFont());
        cell->textLabel()->setText(withName("DELETE_ALL_DATA_FOR_SOURCE_%@", storedDataDisplayName()));
        return cell;
    }
    auto cell = make(QVStoredDataEmptyCellIdentifier);
    cell->setSelectionStyle(UXTableViewCellSelectionStyle::None);
    cell->textLabel()->setText(UI("NO_DATA_FOUND"));
    cell->textLabel()->setTextColor(UXColor::lightGrayColor());
    cell->textLabel()->setFont(bodyFont());
    return cell;
}

void QVStoredDataByCategoryViewController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    // Asks for the cell again, through the virtual method, because its reuse identifier tells what
    // the row does.
    _selectCellAtIndexPath(table, tableViewCellForRowAtIndexPath(table, path), path);
}

void QVStoredDataByCategoryViewController::_selectCellAtIndexPath(UXTableView& table, const std::shared_ptr<UXTableViewCell>& cell,
                                                                  UXIndexPath path) {
    if (!cell) return;
    // Rows are told apart by reuse identifier, so the waiting and no-data cells match neither
    // branch and a tap on them does nothing. The static_cast relies on the data type identifier
    // being used for QVStoredDataCategoryTableViewCell alone.
    if (cell->reuseIdentifier() == QVStoredDataTypeCellIdentifier) {
        selectSourceStoredDataTableViewCell(static_cast<const QVStoredDataCategoryTableViewCell&>(*cell));
    } else if (cell->reuseIdentifier() == QVStoredDataDeleteAllCellIdentifier) {
        presentDeleteConfirmation();
        table.deselectRowAtIndexPathAnimated(path, true);
    }
}

void QVStoredDataByCategoryViewController::selectSourceStoredDataTableViewCell(const QVStoredDataCategoryTableViewCell& cell) {
    auto provider = qv_listViewControllerDataProviderWithProfileUnitControllerIsHierarchical(cell.displayType(), profile_, profile_->unitController(), false);
    if (!provider) return;
    // Limits the list to this page's source or device; set before the list page is built around
    // the provider.
    provider->setDefaultQueryPredicate(storedDataPredicate());
    auto page = QVDataListViewController::initWithDisplayTypeProfileDataProvider(cell.displayType(), profile_, provider);
    if (auto navigation = navigationController()) navigation->pushViewControllerAnimated(page, true);
}

void QVStoredDataByCategoryViewController::presentDeleteConfirmation() {
    auto sheet = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
        withName("PERMENANTLY_DELETE_ALL_DATA_FROM_%@", storedDataDisplayName()), std::nullopt, UXAlertControllerStyle::ActionSheet);
    std::weak_ptr<QVStoredDataByCategoryViewController> weak = std::static_pointer_cast<QVStoredDataByCategoryViewController>(shared_from_this());
    sheet->addAction(UXAlertAction::actionWithTitleStyleHandler(UI("PERMENANTLY_DELETE_ALL_DATA_DELETE"), UXAlertActionStyle::Destructive,
                                                                [weak](UXAlertAction&) {
                                                                    // The lock also keeps the page alive through the
                                                                    // rest of the handler: the pop may drop the
                                                                    // navigation stack's hold on it, and the deletion is
                                                                    // called after that.
                                                                    auto page = weak.lock();
                                                                    if (!page) return;
                                                                    // A page that lost its own predicate never deletes everyone's data.
                                                                    KQ_ASSERT_MSG(!page->storedDataPredicate().isEmpty(), "Invalid parameter not satisfying: %s",
                                                                                  "!self.storedDataPredicate.isEmpty");
                                                                    auto navigation = page->navigationController();
                                                                    // Remembered before the pop, because a popped page
                                                                    // no longer finds its navigation controller, and the
                                                                    // deletion's failure report needs it.
                                                                    page->closedNavigation_ = navigation;
                                                                    if (navigation) navigation->popViewControllerAnimated(true);
                                                                    page->deleteAllStoredData();
                                                                }));
    sheet->addAction(UXAlertAction::actionWithTitleStyleHandler(UI("PERMENANTLY_DELETE_ALL_DATA_CANCEL"), UXAlertActionStyle::Cancel, nullptr));
    presentViewControllerAnimatedCompletion(sheet, true, nullptr);
}

// Called after the page was told to close, so the alert goes on whatever page is on top when the
// block runs. With the navigation controller gone or empty, nothing is shown. The hop to the main
// queue means deletion callbacks need not be on it themselves.
void QVStoredDataByCategoryViewController::reportDeleteFailure(const std::weak_ptr<UXNavigationController>& navigation) {
    KQQueue::main()->async([navigation] {
        auto nav = navigation.lock();
        auto visible = nav ? nav->topViewController() : nullptr;
        if (!visible) return;
        auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(QVLocalizedString(QVStoredDataDeleteFailedKey), std::nullopt,
                                                                                      UXAlertControllerStyle::Alert);
        alert->addAction(UXAlertAction::actionWithTitleStyleHandler(QVLocalizedString("OK"), UXAlertActionStyle::Default, nullptr));
        visible->presentViewControllerAnimatedCompletion(alert, true, nullptr);
    });
}

// ---- a source

std::shared_ptr<QVSourceStoredDataViewController> QVSourceStoredDataViewController::init() {
    std::shared_ptr<QVSourceStoredDataViewController> page(new QVSourceStoredDataViewController());
    page->_initStoredDataPage();
    return page;
}

KQPredicate QVSourceStoredDataViewController::storedDataPredicate() {
    // The source is dereferenced next, so it must be set before the page loads or deletes.
    KQ_ASSERT_MSG(source_ != nullptr, "Invalid parameter not satisfying: %s", "self.source != nil");
    return XJQuery::predicateForObjectsFromSource(*source_);
}

std::string QVSourceStoredDataViewController::storedDataDisplayName() { return source_ ? source_->name() : std::string(); }

bool QVSourceStoredDataViewController::sourceIsInstalled() const { return source_ && QVSourceIsInstalled(*source_); }

// An uninstalled source gets the button even with no data, since the source itself can then be
// deleted. An installed one with no data has nothing to delete and gets no button.
bool QVSourceStoredDataViewController::shouldShowDeleteAllDataButton() { return sourceHasData() || !sourceIsInstalled(); }

void QVSourceStoredDataViewController::deleteAllStoredData() {
    if (!source_) return;
    // A source that is not installed is deleted as a source, whether or not it has data. An
    // installed app, or this phone, keeps its source and has only its samples deleted, and no
    // request is sent if it has none.
    if (!sourceIsInstalled() && !source_->isLocalDevice()) return deleteSource();
    if (sourceHasData()) deleteAllSourceData();
}

void QVSourceStoredDataViewController::deleteSource() {
    // Both are copied into the callback, which may run after the page is gone.
    auto source = source_;
    auto navigation = closedNavigation_;
    profile()->healthStore()->deleteSourceWithBundleIdentifierCompletion(source->bundleIdentifier(), [source, navigation](bool, KQErrorRef error) {
        if (!error) return;
        KQLogError(XJLogDefault(), "Source %@ not deleted: %@", source, error);
        reportDeleteFailure(navigation);
    });
}

void QVSourceStoredDataViewController::deleteAllSourceData() {
    // The captured sample types are copied into a list of object types, which the store call
    // takes; types that the page's query did not return are not part of the request.
    std::vector<XJObjectTypeRef> types(capturedSampleTypes().begin(), capturedSampleTypes().end());
    auto navigation = closedNavigation_;
    profile()->healthStore()->deleteAllSamplesWithTypesSourceBundleIdentifierOptionsCompletion(
        types, source_->bundleIdentifier(), 2, [navigation](bool success, KQErrorRef error) {
            if (success) return;
            KQLogError(XJLogDefault(), "%@ deleteAllSamplesWithTypes: %@", "deleteAllSourceData", error);
            reportDeleteFailure(navigation);
        });
}

// ---- this phone

std::shared_ptr<QVLocalDeviceStoredDataViewController> QVLocalDeviceStoredDataViewController::init() {
    std::shared_ptr<QVLocalDeviceStoredDataViewController> page(new QVLocalDeviceStoredDataViewController());
    page->_initStoredDataPage();
    return page;
}

// The privacy row takes section 0 and the base's sections move down by one. With 2 categories and
// a delete button the base counts 3 and this page 4: page section 3 is base section 2, the delete
// row. The row, title and cell methods must all apply the same shift.
int64_t QVLocalDeviceStoredDataViewController::numberOfSectionsInTableView(UXTableView& table) {
    return QVSourceStoredDataViewController::numberOfSectionsInTableView(table) + 1;
}

int64_t QVLocalDeviceStoredDataViewController::tableViewNumberOfRowsInSection(UXTableView& table, int64_t section) {
    return section == 0 ? 1 : QVSourceStoredDataViewController::tableViewNumberOfRowsInSection(table, section - 1);
}

std::optional<std::string> QVLocalDeviceStoredDataViewController::tableViewTitleForHeaderInSection(UXTableView& table, int64_t section) {
    return section == 0 ? std::nullopt : QVSourceStoredDataViewController::tableViewTitleForHeaderInSection(table, section - 1);
}

// The calling page passes its own identifier, which _selectCellAtIndexPath does not act on, so the
// pages handle a tap on this row before they get there.
std::shared_ptr<UXTableViewCell> QVStoredDataByCategoryViewController::_privacyCell(UXTableView& table, const char* identifier) {
    auto cell = table.dequeueReusableCellWithIdentifier(identifier);
    if (!cell) cell = UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, identifier);
    cell->textLabel()->setText(QVLocalizedString("PRIVACY_SETTINGS"));
    cell->textLabel()->setTextColor(view()->tintColor() ? view()->tintColor() : UXColor::systemBlueColor());
    cell->textLabel()->setFont(bodyFont());
    return cell;
}

void QVStoredDataByCategoryViewController::_openPrivacySettings(UXTableView& table, UXIndexPath path, const char* url) {
    // Only the page's own literal address is ever opened.
    AWApplicationWorkspace::defaultWorkspace()->openTrustedURLWithOptions(url, {});
    table.deselectRowAtIndexPathAnimated(path, true);
}

std::shared_ptr<UXTableViewCell> QVLocalDeviceStoredDataViewController::tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    if (path.section != 0) return QVSourceStoredDataViewController::tableViewCellForRowAtIndexPath(table, {path.section - 1, path.row});
    return _privacyCell(table, "QVLocalDeviceStoredDataViewControllerCellIdentifier");
}

void QVLocalDeviceStoredDataViewController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    if (path.section == 0) return _openPrivacySettings(table, path, QVLocalDevicePrivacySettingsURL);
    // The base decides by the cell at the path, which this page shifts.
    _selectCellAtIndexPath(table, tableViewCellForRowAtIndexPath(table, path), path);
}

// ---- a watch

std::shared_ptr<QVWatchStoredDataViewController> QVWatchStoredDataViewController::init() {
    std::shared_ptr<QVWatchStoredDataViewController> page(new QVWatchStoredDataViewController());
    page->_initStoredDataPage();
    return page;
}

// The pairing is looked up again each time the page is about to appear, so a watch paired in the
// meantime is noticed.
void QVWatchStoredDataViewController::viewWillAppear(bool animated) {
    QVSourceStoredDataViewController::viewWillAppear(animated);
    updateTableHeaderViewForUnpairedWatch();
}

void QVWatchStoredDataViewController::updateTableHeaderViewForUnpairedWatch() {
    std::weak_ptr<QVWatchStoredDataViewController> weak = std::static_pointer_cast<QVWatchStoredDataViewController>(shared_from_this());
    // This runs independently of the sample query. Either answer may come first, and the section
    // counts hold in both orders because the waiting state also counts as one base section.
    profile()->healthStore()->fetchVeskaSyncPairedDevicesWithCompletion([weak](XJVeskaSyncPairedDevicesSnapshotRef snapshot) {
        KQQueue::main()->async([weak, snapshot] {
            if (auto page = weak.lock()) page->handlePairedDevicesSnapshot(snapshot);
        });
    });
}

void QVWatchStoredDataViewController::handlePairedDevicesSnapshot(const XJVeskaSyncPairedDevicesSnapshotRef& snapshot) {
    // A missing snapshot, a missing source and an unlisted watch all count as unpaired.
    const bool found = snapshot && source() && snapshot->deviceInfoForSourceBundleIdentifier(source()->bundleIdentifier());
    if (!found) return addUnpairedWatchHeaderView();
    // A later answer that again finds the watch must not insert the privacy section twice.
    if (watchPaired_) return;
    // Set before the update block, because the section methods read it: the count has to have
    // grown by the one section inserted, for example from 1 to 2 while the sample query is still
    // waiting.
    watchPaired_ = true;
    auto table = tableView();
    table->setTableHeaderView(nullptr);
    table->beginUpdates();
    table->insertSectionsWithRowAnimation({0}, UXTableViewRowAnimation::Top);
    table->endUpdates();
}

void QVWatchStoredDataViewController::addUnpairedWatchHeaderView() {
    messageLabel_ = UXLabel::initWithFrame(GRRect{});
    messageLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
    messageLabel_->setTextColor(UXColor::colorWithWhiteAlpha(0.5, 0.6));
    messageLabel_->setNumberOfLines(0);
    messageLabel_->setTextAlignment(UXTextAlignment::Center);
    messageLabel_->setText(QVLocalizedString(KQBundle::modelSpecificLocalizedStringKeyForKey("SOURCES_WATCH_UNPAIRED")));
    _updateFont();
    // Starts as wide as the page and with no height; the label's constraints relate its height to
    // the text. On a page 375 wide the 40 point insets leave the label 295.
    auto container = UXView::initWithFrame(GRRect{{0, 0}, {view()->frame().size.width, 0}});
    container->addSubview(messageLabel_);
    UXLayoutConstraint::activateConstraints({
        messageLabel_->topAnchor().constraintEqualToAnchor(container->topAnchor(), 30),
        messageLabel_->bottomAnchor().constraintEqualToAnchor(container->bottomAnchor()),
        messageLabel_->leadingAnchor().constraintEqualToAnchor(container->leadingAnchor(), 40),
        messageLabel_->trailingAnchor().constraintEqualToAnchor(container->trailingAnchor(), -40),
        container->widthAnchor().constraintEqualToConstant(view()->frame().size.width),
    });
    // Laid out here so that the constraints are resolved before the table takes the container as
    // its header.
    container->layoutIfNeeded();
    tableView()->setTableHeaderView(container);
}

void QVWatchStoredDataViewController::_updateFont() {
    // A text size change can come while there is no header label, either before the pairing answer
    // or for a paired watch.
    if (!messageLabel_) return;
    messageLabel_->setFont(UXFont::systemFontOfSize(UXFont::preferredFontForTextStyle(UXFontTextStyleBody)->_scaledValueForValue(20)));
}

void QVWatchStoredDataViewController::_contentSizeCategoryDidChange() {
    QVSourceStoredDataViewController::_contentSizeCategoryDidChange();
    _updateFont();
    auto table = tableView();
    // An update block without row changes has the table work out its heights again, so that the
    // header can follow the label's new font.
    table->beginUpdates();
    if (const auto& header = table->tableHeaderView()) header->setNeedsLayout();
    table->endUpdates();
}

int64_t QVWatchStoredDataViewController::numberOfSectionsInTableView(UXTableView& table) {
    // The privacy section exists only once the watch is found paired, so the shift depends on
    // watchPaired_. The row, title, cell and selection methods test the same flag and must agree
    // with this count.
    return QVSourceStoredDataViewController::numberOfSectionsInTableView(table) + (watchPaired_ ? 1 : 0);
}

int64_t QVWatchStoredDataViewController::tableViewNumberOfRowsInSection(UXTableView& table, int64_t section) {
    if (!watchPaired_) return QVSourceStoredDataViewController::tableViewNumberOfRowsInSection(table, section);
    return section == 0 ? 1 : QVSourceStoredDataViewController::tableViewNumberOfRowsInSection(table, section - 1);
}

std::optional<std::string> QVWatchStoredDataViewController::tableViewTitleForHeaderInSection(UXTableView& table, int64_t section) {
    if (!watchPaired_) return QVSourceStoredDataViewController::tableViewTitleForHeaderInSection(table, section);
    return section == 0 ? std::nullopt : QVSourceStoredDataViewController::tableViewTitleForHeaderInSection(table, section - 1);
}

std::shared_ptr<UXTableViewCell> QVWatchStoredDataViewController::tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    if (!watchPaired_) return QVSourceStoredDataViewController::tableViewCellForRowAtIndexPath(table, path);
    if (path.section != 0) return QVSourceStoredDataViewController::tableViewCellForRowAtIndexPath(table, {path.section - 1, path.row});
    return _privacyCell(table, "QVWatchStoredDataViewControllerPrivacyCellIdentifier");
}

void QVWatchStoredDataViewController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    if (watchPaired_ && path.section == 0) return _openPrivacySettings(table, path, QVWatchPrivacySettingsURL);
    // The path passed on is the page's own. tableViewCellForRowAtIndexPath does the shifting, so
    // shifting here as well would move the section twice.
    _selectCellAtIndexPath(table, tableViewCellForRowAtIndexPath(table, path), path);
}

// ---- a device

std::shared_ptr<QVDeviceStoredDataViewController> QVDeviceStoredDataViewController::initWithStyle(UXTableViewStyle style) {
    std::shared_ptr<QVDeviceStoredDataViewController> page(new QVDeviceStoredDataViewController());
    // Takes the caller's table style, while the other pages here are always grouped.
    page->_initWithStyle(style);
    return page;
}

KQPredicate QVDeviceStoredDataViewController::storedDataPredicate() {
    KQ_ASSERT_MSG(device_ != nullptr, "Invalid parameter not satisfying: %s", "self.device != nil");
    return XJQuery::predicateForObjectsFromDevices({device_});
}

std::string QVDeviceStoredDataViewController::storedDataDisplayName() {
    // A name set on the page wins over the device's own, even an empty one, because the test is
    // whether it is set.
    if (displayName_) return *displayName_;
    return device_ ? device_->name() : std::string();
}

void QVDeviceStoredDataViewController::deleteAllStoredData() {
    const auto predicate = storedDataPredicate();
    auto navigation = closedNavigation_;
    // The store call takes one type, so there is one request per captured type, all with the same
    // predicate. A failure is logged and reported for its own type and does not hold back the
    // others; with no captured types nothing is sent.
    for (const auto& type : capturedSampleTypes()) {
        profile()->healthStore()->deleteObjectsOfTypePredicateOptionsWithCompletion(
            type, predicate, 0, [type, navigation](bool success, int64_t, KQErrorRef error) {
                if (success) return;
                KQLogError(XJLogDefault(), "%@ deleteObjectsOfType: %@ %@", "deleteAllStoredData", type->identifier(), error);
                reportDeleteFailure(navigation);
            });
    }
}
