/*
 * Builds the timeline rows for one day's-worth-free group of medical records that share a
 * category: a header, the rows of each record, and a "show more" row when the group is long. State
 * lives on two serial queues: the resource queue guards the records, the flags and the finished
 * rows, while the summary queue makes and arranges rows. Adding a record marks the state dirty; a
 * recompute copies what it needs, gathers rows on the summary queue as store lookups answer, then
 * hands the result back to the resource queue and tells the delegate. The getters start a
 * recompute when one is due but return the last finished build, so callers wait for the delegate
 * to see new records.
 */
#include "health/ViewControllers/Clinical/DataProviders/QVMedicalRecordCategorySummary.h"

#include <algorithm>

#include "health/Models/Clinical/QVMedicalRecordDisplayable.h"
#include "health/QVProfile.h"
#include "health/ViewControllers/Clinical/DataProviders/QVClinicalSourcesDataProvider.h"
#include "platform/core/KQAssert.h"
#include "platform/core/KQFormat.h"
#include "platform/dispatch/KQGroup.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/kits/healthinterface/XJUCUMUnitDisplayConverter.h"
#include "platform/stores/health/XJHealthApp.h"
#include "platform/ui/UXColor.h"

KQ_REGISTER_CLASS(QVMedicalRecordCategorySummary)

namespace {

std::string L(const std::string& key) { return XJHealthInterfaceClinicalLocalizedString(key); }

using Items = QVMedicalRecordDisplayItems;
using ResultRef = std::shared_ptr<const XJDiagnosticTestResult>;

// One slot per part of a build, filled as lookups finish on the summary queue,
// so the rows come out in a fixed order whatever order the store answers in.
struct Slots {
    // One entry per part, sized up front, so each completion writes its own index and the vector
    // is not resized while lookups are outstanding.
    std::vector<Items> parts;
    explicit Slots(size_t n) : parts(n) {}
    // Concatenates the parts in index order; a part that gave no rows adds nothing. Parts {a}, {}
    // and {b, c} give a, b, c. The rows are shared pointers, so changing a joined row also changes
    // the one in its slot.
    Items joined() const {
        Items all;
        for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    }
};

}  // namespace

// The profile must not be null, because store() and the row builders dereference it unchecked. The
// delegate is held weakly, so the caller keeps it alive. Neither queue starts work here; nothing
// is built until records arrive and a recompute is asked for.
QVMedicalRecordCategorySummaryRef QVMedicalRecordCategorySummary::initWithProfileCategoryTypeShowCategoryTitleDelegate(
    std::shared_ptr<QVProfile> profile, int64_t categoryType, bool showCategoryTitle,
    std::weak_ptr<QVMedicalRecordCategorySummaryDelegate> delegate) {
    struct Made : QVMedicalRecordCategorySummary {};
    auto summary = std::make_shared<Made>();
    summary->profile_ = std::move(profile);
    summary->delegate_ = std::move(delegate);
    summary->categoryType_ = categoryType;
    summary->showCategoryTitle_ = showCategoryTitle;
    summary->summaryQueue_ = XJCreateSerialDispatchQueue(summary.get(), "_summaryQueue");
    summary->resourceQueue_ = XJCreateSerialDispatchQueue(summary.get(), "_resourceQueue");
    return summary;
}

// Queued blocks capture this strong reference, which keeps the summary alive until its pending
// work has run. It relies on the object being owned by a shared_ptr, as the factory arranges.
QVMedicalRecordCategorySummaryRef QVMedicalRecordCategorySummary::self() {
    return std::static_pointer_cast<QVMedicalRecordCategorySummary>(shared_from_this());
}

std::shared_ptr<const XJHealthRecordsStore> QVMedicalRecordCategorySummary::store() const { return profile_->healthRecordsStore(); }

