#pragma once

// The health app's URLs and the activities they lead to. The values are
// ours; what the app relies on is only that it compares with them:
//   <app scheme>://clinical-login?code=C&state=S           a provider's login redirect, as it arrives
//   https://records-login.rivora.invalid/oauth2-redirect?code=C&state=S   the same, rewritten by the app
//     (either may carry "error=access_denied" instead of a code)
//   https://records-login.rivora.invalid/onboarding?gateway=G&token=T     a health-records onboarding link
//   <app scheme>://view-health-records                       the health-records category
//   <app scheme>://samples/<type identifier>                 a sample type's page
// The app scheme is XJZuduzuRevEcheme or its older form. Codes, states and
// tokens are handed on, never logged.

#include <functional>
#include <string>

#include "platform/core/KQError.h"
#include "platform/core/KQURL.h"
#include "platform/stores/health/XJHealthApp.h"
#include "platform/stores/health/XJObjectType.h"
#include "platform/ui/UXUserActivity.h"

inline constexpr const char XJZuduzuRevEcheme[] = "rivorahealth";
inline constexpr const char XJZuduzuRevEchemeDeprecated[] = "x-rivorahealth";
inline constexpr const char XJHealthProviderLoginRedirectScheme[] = "https";
inline constexpr const char XJHealthProviderLoginRedirectHost[] = "records-login.rivora.invalid";
inline constexpr const char XJHealthProviderLoginRedirectToken[] = "oauth2-redirect";
// Keys of those activities' user info.
inline constexpr const char XJActivitySampleTypeKey[] = "sampleType";
inline constexpr const char XJActivityOnboardingGatewayKey[] = "onboardingGateway";
inline constexpr const char XJActivityOnboardingTokenKey[] = "onboardingToken";
// The parsers' errors are of XJErrorDomain: invalid argument for a malformed URL, this code for a refused login.
inline constexpr int64_t XJErrorCodeOAuth2AccessDenied = 120;

class _XJAppURLSpecification {
public:
    static bool isAppScheme(const KQURL& url);
    static bool isClinicalLoginRedirectURL(const KQURL& url);
    static bool isViewHealthRecordsURL(const KQURL& url);
    static bool isClinicalOnboardingURL(const KQURL& url);
    // Each answers whether its result handler ran; otherwise the error handler got the error.
    static bool parseClinicalOnboardingURLResultHandlerErrorHandler(const KQURL& url,
                                                                   const std::function<void(std::string gateway, std::string token)>& result,
                                                                   const std::function<void(KQErrorRef error)>& failure);
    static bool parseClinicalLoginRedirectURLResultHandlerErrorHandler(const KQURL& url,
                                                                      const std::function<void(std::string code, std::string state)>& result,
                                                                      const std::function<void(KQErrorRef error)>& failure);
};

// The sample type a "samples" URL names; none for any other URL or an unknown type.
XJSampleTypeRef XJSampleTypeFromURL(const KQURL& url);
UXUserActivity XJCreateActivityForSampleType(const XJSampleType& type);
UXUserActivity XJCreateActivityForOnboarding(const std::string& gateway, const std::string& token);
bool XJIsOAuth2AccessDeniedError(const KQErrorRef& error);
