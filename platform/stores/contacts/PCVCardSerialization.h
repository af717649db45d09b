#pragma once

// The contact store's vCard serializer (version 3.0): names, organisation,
// note, birthday, phone numbers, e-mail, postal and web addresses. Labels
// travel in an X-LABEL parameter. The parser reads what the writer writes
// (for tests and tools), not every vCard in the world.

#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/stores/contacts/PCContact.h"

class PCVCardSerialization {
public:
    // The keys a contact must have been fetched with.
    static const std::vector<std::string>& descriptorForRequiredKeys();
    // None, with an error, when a contact lacks one of those keys.
    static std::optional<KQData> dataWithContactsError(const std::vector<PCContactRef>& contacts, KQErrorRef* error);
    static std::vector<PCMutableContactRef> contactsWithDataError(const KQData& data, KQErrorRef* error);
};
