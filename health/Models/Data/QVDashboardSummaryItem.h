#pragma once

// A dashboard cell's value that is already known: one day's latest summary
// of a data type, or the systolic and diastolic pair of a blood pressure
// reading. Never changes after creation, so it never calls its delegate.

#include <memory>
#include <vector>

#include "health/Models/Data/QVDashboardCellValueSources.h"
#include "platform/core/KQObject.h"
#include "platform/kits/healthinterface/XJDataProviderCurrentValue.h"
#include "platform/kits/healthinterface/_XJSummary.h"

class QVProfile;

// The store's type codes of the blood pressure pair and of the day's activity summary.
inline constexpr int64_t QVSystolicBloodPressureTypeCode = 16;
inline constexpr int64_t QVDiastolicBloodPressureTypeCode = 17;
inline constexpr int64_t QVActivitySummaryTypeCode = 100;

class QVDashboardSummaryItem : public KQObject, public QVDashboardCellPrimaryValueSource {
    KQ_CLASS(QVDashboardSummaryItem, KQObject)

public:
    // Not for either half of a blood pressure reading (an internal-consistency failure).
    static std::shared_ptr<QVDashboardSummaryItem> initWithSummaryProfile(XJSummaryRef summary, std::shared_ptr<QVProfile> profile);
    static std::shared_ptr<QVDashboardSummaryItem> initWithSystolicSummaryDiastolicSummaryProfile(
        XJSummaryRef systolic, XJSummaryRef diastolic, std::shared_ptr<QVProfile> profile);
    // The formatter a single summary of `displayType` is shown with, chosen by
    // the type's day-scope presentation options.
    static XJDataProviderValueRef valueFormatterForSummaryDisplayTypeLastUpdated(const _XJSummary& summary,
                                                                                const XJDisplayType& displayType,
                                                                                const KQDate& lastUpdated);

    UXAttributedStringRef mostRecentValueWithValueFontUnitFont(const UXFontRef& valueFont, const UXFontRef& unitFont) const override;
    std::shared_ptr<QVDashboardCellPrimaryValueSourceDelegate> primaryValueSourceDelegate() const override { return delegate_.lock(); }
    void setPrimaryValueSourceDelegate(const std::shared_ptr<QVDashboardCellPrimaryValueSourceDelegate>& delegate) override {
        delegate_ = delegate;
    }
    XJDisplayTypeRef displayType() const override { return displayType_; }
    XJDisplayCategoryRef displayCategory() const override { return displayCategory_; }
    std::optional<std::string> primaryValueContextualText() const override;
    std::optional<KQDate> lastUpdated() const override { return lastUpdated_; }

    bool containsActivitySummary() const;
    const std::vector<XJSummaryRef>& summaries() const { return summaries_; }
    const std::shared_ptr<QVProfile>& profile() const { return profile_; }
    void setProfile(std::shared_ptr<QVProfile> profile) { profile_ = std::move(profile); }
    const XJDataProviderValueRef& valueFormatter() const { return valueFormatter_; }
    void setValueFormatter(XJDataProviderValueRef formatter) { valueFormatter_ = std::move(formatter); }

protected:
    QVDashboardSummaryItem() = default;

private:
    std::weak_ptr<QVDashboardCellPrimaryValueSourceDelegate> delegate_;
    XJDisplayTypeRef displayType_;
    XJDisplayCategoryRef displayCategory_;
    KQDate lastUpdated_;
    std::vector<XJSummaryRef> summaries_;
    std::shared_ptr<QVProfile> profile_;
    XJDataProviderValueRef valueFormatter_;
};

// The value and context line of `formatter` as a dashboard cell shows them.
UXAttributedStringRef QVDashboardFormattedValue(const XJDataProviderValue& formatter, const XJDisplayTypeRef& displayType,
                                                const XJUnitPreferenceController& units, const UXFontRef& valueFont,
                                                const UXFontRef& unitFont, const QVProfile& profile);
std::optional<std::string> QVDashboardContextualText(const XJDataProviderValue* formatter, const QVProfile& profile);
