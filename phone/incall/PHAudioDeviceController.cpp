/*
 * Works out which audio routes can be picked in the current audio state and hands the user's
 * choice to the system media controller. List reads go through _pickableRoutes, which takes its
 * source from the voicemail category, TTY mode or the current call, and may block while the
 * platform answers. Picks end in _pickRoute, which writes the picked-route attribute, updates
 * pickedRoute_ and posts the pick notification. Platform notifications reach
 * _audioRouteInformationChanged, which empties that cache, so the next _pickedRoute looks the pick
 * up again.
 */
#include "phone/incall/PHAudioDeviceController.h"

#include "phone/incall/PHInCallWait.h"
#include "phone/shared/PHPreferences.h"
#include "platform/core/KQShared.h"
#include "platform/log/KQLog.h"
#include "platform/media/MDAudioSession.h"
#include "platform/media/MDSystemController.h"

KQ_REGISTER_CLASS(PHAudioDeviceController)

namespace {
std::string nameOf(const KQDictionary& route) {
    return route.get(MDController_RouteDescriptionKey_MDAudioRouteName).stringValue();
}
std::string describe(const std::optional<KQDictionary>& route) {
    return route ? KQValue(*route).description() : std::string("(null)");
}
}  // namespace

std::shared_ptr<PHAudioDeviceController> PHAudioDeviceController::sharedAudioDeviceController() {
    return KQShared<PHAudioDeviceController>::get([] { return init(); });
}

// Each call makes a further controller with its own cache and observers, and each would post the
// routes-changed notification for the same platform event. The shared accessor is the way to a
// single one.
std::shared_ptr<PHAudioDeviceController> PHAudioDeviceController::init() {
    auto controller = std::shared_ptr<PHAudioDeviceController>(new PHAudioDeviceController());
    std::weak_ptr<PHAudioDeviceController> weak = controller;
    auto& center = KQNotificationCenter::defaultCenter();
    // The blocks hold the controller weakly. With a strong capture the notification centre would
    // keep it alive, and the destructor that removes these observers would not run.
    for (const char* name : {WXAudioSystemAudioPickableRoutesChanged, WXCallAudioPropertiesChangedNotification})
        controller->observers_.push_back(center.addObserverForName(name, nullptr, nullptr, [weak](const KQNotification&) {
            if (auto strong = weak.lock()) strong->_audioRouteInformationChanged();
        }));
    WXAudioSystemController::sharedAudioSystemController();
    return controller;
}

PHAudioDeviceController::~PHAudioDeviceController() {
    for (const auto& token : observers_) KQNotificationCenter::defaultCenter().removeObserver(token);
}

std::vector<WXRouteRef> PHAudioDeviceController::routes() const {
    std::vector<WXRouteRef> routes;
    for (const auto& description : _pickableRoutes())
        if (auto route = WXAudioRoute::initWithDictionary(description)) routes.push_back(route);
    return routes;
}

WXCallRef PHAudioDeviceController::callForPickableRoutes() const {
    auto center = WXCallCenter::sharedInstance();
    if (auto call = center->frontmostCall()) return call;
    return center->currentVideoCall();
}

std::optional<KQDictionary> PHAudioDeviceController::firstPickableRoute(bool (*test)(const KQDictionary&)) const {
    for (const auto& route : _pickableRoutes())
        if (test(route)) return route;
    return std::nullopt;
}

bool PHAudioDeviceController::speakerRouteAvailable() const { return firstPickableRoute(_routeIsSpeaker).has_value(); }
bool PHAudioDeviceController::handsetRouteAvailable() const { return firstPickableRoute(_routeIsHandset).has_value(); }

void PHAudioDeviceController::pickSpeakerRoute() {
    KQLogDefault(PHDefaultLog(), "Asked to pick the speaker route");
    // With no speaker in the list nothing happens: the cached pick stays and no notification goes
    // out. pickHandsetRoute behaves the same way.
    if (auto route = firstPickableRoute(_routeIsSpeaker)) _pickRoute(*route);
}

