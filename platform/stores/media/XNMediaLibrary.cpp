#include <algorithm>
#include <mutex>

#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/stores/media/XNMediaTesting.h"
#include "platform/stores/media/XNModelLibraryRequest.h"
#include "platform/stores/media/ZEKMediaPinningManager.h"

namespace {

struct Library {
    std::mutex mutex;
    std::vector<XNTestPlaylist> playlists;
    KQErrorRef error;
    bool errorWithResults = false;
    std::vector<XNRequestRecord> requests;
    std::optional<int64_t> workoutPlaylist;
    std::vector<std::optional<int64_t>> choices;

    void clear() {
        playlists.clear();
        error = nullptr;
        errorWithResults = false;
        requests.clear();
        workoutPlaylist.reset();
        choices.clear();
    }
};

Library& library() {
    static Library* l = [] {
        auto* made = new Library();
        kq::detail::addTestResetHook([] { XNMediaTesting::reset(); });
        return made;
    }();
    return *l;
}

const KQQueueRef& libraryQueue() {
    static const KQQueueRef queue = KQQueue::serial("com.kq.media.library");
    return queue;
}

bool before(const XNTestPlaylist& a, const XNTestPlaylist& b, const std::vector<XNSortDescriptor>& sort) {
    for (const auto& by : sort) {
        int order = 0;
        if (by.property == XNModelPropertyPlaylistLibraryAddedDate) {
            double x = a.addedDate.timeIntervalSinceReferenceDate(), y = b.addedDate.timeIntervalSinceReferenceDate();
            order = x < y ? -1 : (x > y ? 1 : 0);
        } else if (by.property == XNModelPropertyPlaylistName) {
            order = a.name.compare(b.name);
            order = order < 0 ? -1 : (order > 0 ? 1 : 0);
        }
        if (order != 0) return by.ascending ? order < 0 : order > 0;
    }
    return false;
}

}  // namespace

std::shared_ptr<XNModelKind> XNModelKind::initWithName(std::string name, int64_t variants,
                                                       std::vector<std::shared_ptr<XNModelKind>> kinds, int64_t options) {
    auto kind = std::shared_ptr<XNModelKind>(new XNModelKind());
    kind->name_ = std::move(name);
    kind->variants_ = variants;
    kind->kinds_ = std::move(kinds);
    kind->options_ = options;
    return kind;
}

std::string XNModelKind::description() const {
    std::string out = name_ + "(";
    bool variantsShown = name_ != "entry";
    if (variantsShown) out += std::to_string(variants_);
    for (size_t i = 0; i < kinds_.size(); ++i) {
        if (variantsShown || i > 0) out += "; ";
        out += kinds_[i] ? kinds_[i]->description() : std::string("none");
    }
    if (name_ == "playlist") out += "; options " + std::to_string(options_);
    return out + ")";
}

XNModelKindRef XNModelSong::kindWithVariants(int64_t variants) { return XNModelKind::initWithName("song", variants); }

XNModelKindRef XNModelPlaylistEntry::kindWithKinds(std::vector<XNModelKindRef> kinds) {
    return XNModelKind::initWithName("entry", 0, std::move(kinds));
}

XNModelKindRef XNModelPlaylist::kindWithVariantsPlaylistEntryKindOptions(int64_t variants, XNModelKindRef entryKind,
                                                                        int64_t options) {
    return XNModelKind::initWithName("playlist", variants, {std::move(entryKind)}, options);
}

std::shared_ptr<XNPropertySet> XNPropertySet::propertySetWithProperties(std::vector<std::string> properties) {
    auto set = std::shared_ptr<XNPropertySet>(new XNPropertySet());
    set->properties_ = std::move(properties);
    return set;
}

std::shared_ptr<XNModelPlaylist> XNModelPlaylist::initWithNamePersistentIDAddedDate(std::string name, int64_t persistentID,
                                                                                   KQDate addedDate) {
    auto playlist = std::shared_ptr<XNModelPlaylist>(new XNModelPlaylist());
    playlist->name_ = std::move(name);
    playlist->identifiers_.deviceLibraryPersistentID = persistentID;
    playlist->addedDate_ = addedDate;
    return playlist;
}

