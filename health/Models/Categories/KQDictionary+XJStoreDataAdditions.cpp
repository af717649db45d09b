/*
 * Reads fields out of a store record by wrapping the dictionary in a lookup item or in artwork
 * objects, and takes the first offer or artwork where there are several. The store library's
 * classes are checked for before use, so without them the reads fall back to an empty item or an
 * empty list.
 */
#include "health/Models/Categories/KQDictionary+XJStoreDataAdditions.h"

#include "health/Models/QVStoreDataProvider.h"
#include "health/Models/QVStoreLibrary.h"
#include "platform/kits/storeservices/KQStoreServicesLibrary.h"

std::shared_ptr<KQStoreLookupItem> XJStoreDataAdditions::_xj_lookupItem(const KQDictionary& record) {
    // Without the library's item class a record reads as empty.
    return KQStoreLookupItem::initWithLookupDictionary(QVStoreLibraryHasClass(KQStoreLookupItemClassName) ? record : KQDictionary{});
}

std::vector<std::shared_ptr<KQStoreArtwork>> XJStoreDataAdditions::_xj_artwork(const KQDictionary& record) {
    // This checks for the artwork class; the item class is checked separately in _xj_lookupItem.
    if (!QVStoreLibraryHasClass(KQStoreArtworkClassName)) return {};
    return _xj_lookupItem(record)->artwork();
}

std::optional<KQStoreOffer> XJStoreDataAdditions::_xj_defaultOffer(const KQDictionary& record) {
    auto offers = _xj_lookupItem(record)->offers();
    if (offers.empty()) return std::nullopt;
    return offers.front();
}

std::optional<std::string> XJStoreDataAdditions::xj_priceFormatted(const KQDictionary& record) {
    const auto offer = _xj_defaultOffer(record);
    // The negated comparison also catches NaN: a price of 0, below 0 or NaN gives none, while 0.99
    // gives the offer's own formatted text.
    if (!offer || !(float(offer->price) > 0)) return std::nullopt;
    return offer->formattedPrice;
}

std::vector<std::shared_ptr<KQStoreArtwork>> XJStoreDataAdditions::_xj_circularArtwork(const KQDictionary& record) {
    if (!QVStoreLibraryHasClass(KQStoreArtworkClassName)) return {};
    const KQValue entry = record.get("circularArtwork");
    KQArray list;
    // An entry of another type leaves the list empty.
    if (entry.isArray()) list = entry.arrayValue();
    else if (entry.isDictionary()) list.add(entry);
    std::vector<std::shared_ptr<KQStoreArtwork>> artwork;
    // Elements that are not dictionaries are skipped, so a list of dictionary, string, dictionary
    // gives two artworks.
    for (const KQValue& element : list)
        if (element.isDictionary()) artwork.push_back(KQStoreArtwork::initWithArtworkDictionary(element.dictionaryValue()));
    return artwork;
}

std::optional<std::string> XJStoreDataAdditions::_xj_bestImageURLForWidthFromArtworkArray(
    double width, const std::vector<std::shared_ptr<KQStoreArtwork>>& artwork) {
    if (artwork.empty()) return std::nullopt;
    return artwork.front()->URLWithHeightWidthFormat(width, width, KQStoreArtworkFormatPNG);
}

bool XJStoreDataAdditions::xj_isInstalled(const KQDictionary& record) {
    return record.get(QVAppTableViewCellIsInstalledKey).boolValue();
}
