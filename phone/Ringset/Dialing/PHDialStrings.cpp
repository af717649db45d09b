/*
 * Handles what is typed on the keypad before it becomes a call, and builds or adjusts dial
 * requests. Typed text can be recognised as a code to send at once or as the field-test code,
 * which launches an application instead. The request builders return null when the provider or its
 * support for the handle is missing. Emergency resolution works on a copy of the request and tests
 * candidate lines one by one with the same check, which also takes airplane mode into account.
 */
#include "phone/Ringset/Dialing/PHDialStrings.h"

#include <cctype>

#include "phone/Ringset/Recents/QYRecentCall+Ringset.h"
#include "phone/shared/PHPreferences.h"
#include "platform/device/KQDeviceAnswerNames.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/device/RadioSettings.h"
#include "platform/device/WXCallCapabilities.h"
#include "platform/launch/KQSystemServiceClient.h"
#include "platform/prefs/KQHostPreferences.h"
#include "platform/stores/telephony/WXTelephonyUtilities.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A code is 13 characters of digits, "*" and "#", so no number anyone dials can open the field test.
bool isFieldTestAccessCode(const std::string& code) {
    if (code.size() != 13) return false;
    for (char c : code)
        if (!isDigit(c) && c != '*' && c != '#') return false;
    return true;
}

// The keypad's setting, else (also when the stored value is no code) the built-in code.
std::string fieldTestAccessCode() {
    KQValue stored = PHPreferencesGetValueInDomain(PHFieldTestAccessCodeKey, PHPhoneAppPreferencesDomain);
    return stored.isString() && isFieldTestAccessCode(stored.stringValue()) ? stored.stringValue()
                                                                             : PHFieldTestAccessCodeDefault;
}

// Text for log lines only; a request without a URL still gets a readable placeholder.
std::string describe(const WXDialRequest& request) {
    auto url = request.URL();
    return url ? url->absoluteString() : std::string("<invalid dial request>");
}

std::string handleTypesText(const WXCallProvider& provider) {
    std::string out;
    for (auto type : provider.supportedHandleTypes()) {
        if (!out.empty()) out += ", ";
        out += std::to_string(static_cast<int64_t>(type));
    }
    return out;
}

}  // namespace

// The last character is tested by itself first, so the scan below can stop one short of the end.
// For "**04*1#" the size is 7 and i is 4; positions 4 and 5 hold "*" and "1", so it is sent.
// "**04*#" is not, since nothing follows the star before the final "#".
bool PHShouldAutoDialString(const std::string& s, char16_t last) {
    if (last != u'#') return false;
    if (s.rfind("**0", 0) == 0) {
        size_t n = s.size();
        // The size test comes first because s[3] and s[4] are read next. It also keeps the
        // unsigned n - 2 further down from wrapping.
        if (n <= 4 || (s[3] != '4' && s[3] != '5')) return false;
        size_t i = 4;
        // A "2" after the 4 or 5 moves the expected star one place on, so "**042*1#" is accepted
        // with i at 5.
        if (s[4] == '2') {
            i = 5;
            if (n <= 5) return false;
        }
        if (!(i < n - 2) || s[i] != '*') return false;
        for (size_t k = i; k <= n - 2; ++k)
            if (s[k] != '*' && !isDigit(s[k])) return false;
        return true;
    }
    return s == "*#06#";
}

bool PHSetFieldTestAccessCode(const std::string& code) {
    // A malformed code is refused before the write, so the stored setting stays as it was.
    if (!isFieldTestAccessCode(code)) return false;
    return KQHostPreferencesSetValueOwnerOnly(PHFieldTestAccessCodeKey, KQValue(code), PHPhoneAppPreferencesDomain);
}

bool PHIsAirplaneModeEnabled() { return RadioSettings::init()->airplaneMode(); }