void XNModelResults::enumerateItemsUsingBlock(
    const std::function<void(const std::shared_ptr<XNModelPlaylist>&, size_t, bool*)>& block) const {
    bool stop = false;
    for (size_t i = 0; i < items_.size() && !stop; ++i) block(items_[i], i, &stop);
}

std::shared_ptr<XNModelResponse> XNModelResponse::initWithResults(XNModelResults results) {
    auto response = std::shared_ptr<XNModelResponse>(new XNModelResponse());
    response->results_ = std::move(results);
    return response;
}

std::shared_ptr<XNModelLibraryRequest> XNModelLibraryRequest::init() {
    return std::shared_ptr<XNModelLibraryRequest>(new XNModelLibraryRequest());
}

void XNModelLibraryRequest::performWithResponseHandler(ResponseHandler handler) {
    XNRequestRecord record;
    record.itemKind = itemKind_ ? itemKind_->description() : std::string();
    if (itemProperties_) record.properties = itemProperties_->properties();
    for (const auto& by : sort_) record.sort.emplace_back(by.property, by.ascending);
    std::vector<XNTestPlaylist> playlists;
    KQErrorRef error;
    bool withResults = true;
    {
        Library& l = library();
        std::lock_guard lock(l.mutex);
        l.requests.push_back(record);
        // Only playlist requests find anything: the library holds nothing else yet.
        if (itemKind_ && itemKind_->name() == "playlist") playlists = l.playlists;
        error = l.error;
        withResults = !error || l.errorWithResults;
    }
    std::stable_sort(playlists.begin(), playlists.end(),
                     [sort = sort_](const auto& a, const auto& b) { return before(a, b, sort); });
    if (!handler) return;
    libraryQueue()->async([handler = std::move(handler), playlists, error, withResults] {
        std::shared_ptr<XNModelResponse> response;
        if (withResults) {
            std::vector<std::shared_ptr<XNModelPlaylist>> items;
            for (const auto& p : playlists)
                items.push_back(XNModelPlaylist::initWithNamePersistentIDAddedDate(p.name, p.persistentID, p.addedDate));
            response = XNModelResponse::initWithResults(XNModelResults(std::move(items)));
        }
        handler(response, error);
    });
}

std::shared_ptr<ZEKMediaPinningManager> ZEKMediaPinningManager::sharedManager() {
    static const auto manager = std::shared_ptr<ZEKMediaPinningManager>(new ZEKMediaPinningManager());
    return manager;
}

std::optional<int64_t> ZEKMediaPinningManager::workoutPlaylistID() const {
    Library& l = library();
    std::lock_guard lock(l.mutex);
    return l.workoutPlaylist;
}

void ZEKMediaPinningManager::setWorkoutPlaylistID(std::optional<int64_t> playlistID) {
    Library& l = library();
    std::lock_guard lock(l.mutex);
    l.workoutPlaylist = playlistID;
    l.choices.push_back(playlistID);
}

namespace XNMediaTesting {

void setPlaylists(std::vector<XNTestPlaylist> playlists) {
    Library& l = library();
    std::lock_guard lock(l.mutex);
    l.playlists = std::move(playlists);
}

void setError(KQErrorRef error, bool withResults) {
    Library& l = library();
    std::lock_guard lock(l.mutex);
    l.error = std::move(error);
    l.errorWithResults = withResults;
}

std::vector<XNRequestRecord> requests() {
    Library& l = library();
    std::lock_guard lock(l.mutex);
    return l.requests;
}

void setWorkoutPlaylistID(std::optional<int64_t> playlistID) {
    Library& l = library();
    std::lock_guard lock(l.mutex);
    l.workoutPlaylist = playlistID;
}

std::vector<std::optional<int64_t>> workoutPlaylistChoices() {
    Library& l = library();
    std::lock_guard lock(l.mutex);
    return l.choices;
}

void reset() {
    Library& l = library();
    std::lock_guard lock(l.mutex);
    l.clear();
}

}  // namespace XNMediaTesting

KQ_REGISTER_CLASS(XNModelLibraryRequest)
KQ_REGISTER_CLASS(ZEKMediaPinningManager)
