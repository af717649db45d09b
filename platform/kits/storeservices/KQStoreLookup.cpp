/*
 * Answers store lookups from scripted items, or from a catalogue file when the script has none for
 * the request. Starting a request records it, settles its response or error under the script's
 * mutex, and then delivers that result on a serial queue, after a delay if one is set. Items and
 * artwork wrap the dictionaries they were made from and read fields on demand, with empty or zero
 * defaults for missing or mistyped values. The testing functions fill the same script, and a reset
 * hook clears it.
 */
#include "platform/kits/storeservices/KQStoreLookup.h"

#include <charconv>
#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQRoot.h"
#include "platform/plist/KQPlist.h"

KQ_REGISTER_CLASS(KQStoreLookupItem)
KQ_REGISTER_CLASS(KQStoreLookupResponse)
KQ_REGISTER_CLASS(KQStoreLookupRequest)
KQ_REGISTER_CLASS(KQStoreArtwork)

namespace {

struct Script {
    std::mutex mutex;
    std::map<std::string, std::vector<KQDictionary>> items;
    std::map<int64_t, KQDictionary> itemsByIdentifier;
    KQErrorRef error;
    double delay = 0;
    // Strong references: started requests stay alive until the reset hook clears the list.
    std::vector<std::shared_ptr<KQStoreLookupRequest>> started;
    std::vector<std::string> startedOn;
};

Script& script() {
    static Script* made = [] {
        auto* s = new Script();
        kq::detail::addTestResetHook([s] {
            std::lock_guard lock(s->mutex);
            s->items.clear();
            s->itemsByIdentifier.clear();
            s->error.reset();
            s->delay = 0;
            s->started.clear();
            s->startedOn.clear();
        });
        return s;
    }();
    return *made;
}

KQQueueRef serviceQueue() {
    // One serial queue for the whole process, so lookup blocks run one after another and never
    // overlap.
    static KQQueueRef queue = KQQueue::serial("com.orvane.storeservices.lookup");
    return queue;
}

}  // namespace

std::optional<int64_t> KQStoreItemIdentifierFromValue(const KQValue& value) {
    if (value.isInteger()) {
        // Unsigned and signed values are tested apart, because an unsigned value above INT64_MAX
        // would not fit the result. 9223372036854775808 and -1 both give nullopt, and 0 is
        // accepted.
        if (value.isUnsigned() ? value.unsignedValue() > uint64_t(INT64_MAX) : value.integerValue() < 0) return std::nullopt;
        return value.integerValue();
    }
    if (!value.isString()) return std::nullopt;
    const std::string& text = value.stringValue();
    // Digits only, so "-5", "+5", " 5" and "12a" are turned away here. "007" passes and becomes 7.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    int64_t parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // A string of digits can still be too large: twenty nines make from_chars report an
    // out-of-range error, which ends as nullopt.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return parsed;
}

std::shared_ptr<KQStoreLookupItem> KQStoreLookupItem::initWithLookupDictionary(KQDictionary dictionary) {
    auto item = std::shared_ptr<KQStoreLookupItem>(new KQStoreLookupItem());
    item->dictionary_ = std::move(dictionary);
    return item;
}

