/*
 * Sorts incoming records by source and then by category, hands each to the category summary that
 * turns it into rows, and serves those rows as one flat list. All mutable state lives on the
 * serial resource queue: adds and recomputes are queued there, and reads wait on it. Each new
 * category summary counts as in progress until it reports back, and the delegate is told once none
 * is left. The group at the end answers the same two row questions from either a day summary or a
 * fixed list.
 */
#include "health/ViewControllers/Clinical/DataProviders/QVMedicalRecordDaySummary.h"

#include <algorithm>

#include "health/Models/Clinical/QVMedicalRecordCategory.h"
#include "health/Models/Clinical/QVMedicalRecordDisplayable.h"
#include "platform/intl/KQLocalizedSearch.h"
#include "platform/stores/health/XJHealthApp.h"

KQ_REGISTER_CLASS(QVMedicalRecordDaySummary)
KQ_REGISTER_CLASS(QVMedicalRecordDisplayItemGroup)

bool QVSameSource(const XJSourceRef& a, const XJSourceRef& b) { return a == b || (a && b && a->isEqual(*b)); }

// The user's language orders the names: an accented initial sorts with its letter, not after "Z".
bool QVLocalizedCaseInsensitiveLess(const std::string& a, const std::string& b) { return KQLocalizedCaseInsensitiveCompare(a, b) < 0; }

QVMedicalRecordDaySummaryRef QVMedicalRecordDaySummary::initWithProfileShowCategoryTitlesDelegate(
    std::shared_ptr<QVProfile> profile, bool showCategoryTitles, std::weak_ptr<QVMedicalRecordDaySummaryDelegate> delegate) {
    // The constructor is protected, so make_shared cannot reach it; a local subclass can.
    struct Made : QVMedicalRecordDaySummary {};
    auto summary = std::make_shared<Made>();
    summary->profile_ = std::move(profile);
    summary->showCategoryTitles_ = showCategoryTitles;
    summary->delegate_ = std::move(delegate);
    summary->resourceQueue_ = XJCreateSerialDispatchQueue(summary.get(), "");
    return summary;
}

QVMedicalRecordDaySummaryRef QVMedicalRecordDaySummary::self() {
    return std::static_pointer_cast<QVMedicalRecordDaySummary>(shared_from_this());
}

// The reference points into a vector and holds only until the next source is appended, so use it
// within the same queue block and do not store it.
QVMedicalRecordDaySummary::SourceEntry& QVMedicalRecordDaySummary::_rqueue_entryForSource(const XJSourceRef& source) {
    for (auto& entry : sources_) {
        if (QVSameSource(entry.source, source)) return entry;
    }
    sources_.push_back({source, {}, {}});
    return sources_.back();
}

// A null record is dropped. The category summary is created with the first record of its type, and
// later records of that type join it.
void QVMedicalRecordDaySummary::addMedicalRecord(const XJMedicalRecordRef& record) {
    if (!record) return;
    resourceQueue_->async([self = self(), record] {
        auto& entry = self->_rqueue_entryForSource(record->sourceRevision().source);
        const int64_t type = QVMedicalRecordDisplayableForRecord(record)->recordCategoryType();
        auto found = std::ranges::find(entry.byType, type, &ByType::value_type::first);
        QVMedicalRecordCategorySummaryRef summary;
        if (found == entry.byType.end()) {
            summary = QVMedicalRecordCategorySummary::initWithProfileCategoryTypeShowCategoryTitleDelegate(
                self->profile_, type, self->showCategoryTitles_, std::static_pointer_cast<QVMedicalRecordCategorySummaryDelegate>(self));
            entry.byType.emplace_back(type, summary);
            // Rebuilt in full for each new category, because the row readers walk this list and
            // not byType.
            entry.alphaOrdered = _alphaSortedCategories(entry.byType);
            // Marked at creation, before any recompute is asked for. With two categories the first
            // to finish leaves one entry, so the delegate hears only after the second.
            self->inProgress_.insert(summary.get());
        } else {
            summary = found->second;
        }
        summary->addMedicalRecord(record);
    });
}

// The queue is serial, so records added before this call are already in their summaries when it
// runs.
void QVMedicalRecordDaySummary::recomputeIfNeeded() {
    resourceQueue_->async([self = self()] {
        for (const auto& entry : self->sources_) {
            for (const auto& summary : entry.alphaOrdered) summary->recomputeIfNeeded();
        }
    });
}