void PHAudioDeviceController::pickHandsetRoute() {
    KQLogDefault(PHDefaultLog(), "Asked to pick the handset route");
    if (auto route = firstPickableRoute(_routeIsHandset)) _pickRoute(*route);
}

void PHAudioDeviceController::pickRouteWithUID(const std::optional<std::string>& uid) {
    KQLogDefault(PHDefaultLog(), "Asked to pick route with UID %@", uid ? *uid : std::string("(null)"));
    if (!uid) return;
    for (const auto& route : _pickableRoutes())
        if (route.get(MDController_RouteDescriptionKey_RouteUID).stringValue() == *uid) return _pickRoute(route);
    // Reached only when no listed route carries this UID. The speaker identifier is then resolved
    // by route name; any other unknown UID is dropped without a notification.
    if (*uid == WXCallSourceIdentifierSpeakerRoute) pickSpeakerRoute();
}

void PHAudioDeviceController::restorePickedRoute() {
    KQLogDefault(PHDefaultLog(), "Restoring picked route");
    // The copy is needed: _pickRoute clears pickedRoute_ before it uses its argument, so a
    // reference into the cache would dangle there. With an empty cache the call does nothing.
    if (pickedRoute_) _pickRoute(KQDictionary(*pickedRoute_));
}

void PHAudioDeviceController::clearCachedRoutes() {
    KQLogDefault(PHDefaultLog(), "Clearing cached routes");
    pickedRoute_.reset();
}

bool PHAudioDeviceController::speakerRouteIsPicked() {
    auto picked = _pickedRoute();
    return picked && _routeIsSpeaker(*picked);
}

bool PHAudioDeviceController::receiverRouteIsPicked() {
    auto picked = _pickedRoute();
    return picked && _routeIsReceiver(*picked);
}

std::optional<KQDictionary> PHAudioDeviceController::_pickedRoute() {
    if (pickedRoute_) return pickedRoute_;
    auto call = callForPickableRoutes();
    KQLogDefault(PHDefaultLog(), "Refreshing picked route based on call: %@",
                 call ? call->description() : std::string("(null)"));
    auto attribute = [] {
        KQValue value = MDSystemController::sharedInstance()->attributeForKey(MDController_PickedRouteAttribute);
        return value.isDictionary() ? std::optional<KQDictionary>(value.dictionaryValue()) : std::nullopt;
    };
    std::optional<KQDictionary> picked;
    // In TTY mode the attribute is asked directly and the per-route picked flags are ignored.
    // Otherwise the first flagged route wins, and the attribute serves only when no listed route
    // is flagged, for example because the picked one was filtered out.
    if (WXAudioSystemController::sharedAudioSystemController()->isTTY()) {
        picked = attribute();
    } else {
        for (const auto& route : _pickableRoutes())
            if (route.get(MDController_RouteDescriptionKey_RouteCurrentlyPicked).boolValue()) {
                picked = route;
                break;
            }
        if (!picked) picked = attribute();
    }
    // A lookup that finds nothing leaves the cache empty, so the next call asks again instead of
    // remembering that there was no pick.
    pickedRoute_ = picked;
    KQLogDefault(PHDefaultLog(), "Refreshed picked route: %@", describe(picked));
    return picked;
}

std::vector<KQDictionary> PHAudioDeviceController::_pickableRoutes() const {
    auto audio = WXAudioSystemController::sharedAudioSystemController();
    std::vector<KQDictionary> routes;
    // The order of these tests matters: the voicemail session category overrides TTY, and TTY
    // overrides the call's own category. A call without an audio category gets the best guess,
    // just like no call at all.
    if (MDAudioSession::sharedInstance()->category() == MDAudioSessionCategoryVoicemail) {
        routes = _pickableRoutesForCategoryMode("Voicemail", std::nullopt);
    } else if (audio->isTTY()) {
        routes = audio->pickableRoutesForTTY();
    } else if (auto call = callForPickableRoutes(); call && call->audioCategory()) {
        routes = _pickableRoutesForCategoryMode(*call->audioCategory(), call->audioMode());
    } else {
        routes = audio->bestGuessPickableRoutesForAnyCall();
    }
    // Filtering after the source is chosen applies the rule to all four sources, and so to the
    // availability tests and to picks by UID as well.
    std::vector<KQDictionary> kept;
    for (auto& route : routes) {
        if (_routeIsBrellow(route)) {
            KQLogDefault(PHDefaultLog(),
                         "PHAudioDeviceController: Filtering out Brellow audio route until better support is available within the app");
            continue;
        }
        kept.push_back(std::move(route));
    }
    return kept;
}