bool PHLaunchFieldTestIfNeeded(const std::string& typed) {
    std::string text;
    // The cast matters: isspace is undefined for negative values, which a plain char can hold for
    // non-ASCII bytes.
    for (char c : typed)
        if (!std::isspace(static_cast<unsigned char>(c))) text += c;
    // The whole text must equal the code; a longer string that merely contains it does not match.
    if (text != fieldTestAccessCode()) return false;
    // Found through the class registry only; nothing is loaded from a path.
    const KQClass* service = KQSystemServiceClient::lookUp();
    // A missing class and an object of the wrong type both end as a null client, handled once
    // below.
    auto client = service ? kq::as<KQSystemServiceClient>(service->create()) : nullptr;
    if (!client) {
        KQLogError(PHDefaultLog(),
                   "The system launch service is unavailable, so the field test application cannot be launched.");
        return false;
    }
    // Stays empty when the answer is not a string, which selects PHFieldTestApplication. Only a
    // chipset name that begins with "ice" selects the internal one.
    std::string chipset;
    KQValue answer = KQDeviceAnswers::copyAnswer(KQDeviceAnswerBasebandChipset);
    if (answer.isString()) chipset = answer.stringValue();
    const char* application = chipset.rfind("ice", 0) == 0 ? PHFieldTestInternalApplication : PHFieldTestApplication;
    KQLogDefault(PHDefaultLog(), "%@ matches the field test code, launching the legacy field test app %@", text,
                 std::string(application));
    client->openApplicationOptionsWithResult(application, KQDictionary(), nullptr);
    // True means the launch was requested. No result handler is passed, so a launch that fails
    // later is not seen here.
    return true;
}

namespace KQCharacterSetPause {

std::shared_ptr<const KQCharacterSet> pauseCharacterSet() { return KQCharacterSet::characterSetWithCodePoints({U',', U';'}); }

std::shared_ptr<const KQCharacterSet> starAndOctothorpeCharacterSet() {
    return KQCharacterSet::characterSetWithCodePoints({U'*', U'#'});
}

}  // namespace KQCharacterSetPause

