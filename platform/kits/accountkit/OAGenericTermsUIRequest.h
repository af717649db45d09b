#pragma once

// The account service's generic terms request: made from a parameter
// dictionary, it builds the HTTP request for the terms documents. Subclasses
// choose the documents and add headers by overriding urlRequest().

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/fs/KQBundle.h"
#include "platform/net/KQURLSession.h"

// The setup markup format of the terms pages.
inline constexpr const char kOAProtocolGenericTermsUIPathmateMLKey[] = "pathmateml";
// The errors of a performed terms request.
inline constexpr const char OAGenericTermsErrorDomain[] = "com.orvane.orvaneaccount.terms";
// The terms endpoint when the build sets none (OAURLConfiguration).
inline constexpr const char OAGenericTermsDefaultURL[] = "https://setup.orvane.com/terms/generic";

// The account kit's own bundle (its identifier and version name the kit in
// the headers of its requests); nil when it is not installed.
inline constexpr const char OAAccountKitBundlePath[] = "/System/Share/PrivateLibraries/OrvaneAccount.library";
std::shared_ptr<KQBundle> OAAccountKitBundle();

class OAGenericTermsUIRequest : public KQObject {
    KQ_CLASS(OAGenericTermsUIRequest, KQObject)

public:
    // Refuses (nil) parameters without a non-empty "terms" array.
    static std::shared_ptr<OAGenericTermsUIRequest> initWithParameters(const KQDictionary& parameters);

    const KQDictionary& parameters() const { return parameters_; }
    // A POST to the terms endpoint asking for the parameters' format.
    virtual std::optional<KQURLRequest> urlRequest() const;

    // The terms pages of the answer (its "pages" array), or an error.
    using Handler = std::function<void(const std::optional<KQArray>& pages, const KQErrorRef& error)>;
    // Sends urlRequest() with the parameters as a JSON body on the shared
    // session; the handler runs once, on the main queue. Errors: no request
    // (code 1), an unreadable answer (code 2), an HTTP status that is not
    // 2xx (the status); a failure of the request itself passes unchanged.
    void performRequestWithHandler(Handler handler) const;
    // The same request for a format whose answer is a document of its own
    // (the setup markup): the handler gets the answer's bytes; an empty
    // answer is unreadable (code 2).
    using DataHandler = std::function<void(const std::optional<KQData>& data, const KQErrorRef& error)>;
    void performDataRequestWithHandler(DataHandler handler) const;

protected:
    OAGenericTermsUIRequest() = default;
    bool setUpWithParameters(const KQDictionary& parameters);

private:
    // Sends the request; `answer` gets the 2xx body or the error, on the session's queue.
    void send(std::function<void(std::optional<KQData>, KQErrorRef)> answer) const;

private:
    KQDictionary parameters_;
};

// The account service's URLs as this build configures them.
class OAURLConfiguration : public KQObject {
    KQ_CLASS(OAURLConfiguration, KQObject)

public:
    static std::shared_ptr<OAURLConfiguration> urlConfiguration();
    // Where the terms requests go: the build setting KQ_ACCOUNT_TERMS_URL
    // (default OAGenericTermsDefaultURL), or the test face's.
    std::string genericTermsURL() const;

protected:
    OAURLConfiguration() = default;
};

// The phone's identification for account requests.
class OADeviceInfo : public KQObject {
    KQ_CLASS(OADeviceInfo, KQObject)

public:
    // The build setting KQ_ACCOUNT_CLIENT_INFO.
    static std::string clientInfoHeader();
};

// Test face: the endpoint the requests go to (empty: the configured one).
void OASetGenericTermsURLForTesting(std::string url);

// Adds a header value, appending to one already there (comma-separated).
void OAAddHTTPHeaderValue(KQURLRequest& request, const std::string& name, const std::string& value);
// Header values made from outside data: control characters (CR, LF, ...)
// removed and at most `maxLength` bytes kept, cut on a character boundary.
std::string OASanitizedHeaderValue(std::string_view value, size_t maxLength = 256);
