/*
 * Keeps a sorted array of samples for the list page and fills it from two sides: queries that
 * fetch one page at a time for each sample type, and change notices from the profile's update
 * controller. A paging context per type records whether a query is running, whether more may
 * follow and how far back the results have reached. Query results and change notices hop to the
 * main queue before they touch the array, then call the handler given to
 * startCollectingDataWithUpdateHandler. A jump to a date throws away array and contexts, and a
 * generation counter drops results that belong to the old ones. The profile is held weakly, so
 * each use locks it and copes with its absence.
 */
#include "health/ViewControllers/DataLists/QVSampleListDataProvider.h"

#include "health/Models/Categories/XJDisplayType+QVDataProviders.h"
#include "health/Models/Categories/XJObject+QVDataListDataObjectSource.h"
#include "health/QVProfile.h"
#include "health/Utilities/QVUtilities.h"
#include "health/ViewControllers/DataLists/QVDataListViewController.h"
#include "health/ViewControllers/Sources/QVAppAccessListViewController.h"
#include "platform/core/KQException.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/healthinterface/XJDisplayType.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/kits/healthinterface/XJHealthInterfaceFormatters.h"
#include "platform/kits/healthinterface/XJUnitPreferenceController.h"
#include "platform/log/KQLog.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJLogs.h"

KQ_REGISTER_CLASS(_QVSampleListDataProviderPagingContext)
KQ_REGISTER_CLASS(QVSampleListDataProvider)

std::shared_ptr<_QVSampleListDataProviderPagingContext> _QVSampleListDataProviderPagingContext::init() {
    return std::shared_ptr<_QVSampleListDataProviderPagingContext>(new _QVSampleListDataProviderPagingContext());
}

std::shared_ptr<QVSampleListDataProvider> QVSampleListDataProvider::initWithDisplayTypeProfile(
    std::shared_ptr<const XJDisplayType> displayType, const std::shared_ptr<QVProfile>& profile) {
    std::shared_ptr<QVSampleListDataProvider> made(new QVSampleListDataProvider());
    made->_initWithDisplayTypeProfile(std::move(displayType), profile);
    return made;
}

// Runs on the finished object rather than in the constructor. The array gets its sort descriptor
// here, before any sample is inserted, because the paging code relies on its order.
void QVSampleListDataProvider::_initWithDisplayTypeProfile(std::shared_ptr<const XJDisplayType> displayType,
                                                           const std::shared_ptr<QVProfile>& profile) {
    displayType_ = std::move(displayType);
    profile_ = profile;
    samples_ = XJSortedSampleArray::init();
    samples_->setSortDescriptor(_samplesSortDescriptor());
}

// ---- hooks

std::vector<XJSampleTypeRef> QVSampleListDataProvider::sampleTypes() { return {}; }

// Gives a list of one type, or an empty list when there is no display type or it has no sample
// type, so callers can loop over it without a null check.
std::vector<XJSampleTypeRef> QVSampleListDataProvider::displayTypeSampleTypes() const {
    if (!displayType_ || !displayType_->sampleType()) return {};
    return {displayType_->sampleType()};
}

// std::nullopt adds no condition for the type; the query is then narrowed by the default predicate
// and the paging bounds alone.
KQOptionalPredicate QVSampleListDataProvider::predicateForType(const XJSampleTypeRef&) { return std::nullopt; }

// Newest end date first. _UUIDsForSamplesWithEndDate stops early on the strength of this order, so
// a different sort key or direction would make it miss samples.
KQSortDescriptor QVSampleListDataProvider::_samplesSortDescriptor() { return {XJSampleSortIdentifierEndDate, false}; }

XJQueryRef QVSampleListDataProvider::createQueryForSampleTypePredicateLimitSortDescriptorsResultsHandler(
    const XJSampleTypeRef& type, KQOptionalPredicate predicate, int64_t limit, std::vector<KQSortDescriptor> sortDescriptors,
    XJSampleQuery::ResultsHandler handler) {
    return XJSampleQuery::initWithSampleTypePredicateLimitSortDescriptorsResultsHandler(type, std::move(predicate), limit,
                                                                                      std::move(sortDescriptors), std::move(handler));
}

