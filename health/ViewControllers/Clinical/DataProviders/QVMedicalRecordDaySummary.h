#pragma once

// The records of one day (or the date-less ones) of one source, sorted into
// one category summary per category in display-name order and served as one
// flat row list; and the group in which the timeline receives such a list.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "health/ViewControllers/Clinical/DataProviders/QVMedicalRecordCategorySummary.h"
#include "platform/stores/health/XJSource.h"

class QVMedicalRecordDaySummary;

// Names compared as people read them: without regard to case.
bool QVLocalizedCaseInsensitiveLess(const std::string& a, const std::string& b);
// Sources are keys by equality, not identity.
bool QVSameSource(const XJSourceRef& a, const XJSourceRef& b);

class QVMedicalRecordDaySummaryDelegate {
public:
    virtual ~QVMedicalRecordDaySummaryDelegate() = default;
    // On the day summary's resource queue, whenever its last running build finished.
    virtual void daySummaryHasDisplayItemUpdate(QVMedicalRecordDaySummary& summary) = 0;
};

class QVMedicalRecordDaySummary : public KQObject, public QVMedicalRecordCategorySummaryDelegate {
    KQ_CLASS(QVMedicalRecordDaySummary, KQObject)

public:
    using Ref = std::shared_ptr<QVMedicalRecordDaySummary>;
    static Ref initWithProfileShowCategoryTitlesDelegate(std::shared_ptr<QVProfile> profile, bool showCategoryTitles,
                                                         std::weak_ptr<QVMedicalRecordDaySummaryDelegate> delegate);

    void addMedicalRecord(const XJMedicalRecordRef& record);
    void recomputeIfNeeded();
    int64_t numberOfDisplayItems();
    // Nil past the last row.
    QVMedicalRecordDisplayItemRef displayItemAtIndex(int64_t index);
    void categorySummaryDidFinishRecompute(QVMedicalRecordCategorySummary& summary) override;

    // The category summaries of one source, by category number.
    using ByType = std::vector<std::pair<int64_t, QVMedicalRecordCategorySummaryRef>>;
    // Named categories by display name; a number without a category (0) last.
    static std::vector<int64_t> _alphaSortedKeysForCategories(const ByType& categories);
    static std::vector<QVMedicalRecordCategorySummaryRef> _alphaSortedCategories(const ByType& categories);

    bool showCategoryTitles() const { return showCategoryTitles_; }
    const KQQueueRef& resourceQueue() const { return resourceQueue_; }

protected:
    QVMedicalRecordDaySummary() = default;

private:
    Ref self();
    struct SourceEntry {
        XJSourceRef source;
        ByType byType;
        std::vector<QVMedicalRecordCategorySummaryRef> alphaOrdered;
    };
    SourceEntry& _rqueue_entryForSource(const XJSourceRef& source);

    std::vector<SourceEntry> sources_;  // in the order first met
    std::weak_ptr<QVMedicalRecordDaySummaryDelegate> delegate_;
    std::shared_ptr<QVProfile> profile_;
    bool showCategoryTitles_ = false;
    KQQueueRef resourceQueue_;
    std::set<const QVMedicalRecordCategorySummary*> inProgress_;
};
using QVMedicalRecordDaySummaryRef = QVMedicalRecordDaySummary::Ref;

class QVMedicalRecordDisplayItemGroup : public KQObject {
    KQ_CLASS(QVMedicalRecordDisplayItemGroup, KQObject)

public:
    using Ref = std::shared_ptr<QVMedicalRecordDisplayItemGroup>;
    static Ref displayItemGroupWithDaySummary(QVMedicalRecordDaySummaryRef daySummary);
    static Ref displayItemGroupWithDisplayItems(QVMedicalRecordDisplayItems items);

    // Nil for a group backed by a day summary.
    const std::optional<QVMedicalRecordDisplayItems>& displayItems() const { return items_; }
    QVMedicalRecordDisplayItemRef displayItemAtIndex(int64_t index) const;
    int64_t numberOfDisplayItems() const;

    const QVMedicalRecordDaySummaryRef& daySummary() const { return daySummary_; }
    std::optional<std::string> title;
    std::optional<std::string> subtitle;

protected:
    QVMedicalRecordDisplayItemGroup() = default;

private:
    QVMedicalRecordDaySummaryRef daySummary_;
    std::optional<QVMedicalRecordDisplayItems> items_;
};
using QVMedicalRecordDisplayItemGroupRef = QVMedicalRecordDisplayItemGroup::Ref;
