// The activity card: its date line rules, an absent summary, the
// wheelchair change told once, the energy units and the margin modes.

#include <gtest/gtest.h>

#include "health/QVProfile.h"
#include "health/ViewControllers/Today/QVActivityTodayWidgetTableViewCell.h"
#include "platform/core/KQException.h"
#include "platform/kits/healthinterface/XJHealthInterfaceFormatters.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// The vector is made with new and never freed, so each profile lives until the process ends, even
// after the fixture has let go of it. Each call adds a fresh profile, so tests do not share one.
std::shared_ptr<QVProfile> keptProfile() {
    static auto* forLife = new std::vector<std::shared_ptr<QVProfile>>();
    forLife->push_back(QVProfile::_initWithHealthStore(XJHealthStore::init()));
    return forLife->back();
}

class QVActivityTodayWidgetTableViewCellTest : public KQTestEnvironment {
protected:
    // The base sets up first, and the profile comes before the cell that is built on it. The
    // margin test computes its frames from this width of 375.
    void SetUp() override {
        KQTestEnvironment::SetUp();
        profile = keptProfile();
        cell = QVActivityTodayWidgetTableViewCell::initWithStyleReuseIdentifierProfile(UXTableViewCellStyle::Default, "a", profile);
        cell->setFrame({{0, 0}, {375, QVActivityTodayWidgetTableViewCell::preferredCellHeight()}});
    }
    XJActivitySummaryRef summaryOn(const KQDate& day, std::optional<KQDate> created) {
        XJActivitySummary::Values values;
        values.dateComponents = XJDateOfBirthComponentsFromDate(day);
        values.creationDate = created;
        return XJActivitySummary::activitySummaryWithValues(values);
    }
    std::shared_ptr<QVProfile> profile;
    std::shared_ptr<QVActivityTodayWidgetTableViewCell> cell;
};

TEST_F(QVActivityTodayWidgetTableViewCellTest, TodayWithACreationDateShowsWhenItWasUpdatedOtherwiseTheDay) {
    const auto& cache = *profile->dateCache();
    // An hour either side of the cached midnight puts the two dates in different days, whatever
    // time the test runs.
    const KQDate today = cache.startOfTodayMidnight().dateByAddingTimeInterval(3600);
    const KQDate yesterday = cache.startOfTodayMidnight().dateByAddingTimeInterval(-3600);
    // Only a summary that is both today's and has a creation date shows the update text. Today
    // without one, and yesterday with one, fall back to the day.
    const struct {
        KQDate day;
        std::optional<KQDate> created;
        std::string text;
    } cases[] = {
        {today, today, XJLastUpdatedTextWithOptions(today, 0, cache)},
        {today, std::nullopt, XJDateStringWithTemplateNumber(XJDateFromDateComponents(XJDateOfBirthComponentsFromDate(today)), 7)},
        {yesterday, yesterday,
         XJDateStringWithTemplateNumber(XJDateFromDateComponents(XJDateOfBirthComponentsFromDate(yesterday)), 7)},
    };
    for (const auto& c : cases) {
        cell->setActivitySummaryAnimated(summaryOn(c.day, c.created), true);
        EXPECT_EQ(cell->dateLabel()->text(), c.text);
        // The widget shares the cell's current summary, in which the cell has filled in
        // wheelchairUse; summaryOn() leaves it unset. The value is 1 here and 2 for a wheelchair
        // user.
        EXPECT_EQ(cell->activityTodayWidgetView()->activitySummary(), cell->currentActivitySummary());
        EXPECT_TRUE(cell->activityTodayWidgetView()->lastUpdateAnimated());
        EXPECT_EQ(cell->currentActivitySummary()->values().wheelchairUse, 1);
    }
    const auto& widget = *cell->activityTodayWidgetView();
    // Both figures are energies, in the units the user chose for active and for resting energy.
    const auto kcal = XJUnit::kilocalorieUnit();
    ASSERT_TRUE(widget.activeEnergyUnit() && widget.basalEnergyUnit());
    EXPECT_TRUE(widget.activeEnergyUnit()->isCompatibleWithUnit(*kcal)) << widget.activeEnergyUnit()->unitString();
    EXPECT_TRUE(widget.basalEnergyUnit()->isCompatibleWithUnit(*kcal)) << widget.basalEnergyUnit()->unitString();
    // The width is passed through and the offered height of 10 is ignored. The 34 is the strip
    // above the widget, the same 34 at which the margin test finds the widget's top.
    EXPECT_EQ(cell->sizeThatFits({320, 10}), (GRSize{320, XJActivityTodayWidgetView::preferredHeight() + 34}));
}

TEST_F(QVActivityTodayWidgetTableViewCellTest, WithoutASummaryTheDateIsEmptyAndDateChangesLeaveTheWidgetAlone) {
    cell->setActivitySummaryAnimated(nullptr, false);
    EXPECT_EQ(cell->dateLabel()->text().value_or(""), "");
    cell->dateCacheDidUpdateOnNotification(*profile->dateCache(), "day");
    // Neither the null summary nor the date change that follows it reaches the widget.
    EXPECT_EQ(cell->activityTodayWidgetView()->updateCount(), 0);

    cell->setActivitySummaryAnimated(summaryOn(KQDate::now(), std::nullopt), false);
    cell->dateCacheDidUpdateOnNotification(*profile->dateCache(), "day");
    // One update comes from the new summary and one from the date change, which sends the summary
    // again. That second one is animated although the summary was set without animation.
    EXPECT_EQ(cell->activityTodayWidgetView()->updateCount(), 2);
    EXPECT_TRUE(cell->activityTodayWidgetView()->lastUpdateAnimated());
}

