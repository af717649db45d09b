/*
 * Keeps the user's characteristics in a settings controller, which is filled from the health
 * store, edited in memory and written back only by an explicit commit. The table data source shows
 * those values and edits the same controller, with a snapshot to undo from. The rate, level and
 * goal bound functions are plain calculations, and the button controller steps a value within the
 * bounds it was given. Saving a weekly goal passes through a shared state that can hold saves back
 * or make them fail; one lock guards that state except for the atomic ring explanation flag.
 */
#include "platform/kits/fitnessinterface/KVUIActivitySetup.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/stores/health/XJCalorieGoal.h"
#include "platform/stores/health/XJObject.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(FIActivitySettingsController)
KQ_REGISTER_CLASS(KVUIValueAdjustmentButtonController)
KQ_REGISTER_CLASS(KVUIWeeklyGoalModel)
KQ_REGISTER_CLASS(KVUICareSettingsDataSource)

namespace {

struct SetupState {
    std::mutex lock;
    bool savesHeld = false;
    std::vector<std::function<void()>> heldSaves;
    std::vector<double> saved;
    KQErrorRef saveError;
    std::atomic<bool> ringExplanation{false};
};

std::shared_ptr<SetupState> state() {
    return KQShared<SetupState>::get([] { return std::make_shared<SetupState>(); });
}

double inUnit(const XJQuantityRef& quantity, const char* unit, double absent) {
    return quantity ? quantity->doubleValueForUnit(*XJUnit::unitFromString(unit)) : absent;
}

// Only the exact unit string "kJ" selects kilojoules; any other unit gets the kilocalorie bounds.
bool kilojoules(const std::shared_ptr<KVUIUnitManager>& units) {
    auto manager = units ? units : KVUIUnitManager::sharedManager();
    return manager->userActiveEnergyBurnedUnit()->unitString() == "kJ";
}

}  // namespace

std::shared_ptr<KVUIUnitManager> KVUIUnitManager::sharedManager() {
    return KQShared<KVUIUnitManager>::get([] { return initWithHealthStore(nullptr); });
}

std::shared_ptr<FIActivitySettingsController> FIActivitySettingsController::init() { return initWithHealthStore(nullptr); }

std::shared_ptr<FIActivitySettingsController> FIActivitySettingsController::initWithHealthStore(std::shared_ptr<XJHealthStore> store) {
    auto controller = std::shared_ptr<FIActivitySettingsController>(new FIActivitySettingsController());
    controller->store_ = store ? std::move(store) : XJHealthStore::init();
    return controller;
}

// Read errors are not reported. Sex and wheelchair use keep their earlier value when the store
// returns none, while birth date, height and weight take whatever is returned, empty included.
// Lean body mass is not read here; it comes only from its setter.
void FIActivitySettingsController::populateExistingCharacteristics() {
    KQErrorRef error;
    if (auto sex = store_->biologicalSexWithError(&error)) biologicalSex_ = sex->biologicalSex();
    dateOfBirth_ = store_->dateOfBirthComponentsWithError(&error);
    if (auto use = store_->wheelchairUseWithError(&error)) wheelchairUse_ = use->wheelchairUse();
    height_ = store_->_heightCharacteristicQuantityWithError(&error);
    weight_ = store_->_bodyMassCharacteristicQuantityWithError(&error);
}

bool FIActivitySettingsController::commmitWithError(KQErrorRef* error) {
    KQErrorRef failure;
    bool ok = true;
    // The write runs before `keep` is entered, so `failure` already holds its error. Only the
    // first failure is copied out and the remaining writes still go ahead: if height and weight
    // both fail, the caller gets the error for height.
    auto keep = [&](bool written) {
        if (!written && ok) {
            ok = false;
            if (error) *error = failure;
        }
    };
    if (biologicalSex_ != 0) keep(store_->_setBiologicalSexError(biologicalSex_, &failure));
    if (dateOfBirth_) keep(store_->_setDateOfBirthComponentsError(dateOfBirth_, &failure));
    if (height_) keep(store_->_setHeightCharacteristicQuantity(height_, &failure));
    if (weight_) keep(store_->_setBodyMassCharacteristicQuantity(weight_, &failure));
    if (wheelchairUse_ != 0) keep(store_->_setWheelchairUseError(wheelchairUse_, &failure));
    return ok;
}

