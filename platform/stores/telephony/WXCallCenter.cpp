#include "platform/stores/telephony/WXCallCenter.h"

#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/telephony/WXMetadataCache.h"
#include "platform/stores/telephony/WXTelephonyService.h"
#include "platform/stores/telephony/WXTelephonyUtilities.h"
#include "platform/stores/telephony/WXTelephonyCenter.h"
#include "platform/stores/telephony/WXVideoDeviceController.h"
#include "platform/ui/UXSystemURLHandlers.h"

KQ_REGISTER_CLASS(WXCall)
KQ_REGISTER_CLASS(WXCallCenter)

namespace {

// Dial URLs opened through the application reach the service.
const bool kDialURLHandlerInstalled = [] {
    UXRegisterSystemURLHandler(WXDialRequestURLScheme, [](const KQURL& url) {
        auto request = WXDialRequest::initWithURL(url);
        if (!request) return false;
        WXCallProviderManager::init()->launchAppForDialRequestCompletion(request, {});
        return true;
    });
    return true;
}();

void postStatusChanged(const WXCallRef& call) {
    KQQueue::main()->async([call] {
        KQNotificationCenter::defaultCenter().postNotification(
            KQNotification{WXCallCenterCallStatusChangedNotification, call.get(), call, {}});
        if (call->isVideo())
            KQNotificationCenter::defaultCenter().postNotification(
                KQNotification{WXCallCenterVideoCallStatusChangedNotification, call.get(), call, {}});
    });
}

}  // namespace

std::shared_ptr<WXCall> WXCall::makeCall(WXHandleRef handle, std::string provider, bool outgoing, bool video) {
    auto call = std::shared_ptr<WXCall>(new WXCall());
    call->handle_ = std::move(handle);
    call->providerIdentifier_ = std::move(provider);
    call->outgoing_ = outgoing;
    call->video_ = video;
    call->status_ = outgoing ? WXCallStatus::Sending : WXCallStatus::Ringing;
    return call;
}

std::string WXCall::description() const {
    return KQFormat("<WXCall %@ status=%d outgoing=%d handle=%@>", identifier_, static_cast<int>(status_),
                    outgoing_ ? 1 : 0, handle_ ? handle_->value() : std::string("none"));
}

std::shared_ptr<WXCallCenter> WXCallCenter::sharedInstance() {
    return KQShared<WXCallCenter>::get([] { return std::shared_ptr<WXCallCenter>(new WXCallCenter()); });
}

std::vector<WXCallRef> WXCallCenter::currentCalls() const {
    auto& service = WXTelephonyService::shared();
    std::lock_guard<std::mutex> lock(service.mutex);
    std::vector<WXCallRef> out;
    for (const auto& c : service.currentCalls)
        if (c->status() != WXCallStatus::Idle) out.push_back(c);
    return out;
}

size_t WXCallCenter::currentCallCount() const {
    return currentCalls().size();
}

size_t WXCallCenter::currentVideoCallCount() const {
    size_t n = 0;
    for (const auto& call : currentCalls()) n += call->isVideo();
    return n;
}

std::shared_ptr<WXVideoDeviceController> WXCallCenter::videoDeviceController() const {
    return WXVideoDeviceController::sharedInstance();
}

WXCallRef WXCallCenter::currentVideoCall() const {
    auto calls = currentCalls();
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
        if ((*it)->isVideo()) return *it;
    return nullptr;
}

WXCallRef WXCallCenter::frontmostCall() const {
    auto calls = currentCalls();
    return calls.empty() ? nullptr : calls.back();
}

void WXCallCenter::playDTMFToneForKey(char key) {
    auto& service = WXTelephonyService::shared();
    std::lock_guard<std::mutex> lock(service.mutex);
    service.toneJournal += key;
}

void WXCallCenter::launchAppForJoinRequest(const WXJoinConversationRequestRef& request) {
    auto& service = WXTelephonyService::shared();
    std::lock_guard<std::mutex> lock(service.mutex);
    service.joinJournal.push_back(request ? request->description() : "<none>");
}

void WXCallCenter::launchAppForDialRequest(const WXDialRequestRef& request) {
    if (!request || !request->isValid()) {
        WXAssertionFailure("Asked to place a call for an invalid dial request");
        return;
    }
    auto& service = WXTelephonyService::shared();
    auto call = WXCall::makeCall(request->handle(), request->provider()->identifier(), true, request->isVideo());
    call->_facts().voicemail = request->dialType() == WXDialType::Voicemail;
    {
        std::lock_guard<std::mutex> lock(service.mutex);
        service.currentCalls.push_back(call);
    }
    postStatusChanged(call);
    service.recordOutgoingCall(*request);
}

// Test face.
#include "platform/stores/telephony/WXTelephonyTesting.h"

