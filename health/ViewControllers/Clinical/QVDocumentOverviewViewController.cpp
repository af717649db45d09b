/*
 * Feeds a list of clinical documents and builds a summary page on top of the same list. The
 * provider turns batched document queries into single answers, and its update handler makes the
 * page rebuild its rows and ask for a new total. The table callbacks work from two lists of kinds,
 * one for sections and one for report rows, so those lists have to be rebuilt before the table is
 * told to reload or animate. The apps section comes and goes with a single cell pointer, which
 * store notifications set or clear. Answers from queries, the provider and notifications reach the
 * page through weak pointers and touch it on the main queue.
 */
#include "health/ViewControllers/Clinical/QVDocumentOverviewViewController.h"

#include <algorithm>

#include "health/Models/Categories/XJDisplayType+QVDataProviders.h"
#include "health/Models/QVStoreDataProvider.h"
#include "health/QVProfile.h"
#include "health/ViewControllers/DataLists/QVDataListViewController.h"
#include "health/ViewControllers/ZeroruZata/QVDisplayTypeDataSourcesTableViewController.h"
#include "health/ViewControllers/ZeroruZata/QVDisplayTypeDetailCells.h"
#include "health/Utilities/QVUtilities.h"
#include "platform/core/KQAssert.h"
#include "platform/device/KQDeviceManagement.h"
#include "platform/kits/healthinterface/XJCDADocumentTableViewCell.h"
#include "platform/kits/healthinterface/XJClinicalRecordsUI.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/kits/healthinterface/XJHealthInterfaceFormatters.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/log/KQLog.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXNavigationController.h"

KQ_REGISTER_CLASS(QVDocumentListDataProvider)
KQ_REGISTER_CLASS(QVDocumentOverviewViewController)

namespace {

std::string AppString(const std::string& key) { return QVLocalizedString(key); }

// The list query, the refining query and the count query all take their type from here, so the
// rows and the total speak of the same samples.
XJDocumentTypeRef documentType() { return XJDocumentType::documentTypeForIdentifier(XJDocumentTypeIdentifierCDA); }

// Of these identifiers viewDidLoad registers just the access one, so a dequeue with either of the
// others may come back empty and the caller then makes the cell.
const char kShowAllIdentifier[] = "showAllDataIdentifier";
const char kAccessIdentifier[] = "accessDataIdentifier";
const char kDocumentIdentifier[] = "DocumentTableViewCell";

// The comma expression runs both registrations while this constant is initialised, before any code
// here is called by name. Its value is not read, hence maybe_unused.
[[maybe_unused]] const bool registered = (QVDocumentListDataProvider::registerClass(), QVDocumentOverviewViewController::registerClass(), true);

}  // namespace

// ---- list provider

std::shared_ptr<QVDocumentListDataProvider> QVDocumentListDataProvider::initWithDisplayTypeProfile(std::shared_ptr<const XJDisplayType> displayType,
                                                                                                  const std::shared_ptr<QVProfile>& profile) {
    // The constructor is protected, so make_shared could not reach it. The object already belongs
    // to a shared_ptr when the second step sets it up.
    std::shared_ptr<QVDocumentListDataProvider> made(new QVDocumentListDataProvider());
    made->_initWithDisplayTypeProfile(std::move(displayType), profile);
    return made;
}

// A std::function may be copied, so the gathered samples live behind a shared_ptr and each copy
// adds to the same vector. Batches of 2 and then 3 with finished set lead to one call of done with
// 5 samples.
XJDocumentQuery::BatchHandler QVDocumentListDataProvider::_documentBatchCollector(CollectedHandler done) {
    auto list = std::make_shared<std::vector<XJSampleRef>>();
    return [list, done = std::move(done)](const std::shared_ptr<XJDocumentQuery>& query, std::optional<std::vector<XJCDADocumentSampleRef>> batch,
                                          bool finished, KQErrorRef error) {
        // A missing batch means failure: done hears of it at once with the error, and what was
        // gathered so far is not handed over. An empty batch is different and simply adds nothing.
        if (!batch) return done(query, std::nullopt, error);
        // Adding comes before the finished test, because the last call may carry samples as well.
        list->insert(list->end(), batch->begin(), batch->end());
        if (finished) done(query, *list, nullptr);
    };
}