std::vector<KQDictionary> PHAudioDeviceController::_pickableRoutesForCategoryMode(
    const std::string& category, const std::optional<std::string>& mode) const {
    auto audio = WXAudioSystemController::sharedAudioSystemController();
    auto answer = PHWaitForPlatformAnswer<std::vector<KQDictionary>>(
        [&](std::function<void(std::vector<KQDictionary>)> done) {
            audio->getPickableRoutesForCategoryModeCompletion(category, mode, std::move(done));
        });
    // A timeout and an answer with no routes both reach the caller as an empty list; only the log
    // line tells them apart.
    if (!answer) {
        KQLogError(PHDefaultLog(), "PHAudioDeviceController: No pickable routes for category %{public}@ within %g s",
                   category, PHInCallPlatformAnswerTimeout());
        return {};
    }
    return *answer;
}

void PHAudioDeviceController::_pickRoute(const KQDictionary& route) {
    clearCachedRoutes();
    KQLogDefault(PHDefaultLog(), "PHAudioDeviceController: Picking new route = %@", KQValue(route).description());
    KQErrorRef error;
    if (MDSystemController::sharedInstance()->setAttributeForKeyError(KQValue(route), MDController_PickedRouteAttribute,
                                                                       &error)) {
        pickedRoute_ = route;
    } else {
        // A refused pick is not what is in use: the next read asks the platform again.
        KQLogError(PHDefaultLog(), "PHAudioDeviceController: Error picking new route: %@",
                   error ? error->description() : std::string("(null)"));
    }
    // Posted after a refusal too, since the old cached pick is gone by then. Listeners must read
    // the pick again and not assume that the requested route is in use.
    KQNotificationCenter::defaultCenter().postNotificationName(PHAudioDeviceControllerPickedRouteChangedNotification);
}

bool PHAudioDeviceController::_routeIsBrellow(const KQDictionary& route) { return nameOf(route) == "Brellow"; }
bool PHAudioDeviceController::_routeIsSpeaker(const KQDictionary& route) { return nameOf(route) == "Speaker"; }
bool PHAudioDeviceController::_routeIsReceiver(const KQDictionary& route) { return nameOf(route) == "Receiver"; }
bool PHAudioDeviceController::_routeIsDefault(const KQDictionary& route) {
    return route.get(MDController_RouteDescriptionKey_RouteType).stringValue() == MDController_PickableRouteType_Default;
}
// Broader than _routeIsReceiver: a default-type route under another name also counts, unless it is
// the speaker. A default route named "Headset" passes, one named "Speaker" does not. So a picked
// handset route need not make receiverRouteIsPicked true.
bool PHAudioDeviceController::_routeIsHandset(const KQDictionary& route) {
    return _routeIsReceiver(route) || (_routeIsDefault(route) && !_routeIsSpeaker(route));
}

void PHAudioDeviceController::_audioRouteInformationChanged() {
    // Must come before the post: a listener that calls _pickedRoute while handling it would
    // otherwise get the stale cached route.
    clearCachedRoutes();
    KQLogDefault(PHDefaultLog(), "Posting %@", std::string(PHAudioDeviceControllerAudioRoutesChangedNotification));
    KQNotificationCenter::defaultCenter().postNotificationName(PHAudioDeviceControllerAudioRoutesChangedNotification);
}