int64_t QVMedicalRecordDaySummary::numberOfDisplayItems() {
    int64_t count = 0;
    // A sync on the own queue deadlocks when called from that queue, which is where the delegate
    // callback runs.
    resourceQueue_->sync([&] {
        for (const auto& entry : sources_) {
            for (const auto& summary : entry.alphaOrdered) count += static_cast<int64_t>(summary->displayItems().size());
        }
    });
    return count;
}

// Rows are numbered across all sources and categories. With categories of 2 and 3 rows, index 3
// passes rows 0 and 1 and lands on the second row of the second category. A negative index never
// matches and gives null.
QVMedicalRecordDisplayItemRef QVMedicalRecordDaySummary::displayItemAtIndex(int64_t index) {
    QVMedicalRecordDisplayItemRef found;
    resourceQueue_->sync([&] {
        int64_t n = 0;
        for (const auto& entry : sources_) {
            for (size_t k = 0; k < entry.alphaOrdered.size(); ++k) {
                const auto items = entry.alphaOrdered[k]->displayItems();
                // Padding separates categories; k starts again for each source, so a source's
                // first category gets none.
                if (!items.empty()) items.front()->extraTopPadding = k > 0;
                for (const auto& item : items) {
                    if (n++ == index) {
                        found = item;
                        return;
                    }
                }
            }
        }
    });
    return found;
}

void QVMedicalRecordDaySummary::categorySummaryDidFinishRecompute(QVMedicalRecordCategorySummary& summary) {
    // The address serves only as a key to erase and is not dereferenced later.
    resourceQueue_->async([self = self(), done = &summary] {
        self->inProgress_.erase(done);
        if (!self->inProgress_.empty()) return;
        if (auto delegate = self->delegate_.lock()) delegate->daySummaryHasDisplayItemUpdate(*self);
    });
}

std::vector<int64_t> QVMedicalRecordDaySummary::_alphaSortedKeysForCategories(const ByType& categories) {
    const auto& table = QVMedicalRecordDisplayItemProvider::supportedRecordCategoriesByCategoryType();
    auto nameOf = [&](int64_t type) -> std::optional<std::string> {
        const auto found = table.find(type);
        if (found == table.end()) return std::nullopt;
        return found->second->displayName();
    };
    std::vector<int64_t> keys;
    for (const auto& [type, summary] : categories) keys.push_back(type);
    // A category without a name (a result of no known kind) sorts after the named ones.
    std::ranges::stable_sort(keys, [&](int64_t a, int64_t b) {
        // Two unnamed categories compare as equal both ways, so the stable sort leaves them in the
        // order they were met.
        const auto na = nameOf(a), nb = nameOf(b);
        if (!na || !nb) return na.has_value() && !nb.has_value();
        return QVLocalizedCaseInsensitiveLess(*na, *nb);
    });
    return keys;
}

std::vector<QVMedicalRecordCategorySummaryRef> QVMedicalRecordDaySummary::_alphaSortedCategories(const ByType& categories) {
    std::vector<QVMedicalRecordCategorySummaryRef> sorted;
    for (int64_t key : _alphaSortedKeysForCategories(categories)) {
        // The keys come from this same list, so the search cannot miss.
        sorted.push_back(std::ranges::find(categories, key, &ByType::value_type::first)->second);
    }
    return sorted;
}

QVMedicalRecordDisplayItemGroupRef QVMedicalRecordDisplayItemGroup::displayItemGroupWithDaySummary(QVMedicalRecordDaySummaryRef daySummary) {
    struct Made : QVMedicalRecordDisplayItemGroup {};
    auto group = std::make_shared<Made>();
    group->daySummary_ = std::move(daySummary);
    return group;
}

QVMedicalRecordDisplayItemGroupRef QVMedicalRecordDisplayItemGroup::displayItemGroupWithDisplayItems(QVMedicalRecordDisplayItems items) {
    struct Made : QVMedicalRecordDisplayItemGroup {};
    auto group = std::make_shared<Made>();
    group->items_ = std::move(items);
    return group;
}

// Exactly one backing is set by the factories. A day summary handles indexes out of range itself;
// the fixed list is checked here.
QVMedicalRecordDisplayItemRef QVMedicalRecordDisplayItemGroup::displayItemAtIndex(int64_t index) const {
    if (daySummary_) return daySummary_->displayItemAtIndex(index);
    if (!items_ || index < 0 || index >= static_cast<int64_t>(items_->size())) return nullptr;
    return (*items_)[static_cast<size_t>(index)];
}

int64_t QVMedicalRecordDisplayItemGroup::numberOfDisplayItems() const {
    if (daySummary_) return daySummary_->numberOfDisplayItems();
    return items_ ? static_cast<int64_t>(items_->size()) : 0;
}