void QVDocumentListDataProvider::registerClass() {
    QVDisplayTypeFactories::registerProvider("QVDocumentListDataProvider", [](const XJDisplayTypeRef& type, const QVProfileRef& profile) {
        return QVDocumentListDataProvider::initWithDisplayTypeProfile(type, profile);
    });
}

std::vector<XJSampleTypeRef> QVDocumentListDataProvider::sampleTypes() { return {documentType()}; }

std::string QVDocumentListDataProvider::titleForSection(uint64_t) {
    // The section argument is ignored and section 0 is counted. With no documents the title is
    // empty, so no heading text stands over an empty list.
    return numberOfObjectsForSection(0) > 0 ? AppString("CCD_PROVIDER_TITLE") : std::string();
}

double QVDocumentListDataProvider::customCellHeight() const {
    // Up to and including the Large text size a row is 114 points high. Above it the text may need
    // more room, so the cell is measured instead, while the estimate stays at 114.
    return XJUIApplicationContentSizeCategoryIsLargerThanSizeCategory(UXContentSizeCategoryLarge) ? UXTableViewAutomaticDimension
                                                                                                   : QVDocumentRowHeight;
}

std::shared_ptr<UXTableViewCell> QVDocumentListDataProvider::customCellForObjectIndexPathTableView(const std::shared_ptr<const KQObject>& object,
                                                                                                  UXIndexPath, UXTableView& tableView) {
    // The cast gives null both when nothing was dequeued and when the cell is of another class, so
    // the next line covers both cases.
    auto cell = std::dynamic_pointer_cast<XJCDADocumentTableViewCell>(tableView.dequeueReusableCellWithIdentifier(kDocumentIdentifier));
    if (!cell) cell = XJCDADocumentTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, kDocumentIdentifier);
    // An object that is not a document sample reaches the cell as null, because the cast is a
    // checked one.
    cell->setCellValuesForDocumentSample(std::dynamic_pointer_cast<const XJCDADocumentSample>(object));
    return cell;
}

XJQueryRef QVDocumentListDataProvider::createQueryForSampleTypePredicateLimitSortDescriptorsResultsHandler(
    const XJSampleTypeRef&, KQOptionalPredicate predicate, int64_t limit, std::vector<KQSortDescriptor> sortDescriptors,
    XJSampleQuery::ResultsHandler handler) {
    // The sample type passed in is ignored, as this list has a single type. The query is only
    // built here and the caller has to run it. The false leaves the document data out, which keeps
    // the samples small.
    return XJDocumentQuery::initWithDocumentTypePredicateLimitSortDescriptorsIncludeDocumentDataResultsHandler(
        documentType(), std::move(predicate), limit, std::move(sortDescriptors), false,
        _documentBatchCollector([handler](const std::shared_ptr<XJDocumentQuery>& query, std::optional<std::vector<XJSampleRef>> samples, KQErrorRef error) {
            // The caller may pass no handler, and calling an empty std::function would throw.
            if (handler) handler(query, std::move(samples), error);
        }));
}

