#pragma once

// The fitness interface framework's looks and helpers: metric colours, date
// texts, workout statistics, right-to-left and wheelchair answers, the random
// string of a text-key prefix and the display fonts. Looks and texts are ours.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/core/KQObject.h"
#include "platform/stores/health/XJObject.h"
#include "platform/ui/GRGeometry.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"

// The colours of one metric: a gradient pair and the text colour shown without the gradient.
class KVUIMetricColors : public KQObject {
    KQ_CLASS(KVUIMetricColors, KQObject)

public:
    static std::shared_ptr<const KVUIMetricColors> energyColors();
    static std::shared_ptr<const KVUIMetricColors> briskColors();      // exercise
    static std::shared_ptr<const KVUIMetricColors> sedentaryColors();  // stand
    static std::shared_ptr<const KVUIMetricColors> distanceColors();
    static std::shared_ptr<const KVUIMetricColors> paceColors();
    static std::shared_ptr<const KVUIMetricColors> elapsedTimeColors();
    static std::shared_ptr<const KVUIMetricColors> heartRateColors();
    static std::shared_ptr<const KVUIMetricColors> keyColors();
    static std::shared_ptr<const KVUIMetricColors> lapColors();
    static std::shared_ptr<const KVUIMetricColors> elevationColors();
    static std::shared_ptr<const KVUIMetricColors> cadenceColors();
    static std::shared_ptr<const KVUIMetricColors> flightsClimbedColors();
    static std::shared_ptr<const KVUIMetricColors> stepColors();
    static std::shared_ptr<const KVUIMetricColors> powerColors();
    // Goal types: 0 open (key colours), 1 distance, 2 time, 3 energy.
    static std::shared_ptr<const KVUIMetricColors> metricColorsForGoalType(int64_t goalType);

    const UXColorRef& gradientLightColor() const { return light_; }
    const UXColorRef& gradientDarkColor() const { return dark_; }
    const UXColorRef& nonGradientTextColor() const { return text_; }
    // Names the set among the framework's ring-coloured assets ("energy", "distance", ...).
    const std::string& workoutRingColorIdentifier() const { return identifier_; }
    // The text colour at a third: the faded bars of the day charts (KVUIChartBars.cpp).
    UXColorRef adjustmentButtonBackgroundColor() const;
    static std::shared_ptr<const struct KVUIChartGradient> newGradientForStartColorEndColor(const UXColorRef& start,
                                                                                           const UXColorRef& end);

protected:
    KVUIMetricColors() = default;

private:
    static std::shared_ptr<const KVUIMetricColors> make(const char* identifier, double r, double g, double b);
    UXColorRef light_, dark_, text_;
    std::string identifier_;
};

// The kit's grey of secondary texts (index columns, units).
UXColorRef KVUISystemGrayColor();

class KVUIDateFormattingUtilities {
public:
    // "Today" for a date in today, else "Monday, January 5, 2026".
    static std::string todayOrLongDateStringForDate(const KQDate& date);
    // "Monday, Jan 5".
    static std::string dayNameWithShortMonthStringForDate(const KQDate& date);
};

// Totals over a list of workouts (possibly empty).
class KVUIWorkoutStatistics : public KQObject {
    KQ_CLASS(KVUIWorkoutStatistics, KQObject)

public:
    static std::shared_ptr<const KVUIWorkoutStatistics> initWithWorkouts(const std::vector<XJWorkoutRef>& workouts);
    uint64_t workoutCount() const { return count_; }
    std::string formattedWorkoutCount() const;
    // The first moment of the month of the newest end date; none without workouts.
    const std::optional<KQDate>& startOfMonth() const { return startOfMonth_; }
    double totalDuration() const { return duration_; }
    double totalDistanceInMeters() const { return meters_; }
    double totalEnergyBurnedInKilocalories() const { return kilocalories_; }

    // Texts of the summary rows. The month's name ("MMMM"), empty without a
    // start of month; the count as a number; totals and averages (per
    // workout; of nothing, 0) in the formatter's units.
    std::string formattedMonth() const;
    std::string simpleWorkoutCount() const;
    std::string formattedTotalWorkoutDurationWithFormattingManager(const class KVUIFormattingManager& formatting) const;
    std::string formattedAverageWorkoutDurationWithFormattingManager(const KVUIFormattingManager& formatting) const;
    std::string formattedTotalActiveEnergyBurnWithFormattingManager(const KVUIFormattingManager& formatting) const;
    std::string formattedAverageActiveEnergyBurnWithFormattingManager(const KVUIFormattingManager& formatting) const;
    std::string formattedTotalWalkRunDistanceWithFormattingManager(const KVUIFormattingManager& formatting) const;
    std::string formattedAverageWalkRunDistanceWithFormattingManager(const KVUIFormattingManager& formatting) const;
    std::string formattedTotalCyclingDistanceWithFormattingManager(const KVUIFormattingManager& formatting) const;
    std::string formattedAverageCyclingDistanceWithFormattingManager(const KVUIFormattingManager& formatting) const;
    // Time per walking and running unit over all the workouts; "--" without distance.
    std::string formattedPaceWithFormattingManager(const KVUIFormattingManager& formatting) const;
    // Cycling units per hour with the unit ("18.5 KM/H"); "--" without distance.
    std::string formattedSpeedWithFormattingManager(const KVUIFormattingManager& formatting) const;

protected:
    KVUIWorkoutStatistics() = default;

private:
    uint64_t count_ = 0;
    std::optional<KQDate> startOfMonth_;
    double duration_ = 0, meters_ = 0, kilocalories_ = 0;
};

// Whether the current locale's language is written right to left.
bool KVUILocaleIsRightToLeft();
// The given name on the user's own contact card; none without a card, a
// name or access to the contacts.
std::optional<std::string> KVUIUserFirstNameFromOwnContactCard();
// The frame mirrored inside a container of that width, only in right to left.
GRRect KVUIFlipFrameRightToLeftIfNeeded(GRRect frame, double containerWidth);
// The text of one of the prefix's numbered variants in the framework's table
// (KQIsNumberedVariantOfKey), chosen at random (repeatably under
// KVUITesting::setRandomSeed); empty when the table has none.
std::string KVUIRandomStringForPrefix(const std::string& prefix, const std::string& table = "Localizable");
// The same among another bundle's texts (a framework that keeps its own variants).
std::string KVUIRandomStringForPrefixInBundle(const std::string& prefix, const std::shared_ptr<class KQBundle>& bundle,
                                              const std::string& table = "Localizable");
// Wheelchair use 2 is yes; 0 not set and 1 no are not.
bool KVUIIsWheelchairUserForWheelchairUse(int64_t wheelchairUse);

// Fonts: the value font of the rings and metrics, the light rounded display
// font, the numeric display font with tabular digits and its short-slash
// variant (features kept as data).
UXFontRef KVUIValueFontOfSize(double size);
UXFontRef KVUILightRoundedDisplayFontOfSize(double size);
UXFontRef KVUIRoundedDisplayFontOfSize(double size);
UXFontRef KVUINumericDisplayFontOfSize(double size);
UXFontRef KVUINumericDisplayFontWithShortSlashOfSize(double size);
inline constexpr UXFontFeature KVUIRoundedFeature{35, 1};
inline constexpr UXFontFeature KVUITabularDigitsFeature{6, 0};
inline constexpr UXFontFeature KVUIShortSlashFeature{11, 2};