// Stores a record without building rows, so a batch of additions costs one recompute. Call
// recomputeIfNeeded() or a getter afterwards to start it. A null record is ignored.
void QVMedicalRecordCategorySummary::addMedicalRecord(const XJMedicalRecordRef& record) {
    if (!record) return;
    const int64_t recordType = QVMedicalRecordDisplayableForRecord(record)->recordCategoryType();
    // A record of another category is reported and dropped, since the header and the absent-value
    // rows take their category from this summary rather than from the record.
    if (recordType != categoryType_) {
        KQHandleInternalInconsistency(KQFormat("Adding new medical record of different type (%@) to category of type (%@)",
                                               "medicalRecord.recordCategoryType", "self.categoryType"));
        return;
    }
    resourceQueue_->async([self = self(), record] {
        self->records_.push_back(record);
        // Reports are kept in a second list as well, so that the rearranging step can walk them
        // without searching all records.
        if (auto panel = std::dynamic_pointer_cast<const XJDiagnosticTestReport>(record)) self->panels_.push_back(panel);
        self->_rqueue_setNeedsCompute();
    });
}

// Switches the summary to its full list. A repeated call does nothing; the first one forces a
// rebuild, because the end of the list must now be styled on the last of all rows instead of on
// the "show more" row.
void QVMedicalRecordCategorySummary::showTruncatedRecords() {
    resourceQueue_->async([self = self()] {
        if (self->displayingTruncated_) return;
        self->displayingTruncated_ = true;
        self->_rqueue_setNeedsCompute();
        self->_rqueue_recomputeIfNeeded();
    });
}

void QVMedicalRecordCategorySummary::recomputeIfNeeded() {
    resourceQueue_->async([self = self()] { self->_rqueue_recomputeIfNeeded(); });
}

// Counts hidden rows, not records: one result can give a title row and several value rows. It is 0
// before the first build has finished. Like the other getters it syncs onto the resource queue, so
// calling it from that queue would deadlock.
int64_t QVMedicalRecordCategorySummary::additionalDisplayItemCount() {
    int64_t count = 0;
    resourceQueue_->sync([&] {
        _rqueue_recomputeIfNeeded();
        count = truncated_ ? static_cast<int64_t>(truncated_->size()) : 0;
    });
    return count;
}

// Counts the records behind the "show more" row, leaving out reports. The number stays the same
// after the list has been expanded, because the build still works out where it would have been
// cut.
int64_t QVMedicalRecordCategorySummary::additionalRecordCount() {
    int64_t count = 0;
    resourceQueue_->sync([&] {
        _rqueue_recomputeIfNeeded();
        count = truncatedRecordCount_;
    });
    return count;
}

QVMedicalRecordDisplayItems QVMedicalRecordCategorySummary::displayItems() {
    Items items;
    resourceQueue_->sync([&] {
        // This starts the build but does not wait for it, since the rows come back through a later
        // block on this same queue. The copy taken next is therefore the last finished build, and
        // is empty before the first one.
        _rqueue_recomputeIfNeeded();
        items = displayingTruncated_ ? all_ : visible_;
    });
    return items;
}

// Makes the row that names where the records came from, taking the first stored record as speaking
// for the whole category. With no records the row has no brandable object.
QVMedicalRecordDisplayItemRef QVMedicalRecordCategorySummary::sourceDisplayItem() {
    XJMedicalRecordRef first;
    // Only the record is copied on the queue; the account is fetched after the sync ends, so that
    // a slow lookup does not hold up work on the records.
    resourceQueue_->sync([&] {
        if (!records_.empty()) first = records_.front();
    });
    auto item = QVMedicalRecordDisplayItem::timelineSummarySourceTitleItem();
    item->placement = QVMedicalRecordCellPlacementFloating;
    if (first) item->brandableObject = profile_->clinicalSourcesDataProvider()->fetchAccountForRecordSource(first->sourceRevision().source);
    return item;
}

// Reports do not count towards truncation. A report gives just a title row, and the results listed
// under it are counted as records of their own.
bool QVMedicalRecordCategorySummary::_shouldConsiderRecordTruncation(const XJMedicalRecordRef& record) const {
    return !std::dynamic_pointer_cast<const XJDiagnosticTestReport>(record);
}

void QVMedicalRecordCategorySummary::_rqueue_setNeedsCompute() {
    KQ_ASSERT_ON_QUEUE(resourceQueue_);
    dirty_ = true;
}