// Looks for listed documents whose summary is absent and fetches them again by UUID. The
// completion gets the UUIDs to replace together with the new samples, or two empty values when
// nothing is to change.
void QVDocumentListDataProvider::refineSamplesWithCompletion(RefineCompletion completion) {
    std::set<KQUUID> missing;
    std::vector<KQUUID> uuids;
    for (const auto& sample : samples()->allSamples()) {
        auto document = std::dynamic_pointer_cast<const XJCDADocumentSample>(sample);
        // The set filters duplicates and the vector keeps the order for the predicate. If A has
        // its summary and B, listed twice, has none, the query asks for B once.
        if (document && !document->document() && missing.insert(document->UUID()).second) uuids.push_back(document->UUID());
    }
    // Answers at once, before this method returns, so a caller must be ready for its completion to
    // run inside the call.
    if (missing.empty()) return completion(std::nullopt, std::nullopt);
    // The UUID predicate already bounds the result, so no limit is set, and the order does not
    // matter because samples are matched by UUID.
    auto query = XJDocumentQuery::initWithDocumentTypePredicateLimitSortDescriptorsIncludeDocumentDataResultsHandler(
        documentType(), XJQuery::predicateForObjectsWithUUIDs(uuids), XJObjectQueryNoLimit, {}, false,
        _documentBatchCollector([missing, completion](const std::shared_ptr<XJDocumentQuery>&, std::optional<std::vector<XJSampleRef>> samples, KQErrorRef error) {
            // A failed fetch is reported like having nothing to refine, so the samples already
            // listed stay as they are.
            if (!samples) {
                KQLogError(XJLogDefault(), "Unable to populate revised CDA document samples: %{public}@", error);
                return completion(std::nullopt, std::nullopt);
            }
            // The first value holds the UUIDs that were asked for, not those that were found. A
            // document deleted in the meantime is in the set but not among the samples.
            completion(missing, std::move(samples));
        }));
    if (auto profile = this->profile()) profile->healthStore()->executeQuery(query);
}

// ---- the summary page

void QVDocumentOverviewViewController::registerClass() {
    QVDisplayTypeFactories::registerTypesTitleCategory(
        "QVDocumentOverviewViewController",
        [](const std::vector<XJDisplayTypeRef>& types, const QVProfileRef& profile, const std::string& title, const XJDisplayCategoryRef& category) {
            return QVDocumentOverviewViewController::initWithDisplayTypesProfileTitleCategory(types, profile, title, category);
        });
}

std::shared_ptr<QVDocumentOverviewViewController> QVDocumentOverviewViewController::self() {
    // Needs a shared_ptr that already owns the page, so it must not be called from a constructor
    // or the destructor.
    return std::static_pointer_cast<QVDocumentOverviewViewController>(shared_from_this());
}

std::shared_ptr<QVDocumentOverviewViewController> QVDocumentOverviewViewController::initWithDisplayTypesProfileTitleCategory(
    const std::vector<XJDisplayTypeRef>& displayTypes, std::shared_ptr<QVProfile> profile, const std::string& title,
    const XJDisplayCategoryRef&) {
    // One or two types pass and three do not. The first must have identifier 87; the second is
    // neither checked nor used.
    const bool valid = !displayTypes.empty() && displayTypes.size() <= 2 && displayTypes.front() &&
                       displayTypes.front()->displayTypeIdentifier() == QVClinicalDocumentsDisplayTypeIdentifier;
    KQ_ASSERT_MSG(valid, "%s", "QVDocumentOverviewViewController was not passed a valid display type.");
    // The page's constructor is protected. This local subclass has a public one, which lets
    // make_shared create the page.
    struct Made : QVDocumentOverviewViewController {};
    auto page = std::make_shared<Made>();
    page->_initWithStyle(UXTableViewStyle::Grouped);
    page->navigationItem()->setTitle(title);
    // The type, profile and provider are set before the three calls below, which read them: the
    // apps engine needs the type, and the reload needs the provider for its rows and the profile's
    // store for the count.
    page->displayType_ = displayTypes.front();
    page->profile_ = profile;
    page->dataProvider_ = QVDocumentListDataProvider::initWithDisplayTypeProfile(page->displayType_, profile);
    page->_startRecommendedAppsEngine();
    // Runs after the apps engine, because the engine may already have made the apps cell and the
    // section list depends on it.
    page->_installSections();
    page->_reloadAllData();
    return page;
}

QVDocumentOverviewViewController::~QVDocumentOverviewViewController() {
    // Covers the observers added when the page was made and those from viewDidLoad. They hold the
    // page weakly, so they do not keep it from being destroyed.
    for (const auto& token : observers_) KQNotificationCenter::defaultCenter().removeObserver(token);
}