// Reports nothing to remove and nothing to add, at once. _applyChanges calls the update handler
// from this completion, so a refinement that never calls it would leave the page without its
// reload.
void QVSampleListDataProvider::refineSamplesWithCompletion(RefineCompletion completion) {
    if (completion) completion(std::nullopt, std::nullopt);
}

// Calls a local copy: the handler may lead to stopCollectingData, which clears updateCallback_,
// and the function being run must outlive that.
void QVSampleListDataProvider::_callUpdateHandler() {
    if (auto handler = updateCallback_) handler();
}

KQDate QVSampleListDataProvider::queryDateForSelectedDate(const KQDate& date) { return date; }

// ---- list provider

std::string QVSampleListDataProvider::titleForSection(uint64_t) {
    // The section has a title only while there are rows, so an empty list shows no heading. The
    // section number is ignored here, as in the row count and the object lookup: they all read the
    // one array.
    if (samples_->count() == 0 || !displayType_) return "";
    auto profile = profile_.lock();
    if (!profile || !profile->unitController()) return "";
    return profile->unitController()->localizedLongDisplayNameForDisplayType(*displayType_);
}

uint64_t QVSampleListDataProvider::numberOfObjectsForSection(uint64_t) { return samples_->count(); }

std::shared_ptr<const KQObject> QVSampleListDataProvider::objectAtIndexForSection(uint64_t index, uint64_t) {
    return samples_->sampleAtIndex(index);
}

// Raises, since the text of a row depends on the kind of sample; a provider whose cells ask for
// this text has to supply its own.
std::string QVSampleListDataProvider::textForObject(const std::shared_ptr<const KQObject>&) {
    KQ_RAISE(KQInternalInconsistencyException, "-%@ only defined for abstract class. Define -[%@ %@]!", "textForObject:",
             className(), "textForObject:");
}

// The end date is shown because it is also what the rows are sorted by. An object that is not a
// sample gives an empty string.
std::string QVSampleListDataProvider::secondaryTextForObject(const std::shared_ptr<const KQObject>& object) {
    auto sample = std::dynamic_pointer_cast<const XJSample>(object);
    return sample ? XJFormattedStringForDate(sample->endDate()) : "";
}

std::shared_ptr<UXTableViewCell> QVSampleListDataProvider::customCellForObjectIndexPathTableView(const std::shared_ptr<const KQObject>&,
                                                                                                UXIndexPath, UXTableView&) {
    KQ_RAISE(KQInternalInconsistencyException, "-%@ only defined for abstract class. Define -[%@ %@]!",
             "customCellForObject:indexPath:tableView:", className(), "customCellForObject:indexPath:tableView:");
}

// The handler is stored first so that the first results find it. Observers are added before the
// first page is requested, so a change that arrives while that query runs is not missed.
void QVSampleListDataProvider::startCollectingDataWithUpdateHandler(std::function<void()> handler) {
    updateCallback_ = std::move(handler);
    auto profile = profile_.lock();
    if (profile && profile->updateController()) {
        auto self = kq::weakAs<XJSampleTypeUpdateControllerObserver>(this).lock();
        for (const auto& type : sampleTypes()) profile->updateController()->addObserverForType(self, type);
    }
    _requestNextPageOfData();
}

// Clearing the handler first silences the page at once: a result already waiting on the main queue
// may still enter the array, but then finds no handler to call. Observers are removed for the same
// sampleTypes() they were added for, so that list must not change in between.
void QVSampleListDataProvider::stopCollectingData() {
    updateCallback_ = nullptr;
    _stopRunningQueries();
    auto profile = profile_.lock();
    if (profile && profile->updateController()) {
        auto self = kq::weakAs<XJSampleTypeUpdateControllerObserver>(this).lock();
        for (const auto& type : sampleTypes()) profile->updateController()->removeObserverForType(self, type);
    }
}