// Moves each report to the end of the list with its own results right behind it, leaving ungrouped
// records in front in their old order. With A, P, r1, B, r2 and a report P that lists r1 and r2,
// the list becomes A, B, P, r1, r2. A result listed by two reports ends up under the one handled
// later.
void QVMedicalRecordCategorySummary::_rqueue_rearrangeAllRecordsBasedOnPanels() {
    KQ_ASSERT_ON_QUEUE(resourceQueue_);
    for (const auto& panel : panels_) {
        const auto& results = panel->fields().results;
        // Removes all copies of the report before one is appended, so a report added twice still
        // appears once.
        std::erase(records_, std::static_pointer_cast<const XJMedicalRecord>(panel));
        records_.push_back(panel);
        std::vector<XJMedicalRecordRef> own;
        std::erase_if(records_, [&](const XJMedicalRecordRef& r) {
            // Results are matched by FHIR identifier, and the report itself is excluded so that it
            // cannot be taken out from under its own results. The matches keep the order they had
            // in the record list, not the order in which the report names them.
            const bool belongs = r != panel && std::ranges::find(results, r->FHIRIdentifier()) != results.end();
            if (belongs) own.push_back(r);
            return belongs;
        });
        records_.insert(records_.end(), own.begin(), own.end());
    }
}

