/*
 * Makes the rows of the health-records screens and the texts that go into them. Each static maker
 * starts from a fresh row with a type number and sets only what differs from the defaults, while
 * colours and images come from the shared category registry. The free functions below turn
 * optional strings, dates and resolved concepts into text; DisplayItem and DisplayItemWithPadding
 * then wrap such text in a type 14 row. Rows are new on each call and stay mutable, so callers can
 * go on filling them in.
 */
#include "health/Models/Clinical/QVMedicalRecordDisplayItem.h"

#include <utility>

#include "health/Models/Clinical/QVMedicalRecordCategory.h"
#include "health/Models/Clinical/QVMedicalRecordDisplayable.h"
#include "platform/core/KQFormat.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/stores/health/XJHealthApp.h"

KQ_REGISTER_CLASS(QVMedicalRecordDisplayItem)

namespace {

// Common start of the makers below: a default row on which only the type number is set.
QVMedicalRecordDisplayItemRef typed(int64_t type) {
    auto item = QVMedicalRecordDisplayItem::init();
    item->displayItemType = type;
    return item;
}

// Uses find so that an unknown number gives null; the map is const and at() would throw.
QVMedicalRecordCategoryRef categoryOfType(int64_t categoryType) {
    const auto& byType = QVMedicalRecordDisplayItemProvider::supportedRecordCategoriesByCategoryType();
    auto found = byType.find(categoryType);
    return found == byType.end() ? nullptr : found->second;
}

// Placement and number are set even when the category is unknown; colours and image then keep the
// values the row already had. A title is left to the caller, since some rows show the category's
// name and others the record's.
void takeCategory(QVMedicalRecordDisplayItem& item, int64_t categoryType, bool withLooks) {
    item.placement = QVMedicalRecordCellPlacementFirst;
    item.recordCategoryType = categoryType;
    if (auto category = categoryOfType(categoryType)) {
        item.metricColors = category->categoryMetricColors();
        // This can still be null: the category for other records names no image.
        if (withLooks) item.image = category->displayImageWhite();
    }
}

std::string orNull(const std::optional<std::string>& text) { return text ? *text : "(null)"; }

}  // namespace

QVMedicalRecordDisplayItemRef QVMedicalRecordDisplayItem::init() {
    // Gets past the protected constructor: the local subclass may call it, and make_shared may
    // construct the subclass.
    struct Made : QVMedicalRecordDisplayItem {};
    return std::make_shared<Made>();
}

QVMedicalRecordDisplayItemRef QVMedicalRecordDisplayItem::recordCardItem() { return typed(0); }
QVMedicalRecordDisplayItemRef QVMedicalRecordDisplayItem::timelineSummarySourceTitleItem() { return typed(1); }
QVMedicalRecordDisplayItemRef QVMedicalRecordDisplayItem::timelineSummaryCategoryTitleItem() { return typed(2); }

QVMedicalRecordDisplayItemRef QVMedicalRecordDisplayItem::timelineSummaryCategoryTitleItemWithCategoryType(int64_t categoryType) {
    auto item = timelineSummaryCategoryTitleItem();
    takeCategory(*item, categoryType, true);
    // An unknown number leaves the title empty instead of failing.
    if (auto category = categoryOfType(categoryType)) item->title = category->displayName();
    return item;
}

QVMedicalRecordDisplayItemRef QVMedicalRecordDisplayItem::timelineSummaryDetailCategoryTitleItemWithMedicalRecord(const XJMedicalRecordRef& record) {
    auto item = timelineSummaryCategoryTitleItem();
    // A null record still gives a row, but a bare one of type 2 with plain placement and no
    // category.
    if (!record) return item;
    const auto displayable = QVMedicalRecordDisplayableForRecord(record);
    takeCategory(*item, displayable->recordCategoryType(), true);
    // The heading is the record's own title, not the category's name as in the maker above.
    item->title = displayable->title();
    return item;
}

