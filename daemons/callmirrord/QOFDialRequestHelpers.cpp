#include "daemons/callmirrord/QOFDialRequestHelpers.h"

#include <map>
#include <mutex>

#include "daemons/callmirrord/QOFCall.h"
#include "platform/core/KQFormat.h"
#include "platform/kits/accessibility/HSTTYUtilities.h"
#include "platform/kits/watchphone/QOFCompanionReplication.h"
#include "platform/stores/telephony/WXContactsDataProvider.h"

KQ_REGISTER_CLASS(QOFDialRequestDisplayDetails)

namespace {

// The values kept with a request, for as long as the request lives.
struct Kept {
    std::weak_ptr<const KQObject> request;
    std::vector<std::string> destinations;
    std::optional<std::string> errorAlertMessage;
};

std::mutex gKeptMutex;
std::map<const WXDialRequest*, Kept>& keptValues() {
    static auto* values = new std::map<const WXDialRequest*, Kept>();
    return *values;
}

template <class Change>
void changeKept(const WXDialRequest& request, Change change) {
    std::lock_guard<std::mutex> lock(gKeptMutex);
    auto& values = keptValues();
    std::erase_if(values, [](const auto& entry) { return entry.second.request.expired(); });
    auto& kept = values[&request];
    if (kept.request.expired()) kept = Kept{request.weak_from_this(), {}, {}};
    change(kept);
}

template <class Read>
auto readKept(const WXDialRequest& request, Read read) {
    std::lock_guard<std::mutex> lock(gKeptMutex);
    auto& values = keptValues();
    auto it = values.find(&request);
    static const Kept none;
    return read(it != values.end() && !it->second.request.expired() ? it->second : none);
}

}  // namespace

int QOFTTYTransportState() {
    const KQClass* utilities = HSTTYUtilities::lookUp();
    if (!utilities) return 0;
    auto provider = HSTTYUtilities::sharedUtilityProvider();
    if (provider->currentPreferredTransportMethod() == 0) return 0;
    return HSTTYUtilities::relaySupported() ? 2 : 1;
}

std::shared_ptr<QOFDialRequestDisplayDetails> qof_displayDetails(const WXDialRequest& request) {
    return QOFDialRequestDisplayDetails::initWithHandle(request.handle());
}

bool qof_needsPrompt(WXDialRequest& request) {
    if (request.isSOS()) return false;
    if (qof_needsSIMUnavailablePrompt(request)) return true;
    return qof_needsRTTDisambiguationPrompt(request);
}

bool qof_needsRTTDisambiguationPrompt(WXDialRequest& request) {
    if (!request.provider() || !request.provider()->isTelephonyProvider()) return false;
    switch (QOFTTYTransportState()) {
    case 1:
        request.setTtyType(WXDialRequestTTYType::Direct);
        return false;
    case 2:
        return request.ttyType() == WXDialRequestTTYType::None;
    default:
        return false;
    }
}

void qof_logWithReason(const WXDialRequest& request, const std::string& reason, bool indented) {
    KQLogDefault(QOFLog(), "%{public}@%{public}@ WXDialRequest %p: %@", std::string(indented ? "\t" : ""), reason,
                 static_cast<const void*>(&request), request.description());
}

std::vector<std::string> qof_disambiguationDestinations(const WXDialRequest& request) {
    return readKept(request, [](const Kept& k) { return k.destinations; });
}

void setQof_disambiguationDestinations(const WXDialRequest& request, std::vector<std::string> destinations) {
    changeKept(request, [&](Kept& k) { k.destinations = std::move(destinations); });
}

std::optional<std::string> qof_errorAlertMessage(const WXDialRequest& request) {
    return readKept(request, [](const Kept& k) { return k.errorAlertMessage; });
}

void setQof_errorAlertMessage(const WXDialRequest& request, std::optional<std::string> message) {
    changeKept(request, [&](Kept& k) { k.errorAlertMessage = std::move(message); });
}

std::shared_ptr<QOFDialRequestDisplayDetails> QOFDialRequestDisplayDetails::initWithHandle(WXHandleRef handle) {
    auto details = std::shared_ptr<QOFDialRequestDisplayDetails>(new QOFDialRequestDisplayDetails());
    details->handle_ = handle;
    if (handle) {
        auto result =
            WXContactsDataProvider::init()->executeFetchRequest(WXContactsDataProviderFetchRequest::initWithHandle(handle));
        if (result) {
            details->title_ = result->localizedName;
            details->subTitle_ = result->contactLabel;
        }
    } else {
        details->title_ = QOFLocalizedString("UNKNOWN");
    }
    return details;
}

std::string QOFDialRequestDisplayDetails::description() const {
    return KQFormat("%@: title: %@ subtitle: %@", handle_ ? handle_->description() : std::string("(null)"),
                    title_.value_or("(null)"), subTitle_.value_or("(null)"));
}