void QVMedicalRecordCategorySummary::_rqueue_recomputeIfNeeded() {
    KQ_ASSERT_ON_QUEUE(resourceQueue_);
    // With no records the dirty flag stays set, no build runs and the delegate hears nothing; the
    // first record added is then picked up by the next call.
    if (!dirty_ || records_.empty()) return;
    // Cleared before the build starts, so getters called meanwhile do not start it again, while a
    // record added meanwhile sets it anew and gets a build of its own.
    dirty_ = false;
    _rqueue_rearrangeAllRecordsBasedOnPanels();
    const bool showTitle = showCategoryTitle_;
    const bool showAll = displayingTruncated_;
    // The summary queue works on this copy, taken after rearranging. It must not read the live
    // list, which belongs to the resource queue.
    const auto records = records_;
    summaryQueue_->async([self = self(), showTitle, showAll, records] {
        auto header = showTitle ? QVMedicalRecordDisplayItem::timelineSummaryCategoryTitleItemWithCategoryType(self->categoryType_)
                                : QVMedicalRecordDisplayItem::timelineSummaryCategoryMinimizedItemWithCategoryType(self->categoryType_);
        auto rows = std::make_shared<Slots>(records.size());
        auto group = KQGroup::create();
        for (size_t i = 0; i < records.size(); ++i) {
            // Each enter is paired with the leave in the completion. A record whose lookup never
            // answers would hold back the whole build, because the notify block waits for all of
            // them.
            group->enter();
            self->_displayItemsForRecord(records[i], [rows, i, group](Items items) {
                // The completions arrive on the summary queue, which is serial, so the slots need
                // no lock.
                rows->parts[i] = std::move(items);
                group->leave();
            });
        }
        group->notify(self->summaryQueue_, [self, showAll, records, rows, header] {
            // Rows fall into three groups: those surely shown, those whose fate depends on how
            // many records follow, and those surely hidden. The header starts the visible group,
            // which is therefore never empty.
            Items visible{header}, pending, hidden;
            bool truncated = false;
            int64_t counted = 0, hiddenRecords = 0;
            QVMedicalRecordDisplayItemRef firstRow;
            for (size_t i = 0; i < records.size(); ++i) {
                // Counted before the row is placed, so a report goes wherever the count so far
                // points, that is, with the records ahead of it.
                if (self->_shouldConsiderRecordTruncation(records[i])) ++counted;
                const auto& items = rows->parts[i];
                if (!firstRow && i == 0 && !items.empty()) firstRow = items.front();
                Items* into = &visible;
                // Suppose 3 visible records and a threshold of 5. With 4 counted records the
                // fourth is pending and is shown after all, as the threshold is not reached. With
                // 6, the fourth is pending, the fifth and sixth are hidden, and the hidden count
                // ends at 6 - 3 = 3, which includes the pending one.
                if (counted >= QVMedicalRecordCategorySummaryTruncationThreshold) {
                    into = &hidden;
                    truncated = true;
                    hiddenRecords = counted - QVMedicalRecordCategorySummaryVisibleRecords;
                } else if (counted > QVMedicalRecordCategorySummaryVisibleRecords) {
                    into = &pending;
                }
                into->insert(into->end(), items.begin(), items.end());
            }
            if (truncated) {
                Items tail;
                // A report title never closes the visible rows when its results are hidden.
                if (visible.size() > 1 && visible.back()->displayItemType == 9) {
                    // With the same limits, take records A, B, C, a report P and its results r1
                    // and r2. P still falls in the visible group at count 3, r1 is pending and r2
                    // hidden, so P's title moves and the tail reads P, r1, r2. The hidden count
                    // stays 2, as titles are not counted.
                    tail.push_back(visible.back());
                    visible.pop_back();
                }
                // The pending rows go ahead of the hidden ones to keep record order across the
                // cut.
                tail.insert(tail.end(), pending.begin(), pending.end());
                tail.insert(tail.end(), hidden.begin(), hidden.end());
                hidden = std::move(tail);
            } else {
                visible.insert(visible.end(), pending.begin(), pending.end());
            }
            pending.clear();
            // Copied before the "show more" row is appended, so the full list does not contain
            // that row.
            Items all = visible;
            all.insert(all.end(), hidden.begin(), hidden.end());
            // The index in the full list at which the hidden rows begin. It counts the header but
            // not the "show more" row.
            const uint64_t offset = visible.size();
            QVMedicalRecordDisplayItemRef last;
            // Decides which row closes the list: the last of all rows when everything is shown,
            // otherwise a new "show more" row.
            if (!truncated || showAll) {
                visible.back()->separatorInsets = {0, QVMedicalRecordCellDefaultGap, 0, 0};
                last = all.back();
            } else {
                visible.back()->separatorInsets = {0, 0, 0, 0};
                last = self->_appendixItemForCount(hiddenRecords);
                visible.push_back(last);
            }
            // Set before the last row's placement on purpose: when the first row is also the last,
            // the closing style must win.
            if (firstRow) firstRow->placement = QVMedicalRecordCellPlacementMiddle;
            last->placement = QVMedicalRecordCellPlacementLast;
            last->separatorHidden = true;
            // The finished rows are published in one block on the resource queue, so a getter sees
            // either the old build or the new one, not a mixture.
            self->resourceQueue_->async([self, visible = std::move(visible), hidden = std::move(hidden), all = std::move(all), offset,
                                         hiddenRecords = truncated ? hiddenRecords : 0] {
                self->visible_ = visible;
                self->truncated_ = hidden;
                self->all_ = all;
                self->truncatedRecordCount_ = hiddenRecords;
                self->truncationOffset_ = offset;
                // Runs on the resource queue. A delegate must move to another queue before calling
                // displayItems() or the count getters, which sync onto this one and would
                // deadlock.
                if (auto delegate = self->delegate_.lock()) delegate->categorySummaryDidFinishRecompute(*self);
            });
        });
    });
}

// Picks a builder by the record's type: results can give several rows, reports one title, and
// other records one row with title and date. Each path delivers its completion on the summary
// queue, which the slot writes in the recompute depend on.
void QVMedicalRecordCategorySummary::_displayItemsForRecord(const XJMedicalRecordRef& record, ItemsCompletion completion) {
    summaryQueue_->async([self = self(), record, completion = std::move(completion)]() mutable {
        if (auto result = std::dynamic_pointer_cast<const XJDiagnosticTestResult>(record)) {
            return self->_displayItemsForObservation(result, std::move(completion));
        }
        if (auto panel = std::dynamic_pointer_cast<const XJDiagnosticTestReport>(record)) {
            return self->_displayItemsForPanel(panel, std::move(completion));
        }
        const auto displayable = QVMedicalRecordDisplayableForRecord(record);
        displayable->fetchTitleWithHealthRecordsStore(self->store(), [self, displayable, completion](std::string title) {
            // The title may arrive on another queue, so the row is made after hopping back to the
            // summary queue.
            self->summaryQueue_->async([self, displayable, completion, title] {
                auto row = QVMedicalRecordDisplayItem::timelineSummaryContentWithSubtitleItem();
                row->title = title;
                row->subtitle = displayable->meaningfulDateTitle();
                row->recordCategoryType = displayable->recordCategoryType();
                row->placement = QVMedicalRecordCellPlacementMiddle;
                row->separatorStyle = 0;
                row->separatorHidden = false;
                row->medicalRecord = displayable->record();
                row->categorySummary = self;
                completion({row});
            });
        });
    });
}

