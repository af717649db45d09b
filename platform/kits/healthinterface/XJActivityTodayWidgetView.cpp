/*
 * Shows one activity summary as three rings with three text figures beside them. Rings, figures
 * and colours all use the same order, move, exercise, stand, at indexes 0 to 2, and that order has
 * to stay the same throughout. A new summary updates the ring percentages and the figures
 * together, while layout depends on the bounds and the label fonts alone.
 */
#include "platform/kits/healthinterface/XJActivityTodayWidgetView.h"

#include "platform/kits/healthinterface/XJHealthInterfaceFormatters.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"

#include <cmath>

KQ_REGISTER_CLASS(XJActivityTodayWidgetView)

namespace {
// Move, exercise and stand, the rings from the outside in.
std::vector<UXColorRef> ringColors() {
    // Matched by index to the rings and to the titles, so reordering these colours would recolour
    // both.
    return {UXColor::colorWithRedGreenBlueAlpha(0.98, 0.07, 0.31, 1), UXColor::colorWithRedGreenBlueAlpha(0.65, 1.0, 0.0, 1),
            UXColor::colorWithRedGreenBlueAlpha(0.0, 0.96, 0.92, 1)};
}
}  // namespace

std::shared_ptr<XJActivityTodayWidgetView> XJActivityTodayWidgetView::initWithFrameActiveEnergyUnitBasalEnergyUnit(GRRect frame,
                                                                                                                  XJUnitRef active,
                                                                                                                  XJUnitRef basal) {
    // The constructor is protected, so the view is made with new here rather than with
    // make_shared, and its frame is set up before any subview is added.
    auto view = std::shared_ptr<XJActivityTodayWidgetView>(new XJActivityTodayWidgetView());
    view->_initWithFrame(frame);
    view->active_ = std::move(active);
    view->basal_ = std::move(basal);
    view->rings_ = XJRingsView::ringsViewConfiguredForThreeRingsOnCompanion();
    const auto& group = view->rings_->ringGroups().front();
    const auto colors = ringColors();
    // Top and bottom get the same colour, which makes each ring plain rather than shaded.
    for (int64_t ring = 0; ring < 3; ++ring) group->setTopColorBottomColorOfRingAtIndex(colors[size_t(ring)], colors[size_t(ring)], ring);
    view->addSubview(view->rings_);
    for (const char* key : {"MOVE_CHART_TITLE", "EXERCISE_CHART_TITLE", "STAND_CHART_TITLE"}) {
        auto title = UXLabel::initWithFrame({});
        title->setText(XJHealthInterfaceLocalizedString(key));
        title->setFont(UXFont::systemFontOfSizeWeight(13, UXFontWeight::Semibold));
        // The number of figures built so far serves as the index: it is 0 for the move title and
        // grows by one at the push_back that ends each pass.
        title->setTextColor(colors[view->figures_.size()]);
        auto value = UXLabel::initWithFrame({});
        value->setFont(UXFont::systemFontOfSize(17));
        value->setTextColor(UXColor::whiteColor());
        view->addSubview(title);
        view->addSubview(value);
        view->figures_.push_back({title, value});
    }
    // Fills the values at once, so the labels read "--" until a summary is set.
    view->_updateFigures();
    return view;
}

void XJActivityTodayWidgetView::layoutSubviews() {
    UXView::layoutSubviews();
    const GRRect b = bounds();
    constexpr double kInset = 12, kGap = 16;
    // The rings take the height less both insets, but at most half the width. In a view 320 wide
    // and 150 high, side is min(126, 160) = 126. The lower bound of 0 keeps a very small view from
    // giving a negative size.
    const double side = std::max(0.0, std::min(b.height() - 2 * kInset, b.width() / 2));
    rings_->setFrame({kInset, (b.height() - side) / 2, side, side});
    const auto& group = rings_->ringGroups().front();
    group->setGroupDiameter(side);
    // The thickness grows with the rings and is cut to whole points: 126 * 0.13 = 16.38 gives 16.
    group->setThickness(std::floor(side * 0.13));
    group->setInterspacing(2);
    rings_->setNeedsDisplay();
    // The three figures share the rings' height, each a name over its value.
    const double x = kInset + side + kGap, width = std::max(0.0, b.width() - x - kInset), row = side / 3;
    // With side 126 in a height of 150 each row is 42 high, so the titles start at 12, 54 and 96,
    // level with the square of the rings.
    for (size_t i = 0; i < figures_.size(); ++i) {
        const double top = (b.height() - side) / 2 + row * double(i);
        const double titleHeight = std::ceil(figures_[i].first->font()->lineHeight());
        figures_[i].first->setFrame({x, top, width, titleHeight});
        figures_[i].second->setFrame({x, top + titleHeight, width, std::ceil(figures_[i].second->font()->lineHeight())});
    }
}

