#pragma once

// Test face of the telephony service (test targets only).

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/stores/contacts/PCContact.h"
#include "platform/stores/telephony/QYRecentCall.h"
#include "platform/stores/telephony/WXCallCenter.h"
#include "platform/stores/telephony/WXCallProvider.h"

struct WXTelephonyTesting {
    // Adds calls to the history (any order) and tells every controller.
    static void addRecentCalls(const std::vector<QYRecentCallRef>& calls);
    // The raw history, newest first.
    static std::vector<QYRecentCallRef> storedCalls();
    // Tells every controller again; `forceUnread` also posts the unread notification.
    static void postHistoryChanged(bool forceUnread);

    // Replaces the providers and tells the managers' delegates.
    static void setProviders(const std::vector<WXCallProviderRef>& providers);
    // The telephony provider's lines, in priority order.
    static void setSenderIdentities(const std::vector<WXSenderIdentityRef>& identities);
    // The next launch of a dial request fails with this error (nothing placed).
    static void failNextLaunch(KQErrorRef error);
    // Every launched request, and join request, as its description.
    static std::vector<std::string> launchJournal();
    static std::vector<std::string> joinJournal();
    static std::string toneJournal();

    // Scripts a call in the centre (its status change is posted).
    static WXCallRef addCall(const std::string& destination, bool outgoing, bool video, WXCallStatus status);
    static void setCallStatus(const WXCallRef& call, WXCallStatus status);
    // An incoming call ringing on the phone, or on the default paired watch.
    static WXCallRef ringCall(const std::string& destination, bool onDefaultPairedDevice = false);
    // The call ends with a disconnected reason (status 6).
    static void endCall(const WXCallRef& call, int32_t reason);
    // The calls become members of one conference.
    static void joinCalls(const std::vector<WXCallRef>& calls);
    static void changeFacts(const WXCallRef& call, const std::function<void(WXCall::Facts&)>& change);
    // The next dialWithRequest gives no call.
    static void refuseNextDial();
    // "answer <id>", "dial <handle>", "hold <id>", "unhold <id>", "disconnect <id> <reason>", "mute <id> <0|1>".
    static std::vector<std::string> callJournal();

    // What a provider class answers for a destination (key of WXMetadataDestinationID).
    static void setMetadata(const std::string& destinationID, const std::string& providerClassName, std::string value);
    // The newest contact suggested for a destination (its value as given).
    static void setSuggestedContact(const std::string& destinationID, PCContactRef contact);

    static void setVoicemailIndicator(bool available, int32_t count);
    // The carrier's own number in place of the setting; none: the carrier gave none.
    static void setSubscriberNumber(std::optional<std::string> number);
    static void setNetworkCountryCode(std::optional<std::string> code);
    static void setHomeCountryCode(std::string code);
};
