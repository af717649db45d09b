#include "platform/kits/authkit/OAGenericTermsUIRequest.h"

KQ_REGISTER_CLASS(OAGenericTermsUIRequest)

std::shared_ptr<OAGenericTermsUIRequest> OAGenericTermsUIRequest::initWithParameters(const KQDictionary& parameters) {
    auto request = std::shared_ptr<OAGenericTermsUIRequest>(new OAGenericTermsUIRequest());
    if (!request->setUpWithParameters(parameters)) return nullptr;
    return request;
}

bool OAGenericTermsUIRequest::setUpWithParameters(const KQDictionary& parameters) {
    KQValue terms = parameters.get("terms");
    if (!terms.isArray() || terms.arrayValue().empty()) return false;
    parameters_ = parameters;
    return true;
}

std::optional<KQURLRequest> OAGenericTermsUIRequest::urlRequest() const {
    KQURLRequest request;
    request.URL = OAGenericTermsDefaultURL;
    request.HTTPMethod = "POST";
    KQValue format = parameters_.get("format");
    if (format.isString()) request.allHTTPHeaderFields.set("X-Terms-Format", format);
    return request;
}

void OAAddHTTPHeaderValue(KQURLRequest& request, const std::string& name, const std::string& value) {
    KQValue existing = request.allHTTPHeaderFields.get(name);
    if (existing.isString() && !existing.stringValue().empty())
        request.allHTTPHeaderFields.set(name, existing.stringValue() + "," + value);
    else
        request.allHTTPHeaderFields.set(name, value);
}

std::string OASanitizedHeaderValue(std::string_view value, size_t maxLength) {
    std::string out;
    for (unsigned char c : value)
        if (c >= 0x20 && c != 0x7f) out.push_back(static_cast<char>(c));
    if (out.size() > maxLength) {
        size_t cut = maxLength;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
        out.resize(cut);
    }
    return out;
}
