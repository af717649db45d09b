#pragma once

// The account service's generic terms request: made from a parameter
// dictionary, it builds the HTTP request for the terms documents. Subclasses
// choose the documents and add headers by overriding urlRequest().

#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/net/KQURLSession.h"

// The setup markup format of the terms pages.
inline constexpr const char kOAProtocolGenericTermsUIPathmateMLKey[] = "pathmateml";
// The terms endpoint.
inline constexpr const char OAGenericTermsDefaultURL[] = "https://setup.orvane.com/terms/generic";

class OAGenericTermsUIRequest : public KQObject {
    KQ_CLASS(OAGenericTermsUIRequest, KQObject)

public:
    // Refuses (nil) parameters without a non-empty "terms" array.
    static std::shared_ptr<OAGenericTermsUIRequest> initWithParameters(const KQDictionary& parameters);

    const KQDictionary& parameters() const { return parameters_; }
    // A POST to the terms endpoint asking for the parameters' format.
    virtual std::optional<KQURLRequest> urlRequest() const;

protected:
    OAGenericTermsUIRequest() = default;
    bool setUpWithParameters(const KQDictionary& parameters);

private:
    KQDictionary parameters_;
};

// Adds a header value, appending to one already there (comma-separated).
void OAAddHTTPHeaderValue(KQURLRequest& request, const std::string& name, const std::string& value);
// Header values made from outside data: control characters (CR, LF, ...)
// removed and at most `maxLength` bytes kept, cut on a character boundary.
std::string OASanitizedHeaderValue(std::string_view value, size_t maxLength = 256);
