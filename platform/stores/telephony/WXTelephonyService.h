#pragma once

#include "platform/stores/contacts/PCContact.h"

// Internal to the telephony store: the service's one state.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/dispatch/KQQueue.h"
#include "platform/stores/telephony/WXCallCenter.h"
#include "platform/stores/telephony/WXCallHistoryController.h"
#include "platform/stores/telephony/WXCallProvider.h"
#include "platform/stores/telephony/WXDialRequest.h"

void WXTelephonyServiceNotifyProvidersChanged();

// The headless runs' seed under the state root, read by the service and by the carrier client.
inline constexpr const char kWXTelephonySeedPath[] = "/var/owner/Library/CallHistory/seed.plist";

struct WXTelephonyServiceAccess {
    static void rebuild(WXCallHistoryController& c, bool forceUnread) { c.rebuild(forceUnread); }
};

struct WXTelephonyService {
    static WXTelephonyService& shared();

    std::mutex mutex;
    std::vector<WXCallProviderRef> providers;
    std::vector<QYRecentCallRef> calls;  // raw history, newest first
    std::vector<std::weak_ptr<WXCallHistoryController>> controllers;
    std::vector<std::weak_ptr<WXCallProviderManager::Impl>> managers;
    std::vector<WXCallRef> currentCalls;
    std::vector<std::string> callJournal;  // answer, dial, hold, unhold, disconnect, mute of current calls
    bool refuseNextDial = false;
    std::vector<std::string> launchJournal, joinJournal;
    std::string toneJournal;
    KQErrorRef nextLaunchError;
    std::map<std::string, std::map<std::string, std::string>> metadata;  // destination key → provider → text
    std::map<std::string, PCContactRef> suggestedContacts;              // destination → newest suggestion
    bool voicemailAvailable = false;
    int32_t voicemailCount = 0;
    // Scripted by the seed or the test face (an inner none: no number); unset, the setting answers.
    std::optional<std::optional<std::string>> subscriberNumber;
    std::optional<std::string> networkCountryCode = std::string("us");
    std::string homeCountryCode = "us";

    std::vector<QYRecentCallRef> snapshotCalls();
    void changeCalls(const std::function<void(std::vector<QYRecentCallRef>&)>& change, bool forceUnread);
    void tellControllers(bool forceUnread);
    void recordOutgoingCall(const WXDialRequest& request);
    KQQueueRef queue();

    WXTelephonyService();

private:
    void seedFromFixture();
    void sortCalls();
    void seedCurrentCalls(const KQArray& entries);
    KQQueueRef queue_;
};
