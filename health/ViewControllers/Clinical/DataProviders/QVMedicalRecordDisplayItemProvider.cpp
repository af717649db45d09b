/*
 * Pages medical records out of the health store from the newest dates backwards and groups them by
 * day and source for a timeline. Count queries first tell how many records to expect; sample
 * queries then fetch one date window at a time until enough dated records have gathered or the
 * data ends. The records go into day summaries, and once these have finished building, the pending
 * groups are committed on the main queue and the update handler runs. Paging work happens on the
 * data query queue, and a generation number, raised on every reset, makes late results of an
 * earlier filter drop out.
 */
#include "health/ViewControllers/Clinical/DataProviders/QVMedicalRecordDisplayItemProvider.h"

#include <algorithm>

#include "health/Models/Clinical/QVMedicalRecordDisplayable.h"
#include "health/QVProfile.h"
#include "health/ViewControllers/Clinical/DataProviders/QVClinicalSourcesDataProvider.h"
#include "platform/core/KQAssert.h"
#include "platform/dispatch/KQGroup.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/log/KQLog.h"
#include "platform/stores/health/XJHealthApp.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJLogs.h"

KQ_REGISTER_CLASS(QVMedicalRecordPagingContext)
KQ_REGISTER_CLASS(QVMedicalRecordDisplayItemProvider)

namespace {

// More than this many records still expected keeps paging by windows; more
// than this many dated records make a grouping worth showing.
constexpr int64_t kPagingRecordThreshold = 8;
// Base length of a window. It doubles with each empty page in a row: 30, 60, 120, 240, 480 and
// then 960 days.
constexpr int64_t kWindowDays = 30;
// This is the largest factor applied to the base window, not a number of doublings; 32 is reached
// after five empty pages.
constexpr int64_t kMaxWindowDoublings = 32;
// A window starting this many whole years back is stretched to the distant past, which ends the
// paging.
constexpr int64_t kSafeGuardYears = 100;

std::string countsText(const std::map<std::string, int64_t>& counts) {
    std::string text = "{";
    // A length above 1 means an entry already follows the brace, so the comma goes only between
    // entries, as in {a: 3, b: 5}.
    for (const auto& [type, count] : counts) text += (text.size() > 1 ? ", " : "") + type + ": " + std::to_string(count);
    return text + "}";
}

// Takes one year off when the anniversary has not come yet: 15 June 2000 to 14 June 2024 gives 23,
// and one day later 24.
int64_t wholeYearsBetween(const XJDateComponents& from, const XJDateComponents& to) {
    int64_t years = to.year - from.year;
    if (to.month < from.month || (to.month == from.month && to.day < from.day)) --years;
    return years;
}

}  // namespace

// ---- paging context

QVMedicalRecordPagingContextRef QVMedicalRecordPagingContext::init() {
    struct Made : QVMedicalRecordPagingContext {};
    auto context = std::make_shared<Made>();
    context->resetPagingContext();
    // The reset above raises the generation, so it is set back for a new context to start at 0.
    context->generation = 0;
    return context;
}

// All conditions must hold: records are outstanding, no page is under way, the counts are in, and
// the last window did not already reach the distant past.
bool QVMedicalRecordPagingContext::shouldQueryForNextBatch() const {
    const bool atEnd = currentPageEndDate && *currentPageEndDate == sortDateComponentsOfDate(KQDate::distantPast());
    return hasMoreData && !fetchingCurrentPage && pagingContextReady && !atEnd;
}

int64_t QVMedicalRecordPagingContext::totalExpectedRecords() const {
    int64_t total = 0;
    for (const auto& [type, count] : expectedRecordCounts) total += count;
    return total;
}

// Returns paging to its start, so that counts are fetched again and the first window is chosen
// anew. Blocks still waiting for the counts are discarded. The groups on display are not touched
// here; the flag makes the next commit replace them, so the old list stays visible until then. The
// raised generation is what completions compare to find out that they are outdated.
void QVMedicalRecordPagingContext::resetPagingContext() {
    shouldClearDisplayItemGroups = true;
    hasMoreData = true;
    fetchingCurrentPage = false;
    pagingContextIsLoading = false;
    pagingContextReady = false;
    numberOfEmptyPages = 0;
    expectedRecordCounts.clear();
    accumulatedRecordCounts.clear();
    computingDaySummaries.clear();
    daySummaries.clear();
    unprocessedRecords.clear();
    contextDependentBlockQueue.clear();
    currentPageEndDate.reset();
    ++generation;
}