// Gives the report's title row alone. Its results are not looked up here; they follow as separate
// records because the rearranging step put them directly behind the report.
void QVMedicalRecordCategorySummary::_displayItemsForPanel(const std::shared_ptr<const XJDiagnosticTestReport>& panel,
                                                           ItemsCompletion completion) {
    QVMedicalRecordDisplayableForRecord(panel)->fetchTitleWithHealthRecordsStore(store(), [self = self(), completion](std::string title) {
        self->summaryQueue_->async([completion, title] {
            auto row = QVMedicalRecordDisplayItem::timelineSummaryPanelTitleItem();
            row->title = title;
            row->placement = QVMedicalRecordCellPlacementMiddle;
            row->backgroundColor = UXColor::whiteColor();
            row->separatorStyle = 0;
            row->separatorHidden = false;
            completion({row});
        });
    });
}

// A result with a single value, or with none, gets a title row followed by its value rows. A
// result holding a collection of coded values gets one title row for the whole and then rows for
// each coded value, which carry their own titles.
void QVMedicalRecordCategorySummary::_displayItemsForObservation(const ResultRef& result, ItemsCompletion completion) {
    const auto displayable = QVMedicalRecordDisplayableForRecord(result);
    const int64_t category = displayable->recordCategoryType();
    const auto& value = result->fields().value;
    const auto inspectable = value ? value->inspectableValue() : nullptr;
    auto self = this->self();
    if (!inspectable || inspectable->valueType() != XJInspectableValue::ValueTypeCodedValueCollection) {
        displayable->fetchTitleWithHealthRecordsStore(store(), [self, displayable, result, category, completion](std::string title) {
            displayable->fetchChartValueWithRangeWithHealthStore(
                self->store(), [self, displayable, result, category, completion, title](XJInspectableValueInRangeRef inRange) {
                    self->_displayItemsForTitle(title, category, result, inRange, displayable->chartValue(), true, completion);
                });
        });
        return;
    }
    const auto& coded = inspectable->codedValues();
    // Slot 0 is for the title and slot i + 1 for coded value i, so two coded values need three
    // slots. The lookups may finish in any order without disturbing the rows.
    auto slots = std::make_shared<Slots>(coded.size() + 1);
    auto group = KQGroup::create();
    // Entered before the title fetch begins, so the group cannot run empty, and notify too early,
    // while the title is outstanding.
    group->enter();
    displayable->fetchTitleWithHealthRecordsStore(store(), [self, slots, group, result, category](std::string title) {
        self->summaryQueue_->async([self, slots, group, result, category, title] {
            auto row = QVMedicalRecordDisplayItem::timelineSummaryContentWithSubtitleItem();
            row->title = title;
            row->subtitle = QVMedicalRecordDisplayableForRecord(result)->meaningfulDateTitle();
            row->recordCategoryType = category;
            row->placement = QVMedicalRecordCellPlacementMiddle;
            row->separatorStyle = 1;
            row->separatorHidden = false;
            row->medicalRecord = result;
            slots->parts[0] = {row};
            group->leave();
        });
    });
    for (size_t i = 0; i < coded.size(); ++i) {
        group->enter();
        const auto codedValue = coded[i];
        const auto single = XJInspectableValueCollection::inspectableValueCollectionSingleWithValue(codedValue->value());
        XJInspectableValueCollection::parseValueCollection(
            single, codedValue->referenceRanges(), store(),
            [self, slots, group, result, category, codedValue, single, i](XJInspectableValueInRangeRef inRange, std::string,
                                                                          std::optional<std::string>, bool absent) {
                QVCodedValueFetchTitleWithHealthRecordsStore(
                    codedValue, self->store(), [self, slots, group, result, category, single, inRange, absent, i](std::string title) {
                        self->_displayItemsForTitle(
                            title, category, result, inRange, single, false,
                            [self, slots, group, result, absent, i](Items rows) {
                                // A value marked absent replaces whatever rows were built for it
                                // with the single "data absent" row, which has no title.
                                if (absent) rows = {self->_squeue_displayItemWithAbsentValueWithCategoryType(self->categoryType_, result)};
                                slots->parts[i + 1] = std::move(rows);
                                group->leave();
                            });
                    });
            });
    }
    group->notify(summaryQueue_, [slots, completion] {
        Items rows = slots->joined();
        // Restyles the joined rows as one block: style 1 on all of them, then 0 on the last,
        // overriding what the individual builders set.
        for (auto& row : rows) row->separatorStyle = 1;
        if (!rows.empty()) rows.back()->separatorStyle = 0;
        completion(rows);
    });
}

