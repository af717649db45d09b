#pragma once

// Checks a value entered by hand against the ranges of its display type in
// the registry file: 0 acceptable, 1 out of the plausible range (the form
// asks the user to confirm), 2 rejected (outside what may be stored, a unit
// of another dimension or a type not supported). Workout distances and
// energies take the ranges of display types 7 and 8. Tests can script the
// answer for a type (XJHealthInterfaceTesting.h). Any thread.

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/stores/health/XJObjectType.h"
#include "platform/stores/health/XJQuantity.h"

inline constexpr int64_t XJManualEntryValidationResultAcceptable = 0;
inline constexpr int64_t XJManualEntryValidationResultOutOfRange = 1;
inline constexpr int64_t XJManualEntryValidationResultRejected = 2;

class XJManualEntryValidationController : public KQObject {
    KQ_CLASS(XJManualEntryValidationController, KQObject)

public:
    static std::shared_ptr<XJManualEntryValidationController> init();
    // Identifiers of the quantity types with entry ranges.
    const std::set<std::string>& supportedQuantityTypes() const;
    int64_t validateQuantityOfType(const XJQuantity& quantity, const std::string& quantityTypeIdentifier) const;
    int64_t validateWorkoutDistance(const XJQuantity& distance) const;
    int64_t validateWorkoutEnergyBurned(const XJQuantity& energy) const;

protected:
    XJManualEntryValidationController() = default;
};
