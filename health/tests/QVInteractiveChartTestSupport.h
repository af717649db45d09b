/*
 * Turns a row of plain values into the dictionary that a registry type is read from, and makes
 * charts from such types on one store and profile. A test gets both from SetUp, makes its types,
 * sets their data range where it matters, and then builds the chart, which is laid out before it
 * is returned. The static helpers read the graph view and the zoom from a finished chart. A
 * derived fixture with its own SetUp has to call this one first, or store and profile stay null.
 */
#pragma once

// Charts over display types whose names, units, chart styles and data ranges
// a test sets, on a profile that lives for the process.

#include <memory>
#include <string>
#include <vector>

#include "health/InteractiveCharts/QVInteractiveChartViewController.h"
#include <gtest/gtest.h>

#include "health/tests/QVDataListTestSupport.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/kits/healthinterface/charts/XJChartStyles.h"
#include "platform/stores/health/XJHealthStore.h"

// A display type of a test: a registry row, and the data range the chart reads.
class QVTestChartType : public XJDisplayType {
public:
    // The defaults describe a complete quantity type, so a test names only the fields it cares
    // about. The units must not be empty, because the first one also serves as the imperial unit.
    struct Row {
        int64_t identifier = 900;
        std::string name = "Lean Body Mass";
        int64_t category = 6;
        std::string objectType = "XJQuantityTypeIdentifierLeanBodyMass";
        std::string kind = "quantity";
        std::vector<std::string> units = {"kg"};
        std::vector<int64_t> styles = {};
    };
    static std::shared_ptr<QVTestChartType> make(const Row& row) {
        // Uses new because make_shared could not reach the protected constructor.
        auto type = std::shared_ptr<QVTestChartType>(new QVTestChartType(row.identifier));
        KQArray units;
        for (const auto& unit : row.units) units.add(KQValue(unit));
        KQDictionary dictionary{{"id", KQValue(row.identifier)}, {"name", KQValue(row.name)},
                                {"category", KQValue(row.category)}, {"type", KQValue(row.objectType)},
                                {"kind", KQValue(row.kind)}, {"units", KQValue(units)}, {"imperial", KQValue(row.units.front())}};
        // Without styles the key is left out altogether. The styles go by scope with the year
        // first: {0, 3, 3, 3, 3} takes away the year's series.
        if (!row.styles.empty())
            dictionary.set("chartRules", KQValue(XJDisplayTypeChartingRules::rulesWithStylesDecimalPrecision(row.styles, 0)));
        std::string reason;
        // A refused row fails the test with the reason but does not stop it; the type is returned
        // all the same.
        if (!type->_initFromDictionary(dictionary, &reason)) ADD_FAILURE() << reason;
        return type;
    }
    // Null until a test sets it. It is read at each call, so a change made after the chart was
    // built counts from the next query on.
    XJValueRangeRef range;
    XJValueRangeRef defaultDataRange() const override { return range; }

protected:
    explicit QVTestChartType(int64_t identifier) : XJDisplayType(identifier) {}
};

inline XJValueRangeRef QVTestDateRange(double startSeconds, double endSeconds) {
    return XJValueRange::valueRangeWithMinValueMaxValue(KQValue(KQDate(startSeconds)), KQValue(KQDate(endSeconds)));
}

class QVInteractiveChartTest : public KQTestEnvironment {
protected:
    static constexpr double kDay = 86400;
    // 2026-01-01, the tests' now.
    static constexpr double kNow = KQTestEnvironment::kStartWallTime;

    std::shared_ptr<XJHealthStore> store;
    std::shared_ptr<QVProfile> profile;

    void SetUp() override {
        KQTestEnvironment::SetUp();
        installLibraryBundles();
        store = XJHealthStore::init();
        profile = QVTestKeepProfile(QVProfile::_initWithHealthStore(store));
        // Date ranges become known only once queued work has run, so tests start with them
        // settled.
        runUntilIdle();
    }

    std::shared_ptr<QVTestChartType> type(QVTestChartType::Row row = {}) { return QVTestChartType::make(row); }

    // Loaded and laid out at the size.
    QVInteractiveChartViewControllerRef chart(QVInteractiveChartViewController::Stacks stacks, QVInteractiveChartOptions options = 0,
                                              KQValue initial = {}, GRSize size = {375, 600}) {
        auto made = QVInteractiveChartViewController::initWithStackedDisplayTypesProfileInitialXValueOptions(std::move(stacks), profile,
                                                                                                            std::move(initial), options);
        layOut(*made, size);
        return made;
    }
    static void layOut(UXViewController& controller, GRSize size) {
        controller.view()->setFrame({0, 0, size.width, size.height});
        // Asked for explicitly, so that a second call with an unchanged size still lays out.
        controller.view()->setNeedsLayout();
        controller.view()->layoutIfNeeded();
    }
    static XJGraphViewRef graphOf(const QVInteractiveChartViewController& chart) {
        return chart.primaryGraphViewController() ? chart.primaryGraphViewController()->graphView() : nullptr;
    }
    static XJTimeScope zoomOf(const QVInteractiveChartViewController& chart) {
        auto date = kq::as<XJDateGraphViewController>(chart.primaryGraphViewController());
        // A graph without a date axis gives -1, which matches none of the scopes.
        return date ? date->dateZoom() : -1;
    }
};