// Builds the rows of one value. With separateTitleItem the title gets a row of its own, with the
// date, and the value rows go untitled; without it the title is passed on to the value row and no
// date row is made.
void QVMedicalRecordCategorySummary::_displayItemsForTitle(std::optional<std::string> title, int64_t categoryType,
                                                           const XJMedicalRecordRef& record, const XJInspectableValueInRangeRef&,
                                                           const XJInspectableValueCollectionRef& chartValue, bool separateTitleItem,
                                                           ItemsCompletion completion) {
    summaryQueue_->async([self = self(), title, categoryType, record, chartValue, separateTitleItem, completion] {
        Items rows;
        if (separateTitleItem) {
            auto row = QVMedicalRecordDisplayItem::timelineSummaryContentWithSubtitleItem();
            row->title = title;
            row->subtitle = QVMedicalRecordDisplayableForRecord(record)->meaningfulDateTitle();
            row->recordCategoryType = categoryType;
            row->placement = QVMedicalRecordCellPlacementMiddle;
            row->separatorStyle = 1;
            row->separatorHidden = false;
            row->medicalRecord = record;
            rows.push_back(row);
        }
        auto result = std::dynamic_pointer_cast<const XJDiagnosticTestResult>(record);
        // Values are read from test results alone, so another kind of record completes with at
        // most the title row.
        if (!result) return completion(rows);
        self->_squeue_displayItemsForChartValue(chartValue, result, categoryType, separateTitleItem ? std::nullopt : title,
                                                [rows, completion](Items more) mutable {
                                                    rows.insert(rows.end(), more.begin(), more.end());
                                                    completion(rows);
                                                });
    });
}

// Turns a chart value into rows and calls the completion before returning. A coded collection is
// parsed value by value, each with its own reference ranges; other values are parsed once with the
// observation's ranges.
void QVMedicalRecordCategorySummary::_squeue_displayItemsForChartValue(const XJInspectableValueCollectionRef& chartValue,
                                                                       const ResultRef& observation, int64_t categoryType,
                                                                       std::optional<std::string> title, ItemsCompletion completion) {
    KQ_ASSERT_ON_QUEUE(summaryQueue_);
    auto self = this->self();
    // A parse answers before it returns; the row is still made on this queue.
    auto rowOf = [self, observation, categoryType, title](const XJInspectableValueInRangeRef& inRange, const std::string& text,
                                                          const std::optional<std::string>& unit, bool absent) {
        if (absent) return self->_squeue_displayItemWithAbsentValueWithCategoryType(categoryType, observation);
        std::optional<std::string> valueString;
        // Empty text is passed on as no text, so that it does not produce a blank value row.
        if (!text.empty()) valueString = text;
        return self->_squeue_displayItemWithValueInRange(inRange, observation, title, valueString, categoryType, unit);
    };
    const auto inspectable = chartValue ? chartValue->inspectableValue() : nullptr;
    Items rows;
    // Capturing the local rows by reference works only because the parse calls back before it
    // returns; a later callback would write to a vector that is gone.
    auto parse = [&](const XJInspectableValueCollectionRef& collection, const std::vector<XJMedicalReferenceRange>& ranges) {
        XJInspectableValueCollection::parseValueCollection(
            collection, ranges, store(), [&](XJInspectableValueInRangeRef inRange, std::string text, std::optional<std::string> unit, bool absent) {
                // A value with neither a range to draw nor text gives a null row, which is left
                // out here.
                if (auto row = rowOf(inRange, text, unit, absent)) rows.push_back(row);
            });
    };
    if (inspectable && inspectable->valueType() == XJInspectableValue::ValueTypeCodedValueCollection) {
        for (const auto& coded : inspectable->codedValues()) {
            parse(XJInspectableValueCollection::inspectableValueCollectionSingleWithValue(coded->value()), coded->referenceRanges());
        }
    } else {
        parse(chartValue, observation->fields().referenceRanges);
    }
    completion(rows);
}

