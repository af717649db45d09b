#pragma once

// Audio routes of calls: the telephony audio system's pickable routes (as
// route descriptions of the media-system controller) and the route objects
// made from them. Route lists for a category and mode are answered on
// another queue; WXAudioSystemAudioPickableRoutesChanged is posted on the
// default centre when the routes change.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

inline constexpr const char WXAudioSystemAudioPickableRoutesChanged[] = "WXAudioSystemAudioPickableRoutesChanged";
inline constexpr const char WXCallAudioPropertiesChangedNotification[] = "WXCallAudioPropertiesChangedNotification";
inline constexpr const char WXCallSourceIdentifierSpeakerRoute[] = "WXCallSourceIdentifierSpeakerRoute";

class WXRoute : public KQObject {
    KQ_CLASS(WXRoute, KQObject)

public:
    const std::string& name() const { return name_; }
    const std::string& uniqueIdentifier() const { return uniqueIdentifier_; }
    bool isCurrentlyPicked() const { return picked_; }
    int64_t deviceType() const { return deviceType_; }
    bool isCarAudio() const { return carAudio_; }
    bool isPreferred() const { return preferred_; }
    bool isBluetooth() const { return bluetooth_; }
    bool isBluetoothLE() const { return bluetoothLE_; }
    // By the route's name ("Receiver", "Speaker") and type (the default pickable type).
    bool isReceiver() const { return name_ == "Receiver"; }
    bool isSpeaker() const { return name_ == "Speaker"; }
    bool isDefaultRoute() const { return defaultType_; }
    const KQDictionary& routeDescription() const { return description_; }
    std::string description() const override;

protected:
    WXRoute() = default;
    std::string name_, uniqueIdentifier_;
    bool picked_ = false, carAudio_ = false, preferred_ = false, bluetooth_ = false, bluetoothLE_ = false,
         defaultType_ = false;
    int64_t deviceType_ = 0;
    KQDictionary description_;
};
using WXRouteRef = std::shared_ptr<WXRoute>;

class WXAudioRoute : public WXRoute {
    KQ_CLASS(WXAudioRoute, WXRoute)

public:
    // None for a description without a unique identifier or a name.
    static std::shared_ptr<WXAudioRoute> initWithDictionary(const KQDictionary& description);

protected:
    WXAudioRoute() = default;
};

class WXAudioSystemController : public KQObject {
    KQ_CLASS(WXAudioSystemController, KQObject)

public:
    static std::shared_ptr<WXAudioSystemController> sharedAudioSystemController();

    bool isTTY() const;
    std::vector<KQDictionary> pickableRoutesForTTY() const;
    std::vector<KQDictionary> bestGuessPickableRoutesForAnyCall() const;
    // The completion runs on a global queue.
    void getPickableRoutesForCategoryModeCompletion(const std::string& category, const std::optional<std::string>& mode,
                                                    std::function<void(std::vector<KQDictionary>)> completion) const;

protected:
    WXAudioSystemController() = default;

private:
    friend struct WXAudioSystemTesting;
    mutable std::mutex mutex_;
    bool tty_ = false, silent_ = false;
    std::vector<KQDictionary> ttyRoutes_, bestGuess_;
    std::map<std::string, std::vector<KQDictionary>> byCategory_;  // "category/mode"
};

struct WXAudioSystemTesting {
    static void setTTY(bool tty, std::vector<KQDictionary> ttyRoutes = {});
    static void setBestGuessRoutes(std::vector<KQDictionary> routes);
    static void setRoutesForCategoryMode(const std::string& category, const std::optional<std::string>& mode,
                                         std::vector<KQDictionary> routes);
    // The audio system stops answering route-list requests (their completions never run).
    static void setSilent(bool silent);
    // Posts the routes-changed notification.
    static void postRoutesChanged();
    // A route description: name, unique identifier, type and picked flag.
    static KQDictionary route(const std::string& name, const std::string& uid, bool defaultType = true, bool picked = false);
};