XJDateComponents QVMedicalRecordPagingContext::sortDateComponentsOfDate(const KQDate& date) { return XJDateOfBirthComponentsFromDate(date); }

// Steps of 86400 seconds are counted from noon: 31 March minus 30 days lands on 1 March around
// noon, and an hour gained or lost on the way stays within that day.
XJDateComponents QVMedicalRecordPagingContext::sortDateComponentsOfDateComponentsWithDayOffset(const XJDateComponents& components,
                                                                                              int64_t days) {
    // Noon keeps a daylight-saving shift from moving the day.
    const KQDate noon = XJDateFromDateComponents(components).dateByAddingTimeInterval(12 * 3600.0 + double(days) * 86400.0);
    return sortDateComponentsOfDate(noon);
}

// ---- provider

QVMedicalRecordDisplayItemProviderRef
QVMedicalRecordDisplayItemProvider::initWithProfileDisplayItemOptionsSampleTypesFilterAdditionalPredicatesSortDescriptors(
    std::shared_ptr<QVProfile> profile, int64_t displayItemOptions, std::optional<std::vector<XJObjectTypeRef>> sampleTypes,
    KQOptionalPredicate filter, std::optional<Predicates> additionalPredicates, std::vector<KQSortDescriptor> sortDescriptors) {
    struct Made : QVMedicalRecordDisplayItemProvider {};
    auto provider = std::make_shared<Made>();
    provider->profile_ = std::move(profile);
    provider->options_ = displayItemOptions;
    // No list means every supported type, whereas an empty list is kept as it is and fetches
    // nothing.
    provider->sampleTypes_ = sampleTypes ? std::move(*sampleTypes) : allSupportedSampleTypes();
    provider->filter_ = std::move(filter);
    if (additionalPredicates) provider->additionalPredicates_ = std::move(*additionalPredicates);
    provider->sortDescriptors_ = std::move(sortDescriptors);
    provider->dataQueryQueue_ = XJCreateSerialDispatchQueue(provider.get(), "query");
    provider->context_ = QVMedicalRecordPagingContext::init();
    // The block may wait in the context, which the provider owns; a strong pointer there would
    // form a cycle.
    std::weak_ptr<QVMedicalRecordDisplayItemProvider> weak = provider;
    provider->_populateExpectedRecordCountsIfNeededWithCompletion([weak] {
        if (auto self = weak.lock()) self->_queryForNextBatchOfData();
    });
    return provider;
}

QVMedicalRecordDisplayItemProvider::~QVMedicalRecordDisplayItemProvider() = default;

QVMedicalRecordDisplayItemProviderRef QVMedicalRecordDisplayItemProvider::self() {
    return std::static_pointer_cast<QVMedicalRecordDisplayItemProvider>(shared_from_this());
}

// Changes the filter and starts over, while an equal filter leaves the loaded pages alone. The
// work is done with a sync, hence the check that the caller is not on the query queue, where it
// would deadlock. The reset has to come before the counts are requested, because with the context
// still marked ready the block would run at once against the old counts.
void QVMedicalRecordDisplayItemProvider::setFilter(KQOptionalPredicate filter) {
    KQ_ASSERT_MSG(!dataQueryQueue_->isCurrent(), "Invalid parameter not satisfying: %s", "!dataQueryQueue.isCurrent");
    dataQueryQueue_->sync([&] {
        if (filter_ && filter && filter_->isEqual(*filter)) return;
        filter_ = std::move(filter);
        _resetPagingInformation();
        std::weak_ptr<QVMedicalRecordDisplayItemProvider> weak = self();
        _populateExpectedRecordCountsIfNeededWithCompletion([weak] {
            if (auto self = weak.lock()) self->_queryForNextBatchOfData();
        });
    });
}

