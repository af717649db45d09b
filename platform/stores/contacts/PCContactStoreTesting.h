#pragma once

// Test face of the contact store (test targets only). Seeding writes the
// shared file like any other process would, with the same notifications.

#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/stores/contacts/PCContact.h"

struct PCContactStoreTesting {
    // Adds (or replaces) the records, in store order, in one save.
    static void seedContacts(const std::vector<PCMutableContactRef>& contacts);
    // Joins raw records into one unified contact named `linkIdentifier`.
    static void linkContacts(const std::vector<std::string>& identifiers, const std::string& linkIdentifier,
                             std::optional<std::string> preferredForImage = std::nullopt,
                             std::optional<std::string> preferredForName = std::nullopt);
    static void setMeContact(std::optional<std::string> identifier);
    // The next fetch, or the next count, fails with `error` and reads nothing.
    static void failNextFetch(KQErrorRef error);
    static void failNextCount(KQErrorRef error);
    // Each fetch as "keys=<k,…> predicate=<…> sort=<n> unify=<0|1>".
    static std::vector<std::string> fetchJournal();
    static void postFavoritesChanged();
    static void reset();
};
