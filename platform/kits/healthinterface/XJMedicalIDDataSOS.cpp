/*
 * Merges two contact lists into a new one, leaving both sources unchanged and keeping the order of
 * each.
 */
#include "platform/kits/healthinterface/XJMedicalIDDataSOS.h"

#include <algorithm>

std::vector<XJEmergencyContact> consolidatedSOSContactsWithSOSContactsManager(const _XJMedicalIDData& medicalID,
                                                                              const SOSContactsManager& manager) {
    std::vector<XJEmergencyContact> merged = medicalID.emergencyContacts;
    for (const auto& legacy : manager.legacyContactsManager()->SOSLegacyContacts()) {
        // Searches the growing list, so a number repeated among the older contacts is also added
        // once. Numbers are compared as stored, without normalising their format.
        const bool known = std::any_of(merged.begin(), merged.end(), [&](const XJEmergencyContact& c) { return c.phoneNumber == legacy.phoneNumber; });
        if (!known) merged.push_back({legacy.name, legacy.phoneNumber, ""});
    }
    return merged;
}