void QVMedicalRecordDisplayItemProvider::startCollectingDataWithUpdateHandler(std::function<void()> handler) {
    KQ_ASSERT_ON_QUEUE(KQQueue::main());
    updateHandler_ = std::move(handler);
    // Groups may have been committed before there was a handler. A commit with nothing pending
    // adds no groups but still calls the handler, so the new listener learns of them.
    if (numberOfGroups() > 0) _commitPendingGroupsAndCallUpdateHandler();
}

// Only the handler is dropped; queries already running go on and their groups are still committed.
void QVMedicalRecordDisplayItemProvider::stopCollectingData() {
    KQ_ASSERT_ON_QUEUE(KQQueue::main());
    updateHandler_ = nullptr;
}

// May be called repeatedly while scrolling: during a running page, or after the last one, the
// query step returns without doing anything.
void QVMedicalRecordDisplayItemProvider::requestDataOfNextPage() {
    std::weak_ptr<QVMedicalRecordDisplayItemProvider> weak = self();
    _populateExpectedRecordCountsIfNeededWithCompletion([weak] {
        if (auto self = weak.lock()) self->_queryForNextBatchOfData();
    });
}

// Date-less groups come after all dated ones, so they are counted only when no more dated groups
// can arrive in front of them. With 4 dated and 2 date-less groups the answer is 4 while paging
// and 6 at the end.
int64_t QVMedicalRecordDisplayItemProvider::numberOfGroups() {
    KQ_ASSERT_ON_QUEUE(KQQueue::main());
    auto count = static_cast<int64_t>(medicalRecordGroups_.size());
    if (!context_->hasMoreData) count += static_cast<int64_t>(dateLessGroups_.size());
    return count;
}

// An unknown index gives 0. A group backed by a day summary answers through a sync on that
// summary's queue, so the main queue can wait here.
int64_t QVMedicalRecordDisplayItemProvider::numberOfDisplayItemsForGroupAtIndex(int64_t index) {
    KQ_ASSERT_ON_QUEUE(KQQueue::main());
    auto group = _displayItemGroupAtIndex(index);
    return group ? group->numberOfDisplayItems() : 0;
}

QVMedicalRecordDisplayItemRef QVMedicalRecordDisplayItemProvider::displayItemForIndexPath(int64_t section, int64_t row) {
    KQ_ASSERT_ON_QUEUE(KQQueue::main());
    auto group = _displayItemGroupAtIndex(section);
    return group ? group->displayItemAtIndex(row) : nullptr;
}

std::optional<std::string> QVMedicalRecordDisplayItemProvider::titleForGroupAtIndex(int64_t index) {
    KQ_ASSERT_ON_QUEUE(KQQueue::main());
    auto group = _displayItemGroupAtIndex(index);
    return group ? group->title : std::nullopt;
}

std::optional<std::string> QVMedicalRecordDisplayItemProvider::subtitleForGroupAtIndex(int64_t index) {
    KQ_ASSERT_ON_QUEUE(KQQueue::main());
    auto group = _displayItemGroupAtIndex(index);
    return group ? group->subtitle : std::nullopt;
}

// Dated groups take the first indexes and date-less ones continue after them: with 4 dated groups,
// index 5 is the second date-less group. Past both lists the result is null.
QVMedicalRecordDisplayItemGroupRef QVMedicalRecordDisplayItemProvider::_displayItemGroupAtIndex(int64_t index) const {
    if (index < 0) return nullptr;
    const auto dated = static_cast<int64_t>(medicalRecordGroups_.size());
    if (index < dated) return medicalRecordGroups_[static_cast<size_t>(index)];
    const auto rest = static_cast<size_t>(index - dated);
    return rest < dateLessGroups_.size() ? dateLessGroups_[rest] : nullptr;
}

// Stops the queries still alive, then clears the paging state. Results already on their way are
// caught by the generation check instead.
void QVMedicalRecordDisplayItemProvider::_resetPagingInformation() {
    KQ_ASSERT_ON_QUEUE(dataQueryQueue_);
    const auto& store = profile_->healthStore();
    for (const auto& [type, weakQuery] : activeQueries_) {
        if (auto query = weakQuery.lock()) store->stopQuery(query);
    }
    context_->resetPagingContext();
    // A grouping of the old filter may wait for its day summaries; the new filter's first commit must not take it.
    pendingMedicalRecordGroups_.reset();
    pendingDateLessGroups_.reset();
}

