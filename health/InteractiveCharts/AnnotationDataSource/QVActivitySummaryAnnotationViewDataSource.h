#pragma once

// The activity chart's annotation: the touched day's summary in columns, the
// date, a three-ring picture (not at the day and year scales), then move,
// exercise and stand, each a small title over a large value; and the six
// texts (title, value; per ring) read out for accessibility. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "health/QVProfile.h"
#include "platform/kits/healthinterface/charts/XJLollipopController.h"
#include "platform/stores/health/XJObject.h"
#include "platform/ui/UXAttributedString.h"

class QVActivitySummaryAnnotationViewDataSource : public KQObject, public XJAnnotationViewDataSource {
    KQ_CLASS(QVActivitySummaryAnnotationViewDataSource, KQObject)

public:
    static std::shared_ptr<QVActivitySummaryAnnotationViewDataSource> init();
    static std::shared_ptr<QVActivitySummaryAnnotationViewDataSource> initWithProfileActivitySummary(const std::shared_ptr<QVProfile>& profile,
                                                                                                    XJActivitySummaryRef summary);
    std::shared_ptr<QVProfile> profile() const { return profile_.lock(); }
    void setProfile(const std::shared_ptr<QVProfile>& profile) { profile_ = profile; }
    const XJActivitySummaryRef& activitySummary() const { return summary_; }
    void setActivitySummary(XJActivitySummaryRef summary) { summary_ = std::move(summary); }
    int64_t timeScope() const { return timeScope_; }
    void setTimeScope(int64_t scope) { timeScope_ = scope; }

    // 4 at the year and day scales, else 5.
    int64_t numberOfColumnsForAnnotationView(const void* annotationView) const;
    // None outside the columns of the scale.
    std::shared_ptr<UXView> columnViewForColumnAtIndex(int64_t index);
    int64_t numberOfColumns() const override { return numberOfColumnsForAnnotationView(nullptr); }
    std::shared_ptr<UXView> viewForColumnAtIndex(int64_t index) override { return columnViewForColumnAtIndex(index); }
    // Move title and value, exercise title and value, stand title and value.
    std::vector<std::string> descriptionsForActivitySummary() const;

    // The value texts per ring (0 move, 1 exercise, 2 stand) at the time scope.
    UXAttributedStringRef _columnValueStringForRing(int64_t ring) const;
    // "NO_DATA" unless value / goal is a normal number.
    static std::string _percentStringWithQuantityGoalQuantity(const XJQuantityRef& value, const XJQuantityRef& goal);
    static UXAttributedStringRef _valueUnitAttributedStringWithValueStringUnitString(const std::string& value, const std::string& unit);

protected:
    QVActivitySummaryAnnotationViewDataSource() = default;

private:
    std::string _titleForRing(int64_t ring) const;
    std::shared_ptr<UXView> _dateColumn() const;
    std::shared_ptr<UXView> _ringColumn() const;
    std::shared_ptr<UXView> _columnForRing(int64_t ring) const;

    std::weak_ptr<QVProfile> profile_;
    XJActivitySummaryRef summary_;
    int64_t timeScope_ = 0;
};
