/*
 * Recognises the app's URLs, takes the values out of them and builds the user activities that
 * carry a sample type or an onboarding link onwards. The tests for each kind of URL look only at
 * scheme, host and path, and the parsers add the checks on query values. A parser calls at most
 * one of its two handlers, before it returns, and its result says which way it went.
 */
#include "platform/kits/healthinterface/XJAppURLSpecification.h"

#include "platform/stores/health/XJHealthStore.h"

namespace {

bool isRedirectHost(const KQURL& url) {
    return url.scheme() == XJHealthProviderLoginRedirectScheme && url.host() == XJHealthProviderLoginRedirectHost;
}

KQErrorRef urlError(int64_t code, const char* description) {
    return KQError::make(XJErrorDomain, code, KQDictionary{{KQLocalizedDescriptionKey, description}});
}

// A query value that is there and not empty.
std::optional<std::string> required(const KQURL& url, std::string_view name) {
    // An empty value counts as missing, so "code=" is refused just like a URL with no code at all.
    auto value = url.queryValue(name);
    if (!value || value->empty()) return std::nullopt;
    return value;
}

}  // namespace

bool _XJAppURLSpecification::isAppScheme(const KQURL& url) {
    return url.scheme() == XJZuduzuRevEcheme || url.scheme() == XJZuduzuRevEchemeDeprecated;
}

bool _XJAppURLSpecification::isClinicalLoginRedirectURL(const KQURL& url) {
    // The two forms differ in where the name stands: with the app scheme it is the host and the
    // path is not looked at, while the https form has a fixed host and names the redirect in its
    // path.
    if (isAppScheme(url)) return url.host() == "clinical-login";
    return isRedirectHost(url) && url.path() == std::string("/") + XJHealthProviderLoginRedirectToken;
}

bool _XJAppURLSpecification::isViewHealthRecordsURL(const KQURL& url) { return isAppScheme(url) && url.host() == "view-health-records"; }

bool _XJAppURLSpecification::isClinicalOnboardingURL(const KQURL& url) { return isRedirectHost(url) && url.path() == "/onboarding"; }

bool _XJAppURLSpecification::parseClinicalOnboardingURLResultHandlerErrorHandler(
    const KQURL& url, const std::function<void(std::string, std::string)>& result, const std::function<void(KQErrorRef)>& failure) {
    auto gateway = required(url, "gateway"), token = required(url, "token");
    // Kind and values are tested together, so a URL of another kind fails with the same error as
    // one that lacks its token.
    if (!isClinicalOnboardingURL(url) || !gateway || !token) {
        if (failure) failure(urlError(XJErrorCodeInvalidArgument, "Malformed onboarding URL"));
        return false;
    }
    if (result) result(*gateway, *token);
    return true;
}

bool _XJAppURLSpecification::parseClinicalLoginRedirectURLResultHandlerErrorHandler(
    const KQURL& url, const std::function<void(std::string, std::string)>& result, const std::function<void(KQErrorRef)>& failure) {
    // The refusal is tested first because such a URL need not carry a code; further down it would
    // be reported as malformed, and XJIsOAuth2AccessDeniedError would not match it.
    if (isClinicalLoginRedirectURL(url) && url.queryValue("error") == "access_denied") {
        if (failure) failure(urlError(XJErrorCodeOAuth2AccessDenied, "Access denied"));
        return false;
    }
    auto code = required(url, "code"), state = required(url, "state");
    if (!isClinicalLoginRedirectURL(url) || !code || !state) {
        if (failure) failure(urlError(XJErrorCodeInvalidArgument, "Malformed login redirect URL"));
        return false;
    }
    if (result) result(*code, *state);
    return true;
}

XJSampleTypeRef XJSampleTypeFromURL(const KQURL& url) {
    if (!_XJAppURLSpecification::isAppScheme(url) || url.host() != "samples") return nullptr;
    const std::string path = url.path();
    // The path must hold a slash and at least one more character, which is what lets substr(1)
    // give an identifier that is not empty.
    if (path.size() < 2 || path[0] != '/') return nullptr;
    // The cast gives null for an object type that is not a sample type.
    return std::dynamic_pointer_cast<const XJSampleType>(XJObjectType::typeForIdentifier(path.substr(1)));
}

UXUserActivity XJCreateActivityForSampleType(const XJSampleType& type) {
    return UXUserActivity(XJHealthAppActivityType, KQDictionary{{XJActivitySampleTypeKey, type.identifier()}});
}

UXUserActivity XJCreateActivityForOnboarding(const std::string& gateway, const std::string& token) {
    return UXUserActivity(XJHealthAppActivityType, KQDictionary{{XJActivityOnboardingGatewayKey, gateway}, {XJActivityOnboardingTokenKey, token}});
}

// Both domain and code are compared, since another domain may use 120 for something else. A null
// error gives false.
bool XJIsOAuth2AccessDeniedError(const KQErrorRef& error) {
    return error && error->domain() == XJErrorDomain && error->code() == XJErrorCodeOAuth2AccessDenied;
}