// Runs the block on the query queue once the expected counts are known. If they are, it runs
// directly; otherwise it is stored, and only the first caller starts the count queries while later
// ones just add their block. Since the whole decision is made in one queue block, two callers
// cannot both start counting.
void QVMedicalRecordDisplayItemProvider::_populateExpectedRecordCountsIfNeededWithCompletion(std::function<void()> block) {
    auto self = this->self();
    auto run = [self, block = std::move(block)] {
        auto& context = *self->context_;
        if (context.pagingContextReady) return block();
        // Stored before the loading check, so a caller that finds a count under way is still
        // served when it ends.
        context.contextDependentBlockQueue.push_back(block);
        if (context.pagingContextIsLoading) return;
        context.pagingContextIsLoading = true;
        const uint64_t generation = context.generation;
        auto group = KQGroup::create();
        for (const auto& type : self->sampleTypes_) {
            const auto predicates = self->_queue_synthesizedPredicatesForMedicalType(type);
            KQOptionalPredicate predicate;
            // With nothing to combine the predicate stays unset instead of becoming an empty
            // conjunction.
            if (!predicates.empty()) predicate = KQPredicate::andPredicateWithSubpredicates(predicates);
            group->enter();
            auto query = XJSampleCountQuery::initWithSampleTypePredicateCompletion(
                type, predicate,
                [self, group, type, generation](const std::shared_ptr<XJSampleCountQuery>&, std::optional<std::map<std::string, int64_t>> counts,
                                                KQErrorRef error) {
                    // A failed count does not hold up the others; without an entry the type adds
                    // nothing to the expected total.
                    if (!counts) {
                        KQLogError(XJLogQuillmere(), "Error fetching count for sample type %{public}@: %{public}@", type->identifier(), error);
                    }
                    self->dataQueryQueue_->async([self, group, counts, generation] {
                        // Counts made for an older filter must not reach the new paging.
                        if (counts && generation == self->context_->generation) {
                            for (const auto& [id, n] : *counts) self->context_->expectedRecordCounts[id] = n;
                        }
                        // Left only after the counts are stored on the queue, so the notify block
                        // sees all of them. It is also left for outdated results, or the group
                        // would never finish.
                        group->leave();
                    });
                });
            self->profile_->healthStore()->executeQuery(query);
        }
        group->notify(self->dataQueryQueue_, [self, generation] {
            auto& context = *self->context_;
            // The flags now belong to the newer run and must not be changed from here.
            if (generation != context.generation) return;
            // Must be set by the time the queries requested by the blocks run, since they are
            // refused while the context is not ready.
            context.pagingContextReady = true;
            context.pagingContextIsLoading = false;
            // Taken out before the loop, so a block that adds another cannot disturb the
            // iteration.
            auto blocks = std::move(context.contextDependentBlockQueue);
            context.contextDependentBlockQueue.clear();
            for (const auto& queued : blocks) queued();
        });
    };
    dataQueryQueue_->async(std::move(run));
}

// Additional predicates apply only to the type they are keyed by, compared by identifier; the
// filter applies to every type. The result may be empty.
std::vector<KQPredicate> QVMedicalRecordDisplayItemProvider::_queue_synthesizedPredicatesForMedicalType(const XJObjectTypeRef& type) const {
    std::vector<KQPredicate> predicates;
    for (const auto& [key, predicate] : additionalPredicates_) {
        if (key && type && key->identifier() == type->identifier()) predicates.push_back(predicate);
    }
    if (filter_) predicates.push_back(*filter_);
    return predicates;
}

