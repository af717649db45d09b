#pragma once

// What the phone application keeps once per process rather than per
// object. The test reset drops it with the other shared instances.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQOnce.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/intl/KQNumberFormatter.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/contacts/KDCardfile.h"
#include "platform/stores/contacts/PCContactStore.h"
#include "platform/stores/telephony/WXCallHistoryController.h"

struct PhoneProcessState {
    ~PhoneProcessState()
    {
        KQNotificationCenter::defaultCenter().removeObserver(contactStoreObserver);
        KQNotificationCenter::defaultCenter().removeObserver(localeBadgeObserver);
    }
    std::mutex mutex;
    std::shared_ptr<KQNumberFormatter> numberFormatter;
    KQOnce historyOnce;
    WXCallHistoryControllerRef callHistoryController;
    KQOnce screenTypeOnce;
    int64_t screenType = 0;
    KQOnce graphicsOnce;
    int64_t graphicsQuality = 0;
    // The first half of did-finish-launching ran (main thread only).
    bool launchedOnce = false;
    std::vector<std::string> launchObserverNames;

    // Contacts.
    KQOnce preloadOnce;
    KQQueueRef contactStoreQueue;
    PCContactStoreRef contactStore;
    KQObserverToken contactStoreObserver;
    KQOnce contactAuthorizationOnce;
    bool contactStoreAuthorized = false;
    KQOnce cardfileAuthorizationOnce;
    bool cardfileAuthorized = false;
    // Main thread only.
    KDCardfileRef cardfile;

    // The tab bar's refresh of every badge on a new locale, registered once.
    KQObserverToken localeBadgeObserver;
    // The performance tests.
    std::string testName;
    KQDictionary testOptions;
    int32_t scrollDelta = 0, scrollIterations = 0;
    std::string switchTestName;
    std::shared_ptr<KQObject> dashloManager;
    KQOnce dashloOnce;
};

std::shared_ptr<PhoneProcessState> phoneProcessStateRef();
inline PhoneProcessState& phoneProcessState() { return *phoneProcessStateRef(); }
