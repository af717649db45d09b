#pragma once

// The phone library's operations on the contacts store class.

#include <cstdint>

#include "platform/stores/contacts/PCContactStore.h"
#include "platform/stores/contacts/PCFavorites.h"

namespace PCContactStoreRingset {

PCAuthorizationStatus authorizationStatus();
bool authorized();
// A new store when contacts access is authorised; otherwise none, after the
// error line "The application is not authorized to access contact data.".
PCContactStoreRef contactStore();
// The same for the store that includes suggested contacts.
PCContactStoreRef suggestedContactStore();
// The options the suggested store is asked for: 7 with contact suggestions
// enabled, else 1.
int64_t suggestedContactStoreOptions();

}  // namespace PCContactStoreRingset