namespace {

// A row's editor opens when its cell becomes first responder.
class CareSettingsCell : public UXTableViewCell {
public:
    static std::shared_ptr<CareSettingsCell> make(std::string title) {
        auto cell = std::shared_ptr<CareSettingsCell>(new CareSettingsCell());
        cell->_initWithStyleReuseIdentifier(UXTableViewCellStyle::Value1, "CareSetting");
        cell->setText(std::move(title));
        return cell;
    }
    bool canBecomeFirstResponder() const override { return true; }
};

std::string amount(const XJQuantityRef& quantity, const char* unit) {
    if (!quantity) return "--";
    return KVUIFormattingManager::stringWithNumberDecimalPrecision(inUnit(quantity, unit, 0), 1) + " " + unit;
}

}  // namespace

std::shared_ptr<KVUICareSettingsDataSource> KVUICareSettingsDataSource::initWithActivitySettingsControllerShowWheelchair(
    std::shared_ptr<FIActivitySettingsController> settings, bool showWheelchair) {
    auto source = std::shared_ptr<KVUICareSettingsDataSource>(new KVUICareSettingsDataSource());
    source->settings_ = settings ? std::move(settings) : FIActivitySettingsController::init();
    source->showWheelchair_ = showWheelchair;
    // refreshCells finds cells by index, so this order is fixed: 0 sex, 1 birth date, 2 height, 3
    // weight. The optional wheelchair row comes last and leaves those indexes unchanged.
    for (const char* title : {"Sex", "Date of Birth", "Height", "Weight"}) source->cells_.push_back(CareSettingsCell::make(title));
    if (showWheelchair) source->cells_.push_back(CareSettingsCell::make("Wheelchair"));
    source->refreshCells();
    return source;
}

void KVUICareSettingsDataSource::refreshCells() {
    static const char* const sexes[] = {"Not Set", "Female", "Male", "Other"};
    const int64_t sex = settings_->biologicalSex();
    cells_[0]->setDetailText(sex >= 0 && sex <= 3 ? sexes[sex] : "Not Set");
    const auto& birth = settings_->dateOfBirth();
    cells_[1]->setDetailText(birth ? std::to_string(birth->year) + "-" + std::to_string(birth->month) + "-" +
                                         std::to_string(birth->day)
                                   : "--");
    cells_[2]->setDetailText(amount(settings_->height(), "cm"));
    cells_[3]->setDetailText(amount(settings_->weight(), "kg"));
    if (showWheelchair_) {
        const int64_t use = settings_->wheelchairUse();
        cells_[4]->setDetailText(use == 2 ? "Yes" : use == 1 ? "No" : "Not Set");
    }
}

int64_t KVUICareSettingsDataSource::tableViewNumberOfRowsInSection(UXTableView&, int64_t) { return int64_t(cells_.size()); }

std::shared_ptr<UXTableViewCell> KVUICareSettingsDataSource::tableViewCellForRowAtIndexPath(UXTableView&, UXIndexPath path) {
    // The sign is checked before the cast, since a negative row would turn into a huge size_t.
    return path.row >= 0 && size_t(path.row) < cells_.size() ? cells_[size_t(path.row)] : nullptr;
}

void KVUICareSettingsDataSource::startEditing() {
    const auto& s = *settings_;
    snapshot_ = Values{s.biologicalSex(), s.wheelchairUse(), s.weight(), s.leanBodyMass(), s.height(), s.dateOfBirth()};
}

// Ends editing either way. Kept changes stay in the settings controller until commmitWithError
// writes them to the store. The cells are refreshed last so that they show the restored values.
void KVUICareSettingsDataSource::endEditingAndDiscardChanges(bool discard) {
    if (discard && snapshot_) {
        settings_->setBiologicalSex(snapshot_->sex);
        settings_->setWheelchairUse(snapshot_->wheelchair);
        settings_->setWeight(snapshot_->weight);
        settings_->setLeanBodyMass(snapshot_->lean);
        settings_->setHeight(snapshot_->height);
        settings_->setDateOfBirth(snapshot_->birth);
    }
    snapshot_.reset();
    editingCell_.reset();
    refreshCells();
}

void KVUICareSettingsDataSource::cellDidBecomeFirstResponder(const std::shared_ptr<UXTableViewCell>& cell) { editingCell_ = cell; }