// Chooses the date window of the page and hands it over together with its start, which the caller
// later keeps as the end of the next window. The completion is called before this method returns.
void QVMedicalRecordDisplayItemProvider::_queue_pagingPredicateShouldPageForCurrentPage(
    bool shouldPage, const std::function<void(KQPredicate, XJDateComponents)>& completion) {
    KQ_ASSERT_ON_QUEUE(dataQueryQueue_);
    auto& context = *context_;
    // The exponent is capped before shifting, so a long run of empty pages cannot overflow it: 0
    // empty pages give 30 days, 3 give 240, and 5 or more give 960.
    const int64_t days = kWindowDays * std::min<int64_t>(int64_t(1) << std::min<int64_t>(context.numberOfEmptyPages, 5), kMaxWindowDoublings);
    const auto today = QVMedicalRecordPagingContext::sortDateComponentsOfDate(KQDate::now());
    XJDateComponents start, end;
    if (context.currentPageEndDate) {
        end = *context.currentPageEndDate;
        start = QVMedicalRecordPagingContext::sortDateComponentsOfDateComponentsWithDayOffset(end, -days);
    } else {
        start = QVMedicalRecordPagingContext::sortDateComponentsOfDateComponentsWithDayOffset(today, -days);
        // The first window is open towards the future, so records dated after today come with the
        // first page.
        end = QVMedicalRecordPagingContext::sortDateComponentsOfDate(KQDate::distantFuture());
    }
    const auto distantPast = QVMedicalRecordPagingContext::sortDateComponentsOfDate(KQDate::distantPast());
    if (wholeYearsBetween(start, today) >= kSafeGuardYears) {
        KQLogError(XJLogQuillmere(), "medical record paging hit safe guard with expected number of records: %{public}@",
                   countsText(context.expectedRecordCounts));
        start = distantPast;
    } else if (!shouldPage) {
        // Few records are left, so a single window takes in everything older instead of many small
        // ones.
        start = distantPast;
    }
    completion(XJQuery::predicateForRecordsWithSortDateFromStartDateComponentsEndDateComponents(start, end), start);
}

// Adds up expected minus fetched records over the types, with a missing entry as 0. With 20
// expected and 14 fetched, 6 remain, and the rest is fetched in one go; from 9 on, windows are
// used.
bool QVMedicalRecordDisplayItemProvider::_queue_currentDisplayItemProviderShouldPage() const {
    int64_t remaining = 0;
    for (const auto& type : sampleTypes_) {
        const auto& id = type->identifier();
        const auto e = context_->expectedRecordCounts.find(id), a = context_->accumulatedRecordCounts.find(id);
        remaining += (e == context_->expectedRecordCounts.end() ? 0 : e->second) - (a == context_->accumulatedRecordCounts.end() ? 0 : a->second);
    }
    return remaining > kPagingRecordThreshold;
}