void XJActivityTodayWidgetView::_updateFigures() {
    if (figures_.size() < 3) return;
    // Without a summary this is an empty temporary, which the const reference keeps alive to the
    // end of the method; its unset quantities then give "--".
    const auto& values = summary_ ? summary_->values() : XJActivitySummary::Values{};
    // Each figure in the unit it is read in, named by its symbol (stand hours are a count of hours).
    auto text = [](const XJQuantityRef& value, const XJQuantityRef& goal, const XJUnitRef& unit, const std::string& symbol) -> std::string {
        // A missing value hides the goal as well, while a missing goal only drops the part after
        // the slash: "320 kcal" instead of "320/500 kcal".
        if (!value || !unit) return "--";
        const std::string shown = XJFormattedNumber(value->doubleValueForUnit(*unit), 0);
        std::string out = shown;
        if (goal) out.append("/").append(XJFormattedNumber(goal->doubleValueForUnit(*unit), 0));
        return out.append(" ").append(symbol);
    };
    // The kilocalorie fallback also makes sure that energy is not null when its unitString is read
    // just below.
    const XJUnitRef energy = active_ ? active_ : XJUnit::unitFromString("kcal");
    figures_[0].second->setText(text(values.activeEnergyBurned, values.activeEnergyBurnedGoal, energy, energy->unitString()));
    figures_[1].second->setText(text(values.orvaneExerciseTime, values.orvaneExerciseTimeGoal, XJUnit::unitFromString("min"), "min"));
    figures_[2].second->setText(text(values.orvaneStandHours, values.orvaneStandHoursGoal, XJUnit::countUnit(), "hr"));
}

// Replaces the summary and brings rings and figures in line with it. A null summary is allowed and
// clears both.
void XJActivityTodayWidgetView::setActivitySummaryAnimated(XJActivitySummaryRef summary, bool animated) {
    summary_ = std::move(summary);
    animated_ = animated;
    ++updates_;
    const auto& group = rings_->ringGroups().front();
    // With no summary the rings get the special no-ring value rather than a percentage of 0, so
    // having no data is kept apart from having no progress.
    group->setPercentageOfRingAtIndexAnimated(summary_ ? summary_->_activeEnergyCompletionPercentage() : XJRingPercentageValueNoRing, 0, animated);
    group->setPercentageOfRingAtIndexAnimated(summary_ ? summary_->_exerciseTimeCompletionPercentage() : XJRingPercentageValueNoRing, 1, animated);
    group->setPercentageOfRingAtIndexAnimated(summary_ ? summary_->_standHoursCompletionPercentage() : XJRingPercentageValueNoRing, 2, animated);
    _updateFigures();
    rings_->setNeedsDisplay();
    setNeedsDisplay();
}

void XJActivityTodayWidgetView::setIsWheelchairUser(bool wheelchair) {
    wheelchair_ = wheelchair;
    ++updates_;
    setNeedsDisplay();
}

UXColorRef XJActivityCardGradientTopColor() { return UXColor::colorWithRedGreenBlueAlpha(0.16, 0.16, 0.17, 1); }
UXColorRef XJActivityCardGradientBottomColor() { return UXColor::colorWithRedGreenBlueAlpha(0.08, 0.08, 0.09, 1); }
UXColorRef XJActivityCardGrayColor() { return UXColor::colorWithWhiteAlpha(0.56, 1); }

std::string XJDateStringWithTemplateNumber(const KQDate& date, int64_t dateTemplate) {
    // Only template 7 has its own pattern; every other number falls back to year, short month and
    // day.
    return XJDateStringWithTemplate(date, dateTemplate == 7 ? "EEEEMMMMd" : "yMMMd");
}
