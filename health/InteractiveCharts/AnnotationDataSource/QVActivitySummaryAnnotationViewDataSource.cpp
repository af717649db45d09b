/*
 * Builds the column views and the accessibility texts that describe one activity summary. The time
 * scope decides both how many columns there are and how each value is written, so it has to be set
 * before columns are asked for. A column request is mapped to a ring number, and the same title
 * and value helpers then serve the views and the spoken texts. Views are built anew on each
 * request from the stored summary, and the profile is held weakly, so the text helpers cope with
 * its absence.
 */
#include "health/InteractiveCharts/AnnotationDataSource/QVActivitySummaryAnnotationViewDataSource.h"

#include <cmath>

#include "health/InteractiveCharts/QVActivityChartSeries.h"
#include "health/ViewControllers/Today/QVSingleRingView.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/intl/KQLocalizedSearch.h"
#include "platform/kits/healthinterface/XJActivityAnnotationTexts.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/kits/healthinterface/XJUIMetricColors.h"
#include "platform/kits/healthinterface/charts/XJChartingRuleSwitches.h"
#include "platform/kits/healthinterface/charts/XJSelectedRangeData.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXPageViewController.h"

KQ_REGISTER_CLASS(QVActivitySummaryAnnotationViewDataSource)

std::shared_ptr<QVActivitySummaryAnnotationViewDataSource> QVActivitySummaryAnnotationViewDataSource::init() {
    return std::shared_ptr<QVActivitySummaryAnnotationViewDataSource>(new QVActivitySummaryAnnotationViewDataSource());
}

std::shared_ptr<QVActivitySummaryAnnotationViewDataSource> QVActivitySummaryAnnotationViewDataSource::initWithProfileActivitySummary(
    const std::shared_ptr<QVProfile>& profile, XJActivitySummaryRef summary) {
    auto source = init();
    source->profile_ = profile;
    source->summary_ = std::move(summary);
    return source;
}

// The argument is ignored, which lets the other methods pass null to ask for the count.
int64_t QVActivitySummaryAnnotationViewDataSource::numberOfColumnsForAnnotationView(const void*) const {
    return timeScope_ == XJTimeScopeYear || timeScope_ == XJTimeScopeDay ? 4 : 5;
}

// Column 0 is the date at every scale; the rest shift by one when the ring picture is present.
// With 5 columns, index 3 gives ring 3 - 2 = 1, exercise; with 4 columns, index 2 gives ring 2 - 1
// = 1 as well.
std::shared_ptr<UXView> QVActivitySummaryAnnotationViewDataSource::columnViewForColumnAtIndex(int64_t index) {
    const bool withRings = numberOfColumnsForAnnotationView(nullptr) == 5;
    if (index < 0 || index >= numberOfColumnsForAnnotationView(nullptr)) return nullptr;
    if (index == 0) return _dateColumn();
    if (withRings && index == 1) return _ringColumn();
    return _columnForRing(index - (withRings ? 2 : 1));
}

// Only the stand title depends on the profile, because wheelchair users get another key. Once the
// profile is gone the plain stand title is used.
std::string QVActivitySummaryAnnotationViewDataSource::_titleForRing(int64_t ring) const {
    auto profile = profile_.lock();
    if (ring == 0) return XJHealthInterfaceLocalizedString("MOVE_CHART_TITLE");
    if (ring == 1) return XJHealthInterfaceLocalizedString("EXERCISE_CHART_TITLE");
    return XJHealthInterfaceLocalizedString(profile ? QVActivityStandTitleKey(*profile) : "STAND_CHART_TITLE");
}

std::string QVActivitySummaryAnnotationViewDataSource::_percentStringWithQuantityGoalQuantity(const XJQuantityRef& value,
                                                                                             const XJQuantityRef& goal) {
    // Starts as NaN so that a missing value, a missing goal or units that do not match fall
    // through to the NO_DATA text.
    double ratio = std::nan("");
    // The goal is read in the value's unit, so the units cancel: 250 against a goal of 500 gives
    // 0.5. A goal of 0 gives an infinity or NaN and a value of 0 gives 0; none of these is a
    // normal number, so they show NO_DATA too.
    if (value && goal && goal->isCompatibleWithUnit(*value->unit()))
        ratio = value->doubleValueForUnit(*value->unit()) / goal->doubleValueForUnit(*value->unit());
    return std::isnormal(ratio) ? XJPercentString(ratio) : XJHealthInterfaceLocalizedString("NO_DATA");
}

// The unit is uppercased by locale rules and set in 10 point bold beside the 19 point value.
// Joining by locale leaves the order and spacing of the two parts to the helper.
UXAttributedStringRef QVActivitySummaryAnnotationViewDataSource::_valueUnitAttributedStringWithValueStringUnitString(const std::string& value,
                                                                                                                   const std::string& unit) {
    auto valuePart = UXAttributedString::initWithString(value, UXTextAttributes::withFont(XJRoundedSystemFontOfSizeWeight(19, UXFontWeight::Regular)));
    auto unitPart = UXAttributedString::initWithString(KQLocalizedUppercaseString(unit),
                                                       UXTextAttributes::withFont(XJRoundedSystemFontOfSizeWeight(10, UXFontWeight::Bold)));
    return XJUIJoinAttributedStringsForLocale({valuePart, unitPart});
}

