#pragma once

// The registries of display types and display categories, read once from the
// kit's registry file and checked there (XJHealthInterfaceTesting.h can check
// another text). Shared, immutable, any thread.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/kits/healthinterface/XJDisplayType.h"
#include "platform/stores/health/XJWheelchairUseCharacteristicCache.h"

// Posted (default centre) when the texts display types show change: on a change of the current locale.
inline constexpr const char XJDisplayTypeControllerDisplayTypeStringValuesChangedNotification[] =
    "XJDisplayTypeControllerDisplayTypeStringValuesChangedNotification";

class XJDisplayTypeController : public KQObject {
    KQ_CLASS(XJDisplayTypeController, KQObject)

public:
    static std::shared_ptr<XJDisplayTypeController> sharedInstance();
    // Nil outside 1 to 113.
    XJDisplayTypeRef displayTypeWithIdentifier(int64_t identifier) const;
    XJDisplayTypeRef displayTypeForIdentifier(int64_t identifier) const { return displayTypeWithIdentifier(identifier); }
    // The display type of exactly that object type: the blood-pressure
    // correlation 13, systolic 16, diastolic 17. Nil for a type without one.
    XJDisplayTypeRef displayTypeForObjectType(const XJObjectTypeRef& type) const;
    // As above, but both blood-pressure quantity types answer 13.
    XJDisplayTypeRef displayTypeForObjectTypeUnifyingBloodPressureTypes(const XJObjectTypeRef& type) const;
    // By identifier, 1 to 113.
    const std::vector<XJDisplayTypeRef>& allDisplayTypes() const;
    std::vector<XJDisplayTypeRef> displayTypesForCategoryIdentifier(int64_t categoryIdentifier) const;

    // The cache every user of the shared registry reads the wheelchair variants from.
    void setWheelchairUseCharacteristicCache(std::shared_ptr<XJWheelchairUseCharacteristicCache> cache);
    std::shared_ptr<XJWheelchairUseCharacteristicCache> wheelchairUseCharacteristicCache() const;

protected:
    XJDisplayTypeController() = default;

private:
    mutable std::mutex mutex_;
    std::shared_ptr<XJWheelchairUseCharacteristicCache> wheelchairUseCharacteristicCache_;
};

class XJDisplayCategoryController : public KQObject {
    KQ_CLASS(XJDisplayCategoryController, KQObject)

public:
    static std::shared_ptr<XJDisplayCategoryController> sharedInstance();
    static std::shared_ptr<XJDisplayCategoryController> init() { return sharedInstance(); }
    XJDisplayCategoryRef categoryWithID(int64_t categoryID) const;
    // The top-level ones in their order, then the others in the registry file's.
    const std::vector<XJDisplayCategoryRef>& allDisplayCategories() const;
    const std::vector<int64_t>& topLevelCategoryIdentifiers() const;

protected:
    XJDisplayCategoryController() = default;
};

// The kit's registry file, as built in.
const char* XJDisplayTypeRegistryText();
