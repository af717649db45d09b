#pragma once

// The telephony interface kit's favourites controller and its voicemail
// visibility answer.
//
// The controller lists the contacts store's favourites in order, prefetches
// the contacts of the first `prefetchCount` entries, and keeps at most
// KJFavoritesMaximumEntryCount entries. Its own edits and changes saved by
// any other process post KJFavoritesControllerFavoritesEntriesDidChangeNotification
// on the main queue with the controller as object.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/stores/contacts/PCContact.h"
#include "platform/stores/contacts/PCContactStore.h"
#include "platform/stores/contacts/PCFavorites.h"

inline constexpr const char KJFavoritesControllerFavoritesEntriesDidChangeNotification[] =
    "KJFavoritesControllerFavoritesEntriesDidChangeNotification";
inline constexpr size_t KJFavoritesMaximumEntryCount = 50;

class KJFavoritesController : public KQObject {
    KQ_CLASS(KJFavoritesController, KQObject)

public:
    static std::shared_ptr<KJFavoritesController> initWithPrefetchCount(size_t prefetchCount);
    ~KJFavoritesController() override;

    size_t prefetchCount() const { return prefetchCount_; }
    std::vector<PCFavoritesEntryRef> favoritesEntries() const;
    bool canAddEntry() const;
    // None without contacts access.
    const PCContactStoreRef& contactStore() const { return store_; }

    PCContactRef contactForFavoritesEntry(const PCFavoritesEntry& entry) const;
    PCContactRef contactForFavoritesEntryKeyDescriptors(const PCFavoritesEntry& entry,
                                                       const std::vector<std::string>& keys) const;
    // The short text naming how the entry reaches its contact: the number's
    // label for a call ("voice" without one), else "video", "message",
    // "mail" or "TTY".
    std::string transportNameForFavoritesEntry(const PCFavoritesEntry& entry) const;

    // False when full or the entry is already listed.
    bool addEntry(const PCFavoritesEntryRef& entry);
    void moveEntryAtIndexToIndex(size_t from, size_t to);
    void removeEntriesAtIndexes(const std::vector<size_t>& indexes);

    struct Impl;

protected:
    KJFavoritesController() = default;

private:
    friend struct KJFavoritesControllerTesting;
    void commit(std::vector<PCFavoritesEntryRef> entries);
    size_t prefetchCount_ = 0;
    PCContactStoreRef store_;
    std::shared_ptr<Impl> impl_;
};
using KJFavoritesControllerRef = std::shared_ptr<KJFavoritesController>;

// Whether voicemail screens are hidden: on devices without a cellular
// baseband (the boolean device answer "HasBaseband" set to false).
bool KJShouldHideVoicemailUI();

struct KJFavoritesControllerTesting {
    // The contacts each controller fetched for prefetching, in order.
    static std::vector<std::string> prefetchedContactIdentifiers(const KJFavoritesController& controller);
};