void QVDocumentOverviewViewController::viewDidLoad() {
    XJTableViewController::viewDidLoad();
    // The page owns the provider, and the provider keeps the update handler. A strong pointer in
    // the handler would close the circle and neither would be freed.
    std::weak_ptr<QVDocumentOverviewViewController> weak = self();
    dataProvider_->startCollectingDataWithUpdateHandler([weak] {
        // The reload changes the row list and the table, so it moves to the main queue whichever
        // queue the provider reports on. The page is locked only there, as it may be gone by then.
        KQQueue::main()->async([weak] {
            if (auto page = weak.lock()) page->_reloadAllData();
        });
    });
    tableView()->registerCellFactoryForCellReuseIdentifier(
        [](const std::string& identifier) { return UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, identifier); },
        kAccessIdentifier);
    observers_.push_back(KQNotificationCenter::defaultCenter().addObserver<QVDocumentOverviewViewController>(
        weak, UXContentSizeCategoryDidChangeNotification, nullptr, KQQueue::main(), [](QVDocumentOverviewViewController& page, const KQNotification&) {
            // The cached font belongs to the old text size. It is dropped before the reload so
            // that the cells ask for a new one; the reload also lets document rows switch between
            // fixed and measured height.
            page.bodyFont_ = nullptr;
            page.tableView()->reloadData();
        }));
}

void QVDocumentOverviewViewController::viewDidAppear(bool animated) {
    // The title is read from the navigation item at this moment, so it has to be set before the
    // page appears, as the creating method does.
    profile_->userActivityManager()->changeActivityForResponderActivityDictionaryTitleKeywords(self(), std::nullopt,
                                                                                              navigationItem()->title(), {});
    XJTableViewController::viewDidAppear(animated);
}

// Opens nothing further for a restored step and remains the responder itself, whatever the
// activity holds.
std::shared_ptr<QVUserActivityResponder> QVDocumentOverviewViewController::applyTransitionActivity(const KQDictionary&) { return self(); }

UXFontRef QVDocumentOverviewViewController::bodyFont() {
    // Looked up on first use and kept until the text size notification clears it.
    if (!bodyFont_) bodyFont_ = xj_preferredFontForTextStyle(UXFontTextStyleBody);
    return bodyFont_;
}

// Asks the store for the total without waiting. Until the answer comes the show-all row keeps the
// earlier number, and the answer then reloads the table a second time.
void QVDocumentOverviewViewController::_recomputeTotalReportCount() {
    std::weak_ptr<QVDocumentOverviewViewController> weak = self();
    auto query = XJSampleCountQuery::initWithSampleTypesPredicateCompletion(
        {documentType()}, std::nullopt,
        [weak](const std::shared_ptr<XJSampleCountQuery>&, std::optional<std::map<std::string, int64_t>> counts, KQErrorRef error) {
            // On failure the last known total stays on screen.
            if (!counts) {
                KQLogError(XJLogQuillmere(), "%{public}@: Error counting document samples: %{public}@", "QVDocumentOverviewViewController", error);
                return;
            }
            // A type without an entry in the map counts as 0, because operator[] adds a zero for a
            // missing key.
            const int64_t total = (*counts)[XJDocumentTypeIdentifierCDA];
            KQQueue::main()->async([weak, total] {
                auto page = weak.lock();
                if (!page) return;
                page->totalReportCount_ = total;
                page->tableView()->reloadData();
            });
        });
    profile_->healthStore()->executeQuery(query);
}

void QVDocumentOverviewViewController::_reloadAllData() {
    // Document rows come first, so a row's index is also the document's index in the provider. The
    // cell and tap methods rely on this. Five documents give three document rows, then show-all
    // and access; none gives just the last two.
    reportRowTypes_.assign(std::min<uint64_t>(dataProvider_->numberOfObjectsForSection(0), 3), QVDocumentRowDocument);
    reportRowTypes_.push_back(QVDocumentRowShowAll);
    reportRowTypes_.push_back(QVDocumentRowAccess);
    _recomputeTotalReportCount();
    tableView()->reloadData();
}

