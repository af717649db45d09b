#pragma once

// Test face of the emergency library's contacts side (reset between tests:
// present, no older contacts).

#include <vector>

#include "platform/kits/sos/SOSContacts.h"

namespace SOSContactsTesting {
// An absent library answers no class to SOSLibraryClassNamed.
void setLibraryPresent(bool present);
void setLegacyContacts(std::vector<SOSContact> contacts);
// What SOSContactsWithTimeoutAndCompletion answers (none: the read timed out), and how often it was asked.
void setEmergencyContacts(std::optional<std::vector<SOSContact>> contacts);
int emergencyContactRequests();
// Posts SOSContactsChangedNotification from another queue.
void postContactsChanged();
}  // namespace SOSContactsTesting