void KVUICareSettingsDataSource::cellDidResignFirstResponder(const std::shared_ptr<UXTableViewCell>& cell) {
    // When focus moves between rows, the new cell may report first; the comparison keeps the old
    // cell's resignation from clearing it.
    if (editingCell_ == cell) editingCell_.reset();
    refreshCells();
}

// Wheelchair use, the last parameter, does not affect the result. Lean mass takes precedence: 60
// kg gives 370 + 1296 = 1666. Otherwise a man of 80 kg, 180 cm and 40 years gets 800 + 1125 - 200
// + 5 = 1730. With nothing known the result is 700 + 1062.5 - 150 - 78 = 1534.5.
double KVUIBasalMetabolicRate(int64_t biologicalSex, const XJQuantityRef& weight, const XJQuantityRef& leanBodyMass,
                              const XJQuantityRef& height, const std::optional<XJDateComponents>& dateOfBirth, int64_t) {
    if (leanBodyMass) return 370 + 21.6 * inUnit(leanBodyMass, "kg", 0);
    // Age is the difference of calendar years; month and day do not count.
    const double age = dateOfBirth ? double(XJDateOfBirthComponentsFromDate(KQDate::now()).year - dateOfBirth->year) : 30;
    const double offset = biologicalSex == 2 ? 5 : biologicalSex == 1 ? -161 : -78;
    return 10 * inUnit(weight, "kg", 70) + 6.25 * inUnit(height, "cm", 170) - 5 * age + offset;
}

std::vector<XJQuantityRef> KVUIActivityLevelsForBMR(const std::shared_ptr<KVUIFormattingManager>&, double rate) {
    // Written as a negation so that NaN is turned away too. A rate of 2000 gives 400, 600 and 900
    // kcal.
    if (!(rate > 0)) return {};
    std::vector<XJQuantityRef> levels;
    for (double share : {0.2, 0.3, 0.45})
        levels.push_back(XJQuantity::quantityWithUnitDoubleValue(XJUnit::unitFromString("kcal"), rate * share));
    return levels;
}

// The limits and the step belong together: both limits are whole multiples of the step, so
// stepping can reach them exactly. 9990 is 999 steps of 10, and 41800 is 1045 steps of 40, close
// to 9990 kcal converted (about 41798 kJ).
double KVUIMininumMoveGoalInUserUnit(const std::shared_ptr<KVUIUnitManager>& units) { return kilojoules(units) ? 40 : 10; }
double KVUIMaximumMoveGoalInUserUnit(const std::shared_ptr<KVUIUnitManager>& units) { return kilojoules(units) ? 41800 : 9990; }
double KVUIMoveGoalValueIncrementInUserUnit(const std::shared_ptr<KVUIUnitManager>& units) { return kilojoules(units) ? 40 : 10; }

std::shared_ptr<KVUIValueAdjustmentButtonController> KVUIValueAdjustmentButtonController::init() {
    return std::shared_ptr<KVUIValueAdjustmentButtonController>(new KVUIValueAdjustmentButtonController());
}

void KVUIValueAdjustmentButtonController::setIncrementButtonDecrementButton(const std::shared_ptr<UXButton>& increment,
                                                                            const std::shared_ptr<UXButton>& decrement) {
    // The actions hold the controller weakly, so the buttons do not keep it alive and a tap after
    // it is gone does nothing. shared_from_this needs an owning shared_ptr, which init provides.
    std::weak_ptr<KVUIValueAdjustmentButtonController> weak =
        std::static_pointer_cast<KVUIValueAdjustmentButtonController>(shared_from_this());
    auto on = [weak](double direction) {
        return [weak, direction](UXControl&) {
            if (auto self = weak.lock()) self->stepBy(direction);
        };
    };
    if (increment) increment->addActionForControlEvents(on(1), UXControlEvents::TouchUpInside);
    if (decrement) decrement->addActionForControlEvents(on(-1), UXControlEvents::TouchUpInside);
}