bool QVDocumentOverviewViewController::_shouldShowAppsRow() const {
    // Both must hold: store data for this type is already on the device, and the device's
    // management settings allow installing apps.
    return QVStoreDataProvider::sharedInstance()->hasLocalStoreDataForXJDisplayType(*displayType_) &&
           KQDeviceManagement::sharedConnection()->isOnDeviceAppInstallationAllowed();
}

// Brings the apps section in line with what should be shown. Whether the cell exists records the
// current state, so a repeated call with nothing changed does nothing.
void QVDocumentOverviewViewController::_handleAppSectionVisibility() {
    const bool show = _shouldShowAppsRow();
    auto table = tableView();
    if (appsCell_ && !show) {
        appsCell_ = nullptr;
        // The section list changes before the table is told, so numberOfSectionsInTableView
        // already answers with the new count when the animation starts.
        _installSections();
        // The section kind serves as an index here. That works because its value is 1 and the apps
        // section, when present, stands second, right after the reports.
        table->deleteSectionsWithRowAnimation({QVDocumentSectionApps}, UXTableViewRowAnimation::Fade);
    } else if (!appsCell_ && show) {
        appsCell_ = QVAppSwooshTableViewCell::initWithDisplayTypeReuseIdentifier(displayType_, "recommendedAppsIdentifier");
        appsCell_->setDelegate(self());
        // The records may arrive after the section was removed. The weak pointer then finds no
        // cell and they are dropped.
        std::weak_ptr<QVAppSwooshTableViewCell> cell = appsCell_;
        QVStoreDataProvider::sharedInstance()->storeDataForXJDisplayTypeOnLoadingCompletion(
            *displayType_, [cell](const QVStoreDataProvider::StoreRecords& records, KQErrorRef) {
                if (auto apps = cell.lock()) apps->setStoreItems(records);
            });
        _installSections();
        table->insertSectionsWithRowAnimation({QVDocumentSectionApps}, UXTableViewRowAnimation::Fade);
    }
}

void QVDocumentOverviewViewController::_startRecommendedAppsEngine() {
    appsCell_ = nullptr;
    std::weak_ptr<QVDocumentOverviewViewController> weak = self();
    auto& center = KQNotificationCenter::defaultCenter();
    // Once the store catalogue is reported as available, the download is asked for again, since
    // the request made below may have come too early to find anything.
    observers_.push_back(center.addObserver<QVDocumentOverviewViewController>(
        weak, QVStoreDataProviderTrunksetDataIsAvailableNotification, nullptr, KQQueue::main(),
        [](QVDocumentOverviewViewController& page, const KQNotification&) {
            QVStoreDataProvider::sharedInstance()->downloadStoreDataForXJDisplayTypeIfNecessary(*page.displayType_);
        }));
    observers_.push_back(center.addObserver<QVDocumentOverviewViewController>(
        weak, QVStoreDataProviderReceivedStoreDataNotification, nullptr, KQQueue::main(),
        [](QVDocumentOverviewViewController& page, const KQNotification& notification) {
            // The notification is also heard for other display types, so its identifier is
            // compared with this page's. A type without an object type has nothing to compare and
            // is passed over.
            const auto& type = page.displayType_->objectType();
            if (type && notification.userInfo.get(QVStoreDataProviderTypeIdentifierKey).stringValue() == type->identifier()) {
                page._handleAppSectionVisibility();
            }
        }));
    QVStoreDataProvider::sharedInstance()->downloadStoreDataForXJDisplayTypeIfNecessary(*displayType_);
    // Data from an earlier download shows the apps straight away; otherwise the section waits for
    // the notification above.
    if (_shouldShowAppsRow()) _handleAppSectionVisibility();
}

