#pragma once

// What the activity set-up pages ask of the fitness interface framework: the
// stored characteristics (read and committed through the health store), the
// basal metabolic rate and the activity levels derived from it, the move
// goal's bounds, the plus and minus button controller, the weekly goal model
// and the ring explanation flag. The formulas and bounds are ours:
// - rate (kcal per day): 370 + 21.6 x lean mass (kg) when the lean mass is
//   known; otherwise 10 x weight (kg) + 6.25 x height (cm) - 5 x age (years)
//   + 5 (male), - 161 (female), - 78 (other or not set); an absent weight,
//   height or birth date counts as 70 kg, 170 cm and 30 years;
// - levels: 0.2, 0.3 and 0.45 of the rate in kcal, none for a rate of 0 or less;
// - move goal: 10 to 9990 kcal in steps of 10 (in kJ 40 to 41800 in steps of 40).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/core/KQError.h"
#include "platform/kits/fitnessinterface/KVUIFitness.h"
#include "platform/stores/health/XJCharacteristics.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJQuantity.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXTableView.h"

class FIActivitySettingsController : public KQObject {
    KQ_CLASS(FIActivitySettingsController, KQObject)

public:
    static std::shared_ptr<FIActivitySettingsController> init();
    static std::shared_ptr<FIActivitySettingsController> initWithHealthStore(std::shared_ptr<XJHealthStore> store);
    // Reads what the store holds; unreadable values stay absent.
    void populateExistingCharacteristics();
    // Writes every present characteristic; false with the first error (in `error` when given).
    bool commmitWithError(KQErrorRef* error);

    int64_t biologicalSex() const { return biologicalSex_; }
    void setBiologicalSex(int64_t sex) { biologicalSex_ = sex; }
    const XJQuantityRef& weight() const { return weight_; }
    void setWeight(XJQuantityRef weight) { weight_ = std::move(weight); }
    const XJQuantityRef& leanBodyMass() const { return leanBodyMass_; }
    void setLeanBodyMass(XJQuantityRef mass) { leanBodyMass_ = std::move(mass); }
    const XJQuantityRef& height() const { return height_; }
    void setHeight(XJQuantityRef height) { height_ = std::move(height); }
    const std::optional<XJDateComponents>& dateOfBirth() const { return dateOfBirth_; }
    void setDateOfBirth(std::optional<XJDateComponents> date) { dateOfBirth_ = std::move(date); }
    // 0 not set, 1 no, 2 yes.
    int64_t wheelchairUse() const { return wheelchairUse_; }
    void setWheelchairUse(int64_t use) { wheelchairUse_ = use; }

protected:
    FIActivitySettingsController() = default;

private:
    std::shared_ptr<XJHealthStore> store_;
    int64_t biologicalSex_ = 0;
    XJQuantityRef weight_, leanBodyMass_, height_;
    std::optional<XJDateComponents> dateOfBirth_;
    int64_t wheelchairUse_ = 0;
};

// The rows of the characteristics table (ours: sex, date of birth, height,
// weight, and wheelchair use when shown), one kept cell each. Editing works
// on the settings controller itself: startEditing remembers its values, and
// ending with discard puts them back.
class KVUICareSettingsDataSource : public KQObject {
    KQ_CLASS(KVUICareSettingsDataSource, KQObject)

public:
    static std::shared_ptr<KVUICareSettingsDataSource> initWithActivitySettingsControllerShowWheelchair(
        std::shared_ptr<FIActivitySettingsController> settings, bool showWheelchair);
    bool showWheelchair() const { return showWheelchair_; }
    int64_t tableViewNumberOfRowsInSection(UXTableView& table, int64_t section);
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path);
    void startEditing();
    void endEditingAndDiscardChanges(bool discard);
    bool isEditing() const { return snapshot_.has_value(); }
    void cellDidBecomeFirstResponder(const std::shared_ptr<UXTableViewCell>& cell);
    void cellDidResignFirstResponder(const std::shared_ptr<UXTableViewCell>& cell);
    // The cell whose editor is open; none between rows.
    const std::shared_ptr<UXTableViewCell>& editingCell() const { return editingCell_; }
    const std::shared_ptr<FIActivitySettingsController>& editedSettingsController() const { return settings_; }

