#pragma once
// Media routes with endpoint discovery, the cloud-music availability
// controller, and the two network observers (the store's network type and
// the media player's cellular-streaming setting).

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"

// A connection to a media endpoint.
class KQNowPlayingEndpointConnection {
public:
    virtual ~KQNowPlayingEndpointConnection() = default;
    bool isConnected() const;
    bool isInvalidated() const;
    // Completes on a global queue; error nil on success. The test face scripts it.
    void connectWithCompletion(std::function<void(KQErrorRef)> completion);

    // Test face: the outcome of the next connect, and how often it was asked.
    void setConnected(bool v);
    void setInvalidated(bool v);
    void setNextConnectError(KQErrorRef error);
    int connectAttempts() const;
    // While held, a connect's completion waits; releasing delivers it.
    void setHoldsCompletion(bool hold);

private:
    mutable std::mutex mutex_;
    bool hold_ = false;
    std::function<void()> held_;
    bool connected_ = false, invalidated_ = false;
    KQErrorRef nextError_;
    int attempts_ = 0;
};

struct KQNowPlayingRoute {
    std::string routeUID;
    std::shared_ptr<KQNowPlayingEndpointConnection> connection;  // none for a route without an endpoint connection
};

class KQMediaRouteController;
class KQMediaRouteControllerDelegate {
public:
    virtual ~KQMediaRouteControllerDelegate() = default;
    virtual void routingControllerAvailableRoutesDidChange(KQMediaRouteController* controller) = 0;
};

// Discovery modes: 0 none, 3 detailed (endpoints are looked for).
class KQMediaRouteController : public KQObject {
    KQ_CLASS(KQMediaRouteController, KQObject)
public:
    static std::shared_ptr<KQMediaRouteController> initWithName(std::string name);
    ~KQMediaRouteController() override;
    const std::string& name() const { return name_; }
    void setDelegate(std::weak_ptr<KQMediaRouteControllerDelegate> delegate);
    int64_t discoveryMode() const;
    void setDiscoveryMode(int64_t mode);
    std::vector<std::shared_ptr<KQNowPlayingRoute>> availableRoutes() const;

    // Internal: the test face's routes changed.
    static void _routesChanged();

protected:
    explicit KQMediaRouteController(std::string name) : name_(std::move(name)) {}

private:
    std::string name_;
    mutable std::mutex mutex_;
    std::weak_ptr<KQMediaRouteControllerDelegate> delegate_;
    int64_t mode_ = 0;
};

inline constexpr const char* KQCloudAvailabilityCanShowCloudTracksDidChangeNotification =
    "KQCloudAvailabilityCanShowCloudTracksDidChangeNotification";
class KQCloudAvailabilityController : public KQObject {
    KQ_CLASS(KQCloudAvailabilityController, KQObject)
public:
    static std::shared_ptr<KQCloudAvailabilityController> sharedController();
    bool canShowCloudTracks() const;
    void beginObservingNetworkReachability();
    bool isObservingNetworkReachability() const;

protected:
    KQCloudAvailabilityController() = default;
};

enum class KQStoreNetworkType : int64_t { None = 0, WiFi = 1, Cellular = 2 };
inline constexpr const char* KQStoreNetworkTypeChangedNotification = "KQStoreNetworkTypeChangedNotification";
class KQStoreNetworkObserver : public KQObject {
    KQ_CLASS(KQStoreNetworkObserver, KQObject)
public:
    static std::shared_ptr<KQStoreNetworkObserver> sharedInstance();
    KQStoreNetworkType networkType() const;

protected:
    KQStoreNetworkObserver() = default;
};

inline constexpr const char* KQMusicCellularStreamingAllowedChangedNotification =
    "KQMusicCellularStreamingAllowedChangedNotification";
class KQMediaPlayerNetworkObserver : public KQObject {
    KQ_CLASS(KQMediaPlayerNetworkObserver, KQObject)
public:
    static std::shared_ptr<KQMediaPlayerNetworkObserver> sharedNetworkObserver();
    bool isMusicCellularStreamingAllowed() const;

protected:
    KQMediaPlayerNetworkObserver() = default;
};