void QVDocumentOverviewViewController::_installSections() {
    // Gives reports, description without an apps cell and reports, apps, description with one. The
    // description is therefore at index 1 or 2, and callbacks must look the kind up here instead
    // of comparing the index.
    sectionTypes_ = {QVDocumentSectionReports};
    if (appsCell_) sectionTypes_.push_back(QVDocumentSectionApps);
    sectionTypes_.push_back(QVDocumentSectionDescription);
}

int64_t QVDocumentOverviewViewController::numberOfSectionsInTableView(UXTableView&) { return static_cast<int64_t>(sectionTypes_.size()); }

int64_t QVDocumentOverviewViewController::tableViewNumberOfRowsInSection(UXTableView&, int64_t section) {
    // An index outside the list yields no rows, while the other callbacks use at(), which throws
    // for such an index.
    if (section < 0 || section >= static_cast<int64_t>(sectionTypes_.size())) return 0;
    return sectionTypes_[size_t(section)] == QVDocumentSectionReports ? static_cast<int64_t>(reportRowTypes_.size()) : 1;
}

std::shared_ptr<UXTableViewCell> QVDocumentOverviewViewController::tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    const int64_t kind = sectionTypes_.at(size_t(path.section));
    // The one kept cell is returned instead of a reused one, so the store items loaded into it
    // survive a reload.
    if (kind == QVDocumentSectionApps) return appsCell_;
    if (kind == QVDocumentSectionDescription)
        return QVDisplayTypeDescriptionTableViewCell::initWithDisplayTypeShowAttributionTextReuseIdentifier(displayType_, true, "descriptionCellReuse");
    switch (reportRowTypes_.at(size_t(path.row))) {
        case QVDocumentRowDocument:
            // The provider has its documents in section 0, so its path is built with 0 and does
            // not depend on where the reports stand in this table.
            return dataProvider_->customCellForObjectIndexPathTableView(dataProvider_->objectAtIndexForSection(uint64_t(path.row), 0),
                                                                        {0, path.row}, table);
        case QVDocumentRowShowAll: {
            auto cell = table.dequeueReusableCellWithIdentifier(kShowAllIdentifier);
            if (!cell) {
                // The Value1 style has the detail label that shows the total, which is why this
                // cell is made by hand and not by the registered factory.
                cell = UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Value1, kShowAllIdentifier);
                cell->setAccessoryType(UXTableViewCellAccessoryType::DisclosureIndicator);
            }
            cell->textLabel()->setText(AppString("SHOW_ALL_RECORDS"));
            // The total is 0 until the first count arrives, so the label stays blank then, just as
            // it does when there are no documents.
            cell->detailTextLabel()->setText(totalReportCount_ >= 1 ? XJLocalizedStringForNumberWithTemplate(totalReportCount_, 1) : std::string());
            // Set on each pass, because a reused cell may still carry the font of an earlier text
            // size.
            cell->textLabel()->setFont(bodyFont());
            cell->detailTextLabel()->setFont(bodyFont());
            return cell;
        }
        default: {
            auto cell = table.dequeueReusableCellWithIdentifier(kAccessIdentifier);
            if (!cell) cell = UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, kAccessIdentifier);
            // The factory from viewDidLoad makes a plain cell without an arrow, so the arrow is
            // set here each time and not only in the fallback above.
            cell->setAccessoryType(UXTableViewCellAccessoryType::DisclosureIndicator);
            cell->textLabel()->setText(XJHealthInterfaceLocalizedString("SHARE_DATA_TITLE"));
            cell->textLabel()->setFont(bodyFont());
            return cell;
        }
    }
}

std::optional<double> QVDocumentOverviewViewController::tableViewHeightForRowAtIndexPath(UXTableView&, UXIndexPath path) {
    if (sectionTypes_.at(size_t(path.section)) != QVDocumentSectionReports) return UXTableViewAutomaticDimension;
    if (reportRowTypes_.at(size_t(path.row)) == QVDocumentRowDocument) return dataProvider_->customCellHeight();
    return UXTableViewAutomaticDimension;
}

