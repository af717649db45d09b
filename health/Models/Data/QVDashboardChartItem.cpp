/*
 * Builds an item on one of two providers from the profile's cache and answers the cell from what
 * that provider holds at the moment. An activity display type gets the activity summary provider,
 * and other types get a current-value provider, so the getters test their provider before use. An
 * update comes in through dataProviderDidUpdateValues, goes on to the matching delegate, and the
 * value is then read again. No formatted text is stored: each read formats anew with the fonts it
 * is given.
 */
#include "health/Models/Data/QVDashboardChartItem.h"

#include "health/Models/Data/QVDashboardSummaryItem.h"
#include "health/QVProfile.h"
#include "platform/core/KQAssert.h"
#include "platform/core/KQException.h"
#include "platform/kits/healthinterface/XJDataProviderCurrentValue.h"

KQ_REGISTER_CLASS(QVDashboardChartItem)

std::shared_ptr<QVDashboardChartItem> QVDashboardChartItem::initWithDisplayTypeUseAlternateCurrentValueDisplayCategoryProfileHealthStore(
    XJDisplayTypeRef displayType, bool useAlternateCurrentValue, XJDisplayCategoryRef displayCategory,
    std::shared_ptr<QVProfile> profile, std::shared_ptr<XJHealthStore> healthStore) {
    // Plain new, because the constructor is protected and std::make_shared can't reach it. The
    // shared pointer has to exist before the addObserver calls below, which a constructor could
    // not make with a pointer to itself.
    auto item = std::shared_ptr<QVDashboardChartItem>(new QVDashboardChartItem());
    item->displayType_ = std::move(displayType);
    item->displayCategory_ = std::move(displayCategory);
    item->profile_ = std::move(profile);
    // The profile is dereferenced here without a test, so it must not be null.
    item->unitController_ = item->profile_->unitController();
    item->isActive_ = false;
    const auto& cache = item->profile_->dataCacheController();
    // Reads the member, since the parameter was moved from above. A null display type takes the
    // other branch and is looked up as a current value.
    if (item->displayType_ && item->displayType_->isActivitySummary()) {
        item->activitySummaryProvider_ = cache->activitySummaryDataProviderWithHealthStoreDateCacheDisplayTypeControllerUnitController(
            healthStore, item->profile_->dateCache(), item->profile_->displayTypeController(), item->unitController_);
        // Registered once the type, profile and units are set, so an update that arrives at once
        // finds a filled item.
        item->activitySummaryProvider_->addObserver(item);
    } else {
        // The flag counts only on this branch. Both lookups take the same arguments and differ in
        // which of the cache's providers they ask for.
        item->currentValueDataProvider_ =
            useAlternateCurrentValue
                ? cache->alternateCurrentValueDataProviderForDisplayTypeHealthStoreUpdateControllerDateCache(
                      item->displayType_, healthStore, item->profile_->updateController(), item->profile_->dateCache())
                : cache->currentValueDataProviderForDisplayTypeHealthStoreUpdateControllerDateCache(
                      item->displayType_, healthStore, item->profile_->updateController(), item->profile_->dateCache());
        item->currentValueDataProvider_->addObserver(item);
    }
    return item;
}

std::shared_ptr<QVDashboardChartItem> QVDashboardChartItem::init() {
    KQ_RAISE(KQInvalidArgumentException, "Use designated initializer %@",
             "initWithDisplayTypeUseAlternateCurrentValueDisplayCategoryProfileHealthStore");
}

// The providers hold their observers weakly: once this item is gone they skip it.
QVDashboardChartItem::~QVDashboardChartItem() = default;