void QVSampleListDataProvider::deleteObjectsAtIndexPathHealthStoreOptionsCompletion(UXIndexPath indexPath,
                                                                                    const std::shared_ptr<XJHealthStore>& healthStore,
                                                                                    uint64_t options, Completion completion) {
    // The object is looked up before the deletion starts, as row numbers may shift while it runs.
    // The array is not changed here; the row goes through
    // removeObjectAtIndexForSectionSectionRemoved or a later change notice.
    auto object = std::dynamic_pointer_cast<const XJObject>(
        objectAtIndexForSection(uint64_t(indexPath.row), uint64_t(indexPath.section)));
    // A row that is not a stored object, or a missing store, fails through the completion, which
    // then runs before this method returns.
    if (!object || !healthStore) {
        if (completion) completion(false, KQError::errorWithDomain("XJErrorDomain", 3));
        return;
    }
    qv_deleteObjectWithHealthStoreOptionsCompletion(object, *healthStore, options, [completion](bool ok, KQErrorRef error) {
        if (completion) completion(ok, error);
    });
}

// An index past the end is ignored, which covers a row that a change notice has already taken
// away. The section is reported as kept even when its last row goes, so the table must delete a
// row, not a section.
void QVSampleListDataProvider::removeObjectAtIndexForSectionSectionRemoved(uint64_t index, uint64_t, bool* sectionRemoved) {
    if (index < samples_->count()) samples_->removeSampleAtIndex(index);
    if (sectionRemoved) *sectionRemoved = false;
}

// The detail page gets this provider as its delegate, held weakly; the delegate methods at the end
// of the class answer its requests for stores, controllers and further pages.
std::shared_ptr<UXViewController> QVSampleListDataProvider::viewControllerForItemAtIndexPath(UXIndexPath indexPath) {
    auto sample = std::dynamic_pointer_cast<const XJSample>(
        objectAtIndexForSection(uint64_t(indexPath.row), uint64_t(indexPath.section)));
    return XJDataMetadataViewController::initWithSampleDelegate(sample, kq::weakAs<XJDataMetadataViewControllerDelegate>(this));
}

// Keeps the predicate in two forms that must change together: the predicate itself goes into the
// queries, and the filter tests samples that arrive as change notices. Rows already held are
// neither filtered nor fetched again, so set it before collecting starts.
void QVSampleListDataProvider::setDefaultQueryPredicate(std::optional<KQPredicate> predicate) {
    defaultQueryPredicate_ = std::move(predicate);
    std::vector<XJObjectTypeRef> types;
    if (displayType_ && displayType_->sampleType()) types.push_back(displayType_->sampleType());
    defaultQueryPredicateFilter_ = xj_filterRepresentationForDataTypes(defaultQueryPredicate_, types);
}

// Row numbers beyond the samples are refused, which keeps an extra row such as a loading row from
// being deleted. With 3 samples, rows 0 to 2 can be edited and row 3 cannot.
std::optional<bool> QVSampleListDataProvider::canEditRowAtIndexPath(UXIndexPath indexPath) {
    if (indexPath.section < 0 || indexPath.row < 0) return false;
    return uint64_t(indexPath.section) < numberOfSections() &&
           uint64_t(indexPath.row) < numberOfObjectsForSection(uint64_t(indexPath.section));
}

// No contexts means nothing has been requested yet, so the answer is false rather than true for an
// empty list. Otherwise one type that is still fetching or has pages left makes the whole set
// incomplete.
std::optional<bool> QVSampleListDataProvider::hasCompleteDataSet() const {
    if (pagingContexts_.empty()) return false;
    for (const auto& [key, context] : pagingContexts_)
        if (context->fetchingData || context->requiresPaging) return false;
    return true;
}

// ---- paging