// Chooses among three forms: a percentage of the goal at the year scale, value and goal with a
// separately styled unit at the day scale, and one plain string at the others.
UXAttributedStringRef QVActivitySummaryAnnotationViewDataSource::_columnValueStringForRing(int64_t ring) const {
    // A summary made on the spot replaces a missing one, so the quantities below can be read by
    // reference without a null check.
    const XJActivitySummaryRef summary = summary_ ? summary_ : XJActivitySummary::init();
    const XJQuantityRef value = QVActivityQuantityForActivityValueSummary(ring, *summary);
    // Goals sit three places after their values in the activity numbering: ring 1 reads its value
    // at 1 and its goal at 4.
    const XJQuantityRef goal = QVActivityQuantityForActivityValueSummary(ring + 3, *summary);
    auto plain = [](const std::string& text) { return UXAttributedString::initWithString(text); };
    if (timeScope_ == XJTimeScopeYear) return plain(_percentStringWithQuantityGoalQuantity(value, goal));
    auto profile = profile_.lock();
    XJUnitRef unit;
    XJDisplayTypeRef moveType;
    // Only move takes its unit from the profile's unit controller. For exercise and stand, or
    // without a profile, the unit stays null and is passed on as such.
    if (ring == 0 && profile) {
        moveType = profile->displayTypeController()->displayTypeWithIdentifier(8);
        if (moveType) unit = profile->unitController()->unitForDisplayType(*moveType);
    }
    if (timeScope_ != XJTimeScopeDay) return plain(XJLocalizedDisplayStringForQuantityGoal(value, goal, unit, false, true));
    std::string unitText;
    // The move unit's name needs the display type, the unit and the profile together; if one is
    // missing, the text stays empty and the value stands alone.
    if (ring == 0) {
        if (moveType && unit && profile) unitText = profile->unitController()->localizedDisplayNameForUnit(*unit, *moveType);
    } else {
        unitText = XJHealthInterfaceLocalizedString(ring == 1 ? "MINUTES_MEDIUM" : "HOURS_MEDIUM");
    }
    return _valueUnitAttributedStringWithValueStringUnitString(XJLocalizedDisplayStringForQuantityGoal(value, goal, unit, true, true), unitText);
}

// Uses the column helpers, so the spoken values follow the time scope just as the visible ones do.
// Taking string() drops the fonts and keeps the text.
std::vector<std::string> QVActivitySummaryAnnotationViewDataSource::descriptionsForActivitySummary() const {
    std::vector<std::string> texts;
    for (int64_t ring = 0; ring < 3; ++ring) {
        texts.push_back(_titleForRing(ring));
        texts.push_back(_columnValueStringForRing(ring)->string());
    }
    return texts;
}

std::shared_ptr<UXView> QVActivitySummaryAnnotationViewDataSource::_dateColumn() const {
    auto calendar = KQGregorianCalendar::gregorianCalendar();
    // Without a summary, default components go to the date formatters, and the column still has
    // its two labels.
    const XJDateComponents components = summary_ ? summary_->dateComponents() : XJDateComponents{};
    auto label = [&](const std::string& text) {
        auto made = UXLabel::initWithFrame({});
        made->setFont(UXFont::systemFontOfSize(12));
        made->setTextColor(UXColor::systemMidGrayColor());
        made->setText(text);
        made->sizeToFit();
        return made;
    };
    auto stack = UXStackView::initWithArrangedSubviews({label(XJUpperAnnotationDateText(components, *calendar, timeScope_)),
                                                        label(XJLowerAnnotationDateText(components, *calendar, timeScope_))});
    stack->setAxis(UXLayoutConstraintAxis::Vertical);
    return stack;
}

std::shared_ptr<UXView> QVActivitySummaryAnnotationViewDataSource::_ringColumn() const {
    // Three single rings, one inside the other, stand in for the ring picture.
    auto column = UXView::initWithFrame({0, 0, 25, 25});
    // Each ring is inset 4 points further on every side than the one before: type 1 is 25 points
    // wide at offset 0, type 2 is 17 at 4, type 3 is 9 at 8. Changing the column's size means
    // changing the 25 here as well.
    for (uint64_t type = 1; type <= 3; ++type) {
        auto ring = QVSingleRingView::initWithType(type);
        const double inset = 4.0 * double(type - 1);
        ring->setFrame({inset, inset, 25 - 2 * inset, 25 - 2 * inset});
        ring->setActivitySummary(summary_);
        column->addSubview(ring);
    }
    return column;
}

std::shared_ptr<UXView> QVActivitySummaryAnnotationViewDataSource::_columnForRing(int64_t ring) const {
    // Any ring other than 0 or 1 takes the stand colours, matching the fall-through in
    // _titleForRing. The range check in columnViewForColumnAtIndex keeps the number within 0 to 2.
    const XJUIMetricColorsRef colors = ring == 0   ? XJUIMetricColors::energyColors()
                                       : ring == 1 ? XJUIMetricColors::briskColors()
                                                   : XJUIMetricColors::sedentaryColors();
    auto title = UXLabel::initWithFrame({});
    title->setText(_titleForRing(ring));
    title->setTextColor(UXColor::whiteColor());
    title->setFont(XJRoundedSystemFontOfSizeWeight(10, UXFontWeight::Regular));
    title->setTextAlignment(UXTextAlignment::Natural);
    title->sizeToFit();
    auto body = UXLabel::initWithFrame({});
    body->setAttributedText(_columnValueStringForRing(ring));
    body->setTextColor(colors->nonGradientTextColor());
    body->setFont(XJRoundedSystemFontOfSizeWeight(19, UXFontWeight::Regular));
    body->setTextAlignment(UXTextAlignment::Natural);
    body->sizeToFit();
    auto stack = UXStackView::initWithArrangedSubviews({title, body});
    stack->setAxis(UXLayoutConstraintAxis::Vertical);
    stack->setBaselineRelativeArrangement(true);
    stack->setSpacing(17);
    return stack;
}