// Snaps first and clamps last, so a bound wins even when it is no multiple of the minimum step.
// With both steps at 10, 505 goes up to 515 and snaps to 520, or down to 495 and snaps to 500, as
// halves round away from zero.
void KVUIValueAdjustmentButtonController::stepBy(double direction) {
    double next = value_ + direction * step_;
    if (minimumStep_ > 0) next = std::round(next / minimumStep_) * minimumStep_;
    // std::clamp is undefined when the upper bound is below the lower one; the max prevents that,
    // and the value then settles at min_.
    value_ = std::clamp(next, min_, std::max(min_, max_));
    if (handler_) handler_();
}

std::shared_ptr<KVUIWeeklyGoalModel> KVUIWeeklyGoalModel::initWithHealthStore(std::shared_ptr<XJHealthStore> store) {
    auto model = std::shared_ptr<KVUIWeeklyGoalModel>(new KVUIWeeklyGoalModel());
    model->store_ = store ? std::move(store) : XJHealthStore::init();
    return model;
}

void KVUIWeeklyGoalModel::saveNewWeeklyGoalForDateCompletion(const XJQuantityRef& goal, KQDate date,
                                                             Completion completion) {
    auto s = state();
    auto store = store_;
    // Packed as a closure so that it can run now or later. It holds the store and the state, not
    // the model, so a held save still works after the model is gone.
    auto save = [s, store, goal, date, completion = std::move(completion)] {
        const double kcal = inUnit(goal, "kcal", 0);
        KQErrorRef failure;
        {
            // saveError is read when the save runs, not when it was asked for, so an error set
            // while saves are held applies to them. The goal is recorded before the store answers,
            // so savedGoals also lists a goal whose store save then fails.
            std::lock_guard guard(s->lock);
            failure = s->saveError;
            if (!failure) s->saved.push_back(kcal);
        }
        if (failure) {
            // Queued so that the completion does not run inside the caller's own call.
            KQQueue::global()->async([completion, failure] {
                if (completion) completion(false, failure);
            });
            return;
        }
        auto type = std::dynamic_pointer_cast<const XJQuantityType>(XJCalorieGoalType());
        auto sample = XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
            type, XJQuantity::quantityWithUnitDoubleValue(XJUnit::unitFromString("kcal"), kcal), date, date);
        store->saveObjectWithCompletion(sample, [completion](bool success, KQErrorRef error) {
            if (completion) completion(success, error);
        });
    };
    {
        std::lock_guard guard(s->lock);
        if (s->savesHeld) {
            s->heldSaves.push_back(std::move(save));
            return;
        }
    }
    save();
}

void KVUISetNeedsActivityRingExplanation(bool needed) { state()->ringExplanation = needed; }
bool KVUINeedsActivityRingExplanation() { return state()->ringExplanation; }

UXImageRef KVUIImageInBundle(const std::string& name, const std::shared_ptr<KQBundle>& bundle) {
    return UXImage::imageNamedInBundleScale(name, bundle, KVUIDeviceScale());
}

double KVUIDeviceScale() { return UXScreen::mainScreen()->scale(); }

UXFontRef KVUIDisplayFontOfSize(double size) { return UXFont::systemFontOfSizeWeight(size, UXFontWeight::Medium); }

void KVUIActivitySetupTesting::setSaveError(KQErrorRef error) {
    auto s = state();
    std::lock_guard guard(s->lock);
    s->saveError = std::move(error);
}

void KVUIActivitySetupTesting::setSavesHeld(bool held) {
    auto s = state();
    std::lock_guard guard(s->lock);
    // Turning this off does not release saves already held; answerHeldSaves does.
    s->savesHeld = held;
}

int KVUIActivitySetupTesting::answerHeldSaves() {
    auto s = state();
    std::vector<std::function<void()>> held;
    {
        std::lock_guard guard(s->lock);
        // The list is taken out under the lock and run without it, because each save takes the
        // same lock. The saves run in the order asked for, and directly, so they are not held a
        // second time even while savesHeld is set.
        held.swap(s->heldSaves);
    }
    for (auto& save : held) save();
    return int(held.size());
}

std::vector<double> KVUIActivitySetupTesting::savedGoals() {
    auto s = state();
    std::lock_guard guard(s->lock);
    return s->saved;
}

// Held saves are dropped without running, so their completions are not called.
void KVUIActivitySetupTesting::reset() {
    auto s = state();
    std::lock_guard guard(s->lock);
    s->savesHeld = false;
    s->heldSaves.clear();
    s->saved.clear();
    s->saveError = nullptr;
    s->ringExplanation = false;
}