std::shared_ptr<_QVSampleListDataProviderPagingContext> QVSampleListDataProvider::_pagingContextForSampleType(
    const XJSampleTypeRef& type) {
    // An empty map marks a fresh or reset provider, and contexts for all the types are then made
    // together. hasCompleteDataSet depends on this: made one by one, the first finished type could
    // pass for the whole set. A type outside sampleTypes() gets nullptr.
    if (pagingContexts_.empty())
        for (const auto& each : sampleTypes())
            if (each) pagingContexts_[each->identifier()] = _QVSampleListDataProviderPagingContext::init();
    auto it = type ? pagingContexts_.find(type->identifier()) : pagingContexts_.end();
    return it == pagingContexts_.end() ? nullptr : it->second;
}

void QVSampleListDataProvider::_requestNextPageOfData() {
    for (const auto& type : sampleTypes()) _requestNextPageOfDataForSampleType(type);
}

void QVSampleListDataProvider::_requestNextPageOfDataForSampleType(const XJSampleTypeRef& type) {
    auto context = _pagingContextForSampleType(type);
    // Allows one running query per type and none after the last page, so callers may ask as often
    // as they like, for example on each scroll event.
    if (!context || context->isFetchingData() || !context->requiresPaging) return;
    auto profile = profile_.lock();
    if (!profile || !profile->healthStore()) return;

    KQOptionalPredicate predicate = QVPredicateMatchingPredicates(predicateForType(type), defaultQueryPredicate_);
    // Later pages continue from the oldest end date received. Samples can share that date across a
    // page break, so the bound includes it and leaves out by UUID those already held. If a page
    // ends after two of three samples ending at 10:00, the next asks for end dates up to 10:00
    // without those two and gets the third; a strict "before 10:00" would lose it.
    if (context->earliestProcessedSampleDate) {
        const KQDate earliest = *context->earliestProcessedSampleDate;
        auto boundary = _UUIDsForSamplesWithEndDate(earliest);
        predicate = XJUIPredicateMatchingPredicates(
            predicate, KQPredicate::comparison(XJPredicateKeyPathEndDate, KQPredicate::Operator::LessOrEqual, earliest));
        if (!boundary.empty())
            predicate = XJUIPredicateMatchingPredicates(
                predicate, KQPredicate::notPredicateWithSubpredicate(XJQuery::predicateForObjectsWithUUIDs(
                               std::vector<KQUUID>(boundary.begin(), boundary.end()))));
    } else if (context->fetchUntilDate) {
        // Applies to the first request after a jump, while no result has set
        // earliestProcessedSampleDate.
        predicate = XJUIPredicateMatchingPredicates(
            predicate,
            KQPredicate::comparison(XJPredicateKeyPathEndDate, KQPredicate::Operator::GreaterOrEqual, *context->fetchUntilDate));
    }

    auto weak = kq::weakSelf(this);
    // Captured by value, so a result can be matched against the generation that asked for it.
    // Stopping a query does not recall a block already queued, and its samples must not enter an
    // array that has since been reset.
    const uint64_t generation = generation_;
    // The order is fixed to newest first whatever _samplesSortDescriptor says, because the results
    // handler takes the last sample as the oldest.
    auto query = createQueryForSampleTypePredicateLimitSortDescriptorsResultsHandler(
        type, predicate, kPageLimit, {{XJSampleSortIdentifierEndDate, false}},
        [weak, type, generation](const std::shared_ptr<XJSampleQuery>&, std::optional<std::vector<XJSampleRef>> results,
                                             KQErrorRef error) {
            KQQueue::main()->async([weak, type, generation, results = std::move(results), error] {
                auto self = weak.lock();
                if (!self || self->generation_ != generation) return;
                if (error)
                    KQLogError(XJLogQuillmere(), "%@: Error fetching samples of type (%@): %@", self->description(),
                               type ? type->identifier() : std::string(), error->description());
                // A failed query is passed on as no results, so the context still leaves its
                // fetching state and the page still gets its update.
                self->_handleQueryResultsForSampleType(type, error ? std::nullopt : results);
            });
        });
    // Set before the query is executed, so that another request for this type made from now on
    // returns early.
    context->fetchingData = true;
    context->currentQuery = query;
    profile->healthStore()->executeQuery(query);
}