std::optional<double> QVDocumentOverviewViewController::tableViewEstimatedHeightForRowAtIndexPath(UXTableView&, UXIndexPath path) {
    const int64_t kind = sectionTypes_.at(size_t(path.section));
    // Estimates follow the same kinds as the real heights but give a number in each case, so the
    // table can size its scroll area before rows are measured.
    if (kind == QVDocumentSectionDescription) return QVDisplayTypeDescriptionTableViewCell::minimumHeight();
    if (kind == QVDocumentSectionApps) return XJTableViewDefaultRowHeight;
    if (reportRowTypes_.at(size_t(path.row)) == QVDocumentRowDocument) return dataProvider_->customEstimatedCellHeight();
    return XJTableViewDefaultRowHeight;
}

std::optional<double> QVDocumentOverviewViewController::tableViewHeightForHeaderInSectionOfTable(UXTableView&, int64_t section) {
    // The reports section opens the page without a heading, so its header shrinks to one pixel.
    if (sectionTypes_.at(size_t(section)) == QVDocumentSectionReports) return XJUIOnePixel();
    return UXTableViewAutomaticDimension;
}

double QVDocumentOverviewViewController::tableViewHeightForFooterInSection(UXTableView&, int64_t) { return XJUIOnePixel(); }

bool QVDocumentOverviewViewController::tableViewShouldHighlightRowAtIndexPath(UXTableView&, UXIndexPath path) {
    // The same condition guards the tap method, so rows that light up are the ones that react.
    return sectionTypes_.at(size_t(path.section)) == QVDocumentSectionReports;
}

void QVDocumentOverviewViewController::push(const std::shared_ptr<UXViewController>& page) {
    // Callers pass on whatever a provider or factory returned, so a null page ends here and
    // nothing opens.
    if (!page) return;
    page->navigationItem()->setLargeTitleDisplayMode(2);
    if (auto navigation = navigationController()) navigation->pushViewControllerAnimated(page, true);
}

void QVDocumentOverviewViewController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    table.deselectRowAtIndexPathAnimated(path, true);
    if (sectionTypes_.at(size_t(path.section)) != QVDocumentSectionReports) return;
    switch (reportRowTypes_.at(size_t(path.row))) {
        case QVDocumentRowDocument:
            return push(dataProvider_->viewControllerForItemAtIndexPath({0, path.row}));
        case QVDocumentRowShowAll: {
            // The full list gets a provider from this function, chosen for the type and unit
            // settings, and not the page's own dataProvider_.
            auto provider = qv_listViewControllerDataProviderWithProfileUnitController(displayType_, profile_, profile_->unitController());
            return push(QVDataListViewController::initWithDisplayTypeProfileDataProvider(displayType_, profile_, provider));
        }
        default:
            return push(QVDisplayTypeDataSourcesTableViewController::initWithDisplayTypeDisplayCategorySourceOrderControllerProfile(
                displayType_, profile_->displayCategoryController()->categoryWithID(displayType_->categoryIdentifier()),
                profile_->sourceOrderController(), profile_));
    }
}

void QVDocumentOverviewViewController::appsCellShowStorePageWithStoreID(QVAppSwooshTableViewCell&, int64_t storeID) {
    auto sheet = KQStoreProductViewController::init();
    // The delegate is what brings productViewControllerDidFinish back to this page, which then
    // dismisses the sheet.
    sheet->setDelegate(self());
    sheet->setShowsStoreButton(false);
    KQDictionary parameters;
    parameters.set(KQStoreProductParameterItemIdentifier, storeID);
    // No completion is passed and the result is not awaited: the sheet goes up at once and fills
    // in while it is visible.
    sheet->loadProductWithParametersCompletionBlock(parameters, nullptr);
    presentViewControllerAnimatedCompletion(sheet, true, nullptr);
}

void QVDocumentOverviewViewController::productViewControllerDidFinish(KQStoreProductViewController&) {
    dismissViewControllerAnimatedCompletion(true, nullptr);
}