QVMedicalRecordDisplayItemRef QVMedicalRecordDisplayItem::timelineSummaryCategoryMinimizedItem() { return typed(3); }

QVMedicalRecordDisplayItemRef QVMedicalRecordDisplayItem::timelineSummaryCategoryMinimizedItemWithCategoryType(int64_t categoryType) {
    auto item = timelineSummaryCategoryMinimizedItem();
    // A minimized row takes the category's colours but neither its image nor its name.
    takeCategory(*item, categoryType, false);
    return item;
}

QVMedicalRecordDisplayItemRef QVMedicalRecordDisplayItem::timelineSummaryContentItem() { return typed(4); }
QVMedicalRecordDisplayItemRef QVMedicalRecordDisplayItem::timelineSummaryContentWithSubtitleItem() { return typed(5); }
QVMedicalRecordDisplayItemRef QVMedicalRecordDisplayItem::timelineSummaryValueItem() { return typed(6); }
QVMedicalRecordDisplayItemRef QVMedicalRecordDisplayItem::timelineSummaryReferenceRangeItem() { return typed(7); }

QVMedicalRecordDisplayItemRef QVMedicalRecordDisplayItem::timelineSummaryAppendixItem() {
    auto item = typed(8);
    // A new row starts with style 1 and a hidden separator, so both fields have to change for the
    // line to show.
    item->separatorStyle = 0;
    item->separatorHidden = false;
    return item;
}

QVMedicalRecordDisplayItemRef QVMedicalRecordDisplayItem::timelineSummaryPanelTitleItem() { return typed(9); }

QVMedicalRecordDisplayItemRef QVMedicalRecordDisplayItem::sectionHeaderItem() {
    auto item = typed(10);
    item->separatorStyle = 0;
    item->separatorHidden = false;
    // Replaces the default left inset of 16, so the separator has no inset on any side.
    item->separatorInsets = {0, 0, 0, 0};
    return item;
}

QVMedicalRecordDisplayItemRef QVMedicalRecordDisplayItem::accountSourceItem() { return typed(11); }
QVMedicalRecordDisplayItemRef QVMedicalRecordDisplayItem::standaloneItem() { return typed(12); }
QVMedicalRecordDisplayItemRef QVMedicalRecordDisplayItem::detailTitleItem() { return typed(13); }

QVMedicalRecordDisplayItemRef QVMedicalRecordDisplayItem::detailTitleItemWithTitleSubtitle(std::optional<std::string> title,
                                                                                          std::optional<std::string> subtitle) {
    auto item = detailTitleItem();
    item->title = std::move(title);
    item->subtitle = std::move(subtitle);
    return item;
}

QVMedicalRecordDisplayItemRef QVMedicalRecordDisplayItem::detailSubtitleItem() { return typed(14); }

QVMedicalRecordDisplayItemRef QVMedicalRecordDisplayItem::detailSubtitleItemWithTitleSubtitle(std::optional<std::string> title,
                                                                                             std::optional<std::string> subtitle) {
    auto item = detailSubtitleItem();
    item->title = std::move(title);
    item->subtitle = std::move(subtitle);
    // Set here and not in detailSubtitleItem, so a row from the plain maker keeps its separator
    // hidden.
    item->separatorStyle = 0;
    item->separatorHidden = false;
    return item;
}

std::string QVMedicalRecordDisplayItem::description() const {
    // The cast makes the argument match %li on platforms where int64_t is not long.
    return KQFormat("Display Item Type: %li, Title: %@, Subtitle: %@, Value: %@, Chart Value: %@", static_cast<long>(displayItemType),
                    orNull(title), orNull(subtitle), orNull(valueString),
                    chartValueWithRange ? chartValueWithRange->description() : std::string("(null)"));
}

// ---- display functions