// Fetches one page across all sample types and then decides whether to group, fetch on or commit.
// It may be asked at any moment, because the check on the queue turns away requests that come too
// early or during a running page.
void QVMedicalRecordDisplayItemProvider::_queryForNextBatchOfData() {
    dataQueryQueue_->async([self = self()] {
        auto& context = *self->context_;
        if (!context.shouldQueryForNextBatch()) return;
        // Nothing to fetch, but the commit still clears an earlier filter's groups and calls the
        // handler, so an empty result is reported too.
        if (context.totalExpectedRecords() == 0) return self->_commitPendingGroupsAndCallUpdateHandler();
        context.fetchingCurrentPage = true;
        const bool shouldPage = self->_queue_currentDisplayItemProviderShouldPage();
        const uint64_t generation = context.generation;
        // Shared by the completions of all types and written only on the query queue, so it needs
        // no lock.
        struct Batch {
            std::vector<XJMedicalRecordRef> records;
            bool moreData = false;
            XJDateComponents pageStart;
        };
        auto batch = std::make_shared<Batch>();
        auto group = KQGroup::create();
        const auto& store = self->profile_->healthStore();
        for (const auto& type : self->sampleTypes_) {
            auto predicates = self->_queue_synthesizedPredicatesForMedicalType(type);
            // Capturing by reference works because the window is handed back before this call
            // returns.
            self->_queue_pagingPredicateShouldPageForCurrentPage(shouldPage, [&](KQPredicate window, XJDateComponents start) {
                predicates.push_back(std::move(window));
                batch->pageStart = start;
            });
            const auto& id = type->identifier();
            if (auto running = self->activeQueries_[id].lock()) store->stopQuery(running);
            group->enter();
            // No sort order is requested, as the results of several types are merged and sorted
            // together below.
            auto query = XJSampleQuery::initWithSampleTypePredicateLimitSortDescriptorsResultsHandler(
                type, KQPredicate::andPredicateWithSubpredicates(predicates), XJObjectQueryNoLimit, {},
                [self, group, batch, id, generation](const std::shared_ptr<XJSampleQuery>&, std::optional<std::vector<XJSampleRef>> results,
                                                     KQErrorRef) {
                    self->dataQueryQueue_->async([self, group, batch, id, generation, results = std::move(results)] {
                        if (generation == self->context_->generation) {
                            auto& context = *self->context_;
                            const int64_t expected = context.expectedRecordCounts[id];
                            const int64_t accumulated = context.accumulatedRecordCounts[id];
                            const int64_t received = results ? static_cast<int64_t>(results->size()) : 0;
                            // With 20 expected, 10 fetched before and 5 now, 15 is still short and
                            // more data is assumed. One such type is enough for the whole batch. A
                            // failed query counts as 0 received, so its records stay outstanding.
                            if (accumulated + received < expected) batch->moreData = true;
                            context.accumulatedRecordCounts[id] = accumulated + received;
                            if (results) {
                                for (const auto& sample : *results) {
                                    if (auto record = std::dynamic_pointer_cast<const XJMedicalRecord>(sample)) batch->records.push_back(record);
                                }
                            }
                        }
                        group->leave();
                    });
                });
            self->activeQueries_[id] = query;
            store->executeQuery(query);
        }
        group->notify(self->dataQueryQueue_, [self, batch, generation] {
            auto& context = *self->context_;
            if (generation != context.generation) return;
            const auto distantPast = QVMedicalRecordPagingContext::sortDateComponentsOfDate(KQDate::distantPast());
            // Once a window reached the distant past nothing is left to fetch, even when
            // fewer records came than counted (records removed while paging).
            context.hasMoreData = batch->moreData && !(batch->pageStart == distantPast);
            // The next window ends where this one started.
            context.currentPageEndDate = batch->pageStart;
            context.fetchingCurrentPage = false;
            if (!batch->records.empty()) {
                // Finding records brings the next window back to the base length.
                context.numberOfEmptyPages = 0;
                auto records = std::move(batch->records);
                const auto& descriptors = self->sortDescriptors_;
                // The first descriptor that tells two records apart decides, and full ties keep
                // their order of arrival. Only this batch is sorted; it is then appended behind
                // the records of earlier, more recent windows.
                std::ranges::stable_sort(records, [&](const XJMedicalRecordRef& a, const XJMedicalRecordRef& b) {
                    for (const auto& d : descriptors) {
                        const int order = a->valueForKey(d.key).compare(b->valueForKey(d.key));
                        if (order != 0) return d.ascending ? order < 0 : order > 0;
                    }
                    return false;
                });
                context.unprocessedRecords.insert(context.unprocessedRecords.end(), records.begin(), records.end());
            } else {
                ++context.numberOfEmptyPages;
            }
            // Undisplayable and date-less records do not count towards the threshold. Nine dated
            // records are grouped at once, while eight wait for another window unless the data has
            // ended.
            const auto dated = std::ranges::count_if(context.unprocessedRecords, [](const XJMedicalRecordRef& r) {
                const auto displayable = QVMedicalRecordDisplayableForRecord(r);
                return displayable->isDisplayable() && !displayable->isDateLess();
            });
            // Also after an empty last page: records gathered before it are still shown.
            if (!context.unprocessedRecords.empty() && (dated > kPagingRecordThreshold || !context.hasMoreData)) {
                return self->_queue_groupUnprocessedRecords(generation);
            }
            // The fetching flag was cleared above, otherwise this request would be turned away.
            // This repeats without any commit until there is enough to show.
            if (context.hasMoreData) return self->_queryForNextBatchOfData();
            // The last page ended with nothing left to group. The commit still matters, since the
            // handler has to learn that the date-less groups now count.
            self->_commitPendingGroupsAndCallUpdateHandler();
        });
    });
}