namespace {

std::string stringFor(const KQDictionary& dictionary, const char* key) {
    const KQValue value = dictionary.get(key);
    return value.isString() ? value.stringValue() : std::string();
}

// Visits the dictionaries of the list under the key, in order. A missing key or a value that is
// not an array visits nothing, and elements of other types are skipped.
template <class Each>
void forEachDictionary(const KQDictionary& dictionary, const char* key, Each each) {
    const KQValue list = dictionary.get(key);
    if (!list.isArray()) return;
    for (const KQValue& element : list.arrayValue())
        if (element.isDictionary()) each(element.dictionaryValue());
}

void replaceAll(std::string& text, const std::string& placeholder, const std::string& value) {
    // The search resumes after the inserted text, so a value that itself contains the placeholder
    // is not expanded again and the loop ends.
    for (size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
}

// The catalogue's items for the identifiers, in the order asked.
std::vector<std::shared_ptr<KQStoreLookupItem>> catalogueItems(const std::vector<std::string>& bundleIdentifiers,
                                                               const std::vector<int64_t>& itemIdentifiers) {
    std::vector<std::shared_ptr<KQStoreLookupItem>> found;
    // Read afresh on each call, so a changed catalogue file is seen by the next lookup that falls
    // back to it.
    const KQValue catalogue = KQPlist::read(KQRoot::resolve(KQStoreCataloguePath));
    if (!catalogue.isArray()) return found;
    // Scans the whole catalogue for one identifier. Several entries may match, and an entry that
    // matches both a bundle and an item identifier is returned twice.
    auto each = [&](auto matches) {
        for (const KQValue& entry : catalogue.arrayValue())
            if (entry.isDictionary() && matches(entry.dictionaryValue()))
                found.push_back(KQStoreLookupItem::initWithLookupDictionary(entry.dictionaryValue()));
    };
    for (const auto& bundleIdentifier : bundleIdentifiers)
        each([&](const KQDictionary& d) { return d.get("bundleId").isString() && d.get("bundleId").stringValue() == bundleIdentifier; });
    for (int64_t identifier : itemIdentifiers)
        each([&](const KQDictionary& d) { return KQStoreItemIdentifierFromValue(d.get("id")) == identifier; });
    return found;
}

// The cast drops the fraction, so 59.9 gives "59"; std::to_string on the double itself would put
// decimals into the URL.
std::string sizeText(double size) { return std::to_string(int64_t(size)); }

}  // namespace

std::string KQStoreLookupItem::displayName() const { return stringFor(dictionary_, "name"); }

std::string KQStoreLookupItem::bundleIdentifier() const { return stringFor(dictionary_, "bundleId"); }

int64_t KQStoreLookupItem::storeItemIdentifier() const {
    const KQValue value = dictionary_.get("id");
    // The same range rule as KQStoreItemIdentifierFromValue, but a string id is not converted
    // here. Zero stands for an absent or unusable identifier.
    if (!value.isInteger() || (value.isUnsigned() && value.unsignedValue() > uint64_t(INT64_MAX)) ||
        (!value.isUnsigned() && value.integerValue() < 0))
        return 0;
    return value.integerValue();
}

std::vector<KQStoreOffer> KQStoreLookupItem::offers() const {
    std::vector<KQStoreOffer> offers;
    forEachDictionary(dictionary_, "offers", [&](const KQDictionary& offer) {
        const KQValue price = offer.get("price");
        // An offer without a numeric price is still listed, with price 0, so the result keeps one
        // entry per offer dictionary.
        offers.push_back({price.isNumber() ? price.doubleValue() : 0, stringFor(offer, "formattedPrice")});
    });
    return offers;
}

std::vector<std::shared_ptr<KQStoreArtwork>> KQStoreLookupItem::artwork() const {
    std::vector<std::shared_ptr<KQStoreArtwork>> artwork;
    forEachDictionary(dictionary_, "artwork",
                      [&](const KQDictionary& image) { artwork.push_back(KQStoreArtwork::initWithArtworkDictionary(image)); });
    return artwork;
}

std::vector<std::string> KQStoreLookupItem::genreNames() const {
    std::vector<std::string> names;
    const KQValue list = dictionary_.get("genreNames");
    if (!list.isArray()) return names;
    for (const KQValue& name : list.arrayValue())
        if (name.isString()) names.push_back(name.stringValue());
    return names;
}

std::shared_ptr<KQStoreArtwork> KQStoreArtwork::initWithArtworkDictionary(KQDictionary dictionary) {
    auto artwork = std::shared_ptr<KQStoreArtwork>(new KQStoreArtwork());
    artwork->dictionary_ = std::move(dictionary);
    return artwork;
}

std::string KQStoreArtwork::URLWithHeightWidthFormat(double height, double width, const std::string& format) const {
    // Without a string URL the result is empty. With height 100, width 200 and format "png",
    // "art/{w}x{h}.{f}" becomes "art/200x100.png"; note that height is the first parameter.
    std::string url = stringFor(dictionary_, "url");
    replaceAll(url, "{w}", sizeText(width));
    replaceAll(url, "{h}", sizeText(height));
    replaceAll(url, "{f}", format);
    return url;
}

std::shared_ptr<KQStoreLookupResponse> KQStoreLookupResponse::initWithItems(std::vector<std::shared_ptr<KQStoreLookupItem>> items) {
    auto response = std::shared_ptr<KQStoreLookupResponse>(new KQStoreLookupResponse());
    response->items_ = std::move(items);
    return response;
}

std::shared_ptr<KQStoreLookupRequest> KQStoreLookupRequest::init() {
    return std::shared_ptr<KQStoreLookupRequest>(new KQStoreLookupRequest());
}

void KQStoreLookupRequest::startWithLookupBlock(LookupBlock block) {
    Script& s = script();
    std::shared_ptr<KQStoreLookupResponse> response;
    KQErrorRef error;
    double delay = 0;
    {
        std::lock_guard lock(s.mutex);
        // The request must be owned by a shared_ptr, as init provides, for shared_from_this to
        // work. It is recorded even when an error is scripted or the block is null.
        s.started.push_back(std::static_pointer_cast<KQStoreLookupRequest>(shared_from_this()));
        auto current = KQQueue::current();
        // The label of the queue the caller started on, or an empty string when there is no
        // current queue. It shares its index with the entry just added to started.
        s.startedOn.push_back(current ? current->label() : std::string());
        delay = s.delay;
        error = s.error;
        // With a scripted error the response stays null; otherwise the response is set, possibly
        // with no items, and the error is null.
        if (!error) {
            std::vector<std::shared_ptr<KQStoreLookupItem>> found;
            for (const auto& identifier : bundleIdentifiers_) {
                auto it = s.items.find(identifier);
                if (it == s.items.end()) continue;
                for (const auto& dictionary : it->second) found.push_back(KQStoreLookupItem::initWithLookupDictionary(dictionary));
            }
            for (int64_t identifier : itemIdentifiers_) {
                auto it = s.itemsByIdentifier.find(identifier);
                if (it != s.itemsByIdentifier.end()) found.push_back(KQStoreLookupItem::initWithLookupDictionary(it->second));
            }
            // The catalogue is a fallback for the whole request, not per identifier. If "a" is
            // scripted and "b" is not, asking for both returns just the items of "a". An empty
            // scripted list counts as nothing found.
            if (found.empty()) found = catalogueItems(bundleIdentifiers_, itemIdentifiers_);
            response = KQStoreLookupResponse::initWithItems(std::move(found));
        }
    }
    if (!block) return;
    // The result was fixed when the request started, so items or errors scripted during the delay
    // do not change this answer. The block runs with the script's mutex free and may start another
    // lookup.
    auto answer = [block = std::move(block), response, error] { block(response, error); };
    if (delay > 0) serviceQueue()->after(delay, answer);
    else serviceQueue()->async(answer);
}

void KQStoreLookupTesting::setItemsForBundleIdentifier(const std::string& bundleIdentifier, std::vector<KQDictionary> lookupDictionaries) {
    Script& s = script();
    std::lock_guard lock(s.mutex);
    // Replaces the earlier list for this bundle identifier instead of adding to it.
    s.items[bundleIdentifier] = std::move(lookupDictionaries);
}

void KQStoreLookupTesting::setLookupError(KQErrorRef error) {
    Script& s = script();
    std::lock_guard lock(s.mutex);
    s.error = std::move(error);
}

void KQStoreLookupTesting::setAnswerDelay(double seconds) {
    Script& s = script();
    std::lock_guard lock(s.mutex);
    s.delay = seconds;
}

std::vector<std::shared_ptr<KQStoreLookupRequest>> KQStoreLookupTesting::startedRequests() {
    Script& s = script();
    std::lock_guard lock(s.mutex);
    // Returns a copy of the list, but its pointers refer to the same request objects.
    return s.started;
}

std::vector<std::string> KQStoreLookupTesting::startedQueueLabels() {
    Script& s = script();
    std::lock_guard lock(s.mutex);
    return s.startedOn;
}

void KQStoreLookupTesting::setItemForItemIdentifier(int64_t itemIdentifier, KQDictionary lookupDictionary) {
    Script& s = script();
    std::lock_guard lock(s.mutex);
    // Overwrites any id the dictionary came with, so the item found under this key carries the
    // same identifier. The parameter is a copy, so the change stays out of the caller's
    // dictionary.
    lookupDictionary.set("id", itemIdentifier);
    s.itemsByIdentifier[itemIdentifier] = std::move(lookupDictionary);
}
