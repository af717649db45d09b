/*
 * Grades hand-entered quantities by looking up a display type and comparing the value, in that
 * type's unit, with two nested ranges. Each public check first asks a process-wide table of
 * scripted answers and falls back to the ranges only when nothing is scripted. That table is
 * shared by all controllers and guarded by one mutex; the controller itself holds no state.
 */
#include "platform/kits/healthinterface/XJManualEntryValidationController.h"

#include <cmath>
#include <map>
#include <mutex>
#include <optional>

#include "platform/core/KQShared.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/kits/healthinterface/XJHealthInterfaceTesting.h"

KQ_REGISTER_CLASS(XJManualEntryValidationController)

namespace {

constexpr int64_t kWorkoutDistance = 7;
constexpr int64_t kWorkoutEnergy = 8;

// Answers keyed by type identifier, or by the testing class's own keys for workout distance and
// energy. Take the mutex for every access to the map.
struct Scripted {
    std::mutex mutex;
    std::map<std::string, int64_t> results;
};

Scripted& scripted() {
    // Created on first use and never freed, so the pointer held by the reset hook stays valid for
    // the life of the process.
    static Scripted* s = [] {
        auto* made = new Scripted();
        kq::detail::addTestResetHook([made] {
            std::lock_guard lock(made->mutex);
            made->results.clear();
        });
        return made;
    }();
    return *s;
}

// Returns a copy of the answer, so the lock is released before any display type is looked up.
std::optional<int64_t> scriptedResult(const std::string& identifier) {
    std::lock_guard lock(scripted().mutex);
    auto found = scripted().results.find(identifier);
    if (found == scripted().results.end()) return std::nullopt;
    return found->second;
}

int64_t validate(const XJQuantity& quantity, const XJDisplayTypeRef& type) {
    if (!type || !type->entryRanges()) return XJManualEntryValidationResultRejected;
    const auto& ranges = *type->entryRanges();
    // The dimension is checked before converting, so the conversion below only sees a unit that
    // fits the quantity.
    if (!quantity.isCompatibleWithUnit(*ranges.unit)) return XJManualEntryValidationResultRejected;
    const double value = quantity.doubleValueForUnit(*ranges.unit);
    // The finite test is needed because every comparison with NaN is false, and NaN would
    // otherwise pass as acceptable.
    if (!std::isfinite(value) || value < ranges.allowedMinimum || value > ranges.allowedMaximum)
        return XJManualEntryValidationResultRejected;
    // Limits themselves pass, as the comparisons are strict. With an allowed range of 0 to 300 and
    // a plausible one of 30 to 200, 200 is acceptable, 250 out of range and 301 rejected.
    if (value < ranges.plausibleMinimum || value > ranges.plausibleMaximum) return XJManualEntryValidationResultOutOfRange;
    return XJManualEntryValidationResultAcceptable;
}

}  // namespace

std::shared_ptr<XJManualEntryValidationController> XJManualEntryValidationController::init() {
    return std::shared_ptr<XJManualEntryValidationController>(new XJManualEntryValidationController());
}

const std::set<std::string>& XJManualEntryValidationController::supportedQuantityTypes() const {
    // Collected once, at the first call; display types that change afterwards do not alter the
    // set.
    static const std::set<std::string>* supported = [] {
        auto* made = new std::set<std::string>();
        for (const auto& type : XJDisplayTypeController::sharedInstance()->allDisplayTypes())
            if (type->entryRanges() && type->objectType()) made->insert(type->objectType()->identifier());
        return made;
    }();
    return *supported;
}

int64_t XJManualEntryValidationController::validateQuantityOfType(const XJQuantity& quantity,
                                                                  const std::string& identifier) const {
    // A scripted answer wins even for an identifier that has no display type, since the lookup has
    // not happened yet.
    if (auto result = scriptedResult(identifier)) return *result;
    auto controller = XJDisplayTypeController::sharedInstance();
    return validate(quantity, controller->displayTypeForObjectType(XJObjectType::typeForIdentifier(identifier)));
}

int64_t XJManualEntryValidationController::validateWorkoutDistance(const XJQuantity& distance) const {
    if (auto result = scriptedResult(XJHealthInterfaceTesting::kWorkoutDistance)) return *result;
    return validate(distance, XJDisplayTypeController::sharedInstance()->displayTypeWithIdentifier(kWorkoutDistance));
}

int64_t XJManualEntryValidationController::validateWorkoutEnergyBurned(const XJQuantity& energy) const {
    if (auto result = scriptedResult(XJHealthInterfaceTesting::kWorkoutEnergy)) return *result;
    return validate(energy, XJDisplayTypeController::sharedInstance()->displayTypeWithIdentifier(kWorkoutEnergy));
}

void XJHealthInterfaceTesting::setValidationResult(const std::string& identifier, std::optional<int64_t> result) {
    std::lock_guard lock(scripted().mutex);
    // An empty result removes the script, and the type is judged by its ranges again.
    if (result) scripted().results[identifier] = *result;
    else scripted().results.erase(identifier);
}
