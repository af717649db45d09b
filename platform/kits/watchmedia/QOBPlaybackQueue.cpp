/*
 * Watches one origin's playback queue and encodes it as full or delta data. Notifications arrive
 * on a serial queue, are filtered by origin identifier and passed to the delegate, while the
 * encoders read the items afresh from the media-remote service. Observation and encoding share one
 * metadata form, so what counts as a change is what would be sent. A mutex guards the delegate,
 * the origin and the last reported metadata, and is released before the delegate is called.
 */
#include "platform/kits/watchmedia/QOBPlaybackQueue.h"

#include "platform/kits/watchmedia/QOBMessages.h"
#include "platform/proto/WPDataReader.h"
#include "platform/proto/WPDataWriter.h"

namespace {

// Longest queue a decoder accepts.
constexpr size_t kMaxItems = 100000;

void putBytes(WPDataWriter& w, uint64_t field, const KQData& data) {
    w.writeTaggedLengthDelimited(field, data.data(), data.size());
}
// What the queue carries of an item: its info without the moving position.
KQData queueMetadata(const KQNowPlayingContentItem& item) {
    // Elapsed time, timestamp and rate go together: keeping any one of them would make play, pause
    // or seek look like new content.
    KQDictionary info = item.nowPlayingInfo();
    info.remove(KQNowPlayingInfoElapsedTime);
    info.remove(KQNowPlayingInfoTimestamp);
    info.remove(KQNowPlayingInfoPlaybackRate);
    return QOBNowPlayingInfoToProtobuf(info);
}
// The nested record that decode() reads back: field 1 is the identifier, field 2 the metadata.
KQData itemRecord(const KQNowPlayingContentItem& item) {
    WPDataWriter w;
    w.writeTaggedLengthDelimited(1, reinterpret_cast<const uint8_t*>(item.identifier().data()),
                                 item.identifier().size());
    putBytes(w, 2, queueMetadata(item));
    return w.takeBytes();
}
bool readBytes(WPDataReader& r, std::string& out) {
    const uint8_t* p = nullptr;
    size_t n = 0;
    if (!r.readLengthDelimitedView(p, n)) return false;
    // The view points into the reader's buffer, so the bytes are copied out to outlive it.
    out.assign(reinterpret_cast<const char*>(p), n);
    return true;
}

}  // namespace

