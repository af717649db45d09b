/*
 * Splits what a cell reads into three abstract interfaces, so one object can play every role at
 * once or implement just the part it has. A delegate is set on a value source, is called with the
 * source that changed, and then reads the new value back through the getters. The callback carries
 * no value, so a source has to hold its new state before it sends the call.
 */
#pragma once

// What a dashboard cell reads: its primary value (with the display type and
// category it stands for), an optional secondary value over a time scope, and
// the chart switches. Sources tell their delegates, held weakly, when a value
// changed. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQDate.h"
#include "platform/kits/healthinterface/XJActivitySummaryDataProvider.h"
#include "platform/kits/healthinterface/XJDisplayType.h"
#include "platform/stores/health/XJHealthApp.h"
#include "platform/ui/UXAttributedString.h"

// Declared ahead because delegates and sources name each other.
class QVDashboardCellPrimaryValueSource;
class QVDashboardCellSecondaryValueSource;

class QVDashboardCellPrimaryValueSourceDelegate {
public:
    virtual ~QVDashboardCellPrimaryValueSourceDelegate() = default;
    // The source comes by reference, so a delegate that serves several can tell them apart by
    // address.
    virtual void primaryValueSourceDidUpdate(QVDashboardCellPrimaryValueSource& source) = 0;
};

class QVDashboardCellSecondaryValueSourceDelegate {
public:
    virtual ~QVDashboardCellSecondaryValueSourceDelegate() = default;
    virtual void secondaryValueSourceDidUpdate(QVDashboardCellSecondaryValueSource& source) = 0;
};

class QVDashboardCellPrimaryValueSource {
public:
    virtual ~QVDashboardCellPrimaryValueSource() = default;
    virtual UXAttributedStringRef mostRecentValueWithValueFontUnitFont(const UXFontRef& valueFont, const UXFontRef& unitFont) const = 0;
    // Gives an owning pointer, or null once the delegate is gone; keep the result in a local while
    // calling through it.
    virtual std::shared_ptr<QVDashboardCellPrimaryValueSourceDelegate> primaryValueSourceDelegate() const = 0;
    virtual void setPrimaryValueSourceDelegate(const std::shared_ptr<QVDashboardCellPrimaryValueSourceDelegate>& delegate) = 0;
    virtual XJDisplayTypeRef displayType() const = 0;
    virtual XJDisplayCategoryRef displayCategory() const = 0;
    virtual std::optional<std::string> primaryValueContextualText() const = 0;
    virtual std::optional<KQDate> lastUpdated() const = 0;
};

class QVDashboardCellSecondaryValueSource {
public:
    virtual ~QVDashboardCellSecondaryValueSource() = default;
    virtual std::shared_ptr<QVDashboardCellSecondaryValueSourceDelegate> secondaryValueSourceDelegate() const = 0;
    virtual void setSecondaryValueSourceDelegate(const std::shared_ptr<QVDashboardCellSecondaryValueSourceDelegate>& delegate) = 0;
    virtual UXAttributedStringRef secondaryValue() const = 0;
    virtual XJTimeScope timeScope() const = 0;
    virtual std::optional<KQDate> startDate() const = 0;
    virtual std::optional<KQDate> endDate() const = 0;
};

class QVDashboardCellChartSource {
public:
    virtual ~QVDashboardCellChartSource() = default;
    virtual bool shouldHideAverageLineForTimeScope(XJTimeScope timeScope) const = 0;
    virtual bool shouldHideMinMaxOnBackgroundForTimeScope(XJTimeScope timeScope) const = 0;
    virtual void invalidateChart() = 0;
    // Returned by reference, so an implementer must hand out a member: a temporary would leave the
    // caller with a dangling reference. The pointer itself may be null.
    virtual const std::shared_ptr<XJActivitySummaryDataProvider>& activitySummaryProvider() const = 0;
    virtual bool localeDidChange() const = 0;
    virtual void setLocaleDidChange(bool changed) = 0;
};