// Turns the gathered records into pending groups and starts their day summaries. The groups are
// not shown yet: the commit normally follows when the last summary reports back through
// daySummaryHasDisplayItemUpdate.
void QVMedicalRecordDisplayItemProvider::_queue_groupUnprocessedRecords(uint64_t generation) {
    KQ_ASSERT_ON_QUEUE(dataQueryQueue_);
    const bool moreData = context_->hasMoreData;
    _displayItemGroupsForSummaryOfRecords(context_->unprocessedRecords, [self = self(), generation, moreData](Groups datedGroups,
                                                                                                          Groups dateLessGroups) {
        auto& context = *self->context_;
        if (generation != context.generation) return;
        context.unprocessedRecords.clear();
        const bool noNew = datedGroups.empty() && dateLessGroups.empty();
        self->pendingMedicalRecordGroups_ = std::move(datedGroups);
        self->pendingDateLessGroups_ = std::move(dateLessGroups);
        // The committed groups belong to the main queue, so the look at them takes a hop there and
        // back. The generation is checked again on return because the filter may have changed in
        // between.
        KQQueue::main()->async([self, noNew, moreData, generation] {
            const bool noneCommitted = self->medicalRecordGroups_.empty() && self->dateLessGroups_.empty();
            // Nothing on display, nothing new and nothing to come: commit directly so that the
            // handler hears of the empty list.
            if (noneCommitted && noNew && !moreData) return self->_commitPendingGroupsAndCallUpdateHandler();
            self->dataQueryQueue_->async([self, generation] {
                if (generation != self->context_->generation) return;
                // Without any summary at work no finish callback would come, so the commit has to
                // be made here.
                if (self->context_->computingDaySummaries.empty()) return self->_commitPendingGroupsAndCallUpdateHandler();
                // Finish callbacks queue their removal on this same queue, so the map does not
                // change during the loop.
                for (const auto& [key, summary] : self->context_->computingDaySummaries) summary->recomputeIfNeeded();
            });
        });
    });
}

// Spreads the records over one day summary per day and source, with date-less records kept apart,
// and passes both group lists on while still on the query queue. Records that are not displayable
// are skipped.
void QVMedicalRecordDisplayItemProvider::_displayItemGroupsForSummaryOfRecords(std::vector<XJMedicalRecordRef> records,
                                                                               std::function<void(Groups, Groups)> completion) {
    dataQueryQueue_->async([self = self(), records = std::move(records), completion = std::move(completion)] {
        // With the single category option set, the category titles are left out.
        const bool showTitles = (self->options_ & QVMedicalRecordDisplayItemOptionSingleCategory) == 0;
        using Mapping = std::vector<std::pair<XJSourceRef, QVMedicalRecordDaySummaryRef>>;
        // Finds the source's summary in one mapping or creates it. New ones are registered as
        // computing before any record is added, so the commit waits for all of them.
        auto summaryIn = [&](Mapping& mapping, const XJSourceRef& source) {
            for (auto& [key, summary] : mapping) {
                if (QVSameSource(key, source)) return summary;
            }
            auto summary = QVMedicalRecordDaySummary::initWithProfileShowCategoryTitlesDelegate(
                self->profile_, showTitles, std::static_pointer_cast<QVMedicalRecordDaySummaryDelegate>(self));
            self->context_->computingDaySummaries.emplace(summary.get(), summary);
            self->context_->daySummaries.insert(summary.get());
            mapping.emplace_back(source, summary);
            return summary;
        };
        Mapping dateLess;
        // A list, not a map, because the days must stay in the order of the sorted records; the
        // keys are display texts, whose alphabetical order is not the order of dates.
        std::vector<std::pair<std::string, Mapping>> byDate;
        for (const auto& record : records) {
            const auto displayable = QVMedicalRecordDisplayableForRecord(record);
            if (!displayable->isDisplayable()) continue;
            const auto source = record->sourceRevision().source;
            if (displayable->isDateLess()) {
                summaryIn(dateLess, source)->addMedicalRecord(record);
                continue;
            }
            const std::string key = record->sortDateDisplayStringWithPreferredForm(1);
            auto found = std::ranges::find(byDate, key, &std::pair<std::string, Mapping>::first);
            if (found == byDate.end()) found = byDate.insert(byDate.end(), {key, {}});
            summaryIn(found->second, source)->addMedicalRecord(record);
        }
        Groups dated;
        for (const auto& [key, mapping] : byDate) {
            auto groups = self->_sortedDisplayItemGroupWithDateDisplay(key, mapping);
            dated.insert(dated.end(), groups.begin(), groups.end());
        }
        const auto& types = self->sampleTypes_;
        std::optional<std::string> noDateTitle;
        // When the unknown type is the only one asked for, the title stays unset and the groups
        // are titled by their source instead.
        if (!(types.size() == 1 && types.front()->identifier() == XJClinicalType::unknownRecordType()->identifier())) {
            noDateTitle = XJHealthFrameworkLocalizedString("MEDICAL_RECORD_SUMMARY_NO_DATE_SECTION_TITLE");
        }
        Groups dateLessGroups;
        if (!dateLess.empty()) dateLessGroups = self->_sortedDisplayItemGroupWithDateDisplay(noDateTitle, dateLess);
        completion(std::move(dated), std::move(dateLessGroups));
    });
}

