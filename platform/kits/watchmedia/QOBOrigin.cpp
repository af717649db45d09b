/*
 * Wraps the media-remote service's origins in objects and announces changes to them through the
 * notification center. The manager keeps no list of its own: each query asks the service again and
 * wraps what it returns, so a result is a snapshot. Announcements carry the shared manager as
 * their object, and observers query it for the new state.
 */
#include "platform/kits/watchmedia/QOBOrigin.h"

#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/media/KQMediaRemoteTesting.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/plist/KQPlist.h"

std::shared_ptr<QOBOrigin> QOBOrigin::initWithMediaRemoteOrigin(KQNowPlayingOrigin origin) {
    return std::shared_ptr<QOBOrigin>(new QOBOrigin(std::move(origin)));
}

KQData QOBOrigin::deviceInfoExternalRepresentation() const {
    // A record that cannot be encoded gives empty data rather than an error.
    return KQPlist::dataFromValue(origin_.deviceInfo, KQPlistFormat::Binary).value_or(KQData{});
}

// Another class compares unequal. hash() uses the unique identifier alone, so records that compare
// equal must share that identifier.
bool QOBOrigin::isEqual(const KQObject& other) const {
    auto* o = dynamic_cast<const QOBOrigin*>(&other);
    return o && o->origin_ == origin_;
}

std::string QOBOrigin::description() const {
    return KQFormat("<QOBOrigin %d \"%s\"%s>", origin_.uniqueIdentifier, origin_.displayName.c_str(),
                    origin_.isLocal ? " local" : "");
}

std::shared_ptr<QOBOriginManager> QOBOriginManager::sharedManager() {
    return KQShared<QOBOriginManager>::get([] {
        auto made = std::shared_ptr<QOBOriginManager>(new QOBOriginManager());
        // Origins are found a moment after start, as a discovery would.
        KQQueue::global()->after(0.5, [] {
            // Both posts call sharedManager() themselves. Posting directly from this block would
            // re-enter it while the manager is still being made.
            QOBOriginManagerTesting::postAvailableOriginsChanged();
            QOBOriginManagerTesting::postActiveOriginChanged();
        });
        return made;
    });
}

QOBOriginRef QOBOriginManager::localOrigin() const {
    return QOBOrigin::initWithMediaRemoteOrigin(KQMediaRemote::sharedInstance()->localOrigin());
}

QOBOriginRef QOBOriginManager::activeOrigin() const {
    auto active = KQMediaRemote::sharedInstance()->activeOrigin();
    // Null means the service has no active origin, so callers must check before use.
    return active ? QOBOrigin::initWithMediaRemoteOrigin(*active) : nullptr;
}

std::vector<QOBOriginRef> QOBOriginManager::availableOrigins() const {
    std::vector<QOBOriginRef> out;
    // Wrappers are new on each call; compare them with isEqual(), not by pointer.
    for (auto& o : KQMediaRemote::sharedInstance()->origins()) out.push_back(QOBOrigin::initWithMediaRemoteOrigin(o));
    return out;
}

QOBOriginRef QOBOriginManager::originWithUniqueIdentifier(int32_t uniqueIdentifier) const {
    for (auto& o : availableOrigins())
        if (o->uniqueIdentifier() == uniqueIdentifier) return o;
    return nullptr;
}

void QOBOriginManagerTesting::setOrigins(std::vector<KQNowPlayingOrigin> origins, std::optional<int32_t> active) {
    // The service gets the new origins before either post, so an observer that queries the manager
    // from its callback reads the new state.
    KQMediaRemoteTesting::setOrigins(std::move(origins), active);
    postAvailableOriginsChanged();
    postActiveOriginChanged();
}

void QOBOriginManagerTesting::postActiveOriginChanged() {
    // If no manager exists yet, this makes one, which also schedules its two delayed posts.
    KQNotificationCenter::defaultCenter().postNotificationName(QOBOriginManagerActiveOriginDidChangeNotification,
                                                               QOBOriginManager::sharedManager().get());
}
void QOBOriginManagerTesting::postAvailableOriginsChanged() {
    KQNotificationCenter::defaultCenter().postNotificationName(QOBOriginManagerAvailableOriginsDidChangeNotification,
                                                               QOBOriginManager::sharedManager().get());
}
void QOBOriginManagerTesting::postDeviceInfoChanged(std::vector<int32_t> origins) {
    KQArray ids;
    // The caller names the changed origins; no origin is altered here.
    for (int32_t id : origins) ids.add(int64_t(id));
    KQNotificationCenter::defaultCenter().postNotificationName(QOBOriginManagerDeviceInfoDidChangeNotification,
                                                               QOBOriginManager::sharedManager().get(),
                                                               {{QOBOriginsUserInfoKey, ids}});
}