void QVSampleListDataProvider::_handleQueryResultsForSampleType(const XJSampleTypeRef& type,
                                                               const std::optional<std::vector<XJSampleRef>>& results) {
    auto context = _pagingContextForSampleType(type);
    if (!context) return;
    const std::vector<XJSampleRef> empty;
    const auto& got = results ? *results : empty;
    samples_->insertSamples(got);
    std::optional<KQDate> last;
    if (!got.empty() && got.back()) last = got.back()->endDate();
    context->currentQuery = nullptr;
    context->fetchingData = false;
    // A full page suggests that more samples follow; a shorter one is the last. A query bounded by
    // fetchUntilDate is the exception: it says nothing about older samples, so paging stays on
    // even after an empty result. This line must read fetchUntilDate before the next one clears
    // it.
    context->requiresPaging = context->fetchUntilDate.has_value() || int64_t(got.size()) == kPageLimit;
    context->fetchUntilDate.reset();
    // An empty page keeps the earlier date. After a jump that finds nothing there is still no
    // date, and with fetchUntilDate cleared the next request starts from the newest sample without
    // a date bound.
    if (last) context->earliestProcessedSampleDate = last;
    // Comes last, so a handler that asks hasCompleteDataSet or requests another page sees the
    // updated context.
    _callUpdateHandler();
}

// Walks the array from its oldest end and stops at the first sample newer than the date. With end
// dates 12:00, 11:00, 10:00, 10:00 and the date 10:00, it collects the last two and stops at
// 11:00. Older samples, which another type may have brought in, are passed over.
std::set<KQUUID> QVSampleListDataProvider::_UUIDsForSamplesWithEndDate(const KQDate& date) const {
    std::set<KQUUID> uuids;
    samples_->enumerateSamplesUsingBlock(
        [&](const XJSampleRef& sample, size_t, bool& stop) {
            if (sample->endDate() > date) {
                stop = true;
                return;
            }
            if (sample->endDate() == date) uuids.insert(sample->UUID());
        },
        true);
    return uuids;
}

void QVSampleListDataProvider::_stopRunningQueries() {
    auto profile = profile_.lock();
    for (const auto& [key, context] : pagingContexts_)
        if (context->currentQuery && profile && profile->healthStore()) profile->healthStore()->stopQuery(context->currentQuery);
}

// The queries are stopped first because the contexts being cleared hold them. No update handler is
// called here, so the page does not learn of the empty array until later results arrive.
void QVSampleListDataProvider::_resetAllData() {
    _stopRunningQueries();
    ++generation_;
    pagingContexts_.clear();
    samples_->removeAllSamples();
}

void QVSampleListDataProvider::_jumpToDate(std::optional<KQDate> date) {
    _resetAllData();
    for (const auto& type : sampleTypes()) {
        auto context = _pagingContextForSampleType(type);
        if (!context) continue;
        // Stored even when nobody is collecting yet: the context keeps the date, and the request
        // made by startCollectingDataWithUpdateHandler picks it up. Without a date, paging starts
        // again from the newest sample.
        if (date) context->fetchUntilDate = queryDateForSelectedDate(*date);
        if (!updateCallback_) continue;
        _requestNextPageOfDataForSampleType(type);
    }
}

// ---- observed changes

void QVSampleListDataProvider::updateControllerDidReceiveUpdateForTypeSamplesAddedObjectsRemoved(
    XJSampleTypeUpdateController&, const XJObjectTypeRef&, const std::vector<XJSampleRef>& samplesAdded,
    const std::vector<KQUUID>& objectsRemoved) {
    // The array is the main thread's: the change is applied there.
    auto weak = kq::weakSelf(this);
    KQQueue::main()->async([weak, samplesAdded, objectsRemoved] {
        if (auto self = weak.lock()) self->_applyChanges(samplesAdded, objectsRemoved);
    });
}

