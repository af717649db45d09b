#pragma once

// The row model of the health-records screens: which kind of row, what it
// carries and how it sits in its rounded group; plus the display functions
// every record kind builds its detail rows with, and their one serial queue.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/healthinterface/XJUIMetricColors.h"
#include "platform/stores/health/XJAuthorization.h"
#include "platform/stores/health/XJInspectableValue.h"
#include "platform/stores/health/XJMedicalRecord.h"
#include "platform/ui/GRGeometry.h"

class UXImage;
class QVMedicalRecordCategorySummary;

using QVMedicalRecordCellPlacement = int64_t;
inline constexpr QVMedicalRecordCellPlacement QVMedicalRecordCellPlacementPlain = 0;
inline constexpr QVMedicalRecordCellPlacement QVMedicalRecordCellPlacementFloating = 1;
inline constexpr QVMedicalRecordCellPlacement QVMedicalRecordCellPlacementSingle = 2;
inline constexpr QVMedicalRecordCellPlacement QVMedicalRecordCellPlacementFirst = 3;
inline constexpr QVMedicalRecordCellPlacement QVMedicalRecordCellPlacementMiddle = 4;
inline constexpr QVMedicalRecordCellPlacement QVMedicalRecordCellPlacementLast = 5;

// The inset of a groupable cell's contents and separator from its side
// (QVMedicalRecordGroupableCell::defaultGap).
inline constexpr double QVMedicalRecordCellDefaultGap = 16;

struct QVMedicalRecordSeparatorInsets {
    double top = 0, left = QVMedicalRecordCellDefaultGap, bottom = 0, right = 0;
    bool operator==(const QVMedicalRecordSeparatorInsets&) const = default;
};

class QVMedicalRecordDisplayItem : public KQObject {
    KQ_CLASS(QVMedicalRecordDisplayItem, KQObject)

public:
    using Ref = std::shared_ptr<QVMedicalRecordDisplayItem>;
    // Separator style 1, hidden; insets (0, 16, 0, 0); everything else empty.
    static Ref init();

    static Ref recordCardItem();
    static Ref timelineSummaryCategoryTitleItem();
    static Ref timelineSummaryCategoryTitleItemWithCategoryType(int64_t categoryType);
    static Ref timelineSummaryDetailCategoryTitleItemWithMedicalRecord(const XJMedicalRecordRef& record);
    static Ref timelineSummaryCategoryMinimizedItem();
    static Ref timelineSummaryCategoryMinimizedItemWithCategoryType(int64_t categoryType);
    static Ref timelineSummarySourceTitleItem();
    static Ref timelineSummaryContentItem();
    static Ref timelineSummaryContentWithSubtitleItem();
    static Ref timelineSummaryValueItem();
    static Ref timelineSummaryReferenceRangeItem();
    static Ref timelineSummaryAppendixItem();
    static Ref timelineSummaryPanelTitleItem();
    static Ref detailTitleItem();
    static Ref detailTitleItemWithTitleSubtitle(std::optional<std::string> title, std::optional<std::string> subtitle);
    static Ref detailSubtitleItem();
    static Ref detailSubtitleItemWithTitleSubtitle(std::optional<std::string> title, std::optional<std::string> subtitle);
    static Ref sectionHeaderItem();
    static Ref accountSourceItem();
    static Ref standaloneItem();

    // "Display Item Type: %li, Title: %@, Subtitle: %@, Value: %@, Chart Value: %@"
    std::string description() const override;

    int64_t displayItemType = 0;
    bool extraTopPadding = false;
    int64_t separatorStyle = 1;
    bool separatorHidden = true;
    QVMedicalRecordSeparatorInsets separatorInsets;
    QVMedicalRecordCellPlacement placement = QVMedicalRecordCellPlacementPlain;
    int64_t recordCategoryType = 0;
    std::optional<std::string> title;
    std::optional<std::string> subtitle;
    std::shared_ptr<const UXImage> image;
    UXColorRef backgroundColor;
    XJUIMetricColorsRef metricColors;
    XJInspectableValueInRangeRef chartValueWithRange;
    std::optional<std::string> valueString;
    XJMedicalRecordRef medicalRecord;
    std::weak_ptr<QVMedicalRecordCategorySummary> categorySummary;
    // The account or provider a source row shows.
    std::shared_ptr<const KQObject> brandableObject;

protected:
    QVMedicalRecordDisplayItem() = default;
};
using QVMedicalRecordDisplayItemRef = QVMedicalRecordDisplayItem::Ref;
using QVMedicalRecordDisplayItems = std::vector<QVMedicalRecordDisplayItemRef>;

// The non-empty strings joined by two line feeds; nil for a nil list.
std::optional<std::string> NewlineJoinedStrings(const std::optional<std::vector<std::string>>& strings);
// The date in its own form (0 shown as 1), without a time zone; nil for nil.
std::optional<std::string> DateWithoutTimeForMedicalDate(const XJMedicalDateRef& date);
// The period text of a dosage.
std::string StringForDosageTimingPeriod(const XJMedicationDosage& dosage);
// A detail row (type 14).
QVMedicalRecordDisplayItemRef DisplayItemWithPadding(std::optional<std::string> title, std::optional<std::string> subtitle, bool padding);
QVMedicalRecordDisplayItemRef DisplayItem(std::optional<std::string> title, std::optional<std::string> subtitle);
// The row of the concepts the tasks resolved to, in task order; nil when none did.
QVMedicalRecordDisplayItemRef DisplayItemForConcept(const std::string& title, const XJCodingTasks& tasks,
                                                    const XJHealthRecordsStore::CodingTaskResults& results);
// The one serial queue of the record kinds.
const KQQueueRef& _SerialQueue();
