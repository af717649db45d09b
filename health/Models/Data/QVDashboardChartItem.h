/*
 * Declares one object that plays the three source roles for a cell and also observes the providers
 * behind them. Values are pulled through the getters, while changes are pushed from a provider to
 * the item and on to a delegate. Ownership runs one way: the item holds its providers and profile
 * strongly and its delegates weakly. The static initializer is the way to get a working item, as
 * it picks the provider and registers the item with it.
 */
#pragma once

// A dashboard cell's live value: the current-value data provider of a
// display type from the chart data cache (the activity-summary provider for
// the activity display type), its updates passed on to the cell.

#include <map>
#include <memory>

#include "health/Models/Data/QVDashboardCellValueSources.h"
#include "platform/core/KQObject.h"
#include "platform/kits/healthinterface/XJValueDataProvider.h"

class QVProfile;

// The observer bases are public so that a shared pointer to the item converts to an observer
// pointer when it registers with a provider.
class QVDashboardChartItem : public KQObject,
                             public XJValueDataProviderObserver,
                             public XJActivitySummaryDataProviderObserver,
                             public QVDashboardCellPrimaryValueSource,
                             public QVDashboardCellSecondaryValueSource,
                             public QVDashboardCellChartSource {
    KQ_CLASS(QVDashboardChartItem, KQObject)

public:
    // The category is stored as given and not derived from the display type, so the caller has to
    // pass a matching pair.
    static std::shared_ptr<QVDashboardChartItem> initWithDisplayTypeUseAlternateCurrentValueDisplayCategoryProfileHealthStore(
        XJDisplayTypeRef displayType, bool useAlternateCurrentValue, XJDisplayCategoryRef displayCategory,
        std::shared_ptr<QVProfile> profile, std::shared_ptr<XJHealthStore> healthStore);
    // Raises: an item needs its display type.
    static std::shared_ptr<QVDashboardChartItem> init();
    ~QVDashboardChartItem() override;

    // Primary value.
    UXAttributedStringRef mostRecentValueWithValueFontUnitFont(const UXFontRef& valueFont, const UXFontRef& unitFont) const override;
    std::shared_ptr<QVDashboardCellPrimaryValueSourceDelegate> primaryValueSourceDelegate() const override { return primary_.lock(); }
    // Null detaches the delegate. One that is destroyed need not detach first, as the weak pointer
    // expires with it.
    void setPrimaryValueSourceDelegate(const std::shared_ptr<QVDashboardCellPrimaryValueSourceDelegate>& delegate) override {
        primary_ = delegate;
    }
    XJDisplayTypeRef displayType() const override { return displayType_; }
    XJDisplayCategoryRef displayCategory() const override { return displayCategory_; }
    std::optional<std::string> primaryValueContextualText() const override;
    std::optional<KQDate> lastUpdated() const override;

    // Secondary value: no provider makes one yet, so it is nothing.
    std::shared_ptr<QVDashboardCellSecondaryValueSourceDelegate> secondaryValueSourceDelegate() const override { return secondary_.lock(); }
    void setSecondaryValueSourceDelegate(const std::shared_ptr<QVDashboardCellSecondaryValueSourceDelegate>& delegate) override {
        secondary_ = delegate;
    }
    UXAttributedStringRef secondaryValue() const override { return nullptr; }
    XJTimeScope timeScope() const override { return timeScope_; }
    std::optional<KQDate> startDate() const override { return std::nullopt; }
    std::optional<KQDate> endDate() const override { return std::nullopt; }

    // Chart switches.
    bool shouldHideAverageLineForTimeScope(XJTimeScope timeScope) const override;
    bool shouldHideMinMaxOnBackgroundForTimeScope(XJTimeScope timeScope) const override;
    void invalidateChart() override;
    // Null unless the display type is the activity one, so test it before use.
    const std::shared_ptr<XJActivitySummaryDataProvider>& activitySummaryProvider() const override { return activitySummaryProvider_; }
    bool localeDidChange() const override { return localeDidChange_; }
    // Just a stored flag: setting it neither reloads nor redraws anything, and the item never
    // clears it by itself.
    void setLocaleDidChange(bool changed) override { localeDidChange_ = changed; }

    // The activity renderer's questions.
    bool activitySummaryDataSourceIsLoadingForRenderer(const KQObject* renderer) const;
    // The renderer is not looked at, so all renderers of one item get the same scope.
    XJTimeScope activitySummaryTimeScopeForRenderer(const KQObject*) const { return timeScope_; }

    void dataProviderDidUpdateValues(XJValueDataProvider& provider) override;
    // Activity updates stop here and don't reach the primary delegate. Whatever draws activity
    // data has to learn of changes in another way, such as by observing the provider.
    void activitySummaryDataProviderDidUpdateActivitySummaries(XJActivitySummaryDataProvider&) override {}

    const std::shared_ptr<XJValueDataProvider>& currentValueDataProvider() const { return currentValueDataProvider_; }
    const std::shared_ptr<QVProfile>& profile() const { return profile_; }
    const std::map<std::string, KQValue>& dataPoints() const { return dataPoints_; }
    bool isActive() const { return isActive_; }
    // Withdrawn: asking is an internal-consistency failure and answers nothing.
    std::shared_ptr<XJUnitPreferenceController> unitController() const;
    std::string description() const override;

protected:
    // Leaves the profile and the providers null; the static initializer fills them before it hands
    // the item out.
    QVDashboardChartItem() = default;

private:
    std::map<std::string, KQValue> dataPoints_;
    bool isActive_ = false;
    // Taken from the profile at creation and kept, so formatting does not ask the profile for it
    // on each read.
    std::shared_ptr<XJUnitPreferenceController> unitController_;
    std::shared_ptr<QVProfile> profile_;
    std::shared_ptr<XJValueDataProvider> currentValueDataProvider_, secondaryValueDataProvider_;
    std::shared_ptr<XJActivitySummaryDataProvider> activitySummaryProvider_;
    bool localeDidChange_ = false;
    XJDisplayTypeRef displayType_;
    XJDisplayCategoryRef displayCategory_;
    // Weak, so that a delegate which owns this item does not form a cycle that keeps both alive.
    std::weak_ptr<QVDashboardCellPrimaryValueSourceDelegate> primary_;
    std::weak_ptr<QVDashboardCellSecondaryValueSourceDelegate> secondary_;
    XJTimeScope timeScope_ = 0;
};
