#pragma once

// What an app record of the recommended-apps data says: the store's lookup
// dictionary read through a lookup item made afresh on every call, plus the
// installed flag fixed when the records arrived. Records are outside input:
// every read checks its type.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQValue.h"
#include "platform/kits/storeservices/KQStoreLookup.h"

struct XJStoreDataAdditions {
    static std::shared_ptr<KQStoreLookupItem> _xj_lookupItem(const KQDictionary& record);
    static std::string xj_title(const KQDictionary& record) { return _xj_lookupItem(record)->displayName(); }
    static std::string xj_bundleId(const KQDictionary& record) { return _xj_lookupItem(record)->bundleIdentifier(); }
    static int64_t xj_storeID(const KQDictionary& record) { return _xj_lookupItem(record)->storeItemIdentifier(); }
    static std::optional<KQStoreOffer> _xj_defaultOffer(const KQDictionary& record);
    // None for a free app or one without an offer.
    static std::optional<std::string> xj_priceFormatted(const KQDictionary& record);
    // "circularArtwork" as a list, or a single dictionary as a list of one.
    static std::vector<std::shared_ptr<KQStoreArtwork>> _xj_circularArtwork(const KQDictionary& record);
    static std::vector<std::shared_ptr<KQStoreArtwork>> _xj_artwork(const KQDictionary& record);
    // The first artwork's PNG address at `width` by `width`; none without artwork.
    static std::optional<std::string> _xj_bestImageURLForWidthFromArtworkArray(
        double width, const std::vector<std::shared_ptr<KQStoreArtwork>>& artwork);
    static std::optional<std::string> xj_bestCircularImageURLForWidth(const KQDictionary& record, double width) {
        return _xj_bestImageURLForWidthFromArtworkArray(width, _xj_circularArtwork(record));
    }
    static std::optional<std::string> xj_bestImageURLForWidth(const KQDictionary& record, double width) {
        return _xj_bestImageURLForWidthFromArtworkArray(width, _xj_artwork(record));
    }
    static std::vector<std::string> xj_categories(const KQDictionary& record) { return _xj_lookupItem(record)->genreNames(); }
    static bool xj_isInstalled(const KQDictionary& record);
};