namespace WXDialRequestRingset {

WXDialRequestRef dialRequestForCallProviderHandle(const WXCallProviderRef& provider, const WXHandleRef& handle) {
    // A missing provider or handle returns null silently; only an unsupported handle type is
    // logged.
    if (!provider || !handle) return nullptr;
    if (!provider->supportsHandleType(handle->type())) {
        KQLogError(PHDefaultLog(),
                   "Could not create a dial request due to an invalid handle type (%zd). For call provider %@, the "
                   "supported handle types are (%@).",
                   static_cast<int64_t>(handle->type()), provider->localizedName(), handleTypesText(*provider));
        return nullptr;
    }
    auto request = WXDialRequest::initWithProvider(provider);
    request->setHandle(handle);
    return request;
}

WXDialRequestRef dialRequestForRecentCallCallProviderManager(const QYRecentCall& call,
                                                             const WXCallProviderManagerRef& manager) {
    KQLogDefault(PHDefaultLog(), "Attempting to create a dial request for recent call (%@)", call.callerId());
    auto provider = manager ? manager->providerForRecentCall(call) : nullptr;
    if (!provider) {
        KQLogError(PHDefaultLog(), "Could not retrieve a call provider for the specified recent call (%@).", call.callerId());
        return nullptr;
    }
    auto request = WXDialRequest::initWithProvider(provider);
    // Without a caller id the request is still returned, but with no handle set, so callers must
    // not assume one.
    if (!call.callerId().empty()) {
        WXHandleType type = WXHandleRingset::handleTypeForRecentCall(call);
        std::string value = call.callerId();
        bool assisted = false;
        if (type == WXHandleType::PhoneNumber) {
            KQDictionary options;
            // Local assist is suppressed in this conversion, and assisted receives whether dial
            // assist applied. Other handle types keep the caller id unchanged and leave assisted
            // false.
            options.set(WXNumberToDialOptionsSuppressLocalAssistKey, KQValue(true));
            value = WXNumberToDial(call.callerId(), call.isoCountryCode(), "", options, &assisted);
        }
        request->setDialAssisted(assisted);
        request->setHandle(WXHandle::initWithTypeValue(type, value));
    }
    request->setLocalSenderIdentityAccountUUID(call.outgoingLocalParticipantUUID());
    // The number has already been through the conversion above, so both assists are turned off to
    // keep it from being altered again.
    request->setPerformDialAssist(false);
    request->setPerformLocalDialAssist(false);
    request->setTtyType(dialRequestTTYTypeForRecentCallTTYType(call.ttyType()));
    request->setVideo(call.mediaType() == QYMediaType::Video);
    return request;
}

bool canMakeEmergencyCallForDialRequestSenderIdentityClient(const WXDialRequest& request,
                                                            const WXSenderIdentityRef& identity,
                                                            const WXSenderIdentityClient& client) {
    // Both are dereferenced below, so this must stay first. A false result therefore also covers a
    // request with no handle.
    if (!identity || !request.handle()) return false;
    if (!client.isEmergencyNumberForDigitsSenderIdentityUUID(request.handle()->value(), identity->UUID())) return false;
    // Outside airplane mode the number test alone decides; the line's capability is asked only
    // when the radios are off.
    if (!PHIsAirplaneModeEnabled()) return true;
    return WXCallCapabilities::canAttemptEmergencyCallsWithoutCellularConnectionWithUUID(identity->UUID());
}

WXDialRequestRef dialRequestByResolvingDialTypeUsingSenderIdentityClient(const WXDialRequest& request,
                                                                        const WXSenderIdentityClient& client) {
    auto result = kq::as<WXDialRequest>(request.copy());
    // Without digits there is nothing to classify, so the copy goes back with its dial type
    // untouched.
    if (!result || !request.handle() || request.handle()->value().empty()) return result;
    // Sets the dial type and both identifiers together, so the request never names one line and
    // the account of another.
    auto mark = [&](const WXSenderIdentityRef& identity) {
        KQLogDefault(PHDefaultLog(), "Updating dialRequest %@ to be emergency and use sender identity %@",
                     describe(*result), identity->UUID().UUIDString());
        result->setDialType(WXDialType::Emergency);
        result->setLocalSenderIdentityUUID(identity->UUID());
        result->setLocalSenderIdentityAccountUUID(identity->accountUUID());
    };
    const auto& provider = request.provider();
    if (!provider) return result;
    // The request's own account is tried first, so the user's line is kept whenever it can place
    // the call.
    if (auto account = request.localSenderIdentityAccountUUID()) {
        auto identity = provider->senderIdentityForAccountUUID(*account);
        if (identity && canMakeEmergencyCallForDialRequestSenderIdentityClient(*result, identity, client)) mark(identity);
    }
    // Tests the line the copy now carries, which may be the one just marked. Other lines are
    // searched only if that one cannot place the call.
    if (!canMakeEmergencyCallForDialRequestSenderIdentityClient(*result, result->localSenderIdentity(), client)) {
        for (const auto& identity : provider->prioritizedSenderIdentities()) {
            if (canMakeEmergencyCallForDialRequestSenderIdentityClient(*result, identity, client)) {
                mark(identity);
                // The provider's order is its priority, so the first capable line wins and later
                // ones must not overwrite it. If none qualifies, the copy keeps the dial type and
                // line it had.
                break;
            }
        }
    }
    return result;
}

WXDialRequestTTYType dialRequestTTYTypeForRecentCallTTYType(int64_t ttyType) {
    switch (ttyType) {
        case 0: return WXDialRequestTTYType::Default;
        case 1: return WXDialRequestTTYType::Direct;
        case 2: return WXDialRequestTTYType::Relay;
        // An unknown value, negative ones included, turns into None rather than Default.
        default: return WXDialRequestTTYType::None;
    }
}

}  // namespace WXDialRequestRingset
