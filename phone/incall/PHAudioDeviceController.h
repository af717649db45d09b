#pragma once

// The one shared list of the audio routes the user may pick for the phone
// app's sound, with picking by kind or identifier, restoring the last pick,
// and two notifications (no object, default centre) when the list or the
// pick changes. The list is computed afresh on every read; the picked route
// is a cache that every pick and every route change clears.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/telephony/WXAudioSystemController.h"
#include "platform/stores/telephony/WXCallCenter.h"

inline constexpr const char PHAudioDeviceControllerAudioRoutesChangedNotification[] =
    "PHAudioDeviceControllerAudioRoutesChangedNotification";
inline constexpr const char PHAudioDeviceControllerPickedRouteChangedNotification[] =
    "PHAudioDeviceControllerPickedRouteChangedNotification";

class PHAudioDeviceController : public KQObject {
    KQ_CLASS(PHAudioDeviceController, KQObject)

public:
    static std::shared_ptr<PHAudioDeviceController> sharedAudioDeviceController();
    static std::shared_ptr<PHAudioDeviceController> init();
    ~PHAudioDeviceController() override;

    // One route object per pickable description that yields one, in order.
    std::vector<WXRouteRef> routes() const;
    // The frontmost call, else the current video call, else none.
    WXCallRef callForPickableRoutes() const;
    bool speakerRouteAvailable() const;
    bool handsetRouteAvailable() const;
    void pickSpeakerRoute();
    void pickHandsetRoute();
    void pickRouteWithUID(const std::optional<std::string>& uid);
    void restorePickedRoute();
    void clearCachedRoutes();
    bool speakerRouteIsPicked();
    bool receiverRouteIsPicked();
    // The cached pick only, without refreshing.
    const std::optional<KQDictionary>& pickedRoute() const { return pickedRoute_; }

    std::optional<KQDictionary> _pickedRoute();
    std::vector<KQDictionary> _pickableRoutes() const;
    // Waits for the audio system's answer up to the in-call bound; no routes when it runs out.
    std::vector<KQDictionary> _pickableRoutesForCategoryMode(const std::string& category,
                                                             const std::optional<std::string>& mode) const;
    void _pickRoute(const KQDictionary& route);
    static bool _routeIsBrellow(const KQDictionary& route);
    static bool _routeIsSpeaker(const KQDictionary& route);
    static bool _routeIsReceiver(const KQDictionary& route);
    static bool _routeIsDefault(const KQDictionary& route);
    static bool _routeIsHandset(const KQDictionary& route);
    void _audioRouteInformationChanged();

protected:
    PHAudioDeviceController() = default;

private:
    std::optional<KQDictionary> firstPickableRoute(bool (*test)(const KQDictionary&)) const;
    std::optional<KQDictionary> pickedRoute_;
    std::vector<KQObserverToken> observers_;
};