// Makes one group per source of a day, ordered by account name. With a date, the date is the title
// and the account name the subtitle; without one, the account name moves up to the title. A source
// without an account gets an empty name.
QVMedicalRecordDisplayItemProvider::Groups QVMedicalRecordDisplayItemProvider::_sortedDisplayItemGroupWithDateDisplay(
    const std::optional<std::string>& date, const std::vector<std::pair<XJSourceRef, QVMedicalRecordDaySummaryRef>>& mapping) {
    struct Named {
        std::string name;
        QVMedicalRecordDaySummaryRef summary;
    };
    std::vector<Named> named;
    const auto sources = profile_->clinicalSourcesDataProvider();
    for (const auto& [source, summary] : mapping) {
        const auto account = sources->fetchAccountForRecordSource(source);
        named.push_back({account ? account->title() : std::string(), summary});
    }
    std::ranges::stable_sort(named, [](const Named& a, const Named& b) { return QVLocalizedCaseInsensitiveLess(a.name, b.name); });
    Groups groups;
    for (const auto& entry : named) {
        auto group = QVMedicalRecordDisplayItemGroup::displayItemGroupWithDaySummary(entry.summary);
        if (date) {
            group->title = *date;
            group->subtitle = entry.name;
        } else {
            group->title = entry.name;
        }
        groups.push_back(group);
    }
    return groups;
}

// Commits when the last computing summary is done: with three at work, the first two only remove
// themselves. The address is used purely as a key.
void QVMedicalRecordDisplayItemProvider::daySummaryHasDisplayItemUpdate(QVMedicalRecordDaySummary& summary) {
    dataQueryQueue_->async([self = self(), done = &summary] {
        // A summary of an older filter is no longer in the set and commits nothing.
        auto& context = *self->context_;
        if (!context.daySummaries.contains(done)) return;
        context.computingDaySummaries.erase(done);
        if (context.computingDaySummaries.empty()) self->_commitPendingGroupsAndCallUpdateHandler();
    });
}

// Moves the pending groups to the display lists in two steps, taking them on the query queue and
// adding them on the main queue. With nothing pending it still calls the handler.
void QVMedicalRecordDisplayItemProvider::_commitPendingGroupsAndCallUpdateHandler() {
    dataQueryQueue_->async([self = self()] {
        Groups dated = self->pendingMedicalRecordGroups_.value_or(Groups{});
        Groups dateLess = self->pendingDateLessGroups_.value_or(Groups{});
        // Emptied as soon as they are taken, so a later commit cannot add the same groups twice.
        self->pendingMedicalRecordGroups_.reset();
        self->pendingDateLessGroups_.reset();
        KQQueue::main()->async([self, dated = std::move(dated), dateLess = std::move(dateLess)] {
            // The first commit after a reset replaces the old groups; later ones append the next
            // page.
            if (self->context_->shouldClearDisplayItemGroups) {
                self->context_->shouldClearDisplayItemGroups = false;
                self->medicalRecordGroups_.clear();
                self->dateLessGroups_.clear();
            }
            self->medicalRecordGroups_.insert(self->medicalRecordGroups_.end(), dated.begin(), dated.end());
            self->dateLessGroups_.insert(self->dateLessGroups_.end(), dateLess.begin(), dateLess.end());
            // Called after both lists are updated, so the handler can read the new groups straight
            // away.
            if (self->updateHandler_) self->updateHandler_();
        });
    });
}
