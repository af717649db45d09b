/*
 * Hands out contact stores only while access is authorised. The status is asked for on each call
 * and not kept, so a changed permission counts from the next request.
 */
#include "phone/Ringset/Contacts/PCContactStore+Ringset.h"

#include "phone/shared/PHPreferences.h"

namespace PCContactStoreRingset {

PCAuthorizationStatus authorizationStatus() {
    return PCContactStoreAuthorizationStatusForEntityType(PCEntityType::Contacts);
}

bool authorized() {
    return authorizationStatus() == PCAuthorizationStatus::Authorized;
}

namespace {
// Both store makers pass through here, so a refusal is logged once per request; authorized()
// itself logs nothing.
bool authorizedOrLogged() {
    if (authorized()) return true;
    KQLogError(PHDefaultLog(), "The application is not authorized to access contact data.");
    return false;
}
}  // namespace

PCContactStoreRef contactStore() {
    return authorizedOrLogged() ? PCContactStore::init() : nullptr;
}

int64_t suggestedContactStoreOptions() {
    return PCContactStoreContactSuggestionsEnabled() ? 7 : 1;
}

PCContactStoreRef suggestedContactStore() {
    return authorizedOrLogged() ? PCContactStore::initWithOptions(static_cast<uint64_t>(suggestedContactStoreOptions()))
                                : nullptr;
}

}  // namespace PCContactStoreRingset
