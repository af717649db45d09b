#pragma once
// Media origins as the watch-media framework shows them, and the origin
// manager: the local origin, the active one and all available ones, with
// three notifications (posted with the manager as object):
//   active origin changed, available origins changed (both without details),
//   device info changed (the changed origins' unique identifiers under
//   QOBOriginsUserInfoKey).
// The manager reads the media-remote service's origins; it announces them
// once (available, then active) half a second after it is first made, and again
// whenever the test face changes them.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/media/KQMediaRemote.h"

class QOBOrigin : public KQObject {
    KQ_CLASS(QOBOrigin, KQObject)
public:
    static std::shared_ptr<QOBOrigin> initWithMediaRemoteOrigin(KQNowPlayingOrigin origin);
    int32_t uniqueIdentifier() const { return origin_.uniqueIdentifier; }
    const std::string& displayName() const { return origin_.displayName; }
    bool isLocal() const { return origin_.isLocal; }
    const KQDictionary& deviceInfo() const { return origin_.deviceInfo; }
    // The handle the media-remote service understands.
    const KQNowPlayingOrigin& mediaRemoteOrigin() const { return origin_; }
    // The device record's external representation (a binary property list).
    KQData deviceInfoExternalRepresentation() const;

    bool isEqual(const KQObject& other) const override;
    uint64_t hash() const override { return uint64_t(uint32_t(origin_.uniqueIdentifier)); }
    std::string description() const override;

protected:
    explicit QOBOrigin(KQNowPlayingOrigin origin) : origin_(std::move(origin)) {}

private:
    KQNowPlayingOrigin origin_;
};
using QOBOriginRef = std::shared_ptr<QOBOrigin>;

inline constexpr const char* QOBOriginManagerActiveOriginDidChangeNotification =
    "QOBOriginManagerActiveOriginDidChangeNotification";
inline constexpr const char* QOBOriginManagerAvailableOriginsDidChangeNotification =
    "QOBOriginManagerAvailableOriginsDidChangeNotification";
inline constexpr const char* QOBOriginManagerDeviceInfoDidChangeNotification =
    "QOBOriginManagerDeviceInfoDidChangeNotification";
inline constexpr const char* QOBOriginsUserInfoKey = "QOBOriginsUserInfoKey";

class QOBOriginManager : public KQObject {
    KQ_CLASS(QOBOriginManager, KQObject)
public:
    static std::shared_ptr<QOBOriginManager> sharedManager();
    QOBOriginRef localOrigin() const;
    QOBOriginRef activeOrigin() const;
    std::vector<QOBOriginRef> availableOrigins() const;
    QOBOriginRef originWithUniqueIdentifier(int32_t uniqueIdentifier) const;

protected:
    QOBOriginManager() = default;
};

// Test face.
class QOBOriginManagerTesting {
public:
    // Replaces the origins and posts available- and active-origin changes.
    static void setOrigins(std::vector<KQNowPlayingOrigin> origins, std::optional<int32_t> active = std::nullopt);
    static void postActiveOriginChanged();
    static void postAvailableOriginsChanged();
    static void postDeviceInfoChanged(std::vector<int32_t> origins);
};