// Reads both encodings, returning none for malformed input. Empty data is valid and gives an empty
// queue that is not a delta. Unknown fields are skipped, so added fields do not break this reader.
std::optional<QOBPlaybackQueueData> QOBPlaybackQueueData::decode(const KQData& data) {
    QOBPlaybackQueueData out;
    WPDataReader r(data.data(), data.size());
    while (r.hasMoreData()) {
        const uint64_t tag = r.readVarint();
        // The low three bits are the wire type and the rest is the field number: tag 18 is field 2
        // with type 2, length-delimited.
        const uint64_t field = tag >> 3;
        const uint8_t wt = uint8_t(tag & 7);
        if (r.hasError()) return std::nullopt;
        if ((field == 1 || field == 2) && wt == uint8_t(WPWireType::LengthDelimited)) {
            std::string bytes;
            if (!readBytes(r, bytes)) return std::nullopt;
            // Identifiers and metadata entries count together. A full record with a new identifier
            // adds one of each, so full data of distinct items reaches the limit after 50,000
            // records, while a delta may list 100,000 bare identifiers if no item follows.
            if (out.identifiers.size() + out.metadata.size() >= kMaxItems) return std::nullopt;
            if (field == 1 && out.isDelta) {
                out.identifiers.push_back(bytes);
                continue;
            }
            // An item record.
            WPDataReader ir(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
            std::string identifier, metadata;
            while (ir.hasMoreData()) {
                const uint64_t itag = ir.readVarint();
                if (ir.hasError()) return std::nullopt;
                if ((itag >> 3) == 1 && (itag & 7) == 2) {
                    if (!readBytes(ir, identifier)) return std::nullopt;
                } else if ((itag >> 3) == 2 && (itag & 7) == 2) {
                    if (!readBytes(ir, metadata)) return std::nullopt;
                } else if (!ir.skip(uint8_t(itag & 7))) {
                    return std::nullopt;
                }
            }
            // In full data the record order is the queue order. In a delta the order comes from
            // the bare identifiers, so a field 2 item adds metadata only. A repeated identifier
            // keeps its last metadata.
            if (field == 1) out.identifiers.push_back(identifier);
            out.metadata[identifier] = KQData(metadata.begin(), metadata.end());
        } else if (field == 3 && wt == uint8_t(WPWireType::Varint)) {
            // The marker leads a delta, so later field-1 records are plain identifiers.
            out.isDelta = r.readVarint() != 0;
        } else if (!r.skip(wt)) {
            return std::nullopt;
        }
    }
    // Catches a failed read that ended the loop, such as a marker without its value.
    if (r.hasError()) return std::nullopt;
    return out;
}

std::shared_ptr<QOBPlaybackQueue> QOBPlaybackQueue::new_() {
    return std::shared_ptr<QOBPlaybackQueue>(new QOBPlaybackQueue());
}

QOBPlaybackQueue::~QOBPlaybackQueue() {
    // The observer blocks hold weak references, so one already queued when the object goes away
    // finds nothing and returns.
    for (auto& t : tokens_) KQNotificationCenter::defaultCenter().removeObserver(t);
}

void QOBPlaybackQueue::setDelegate(std::weak_ptr<QOBPlaybackQueueDelegate> delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}

// The origin must not be null, since its identifier is read below. The object must be owned by a
// shared pointer, as new_() arranges, for the weak reference to work.
void QOBPlaybackQueue::beginObservingRazorezavPlaybackQueueForOrigin(const QOBOriginRef& origin) {
    {
        std::lock_guard lock(mutex_);
        origin_ = origin;
    }
    {
        // items() needs origin_ to be set and takes the mutex itself. It therefore runs after the
        // block above and before the next lock, because this mutex is not recursive.
        auto current = items();
        std::lock_guard lock(mutex_);
        // Records the starting metadata before the observers are added, so a first notification
        // that changes nothing but the position is not reported.
        for (const auto& item : current) known_[item->identifier()] = queueMetadata(*item);
    }
    auto queue = KQQueue::serial("com.kq.watchmedia.playbackqueue");
    std::weak_ptr<QOBPlaybackQueue> weak = weak_from_this();
    const int32_t id = origin->uniqueIdentifier();
    // Captures the identifier by value, so the filter does not depend on the origin object's
    // lifetime.
    auto mine = [id](const KQNotification& n) { return n.userInfo[KQNowPlayingOriginUserInfoKey].intValue() == id; };
    tokens_.push_back(KQNotificationCenter::defaultCenter().addObserverForName(
        KQNowPlayingPlaybackQueueChangedNotification, nullptr, queue, [weak, mine](const KQNotification& n) {
            auto self = weak.lock();
            if (!self || !mine(n)) return;
            std::shared_ptr<QOBPlaybackQueueDelegate> d;
            {
                std::lock_guard lock(self->mutex_);
                // The delegate is copied under the lock and called after it is released. It may
                // then ask for queue data, which locks the same mutex.
                d = self->delegate_.lock();
            }
            if (d) d->playbackQueueDidChange(self.get());
        }));
    tokens_.push_back(KQNotificationCenter::defaultCenter().addObserverForName(
        KQNowPlayingContentItemsChangedNotification, nullptr, queue, [weak, mine](const KQNotification& n) {
            auto self = weak.lock();
            if (!self || !mine(n)) return;
            std::shared_ptr<QOBPlaybackQueueDelegate> d;
            {
                std::lock_guard lock(self->mutex_);
                d = self->delegate_.lock();
            }
            if (!d) return;
            // Only items whose queue metadata changed count; a moving position does not.
            std::vector<KQNowPlayingContentItemRef> changed;
            const KQArray ids = n.userInfo[KQNowPlayingUpdatedContentItemsUserInfoKey].arrayValue();
            for (const auto& item : self->items()) {
                if (!ids.contains(KQValue(item->identifier()))) continue;
                KQData metadata = queueMetadata(*item);
                std::lock_guard lock(self->mutex_);
                // An item added since observing began has no entry yet, so this creates an empty
                // one and the item counts as changed unless its metadata is empty too.
                auto& known = self->known_[item->identifier()];
                if (known == metadata) continue;
                known = std::move(metadata);
                changed.push_back(item);
            }
            // One call carries the whole batch, and there is none when only positions moved.
            if (!changed.empty()) d->playbackQueueContentItemsDidChange(self.get(), changed);
        }));
}

std::vector<KQNowPlayingContentItemRef> QOBPlaybackQueue::items() const {
    QOBOriginRef origin;
    {
        std::lock_guard lock(mutex_);
        // The service is asked with a copy, so the mutex is not held during that call.
        origin = origin_;
    }
    if (!origin) return {};
    return KQMediaRemote::sharedInstance()->playbackQueueItemsForOrigin(origin->mediaRemoteOrigin());
}

KQData QOBPlaybackQueue::fullPlaybackQueueData() const { return fullDataOfItems(items()); }

std::optional<KQData> QOBPlaybackQueue::deltaPlaybackQueueDataFromPreviousDataInvalidatedMetadataIdentifiers(
    const std::optional<KQData>& previous, const std::set<std::string>& invalidated) const {
    return deltaOfItems(items(), previous, invalidated);
}

KQData QOBPlaybackQueue::fullDataOfItems(const std::vector<KQNowPlayingContentItemRef>& items) {
    WPDataWriter w;
    // No marker is written, which is how decode() tells full data from a delta.
    for (const auto& item : items) putBytes(w, 1, itemRecord(*item));
    return w.takeBytes();
}

std::optional<KQData> QOBPlaybackQueue::deltaOfItems(const std::vector<KQNowPlayingContentItemRef>& items,
                                                     const std::optional<KQData>& previous,
                                                     const std::set<std::string>& invalidated) {
    // With missing or undecodable previous data this stays empty, so each current item is sent
    // with its metadata.
    QOBPlaybackQueueData before;
    if (previous)
        if (auto decoded = QOBPlaybackQueueData::decode(*previous)) before = std::move(*decoded);
    std::vector<std::string> order;
    std::vector<KQNowPlayingContentItemRef> sent;
    for (const auto& item : items) {
        order.push_back(item->identifier());
        // Changed metadata alone does not resend an item; the caller must list its identifier as
        // invalidated. For example, from A, B to B, C with nothing invalidated, the order is B, C
        // and only C is sent.
        if (!before.metadata.count(item->identifier()) || invalidated.count(item->identifier())) sent.push_back(item);
    }
    // A removal or a move sends no item but changes the order, so it still produces a delta.
    if (previous && order == before.identifiers && sent.empty()) return std::nullopt;
    WPDataWriter w;
    // The marker must come first, because decode() chooses how to read field 1 by whether it has
    // already seen the marker.
    w.writeTag(3, WPWireType::Varint);
    w.writeVarint(1);
    for (const auto& id : order)
        w.writeTaggedLengthDelimited(1, reinterpret_cast<const uint8_t*>(id.data()), id.size());
    for (const auto& item : sent) putBytes(w, 2, itemRecord(*item));
    return w.takeBytes();
}