// Removals go first, so a sample named in both lists ends up present if the filter accepts it.
// When the array reports no change, for instance because the filter turned down all the added
// samples, the method ends without a reload.
void QVSampleListDataProvider::_applyChanges(const std::vector<XJSampleRef>& added, const std::vector<KQUUID>& removed) {
    bool changed = !removed.empty() && samples_->removeSamplesWithUUIDs(std::set<KQUUID>(removed.begin(), removed.end()));
    std::vector<XJSampleRef> accepted;
    for (const auto& sample : added)
        if (sample && _XJFilter::filterAcceptsDataObject(defaultQueryPredicateFilter_, *sample)) accepted.push_back(sample);
    if (!accepted.empty() && samples_->insertSamples(accepted)) changed = true;
    if (!changed) return;
    auto weak = kq::weakSelf(this);
    refineSamplesWithCompletion([weak](std::optional<std::set<KQUUID>> remove, std::optional<std::vector<XJSampleRef>> add) {
        // The refinement may finish on another thread, so its result is applied on the main queue.
        // The handler runs after both steps, giving the page one update for the whole change.
        KQQueue::main()->async([weak, remove = std::move(remove), add = std::move(add)] {
            auto self = weak.lock();
            if (!self) return;
            if (remove) self->samples_->removeSamplesWithUUIDs(*remove);
            if (add) self->samples_->insertSamples(*add);
            self->_callUpdateHandler();
        });
    });
}

// ---- sample detail page delegate

std::shared_ptr<XJHealthStore> QVSampleListDataProvider::healthStore() {
    auto profile = profile_.lock();
    return profile ? profile->healthStore() : nullptr;
}

std::shared_ptr<XJDisplayTypeController> QVSampleListDataProvider::displayTypeController() {
    auto profile = profile_.lock();
    return profile ? profile->displayTypeController() : nullptr;
}

std::shared_ptr<XJUnitPreferenceController> QVSampleListDataProvider::unitController() {
    auto profile = profile_.lock();
    return profile ? profile->unitController() : nullptr;
}

// Builds the list provider of the given type just to read the predicate it starts with, so the
// detail page filters as that type's own list would.
KQOptionalPredicate QVSampleListDataProvider::defaultPredicateForSampleType(const XJSampleTypeRef& type) {
    auto profile = profile_.lock();
    if (!profile || !profile->displayTypeController() || !type) return std::nullopt;
    auto displayType = profile->displayTypeController()->displayTypeForObjectType(type);
    auto provider = qv_listViewControllerDataProviderWithProfileUnitController(displayType, profile, profile->unitController());
    return provider ? provider->defaultQueryPredicate() : std::nullopt;
}

std::shared_ptr<UXViewController> QVSampleListDataProvider::viewControllerForSampleTypeSubSamplePredicateTitle(
    const XJSampleTypeRef& type, const KQOptionalPredicate& subSamplePredicate, const std::string& title) {
    auto profile = profile_.lock();
    if (!profile || !profile->displayTypeController() || !type) return nullptr;
    auto displayType = profile->displayTypeController()->displayTypeForObjectType(type);
    auto provider =
        qv_listViewControllerDataProviderWithProfileUnitControllerIsHierarchical(displayType, profile, profile->unitController(), false);
    if (!provider) return nullptr;
    // The sub-sample predicate is joined to the provider's own rather than replacing it, so the
    // page shows samples that meet both. It is set before the page is created, ahead of any query.
    provider->setDefaultQueryPredicate(XJUIPredicateMatchingPredicates(provider->defaultQueryPredicate(), subSamplePredicate));
    auto page = QVDataListViewController::initWithDisplayTypeProfileDataProvider(displayType, profile, provider);
    page->navigationItem()->setTitle(title);
    return page;
}

std::shared_ptr<UXViewController> QVSampleListDataProvider::accessViewControllerForSampleHealthStore(
    const XJSampleRef& sample, const std::shared_ptr<XJHealthStore>& store) {
    return QVAppAccessListViewController::initWithSampleHealthStore(sample, store);
}

bool QVSampleListDataProvider::shareDocumentUsingSample(const XJSampleRef& sample) { return sample && sample->hasAssociatedReport(); }
