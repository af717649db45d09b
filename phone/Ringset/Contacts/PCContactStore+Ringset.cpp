#include "phone/Ringset/Contacts/PCContactStore+Ringset.h"

#include "phone/shared/PHPreferences.h"

namespace PCContactStoreRingset {

PCAuthorizationStatus authorizationStatus() {
    return PCContactStoreAuthorizationStatusForEntityType(PCEntityType::Contacts);
}

bool authorized() {
    return authorizationStatus() == PCAuthorizationStatus::Authorized;
}

PCContactStoreRef contactStore() {
    if (!authorized()) {
        KQLogError(PHDefaultLog(), "The application is not authorized to access contact data.");
        return nullptr;
    }
    return PCContactStore::init();
}

int64_t suggestedContactStoreOptions() {
    return PCContactStoreContactSuggestionsEnabled() ? 7 : 1;
}

PCContactStoreRef suggestedContactStore() {
    // The store substitute keeps no suggested contacts, so both option sets
    // give the plain store.
    return contactStore();
}

}  // namespace PCContactStoreRingset