std::optional<std::string> NewlineJoinedStrings(const std::optional<std::vector<std::string>>& strings) {
    // A nil list stays nil, but an empty list, or one with only empty strings, gives an empty
    // string; callers that need text must test for both.
    if (!strings) return std::nullopt;
    std::string joined;
    for (const auto& s : *strings) {
        if (s.empty()) continue;
        // Looking at the joined text instead of the index keeps skipped strings from leaving gaps:
        // "A", "" and "B" give A and B with a single separator between them.
        if (!joined.empty()) joined += "\n\n";
        joined += s;
    }
    return joined;
}

std::optional<std::string> DateWithoutTimeForMedicalDate(const XJMedicalDateRef& date) {
    if (!date) return std::nullopt;
    // Only form 0 is replaced, by 1; other forms pass through unchanged.
    return date->displayStringWithForm(date->form() == 0 ? 1 : date->form());
}

std::string StringForDosageTimingPeriod(const XJMedicationDosage& dosage) {
    const auto noDate = [] { return XJHealthInterfaceClinicalLocalizedString("MEDICAL_RECORD_DETAIL_TEXT_NO_DATE"); };
    if (!dosage.timingPeriod) return noDate();
    const auto start = DateWithoutTimeForMedicalDate(dosage.timingPeriod->startDate);
    const auto end = DateWithoutTimeForMedicalDate(dosage.timingPeriod->endDate);
    // A period without either date has nothing to start on.
    if (!start && !end) return noDate();
    // At least one date is present from here on, so each of the next two lines formats the one
    // that must exist.
    if (!end) return KQFormat(XJHealthInterfaceClinicalLocalizedString("MEDICAL_RECORD_STARTED_ON_DATE%1$@"), *start);
    if (!start) return KQFormat(XJHealthInterfaceClinicalLocalizedString("MEDICAL_RECORD_ENDED_ON_DATE%1$@"), *end);
    // Compares the displayed texts, not the dates, so two different dates that read the same are
    // shown once and not as a range.
    if (*start == *end) return *start;
    return KQFormat(XJHealthInterfaceLocalizedString("DATE_RANGE %@ %@"), *start, *end);
}

QVMedicalRecordDisplayItemRef DisplayItemWithPadding(std::optional<std::string> title, std::optional<std::string> subtitle, bool padding) {
    // The padding flag is the only difference between this row and the one from the plain maker.
    auto item = QVMedicalRecordDisplayItem::detailSubtitleItemWithTitleSubtitle(std::move(title), std::move(subtitle));
    item->extraTopPadding = padding;
    return item;
}

QVMedicalRecordDisplayItemRef DisplayItem(std::optional<std::string> title, std::optional<std::string> subtitle) {
    return DisplayItemWithPadding(std::move(title), std::move(subtitle), false);
}

QVMedicalRecordDisplayItemRef DisplayItemForConcept(const std::string& title, const XJCodingTasks& tasks,
                                                    const XJHealthRecordsStore::CodingTaskResults& results) {
    std::vector<std::string> names;
    for (const auto& task : tasks) {
        auto found = results.find(task);
        // A task is skipped when it has no result, a null result or a result without a concept;
        // the others keep the order of the tasks, not of the results map.
        if (found == results.end() || !found->second || !found->second->medicalConcept()) continue;
        names.push_back(found->second->medicalConcept()->displayString());
    }
    auto joined = NewlineJoinedStrings(names);
    // Concepts with empty display strings also end here, so a row with a title and no text is
    // never made. Callers have to expect null.
    if (!joined || joined->empty()) return nullptr;
    return DisplayItem(title, std::move(joined));
}

const KQQueueRef& _SerialQueue() {
    // Made on first use and then shared by every caller, so blocks put on it from different record
    // kinds run one after another. Waiting synchronously on this queue from one of its own blocks
    // would deadlock.
    static const KQQueueRef queue = XJCreateSerialDispatchQueue(XJMedicalRecord::kqClass(), "");
    return queue;
}