TEST_F(QVActivityTodayWidgetTableViewCellTest, AWheelchairChangeUpdatesTheWidgetOnceAndTheSameValueNothing) {
    const auto& widget = *cell->activityTodayWidgetView();
    cell->wheelchairUseCharacteristicCacheWheelchairUsageDidChange(*profile->wheelchairUseCharacteristicCache(), true);
    // The repeat carries the value the cell already has, so the count stays at 1. The first call
    // counts although no summary has been set yet.
    cell->wheelchairUseCharacteristicCacheWheelchairUsageDidChange(*profile->wheelchairUseCharacteristicCache(), true);
    EXPECT_EQ(widget.updateCount(), 1);
    EXPECT_TRUE(widget.isWheelchairUser());
    EXPECT_TRUE(cell->isWheelchairUser());
    cell->setActivitySummaryAnimated(summaryOn(KQDate::now(), std::nullopt), false);
    EXPECT_EQ(cell->currentActivitySummary()->values().wheelchairUse, 2);
}

TEST_F(QVActivityTodayWidgetTableViewCellTest, MarginModesOneAndTwoGapAboveTheCardAndZeroBelow) {
    const double height = QVActivityTodayWidgetTableViewCell::preferredCellHeight();
    // The card is 4 shorter than the cell in each mode; the mode only chooses where the 4 goes.
    // Mode 0 puts the top at 0 and leaves the gap below, while modes 1 and 2 put the top at 4 and
    // end at the cell's bottom edge.
    for (uint64_t mode : {0u, 1u, 2u}) {
        cell->setMarginMode(mode);
        cell->layoutSubviews();
        EXPECT_EQ(cell->backgroundGradientView()->frame(),
                  (GRRect{{XJDefaultLeadingLayoutMargin, mode == 0 ? 0.0 : 4.0}, {375 - 2 * XJDefaultLeadingLayoutMargin, height - 4}}))
            << mode;
    }
    // Read after mode 2, yet still 34 and not 38: the gap moves the card and not the widget's
    // place in it.
    EXPECT_EQ(cell->activityTodayWidgetView()->frame().origin.y, 34);
    EXPECT_EQ(cell->titleSeparatorView()->frame().origin, (GRPoint{12, 34}));
    // The cell needs a profile, so the initializer that takes none raises.
    EXPECT_THROW(QVActivityTodayWidgetTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "a"), KQException);
}

// The card's rings stand square at its leading edge as tall as it allows, with each ring's figure beside them.
TEST_F(QVActivityTodayWidgetTableViewCellTest, TheRingsFillTheCardsHeightBesideTheirFigures) {
    XJActivitySummary::Values values;
    auto q = [](const char* unit, double value) { return XJQuantity::quantityWithUnitDoubleValue(XJUnit::unitFromString(unit), value); };
    values.activeEnergyBurned = q("kcal", 320), values.activeEnergyBurnedGoal = q("kcal", 500);
    values.orvaneExerciseTime = q("min", 18), values.orvaneExerciseTimeGoal = q("min", 30);
    values.orvaneStandHours = q("count", 7), values.orvaneStandHoursGoal = q("count", 12);
    cell->setActivitySummaryAnimated(XJActivitySummary::activitySummaryWithValues(values), false);
    // Order matters: the cell's layout gives the widget its bounds, and the widget's own layout
    // then places rings and labels inside them.
    cell->layoutSubviews();
    auto& widget = *cell->activityTodayWidgetView();
    widget.layoutSubviews();
    const GRRect rings = widget.ringsView()->frame(), bounds = widget.bounds();
    EXPECT_EQ(rings.width(), rings.height());
    // The 24 is twice the leading inset of 12.
    EXPECT_EQ(rings.height(), bounds.height() - 24);
    EXPECT_EQ(rings.x(), 12);
    EXPECT_EQ(widget.ringsView()->ringGroups().front()->groupDiameter(), rings.width());
    EXPECT_GT(widget.ringsView()->ringGroups().front()->thickness(), 0);
    // Each text is the value, a slash, the goal and a unit. Stand hours are stored as a count but
    // shown as hr.
    const std::vector<std::string> texts{"320/500 kcal", "18/30 min", "7/12 hr"};
    ASSERT_EQ(widget.figureLabels().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const auto& [title, value] = widget.figureLabels()[i];
        EXPECT_FALSE(title->text().value_or("").empty()) << i;
        EXPECT_EQ(value->text(), texts[i]) << i;
        EXPECT_GE(title->frame().x(), rings.maxX()) << "beside the rings";
        EXPECT_LE(value->frame().maxX(), bounds.width());
    }
    widget.setActivitySummaryAnimated(nullptr, false);
    EXPECT_EQ(widget.figureLabels()[0].second->text(), "--") << "no summary, no figures";
}

}  // namespace