WXCallRef WXTelephonyTesting::addCall(const std::string& destination, bool outgoing, bool video, WXCallStatus status) {
    auto call = WXCall::makeCall(WXHandle::handleWithDestinationID(destination), kQYServiceProviderTelephony, outgoing,
                                 video);
    call->_setStatus(status);
    auto& service = WXTelephonyService::shared();
    {
        std::lock_guard<std::mutex> lock(service.mutex);
        service.currentCalls.push_back(call);
    }
    postStatusChanged(call);
    return call;
}

void WXTelephonyTesting::setCallStatus(const WXCallRef& call, WXCallStatus status) {
    {
        std::lock_guard<std::mutex> lock(WXTelephonyService::shared().mutex);
        call->_setStatus(status);
    }
    postStatusChanged(call);
}

std::vector<std::string> WXTelephonyTesting::launchJournal() {
    auto& service = WXTelephonyService::shared();
    std::lock_guard<std::mutex> lock(service.mutex);
    return service.launchJournal;
}

std::vector<std::string> WXTelephonyTesting::joinJournal() {
    auto& service = WXTelephonyService::shared();
    std::lock_guard<std::mutex> lock(service.mutex);
    return service.joinJournal;
}

std::string WXTelephonyTesting::toneJournal() {
    auto& service = WXTelephonyService::shared();
    std::lock_guard<std::mutex> lock(service.mutex);
    return service.toneJournal;
}

void WXTelephonyTesting::failNextLaunch(KQErrorRef error) {
    auto& service = WXTelephonyService::shared();
    std::lock_guard<std::mutex> lock(service.mutex);
    service.nextLaunchError = std::move(error);
}

void WXTelephonyTesting::setProviders(const std::vector<WXCallProviderRef>& providers) {
    {
        auto& service = WXTelephonyService::shared();
        std::lock_guard<std::mutex> lock(service.mutex);
        service.providers = providers;
    }
    WXTelephonyServiceNotifyProvidersChanged();
}

void WXTelephonyTesting::setSenderIdentities(const std::vector<WXSenderIdentityRef>& identities) {
    {
        auto& service = WXTelephonyService::shared();
        std::lock_guard<std::mutex> lock(service.mutex);
        for (const auto& p : service.providers)
            if (p->isTelephonyProvider()) p->setPrioritizedSenderIdentities(identities);
    }
    WXTelephonyServiceNotifyProvidersChanged();
}

void WXTelephonyTesting::addRecentCalls(const std::vector<QYRecentCallRef>& calls) {
    WXTelephonyService::shared().changeCalls(
        [&](std::vector<QYRecentCallRef>& all) {
            for (const auto& c : calls) all.push_back(c->recentCallCopy());
        },
        false);
}

std::vector<QYRecentCallRef> WXTelephonyTesting::storedCalls() {
    return WXTelephonyService::shared().snapshotCalls();
}

void WXTelephonyTesting::postHistoryChanged(bool forceUnread) {
    WXTelephonyService::shared().tellControllers(forceUnread);
}

void WXTelephonyTesting::setMetadata(const std::string& destinationID, const std::string& providerClassName,
                                     std::string value) {
    auto& service = WXTelephonyService::shared();
    std::lock_guard<std::mutex> lock(service.mutex);
    service.metadata[destinationID][providerClassName] = std::move(value);
}

void WXTelephonyTesting::setSuggestedContact(const std::string& destinationID, PCContactRef contact) {
    auto& service = WXTelephonyService::shared();
    std::lock_guard<std::mutex> lock(service.mutex);
    service.suggestedContacts[destinationID] = std::move(contact);
}

PCContactRef WXSuggestionsMetadataCacheDataProvider::newestSuggestedContactForDestinationID(const std::string& destinationID) {
    auto& service = WXTelephonyService::shared();
    std::lock_guard<std::mutex> lock(service.mutex);
    auto found = service.suggestedContacts.find(destinationID);
    return found == service.suggestedContacts.end() ? nullptr : found->second;
}

void WXTelephonyTesting::setVoicemailIndicator(bool available, int32_t count) {
    {
        auto& service = WXTelephonyService::shared();
        std::lock_guard<std::mutex> lock(service.mutex);
        service.voicemailAvailable = available;
        service.voicemailCount = count;
    }
    WXTelephonyCenterPostNotification(WXTelephonyCenterVoicemailIndicatorChangedNotification, {},
                                      KQDictionary{{"available", available}, {"count", static_cast<int64_t>(count)}});
}

void WXTelephonyTesting::setSubscriberNumber(std::optional<std::string> number) {
    auto& service = WXTelephonyService::shared();
    std::lock_guard<std::mutex> lock(service.mutex);
    service.subscriberNumber.emplace(std::move(number));
}

void WXTelephonyTesting::setNetworkCountryCode(std::optional<std::string> code) {
    auto& service = WXTelephonyService::shared();
    std::lock_guard<std::mutex> lock(service.mutex);
    service.networkCountryCode = std::move(code);
}

void WXTelephonyTesting::setHomeCountryCode(std::string code) {
    auto& service = WXTelephonyService::shared();
    std::lock_guard<std::mutex> lock(service.mutex);
    service.homeCountryCode = std::move(code);
}
