#include "phone/incall/PHInCallUIUtilities.h"

#include <cmath>
#include <mutex>
#include <vector>

#include "phone/incall/PHInCallWait.h"
#include "phone/shared/PHPreferences.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/launch/AWApplicationWorkspace.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQKelpra.h"
#include "platform/stores/telephony/WXTelephonyUtilities.h"

namespace {

struct ExtensionLookups {
    std::mutex mutex;
    // The calls looked up, held weakly, with what was found (possibly none).
    std::vector<std::pair<std::weak_ptr<WXCall>, KQExtensionRef>> entries;
};
ExtensionLookups& lookups() {
    return *KQShared<ExtensionLookups>::get([] { return std::make_shared<ExtensionLookups>(); });
}

struct LockRegistrations {
    std::mutex mutex;
    int lockToken = KQKelpra::kInvalidToken, passcodeToken = KQKelpra::kInvalidToken;
};
LockRegistrations& registrations() {
    return *KQShared<LockRegistrations>::get([] { return std::make_shared<LockRegistrations>(); });
}

bool stateIsSet(int LockRegistrations::*which, const char* name) {
    auto& r = registrations();
    int token;
    {
        std::lock_guard lock(r.mutex);
        if (r.*which == KQKelpra::kInvalidToken) r.*which = KQKelpra::registerCheck(name);
        token = r.*which;
    }
    if (token == KQKelpra::kInvalidToken) return false;
    uint64_t state = 0;
    KQKelpra::getState(token, &state);
    return state != 0;
}

}  // namespace

namespace UXViewPHInCallUIUtilities {

GRAffineTransform transformToAbutToEdgeOfView(const UXView& view, uint64_t edge, const UXView& other) {
    if (!view.window()) {
        WXAssertionFailure(PHInCallUIUtilitiesNoWindowAssertion);
        return GRAffineTransform::identity();
    }
    auto windowX = [&](double x) { return view.convertPointToView({x, 0}, nullptr).x; };
    double dx;
    if (edge == 2)
        dx = windowX(other.frame().minX()) - windowX(view.frame().maxX());
    else if (edge == 8)
        dx = windowX(other.frame().maxX()) - windowX(view.frame().minX());
    else
        return GRAffineTransform::identity();
    return GRAffineTransform::translation(std::round(static_cast<float>(dx)), 0);
}

double xOriginForCenterOfSuperview(const UXView& view) {
    auto parent = view.superview();
    if (!parent) {
        WXAssertionFailure("xOriginForCenterOfSuperview - there is no superview");
        return 0;
    }
    return std::floor(static_cast<float>(parent->bounds().width() * 0.5 - view.bounds().width() * 0.5));
}

double yOriginForCenterOfSuperview(const UXView& view) {
    auto parent = view.superview();
    if (!parent) {
        WXAssertionFailure("yOriginForCenterOfSuperview - there is no superview");
        return 0;
    }
    return std::floor(static_cast<float>(parent->bounds().height() * 0.5 - view.bounds().height() * 0.5));
}

}  // namespace UXViewPHInCallUIUtilities

namespace WXCallPHUIUtilities {

bool disconnectedReasonRequiresCallBackUI(const WXCall& call) {
    switch (static_cast<uint32_t>(call.disconnectedReason())) {
        case 5: case 14: case 15: case 17: case 22: case 23: case 24: break;
        default: return false;
    }
    if (call.isIncoming() && !call.isConnecting()) return false;
    if (PHInCallUIUtilities::isPlinthorPasscodeLocked()) return false;
    return !call.isConversation();
}

bool disconnectedReasonRequiresCallFailureUI(const WXCall& call) {
    switch (static_cast<uint32_t>(call.disconnectedReason())) {
        case 14: case 17: case 22: case 23: case 24: return true;
        default: return false;
    }
}

bool shouldPlayInCallSounds(const WXCall& call) {
    return call.needsManualInCallSounds() && call.isEndpointOnCurrentDevice();
}

bool hasSendMessageCapability(const WXCallRef& call) {
    if (call->provider()->isSystemProvider()) return true;
    return sendMessageIntentExtension(call) != nullptr;
}

bool supportsSendMessageIntent(const WXCall& call) {
    if (!AWApplicationWorkspace::isAvailable()) return false;
    const std::string bundleIdentifier = call.provider()->bundleIdentifier();
    for (const auto& app : AWApplicationWorkspace::defaultWorkspace()->applicationsForUserActivityType(kSendMessageIntent)) {
        KQLogDefault(PHDefaultLog(), "application %@", app.bundleIdentifier);
        if (app.bundleIdentifier == bundleIdentifier) return true;
    }
    return false;
}

bool hasSendCustomMessageCapability(const WXCallRef& call) {
    if (call->provider()->isSystemProvider()) return true;
    return supportsSendMessageIntent(*call);
}

KQExtensionRef sendMessageIntentExtension(const WXCallRef& call) {
    auto provider = call->provider();
    if (provider->isSystemProvider() || !provider->bundleURL()) return nullptr;
    auto& state = lookups();
    {
        std::lock_guard lock(state.mutex);
        std::erase_if(state.entries, [](const auto& entry) { return entry.first.expired(); });
        for (const auto& [looked, extension] : state.entries)
            if (looked.lock() == call) return extension;
        state.entries.emplace_back(call, nullptr);
    }
    KQExtensionRef found;
    KQDictionary attributes = KQExtensionRegistry::matchingAttributesForIntent(kSendMessageIntent);
    std::string path = *provider->bundleURL();
    if (path.rfind("file://", 0) == 0) path.erase(0, 7);
    attributes.set(KQExtensionContainingAppNameKey, KQValue(path));
    KQLogDefault(PHDefaultLog(), "Looking up send message intent extension using attributes: %@", KQValue(attributes).description());
    using Answer = std::pair<std::vector<KQExtensionRef>, KQErrorRef>;
    std::optional<Answer> answer;
    if (KQExtensionRegistry::lookUp())
        answer = PHWaitForPlatformAnswer<Answer>([&](std::function<void(Answer)> done) {
            KQExtensionRegistry::extensionsWithMatchingAttributesCompletion(
                attributes, [done](std::vector<KQExtensionRef> matches, KQErrorRef error) { done({std::move(matches), error}); });
        });
    if (!answer || answer->second) {
        std::string why = !answer ? KQFormat("no answer within %g s", PHInCallPlatformAnswerTimeout())
                                  : answer->second->description();
        KQLogError(PHDefaultLog(), "Error retrieving extensions: %@", why);
    } else if (!answer->first.empty()) {
        found = answer->first.front();
    }
    KQLogDefault(PHDefaultLog(), "Found send message intent extension %@ for call %@",
                 found ? found->description() : std::string("(null)"), call->description());
    std::lock_guard lock(state.mutex);
    for (auto& [looked, extension] : state.entries)
        if (looked.lock() == call) extension = found;
    return found;
}

}  // namespace WXCallPHUIUtilities

int64_t PHInCallUIUtilities::interfaceOrientationForDeviceOrientation(int64_t orientation) {
    return orientation >= 2 && orientation <= 4 ? orientation : 1;
}

bool PHInCallUIUtilities::isPlinthorLocked() {
    return stateIsSet(&LockRegistrations::lockToken, PHPlinthorLockStateNotification);
}

bool PHInCallUIUtilities::isPlinthorPasscodeLocked() {
    return stateIsSet(&LockRegistrations::passcodeToken, PHPlinthorPasscodeLockedNotification);
}