protected:
    KVUICareSettingsDataSource() = default;

private:
    struct Values {
        int64_t sex, wheelchair;
        XJQuantityRef weight, lean, height;
        std::optional<XJDateComponents> birth;
    };
    void refreshCells();

    std::shared_ptr<FIActivitySettingsController> settings_;
    bool showWheelchair_ = false;
    std::optional<Values> snapshot_;
    std::vector<std::shared_ptr<UXTableViewCell>> cells_;
    std::shared_ptr<UXTableViewCell> editingCell_;
};

double KVUIBasalMetabolicRate(int64_t biologicalSex, const XJQuantityRef& weight, const XJQuantityRef& leanBodyMass,
                              const XJQuantityRef& height, const std::optional<XJDateComponents>& dateOfBirth,
                              int64_t wheelchairUse);
// Light, moderate and high, in the user's energy unit.
std::vector<XJQuantityRef> KVUIActivityLevelsForBMR(const std::shared_ptr<KVUIFormattingManager>& formattingManager,
                                                    double basalMetabolicRate);
double KVUIMininumMoveGoalInUserUnit(const std::shared_ptr<KVUIUnitManager>& unitManager);
double KVUIMaximumMoveGoalInUserUnit(const std::shared_ptr<KVUIUnitManager>& unitManager);
double KVUIMoveGoalValueIncrementInUserUnit(const std::shared_ptr<KVUIUnitManager>& unitManager);

// Drives a plus and a minus button: each tap moves the value one step,
// kept within the bounds, and calls the update handler. setValue stores the
// value as given.
class KVUIValueAdjustmentButtonController : public KQObject {
    KQ_CLASS(KVUIValueAdjustmentButtonController, KQObject)

public:
    static std::shared_ptr<KVUIValueAdjustmentButtonController> init();
    void setIncrementButtonDecrementButton(const std::shared_ptr<UXButton>& increment, const std::shared_ptr<UXButton>& decrement);
    void setMinValue(double value) { min_ = value; }
    void setMaxValue(double value) { max_ = value; }
    // The smallest step a value is snapped to, and the step of one tap.
    void setMinumumStepValueIncrement(double step) { minimumStep_ = step; }
    void setValueStepIncremement(double step) { step_ = step; }
    void setValueUpdateHandler(std::function<void()> handler) { handler_ = std::move(handler); }
    double value() const { return value_; }
    void setValue(double value) { value_ = value; }

protected:
    KVUIValueAdjustmentButtonController() = default;

private:
    void stepBy(double direction);

    double min_ = 0, max_ = 0, minimumStep_ = 0, step_ = 0, value_ = 0;
    std::function<void()> handler_;
};

// Saves the move goal as a calorie goal sample (kcal) dated `date`; the
// completion runs once, on the store's queue, with the save's outcome.
class KVUIWeeklyGoalModel : public KQObject {
    KQ_CLASS(KVUIWeeklyGoalModel, KQObject)

public:
    static std::shared_ptr<KVUIWeeklyGoalModel> initWithHealthStore(std::shared_ptr<XJHealthStore> store);
    using Completion = std::function<void(bool success, KQErrorRef error)>;
    void saveNewWeeklyGoalForDateCompletion(const XJQuantityRef& goal, KQDate date, Completion completion);

protected:
    KVUIWeeklyGoalModel() = default;

private:
    std::shared_ptr<XJHealthStore> store_;
};

void KVUISetNeedsActivityRingExplanation(bool needed);
bool KVUINeedsActivityRingExplanation();

// An image of the framework's bundle at the screen's scale.
UXImageRef KVUIImageInBundle(const std::string& name, const std::shared_ptr<KQBundle>& bundle);
double KVUIDeviceScale();
UXFontRef KVUIDisplayFontOfSize(double size);

namespace KVUIActivitySetupTesting {
// Weekly goal saves are kept unanswered while held; answerHeld runs them.
void setSavesHeld(bool held);
int answerHeldSaves();
// Saves fail with `error` (nil: they succeed); a failed save stores nothing.
void setSaveError(KQErrorRef error);
// The goals saved (in kcal), in order.
std::vector<double> savedGoals();
void reset();
}  // namespace KVUIActivitySetupTesting
