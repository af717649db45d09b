#pragma once

// What the store knows of the user at once: the name kept in the
// daemon-held defaults and the stored characteristics. Answered on the main
// queue; a read that fails leaves its part out, and nothing known at all is
// answered as none.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/stores/health/XJHealthStore.h"

// The name's entry in the daemon-held defaults: a dictionary of the two parts.
inline constexpr const char kXJQuillmereNameUserDefaultKey[] = "QuillmereUserName";
inline constexpr const char kXJQuillmereFirstNameUserDefaultKey[] = "FirstName";
inline constexpr const char kXJQuillmereLastNameUserDefaultKey[] = "LastName";

struct XJDemographicInformation {
    std::optional<std::string> firstName, lastName;
    std::optional<XJDateComponents> dateOfBirth;
    std::shared_ptr<XJBiologicalSexObject> biologicalSex;
    std::shared_ptr<XJBloodTypeObject> bloodType;
    std::shared_ptr<XJFitzpatrickSkinTypeObject> fitzpatrickSkinType;
    std::shared_ptr<XJWheelchairUseObject> wheelchairUse;
    XJQuantityRef height, weight;
};

void XJFetchExistingDemographicInformation(const std::shared_ptr<XJHealthStore>& store,
                                           std::function<void(std::optional<XJDemographicInformation> information)> completion);