QVMedicalRecordDisplayItemRef QVMedicalRecordCategorySummary::_squeue_displayItemWithAbsentValueWithCategoryType(
    int64_t categoryType, const XJMedicalRecordRef& observation) {
    KQ_ASSERT_ON_QUEUE(summaryQueue_);
    auto row = QVMedicalRecordDisplayItem::timelineSummaryValueItem();
    row->valueString = L("MEDICAL_RECORD_DETAIL_VALUE_DATA_ABSENT");
    row->recordCategoryType = categoryType;
    row->placement = QVMedicalRecordCellPlacementMiddle;
    row->separatorStyle = 0;
    row->separatorHidden = false;
    row->title = std::nullopt;
    row->medicalRecord = observation;
    return row;
}

// Prefers a reference-range row, falls back to a plain text row, and returns null when there is
// nothing to show. The title is used on the text row alone.
QVMedicalRecordDisplayItemRef QVMedicalRecordCategorySummary::_squeue_displayItemWithValueInRange(
    const XJInspectableValueInRangeRef& valueInRange, const XJMedicalRecordRef& observation, std::optional<std::string> valueTitle,
    std::optional<std::string> valueString, int64_t categoryType, std::optional<std::string> unitString) {
    KQ_ASSERT_ON_QUEUE(summaryQueue_);
    const auto& converter = profile_->ucumDisplayConverter();
    // Swaps the UCUM unit for its display synonym; without a converter the unit is shown as it
    // came.
    auto synonym = [&](const std::string& unit) { return converter ? converter->synonymForUCUMUnitString(unit) : unit; };
    QVMedicalRecordDisplayItemRef row;
    if (valueInRange && valueInRange->hasRenderableContent()) {
        row = QVMedicalRecordDisplayItem::timelineSummaryReferenceRangeItem();
        // The range is rebuilt with the same values and date just to carry the display unit;
        // without a unit the original object is used as it is.
        row->chartValueWithRange = unitString ? XJInspectableValueInRange::valueInRange(valueInRange->value(), valueInRange->lowValue(),
                                                                                        valueInRange->highValue(), synonym(*unitString),
                                                                                        valueInRange->date())
                                              : valueInRange;
    } else if (valueString) {
        row = QVMedicalRecordDisplayItem::timelineSummaryValueItem();
        row->valueString = valueString;
        row->title = valueTitle;
        if (unitString) row->subtitle = synonym(*unitString);
    } else {
        return nullptr;
    }
    row->recordCategoryType = categoryType;
    row->placement = QVMedicalRecordCellPlacementMiddle;
    row->separatorStyle = 0;
    row->separatorHidden = false;
    row->medicalRecord = observation;
    return row;
}

// Makes the row that stands in for the hidden records. The count is of records, not rows, so 3
// hidden results read as 3 however many rows they take. The row refers back to this summary, whose
// showTruncatedRecords() expands the list.
QVMedicalRecordDisplayItemRef QVMedicalRecordCategorySummary::_appendixItemForCount(int64_t count) {
    auto row = QVMedicalRecordDisplayItem::timelineSummaryAppendixItem();
    row->title = KQFormat(L("SHOW %d MORE"), count);
    row->placement = QVMedicalRecordCellPlacementLast;
    row->categorySummary = self();
    return row;
}
