#pragma once

// The Medical ID's emergency contacts merged with the emergency library's
// older contacts: the Medical ID's first, then every older contact whose
// phone number is not among them yet.

#include <vector>

#include "platform/kits/sos/SOSContacts.h"
#include "platform/stores/health/XJMedicalIDData.h"

std::vector<XJEmergencyContact> consolidatedSOSContactsWithSOSContactsManager(const _XJMedicalIDData& medicalID,
                                                                              const SOSContactsManager& manager);

// Set (YES, in the app's standard defaults) once older contacts were merged.
inline constexpr const char XJUILegacySOSContactsExistKey[] = "XJUILegacySOSContactsExist";
