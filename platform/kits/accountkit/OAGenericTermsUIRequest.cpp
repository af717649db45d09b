#include "platform/kits/accountkit/OAGenericTermsUIRequest.h"

#include <mutex>

#include "OABuildSettings.h"

#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQRoot.h"
#include "platform/net/KQURLSharedSession.h"
#include "platform/plist/KQJSON.h"

KQ_REGISTER_CLASS(OAGenericTermsUIRequest)
KQ_REGISTER_CLASS(OAURLConfiguration)


namespace {
std::mutex endpointMutex;
std::string& endpoint() {
    static std::string made;
    return made;
}
}  // namespace

std::shared_ptr<KQBundle> OAAccountKitBundle() { return KQBundle::bundleWithPath(KQRoot::resolve(OAAccountKitBundlePath)); }

void OASetGenericTermsURLForTesting(std::string url) {
    std::lock_guard lock(endpointMutex);
    endpoint() = std::move(url);
}

std::shared_ptr<OAURLConfiguration> OAURLConfiguration::urlConfiguration() {
    static const auto shared = std::shared_ptr<OAURLConfiguration>(new OAURLConfiguration());
    return shared;
}

std::string OAURLConfiguration::genericTermsURL() const {
    {
        std::lock_guard lock(endpointMutex);
        if (!endpoint().empty()) return endpoint();
    }
    const std::string configured = kOAAccountTermsURL;
    return configured.empty() ? std::string(OAGenericTermsDefaultURL) : configured;
}

std::string OADeviceInfo::clientInfoHeader() { return kOAAccountClientInfo; }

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
    request.URL = OAURLConfiguration::urlConfiguration()->genericTermsURL();
    request.HTTPMethod = "POST";
    KQValue format = parameters_.get("format");
    if (format.isString()) request.allHTTPHeaderFields.set("X-Terms-Format", format);
    return request;
}

void OAGenericTermsUIRequest::send(std::function<void(std::optional<KQData>, KQErrorRef)> answer) const {
    auto request = urlRequest();
    auto body = request ? KQJSON::dataWithValue(parameters_) : std::nullopt;
    if (!request || !body) {
        answer(std::nullopt, KQError::make(OAGenericTermsErrorDomain, 1));
        return;
    }
    request->allHTTPHeaderFields.set("Content-Type", std::string("application/json"));
    auto task = KQURLSessionSharedSession()->uploadTaskWithRequestFromDataCompletionHandler(
        *request, *body, [answer](const KQData& data, const std::shared_ptr<KQURLResponse>& response, const KQErrorRef& error) {
            if (error) return answer(std::nullopt, error);
            auto http = kq::as<KQHTTPURLResponse>(response);
            if (http && (http->statusCode() < 200 || http->statusCode() > 299))
                return answer(std::nullopt, KQError::make(OAGenericTermsErrorDomain, http->statusCode()));
            answer(data, nullptr);
        });
    task->resume();
}

void OAGenericTermsUIRequest::performRequestWithHandler(Handler handler) const {
    send([handler = std::move(handler)](std::optional<KQData> data, KQErrorRef error) {
        std::optional<KQArray> pages;
        if (data) {
            const KQValue value = KQJSON::valueWithData(*data).dictionaryValue().get("pages");
            if (value.isArray()) pages = value.arrayValue();
            else error = KQError::make(OAGenericTermsErrorDomain, 2);
        }
        KQQueue::main()->async([handler, pages = std::move(pages), error] {
            if (handler) handler(pages, error);
        });
    });
}

void OAGenericTermsUIRequest::performDataRequestWithHandler(DataHandler handler) const {
    send([handler = std::move(handler)](std::optional<KQData> data, KQErrorRef error) {
        if (data && data->empty()) {
            data.reset();
            error = KQError::make(OAGenericTermsErrorDomain, 2);
        }
        KQQueue::main()->async([handler, data = std::move(data), error] {
            if (handler) handler(data, error);
        });
    });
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