UXAttributedStringRef QVDashboardChartItem::mostRecentValueWithValueFontUnitFont(const UXFontRef& valueFont,
                                                                                const UXFontRef& unitFont) const {
    const auto& provider = currentValueDataProvider_;
    // Blank stands for an item without a current-value provider and for one still loading. Without
    // the hasLoadedData test, a slow load would show the no-data text before the answer is known.
    if (!provider || !provider->hasLoadedData()) return UXAttributedString::initWithString("");
    // A type with no samples at all reads as no data rather than a blank.
    const XJDataProviderValueRef value = provider->currentValue()
                                             ? XJDataProviderCurrentValueForProviderValue(*provider->currentValue())
                                             : XJDataProviderNoDataCurrentValue::init();
    return QVDashboardFormattedValue(*value, displayType_, *unitController_, valueFont, unitFont, *profile_);
}

std::optional<std::string> QVDashboardChartItem::primaryValueContextualText() const {
    // Unlike the value above, a missing sample gives no text at all here, not a no-data text.
    if (!currentValueDataProvider_ || !currentValueDataProvider_->currentValue()) return std::nullopt;
    const auto value = XJDataProviderCurrentValueForProviderValue(*currentValueDataProvider_->currentValue());
    return QVDashboardContextualText(value.get(), *profile_);
}

std::optional<KQDate> QVDashboardChartItem::lastUpdated() const {
    if (!currentValueDataProvider_ || !currentValueDataProvider_->currentValue()) return std::nullopt;
    return currentValueDataProvider_->currentValue()->date;
}

void QVDashboardChartItem::dataProviderDidUpdateValues(XJValueDataProvider& provider) {
    // Matched by address, not by type or content. A provider pointer that is null never equals the
    // address of a real provider, so an unset one needs no test.
    if (&provider == currentValueDataProvider_.get()) {
        // The locked pointer keeps the delegate alive for the length of the call, even if the call
        // drops its last other owner.
        if (auto delegate = primary_.lock()) delegate->primaryValueSourceDidUpdate(*this);
    } else if (&provider == secondaryValueDataProvider_.get()) {
        if (auto delegate = secondary_.lock()) delegate->secondaryValueSourceDidUpdate(*this);
    }
}

void QVDashboardChartItem::invalidateChart() {
    // Touches the value providers alone; the activity summary provider is left as it is.
    if (currentValueDataProvider_) currentValueDataProvider_->invalidateValue();
    if (secondaryValueDataProvider_) secondaryValueDataProvider_->invalidateValue();
}

// The scope is ignored, so the answer is the same for each one. Without charting rules the line
// stays visible.
bool QVDashboardChartItem::shouldHideAverageLineForTimeScope(XJTimeScope) const {
    return displayType_ && displayType_->chartingRules() && displayType_->chartingRules()->shouldHideAverageLine();
}

bool QVDashboardChartItem::shouldHideMinMaxOnBackgroundForTimeScope(XJTimeScope timeScope) const {
    if (!displayType_ || !displayType_->chartingRules()) return false;
    const int64_t style = displayType_->chartingRules()->chartStyleForTimeScope(timeScope);
    // The scope can change the answer for one type, as the style is looked up per scope. The
    // styles are not a plain range: 7 and 9 hide the marks, 8 keeps them, so a test such as "5 or
    // more" would be wrong.
    return style == 5 || style == 6 || style == 7 || style == 9;
}

bool QVDashboardChartItem::activitySummaryDataSourceIsLoadingForRenderer(const KQObject*) const {
    // Without an activity provider the answer is false, so a renderer is not left waiting for data
    // that won't come.
    return activitySummaryProvider_ && activitySummaryProvider_->activitySummariesAreLoading();
}

// The item's own formatting reads the unitController_ member directly and does not pass through
// here.
std::shared_ptr<XJUnitPreferenceController> QVDashboardChartItem::unitController() const {
    KQHandleInternalInconsistency("unitController method on QVDashboardChartItem is deprecated");
    return nullptr;
}

std::string QVDashboardChartItem::description() const {
    return KQFormat("QVDashboardChartItem{%@ %@}", displayType_ ? displayType_->description() : std::string("(null)"),
                    displayCategory_ ? displayCategory_->displayName() : std::string("(null)"));
}
